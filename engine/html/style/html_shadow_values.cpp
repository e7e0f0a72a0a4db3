/*
 * Reads shadow declarations into a linked chain and writes such a chain back as a value.
 * set_shadow_list tells a list of shadows from a single one by its first item and has parse_shadow
 * build each record; shadow_to_value walks the chain by `next`.
 */
#include "engine/html/style/html_shadow_values.h"

#include "engine/html/css/html_css_values.h"

namespace html {

tool::handle<shadow_def> parse_shadow(tool::slice<tool::value> items) {
  tool::handle<shadow_def> s = new shadow_def;
  s->kind = SHADOW_OUTER;
  // Lengths fill these fields in the order they appear, whatever stands between them, so `taken`
  // is both the count and the next slot.
  length_v* lengths[] = {&s->offset_x, &s->offset_y, &s->blur, &s->spread};
  int taken = 0;
  bool named = false, colored = false;
  for (const tool::value& v : items) {
    if (is_none_value(v)) return nullptr;
    if (v.is_string() && v.units() == tool::value::string_symbol) {
      // Only one word, and only "inset": any other word spoils the shadow.
      if (named || v.get_string() != u"inset") return nullptr;
      named = true;
      s->kind = SHADOW_INSET;
    } else if (v.is_color()) {
      if (colored) return nullptr;
      colored = true;
      parse_color_value(s->color, v);
    } else if (is_offset_value(v)) {
      if (taken == 4) return nullptr;
      lengths[taken++]->from_value(v, 2);
    }
    // Anything else (a bare number other than 0, a quoted text, a url) is
    // passed over.
  }
  return s;
}

bool set_shadow_list(tool::handle<shadow_def>& dst, tool::slice<tool::value> items) {
  if (items.length && items[0].is_array()) {
    // Going backwards while putting each shadow in front leaves the first declared one at the
    // head.
    for (int i = int(items.length) - 1; i >= 0; --i) {
      if (!items[i].is_array()) return !dst.is_null();
      tool::handle<shadow_def> one = parse_shadow(items[i].get_array()->elements);
      if (!one) {
        dst = nullptr;
        return false;
      }
      one->next = dst;
      dst = one;
    }
    return !dst.is_null();
  }
  dst = parse_shadow(items);
  return !dst.is_null();
}

tool::value shadow_to_value(const shadow_def* head) {
  tool::value all = tool::value::make_array(0);
  int n = 0;
  for (const shadow_def* s = head; s; s = s->next.ptr(), ++n) {
    tool::value one = tool::value::make_array(0);
    if (s->kind._v == SHADOW_INSET) one.push(tool::value(tool::ustring(u"inset"), 0xFFFF));
    one.push(s->offset_x.to_value());
    one.push(s->offset_y.to_value());
    one.push(s->blur.to_value());
    // Only an undefined spread is left out; the offsets and blur are written regardless, so their
    // positions in the array stay fixed.
    if (s->spread.is_defined()) one.push(s->spread.to_value());
    all.push(one);
  }
  // A single shadow is unwrapped, and an empty chain gives a default-constructed value, not an
  // empty array.
  if (n == 1) return all.nth(0);
  return n ? all : tool::value();
}

}  // namespace html
