/*
 * Blurs pixels in place by sliding a weighted window along rows and then along columns. stack_blur
 * turns a bitmap into two calls of pass that differ only in their steps, and one stack_blurrer
 * serves both so that its buffers are reused. Within a line, a ring of the window's pixels and
 * three running sums replace adding up the whole window at each pixel.
 */
#include "engine/gool/gool_stack_blur.h"

#include "engine/gool/gool_bitmap.h"

namespace gool {

namespace {

// Four channel sums.
struct sums {
  int64_t b = 0, g = 0, r = 0, a = 0;
  void add(argb p, int64_t k = 1) {
    b += p.b * k;
    g += p.g * k;
    r += p.r * k;
    a += p.a * k;
  }
  void sub(argb p) {
    b -= p.b;
    g -= p.g;
    r -= p.r;
    a -= p.a;
  }
  void add(const sums& o) {
    b += o.b;
    g += o.g;
    r += o.r;
    a += o.a;
  }
  void sub(const sums& o) {
    b -= o.b;
    g -= o.g;
    r -= o.r;
    a -= o.a;
  }
};

}  // namespace

void stack_blurrer::pass(argb* base, int lines, int length, ptrdiff_t line_step, ptrdiff_t pixel_step, int radius) {
  if (radius <= 0 || lines <= 0 || length <= 0) return;
  const int r = radius < max_radius ? radius : max_radius;
  const int div = 2 * r + 1;
  // The weights add up to this: for r = 2 they are 1 + 2 + 3 + 2 + 1 = 9, so a line of one colour
  // keeps its value.
  const int64_t divisor = int64_t(r + 1) * (r + 1);
  const int last = length - 1;
  if (_line.size() < length) _line.size(length);
  if (_stack.size() < div) _stack.size(div);
  argb* out = _line.head();
  argb* stack = _stack.head();

  for (int l = 0; l < lines; ++l) {
    argb* line = base + l * line_step;
    auto at = [line, pixel_step](int i) -> argb& { return line[i * pixel_step]; };
    // sum is the weighted window, sum_out the plain sum of the centre and the pixels before it,
    // sum_in that of the pixels after it.
    sums sum, sum_in, sum_out;
    const argb p0 = at(0);
    for (int i = 0; i <= r; ++i) {
      stack[i] = p0;
      sum.add(p0, i + 1);
      sum_out.add(p0);
    }
    for (int i = 1; i <= r; ++i) {
      const argb p = at(i < last ? i : last);
      stack[r + i] = p;
      sum.add(p, r + 1 - i);
      sum_in.add(p);
    }
    int sp = r;
    for (int x = 0; x < length; ++x) {
      out[x] =
          argb(uint8_t(sum.r / divisor), uint8_t(sum.g / divisor), uint8_t(sum.b / divisor), uint8_t(sum.a / divisor));
      sum.sub(sum_out);
      // The oldest pixel's slot, r + 1 places after the centre in the ring: with r = 1 and sp = 1,
      // start is 3 and wraps to 0.
      int start = sp + div - r;
      if (start >= div) start -= div;
      sum_out.sub(stack[start]);
      const int64_t next = int64_t(x) + r + 1;
      const argb p = at(next < last ? int(next) : last);
      stack[start] = p;
      sum_in.add(p);
      sum.add(sum_in);
      if (++sp >= div) sp = 0;
      // The next pixel becomes the centre, so it moves from the entering half to the leaving half.
      sum_out.add(stack[sp]);
      sum_in.sub(stack[sp]);
    }
    for (int x = 0; x < length; ++x) at(x) = out[x];
  }
}

void stack_blur(bitmap* b, int rx, int ry) {
  if (!b) return;
  const bitmap::pixel_view v = b->pixels();
  if (!v.ptr) return;
  // Tested before get_blob, so a blur that does nothing does not mark the pixels written.
  if (rx <= 0 && ry <= 0) return;
  tool::writable_slice<uint8_t> bytes = b->get_blob();  // marks the pixels written
  argb* px = reinterpret_cast<argb*>(bytes.start);
  const int w = v.size.x, h = v.size.y;
  stack_blurrer blurrer;
  blurrer.pass(px, h, w, w, 1, rx);
  blurrer.pass(px, w, h, 1, w, ry);
}

}  // namespace gool
