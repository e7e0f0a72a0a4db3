// Grid track sizes from their style values.
#include "engine/html/style/html_track_size.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"

namespace html {

namespace {

// Resolves a length along one axis. Without an element the box is a default one.
int pixels_of(view* v, element* e, const length_v& l, bool vertical) {
  pixels p(v, e, l, e ? e->dim() : gool::geom::size_t<int>());
  return vertical ? p.height() : p.width();
}

}  // namespace

void track_size::evaluate(track_size& r, view* v, element* e, const tool::value& value, bool vertical) {
  if (value.is_function() && value.get_function()->name == u"minmax") {
    const tool::function_value* f = value.get_function();
    const int count = f->params.size();
    length_v lo, hi;
    // Both arguments are read before the record is touched, so a bad second one cannot leave it
    // half changed.
    if (count < 1 || count > 2 || !lo.set_value(f->params.value(0))) return;
    if (count == 2 && !hi.set_value(f->params.value(1))) return;
    r.min = r.size = pixels_of(v, e, lo, vertical);
    r.max = count == 2 ? pixels_of(v, e, hi, vertical) : 0;
    // A maximum below the minimum counts as none: a minimum of 200 with a maximum of 100 gives min
    // 200 and max 0.
    if (r.max < r.min) r.max = 0;
    r.share = 1000;
    return;
  }
  length_v l;
  if (!l.set_value(value)) return;
  if (l.is_keyword(LK_MAX_CONTENT)) {
    r.min = r.max_content;
    r.size = r.min;
    r.share = 0;
  } else if (l.is_keyword(LK_MIN_CONTENT)) {
    r.max = r.min;
    r.size = r.max;
    r.share = 0;
  } else if (l.unit == unit_type::sp) {
    r.share = l.num() < 0 ? 0 : l.num();
    const length_v lo = l.min_bound(), hi = l.max_bound();
    // The bounds are independent. A missing lower one keeps the min and size already in the
    // record, and a missing upper one keeps its max.
    if (lo.is_defined()) r.min = r.size = pixels_of(v, e, lo, vertical);
    if (hi.is_defined()) r.max = pixels_of(v, e, hi, vertical);
  } else if (l.is_definite()) {
    r.min = r.max = r.size = pixels_of(v, e, l, vertical);
    r.share = 0;
  }
}

}  // namespace html
