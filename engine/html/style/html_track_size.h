// html::track_size: the size of one grid track as the grid layout keeps it,
// and its evaluation from the track's style value.
//
// The record holds device pixels: `min` and `max` (0 for no maximum), the
// track's `max_content` width or height (the layout fills it before the
// evaluation; the content keywords copy it), the `size` the track starts
// from, and `share`, the thousandths of a share of free space it takes (1000
// is one share, 0 a fixed track).
//
// evaluate() reads the value:
//   minmax(a)       min = size = a, max = 0, one share
//   minmax(a, b)    min = size = a, max = b (0 when below a), one share
//   max-content     min = size = max_content, fixed
//   min-content     max = size = min, fixed
//   a definite length    min = max = size = it, fixed
//   a share, fx(n, lo, hi)   share = n (in thousandths; never negative);
//                   lo and hi, when given, set min = size and max
// Lengths are device pixels of the element in the view, against the
// element's current dimension box (html::pixels), along the track's axis.
// Anything else - another minmax, a percentage, an undefined length, a value
// that is no length - leaves the record as it was.
#pragma once

#include "engine/tool/tl_value.h"

namespace html {

class element;
class view;

struct track_size {
  int min = 0;
  int max = 0;
  int max_content = 0;
  int size = 0;
  int share = 0;

  static void evaluate(track_size& r, view* v, element* e, const tool::value& value, bool vertical);
};

}  // namespace html
