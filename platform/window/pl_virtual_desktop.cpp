#include "platform/window/pl_virtual_desktop.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/window/pl_window_private.h"

using namespace platform::window_private;

namespace {

// The reference count every object of this file shares: the last Release
// deletes.
template <class T> struct counted : T {
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override {
    const ULONG left = ULONG(--refs);
    if (!left) delete this;
    return left;
  }
  virtual ~counted() = default;
  std::atomic<long> refs{0};
};

// Answers the interface when it is IUnknown or the object's own.
template <class I> HRESULT own_face(I* self, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IUnknown::iid && riid != I::iid) return E_NOINTERFACE;
  *out = self;
  self->AddRef();
  return S_OK;
}

struct manager final : counted<IVirtualDesktopManager> {
  HRESULT QueryInterface(REFIID riid, void** out) override { return own_face<IVirtualDesktopManager>(this, riid, out); }
  HRESULT IsWindowOnCurrentVirtualDesktop(HWND window, BOOL* out) override {
    if (!out) return E_POINTER;
    const int on = platform::on_current_desktop(window);
    if (on < 0) return E_FAIL;
    *out = on ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT GetWindowDesktopId(HWND window, GUID* out) override {
    if (!out) return E_POINTER;
    const long desktop = platform::window_desktop(window);
    if (desktop < 0) return E_FAIL;
    *out = GUID{uint32_t(desktop), 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    return S_OK;
  }
};

// The one notification service of the process; never destroyed, since the
// display's events may still arrive while statics go.
struct notification_service final : IVirtualDesktopNotificationService {
  HRESULT QueryInterface(REFIID riid, void** out) override {
    return own_face<IVirtualDesktopNotificationService>(this, riid, out);
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT Register(IVirtualDesktopNotification* receiver, DWORD* cookie) override {
    if (!receiver || !cookie) return E_POINTER;
    *cookie = 0;
    if (Display* d = service_display()) {
      intern_atoms(d);
      // The root window tells of its property changes only to those that
      // ask; what others asked for stays.
      XWindowAttributes a{};
      XGetWindowAttributes(d, DefaultRootWindow(d), &a);
      XSelectInput(d, DefaultRootWindow(d), a.your_event_mask | PropertyChangeMask);
      XFlush(d);
    }
    receiver->AddRef();
    std::lock_guard<std::mutex> g(lock);
    *cookie = ++last_cookie;
    receivers.push_back(entry{*cookie, receiver});
    return S_OK;
  }
  HRESULT Unregister(DWORD cookie) override {
    IVirtualDesktopNotification* gone = nullptr;
    {
      std::lock_guard<std::mutex> g(lock);
      for (size_t i = 0; i < receivers.size(); ++i)
        if (receivers[i].cookie == cookie) {
          gone = receivers[i].receiver;
          receivers.erase(receivers.begin() + long(i));
          break;
        }
    }
    if (!gone) return E_INVALIDARG;
    gone->Release();
    return S_OK;
  }

  // Tells every receiver, each held while it is told and none under the
  // lock, so that a receiver may unregister itself or others.
  void current_changed() {
    std::vector<IVirtualDesktopNotification*> now;
    {
      std::lock_guard<std::mutex> g(lock);
      for (const entry& e : receivers) {
        e.receiver->AddRef();
        now.push_back(e.receiver);
      }
    }
    for (IVirtualDesktopNotification* r : now) {
      r->CurrentVirtualDesktopChanged(nullptr, nullptr);
      r->Release();
    }
  }

  int count() {
    std::lock_guard<std::mutex> g(lock);
    return int(receivers.size());
  }

  struct entry {
    DWORD cookie;
    IVirtualDesktopNotification* receiver;
  };
  std::mutex lock;
  std::vector<entry> receivers;
  DWORD last_cookie = 0;
};

notification_service& service() {
  static notification_service* s = new notification_service();
  return *s;
}

struct immersive_shell final : counted<IServiceProvider> {
  HRESULT QueryInterface(REFIID riid, void** out) override { return own_face<IServiceProvider>(this, riid, out); }
  HRESULT QueryService(REFGUID sid, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (sid == IVirtualDesktopManager::iid) {
      if (!platform::desktop_has_workspaces()) return E_NOINTERFACE;
      manager* m = new manager();
      m->AddRef();
      const HRESULT hr = m->QueryInterface(riid, out);
      m->Release();
      return hr;
    }
    if (sid == SID_VirtualDesktopNotificationService) return service().QueryInterface(riid, out);
    return E_NOINTERFACE;
  }
};

HRESULT make_shell(REFIID riid, void** out) {
  if (!service_display()) return E_FAIL;
  immersive_shell* s = new immersive_shell();
  s->AddRef();
  const HRESULT hr = s->QueryInterface(riid, out);
  s->Release();
  return hr;
}

// The shell joins the object table when this file is part of the program,
// which the window layer's event reader makes it.
const bool shell_registered = [] {
  platform::register_com_class(CLSID_ImmersiveShell, CLSCTX_LOCAL_SERVER, &make_shell);
  return true;
}();

}  // namespace

namespace platform::window_private {

void tell_current_desktop_changed() { service().current_changed(); }

}  // namespace platform::window_private

namespace platform {

int desktop_notification_receivers() { return service().count(); }

}  // namespace platform
