// The bridge's events: what clients were told is kept per object (its
// states, name and children once a client read them; the focused text's
// characters and caret), and the engine's notes mark objects to look at
// again. At each step the marked objects are compared with what was told
// and every difference becomes its event: state-changed (checked,
// expanded, selected, enabled, ...), property-change (name, value),
// children-changed, text-changed and text-caret-moved, selection-changed,
// focus, and the windows' activate and deactivate.
//
// Clients keep what they read and follow these events, so an event is
// sent for what changed and nothing else; an object nobody read costs no
// comparison and has no events of its own. A list of children replaced
// wholesale in one step is told as one change of its object (removed from
// its parent and added again), not child by child. The records hold their
// nodes weakly.
#include <cstring>
#include <memory>

#include "engine/html/behaviors/lists/html_ctl_menu.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_accessible.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_atspi_bridge.h"
#include "engine/win/win_atspi_child_changes.h"
#include "engine/win/win_window.h"

namespace mswin::atspi {

using platform::dbus::writer;

// The focus of a window that is no longer active is lost (below).
void drop_focus_in(mswin::window* win);

namespace {

constexpr const char* EVENT_OBJECT = "org.a11y.atspi.Event.Object";
constexpr const char* EVENT_WINDOW = "org.a11y.atspi.Event.Window";
constexpr const char* EVENT_FOCUS = "org.a11y.atspi.Event.Focus";
constexpr const char* EVENT_DOCUMENT = "org.a11y.atspi.Event.Document";

// The protocol's state names by number.
const char* const state_names[] = {"invalid",         "active",
                                   "armed",           "busy",
                                   "checked",         "collapsed",
                                   "defunct",         "editable",
                                   "enabled",         "expandable",
                                   "expanded",        "focusable",
                                   "focused",         "has-tooltip",
                                   "horizontal",      "iconified",
                                   "modal",           "multi-line",
                                   "multiselectable", "opaque",
                                   "pressed",         "resizable",
                                   "selectable",      "selected",
                                   "sensitive",       "showing",
                                   "single-line",     "stale",
                                   "transient",       "vertical",
                                   "visible",         "manages-descendants",
                                   "indeterminate",   "required",
                                   "truncated",       "animated",
                                   "invalid-entry",   "supports-autocompletion",
                                   "selectable-text", "is-default",
                                   "visited",         "checkable",
                                   "has-popup",       "read-only"};
constexpr int state_count = int(sizeof(state_names) / sizeof(state_names[0]));
// Focus is told by the focus path, not by comparison.
constexpr uint64_t compared_states = ~bit(ST_FOCUSED);

// The children an object was told to have. Held by a handle, so that the
// watch table moves its records (it copies them as it grows, and again as
// it is pruned) without copying their lists.
struct told_children : public tool::resource_x<told_children> {
  tool::array<node_ref> list;
};

struct watch {
  node_ref node;
  bool has_states = false;
  uint64_t states = 0;
  bool has_name = false;
  tool::ustring name;
  bool has_children = false;
  tool::handle<told_children> children;
  // The tree's generation the children were told at: a client that reads
  // them again before anything changed was told the same list; and the
  // serial of the shared list told (0: none), which is that list as long
  // as it is the one shared_children_of gives.
  uint64_t children_generation = 0;
  uint64_t children_serial = 0;
  // Already in the marked list of the next step; its children are
  // compared too (a choice that moved leaves every list as it was).
  bool marked = false;
  bool children_due = false;
};

struct text_watch {
  node_ref node;
  tool::ustring text;
  int caret = -1;
  // The selected run as told (empty: none).
  int selection_start = 0, selection_end = 0;
};

struct events_state {
  std::unique_ptr<tool::hash_table<int32_t, watch>> watches{new tool::hash_table<int32_t, watch>(4096)};
  // The table is built again, without the records of nodes that are gone,
  // once it grows to this size: twice what lived at the last rebuild, so
  // that a tree whose nodes all live costs one rebuild per doubling, not
  // one per step.
  int prune_at = 16384;
  tool::array<int32_t> marked;
  // The application's children as told, by native window number.
  bool has_windows = false;
  tool::array<unsigned long> windows;
  tool::array<tool::ustring> window_names;
  text_watch text;
  // The object clients were told has the focus, and the menu item a menu
  // made current while it stays current.
  node_ref focused;
  node_ref menu_item;
  // Activations waiting for the step: a new window is told (created)
  // before its activation.
  tool::array<tool::handle<mswin::window>> activations;
  tool::array<bool> activation_states;
  bool look_at_caret = false;
  tool::array<node_ref> values;
  tool::array<node_ref> selections;
  // The values clients were told (a progress bar a script moves tells
  // each new value), and the text of each live region as told.
  struct told_value {
    node_ref node;
    double value = 0;
  };
  tool::array<told_value> told_values;
  struct live_text {
    node_ref node;
    tool::ustring text;
    bool due = false;  // its content changed since the last step
  };
  tool::array<live_text> lives;
  // The documents told loaded.
  tool::array<node_ref> loaded;
};

events_state& ev() {
  static events_state* s = new events_state();
  return *s;
}

// Builds the watch table again when it grew to its pruning size: without
// the records of nodes that are gone, with buckets for twice the records
// that live (a lookup stays a short scan). Records found before it are
// found again after.
void prune_watches() {
  events_state& s = ev();
  if (s.watches->size() < s.prune_at) return;
  int live = 0;
  for (const watch& w : s.watches->values()) live += w.node.get() ? 1 : 0;
  std::unique_ptr<tool::hash_table<int32_t, watch>> fresh(
      new tool::hash_table<int32_t, watch>(uint32_t(tool::max(4096, live * 2))));
  for (const watch& w : s.watches->values())
    if (html::node* n = w.node.get()) (*fresh)[n->uid] = w;
  s.watches = std::move(fresh);
  s.prune_at = tool::max(16384, s.watches->size() * 2);
}

watch* watch_of(html::node* n, bool create) {
  if (!n) return nullptr;
  if (create) prune_watches();
  watch* w = ev().watches->get(n->uid, create);
  if (w && !w->node.is(n)) {
    if (!create) return nullptr;
    *w = watch();
    w->node = node_ref(n);
  }
  return w;
}

void mark(html::node* n, bool children = true) {
  if (!n) return;
  watch* w = ev().watches->get(n->uid, false);
  if (!w) return;
  w->children_due = w->children_due || children;
  if (w->marked) return;
  w->marked = true;
  ev().marked.push(n->uid);
}

// A list whose options are chosen: a list box, a drop-down, a tree.
bool is_list_of_choices(window* win, html::element* e) {
  if (!e) return false;
  const int t = e->get_control_type_for(win);
  return t == html::CTL_SELECT || t == html::CTL_SELECT_MULTIPLE || t == html::CTL_DROPDOWN_SELECT ||
         t == html::CTL_TREE_VIEW;
}

// Whether a list's part may have changed as its list's choice moved: it
// is chosen, current or focused now (or its node's caption is), or was
// told selected, checked or focused.
bool may_have_changed_choice(html::node* n) {
  if (!n || !n->is_element()) return false;
  constexpr uint64_t chosen = html::STATE_CHECKED | html::STATE_SELECTED | html::STATE_CURRENT | html::STATE_FOCUS;
  html::element* e = static_cast<html::element*>(n);
  if (uint64_t(e->get_state()) & chosen) return true;
  if (html::element* caption = e->first_element_child(); caption && caption->tag.val() == html::tag::T_CAPTION)
    if (uint64_t(caption->get_state()) & chosen) return true;
  const watch* w = ev().watches->get(n->uid, false);
  constexpr uint64_t told = bit(ST_SELECTED) | bit(ST_CHECKED) | bit(ST_FOCUSED);
  return w && w->has_states && (w->states & told);
}

void write_string_value(writer& w, const void* data) {
  w.open('v', "s").s(utf8(*static_cast<const tool::ustring*>(data)).c_str()).close();
}
void write_ref_value(writer& w, const void* data) {
  w.open('v', "(so)");
  write_ref(w, *static_cast<const object*>(data));
  w.close();
}
void write_uid_value(writer& w, const void* data) {
  w.open('v', "(so)");
  write_node_ref(w, *static_cast<const int32_t*>(data));
  w.close();
}
void write_double_value(writer& w, const void* data) { w.open('v', "d").d(*static_cast<const double*>(data)).close(); }

void emit_states(const object& o, uint64_t was, uint64_t now) {
  const uint64_t changed = (was ^ now) & compared_states;
  for (int i = 1; i < state_count; ++i)
    if (changed & (uint64_t(1) << i)) emit(o, EVENT_OBJECT, "StateChanged", state_names[i], (now >> i) & 1 ? 1 : 0, 0);
}

// The most changes of one object's children told one by one in a step. A
// list replaced wholesale in one step (a script rebuilding a table's body,
// filling a page's body) is told as one change of the object itself: a
// reader handles each children-changed event in turn, some milliseconds
// each, and thousands of them leave it a minute behind the keys; told that
// the object went and came back, it drops what it held of the old children
// and reads the new ones as it needs them.
constexpr int most_told_changes = 8;

// A live region has something new to say: shown again, as a notification
// tells it has come (a reader speaks a notification that shows).
void announce(const object& region) { emit(region, EVENT_OBJECT, "StateChanged", "showing", 1, 0); }

void emit_text_change(const object& o, const tool::ustring& was, const tool::ustring& now);

void emit_children(const object& o, const tool::array<node_ref>& was, const tool::array<object>& now) {
  tool::array<const void*> told, present;
  told.reserve(was.size());
  present.reserve(now.size());
  for (const node_ref& w : was) told.push(w.get());
  for (const object& c : now) present.push(c.node());
  const child_changes changes = diff_children(told, present);
  if (changes.removed.size() + changes.added.size() > most_told_changes) {
    // Replaced wholesale in one step: told as one change of the object,
    // removed from its parent and added again at its place.
    const object parent = parent_of(o);
    const int at = parent ? index_in_parent(o) : -1;
    if (at >= 0) {
      emit(parent, EVENT_OBJECT, "ChildrenChanged", "remove", at, 0, &write_ref_value, &o);
      emit(parent, EVENT_OBJECT, "ChildrenChanged", "add", at, 0, &write_ref_value, &o);
      return;
    }
  }
  // The child is told by the path it had, gone or not: a reader drops what
  // it held of that path.
  for (int i : changes.removed) {
    const int32_t uid = was[i].uid;
    emit(o, EVENT_OBJECT, "ChildrenChanged", "remove", i, 0, &write_uid_value, &uid);
  }
  for (int i : changes.added) {
    emit(o, EVENT_OBJECT, "ChildrenChanged", "add", i, 0, &write_ref_value, &now[i]);
    // A live region that comes with something to say (an alert a script
    // adds) says it as it comes; what it says later is told as a change.
    const object& added = now[i];
    if (added.k == kind::element && *live_politeness(added.el)) {
      note_live_read(added);
      // Its text came with it: told as inserted, as a reader of web pages
      // hears what a live region says.
      if (const tool::ustring said = text_of(added); said.length()) {
        emit_text_change(added, tool::ustring(), said);
        announce(added);
      }
    }
  }
}

void keep_children(watch& w, const tool::array<object>& now, uint64_t serial = 0) {
  tool::handle<told_children> told(new told_children());
  told->list.reserve(now.size());
  for (const object& c : now) told->list.push(node_ref(c.node()));
  w.children = told;
  w.has_children = true;
  w.children_generation = tree_generation();
  w.children_serial = serial;
}

void compare(watch& w, bool children) {
  html::node* n = w.node.get();
  const object o = object_of(n);
  if (!o) return;
  html::view_lock g(o.v);
  if (w.has_states) {
    const uint64_t now = states_of(o);
    if (now != w.states) emit_states(o, w.states, now);
    w.states = now;
  }
  if (w.has_name) {
    const tool::ustring now = name_of(o);
    if (now != w.name) emit(o, EVENT_OBJECT, "PropertyChange", "accessible-name", 0, 0, &write_string_value, &now);
    w.name = now;
  }
  if (w.has_children && children) {
    // The very list told (a large table's, whose structure stayed) has
    // nothing new to tell.
    const tool::handle<children_list> now = shared_children_of(o);
    if (!w.children_serial || now->serial != w.children_serial) {
      emit_children(o, w.children->list, now->list);
      keep_children(w, now->list, now->serial);
    }
  }
}

void compare_windows() {
  events_state& s = ev();
  const tool::array<tool::handle<mswin::window>> now = top_windows();
  tool::array<unsigned long> ids;
  tool::array<tool::ustring> names;
  for (const tool::handle<mswin::window>& w : now) {
    ids.push(platform::x_window(w->handle()));
    names.push(w->get_window_caption());
  }
  if (s.has_windows) {
    const object app = application_object();
    for (int i = s.windows.size(); i-- > 0;) {
      bool kept = false;
      for (unsigned long id : ids) kept = kept || id == s.windows[i];
      if (kept) continue;
      // The window is gone: its reference is all that can be told.
      emit(app, EVENT_OBJECT, "ChildrenChanged", "remove", i, 0);
    }
    for (int i = 0; i < ids.size(); ++i) {
      int was = -1;
      for (int k = 0; k < s.windows.size(); ++k)
        if (s.windows[k] == ids[i]) was = k;
      const object wo = window_object(now[i]);
      if (was < 0) {
        emit(app, EVENT_OBJECT, "ChildrenChanged", "add", i, 0, &write_ref_value, &wo);
        emit(wo, EVENT_WINDOW, "Create", "", 0, 0, &write_string_value, &names[i]);
      } else if (s.window_names[was] != names[i]) {
        emit(wo, EVENT_OBJECT, "PropertyChange", "accessible-name", 0, 0, &write_string_value, &names[i]);
      }
    }
  }
  // Joining the bus: a reader that runs already hears which window is
  // active (its activation came before the bridge was up).
  if (!s.has_windows)
    for (const tool::handle<mswin::window>& w : now)
      if (w->is_active()) {
        s.activations.push(w);
        s.activation_states.push(true);
      }
  s.has_windows = true;
  s.windows = ids;
  s.window_names = names;
}

// A text's change from `was` to `now` as a reader hears it: one changed
// run (the common start and end stay), its removal then its insertion.
void emit_text_change(const object& o, const tool::ustring& was, const tool::ustring& now) {
  const tool::slice<char16_t> a = was.chars(), b = now.chars();
  uint32_t head = 0;
  while (head < a.length && head < b.length && a[head] == b[head]) ++head;
  uint32_t tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] == b[b.length - 1 - tail]) ++tail;
  auto chars = [](tool::slice<char16_t> t) {
    int k = 0;
    for (uint32_t i = 0; i < t.length; ++i)
      if (!(tool::is_low_surrogate(t[i]) && i > 0 && tool::is_high_surrogate(t[i - 1]))) ++k;
    return k;
  };
  const int start = chars(a(0, int(head)));
  const tool::ustring removed(a(int(head), int(a.length - tail)));
  const tool::ustring added(b(int(head), int(b.length - tail)));
  if (removed.length())
    emit(o, EVENT_OBJECT, "TextChanged", "delete", start, chars(removed.chars()), &write_string_value, &removed);
  if (added.length())
    emit(o, EVENT_OBJECT, "TextChanged", "insert", start, chars(added.chars()), &write_string_value, &added);
}

// The focused text's characters and caret against what was told.
void compare_text() {
  events_state& s = ev();
  s.look_at_caret = false;
  html::node* n = s.text.node.get();
  const object o = object_of(n);
  if (!o || !has_text(o)) return;
  html::view_lock g(o.v);
  const tool::ustring now = text_of(o);
  const int caret = caret_of(o);
  if (now != s.text.text) {
    emit_text_change(o, s.text.text, now);
    s.text.text = now;
  }
  if (caret != s.text.caret && caret >= 0) emit(o, EVENT_OBJECT, "TextCaretMoved", "", caret, 0);
  s.text.caret = caret;
  // A selection that grew, shrank, went or came (Shift with the arrows,
  // select-all, a click) is told after the caret's move, in the same step:
  // a reader says what was selected or unselected with the key that did it.
  int from = 0, to = 0;
  text_selection(o, from, to);
  if (from != s.text.selection_start || to != s.text.selection_end)
    emit(o, EVENT_OBJECT, "TextSelectionChanged", "", 0, 0);
  s.text.selection_start = from;
  s.text.selection_end = to;
}

void watch_text(const object& o) {
  events_state& s = ev();
  if (!o || !has_text(o)) {
    s.text = text_watch();
    return;
  }
  s.text.node = node_ref(o.node());
  s.text.text = text_of(o);
  s.text.caret = caret_of(o);
  text_selection(o, s.text.selection_start, s.text.selection_end);
}

void push_once(tool::array<node_ref>& list, html::node* n) {
  for (const node_ref& w : list)
    if (w.get() == n) return;
  list.push(node_ref(n));
}

// The current item of the item's sub-menu while that shows; null
// otherwise.
html::element* open_submenu_item(html::view* v, html::element* item) {
  html::element* sub = html::behavior::get_submenu(*v, item);
  if (!sub || !(uint64_t(sub->get_state()) & html::STATE_POPUP)) return nullptr;
  return html::behavior::get_current_menu_item(*v, sub);
}

// The part a widget names as its current one ("aria-activedescendant"):
// an element of that id inside it, found through its document's index of
// ids, so that a key that moves the current cell of a grid of a million
// cells looks up one id and walks no cell. An id the index does not hold
// (yet) has the document's ids entered in it, by one walk of the
// document at most once per change of its structure: a script that
// rebuilds the grid pays that walk at its rebuild, when its new current
// cell is first looked up, not at each key.
html::element* named_descendant(html::element* e, const tool::ustring& id) {
  html::document* d = e->get_document();
  if (!d) return nullptr;
  const auto is_named = [&](html::element* x) {
    return x && x != e && x->is_connected() && x->get_document() == d && x->get_id_attr() == id &&
           x->is_descendant_of(e, false);
  };
  if (html::element* x = d->indexed_id(id); is_named(x)) return x;
  struct indexed {
    tool::weak_handle<html::element> doc;
    uint64_t at = 0;
  };
  static indexed* last = new indexed();
  if (last->doc.ptr() == d && last->at == structure_changes()) return nullptr;
  d->index_ids();
  last->doc = d;
  last->at = structure_changes();
  html::element* x = d->indexed_id(id);
  return is_named(x) ? x : nullptr;
}

// Whether nothing in the document is a Tab stop, so that the document
// itself keeps the keys (a page of text read by its lines and headings).
// One walk of the page per change of the tree, remembered for the last
// document asked: the focus is asked at every step while nothing has it.
bool takes_no_keys(html::view* v, html::document* d) {
  struct walked {
    tool::weak_handle<html::element> doc;
    uint64_t generation = 0;
    uint64_t structure = 0;
    bool none = false;
  };
  static walked* last = new walked();
  if (last->doc.ptr() == d && last->generation == tree_generation() && last->structure == structure_changes())
    return last->none;
  bool has_stop = false;
  tool::array<html::element*> pending;
  for (html::element* c = d->first_element_child(); c; c = c->next_element_sibling()) pending.push(c);
  while (pending.size() && !has_stop) {
    html::element* e = pending.pop();
    has_stop = e->is_focusable(v);
    for (html::element* c = e->first_element_child(); c; c = c->next_element_sibling()) pending.push(c);
  }
  last->doc = d;
  last->generation = tree_generation();
  last->structure = structure_changes();
  last->none = !has_stop;
  return last->none;
}

// The object a reader follows as the focus: the current item of an open
// menu, else in the active window what its focused element presents as
// current (a list's option, a tree's node, a date's field, a menu bar's
// item), else that element itself; null while no window of the application is active.
html::node* focus_now() {
  events_state& s = ev();
  if (html::node* n = s.menu_item.get()) {
    html::element* item = static_cast<html::element*>(n);
    const object o = object_of(item);
    if (o && (uint64_t(item->get_state()) & html::STATE_CURRENT) && (states_of(o) & bit(ST_SHOWING))) {
      // A sub-menu opened by the keys makes its first item current
      // without a notice of its own: the deepest current item of the
      // open menus is the one the keys move.
      while (html::element* deeper = open_submenu_item(o.v, item)) item = deeper;
      return item;
    }
    s.menu_item = node_ref();
  }
  for (const tool::handle<mswin::window>& w : top_windows()) {
    if (!w->is_active()) continue;
    html::element* e = w->get_focus_element();
    // Nothing focused in a loaded page with no Tab stop: the document has
    // the keys, as a browser's page does (a reader then reads the page
    // itself). A page with a Tab stop that has no focus (as while its
    // window gives its first control the keys) tells none, or a reader
    // would take it for a page it reads from the top and miss the control
    // that takes the keys next.
    if (!e) {
      html::document* d = w->doc();
      const object o = object_of(d);
      return d && o && is_loaded(d) && takes_no_keys(o.v, d) ? d : nullptr;
    }
    // A focused element a script removed leaves the focus with its
    // document, as a browser's does.
    if (!e->is_connected() || e->get_document() != w->doc()) return w->doc();
    if (html::element* field = current_field(w, e)) return field;
    if (e->tag.val() == html::tag::T_CAPTION)
      if (html::element* field = current_field(w, e->parent_element())) return field;
    // A menu bar is never the focus, as the desktop's are not: F10 and
    // Alt put the keys on its current item, which a reader names (until
    // the bar makes one current, what had the focus keeps it).
    if (const object bar = object_of(e); bar && role_of(bar) == ROLE_MENU_BAR) {
      if (html::element* item = html::behavior::get_current_menu_item(*bar.v, e)) return item;
      if (html::node* was = s.focused.get()) return was;
    }
    // A menu with the keys (a context menu) is its current item, as soon
    // as it has one: the reader names the item, not an unnamed menu.
    if (const object menu = object_of(e); menu && role_of(menu) == ROLE_MENU)
      if (html::element* item = html::behavior::get_current_menu_item(*menu.v, e)) return item;
    html::element* shown = e->get_accessible_focus(w);
    // A virtual list presents the record the reader is on.
    if ((!shown || shown == e) && is_virtual_list(e)) shown = current_record(w, e);
    // A widget that keeps the focus itself and names its current part
    // ("aria-activedescendant": a grid's cell, a list box's option).
    const tool::ustring active = e->attributes.get(name_symbol("aria-activedescendant"));
    if (active.length())
      if (html::element* part = named_descendant(e, active)) shown = part;
    // A tree's current caption is its node's.
    if (html::element* node = captioned_node(w, shown)) shown = node;
    return shown ? shown : e;
  }
  return nullptr;
}

// The document of each active window, once it has loaded, is told so
// (its busy state gone, its load complete) once: a reader of web pages
// reads a page it meets loaded (its summary, then all of it from the top)
// as it reads one that loads while it listens. Told after the focus, so
// that the reader knows where it is, and only while the document itself
// has the keys.
void tell_loaded_documents() {
  events_state& s = ev();
  for (const tool::handle<mswin::window>& w : top_windows()) {
    if (!w->is_active()) continue;
    html::document* d = w->doc();
    if (!d || !is_loaded(d)) continue;
    bool told = false;
    for (int i = s.loaded.size(); i-- > 0;) {
      if (!s.loaded[i].get())
        s.loaded.remove(i);
      else if (s.loaded[i].is(d))
        told = true;
    }
    if (told) continue;
    const object o = object_of(d);
    if (!o) continue;
    s.loaded.push(node_ref(d));
    // A page with a control the keys reach is read from that control as
    // the keys move (the window gives it the keys as it first shows): it
    // is not read from the top. One walk of the page, once.
    if (html::element* f = w->get_focus_element(); f && f != d) continue;
    if (!takes_no_keys(o.v, d)) continue;
    emit(o, EVENT_OBJECT, "StateChanged", "busy", 0, 0);
    emit(o, EVENT_DOCUMENT, "LoadComplete", "", 0, 0);
  }
}

void tell_selected(const object& item, bool on) {
  if (!is_menu_item_role(role_of(item)) && role_of(item) != ROLE_MENU) return;
  watch* w = watch_of(item.node(), false);
  // Told already when a client read the item's states (the comparison
  // of this step).
  const bool told = w && w->has_states && ((w->states & bit(ST_SELECTED)) != 0) == on;
  if (!told) emit(item, EVENT_OBJECT, "StateChanged", "selected", on ? 1 : 0, 0);
  if (w) w->states = on ? w->states | bit(ST_SELECTED) : w->states & ~bit(ST_SELECTED);
  if (on)
    if (const object menu = parent_of(item)) emit(menu, EVENT_OBJECT, "SelectionChanged", "", 0, 0);
}

}  // namespace

uint64_t& structure_changes() {
  static uint64_t count = 0;
  return count;
}

void note_states_read(const object& o, uint64_t states) {
  if (o.k != kind::element && o.k != kind::text) return;
  if (watch* w = watch_of(o.node(), true)) {
    w->has_states = true;
    w->states = states;
  }
}

void note_name_read(const object& o, const tool::ustring& name) {
  if (o.k == kind::window || o.k == kind::application) return;
  if (watch* w = watch_of(o.node(), true)) {
    w->has_name = true;
    w->name = name;
  }
}

void note_children_read(const object& o, const tool::array<object>& children) {
  if (o.k == kind::application) {
    if (!ev().has_windows) compare_windows();
    return;
  }
  if (o.k != kind::element) return;
  if (watch* w = watch_of(o.node(), true))
    if (!w->has_children || w->children_generation != tree_generation()) keep_children(*w, children);
}

void note_children_read(const object& o, const tool::handle<children_list>& children) {
  if (o.k != kind::element) return note_children_read(o, children->list);
  if (watch* w = watch_of(o.node(), true))
    if (!w->has_children || (w->children_generation != tree_generation() && w->children_serial != children->serial))
      keep_children(*w, children->list, children->serial);
}

void note_read(const object& o, const tool::ustring& name, uint64_t states, const tool::array<object>& children) {
  if (o.k != kind::element && o.k != kind::text) {
    note_children_read(o, children);
    return;
  }
  watch* w = watch_of(o.node(), true);
  if (!w) return;
  w->has_states = true;
  w->states = states;
  w->has_name = true;
  w->name = name;
  if (o.k == kind::element) keep_children(*w, children);
}

void note_value_read(const object& o, double value) {
  if (o.k != kind::element) return;
  for (events_state::told_value& t : ev().told_values)
    if (t.node.get() == o.node()) {
      t.value = value;
      return;
    }
  ev().told_values.push(events_state::told_value{node_ref(o.node()), value});
}

void note_live_read(const object& o) {
  for (events_state::live_text& l : ev().lives)
    if (l.node.get() == o.node()) {
      l.text = text_of(o);
      l.due = false;
      return;
    }
  ev().lives.push(events_state::live_text{node_ref(o.node()), text_of(o), false});
}

void forget_watches() {
  events_state& s = ev();
  s.watches.reset(new tool::hash_table<int32_t, watch>(4096));
  s.prune_at = 16384;
  s.marked.clear();
  s.has_windows = false;
  s.text = text_watch();
  s.values.clear();
  s.selections.clear();
  s.told_values.clear();
  s.lives.clear();
  s.focused = node_ref();
  s.menu_item = node_ref();
  s.loaded.clear();
  s.activations.clear();
  s.activation_states.clear();
}

void flush_events() {
  events_state& s = ev();
  compare_windows();
  // The windows that became active or inactive since the last step, in
  // order, each told once its window was: a deactivation first takes the
  // focus from what had it, an activation gives it to what has it now.
  tool::array<tool::handle<mswin::window>> activated;
  tool::array<bool> activated_states;
  activated.swap(s.activations);
  activated_states.swap(s.activation_states);
  for (int i = 0; i < activated.size(); ++i) {
    const object o = window_object(activated[i]);
    if (!o) continue;
    const bool active = activated_states[i];
    // A window not told yet (its document still coming) is told first:
    // its activation waits for the step that tells it.
    bool listed = false;
    for (unsigned long id : s.windows) listed = listed || id == platform::x_window(o.win->handle());
    if (!listed) {
      if (!o.win->is_child && !o.win->is_popup_type()) {
        s.activations.push(activated[i]);
        s.activation_states.push(active);
      }
      continue;
    }
    if (!active) drop_focus_in(o.win);
    const tool::ustring name = o.win->get_window_caption();
    emit(o, EVENT_WINDOW, active ? "Activate" : "Deactivate", "", 0, 0, &write_string_value, &name);
    emit(o, EVENT_OBJECT, "StateChanged", "active", active ? 1 : 0, 0);
  }
  tool::array<int32_t> marked;
  marked.swap(s.marked);
  for (int32_t uid : marked) {
    watch* w = s.watches->get(uid, false);
    if (!w) continue;
    const bool children = w->children_due;
    w->marked = w->children_due = false;
    if (w->node.get()) compare(*w, children);
  }
  for (const node_ref& n : s.selections)
    if (object o = object_of(n.get())) emit(o, EVENT_OBJECT, "SelectionChanged", "", 0, 0);
  s.selections.clear();
  for (const node_ref& n : s.values)
    if (object o = object_of(n.get())) {
      html::view_lock g(o.v);
      const double x = current_value(o);
      emit(o, EVENT_OBJECT, "PropertyChange", "accessible-value", 0, 0, &write_double_value, &x);
      note_value_read(o, x);
    }
  s.values.clear();
  // The values told before that changed without a notice of their own (a
  // script moved a progress bar); those of objects that are gone go.
  for (int i = s.told_values.size(); i-- > 0;) {
    events_state::told_value& t = s.told_values[i];
    const object o = object_of(t.node.get());
    if (!o) {
      s.told_values.remove(i);
      continue;
    }
    html::view_lock g(o.v);
    const double x = current_value(o);
    if (x == t.value) continue;
    t.value = x;
    emit(o, EVENT_OBJECT, "PropertyChange", "accessible-value", 0, 0, &write_double_value, &x);
  }
  // Live regions whose content changed tell the change as their text's,
  // wherever the focus is.
  for (int i = s.lives.size(); i-- > 0;) {
    events_state::live_text& l = s.lives[i];
    const object o = object_of(l.node.get());
    if (!o) {
      s.lives.remove(i);
      continue;
    }
    if (!l.due) continue;
    l.due = false;
    html::view_lock g(o.v);
    const tool::ustring now = text_of(o);
    if (now != l.text) {
      emit_text_change(o, l.text, now);
      if (now.length()) announce(o);
    }
    l.text = now;
  }
  // The focus moves without a focus change of the document's too: a
  // list's current option, a menu's current item, a date's field.
  update_focus();
  if (s.look_at_caret) compare_text();
  tell_loaded_documents();
}

// --- the engine's notes -------------------------------------------------------------------------------

void note_focus(window* win, html::element* e) {
  if (!connected() || !win || !e) return;
  note_tree_changed();
  // A window's activation is told first: the step that tells it tells
  // the focus after it.
  if (!ev().activations.size()) update_focus();
}

void note_event(window* win, html::event_behavior& evt) {
  if (!connected() || !win) return;
  note_tree_changed();
  html::element* target = evt.target.ptr();
  if (!target) return;
  const uint32_t code = evt.cmd() & html::EVENT_CODE_MASK;
  switch (code) {
    case html::EVENT_BUTTON_CLICK:
    case html::EVENT_BUTTON_STATE_CHANGED:
    case html::EVENT_EDIT_CHANGED:
    case html::EVENT_SELECTION_CHANGED:
    case html::EVENT_VALUE_CHANGED:
    case html::EVENT_POPUP_READY:
    case html::EVENT_POPUP_DISMISSED:
    case html::EVENT_MENU_ITEM_CURRENT:
    case html::EVENT_OPTION_CHANGE:
    case html::EVENT_DROPDOWN_LIST_INPUT:
    case html::EVENT_VISUAL_STATE_CHANGE:
    case html::EVENT_DISABLED_STATE_CHANGE:
    case html::EVENT_CONTENT_CHANGE:
    case html::EVENT_CHANGE:
    case html::EVENT_READONLY_STATE_CHANGE:
    case html::EVENT_CURRENT_STATE_CHANGE:
    case html::EVENT_COLLAPSE:
    case html::EVENT_EXPAND: break;
    // A terminal's caret moved or its screen changed.
    case html::EVENT_STATE_CHANGE:
      if (target == ev().text.node.get()) ev().look_at_caret = true;
      return;
    default: return;
  }
  events_state& s = ev();
  const object o = object_of(target);
  // The target, its neighbours and its children: a radio unchecks its
  // group, a list's options change with it. An edit of a text field's
  // characters (and the change it makes of the field's value) changes the
  // field alone, no name being made of what a field holds, and its
  // neighbours may be a whole document's body of them.
  const bool edits_itself = (code == html::EVENT_EDIT_CHANGED || code == html::EVENT_CHANGE) && is_editable_text(o);
  // A choice that moved in a list (its current option, its chosen ones)
  // changes the states of the options it left and reached alone: of a
  // list's 10,000 options, those two are compared, not all. Any other
  // control (a date, whose day may follow its month) compares all.
  const bool moves_choice = (code == html::EVENT_SELECTION_CHANGED || code == html::EVENT_OPTION_CHANGE ||
                             code == html::EVENT_CURRENT_STATE_CHANGE || code == html::EVENT_CHANGE ||
                             code == html::EVENT_VALUE_CHANGED || code == html::EVENT_DROPDOWN_LIST_INPUT) &&
                            (is_list_of_choices(win, target) || (target->tag.val() == html::tag::T_OPTION &&
                                                                 is_list_of_choices(win, target->parent_element())));
  const auto mark_part = [&](html::node* n) {
    if (!moves_choice || may_have_changed_choice(n)) mark(n, !moves_choice);
  };
  mark(target, !moves_choice);
  if (html::element* p = target->parent_element()) {
    mark(p, !moves_choice);
    if (!edits_itself)
      for (html::element* c = p->first_element_child(); c; c = c->next_element_sibling()) mark_part(c);
  }
  for (const tool::handle<html::node>& c : target->children) mark_part(c.ptr());
  if (target->get_control_type_for(win) == html::CTL_RADIO)
    for (const watch& w : s.watches->values())
      if (html::node* n = w.node.get())
        if (n->is_element() && static_cast<html::element*>(n)->get_control_type_for(win) == html::CTL_RADIO) mark(n);
  if (code == html::EVENT_SELECTION_CHANGED || code == html::EVENT_OPTION_CHANGE) {
    if (has_selection(o)) push_once(s.selections, target);
    // A drop-down's list speaks for the drop-down too.
    for (html::element* a = target->parent_element(); a; a = a->parent_element())
      if (a->get_control_type_for(win) == html::CTL_DROPDOWN_SELECT) {
        push_once(s.selections, a);
        mark(a);
        break;
      }
  }
  if ((code == html::EVENT_VALUE_CHANGED || code == html::EVENT_EDIT_CHANGED || code == html::EVENT_BUTTON_CLICK) &&
      has_value(o))
    push_once(s.values, target);
  if (code == html::EVENT_EDIT_CHANGED) s.look_at_caret = true;
  // A menu's item that became current is what the keys move over now.
  if (code == html::EVENT_MENU_ITEM_CURRENT) s.menu_item = node_ref(target);
  // A date's or time's field changes with its date: the field the keys
  // edit tells its value and its text.
  html::element* owner = target->tag.val() == html::tag::T_CAPTION ? target->parent_element() : target;
  if (html::element* field = current_field(win, owner)) {
    if (code == html::EVENT_EDIT_CHANGED || code == html::EVENT_VALUE_CHANGED) {
      push_once(s.values, field);
      push_once(s.values, owner);
      s.look_at_caret = true;
    }
  }
}

void note_activation(window* win, bool active) {
  if (!connected() || !win) return;
  events_state& s = ev();
  s.activations.push(win);
  s.activation_states.push(active);
}

void note_content_changed(window* win, html::element* e) {
  note_tree_changed();
  if (!connected() || !win) return;
  // A live region's content changed: its text is compared at the step.
  if (html::element* region = e ? live_region_of(e) : nullptr) {
    events_state& s = ev();
    bool known = false;
    for (events_state::live_text& l : s.lives)
      if (l.node.get() == region) known = l.due = true;
    // A region first heard of now: what it held before is not known, so
    // all it holds is told.
    if (!known) s.lives.push(events_state::live_text{node_ref(region), tool::ustring(), true});
  }
  // What the watched text holds changed (a terminal's output, a script's
  // edit of the focused field): its text and caret are compared.
  if (html::node* watched = ev().text.node.get(); watched && e && e->is_descendant_of(watched, true))
    ev().look_at_caret = true;
  // The element's children, states or name may have changed, and so may
  // the names its ancestors take from their content.
  for (; e; e = e->parent_element()) mark(e);
}

void note_input(window* win) {
  if (!connected() || !win) return;
  ev().look_at_caret = true;
  note_tree_changed();
  // The key moved the caret or changed the text already: told at once, not
  // at the next idle step, which waits until the window's queue (its
  // paint, its timers) runs dry.
  compare_text();
}

void note_text_read(const object& o) {
  events_state& s = ev();
  if (s.text.node.get() != o.node()) watch_text(o);
}

// The object that had the focus loses it.
void lose_focus() {
  events_state& s = ev();
  const object was = object_of(s.focused.get());
  s.focused = node_ref();
  if (!was) return;
  html::view_lock g(was.v);
  emit(was, EVENT_OBJECT, "StateChanged", "focused", 0, 0);
  if (watch* w = watch_of(was.node(), false)) w->states &= ~bit(ST_FOCUSED);
  if (was.k == kind::element && (is_menu_item_role(role_of(was)) || role_of(was) == ROLE_MENU))
    if (!(uint64_t(was.el->get_state()) & html::STATE_CURRENT)) tell_selected(was, false);
}

// A window that is no longer active takes its focus with it.
void drop_focus_in(mswin::window* win) {
  const object was = object_of(ev().focused.get());
  if (was && was.win.ptr() == win) lose_focus();
}

void update_focus() {
  if (!connected()) return;
  events_state& s = ev();
  html::node* n = focus_now();
  if (n == s.focused.get()) return;
  lose_focus();
  s.focused = node_ref(n);
  const object now = object_of(n);
  if (!now) {
    s.text = text_watch();
    return;
  }
  html::view_lock g(now.v);
  // What the events say is what a client then reads: the new focus's
  // states and name are watched from here on, so that a change of either
  // (a drop-down's choice, a check box's state) is told.
  const uint64_t states = states_of(now);
  note_states_read(now, states);
  note_name_read(now, name_of(now));
  if (states & bit(ST_SELECTED)) tell_selected(now, true);
  emit(now, EVENT_OBJECT, "StateChanged", "focused", 1, 0);
  emit(now, EVENT_FOCUS, "Focus", "", 0, 0);
  watch_text(now);
}

bool has_focus(html::node* n) { return n && ev().focused.get() == n; }

}  // namespace mswin::atspi
