// Reading the background and foreground of a box: image references,
// positions, sizes, attachment, image frames, and the "background" and
// "foreground" shorthands that fill a whole image layer with its colour and
// gradient.
//
// Every reader answers whether it took its input and leaves its target as
// it was when it did not (the shorthands reset their group first and keep
// what they read before a value they cannot place). Keywords are compared
// exactly (letter case matters).
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

class document;
class element_context;
class style;
struct image_layer;

// "scroll" 0, "fixed" 1, "local" 2.
bool parse_attachment(tool::int_v& out, const tool::value& v);
// An integer as it stands; "first" 1, "last" -1, "current" -2, "animate" 0.
bool parse_image_frame(tool::int_v& out, const tool::value& v);

// The none marker: the null reference. A url(), path() or icon() string,
// an "image-map(map [, item])" call, a "url(...)" call with one parameter,
// or quoted text of the form "url(...)": the document's reference for it.
// False without a document or for anything else.
bool parse_image_ref(document* doc, image_ref& out, const tool::value& v);

// One side of an image position: a length (bare numbers are dips), or
// "left"/"top" 0%, "center" 50%, "right"/"bottom" 100%.
bool parse_position_component(length_v& out, const tool::value& v);
// Two components, x then y, exchanged when the first names a vertical side
// or the second a horizontal one; true only when both are taken.
bool parse_position_pair(length_v& x, length_v& y, const tool::value& first, const tool::value& second);
// One to four values at the cursor into the layer's four position lengths
// (left, top, right, bottom; the sides not given auto): "side offset side
// offset", four components in margin order, "side offset component", a
// pair, or one component: "top" or "bottom" gives that top and a left of
// 50%, any other the left and a top of 50%. The longest form the values
// at the cursor make is taken, so a shorthand's position may be followed
// by other parts of it ("bottom repeat-x green"). Moves the cursor past
// what it used.
bool parse_image_position(image_layer& layer, tool::slice<tool::value>& cursor);
// "cover" or "contain" (both lengths that keyword), or a width and an
// optional height (else auto), at the cursor; moves past what it used.
bool parse_size_pair(length_v& width, length_v& height, tool::slice<tool::value>& cursor);

// The gradient four corner colours (top-left, top-right, bottom-right,
// bottom-left) stand for: top to bottom when c0 = c1 and c2 = c3, left to
// right when c0 = c3 and c1 = c2, from c0 to c2; null otherwise.
tool::handle<gradient> four_color_gradient(const gool::color_v c[4]);

// The shorthands: the layer, its colour and its gradient are reset (no
// image, attachment 0, transparent colour, size auto, repeat "no-repeat",
// the null gradient; the position is the caller's to reset), then each value is offered to the image
// reference, the attachment, the gradient, a colour, the position and the
// repeat readers in turn; a value none takes ends the walk. Up to four
// background colours are read: the first is the background colour, four
// make the four-colour gradient. Every foreground colour replaces the one
// before.
void parse_background(element_context& ctx, style& s, tool::slice<tool::value> items);
void parse_foreground(element_context& ctx, style& s, tool::slice<tool::value> items);

}  // namespace html
