// The reactor: virtual nodes, the `Reactor` object, building elements from
// virtual nodes, morphing elements into their shape, and components.
//
// Virtual node: a script Array in the fast-array state holding exactly
// three elements - tag, attributes object or null, kids array or null -
// whose array marker (JS_SetArrayMarker) is 0xAFED. Only the runtime's JSX
// function (make_vnode) and `Reactor.cloneOf` mark arrays; an array built
// any other way is no virtual node, and a marked one stops being one as
// soon as it is no fast array of length 3. A tag "" or "fragment" marks a
// fragment (kids without an element of their own); a function tag is a
// component: a class whose prototype has a function "render", or any other
// function (a function component).
//
// Component host: the element that stands for a component use, marked
// with html::LF_COMPONENT_HOST (html::LF_REACTOR_HOST when the reactor made
// it, starting as OBJECT); its script object carries "Symbol.factory" (the
// component), "Symbol.props" (the call-site attributes) and, when its
// render read signals, "Symbol.kids". A class component's instance is the
// host's script object.
//
// Behavior events: 241 mounts a reactor element of a loading document,
// 242 re-renders a component host (reason 0, or SIGNAL_UPDATE with the
// stored props and kids), 243 carries a failed patch's error ("message",
// "stack") up to `componentDidCatch`. The window binding's element hook
// turns 242 and 243 into update_component and deliver_component_error.
//
// Bounds: kids arrays are flattened at most `max_kid_depth` deep and a
// function component may stand for another at most `max_component_depth`
// times in a row; beyond either the build fails with a TypeError (a
// self-holding kids array or a component returning itself would otherwise
// never end). Every edit a morph makes checks that the node it works on is
// still where the morph found it: scripts run by the morph (components,
// attribute functions) may move nodes, and a level whose child moved away
// stops there.
//
// Everything runs on the UI thread of the script context.
#pragma once

#include <cstdint>

#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/xcontext.h"

namespace html {
class style_bag;
class view;

// States collected for an element: (attribute symbol, value) pairs in first
// insertion order with one cached lookup.
class state_bag {
 public:
  // Stores the value; false when the symbol already holds an equal value.
  bool set(symbol_v name, const tool::value& v);
  // The value of the symbol, or null when absent.
  const tool::value* get(symbol_v name) const;
  int size() const { return items.size(); }
  using item = state_entry;
  tool::array<item> items;

 private:
  mutable int cached = -1;
};

// The options of an element morph: six hooks a morph may ask before it
// changes the tree, and the children-only flag. The element morph asks
// only can_set_text; the others exist for morphs that record each change.
class morph_options {
 public:
  virtual ~morph_options() = default;
  virtual bool can_set_text(node* text, tool::slice<char16_t> new_text) { return true; }
  virtual bool can_remove(node* n) { return true; }
  virtual bool can_insert(element* parent, int index, node* n) { return true; }
  virtual bool can_replace(node* old_node, node* new_node) { return true; }
  virtual bool can_move(element* parent, int index, node* n) { return true; }
  virtual bool can_set_attributes(element* e, const attribute_bag& list) { return true; }
  // Non-zero (its low byte): the root is left alone, only its children
  // are morphed.
  uint32_t children_only = 0;
};

// An element tree read as the source of a morph: what a morph of element
// trees (an editor's, which records each change as it goes) asks of the
// tree it copies from. Non-elements have no children, tag 0 and no key.
struct dom_morph_source {
  // The child at the index; null past the end and for non-elements.
  static node* child_at(dvjs::xcontext& c, node* n, int index);
  static int child_count(dvjs::xcontext& c, node* n);
  // 1 for an element, 3 for any other node.
  static int node_type(dvjs::xcontext& c, node* n);
  static symbol_v tag(dvjs::xcontext& c, node* n);
  // The characters of a text node.
  static tool::ustring text(dvjs::xcontext& c, node* n);
  // The identity key: "id", else "key", else "value" for BUTTON and
  // OPTION, else "name"; false (and `out` left empty) when there is none.
  static bool key(dvjs::xcontext& c, node* n, tool::ustring& out);
  // The identity of a source node: the node itself.
  static node* identity(node* source) { return source; }
  // The node that stands for a source node in the target: the source node
  // itself, moved.
  static tool::handle<node> new_node(dvjs::xcontext& c, node* source) { return tool::handle<node>(source); }
  // Takes the source's child at the index out of it, not finalized.
  static void remove_child(dvjs::xcontext& c, node* source, int index);
  // Gives the target the source's attributes when the lists differ (a
  // non-element's list is empty): what the source lacks is removed, the
  // rest set (morph_attributes); with `keep_id` the target's "id" is left
  // alone. True when anything changed.
  static bool copy_attributes(dvjs::xcontext& c, node* source, element* target, bool keep_id);
  // States are not copied from a source tree: always false.
  static bool copy_states(dvjs::xcontext& c, node* source, element* target) { return false; }
};

namespace behavior {
// Adds the "reactor" behavior's factory to the behavior registry.
void init_reactor();
}  // namespace behavior

}  // namespace html

namespace dvjs {

inline constexpr uint32_t vnode_marker = 0xAFED;
inline constexpr int max_kid_depth = 64;
inline constexpr int max_component_depth = 64;

// --- virtual nodes -------------------------------------------------------------------------------
// The native of the runtime's JSX function: a new marked Array of the
// arguments in order.
JSValue make_vnode(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
// A virtual node of the three values (void ones stored as null).
hvalue make_vnode(xcontext& c, const hvalue& tag, const hvalue& atts, const hvalue& kids);
// A fragment node ("fragment", null, kids).
hvalue make_fragment(xcontext& c, const hvalue& kids);
// Makes make_vnode the runtime's JSX function, named "JSX" with length 3.
void install_jsx_function(JSContext* ctx);

bool is_vnode(JSContext* ctx, JSValueConst v);
// A tag text "" or "fragment" (the shape is not checked).
bool is_fragment(JSContext* ctx, JSValueConst v);
// Element 0 of a fast array (void otherwise).
hvalue vnode_tag(JSContext* ctx, JSValueConst v);
// Element 0 as text ("[object]" when it has none); "" for no fast array.
tool::string vnode_tag_text(JSContext* ctx, JSValueConst v);
// Element 1 when it is an object, element 2 when it is an array; void
// otherwise.
hvalue vnode_atts(JSContext* ctx, JSValueConst v);
hvalue vnode_kids(JSContext* ctx, JSValueConst v);
// Replaces element 1 of a fast array of more than two elements.
void vnode_set_atts(JSContext* ctx, JSValueConst v, const hvalue& atts);

// Registers `Signal`, then defines the global `Reactor` (configurable
// only) with isNode, tagOf, kidsOf, propsOf, cloneOf, classes, signal,
// computed and effect, and the Element members that reach the reactor.
void init_reactor(JSContext* ctx);

// --- the element builder ---------------------------------------------------------------------
class vnode_builder {
 public:
  vnode_builder(xcontext& c, const hvalue& node, html::node* parent);
  vnode_builder(const vnode_builder&) = delete;
  vnode_builder& operator=(const vnode_builder&) = delete;

  // Sorts one attribute into the builder (handlers, "value", "state-...",
  // "style", "styleset", plain attributes); om::type_error for a value the
  // attribute does not take.
  void apply_property(tool::slice<char> name, hvalue value);
  // The child nodes one kid stands for, appended to `kids`.
  void add_kid(const hvalue& value);
  // The render step: the element made (or the component's host) for the
  // node, its attributes applied and its kids built and inserted; null for
  // a fragment (its kids went into the parent) and for a node that
  // resolves to nothing. `prepend` puts collected kids first.
  tool::handle<html::element> render(bool prepend);
  // Applies the node's attributes, handlers and collected parts to the
  // given element (or to the builder's own).
  void apply_to_element(html::element* e);

  xcontext* context;
  hvalue node;
  tool::handle<html::element> element;
  tool::handle<html::element> parent;
  tool::array<tool::handle<html::node>> kids;
  html::attribute_bag attributes;
  html::state_bag states;
  hvalue style;
  tool::dictionary<tool::string, hvalue> handlers;
  tool::handle<html::style_bag> style_set;
  int depth = 0;  // nesting of builders, bounded like kid arrays
};

// Appends the parts of a kid that are no fragments (fragments and arrays
// expanded; null, undefined and false dropped) to the list; true when the
// kid was an array or a non-empty fragment.
bool append_kid_items(xcontext& c, const hvalue& kid, tool::array<hvalue>& list, int depth = 0);
// What a render installs as the context's signal-tracking frame for its
// duration (the previous one comes back however it ends).
struct render_scope {
  xcontext& c;
  render_frame frame;
  void* previous;
  explicit render_scope(xcontext& ctx) : c(ctx), previous(ctx.set_observer(&frame)) {}
  ~render_scope() { c.set_observer(previous); }
  render_scope(const render_scope&) = delete;
  render_scope& operator=(const render_scope&) = delete;
};
// A component host just rendered for its call-site node: its script object
// gets "Symbol.factory" and "Symbol.props", and, when the frame recorded
// signals, "Symbol.kids" while the element observes each of them. The
// frame's list is emptied.
void note_component_host(xcontext& c, html::element* e, const hvalue& call_site, render_frame& frame);
// Rebuilds a kept element's attributes, states, style and handlers from
// the node.
void reapply_attributes(xcontext& c, html::element* e, const hvalue& node);

// --- morphing --------------------------------------------------------------------------------------
// Morphs the element into the node's shape (options.children_only: its
// children only); the element, or null when the node resolved to nothing
// (the element is then left as it was).
tool::handle<html::node> morph_element(xcontext& c, html::element* e, const hvalue& node, html::morph_options& options);
// The node's kids flattened for a morph (function components expanded,
// fragments and arrays in place, null, undefined and false dropped, other
// primitives as text).
tool::array<hvalue> morph_kids(xcontext& c, const hvalue& node, html::element* parent);
tool::array<hvalue> flatten_kids(xcontext& c, const hvalue& kids, html::element* parent);
// A text node for a string item, else what the render step builds.
tool::handle<html::node> create_morph_node(xcontext& c, const hvalue& item, html::element* parent);
// The element whose children a morph edits: null for content mode 1.
html::element* morph_target(xcontext& c, html::element* e);

// --- components -----------------------------------------------------------------------------------
// Resolves a node: a string tag as it is, a component as the node it
// renders (an array stays an array), null on failure (reported).
hvalue render_component(xcontext& c, const hvalue& node, tool::handle<html::element>& host, html::element* parent);
// A function-component kid replaced by what it returns; false for other
// kids.
bool expand_function_component(xcontext& c, hvalue& kid, html::element* parent);
void copy_identity_attributes(xcontext& c, const hvalue& rendered, const hvalue& call_site);
hvalue component_kids(xcontext& c, const hvalue& node);
// `componentUpdate`: merges the properties into the element's script
// object and posts the update event 242 unless nothing changed.
tool::handle<html::element> component_update(xcontext& c, html::element* e, const hvalue& props);
// Re-renders a component host (the update event reached it).
bool update_component(xcontext& c, html::element* e, int reason);
// Hands an error event's data to `componentDidCatch`; true when handled.
bool deliver_component_error(xcontext& c, html::element* e, const tool::value& error, html::element* source);

// --- patching and reactor elements -----------------------------------------------------------
// `patch`: morphs the element (an array: its children) into the value; a
// script failure goes to the element's ancestors as event 243 and answers
// null.
tool::handle<html::element> patch_element(xcontext& c, html::element* e, const hvalue& value,
                                          tool::byte_v children_only = tool::byte_v());
// Builds and inserts the component a reactor element declares.
bool load_reactor_element(html::view* v, tool::handle<html::element> e);

}  // namespace dvjs
