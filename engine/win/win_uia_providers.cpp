/*
 * Presents a window's document to UI Automation as COM objects: accessible_root_provider stands
 * for the window, accessible_dravin_provider for one element. A client starts at the root, reaches
 * elements by navigation, screen point or focus, and then asks them for properties and pattern
 * objects. Element providers hold a counted reference to the root, so it outlives them. Control
 * type and legacy role come from one function, classify, and the same small predicates decide
 * which patterns are handed out and which are announced as available.
 */
#include "engine/win/win_uia_providers.h"

#include <cmath>
#include <new>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_engine_options.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_uia_patterns.h"
#include "platform/kernel/pl_kernel.h"
#include "platform/window/pl_window.h"

namespace html {

namespace {

// Property ids.
enum : PROPERTYID {
  // These numbers are fixed by Windows and arrive from clients, so they must not be renumbered. A
  // property that is listed here but has no case in a provider's GetPropertyValue is answered with
  // an empty variant.
  UIA_ControlTypePropertyId = 30003,
  UIA_NamePropertyId = 30005,
  UIA_HasKeyboardFocusPropertyId = 30008,
  UIA_IsKeyboardFocusablePropertyId = 30009,
  UIA_IsEnabledPropertyId = 30010,
  UIA_AutomationIdPropertyId = 30011,
  UIA_ClassNamePropertyId = 30012,
  UIA_HelpTextPropertyId = 30013,
  UIA_IsControlElementPropertyId = 30016,
  UIA_IsContentElementPropertyId = 30017,
  UIA_IsPasswordPropertyId = 30019,
  UIA_IsOffscreenPropertyId = 30022,
  UIA_IsInvokePatternAvailablePropertyId = 30031,
  UIA_IsSelectionItemPatternAvailablePropertyId = 30036,
  UIA_IsTogglePatternAvailablePropertyId = 30041,
  UIA_IsValuePatternAvailablePropertyId = 30043,
  UIA_IsLegacyIAccessiblePatternAvailablePropertyId = 30090,
  UIA_AriaRolePropertyId = 30101,
  UIA_DescribedByPropertyId = 30105,
  UIA_LiveSettingPropertyId = 30135,
};
// Pattern ids.
enum : PATTERNID {
  // Also fixed by Windows. GetPatternProvider of the element provider maps each of them to one
  // provider class.
  UIA_InvokePatternId = 10000,
  UIA_ValuePatternId = 10002,
  UIA_SelectionItemPatternId = 10010,
  UIA_TogglePatternId = 10015,
  UIA_ScrollItemPatternId = 10017,
  UIA_LegacyIAccessiblePatternId = 10018,
};
// Control type ids.
enum : int {
  // Fixed by Windows as well. None is zero, which lets zero stand for "not classified" below.
  UIA_ButtonControlTypeId = 50000,
  UIA_CheckBoxControlTypeId = 50002,
  UIA_ComboBoxControlTypeId = 50003,
  UIA_EditControlTypeId = 50004,
  UIA_HyperlinkControlTypeId = 50005,
  UIA_ImageControlTypeId = 50006,
  UIA_ListItemControlTypeId = 50007,
  UIA_ListControlTypeId = 50008,
  UIA_MenuControlTypeId = 50009,
  UIA_MenuBarControlTypeId = 50010,
  UIA_MenuItemControlTypeId = 50011,
  UIA_ProgressBarControlTypeId = 50012,
  UIA_RadioButtonControlTypeId = 50013,
  UIA_ScrollBarControlTypeId = 50014,
  UIA_SliderControlTypeId = 50015,
  UIA_StatusBarControlTypeId = 50017,
  UIA_TabControlTypeId = 50018,
  UIA_TabItemControlTypeId = 50019,
  UIA_TextControlTypeId = 50020,
  UIA_ToolBarControlTypeId = 50021,
  UIA_ToolTipControlTypeId = 50022,
  UIA_GroupControlTypeId = 50026,
  UIA_WindowControlTypeId = 50032,
  UIA_PaneControlTypeId = 50033,
  UIA_TableControlTypeId = 50036,
};

// The UI Automation control type and the MSAA role chosen together, so that both interfaces
// describe an element the same way. A zero uia field means no match and sends classify on to its
// next rule.
struct classification {
  int uia;
  int legacy;
};

// Maps the control type code that the element reports for its view. Codes without an entry, such
// as 4, are not errors: they leave the choice to the later rules of classify.
classification by_control_type(int code) {
  switch (code) {
    case 2:
    case 3:
    case 11:
    case 12:
    case 13: return {UIA_EditControlTypeId, ROLE_SYSTEM_TEXT};
    case 5: return {UIA_ButtonControlTypeId, ROLE_SYSTEM_PUSHBUTTON};
    case 6: return {UIA_CheckBoxControlTypeId, ROLE_SYSTEM_CHECKBUTTON};
    case 7: return {UIA_RadioButtonControlTypeId, ROLE_SYSTEM_RADIOBUTTON};
    case 8:
    case 9: return {UIA_ListItemControlTypeId, ROLE_SYSTEM_LIST};
    case 10: return {UIA_ComboBoxControlTypeId, ROLE_SYSTEM_COMBOBOX};
    case 14: return {UIA_ProgressBarControlTypeId, ROLE_SYSTEM_PROGRESSBAR};
    case 15: return {UIA_SliderControlTypeId, ROLE_SYSTEM_SLIDER};
    case 16:
    case 17: return {UIA_TextControlTypeId, ROLE_SYSTEM_TEXT};
    case 18: return {UIA_ScrollBarControlTypeId, ROLE_SYSTEM_SCROLLBAR};
    case 26: return {UIA_HyperlinkControlTypeId, ROLE_SYSTEM_LINK};
    case 28: return {UIA_MenuBarControlTypeId, ROLE_SYSTEM_MENUBAR};
    case 29: return {UIA_MenuControlTypeId, ROLE_SYSTEM_MENUPOPUP};
    case 30: return {UIA_MenuItemControlTypeId, ROLE_SYSTEM_BUTTONDROPDOWN};
    case 31:
    case 32: return {UIA_PaneControlTypeId, ROLE_SYSTEM_PANE};
    case 33: return {UIA_ToolTipControlTypeId, ROLE_SYSTEM_TOOLTIP};
    default: return {0, 0};
  }
}

// The table uses hyphenated names: "menu-item" is found, while "menuitem" is not and falls through
// to the tag rules.
classification by_role(const tool::ustring& role) {
  struct row {
    const char16_t* name;
    classification c;
  };
  static const row rows[] = {
      {u"option", {UIA_ListItemControlTypeId, ROLE_SYSTEM_LISTITEM}},
      {u"statusbar", {UIA_StatusBarControlTypeId, ROLE_SYSTEM_STATUSBAR}},
      {u"toolbar", {UIA_ToolBarControlTypeId, ROLE_SYSTEM_TOOLBAR}},
      {u"panel", {UIA_PaneControlTypeId, ROLE_SYSTEM_PANE}},
      {u"group", {UIA_GroupControlTypeId, ROLE_SYSTEM_GROUPING}},
      {u"menu-item", {UIA_MenuItemControlTypeId, ROLE_SYSTEM_MENUITEM}},
      {u"dialog", {UIA_WindowControlTypeId, ROLE_SYSTEM_DIALOG}},
      {u"page-tab", {UIA_TabItemControlTypeId, ROLE_SYSTEM_PAGETAB}},
      {u"page-tab-list", {UIA_TabControlTypeId, ROLE_SYSTEM_PAGETABLIST}},
  };
  for (const row& r : rows)
    if (role == r.name) return r.c;
  return {0, 0};
}

classification by_tag(element* e) {
  element* parent = e->parent_element();
  // Looks at the direct parent alone, so an li inside a ul that itself sits in a menu is still a
  // list item.
  const bool in_menu = parent && parent->tag.val() == tag::T_MENU;
  switch (e->tag.val()) {
    case tag::T_UL:
    case tag::T_OL:
    case tag::T_DL: return {UIA_ListControlTypeId, ROLE_SYSTEM_LIST};
    case tag::T_MENU: return {UIA_MenuControlTypeId, ROLE_SYSTEM_MENUPOPUP};
    case tag::T_DD:
    case tag::T_DT:
    case tag::T_OPTION: return {UIA_ListItemControlTypeId, ROLE_SYSTEM_LISTITEM};
    case tag::T_LI:
      return in_menu ? classification{UIA_MenuItemControlTypeId, ROLE_SYSTEM_MENUITEM}
                     : classification{UIA_ListItemControlTypeId, ROLE_SYSTEM_LISTITEM};
    case tag::T_IMG: return {UIA_ImageControlTypeId, ROLE_SYSTEM_GRAPHIC};
    case tag::T_TABLE:
    case tag::T_FIELDSET:
    case tag::T_IFRAME: return {UIA_PaneControlTypeId, ROLE_SYSTEM_PANE};
    case tag::T_TD:
    case tag::T_TH: return {UIA_TextControlTypeId, ROLE_SYSTEM_CELL};
    case tag::T_TBODY:
    case tag::T_THEAD:
    case tag::T_TFOOT: return {UIA_TableControlTypeId, ROLE_SYSTEM_TABLE};
    case tag::T_TR: return {UIA_GroupControlTypeId, ROLE_SYSTEM_ROW};
    case tag::T_POPUP: return {UIA_WindowControlTypeId, ROLE_SYSTEM_DIALOG};
    default: return {0, 0};
  }
}

// Rules run from most to least specific and the first match wins. A link with role "toolbar" is a
// hyperlink, because href is tested before the role; a div with role "dialog" and no control type
// becomes a window instead of a pane. A null element or one without a view gives zeros. Moving a
// rule changes what assistive tools announce.
classification classify(element* e) {
  view* v = e ? e->get_view() : nullptr;
  if (!v) return {0, 0};
  view_lock g(v);
  // The uia field doubles as the match test, so a table row must not pair a zero control type with
  // a real role.
  if (const classification c = by_control_type(e->get_control_type_for(v)); c.uia) return c;
  if (e->attributes.exists(gool::symbol_of(tool::string("href"))))
    return {UIA_HyperlinkControlTypeId, ROLE_SYSTEM_LINK};
  element* parent = e->parent_element();
  // Catches items of a parent that acts as a menu by its control type whatever its tag; a parent
  // with the menu tag itself is dealt with in by_tag.
  if (e->tag.val() == tag::T_LI && parent && parent->get_control_type_for(v) == CTL_MENU)
    return {UIA_MenuItemControlTypeId, ROLE_SYSTEM_MENUITEM};
  if (const classification c = by_role(e->attributes.get(gool::symbol_of(tool::string("role")))); c.uia) return c;
  // Comes after the role, so an explicit role on a popup, such as "dialog", takes precedence over
  // the generic menu.
  if (uint64_t(e->get_state()) & STATE_POPUP) return {UIA_MenuControlTypeId, ROLE_SYSTEM_MENUPOPUP};
  if (const classification c = by_tag(e); c.uia) return c;
  // The last rule has no empty outcome, so an element with a view ends up with a control type in
  // every case.
  return e->has_text(v) ? classification{UIA_TextControlTypeId, ROLE_SYSTEM_STATICTEXT}
                        : classification{UIA_PaneControlTypeId, ROLE_SYSTEM_PANE};
}

// Returns -1 without a view. The switches that use it list no such code, so an element outside a
// view counts as neither invokable nor having a value.
int control_type_with_view(element* e) {
  view* v = e ? e->get_view() : nullptr;
  return v ? e->get_control_type_for(v) : -1;
}

tool::ustring attr(const element* e, const char* name) {
  return e->attributes.get(gool::symbol_of(tool::string(name)));
}

void set_bool(VARIANT* v, bool on) {
  // The type tag must match the union member that is filled in; clients read the member the tag
  // names.
  v->vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored here directly.
  v->boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
}

void set_i4(VARIANT* v, LONG n) {
  v->vt = VT_I4;
  v->lVal = n;
}

// A string value only when it has characters.
bool set_text(VARIANT* v, const tool::ustring& s) {
  // The false result lets callers chain fallbacks, and the untouched variant stays empty, which UI
  // Automation takes as "property not supported".
  if (!s.length()) return false;
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocStringLen(s.c_str(), UINT(s.length()));
  return true;
}

// Wraps a Win32 code as a failing HRESULT: 5 becomes 0x80070005. A value that is already negative
// as an HRESULT passes unchanged, and so does 0, which reads as S_OK.
HRESULT hresult_from_last_error() {
  const DWORD c = GetLastError();
  const HRESULT hr = HRESULT(c);
  return hr > 0 ? HRESULT(0x80070000u | (c & 0xFFFFu)) : hr;
}

}  // namespace

bool uia_enabled() { return options().ui_automation.load(); }

// Zero when the element is null or has no view, as for the role below.
int accessible_control_type(element* e) { return classify(e).uia; }
int accessible_legacy_role(element* e) { return classify(e).legacy; }

// Check boxes (6) and radio buttons (7) are included, so they offer invoke beside their own
// pattern. The test looks at the control type code alone: an element classified as a hyperlink
// merely for its href is not invokable unless its code is listed.
bool accessible_is_invokable(element* e) {
  switch (control_type_with_view(e)) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 26:
    case 30: return true;
    default: return false;
  }
}
bool accessible_is_selection_item(element* e) { return control_type_with_view(e) == CTL_RADIO; }
bool accessible_is_toggle(element* e) { return control_type_with_view(e) == CTL_CHECK; }
// Broader than the text fields: check boxes, radio buttons and sliders (15) count too, while the
// combo box (10) and progress bar (14) do not.
bool accessible_has_value(element* e) {
  switch (control_type_with_view(e)) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17: return true;
    default: return false;
  }
}

// --- the root ---------------------------------------------------------------------------------------------

accessible_root_provider* accessible_root_provider::make(HWND window, element* document) {
  // A failed allocation gives null instead of an exception, which must not cross a COM boundary.
  return new (std::nothrow) accessible_root_provider(window, document);
}

// The object has several interface bases, so each cast may give a different address. IUnknown is
// answered through the same base every time, because COM clients compare that pointer to decide
// whether two references mean one object.
HRESULT accessible_root_provider::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid == IID_IUnknown || riid == IRawElementProviderSimple::iid)
    *out = static_cast<IRawElementProviderSimple*>(this);
  else if (riid == IRawElementProviderFragment::iid)
    *out = static_cast<IRawElementProviderFragment*>(this);
  else if (riid == IRawElementProviderFragmentRoot::iid)
    *out = static_cast<IRawElementProviderFragmentRoot*>(this);
  else
    return E_NOINTERFACE;
  // Counted only after a match, so a refused request leaves the reference count as it was.
  AddRef();
  return S_OK;
}

ULONG accessible_root_provider::Release() {
  // The new count is kept in a local because the object may be gone by the return.
  const ULONG n = --count_;
  if (!n) delete this;
  return n;
}

HRESULT accessible_root_provider::get_ProviderOptions(ProviderOptions* options) {
  // UseComThreading makes UI Automation follow the COM apartment rules when it calls in, instead
  // of calling from a thread of its choosing.
  if (!options) return E_POINTER;
  *options = ProviderOptions(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
  return S_OK;
}

// A null pattern with S_OK is the normal way to say "not supported". The root has no patterns of
// its own.
HRESULT accessible_root_provider::GetPatternProvider(PATTERNID, IUnknown** out) {
  if (out) *out = nullptr;
  return S_OK;
}

HRESULT accessible_root_provider::GetPropertyValue(PROPERTYID property, VARIANT* out) {
  if (!out) return E_POINTER;
  // Must come first: the cases that find nothing leave the variant as it is, and an empty one lets
  // UI Automation fall back to the host window's provider.
  VariantInit(out);
  view* v = el ? el->get_view() : nullptr;
  switch (property) {
    case UIA_ControlTypePropertyId: set_i4(out, UIA_PaneControlTypeId); break;
    case UIA_NamePropertyId: {
      tool::ustring name;
      // Unlike the element provider, an empty name is reported here as an empty string, not left
      // out.
      if (v && el->get_accessible_name(v, name)) {
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(name.c_str(), UINT(name.length()));
      }
      break;
    }
    // Reported without a check of where the focus is; GetFocus gives the actual element.
    case UIA_HasKeyboardFocusPropertyId: set_bool(out, true); break;
    case UIA_AutomationIdPropertyId: {
      // The automation id of the root is the window title, cut to 254 characters plus the
      // terminator. An empty title or a failed call leaves the property empty.
      WCHAR text[255] = {};
      const int n = GetWindowTextW(hwnd, text, 255);
      if (n > 0) {
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(text, UINT(n));
      }
      break;
    }
    case UIA_IsControlElementPropertyId: set_bool(out, true); break;
    case UIA_LiveSettingPropertyId: {
      const int live = el ? el->get_accessible_live_setting() : 0;
      tool::debug_printf("UIA_LiveSettingPropertyId %d\n", live);
      set_i4(out, live);
      break;
    }
    default: break;
  }
  return S_OK;
}

// Ties this tree to the window, so that UI Automation can merge in what it knows of the window
// itself. The function is looked up at run time, and E_FAIL is the answer on a system without it.
HRESULT accessible_root_provider::get_HostRawElementProvider(IRawElementProviderSimple** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!mswin::dl::UiaHostProviderFromHwnd.is_available()) return E_FAIL;
  return mswin::dl::UiaHostProviderFromHwnd.get()(hwnd, out);
}

HRESULT accessible_root_provider::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The document element is the root's single child, so first and last lead to the same place.
  // Other directions stay null with S_OK, since the window's own neighbours are found through the
  // host provider.
  if ((direction == NavigateDirection_FirstChild || direction == NavigateDirection_LastChild) && el)
    *out = accessible_dravin_provider::make(this, el);
  return S_OK;
}

// Null is correct for a root hosted in a window: UI Automation derives the id from the window.
HRESULT accessible_root_provider::GetRuntimeId(SAFEARRAY** out) {
  if (out) *out = nullptr;
  return S_OK;
}

// UiaRect holds a width and height, not the right and bottom edges of a RECT: edges 100, 50, 500,
// 350 become 100, 50, 400, 300, in screen pixels.
HRESULT accessible_root_provider::get_BoundingRectangle(UiaRect* out) {
  if (!out) return E_POINTER;
  *out = UiaRect{0, 0, 0, 0};
  RECT r{};
  // The error code is read right away, because a later system call could replace it.
  if (!GetWindowRect(hwnd, &r)) return hresult_from_last_error();
  *out = UiaRect{double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
  return S_OK;
}

HRESULT accessible_root_provider::GetEmbeddedFragmentRoots(SAFEARRAY** out) {
  if (out) *out = nullptr;
  return S_OK;
}

HRESULT accessible_root_provider::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A provider can outlive its window while a client still holds it; this error tells the client
  // to drop it.
  if (!IsWindow(hwnd)) return UIA_E_ELEMENTNOTAVAILABLE;
  return QueryInterface(IRawElementProviderFragmentRoot::iid, reinterpret_cast<void**>(out));
}

// The point arrives in screen coordinates and is made relative to the document before the hit
// test: x of 300.7 with an origin of 100 tests at 200.
HRESULT accessible_root_provider::ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!el) return S_FALSE;
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  // A hidden document is not hit tested at all, and S_FALSE is returned.
  if (!el->is_visible_to(v, nullptr)) return S_FALSE;
  const gool::geom::point_t<int> origin = el->screen_pos(v);
  const gool::geom::point_t<int> at(int(std::trunc(x)) - origin.x, int(std::trunc(y)) - origin.y);
  element* hit = el->accessible_hit_test(v, at);
  // A hit on the document itself leaves the result null with S_OK, so the answer stays with the
  // root; deeper elements get a new provider.
  if (hit && hit != el.ptr()) *out = accessible_dravin_provider::make(this, hit);
  return S_OK;
}

HRESULT accessible_root_provider::GetFocus(IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!el) return S_FALSE;
  view* v = el->get_view();
  view_lock g(v);
  element* focus = v ? v->get_focus_element() : nullptr;
  if (!focus) return S_FALSE;
  // Focus often sits on a container while the user moves among its items, so an element matching
  // ":current" is preferred, and the focused element is used when there is none.
  element* current = find_first(v, focus, tool::make_slice(u":current"), false, false);
  *out = accessible_dravin_provider::make(this, current ? current : focus);
  focus->debug_print("accessible_root_provider::GetFocus");
  return S_OK;
}

// --- an element -------------------------------------------------------------------------------------------

accessible_dravin_provider::accessible_dravin_provider(accessible_root_provider* r, element* e) : el(e), root(r) {
  // The root is a raw pointer used for navigation and the fragment root, so it is kept alive by
  // this count until the destructor releases it.
  root->AddRef();
}

accessible_dravin_provider::~accessible_dravin_provider() { root->Release(); }

// Null for a missing root or element and for a failed allocation. Callers store the result without
// testing it, so a client can receive S_OK with a null provider.
accessible_dravin_provider* accessible_dravin_provider::make(accessible_root_provider* root, element* e) {
  if (!root || !e) return nullptr;
  return new (std::nothrow) accessible_dravin_provider(root, e);
}

HRESULT accessible_dravin_provider::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid == IID_IUnknown || riid == IRawElementProviderSimple::iid) {
    *out = static_cast<IRawElementProviderSimple*>(this);
  } else if (riid == IRawElementProviderFragment::iid) {
    *out = static_cast<IRawElementProviderFragment*>(this);
  } else {
    // An element is not a fragment root, so the request is logged and refused; clients get the
    // root through get_FragmentRoot.
    if (riid == IRawElementProviderFragmentRoot::iid) tool::debug_printf("wants IRawElementProviderFragmentRoot\n");
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG accessible_dravin_provider::Release() {
  const ULONG n = --count_;
  if (!n) delete this;
  return n;
}

HRESULT accessible_dravin_provider::get_ProviderOptions(ProviderOptions* options) {
  if (!options) return E_POINTER;
  *options = ProviderOptions(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading |
                             ProviderOptions_ProviderOwnsSetFocus);
  return S_OK;
}

// Pattern objects are made with a count of 1, which passes to the client, so no AddRef follows.
// The conditions are the predicates that GetPropertyValue uses for the availability properties;
// changing a condition in one place alone would announce a pattern that is then refused, or hide
// one that works.
HRESULT accessible_dravin_provider::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  switch (pattern) {
    case UIA_InvokePatternId:
      if (accessible_is_invokable(el)) *out = new (std::nothrow) invoke_provider(el);
      break;
    case UIA_ValuePatternId:
      if (accessible_has_value(el)) *out = new (std::nothrow) value_provider(el);
      break;
    case UIA_SelectionItemPatternId:
      // Gets this provider as well, since it must later name it as the selection container.
      if (accessible_is_selection_item(el)) *out = new (std::nothrow) selection_item_provider(el, this);
      break;
    case UIA_TogglePatternId:
      if (accessible_is_toggle(el)) *out = new (std::nothrow) toggle_proivder(el);
      break;
    // This pattern and the legacy one below are offered for an element of whatever control type.
    case UIA_ScrollItemPatternId: *out = new (std::nothrow) scrollitem_provider(el); break;
    case UIA_LegacyIAccessiblePatternId: *out = new (std::nothrow) legacy_iaccessible_provider(el); break;
    default: break;
  }
  return S_OK;
}

// Cases with nothing to say leave the variant empty and still return S_OK; the error is kept for
// an element that has left its view.
HRESULT accessible_dravin_provider::GetPropertyValue(PROPERTYID property, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  view* v = el->get_view();
  if (!v) return UIA_E_ELEMENTNOTAVAILABLE;
  // Held across the switch, while classify and get_BoundingRectangle below take the same view's
  // lock again, so view_lock has to allow nesting on one thread.
  view_lock g(v);
  const uint64_t state = el->get_state();
  switch (property) {
    case UIA_ControlTypePropertyId: set_i4(out, accessible_control_type(el)); break;
    case UIA_NamePropertyId: {
      tool::ustring name;
      // Falls from the accessible name to the title and then to the element's trimmed text. An
      // empty name counts as missing because set_text refuses it, so the next source is tried.
      if (el->get_accessible_name(v, name) && set_text(out, name)) break;
      if (set_text(out, attr(el, "title"))) break;
      if (el->has_text(v)) set_text(out, tool::ustring(tool::trim(tool::slice<char16_t>(el->get_text()))));
      break;
    }
    case UIA_HasKeyboardFocusPropertyId: set_bool(out, (state & STATE_FOCUS) != 0); break;
    // Only the true case is written; a false answer is left as an empty variant. The password and
    // several availability properties follow the same pattern, while the enabled, offscreen and
    // value availability ones report both outcomes.
    case UIA_IsKeyboardFocusablePropertyId:
      if (state & STATE_FOCUSABLE) set_bool(out, true);
      break;
    case UIA_IsEnabledPropertyId: set_bool(out, !el->is_disabled_effective()); break;
    case UIA_AutomationIdPropertyId:
      // The name attribute stands in when the id is missing or empty.
      if (!set_text(out, attr(el, "id"))) set_text(out, attr(el, "name"));
      break;
    case UIA_ClassNamePropertyId: set_text(out, attr(el, "class")); break;
    case UIA_HelpTextPropertyId: set_text(out, attr(el, "alt")); break;
    case UIA_IsControlElementPropertyId:
    case UIA_IsContentElementPropertyId:
    case UIA_IsLegacyIAccessiblePatternAvailablePropertyId: set_bool(out, true); break;
    case UIA_IsPasswordPropertyId:
      if (el->get_control_type_for(v) == CTL_PASSWORD) set_bool(out, true);
      break;
    case UIA_IsOffscreenPropertyId: {
      UiaRect r{0, 0, 0, 0};
      // Judges by size, not position. An element that is not displayed has a zero rectangle and is
      // reported as offscreen; one that is scrolled out of sight keeps its size and is not.
      if (SUCCEEDED(static_cast<IRawElementProviderFragment*>(this)->get_BoundingRectangle(&r)))
        set_bool(out, r.width <= 0 || r.height <= 0);
      break;
    }
    case UIA_IsInvokePatternAvailablePropertyId:
      if (accessible_is_invokable(el)) set_bool(out, true);
      break;
    case UIA_IsSelectionItemPatternAvailablePropertyId:
      if (accessible_is_selection_item(el)) set_bool(out, true);
      break;
    case UIA_IsTogglePatternAvailablePropertyId:
      if (accessible_is_toggle(el)) set_bool(out, true);
      break;
    case UIA_IsValuePatternAvailablePropertyId: set_bool(out, accessible_has_value(el)); break;
    case UIA_AriaRolePropertyId: set_text(out, el->get_role(v)); break;
    case UIA_DescribedByPropertyId: set_text(out, attr(el, "aria-describedby")); break;
    case UIA_LiveSettingPropertyId: set_i4(out, el->get_accessible_live_setting()); break;
    default: break;
  }
  return S_OK;
}

// An element has no window of its own, and null says so; the root alone has a host provider.
HRESULT accessible_dravin_provider::get_HostRawElementProvider(IRawElementProviderSimple** out) {
  if (out) *out = nullptr;
  return S_OK;
}

HRESULT accessible_dravin_provider::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The root provider answers this direction itself, before a relation is chosen or the lock is
  // taken.
  if (direction == NavigateDirection_Parent)
    return root->QueryInterface(IRawElementProviderFragment::iid, reinterpret_cast<void**>(out));
  // Stays -1 for a direction without a mapping, which skips the lookup and ends in the same error
  // as a missing relative.
  int kind = -1;
  switch (direction) {
    case NavigateDirection_NextSibling: kind = RELATION_NEXT; break;
    case NavigateDirection_PreviousSibling: kind = RELATION_PREVIOUS; break;
    case NavigateDirection_FirstChild: kind = RELATION_FIRST_CHILD; break;
    case NavigateDirection_LastChild: kind = RELATION_LAST_CHILD; break;
    default: break;
  }
  view_lock g(el->get_view());
  element* to = kind > 0 ? el->get_related_element(kind) : nullptr;
  // Reaching the end of a sibling list is therefore an error code here, whereas the root answers
  // an unsupported direction with S_OK and null.
  if (!to) return UIA_E_ELEMENTNOTAVAILABLE;
  *out = make(root, to);
  return S_OK;
}

// The first number tells UI Automation to put the host window's id in front, so the uid has to be
// unique within the window and not across the desktop. An element with uid 42 supplies
// UiaAppendRuntimeId and 42. The client frees the array.
HRESULT accessible_dravin_provider::GetRuntimeId(SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = SafeArrayCreateVector(VT_I4, 0, 2);
  if (*out) {
    LONG values[2] = {UiaAppendRuntimeId, LONG(el->uid)};
    for (LONG i = 0; i < 2; ++i)
      if (FAILED(SafeArrayPutElement(*out, &i, &values[i]))) {
        // A half-filled array is never handed out: it is destroyed, and the null pointer turns
        // into E_OUTOFMEMORY below.
        SafeArrayDestroy(*out);
        *out = nullptr;
        break;
      }
  }
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Adds the view's client origin to the element's box in view coordinates to get screen pixels: a
// box at 10, 20 with the origin at 300, 200 is reported at 310, 220, its size unchanged.
HRESULT accessible_dravin_provider::get_BoundingRectangle(UiaRect* out) {
  if (!out) return E_POINTER;
  *out = UiaRect{0, 0, 0, 0};
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  // Not being displayed counts as success with a zero rectangle, on which the offscreen property
  // relies; a missing view gives S_FALSE.
  if (!el->is_displayed(v)) return S_OK;
  const gool::geom::rect_t<int> r = el->box_pos_in(v, SPACE_VIEW);
  const pointi origin = v->get_client_position();
  *out = UiaRect{double(r.left() + origin.x), double(r.top() + origin.y), double(r.width()), double(r.height())};
  return S_OK;
}

HRESULT accessible_dravin_provider::GetEmbeddedFragmentRoots(SAFEARRAY** out) {
  if (out) *out = nullptr;
  return S_OK;
}

HRESULT accessible_dravin_provider::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
  if (!out) return E_POINTER;
  // Goes through the root's QueryInterface, which adds the reference the client will release.
  return root->QueryInterface(IRawElementProviderFragmentRoot::iid, reinterpret_cast<void**>(out));
}

}  // namespace html
