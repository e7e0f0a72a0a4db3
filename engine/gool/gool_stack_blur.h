// gool::stack_blur: the blur of shadows, on the CPU, in place.
//
// A stack blur: for each row (then each column) a running sum whose weights
// rise linearly from the ends of a window of 2r + 1 pixels to its centre,
// divided by (r + 1)^2 - close to a Gaussian, at a cost per pixel that does
// not depend on the radius. Pixels past the ends of a line repeat the end
// pixels. All four channels of the premultiplied pixels are blurred alike,
// so the result stays premultiplied. Sums are 64-bit, so no radius
// overflows them; radii above max_radius blur as max_radius.
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/tool/tl_array.h"

namespace gool {

class bitmap;

// Keeps the line buffer and the stack of one blur, grown as needed and
// reused across lines and passes.
class stack_blurrer {
 public:
  static constexpr int max_radius = 65535;
  // Blurs `lines` lines of `length` pixels; pixel i of line l is
  // base[l * line_step + i * pixel_step].
  void pass(argb* base, int lines, int length, ptrdiff_t line_step, ptrdiff_t pixel_step, int radius);

 private:
  tool::array<argb> _line;
  tool::array<argb> _stack;
};

// The horizontal pass with rx over every row, then the vertical pass with ry
// over every column; a radius of 0 or less leaves that direction alone.
void stack_blur(bitmap* b, int rx, int ry);

}  // namespace gool
