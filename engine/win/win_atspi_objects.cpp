// The bridge's objects as the Accessible and Component interfaces show
// them: roles, names, states, the tree, relations and geometry, and the
// Accessible and Application properties.
#include <cstring>
#include <string>
#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/behaviors/lists/html_ctl_menu.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_window.h"

namespace mswin::atspi {

using platform::dbus::body_writer;
using platform::dbus::message_ref;
using platform::dbus::reader;
using platform::dbus::writer;

namespace {

tool::ustring attr(const html::element* e, const char* name) { return e->attributes.get(name_symbol(name)); }

bool has_attr(const html::element* e, const char* name) { return e->attributes.exists(name_symbol(name)); }

// Whether the element's "class" holds the word.
bool has_class(const html::element* e, const char16_t* word) {
  const tool::ustring classes = attr(e, "class");
  const tool::slice<char16_t> all = classes.chars(), w = tool::make_slice(word);
  for (uint32_t i = 0; i < all.length;) {
    uint32_t j = i;
    while (j < all.length && all[j] != u' ' && all[j] != u'\t') ++j;
    if (all(int(i), int(j)) == w) return true;
    i = j + 1;
  }
  return false;
}

// What one object's item needs again and again while it is written (its
// role and states, which its name, interfaces and actions ask for too),
// made once for that object: set by write_item around it alone, so that
// nothing computed is kept past the item.
struct item_facts {
  const html::node* node = nullptr;
  uint32_t role = 0;
  bool has_role = false;
  uint64_t states = 0;
  bool has_states = false;
};
item_facts* facts = nullptr;

uint64_t element_states(const object& o);
uint64_t aria_states(const html::element* e, uint32_t r, uint64_t s);
tool::ustring content_name(const object& o, uint32_t r, bool menu_opener);

item_facts* facts_of(const object& o) {
  return facts && o.k != kind::none && o.node() == facts->node && o.node() ? facts : nullptr;
}

// Controls whose parts are theirs alone: the object has no children (the
// text of an input, the knob of a slider, the caption of a check box).
bool is_leaf_control(int t) {
  switch (t) {
    case html::CTL_EDIT:
    case html::CTL_NUMBER:
    case html::CTL_BUTTON:
    case html::CTL_CHECK:
    case html::CTL_RADIO:
    case html::CTL_TEXTAREA:
    case html::CTL_PASSWORD:
    case html::CTL_IMAGE:
    case html::CTL_PROGRESS:
    case html::CTL_SLIDER:
    case html::CTL_RICHTEXT:
    case html::CTL_PLAINTEXT:
    case html::CTL_DATE:
    case html::CTL_TIME:
    case html::CTL_HYPERLINK:
    case html::CTL_SCROLLBAR: return true;
    default: return false;
  }
}

uint32_t role_by_control_type(int t) {
  switch (t) {
    case html::CTL_EDIT:
    case html::CTL_TEXTAREA:
    case html::CTL_RICHTEXT:
    case html::CTL_PLAINTEXT: return ROLE_TEXT;
    // Text to read and select, not to edit: static text, as the desktop's
    // selectable labels are (a message box's message among them).
    case html::CTL_SELECTABLE: return ROLE_STATIC;
    case html::CTL_PASSWORD: return ROLE_PASSWORD_TEXT;
    case html::CTL_NUMBER: return ROLE_SPIN_BUTTON;
    case html::CTL_BUTTON: return ROLE_PUSH_BUTTON;
    case html::CTL_CHECK: return ROLE_CHECK_BOX;
    case html::CTL_RADIO: return ROLE_RADIO_BUTTON;
    case html::CTL_SELECT:
    case html::CTL_SELECT_MULTIPLE: return ROLE_LIST;
    case html::CTL_DROPDOWN_SELECT: return ROLE_COMBO_BOX;
    case html::CTL_PROGRESS: return ROLE_PROGRESS_BAR;
    case html::CTL_SLIDER: return ROLE_SLIDER;
    case html::CTL_SCROLLBAR: return ROLE_SCROLL_BAR;
    case html::CTL_HYPERLINK: return ROLE_LINK;
    case html::CTL_MENU_BAR: return ROLE_MENU_BAR;
    case html::CTL_MENU: return ROLE_MENU;
    case html::CTL_POPUP_MENU: return ROLE_PUSH_BUTTON;
    case html::CTL_FRAME:
    case html::CTL_FRAME_SET: return ROLE_INTERNAL_FRAME;
    case html::CTL_TOOLTIP: return ROLE_TOOL_TIP;
    case html::CTL_TREE_VIEW: return ROLE_TREE;
    case html::CTL_LABEL: return ROLE_LABEL;
    case html::CTL_IMAGE: return ROLE_IMAGE;
    case html::CTL_DATE:
    case html::CTL_TIME: return ROLE_DATE_EDITOR;
    case html::CTL_FORM: return ROLE_FORM;
    case html::CTL_WINDOWED: return ROLE_EMBEDDED;
    default: return ROLE_INVALID;
  }
}

// The roles a "role" attribute gives: the engine's own names, then the
// WAI-ARIA roles as the desktop's browsers expose them. A role the table
// does not know leaves the element the role its tag and content give.
uint32_t role_by_attribute(const tool::ustring& role) {
  struct row {
    const char16_t* name;
    uint32_t role;
  };
  static const row rows[] = {
      {u"option", ROLE_LIST_ITEM},
      {u"checkbox", ROLE_CHECK_BOX},
      {u"radio", ROLE_RADIO_BUTTON},
      {u"statusbar", ROLE_STATUS_BAR},
      {u"toolbar", ROLE_TOOL_BAR},
      {u"panel", ROLE_PANEL},
      {u"group", ROLE_GROUPING},
      {u"menu-item", ROLE_MENU_ITEM},
      {u"dialog", ROLE_DIALOG},
      {u"page-tab", ROLE_PAGE_TAB},
      {u"page-tab-list", ROLE_PAGE_TAB_LIST},
      {u"window-caption", ROLE_TITLE_BAR},
      {u"window", ROLE_WINDOW},
      {u"alert", ROLE_NOTIFICATION},
      {u"alertdialog", ROLE_DIALOG},
      {u"application", ROLE_EMBEDDED},
      {u"article", ROLE_ARTICLE},
      {u"banner", ROLE_LANDMARK},
      {u"button", ROLE_PUSH_BUTTON},
      {u"cell", ROLE_TABLE_CELL},
      {u"columnheader", ROLE_TABLE_COLUMN_HEADER},
      {u"combobox", ROLE_COMBO_BOX},
      {u"complementary", ROLE_LANDMARK},
      {u"contentinfo", ROLE_LANDMARK},
      {u"definition", ROLE_DESCRIPTION_VALUE},
      {u"directory", ROLE_LIST},
      {u"document", ROLE_DOCUMENT_FRAME},
      {u"feed", ROLE_PANEL},
      {u"figure", ROLE_PANEL},
      {u"form", ROLE_FORM},
      {u"grid", ROLE_TABLE},
      {u"gridcell", ROLE_TABLE_CELL},
      {u"heading", ROLE_HEADING},
      {u"img", ROLE_IMAGE},
      {u"link", ROLE_LINK},
      {u"list", ROLE_LIST},
      {u"listbox", ROLE_LIST_BOX},
      {u"listitem", ROLE_LIST_ITEM},
      {u"log", ROLE_LOG},
      {u"main", ROLE_LANDMARK},
      {u"marquee", ROLE_MARQUEE},
      {u"math", ROLE_MATH},
      {u"menu", ROLE_MENU},
      {u"menubar", ROLE_MENU_BAR},
      {u"menuitem", ROLE_MENU_ITEM},
      {u"menuitemcheckbox", ROLE_CHECK_MENU_ITEM},
      {u"menuitemradio", ROLE_RADIO_MENU_ITEM},
      {u"navigation", ROLE_LANDMARK},
      {u"note", ROLE_COMMENT},
      {u"progressbar", ROLE_PROGRESS_BAR},
      {u"radiogroup", ROLE_PANEL},
      {u"region", ROLE_LANDMARK},
      {u"row", ROLE_TABLE_ROW},
      {u"rowgroup", ROLE_PANEL},
      {u"rowheader", ROLE_TABLE_ROW_HEADER},
      {u"scrollbar", ROLE_SCROLL_BAR},
      {u"search", ROLE_LANDMARK},
      {u"searchbox", ROLE_ENTRY},
      {u"separator", ROLE_SEPARATOR},
      {u"slider", ROLE_SLIDER},
      {u"spinbutton", ROLE_SPIN_BUTTON},
      {u"status", ROLE_STATUS_BAR},
      {u"switch", ROLE_TOGGLE_BUTTON},
      {u"tab", ROLE_PAGE_TAB},
      {u"table", ROLE_TABLE},
      {u"tablist", ROLE_PAGE_TAB_LIST},
      {u"tabpanel", ROLE_SCROLL_PANE},
      {u"term", ROLE_DESCRIPTION_TERM},
      {u"textbox", ROLE_ENTRY},
      {u"timer", ROLE_TIMER},
      {u"tooltip", ROLE_TOOL_TIP},
      {u"tree", ROLE_TREE},
      {u"treegrid", ROLE_TREE_TABLE},
      {u"treeitem", ROLE_TREE_ITEM},
  };
  // The first of a list of roles that the table knows ("switch checkbox").
  const tool::slice<char16_t> all = role.chars();
  for (uint32_t i = 0; i < all.length;) {
    uint32_t j = i;
    while (j < all.length && all[j] != u' ') ++j;
    const tool::ustring one(all(int(i), int(j)));
    for (const row& r : rows)
      if (one == r.name) return r.role;
    i = j + 1;
  }
  return ROLE_INVALID;
}

// An option's role follows its list: a tree's options are tree items, a
// drop-down's the items of the menu its list is (as the desktop's combo
// boxes show them, so that readers speak the choice alone).
uint32_t option_role(html::view* v, html::element* e) {
  for (html::element* a = e->parent_element(); a; a = a->parent_element()) {
    const int t = a->get_control_type_for(v);
    if (is_tree_list(v, a)) return ROLE_TREE_ITEM;
    if (is_dropdown_list(v, a)) return ROLE_MENU_ITEM;
    if (t == html::CTL_SELECT || t == html::CTL_SELECT_MULTIPLE || t == html::CTL_DROPDOWN_SELECT) break;
  }
  return ROLE_LIST_ITEM;
}

// A menu's item: a check or radio item by its "role", a radio item by
// its class ("radio": one of a group the page marks, checked or not),
// else a check item while it is checked (the engine's items show a check
// mark for `:checked`: "checked" on the item, or its command's answer),
// else a plain item.
uint32_t menu_item_role(html::element* e) {
  const uint32_t by_role = role_by_attribute(attr(e, "role"));
  if (by_role == ROLE_CHECK_MENU_ITEM || by_role == ROLE_RADIO_MENU_ITEM) return by_role;
  if (has_class(e, u"radio")) return ROLE_RADIO_MENU_ITEM;
  if (has_attr(e, "checked") || (uint64_t(e->get_state()) & html::STATE_CHECKED)) return ROLE_CHECK_MENU_ITEM;
  return ROLE_MENU_ITEM;
}

// A label around its check box or radio is the text that names the box:
// it is no object a reader speaks of its own (it holds the box as a panel
// would), so the box's name is heard once. A label around a field stays
// the field's label.
bool wraps_control(html::view* v, html::element* label) {
  if (has_attr(label, "for")) return false;
  html::each_element walk(label);
  for (html::element* x = nullptr; walk(x);) {
    const int t = x->get_control_type_for(v);
    if (x != label && (t == html::CTL_CHECK || t == html::CTL_RADIO)) return true;
  }
  return false;
}

// A table used to lay out a form: no "role", caption or header cell, and a
// control among its cells. A reader would announce a data table on every
// Tab through it; it reads as the panels it lays out. The verdict of the
// last table asked is kept while the tree stays the same (each of its
// cells asks it).
bool is_layout_table(html::view* v, html::element* table) {
  struct verdict {
    tool::weak_handle<html::element> table;
    uint64_t generation = 0;
    bool layout = false;
  };
  static verdict* last = new verdict();
  if (last->table.ptr() == table && last->generation == tree_generation()) return last->layout;
  bool layout = false;
  if (!has_attr(table, "role")) {
    // Layout tables are small: a large one without a control near its
    // start is read as the data it holds.
    int budget = 2000;
    html::each_element walk(table);
    for (html::element* x = nullptr; walk(x) && budget-- > 0;) {
      const int t = x->tag.val();
      if (t == html::tag::T_CAPTION || t == html::tag::T_TH || t == html::tag::T_THEAD) {
        layout = false;
        break;
      }
      const int c = x->get_control_type_for(v);
      if (c > html::CTL_NO_TYPE && c != html::CTL_LABEL && c != html::CTL_HYPERLINK && x != table) {
        // What a control holds (a date's calendar) is the control's own.
        layout = true;
        walk.skip = true;
      }
    }
  }
  last->table = table;
  last->generation = tree_generation();
  last->layout = layout;
  return layout;
}

// The table a row or cell stands in (null for any other element).
html::element* table_around(html::element* e) {
  for (html::element* a = e->parent_element(); a; a = a->parent_element())
    if (a->tag.val() == html::tag::T_TABLE) return a;
  return nullptr;
}

uint32_t role_by_tag(html::view* v, html::element* e) {
  html::element* parent = e->parent_element();
  const int t = e->tag.val();
  if (t >= html::tag::T_H1 && t <= html::tag::T_H6) return ROLE_HEADING;
  switch (t) {
    case html::tag::T_UL:
    case html::tag::T_OL:
    case html::tag::T_DL: return ROLE_LIST;
    case html::tag::T_MENU: return ROLE_MENU;
    case html::tag::T_DD:
    case html::tag::T_DT: return ROLE_LIST_ITEM;
    case html::tag::T_LI: return parent && parent->tag.val() == html::tag::T_MENU ? menu_item_role(e) : ROLE_LIST_ITEM;
    // A rule between a menu's groups (or anywhere) divides, it holds nothing.
    case html::tag::T_HR: return ROLE_SEPARATOR;
    case html::tag::T_IMG: return ROLE_IMAGE;
    case html::tag::T_TABLE: return is_layout_table(v, e) ? ROLE_PANEL : ROLE_TABLE;
    case html::tag::T_TR:
    case html::tag::T_TD: {
      html::element* table = table_around(e);
      if (table && is_layout_table(v, table)) return ROLE_PANEL;
      return t == html::tag::T_TR ? ROLE_TABLE_ROW : ROLE_TABLE_CELL;
    }
    case html::tag::T_TH: return ROLE_TABLE_COLUMN_HEADER;
    case html::tag::T_CAPTION: return ROLE_CAPTION;
    case html::tag::T_P: return ROLE_PARAGRAPH;
    case html::tag::T_LABEL: return wraps_control(v, e) ? ROLE_PANEL : ROLE_LABEL;
    case html::tag::T_FIELDSET: return ROLE_PANEL;
    case html::tag::T_LEGEND: return ROLE_LABEL;
    case html::tag::T_IFRAME: return ROLE_INTERNAL_FRAME;
    case html::tag::T_POPUP: return ROLE_DIALOG;
    case html::tag::T_OPTION: return option_role(v, e);
    case html::tag::T_FORM: return ROLE_FORM;
    default: return ROLE_INVALID;
  }
}

// An element's role, by its markup: the document, a control's, a WAI-ARIA
// "role", its tag, else what it holds. A live region takes the role its
// markup gives (a status line is a status bar, an alert a notification,
// an "aria-live" block a section), as browsers give it: readers of web
// pages follow its changes through its live attributes.
uint32_t element_role(html::view* v, html::element* e) {
  // A window's document reads as a web page does.
  if (e->is_document()) return ROLE_DOCUMENT_WEB;
  // A date's or time's field steps as a spin button does.
  if (field_owner(v, e)) return ROLE_SPIN_BUTTON;
  if (is_dropdown_list(v, e)) return ROLE_MENU;
  if (is_tree_list(v, e)) return ROLE_TREE;
  // A virtual list is a table of one column over its whole data set, as
  // the desktop's long lists are: a reader counts its rows, not the few
  // records it holds.
  if (is_virtual_list(e)) return ROLE_TABLE;
  if (e->parent_element() && is_virtual_list(e->parent_element())) return ROLE_TABLE_CELL;
  if (e->get_control_type_for(v) == html::CTL_TERMINAL && is_terminal_element(e)) return ROLE_TERMINAL;
  if (e->get_control_type_for(v) == html::CTL_LABEL && wraps_control(v, e)) return ROLE_PANEL;
  if (const uint32_t r = role_by_control_type(e->get_control_type_for(v))) return r;
  if (has_attr(e, "href")) return ROLE_LINK;
  html::element* parent = e->parent_element();
  // A menu's item that opens a sub-menu is a menu itself, as the
  // desktop's menus show it.
  if (e->tag.val() == html::tag::T_LI && parent &&
      (parent->get_control_type_for(v) == html::CTL_MENU || parent->get_control_type_for(v) == html::CTL_MENU_BAR)) {
    if (html::behavior::has_submenu(*v, e)) return ROLE_MENU;
    return menu_item_role(e);
  }
  if (const uint32_t r = role_by_attribute(attr(e, "role"))) {
    if (r == ROLE_LIST_ITEM) return option_role(v, e);
    // A button that stays pressed or not is a toggle button.
    if (r == ROLE_PUSH_BUTTON && has_attr(e, "aria-pressed")) return ROLE_TOGGLE_BUTTON;
    return r;
  }
  if (const uint32_t r = role_by_tag(v, e)) return r;
  // Shown as a popup, an element without a role of its own stands over the
  // page as a dialog does (menus are menus by their tag and control).
  if (uint64_t(e->get_state()) & html::STATE_POPUP) return ROLE_DIALOG;
  // Text of its own and nothing else: a run of static text; anything that
  // holds elements is a section of the page, as browsers show a DIV (its
  // text is its children's; a reader says nothing of it as it reads its
  // lines). Only the element's own children are looked at, so a large
  // container costs no more than a small one.
  if (e->first_element_child()) return ROLE_SECTION;
  for (const tool::handle<html::node>& n : e->children)
    if (n->is_text() && !n->is_insignificant()) return ROLE_STATIC;
  return ROLE_SECTION;
}

// Roles whose objects are named by their content when nothing else names
// them, as readers expect of buttons, links, headings, cells and items.
bool named_by_content(uint32_t r) {
  switch (r) {
    case ROLE_PUSH_BUTTON:
    case ROLE_TOGGLE_BUTTON:
    case ROLE_CHECK_BOX:
    case ROLE_RADIO_BUTTON:
    case ROLE_CHECK_MENU_ITEM:
    case ROLE_RADIO_MENU_ITEM:
    case ROLE_TABLE_ROW_HEADER:
    case ROLE_LINK:
    case ROLE_HEADING:
    case ROLE_TABLE_CELL:
    case ROLE_TABLE_COLUMN_HEADER:
    case ROLE_LIST_ITEM:
    case ROLE_TREE_ITEM:
    case ROLE_MENU_ITEM:
    case ROLE_PAGE_TAB:
    case ROLE_LABEL:
    case ROLE_STATIC:
    case ROLE_CAPTION:
    case ROLE_TOOL_TIP: return true;
    default: return false;
  }
}

// Roles whose objects hold a value: their content is the value, not a name.
bool holds_value(uint32_t r) {
  switch (r) {
    case ROLE_TEXT:
    case ROLE_ENTRY:
    case ROLE_PASSWORD_TEXT:
    case ROLE_SPIN_BUTTON:
    case ROLE_DATE_EDITOR:
    case ROLE_COMBO_BOX:
    case ROLE_LIST:
    case ROLE_TREE:
    case ROLE_SLIDER:
    case ROLE_PROGRESS_BAR:
    case ROLE_SCROLL_BAR: return true;
    default: return false;
  }
}

// The text an element shows as its own: its subtree's, without the menus
// and popups it holds (a menu bar's item is named "File", not by its menu).
// A menu's item shows its shortcut in a KBD beside its caption: the
// shortcut is its key binding (key_binding_of), not a part of its name.
void append_shown_text(const html::element* e, tool::ustring& out, bool without_keys) {
  for (const tool::handle<html::node>& n : e->children) {
    if (n->is_text()) {
      out += n->get_text();
    } else if (n->is_element()) {
      const html::element* c = static_cast<const html::element*>(n.ptr());
      const int t = c->tag.val();
      if (t == html::tag::T_MENU || t == html::tag::T_POPUP || (uint64_t(c->get_state()) & html::STATE_POPUP)) continue;
      if (without_keys && t == html::tag::T_KBD) continue;
      // Elements side by side read as separate words, as they show.
      out += char16_t(u' ');
      append_shown_text(c, out, without_keys);
      out += char16_t(u' ');
    }
  }
}

tool::ustring shown_text(const html::element* e, bool without_keys = false) {
  tool::ustring out;
  append_shown_text(e, out, without_keys);
  return clean_text(out);
}

// Whether an element shows now: visible, in a window that shows, with
// itself and every ancestor displayed (a closed menu is not), and not in
// the list of a drop-down that is closed.
bool shows_now(const object& o) {
  html::view* v = o.v;
  if (!o.win->is_shown() || !o.el->is_visible_to(v, nullptr)) return false;
  for (html::element* a = o.el; a && !a->is_document(); a = a->parent_element()) {
    if (!a->is_displayed(v)) return false;
    if (is_closed_list(v, a)) return false;
  }
  return true;
}

bool disabled_in_tree(const html::element* e) {
  for (const html::element* p = e; p; p = p->parent_element())
    if (p->is_disabled_effective()) return true;
  return false;
}

// The sub-menu a menu's item opens (the item is a menu then), null for
// any other element.
html::element* submenu_of(html::view* v, html::element* e) {
  if (e->tag.val() != html::tag::T_LI) return nullptr;
  html::element* parent = e->parent_element();
  if (!parent) return nullptr;
  const int t = parent->get_control_type_for(v);
  if (t != html::CTL_MENU && t != html::CTL_MENU_BAR) return nullptr;
  return html::behavior::get_submenu(*v, e);
}

// The children as the engine's accessibility tree gives them.
tool::array<object> element_children(const object& o) {
  tool::array<object> out;
  html::view* v = o.v;
  const int t = o.el->get_control_type_for(v);
  if (t == html::CTL_DATE || t == html::CTL_TIME) return fields_of(o);
  // A menu's item that opens a sub-menu holds the sub-menu's items.
  if (html::element* sub = submenu_of(v, o.el)) return element_children(object_of(sub));
  if (is_leaf_control(t)) return out;
  if (is_table(o) && !is_virtual_list(o.el)) return table_children(o)->list;
  if (t == html::CTL_DROPDOWN_SELECT) {
    // The list a drop-down opens, whether it shows now or not.
    for (html::ctl* b = o.el->behaviors.ptr(); b; b = b->next.ptr())
      if (html::element* list = b->get_items_container(o.el)) {
        if (object c = object_of(list)) out.push(c);
        return out;
      }
    return out;
  }
  tool::array<tool::handle<html::node>> nodes;
  // Children of the element's own list stand in its document and view
  // (only a behavior's list, a frame's document, may lie in another).
  const bool own_list = o.el->collect_accessible_children(nodes);
  // An element of text alone shows that text itself (its name and Text):
  // a child repeating it would make readers take the element for a mere
  // wrapper (an option, a menu item, a heading, a cell).
  bool only_text = true;
  for (const tool::handle<html::node>& n : nodes) only_text = only_text && n->is_text();
  if (only_text) return out;
  for (const tool::handle<html::node>& n : nodes) {
    // What is never rendered (the head, styles, scripts) is nothing a
    // reader can show; menus and popups count while hidden.
    if (n->is_element()) {
      html::element* c = static_cast<html::element*>(n.ptr());
      const int t = c->tag.val();
      if (!c->is_displayed(v) && t != html::tag::T_MENU && t != html::tag::T_POPUP &&
          !(uint64_t(c->get_state()) & html::STATE_POPUP))
        continue;
      // A tree's node shows its caption as its own name.
      if (t != html::tag::T_OPTION && node_caption(v, o.el) == c) continue;
    }
    if (own_list && n->parent_element() == o.el.ptr()) {
      object c;
      c.k = n->is_element() ? kind::element : kind::text;
      if (c.k == kind::element)
        c.el = static_cast<html::element*>(n.ptr());
      else {
        c.tx = static_cast<html::text*>(n.ptr());
        c.el = o.el;
      }
      c.win = o.win;
      c.v = o.v;
      out.push(c);
    } else if (object c = object_of(n.ptr())) {
      out.push(c);
    }
  }
  return out;
}

gool::geom::rect_t<int> window_rect(mswin::window* w) {
  return gool::geom::rect_t<int>(w->get_window_position(), w->get_window_size());
}

bool is_label_element(const object& o, html::element* l) {
  return l && (l->get_control_type_for(o.v) == html::CTL_LABEL || l->tag.val() == html::tag::T_LABEL);
}

// The legend of a fieldset: its first element child when that is one.
html::element* legend_of(html::element* e) {
  if (e->tag.val() != html::tag::T_FIELDSET) return nullptr;
  html::element* first = e->first_element_child();
  return first && first->tag.val() == html::tag::T_LEGEND ? first : nullptr;
}

// What labels an element: the elements its "aria-labelledby" names, else
// (for a control) the label whose "for" names it or the label around it,
// or a label just before a field that names nothing else; a fieldset's
// legend labels the fieldset. A label is labelled by nothing of these
// (the label before it is its neighbour, not its name), and a button,
// check box or radio is not named by a label before it: a sighted user
// reads that label as the caption of what precedes the button, and the
// check box and radio take the text after them (name_of).
tool::array<object> labels_of(const object& o) {
  tool::array<object> out;
  html::element* e = o.el;
  const tool::ustring ids = attr(e, "aria-labelledby");
  if (ids.length()) {
    html::element* root = o.win->doc();
    const tool::slice<char16_t> all = ids.chars();
    for (uint32_t i = 0; i < all.length && root;) {
      uint32_t j = i;
      while (j < all.length && all[j] != u' ') ++j;
      if (j > i)
        if (html::element* l = root->find_by_id(all(int(i), int(j)), true, true))
          if (object lo = object_of(l)) out.push(lo);
      i = j + 1;
    }
    return out;
  }
  if (html::element* legend = legend_of(e)) {
    if (object lo = object_of(legend)) out.push(lo);
    return out;
  }
  if (e->get_control_type_for(o.v) <= html::CTL_NO_TYPE || is_label_element(o, e)) return out;
  const tool::ustring id = attr(e, "id");
  if (id.length())
    if (html::element* l = e->find_nearest_by_for(id.chars(), nullptr))
      if (l != e)
        if (object lo = object_of(l)) out.push(lo);
  if (!out.size())
    if (html::element* p = e->parent_element(); is_label_element(o, p) && !has_attr(p, "for"))
      if (object lo = object_of(p)) out.push(lo);
  if (!out.size() && holds_value(role_of(o)))
    if (html::element* l = e->prev_element_sibling(); is_label_element(o, l) && !has_attr(l, "for"))
      if (object lo = object_of(l)) out.push(lo);
  return out;
}

// What a label names: the element its "for" gives, else its first control;
// a legend names its fieldset.
object labelled_by_label(const object& o) {
  if (o.el->tag.val() == html::tag::T_LEGEND) {
    html::element* p = o.el->parent_element();
    return p && legend_of(p) == o.el.ptr() ? object_of(p) : object();
  }
  const tool::ustring target = attr(o.el, "for");
  if (target.length()) {
    if (html::element* t = o.el->find_nearest_by_id(target.chars(), nullptr, false))
      if (t != o.el.ptr()) return object_of(t);
    return object();
  }
  for (html::element* c = o.el->first_element_child(); c; c = c->next_element_sibling())
    if (c->get_control_type_for(o.v) > html::CTL_NO_TYPE) return object_of(c);
  return object();
}

// The text of a label as it names `named`: its own text without the
// subtree of the control it labels (a field inside its label holds a value,
// not a part of its name).
tool::ustring label_text(html::element* label, const html::element* named) {
  tool::ustring out;
  const auto walk = [&](const auto& self, const html::element* e) -> void {
    for (const tool::handle<html::node>& n : e->children) {
      if (n->is_text()) {
        out += n->get_text();
      } else if (n->is_element() && n.ptr() != named) {
        out += char16_t(u' ');
        self(self, static_cast<const html::element*>(n.ptr()));
        out += char16_t(u' ');
      }
    }
  };
  walk(walk, label);
  return clean_text(out);
}

// The radios of a radio's group, in document order, the radio among them:
// those of its name under the scope its behavior unchecks, or for an
// unnamed radio those of its parent.
tool::array<object> radio_group(const object& o) {
  tool::array<object> out;
  const tool::ustring name = attr(o.el, "name");
  html::element* scope = name.length() ? html::behavior::radio::group_scope(o.el) : o.el->parent_element();
  if (!scope) return out;
  const auto walk = [&](const auto& self, html::element* e) -> void {
    for (html::element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
      if (c->get_control_type_for(o.v) == html::CTL_RADIO) {
        if (name.length() ? attr(c, "name") == name : !has_attr(c, "name"))
          if (object co = object_of(c)) out.push(co);
        continue;
      }
      if (name.length()) self(self, c);
    }
  };
  walk(walk, scope);
  return out;
}

void write_relation(writer& w, relation type, const tool::array<object>& targets) {
  if (!targets.size()) return;
  w.open('r').u(type).open('a', "(so)");
  for (const object& t : targets) write_ref(w, t);
  w.close().close();
}

void write_relations(writer& w, const object& o) {
  w.open('a', "(ua(so))");
  // A window embeds its document, as a browser's frame embeds its page: a
  // reader finds the page it reads in the window it is in.
  if (o.k == kind::window)
    if (html::element* d = o.win->doc()) {
      tool::array<object> one;
      if (object doc = object_of(d)) one.push(doc);
      write_relation(w, RELATION_EMBEDS, one);
    }
  if (o.k == kind::element && o.el->is_document() && o.el->parent_element() == nullptr) {
    tool::array<object> one;
    if (object win = window_object(o.win)) one.push(win);
    write_relation(w, RELATION_EMBEDDED_BY, one);
  }
  if (o.k == kind::element) {
    const uint32_t r = role_of(o);
    // A radio's label is its name alone, as the desktop's radios have it:
    // a reader takes a radio's labelled-by for its group's caption (which
    // is its panel's, a fieldset's legend), and would say the name twice.
    if (r != ROLE_RADIO_BUTTON) write_relation(w, RELATION_LABELLED_BY, labels_of(o));
    if (r == ROLE_LABEL)
      if (object target = labelled_by_label(o)) {
        tool::array<object> one;
        one.push(target);
        write_relation(w, RELATION_LABEL_FOR, one);
      }
    if (r == ROLE_RADIO_BUTTON) write_relation(w, RELATION_MEMBER_OF, radio_group(o));
    if (r == ROLE_TREE_ITEM) {
      // A tree item is a node's child (a top item the tree's, as the
      // desktop's trees tell it, so that its level counts from 1), and a
      // node the parent of its items.
      tool::array<object> up, down;
      if (html::element* p = o.el->parent_element())
        if (object po = object_of(p->tag.val() == html::tag::T_OPTION ? p : tree_of(o.v, o.el))) up.push(po);
      for (const object& c : children_of(o))
        if (c.k == kind::element && c.el->tag.val() == html::tag::T_OPTION) down.push(c);
      write_relation(w, RELATION_NODE_CHILD_OF, up);
      write_relation(w, RELATION_NODE_PARENT_OF, down);
    }
  }
  w.close();
}

void write_states(writer& w, uint64_t bits) { w.open('a', "u").u(uint32_t(bits)).u(uint32_t(bits >> 32)).close(); }

void write_attributes(writer& w, const object& o) {
  tool::array<tool::string> names, values;
  attributes_of(o, names, values);
  w.open('a', "{ss}");
  for (int i = 0; i < names.size(); ++i) w.open('e').s(names[i].c_str()).s(values[i].c_str()).close();
  w.close();
}

}  // namespace

void attributes_of(const object& o, tool::array<tool::string>& names, tool::array<tool::string>& values) {
  auto pair = [&](const char* k, const tool::ustring& v) {
    names.push(tool::string(k));
    values.push(utf8(v));
  };
  if (o.k == kind::element) {
    // The page's own content (the document, its blocks of text, headings,
    // paragraphs, links) names the toolkit readers read web documents by,
    // so that a reader reads it as it reads a web page (by lines, headings
    // and all at once); the controls are read as the desktop's own.
    const uint32_t r = role_of(o);
    bool web = o.el->is_document() || r == ROLE_HEADING || r == ROLE_LINK || r == ROLE_PARAGRAPH || r == ROLE_STATIC ||
               r == ROLE_SECTION || r == ROLE_PANEL || r == ROLE_FORM || r == ROLE_LANDMARK || r == ROLE_ARTICLE ||
               r == ROLE_GROUPING;
    // Inside a widget of its own (a table, a list, a tree, a menu) it is
    // the widget's, read as the desktop's.
    for (html::element* a = o.el->parent_element(); web && a; a = a->parent_element()) {
      const object ao = object_of(a);
      if (!ao) continue;
      switch (role_of(ao)) {
        case ROLE_TABLE:
        case ROLE_TREE_TABLE:
        case ROLE_TREE:
        case ROLE_LIST_BOX:
        case ROLE_MENU:
        case ROLE_MENU_BAR:
        case ROLE_COMBO_BOX: web = false; break;
        default: break;
      }
    }
    if (web) {
      names.push(tool::string("toolkit"));
      values.push(tool::string("Chromium"));
    }
    names.push(tool::string("tag"));
    values.push(html::tag::symbol_name(o.el->tag));
    const int t = o.el->tag.val();
    if (t >= html::tag::T_H1 && t <= html::tag::T_H6) {
      const char16_t level[2] = {char16_t(u'1' + (t - html::tag::T_H1)), 0};
      pair("level", tool::ustring(level));
    }
    const tool::ustring id = attr(o.el, "id");
    if (id.length()) pair("id", id);
    const tool::ustring role = attr(o.el, "role");
    if (role.length()) pair("xml-roles", role);
    // A live region and what stands in it, as browsers tell them: the
    // region's politeness, whether it is read whole, and what is read.
    if (html::element* region = live_region_of(o.el)) {
      const tool::ustring politeness(live_politeness(region));
      const tool::ustring atomic = attr(region, "aria-atomic");
      const tool::ustring relevant = attr(region, "aria-relevant");
      if (region == o.el.ptr()) pair("live", politeness);
      pair("container-live", politeness);
      pair("container-atomic", atomic == u"true" ? tool::ustring(u"true") : tool::ustring(u"false"));
      pair("container-relevant", relevant.length() ? relevant : tool::ustring(u"additions text"));
      if (region == o.el.ptr() && atomic == u"true") pair("atomic", atomic);
    }
    // A column's order, as browsers pass "aria-sort" on.
    const tool::ustring sort = attr(o.el, "aria-sort");
    if (sort.length() && sort != u"none") pair("sort", sort);
    // A virtual list's record: its place in the whole data set.
    int64_t record = 0, records = 0;
    if (record_position(o.el, record, records)) {
      pair("posinset", tool::ustring(tool::string::format("%lld", (long long)record)));
      pair("setsize", tool::ustring(tool::string::format("%lld", (long long)records)));
    }
    // A tree item's depth and place, as readers ask an item of a tree.
    int level = 0, index = 0, count = 0;
    if (tree_position(o.v, o.el, level, index, count)) {
      pair("level", tool::ustring(tool::string::format("%d", level)));
      pair("posinset", tool::ustring(tool::string::format("%d", index)));
      pair("setsize", tool::ustring(tool::string::format("%d", count)));
    }
    // A name the page gave (a label, a legend, "aria-label"), not one made
    // of what the object shows: readers of web pages name a group they
    // enter only then.
    if (!named_by_content(role_of(o)) || has_attr(o.el, "aria-label") || has_attr(o.el, "aria-labelledby"))
      if (name_of(o).length()) pair("explicit-name", u"true");
  }
  if (o.k == kind::application) {
    names.push(tool::string("toolkit"));
    values.push(tool::string("Dravin"));
  }
}

const char16_t* live_politeness(const html::element* e) {
  const tool::ustring live = attr(e, "aria-live");
  if (live == u"polite") return u"polite";
  if (live == u"assertive") return u"assertive";
  if (live.length()) return u"";  // "off" or unknown
  const tool::ustring role = attr(e, "role");
  if (role == u"status" || role == u"log") return u"polite";
  if (role == u"alert") return u"assertive";
  return u"";
}

html::element* live_region_of(html::element* e) {
  for (html::element* a = e; a && !a->is_document(); a = a->parent_element())
    if (*live_politeness(a)) return a;
  return nullptr;
}

tool::string utf8(const tool::ustring& s) { return tool::to_utf8(s); }

gool::symbol name_symbol(const char* name) {
  // The bridge asks the same few names of every element: found by the
  // literal's address, made once.
  struct entry {
    const char* name;
    gool::symbol symbol;
  };
  // A slot per literal's address, most of the time: a read of every
  // object asks some thirty names of each.
  static entry* slots = new entry[256]();
  entry& slot = slots[(reinterpret_cast<uintptr_t>(name) >> 3) & 255];
  if (slot.name == name) return slot.symbol;
  static tool::array<entry>* known = new tool::array<entry>();
  for (const entry& k : *known)
    if (k.name == name) {
      slot = k;
      return k.symbol;
    }
  known->push(entry{name, gool::symbol_of(name)});
  slot = known->last();
  return slot.symbol;
}

tool::ustring utf16(const std::string& s) {
  return tool::utf8_to_ustring(tool::slice<char>(s.data(), uint32_t(s.size())));
}

tool::ustring clean_text(const tool::ustring& s) {
  const auto is_space = [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0 || c == u'\f';
  };
  // Most names are clean already (single plain spaces between words): they
  // are shared as they are, not copied.
  const tool::slice<char16_t> all = s.chars();
  bool clean = !all.length || (!is_space(all[0]) && !is_space(all[all.length - 1]));
  for (uint32_t k = 1; clean && k < all.length; ++k)
    clean = !(is_space(all[k]) && (all[k] != u' ' || all[k - 1] == u' '));
  if (clean) return s;
  tool::array<char16_t> out;
  out.reserve(int(all.length));
  bool space = false;
  for (char16_t c : all) {
    const bool ws = is_space(c);
    if (ws) {
      space = out.size() > 0;
      continue;
    }
    if (space) out.push(u' ');
    space = false;
    out.push(c);
  }
  return tool::ustring(tool::slice<char16_t>(out));
}

int control_type(const object& o) {
  return o.k == kind::element && o.v ? o.el->get_control_type_for(o.v) : html::CTL_NONE;
}

namespace {

// A dialog window is an alert when it is the built-in message box.
uint32_t window_role(mswin::window* w) {
  if (w->window_kind() != 2) return ROLE_FRAME;
  const html::document* d = w->doc();
  return d && d->get_url().src == tool::string("dravin:msgbox.htm") ? ROLE_ALERT : ROLE_DIALOG;
}

// A dialog runs modally while the window it stands over waits for it
// (disabled: it takes no input until the dialog is gone).
bool runs_modally(mswin::window* w) {
  if (w->window_kind() != 2) return false;
  const HWND owner = GetWindow(w->handle(), GW_OWNER);
  return owner && IsWindow(owner) && !IsWindowEnabled(owner);
}

}  // namespace

uint32_t role_of(const object& o) {
  switch (o.k) {
    case kind::application: return ROLE_APPLICATION;
    case kind::window: return window_role(o.win);
    case kind::text: return ROLE_STATIC;
    case kind::element: {
      item_facts* f = facts_of(o);
      if (f && f->has_role) return f->role;
      const uint32_t r = element_role(o.v, o.el);
      if (f) {
        f->role = r;
        f->has_role = true;
      }
      return r;
    }
    default: return ROLE_INVALID;
  }
}

const char* role_name(uint32_t r) {
  struct row {
    uint32_t role;
    const char* name;
  };
  static const row rows[] = {
      {ROLE_ALERT, "alert"},
      {ROLE_CALENDAR, "calendar"},
      {ROLE_CHECK_BOX, "check box"},
      {ROLE_CHECK_MENU_ITEM, "check menu item"},
      {ROLE_COMBO_BOX, "combo box"},
      {ROLE_DATE_EDITOR, "date editor"},
      {ROLE_DIALOG, "dialog"},
      {ROLE_FRAME, "frame"},
      {ROLE_IMAGE, "image"},
      {ROLE_INTERNAL_FRAME, "internal frame"},
      {ROLE_LABEL, "label"},
      {ROLE_LIST, "list"},
      {ROLE_LIST_ITEM, "list item"},
      {ROLE_MENU, "menu"},
      {ROLE_MENU_BAR, "menu bar"},
      {ROLE_MENU_ITEM, "menu item"},
      {ROLE_PAGE_TAB, "page tab"},
      {ROLE_PAGE_TAB_LIST, "page tab list"},
      {ROLE_PANEL, "panel"},
      {ROLE_SECTION, "section"},
      {ROLE_PASSWORD_TEXT, "password text"},
      {ROLE_PROGRESS_BAR, "progress bar"},
      {ROLE_PUSH_BUTTON, "push button"},
      {ROLE_RADIO_BUTTON, "radio button"},
      {ROLE_RADIO_MENU_ITEM, "radio menu item"},
      {ROLE_SCROLL_BAR, "scroll bar"},
      {ROLE_SCROLL_PANE, "scroll pane"},
      {ROLE_SEPARATOR, "separator"},
      {ROLE_SLIDER, "slider"},
      {ROLE_SPIN_BUTTON, "spin button"},
      {ROLE_STATUS_BAR, "status bar"},
      {ROLE_TABLE, "table"},
      {ROLE_TABLE_CELL, "table cell"},
      {ROLE_TABLE_COLUMN_HEADER, "table column header"},
      {ROLE_TABLE_ROW_HEADER, "table row header"},
      {ROLE_TERMINAL, "terminal"},
      {ROLE_TEXT, "text"},
      {ROLE_TOGGLE_BUTTON, "toggle button"},
      {ROLE_TOOL_BAR, "tool bar"},
      {ROLE_TOOL_TIP, "tool tip"},
      {ROLE_TREE, "tree"},
      {ROLE_TREE_TABLE, "tree table"},
      {ROLE_WINDOW, "window"},
      {ROLE_PARAGRAPH, "paragraph"},
      {ROLE_APPLICATION, "application"},
      {ROLE_EMBEDDED, "embedded component"},
      {ROLE_ENTRY, "entry"},
      {ROLE_CAPTION, "caption"},
      {ROLE_DOCUMENT_FRAME, "document frame"},
      {ROLE_DOCUMENT_WEB, "document web"},
      {ROLE_HEADING, "heading"},
      {ROLE_FORM, "form"},
      {ROLE_LINK, "link"},
      {ROLE_TABLE_ROW, "table row"},
      {ROLE_TREE_ITEM, "tree item"},
      {ROLE_COMMENT, "comment"},
      {ROLE_LIST_BOX, "list box"},
      {ROLE_GROUPING, "grouping"},
      {ROLE_TITLE_BAR, "title bar"},
      {ROLE_ARTICLE, "article"},
      {ROLE_LANDMARK, "landmark"},
      {ROLE_TIMER, "timer"},
      {ROLE_STATIC, "static"},
      {ROLE_NOTIFICATION, "notification"},
      {ROLE_DESCRIPTION_TERM, "description term"},
      {ROLE_DESCRIPTION_VALUE, "description value"},
      {ROLE_LOG, "log"},
      {ROLE_MARQUEE, "marquee"},
      {ROLE_MATH, "math"},
  };
  for (const row& w : rows)
    if (w.role == r) return w.name;
  return "invalid";
}

namespace {

// A document's title: its TITLE's text, else its window's caption.
tool::ustring document_title(const object& o) {
  for (html::element* head = o.el->first_element_child(); head; head = head->next_element_sibling()) {
    if (head->tag.val() != html::tag::T_HEAD) continue;
    for (html::element* t = head->first_element_child(); t; t = t->next_element_sibling())
      if (t->tag.val() == html::tag::T_TITLE) return clean_text(t->get_text());
  }
  return o.win ? o.win->get_window_caption() : tool::ustring();
}

}  // namespace

tool::ustring name_of(const object& o) {
  switch (o.k) {
    case kind::application: return tool::utf8_to_ustring(application_name().chars());
    case kind::window: return o.win->get_window_caption();
    case kind::text: return clean_text(o.tx->get_text());
    case kind::element: break;
    default: return tool::ustring();
  }
  html::element* e = o.el;
  const uint32_t r = role_of(o);
  const tool::ustring aria = attr(e, "aria-label");
  if (aria.length()) return clean_text(aria);
  if (r == ROLE_DOCUMENT_WEB) return document_title(o);
  // A date's or time's field is named by what it holds ("day", "hour").
  // A date's or time's field is named by its date's name and its part
  // ("Birthday month"): a reader on the field hears what it belongs to.
  if (html::element* owner = field_owner(o.v, e)) {
    const tool::ustring date = name_of(object_of(owner));
    const tool::ustring part = attr(e, "class");
    return date.length() ? date + tool::ustring(u" ") + part : part;
  }
  // A drop-down is named by the choice it shows, as the desktop's own
  // combo boxes are; its label stays its labelled-by relation.
  if (r == ROLE_COMBO_BOX && o.v) {
    tool::ustring shown;
    if (e->get_accessible_value(o.v, shown) && clean_text(shown).length()) return clean_text(shown);
  }
  tool::ustring joined;
  for (const object& l : labels_of(o)) {
    const tool::ustring t = label_text(l.el, e);
    if (!t.length()) continue;
    if (joined.length()) joined += char16_t(u' ');
    joined += t;
  }
  if (joined.length()) return joined;
  const tool::ustring title = attr(e, "title");
  // A field is named by its labels, never by what it holds (a password's
  // masks least of all).
  if (holds_value(r)) return title;
  const tool::ustring alt = attr(e, "alt");
  if (alt.length()) return alt;
  // Containers are named by their labels or title alone: their text is
  // their children's.
  const bool menu_opener = r == ROLE_MENU && e->tag.val() == html::tag::T_LI;
  // A table is named by its caption.
  if (r == ROLE_TABLE && !title.length())
    for (html::element* c = e->first_element_child(); c; c = c->next_element_sibling())
      if (c->tag.val() == html::tag::T_CAPTION) return shown_text(c);
  if (!named_by_content(r) && !menu_opener) return title;
  // What shows names the object; a title is the hint a pointer gets, its
  // description (description_of), and names it only when nothing shows.
  tool::ustring content = content_name(o, r, menu_opener);
  return content.length() ? content : title;
}

namespace {

tool::ustring content_name(const object& o, uint32_t r, bool menu_opener) {
  html::element* e = o.el;
  // A label reads as its own text, without the field it holds.
  if (r == ROLE_LABEL) return label_text(e, labelled_by_label(o).el.ptr());
  // A tree's node reads as its caption, folded or not.
  if (html::element* caption = r == ROLE_TREE_ITEM ? node_caption(o.v, e) : nullptr) return shown_text(caption);
  tool::ustring content;
  if (o.v && e->get_accessible_name(o.v, content)) content = clean_text(content);
  if (!content.length() || is_menu_item_role(r) || menu_opener) content = shown_text(e, is_menu_item_role(r));
  // What a button shows is its name, its elements read as the words they
  // show ("Save Quantity").
  if (r == ROLE_PUSH_BUTTON || r == ROLE_TOGGLE_BUTTON || r == ROLE_LINK)
    if (tool::ustring shown = shown_text(e); shown.length()) content = shown;
  if (!content.length() && r == ROLE_PUSH_BUTTON) content = attr(e, "value");
  // A check box or radio without a label: the text that follows it, else
  // a label just before it.
  if (!content.length() && (r == ROLE_CHECK_BOX || r == ROLE_RADIO_BUTTON)) {
    if (html::node* next = e->next_sibling(); next && next->is_text()) content = clean_text(next->get_text());
    if (!content.length())
      if (html::element* l = e->prev_element_sibling(); l && l->tag.val() == html::tag::T_LABEL)
        content = clean_text(l->get_text());
  }
  return content;
}

}  // namespace

tool::ustring description_of(const object& o) {
  if (o.k != kind::element) return tool::ustring();
  tool::ustring text;
  if (o.v && o.el->get_accessible_description(o.v, text)) return clean_text(text);
  // A title that does not name the object describes it.
  const tool::ustring title = clean_text(attr(o.el, "title"));
  if (title.length() && name_of(o) != title) return title;
  return tool::ustring();
}

bool is_loaded(html::document* d) {
  return (uint64_t(d->get_state()) & html::STATE_READY) &&
         (!d->pending_requests.is_defined() || d->pending_requests.val() <= 0);
}

uint64_t states_of(const object& o) {
  item_facts* f = facts_of(o);
  if (f && f->has_states) return f->states;
  const uint64_t s = element_states(o);
  if (f) {
    f->states = s;
    f->has_states = true;
  }
  return s;
}

namespace {

uint64_t element_states(const object& o) {
  uint64_t s = 0;
  switch (o.k) {
    case kind::application: return 0;
    case kind::window: {
      s = bit(ST_ENABLED) | bit(ST_SENSITIVE) | bit(ST_FOCUSABLE);
      if (o.win->is_shown()) s |= bit(ST_SHOWING) | bit(ST_VISIBLE);
      if (o.win->is_active()) s |= bit(ST_ACTIVE);
      if (o.win->is_resizable()) s |= bit(ST_RESIZABLE);
      if (runs_modally(o.win)) s |= bit(ST_MODAL);
      return s;
    }
    case kind::text: {
      s = bit(ST_ENABLED) | bit(ST_SENSITIVE);
      if (shows_now(object_of(o.el))) s |= bit(ST_SHOWING) | bit(ST_VISIBLE);
      return s;
    }
    case kind::element: break;
    default: return 0;
  }
  html::element* e = o.el;
  html::view* v = o.v;
  html::ui_state bits = e->get_state();
  e->get_accessible_state_bits(v, bits);
  uint64_t b = uint64_t(bits);
  // A tree's node is chosen and current through its caption.
  if (html::element* caption = node_caption(v, e))
    b |= uint64_t(caption->get_state()) & (html::STATE_CHECKED | html::STATE_SELECTED | html::STATE_CURRENT);
  const int t = e->get_control_type_for(v);
  const uint32_t r = role_of(o);
  if (!disabled_in_tree(e)) s |= bit(ST_ENABLED) | bit(ST_SENSITIVE);
  if (e->is_focusable(v)) s |= bit(ST_FOCUSABLE);
  // A window's document takes the keys when nothing in it does, and is
  // busy while it loads.
  if (e->is_document() && !e->parent_element()) {
    s |= bit(ST_FOCUSABLE);
    if (!is_loaded(static_cast<html::document*>(e))) s |= bit(ST_BUSY);
  }
  // Focused: what clients were told has the focus (the element with the
  // keys, or the option, item or field it presents as current), only
  // while its window is active.
  if (has_focus(e)) s |= bit(ST_FOCUSED);
  if (shows_now(o)) s |= bit(ST_SHOWING) | bit(ST_VISIBLE);
  if (b & html::STATE_VISITED) s |= bit(ST_VISITED);
  if (b & html::STATE_BUSY) s |= bit(ST_BUSY);
  if (b & html::STATE_INVALID) s |= bit(ST_INVALID_ENTRY);
  if (b & html::STATE_EXPANDED) s |= bit(ST_EXPANDED) | bit(ST_EXPANDABLE);
  if (b & html::STATE_COLLAPSED) s |= bit(ST_COLLAPSED) | bit(ST_EXPANDABLE);
  if (has_attr(e, "required") || attr(e, "aria-required") == u"true") s |= bit(ST_REQUIRED);
  switch (r) {
    case ROLE_CHECK_BOX:
    case ROLE_RADIO_BUTTON: {
      s |= bit(ST_CHECKABLE);
      if (b & html::STATE_CHECKED) s |= bit(ST_CHECKED);
      // A check box between its two states (its value is null).
      if (r == ROLE_CHECK_BOX && !(b & html::STATE_CHECKED) && !(b & html::STATE_UNCHECKED) && has_attr(e, "mixed"))
        s |= bit(ST_INDETERMINATE);
      // "aria-checked": "mixed" shows a check box between its states
      // whatever the control holds; "true" and "false" give the state of an
      // element that is a check box or radio by its "role" alone.
      const tool::ustring aria = attr(e, "aria-checked");
      if (r == ROLE_CHECK_BOX && aria == u"mixed") s = (s & ~bit(ST_CHECKED)) | bit(ST_INDETERMINATE);
      if (t <= html::CTL_NO_TYPE && aria == u"true") s |= bit(ST_CHECKED);
      break;
    }
    case ROLE_PUSH_BUTTON:
      if (b & (html::STATE_PRESSED | html::STATE_ACTIVE)) s |= bit(ST_PRESSED);
      if (t == html::CTL_POPUP_MENU) s |= bit(ST_HAS_POPUP);
      break;
    case ROLE_CHECK_MENU_ITEM:
    case ROLE_RADIO_MENU_ITEM:
      // Checked as its mark shows; selected while current, as any item.
      s |= bit(ST_SELECTABLE) | bit(ST_CHECKABLE);
      if (b & html::STATE_CHECKED) s |= bit(ST_CHECKED);
      if (b & html::STATE_CURRENT) s |= bit(ST_SELECTED);
      break;
    case ROLE_LIST_ITEM:
    case ROLE_TREE_ITEM:
    case ROLE_MENU_ITEM:
    case ROLE_TABLE_ROW:
    case ROLE_PAGE_TAB:
      s |= bit(ST_SELECTABLE);
      if (b & (html::STATE_CHECKED | html::STATE_SELECTED)) s |= bit(ST_SELECTED);
      // A menu's current item is the one it has selected.
      if (r == ROLE_MENU_ITEM && (b & html::STATE_CURRENT)) s |= bit(ST_SELECTED);
      if (r == ROLE_PAGE_TAB && (b & html::STATE_CURRENT)) s |= bit(ST_SELECTED);
      if (r == ROLE_TREE_ITEM && (b & html::STATE_NODE)) s |= bit(ST_EXPANDABLE);
      break;
    case ROLE_COMBO_BOX: s |= bit(ST_HAS_POPUP); break;
    case ROLE_TABLE_CELL:
      // A virtual list's record the reader is on is its selected row, as
      // the desktop's lists select the row their cursor is on.
      if (html::element* list = e->parent_element(); list && is_virtual_list(list)) {
        s |= bit(ST_SELECTABLE);
        if (current_record(v, list) == e) s |= bit(ST_SELECTED);
        break;
      }
      // A cell of a selected row is selected, as the row stands for its
      // cells in the table's objects.
      if (html::element* row = table_of_cell(v, e) ? e->parent_element() : nullptr) {
        const uint64_t rb = uint64_t(row->get_state());
        const tool::ustring aria = attr(row, "aria-selected");
        if (aria == u"true" ||
            (!aria.length() && (rb & (html::STATE_CHECKED | html::STATE_SELECTED | html::STATE_CURRENT))))
          s |= bit(ST_SELECTED) | bit(ST_SELECTABLE);
      }
      break;
    case ROLE_MENU:
      // An item that opens a sub-menu: selected while current, expanded
      // while its sub-menu shows.
      if (e->tag.val() == html::tag::T_LI && html::behavior::has_submenu(*v, e)) {
        s |= bit(ST_SELECTABLE) | bit(ST_EXPANDABLE) | bit(ST_HAS_POPUP);
        if (b & html::STATE_CURRENT) s |= bit(ST_SELECTED);
        s |= (b & html::STATE_OWNS_POPUP) ? bit(ST_EXPANDED) : bit(ST_COLLAPSED);
        if (!(b & html::STATE_OWNS_POPUP)) s &= ~bit(ST_EXPANDED);
      }
      break;
    case ROLE_LIST:
    case ROLE_TREE:
      if (t == html::CTL_SELECT_MULTIPLE) s |= bit(ST_MULTISELECTABLE);
      break;
    case ROLE_SLIDER:
    case ROLE_SCROLL_BAR: {
      const tool::ustring type = attr(e, "type");
      const bool vertical = type == u"vslider" || attr(e, "class").chars().index_of(tool::make_slice(u"vertical")) >= 0;
      s |= bit(vertical ? ST_VERTICAL : ST_HORIZONTAL);
      break;
    }
    default: break;
  }
  if (r == ROLE_TEXT || r == ROLE_PASSWORD_TEXT || r == ROLE_SPIN_BUTTON || r == ROLE_DATE_EDITOR) {
    const bool read_only = (b & html::STATE_READ_ONLY) != 0;
    if (read_only)
      s |= bit(ST_READ_ONLY);
    else if (s & bit(ST_ENABLED))
      s |= bit(ST_EDITABLE);
    s |= bit(ST_SELECTABLE_TEXT);
    const bool multi = t == html::CTL_TEXTAREA || t == html::CTL_RICHTEXT || t == html::CTL_PLAINTEXT;
    s |= bit(multi ? ST_MULTI_LINE : ST_SINGLE_LINE);
  }
  if (t == html::CTL_SELECTABLE) s |= bit(ST_SELECTABLE_TEXT) | bit(ST_READ_ONLY) | bit(ST_MULTI_LINE);
  if (r == ROLE_TERMINAL) s |= bit(ST_SELECTABLE_TEXT) | bit(ST_MULTI_LINE);
  return aria_states(e, r, s);
}

// The WAI-ARIA states a page sets on its own widgets, over what the
// element's control gives: a page that draws its tabs, tree or switch
// itself tells a reader their state the way browsers pass it on.
uint64_t aria_states(const html::element* e, uint32_t r, uint64_t s) {
  struct row {
    const char* name;
    state on;    // the state "true" sets
    state also;  // set with it, whatever the value (ST_DEFUNCT: none)
  };
  static const row rows[] = {
      {"aria-selected", ST_SELECTED, ST_SELECTABLE},
      {"aria-pressed", ST_PRESSED, ST_DEFUNCT},
      {"aria-readonly", ST_READ_ONLY, ST_DEFUNCT},
      {"aria-invalid", ST_INVALID_ENTRY, ST_DEFUNCT},
      {"aria-busy", ST_BUSY, ST_DEFUNCT},
      {"aria-modal", ST_MODAL, ST_DEFUNCT},
      {"aria-multiselectable", ST_MULTISELECTABLE, ST_DEFUNCT},
  };
  for (const row& w : rows) {
    if (!has_attr(e, w.name)) continue;
    const bool on = attr(e, w.name) != u"false";
    if (w.also != ST_DEFUNCT) s |= bit(w.also);
    s = on ? s | bit(w.on) : s & ~bit(w.on);
  }
  // A toggle button is pressed and checked ("mixed": between the two).
  if (r == ROLE_TOGGLE_BUTTON) {
    const tool::ustring pressed = attr(e, "aria-pressed");
    if (pressed == u"true") s |= bit(ST_CHECKED);
    if (pressed == u"mixed") s = (s & ~bit(ST_PRESSED)) | bit(ST_INDETERMINATE);
  }
  // A switch or a menu's check item tells its state as a check box does.
  if ((r == ROLE_TOGGLE_BUTTON || r == ROLE_CHECK_MENU_ITEM || r == ROLE_RADIO_MENU_ITEM) &&
      has_attr(e, "aria-checked")) {
    const tool::ustring checked = attr(e, "aria-checked");
    s |= bit(ST_CHECKABLE);
    s = checked == u"true" ? s | bit(ST_CHECKED) : s & ~bit(ST_CHECKED);
    if (checked == u"mixed") s |= bit(ST_INDETERMINATE);
  }
  if (has_attr(e, "aria-expanded")) {
    const bool open = attr(e, "aria-expanded") == u"true";
    s = (s & ~(bit(ST_EXPANDED) | bit(ST_COLLAPSED))) | bit(ST_EXPANDABLE) | bit(open ? ST_EXPANDED : ST_COLLAPSED);
  }
  if (has_attr(e, "aria-haspopup") && attr(e, "aria-haspopup") != u"false") s |= bit(ST_HAS_POPUP);
  if (attr(e, "aria-disabled") == u"true") s &= ~(bit(ST_ENABLED) | bit(ST_SENSITIVE) | bit(ST_EDITABLE));
  if (attr(e, "aria-readonly") == u"true") s &= ~bit(ST_EDITABLE);
  const tool::ustring orientation = attr(e, "aria-orientation");
  if (orientation == u"vertical") s = (s & ~bit(ST_HORIZONTAL)) | bit(ST_VERTICAL);
  if (orientation == u"horizontal") s = (s & ~bit(ST_VERTICAL)) | bit(ST_HORIZONTAL);
  return s;
}

}  // namespace

object parent_of(const object& o) {
  switch (o.k) {
    case kind::window: return application_object();
    case kind::text: return object_of(o.el);
    case kind::element: {
      if (html::element* owner = field_owner(o.v, o.el)) return object_of(owner);
      if (html::element* table = table_of_cell(o.v, o.el)) return object_of(table);
      if (html::element* p = o.el->find_layout_parent(o.v)) {
        // A sub-menu's items stand under the item that opens it.
        if (html::element* opener = p->parent_element(); opener && submenu_of(o.v, opener) == p)
          return object_of(opener);
        // The options of a drop-down's list stand under the drop-down's
        // list object, which stands under the drop-down.
        return object_of(p);
      }
      if (o.el->is_document()) return window_object(o.win);
      return object();
    }
    default: return object();
  }
}

namespace {

// The children lists made since the tree last changed, so that a client
// asking a large element for its children one index at a time pays for
// the list once: at most `capacity` lists (a walk's path from the root),
// all dropped by note_tree_changed and by anything a client does.
struct children_memo {
  static constexpr int capacity = 64;
  struct entry {
    node_ref parent;
    tool::handle<children_list> children;
  };
  tool::array<entry> entries;
  int next = 0;

  tool::handle<children_list> find(html::node* n) {
    for (const entry& e : entries)
      if (e.parent.get() == n) return e.children;
    return nullptr;
  }
  void keep(html::node* n, const tool::handle<children_list>& children) {
    entry e;
    e.parent = node_ref(n);
    e.children = children;
    if (entries.size() < capacity) {
      entries.push(e);
    } else {
      entries[next] = e;
      next = (next + 1) % capacity;
    }
  }
};

children_memo& memo() {
  static children_memo* m = new children_memo();
  return *m;
}

}  // namespace

uint64_t& tree_generation() {
  static uint64_t generation = 0;
  return generation;
}

void note_structure_changed(html::element* e) {
  ++structure_changes();
  note_table_changed(e);
}

void note_tree_changed() {
  if (!on_owner()) return;
  ++tree_generation();
  children_memo& m = memo();
  if (m.entries.size()) m.entries.clear();
  m.next = 0;
}

tool::handle<children_list> shared_children_of(const object& o) {
  if (o.k == kind::element)
    if (tool::handle<children_list> known = memo().find(o.el)) return known;
  tool::handle<children_list> out(new children_list());
  switch (o.k) {
    case kind::application:
      for (const tool::handle<mswin::window>& w : top_windows()) out->list.push(window_object(w));
      break;
    case kind::window:
      if (html::element* d = o.win->doc())
        if (object c = object_of(d)) out->list.push(c);
      break;
    case kind::element:
      // A table's list is its shape's, kept while its structure stays.
      if (is_table(o) && !is_virtual_list(o.el)) return table_children(o);
      out->list = element_children(o);
      memo().keep(o.el, out);
      break;
    default: break;
  }
  return out;
}

tool::array<object> children_of(const object& o) { return shared_children_of(o)->list; }

int index_in_parent(const object& o) {
  const object p = parent_of(o);
  if (!p) return -1;
  if (o.k == kind::element && is_table(p) && !is_virtual_list(p.el)) return index_in_table(p, o);
  const tool::handle<children_list> siblings = shared_children_of(p);
  html::node* n = o.node();
  for (int i = 0; i < siblings->list.size(); ++i)
    if (siblings->list[i].node() == n) return i;
  return -1;
}

void lay_out_waiting(const object& o) {
  if (o.v && html::deferral::waits(o.el)) o.el->ensure_valid_layout(o.v);
}

gool::geom::rect_t<int> extents_of(const object& o) {
  switch (o.k) {
    case kind::window: return window_rect(o.win);
    case kind::element: {
      lay_out_waiting(o);
      if (!o.el->is_displayed(o.v)) return gool::geom::rect_t<int>();
      gool::geom::rect_t<int> r = o.el->box_pos_in(o.v, html::SPACE_VIEW);
      r += o.v->get_client_position();
      return r;
    }
    case kind::text: {
      lay_out_waiting(o);
      if (!o.el->is_visible_to(o.v, nullptr)) return gool::geom::rect_t<int>();
      gool::geom::rect_t<int> r = o.tx->content_box(o.v);
      r += o.v->get_client_position();
      return r;
    }
    default: return gool::geom::rect_t<int>();
  }
}

object object_at(const object& o, gool::geom::point_t<int> screen) {
  html::element* from = nullptr;
  if (o.k == kind::window)
    from = o.win->doc();
  else if (o.k == kind::element)
    from = o.el;
  if (!from || !extents_of(o).contains(screen)) return object();
  const gool::geom::point_t<int> origin = from->screen_pos(o.v);
  html::element* hit = from->accessible_hit_test(o.v, screen - origin);
  if (!hit) return o;
  if (object h = object_of(hit)) return h;
  return o;
}

void interfaces_into(const object& o, tool::array<const char*>& out) {
  out.clear();
  if (o.k == kind::hyperlink) {
    out.push("org.a11y.atspi.Hyperlink");
    return;
  }
  out.push("org.a11y.atspi.Accessible");
  if (o.k == kind::application) {
    out.push("org.a11y.atspi.Application");
    return;
  }
  if (!o) return;
  out.push("org.a11y.atspi.Component");
  if (has_actions(o)) out.push("org.a11y.atspi.Action");
  if (has_text(o)) out.push("org.a11y.atspi.Text");
  if (is_editable_text(o)) out.push("org.a11y.atspi.EditableText");
  if (has_value(o)) out.push("org.a11y.atspi.Value");
  if (has_selection(o)) out.push("org.a11y.atspi.Selection");
  if (is_table(o)) out.push("org.a11y.atspi.Table");
  if (is_table_cell(o)) out.push("org.a11y.atspi.TableCell");
  if (has_hypertext(o)) out.push("org.a11y.atspi.Hypertext");
  if (is_link(o)) out.push("org.a11y.atspi.Hyperlink");
  if (o.k == kind::element && o.el->is_document()) {
    out.push("org.a11y.atspi.Document");
    out.push("org.a11y.atspi.Collection");
  }
}

tool::array<const char*> interfaces_of(const object& o) {
  tool::array<const char*> out;
  interfaces_into(o, out);
  return out;
}

const char* const ITEMS_SIGNATURE = "a((so)(so)(so)iiassusau)";

namespace {

constexpr int most_items = 200000;

// A path as written into an item: its characters, without a string of
// its own.
struct item_path {
  char chars[PATH_CHARS];
  size_t length = 0;
};

// What the answer's items share: the bus name, the list of children and
// of interfaces each item fills again, and strings reused item to item.
struct items_scratch {
  const std::string* bus = nullptr;
  item_path root;
  tool::array<object> children;
  tool::array<const char*> interfaces;
};

void write_text(body_writer& w, const tool::ustring& text) {
  const tool::string bytes = utf8(text);
  w.s(bytes.c_str(), strlen(bytes.c_str()));
}

void write_path_ref(body_writer& w, const std::string& bus, const item_path& p) {
  w.open_struct().s(bus).o(p.chars, p.length).close_struct();
}

// One object's item (written under `path`, its parent's under `parent`);
// its children are left in the scratch's list.
void write_item(body_writer& w, const object& o, const item_path& path, const item_path& parent, int index,
                items_scratch& scratch) {
  html::view_lock g(o.v);
  item_facts here;
  here.node = o.node();
  facts = &here;
  // The lists of children made here are not kept: a walk of every object
  // asks each list once.
  tool::array<object>& children = scratch.children;
  children = o.k == kind::element ? element_children(o) : children_of(o);
  const tool::ustring name = name_of(o);
  const uint64_t states = states_of(o);
  note_read(o, name, states, children);
  if (has_value(o)) note_value_read(o, current_value(o));
  if (o.k == kind::element && *live_politeness(o.el)) note_live_read(o);
  const std::string& bus = *scratch.bus;
  w.open_struct();
  write_path_ref(w, bus, path);
  write_path_ref(w, bus, scratch.root);
  if (o.k == kind::application)
    write_desktop_ref(w);
  else
    write_path_ref(w, bus, parent);
  w.i(index).i(children.size());
  interfaces_into(o, scratch.interfaces);
  w.open_array(4);
  for (const char* i : scratch.interfaces) w.s(i, strlen(i));
  w.close_array();
  write_text(w, name);
  w.u(role_of(o));
  write_text(w, description_of(o));
  w.open_array(4).u(uint32_t(states)).u(uint32_t(states >> 32)).close_array();
  w.close_struct();
  facts = nullptr;
}

struct pending_item {
  object o;
  int parent = -1;  // the parent's path among `paths`
  int index = -1;
};

}  // namespace

void write_items(body_writer& w) {
  w.open_array(8);
  // Depth first, each object before its children, without recursion: a
  // deeply nested document needs no more stack than a flat one. The paths
  // of the objects on the way down are kept for their children's items.
  tool::array<pending_item> stack;
  tool::array<item_path> paths;
  stack.push(pending_item{application_object(), -1, -1});
  items_scratch scratch;
  scratch.bus = &own_name();
  scratch.root.length = write_path(application_object(), scratch.root.chars);
  static const item_path none{};
  for (int budget = most_items; stack.size() && budget > 0; --budget) {
    const pending_item next = stack.pop();
    paths.push(item_path());
    paths.last().length = write_path(next.o, paths.last().chars);
    const int at = paths.size() - 1;
    write_item(w, next.o, paths[at], next.parent >= 0 ? paths[next.parent] : none, next.index, scratch);
    for (int i = scratch.children.size(); i-- > 0;) stack.push(pending_item{scratch.children[i], at, i});
  }
  w.close_array();
}

// --- Accessible ----------------------------------------------------------------------------------------

bool answer_accessible(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  reader in(call);
  if (!strcmp(member, "GetChildAtIndex")) {
    int32_t index = 0;
    if (!in.i(index)) return true;
    const tool::handle<children_list> c = shared_children_of(o);
    reply = message_ref::reply_to(call);
    writer w(reply);
    write_ref(w, index >= 0 && index < c->list.size() ? c->list[index] : object());
    return true;
  }
  if (!strcmp(member, "GetChildren")) {
    reply = message_ref::reply_to(call);
    writer w(reply);
    w.open('a', "(so)");
    // Held while it is written: a list nobody keeps (the application's,
    // a window's) goes with its last handle.
    const tool::handle<children_list> c = shared_children_of(o);
    for (const object& child : c->list) write_ref(w, child);
    w.close();
    return true;
  }
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetIndexInParent")) {
    w.i(o.k == kind::application ? -1 : index_in_parent(o));
  } else if (!strcmp(member, "GetRelationSet")) {
    write_relations(w, o);
  } else if (!strcmp(member, "GetRole")) {
    w.u(role_of(o));
  } else if (!strcmp(member, "GetRoleName") || !strcmp(member, "GetLocalizedRoleName")) {
    w.s(role_name(role_of(o)));
  } else if (!strcmp(member, "GetState")) {
    const uint64_t s = states_of(o);
    note_states_read(o, s);
    write_states(w, s);
  } else if (!strcmp(member, "GetAttributes")) {
    write_attributes(w, o);
  } else if (!strcmp(member, "GetApplication")) {
    write_ref(w, application_object());
  } else if (!strcmp(member, "GetInterfaces")) {
    w.open('a', "s");
    for (const char* i : interfaces_of(o)) w.s(i);
    w.close();
  } else {
    reply = message_ref();
    return false;
  }
  return true;
}

// --- Component -----------------------------------------------------------------------------------------

namespace {

// The rectangle in the coordinates a client asked for.
gool::geom::rect_t<int> in_coords(const object& o, gool::geom::rect_t<int> r, uint32_t coords) {
  if (coords == COORDS_WINDOW && o.win)
    r -= o.win->get_window_position();
  else if (coords == COORDS_PARENT)
    r -= extents_of(parent_of(o)).p1;
  return r;
}

gool::geom::point_t<int> to_screen(const object& o, gool::geom::point_t<int> p, uint32_t coords) {
  if (coords == COORDS_WINDOW && o.win) return p + o.win->get_window_position();
  if (coords == COORDS_PARENT) return p + extents_of(parent_of(o)).p1;
  return p;
}

}  // namespace

bool answer_component(const object& o, const char* member, const message_ref& call, message_ref& reply) {
  reader in(call);
  int32_t x = 0, y = 0;
  uint32_t coords = COORDS_SCREEN;
  if (!strcmp(member, "Contains") || !strcmp(member, "GetAccessibleAtPoint")) {
    if (!in.i(x) || !in.i(y) || !in.u(coords)) return true;
    const gool::geom::point_t<int> p = to_screen(o, gool::geom::point_t<int>(x, y), coords);
    reply = message_ref::reply_to(call);
    writer w(reply);
    if (member[0] == 'C')
      w.b(extents_of(o).contains(p));
    else
      write_ref(w, object_at(o, p));
    return true;
  }
  if (!strcmp(member, "GetExtents") || !strcmp(member, "GetPosition")) {
    if (!in.u(coords)) return true;
    const gool::geom::rect_t<int> r = in_coords(o, extents_of(o), coords);
    reply = message_ref::reply_to(call);
    writer w(reply);
    if (member[3] == 'E')
      w.open('r').i(r.left()).i(r.top()).i(r.width()).i(r.height()).close();
    else
      w.i(r.left()).i(r.top());
    return true;
  }
  reply = message_ref::reply_to(call);
  writer w(reply);
  if (!strcmp(member, "GetSize")) {
    const gool::geom::rect_t<int> r = extents_of(o);
    w.i(r.width()).i(r.height());
  } else if (!strcmp(member, "GetLayer")) {
    w.u(o.k == kind::window ? 7u : 3u);  // a window's layer, else a widget's
  } else if (!strcmp(member, "GetMDIZOrder")) {
    w.n(-1);
  } else if (!strcmp(member, "GetAlpha")) {
    w.d(1.0);
  } else if (!strcmp(member, "GrabFocus")) {
    bool ok = false;
    if (o.k == kind::window) {
      ok = o.win->activate(true);
    } else if (o.k == kind::element && o.el->is_focusable(o.v)) {
      ok = o.v->set_focus_element(o.el, html::FOCUS_BY_PROGRAM, false);
    }
    w.b(ok);
  } else if (!strcmp(member, "ScrollTo") || !strcmp(member, "ScrollToPoint")) {
    const bool ok = o.k == kind::element;
    if (ok) o.v->request_scroll_into_view(o.el, true, 2);
    w.b(ok);
  } else if (!strcmp(member, "SetExtents") || !strcmp(member, "SetPosition") || !strcmp(member, "SetSize")) {
    // Geometry belongs to the layout and the window manager.
    w.b(false);
  } else {
    reply = message_ref();
    return false;
  }
  return true;
}

// --- properties ------------------------------------------------------------------------------------------

bool property_of_controls(const object& o, const char* iface, const char* name, writer& w);
bool property_of_text(const object& o, const char* iface, const char* name, writer& w);
bool set_property_of_controls(const object& o, const char* iface, const char* name, reader& value);

bool property_of(const object& o, const char* iface, const char* name, writer& w) {
  if (!strcmp(iface, "org.a11y.atspi.Accessible")) {
    if (!strcmp(name, "Name")) {
      const tool::ustring n = name_of(o);
      note_name_read(o, n);
      w.open('v', "s").s(utf8(n).c_str()).close();
    } else if (!strcmp(name, "Description") || !strcmp(name, "HelpText")) {
      w.open('v', "s").s(name[0] == 'D' ? utf8(description_of(o)).c_str() : "").close();
    } else if (!strcmp(name, "Parent")) {
      w.open('v', "(so)");
      if (o.k == kind::application)
        write_desktop_ref(w);
      else
        write_ref(w, parent_of(o));
      w.close();
    } else if (!strcmp(name, "ChildCount")) {
      const tool::handle<children_list> c = shared_children_of(o);
      note_children_read(o, c);
      w.open('v', "i").i(c->list.size()).close();
    } else if (!strcmp(name, "Locale")) {
      const char* lang = getenv("LANG");
      w.open('v', "s").s(lang && *lang ? lang : "C").close();
    } else if (!strcmp(name, "AccessibleId")) {
      w.open('v', "s").s(o.k == kind::element ? utf8(attr(o.el, "id")).c_str() : "").close();
    } else {
      return false;
    }
    return true;
  }
  if (!strcmp(iface, "org.a11y.atspi.Application")) {
    if (o.k != kind::application) return false;
    // The application's own toolkit; the page's content names the one of
    // web documents in its attributes (attributes_of).
    if (!strcmp(name, "ToolkitName"))
      w.open('v', "s").s("Dravin").close();
    else if (!strcmp(name, "Version") || !strcmp(name, "ToolkitVersion"))
      w.open('v', "s").s("1.0").close();
    else if (!strcmp(name, "AtspiVersion"))
      w.open('v', "s").s("2.1").close();
    else if (!strcmp(name, "Id"))
      w.open('v', "i").i(application_id()).close();
    else
      return false;
    return true;
  }
  if (!strcmp(iface, "org.a11y.atspi.Text")) return has_text(o) && property_of_text(o, iface, name, w);
  if (!strcmp(iface, "org.a11y.atspi.Hyperlink")) return property_of_hyperlink(o, name, w);
  return property_of_controls(o, iface, name, w);
}

tool::array<const char*> property_names(const char* iface) {
  struct row {
    const char* iface;
    const char* names[7];
  };
  static const row rows[] = {
      {"org.a11y.atspi.Accessible", {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"}},
      {"org.a11y.atspi.Application", {"ToolkitName", "Version", "AtspiVersion", "Id"}},
      {"org.a11y.atspi.Action", {"NActions"}},
      {"org.a11y.atspi.Text", {"CharacterCount", "CaretOffset"}},
      {"org.a11y.atspi.Value", {"MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text"}},
      {"org.a11y.atspi.Selection", {"NSelectedChildren"}},
      {"org.a11y.atspi.Table", {"NRows", "NColumns", "Caption", "Summary", "NSelectedRows", "NSelectedColumns"}},
      {"org.a11y.atspi.TableCell", {"ColumnSpan", "Position", "RowSpan", "Table"}},
      {"org.a11y.atspi.Hyperlink", {"NAnchors", "StartIndex", "EndIndex"}},
  };
  tool::array<const char*> out;
  for (const row& r : rows)
    if (!strcmp(r.iface, iface))
      for (const char* n : r.names)
        if (n) out.push(n);
  return out;
}

bool set_property(const object& o, const char* iface, const char* name, reader& value) {
  if (!strcmp(iface, "org.a11y.atspi.Application") && !strcmp(name, "Id") && o.k == kind::application) {
    int32_t id = 0;
    if (!value.i(id)) return false;
    application_id() = id;
    return true;
  }
  return set_property_of_controls(o, iface, name, value);
}

}  // namespace mswin::atspi
