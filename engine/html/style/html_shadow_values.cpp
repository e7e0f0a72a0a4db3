#include "engine/html/style/html_shadow_values.h"

namespace html {

tool::handle<shadow_def> parse_shadow(tool::slice<tool::value> items) {
  tool::handle<shadow_def> s = new shadow_def;
  s->kind = SHADOW_OUTER;
  length_v* lengths[] = {&s->offset_x, &s->offset_y, &s->blur, &s->spread};
  int taken = 0;
  bool colored = false;
  for (const tool::value& v : items) {
    if (v.is_string() && v.get_string() == u"inset") {
      // "inset" once: a second one spoils the shadow like a second colour.
      if (s->kind._v == SHADOW_INSET) return nullptr;
      s->kind = SHADOW_INSET;
    } else if (v.is_color() && !colored) {
      colored = s->color.from_value(v);
    } else if (taken < 4 && (v.is_length() || v.is_int() || v.is_float()) && lengths[taken]->from_value(v, 2)) {
      ++taken;
    } else {
      return nullptr;
    }
  }
  if (taken < 2) return nullptr;
  return s;
}

bool set_shadow_list(tool::handle<shadow_def>& dst, tool::slice<tool::value> items) {
  if (items.length && items[0].is_array()) {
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
    if (s->spread.is_defined()) one.push(s->spread.to_value());
    all.push(one);
  }
  if (n == 1) return all.nth(0);
  return n ? all : tool::value();
}

} // namespace html
