// html::element: the node that carries a tag, attributes, children, an
// interaction state, styles and a layout. The document, detached elements
// and fragments, and the layout classes all derive from it.
//
// Child numbering is lazy: edits clear `children_numbered`, and whoever
// reads a child's `index` or `element_index` through the parent asks it to
// number its children first (a synthetic element never renumbers: the
// nodes it wraps keep their indexes in their own parents).
//
// The in-place class change: an element gets a layout by having a layout
// class (html::block and its descendants, all of the element's size, adding
// no fields) constructed over its own storage with the re-stamping
// constructor. The element keeps its address, references, links,
// attributes, children and state; only its class changes. The build uses
// -fno-lifetime-dse so that the compiler keeps the stored fields.
//
// Deep trees: releasing a subtree and its script objects, re-attaching it and the walks up the parent chain work
// without recursion per level, releasing the script objects asks the document for its view once per walk (the
// walk hands it down), and a node's document is remembered along the parent links until a tree edit that may
// change it (html_parent_link.h), so building a chain one child at a time asks a step a level. A tree a million
// levels deep built in code is handled like a flat one.
//
// The layout part of the members (placing, the layout record, sizes,
// boxes, frames and metrics) is declared in the layout folder, beside its
// definitions: layout/html_element_layout_members.inc, which this header
// includes inside the class.
//
// The names some other parts of the engine use for these members:
// docs/DOM.md keeps the table.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>

#include "engine/gool/gool_geom.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_child_list.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_node.h"
#include "engine/html/dom/html_positional_restyle.h"
#include "engine/html/dom/html_state_object.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_event_target.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {
class graphics;
class image;
struct affine_mtx;
}  // namespace gool

namespace tool {
class spell_checker;
}

namespace html {

class layout_data;
struct edge_maxima;
class floats_ctx;
struct scroll_geometry;
class scrollbar;
class style_prop_map;
class style_prop_list;
struct prop_entry;
class applied_style_list;
class css_content;
class animation;
class ctl;
class selection_ctx;
struct method_params;
class style_set_holder;
class element;
class request;
class iwindow;
struct image_ref;
class element_context;
class selection_ctx;
class event_exchange;
class event_gesture;
class event_behavior;
class event_command;
class event_scroll;
class event_focus;
class event_key;
class event_mouse;
struct timer_def;

// The style-provider interface: the element's computed style for a view.
class style_provider {
 public:
  style_provider() = default;
  explicit style_provider(tool::reclass_t) {}
  virtual ~style_provider() = default;
  virtual style* get_style(view* v, document* d = nullptr) = 0;
};

// The state-provider interface: the element's state for the style services.
class state_provider {
 public:
  state_provider() = default;
  explicit state_provider(tool::reclass_t) {}
  virtual ~state_provider() = default;
  virtual ui_state get_state() const = 0;
};

// The record of the style services that may carry a fixed width and height
// overriding the style's "width" and "height".
class size_override_record : public tool::resource {
 public:
  tool::int_v width;
  tool::int_v height;
};

// Per-side pixel widths around a box.
struct box_insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The coordinate spaces of the element geometry: where the origin of an
// element's boxes is taken from.
enum coord_space : int {
  SPACE_OWN = 0,       // the element's own: its dimension box starts at (0, 0)
  SPACE_PARENT = 1,    // its layout parent's content, with the relative shift
  SPACE_PARENT_2 = 2,  // the same, through the second parent operation
  SPACE_DOCUMENT = 3,  // its document
  SPACE_VIEW = 4,      // the view
  SPACE_SCREEN = 5,    // the screen
  SPACE_WINDOW = 6,    // the window that shows it (the view, or a popup window)
};

// The style's "box" code: the box an element's boxes are measured by.
enum box_code : int {
  BOX_BORDER = 0,
  BOX_PADDING = 1,
  BOX_MARGIN = 2,
  BOX_CONTENT = 3,
  BOX_HIT_MARGIN = 4,
};

struct image_layer;

// A question asked of the nodes an element holds, one node at a time
// (element::visit_nodes): true ends the visit.
class node_visitor {
 public:
  virtual ~node_visitor() = default;
  virtual bool visit(node* n) = 0;
};

// A question asked of an element and its layout ancestors, one element
// at a time (element::find_layout_ancestor, visit_layout_ancestors).
class layout_visitor {
 public:
  virtual ~layout_visitor() = default;
  // Whether the element is the one sought.
  virtual bool accept(element* e) = 0;
  // The answer for one element of a visit: non-zero ends the visit with
  // it. By default the element itself when it is accepted.
  virtual uintptr_t visit(element* e) { return accept(e) ? reinterpret_cast<uintptr_t>(e) : 0; }
};

// The navigation codes of element::get_related_element.
enum accessible_relation : int {
  RELATION_UP = 1,
  RELATION_DOWN = 2,
  RELATION_LEFT = 3,
  RELATION_RIGHT = 4,
  RELATION_NEXT = 5,
  RELATION_PREVIOUS = 6,
  RELATION_FIRST_CHILD = 7,
  RELATION_LAST_CHILD = 8,
};

// Bits of the element's first flag word.
enum element_flag : uint32_t {
  // A following sibling must not take over this element's computed style.
  EF_NO_STYLE_SHARING = 0x1,
  // `state` was set from the attributes or through the state services:
  // attach keeps it.
  EF_STATE_INITIALIZED = 0x2,
  // Every child's index and every element child's element_index is current.
  EF_CHILDREN_NUMBERED = 0x80,
  // A sibling combinator of a selector looked at this element: its style
  // depends on its siblings.
  EF_SIBLING_DEPENDENT = 0x200,
  EF_HAS_LAYOUT = 0x2000,
  EF_DELAY_MEASUREMENT_ALLOWED = 0x8000,
  EF_DELAYED_MEASUREMENT = 0x10000,
  // Made by the engine rather than by markup or a script.
  EF_IS_SYNTHETIC = 0x20000,
  EF_WANTS_SIZE_CHANGE = 0x40000,
  EF_WANTS_VISUAL_STATE_CHANGE = 0x100000,
  EF_WANTS_CONTENT_CHANGE = 0x200000,
  // The script object wants to hear a size about to change.
  EF_SIZE_CHANGING_HOOK = 0x80000,
  // The element's script component was unmounted when the element left
  // its document: the next style resolution mounts it again.
  EF_MOUNT_PENDING = 0x4000,
  EF_SIZE_CHANGE_PENDING = 0x400000,
  EF_LAYOUT_SET_UP = 0x800000,
  EF_LAYOUT_FROZEN = 0x1000000,
  // reset_style keeps the computed styles.
  EF_KEEP_STYLES = 0x2000000,
  // The element is the root of an open popup window.
  EF_POPUP_ROOT = 0x100,
  // A script painter of the layer is set: the view's paint hook of that
  // layer is asked before the default drawing.
  EF_PAINTS_BACKGROUND = 0x20,
  EF_PAINTS_CONTENT = 0x40,
  EF_PAINTS_FOREGROUND = 0x400,
  EF_PAINTS_OUTLINE = 0x800,
  // The element's layout object is being created: a second creation
  // reached from inside it does nothing.
  EF_CREATING_LAYOUT = 0x80000000,
  // The element let go of its script and style context.
  EF_CONTEXT_RELEASED = 0x4000000,
  EF_CONTENT_UPDATE_BUSY = 0x10000000,
  EF_INLINE_STYLE_CHANGED = 0x20000000,
  // The parent's "disabled" and "read-only" as effective_state last took
  // them over; valid while EF_INHERITED_STATE_VALID is set.
  EF_INHERITED_STATE_VALID = 0x4,
  EF_PARENT_READONLY = 0x8,
  EF_PARENT_DISABLED = 0x10,
  // A child's new style has a transform: this element restacks.
  EF_RESTYLE_PENDING = 0x1000,
  // A style of the element (or of a child) has a letter spacing.
  EF_LETTER_SPACING_USED = 0x8000000,
  // The behaviors the style names are being attached or detached.
  EF_ATTACHING_BEHAVIORS = 0x40000000,
};

// Bits of the second flag word: once-per-layout steps done.
enum layout_flag : uint32_t {
  // The element's ::marker box (LF_MARKER_PLACED) or ::shade box
  // (LF_SHADE_PLACED) is laid out for this layout (layout_pseudo_box);
  // both are cleared when the layout is dropped or the size changes, the
  // marker's also when the style is reset.
  LF_MARKER_PLACED = 0x400,
  LF_SHADE_PLACED = 0x800,
  // Set by a behavior that shows the element's content some other way:
  // the default content drawing draws nothing.
  LF_NO_CONTENT_DRAWING = 0x20,
  // The emptiness the behaviors last reported, after a value change: not
  // empty, empty; neither while not yet asked.
  LF_NOT_EMPTY = 0x80000,
  LF_EMPTY = 0x100000,
  // A selector's positional test (:nth-child, :last-child, :only-of-type,
  // ...) or sibling combinator (+, ~) looked at one of the element's
  // children: a child's removal restyles the children left, whose styles
  // may follow their places. Never cleared; an element without it can lose
  // children without restyling the others.
  LF_CHILDREN_BY_POSITION = 0x200000,
  // The element lost children and waits, queued once, for the pass that
  // restyles its children styled by their places (html_positional_restyle.h).
  LF_POSITIONS_STALE = 0x400000,
  // Set while an editing transaction is applied on a script's behalf: the
  // element's value-change notifications are not posted.
  LF_CHANGE_NOTICES_SUPPRESSED = 0x40000,
  // The element's width (height) was the base of a descendant's
  // percentages: its intrinsic widths are measured on every layout pass.
  LF_PERCENT_WIDTH_BASE = 0x1,
  LF_PERCENT_HEIGHT_BASE = 0x2,
  // The element is a placed float or lies between one and the owner of its
  // floats context: moving it moves that float in the owner's coordinates
  // (see float_geometry_epoch).
  LF_FLOAT_CHAIN = 0x4,
  // The element's view context was released (release_view_context); its
  // next attachment clears it. Apart from EF_CONTEXT_RELEASED, which the
  // script context's release keeps, so that neither release stops the
  // other.
  LF_VIEW_RELEASED = 0x10,
  // The element is a float listed in a floats context, which keeps its
  // margin box: a change of that box moves the float geometry epoch (see
  // float_box_watch).
  LF_LISTED_FLOAT = 0x8,
  // The element lies between a stacking item and the item's owner, or is
  // the owner: a new style of it may change where the items belong (see
  // note_stacking_restyle). Never cleared.
  LF_STACKING_CHAIN = 0x8000,
  // A push button is attached (the button family): the text under the
  // element is no part of the selectable text of an editor around it, so a
  // button placed in editable content stays a button.
  LF_BUTTON_HOST = 0x40,
  // The reactor's marks (the first word has no bit left): the element
  // stands for a component use; the reactor made it as a host (it started
  // with the tag OBJECT).
  LF_COMPONENT_HOST = 0x1000000,
  LF_REACTOR_HOST = 0x2000000,
  // Two bits of the element's content mode for morphs: 1 no content (the
  // children are never morphed), 2 its own content; 0 lets its behavior
  // name the element holding its content.
  LF_CONTENT_MODE_MASK = 0xC000000,
  LF_CONTENT_MODE_SHIFT = 26,
  // The reconciliation setting (reconciliation_mode, html_state_object.h):
  // 1 off, 2 on, 0 unset (the first behavior decides, none counts as on).
  LF_RECONCILIATION_MASK = 0x300,
  LF_RECONCILIATION_SHIFT = 8,
  // The element's first style resolution waits for the next restyle or
  // layout (html_first_style_wait.h); every resolution clears it.
  LF_FIRST_STYLE_WAITS = 0x1000,
  // With LF_FIRST_STYLE_WAITS: the element was reset since it began to
  // wait (a move), so catching up leaves it unresolved again after the
  // resolution it waited for, as the order without the wait has it.
  LF_FIRST_STYLE_RESET = 0x2000,
  // The element is an anonymous table box that layout made around table
  // parts missing their table, row or cell (html_table_anonymous.h): its
  // style is its parent's inherited values and its display, nothing a
  // sheet says.
  LF_ANONYMOUS_BOX = 0x800000,
  // The element's record says "inherit" for a value children do not
  // inherit by default (style::inherit_from): a change of its parent's
  // record restyles it even where the parent's inherited values stayed.
  LF_TAKES_PARENT_VALUES = 0x4000,
};

// Every bit of the second word has one meaning: two concepts sharing a bit
// would each see the other's marks.
constexpr bool layout_flags_are_disjoint() {
  constexpr uint32_t bits[] = {LF_MARKER_PLACED,
                               LF_SHADE_PLACED,
                               LF_NO_CONTENT_DRAWING,
                               LF_NOT_EMPTY,
                               LF_EMPTY,
                               LF_CHILDREN_BY_POSITION,
                               LF_POSITIONS_STALE,
                               LF_CHANGE_NOTICES_SUPPRESSED,
                               LF_PERCENT_WIDTH_BASE,
                               LF_PERCENT_HEIGHT_BASE,
                               LF_FLOAT_CHAIN,
                               LF_VIEW_RELEASED,
                               LF_LISTED_FLOAT,
                               LF_BUTTON_HOST,
                               LF_COMPONENT_HOST,
                               LF_REACTOR_HOST,
                               LF_CONTENT_MODE_MASK,
                               LF_RECONCILIATION_MASK,
                               LF_FIRST_STYLE_WAITS,
                               LF_FIRST_STYLE_RESET,
                               LF_ANONYMOUS_BOX,
                               LF_TAKES_PARENT_VALUES,
                               LF_STACKING_CHAIN};
  uint32_t seen = 0;
  for (uint32_t b : bits) {
    if (seen & b) return false;
    seen |= b;
  }
  return true;
}
static_assert(layout_flags_are_disjoint(), "two layout flags share a bit");

// What a hit test looks for: the mode of element::find_element_at, handed
// unchanged to every box, float and stacking context it asks.
enum hit_mode : int {
  HIT_ANY = 0,      // any element under the point (layout's own lookups)
  HIT_POINTER = 1,  // the element that takes pointer input there (the view's element under the mouse)
};

// How exactly a hit test takes the point: the flag of
// element::find_element_at, handed on as it is to the boxes asked.
enum hit_flag : int {
  HIT_NEAREST = 0,  // a search may settle for the box nearest to the point
  HIT_EXACT = 1,    // only a box under the point is an answer
};

// How an element reached its painting entry: the flag of element::draw,
// handed unchanged to draw_content.
enum draw_flag : int {
  // As a layout child of its parent's content, or an item of a stacking
  // context.
  DRAW_IN_FLOW = 0,
  // On its own: the root the view paints, a lifted element, a popup, a float
  // of its formatting context, an atomic inline box of a line of text.
  DRAW_APART = 1,
};

// The element's flag block: six words.
struct element_flags {
  uint32_t bits;
  uint32_t layout_bits;
  // The element's slot number among the element children of its parent,
  // from which element_index() follows (html_child_list.h).
  int32_t element_slot;
  // The element's position in its layout parent's list of layout
  // children.
  int32_t layout_index;
  // Words of the layout services.
  uint32_t layout_words[2];
};

class class_words;

// The state bits element::effective_state works out rather than takes from
// the stored state; each other bit of the effective state is the stored
// one.
inline constexpr uint64_t effective_state_bits =
    uint64_t(STATE_ANIMATING) | uint64_t(STATE_EMPTY) | uint64_t(STATE_DISABLED) | uint64_t(STATE_READ_ONLY) |
    uint64_t(STATE_FOCUSABLE) | uint64_t(STATE_WINDOW_ROOT) | uint64_t(STATE_BLUR_BEHIND) | uint64_t(STATE_ROOT) |
    uint64_t(STATE_HAS_CHILD) | uint64_t(STATE_HAS_CHILDREN) | uint64_t(STATE_NODE);

class element : public node, public tool::weakable, public style_provider, public state_provider, public event_target {
  TOOL_CLASS_ID("html::element", node)

 public:
  explicit element(tag_id t);
  // Re-stamps an element's storage with a derived class in place (the
  // layout classes use it): every field is kept, except that theme_cache is
  // emptied, positioned_parent nulled and the optional word made undefined.
  element(tool::reclass_t, tag_id t);
  ~element() override;
  // An element made by new holds its weak proxy (tool::weakable) in the
  // same block, in front of it: the first weak link to it (its first
  // child's parent link) allocates nothing, and the block goes once both
  // the element and the proxy's last weak handle are gone. An element
  // made elsewhere (a member, the stack) gets its proxy on its first weak
  // link, as any weakable object does.
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // The shared "none" layout record every element starts with.
  static layout_data* null_layout_data();

  // --- lifetime (html_element.cpp) -----------------------------------------------------------
  void finalize() override;
  void release_context(void* reason) override;
  bool get_expando(script_context* ctx, script_value& out) override { return node::get_expando(ctx, out); }

  // --- style and state providers (html_element_style.cpp) ------------------------------------
  // The used style (used_style) and the effective state.
  // Final: the element's used style is what used_style_of reads at once. A
  // resolved record is answered without the call.
  style* get_style(view* v, document* d = nullptr) final {
    settle_positional_styles();
    style* s = c_style.ptr();
    if (s && s != null_style_made) return s;
    return used_style(v, d);
  }
  ui_state get_state() const override { return const_cast<element*>(this)->effective_state(); }
  void note_subscription(int32_t group, int32_t code) override;

  // --- identity and kinds (html_element.cpp) -------------------------------------------------
  int node_type() const override { return NODE_ELEMENT; }
  tool::string node_name() const override;
  // "Element(tag#id.class1.class2)".
  tool::string to_string() const override;
  node* find_by_uid(int32_t id) override;
  bool is_element() const override { return true; }
  bool is_br() const override { return tag.val() == tag::T_BR; }
  // BR, BUTTON, SELECT, HR, IMG, IFRAME, FRAME, PICTURE and ICON: content the
  // element draws itself, crossed whole by positions.
  bool is_replaced() const override;
  bool is_popup_capable() const override;
  // The tag followed by "#id" and ".class" when the element has them.
  tool::string describe() const;
  bool is_svg() const { return tag.val() == tag::T_SVG || is_svg_root() || is_svg_child(); }
  virtual bool is_svg_root() const { return false; }
  virtual bool is_svg_child() const { return false; }
  bool is_template() const { return tag.val() == tag::T_TEMPLATE; }
  // Some ancestor is an SVG element.
  bool is_inside_svg() const;
  virtual bool is_table() const { return false; }
  virtual bool is_table_body() const { return false; }
  virtual bool is_table_row() const { return false; }
  // The layout parent is a table row, or the tag is TD or TH.
  bool is_table_cell() const;
  // BODY whose parent is a document.
  bool is_body() const;
  virtual bool is_block_container() const { return false; }
  virtual bool is_text_block() const { return false; }
  // The element lays its content out in lines running across.
  virtual bool is_horizontal_flow() const { return false; }
  // "width", "height", "x" and "y".
  static bool is_geometry_attribute(symbol_v name);
  // Whether a change of the attribute affects the element's style, and
  // whether its descendants must be restyled too: the style sheets that
  // select on it say so, and a fixed list of presentational attributes.
  virtual bool classify_attribute_change(symbol_v name, bool& restyle_descendants);
  // Whether the attribute styles the element beside its sheets' rules
  // (bgcolor, align, ...); "class" and "id" style only through rules.
  static bool is_presentational_attribute(symbol_v name);
  // A behavior or, without one answering, every child insignificant.
  virtual bool query_behaviors();
  // Tells the element's behaviors and those it bubbles to that its
  // behavior set changed: a behavior event of code 146 from and to the
  // element, sent through the view (html_element_style_change.cpp).
  // Answers whether a handler took it; false without a view.
  bool notify_behaviors_changed(view* v);
  // The element that takes the focus in this one's place, as the first
  // behavior that answers decides (null: the element itself); false when
  // none answers.
  virtual bool ask_behaviors(tool::handle<element>& out);
  bool has_state(ui_state bits) const { return (state & bits) != 0; }
  // Changes state bits (with the exclusive pairs of ui_state_with and
  // ui_state_without) and marks the state as initialised, so that attach
  // keeps it.
  void set_state(ui_state bits);
  void clear_state(ui_state bits);

  // --- events (html_element_events.cpp) -----------------------------------------------------
  // The element's handlers, one per event group, called by the traversal:
  // each offers the event to the element's behaviors through the view's
  // operation of the group and adds the element's own default; true for
  // "handled".
  virtual bool on_exchange(view* v, event_exchange& evt);
  virtual bool on_gesture(view* v, event_gesture& evt);
  virtual bool on_behavior_event(view* v, event_behavior& evt);
  virtual bool on_command(view* v, event_command& evt);
  virtual bool on_scroll(view* v, event_scroll& evt);
  virtual bool on_focus(view* v, event_focus& evt);
  virtual bool on_key(view* v, event_key& evt);
  virtual bool on_mouse(view* v, event_mouse& evt);
  // The element an event climbs to from this one: the popup's owner for an
  // element shown as a popup, else the explicit event parent, else the
  // layout owner, else the parent.
  element* event_parent() const;
  // The wheel (bubbling, not handled): the behaviors first; then, unless
  // Ctrl is held, an element showing a scrollbar scrolls by its wheel step
  // per notch (the scroll manner's "wheel-step", 18% of its viewport by
  // default; a vertical wheel scrolls an element that scrolls only
  // horizontally). Animated (the vertical "wheel-animation", on by
  // default) the deltas in dips feed the element's scroll animator, or
  // start one; otherwise the element moves at once within its content,
  // telling itself with "scroll" events. False lets the wheel go on to the
  // ancestors; a popup keeps it.
  bool on_wheel(view* v, event_mouse& evt);
  // An animated scroll by a delta (dips; a velocity for the flings of
  // sources 2, 3 and 5): offered to the behaviors first (on_scroll_gesture,
  // unless `offer` is false: the caller offered it already), else a scroll
  // animation in inertia mode on each axis the delta moves. True when a
  // behavior took it or an axis moves.
  bool start_scroll_animation(view* v, gool::geom::point_t<float> delta, int source, bool offer = true);
  // The scroll position against the limits of the content: scroll_edge
  // flags of each edge it passes on an axis the element scrolls
  // (needs_v_scroll, needs_h_scroll); with `corrected`, the position held
  // within the limits. When a flag is set the behaviors are offered the
  // flags in list order (on_scroll_overflow, which may change them) until
  // one takes them; the flags as they are then.
  int check_scroll_limits(view* v, gool::geom::point_t<int>* corrected);

  // --- scroll commands and gestures (html_element_scroll.cpp) ------------------------------
  // The targets of the step and page commands on one axis, from the
  // current position P (current_scroll_x/y) and the viewport extent E. An
  // item-wise option (style::is_item_wise_step) snaps to the layout's rows
  // (vertical) or columns (horizontal): plus looks from the item at P + E
  // - 1 (page) or after the item at P (step) at up to two items, the first
  // starting after P and shorter than E giving its start, the last item
  // (shorter than E) its end; minus looks back from the item at P - E + 1
  // (page) or at P (step) for one starting before P and shorter than E. A
  // length option moves by its pixels against the viewport; none moves by
  // E (page) or E / 10 (step). The caller clamps.
  static void page_plus_x(view* v, element* e, int& out, int viewport, const tool::value& option);
  static void page_plus_y(view* v, element* e, int& out, int viewport, const tool::value& option);
  static void step_plus_x(view* v, element* e, int& out, int viewport, const tool::value& option);
  static void step_plus_y(view* v, element* e, int& out, int viewport, const tool::value& option);
  static void page_minus_x(view* v, element* e, int& out, int viewport, const tool::value& option);
  static void page_minus_y(view* v, element* e, int& out, int viewport, const tool::value& option);
  static void step_minus_x(view* v, element* e, int& out, int viewport, const tool::value& option);
  static void step_minus_y(view* v, element* e, int& out, int viewport, const tool::value& option);
  // The running scroll animation's target on the axis, else the position.
  static int current_scroll_x(element* e);
  static int current_scroll_y(element* e);
  // Brings an overscrolled element back by a bounce-back animation on each
  // axis past its range, unless the vertical "wheel-animation" is off or a
  // scroll animation runs; true when one started.
  bool settle_overscroll(view* v);
  // A pan or wheel gesture: the behaviors first (on_scroll_gesture), else
  // each non-zero delta feeds the element's scroll animation on its axis
  // (scroll_by_animation). True when a behavior took it.
  bool scroll_by_gesture(view* v, float dx, float dy, int flags);
  // Loads the context menu the style names by URL (relative to the
  // document), synchronously through the view, parses it and makes its
  // first element the event's element; false without a document or when
  // nothing usable arrived.
  bool load_context_menu(view* v, const tool::string& url, event_behavior& evt);
  // Loads popup content the style names by URL (relative to the document;
  // the view's trust rules hold) synchronously for the element, and shows
  // the first element of it, marked synthetic, as an out-of-flow root of
  // the document (the view's open popups dismissed first); the popup is
  // also the request record's target. Null, nothing changed, without a
  // document (no request is made) or when the load fails, brings nothing
  // or holds no element.
  tool::handle<element> load_popup(view* v, const tool::string& url, event_behavior& rq);
  // Whether a point of the element's box lies on one of its own
  // scrollbars (the overlay indicator included).
  bool is_over_scrollbar(view* v, gool::geom::point_t<int> at);
  // The element's own horizontal (vertical) scrollbar, null when it has
  // none or an external one takes its place.
  scrollbar* h_scrollbar() const;
  scrollbar* v_scrollbar() const;
  // "aria-live": 2 "assertive", 1 "polite", 0 otherwise.
  int get_accessible_live_setting() const;
  // Whether a wheel event is the element's to take: the focus is on it or
  // inside it, or else no layout ancestor shows a vertical scrollbar.
  bool owns_wheel(view* v) const;
  // Makes a connected element the element's explicit event parent; false
  // (nothing changed) for a null or unconnected node, or one that is no
  // element.
  bool set_event_parent(node* n);
  // A point of the view in the element's own coordinates, as painting
  // places the element (pos_in_document); events reach elements there.
  gool::geom::point_t<int> event_point_in(view* v, gool::geom::point_t<int> at) { return at - pos_in_document(v); }
  // A posted request addressed to the element alone: code 2 focuses it.
  virtual bool on_request(view* v, event_behavior& evt);
  // One of the element's timers fired (html_view_timers.cpp); true keeps
  // it armed.
  virtual bool on_timer(view* v, timer_def& td);
  // Whether the element can take the focus.
  virtual bool is_focusable(view* v) const;

  // --- restyling and measuring (html_element_measure.cpp) ---------------------------------
  // What the update queue asks of an element. An element without a layout
  // class has nothing measured and answers as the base does; the layout
  // classes keep their measurements and answer for themselves.
  // Redraws and restyles the element now through its view.
  void restyle(view* v);
  // With a view: redraw and restyle; without one: drop the resolved styles.
  virtual void refresh(view* v);
  // Drops the element's resolved styles so that they are resolved afresh.
  virtual void re_resolve_style(view* v);
  // Resolves the styles of the element and of the children not yet styled.
  virtual void resolve_style_tree(view* v) {}
  // Makes sure the element has its layout object; answers its flow code (0
  // at once while the layout is being created). Inline while the layout is
  // set up and valid, which is nearly every call.
  int ensure_layout(view* v) {
    if (flags.bits & (EF_LAYOUT_FROZEN | EF_CREATING_LAYOUT)) return 0;
    get_style(v);
    if (has_layout() && ldata->valid && (flags.bits & EF_LAYOUT_SET_UP)) return layout_type();
    return make_layout_object(v);
  }
  // The rest of ensure_layout: the layout made anew.
  int make_layout_object(view* v);
  // The element's measurement is stale: its intrinsic sizes go, so the
  // next layout pass over it measures it again instead of keeping what it
  // measured before (invalidate_intrinsics). An element whose layout holds
  // floats also readies them for that pass. Nothing for an element without
  // a resolved style or a layout record.
  virtual void invalidate_measure(view* v);
  // Lays the element out again where it stands.
  // Builds the layout again at the current size; asks for the parent's
  // re-measurement (an update of kind 4) when the outer size may change.
  // True when the intrinsic sizes changed (through remeasure).
  virtual bool relayout_in_place(view* v);
  // Makes an element usable that was never given a size, or whose layout
  // was invalidated (html_element_measure.cpp): a popup is laid out where
  // it stands; an element inside a never-measured container has the
  // container measured first and then takes its preferred size; an element
  // with a size re-lays its document (and then itself, if still needed).
  // True when it laid out something, false when the element was valid.
  virtual bool ensure_measured(view* v);
  // Forgets the measured sizes, the layout and the resolved styles; `full`
  // resets whatever the element's layout keeps besides.
  virtual void reset_measurement(view* v, bool full);
  // Drops the cached line and box records of the layout and redraws.
  virtual void reset_layout_cache(view* v);
  // Whether the element's size does not depend on its content: a popup, or
  // a style that takes it out of the flow with both vertical offsets, or
  // gives it a definite width and height outside inline display.
  virtual bool is_layout_boundary(view* v) const;
  // The element whose layout holds this element's box: the document for an
  // element without a layout class.
  virtual element* containing_layout(view* v);
  // The nearest of the element and its ancestors that is a laid-out block
  // container (a valid layout of a non-empty size), a popup, or has no
  // parent. An SVG document is its own.
  virtual element* enclosing_block() const;

  // --- structural defaults (html_element_defaults.cpp) ---------------------------------------
  // The element's document (a document answers the one that hosts it).
  virtual document* containing_document() const { return get_document(); }
  // "tag#id.class" as diagnostics name an element.
  tool::string debug_name() const;
  // Position relative; a popup element (it has a parent and shows as a
  // popup).
  bool is_relative(view* v) const;
  bool is_popup_element(view* v) const { return parent_element() && state.is_popup(); }
  // Out of the flow (position absolute or fixed) with both left and top, or
  // both right and bottom, set to lengths other than auto.
  bool has_position_offsets(view* v) const;
  // The vertical box lengths of the element's style for the view
  // (style::vertical_extent).
  int vertical_extent(view* v) const;
  // --- containing blocks (html_containing_blocks.cpp) ------------------------------------------
  // The formatting root the element flows in: the nearest layout ancestor
  // (owner, else parent) that is_formatting_root, else the document. The
  // one search of its kind; find_bfc_root starts it at the element itself.
  element* formatting_root(view* v);
  // The element's containing block: null without a parent; popup_root for
  // a popup; the document for a fixed element; the nearest positioned
  // ancestor of an absolute one; the nearest SVG viewport inside SVG; formatting_root
  // for a float; else the nearest layout ancestor that is neither an
  // inline inside a text block nor a table row.
  element* containing_block(view* v);
  // The element whose layout places this one: the view's root document for
  // a popup, the document for a fixed element, get_positioned_parent for
  // another positioned one, formatting_root for a float, else the layout
  // parent, or the row's own layout parent when that is a table row.
  element* placing_parent(view* v);
  // The root document of the element's view, else the element's document.
  element* popup_root() const;
  // The ::marker and ::shade pseudo-elements, or null.
  element* marker_element() const;
  element* shade_element() const;
  // Lays a ::marker or ::shade box of this element out in the element's
  // padding box and aligns it there by its own content alignments (start,
  // centre or end across; top, middle or bottom down, top when unset), its
  // margins inside the box; its position is in this element's own space
  // (the padding box's corner plus the box's place in it). A positioned box
  // joins its positioned parent's layers, which are made again. A box that
  // is not attached to an element is left as it is.
  void place_pseudo(view* v, element* pseudo);
  // The table of a table row (asked through the parents); the first of the
  // element and its ancestors that is a table cell.
  virtual element* find_table() const;
  element* find_table_cell() const;
  // The first of the element and its ancestors whose tag is TABLE, or null;
  // the tags alone decide, not the layout classes.
  element* nearest_table() const;
  // Takes the child out of the child list without telling anyone (the
  // following children are renumbered); its index becomes -1, its parent
  // and owner links stay (detach decides what they become). The child must
  // be this element's; the caller holds it, as the list may have held the
  // last reference.
  node* unlink_child(node* child);
  // Puts the new node where the old child was (the old child removed with
  // every notification); the insertion's answer.
  bool replace_child(node* child, node* n, view* v);
  // The style resolved anew (a pinned style is kept).
  style* get_current_style(view* v);
  // Scrolls both ways; the vertical answer.
  bool set_scroll_pos(view* v, gool::geom::point_t<int> pos, bool h_flag, bool v_flag);
  // The row and column of the layout grid (the row model's cells, row by
  // row) that hold the item; false when none does. An element without
  // rows asks no cell.
  bool find_item_cell(const element* item, int& row, int& column) const;
  // A query that no element answers: 0.
  using node::query_a;
  virtual int query_a(view* v, int what, intptr_t param) { return 0; }
  // A block container's outline rectangle; any other element's pieces of
  // text (node::box_rect).
  gool::geom::rect_t<int> box_rect(view* v) const override;
  // A block container: its outline rectangle, in view coordinates.
  gool::geom::rect_t<int> content_box(view* v) const override;
  // The element's scroll geometry changed along one axis; the table
  // layouts react.
  virtual void h_scroll_changed(view* v) {}
  virtual void v_scroll_changed(view* v) {}
  // The element's parent is a text block.
  bool in_text_block() const;
  // Scrolls the element's content to a position (html_element_scrollbars.cpp):
  // at once when the element is measured both ways and no pending update
  // of the view's queue covers it, else as a scroll request of the queue
  // (one per element, the last point, options and smoothness win), run at
  // the queue's next flush. `smooth` non-zero animates. False without a
  // view.
  virtual bool scroll_to(view* v, gool::geom::point_t<int> pos, uint32_t options, uint8_t smooth);
  // Scrolls now: the first behavior that takes the request
  // (ctl::handle_scroll_to), else the view (view::scroll_element_to).
  void scroll_to_now(view* v, gool::geom::point_t<int> pos, uint32_t options, bool smooth);

  // --- state changes with their effects (html_element_states.cpp) -------------------------
  // Sets states: nothing when any of them is set already (true). Otherwise
  // keeps the pairs, makes "current" exclusive among the siblings (posting
  // "current-state-change"), moves the focus out of an element being
  // disabled, restyles from the layout container when a selector tests a
  // changed state, and tells the subtree of a disabled or read-only change.
  // False when the element has no document (the bits are set all the same).
  bool set_state(view* v, ui_state bits);
  // Clears states, keeping "owns-focus" on the root of an active window and
  // "owns-popup" while a popup is anchored at the element; clearing "popup"
  // closes the element's popup. False without a document.
  bool clear_state(view* v, ui_state bits);
  // The engine interface's state change: "focus" becomes a focus request,
  // and a change of "current" or "checked" is first offered to the
  // behaviors of the element and its ancestors.
  bool request_set_state(ui_state bits, view* v);
  bool request_clear_state(ui_state bits, view* v);
  // The focus arrived (by the keyboard: "tab-focus" too) or left.
  bool focus_gained(view* v, bool by_keyboard);
  bool focus_lost(view* v);
  // Tell the element and every descendant, each directly, that the disabled
  // (read-only) state changed: "disabled-state-change" later from a posted
  // task, "readonly-state-change" at once.
  virtual void on_disabled_changed(view* v, bool disabled);
  virtual void on_readonly_changed(view* v, bool readonly);
  // The style's "-disabled" custom property holds a value other than false.
  bool is_style_disabled() const;
  // The nearest ancestor, starting at the owner or parent (`by_owner`) or at
  // the parent, that is a block container or a table row, or has no
  // parent; null without an owner or parent.
  element* layout_container(bool by_owner) const;
  // The container whose restyle covers a state change of this element: the
  // layout container, or its parent when the element's style depends on its
  // siblings.
  element* state_restyle_container() const;

  // --- content (html_element.cpp) ------------------------------------------------------------
  tool::ustring get_text() const override;
  // The children give way to one text node: with a view as an edit the
  // view hears of; without one at once, nothing told and nothing queued.
  void set_text(tool::slice<char16_t> text, view* v) override;
  // The subtree's text, without recursion: a BR is a carriage return and a
  // line feed, an element with an "alt" attribute (even an empty one) that
  // value, comments nothing. An element that is one unit to the caret
  // (an image, a SELECT) gives its "value" attribute instead of its
  // children's text unless `all`, or unless it holds only text (a BUTTON's
  // label).
  void append_text(tool::array<char16_t>& out, bool all) const override;
  // Appends the text the element shows in the view: its subtree's text as
  // shown (a text block: its ::before, its flow, its ::after).
  virtual void collect_text(view* v, tool::array<char16_t>& out);
  // The element shows some text in the view.
  virtual bool has_text(view* v);
  // Offers the element's ::before, its children and its ::after, in that
  // order, to the visitor; true as soon as the visitor answers true (a text
  // block goes on with the nodes of its flow).
  virtual bool visit_nodes(node_visitor& vis);
  bool has_children() const override { return children.size() > 0; }
  void get_children(tool::slice<tool::handle<node>>& out) const override { out = children; }
  bool contains(const node* n) const override;
  node* first_child() const override;
  node* last_child() const override;

  // --- children and their numbering (html_element.cpp) ---------------------------------------
  // Makes every element child's element_index current (nothing when they
  // are, or for a synthetic element); indexes follow from the slots at
  // every moment.
  void number_children() const;
  // Rewrites both numbers of every child from zero (the bases too),
  // whatever the flag says.
  void renumber_children();
  // The element's place among its parent's element children as last
  // numbered (number_children on the parent makes it current).
  int32_t numbered_element_index() const;
  element* first_element_child() const;
  element* last_element_child() const;
  element* next_element_sibling() const;
  element* prev_element_sibling() const;
  // The first and last child that is not insignificant.
  node* first_significant_child() const;
  node* last_significant_child() const;

  // --- search and layout children (html_element_search.cpp) ------------------------------
  // The element child after (before) el, which must be a child of this
  // element; null past the ends or for a child without a place.
  element* next_element_child(const element* el) const;
  element* prev_element_child(const element* el) const;
  // The child laid out before `child`: its previous element sibling here;
  // a table row answers from its table.
  virtual element* preceding_child(const element* child) const { return prev_element_child(child); }
  // The number of element children.
  int element_count() const;
  // The element child whose element index is n, or null.
  element* child_element(int n) const;
  // Depth-first in document order, over a copy of the child list: the
  // first element (this one only with include_self) whose "id" equals the
  // text exactly, or whose tag is t; skip_documents keeps the search out
  // of nested documents.
  element* find_by_id(tool::slice<char16_t> id, bool include_self, bool skip_documents) const;
  element* find_descendant_by_tag(int t, bool include_self, bool skip_documents) const;
  // The nearest element carrying the value as its "for" ("id", then with
  // also_name "name"): this element, then the subtrees of its element
  // children other than `from`, then the same at the parent with this
  // element as `from`. From = this element searches the subtree alone.
  element* find_nearest_by_for(tool::slice<char16_t> value, const element* from);
  element* find_nearest_by_id(tool::slice<char16_t> value, const element* from, bool also_name);
  // The children that take part in layout, in layout order. An element
  // without a layout list of its own answers its element children; the
  // layout classes answer their layout lists.
  virtual void collect_layout_children(tool::array<tool::handle<element>>& out) const;
  virtual int layout_child_count() const { return element_count(); }
  virtual element* layout_child_at(int n) const { return child_element(n); }
  // The layout child after (before) the child c, as this element lays its
  // children out; null at the ends.
  virtual element* layout_neighbour(const element* c, bool next) const;
  // The layout children with the generated pseudo-elements: ::marker and
  // ::before first, ::after and ::shade last, when they exist.
  void collect_children_with_pseudo(tool::array<tool::handle<element>>& out) const;
  // One slice of a spell-check walk: how many more text blocks it may
  // check, how many more elements it may offer the check to (a walk over
  // blocks already checked spends only these), the element it starts at
  // (null: the first; one that is no longer below the walk's root is
  // ignored) and the one it stopped before when either ran out (null: the
  // walk reached the end).
  struct spell_walk {
    int budget = 0;
    int visits = INT_MAX;
    tool::handle<element> resume;
    tool::handle<element> stopped_at;
  };
  // Offers a spell check with the checker of the editor's language to each
  // of collect_children_with_pseudo in order, from the one that holds the
  // walk's resume element, each offer taking one of the visits; text
  // blocks then check their own text once per layout, each taking one of
  // the budget, and mark each misspelled word "misspell"
  // (html_text_spellcheck.cpp). Costs the elements offered plus, on the
  // way to the resume element, the ancestors' places among their siblings
  // (constant in a block's own list, the children's count elsewhere).
  virtual void spellcheck(view* v, tool::spell_checker* checker, spell_walk& walk);
  // spellcheck's offer to the layout children, in collect_layout_children's
  // order, from `from` (null: the first). Answers false, offering nothing,
  // when `from` is not one of them. This one offers to a copy of the list;
  // a layout class that keeps a list of its own reads it in place, from the
  // child's own place in it, since copying a list of 10^5 paragraphs for
  // every slice of a walk costs more than the slice's checks.
  virtual bool spellcheck_layout_children(view* v, tool::spell_checker* checker, spell_walk& walk, const element* from);
  element* first_layout_child() const;
  element* last_layout_child() const;
  // The neighbours in the layout parent's layout order; null without one.
  element* next_layout_sibling() const;
  element* prev_layout_sibling() const;
  // The element whose layout holds this one: null when it is not attached;
  // the anchor of the popup window that shows a popup element; else the
  // parent. find_walk_parent (accessibility walks) falls back on the owner
  // or parent instead.
  element* find_layout_parent(view* v) const;
  element* find_walk_parent(view* v) const;
  // Whether `other` is met walking up from this element (include_self) or
  // from its layout parent, on through find_layout_parent; a loop, so a
  // chain of any depth costs no stack.
  bool is_layout_descendant_of(view* v, const element* other, bool include_self) const;
  // IMG, ICON, PICTURE, BUTTON, SELECT, FRAME, BR, HR and IFRAME; inside
  // content-editable content also an inline block or inline table, or an
  // element whose first behavior says it is atomic.
  bool is_caret_atomic() override;

  // --- selector predicates (html_element_selectors.cpp) --------------------------------------
  // Counted over the element children, tags compared as symbols.
  // Exactly one child has the tag.
  bool has_one_child_of_type(int t) const;
  // At least one child has the tag.
  bool has_children_of_type(int t) const;
  // The element has a parent and no element sibling before it (after it; on
  // either side) has its tag.
  bool is_first_of_type() const;
  bool is_last_of_type() const;
  bool is_only_of_type() const;
  // The tag is one of the pseudo-element tags ("::before", "::after",
  // "::marker", "::shade").
  bool is_pseudo_element() const { return pseudo_kind() != PSEUDO_NONE; }
  // The tag's pseudo-element kind; PSEUDO_NONE for any other tag.
  pseudo_element_kind pseudo_kind() const;

  // --- style variables (html_element_vars.cpp) -----------------------------------------------
  // A style variable as the element sees it, the first that has it: the
  // behaviors in chain order, the element's own variables, the style given
  // (the record being computed, or null), the element's current style, then
  // the layout parent and its ancestors (get_inherited_var). False, `out`
  // unchanged, when none has it.
  virtual bool get_var(element_context& ctx, gool::symbol name, tool::value& out, const style* s);
  // The ancestor step for e: its behaviors, its own variables and the
  // variables of its style resolved for the context's view, then up.
  static bool get_inherited_var(element_context& ctx, element* e, gool::symbol name, tool::value& out);
  // Sets one of the element's own variables; false when it already held
  // that value. A colour (or `restyle_only`) needs only a restyle of the
  // element; any other value may change sizes, so the subtree's layout is
  // dropped and the element re-measured.
  bool set_style_variable(view* v, gool::symbol name, const tool::value& value, bool restyle_only);
  // Sets every entry; true when any changed. Colours alone restyle, any
  // other changed value drops the subtree's layout.
  bool set_style_variables(view* v, const named_value_map& values);

  // --- tree editing (html_element_tree_edits.cpp; cloning in html_element.cpp) ---------------
  // Adds a node at the end (a fragment's children in its place). A node
  // that is this element or one of its ancestors is refused with a report,
  // the tree unchanged; answers whether the tree changed.
  virtual bool append_child(node* n, view* v);
  // Adds a node made and never placed at the end, as append_child without
  // a view would, without the checks and the work such a node cannot need:
  // it has no parent, no owner, no place, no children, no style and no
  // layout, and is no fragment, so nothing is taken out, unpacked, looped,
  // caught up or reset (a tree builder's nodes). Any other node goes
  // through append_child. The caller tells the view, as a builder does
  // once for the whole tree.
  void append_new(node* n);
  // Whether the element is as append_new needs: no children, style,
  // layout, behaviors or rare fields, and no fragment.
  bool is_blank_new() const;
  virtual bool append_children(tool::slice<tool::handle<node>> nodes, view* v);
  // Inserts a node, or a list, at an index (clamped into the list); the
  // same unpacking and refusal as append_child.
  virtual bool insert_child(int32_t at, node* n, view* v);
  virtual bool insert_children(int32_t at, tool::slice<tool::handle<node>> nodes, view* v);
  // Inserts a node just before (after) `ref`, a child of this element, as
  // insert_child at ref's index would, but found from ref's slot: the
  // list's holes stay open and the nodes moved are the fewest
  // (child_list::put_before), so that putting a row first, last or before
  // another row costs the same at any length of the list.
  bool insert_child_beside(node* ref, bool after, node* n, view* v);
  // Takes every child out (each detached, keeping its document).
  virtual void remove_children(view* v);
  // Takes the children [from, min(to, count)) out for good: each loses its
  // parent link and index, an element its view context first (with a
  // view). Nothing happens for a start outside the list or an empty range.
  // With a view the parent is queued for relayout once for the range.
  void remove_children(int32_t from, int32_t to, view* v);
  // The view context of the subtree is let go of, once (attaching clears
  // the mark): the view hears of the release before and after, animations,
  // behaviors, layout data and the attached resources go, the element
  // leaves the view (element_leaves_view), and its styles become the shared
  // null style. The script object and its listeners stay for a script that
  // inserts the element again (the script context's release_context lets
  // go of them). Children and pseudo-elements follow, without recursion.
  // Nothing happens without a view.
  void release_view_context(view* v);
  // The element's text for scripts: the first behavior that answers
  // get_text, else a single text child's characters, else the subtree's
  // text (every element descended into).
  tool::ustring get_text_value(view* v);
  // Replaces the children by one text node (empty text too); the old
  // children are unlinked (parent cleared, index -1) and, with a view,
  // released.
  void set_text_content(view* v, tool::slice<char16_t> text);
  // The script's text and markup writes: the first behavior that takes the
  // text (markup) ends it; otherwise the element's area is refreshed and
  // set_text_content follows (the markup is parsed into the element
  // against the document's URL).
  void assign_text(view* v, tool::slice<char16_t> text);
  bool assign_html(view* v, tool::slice<unsigned char> bytes);
  // Asks a child to detach itself, with every notification.
  virtual void remove_child(node* child, bool clear_link, view* v);
  void attach(element* p, int32_t at) override;
  void remove_from(element* p) override;
  void drop_owner() override;
  tool::handle<node> clone() const override;
  // Splits at a child position: when the element has a parent and either
  // `force` is set or 0 < at < the number of children, a new element of
  // its tag (a P for an element the engine made, except for a TEXT inside
  // PLAINTEXT or TERMINAL) takes a copy of the attributes without "id" and
  // the children from `at` on, the element drops its layout and the new
  // one is inserted after it. Answers the new element, else null
  // (html_split_merge.cpp).
  tool::handle<node> split_at(view* v, int32_t at, bool force) override;
  // Joins the next sibling, which must be an element of the same tag: the
  // sibling leaves the tree and its children are appended here. Answers
  // the former number of children; refuse_merge for another sibling.
  int merge_with_next(view* v) override;
  // A new element of the same tag, with the attributes when asked and with
  // copies of the children when deep; every copy keeps only the state bits
  // of ui_state::clone_mask (checked goes, disabled stays) and whether it is
  // synthetic, and keeps that state when attached.
  virtual tool::handle<element> clone_element(bool with_attributes, bool deep) const;
  element* layout_element() override { return this; }
  element* nearest_element() override { return this; }

  // --- inherited attributes (html_element.cpp) -----------------------------------------------
  // "lang" and "theme": the element's own attribute, else its popup owner's
  // or its layout parent's value; cached.
  tool::ustring get_lang() override;
  tool::ustring get_theme() override;

  // --- positions (html_positions.cpp, html_element.cpp) --------------------------------------
  bookmark first_position() const override;
  bookmark last_position() const override;
  bool is_start_position(const bookmark& bm) const override;
  bool is_end_position(const bookmark& bm) const override;
  void clamp_position(bookmark& bm) const override;
  // Forward: enters child i at its first position from (i, before), comes
  // back to (i, after), goes on to (i + 1, before), and after the last
  // child leaves to after the element (a fragment: to before the node that
  // follows it, or nowhere). A disabled element, or a replaced one that is
  // content-editable, is crossed whole. Backward mirrors it.
  bool advance_position(bookmark& bm, char16_t& out) const override;
  bool retreat_position(bookmark& bm, char16_t& out) const override;
  // Left and right follow the text direction; forward and backward step.
  bool move_position(view* v, bookmark& bm, int direction, tool::array<char16_t>* out_text) override;
  // The first or last position of a replaced element.
  bool is_boundary_position(view* v, const bookmark& bm) const override;
  bool is_edge_position(view* v, const bookmark& bm) const override { return is_boundary_position(v, bm); }
  // The first (last) caret stop: the plain first (last) position of a
  // replaced element, else the first edge stop navigate reaches forward
  // (backward) from it.
  bookmark start_position(view* v) const override;
  bookmark end_position(view* v) const override;
  // A caret stands at the first or last position of a caret-atomic
  // element; at the edges of others by their neighbours: never beside a
  // text block that follows (precedes) them or non-blank text, never in a
  // generated box of a line break, a line break's edge unless real text
  // touches it, a block box's edges by is_block_boundary_caret.
  bool is_caret_position(view* v, const bookmark& bm) const override;
  bool is_caret_stop_boundary(view* v, const bookmark& bm) const override;
  // The first (last) caret position: repeated forward (backward) caret
  // moves from the first (last) position until one lands on a caret
  // position, that position itself when a move fails; a caret-atomic
  // element answers the position unmoved. The starting position is never
  // tested.
  bookmark first_caret_position(view* v) const override;
  bookmark last_caret_position(view* v) const override;
  // The first (last) caret position met walking the element's range from
  // its start (end) that lies inside it; its first (last) position when
  // none does.
  bookmark first_caret_position_inside(view* v) const;
  bookmark last_caret_position_inside(view* v) const;
  // Whether a block box's edge takes a caret: an atomic inline always, a
  // paragraph-like element (P, TEXT, BLOCKQUOTE, DD, DT, LI) or one beside
  // a paragraph-like sibling on that side never, a list, table or figure
  // at its start or, at its end, when no element follows it.
  bool is_block_boundary_caret(view* v, bool at_end) const;
  // Moves a caret inside the element by a navigation code (navigation_code,
  // html_navigate.cpp); `at` is the caret's point, for line moves. False,
  // the bookmark unchanged, when there is nowhere to go.
  virtual bool navigate(view* v, bookmark& bm, int code, gool::geom::point_t<int> at);
  // The editors' caret step: navigate by a code with the element's layout
  // brought up to date first (with a view); a move that fails or lands
  // outside the element puts `bm` back and answers false.
  bool navigate_inside(view* v, bookmark& bm, int code);
  // Whether a position in the element's text is a caret stop; the text
  // block layout answers it.
  virtual bool is_caret_stop(view* v, const bookmark& bm) { return false; }

  // --- what layout and styles answer (html_positions.cpp, html_display_classification.cpp) ---
  // Until the style and layout services give an element a computed display,
  // its tag's layout type stands for it: a block-level element is a block,
  // table, row group, row or cell; an atomic inline one an inline block.
  virtual bool is_block_level(view* v) const;
  bool is_atomic_inline(view* v) const override;
  // Collapsed (display: none) now.
  virtual bool is_collapsed_now() const { return false; }
  // Right-to-left text: the nearest "dir" attribute up the tree says "rtl".
  virtual bool is_rtl(view* v) const;
  // The used style for the view is visible (visibility 0), or the element is
  // shown as a popup whatever its style says (html_display_classification.cpp).
  bool is_visible_in(view* v) const;
  // The used style folds white space: its "white-space" is normal or not
  // set (html_display_classification.cpp).
  bool collapses_white_space(view* v) const;
  // The "disabled" state, or a control of an editing kind inside
  // content-editable content.
  bool is_disabled_effective() const;
  // The control type: the chain's (behaviors_control_type) when it has one;
  // else 33 for a popup whose "role" is exactly "tooltip", 34 for an INPUT
  // or WIDGET whose "type" is exactly "hidden", 0 for anything else.
  virtual int get_control_type() const;
  // Makes the layout current for the view before positions are asked.
  virtual void prepare_drawing(view* v) {}
  // The position at a point of the element's coordinates (`exact`: only
  // where there is content); empty without a layout.
  virtual bookmark position_at(view* v, gool::geom::point_t<int> at, bool exact) { return bookmark(); }
  // The caret rectangle of a position, in the element's coordinates; empty
  // without a layout.
  virtual gool::geom::rect_t<int> caret_rect(view* v, const bookmark& bm) { return gool::geom::rect_t<int>(); }
  // The bar an editor draws as the caret of a position (one pixel wide, at
  // the caret's leading edge), in the element's coordinates; empty without
  // a layout.
  virtual gool::geom::rect_t<int> caret_bar_rect(view* v, const bookmark& bm) { return gool::geom::rect_t<int>(); }
  // The element's origin in its document, its scroll offset, and the height
  // of its content.
  // The origin is where the element lies in its view, its ancestors'
  // scrolling included (mouse positions reach the element relative to it).
  virtual gool::geom::point_t<int> pos_in_document(view* v) { return view_position(v); }
  virtual gool::geom::point_t<int> scroll_offset() const { return gool::geom::point_t<int>(); }
  virtual int content_height(view* v) { return 0; }

  // --- events travelling through the view (html_element_events.cpp) --------------------------
  // Offers a method call to the behaviors subscribed to method calls; the
  // first that answers ends the walk.
  virtual bool handle_method_call(view* v, method_params& params);
  bool is_popup_root() const { return (flags.bits & EF_POPUP_ROOT) != 0; }

  // --- resources (html_document_resources.cpp) -----------------------------------------------
  // Data for a request arrived (html_element_hooks.cpp): the view offers
  // them to the element's behaviors subscribed to data; markup data (type
  // 0) that nobody has taken yet are marked taken and become the
  // element's content; then the parent hears of them, up to the root.
  // Always false.
  virtual bool on_data_arrived(view* v, request* rq);
  // A request is about to be made: the parent is asked first (so the root
  // before anyone), then the view offers it to the element's behaviors
  // subscribed to data; the answer is whether one of those took it over
  // (the parents' answers are not used).
  bool on_data_request(view* v, request* rq);
  // An image the element may show has arrived (its cache record): an
  // element whose background or foreground image has that URL is
  // repainted, then the behaviors hear of the URL, in chain order, as of
  // an image request that arrived (html_element_content.cpp).
  virtual void load_content(view* v, const image_ref& ref);
  // An attribute was set (changed) or removed through an edit: true when
  // the element took the change over itself. The base takes none.
  // The element leaves its view: what it holds for the view goes (an image
  // element returns its cache record). Nothing in the base.
  virtual void on_leave_view(view* v) {}
  virtual bool on_attr_changed(view* v, symbol_v name) { return false; }
  virtual bool on_attr_removed(view* v, symbol_v name) { return false; }
  // The element's own value, apart from its behaviors' (an image element
  // overrides it with its picture): true when it answered or took the value
  // (html_element_attr_state.cpp). The base answers the "value" attribute
  // typed by "as" ("integer", "float", "numeric"; the text otherwise or
  // when it is no such number), else the "key" attribute, else (unless
  // no_text) the text content. It takes a value into the "value" attribute
  // of INPUT and OPTION, else (unless no_text) as the element's only text.
  virtual bool get_value(view* v, tool::value& out, bool no_text);
  virtual bool set_value(view* v, const tool::value& val, bool no_text);
  // The "value" attribute typed by "as": "string" the text, "integer",
  // "float" and "numeric" as get_value reads them; without "as" (or with
  // "auto") "true" and "false" are booleans, "null" is null, then an
  // integer, then a number, then a length with a unit, else the text.
  // False without the attribute.
  bool get_typed_value_attr(tool::value& out) const;

  // --- style resolution (html_element_style.cpp) ------------------------------------------
  // An element holds four styles: c_style, the used style layout and
  // drawing read (cascaded_style, or a private animated copy of it);
  // cascaded_style, the cascade's result, usually pooled and shared;
  // prev_style, the cascaded style at the last change reaction; and
  // shown_style, the first style and every later collapsed one. Each holds
  // null_style(), never null, while there is none. Resolution is lazy and
  // invalidation drops c_style and cascaded_style back to null_style().
  //
  // The used style: resolved (with the change reaction) when it is not
  // yet and the element's context is live; the null style when it cannot
  // be (no document, or released).
  style* used_style(view* v, document* d = nullptr);
  // The same through the element's own document and that document's view.
  style* ensure_style();
  // Through the given view and document (null: the element's own), without
  // sharing a sibling's style.
  style* ensure_style_for(view* v, document* d);
  // The style of the owner or parent, else the view's root style, else the
  // null style.
  style* get_parent_style(view* v);
  // The style of the parent element whose values an "inherit" of the
  // rectangle part takes, when anonymous table boxes stand between it and
  // this element in the layout (they pass on the inherited parts alone);
  // null when the layout parent is no anonymous box.
  style* get_rect_parent_style(view* v);
  // The stored state with what the tree, the attributes and the window
  // add: animating, empty, the parent's disabled and read-only (cached
  // until EF_INHERITED_STATE_VALID is cleared), focusable, window-root and
  // blur-behind, root, has-child, has-children and node. Every other bit
  // is the stored one (see effective_state_bits).
  ui_state effective_state();
  // Resolves c_style and cascaded_style: the parent first, then a
  // sibling's style when one may be shared (unless no_share), else the
  // cascade. Answers cascaded_style. A change against prev_style runs
  // apply_style_change when `notify` is set.
  virtual style* resolve_style(view* v, document* d, bool notify, bool no_share);
  // Recomputes the style now and asks the view to restyle every visible
  // child with its subtree.
  void recompute_style(view* v);
  // Resolves the element and every element child not yet resolved, down.
  void ensure_subtree_styles(view* v);
  // The cascade: fills `list` with the property bags that apply, in order
  // (parent, intrinsic, presentational attributes, master, style set
  // before, document, named set, style set after, runtime style map), and
  // answers the parent style.
  virtual tool::handle<style> collect_style_rules(view* v, document* d, applied_style_list& list);
  // What an inspector shows of the cascade: the records of the property
  // bags that apply to the element for the view, in cascade order, as an
  // array of style_prop_bag::to_value maps (the inherited parent style is
  // no such bag and is left out). True.
  bool applied_style_rules(view* v, tool::value& out);
  // The element's computed style for the view as a map of CSS property name
  // to value (style::to_value); an element without a style gives an empty
  // map. True.
  bool used_style_properties(view* v, tool::value& out);
  // Runs the cascade and stores cascaded_style and c_style.
  virtual void compute_style(view* v, document* d);
  // The pooled style the element would get with extra state bits; the
  // element's own styles stay.
  tool::handle<style> compute_style_for_state(view* v, ui_state extra);
  // The style of the element's text that carries the marks: the cascade
  // once more with the rules of those marks ("::mark(name)") applied last;
  // null without a document. Kept per element, used style and set, so a
  // layout of many equally marked runs resolves each set once.
  tool::handle<style> compute_style_for_marks(view* v, const mark_set& marks);
  // The descriptions of the rules the element's cascade gathers now, in
  // cascade order (each bag's to_value: the tag's and the presentational
  // lists, the matched rules, the runtime style map), the parent's style
  // left out; an empty array without a document.
  tool::value matched_rules(view* v);
  // Applies the runtime style map over the current style in a record of
  // the element's own (a private copy of the current style made the first
  // time), and makes that the used style: with `apply_changes` the view is
  // asked for the update the change needs (style::change_kind of the old
  // and new used style). Answers the used style; the current one when the
  // element has no document.
  style* compute_used_style(view* v, bool apply_changes);
  // The corrections style sheets cannot express: per-tag displays, flows
  // and overflows, logical side mapping, collapsed border spacing, auto
  // side margins.
  virtual void adjust_style(view* v, document* d, style* s);
  // The element's presentational attributes (html_attribute_styles.cpp) as
  // a new property list, applied with the weight of presentational
  // attributes: after the intrinsic style, before every sheet. Null when no
  // rule of the element's tag declared anything; an SVG element always
  // gets a list, empty or not. Called again for every cascade, never
  // cached. Side effects: "dir" sets the ltr or rtl state, OPTION and
  // OPTIONS take their tree-node state, and "styleset" replaces
  // `style_set`. Numbers saturate at the 32-bit range, border widths at
  // the 16-bit range of the layout record; FONT sizes beyond 1..7 give the
  // nearest size keyword.
  virtual tool::handle<style_prop_list> attribute_styles(view* v, document* d);
  // The SVG presentation attributes of `attrs`, from the last to the first,
  // each parsed as its property's value against the document's URL, into
  // `list`.
  static void svg_attribute_styles(view* v, document* d, element* e, const attribute_bag& attrs, style_prop_list* list);
  // The boolean reading of an attribute text: anything but "false", "no"
  // and "off" (exact words) is true.
  static bool parse_bool(tool::slice<char16_t> text);
  // State from attributes, once per element (html_element_attr_state.cpp;
  // nothing once EF_STATE_INITIALIZED is set, by this or by any state
  // change): an OPTION without OPTION children and without "expanded" or
  // "collapsed" loses both states, a tree-node OPTION not yet a node starts
  // collapsed; "disabled", "readonly" and "checked" set or clear their
  // bits; a present "expanded" expands (true) or collapses; a rendered
  // element is a link exactly when it has "href". Answers the element.
  // Runs on the way to the first effective state; whoever writes one of
  // these bits before that goes through set_state or clear_state, which
  // mark the state taken, or the attributes would overwrite the write.
  element* init_state_from_attributes();
  // The "name" and "key" attributes as UTF-8, empty when absent; "lang"
  // in small letters.
  tool::string& name_attr(tool::string& out) const;
  tool::string& key_attr(tool::string& out) const;
  tool::ustring& lang_attr(tool::ustring& out) const;
  // Moves the "style" attribute into a new runtime style map (parsed as
  // declarations), removing the attribute; false when there is none.
  bool apply_style_attribute(document* d);
  // Applies a change to the runtime style map (made when missing, unless
  // existing_only) and requests the update the map recorded; false when
  // the change answered false or there was no map to change.
  bool modify_inline_style(view* v, bool (*change)(style_prop_map* map, void* param), void* param, bool existing_only);
  // The style set in force: the element's own holder or, the first time,
  // the parent's (remembered; "none" through a shared empty holder).
  html::style_set_holder* style_set_in_force();
  // The element leaves the view: drops its styles, gives up hover and focus
  // to its parent and releases a mouse capture.
  void leave_view(view* v);
  // leave_view over the subtree, children first; unstyled subtrees are
  // skipped unless `all`.
  void on_removed(view* v, bool all);
  // The style's tab size, 8 when not set.
  int tab_size();

  // --- style change reaction (html_element_style_change.cpp) ------------------------------
  // The reaction to a changed style: remembers it, attaches the behaviors
  // the style names, restacks, rebuilds the pseudo-elements, starts
  // animations, requests the update the change level asks for and tells
  // the view and the behaviors.
  virtual void apply_style_change(view* v, document* d);
  // Creates, refreshes and drops the pseudo-elements and generated content
  // the style asks for.
  void update_pseudo_elements(view* v, style* s);
  // The text of one "content" value: a string, attr(name) or
  // parent-attr(name) (a pseudo-element reads its owner's attributes);
  // other functions give their text form, anything else nothing.
  static tool::ustring content_text(view* v, element* e, const tool::value& val);

  // --- the behavior chain (html_element_behaviors.cpp) ----------------------------------------
  // The chain starts at `behaviors`; each behavior holds the next. The
  // engine's own code and the engine interface edit it through these
  // operations only.
  //
  // The first attached behavior of that name, or null.
  ctl* find_behavior(tool::slice<char> name) const;
  // The first behavior whose control type (ctl::get_ctl_type) is `type`,
  // or `second` when that is not 0; null when none is.
  ctl* find_behavior_by_type(int type, int second = 0) const;
  // The selection of the first behavior in the chain that keeps one, else
  // the parent's, up the tree; null when none does (html_selection_ctx.h).
  selection_ctx* get_selection();

  // --- behaviour and view hooks (html_element_hooks.cpp) ------------------------------------
  // The caret (selection) rectangle of the first behavior in chain order
  // that answers one; false when none does.
  bool get_caret_rect(view* v, gool::geom::rect_t<int>& out);
  bool get_selection_rect(view* v, gool::geom::rect_t<int>& out);
  // No element from this one up the parents to the root paints a
  // background colour (one not fully transparent).
  bool is_backdrop_transparent(view* v);
  // Reports every image of the layout subtree, in document order: each
  // element's foreground image, then its background image, then its
  // children's; a walk with its own stack, so a deep tree costs no stack.
  using image_callback = std::function<void(const tool::string& url, gool::image* img)>;
  void collect_images(view* v, const image_callback& cb);
  // The export of the element's style for the view (a map from property
  // name to value); always true.
  bool get_style_value(view* v, tool::value& out);
  // Device pixels per DIP on each axis: the view's resolution over 96, or
  // (1, 1) without a view.
  gool::geom::size_t<float> pixels_per_dip() const;
  // The window whose root is this element (the view's search of its
  // windows), or null; a root document with a view of its own answers it.
  virtual iwindow* accept(view* v);
  // Gives (asks) the element a value through the view: its behaviors
  // first, an INPUT's "value" attribute when getting, then the element's
  // own get_value and set_value with `flags` (non-zero: no text).
  bool set_value_through_view(view* v, const tool::value& val, uint32_t flags);
  bool get_value_through_view(view* v, tool::value& out, uint32_t flags);
  // The kind of text input the element takes ("text", ...): the first
  // behavior in chain order that answers, after the style is resolved;
  // false when none does.
  bool get_text_input_kind(view* v, tool::ustring& out);
  // The names of the attached behaviors the "behavior" property manages
  // (not empty, not beginning with a space), in chain order.
  void style_behavior_names(tool::array<tool::string>& out) const;
  // Makes the behavior of that name (through the view's lookup when there
  // is a view, else the registered factories) and puts it into the chain:
  // a secondary behavior second when the first is primary, any other first.
  // With a view it then attaches; a behavior that refuses leaves the chain
  // again (detached) and, when the element is visible, the refusal is
  // reported: "Creation of behavior %s was rejected by <%S> element. Wrong
  // DOM model.\n" (subsystem 0, severity 2). True when the behavior stays;
  // a name nobody knows changes nothing and reports nothing.
  bool attach_behavior(view* v, tool::slice<char> name);
  // Puts an existing behavior at the end of the chain and attaches it
  // (with a view); true at once, attaching nothing, when it is in the chain
  // already. A behavior whose attach refuses is a caller's error: it is
  // reported ("r") and taken out again, detached; the answer is false.
  bool append_behavior(view* v, ctl* b);
  // Unlinks the behavior and, with a view, detaches it; false when it is
  // not in the chain.
  bool detach_behavior(view* v, ctl* b);
  // Empties the chain, then detaches each behavior it held, in chain order.
  void detach_behaviors(view* v);
  // Unlinks and detaches the first non-persistent behavior of that name.
  bool detach_behavior_by_name(view* v, tool::slice<char> name);
  int behavior_count() const;
  // The n-th behavior from 0; null when n is negative or not below the count.
  ctl* behavior_at(int n) const;
  // The first behavior's name; empty for an empty chain.
  tool::string first_behavior_name() const;
  // A native method call offered to the chain (handle_method_call). When no
  // behavior takes it and it is the click, a focusable element takes the
  // focus; the answer is false all the same.
  bool dispatch_to_behaviors(view* v, method_params& params);
  // The control type of the chain alone: the first behavior's code other
  // than CTL_NO_TYPE, or CTL_NO_TYPE when none has one.
  int behaviors_control_type() const;
  // The control type after the element's style is resolved for the view.
  int get_control_type_for(view* v);
  // A behavior event broadcast through the subtree, depth first, without
  // recursion: each element other than the event's target is offered it
  // (on_behavior_event), then its layout children and its remaining element
  // children, each node once; the first that takes it ends the broadcast
  // with true.
  bool post_behavior_event(view* v, event_behavior& evt);

  // --- style, layout and updates (html_element.cpp) ------------------------------------------
  // 14 for an element without a layout class; each class answers its code.
  virtual int layout_type() const { return 14; }
  // The previous element sibling's computed style, when this element may
  // take it over; else null.
  virtual style* find_shareable_style() const;
  // Forgets what the style decided: a style set taken over from an
  // ancestor, the first behavior hears of it, the scrollbars' part styles
  // and the theme cache go; then the computed styles (unless they are kept).
  virtual void reset_style();
  // Offers the element and every element of its layout subtree (documents
  // below excepted) whose used style names a script class or aspects to
  // the view's script binding. Iterative. Answers false.
  bool on_style_applied(view* v);
  // reset_style over the element's subtree.
  void reset_styles_deep();
  // Asks the view for an update of the element.
  virtual void request_update(view* v, update_kind kind);
  bool has_layout() const { return (flags.bits & EF_HAS_LAYOUT) != 0; }
  tool::ustring get_id_attr() const { return attributes.get(ATTR_ID); }
  tool::ustring get_class_attr() const { return attributes.get(ATTR_CLASS); }
  bool is_synthetic() const { return (flags.bits & EF_IS_SYNTHETIC) != 0; }

  // --- display and flow classification (html_display_classification.cpp) -------------------------
  // Each answer comes from the element's used style for the view (display,
  // float, position, visibility, overflow, flow, opacity; an unset code
  // reads 0). An element not yet styled answers the block and inline
  // predicates from its tag's layout type.
  // True in html::block and its block-list flows.
  virtual bool is_block_layout() const { return false; }
  // Display inline in the flow (position static or relative), inline-block
  // or inline-table.
  virtual bool is_inline_level(view* v) const;
  // is_atomic_inline in the element's own view; false without one.
  bool is_atomic_inline_in_view() const;
  // The owner or parent is an element.
  bool has_element_parent() const;
  // Display block, table, table-cell or list-item, floated, or out of flow.
  virtual bool is_block_box(view* v) const;
  virtual bool is_table_row_display(view* v) const;
  virtual bool is_table_display(view* v) const;
  virtual bool is_inline_table_display(view* v) const;
  virtual bool is_table_cell_display(view* v) const;
  // Visible (a popup always is) and not fully transparent.
  virtual bool is_visible_opaque(view* v) const;
  // Not collapsed (display none, visibility none).
  virtual bool is_displayed(view* v) const;
  // The test holds for the element and every owner or parent up to, not
  // including, the ancestor (null: the root), stopping early at a popup;
  // is_opaque_to also stops at the layer the thread is drawing.
  virtual bool is_visible_to(view* v, element* ancestor) const;
  virtual bool is_opaque_to(view* v, element* ancestor) const;
  virtual bool is_displayed_to(view* v, element* ancestor) const;
  // The nearest-formatting-root search stops at the element.
  virtual bool is_formatting_root(view* v) const;
  // 0 none, 1 left, 2 right.
  int float_kind(view* v) const;
  // The side the element floats to in its formatting context: the float
  // kind, with left and right exchanged under the "left-to-right" mapping.
  int float_side(view* v) const;
  // Shown as a popup.
  bool is_in_popup() const { return state.is_popup(); }
  // --- stacking contexts (html_z_ctx.cpp) ---------------------------------------------------
  // Whether the element forms a stacking context: positioned with a set
  // z-index, opacity below 255, transforms, either filter list, clipped
  // overflow, or it has no parent, is a document or is shown as a popup.
  bool is_positioned_parent(view* v) const;
  // Where the element's stacking context would be now, its registration
  // aside: the view's root document for a popup (else the element's
  // document), the document for a fixed element, otherwise the nearest
  // layout ancestor that forms a stacking context, or the document.
  element* find_stacking_parent(view* v) const;
  // The first of p and its layout ancestors that forms a stacking context,
  // or null: where a child of p that is neither fixed nor a popup belongs.
  static element* stacking_parent_above(view* v, element* p);
  // The element's positioned parent: the one it is registered with, else
  // find_stacking_parent; the element is added there when it is not yet
  // one of its items.
  element* get_positioned_parent(view* v);
  // For a positioned element (reported otherwise): keeps the nearest
  // positioned layout ancestor as its containing block (positioned_parent)
  // and registers the element with the stacking context it belongs to now,
  // leaving the one it was in. Answers the stacking context's owner.
  element* register_positioned(view* v);
  // The child's offset in this element's stacking context, which must have
  // items ("!ldata->zctx.is_empty()").
  gool::geom::point_t<int> positioned_child_offset(view* v, element* child);
  // The element against which the element's position offsets are measured:
  // the containing block layout registered (positioned_parent); else, for a
  // fixed element, the view's document; else the nearest positioned layout
  // ancestor, or the document (a positioned element is registered with it).
  // None without a view or a document.
  element* get_position_container(view* v);
  // The nearest positioned layout ancestor, else the element's document.
  element* nearest_positioned_ancestor(view* v) const;

  // --- layout: placing, the layout record, sizes, boxes and metrics ------------------------
  // The members layout defines, declared beside their definitions.
#include "engine/html/layout/html_element_layout_members.inc"

  // --- state objects (html_state_object.cpp) --------------------------------------------------
  // Applies a state object (html_state_object.h): "value", "data", "html"
  // and state names (ui_state_by_name; other names are skipped). A state
  // whose value is undefined or true is set; false on "expanded" sets
  // "collapsed"; any other value clears it. Outside a running update the
  // bits go through set_state/clear_state and the value through the view
  // (left alone when it equals the current one, or when
  // `keep_focused_value` and the element has focus); inside one (the view
  // absorbs the change) the bits are written directly, the element laid
  // out again, and a newly current element posts "current-state-change".
  // A value wins over a markup text given with it. True when a state, the
  // value or the markup was handled; a data entry alone answers false.
  bool apply_state_object(view* v, tool::slice<state_entry> object, bool keep_focused_value,
                          const state_data_sink& set_data);
  // The reconciliation setting (whether the reactor may morph the
  // children); applying a markup text turns it off.
  reconciliation_mode reconciliation() const;
  void set_reconciliation(reconciliation_mode m);

  // --- rows, line metrics and probes (the block layouts answer them) -----------------------
  // The element's own type test, or its layout's (probe_layout: the type
  // of its layout record).
  virtual bool probe(tool::type_id_t id) const { return is_of_type(id); }
  bool probe_layout(tool::type_id_t id) const;
  // A block layout class.
  virtual bool is_block_class() const { return false; }
  // The row model of caret navigation; an element has no rows.
  virtual int row_count() const { return 0; }
  virtual int rows_are_children() const { return 0; }
  virtual void row_elements(int row, tool::array<tool::handle<element>>& out) const {}
  virtual void all_row_elements(tool::array<tool::handle<element>>& out) const { out.clear(); }
  virtual bool row_x_range(view* v, gool::geom::range_t<int>& out) const { return false; }
  virtual bool row_y_range(int row, gool::geom::range_t<int>& out) const { return false; }
  virtual bool row_at(view* v, int y, int& row) { return false; }
  virtual bool first_row(view* v, int unused, int& row) const { return false; }
  virtual element* item_at(int row, int column) const { return nullptr; }
  // The columns of the same model: their number, the elements of one, and
  // its horizontal extent in view coordinates (false without a view or
  // for a column outside the model). A block is one column.
  virtual int column_count() const { return 0; }
  // The column that covers x (the element's content coordinates); false,
  // `column` untouched, when none does.
  virtual bool column_at(view* v, int x, int& column) { return false; }
  virtual void column_elements(int column, tool::array<tool::handle<element>>& out) const {}
  virtual bool column_x_range(view* v, int column, gool::geom::range_t<int>& out) const { return false; }
  // The child of the element's subtree under a point of its own
  // coordinates (the element itself when no child is there), or null when
  // the point is outside its box.
  virtual element* find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag);
  // The exact hit test of find_element_at; with `strict` null where only
  // the element's own box is hit (no content, pseudo box or scrollbar of
  // it), so a caller learns whether anything inside the element is there.
  element* hit_test_at(view* v, gool::geom::point_t<int> at, hit_mode mode, bool strict);
  // Whether hit tests look at the element (and so at its subtree) at all:
  // not when its style hides it; for pointer input (HIT_POINTER) neither
  // when it is disabled, takes no pointer events, or its parent is being
  // scrolled by animation. Any other mode takes every shown element.
  virtual bool is_hit_testable(view* v, hit_mode mode) const;
  // The element's ::marker box when it is not below the content (z-index
  // of 0 or more) and holds the point; else what the ::shade box holds
  // there under the same terms (the shade itself beside its content); null.
  element* pseudo_box_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag);
  // The in-flow layout child hit under a point of the element's content
  // coordinates, its answer taken (topmost child first); null when no child
  // answers. find_element_at asks it between the stacking items and the
  // element itself; the block flows replace the walk over every child with
  // a search by vertical place.
  virtual element* find_child_element_at(view* v, gool::geom::point_t<int> inner, hit_mode mode, hit_flag flag);
  // A child's answer for a point of this element's content coordinates:
  // the point moved into the child (through its transform, where it is
  // painted); null when the child does not answer or its transform cannot
  // be undone.
  static element* child_answer_at(view* v, element* c, gool::geom::point_t<int> inner, hit_mode mode, hit_flag flag);
  element* subtree_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) {
    return find_element_at(v, at, mode, flag);
  }
  // --- painting (html_element_paint.cpp, html_background_paint.cpp) ---------------------------
  // Every drawing operation takes the view, the graphics and the origin:
  // where the element's box (its dimension box) lies in the graphics.
  //
  // The painting entry: skips popups met while painting the document,
  // invisible and fully transparent elements; lays out an element whose
  // layout is incomplete; sets up the transform, the opacity and filter
  // layer and the graphics' drawing context; then paint_layers. `flag`
  // goes unchanged to draw_content.
  // The style of the text under a text mark (a spell-check mark and the
  // like) of mark_node. The element's own used style stands for marks it
  // has no style of its own for.
  virtual style* mark_style(view* v, node* mark_node, uint32_t mark_value);
  // The element the current thread is drawing (the owner of an anonymous
  // text block), or null outside element drawing.
  static element* current_drawing();
  // The element the current thread draws as its layer root, or null.
  static element* current_layer_root();
  static void set_current_layer_root(element* e);
  virtual void draw(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  // The background layer: colour, image and gradient in the box that
  // "background-clip" selects, shaped by the corner radii.
  virtual void draw_background(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // Whether this is the root of the view's document or its body while the
  // body's background is painted on the canvas under the page: then the
  // element draws no background of its own.
  bool gives_background_to_canvas(view* v);
  // The border layer at the element's box origin `at`: the outer box
  // shadows, then the borders (html_border_paint.cpp).
  virtual void draw_border(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // Paints the element's outline around its border box; containers call
  // it after their children.
  virtual void draw_outline(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The outline pass over the element and its subtree (the three flags
  // are 0 or 1): under the element's transform when `transform` is set and
  // its style has one (a degenerate transform draws nothing of the
  // subtree), its outline when `outline` is set, and when `descend` is set
  // its child boxes through draw_child_boxes from its content origin (its
  // box origin when its overflow is not visible). Always false.
  virtual bool draw_as_child(view* v, gool::graphics* gx, gool::geom::point_t<int> at, int descend, int outline,
                             int transform);
  // The content phase alone, as the transition effects draw an element:
  // nothing for a popup met in its owner's painting; the drawing context
  // set as the entry sets it; an incomplete layout laid out again at its
  // present size (and reported when it stays incomplete); the outline
  // counted; then paint_content_phase.
  void draw_effect(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  // The content drawing of the content phase when neither the element's
  // animation nor a behavior drew it: nothing with LF_NO_CONTENT_DRAWING;
  // the view's content hook when a script painter is set and it draws;
  // otherwise draw_content, clipped to the rounded box shape (a clip
  // layer) or to the border box when the overflow is not visible.
  // Behaviors that only wrap the element's own drawing (an editor
  // installing its selection) call it.
  void draw_default_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  // The content of an element that has no layout class: such an element
  // has no layout to draw by, so it reports "drawing on unclassified
  // element" with its description and draws nothing. Every layout class
  // replaces it.
  virtual void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  // The layout children in flow one by one, between the two layers of the
  // stacking context: each child that can show in the graphics' clip
  // through its own draw and followed by its outline; then the block
  // caret. The content drawing of the block flows that keep no sorted
  // search.
  void draw_children(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The rectangle the content is drawn in (own coordinates), by the style's
  // clip-box: content-box the dimension box, padding-box the padding box,
  // border-box the border box, margin-box the margin box, hit-margin-box
  // the hit area, otherwise the client rectangle. That is the answer for
  // the view's root element; for any other it holds only along an axis
  // whose overflow clips, while along the others the border box reaches a
  // view's width to each side (ten view heights up and down), since the
  // content may overflow there (html_content_clip.cpp).
  gool::geom::rect_t<int> content_clip_rect(view* v);
  // The same moved into the own coordinates of `other`; with a null
  // `other`, into the space (SPACE_*).
  gool::geom::rect_t<int> content_clip_rect_in(view* v, element* other, int space);
  // The caret of an element selected as a unit: when the selection's
  // caret is at this element and it selects one element, a square of the
  // font size at the border box's top-left corner, or its bottom-left one
  // when the caret is at the element's end, drawn by the selection at `at`
  // (the border box's place in the graphics).
  void draw_block_caret(view* v, gool::graphics* gx, gool::geom::point_t<int> at, selection_ctx* sel);
  // draw_block_caret with the view's selection when its caret or drop
  // position is valid; the content drawings end with it.
  void draw_selected_caret(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The foreground layer over the content, then the floats of the
  // formatting context the element owns.
  virtual void draw_foreground(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The list marker of a list item at its box origin `at`
  // (html_list_marker.cpp): the list-style-image, else by list-style-type a
  // bullet, a text marker (the item's "::marker" element, laid out once per
  // type and ordinal and kept in its layout data) or the tree connector
  // lines; outside markers sit in the column left by the item's or its
  // list's start-side margin or padding (at least 10 pixels wide), inside
  // ones at the start edge itself; "rtl" mirrors both.
  virtual void draw_list_item_marker(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The rectangle the list item's marker covers, in the item's box
  // coordinates; false (and an empty rectangle) for an element that is no
  // list item, an item without a marker, and tree lines.
  bool list_marker_rect(view* v, gool::geom::rect_t<int>& out);
  // Tree decorations: the element is visible for the view, has a parent
  // and no earlier sibling is an OPTION (a hidden first option still
  // counts); the element has a parent and no later sibling is visible.
  static bool is_first_option(view* v, const element* e);
  static bool is_last_visible(view* v, const element* e);
  // Where a line joining a list item to its list meets it, in view
  // coordinates. With a marker (list_marker_rect not empty): the middle of
  // the marker's outer edge, its left edge for an item of "ltr" direction
  // and its right edge for "rtl". Without one (tree lines, "none"): the
  // middle of the first line (of the item or of its first descendant
  // with lines; the box's top without any) on the border box's start
  // edge, again by the direction. (0, 0) without a layout record.
  static gool::geom::point_t<int> marker_anchor(view* v, element* e);
  // The position (in the item's box coordinates) is on its list marker.
  bool is_over_marker(view* v, gool::geom::point_t<int> at);
  // The ordinal of a list item: one more than the preceding sibling list
  // item of the same list-style-type, counted back to one whose "value"
  // attribute gives its number, else from the parent's "start" attribute
  // (1 without one); 0 without a parent.
  int list_item_number(view* v);
  // The selection over the element's content; nothing in the base (a text
  // block paints its text with the selection's glyph ranges marked).
  virtual void draw_selection(view* v, gool::graphics* gx, gool::geom::point_t<int> at, selection_ctx* sel) {}
  // The ::marker and ::shade boxes with something to show that belong to
  // the pass `layer`, each laid out on first use and drawn at its place in
  // the element's box: boxes of a negative or undefined z-index in the
  // background passes (-1 the background layer, 0 inside the background's
  // shape), the others in the foreground (1) and outline (2) passes. The
  // background layer draws them only when the element has no background
  // (which draws them at 0), so each is drawn once.
  void draw_pseudo_boxes(view* v, gool::graphics* gx, gool::geom::point_t<int> at, int layer);
  // Places a ::marker or ::shade box (place_pseudo) the first time it is
  // asked for in a layout.
  void layout_pseudo_box(view* v, element* box);
  // The element has a ::marker or ::shade box to show in the pass (the
  // box is drawable and holds content or a background of its own).
  bool has_pseudo_boxes(view* v, int layer) const;
  // The element has foreground content of its own even without a
  // foreground image (an image element).
  virtual bool has_foreground(view* v) { return false; }
  // The image the element shows now for its foreground (background)
  // layer: its first animation's when that has one (a transition's morph),
  // an image element's picture, else its used style's. Null when none.
  virtual gool::image* get_fore_image(view* v);
  virtual gool::image* get_back_image(view* v);
  // The same in the form the style's "mapping" of the layer's image asks
  // for: mirrored for "left-to-right", transposed for "top-to-right".
  gool::image* get_animated_image(view* v);
  gool::image* get_animated_back_image(view* v);
  // The origin of the content: the origin less the scroll position and the
  // content offset.
  gool::geom::point_t<int> content_origin(view* v, gool::geom::point_t<int> at) const;
  // The element's transform for a drawing at `at`, multiplied into `m`:
  // the "transform" list (last function first) about the transform origin
  // (the centre of the box when undefined). False without a context.
  // Computes the transform functions of the used style into the layout
  // data's transform context (the identity without any); false without a
  // style or a layout record. Layout runs it with the width, painting
  // again before each drawing.
  bool refresh_transform(view* v);
  bool get_transform(view* v, gool::affine_mtx& m, gool::geom::point_t<int> at);
  // A point of the coordinates the element is drawn in (its layout
  // parent's content coordinates, the element at placed_pos) through the
  // element's transform when its style has one, else unchanged; and back.
  // A transform that cannot be inverted maps nothing back (false).
  gool::geom::point_t<float> map_to_parent(view* v, gool::geom::point_t<float> p);
  bool map_from_parent(view* v, gool::geom::point_t<float> p, gool::geom::point_t<float>& out);
  // Visible and not fully transparent.
  bool is_drawable(view* v) const;
  // What the element's drawing may cover, around its box origin (0, 0):
  // the border box, with visible overflow the content's extent, the
  // outline, the outer box shadows and the items of its stacking context.
  // Empty without a layout.
  gool::geom::rect_t<int> outline_rect(view* v) const;
  // A generated text block around loose text: painted as its parent.
  virtual bool is_anonymous() const { return tag.val() == tag::T_TEXT && is_synthetic(); }
  // The children with the pseudo-element boxes, in drawing order, each
  // visible child that is in flow and not a popup through draw_as_child;
  // always false.
  bool draw_child_boxes(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The layers in order: background, the border when overflow is visible
  // in both directions, the content, the border when overflow clips, the
  // scrollbars, the foreground, the list marker and the outline hooks.
  void paint_layers(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  void paint_background_phase(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  // Lets go of what painting cached of the element's drawing (its layer
  // image), so that the next paint draws it again.
  void drop_cached_drawing();
  // The same for walks over a subtree that ask whether anything was
  // dropped: nothing when `done` is set already; otherwise a cached layer
  // image is let go of and the answer is true. Answers the flag.
  bool drop_cached_drawing(bool done);
  // The content phase: the content stage, then what lies over it.
  void paint_content_phase(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  // The content stage: the element's running animation (only with
  // `animator`), else a behavior, else the default content. An element
  // whose style asks for its own layer ("layer: force") has this stage
  // cached by html::layer_cache (html_layer_cache.h).
  void draw_content_stage(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag, bool animator);
  // What the content phase draws over the content on every paint: the
  // element's own scrollbars and, when its overflow clips, its border.
  void paint_over_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  void paint_foreground_phase(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag);
  // Ascent, descent and height of the element as a box in a line of text:
  // its margin box stands on the baseline.
  virtual void inline_metrics(view* v, int& ascent, int& descent, int& height);

  // --- the element as a box in a line of text (html_element_inline.cpp) -------------------
  // The box through which a BR breaks the line: the BR itself, which the
  // text flow holds as a box of its own, or a BR's ::before.
  bool is_line_break_box() const;
  // The used position is not static.
  bool is_positioned(view* v) const;
  // The "*" weights of the horizontal lengths (width, margins, borders and
  // paddings on the left and right); 0 when none uses flex units.
  int flex_width_sum(view* v) const;
  // The sub and super baseline shifts of the element and its parents up to,
  // not including, `container`, in pixels (positive lowers): "sub" lowers by
  // half the x-height of the element's own font, "super" raises by its
  // parent's x-height less half its own, plus 1.
  int vertical_shift(view* v, element* container);
  // Moves the box so that its margin box starts at x.
  void set_margin_box_x(view* v, int x);
  // The baseline in pixels from the outer top: the cached baseline, else
  // the ascent of inline_metrics.
  virtual float baseline(view* v);

  // --- pagination for printing (html_element_paginate.cpp) --------------------------------
  // Places the element on page n, whose vertical range in view coordinates
  // is `page` [start, end): answers what it placed there (1 for an element
  // that lies wholly on the page, else the sum its children place), records
  // its first and last page, lowers `breaks`.start to where the page must
  // end for an element that must not stay on it, and adds what it placed to
  // `placed`. Page-break values are -1 auto, 0 always, 100 avoid, else a
  // percentage of the page height. Page numbers are held at 65535 rather
  // than wrapping to 0 ("on no page"). A table row that starts on the page,
  // crosses its end and is no taller than a page is not sliced: it lowers
  // `breaks` to its top and places nothing.
  virtual int paginate(view* v, gool::geom::range_t<int> page, gool::geom::range_t<int>& breaks, int& placed, int n);
  // The lowest foot of the element's own lines of text on page n that
  // cross the view's height `at` (a break: lines beside the one that
  // broke the page, as in the other cells of a row taller than a page,
  // may cross it); `at` when none does, and for an element without lines
  // of its own (here).
  virtual int page_overhang(view* v, int at, int n) { return at; }
  // Forgets the page numbers of the element and of its descendants.
  virtual void reset_pagination(view* v);
  // Cuts the laid-out content of this (root) element into pages
  // `page_height` high, from its top, page numbers forgotten first: each
  // page in turn is paginated (numbered from 1), and the next one starts
  // where the page's break range begins, or at the page's end when nothing
  // broke it. Answers the vertical range (view coordinates) of what every
  // page holds; nothing for a height below 1.
  void cut_into_pages(view* v, int page_height, tool::array<gool::geom::range_t<int>>& pages);
  // Where the element stands against the page, page-break values applied
  // (the shared first steps of paginate). `box` answers its vertical range
  // in view coordinates. `starting_at_end_is_below`: an element starting
  // exactly at the page's end counts as below it (text blocks).
  enum class page_fit { above, below, next_page, kept_together, whole, crossing };
  page_fit fit_page(view* v, gool::geom::range_t<int> page, gool::geom::range_t<int>& breaks, int placed,
                    bool starting_at_end_is_below, gool::geom::range_t<int>& box);
  // Top, height and baseline of the first (last) line of text in the
  // element; false, outputs untouched, when it has none to offer.
  virtual bool first_line_metrics(view* v, int& top, int& height, int& baseline) { return false; }
  virtual bool last_line_metrics(view* v, int& top, int& height, int& baseline) { return false; }
  // A behavior setting (html_element_parameters.cpp): the element's own
  // attribute of that name when present, else the declaration of that
  // name in its resolved style (or a style variable of that name as the
  // element sees it); false, `out` untouched, when neither is there.
  //
  // The text form takes the attribute's text as it is. The value form
  // (tool::value) and the optional boolean (tool::byte_v, 255 undefined)
  // read the text as tool::value_from_string does; an empty text counts
  // as no attribute. A declaration attr(x) reads the setting x of the
  // element (of its owner on a pseudo-element), parent-attr(x) that of its
  // parent, each again by this rule, with exactly one string argument;
  // when that finds nothing, or the call does not fit, or forwarding is 16
  // calls deep, the declaration stands for itself: the value form answers
  // the call, the optional boolean undefined, the text form the empty text
  // (a declared number or length reads as it prints). Instances: the three
  // types named.
  template <class T> bool get_attr_or_style(tool::slice<char> name, T& out);
  // The number forms: an attribute counts only when its whole text reads
  // as a number, a declaration (after forwarding) only when it is one.
  bool get_attr_or_style(tool::slice<char> name, int& out);
  bool get_attr_or_style(tool::slice<char> name, double& out);
  // The value form read as a float: an attribute's text as a value (empty
  // text counts as absent), else the declaration after forwarding; numbers,
  // lengths and numeric strings convert, anything else (a forwarding call
  // that found nothing included) is 0. False, out unchanged, when neither
  // the attribute nor a declaration is there.
  bool get_attr_float(tool::slice<char> name, float& out);
  // The own attribute's text read as a number; false when absent or no
  // number.
  bool get_attr_number(tool::slice<char> name, double& out) const;
  // Whether the element carries the attribute "disabled".
  bool has_disabled_attr() const;

  // --- accessibility (html_element_accessibility.cpp) --------------------------------------
  // What the platform's accessibility layer asks of an element. Each asks
  // the behaviors first, in chain order, and falls back on attributes, the
  // element's text and the tree; none fails (no answer is false, null or
  // an empty text). Id lists ("aria-labelledby", "aria-describedby") name
  // elements by id, each looked for among the element's descendants, then
  // outwards (the element, its parent, the subtrees of the parent's other
  // children, the grandparent ...), their texts joined by spaces.
  //
  // The name: a non-empty "aria-label"; else the texts "aria-labelledby"
  // names (true when not empty); else, for an element with a control type
  // of its own, its text (a hyperlink or a BUTTON), the text of the nearest
  // element whose "for" is its id, or (without an id) its label parent's
  // text; else an OPTION's first layout child's text.
  virtual bool get_accessible_name(view* v, tool::ustring& out);
  // "aria-description", else the texts "aria-describedby" names.
  virtual bool get_accessible_description(view* v, tool::ustring& out);
  // The accessibility role: the "role" attribute when the element has one
  // (even empty), else the "role" of its used style for the view (empty
  // without a view).
  tool::ustring get_role(view* v) const;
  // A behavior's value text; an OPTION's nesting depth among OPTIONs ("0"
  // at the top).
  virtual bool get_accessible_value(view* v, tool::ustring& out);
  // The element's state, as a behavior adds to it or takes from it; true.
  virtual bool get_accessible_state_bits(view* v, ui_state& bits);
  // The item a behavior presents as current, else the element when it has
  // the focus, else null.
  virtual element* get_accessible_focus(view* v);
  // A behavior presents the element as one accessible object.
  virtual bool claims_subtree(view* v);
  // The accessible children: a behavior's list (the answer is then false),
  // else every significant text and every element that has a view and is
  // popup-capable for it, in child order (true).
  virtual bool collect_accessible_children(tool::array<tool::handle<node>>& out);
  // A neighbour by navigation code (accessible_relation).
  virtual element* get_related_element(int code);
  // The accessible element at a point of the element's coordinates: the
  // element found there, moved to its block-level parent, or the nearest
  // accessible ancestor (below any popup) that claims its subtree.
  virtual element* accessible_hit_test(view* v, gool::geom::point_t<int> at);
  // Visible for the view, or a MENU or POPUP (exposed while hidden).
  bool is_popup_capable(view* v) const;
  // Records a connected element as the owner of this popup element.
  bool set_popup_owner(element* e);

  // --- markup (html_emit.cpp) ----------------------------------------------------------------
  // The outer markup; an engine-made element writes only its content.
  void emit(ostream& os, const emit_marks* marks) const override;
  // "<", the name and the attributes, then "/>" for an empty element (false)
  // or ">" (true: content and an end tag follow).
  virtual bool emit_start_tag(ostream& os, const emit_marks* marks) const;
  virtual void emit_end_tag(ostream& os, const emit_marks* marks) const;
  // Every child's outer markup; the text of a raw-text element unescaped.
  virtual void emit_content(ostream& os, const emit_marks* marks) const;

  // --- diagnostics (html_element_diagnostics.cpp) --------------------------------------------
  // The element's diagnostic line without a line end: the prefix, then
  // " <tag[index]", " #id" and " .classes" when it has them, and ">".
  tool::string debug_text(const char* prefix) const;
  // The diagnostic line as one of the engine's traces (tool::debug_printf).
  void debug_print(const char* prefix) const override;
  // The element's diagnostic trace: the text followed by the element's
  // description (tag, index, id and classes) and a line end, written to the
  // style diagnostics (html::debug_printf) so that hosts see it.
  void debug_trace(const char* text) const;
  // Writes the element's line (and its ancestors') through the debug output.
  void dump(const char* prefix) const;

  // --- fields --------------------------------------------------------------------------
  tag_id tag;
  // Beside the tag, where it fills the four bytes the tag leaves before the
  // next eight-byte field (the element is made for every tag of a page).
  tool::byte_v optional_word;
  // The axes a running pan may move (PAN_HORIZONTAL, PAN_VERTICAL), set
  // when a gesture starts over the element.
  uint8_t pan_directions = 0;
  // At least as many element children as wait for their first style
  // resolution (html_first_style_wait.h), saturating: a catch-up of the
  // children looks at none while it is 0 and stops once it has found as
  // many, so that appending to a long list costs no walk of the list.
  uint16_t waiting_children = 0;
  attribute_bag attributes;
  // The split of the "class" value the selectors last tested
  // (html_class_words.h); beside the attributes, which a selector test
  // reads with it, so that a query over many elements reads fewer lines.
  mutable tool::handle<class_words> class_cache;
  // Beside the attributes too: a query's walk reads the list's counts of
  // every element it passes.
  child_list children;
  ui_state state;
  // The state bits that matched selectors test on this element.
  ui_state style_state_mask;
  tool::ustring lang_cache;
  tool::ustring theme_cache;
  element_flags flags;
  tool::weak_handle<element> positioned_parent;
  tool::handle<layout_data> ldata;
  tool::handle<style> c_style;
  tool::handle<style> cascaded_style;
  tool::handle<style> prev_style;
  tool::handle<style> shown_style;
  tool::handle<ctl> behaviors;
  uint32_t style_words[2];
  tool::handle<style_set_holder> style_set;

  // --- what few elements have ------------------------------------------------------------
  // The owner set_popup_owner recorded, the element set_event_parent made
  // the element's event parent, where the element is shown while lifted out
  // of the flow, the sizes that override its style's (tests and hosts set
  // them), its generated content (the text of "content", the ::before,
  // ::after, ::marker and shade elements), the declarations of its "style"
  // attribute and of the script's style object, the chain of animations
  // running on it, the element whose stacking context lists it, and the
  // typed holders of html_element_extras.h: null (empty) when there is
  // none. They share one record, made when the first of them is set
  // (setting null makes none), so that the elements without any, nearly all
  // of a page, hold one null handle.
  element* popup_owner() const { return rare ? rare->popup_owner.ptr() : nullptr; }
  element* explicit_event_parent() const { return rare ? rare->event_parent.ptr() : nullptr; }
  airborn_ctx* airborn() const { return rare ? rare->airborn.ptr() : nullptr; }
  void set_airborn(airborn_ctx* a);
  size_override_record* size_overrides() const { return rare ? rare->size_overrides.ptr() : nullptr; }
  void set_size_overrides(size_override_record* r);
  css_content* generated_content() const { return rare ? rare->generated_content.ptr() : nullptr; }
  void set_generated_content(css_content* c);
  // The run-time declarations; elements whose declarations are alike may
  // hold one map (html_shared_declarations.h), so a change goes through
  // modify_inline_style or own_runtime_style, never to this map in place.
  style_prop_map* runtime_style() const { return rare ? rare->runtime_style.ptr() : nullptr; }
  void set_runtime_style(style_prop_map* m);
  // The run-time declarations to change in place: made when missing, a
  // private copy when the map is shared.
  style_prop_map* own_runtime_style();
  // The first of the chain (animation::next links the others).
  animation* animations() const { return rare ? rare->animations.ptr() : nullptr; }
  void set_animations(animation* a);
  element* stacking_owner() const { return rare ? rare->stacking_owner.ptr() : nullptr; }
  void set_stacking_owner(element* e);
  // Where the element's item stands in its stacking owner's list
  // (html_z_ctx.h), as the list last placed it; -1 when it has none. The
  // list checks the slot against its item before it trusts it.
  int stacking_slot() const { return rare ? rare->stacking_slot : -1; }
  void set_stacking_slot(int slot) {
    if (slot >= 0 || rare) links().stacking_slot = slot;
  }
  // The holders, read: an empty list without the record.
  const tool::array<tool::handle<tool::resource>>& extras() const;
  // The holders to change: makes the record.
  tool::array<tool::handle<tool::resource>>& kept_extras() { return links().extras; }

 protected:
  // Links this element into a parent and resets what depends on its place
  // (layout, style, unkept state); answers true when its children must be
  // re-attached as well. attach runs it over the subtree without recursion.
  virtual bool attach_self(element* p, int32_t at);
  // A new element of this element's class and tag, without children; with
  // the attributes and state when asked.
  virtual tool::handle<element> shallow_clone(bool with_attributes) const;
  // "<kind>(tag#id.class1.class2)", the form of to_string.
  tool::string tagged_string(const char* kind) const;

 private:
  struct rare_fields : tool::resource {
    tool::weak_handle<element> popup_owner;
    tool::weak_handle<element> event_parent;
    tool::handle<airborn_ctx> airborn;
    tool::handle<size_override_record> size_overrides;
    tool::handle<css_content> generated_content;
    tool::handle<style_prop_map> runtime_style;
    tool::handle<animation> animations;
    tool::weak_handle<element> stacking_owner;
    int stacking_slot = -1;
    tool::array<tool::handle<tool::resource>> extras;
  };
  // The record, made on the first call.
  rare_fields& links();
  // Takes the proxy in front of the element when operator new made its
  // storage (the constructor's first step).
  void take_front_proxy();
  tool::handle<rare_fields> rare;
};

// The element that takes an event addressed to `e`: e itself when neither
// it nor a layout ancestor is disabled (by state or by the style's
// "-disabled"), else the nearest ancestor above the outermost disabled
// one; null when the topmost is disabled.
element* find_enabled_target(view* v, element* e);

// Whether making n a child of e would close a loop: n is e or one of its
// ancestors. (A node without children is no ancestor: no walk then.)
bool would_loop(const element* e, const node* n);

// The nearest common ancestors of two nodes are in html_common_ancestors.h.

// Whether a box at `r` (graphics coordinates) can show inside the
// graphics' clip rectangle (a dirty area). Clip frames are kept in the
// coordinates they were pushed in, so under a transform every box counts
// as showing.
bool shows_in_clip(gool::graphics* gx, const gool::geom::rect_t<int>& r);

// Images, icons, pictures, buttons, selects, frames, line breaks and rules:
// elements that are one box to the text around them.
bool is_atomic_tag(tag_id t);

// Creates an element marked synthetic.
tool::handle<element> create_element(tag_id t);

}  // namespace html
