// Property handlers: box sizes, margins, paddings, hit margins, alignment,
// table spacing and positioned offsets.
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/style/properties/html_property_bindings.h"
#include "engine/html/style/properties/html_property_conversions.h"

namespace html {

namespace {

using call = property_call;

// One negative item is enough to refuse a whole shorthand; with no items the answer is false.
bool any_negative_amount(const call& c) {
  for (int i = 0; i < c.count(); ++i)
    if (is_negative_amount(c.item(i))) return true;
  return false;
}

// The answer is true even when the negative amount was skipped, so the caller is not told that the
// field kept its value.
template <auto Field> bool amount(call& c) {
  if (!is_negative_amount(c.item(0))) set_length_field(c.s.*Field, c.item(0), LENGTH_DIP);
  return true;
}
// The minimum and maximum sizes are no amounts below zero either.
template <auto Field> bool limit(call& c) {
  // Unlike width and height above, a limit goes through a fresh length: an item that does not
  // convert clears the old limit, while a negative one keeps it. A bare number is read as unitless
  // here, not as dips.
  if (!is_negative_amount(c.item(0))) set_fresh_length(c.s.*Field, c.item(0));
  return true;
}
template <int Side> bool padding_side(call& c) {
  if (!is_negative_amount(c.item(0))) set_length_field(c.s.padding[Side], c.item(0), LENGTH_DIP);
  return true;
}
bool paddings(call& c) {
  // All items are checked before the first write, because the four-side conversion stores as it
  // goes: for 4px -1px, top and bottom would already be 4px when the second item is reached.
  if (!any_negative_amount(c)) set_four_lengths(c.s.padding, c);
  return true;
}

// Margins have no sign check, so a negative length is converted like any other.
template <auto Field, int Side> bool side(call& c) {
  set_length_field((c.s.*Field)[Side], c.item(0), LENGTH_DIP);
  return true;
}
template <auto Field> bool four(call& c) {
  set_four_lengths(c.s.*Field, c);
  return true;
}

// "margin-inline", "padding-inline": left and right, in the writing order.
template <auto Field, bool Amount = false> bool inline_pair(call& c) {
  // Amount is set for paddings only; margins skip the test and may be negative.
  if (Amount && any_negative_amount(c)) return true;
  sides<length_v>& f = c.s.*Field;
  if (c.count() == 1) {
    // The right side is copied only after a successful conversion, so a refused item leaves both
    // sides alone. Three or more items match neither branch and change nothing.
    if (set_length_field(f[SIDE_LEFT], c.item(0), LENGTH_DIP)) f[SIDE_RIGHT] = f[SIDE_LEFT];
  } else if (c.count() == 2) {
    set_length_field(f[SIDE_LEFT], c.item(0), LENGTH_DIP);
    set_length_field(f[SIDE_RIGHT], c.item(1), LENGTH_DIP);
    // The items were stored as if left to right, then trade places: 10px 20px gives left 10px and
    // right 20px, and after the swap left 20px and right 10px. The direction is read at this
    // moment, so it has to be settled before this handler runs.
    if (is_rtl(c.s)) {
      const length_v left = f[SIDE_LEFT];
      f[SIDE_LEFT] = f[SIDE_RIGHT];
      f[SIDE_RIGHT] = left;
    }
  }
  return true;
}

// The start side is the left one, the right one right to left; the end
// side the other.
template <auto Field, bool Start, bool Amount = false> bool inline_side(call& c) {
  if (Amount && is_negative_amount(c.item(0))) return true;
  // Start gives left when left to right (true != false) and right when right to left (true !=
  // true); for the end side both results flip.
  const bool left = Start != is_rtl(c.s);
  set_length_field((c.s.*Field)[left ? SIDE_LEFT : SIDE_RIGHT], c.item(0), LENGTH_DIP);
  return true;
}

bool size(call& c) {
  // Both sizes are reset first, so whatever is not converted below ends up undefined instead of
  // keeping an earlier width or height. That includes a declaration of three or more items.
  c.s.width = length_v();
  c.s.height = length_v();
  if (c.count() == 1) {
    c.s.width.from_value(c.item(0), LENGTH_DIP);
    c.s.height = c.s.width;
  } else if (c.count() == 2) {
    c.s.width.from_value(c.item(0), LENGTH_DIP);
    c.s.height.from_value(c.item(1), LENGTH_DIP);
  }
  return true;
}

// A single item serves both axes: y is copied from x after the conversion, so the two are equal
// whether or not the item was accepted.
bool border_spacing(call& c) {
  set_length_field(c.s.border_spacing_x, c.item(0), LENGTH_DIP);
  if (c.count() >= 2)
    set_length_field(c.s.border_spacing_y, c.item(1), LENGTH_DIP);
  else
    c.s.border_spacing_y = c.s.border_spacing_x;
  return true;
}

const property_binding bindings[] = {
    {CSS_MIN_HEIGHT, limit<&style::min_height>},
    {CSS_MIN_WIDTH, limit<&style::min_width>},
    {CSS_MAX_HEIGHT, limit<&style::max_height>},
    {CSS_MAX_WIDTH, limit<&style::max_width>},
    {CSS_HEIGHT, amount<&style::height>},
    {CSS_WIDTH, amount<&style::width>},
    {CSS_SIZE, size},
    {CSS_BOX_SIZING, keyword_handler<kw::box_sizing, &style::box_sizing>},
    {CSS_CLIP_BOX, keyword_handler<kw::clip_box, &style::clip_box>},
    {CSS_VERTICAL_ALIGN, keyword_handler<kw::vertical_align, &style::vertical_align>},
    {CSS_CONTENT_VERTICAL_ALIGN, keyword_handler<kw::vertical_align, &style::content_vertical_align>},
    {CSS_HORIZONTAL_ALIGN, keyword_handler<kw::text_align, &style::horizontal_align>},
    {CSS_CONTENT_HORIZONTAL_ALIGN, keyword_handler<kw::text_align, &style::horizontal_align>},
    {CSS_MARGIN, four<&style::margin>},
    {CSS_MARGIN_BOTTOM, side<&style::margin, SIDE_BOTTOM>},
    {CSS_MARGIN_LEFT, side<&style::margin, SIDE_LEFT>},
    {CSS_MARGIN_RIGHT, side<&style::margin, SIDE_RIGHT>},
    {CSS_MARGIN_TOP, side<&style::margin, SIDE_TOP>},
    {CSS_MARGIN_INLINE, inline_pair<&style::margin>},
    {CSS_MARGIN_INLINE_START, inline_side<&style::margin, true>},
    {CSS_MARGIN_INLINE_END, inline_side<&style::margin, false>},
    {CSS_PADDING, paddings},
    {CSS_PADDING_BOTTOM, padding_side<SIDE_BOTTOM>},
    {CSS_PADDING_LEFT, padding_side<SIDE_LEFT>},
    {CSS_PADDING_RIGHT, padding_side<SIDE_RIGHT>},
    {CSS_PADDING_TOP, padding_side<SIDE_TOP>},
    {CSS_PADDING_INLINE, inline_pair<&style::padding, true>},
    {CSS_PADDING_INLINE_START, inline_side<&style::padding, true, true>},
    {CSS_PADDING_INLINE_END, inline_side<&style::padding, false, true>},
    {CSS_POSITION, keyword_handler<kw::position, &style::position>},
    {CSS_LEFT, length_handler<&style::left>},
    {CSS_RIGHT, length_handler<&style::right>},
    {CSS_TOP, length_handler<&style::top>},
    {CSS_BOTTOM, length_handler<&style::bottom>},
    {CSS_BORDER_SPACING, border_spacing},
    {CSS_BORDER_SPACING_X, fresh_length_handler<&style::border_spacing_x>},
    {CSS_BORDER_SPACING_Y, fresh_length_handler<&style::border_spacing_y>},
    {CSS_HIT_MARGIN, four<&style::hit_margin>},
};

}  // namespace

// The slice only refers to the table, which has static storage, so it stays valid for the whole
// run.
tool::slice<property_binding> box_property_bindings() { return tool::slice<property_binding>(bindings); }

}  // namespace html
