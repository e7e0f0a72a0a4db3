/*
 * Answers Microsoft Active Accessibility calls for a view's elements and text nodes, so that a
 * screen reader can walk the document. Most element calls resolve the VARIANT child id to an
 * element, hold the view's lock while they read from it, and turn the result into a BSTR, a number
 * or another COM object. Objects for parents, children, focus and hits are created at the moment
 * of the answer, and each deletes itself when its reference count falls to zero. Child ids follow
 * one scheme: zero is the object itself, numbers from 1 count its accessible children, and values
 * below -1000 are node uids. Out parameters are cleared before the lookups, so a call that finds
 * nothing leaves a defined empty value behind.
 */
#include "engine/win/win_accessible.h"

#include <new>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"
#include "platform/window/pl_window.h"

namespace html {

// Holds the view's lock for a scope, so the early returns in the methods below need no unlock of
// their own. A null view is accepted and locks nothing, which lets callers create the guard before
// they test the view.
view_lock::view_lock(view* v) : v_(v) {
  if (v_) v_->lock.lock();
}

view_lock::~view_lock() {
  if (v_) v_->lock.unlock();
}

namespace {

// Callers test the length of the result, so an empty attribute counts the same as none.
tool::ustring attr(const element* e, const char* name) {
  return e->attributes.get(gool::symbol_of(tool::string(name)));
}

// The caller owns the result and frees it with SysFreeString. The length is passed on, so embedded
// nulls survive, and an empty string gives an empty BSTR rather than a null one.
BSTR to_bstr(const tool::ustring& s) { return SysAllocStringLen(s.c_str(), UINT(s.length())); }

tool::ustring trimmed(const tool::ustring& s) { return tool::ustring(tool::trim(tool::slice<char16_t>(s))); }

// VariantInit only marks the variant empty and releases nothing, so this is for out parameters
// that hold no value yet.
void set_i4(VARIANT* v, LONG value) {
  VariantInit(v);
  v->vt = VT_I4;
  v->lVal = value;
}

// The variant takes over the caller's reference to `d`; there is no AddRef here, so the caller
// must not release it as well.
void set_dispatch(VARIANT* v, IDispatch* d) {
  VariantInit(v);
  v->vt = VT_DISPATCH;
  v->pdispVal = d;
}

// The native window an element hosts (an embedded window), or null.
HWND embedded_window_of(view* v, element* e) {
  // Only windowed controls are asked for a window. IsWindow then drops a handle whose native
  // window has already been destroyed.
  if (!v || e->get_control_type_for(v) != CTL_WINDOWED) return nullptr;
  iwindow* w = v->window_of_element(e);
  HWND h = w ? reinterpret_cast<HWND>(w->get_hwnd()) : nullptr;
  return h && IsWindow(h) ? h : nullptr;
}

// Disabled itself or through a parent.
bool disabled_in_tree(const element* e) {
  // The walk begins with the element itself and ends at the root, so one disabled fieldset or form
  // marks all its descendants.
  for (const element* p = e; p; p = p->parent_element())
    if (p->is_disabled_effective()) return true;
  return false;
}

// How a child id resolved.
enum class target_kind { self, unique, positive, bad_type, missing };

// `el` is set only for `self` and `unique`. For the other kinds it is null, so callers must check
// `kind` before they use it.
struct target {
  target_kind kind;
  tool::handle<element> el;
};

// Steps 1-3 of resolving a child id to an element of the object's
// subtree; positive ids (and -1000 .. -1) come back as `positive`.
target resolve(element* self, const VARIANT& id, bool assert_missing) {
  // Only VT_I4 ids are understood. An id of 0 is the object itself, -1001 is looked up as a uid,
  // and both 3 and -1000 come back as `positive` with no range check, which is left to callers
  // that accept child indexes.
  if (id.vt != VT_I4) return {target_kind::bad_type, nullptr};
  if (id.lVal == CHILDID_SELF) return {target_kind::self, self};
  if (id.lVal < -1000) {
    node* n = self->find_by_uid(id.lVal);
    // A uid that names a text node counts as missing here, because the callers need an element.
    // get_accChild does its own lookup and does accept text nodes.
    if (n && n->is_element()) return {target_kind::unique, static_cast<element*>(n)};
    // accNavigate passes false and gets the same `missing` result without the report.
    if (assert_missing) TOOL_REPORT("el");
    return {target_kind::missing, nullptr};
  }
  return {target_kind::positive, nullptr};
}

// The n-th (from 1) accessible child; null out of range.
tool::handle<node> nth_child(element* e, LONG n) {
  // The list is collected anew on each call, so an index refers to the children as they are now
  // and can shift when the document changes. With three children, n = 3 gives children[2] and n =
  // 4 gives null.
  tool::array<tool::handle<node>> children;
  e->collect_accessible_children(children);
  if (n < 1 || n > LONG(children.size())) return nullptr;
  return children[size_t(n - 1)];
}

// Zero means that the control type decides nothing, and msaa_role_of then goes on to its next
// test.
LONG role_by_control_type(int t) {
  switch (t) {
    case 2:
    case 3:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17: return ROLE_SYSTEM_TEXT;
    case 5: return ROLE_SYSTEM_PUSHBUTTON;
    case 6: return ROLE_SYSTEM_CHECKBUTTON;
    case 7: return ROLE_SYSTEM_RADIOBUTTON;
    case 8:
    case 9: return ROLE_SYSTEM_LIST;
    case 10: return ROLE_SYSTEM_COMBOBOX;
    case 14: return ROLE_SYSTEM_PROGRESSBAR;
    case 15: return ROLE_SYSTEM_SLIDER;
    case 18: return ROLE_SYSTEM_SCROLLBAR;
    case 26: return ROLE_SYSTEM_LINK;
    case 28: return ROLE_SYSTEM_MENUBAR;
    case 29: return ROLE_SYSTEM_MENUPOPUP;
    case 30: return ROLE_SYSTEM_BUTTONDROPDOWN;
    case 31:
    case 32: return ROLE_SYSTEM_PANE;
    case 33: return ROLE_SYSTEM_TOOLTIP;
    case 41: return ROLE_SYSTEM_OUTLINE;
    default: return 0;
  }
}

// Matches the whole attribute value against the table. A value that is not listed gives 0, so the
// element falls back to its state or tag instead of losing its role.
LONG role_by_attribute(const tool::ustring& role) {
  struct row {
    const char16_t* name;
    LONG role;
  };
  static const row rows[] = {
      {u"option", ROLE_SYSTEM_LISTITEM},
      {u"statusbar", ROLE_SYSTEM_STATUSBAR},
      {u"toolbar", ROLE_SYSTEM_TOOLBAR},
      {u"panel", ROLE_SYSTEM_PANE},
      {u"group", ROLE_SYSTEM_GROUPING},
      {u"menu-item", ROLE_SYSTEM_MENUITEM},
      {u"dialog", ROLE_SYSTEM_DIALOG},
      {u"page-tab", ROLE_SYSTEM_PAGETAB},
      {u"page-tab-list", ROLE_SYSTEM_PAGETABLIST},
      {u"window-caption", ROLE_SYSTEM_TITLEBAR},
      {u"window", ROLE_SYSTEM_WINDOW},
  };
  for (const row& r : rows)
    if (role == r.name) return r.role;
  return 0;
}

// The role an element has by its markup alone, asked for after control type, href and role
// attribute have given no answer. Zero leaves the choice between text and grouping to
// msaa_role_of.
LONG role_by_tag(view* v, element* e) {
  element* parent = e->parent_element();
  switch (e->tag.val()) {
    case tag::T_UL:
    case tag::T_OL:
    case tag::T_DL: return ROLE_SYSTEM_LIST;
    case tag::T_MENU: return ROLE_SYSTEM_MENUPOPUP;
    case tag::T_DD:
    case tag::T_DT: return ROLE_SYSTEM_LISTITEM;
    case tag::T_LI: return parent && parent->tag.val() == tag::T_MENU ? ROLE_SYSTEM_MENUITEM : ROLE_SYSTEM_LISTITEM;
    case tag::T_IMG: return ROLE_SYSTEM_GRAPHIC;
    // An html element with a parent is a document nested in another one and shows as a pane; only
    // the outermost is the client area.
    case tag::T_HTML: return parent ? ROLE_SYSTEM_PANE : ROLE_SYSTEM_CLIENT;
    case tag::T_BODY:
    case tag::T_TABLE:
    case tag::T_FIELDSET:
    case tag::T_IFRAME: return ROLE_SYSTEM_PANE;
    case tag::T_TD:
    case tag::T_TH: return ROLE_SYSTEM_CELL;
    case tag::T_TBODY:
    case tag::T_THEAD:
    case tag::T_TFOOT: return ROLE_SYSTEM_TABLE;
    case tag::T_TR: return ROLE_SYSTEM_ROW;
    case tag::T_OPTION:
      // In a tree view an option is an outline item; in a list a list item.
      for (element* a = parent; a; a = a->parent_element()) {
        // The nearest select or tree ancestor decides, and elements between it and the option are
        // passed over. An option with no such ancestor is a list item.
        const int t = a->get_control_type_for(v);
        if (t == CTL_SELECT || t == CTL_SELECT_MULTIPLE || t == CTL_TREE_VIEW)
          return t == CTL_TREE_VIEW ? ROLE_SYSTEM_OUTLINEITEM : ROLE_SYSTEM_LISTITEM;
      }
      return ROLE_SYSTEM_LISTITEM;
    case tag::T_POPUP: return ROLE_SYSTEM_DIALOG;
    default: return 0;
  }
}

}  // namespace

// --- the base -----------------------------------------------------------------------------------------

HRESULT accessible_base::QueryInterface(REFIID riid, void** out) {
  // One pointer serves all three interfaces, since IAccessible derives from IDispatch and that
  // from IUnknown. A client that compares IUnknown pointers therefore sees one identity.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible)) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IAccessible*>(this);
  return S_OK;
}

ULONG accessible_base::AddRef() { return ++count_; }

ULONG accessible_base::Release() {
  // The count is copied first because the member no longer exists after the delete.
  const ULONG n = --count_;
  if (n == 0) delete this;
  return n;
}

// Zero tells automation clients that there is no type information; together with GetIDsOfNames,
// which knows no names, this leaves them the IAccessible vtable.
HRESULT accessible_base::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT accessible_base::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  if (ids) ids[0] = -1;
  return DISP_E_UNKNOWNNAME;
}

HRESULT accessible_base::get_accHelp(VARIANT, BSTR* help) {
  if (help) *help = nullptr;
  return S_FALSE;
}

HRESULT accessible_base::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return S_FALSE;
}

// Translates the engine's state bits into MSAA flags; one bit can set several, as STATE_CURRENT
// does. With `checked_selects` a checked item is also reported as selected. Flags that depend on
// the tree or the view, such as unavailable or focusable, are added by get_accState.
LONG msaa_state_flags(uint64_t bits, bool checked_selects) {
  struct row {
    uint64_t bit;
    LONG flags;
  };
  static const row rows[] = {
      {STATE_LINK, STATE_SYSTEM_LINKED},
      {STATE_ACTIVE, STATE_SYSTEM_PRESSED},
      {STATE_FOCUS, STATE_SYSTEM_FOCUSED},
      {STATE_VISITED, STATE_SYSTEM_TRAVERSED},
      {STATE_CURRENT, STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED},
      {STATE_CHECKED, STATE_SYSTEM_CHECKED},
      {STATE_READ_ONLY, STATE_SYSTEM_READONLY},
      {STATE_EXPANDED, STATE_SYSTEM_EXPANDED},
      {STATE_COLLAPSED, STATE_SYSTEM_COLLAPSED},
  };
  LONG flags = 0;
  for (const row& r : rows)
    if (bits & r.bit) flags |= r.flags;
  if (checked_selects && (bits & STATE_CHECKED)) flags |= STATE_SYSTEM_SELECTED;
  return flags;
}

// --- making objects -------------------------------------------------------------------------------------

accessible* new_accessible(node* n) {
  // Text nodes and null give null, as does a failed allocation: the nothrow form keeps an
  // exception from crossing the COM boundary.
  if (!n || !n->is_element()) return nullptr;
  return new (std::nothrow) accessible(static_cast<element*>(n));
}

// Unlike new_accessible this also wraps text nodes, so it serves child lookups, where both kinds
// occur. Any other node, or null, is reported and gives null.
accessible_base* new_accessible_for_node(node* n) {
  if (n && n->is_element()) return new (std::nothrow) accessible(static_cast<element*>(n));
  if (n && n->is_text()) return new (std::nothrow) accessible_text_node(static_cast<text*>(n));
  TOOL_REPORT("false");
  return nullptr;
}

// The tests run from the most specific to the most general and the first answer wins. For example,
// an element with an href and role="toolbar", whose control type decides nothing, is a link,
// because href is tested before the role attribute. The result is 0 for a null element or one
// without a view.
LONG msaa_role_of(element* e) {
  view* v = e ? e->get_view() : nullptr;
  if (!v) return 0;
  view_lock g(v);
  if (embedded_window_of(v, e)) return ROLE_SYSTEM_WINDOW;
  if (const LONG r = role_by_control_type(e->get_control_type_for(v))) return r;
  if (e->attributes.exists(gool::symbol_of(tool::string("href")))) return ROLE_SYSTEM_LINK;
  element* parent = e->parent_element();
  // Covers a list that behaves as a menu without being a menu tag. role_by_tag looks only at the
  // parent's tag and would call this a list item.
  if (e->tag.val() == tag::T_LI && parent && parent->get_control_type_for(v) == CTL_MENU) return ROLE_SYSTEM_MENUITEM;
  if (const LONG r = role_by_attribute(attr(e, "role"))) return r;
  if (uint64_t(e->get_state()) & STATE_POPUP) return ROLE_SYSTEM_MENUPOPUP;
  if (const LONG r = role_by_tag(v, e)) return r;
  // Nothing more specific applied, so an element with text of its own reads as static text and any
  // other as a container.
  return e->has_text(v) ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_GROUPING;
}

// --- an element's object -------------------------------------------------------------------------------

HRESULT accessible::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  // This is the parent in the layout, which need not be the parent in the markup.
  if (element* p = el->find_layout_parent(v)) {
    *parent = new_accessible(p);
    return S_OK;
  }
  HWND h = reinterpret_cast<HWND>(v->get_hwnd());
  // A document without a layout parent is the top of this tree, so its parent is the desktop
  // window's client object. The view's own window is only checked for being alive.
  if (el->is_document() && h && IsWindow(h))
    return AccessibleObjectFromWindow(GetDesktopWindow(), DWORD(OBJID_CLIENT), IID_IAccessible,
                                      reinterpret_cast<void**>(parent));
  return S_FALSE;
}

HRESULT accessible::get_accChildCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  el->debug_print("get_accChildCount");
  // These controls are leaves to a client: they report zero children with S_OK, whatever nodes
  // they are built from inside.
  switch (el->get_control_type_for(v)) {
    case CTL_EDIT:
    case CTL_NUMBER:
    case CTL_BUTTON:
    case CTL_CHECK:
    case CTL_RADIO:
    case CTL_TEXTAREA:
    case CTL_PASSWORD:
    case CTL_IMAGE: return S_OK;
    default: break;
  }
  tool::array<tool::handle<node>> children;
  // nth_child uses the same collector, so the ids from 1 to this count are the ones it can
  // resolve.
  el->collect_accessible_children(children);
  *count = LONG(children.size());
  return S_OK;
}

HRESULT accessible::get_accChild(VARIANT child, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (child.vt != VT_I4) return E_INVALIDARG;
  view* v = el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  tool::handle<node> found;
  if (child.lVal == CHILDID_SELF) {
    el->debug_print("get_accChild self");
    found = el.ptr();
  } else if (child.lVal < -1000) {
    // Uids may name a text node, which then gets a text object below.
    found = el->find_by_uid(child.lVal);
  } else {
    // Ids from -1000 to -1 are neither uids nor indexes and are refused as bad arguments, like an
    // index past the last child.
    if (child.lVal < 1) return E_INVALIDARG;
    found = nth_child(el, child.lVal);
    if (!found) return E_INVALIDARG;
  }
  if (!found) {
    el->debug_print("get_accChild FAILURE");
    return S_FALSE;
  }
  if (found->is_element()) {
    element* fe = static_cast<element*>(found.ptr());
    if (fe != el.ptr()) fe->debug_print("get_accChild child");
    // An element that hosts a native window is answered with that window's own object, so the
    // client continues into the window's tree. This also holds when the element asks for itself.
    if (HWND h = embedded_window_of(v, fe)) {
      AccessibleObjectFromWindow(h, DWORD(OBJID_WINDOW), IID_IAccessible, reinterpret_cast<void**>(out));
      return S_OK;
    }
  }
  *out = new_accessible_for_node(found);
  return S_OK;
}

HRESULT accessible::get_accName(VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  // A plain child index is not answered here. The client has to fetch the child with get_accChild
  // and ask that object; the other property getters and accLocation do the same.
  if (t.kind == target_kind::positive) {
    tool::debug_printf("get_accName %d\n", int(child.lVal));
    return S_FALSE;
  }
  if (t.kind == target_kind::missing) return S_FALSE;
  view* v = t.el->get_view();
  view_lock g(v);
  t.el->debug_print("get_accName");
  tool::ustring text;
  // An empty accessible name is treated as none, so the title attribute still gets its turn. The
  // title is also used when the element has no view.
  if (v && t.el->get_accessible_name(v, text) && text.length()) {
    *name = to_bstr(text);
    return S_OK;
  }
  const tool::ustring title = attr(t.el, "title");
  if (title.length()) {
    *name = to_bstr(title);
    return S_OK;
  }
  t.el->debug_print("get_accName FALSE");
  return S_FALSE;
}

HRESULT accessible::get_accValue(VARIANT child, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::positive) {
    tool::debug_printf("get_accValue %d\n", int(child.lVal));
    return S_FALSE;
  }
  if (t.kind == target_kind::missing) return S_FALSE;
  view* v = t.el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  t.el->debug_print("get_accValue");
  // The mask has eight characters for a password of any length, so the length is not disclosed
  // either.
  const int type = t.el->get_control_type_for(v);
  // A password is never read out, whatever a client asks.
  if (type == CTL_PASSWORD) {
    *value = SysAllocString(u"********");
    return S_OK;
  }
  tool::ustring text;
  // Plain elements and buttons have no value. An empty value is still a success, so a client can
  // tell an empty edit field from an element without a value.
  if (type != CTL_NONE && type != CTL_BUTTON && t.el->get_accessible_value(v, text)) {
    *value = to_bstr(text);
    return S_OK;
  }
  t.el->debug_print("get_accValue FALSE");
  return S_FALSE;
}

HRESULT accessible::get_accDescription(VARIANT child, BSTR* description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::positive) {
    tool::debug_printf("get_accDescription %d\n", int(child.lVal));
    return S_FALSE;
  }
  if (t.kind == target_kind::missing) return S_FALSE;
  view* v = t.el->get_view();
  view_lock g(v);
  t.el->debug_print("get_accDescription");
  tool::ustring text;
  if (v && t.el->get_accessible_description(v, text)) {
    *description = to_bstr(text);
    return S_OK;
  }
  // Without a description from the element, alt is preferred to title, which may already have
  // served as the name.
  for (const char* name : {"alt", "title"}) {
    const tool::ustring a = attr(t.el, name);
    if (a.length()) {
      *description = to_bstr(a);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT accessible::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::positive) {
    tool::debug_printf("get_accRole %d\n", int(child.lVal));
    return S_FALSE;
  }
  if (t.kind == target_kind::missing) return S_FALSE;
  // msaa_role_of takes the view's lock itself, so none is taken here.
  set_i4(role, msaa_role_of(t.el));
  return S_OK;
}

HRESULT accessible::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::positive) {
    tool::debug_printf("get_accState %d\n", int(child.lVal));
    return S_FALSE;
  }
  if (t.kind == target_kind::missing) return S_FALSE;
  view* v = t.el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  t.el->debug_print("get_accState");
  ui_state bits = t.el->get_state();
  // Lets the element adjust its raw state before translation. An enabled, visible check box that
  // is checked and focused ends up as CHECKED 0x10, FOCUSED 0x4 and FOCUSABLE 0x100000, together
  // 0x100014.
  t.el->get_accessible_state_bits(v, bits);
  LONG flags = msaa_state_flags(bits, false);
  // A control inside a disabled container cannot be used either, so the ancestors count as well.
  if (disabled_in_tree(t.el)) flags |= STATE_SYSTEM_UNAVAILABLE;
  if (t.el->is_focusable(v)) flags |= STATE_SYSTEM_FOCUSABLE;
  if (t.el->get_control_type_for(v) == CTL_DROPDOWN_SELECT) flags |= STATE_SYSTEM_HASPOPUP;
  if (!t.el->is_visible_to(v, nullptr)) flags |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
  // Live regions are announced through the alert flags; a setting other than 1 or 2 adds none.
  switch (t.el->get_accessible_live_setting()) {
    case 1: flags |= STATE_SYSTEM_ALERT_MEDIUM; break;
    case 2: flags |= STATE_SYSTEM_ALERT_HIGH; break;
    default: break;
  }
  set_i4(state, flags);
  return S_OK;
}

HRESULT accessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (!shortcut) return E_POINTER;
  *shortcut = nullptr;
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::positive) {
    tool::debug_printf("get_accKeyboardShortcut %d\n", int(child.lVal));
    return S_FALSE;
  }
  if (t.kind == target_kind::missing) return S_FALSE;
  view_lock g(t.el->get_view());
  const tool::ustring key = attr(t.el, "accesskey");
  if (!key.length()) return S_FALSE;
  // The key is known not to be empty here, so length - 1 cannot wrap. The first character may be a
  // modifier mark: "^S" becomes "Ctrl+S", "_S" becomes "Shift+S", and an unmarked "S" becomes
  // "Alt+S".
  const tool::slice<char16_t> rest(key.c_str() + 1, uint32_t(key.length() - 1));
  tool::ustring out;
  if (key[0] == u'^')
    out = tool::ustring(u"Ctrl+") + tool::ustring(rest);
  else if (key[0] == u'_')
    out = tool::ustring(u"Shift+") + tool::ustring(rest);
  else if (key[0] == u'!')
    out = key;
  else
    out = tool::ustring(u"Alt+") + key;
  *shortcut = to_bstr(out);
  return S_OK;
}

HRESULT accessible::get_accFocus(VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  view* v = el->get_view();
  if (!v) return S_FALSE;
  element* focus = v->get_focus_element();
  // Focus elsewhere in the view is not this object's to report; only the element itself or a
  // descendant counts.
  if (!focus || !focus->is_inside(el, true)) return S_FALSE;
  // The focused element may name another element to be shown as focused, so the comparison with
  // this object uses that one.
  element* shown = focus->get_accessible_focus(v);
  if (!shown) return S_FALSE;
  if (shown == el.ptr())
    set_i4(child, CHILDID_SELF);
  else
    set_dispatch(child, new_accessible(shown));
  return S_OK;
}

HRESULT accessible::get_accSelection(VARIANT* children) {
  // Selection is not supported, but the variant is still initialised so that the caller can clear
  // it without harm.
  if (children) VariantInit(children);
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT accessible::get_accDefaultAction(VARIANT, BSTR* action) {
  if (action) *action = nullptr;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT accessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::positive) {
    tool::debug_printf("accLocation %d\n", int(child.lVal));
    return S_FALSE;
  }
  if (t.kind == target_kind::missing) return S_FALSE;
  view* v = t.el->get_view();
  if (!v) return S_FALSE;
  view_lock g(v);
  // An element that is not displayed has no box to report; the four zeros set above stay.
  if (!t.el->is_displayed(v)) return S_FALSE;
  // MSAA wants screen coordinates, so the box in the view is moved by the client area's position.
  // A box at (10, 20) in a client area at (300, 200) is reported at (310, 220), with its size
  // unchanged.
  const gool::geom::rect_t<int> r = t.el->box_pos_in(v, SPACE_VIEW);
  const pointi origin = v->get_client_position();
  *left = r.left() + origin.x;
  *top = r.top() + origin.y;
  *width = r.width();
  *height = r.height();
  return S_OK;
}

HRESULT accessible::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  if (!el) return E_INVALIDARG;
  const target t = resolve(el, start, false);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::missing) return S_FALSE;
  view* v = el->get_view();
  view_lock g(v);
  tool::handle<element> from = t.el;
  // Navigation may start from a child index, which is counted among this object's children. A text
  // child is a valid index but no starting point, hence S_FALSE rather than an argument error.
  if (t.kind == target_kind::positive) {
    if (start.lVal < 1) return E_INVALIDARG;
    const tool::handle<node> n = nth_child(el, start.lVal);
    if (!n) return E_INVALIDARG;
    if (!n->is_element()) return S_FALSE;
    from = static_cast<element*>(n.ptr());
  }
  // Only the eight directions from NAVDIR_UP (1) to NAVDIR_LASTCHILD (8) are passed on as numbers;
  // 0 or 9 finds nothing and gives S_FALSE.
  element* to =
      direction >= NAVDIR_UP && direction <= NAVDIR_LASTCHILD ? from->get_related_element(int(direction)) : nullptr;
  if (!to) return S_FALSE;
  set_dispatch(end, new_accessible(to));
  return S_OK;
}

HRESULT accessible::accHitTest(LONG x, LONG y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  view* v = el->get_view();
  if (!v) return S_FALSE;
  if (!el->is_visible_to(v, nullptr)) return S_FALSE;
  // The point arrives in screen coordinates and is tested relative to the element. With the
  // element at (300, 200), a click at (310, 225) is tested as (10, 25).
  const gool::geom::point_t<int> origin = el->screen_pos(v);
  element* hit = el->accessible_hit_test(v, gool::geom::point_t<int>(int(x) - origin.x, int(y) - origin.y));
  if (hit) hit->debug_print("a11y ");
  // A descendant is returned as an object of its own, so the client needs no child index to ask
  // about it.
  if (hit && hit != el.ptr())
    set_dispatch(child, new_accessible(hit));
  else
    set_i4(child, CHILDID_SELF);
  return S_OK;
}

HRESULT accessible::accDoDefaultAction(VARIANT child) {
  const target t = resolve(el, child, true);
  if (t.kind == target_kind::bad_type) return E_INVALIDARG;
  if (t.kind == target_kind::missing) return S_FALSE;
  tool::handle<element> to = t.el;
  view* v = el->get_view();
  view_lock g(v);
  // Unlike the property getters, this accepts child indexes and acts on the child directly,
  // provided it is an element.
  if (t.kind == target_kind::positive) {
    if (child.lVal < 1) return E_INVALIDARG;
    const tool::handle<node> n = nth_child(el, child.lVal);
    if (!n) return E_INVALIDARG;
    if (!n->is_element()) return S_FALSE;
    to = static_cast<element*>(n.ptr());
  }
  view* tv = to->get_view();
  if (!tv) return S_FALSE;
  event_behavior action(to, to, 146, 0);
  // S_OK depends on what the event call returns, so a client learns whether the action was taken
  // up.
  return tv->send_event(action) ? S_OK : S_FALSE;
}

// --- a text node's object --------------------------------------------------------------------------------

HRESULT accessible_text_node::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = new_accessible(tx->parent_element());
  // A text node without a parent element gives null and S_FALSE.
  return *parent ? S_OK : S_FALSE;
}

HRESULT accessible_text_node::get_accChildCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT accessible_text_node::get_accChild(VARIANT child, IDispatch** out) {
  if (out) *out = nullptr;
  // A text node has no children, so a well-formed id finds nothing and only one of the wrong type
  // is an error.
  return child.vt == VT_I4 ? S_FALSE : E_INVALIDARG;
}

HRESULT accessible_text_node::get_accName(VARIANT, BSTR* name) {
  // White space around the text comes from the markup's layout and is cut off. A node of white
  // space alone gives an empty name and still S_OK.
  if (!name) return E_POINTER;
  *name = to_bstr(trimmed(tx->get_text()));
  return S_OK;
}

HRESULT accessible_text_node::get_accRole(VARIANT, VARIANT* role) {
  if (!role) return E_POINTER;
  set_i4(role, ROLE_SYSTEM_STATICTEXT);
  return S_OK;
}

HRESULT accessible_text_node::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return S_FALSE;
  // Zero is a real answer, a text with no special state, and differs from the empty variant that a
  // refused child id leaves.
  set_i4(state, 0);
  return S_OK;
}

HRESULT accessible_text_node::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return S_FALSE;
  element* parent = tx->parent_element();
  // The view and the visibility are taken from the parent element, so text in a hidden element has
  // no location.
  view* v = parent ? parent->get_view() : nullptr;
  if (!v || !parent->is_visible_to(v, nullptr)) return S_FALSE;
  const gool::geom::rect_t<int> r = tx->content_box(v);
  const pointi origin = v->get_client_position();
  *left = r.left() + origin.x;
  *top = r.top() + origin.y;
  *width = r.width();
  *height = r.height();
  return S_OK;
}

HRESULT accessible_text_node::accHitTest(LONG, LONG, VARIANT* child) {
  if (!child) return E_POINTER;
  // There is nothing below a text node to hit, so the answer does not depend on the point.
  set_i4(child, CHILDID_SELF);
  return S_OK;
}

}  // namespace html
