/*
 * Gives the layer its UI Automation pieces within one process: safe arrays, the passing of
 * providers through window messages, a host provider for a window, and event listeners. A provider
 * travels as a cookie: uia_root_of_window sends WM_GETOBJECT, the window answers through
 * UiaReturnRawElementProvider, and the cookie is exchanged for the interface. Events go straight
 * to the registered listeners, on the thread that raises them. Interfaces handed out carry a
 * reference that the receiver must release.
 */
#include "platform/uia/pl_uia.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/window/pl_window.h"

// --- SAFEARRAY ------------------------------------------------------------------------------------

namespace {

// Zero marks a type that arrays cannot hold; SafeArrayCreateVector refuses it, so the other
// functions can rely on a nonzero size.
size_t element_size(VARTYPE vt) {
  switch (vt) {
    case VT_I4: return sizeof(LONG);
    case VT_R8: return sizeof(double);
    case VT_UNKNOWN: return sizeof(IUnknown*);
    default: return 0;
  }
}

// The index counts from the lower bound: with a bound of 1, index 3 of a VT_R8 array is element 2,
// at byte 16. The subtraction is done in 64 bits so that extreme bounds cannot overflow.
bool slot_of(SAFEARRAY* a, LONG* index, void*& slot) {
  if (!a || !index) return false;
  const int64_t i = int64_t(*index) - a->lower_bound;
  if (i < 0 || i >= int64_t(a->count)) return false;
  slot = static_cast<unsigned char*>(a->data) + size_t(i) * element_size(a->vt);
  return true;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
  const size_t size = element_size(vt);
  // The limit of 16777216 elements keeps the largest block, of 8-byte elements, at 128 MiB.
  if (!size || count > 0x1000000u) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a) return nullptr;
  // An empty array still gets a block, so null means only that memory ran out. The zero fill
  // matters for VT_UNKNOWN, where put, get and destroy take a null slot as holding no reference.
  a->data = std::calloc(count ? count : 1, size);
  if (!a->data) {
    std::free(a);
    return nullptr;
  }
  a->vt = vt;
  a->count = count;
  a->lower_bound = lower_bound;
  return a;
}

// For VT_UNKNOWN `value` is the interface pointer itself; for the other types it points at the
// number to copy.
HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* index, void* value) {
  void* slot = nullptr;
  if (!a || !value) return E_INVALIDARG;
  if (!slot_of(a, index, slot)) return DISP_E_BADINDEX;
  if (a->vt == VT_UNKNOWN) {
    IUnknown*& held = *static_cast<IUnknown**>(slot);
    IUnknown* next = static_cast<IUnknown*>(value);
    // The new reference is taken before the old one is dropped: if both are the same object,
    // releasing first could destroy it.
    next->AddRef();
    if (held) held->Release();
    held = next;
  } else {
    std::memcpy(slot, value, element_size(a->vt));
  }
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* index, void* value) {
  void* slot = nullptr;
  if (!a || !value) return E_INVALIDARG;
  if (!slot_of(a, index, slot)) return DISP_E_BADINDEX;
  std::memcpy(value, slot, element_size(a->vt));
  // The array keeps its own reference, so the caller's copy needs one more, which the caller
  // releases.
  if (a->vt == VT_UNKNOWN && *static_cast<IUnknown**>(value)) (*static_cast<IUnknown**>(value))->AddRef();
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dimension, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = a->lower_bound;
  return S_OK;
}

// The bound is inclusive: 3 elements from 0 give 2, and an empty array from 0 gives -1, so a loop
// from lower to upper bound runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dimension, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = a->lower_bound + LONG(a->count) - 1;
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  if (a->vt == VT_UNKNOWN)
    for (ULONG i = 0; i < a->count; ++i)
      if (IUnknown* u = static_cast<IUnknown**>(a->data)[i]) u->Release();
  std::free(a->data);
  std::free(a);
  return S_OK;
}

// --- cookies ----------------------------------------------------------------------------------------

LRESULT UiaReturnRawElementProvider(HWND, WPARAM, LPARAM, IRawElementProviderSimple* provider) {
  return platform::keep_for_cookie(provider);
}

HRESULT platform::uia_provider_from_cookie(LRESULT cookie, IRawElementProviderSimple** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* object = take_cookie(cookie);
  if (!object) return E_INVALIDARG;
  const HRESULT hr = object->QueryInterface(IRawElementProviderSimple::iid, reinterpret_cast<void**>(out));
  // Drops the reference that came with the cookie, whether or not the query succeeded; on success
  // *out holds its own.
  object->Release();
  return hr;
}

HRESULT platform::uia_root_of_window(HWND window, IRawElementProviderSimple** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!window || !IsWindow(window)) return E_INVALIDARG;
  // The send returns only once the window has answered, so the cookie is ready to exchange here.
  const LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0, LPARAM(UiaRootObjectId));
  if (answer <= 0) return E_FAIL;
  return uia_provider_from_cookie(answer, out);
}

// --- the host provider of a window ------------------------------------------------------------------

namespace {

// Stands for the bare window. The count starts at 1, which is the creator's reference, and the
// private destructor leaves Release as the only way to delete it.
class host_provider final : public IRawElementProviderSimple {
 public:
  explicit host_provider(HWND h) : window_(h) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(riid == IID_IUnknown || riid == IRawElementProviderSimple::iid)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IRawElementProviderSimple*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The result is kept in a local because count_ is gone once the object deletes itself.
    const ULONG n = --count_;
    if (!n) delete this;
    return n;
  }
  HRESULT get_ProviderOptions(ProviderOptions* options) override {
    if (!options) return E_POINTER;
    *options = ProviderOptions_ClientSideProvider;
    return S_OK;
  }
  HRESULT GetPatternProvider(PATTERNID, IUnknown** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  // A property not handled here, or a window without a title, answers S_OK with an empty variant,
  // not an error.
  HRESULT GetPropertyValue(PROPERTYID property, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    WCHAR text[256] = {};
    switch (property) {
      case 30020:  // the native window handle
        out->vt = VT_I4;
        out->lVal = LONG(uintptr_t(window_));
        break;
      case 30005:  // the name
        // The buffer holds 255 characters and the terminator, so a longer title is cut.
        if (const int n = GetWindowTextW(window_, text, 256); n > 0) {
          out->vt = VT_BSTR;
          out->bstrVal = SysAllocStringLen(text, UINT(n));
        }
        break;
      default: break;
    }
    return S_OK;
  }
  HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }

 private:
  ~host_provider() = default;
  HWND window_;
  std::atomic<ULONG> count_{1};
};

struct listener_table {
  std::mutex lock;
  std::vector<std::pair<uintptr_t, std::pair<platform::uia_event_listener, void*>>> listeners;
  uintptr_t next = 1;
};
listener_table& listeners() {
  // Never freed, so that listeners can still be reached while statics are being destroyed.
  static auto* t = new listener_table;
  return *t;
}

}  // namespace

HRESULT UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!window || !IsWindow(window)) return E_INVALIDARG;
  *out = new (std::nothrow) host_provider(window);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id) {
  if (!provider) return E_INVALIDARG;
  std::vector<std::pair<platform::uia_event_listener, void*>> calls;
  {
    listener_table& t = listeners();
    std::lock_guard<std::mutex> g(t.lock);
    // The calls are made from a copy, outside the lock, so a listener may add or remove listeners
    // without deadlock. One removed during the round can still be called in it, so its data must
    // outlive that.
    for (const auto& l : t.listeners) calls.push_back(l.second);
  }
  for (const auto& c : calls) c.first(provider, id, c.second);
  return S_OK;
}

BOOL UiaClientsAreListening() {
  listener_table& t = listeners();
  std::lock_guard<std::mutex> g(t.lock);
  return t.listeners.empty() ? FALSE : TRUE;
}

uintptr_t platform::add_uia_event_listener(uia_event_listener listener, void* data) {
  if (!listener) return 0;
  listener_table& t = listeners();
  std::lock_guard<std::mutex> g(t.lock);
  // Handles start at 1 and count up, which leaves 0 to mean refusal.
  const uintptr_t handle = t.next++;
  t.listeners.push_back({handle, {listener, data}});
  return handle;
}

void platform::remove_uia_event_listener(uintptr_t handle) {
  listener_table& t = listeners();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto it = t.listeners.begin(); it != t.listeners.end(); ++it)
    if (it->first == handle) {
      t.listeners.erase(it);
      return;
    }
}
