/*
 * Translates bytes through two tables paired by position, so both must keep the same order.
 */
#include "vt_graphics.h"

namespace html {

const char16_t vt_default_graphics_map[vt_graphics_map_size + 1] = u"><^v#+:o##+++++~---_++++|<>*!fo";
static_assert(sizeof(u"><^v#+:o##+++++~---_++++|<>*!fo") / sizeof(char16_t) == vt_graphics_map_size + 1);

const uint8_t vt_graphics_bytes[vt_graphics_map_size] = {
    0x10, 0x11, 0x18, 0x19, 0xDB, 0x04, 0xB1, 0xF8, 0xF1, 0xB0, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0x7E,
    0xC4, 0xC4, 0xC4, 0x5F, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xD8, 0x9C, 0xFE,
};

// With the default map, byte 0xB3 is found at position 24 and becomes '|', while 0x41 is not found
// and stays 'A'.
char16_t vt_map_graphic(const vt_terminal* t, uint8_t byte) {
  for (int i = 0; i < vt_graphics_map_size; ++i)
    if (vt_graphics_bytes[i] == byte) return t->graphics_map[i];
  return char16_t(byte);
}

}  // namespace html
