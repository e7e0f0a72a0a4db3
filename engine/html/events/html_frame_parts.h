// Window-frame parts: the answers a behavior or script gives to the
// "mouse-hit-test" probe, by name ("caption", "topleft", "close") or by
// number, and the non-client hit-test codes they stand for (1 client,
// 2 caption, 10-17 the sizing borders and corners, 18 a border whose side
// the caller works out from the pointer, -1 the window below).
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

enum frame_part : int32_t {
  FRAME_TRANSPARENT = -1,
  FRAME_NOWHERE = 0,
  FRAME_CLIENT = 1,
  FRAME_CAPTION = 2,
  FRAME_SYSMENU = 3,
  FRAME_MINBUTTON = 8,
  FRAME_MAXBUTTON = 9,
  FRAME_LEFT = 10,
  FRAME_RIGHT = 11,
  FRAME_TOP = 12,
  FRAME_TOPLEFT = 13,
  FRAME_TOPRIGHT = 14,
  FRAME_BOTTOM = 15,
  FRAME_BOTTOMLEFT = 16,
  FRAME_BOTTOMRIGHT = 17,
  FRAME_BORDER = 18,
  FRAME_CLOSE = 20,
};

// The code of a part name, compared exactly (case and length); 0 for any
// other text, the empty one included.
int32_t frame_part_code(tool::slice<char16_t> name);
// The code a probe's answer value names: an integer as it is, a string by
// its name, anything else (floats included) 0.
int32_t frame_part_of(const tool::value& answer);

}  // namespace html
