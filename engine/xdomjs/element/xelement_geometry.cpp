// Element geometry: the box parts, the relative-to names, DIPs, and the
// Element members that answer with them.
#include "engine/xdomjs/element/xelement_geometry.h"

#include <cmath>
#include <limits>

#include "engine/gool/gool_resolution.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/document/xrange.h"

namespace dvjs {

using recti = gool::geom::rect_t<int>;
using pointi = gool::geom::point_t<int>;

namespace {

// Answers geometry questions about an element and scrolls it. Readers first bring the layout up to
// date, take integer pixel rectangles from the element, shift them to the asked origin and convert
// to DIPs, 96 to the inch, at the view's resolution. Scroll members take DIPs, convert them back
// to pixels and either store the position at once or request a scroll with a mode. Without a view,
// the default resolution applies and many answers fall back to empty or zero.
gool::resolution_provider& resolution_of(html::view* v) {
  return v ? static_cast<gool::resolution_provider&>(*v) : gool::default_resolution_provider();
}

// Each axis that reports zero or less is replaced by 96, so callers can divide by the result
// without a test, and at 96 a pixel equals a DIP.
gool::geom::size_t<int> ppi_of(html::view* v) {
  gool::geom::size_t<int> r = resolution_of(v).get_ppi();
  if (r.x <= 0) r.x = 96;
  if (r.y <= 0) r.y = 96;
  return r;
}

bool dip_mode(html::view* v) { return resolution_of(v).px_in_dips(); }

// The offset and client members answer through this pair, and convert only when the view counts
// its px in DIPs. At 144 ppi, 150 pixels give 100 in that mode and 150 otherwise. The rectangle
// members use rect_to_dips, which does not ask for the mode.
float x_units(html::view* v, int px) { return dip_mode(v) ? float(px) * 96.0f / float(ppi_of(v).x) : float(px); }
float y_units(html::view* v, int px) { return dip_mode(v) ? float(px) * 96.0f / float(ppi_of(v).y) : float(px); }

bool is(tool::slice<char> a, const char* b) { return a == tool::make_slice(b); }

// Call it before reading positions, or they may be those from before the script's latest changes.
// It can answer null, and callers pass that on to the conversions, which accept it.
html::view* laid_out(xcontext& c, html::element* e) {
  html::view* v = c.get_view();
  if (v) e->ensure_valid_layout(v);
  return v;
}

// laid_out, with every child of a long list that waits out of the layout
// brought in (a scroll size is the whole content's).
html::view* laid_out_whole(xcontext& c, html::element* e) {
  html::view* v = c.get_view();
  if (!v) return v;
  // The waiting children must be brought in before the layout at the end, which then measures them
  // all. Otherwise a scroll size would cover only the part laid out so far.
  html::deferral::lay_out_all(v, e);
  // For the document itself, the body's long list counts as well, as the page's rows are usually
  // children of the body.
  if (html::document* d = e->get_document(); d && e == d)
    if (html::element* body = d->get_body()) html::deferral::lay_out_all(v, body);
  return laid_out(c, e);
}

}  // namespace

// Converting a double outside the range of int is undefined in C++, so the limits are tested
// first. NaN compares false with both and needs its own test. Values within range lose their
// fraction toward zero: 15.75 gives 15 and -2.7 gives -2.
int saturated_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(v);
}

// Each axis has its own factor. At 144 ppi on both, (0, 0, 150, 75) becomes (0, 0, 100, 50).
gool::geom::rect_t<float> rect_to_dips(html::view* v, const recti& r) {
  const gool::geom::size_t<int> ppi = ppi_of(v);
  const float kx = 96.0f / float(ppi.x), ky = 96.0f / float(ppi.y);
  return gool::geom::rect_t<float>(float(r.p1.x) * kx, float(r.p1.y) * ky, float(r.p2.x) * kx, float(r.p2.y) * ky);
}

gool::geom::point_t<float> point_to_dips(html::view* v, pointi p) {
  const gool::geom::size_t<int> ppi = ppi_of(v);
  return gool::geom::point_t<float>(float(p.x) * 96.0f / float(ppi.x), float(p.y) * 96.0f / float(ppi.y));
}

// The way back from DIPs, with the fraction cut: 10.5 at 144 ppi is 15.75 and gives pixel 15.
// Script can pass any number here, so huge values stop at the int limits and NaN becomes 0.
pointi point_to_pixels(html::view* v, gool::geom::point_t<float> p) {
  const gool::geom::size_t<int> ppi = ppi_of(v);
  return pointi(saturated_int(double(p.x) * ppi.x / 96.0), saturated_int(double(p.y) * ppi.y / 96.0));
}

// An empty name means the inner box, which is how a call without a part gets its default. An
// unknown name gives none, and part_rect answers that with a default rectangle, not an error.
box_part box_part_of(tool::slice<char> name) {
  static const struct {
    const char* name;
    box_part part;
  } parts[] = {{"", box_part::inner},          {"inner", box_part::inner},
               {"border", box_part::border},   {"padding", box_part::padding},
               {"margin", box_part::margin},   {"client", box_part::client},
               {"content", box_part::content}, {"clip", box_part::clip},
               {"caret", box_part::caret},     {"selection", box_part::selection},
               {"icon", box_part::icon}};
  for (const auto& p : parts)
    if (is(name, p.name)) return p.part;
  return box_part::none;
}

// Accepts a null view. The client part then falls back to the element's dimensions, while content,
// clip, caret, selection and icon give a default rectangle.
recti part_rect(html::view* v, html::element* e, box_part part) {
  switch (part) {
    case box_part::inner: return recti(e->dim());
    case box_part::padding: return e->pos_in(v, html::SPACE_OWN);
    case box_part::border: return e->box_pos_in(v, html::SPACE_OWN);
    case box_part::margin: return e->margin_box(v);
    case box_part::client: return v ? e->client_rect(v) : recti(e->dim());
    case box_part::content: {
      if (!v) return recti();
      html::scroll_geometry g;
      e->get_scroll_geometry(v, g);
      // Adding the stored scroll position takes the scrolling out of the extent. An extent from
      // (0, -40) to (200, 460) at position (0, 40) becomes (0, 0) to (200, 500).
      const pointi at = e->stored_scroll_pos();
      return recti(g.extent.p1.x + at.x, g.extent.p1.y + at.y, g.extent.p2.x + at.x, g.extent.p2.y + at.y);
    }
    case box_part::clip: return v ? e->content_clip_rect(v) : recti();
    case box_part::caret: {
      recti r;
      if (v) e->get_caret_rect(v, r);
      return r;
    }
    case box_part::selection: {
      recti r;
      if (v) e->get_selection_rect(v, r);
      return r;
    }
    case box_part::icon: return v && e->has_layout() ? e->icon_box_in(v, html::SPACE_OWN) : recti();
    default: return recti();
  }
}

pointi origin_in_window(html::view* v, html::element* e) { return e->origin_in(v, html::SPACE_VIEW).p1; }
pointi origin_in_document(html::view* v, html::element* e) { return e->origin_in(v, html::SPACE_DOCUMENT).p1; }

// Moves a rectangle in the element's own coordinates to the origin that the argument names, an
// element or a word. The flag `screen` is only ever set, so the caller must start it at false. A
// word that is not known leaves the rectangle as it was.
recti relative_rect(xcontext& c, html::element* e, recti r, JSValueConst to, bool with_scroll, bool window_is_screen,
                    bool& screen) {
  html::view* v = c.get_view();
  auto moved = [&r](pointi d) { return recti(r.p1.x + d.x, r.p1.y + d.y, r.p2.x + d.x, r.p2.y + d.y); };
  // Elements are tested before the argument is read as text, since any object would also convert
  // to a string.
  if (is_element_object(c, to) || element_of(c, to)) {
    html::element* other = from_js<html::element*>(c, to);
    if (!other || other == e) return r;
    // Both origins are taken in the window, so their difference is the offset between the two.
    // With this element at (120, 80) and the other at (100, 50), the rectangle moves by (20, 30).
    return moved(origin_in_window(v, e) - origin_in_window(v, other));
  }
  if (JS_IsUndefined(to) || JS_IsUninitialized(to)) return r;
  const tool::string name = from_js<tool::string>(c, to);
  const tool::slice<char> n = name.chars();
  if (is(n, "window")) {
    // The caller chooses whether window coordinates count as screen ones; element_box passes
    // false.
    screen = window_is_screen;
    return moved(origin_in_window(v, e));
  }
  if (is(n, "document")) return moved(origin_in_document(v, e));
  if (is(n, "screen")) {
    screen = true;
    // Window position plus the place of the client area on the screen. Without a view nothing is
    // added for the latter.
    return moved(origin_in_window(v, e) + (v ? v->get_client_position() : pointi()));
  }
  if (is(n, "parent") || is(n, "content")) {
    html::element* p = e->parent_element();
    if (!p) return r;
    pointi d = origin_in_document(v, e) - origin_in_document(v, p);
    // "parent" measures from the parent's visible corner, "content" from the start of its scrolled
    // content. A child 10 below the corner of a parent scrolled by 40 is at 10 for the first and
    // 50 for the second.
    if (is(n, "content")) d += p->stored_scroll_pos();
    return moved(d);
  }
  if (with_scroll && is(n, "scroll")) return moved(e->stored_scroll_pos());
  if (is(n, "container")) {
    // The parent in layout, which need not be the parent in the tree that the branch above uses.
    html::element* k = e->layout_parent();
    return k ? moved(origin_in_document(v, e) - origin_in_document(v, k)) : r;
  }
  return r;
}

rect_f element_bounding_rect(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return rect_to_dips(v, self->box_pos_in(v, html::SPACE_DOCUMENT));
}

namespace {

// From the offset parent's padding corner to this element's border corner. With the border corner
// at (130, 90) and the parent's padding corner at (110, 60) the answer is (20, 30). Without an
// offset parent it is the position in the window.
pointi offset_point(html::view* v, html::element* e) {
  pointi at = e->box_pos_in(v, html::SPACE_VIEW).p1;
  if (html::element* p = v ? e->offset_parent(v) : nullptr) at -= p->pos_in(v, html::SPACE_VIEW).p1;
  return at;
}

}  // namespace

float element_offset_left(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return x_units(v, offset_point(v, self).x);
}

float element_offset_top(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return y_units(v, offset_point(v, self).y);
}

float element_offset_width(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return x_units(v, self->box_pos_in(v, html::SPACE_OWN).width());
}

float element_offset_height(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return y_units(v, self->box_pos_in(v, html::SPACE_OWN).height());
}

html::element* element_offset_parent(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return v ? self->offset_parent(v) : nullptr;
}

float element_client_left(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  const recti border = self->box_pos_in(v, html::SPACE_OWN), padding = self->pos_in(v, html::SPACE_OWN);
  // The distance between the border box and the padding box is the left border's thickness: edges
  // at 10 and 12 give 2.
  return x_units(v, padding.p1.x - border.p1.x);
}

float element_client_top(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  const recti border = self->box_pos_in(v, html::SPACE_OWN), padding = self->pos_in(v, html::SPACE_OWN);
  return y_units(v, padding.p1.y - border.p1.y);
}

float element_client_width(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return x_units(v, part_rect(v, self, box_part::client).width());
}

float element_client_height(xcontext& c, element_ref self) {
  html::view* v = laid_out(c, self);
  return y_units(v, part_rect(v, self, box_part::client).height());
}

rect_f element_box(xcontext& c, element_ref self, hvalue part, hvalue relative_to, hvalue as_pixels) {
  html::view* v = laid_out(c, self);
  const tool::string name = part.is_defined() ? from_js<tool::string>(c, part.value()) : tool::string();
  // An omitted part arrives as an empty name and selects the inner box.
  recti r = part_rect(v, self, box_part_of(name.chars()));
  bool screen = false;
  r = relative_rect(c, self, r, relative_to.value(), true, false, screen);
  // An explicit argument decides the unit. Without one, only a rectangle relative to the screen is
  // given in pixels, and all others in DIPs.
  const bool pixels = as_pixels.is_defined() ? JS_ToBool(c, as_pixels.value()) > 0 : screen;
  if (pixels) return rect_f(float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y));
  return rect_to_dips(v, r);
}

}  // namespace dvjs

// --- scrolling and hit testing ------------------------------------------------------------------

namespace dvjs {

namespace {

// A number, or a value that reads as one ("12"); anything else is refused.
float number_of(xcontext& c, JSValueConst v) {
  double d = 0;
  const bool failed = JS_ToFloat64(c, &d, v) < 0;
  // A failed conversion, of a symbol for one, leaves an exception pending. It is taken and freed
  // here, so that the type error below is the only one the script sees.
  if (failed) JS_FreeValue(c, JS_GetException(c));
  // The text "abc" reads as NaN and is refused, as it is not a number itself. A real NaN passes
  // and becomes 0 when converted to pixels.
  if (failed || (!JS_IsNumber(v) && std::isnan(d))) throw om::type_error("number expected");
  return float(d);
}

// A number option: undefined keeps the default, anything else must be a
// number.
float number_option(xcontext& c, JSValueConst options, const char* name, float fallback) {
  hvalue v(JS_GetPropertyStr(c, options, name));
  return v.is_defined() ? number_of(c, v.value()) : fallback;
}

tool::string text_option(xcontext& c, JSValueConst options, const char* name) {
  hvalue v(JS_GetPropertyStr(c, options, name));
  return v.is_defined() ? from_js<tool::string>(c, v.value()) : tool::string();
}

// "smooth" animates, any other behavior scrolls at once, none lets the
// view decide.
scroll_mode mode_of(xcontext& c, JSValueConst options) {
  const tool::string behavior = text_option(c, options, "behavior");
  if (behavior == "smooth") return scroll_mode::smooth;
  return behavior.length() ? scroll_mode::instant : scroll_mode::view_decides;
}

pointi scroll_pixels(html::element* e) { return e->scroll_pos(); }

// Sets the position directly instead of going through request_scroll, so no scroll mode applies to
// the scroll position setters.
void store_scroll(xcontext& c, html::element* e, point_f dips) {
  html::view* v = c.get_view();
  e->set_scroll_pos(v, point_to_pixels(v, dips), false, false);
  // A scroll position moves no style: the element is only drawn again (a
  // restyle of its subtree would make a long list pay for every row it
  // holds on each step).
  if (v) v->refresh_area(e, html::recti());
}

}  // namespace

bool request_scroll(html::view* v, html::element* e, pointi to, scroll_mode mode) {
  if (!v) return false;
  // the view decides from the element's settings
  const uint8_t smooth = mode == scroll_mode::smooth ? 1 : 0;
  // Passes 0 when the view is to decide, otherwise the mode's own value, with the smooth flag set
  // for the smooth mode alone.
  return e->scroll_to(v, to, mode == scroll_mode::view_decides ? 0 : uint32_t(mode), smooth);
}

float element_get_scroll_left(xcontext& c, element_ref self) {
  return point_to_dips(c.get_view(), scroll_pixels(self)).x;
}
float element_get_scroll_top(xcontext& c, element_ref self) {
  return point_to_dips(c.get_view(), scroll_pixels(self)).y;
}
point_f element_get_scroll_position(xcontext& c, element_ref self) {
  return point_to_dips(c.get_view(), scroll_pixels(self));
}

void element_set_scroll_left(xcontext& c, element_ref self, float x) {
  // Both coordinates are read and one is replaced, so that setting the left position keeps the top
  // one. The setter below does the same for the other axis.
  point_f p = point_to_dips(c.get_view(), scroll_pixels(self));
  p.x = x;
  store_scroll(c, self, p);
}

void element_set_scroll_top(xcontext& c, element_ref self, float y) {
  point_f p = point_to_dips(c.get_view(), scroll_pixels(self));
  p.y = y;
  store_scroll(c, self, p);
}

void element_set_scroll_position(xcontext& c, element_ref self, point_f p) { store_scroll(c, self, p); }

float element_scroll_width(xcontext& c, element_ref self) {
  html::view* v = laid_out_whole(c, self);
  if (!v) return 0;
  html::scroll_geometry g;
  self->get_scroll_geometry(v, g);
  // The rectangle starts at zero, so its far corner is the size itself: 300 pixels at 144 ppi give
  // 200. Where the extent begins does not matter.
  return rect_to_dips(v, recti(0, 0, g.extent.width(), g.extent.height())).p2.x;
}

float element_scroll_height(xcontext& c, element_ref self) {
  html::view* v = laid_out_whole(c, self);
  if (!v) return 0;
  html::scroll_geometry g;
  self->get_scroll_geometry(v, g);
  return rect_to_dips(v, recti(0, 0, g.extent.width(), g.extent.height())).p2.y;
}

// Takes an object or two numbers. In an object, "position" wins over "left" and "top", and a
// missing one of those keeps the current coordinate: {top: 100} at (20, 0) asks for (20, 100). Two
// numbers scroll at once; an object without "behavior" lets the view decide.
bool element_scroll_to(xcontext& c, element_ref self, hvalue a, float y) {
  html::view* v = c.get_view();
  point_f p = point_to_dips(v, scroll_pixels(self));
  scroll_mode mode = scroll_mode::instant;
  if (a.is_defined() && JS_IsObject(a.value())) {
    hvalue position(JS_GetPropertyStr(c, a.value(), "position"));
    if (position.is_defined()) {
      p = from_js<point_f>(c, position.value());
    } else {
      p.x = number_option(c, a.value(), "left", p.x);
      p.y = number_option(c, a.value(), "top", p.y);
    }
    mode = mode_of(c, a.value());
  } else {
    p = point_f(a.is_defined() ? number_of(c, a.value()) : 0.0f, y);
  }
  request_scroll(v, self, point_to_pixels(v, p), mode);
  const point_f now = point_to_dips(v, scroll_pixels(self));
  // True means that the position right after the request is not the one asked for. The comparison
  // is in DIPs, so a fraction lost in the conversion to pixels counts as a difference too.
  return now.x != p.x || now.y != p.y;
}

// Works like element_scroll_to, with distances: a missing "left" or "top" is 0 and moves nothing.
// Here plain numbers also let the view decide how to scroll.
bool element_scroll_by(xcontext& c, element_ref self, hvalue a, float dy) {
  html::view* v = c.get_view();
  point_f d(0, 0);
  scroll_mode mode = scroll_mode::view_decides;
  if (a.is_defined() && JS_IsObject(a.value())) {
    d = point_f(number_option(c, a.value(), "left", 0), number_option(c, a.value(), "top", 0));
    mode = mode_of(c, a.value());
  } else {
    d = point_f(a.is_defined() ? number_of(c, a.value()) : 0.0f, dy);
  }
  const pointi dp = point_to_pixels(v, d);
  const pointi s = scroll_pixels(self);
  // Added as doubles, since the sum of two ints can overflow. 2147483600 plus 100 stops at
  // 2147483647 instead of wrapping to a negative position.
  const pointi to(saturated_int(double(s.x) + dp.x), saturated_int(double(s.y) + dp.y));
  request_scroll(v, self, to, mode);
  return scroll_pixels(self) != to;
}

bool element_scroll_into_view(xcontext& c, element_ref self, hvalue a) {
  // A boolean or the "block" option chooses the top; only true and "start" do. Any "behavior"
  // other than "smooth", or none, scrolls at once, so this member does not leave the mode to the
  // view.
  bool to_top = false;
  scroll_mode mode = scroll_mode::instant;
  if (JS_IsBool(a.value())) {
    to_top = JS_ToBool(c, a.value()) > 0;
  } else if (a.is_defined() && JS_IsObject(a.value())) {
    mode = text_option(c, a.value(), "behavior") == "smooth" ? scroll_mode::smooth : scroll_mode::instant;
    to_top = text_option(c, a.value(), "block") == "start";
  }
  // As the reader of geometry does, the call sees every change made before
  // it: rows built a moment ago scroll into sight at once.
  if (html::view* v = c.get_view()) {
    if (self->ensure_valid_layout(v)) {
      v->scroll_to_view(self, to_top, uint32_t(mode));
    } else {
      // The layout could not be made valid now, so positions cannot be relied on. The request is
      // left with the view, and the idle step is asked for so that it gets its turn.
      v->request_scroll_into_view(self, to_top, uint32_t(mode));
      v->request_idle();
    }
  }
  return true;
}

html::element* element_from_point(xcontext& c, element_ref self, float x, float y, bool pointer) {
  html::view* v = laid_out(c, self);
  if (!v) return nullptr;
  const pointi at = point_to_pixels(v, point_f(x, y));
  // The point is converted to pixels first, as hit testing works in them. The last script argument
  // chooses between a search for what the pointer would hit and one for any element.
  return self->find_element_at(v, at, pointer ? html::HIT_POINTER : html::HIT_ANY, html::HIT_EXACT);
}

JSValue element_range_from_point(xcontext& c, element_ref self, float x, float y) {
  html::view* v = laid_out(c, self);
  if (!v) return JS_NULL;
  tool::handle<range> r = new range();
  r->end = self->position_at(v, point_to_pixels(v, point_f(x, y)), true);
  // Start and end are the same position, so the range is collapsed, like a caret. Where no valid
  // position lies at the point the script gets null, and the handle releases the unused range.
  r->start = r->end;
  if (!r->start.valid()) return JS_NULL;
  return range_to_js(c, r);
}

}  // namespace dvjs
