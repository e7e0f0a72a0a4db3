/*
 * Reads the flow and the image-repeat word from declaration items, and writes the repeat word back
 * as style values. Flow reading goes by the kind of value: a known function is stored as the
 * parameters, an array goes to the list reader, and the rest is tried as a keyword. The list
 * reader hands fewer than two items back to the value reader. The repeat reader consumes items
 * from the caller's cursor; both repeat directions share one table of mode names.
 */
#include "engine/html/style/html_flow_values.h"

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/style/html_value_readers.h"

namespace html {

// --- flow -----------------------------------------------------------------------------------
bool flow_v::parse_keyword(const tool::value& v) {
  // The keyword is tried on a copy, so a refused value leaves `code` as it was.
  enum_v<kw::flow> c(code._v);
  if (!c.set(v)) return false;
  code = c;
  return true;
}

bool flow_v::parse(const tool::value& v) {
  if (v.is_function()) {
    tool::function_value* f = v.get_function();
    int c;
    // Both names give the grid code, but `params` keeps the function itself, so its name still
    // tells a row from a grid.
    if (f->name == u"row" || f->name == u"grid")
      c = int(kw::flow::grid);
    else if (f->name == u"columns")
      c = int(kw::flow::columns);
    else
      return false;
    code = c;
    params = f;
    return true;
  }
  if (v.is_array()) return parse_list(v.get_array()->elements);
  return parse_keyword(v);
}

namespace {

// One row of a grid template: its pieces, a piece that starts with a digit
// being the integer its digits make.
tool::value template_row(const tool::value& item) {
  tool::value row = tool::value::make_array(0);
  // Anything but a string of units 0 gives an empty row, which parse_list still pushes, so later
  // rows keep their index.
  if (!item.is_string() || item.units() != 0) return row;
  const tool::ustring text = item.get_string();
  const tool::slice<char16_t> s = text.chars();
  uint32_t i = 0;
  while (i < s.length) {
    uint32_t j = i;
    while (j < s.length && s[j] != u' ') ++j;
    const tool::slice<char16_t> piece(s.start + i, j - i);
    if (piece.length && piece[0] >= u'0' && piece[0] <= u'9') {
      int64_t n = 0;
      // Reading stops at the first non-digit and the rest of the piece is dropped, so "12a" gives
      // 12. Clamping at each step keeps the 64-bit sum from overflowing and lets the result fit an
      // int.
      for (uint32_t k = 0; k < piece.length && piece[k] >= u'0' && piece[k] <= u'9'; ++k)
        n = tool::min<int64_t>(n * 10 + (piece[k] - u'0'), INT32_MAX);
      row.push(tool::value(int(n)));
    } else if (piece.length) {
      row.push(tool::value(tool::ustring(piece)));
    }
    i = j + 1;
  }
  return row;
}

}  // namespace

bool flow_v::parse_list(tool::slice<tool::value> items) {
  if (items.length < 2) return parse(items.length ? items[0] : tool::value());
  tool::value grid = tool::value::make_function(tool::ustring(u"grid"));
  // Each item becomes one parameter: the strings "1 1" and "2 3" make grid([1, 1], [2, 3]).
  for (const tool::value& item : items) grid.get_function()->params.push(template_row(item));
  code = int(kw::flow::grid);
  params = grid.get_function();
  return true;
}

// --- image repeat --------------------------------------------------------------------------------
namespace {

struct repeat_word {
  const char16_t* name;
  int bits;
};

const repeat_word modes[] = {
    {u"repeat", REPEAT_BOTH}, {u"no-repeat", REPEAT_NONE}, {u"repeat-x", REPEAT_X},
    {u"repeat-y", REPEAT_Y},  {u"expand", REPEAT_EXPAND},  {u"stretch", REPEAT_STRETCH},
};

const repeat_word edges[] = {
    {u"stretch-top", STRETCH_TOP},     {u"stretch-bottom", STRETCH_BOTTOM}, {u"stretch-left", STRETCH_LEFT},
    {u"stretch-right", STRETCH_RIGHT}, {u"stretch-middle", STRETCH_MIDDLE}, {u"stretch-center", STRETCH_MIDDLE},
};

// Answers -1 for an unknown word, because 0 is a real result: the bits of "no-repeat".
int bits_of(tool::slice<char16_t> text, tool::slice<repeat_word> table) {
  for (const repeat_word& w : table)
    if (text == tool::make_slice(w.name)) return w.bits;
  return -1;
}

bool keep_ratio_taker(int mode) { return mode == REPEAT_NONE || mode == REPEAT_STRETCH; }

}  // namespace

bool parse_image_repeat(tool::int_v& out, tool::slice<tool::value>& cursor) {
  const tool::value first = cursor.length ? cursor[0] : tool::value();
  if (first.is_function()) {
    const tool::function_value* f = first.get_function();
    int word;
    if (f->name == u"expand")
      word = REPEAT_EXPAND;
    else if (f->name == u"stretch")
      word = REPEAT_STRETCH;
    else if (f->name == u"no-repeat")
      word = REPEAT_NONE;
    else
      word = -1;
    if (word >= 0) {
      for (int i = 0; i < f->params.size(); ++i) {
        const tool::ustring text = f->params.value(i).to_string();
        if (word == REPEAT_EXPAND) {
          const int edge = bits_of(text.chars(), tool::slice<repeat_word>(edges));
          // An unknown name gives -1 and is passed over without ending the read.
          if (edge > 0 && !(text.chars() == tool::make_slice(u"stretch-center"))) word |= edge;
        } else if (text.chars() == tool::make_slice(u"keep-ratio")) {
          word |= KEEP_RATIO;
        }
      }
      out = word;
      cursor.prune(1, 0);
      return true;
    }
  }
  const tool::ustring text = string_text(first);
  const int mode = text.length() ? bits_of(text.chars(), tool::slice<repeat_word>(modes)) : -1;
  if (mode < 0) {
    out = tool::int_v();
    return false;
  }
  int word = mode;
  cursor.prune(1, 0);
  // Modifiers are OR-ed in until one does not fit the mode; that item stays at the front of the
  // cursor for the caller. "expand stretch-top stretch-left" gives 5 | 0x20 | 0x10 = 0x35, while
  // "repeat keep-ratio" gives 1 with "keep-ratio" left over.
  while (cursor.length) {
    const tool::ustring next = string_text(cursor[0]);
    if (next.chars() == tool::make_slice(u"keep-ratio")) {
      if (!keep_ratio_taker(mode)) break;
      word |= KEEP_RATIO;
    } else {
      const int edge = bits_of(next.chars(), tool::slice<repeat_word>(edges));
      if (edge < 0 || mode != REPEAT_EXPAND) break;
      word |= edge;
    }
    cursor.prune(1, 0);
  }
  out = word;
  return true;
}

tool::value image_repeat_to_value(tool::int_v word) {
  if (word.is_undefined()) return tool::value();
  const int w = word._v;
  const int mode = w & REPEAT_MODE_MASK;
  const char16_t* name = nullptr;
  for (const repeat_word& m : modes)
    if (m.bits == mode) name = m.name;
  if (!name) return tool::value();
  auto word_value = [](const char16_t* n) { return tool::value(tool::ustring(n), 0xFFFF); };
  if (mode == REPEAT_EXPAND) {
    // Any bit above the mode selects the list form, even when no edge gets written: 0x105, expand
    // with the middle, becomes a list holding just "expand".
    if (!(w & ~REPEAT_MODE_MASK)) return word_value(name);
    tool::value list = tool::value::make_array(0);
    list.push(word_value(name));
    const repeat_word order[] = {{u"stretch-top", STRETCH_TOP},
                                 {u"stretch-bottom", STRETCH_BOTTOM},
                                 {u"stretch-left", STRETCH_LEFT},
                                 {u"stretch-right", STRETCH_RIGHT}};
    for (const repeat_word& e : order)
      if (w & e.bits) list.push(word_value(e.name));
    return list;
  }
  if (w & KEEP_RATIO) {
    tool::value list = tool::value::make_array(0);
    list.push(word_value(name));
    list.push(word_value(u"keep-ratio"));
    return list;
  }
  return word_value(name);
}

}  // namespace html
