// The desktop's workspaces as the virtual-desktop services the engine asks
// for: the immersive shell (a class of the object table, served in the
// local-server context) gives, through IServiceProvider, a manager that
// answers which workspace a window is on and a notification service that
// tells registered receivers when the current workspace changes.
//
// Over EWMH: the shell can be made only while there is a display (else
// CoCreateInstance answers E_FAIL). The manager is given only while the
// window manager publishes the current workspace on the root window
// (_NET_CURRENT_DESKTOP); without it QueryService answers E_NOINTERFACE and
// the caller asks again later. The notification service is given whenever
// the shell exists, so a receiver registered before a window manager
// starts still hears the first change. A workspace's id is a GUID whose
// first field is the workspace number (0xFFFFFFFF for a window shown on
// every one) and whose other fields are zero.
//
// Of the six notifications only the change of the current workspace is
// ever sent, from the thread that reads the display's events (the UI
// thread), after a change of _NET_CURRENT_DESKTOP; the layer keeps no
// desktop objects, so both of its arguments are null. The service holds
// one reference to each registered receiver until it is unregistered;
// cookies are never 0 and never reused in a process.
#pragma once

#include "platform/com/pl_com.h"
#include "platform/window/pl_window.h"

// Asks an object for a service it can reach (the service id) in the shape
// of an interface.
struct IServiceProvider : IUnknown {
  // {6D5140C1-7436-11CE-8034-00AA006009FA}
  static constexpr GUID iid = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
  virtual HRESULT QueryService(REFGUID service, REFIID riid, void** out) = 0;

 protected:
  ~IServiceProvider() = default;
};

// A workspace as a notification names it; this layer makes none.
struct IVirtualDesktop;

struct IVirtualDesktopManager : IUnknown {
  // {A5CD92FF-29BE-454C-8D04-D82879FB3F1B}, also the service's id.
  static constexpr GUID iid = {0xA5CD92FF, 0x29BE, 0x454C, {0x8D, 0x04, 0xD8, 0x28, 0x79, 0xFB, 0x3F, 0x1B}};
  // S_OK with TRUE or FALSE; E_POINTER without `out`; E_FAIL when the
  // window manager does not tell of the window (or it is no window).
  virtual HRESULT IsWindowOnCurrentVirtualDesktop(HWND window, BOOL* out) = 0;
  // S_OK with the workspace's id; E_POINTER, E_FAIL as above.
  virtual HRESULT GetWindowDesktopId(HWND window, GUID* out) = 0;

 protected:
  ~IVirtualDesktopManager() = default;
};

// What a receiver of workspace notifications implements, in this order;
// each answers S_OK.
struct IVirtualDesktopNotification : IUnknown {
  // {C179334C-4295-40D3-BEA1-C654D965605A}
  static constexpr GUID iid = {0xC179334C, 0x4295, 0x40D3, {0xBE, 0xA1, 0xC6, 0x54, 0xD9, 0x65, 0x60, 0x5A}};
  virtual HRESULT VirtualDesktopCreated(IVirtualDesktop* desktop) = 0;
  virtual HRESULT VirtualDesktopDestroyBegin(IVirtualDesktop* destroyed, IVirtualDesktop* fallback) = 0;
  virtual HRESULT VirtualDesktopDestroyFailed(IVirtualDesktop* destroyed, IVirtualDesktop* fallback) = 0;
  virtual HRESULT VirtualDesktopDestroyed(IVirtualDesktop* destroyed, IVirtualDesktop* fallback) = 0;
  virtual HRESULT ViewVirtualDesktopChanged(IUnknown* view) = 0;
  virtual HRESULT CurrentVirtualDesktopChanged(IVirtualDesktop* old_desktop, IVirtualDesktop* new_desktop) = 0;

 protected:
  ~IVirtualDesktopNotification() = default;
};

struct IVirtualDesktopNotificationService : IUnknown {
  // {0CD45E71-D927-4F15-8B0A-8FEF525337BF}
  static constexpr GUID iid = {0x0CD45E71, 0xD927, 0x4F15, {0x8B, 0x0A, 0x8F, 0xEF, 0x52, 0x53, 0x37, 0xBF}};
  // Adds a reference to the receiver and keeps it: S_OK with a new cookie;
  // E_POINTER without either argument.
  virtual HRESULT Register(IVirtualDesktopNotification* receiver, DWORD* cookie) = 0;
  // Lets go of the receiver of that cookie: S_OK; E_INVALIDARG for a
  // cookie that names none.
  virtual HRESULT Unregister(DWORD cookie) = 0;

 protected:
  ~IVirtualDesktopNotificationService() = default;
};

// {C2F03A33-21F5-47FA-B4BB-156362A2F239}
inline constexpr GUID CLSID_ImmersiveShell = {
    0xC2F03A33, 0x21F5, 0x47FA, {0xB4, 0xBB, 0x15, 0x63, 0x62, 0xA2, 0xF2, 0x39}};
// {A501FDEC-4A09-464C-AE4E-1B9C21B84918}
inline constexpr GUID SID_VirtualDesktopNotificationService = {
    0xA501FDEC, 0x4A09, 0x464C, {0xAE, 0x4E, 0x1B, 0x9C, 0x21, 0xB8, 0x49, 0x18}};

namespace platform {

// How many receivers the notification service holds now (for tests).
int desktop_notification_receivers();

}  // namespace platform
