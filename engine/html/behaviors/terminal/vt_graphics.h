// The terminal's special-graphics mode (switched by SGR 11 and SGR 10): each
// text byte is looked up in a fixed table of 31 byte values, the code page
// 437 glyphs of line drawing and a few symbols, and replaced by the character
// at the same position of the core's graphics map.
//
// The byte C4 (box light horizontal) stands at positions 16, 17 and 18; the
// lookup takes the first match, so positions 17 and 18 of a map are never
// used. A byte the table does not hold stands for itself (0-255).
#pragma once

#include <cstdint>

#include "vt_terminal.h"

namespace html {

// The built-in map, used when vt_open is given none: plain ASCII stand-ins
// that any font shows.
extern const char16_t vt_default_graphics_map[vt_graphics_map_size + 1];
// The table's bytes, position by position.
extern const uint8_t vt_graphics_bytes[vt_graphics_map_size];

char16_t vt_map_graphic(const vt_terminal* t, uint8_t byte);

}  // namespace html
