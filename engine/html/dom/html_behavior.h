// html::ctl: a behavior, the native control logic attached to an element by
// name. Attached behaviors form a chain from the element's `behaviors`
// handle, each holding the next; element operations that ask behaviors walk
// the chain in order, and the first behavior that answers decides.
//
// A behavior receives the events of the groups in its `subscriptions` mask
// through its event_handler part. Every hook has an inherited answer that
// declines ("false", "nothing", no content of its own), so callers offer
// every hook to every behavior and fall back on their own default; a
// concrete behavior overrides what it serves.
#pragma once

#include <stdexcept>

#include <cstdint>
#include <functional>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_names.h"
#include "engine/html/base/html_asset.h"
#include "engine/html/base/html_script.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_event_handler.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"
#include "sdk/include/dravin_callbacks.h"

namespace gool {
class graphics;
class image;
}  // namespace gool

namespace html {

class element;
class node;
class view;
class request;
class selection_ctx;
struct scroll_geometry;

// A behavior method call: its code, then the call's data.
struct method_params {
  uint32_t method = 0;
  tool::value data;
  // A call a host made through the engine's C interface: the host's own
  // record (its first word is `method`), handed as it is to native
  // handlers; null for the engine's own calls.
  void* host_block = nullptr;
  // A named call (method NAMED_METHOD_CALL): the name, the arguments and
  // where the result goes; unused by the other methods.
  const char* name = nullptr;
  const tool::value* argv = nullptr;
  int argc = 0;
  tool::value* result = nullptr;
};

// Method codes the chain itself knows: the click that an element without a
// behavior answering it turns into a focus request, and a call by name.
inline constexpr uint32_t CLICK_METHOD_CALL = 0;
inline constexpr uint32_t NAMED_METHOD_CALL = 255;

// Receives the elements a behavior keeps outside the document.
class element_visitor {
 public:
  virtual ~element_visitor() = default;
  virtual void visit(element* e) = 0;
};

// What an element reports of its scrolling (script metrics, accessibility):
// the scroll position, the box it scrolls within and its content's extent.
struct scroll_info {
  gool::geom::point_t<int> pos;
  gool::geom::rect_t<int> view_box;
  gool::geom::size_t<int> content_size;
};

// The event groups a behavior subscribes to by default: all but size
// (EVENT_GROUP_SIZE).
inline constexpr uint32_t DEFAULT_SUBSCRIPTIONS = 0xFFFFFFDF;
// Every group.
inline constexpr uint32_t ALL_GROUPS = 0xFFFFFFFF;

// Edge flags of a clamped scroll position (on_scroll_overflow): the
// vertical position was below 0 or past its end, the horizontal one the
// same.
enum scroll_edge : int {
  SCROLL_EDGE_TOP = 1,
  SCROLL_EDGE_BOTTOM = 2,
  SCROLL_EDGE_LEFT = 4,
  SCROLL_EDGE_RIGHT = 8,
};

// Scripts and extensions may hold a behavior through its asset record; such
// references count in the behavior's own reference count.
//
// The chain: an element holds its first behavior, each behavior the next.
// Deliveries copy the handle they are on before calling in, so a behavior
// may leave the chain (and be released) from inside its own handler.
// Queries without an event group go along the chain until one answers
// true; the text-input operations at the end take linear character
// indices of the behavior's text.
class ctl : public virtual tool::resource, public event_handler, public dravin::om::asset<ctl> {
 public:
  ctl() = default;
  explicit ctl(uint32_t mask) : subscriptions(mask) {}
  ~ctl() override = default;

  // Asset references are ordinary references of the behavior (the asset
  // part's own counter stays 0, which its destructor checks).
  int32_t asset_add_ref() override { return add_ref(); }
  int32_t asset_release() override { return release(); }
  // The behavior's asset record; null for a null behavior.
  static vom_asset_t* get_asset(ctl* b) { return b ? b->as_asset() : nullptr; }

  // The name its factory is registered under ("window-frame"); behaviors
  // are found and removed by it.
  virtual tool::string get_behavior_name() const { return tool::string(); }
  // The control type code of the element the behavior makes (5 a push
  // button, 11 a text area, 26 a hyperlink ...); CTL_NO_TYPE leaves the
  // type to the behaviors after it and the element.
  virtual int get_ctl_type() const { return CTL_NO_TYPE; }
  // A persistent behavior stays when behaviors are removed by name (and
  // when the "behavior" property stops naming it).
  virtual bool is_persistent() const { return false; }
  // Whether the behavior is one that a host attached to receive the
  // element's events: it goes behind a primary first behavior, so that the
  // control keeps answering first.
  virtual bool is_secondary() const { return false; }
  // Whether editing and caret movement should treat the element as one
  // unit (a control that draws its own content).
  virtual bool is_atomic(element* e) { return false; }
  // A property the element's script object does not know itself; the
  // first behavior that answers true supplies it.
  virtual bool get_script_property(void* script_context, tool::value& name_in_value_out) { return false; }
  // Passes each element the behavior keeps outside the document.
  virtual void visit_nodes(element_visitor& visitor) {}

  // Joins (leaves) an element, or the whole window when it is attached to
  // the view's chain of window-level behaviors (the element is then the
  // view's document). A false answer refuses the element: the behavior is
  // detached again.
  virtual bool attach(view& v, element* e) { return true; }
  virtual void detach(view& v, element* e) {}

  // Whether the behavior takes events of the group (a single group bit).
  bool is_subscribed(uint32_t group) const { return (subscriptions & group) != 0; }

  // Timers (EVENT_GROUP_TIMER): the first true ends the walk.
  virtual bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) { return false; }
  // The element dropped its layout state.
  virtual void on_layout_reset(view& v, element* e) {}
  // Offered before the element scrolls itself by a delta (device pixels);
  // true when the behavior took the request.
  virtual bool handle_scroll_by(view& v, element* e, float dx, float dy, int mode) { return false; }
  // A scroll position was clamped to the range; `edges` holds scroll_edge
  // flags the behavior may clear (edges beyond which it still has items).
  virtual bool on_scroll_overflow(element* e, int& edges) { return false; }
  // Offered a pan or wheel gesture, and every start of a decelerating
  // scroll (a wheel's deltas in DIPs, or a fling's velocities for flags
  // 2, 3 and 5, the input kind), before the element turns it into smooth
  // scrolling of its own; true when the behavior took it.
  virtual bool on_scroll_gesture(view& v, element* e, float dx, float dy, int flags) { return false; }
  // True for a behavior that keeps the element's vertical scroll bar
  // itself (a range and position of its own, not the content's): the
  // element's vertical content position then stands apart from the bar,
  // scrolling the content leaves the bar where it is, and laying the
  // element out leaves the bar as the behavior set it.
  virtual bool owns_vertical_bar(const element* e) const { return false; }
  // Offered before the element scrolls to a position; true when the
  // behavior moves its own viewport there.
  virtual bool handle_scroll_to(view& v, element* e, gool::geom::point_t<int> target, int options) { return false; }
  // Offered the element's scroll geometry as the element worked it out;
  // true when the behavior set it (a behavior that scrolls a viewport of
  // its own answers for it); the first true answer ends the offers.
  virtual bool get_scroll_geometry(view& v, element* e, scroll_geometry& g) { return false; }
  // Starts the behavior's own decelerating scroll; true when it did.
  virtual bool start_scroll_animation(view& v, element* e, int word, float speed, int source_kind) { return false; }
  // A name of the element (attribute, state) changed; every behavior hears
  // it after the element re-evaluated its style.
  virtual void on_element_change(view& v, element* e, gool::symbol name) {}
  // Something about the element that every behavior should know of
  // (view::notify_behaviors); heard whatever the subscriptions.
  virtual void on_element_notification(view& v, element* e) {}
  // Entry points for extensions; the engine itself does not call them.
  virtual void extension_hook_a(intptr_t a) {}
  virtual void extension_hook_b(intptr_t a, intptr_t b) {}
  virtual void extension_hook_c(intptr_t a, intptr_t b) {}
  virtual bool extension_query_a(intptr_t a, intptr_t b, intptr_t c) { return false; }

  // --- what the element and the accessibility layer ask ------------------------------------------
  // The item the behavior presents as focused inside the element (a
  // select's current option).
  virtual bool get_current_item(view& v, element* e, tool::handle<element>& out) { return false; }
  // The element that takes the focus in e's place, when this behavior
  // decides it: true with `out` set (null: e itself) when it answers.
  virtual bool get_focus_delegate(element* e, tool::handle<element>& out) { return false; }
  // The accessible children of the element, filled by the behavior itself.
  virtual bool get_accessible_children(element* e, tool::array<tool::handle<node>>& out) { return false; }
  // Adds or removes bits of the element's reported state.
  virtual bool get_state(view& v, element* e, ui_state& bits) { return false; }
  // The element is presented as one accessible object, and searches up the
  // tree for a handling ancestor stop at it (a drop-down select).
  virtual bool stops_ancestor_search(view& v, element* e) { return false; }
  // The element's value as text: get_value's answer printed, when it gives
  // a defined value.
  virtual bool get_value_text(view& v, element* e, tool::ustring& out);

  // A method call offered through the chain (behaviors subscribed to
  // EVENT_GROUP_METHOD_CALL): a named call goes to call_method first; any other
  // call, and a named one call_method does not take, to on_method_call.
  virtual bool handle_method_call(view& v, element* e, method_params& params);
  virtual bool on_method_call(view& v, element* e, method_params& params) { return false; }
  // A drawing context of the type ("2d", "webgl") the behavior provides:
  // its script object, held for the caller in `out`. False (out untouched)
  // for a type the behavior does not draw with.
  virtual bool get_context(view& v, element* e, tool::slice<char> type, script_value& out) { return false; }
  // A call whose parameters only the behavior and its caller understand,
  // handed through unchanged; true when the behavior took it.
  virtual bool forward_call(view& v, element* e, void* params) { return false; }
  // The drawing callback of a script painter: given the drawing context's
  // script value (the engine's value word, borrowed for the call), it runs
  // the painter and answers whether the painter returned normally.
  using drawing_callback = std::function<bool(uint64_t context_word)>;
  // Hands the behavior's drawing context to the callback; false when the
  // behavior has none (the callback is not called). Here: false.
  virtual bool invoke_drawing_callback(view& v, element* e, const drawing_callback& callback) { return false; }
  // The pixel size a canvas-like behavior keeps for itself: true when it
  // answered (get) or took the value (set).
  virtual bool get_width_attr(view& v, element* e, float& width) { return false; }
  virtual bool set_width_attr(view& v, element* e, float width) { return false; }
  virtual bool get_height_attr(view& v, element* e, float& height) { return false; }
  virtual bool set_height_attr(view& v, element* e, float height) { return false; }
  // A style variable that depends on the behavior's state ("slider-
  // position"); false to leave it to the next behavior and the element.
  virtual bool get_style_variable(view* v, element* e, gool::symbol name, tool::value& out) { return false; }
  // The named-method entry scripts reach (view::call_behavior_method).
  virtual bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                           tool::value& result) {
    return false;
  }
  // Data (EVENT_GROUP_DATA): the first true ends the walk.
  virtual bool on_data_arrived(view& v, element* e, request* rq) { return false; }
  virtual bool on_data_request(view& v, element* e, request* rq) { return false; }
  // The element's size changed (behaviors subscribed to EVENT_GROUP_SIZE).
  virtual void on_size(view& v, element* e) {}
  // The element's style changed by a change level (2 repaint, 3 position,
  // 4 size, 5 layout); only behaviors subscribed to EVENT_GROUP_STYLE_CHANGE.
  virtual void on_style_change(view& v, element* e, int level) {}
  // Whether a change of the attribute affects the element's style, when
  // this behavior decides it: true with `affects` set when it answers,
  // false to leave the question to the next behavior.
  virtual bool style_depends_on(element* e, gool::symbol attribute, bool& affects) { return false; }
  // The element dropped its resolved style.
  virtual void on_style_reset(element* e) {}
  // The language the element inherits (a "lang" of it or an ancestor set
  // or removed) or its direction ("dir" set) changed.
  virtual void on_lang_change(view& v, element* e) {}
  // The element's set of behaviors changed.
  virtual void on_behaviors_changed(view& v, element* e) {}
  // The view's notification to every behavior of an element.
  virtual void on_view_notify(view& v, element* e) {}
  // An attribute of the element was set or removed from outside the
  // markup; "value" sets the behavior's value from the attribute's text.
  virtual void on_attribute_change(view& v, element* e, gool::symbol name);
  // The element's intrinsic width (height) as the behavior draws it: true
  // with `out` set when it answers, false to leave it to the next one.
  virtual bool get_intrinsic_width(view& v, element* e, int& out) { return false; }
  virtual bool get_intrinsic_height(view& v, element* e, int& out) { return false; }
  // Asked after the element filled the record; the first true ends it.
  virtual bool get_scroll_info(view& v, element* e, scroll_info& info) { return false; }
  // The element's scrollbars came or went or changed their range: true when
  // the behavior took care of it.
  virtual bool on_scrollbars_changed(view& v, element* e) { return false; }
  // Offered before the element hands a request at a point to its view.
  virtual bool handle_point_request(view& v, element* e, int x, int y, int flag) { return false; }
  // Offered during the element's layout pass; the first true ends it.
  virtual bool on_layout_step(view& v, element* e) { return false; }
  // The image the behavior shows as the element's content; null for none.
  virtual gool::image* get_content_image(view& v, element* e) { return nullptr; }

  // --- drawing --------------------------------------------------------------------------------
  // The behavior draws a layer of its element (background, content,
  // foreground, outline) in place of the default; true when it did.
  virtual bool draw_layer_a(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_outline(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_layer_b(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }

  // --- value, text and state -------------------------------------------------------------------
  // Whether the behavior makes its element take the focus (as a tab stop
  // and on a click), whatever the element's own kind says.
  virtual bool is_focusable(const element* e) const { return false; }
  virtual bool set_value(view& v, element* e, const tool::value& val) { return false; }
  virtual bool get_value(view& v, element* e, tool::value& out) { return false; }
  virtual bool set_text(view& v, element* e, tool::slice<char16_t> text) { return false; }
  virtual bool get_text(view& v, element* e, tool::ustring& out) { return false; }
  // Offered when the element's content is to be replaced by markup.
  virtual bool set_html(view& v, element* e, tool::slice<uint8_t> markup) { return false; }
  virtual bool get_caret_rect(view& v, element* e, gool::geom::rect_t<int>& out) { return false; }
  virtual bool get_selection_box(view& v, element* e, gool::geom::rect_t<int>& out) { return false; }
  // A request to set (clear) states of `target`, offered to the behaviors
  // of the target and of its ancestors; true ends the request. The default
  // carries the change out on the target and answers its result.
  virtual bool set_element_state(view& v, element* self, element* target, ui_state bits);
  virtual bool clear_element_state(view& v, element* self, element* target, ui_state bits);
  // The element that holds the behavior's options (a select's list); null
  // for behaviors without options.
  virtual element* get_items_container(element* e) { return nullptr; }
  virtual bool is_readonly(const element* e) const;
  virtual bool is_disabled(const element* e) const;
  // Neither disabled nor read-only.
  virtual bool is_editable(const element* e) const { return !is_disabled(e) && !is_readonly(e); }
  // The kind of text input the behavior is ("text", "text|textMultiLine").
  virtual bool get_text_input_kind(element* e, tool::ustring& out) { return false; }
  // Whether the element counts as holding no content, when this behavior
  // decides it: true with `empty` set when it answers, false to leave the
  // question to the next behavior.
  virtual bool is_empty(element* e, bool& empty) { return false; }
  // Lays the behavior's content out again and puts what depends on that
  // layout (an editor's caret box) back in step; false when the behavior
  // keeps nothing of the kind.
  virtual bool refresh_content(view& v, element* e) { return false; }
  // A linked element changed (its first and its second link).
  virtual void on_linked_change(view& v, element* e) {}
  virtual void on_linked_notify(view& v, element* e) {}
  // The element's content was reset: the behavior re-reads it.
  virtual void on_content_reset(view& v, element* e) {}
  // The native window part of a windowed behavior.
  virtual bool get_window_part(void*& out) { return false; }
  // The selection the behavior keeps for the element; null for behaviors
  // that select nothing.
  virtual selection_ctx* get_selection_ctx(element* e) { return nullptr; }
  // The element under which the behavior keeps content of its own; null
  // when it has none.
  virtual element* get_content_root(element* e) { return nullptr; }
  // Where script edits of the element's content go.
  virtual element* get_mutation_target(element* e) { return e; }

  // --- the text-input interface of input methods and accessibility ------------------------------
  // Up to `count` units before (after) the selection, the selected text.
  virtual tool::ustring get_text_before_selection(view& v, element* e, int count) { return tool::ustring(); }
  virtual tool::ustring get_text_after_selection(view& v, element* e, int count) { return tool::ustring(); }
  virtual tool::ustring get_selected_text(view& v, element* e) { return tool::ustring(); }
  virtual bool delete_surrounding_text(view& v, element* e, int before, int after) { return false; }
  virtual bool set_composition_range(view& v, element* e, int start, int end) { return false; }
  virtual bool select_text_range(view& v, element* e, int start, int end) { return false; }
  virtual bool end_composition(view& v, element* e) { return false; }

  // --- parameters (element::get_attr_or_style) -----------------------------------------------
  // The parameter as text (empty when absent), as an integer or a number
  // (the default when absent).
  static tool::ustring get_attr_string(element* e, tool::slice<char> name);
  static int get_attr_int(element* e, tool::slice<char> name, int def);
  static double get_attr_float(element* e, tool::slice<char> name, double def);

  uint32_t subscriptions = DEFAULT_SUBSCRIPTIONS;
  tool::handle<ctl> next;
};

// A number value as a double, 64-bit integers included (0 for values that
// are no number).
inline double setting_number(const tool::value& v) {
  return v.type() == tool::value::t_int64 ? double(v.get_int64()) : v.is_number() ? v.get_double() : 0.0;
}

// Helpers of the behaviors' script passports: the value behind a script
// value word, the behavior of class T behind a script's asset (null for
// any other asset), and a property entry of a getter and a setter (either
// may be null).
inline tool::value& passport_value(dv_value* r) { return *reinterpret_cast<tool::value*>(r); }
inline const tool::value* passport_values(const dv_value* r) { return reinterpret_cast<const tool::value*>(r); }
template <class T> T* behavior_of_asset(vom_asset_t* a) {
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<T*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}
vom_property_def_t passport_accessor(const char* name, int32_t (*get)(vom_asset_t*, dv_value*),
                                     int32_t (*set)(vom_asset_t*, dv_value*));
// Runs a passport member over the asset's behavior of class T, held for the
// call: 0 when the asset is no such behavior, else 1, a runtime error's
// message becoming the result.
template <class T, class F> int32_t run_passport_member(vom_asset_t* a, tool::value& out, F&& member) {
  T* b = behavior_of_asset<T>(a);
  if (!b) return 0;
  const tool::handle<ctl> hold(b);
  try {
    member(*b, out);
  } catch (const std::runtime_error& err) {
    out = tool::value::make_string(err.what());
  }
  return 1;
}

// Runs a passport setter over the asset's behavior of class T, held for
// the call: f (behavior, the given value) answers the setter's result; a
// runtime error's message is stored into the value and the answer is 0.
template <class T, class F> int32_t run_passport_setter(vom_asset_t* a, dv_value* val, F&& f) {
  tool::value& given = passport_value(val);
  T* b = behavior_of_asset<T>(a);
  if (!b) return 0;
  const tool::handle<ctl> hold(b);
  try {
    return f(*b, given) ? 1 : 0;
  } catch (const std::runtime_error& err) {
    given = tool::value::make_string(err.what());
    return 0;
  }
}

// The i-th argument of a passport method, undefined past the end; a script
// number as an integer (unset when it is none, clamped into int); a member
// whose result is the value f makes of the behavior.
inline tool::value passport_argument(uint32_t argc, const dv_value* argv, uint32_t i) {
  return i < argc && argv ? passport_values(argv)[i] : tool::value();
}
tool::int_v passport_integer(const tool::value& v);
template <class T, class F> int32_t run_passport_value(vom_asset_t* a, dv_value* result, F&& f) {
  return run_passport_member<T>(a, passport_value(result), [&](T& b, tool::value& out) { out = f(b); });
}

// A behavior by name: the registry's factory of exactly that name
// (html_ctl_factory.h); null when the registry has none or its factory
// answers null.
tool::handle<ctl> create_behavior(element* e, tool::slice<char> name);

// Two behaviors the view attaches itself, each made beside its class in
// behaviors/ and answered new, not yet held: the handler through which a
// host's element procedure and tag hear the events of an element or a
// window, for the groups of `mask` (html::ext_ctl, html_ext_ctl.h), and the
// frame of a window that draws its own caption, borders and buttons
// (behavior::window_frame_ctl, html_window_frame_ctl.h).
ctl* make_host_handler(const tool::string& name, dv_element_proc procedure, void* tag, uint32_t mask);
ctl* make_window_frame();

}  // namespace html
