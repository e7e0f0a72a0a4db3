// The bound of what one paste or one drop may bring into an editor. Every
// editor asks paste_fits before it takes the text or markup of the
// clipboard or of a drop: the rich-text editor (markup and text, pasted and
// dropped), plain text, text areas, inputs and password fields, and masked
// edits. A paste larger than max_paste_units is refused whole - the editor
// and its history stay as they were and the command answers false - and
// "pasterefused" (147) is posted to the editor, its data {size, limit}, so
// that the page can tell its user why nothing came.
//
// The bound keeps what a paste costs the window within about a second:
// each pasted unit is parsed, styled and laid out on the window's thread,
// where a paste of tens of megabytes held the window for many seconds and
// took gigabytes. Markup is measured in its UTF-8 bytes, text in UTF-16
// units.
//
// A pasted or dropped picture is measured in pixels, by the size its bytes
// declare, before anything decodes it: one of more than max_paste_pixels
// is refused the same way (picture_fits), {size, limit} then counting
// pixels. The picture of one paste so takes at most 128 MiB once it is
// shown, a quarter of what any one picture may take (gool::image_limits),
// where an 11,000 x 11,000 one of a few hundred kilobytes of PNG took
// gigabytes.
//
// Costs: constant; a refusal posts one event. UI thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace html {

class element;
class view;

namespace behavior {

// The most bytes of markup or units of text one paste or drop brings.
inline constexpr size_t max_paste_units = size_t(1) << 20;

// The most pixels of one pasted or dropped picture: 2^25, an 8K screen's
// picture (7,680 x 4,320) and more.
inline constexpr uint64_t max_paste_pixels = uint64_t(1) << 25;

// True when `size` units fit the bound; otherwise posts "pasterefused" to
// the editor (when there is one) and answers false.
bool paste_fits(view& v, element* editor, size_t size);
// The same for a picture of `pixels` pixels and max_paste_pixels.
bool picture_fits(view& v, element* editor, uint64_t pixels);

}  // namespace behavior
}  // namespace html
