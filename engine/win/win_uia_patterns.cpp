/*
 * Carries out UI Automation pattern calls on a single element by going through its view. The usual
 * path is to check the out pointer, fetch the view, take its lock and then read or change the
 * element. Value text is read and written through two shared functions, which keeps the password
 * masking and the refusals in one place for the value and legacy providers. S_FALSE generally
 * tells the client there was nothing to report or act on, as opposed to an error.
 */
#include "engine/win/win_uia_patterns.h"

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/view/html_view.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_uia_providers.h"

namespace html {

namespace {

tool::ustring attr(const element* e, const char* name) {
  return e->attributes.get(gool::symbol_of(tool::string(name)));
}

// The explicit length keeps embedded zeros, and an empty string still gives a non-null BSTR. The
// receiver has to free it.
BSTR to_bstr(const tool::ustring& s) { return SysAllocStringLen(s.c_str(), UINT(s.length())); }

}  // namespace

// Null means "no value", while an element whose value is empty text gives an empty BSTR; both
// get_Value methods turn that difference into S_FALSE or S_OK.
BSTR accessible_value_text(element* e) {
  view* v = e->get_view();
  if (!v) return nullptr;
  view_lock g(v);
  switch (e->get_control_type_for(v)) {
    case CTL_NONE:
    case CTL_BUTTON: return nullptr;
    // Answered before the value is fetched, so the real text is never copied out, and the fixed
    // eight characters do not reveal its length.
    case CTL_PASSWORD: return SysAllocString(u"********");
    default: break;
  }
  tool::value value;
  if (!v->get_element_value(e, value, 0)) return nullptr;
  return to_bstr(value.to_string());
}

// Returns nothing, so a caller cannot tell a refused write from a completed one. CTL_BUTTON is not
// refused here although it reads as null above.
void accessible_set_value(element* e, const tool::ustring& text) {
  view* v = e->get_view();
  if (!v) return;
  view_lock g(v);
  const int type = e->get_control_type_for(v);
  if (type == CTL_NONE || type == CTL_PASSWORD) return;
  v->set_element_value(e, tool::value(text), 0);
}

// S_OK means the element had a view and the click was passed on; the result of the method call
// itself is not looked at.
HRESULT invoke_provider::Invoke() {
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  method_params params;
  params.method = CLICK_METHOD_CALL;
  v->call_element_method(el, params);
  return S_OK;
}

HRESULT scrollitem_provider::ScrollIntoView() {
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  // Mode 2: at once, without the smooth scroll.
  v->request_scroll_into_view(el, true, 2);
  return S_OK;
}

selection_item_provider::selection_item_provider(element* e, accessible_dravin_provider* o)
    : pattern_provider(e), owner(o) {
  // The owner is a raw pointer, so this counted reference is what keeps it alive for
  // get_SelectionContainer; the destructor gives it back.
  owner->AddRef();
}

selection_item_provider::~selection_item_provider() { owner->Release(); }

HRESULT selection_item_provider::get_IsSelected(BOOL* out) {
  if (!out) return E_POINTER;
  *out = FALSE;
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  const int type = el->get_control_type_for(v);
  // Check boxes are accepted too, although the element provider hands this pattern out for radio
  // buttons alone. Other control types report FALSE with S_FALSE.
  if (type != CTL_CHECK && type != CTL_RADIO) return S_FALSE;
  *out = (uint64_t(el->get_state()) & STATE_CHECKED) ? TRUE : FALSE;
  return S_OK;
}

HRESULT selection_item_provider::get_SelectionContainer(IRawElementProviderSimple** out) {
  if (!out) return E_POINTER;
  // The container reported is the element's own provider; QueryInterface adds the reference the
  // client later releases.
  return owner->QueryInterface(IRawElementProviderSimple::iid, reinterpret_cast<void**>(out));
}

// The value's type decides the reading: true is on, the integer 2 is indeterminate, and a value
// that is neither boolean nor integer falls back to the checked state bit.
HRESULT toggle_proivder::get_ToggleState(ToggleState* out) {
  if (!out) return E_POINTER;
  *out = ToggleState_Off;
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  tool::value value;
  if (!v->get_element_value(el, value, 0)) return S_FALSE;
  if (value.is_bool()) {
    *out = value.get_bool() ? ToggleState_On : ToggleState_Off;
  } else if (value.is_int()) {
    switch (value.get_int()) {
      case 1: *out = ToggleState_On; break;
      case 2: *out = ToggleState_Indeterminate; break;
      default: break;  // 0, and any other number, read as off
    }
  } else {
    *out = (uint64_t(el->get_state()) & STATE_CHECKED) ? ToggleState_On : ToggleState_Off;
  }
  return S_OK;
}

// Writes true when the state is off and false otherwise, so an indeterminate box becomes
// unchecked. The new value is a boolean even where the old one was an integer.
HRESULT toggle_proivder::Toggle() {
  ToggleState now = ToggleState_Off;
  // This call takes and releases the view's lock itself, which is why the view is fetched and
  // locked again for the write.
  if (get_ToggleState(&now) != S_OK) return S_OK;
  view* v = el->get_view();
  if (!v) return S_OK;
  view_lock g(v);
  v->set_element_value(el, tool::value(now == ToggleState_Off), 0);
  return S_OK;
}

// A null pointer is treated as empty text and clears the value. S_OK is returned even when
// accessible_set_value declines, as it does for a password.
HRESULT value_provider::SetValue(LPCWSTR value) {
  tool::ustring text;
  if (value) {
    uint32_t n = 0;
    while (value[n]) ++n;
    text = tool::ustring(tool::slice<char16_t>(value, n));
  }
  accessible_set_value(el, text);
  return S_OK;
}

HRESULT value_provider::get_Value(BSTR* out) {
  if (!out) return E_POINTER;
  *out = accessible_value_text(el);
  return *out ? S_OK : S_FALSE;
}

// Needs no view, because the read-only bit is taken from the element's own state.
HRESULT value_provider::get_IsReadOnly(BOOL* out) {
  if (!out) return E_POINTER;
  *out = (uint64_t(el->get_state()) & STATE_READ_ONLY) ? TRUE : FALSE;
  return S_OK;
}

HRESULT legacy_iaccessible_provider::GetIAccessible(IAccessible** out) {
  if (!out) return E_POINTER;
  *out = new_accessible(el);
  return S_OK;
}

HRESULT legacy_iaccessible_provider::get_ChildId(int* out) {
  // The same uid forms the last part of the element provider's runtime id, so both views of the
  // element identify it alike.
  if (!out) return E_POINTER;
  *out = el->uid;
  return S_OK;
}

// Tries the computed accessible name first, then the title attribute. Without a view it answers
// S_OK with a null name; S_FALSE means both sources had nothing.
HRESULT legacy_iaccessible_provider::get_Name(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  view* v = el->get_view();
  if (!v) return S_OK;
  view_lock g(v);
  tool::ustring name;
  if (el->get_accessible_name(v, name)) {
    *out = to_bstr(name);
    return S_OK;
  }
  const tool::ustring title = attr(el, "title");
  if (!title.length()) return S_FALSE;
  *out = to_bstr(title);
  return S_OK;
}

HRESULT legacy_iaccessible_provider::get_Value(BSTR* out) {
  if (!out) return E_POINTER;
  *out = accessible_value_text(el);
  return *out ? S_OK : S_FALSE;
}

HRESULT legacy_iaccessible_provider::get_Description(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  view* v = el->get_view();
  view_lock g(v);
  tool::ustring text;
  if (v && el->get_accessible_description(v, text)) {
    *out = to_bstr(text);
    return S_OK;
  }
  // The order matters: with alt "Logo" and title "Home page" the description is "Logo".
  for (const char* name : {"alt", "title"}) {
    const tool::ustring a = attr(el, name);
    if (a.length()) {
      *out = to_bstr(a);
      return S_OK;
    }
  }
  return S_FALSE;
}

// Comes from the same classification as the UI Automation control type, so the two are decided by
// one rule.
HRESULT legacy_iaccessible_provider::get_Role(DWORD* out) {
  if (!out) return E_POINTER;
  *out = DWORD(accessible_legacy_role(el));
  return S_OK;
}

HRESULT legacy_iaccessible_provider::get_State(DWORD* out) {
  if (!out) return E_POINTER;
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  // The base flags come from the element's state bits; the three tests below add what depends on
  // the element's surroundings or its view.
  DWORD flags = DWORD(msaa_state_flags(el->get_state(), true));
  if (el->is_disabled_effective()) flags |= STATE_SYSTEM_UNAVAILABLE;
  if (el->is_focusable(v)) flags |= STATE_SYSTEM_FOCUSABLE;
  // Both flags are set together, so a client testing either one sees the element as hidden.
  if (!el->is_visible_to(v, nullptr)) flags |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  *out = flags;
  return S_OK;
}

HRESULT legacy_iaccessible_provider::get_KeyboardShortcut(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  view_lock g(el->get_view());
  const tool::ustring key = attr(el, "accesskey");
  if (!key.length()) return S_FALSE;
  *out = to_bstr(key);
  return S_OK;
}

}  // namespace html
