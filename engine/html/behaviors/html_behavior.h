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

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_names.h"
#include "engine/html/base/html_asset.h"
#include "engine/html/base/html_script.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_event_handler.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class node;
class view;
class request;
class selection_ctx;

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

// The group bit of behavior method calls in subscription masks.
inline constexpr uint32_t HANDLE_METHOD_CALL = 0x200;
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

// Scripts and extensions may hold a behavior through its asset record; such
// references count in the behavior's own reference count.
class ctl : public virtual tool::resource, public event_handler, public dravin::om::asset<ctl> {
 public:
  ctl() = default;
  explicit ctl(uint32_t mask) : subscriptions(mask) {}
  ~ctl() override = default;

  int32_t asset_add_ref() override { return add_ref(); }
  int32_t asset_release() override { return release(); }
  // The behavior's asset record; null for a null behavior.
  static vom_asset_t* get_asset(ctl* b) { return b ? b->as_asset() : nullptr; }

  // The name its factory is registered under ("window-frame").
  virtual tool::string get_name() const { return tool::string(); }
  // Joins (leaves) an element, or the whole window when it is attached to
  // the view's chain of window-level behaviors (the element is then the
  // view's document).
  virtual bool attach(view& v, element* e) { return true; }
  virtual void detach(view& v, element* e) {}

  // Whether the behavior takes events of the group (a single group bit).
  bool is_subscribed(uint32_t group) const { return (subscriptions & group) != 0; }

  // The control type code of the element the behavior makes (5 a push
  // button, 26 a hyperlink, 38 a label, 39 an image-like control ...);
  // CTL_NO_TYPE leaves the type to the behaviors after it and the element.
  virtual int get_ctl_type() const { return CTL_NO_TYPE; }
  // A method call offered through the chain (behaviors subscribed to
  // HANDLE_METHOD_CALL): a named call goes to call_method first; any other
  // call, and a named one call_method does not take, to on_method_call.
  virtual bool handle_method_call(view& v, element* e, method_params& params);

  // --- what the accessibility layer asks ----------------------------------------------------
  // Each declines (false) by default; the element asks its behaviors in
  // chain order and the first that answers decides.
  // The item the behavior presents as focused inside the element (a
  // select's current option).
  virtual bool get_current_item(view& v, element* e, tool::handle<element>& out) { return false; }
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

  // Whether the element counts as holding no content, when this behavior
  // decides it: true with `empty` set when it answers, false to leave the
  // question to the next behavior.
  virtual bool is_empty(element* e, bool& empty) { return false; }
  // The element that takes the focus in e's place, when this behavior
  // decides it: true with `out` set (null: e itself) when it answers.
  virtual bool focus_delegate(element* e, tool::handle<element>& out) { return false; }
  // Whether a change of the attribute affects the element's style, when
  // this behavior decides it: true with `affects` set when it answers,
  // false to leave the question to the next behavior.
  virtual bool style_depends_on(element* e, gool::symbol attribute, bool& affects) { return false; }
  // The element dropped its resolved style.
  virtual void on_style_reset(element* e) {}
  // Whether editing and caret movement should treat the element as one
  // unit (a control that draws its own content).
  virtual bool is_atomic(element* e) { return false; }
  // A persistent behavior stays when the "behavior" property stops naming
  // it.
  virtual bool is_persistent() const { return false; }
  // The element's style changed by a change level (2 repaint, 3 position,
  // 4 size, 5 layout); only behaviors subscribed to STYLE_CHANGE_GROUP.
  virtual void on_style_change(view& v, element* e, int level) {}
  // The element's set of behaviors changed.
  virtual void on_behaviors_changed(view& v, element* e) {}
  // The subscription bit for on_style_change.
  static constexpr uint32_t STYLE_CHANGE_GROUP = 0x800;
  // A style variable the behavior defines for the element; false to leave
  // it to the next behavior and the element.
  virtual bool get_var(view* v, element* e, gool::symbol name, tool::value& out) { return false; }

  // --- state changes ---------------------------------------------------------------------
  // A request to set (clear) states of `target`, offered to the behaviors
  // of the target and of its ancestors; true ends the request. The default
  // carries the change out on the target and answers its result.
  virtual bool on_set_state(view& v, element* self, element* target, ui_state bits);
  virtual bool on_clear_state(view& v, element* self, element* target, ui_state bits);

  // --- scrolling -----------------------------------------------------------------------------
  // A scroll of the element by the engine; true when the behavior scrolls
  // it itself.
  virtual bool on_scroll_request(view& v, element* e, gool::geom::point_t<int> pos, int mode) { return false; }
  virtual bool on_scroll_animation_request(view& v, element* e, gool::geom::point_t<int> pos, int mode) {
    return false;
  }

  // --- hooks with declining defaults ---------------------------------------------------------
  // Passes each element the behavior keeps outside the document.
  virtual void visit_held_elements(element_visitor& visitor) {}
  virtual bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) { return false; }
  // Starts the behavior's own decelerating scroll; true when it did.
  virtual bool start_scroll_animation(view& v, element* e, int word, float speed, int source_kind) {
    return false;
  }
  virtual bool on_method_call(view& v, element* e, method_params& params) { return false; }
  // A call whose parameters only the behavior and its caller understand,
  // handed through unchanged; true when the behavior took it.
  virtual bool forward_call(view& v, element* e, void* params) { return false; }
  // Whether the behavior makes its element take the focus (as a tab stop
  // and on a click), whatever the element's own kind says.
  virtual bool is_focusable(const element* e) const { return false; }
  // The behavior draws a layer of its element (background, content,
  // foreground, outline) in place of the default; true when it did.
  virtual bool draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_outline(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) { return false; }
  // Draws a layer through a script function; the function value is
  // consumed whether or not the behavior draws.
  virtual bool invoke_drawing_callback(view& v, element* e, uint64_t function_word, int layer);
  virtual bool set_width_attr(view& v, element* e, const tool::value& width) { return false; }
  virtual bool set_height_attr(view& v, element* e, const tool::value& height) { return false; }
  virtual bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                           tool::value& result) {
    return false;
  }
  virtual bool on_data_arrived(view& v, element* e, request* rq) { return false; }
  virtual bool on_data_request(view& v, element* e, request* rq) { return false; }
  virtual void notify_a(view& v, element* e) {}
  // The element's size changed (behaviors subscribed to the size group).
  virtual void on_size(view& v, element* e) {}
  // The element's intrinsic width (height) as the behavior draws it: true
  // with `out` set when it answers, false to leave it to the next one.
  virtual bool get_intrinsic_width(view& v, element* e, int& out) { return false; }
  virtual bool get_intrinsic_height(view& v, element* e, int& out) { return false; }
  // The element's scrollbars came or went or changed their range: true when
  // the behavior took care of it.
  virtual bool on_scrollbars_changed(view& v, element* e) { return false; }
  virtual void notify_b(view& v, element* e, int n) {}
  virtual void notify_c(view& v, element* e) {}
  virtual bool query_a(view& v, element* e, int n) { return false; }
  virtual bool query_b(view& v, element* e, int a, int b, int c) { return false; }
  virtual bool query_c(view& v, element* e) { return false; }
  virtual bool get_value(view& v, element* e, tool::value& out) { return false; }
  virtual bool set_value(view& v, element* e, const tool::value& val) { return false; }
  virtual bool set_text(view& v, element* e, tool::slice<char16_t> text) { return false; }
  // The element's text as the control shows it, and markup the control
  // takes in place of the element's children: false leaves it to the
  // element.
  virtual bool get_text(view& v, element* e, tool::ustring& out) { return false; }
  virtual bool set_html(view& v, element* e, tool::slice<unsigned char> bytes) { return false; }
  virtual bool query_d(view& v, element* e, int a, int b) { return false; }
  // The kind of text input the behavior is ("text", "password" ...).
  virtual bool get_text_input_kind(element* e, tool::ustring& out) { return false; }
  virtual void notify_d(view& v, element* e) {}
  virtual void notify_e(view& v, element* e) {}
  virtual void notify_f(view& v, element* e) {}
  // An attribute of the element was set or removed from outside the
  // markup.
  virtual void on_attribute_change(view& v, element* e, gool::symbol name) {}
  // Whether the behavior is one that a host attached to receive the
  // element's events (those are told apart from the element's own
  // behaviors when a host takes its handler off again).
  virtual bool is_secondary() const { return false; }
  // The element under which the behavior keeps content of its own; null
  // when it has none.
  virtual element* get_content_root(element* e) { return nullptr; }
  // Where script edits of the element's content go.
  virtual element* get_mutation_target(element* e) { return e; }
  // The element that holds the behavior's options (a select's list); null
  // for behaviors without options.
  virtual element* get_options(element* e) { return nullptr; }
  // The selection the behavior keeps for the element; null for behaviors
  // that select nothing.
  virtual selection_ctx* get_selection_ctx(element* e) { return nullptr; }

  uint32_t subscriptions = 0;
  tool::handle<ctl> next;
};

// Makes behaviors by name for elements whose style names them; factories
// are asked in the order they were registered, the first that makes one
// wins. A factory stays registered until it unregisters itself.
class behavior_factory {
 public:
  virtual ~behavior_factory() = default;
  // A new behavior of that name for the element, or null.
  virtual tool::handle<ctl> create(element* e, tool::slice<char> name) = 0;
};
void register_behavior_factory(behavior_factory* f);
void unregister_behavior_factory(behavior_factory* f);
// The behavior the first factory that knows the name makes, or null.
tool::handle<ctl> create_behavior(element* e, tool::slice<char> name);

} // namespace html
