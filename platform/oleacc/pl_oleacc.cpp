/*
 * Hands accessibility objects from windows to clients within one process, and supplies the strings
 * and variants they exchange. A server parks its object in a locked cookie table and returns the
 * number as its answer to WM_GETOBJECT; the client redeems the number for an interface pointer,
 * which removes the entry. AccessibleObjectFromWindow drives that exchange and falls back to a
 * plain window_object when the window gives no positive answer. References move with the objects:
 * the table owns one while a cookie waits, and whoever takes the object out has to release it.
 */
#include "platform/oleacc/pl_oleacc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/window/pl_window.h"

// --- VARIANT and BSTR ------------------------------------------------------------------------------

void VariantInit(VARIANT* v) {
  // Overwrites without freeing, so a variant that still owns a string or object has to go through
  // VariantClear instead.
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

// The variant must have been initialised, since vt decides what is freed. Clearing twice is
// harmless because the first call leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) v->punkVal->Release();
  VariantInit(v);
  return S_OK;
}

// Five characters take 4 + 6 * 2 = 16 bytes: the prefix holding 10, the text and a terminator. The
// returned pointer is to the text, past the prefix. Null text gives a zero-filled string of that
// length.
BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
  // Keeps the byte length within the 32-bit prefix.
  if (length > 0x3FFFFFF0u) return nullptr;
  auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (size_t(length) + 1) * sizeof(WCHAR)));
  if (!block) return nullptr;
  block[0] = length * uint32_t(sizeof(WCHAR));
  BSTR s = reinterpret_cast<BSTR>(block + 1);
  if (text)
    std::memcpy(s, text, length * sizeof(WCHAR));
  else
    std::memset(s, 0, length * sizeof(WCHAR));
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const WCHAR* text) {
  if (!text) return nullptr;
  UINT n = 0;
  while (text[n]) ++n;
  return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR s) {
  // Steps back over the prefix to the address malloc returned, so only strings allocated here may
  // be passed.
  if (s) std::free(reinterpret_cast<uint32_t*>(s) - 1);
}

// Reads the prefix instead of searching for a terminator, so zeros inside the text count as
// characters.
UINT SysStringLen(BSTR s) { return s ? reinterpret_cast<uint32_t*>(s)[-1] / sizeof(WCHAR) : 0; }

// --- cookies ------------------------------------------------------------------------------------------

namespace {

constexpr size_t MAX_WAITING_COOKIES = 256;

struct cookie_table {
  std::mutex lock;
  // Oldest first, because new entries go to the back; the limit relies on this to find the one to
  // drop.
  std::deque<std::pair<LRESULT, IUnknown*>> waiting;
  LRESULT next = 1;
};
cookie_table& cookies() {
  // Deliberately never deleted, so the lock still exists for calls made during static destruction.
  static auto* t = new cookie_table;
  return *t;
}

}  // namespace

LRESULT platform::keep_for_cookie(IUnknown* object) {
  if (!object) return 0;
  // This reference belongs to the table and later passes to whoever takes the cookie.
  object->AddRef();
  IUnknown* dropped = nullptr;
  LRESULT cookie = 0;
  {
    cookie_table& t = cookies();
    std::lock_guard<std::mutex> g(t.lock);
    cookie = t.next;
    // Wraps from 0x7FFFFFFF to 1, so a cookie is never 0, the answer for a null object, and never
    // negative.
    t.next = t.next >= 0x7FFFFFFF ? 1 : t.next + 1;
    if (t.waiting.size() >= MAX_WAITING_COOKIES) {
      dropped = t.waiting.front().second;
      t.waiting.pop_front();
    }
    t.waiting.emplace_back(cookie, object);
  }
  // Released after the lock is gone: the last Release may run a destructor that comes back to this
  // table, and the mutex is not recursive.
  if (dropped) dropped->Release();
  return cookie;
}

// Search and removal happen under one lock, so two threads cannot redeem the same cookie. The
// table's reference is not released here; the caller inherits it.
IUnknown* platform::take_cookie(LRESULT cookie) {
  cookie_table& t = cookies();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto it = t.waiting.begin(); it != t.waiting.end(); ++it)
    if (it->first == cookie) {
      IUnknown* object = it->second;
      t.waiting.erase(it);
      return object;
    }
  return nullptr;
}

LRESULT LresultFromObject(REFIID, WPARAM, IUnknown* object) {
  return object ? platform::keep_for_cookie(object) : LRESULT(E_INVALIDARG);
}

// The cookie is spent even when the object lacks the requested interface.
HRESULT ObjectFromLresult(LRESULT cookie, REFIID riid, WPARAM, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* object = platform::take_cookie(cookie);
  if (!object) return E_INVALIDARG;
  const HRESULT hr = object->QueryInterface(riid, out);
  // Drops the reference taken over from the table; a successful QueryInterface has already given
  // the caller its own.
  object->Release();
  return hr;
}

// --- the standard object of a window -----------------------------------------------------------------

namespace {

// Reads the window's text, visibility and rectangle at the time of each call; only the handle and
// the role are stored. A null handle stands for the desktop.
class window_object final : public IAccessible {
 public:
  window_object(HWND h, LONG role) : window_(h), role_(role) {}

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The three interfaces form a single inheritance chain, so one pointer serves them all.
    if (!(riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IAccessible*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG n = --count_;
    if (!n) delete this;
    return n;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override {
    if (ids) ids[0] = -1;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT get_accParent(IDispatch** parent) override {
    if (parent) *parent = nullptr;
    return S_FALSE;
  }
  HRESULT get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT get_accChild(VARIANT, IDispatch** out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  HRESULT get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    // With no children, the object itself is the only valid target.
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
    if (!window_) {
      *name = SysAllocString(u"Desktop");
      return S_OK;
    }
    // Holds up to 255 characters and the terminator; a longer title is cut.
    WCHAR text[256] = {};
    const int n = GetWindowTextW(window_, text, 256);
    if (n <= 0) return S_FALSE;
    *name = SysAllocStringLen(text, UINT(n));
    return S_OK;
  }
  HRESULT get_accValue(VARIANT, BSTR* value) override { return empty(value); }
  HRESULT get_accDescription(VARIANT, BSTR* description) override { return empty(description); }
  HRESULT get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    VariantInit(role);
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = role_;
    return S_OK;
  }
  HRESULT get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
    state->vt = VT_I4;
    // The desktop has no handle to ask about and is reported as visible.
    state->lVal = window_ && !IsWindowVisible(window_) ? STATE_SYSTEM_INVISIBLE : 0;
    return S_OK;
  }
  HRESULT get_accHelp(VARIANT, BSTR* help) override { return empty(help); }
  HRESULT get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (topic) *topic = 0;
    return empty(file);
  }
  HRESULT get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override { return empty(shortcut); }
  HRESULT get_accFocus(VARIANT* child) override { return nothing(child); }
  HRESULT get_accSelection(VARIANT* children) override { return nothing(children); }
  HRESULT get_accDefaultAction(VARIANT, BSTR* action) override { return empty(action); }
  HRESULT accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
    RECT r{};
    // The outputs are already zero here, so a caller that ignores S_FALSE sees an empty rectangle.
    if (!window_ || !GetWindowRect(window_, &r)) return S_FALSE;
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT accNavigate(LONG, VARIANT, VARIANT* end) override { return nothing(end); }
  HRESULT accHitTest(LONG, LONG, VARIANT* child) override { return nothing(child); }
  HRESULT accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

 private:
  // Private, so the object can be destroyed only through Release and cannot live on the stack.
  ~window_object() = default;
  static HRESULT empty(BSTR* out) {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  static HRESULT nothing(VARIANT* out) {
    if (out) VariantInit(out);
    return S_FALSE;
  }
  HWND window_;
  LONG role_;
  // Starts at one for the creator, who must release it once.
  std::atomic<ULONG> count_{1};
};

}  // namespace

HRESULT AccessibleObjectFromWindow(HWND window, DWORD object_id, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (window && !IsWindow(window)) return E_FAIL;
  if (window) {
    // Going through LONG keeps the sign: 0xFFFFFFFC arrives as -4 (OBJID_CLIENT) even where LPARAM
    // is wider.
    const LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0, LPARAM(LONG(object_id)));
    // A positive answer is final; if redeeming it fails, that error is returned and no standard
    // object is made.
    if (answer > 0) return ObjectFromLresult(answer, riid, 0, out);
  }
  const LONG id = LONG(object_id);
  // Checked only after the window was asked, so a window may serve other object ids itself.
  if (id != OBJID_CLIENT && id != OBJID_WINDOW) return E_INVALIDARG;
  window_object* o =
      new (std::nothrow) window_object(window, id == OBJID_CLIENT ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_WINDOW);
  if (!o) return E_OUTOFMEMORY;
  const HRESULT hr = o->QueryInterface(riid, out);
  // Gives up the creator's reference. After a successful query the caller holds the only one left;
  // after a failed one this deletes the object.
  o->Release();
  return hr;
}

namespace {
thread_local int ole_initializations = 0;
}

// Tests the count before the increment, so S_OK also returns once earlier calls on the thread have
// been balanced.
HRESULT OleInitialize(void*) { return ole_initializations++ ? S_FALSE : S_OK; }

void OleUninitialize() {
  // Surplus calls are ignored; a negative count would make the next OleInitialize answer S_FALSE.
  if (ole_initializations > 0) --ole_initializations;
}
