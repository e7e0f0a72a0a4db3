// What a value knows of colours: the 64-bit colour word that colour values
// carry (the graphics layer's colour, gool::color_v, which reads the same
// word) and the names of the colour functions.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace tool {

// Bit 63 is the kind, bits 0-31 the payload: kind 0 a packed colour
// 0xTTBBGGRR (T the transparency, 255 fully transparent), kind 1 an indirect
// colour whose payload 0 is the undefined colour.
constexpr uint64_t color_kind_bit = uint64_t(1) << 63;
constexpr uint64_t undefined_color_word = color_kind_bit;

// The names of the colour functions of style values ("rgb", "rgba", "color",
// "hsl", "hsv", "tint", "morph", "currentcolor"): a function value of one of
// these names is a colour not evaluated yet.
slice<slice<char16_t>> color_function_names();

}  // namespace tool
