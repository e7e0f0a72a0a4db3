// The two small style values with vocabularies of their own that are read
// from a declaration's items and written back: the flow (html::flow_v,
// declared with the record's parts in html_style_parts.h, read here) and
// the image-repeat word of backgrounds and foregrounds.
//
// The image-repeat word: bits 0-3 the mode (0 "no-repeat", 1 "repeat",
// 2 "repeat-x", 3 "repeat-y", 4 "stretch", 5 "expand"); with "expand" the
// edges and the middle that stretch (0x10 left, 0x20 top, 0x40 right,
// 0x80 bottom, 0x100 middle); 0x8000 "keep-ratio" (with modes 0 and 4).
// Keywords are compared exactly (letter case matters).
#pragma once

#include "engine/html/style/html_style_parts.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

enum image_repeat_bits : int {
  REPEAT_MODE_MASK = 0xF,
  REPEAT_NONE = 0,
  REPEAT_BOTH = 1,
  REPEAT_X = 2,
  REPEAT_Y = 3,
  REPEAT_STRETCH = 4,
  REPEAT_EXPAND = 5,
  STRETCH_LEFT = 0x10,
  STRETCH_TOP = 0x20,
  STRETCH_RIGHT = 0x40,
  STRETCH_BOTTOM = 0x80,
  STRETCH_MIDDLE = 0x100,
  KEEP_RATIO = 0x8000,
};

// Reads a repeat word from the front of `cursor` and moves the cursor past
// what it used: "expand(...)" with its edge names, "stretch(...)" and
// "no-repeat(...)" with "keep-ratio"; or a mode keyword followed by the
// modifiers its mode takes ("keep-ratio" after "no-repeat" or "stretch",
// the "stretch-..." edges after "expand"), stopping at the first other
// item. A first item that is no mode makes the word undefined and answers
// false.
bool parse_image_repeat(tool::int_v& out, tool::slice<tool::value>& cursor);

// The word as style values: a mode's name; [name, "keep-ratio"]; for
// "expand" with edges, ["expand", edges in the order top, bottom, left,
// right] ("stretch-middle" is not written); undefined for an undefined word
// or an unknown mode.
tool::value image_repeat_to_value(tool::int_v word);

}  // namespace html
