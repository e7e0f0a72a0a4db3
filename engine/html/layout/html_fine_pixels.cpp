/*
 * Recovers the 64ths that rounding dropped from a vertical length, re-evaluating its full form
 * without a container.
 */
#include "engine/html/layout/html_fine_pixels.h"

#include "engine/html/style/html_layout_values.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html::fine {

int8_t evaluated_fraction(view* v, element* e, const style& s, int slot, int whole) {
  const length_v& full = length_of(s, slot);
  if (full.is_undefined() || full.unit == unit_type::sp || full.unit == unit_type::keyword) return 0;
  const int64_t exact = of(double(pixels(v, e, full).eval_y()));
  // 18.72 pixels is 1198 in 64ths: against a whole of 19 this gives 1198 - 1216 = -18, against 18
  // it gives 0.
  return fine::whole(exact) == whole ? fraction(exact) : int8_t(0);
}

}  // namespace html::fine
