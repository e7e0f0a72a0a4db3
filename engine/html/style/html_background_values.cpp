/*
 * Turns parsed style values into the fields of background and foreground layers: image,
 * attachment, position, size, colour and gradient. Both shorthands run one shared walk that offers
 * each value to the readers in turn and differ only in how they take colours. Readers of a single
 * value leave advancing to the walk, while those that may take several values receive the cursor
 * and move it themselves. A reader answers false for a value it does not know, which lets the next
 * one try it.
 */
#include "engine/html/style/html_background_values.h"

#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_flow_values.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_value_readers.h"

namespace html {

namespace {

length_v percent(float p) {
  length_v l;
  l.set_percent(p);
  return l;
}

// The side a keyword names: 0 left, 1 top, 2 right, 3 bottom; -1 for any
// other value.
int side_of(const tool::value& v) {
  if (is_word(v, u"left")) return 0;
  if (is_word(v, u"top")) return 1;
  if (is_word(v, u"right")) return 2;
  if (is_word(v, u"bottom")) return 3;
  return -1;
}

bool is_horizontal_side(int side) { return side == 0 || side == 2; }

// The conversion's result is dropped because callers test the value with is_offset_value first.
length_v offset_length(const tool::value& v) {
  length_v l;
  l.from_value(v, 0);
  return l;
}

// Past the end this gives an undefined value, so the position forms can look at four slots
// whatever the number of values left.
tool::value at(tool::slice<tool::value> s, uint32_t i) { return i < s.length ? s[i] : tool::value(); }

}  // namespace

bool parse_attachment(tool::int_v& out, const tool::value& v) {
  int code;
  if (is_word(v, u"scroll"))
    code = 0;
  else if (is_word(v, u"fixed"))
    code = 1;
  else if (is_word(v, u"local"))
    code = 2;
  else
    return false;
  out = code;
  return true;
}

bool parse_image_frame(tool::int_v& out, const tool::value& v) {
  // An integer is stored as it stands and so shares its range with the keywords: 0 means the same
  // as "animate", -1 as "last" and -2 as "current".
  if (v.is_int()) {
    out = v._i();
    return true;
  }
  int code;
  if (is_word(v, u"first"))
    code = 1;
  else if (is_word(v, u"last"))
    code = -1;
  else if (is_word(v, u"current"))
    code = -2;
  else if (is_word(v, u"animate"))
    code = 0;
  else
    return false;
  out = code;
  return true;
}

bool parse_image_ref(document* doc, image_ref& out, const tool::value& v) {
  // "none" needs no document and is settled before the null check; the other forms are looked up
  // through the document, so without one they are refused.
  if (is_none_value(v)) {
    out = null_image_ref();
    return true;
  }
  if (!doc) return false;
  if (is_url_value(v)) {
    tool::string url(v.get_string());
    out = doc->image_by_url(url);
    return true;
  }
  if (is_path_value(v)) {
    out = doc->image_by_path(tool::string(v.get_string()));
    return true;
  }
  if (is_icon_value(v)) {
    out = doc->image_by_icon_path(tool::string(v.get_string()));
    return true;
  }
  tool::ustring map, item;
  // The form with one argument leaves item empty, and the document gets it that way.
  if (match_function_value(v, u"image-map", map) || match_function_value(v, u"image-map", map, item)) {
    out = doc->image_map_part(map, item);
    return true;
  }
  tool::string url;
  if (match_function_value(v, u"url", url)) {
    out = doc->image_by_url(url);
    return true;
  }
  if (v.is_function()) return false;
  if (v.is_string()) {
    const tool::ustring text = v.get_string();
    if (text.chars().match(u"url(*)")) {
      // Cuts off the four characters of "url(" and the closing parenthesis: "url(a.png)" has
      // length 10, so the slice from 4 to 9 is "a.png".
      tool::string url(text.chars()(4, int(text.length()) - 1));
      out = doc->image_by_url(url);
      return true;
    }
  }
  return false;
}

bool parse_position_component(length_v& out, const tool::value& v) {
  if (out.from_value(v, 2)) return true;
  // The value-to-length conversion takes the side keywords itself; these
  // are for values it does not know.
  if (is_word(v, u"left") || is_word(v, u"top"))
    out = percent(0);
  else if (is_word(v, u"center"))
    out = percent(50);
  else if (is_word(v, u"right") || is_word(v, u"bottom"))
    out = percent(100);
  else
    return false;
  return true;
}

bool parse_position_pair(length_v& x, length_v& y, const tool::value& first, const tool::value& second) {
  const int a = side_of(first), b = side_of(second);
  // A vertical keyword in first place or a horizontal one in second reverses the pair: "top left"
  // and "center left" both send the first value to y and the second to x. On failure x or y may
  // already be written, so the caller has to reset them.
  const bool swap = a == 1 || a == 3 || b == 0 || b == 2;
  length_v& into_first = swap ? y : x;
  length_v& into_second = swap ? x : y;
  return parse_position_component(into_first, first) && parse_position_component(into_second, second);
}

// Tries the forms from four values down to one, since a shorter form would also match the start of
// a longer one. The layer and the cursor change only on success, so after a false answer the
// caller can offer the same values to another reader.
bool parse_image_position(image_layer& layer, tool::slice<tool::value>& cursor) {
  length_v sides[4];  // left, top, right, bottom
  // Each form starts from sides all auto: a longer form that fails half way
  // leaves nothing behind for the shorter one tried after it.
  auto clear = [&sides] {
    for (length_v& l : sides) l.set_auto();
  };
  clear();
  const uint32_t n = cursor.length;
  const tool::value v0 = at(cursor, 0), v1 = at(cursor, 1), v2 = at(cursor, 2), v3 = at(cursor, 3);
  uint32_t used = 0;
  if (n >= 4) {
    const int s0 = side_of(v0), s2 = side_of(v2);
    if (s0 >= 0 && is_offset_value(v1) && s2 >= 0 && is_offset_value(v3)) {
      // Keyword and offset pairs: "right 10px bottom 5px" sets right to 10px and bottom to 5px,
      // while left and top stay auto.
      sides[s0] = offset_length(v1);
      sides[s2] = offset_length(v3);
      used = 4;
    } else if (parse_position_component(sides[1], v0) && parse_position_component(sides[2], v1) &&
               parse_position_component(sides[3], v2) && parse_position_component(sides[0], v3)) {
      // Four plain values run top, right, bottom, left, the order of the CSS margin shorthand.
      used = 4;
    } else {
      clear();
    }
  }
  if (!used && n >= 3) {
    const int s0 = side_of(v0), s1 = side_of(v1);
    if (s0 >= 0 && is_offset_value(v1)) {
      sides[s0] = offset_length(v1);
      // The lone third value goes to the other axis: in "right 10px top" the 10px is the right
      // offset and "top" fills the top slot.
      if (parse_position_component(sides[is_horizontal_side(s0) ? 1 : 0], v2))
        used = 3;
      else
        clear();
    }
    // The mirrored form, with the lone value first: "center bottom 20px" puts 20px in the bottom
    // slot and "center" in the left one.
    if (!used && !is_offset_value(v1) && is_offset_value(v2) && s1 >= 0) {
      sides[s1] = offset_length(v2);
      if (parse_position_component(sides[is_horizontal_side(s1) ? 1 : 0], v0))
        used = 3;
      else
        clear();
    }
  }
  if (!used && n >= 2) {
    // When the second value is no position, the pair fails and only the first is taken below; the
    // second stays in the cursor for the next reader.
    if (parse_position_pair(sides[0], sides[1], v0, v1))
      used = 2;
    else
      clear();
  }
  if (!used) {
    // A lone top or bottom places the image vertically and centres it
    // across; any other lone value is the horizontal one.
    const int s0 = side_of(v0);
    const bool vertical = s0 == 1 || s0 == 3;
    if (!n || !parse_position_component(sides[vertical ? 1 : 0], v0)) return false;
    sides[vertical ? 0 : 1] = percent(50);
    used = 1;
  }
  for (int i = 0; i < 4; ++i) layer.position[i] = sides[i];
  cursor.prune(used, 0);
  return true;
}

bool parse_size_pair(length_v& width, length_v& height, tool::slice<tool::value>& cursor) {
  const tool::value first = at(cursor, 0);
  if (is_word(first, u"cover") || is_word(first, u"contain")) {
    const int code = is_word(first, u"cover") ? LK_COVER : LK_CONTAIN;
    width.set_keyword(code);
    height.set_keyword(code);
    cursor.prune(1, 0);
    return true;
  }
  // Nothing is consumed when the width fails. A second value that is no length is left in the
  // cursor, and the height becomes auto.
  if (!width.from_value(first, 2)) return false;
  cursor.prune(1, 0);
  if (cursor.length && height.from_value(cursor[0], 2))
    cursor.prune(1, 0);
  else
    height.set_auto();
  return true;
}

// The colours stand for the corners clockwise from the top left. Equal neighbours across (0 with
// 1, 2 with 3) give a gradient running down; equal neighbours down (0 with 3, 1 with 2) give one
// running across. Four equal colours meet the first test, and any other mix gives null.
tool::handle<gradient> four_color_gradient(const gool::color_v c[4]) {
  length_pair_v end;
  if (c[0].word() == c[1].word() && c[2].word() == c[3].word())
    end = length_pair_v(percent(0), percent(100));
  else if (c[0].word() == c[3].word() && c[1].word() == c[2].word())
    end = length_pair_v(percent(100), percent(0));
  else
    return nullptr;
  tool::handle<linear_gradient> g = new linear_gradient;
  g->start = length_pair_v(percent(0), percent(0));
  g->end = end;
  g->add_stop(0.0f, c[0]);
  // Colour 2 is the corner opposite colour 0, so it is the end colour in either direction.
  g->add_stop(1.0f, c[2]);
  return g.ptr();
}

namespace {

// The shared walk of both shorthands; `take_color` answers whether it took
// a value as a colour.
template <class TakeColor> void parse_layer(element_context& ctx, image_layer& layer, gool::color_v& color,
                                            tool::handle<gradient>& grad, tool::slice<tool::value> items,
                                            TakeColor&& take_color) {
  // The shorthand starts from defaults, so an image, repeat, size or gradient set earlier does not
  // survive when the items leave it out.
  layer.image = null_image_ref();
  layer.attachment = 0;
  color = gool::color_v(gool::argb(255, 255, 255, 0));
  layer.repeat = REPEAT_NONE;
  layer.width.set_auto();
  layer.height.set_auto();
  grad = shared_null_gradient();
  tool::slice<tool::value> cursor = items;
  while (cursor.length) {
    const tool::value v = cursor[0];
    if (parse_image_ref(ctx.get_document(), layer.image, v) || parse_attachment(layer.attachment, v) ||
        parse_gradient(grad, v) || take_color(v)) {
      cursor.prune(1, 0);
      continue;
    }
    if (parse_image_position(layer, cursor)) continue;
    // Position and repeat advance the cursor themselves; a repeat reader that answered true
    // without doing so would loop forever. A value that no reader takes ends the walk: the items
    // after it are ignored and what was read before it stays.
    if (!parse_image_repeat(layer.repeat, cursor)) break;
  }
}

}  // namespace

void parse_background(element_context& ctx, style& s, tool::slice<tool::value> items) {
  gool::color_v colors[4];
  int count = 0;
  parse_layer(ctx, s.background, s.background_color, s.background_gradient, items, [&](const tool::value& v) {
    // The count is tested first because it indexes the array: a fifth colour is refused here and
    // falls through to the remaining readers.
    if (count > 3 || !parse_color_value(colors[count], v)) return false;
    if (count == 0) s.background_color = colors[0];
    ++count;
    return true;
  });
  // Runs after the walk, so a four-colour gradient replaces one given among the items. With two or
  // three colours, or four that form no gradient, only the first colour has an effect.
  if (count == 4)
    if (tool::handle<gradient> g = four_color_gradient(colors)) s.background_gradient = g;
}

void parse_foreground(element_context& ctx, style& s, tool::slice<tool::value> items) {
  parse_layer(ctx, s.foreground, s.foreground_color, s.foreground_gradient, items, [&](const tool::value& v) {
    gool::color_v c;
    if (!parse_color_value(c, v)) return false;
    // Each colour overwrites the one before, so the last wins here, whereas the background keeps
    // its first.
    s.foreground_color = c;
    return true;
  });
}

}  // namespace html
