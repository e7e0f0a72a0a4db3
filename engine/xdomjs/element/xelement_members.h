// The native members of the element classes, one group per file
// (identity and attributes, navigation and selectors, child-list editing,
// markup, subscriptions, raised events), collected here for the property
// tables of xelement.cpp. Each takes the calling context and the receiver,
// then its arguments in script order (xwrap.h).
#pragma once

#include "engine/html/style/html_style_parts.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/xcontext.h"

namespace html {
class event;
}

namespace dvjs {

// --- motion (xelement_motion.cpp) ---------------------------------------------------------------
// The easing an "ease" option names: a name of the easing table as it
// stands (exact case), or a "cubic-bezier(...)" call read as a CSS value;
// the null record for anything else.
html::ease::ease_function easing_of(const tool::ustring& text);

// --- painting (xelement_painting.cpp) ----------------------------------------------------------
// The four hook accessors answer null; a set stores the value as an own
// property and the hook's flag as whether it is a function.
JSValue element_get_paint_hook(xcontext& c, element_ref self);
void element_set_paint_background(xcontext& c, element_ref self, hvalue v);
void element_set_paint_content(xcontext& c, element_ref self, hvalue v);
void element_set_paint_foreground(xcontext& c, element_ref self, hvalue v);
void element_set_paint_outline(xcontext& c, element_ref self, hvalue v);
bool element_request_paint(xcontext& c, element_ref self);
// Brings the view up to date and makes the element's window paint now;
// false without one.
bool element_flush_paint(xcontext& c, element_ref self);
// The first behavior's context of the type; null when it gives none.
JSValue element_get_context(xcontext& c, element_ref self, tool::string type);
// TypeError "function expected" for a painter that is no function; false
// without a behavior; else what the behavior answers.
bool element_canvas_update(xcontext& c, element_ref self, hvalue painter);

// --- identity and attributes (xelement_identity.cpp) -----------------------------------------
tool::string element_string_tag(xcontext& c, element_ref self);
tool::ustring element_get_class_name(xcontext& c, element_ref self);
void element_set_class_name(xcontext& c, element_ref self, tool::ustring v);
tool::ustring element_get_id(xcontext& c, element_ref self);
void element_set_id(xcontext& c, element_ref self, tool::ustring v);
tool::ustring element_get_name(xcontext& c, element_ref self);
void element_set_name(xcontext& c, element_ref self, tool::ustring v);
tool::string element_tag(xcontext& c, element_ref self);
tool::string element_tag_name(xcontext& c, element_ref self);
tool::string element_lang(xcontext& c, element_ref self);
// Sets the element's lang attribute, which its selectors test (the getter
// reads the language the element is in, its primary tag).
void element_set_lang(xcontext& c, element_ref self, tool::ustring v);
tool::value element_get_value(xcontext& c, element_ref self);
void element_set_value(xcontext& c, element_ref self, tool::value v);
JSValue element_style(xcontext& c, element_ref self);
JSValue element_state(xcontext& c, element_ref self);
JSValue element_get_attribute(xcontext& c, element_ref self, const script_text& name);
tool::array<tool::string> element_get_attribute_names(xcontext& c, element_ref self);
bool element_remove_attribute(xcontext& c, element_ref self, const script_text& name);
bool element_set_attribute(xcontext& c, element_ref self, const script_text& name, tool::ustring value);
JSValue element_class_list(xcontext& c, element_ref self);
bool element_has_attributes(xcontext& c, element_ref self);
bool element_has_attribute(xcontext& c, element_ref self, const script_text& name);
JSValue element_attributes(xcontext& c, element_ref self);
bool element_get_disabled(xcontext& c, element_ref self);
void element_set_disabled(xcontext& c, element_ref self, bool v);
bool element_get_readonly(xcontext& c, element_ref self);
void element_set_readonly(xcontext& c, element_ref self, bool v);
bool element_get_checked(xcontext& c, element_ref self);
void element_set_checked(xcontext& c, element_ref self, bool v);
float element_get_width(xcontext& c, element_ref self);
void element_set_width(xcontext& c, element_ref self, tool::value v);
float element_get_height(xcontext& c, element_ref self);
void element_set_height(xcontext& c, element_ref self, tool::value v);
tool::string element_get_src(xcontext& c, element_ref self);
void element_set_src(xcontext& c, element_ref self, tool::string v);
point_f element_test_method(xcontext& c, html::element* self, point_f p);

// --- navigation and selectors (xelement_navigation.cpp) --------------------------------------
int element_index(xcontext& c, element_ref self);
html::element* element_first_child(xcontext& c, element_ref self);
html::element* element_last_child(xcontext& c, element_ref self);
html::element* element_next_sibling(xcontext& c, element_ref self);
html::element* element_prev_sibling(xcontext& c, element_ref self);
int element_child_count(xcontext& c, element_ref self);
html::element* element_child_element(xcontext& c, element_ref self, int n);
JSValue element_children(xcontext& c, element_ref self);
JSValue element_options(xcontext& c, element_ref self);
JSValue element_child_nodes(xcontext& c, element_ref self);
html::element* element_query_selector(xcontext& c, element_ref self, tool::ustring selector);
// An array of the matching descendants' objects.
JSValue element_query_selector_all(xcontext& c, element_ref self, tool::ustring selector);
html::element* element_closest(xcontext& c, element_ref self, tool::ustring selector);
bool element_matches(xcontext& c, element_ref self, tool::ustring selector);
html::element* element_closest_owner(xcontext& c, element_ref self, tool::ustring selector);
tool::array<tool::handle<html::element>> element_by_class_name(xcontext& c, element_ref self, tool::ustring names);
tool::array<tool::handle<html::element>> element_by_name(xcontext& c, element_ref self, tool::ustring names);
tool::array<tool::handle<html::element>> element_by_tag_name(xcontext& c, element_ref self, tool::ustring tag);
html::element* element_get_owner(xcontext& c, element_ref self);
void element_set_owner(xcontext& c, element_ref self, html::element* owner);
// The Window object of the element's view (made on first demand and kept
// by the view); null for an element in no view or a view that is no
// script window.
JSValue element_window(xcontext& c, element_ref self);
// A new Selection object over the selection the element stands in; null
// when no behavior on the way up keeps one.
JSValue element_selection(xcontext& c, element_ref self);
html::element* fragment_get_element_by_id(xcontext& c, element_ref self, tool::ustring id);

// --- child-list editing (xelement_editing.cpp) -----------------------------------------------
// The content element of script edits; "operation disabled" when none.
html::element* editable_content(xcontext& c, html::element* e);
// What one member takes out of the tree: the nodes noted go to the
// document context's sweep (xcontext::let_go_removed), which runs when the
// scope ends if anything was noted. Noting costs a handle per node; a
// child that is text without a script object is not noted (nothing hangs
// below it).
class taken_out {
 public:
  explicit taken_out(xcontext& c) : host(xcontext::host_of(c.context)) {}
  ~taken_out();
  taken_out(const taken_out&) = delete;
  taken_out& operator=(const taken_out&) = delete;
  // n is taken (or about to be taken) out.
  void note(html::node* n);
  // Every child of e is about to be taken out.
  void note_children(html::element* e);

 private:
  xcontext* host;
  bool noted = false;
};
tool::handle<html::node> element_append_child(xcontext& c, element_ref self, html::node* n);
tool::handle<html::node> element_insert_before(xcontext& c, element_ref self, html::node* n, html::node* ref);
tool::handle<html::node> element_insert_after(xcontext& c, element_ref self, html::node* n, html::node* ref);
bool element_swap_with(xcontext& c, element_ref self, html::element* other);
bool element_unwrap(xcontext& c, element_ref self);
bool element_wrap_nodes(xcontext& c, element_ref self, html::node* first, html::node* last, html::element* wrapper);
void element_remove_child(xcontext& c, element_ref self, html::node* n);
tool::handle<html::node> element_replace_child(xcontext& c, element_ref self, html::node* n, html::node* old);
bool element_replace_children(xcontext& c, element_ref self, tool::array<tool::handle<html::node>> nodes);
tool::handle<html::node> element_replace_with(xcontext& c, element_ref self, html::node* n);
bool element_clear(xcontext& c, element_ref self);

// --- markup and text (xelement_markup.cpp) ---------------------------------------------------
// The markup as a script string.
JSValue element_get_inner_html(xcontext& c, element_ref self);
void element_set_inner_html(xcontext& c, element_ref self, tool::string html);
JSValue element_get_outer_html(xcontext& c, element_ref self);
void element_set_outer_html(xcontext& c, element_ref self, tool::string html);
tool::ustring element_get_inner_text(xcontext& c, element_ref self);
void element_set_inner_text(xcontext& c, element_ref self, tool::ustring text);
bool element_insert_adjacent_html(xcontext& c, element_ref self, const script_text& where, const script_text& html);
// Content from a script value at the end of the content element, or before
// its element child at `index` when there is one: a virtual node built by
// the reactor, an array's items in order (virtual nodes built, nodes
// taken, other items skipped), a node, or else the value's text parsed as
// markup at the end (the index not used; the parser's answer). "operation
// disabled" without a content element.
bool element_append(xcontext& c, element_ref self, hvalue content, optional_int index);
JSValue fragment_no_markup(xcontext& c, element_ref self);

// --- content from script values (xelement_content.cpp) ---------------------------------------
// The element the reactor builds for a virtual node with `context` as its
// parent of the build; null when it builds none.
tool::handle<html::element> build_vnode(xcontext& c, const hvalue& node, html::element* context, bool prepend);
// The items of an array as nodes: virtual nodes built with `context`,
// nodes taken; every other item skipped.
tool::array<tool::handle<html::node>> content_items(xcontext& c, JSValueConst arr, html::element* context);
html::element* template_content(xcontext& c, element_ref self);
html::element* svg_create_rect(xcontext& c, element_ref self);

// --- subscriptions and raised events (xelement_events.cpp) --------------------------------------
// The options of a listener: a boolean sets capture; an object its "once",
// "capture" and "passive"; anything else nothing.
struct listener_options {
  bool capture = false;
  bool once = false;
  bool passive = false;
  uint32_t word = 0;
};
template <> listener_options from_js<listener_options>(JSContext*, JSValueConst);
template <> listener_options from_arg<listener_options>(JSContext*, JSValueConst*, int);
// An event argument: the native event of an "Event" object; anything else
// (null and undefined too) gives "Event was deleted".
struct event_ref {
  html::event* e = nullptr;
  html::event* operator->() const { return e; }
  operator html::event*() const { return e; }
};
template <> event_ref from_js<event_ref>(JSContext*, JSValueConst);

JSValue element_add_listener(xcontext& c, element_ref self, tool::ustring names, hvalue handler, listener_options o);
JSValue element_remove_listener(xcontext& c, element_ref self, tool::ustring names, hvalue handler, listener_options o);
JSValue element_on(xcontext& c, element_ref self, tool::ustring names, hvalue second, hvalue third);
JSValue element_once(xcontext& c, element_ref self, tool::ustring names, hvalue second, hvalue third);
JSValue element_off(xcontext& c, element_ref self, hvalue what);
JSValue element_on_global(xcontext& c, element_ref self, tool::ustring names, hvalue handler);
JSValue element_off_global(xcontext& c, element_ref self, hvalue what);
bool element_dispatch_event(xcontext& c, element_ref self, event_ref evt, bool post);
bool element_post_event(xcontext& c, element_ref self, event_ref evt);
bool element_post(xcontext& c, element_ref self, hvalue first, optional_bool once);
tool::value element_xcall(xcontext& c, element_ref self, tool::string name, tool::array<tool::value> args);
bool element_click(xcontext& c, element_ref self);
bool element_focus(xcontext& c, element_ref self);
tool::value element_query_command(xcontext& c, element_ref self, tool::ustring name, tool::value param);
tool::value element_exec_command(xcontext& c, element_ref self, tool::ustring name, tool::value param, bool quiet);

// --- signals (xsignal_class.cpp) ------------------------------------------------------------------
// The signal of the calling place for this element, made with the argument
// on first use.
JSValue element_signal_member(xcontext& c, element_ref self, hvalue initial);
// Arms (ms 0: only stops) the element's timer of the function; false.
// Throws om::range_error "timer: too many timers" when the view's element
// timers are at their limit.
bool element_timer(xcontext& c, element_ref self, int ms, hvalue callback);

}  // namespace dvjs
