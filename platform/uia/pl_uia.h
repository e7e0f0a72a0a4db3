// UI Automation's provider side and an in-process client side.
//
// Types: SAFEARRAY (one-dimensional vectors of VT_I4, VT_R8 or VT_UNKNOWN
// elements: SafeArrayCreateVector, SafeArrayPutElement, SafeArrayGetElement,
// the bounds, SafeArrayDestroy, which releases VT_UNKNOWN elements), the
// provider interfaces (the simple provider, the fragment and fragment root)
// and the pattern interfaces (invoke, value, selection item, toggle,
// scroll item, the legacy accessibility one), with their enumerations.
//
// Calls (the module table serves them as "uiautomationcore.dll"):
// - UiaReturnRawElementProvider keeps a reference to the provider under a
//   new positive cookie and answers it, the window's WM_GETOBJECT answer
//   for UiaRootObjectId; platform::uia_provider_from_cookie redeems it once
//   (an unknown or redeemed cookie answers E_INVALIDARG).
//   platform::uia_root_of_window sends WM_GETOBJECT (wParam 0, -25) to the
//   window, as SendMessageW does (also from another thread), and redeems a
//   positive answer; 0 answers E_FAIL.
// - UiaHostProviderFromHwnd makes the host provider of a window (IsWindow
//   must know it): a client-side provider (options 1) whose properties are
//   the native window handle (30020, VT_I4) and its class name (30012) and
//   name (30005, the window text), and nothing else.
// - UiaRaiseAutomationEvent hands (provider, event id) to every listener
//   added with platform::add_uia_event_listener, on the calling thread, in
//   the order they were added; UiaClientsAreListening answers whether one
//   is registered.
// Every table is guarded by a lock of its own; calls may come from any
// thread.
#pragma once

#include <cstdint>

#include "platform/base/pl_types.h"
#include "platform/com/pl_com.h"
#include "platform/oleacc/pl_oleacc.h"

// --- SAFEARRAY ------------------------------------------------------------------------------------
struct SAFEARRAY {
  VARTYPE vt;
  ULONG count;
  LONG lower_bound;
  void* data;  // `count` elements of the type's size
};
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value);
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
constexpr HRESULT DISP_E_BADINDEX = HRESULT(0x8002000Bu), DISP_E_BADVARTYPE = HRESULT(0x80020008u);

// --- providers ------------------------------------------------------------------------------------
typedef int PROPERTYID;
typedef int PATTERNID;
typedef int EVENTID;

struct UiaRect {
  double left, top, width, height;
};
enum ProviderOptions : int {
  ProviderOptions_ClientSideProvider = 0x1,
  ProviderOptions_ServerSideProvider = 0x2,
  ProviderOptions_NonClientAreaProvider = 0x4,
  ProviderOptions_OverrideProvider = 0x8,
  ProviderOptions_ProviderOwnsSetFocus = 0x10,
  ProviderOptions_UseComThreading = 0x20,
};
enum NavigateDirection : int {
  NavigateDirection_Parent = 0,
  NavigateDirection_NextSibling = 1,
  NavigateDirection_PreviousSibling = 2,
  NavigateDirection_FirstChild = 3,
  NavigateDirection_LastChild = 4,
};
enum ToggleState : int { ToggleState_Off = 0, ToggleState_On = 1, ToggleState_Indeterminate = 2 };

constexpr LONG UiaRootObjectId = -25;
constexpr int UiaAppendRuntimeId = 3;
constexpr HRESULT UIA_E_ELEMENTNOTAVAILABLE = HRESULT(0x80040201u);

struct IRawElementProviderFragment;
struct IRawElementProviderFragmentRoot;

struct IRawElementProviderSimple : IUnknown {
  static constexpr GUID iid = {0xD6DD68D1, 0x86FD, 0x4332, {0x86, 0x66, 0x9A, 0xBE, 0xDE, 0xA2, 0xD2, 0x4C}};
  virtual HRESULT get_ProviderOptions(ProviderOptions* options) = 0;
  virtual HRESULT GetPatternProvider(PATTERNID pattern, IUnknown** out) = 0;
  virtual HRESULT GetPropertyValue(PROPERTYID property, VARIANT* out) = 0;
  virtual HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) = 0;

 protected:
  ~IRawElementProviderSimple() = default;
};

struct IRawElementProviderFragment : IUnknown {
  static constexpr GUID iid = {0xF7063DA8, 0x8359, 0x439C, {0x92, 0x97, 0xBB, 0xC5, 0x29, 0x9A, 0x7D, 0x87}};
  virtual HRESULT Navigate(NavigateDirection direction, IRawElementProviderFragment** out) = 0;
  virtual HRESULT GetRuntimeId(SAFEARRAY** out) = 0;
  virtual HRESULT get_BoundingRectangle(UiaRect* out) = 0;
  virtual HRESULT GetEmbeddedFragmentRoots(SAFEARRAY** out) = 0;
  virtual HRESULT SetFocus() = 0;
  virtual HRESULT get_FragmentRoot(IRawElementProviderFragmentRoot** out) = 0;

 protected:
  ~IRawElementProviderFragment() = default;
};

struct IRawElementProviderFragmentRoot : IUnknown {
  static constexpr GUID iid = {0x620CE2A5, 0xAB8F, 0x40A9, {0x86, 0xCB, 0xDE, 0x3C, 0x75, 0x59, 0x9B, 0x58}};
  virtual HRESULT ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) = 0;
  virtual HRESULT GetFocus(IRawElementProviderFragment** out) = 0;

 protected:
  ~IRawElementProviderFragmentRoot() = default;
};

// --- patterns -------------------------------------------------------------------------------------
struct IInvokeProvider : IUnknown {
  static constexpr GUID iid = {0x54FCB24B, 0xE18E, 0x47A2, {0xB4, 0xD3, 0xEC, 0xCB, 0xE7, 0x75, 0x99, 0xA2}};
  virtual HRESULT Invoke() = 0;

 protected:
  ~IInvokeProvider() = default;
};

struct IValueProvider : IUnknown {
  static constexpr GUID iid = {0xC7935180, 0x6FB3, 0x4201, {0xB1, 0x74, 0x7D, 0xF7, 0x3A, 0xDB, 0xF6, 0x4A}};
  virtual HRESULT SetValue(LPCWSTR value) = 0;
  virtual HRESULT get_Value(BSTR* out) = 0;
  virtual HRESULT get_IsReadOnly(BOOL* out) = 0;

 protected:
  ~IValueProvider() = default;
};

struct ISelectionItemProvider : IUnknown {
  static constexpr GUID iid = {0x2ACAD808, 0xB2D4, 0x452D, {0xA4, 0x07, 0x91, 0xFF, 0x1A, 0xD1, 0x67, 0xB2}};
  virtual HRESULT Select() = 0;
  virtual HRESULT AddToSelection() = 0;
  virtual HRESULT RemoveFromSelection() = 0;
  virtual HRESULT get_IsSelected(BOOL* out) = 0;
  virtual HRESULT get_SelectionContainer(IRawElementProviderSimple** out) = 0;

 protected:
  ~ISelectionItemProvider() = default;
};

struct IToggleProvider : IUnknown {
  static constexpr GUID iid = {0x56D00BD0, 0xC4F4, 0x433C, {0xA8, 0x36, 0x1A, 0x52, 0xA5, 0x7E, 0x08, 0x92}};
  virtual HRESULT Toggle() = 0;
  virtual HRESULT get_ToggleState(ToggleState* out) = 0;

 protected:
  ~IToggleProvider() = default;
};

struct IScrollItemProvider : IUnknown {
  static constexpr GUID iid = {0x2360C714, 0x4BF1, 0x4B26, {0xBA, 0x65, 0x9B, 0x21, 0x31, 0x61, 0x27, 0xEB}};
  virtual HRESULT ScrollIntoView() = 0;

 protected:
  ~IScrollItemProvider() = default;
};

struct ILegacyIAccessibleProvider : IUnknown {
  static constexpr GUID iid = {0xE44C3566, 0x915D, 0x4070, {0x99, 0xC6, 0x04, 0x7B, 0xFF, 0x5A, 0x08, 0xF5}};
  virtual HRESULT Select(LONG flags) = 0;
  virtual HRESULT DoDefaultAction() = 0;
  virtual HRESULT SetValue(LPCWSTR value) = 0;
  virtual HRESULT GetIAccessible(IAccessible** out) = 0;
  virtual HRESULT get_ChildId(int* out) = 0;
  virtual HRESULT get_Name(BSTR* out) = 0;
  virtual HRESULT get_Value(BSTR* out) = 0;
  virtual HRESULT get_Description(BSTR* out) = 0;
  virtual HRESULT get_Role(DWORD* out) = 0;
  virtual HRESULT get_State(DWORD* out) = 0;
  virtual HRESULT get_Help(BSTR* out) = 0;
  virtual HRESULT get_KeyboardShortcut(BSTR* out) = 0;
  virtual HRESULT GetSelection(SAFEARRAY** out) = 0;
  virtual HRESULT get_DefaultAction(BSTR* out) = 0;

 protected:
  ~ILegacyIAccessibleProvider() = default;
};

// --- calls ----------------------------------------------------------------------------------------
LRESULT UiaReturnRawElementProvider(HWND window, WPARAM wp, LPARAM lp, IRawElementProviderSimple* provider);
HRESULT UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** out);
HRESULT UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id);
BOOL UiaClientsAreListening();

namespace platform {

// The provider a cookie of UiaReturnRawElementProvider stands for, with
// the reference it held (once).
HRESULT uia_provider_from_cookie(LRESULT cookie, IRawElementProviderSimple** out);
// The window's automation root, asked through WM_GETOBJECT.
HRESULT uia_root_of_window(HWND window, IRawElementProviderSimple** out);
// A listener of raised events; the handle removes it.
using uia_event_listener = void (*)(IRawElementProviderSimple* provider, EVENTID id, void* data);
uintptr_t add_uia_event_listener(uia_event_listener listener, void* data);
void remove_uia_event_listener(uintptr_t handle);

}  // namespace platform
