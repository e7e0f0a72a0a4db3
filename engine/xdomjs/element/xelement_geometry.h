// Element geometry for scripts: where an element lies and how large it is,
// and the box vocabulary (parts, relative-to names) that the `box` members
// of `Element` and `Element.State` share.
//
// Units: the document model works in integer device pixels; scripts see
// floats in DIPs, v * 96 / dpi per axis (x and widths by the horizontal,
// y and heights by the vertical resolution), with no rounding. The
// resolution is the calling context's view's, else the screen's. Only the
// `offset*` and `client*` accessors follow the view's DIP mode (device
// pixels when it is off); everything else converts whatever the mode,
// unless asked for device pixels.
//
// Every member brings the element's layout up to date for the calling
// context's view first, so a query right after a change sees the new
// geometry.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

// The parts of an element's box in its local space (origin at the top-left
// corner of its inner box, device pixels).
enum class box_part { none, inner, border, padding, margin, client, content, clip, caret, selection, icon };
// The part a name gives: "inner" and the empty name the inner box; none
// for a name outside the list.
box_part box_part_of(tool::slice<char> name);
// The part's rectangle in the element's local space; all zero for none.
gool::geom::rect_t<int> part_rect(html::view* v, html::element* e, box_part part);

// The element's local origin in the window and in the document.
gool::geom::point_t<int> origin_in_window(html::view* v, html::element* e);
gool::geom::point_t<int> origin_in_document(html::view* v, html::element* e);

// Moves a local rectangle by a relative-to value: an element (its local
// space), or one of the names "this", "window", "document", "parent",
// "screen", "content", "scroll" (when `with_scroll`) and "container"; the
// empty name and names outside the list leave it local. `screen` is set for
// "screen" (and for "window" when `window_is_screen`): the default of the
// device-pixel form.
gool::geom::rect_t<int> relative_rect(xcontext& c, html::element* e, gool::geom::rect_t<int> r, JSValueConst to,
                                      bool with_scroll, bool window_is_screen, bool& screen);

// Device pixels to DIPs and back for the view (the screen's without one).
gool::geom::rect_t<float> rect_to_dips(html::view* v, const gool::geom::rect_t<int>& r);
gool::geom::point_t<float> point_to_dips(html::view* v, gool::geom::point_t<int> p);
// DIPs to device pixels, saturating: NaN gives 0 and values beyond the
// integer range its limits.
gool::geom::point_t<int> point_to_pixels(html::view* v, gool::geom::point_t<float> p);
int saturated_int(double v);

// The geometry members of the Element table.
rect_f element_bounding_rect(xcontext& c, element_ref self);
float element_offset_left(xcontext& c, element_ref self);
float element_offset_top(xcontext& c, element_ref self);
float element_offset_width(xcontext& c, element_ref self);
float element_offset_height(xcontext& c, element_ref self);
html::element* element_offset_parent(xcontext& c, element_ref self);
float element_client_left(xcontext& c, element_ref self);
float element_client_top(xcontext& c, element_ref self);
float element_client_width(xcontext& c, element_ref self);
float element_client_height(xcontext& c, element_ref self);
rect_f element_box(xcontext& c, element_ref self, hvalue part, hvalue relative_to, hvalue as_pixels);

// How a scroll request moves: the view decides from the element's
// settings, at once, or animated.
enum class scroll_mode : uint32_t { view_decides = 0, instant = 2, smooth = 3 };
// Asks the element to scroll its content to the position (device pixels),
// at once when it is laid out, else through the view's update queue.
bool request_scroll(html::view* v, html::element* e, gool::geom::point_t<int> to, scroll_mode mode);

// The scrolling and hit-testing members of the Element table: positions
// and extents in DIPs, converted whatever the view's DIP mode; DIPs
// turned into device pixels saturate (NaN gives 0).
float element_get_scroll_left(xcontext& c, element_ref self);
void element_set_scroll_left(xcontext& c, element_ref self, float x);
float element_get_scroll_top(xcontext& c, element_ref self);
void element_set_scroll_top(xcontext& c, element_ref self, float y);
point_f element_get_scroll_position(xcontext& c, element_ref self);
void element_set_scroll_position(xcontext& c, element_ref self, point_f p);
float element_scroll_width(xcontext& c, element_ref self);
float element_scroll_height(xcontext& c, element_ref self);
// True when the element does not stand at the requested position after
// the request (queued, animating, or held by the scroll range).
bool element_scroll_to(xcontext& c, element_ref self, hvalue a, float y);
bool element_scroll_by(xcontext& c, element_ref self, hvalue a, float dy);
// Posts the request to the view's queue; always true.
bool element_scroll_into_view(xcontext& c, element_ref self, hvalue a);
html::element* element_from_point(xcontext& c, element_ref self, float x, float y, bool pointer);
// A Range collapsed at the text position under the point; null where
// there is none.
JSValue element_range_from_point(xcontext& c, element_ref self, float x, float y);

}  // namespace dvjs
