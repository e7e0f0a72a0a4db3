// The Element.State class: the state flags and the layout and behaviour
// members.
#include "engine/xdomjs/element/xstates.h"

#include <cmath>
#include <iterator>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_state_object.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_geometry.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

// --- flags --------------------------------------------------------------------------------------

bool effective(element_ref self, uint64_t mask) { return (uint64_t(self->get_state()) & mask) != 0; }

// Shared by the setters that `DVJS_FLAG` makes. A context without a view still changes the
// element's bits, through the overloads that take no view, whereas `set_focus` does nothing in
// that case.
void write_state(xcontext& c, element_ref self, uint64_t mask, bool on) {
  html::view* v = c.get_view();
  if (v) {
    if (on)
      self->set_state(v, html::ui_state(mask));
    else
      self->clear_state(v, html::ui_state(mask));
  } else if (on) {
    self->set_state(html::ui_state(mask));
  } else {
    self->clear_state(html::ui_state(mask));
  }
}

// The mask is a template argument, so each flag gets a plain function of its own that `js_getter`
// can bind at compile time. The read goes through `get_state()`, so it can differ from the stored
// `state` word that `get_focus` and `state_content_editable` read.
template <uint64_t Mask> bool get_flag(xcontext&, element_ref self) { return effective(self, Mask); }
template <uint64_t Mask> void set_flag(xcontext& c, element_ref self, bool on) { write_state(c, self, Mask, on); }

// The stored bit, not the effective one: the view's focus is what it says.
bool get_focus(xcontext&, element_ref self) { return (uint64_t(self->state) & 0x8) != 0; }

// True moves the view's focus to the element; false takes it from whichever
// element has it.
void set_focus(xcontext& c, element_ref self, bool on) {
  if (html::view* v = c.get_view()) v->set_focus_element(on ? self.e : nullptr, 0, false);
}

// `m` becomes a 64-bit template argument, but it is evaluated in its own type first: a flag above
// bit 31 has to be written `uint64_t(1) << n`, since a plain `1 << 35` would already have
// overflowed `int`.
#define DVJS_FLAG(n, m) DVJS_GETSET(n, js_getter<&get_flag<m>>, js_setter<&set_flag<m>>)
// With no setter bound, scripts can read such a flag but cannot change it by assignment.
#define DVJS_FLAG_RO(n, m) DVJS_GETSET(n, js_getter<&get_flag<m>>, nullptr)

// --- layout and behaviour -----------------------------------------------------------------------

// Which edges of the element's border box the clipping containers cut:
// 1 left, 2 top, 4 right, 8 bottom; 15 when nothing is left, 0 when
// nothing is cut.
int state_occluded(xcontext& c, element_ref self) {
  html::view* v = c.get_view();
  if (!v) return 0;
  // Layout has to be valid before the boxes are read, or the comparison below would run on stale
  // positions.
  self->ensure_valid_layout(v);
  // The element and its containers are all measured in view space; boxes in their own local spaces
  // could not be intersected.
  const gool::geom::rect_t<int> r = self->box_pos_in(v, html::SPACE_VIEW);
  gool::geom::rect_t<int> seen = r;
  // The walk follows layout parents, starting above the element, so the element's own clipping
  // does not count against it.
  for (html::element* k = self->layout_parent(); k; k = k->layout_parent()) {
    if (!html::style::has_positive_pair(k->get_style(v))) continue;
    seen &= k->box_pos_in(v, html::SPACE_VIEW);
  }
  // Equality is tested before emptiness: an element whose own box is empty but uncut reports 0,
  // not 15.
  if (seen == r) return 0;
  if (seen.empty()) return 15;
  // Each edge that moved adds its bit. A box (0,0)-(100,50) inside a container (20,0)-(80,200)
  // leaves (20,0)-(80,50): left and right moved, so the result is 1 + 4 = 5. A container smaller
  // on all four sides also gives 15, although part of the element still shows.
  return (seen.p1.x != r.p1.x ? 1 : 0) | (seen.p1.y != r.p1.y ? 2 : 0) | (seen.p2.x != r.p2.x ? 4 : 0) |
         (seen.p2.y != r.p2.y ? 8 : 0);
}

bool state_content_editable(xcontext&, element_ref self) {
  const uint64_t s = uint64_t(self->state);
  // Bit 57 overrides bit 58: bit 58 alone gives true, both together give false, and neither gives
  // false.
  return (s & (uint64_t(1) << 58)) && !(s & (uint64_t(1) << 57));
}

bool state_synthetic(xcontext&, element_ref self) { return self->is_synthetic(); }

// Unset: the first behavior decides, no behavior counts as on.
bool state_get_reactive(xcontext&, element_ref self) {
  switch (self->reconciliation()) {
    case html::RECONCILIATION_OFF: return false;
    case html::RECONCILIATION_ON: return true;
    default: break;
  }
  html::ctl* first = self->behavior_at(0);
  // A first behavior counts as on when it reports a content root for the element.
  return !first || first->get_content_root(self) != nullptr;
}

// Undefined clears the setting; anything else sets it by its truth.
void state_set_reactive(xcontext& c, element_ref self, hvalue v) {
  if (!v.is_defined()) {
    self->set_reconciliation(html::RECONCILIATION_UNSET);
    return;
  }
  // `JS_ToBool` answers 1, 0, or -1 when the conversion fails; the comparison with zero counts a
  // failure as off.
  const bool on = JS_ToBool(c, v.value()) > 0;
  self->set_reconciliation(on ? html::RECONCILIATION_ON : html::RECONCILIATION_OFF);
}

tool::string state_animation_type(xcontext&, element_ref self) {
  html::animation* a = self->animations();
  return a ? tool::string(a->name()) : tool::string();
}

tool::string state_flow(xcontext& c, element_ref self) {
  // The layout code is the index, so the order is fixed by the codes `ensure_layout` returns: 5
  // gives "grid", 9 gives "stack". The empty entry at 6 keeps the later names in place, and
  // removing it would shift them all by one.
  static const char* const names[] = {
      "default", "vertical", "horizontal", "horizontal-wrap", "vertical-wrap", "grid", "",      "table", "table-fixed",
      "stack",   "text",     "table-row",  "table-body",      "columns",       "null", "image", "svg",   "svg-child"};
  // The code comes from laying the element out if needed, so reading this property can trigger
  // layout work.
  const int code = self->ensure_layout(c.get_view());
  // A code outside the table yields the empty string, the same answer as code 6.
  return code >= 0 && code < int(std::size(names)) ? tool::string(names[code]) : tool::string();
}

tool::value state_get_value(xcontext& c, element_ref self) {
  tool::value out;
  // Without a view the value stays as default-constructed, and `state_set_value` likewise drops
  // the write.
  if (html::view* v = c.get_view()) v->get_element_value(self, out, 0);
  return out;
}

void state_set_value(xcontext& c, element_ref self, tool::value value) {
  if (html::view* v = c.get_view()) v->set_element_value(self, value, 0);
}

// The walk reads resolved styles: the element and its ancestors are styled
// first.
bool state_visible(xcontext& c, element_ref self) {
  html::view* v = c.get_view();
  if (v)
    for (html::element* k = self; k; k = k->layout_parent()) k->get_style(v);
  // This call is made even when the context has no view; the styling pass above is skipped then
  // and a null view is passed on.
  return self->is_visible_to(v, nullptr);
}
bool state_hidden(xcontext& c, element_ref self) { return !state_visible(c, self); }

// True captures, "strict" captures strictly, anything else releases the
// element's own capture.
bool state_capture(xcontext& c, element_ref self, hvalue mode) {
  html::view* v = c.get_view();
  if (!v) return true;
  // The type is checked before the truth: 1 or "yes" is not the boolean true and not "strict"
  // either, so it ends in the release branch, as do false and a missing argument.
  if (JS_IsBool(mode.value()) && JS_ToBool(c, mode.value()) > 0)
    v->set_capture(self);
  else if (mode.is_defined() && from_js<tool::string>(c, mode.value()) == "strict")
    v->set_strict_capture(self);
  else
    v->release_capture(self);
  // The result is true for all three branches and also without a view, so a script cannot tell
  // from it whether the capture took hold.
  return true;
}

bool state_delayed_measure(xcontext& c, element_ref self, bool flag) {
  html::view* v = c.get_view();
  return v && self->request_style_or_delay(v, flag ? 1 : 0);
}

// --- box and coordinates ------------------------------------------------------------------------

using recti = gool::geom::rect_t<int>;

// The far corner of a one-pixel box, converted to dips, serves as the scale factor of the axis. If
// it comes out at 0.5, 30 pixels give 15. Multiplying a float keeps fractions, and the two axes
// may have different factors.
float x_dips(html::view* v, float px) { return rect_to_dips(v, recti(0, 0, 1, 1)).p2.x * px; }
float y_dips(html::view* v, float px) { return rect_to_dips(v, recti(0, 0, 1, 1)).p2.y * px; }

// The edge form's second box: a relative-to name of the element's own boxes.
bool edge_box(xcontext& c, const hvalue& to, box_part& part) {
  // A relative-to value that is no string, or a name outside the list below, leaves `part`
  // untouched and returns false; `state_box` then takes its rectangle form.
  if (!JS_IsString(to.value())) return false;
  const tool::string name = from_js<tool::string>(c, to.value());
  static const char* const names[] = {"inner", "padding", "border", "margin", "client"};
  for (const char* n : names)
    if (name == n) {
      part = box_part_of(name.chars());
      return true;
    }
  return false;
}

recti truncated_dips(html::view* v, const recti& r) {
  const gool::geom::rect_t<float> d = rect_to_dips(v, r);
  return recti(saturated_int(d.p1.x), saturated_int(d.p1.y), saturated_int(d.p2.x), saturated_int(d.p2.y));
}

// There are three forms. "intrinsics" returns four content sizes and ignores the other arguments;
// a relative-to name accepted by `edge_box` returns distances between two boxes of this element;
// anything else passes the rectangle and `what` to `rect_to_js`.
JSValue state_box(xcontext& c, element_ref self, tool::string what, tool::string part, hvalue relative_to,
                  hvalue as_pixels) {
  html::view* v = c.get_view();
  if (v) self->ensure_valid_layout(v);
  if (what == "intrinsics") {
    // The order is min width, min height, max width, max height. These stay in pixels, unlike
    // `state_content_widths`, which converts to dips.
    const int m[4] = {self->min_content_width(v), self->min_content_height(v), self->max_content_width(v),
                      self->max_content_height(v)};
    JSValue a = JS_NewArray(c);
    // `JS_SetPropertyUint32` takes over the reference to the new value, so the elements need no
    // freeing here.
    for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(c, a, i, JS_NewInt32(c, m[i]));
    return a;
  }
  const box_part which = box_part_of(part.chars());
  recti r = which == box_part::selection ? recti() : part_rect(v, self, which);
  recti e = part_rect(v, self, box_part::inner);
  // `relative_rect` receives this as an output, and it becomes the default unit: when the caller
  // leaves `as_pixels` out, the result is in pixels if the flag comes back true and in dips
  // otherwise. An explicit argument wins over it.
  bool screen = false;
  r = relative_rect(c, self, r, relative_to.value(), false, true, screen);
  const bool pixels = as_pixels.is_defined() ? JS_ToBool(c, as_pixels.value()) > 0 : screen;
  box_part edge = box_part::none;
  if (edge_box(c, relative_to, edge)) {
    e = part_rect(v, self, edge);
    // Both boxes are converted together; converting one alone would subtract dips from pixels.
    if (!pixels) {
      r = truncated_dips(v, r);
      e = truncated_dips(v, e);
    }
    // A side is positive where the requested box reaches beyond the named one. With r =
    // (-5,-5)-(105,55) and e = (0,0)-(100,50), left is 0 - (-5) = 5 and right is 105 - 100 = 5;
    // swapping the two boxes turns the values negative.
    const int left = e.p1.x - r.p1.x, top = e.p1.y - r.p1.y, right = r.p2.x - e.p2.x, bottom = r.p2.y - e.p2.y;
    if (what == "left") return JS_NewInt32(c, left);
    if (what == "top") return JS_NewInt32(c, top);
    if (what == "right") return JS_NewInt32(c, right);
    if (what == "bottom") return JS_NewInt32(c, bottom);
    // A `what` that names no single side gets all four distances, in the order left, top, right,
    // bottom.
    JSValue a = JS_NewArray(c);
    const int sides[4] = {left, top, right, bottom};
    for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(c, a, i, JS_NewInt32(c, sides[i]));
    return a;
  }
  hvalue out;
  c.rect_to_js(out, v, what.c_str(), rect_f(float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y)), pixels);
  // Detaching hands the reference to the caller; otherwise the destructor of `out` would release
  // the value being returned.
  return out.detach();
}

// The common end of both mapping methods: takes a point in whole pixels and returns a new [x, y]
// array in dips, owned by the caller.
JSValue mapped_point(xcontext& c, html::view* v, gool::geom::point_t<int> p) {
  const gool::geom::point_t<float> d = point_to_dips(v, p);
  JSValue a = JS_NewArray(c);
  JS_SetPropertyUint32(c, a, 0, JS_NewFloat64(c, d.x));
  JS_SetPropertyUint32(c, a, 1, JS_NewFloat64(c, d.y));
  return a;
}

JSValue state_local_to_window(xcontext& c, element_ref self, float x, float y) {
  html::view* v = c.get_view();
  const gool::geom::point_t<int> p = point_to_pixels(v, gool::geom::point_t<float>(x, y));
  // The point goes from dips to whole pixels, is mapped, and goes back to dips, so positions finer
  // than a pixel are lost. Without a view the mapping step is skipped and just the unit
  // conversions run.
  return mapped_point(c, v, v ? self->local_to_view(v, p) : p);
}

JSValue state_window_to_local(xcontext& c, element_ref self, float x, float y) {
  html::view* v = c.get_view();
  const gool::geom::point_t<int> p = point_to_pixels(v, gool::geom::point_t<float>(x, y));
  return mapped_point(c, v, v ? self->view_to_local(v, p) : p);
}

JSValue state_content_widths(xcontext& c, element_ref self) {
  html::view* v = c.get_view();
  JSValue a = JS_NewArray(c);
  JS_SetPropertyUint32(c, a, 0, JS_NewFloat64(c, x_dips(v, float(self->min_content_width(v)))));
  JS_SetPropertyUint32(c, a, 1, JS_NewFloat64(c, x_dips(v, float(self->max_content_width(v)))));
  return a;
}

// With a width, the element is laid out at it for the measure and at its
// own width again afterwards.
float state_content_height(xcontext& c, element_ref self, hvalue width) {
  html::view* v = c.get_view();
  if (!v) return 0;
  double w = 0;
  // Just a real number selects the measuring path: the string "100" is not converted, and NaN is
  // refused. Such values fall back to the height at the current width.
  const bool at_width =
      width.is_defined() && JS_IsNumber(width.value()) && JS_ToFloat64(c, &w, width.value()) == 0 && !std::isnan(w);
  if (!at_width) return x_dips(v, float(self->min_content_height(v)));
  // The old width is kept in pixels and goes back unconverted, while the script's width arrives in
  // dips and has to be converted first.
  const int kept = self->dim().x;
  self->set_width(v, point_to_pixels(v, gool::geom::point_t<float>(float(w), 0)).x);
  // The height must be read between the two `set_width` calls; after the second one the element is
  // back at its old width and would answer for that.
  const int h = self->min_content_height(v);
  self->set_width(v, kept);
  return x_dips(v, float(h));
}

JSValue state_pixels_in(xcontext& c, element_ref self, hvalue length, tool::string axis) {
  html::length_v l;
  // A missing argument, a value that does not parse as a length and a length that is itself
  // undefined all give undefined rather than 0, so a script can tell them from a real zero.
  if (!length.is_defined() || !c.try_get_length(length.value(), l) || !l.is_defined()) return JS_UNDEFINED;
  html::view* v = c.get_view();
  const gool::geom::size_t<int> base = self->dim();
  // Any axis other than the exact word "horizontal" is resolved vertically, against the same base
  // size.
  if (axis == "horizontal") return JS_NewFloat64(c, x_dips(v, float(html::pixel_width(v, self, l, base))));
  return JS_NewFloat64(c, y_dips(v, float(html::pixel_height(v, self, l, base))));
}

float state_dips_in(xcontext& c, element_ref, int pixels, tool::string) { return x_dips(c.get_view(), float(pixels)); }

// The gestures: 1 "pan-horizontal", 2 "pan-vertical", 4 "zoom", 8
// "rotation". A call only adds gestures; true when one of them was wanted
// already.
bool state_wants_gestures(xcontext&, element_ref self, tool::array<tool::ustring> names) {
  static const struct {
    const char16_t* name;
    uint8_t bit;
  } table[] = {{u"pan-horizontal", 1}, {u"pan-vertical", 2}, {u"zoom", 4}, {u"rotation", 8}};
  // Unknown names match no row and add nothing, and duplicates set the same bit again: ["zoom",
  // "rotation", "zoom"] gives 4 | 8 = 12.
  uint8_t wanted = 0;
  for (const tool::ustring& n : names)
    for (const auto& t : table)
      if (n == tool::ustring(t.name)) wanted |= t.bit;
  // The element's pan directions byte holds them: its own gesture handling
  // empties it when a gesture starts sinking through it, and pans nothing
  // while neither pan is wanted.
  const bool before = (self->pan_directions & wanted) != 0;
  // `before` has to be computed ahead of this line, since afterwards any recognised name would
  // test as already wanted. With 4 stored, a request for 12 returns true and leaves 12; an empty
  // list returns false and changes nothing.
  self->pan_directions |= wanted;
  return before;
}

// Each flag row names one bit of the state word. "reconciliation" and "reactive" bind the same
// pair of functions, so a write to one shows in the other. "focus" has its own pair because
// writing it moves the view's focus instead of setting a bit here.
const JSCFunctionListEntry state_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "ElementState", JS_PROP_CONFIGURABLE),
    DVJS_FLAG("link", 0x1),
    DVJS_FLAG("hover", 0x2),
    DVJS_FLAG("active", 0x4),
    DVJS_GET_SET("focus", get_focus, set_focus),
    DVJS_FLAG_RO("ownsfocus", uint64_t(1) << 56),
    DVJS_FLAG("visited", 0x10),
    DVJS_FLAG("current", 0x20),
    DVJS_FLAG("checked", 0x40),
    DVJS_FLAG("unchecked", 0x80000000u),
    DVJS_FLAG("selected", uint64_t(1) << 35),
    DVJS_FLAG("disabled", 0x80),
    DVJS_FLAG("readonly", 0x100),
    DVJS_FLAG("expanded", 0x200),
    DVJS_FLAG("collapsed", 0x400),
    DVJS_FLAG("incomplete", 0x800),
    DVJS_FLAG("invalid", uint64_t(1) << 32),
    DVJS_FLAG_RO("animating", 0x1000),
    DVJS_FLAG("focusable", 0x2000),
    DVJS_FLAG("anchor", 0x4000),
    DVJS_FLAG_RO("ownspopup", 0x10000),
    DVJS_FLAG("tabfocus", 0x20000),
    DVJS_FLAG_RO("empty", 0x40000),
    DVJS_FLAG("busy", 0x80000),
    DVJS_FLAG("dragover", 0x100000),
    DVJS_FLAG("droptarget", 0x200000),
    DVJS_FLAG("dragsource", 0x1000000),
    DVJS_FLAG("pressed", 0x4000000),
    DVJS_FLAG("popup", 0x8000000),
    DVJS_FLAG("ready", 0x40000000),
    DVJS_FLAG_RO("isltr", 0x10000000),
    DVJS_FLAG_RO("isrtl", 0x20000000),
    DVJS_GET("occluded", state_occluded),
    DVJS_FLAG_RO("windowroot", uint64_t(1) << 55),
    DVJS_GET("contenteditable", state_content_editable),
    DVJS_GET("synthetic", state_synthetic),
    DVJS_GET_SET("reconciliation", state_get_reactive, state_set_reactive),
    DVJS_GET_SET("reactive", state_get_reactive, state_set_reactive),
    DVJS_GET("animationType", state_animation_type),
    DVJS_GET("flow", state_flow),
    DVJS_METHOD("box", 4, state_box),
    DVJS_METHOD("mapWindowToLocal", 2, state_window_to_local),
    DVJS_METHOD("mapLocalToWindow", 2, state_local_to_window),
    DVJS_GET_SET("value", state_get_value, state_set_value),
    DVJS_METHOD("contentWidths", 0, state_content_widths),
    DVJS_METHOD("contentHeight", 1, state_content_height),
    DVJS_METHOD("wantsGestures", 1, state_wants_gestures),
    DVJS_METHOD("pixelsIn", 2, state_pixels_in),
    DVJS_METHOD("dipsIn", 2, state_dips_in),
    DVJS_GET("hidden", state_hidden),
    DVJS_METHOD("capture", 1, state_capture),
    DVJS_METHOD("requestDelayedMeasure", 1, state_delayed_measure),
    DVJS_GET("visible", state_visible),
};

// The finalizer runs when a state object is collected. The null slots are the mark, call and
// exotic hooks: the object is not callable, uses ordinary property lookup and reports no script
// values to the cycle collector.
const JSClassDef state_def = {"ElementState", resource_finalizer, nullptr, nullptr, nullptr};

}  // namespace

// `Element` must already be on the global object, because the constructor is published there as
// `Element.State`; the class itself is named "ElementState". If it is missing, the assertion
// reports it and the class stays unregistered.
void register_element_state_class(JSContext* ctx) {
  hvalue global(JS_GetGlobalObject(ctx));
  hvalue element_ctor(JS_GetPropertyStr(ctx, global.value(), "Element"));
  if (!TOOL_ASSERT(element_ctor.is_defined() && "element_class")) return;
  class_spec spec{&class_ids::element_state, &state_def, state_funcs, int(std::size(state_funcs))};
  spec.ctor = js_constructor<&class_ids::element_state>;
  spec.publish_name = "State";
  // The value returned by the registration is an owned reference that is not needed here, so it is
  // released at once.
  JS_FreeValue(ctx, register_class(ctx, spec, element_ctor.value()));
}

}  // namespace dvjs
