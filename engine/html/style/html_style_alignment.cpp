// The content alignment and scrolling tests of a computed style, as
// measurement reads them.
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {
bool scrolls(const tool::int_v& overflow) {
  const int o = style_code(overflow);
  return o == 2 || o == 3 || o == 5;
}
// The horizontal mode of "mapping" that mirrors left and right.
constexpr int mapping_left_to_right = 3;
// Only the low three bits carry the mode, so a mapping of 11 (8 + 3) mirrors as well.
bool mirrors_sides(const word_v& mapping) { return mapping.is_defined() && (mapping._v & 7) == mapping_left_to_right; }
}  // namespace

int style::vertical_content_alignment(int d) const {
  if (content_vertical_align.is_defined() && !content_vertical_align.is_inherit()) {
    const int c = content_vertical_align._v;
    // An own value outside 1 to 3 gives the default `d` at once; vertical_align is not consulted
    // then.
    return c >= 1 && c <= 3 ? c : d;
  }
  const int disp = style_code(display);
  // With these two display codes vertical_align is ignored.
  if (disp == 1 || disp == 2) return d;
  const int va = style_code(vertical_align);
  return va != 0 ? va : d;
}

// Bit 1 stands for left and bit 2 for right, swapped when mirrored; a clear of 3 answers true on
// both sides either way.
bool style::has_clear_left() const { return (style_code(clear) & (mirrors_sides(mapping) ? 2 : 1)) != 0; }

bool style::has_clear_right() const { return (style_code(clear) & (mirrors_sides(mapping) ? 1 : 2)) != 0; }

int style::horizontal_content_alignment() const {
  const bool mirrored = mirrors_sides(mapping);
  const int dir = style_code(direction);
  // Codes 1 and 3 swap under mirroring and 2 stays. Codes 5, 6 and the default follow only the
  // direction: with direction 1 they give 3, 1 and 3.
  switch (style_code(horizontal_align)) {
    case 1: return mirrored ? 3 : 1;
    case 2: return 2;
    case 3: return mirrored ? 1 : 3;
    case 5: return dir == 0 ? 1 : 3;
    case 6: return dir == 1 ? 1 : 3;
    default: return dir == 1 ? 3 : 1;
  }
}

bool style::maps_left_to_right() const { return mirrors_sides(mapping); }

bool style::may_scroll_x() const { return scrolls(overflow_x); }
bool style::may_scroll_y() const { return scrolls(overflow_y); }

}  // namespace html
