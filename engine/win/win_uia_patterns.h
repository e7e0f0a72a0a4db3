// The UI Automation pattern providers an element provider hands out
// (win_uia_providers.h): invoke (the element's click method call), value
// (the element's value through its behavior; a password reads "********"
// and is never written), selection item (a radio button's checked state),
// toggle (a check box's value: a boolean, 0-2 as off, on and indeterminate,
// else the checked state), scroll item (the view brings the element in
// with its start at the top, without animation) and the legacy
// accessibility view of the element (MSAA roles and states). Each is a
// small COM object over one element (a strong handle; the selection item
// also holds the element provider that made it), made with count 1 and
// freed by the last Release; the calls that read or change the element
// hold its view's lock, and an element without a view answers as each
// method says.
#pragma once

#include <atomic>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_handle.h"
#include "platform/uia/pl_uia.h"

namespace html {

class accessible_dravin_provider;

// The value text of an element: null without a view or for control types
// 0 and 5; "********" for a password (13) whatever its value; else the
// behavior's value as text when it has one, else null.
BSTR accessible_value_text(element* e);
// Sets the element's value to the text, except for control types 0 and 13.
void accessible_set_value(element* e, const tool::ustring& text);

// The reference count and QueryInterface shared by the pattern providers.
template <class I> class pattern_provider : public I {
 public:
  explicit pattern_provider(element* e) : el(e) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(riid == IID_IUnknown || riid == I::iid)) return E_NOINTERFACE;
    this->AddRef();
    *out = static_cast<I*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG n = --count_;
    if (!n) delete this;
    return n;
  }
  tool::handle<element> el;

 protected:
  virtual ~pattern_provider() = default;

 private:
  std::atomic<ULONG> count_{1};
};

class invoke_provider final : public pattern_provider<IInvokeProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT Invoke() override;
};

class scrollitem_provider final : public pattern_provider<IScrollItemProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT ScrollIntoView() override;
};

class selection_item_provider final : public pattern_provider<ISelectionItemProvider> {
 public:
  selection_item_provider(element* e, accessible_dravin_provider* owner);
  ~selection_item_provider() override;
  HRESULT Select() override { return S_OK; }
  HRESULT AddToSelection() override { return S_OK; }
  HRESULT RemoveFromSelection() override { return S_OK; }
  HRESULT get_IsSelected(BOOL* out) override;
  HRESULT get_SelectionContainer(IRawElementProviderSimple** out) override;
  accessible_dravin_provider* owner;
};

class toggle_proivder final : public pattern_provider<IToggleProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT Toggle() override;
  HRESULT get_ToggleState(ToggleState* out) override;
};

class value_provider final : public pattern_provider<IValueProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT SetValue(LPCWSTR value) override;
  HRESULT get_Value(BSTR* out) override;
  HRESULT get_IsReadOnly(BOOL* out) override;
};

class legacy_iaccessible_provider final : public pattern_provider<ILegacyIAccessibleProvider> {
 public:
  using pattern_provider::pattern_provider;
  HRESULT Select(LONG) override { return S_FALSE; }
  HRESULT DoDefaultAction() override { return S_FALSE; }
  HRESULT SetValue(LPCWSTR) override { return S_FALSE; }
  HRESULT GetIAccessible(IAccessible** out) override;
  HRESULT get_ChildId(int* out) override;
  HRESULT get_Name(BSTR* out) override;
  HRESULT get_Value(BSTR* out) override;
  HRESULT get_Description(BSTR* out) override;
  HRESULT get_Role(DWORD* out) override;
  HRESULT get_State(DWORD* out) override;
  HRESULT get_Help(BSTR* out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  HRESULT get_KeyboardShortcut(BSTR* out) override;
  HRESULT GetSelection(SAFEARRAY** out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  HRESULT get_DefaultAction(BSTR* out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
};

}  // namespace html
