// html::mapping_v: the "mapping" word of a computed style - how each group
// of box parts is laid out relative to the box's sides - with the reader of
// the "mapping" declaration and the word's text form.
//
// The word holds ten 3-bit fields, one per group, at three times the
// group's index (margin bits 0-2 ... alignment bits 27-29); bits 30-31 are
// unused. A field holds a code: 0 not set, 1 inherit, 2 none,
// 3 "left-to-right", 4 "top-to-right". Layout reads the fields by their
// bit positions, so the order of the groups is fixed.
//
// Costs: every operation is a few shifts over one word; the text form
// allocates its string.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

struct mapping_v {
  enum group : int {
    MARGIN = 0,
    PADDING = 1,
    BORDER = 2,
    BACKGROUND_POSITION = 3,
    BACKGROUND_IMAGE = 4,
    FOREGROUND_POSITION = 5,
    FOREGROUND_IMAGE = 6,
    LIST_STYLE_IMAGE = 7,
    LAYOUT = 8,
    ALIGNMENT = 9,
    GROUP_COUNT = 10,
  };
  enum code : uint32_t { NOT_SET = 0, INHERIT = 1, NONE = 2, LEFT_TO_RIGHT = 3, TOP_TO_RIGHT = 4 };

  uint32_t word = 0;

  uint32_t get(group g) const { return (word >> (3 * int(g))) & 7u; }
  void set(group g, uint32_t c) { word = (word & ~(7u << (3 * int(g)))) | ((c & 7u) << (3 * int(g))); }
  // Every one of the ten fields takes the low three bits of the code.
  void set_all(uint32_t c);
  // When any field holds the code: a blank when `out` holds text already,
  // then `name(part,part,...) ` with the parts whose field holds it, in
  // the order margin, padding, border, background-image,
  // background-position, foreground-image, foreground-position, layout,
  // list-style-image, alignment. Nothing otherwise.
  void write_group(tool::string& out, uint32_t c, const char* name) const;
  // The groups of the codes 1 to 4 ("inherit", "none", "left-to-right",
  // "top-to-right") one after the other: two blanks between groups and a
  // blank at the end; empty when no field is set.
  tool::string to_text() const;
};

// "mapping", value by value: the none and inherit markers and the words
// "left-to-right" and "top-to-right" set every field; a call of one of
// those four names (none(...), inherit(...), left-to-right(...),
// top-to-right(...)) applies its code to the parts its parameters name
// ("margin", "padding", "border", "background" - both background fields -,
// "background-image", "background-position", "foreground" - both
// foreground fields -, "foreground-image", "foreground-position",
// "list-style-image", "layout", "alignment") in a fresh word that replaces
// the field's whole word. False at an unknown part, call name or value;
// the fields written by earlier values stay.
bool parse_mapping(tool::t_value<int, 0, 0, 0>& field, tool::slice<tool::value> items);

}  // namespace html
