/*
 * Draws a thin slider over the content that widens under the pointer and shrinks again later,
 * using the standard bar's range, position and mouse handling but no arrow buttons. expansion runs
 * from 0 (thin) to 10 (full width) and ties the parts together: mouse events start a delay timer,
 * the delay starts the animation, each animation tick changes expansion, and draw() turns it into
 * a width. layout() must have set the slider's start and length before draw() shows anything.
 */
#include "engine/html/layout/html_scrollbar_indicator.h"

#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_view.h"

namespace html {

const gool::geom::size_t<int> scroll_indicator_size(7, 7);

namespace {

constexpr uint32_t WIDEN_DELAY_MS = 100;
constexpr uint32_t SHRINK_DELAY_MS = 2000;
constexpr uint32_t STEP_MS = 16;
constexpr int THIN_DIPS = 7;

// Has no fallback for an unset length, unlike the standard bar's helper, so callers test
// is_defined() first.
int length_px(view* v, element* e, const length_v& l, bool horizontal) {
  pixels p(v, e, l);
  return horizontal ? p.width() : p.height();
}

// The background the indicator lies over: the element's or its nearest
// ancestor's that has one; white when none has.
gool::argb background_under(view* v, element* e) {
  // The search starts at the element itself and the first visible background wins. The white
  // fallback makes draw() choose the black look.
  for (element* a = e; a; a = a->parent_element()) {
    const style& s = used_style_of(v, a);
    if (s.background_color.is_defined() && !s.background_color.is_transparent()) return s.background_color.to_argb();
  }
  return gool::argb(255, 255, 255, 255);
}

}  // namespace

bool scrollbar_indicator::on_mouse(view* v, element* e, event_mouse& evt) {
  // The standard handling goes first because it updates hot_part, which the timer decisions below
  // depend on.
  const bool answer = scrollbar::on_mouse(v, e, evt);
  const uint32_t cmd = evt.code_word & (EVENT_CODE_MASK | SINKING);
  if (cmd == (SINKING | MOUSE_MOVE) && hot_part != 0)
    v->set_element_timer(e, WIDEN_DELAY_MS, WIDEN_TIMER_ID, 0, INTERNAL_TIMER);
  else if (cmd == (SINKING | MOUSE_IDLE) && hot_part == 0)
    shrink_later(v, e);
  return answer;
}

void scrollbar_indicator::shrink_later(view* v, element* e) {
  // A bar that is already thin needs no timer.
  if (v && expansion != 0) v->set_element_timer(e, SHRINK_DELAY_MS, SHRINK_TIMER_ID, 0, INTERNAL_TIMER);
}

void scrollbar_indicator::on_mouse_leave(view* v, element* e) {
  // During a drag the pointer may leave the bar; it stays wide until the button is released.
  if (pressed) return;
  shrink_later(v, e);
  refresh(v, e);
}

// `from` must lie strictly between 0 and 10, because the animation timer ends at once outside that
// range. Callers therefore start at 1 to widen and at 9 to shrink.
void scrollbar_indicator::start_animation(view* v, element* e, int from, int delta) {
  expansion = from;
  expansion_delta = delta;
  v->set_element_timer(e, STEP_MS, ANIMATION_TIMER_ID, 0, INTERNAL_TIMER);
  refresh(v, e);
}

bool scrollbar_indicator::on_timer(view* v, element* e, uint32_t id) {
  if (!v || !e) return false;
  switch (id) {
    case ANIMATION_TIMER_ID:
      // Widening from 1 takes nine ticks to reach 10; the tenth finds it out of range, clears the
      // delta and stops the timer by returning false. Shrinking ends the same way at 0.
      if (expansion > 0 && expansion < 10) {
        expansion += expansion_delta;
        refresh(v, e);
        return true;
      }
      expansion_delta = 0;
      refresh(v, e);
      return false;
    case WIDEN_TIMER_ID:
      // hot_part is tested again because the pointer may have left during the delay, and an
      // expansion other than 0 means the bar is already wide or moving. The delay fires once; the
      // animation runs on its own timer id.
      if (expansion == 0 && hot_part != 0) start_animation(v, e, 1, +1);
      return false;
    case SHRINK_TIMER_ID:
      if (expansion > 0) start_animation(v, e, 9, -1);
      return false;
    default: return false;
  }
}

void scrollbar_indicator::layout(view* v, element* e) {
  update_part_styles(v, e);
  const int t = thickness(), len = length();
  // Zero button lengths give the whole length to the track, so hit_test() finds only the slider
  // and the page areas within the bar.
  prev_length = next_length = 0;
  slider_length = slider_start = 0;
  if (min >= max) return;
  slider_length = int(int64_t(len) * page / (max - min));
  slider_length = tool::max(slider_length, min_slider_length(v, e, t));
  slider_length = tool::max(slider_length, t / 2);
  // A slider exactly as long as the bar is kept, unlike in the standard layout, which drops it.
  if (slider_length > len) {
    slider_length = 0;
    slider_start = t;
  } else {
    // A thickness of 0 is passed as the default button length, so buttons without a styled size
    // reserve no room at the ends.
    slider_start = slider_start_for(v, e, get_position(), 0, len);
  }
}

void scrollbar_indicator::refresh(view* v, element* e) {
  update_part_styles(v, e);
  if (!v || !e) return;
  // The repaint is requested from the layout parent, or failing that the parent element, rather
  // than for the bar's own box. With neither, nothing is requested.
  element* whole = e->layout_parent();
  if (!whole) whole = e->parent_element();
  if (whole) v->refresh_area(whole, rect());
}

int scrollbar_indicator::bar_width(view* v, element* e) {
  update_part_styles(v, e);
  const int def = v ? v->scrollbar_thickness(true) : 16;
  // Only "base" is consulted, not "back". Its width is the fully widened thickness, while draw()
  // takes the thin one from its minimum width.
  const style* base = part_style(PART_BASE);
  return base && base->width.is_defined() ? length_px(v, e, base->width, true) : def;
}

int scrollbar_indicator::bar_height(view* v, element* e) {
  update_part_styles(v, e);
  const int def = v ? v->scrollbar_thickness(false) : 16;
  const style* base = part_style(PART_BASE);
  return base && base->height.is_defined() ? length_px(v, e, base->height, false) : def;
}

void scrollbar_indicator::draw(view* v, gool::graphics* gx, element* e, const rect& bar, const rect& corner) {
  if (!gx || !e || slider_length <= 0) return;
  // A thin indicator shows only while the element is hovered; one that is still wide is drawn
  // until it has shrunk.
  if (expansion == 0 && !e->state.is_hover()) return;
  update_part_styles(v, e);
  // The default thin size scales with the resolution: at 144 pixels per inch it is 7 * 144 / 96,
  // cut to 10. A minimum size in the "base" style replaces it.
  int thin = v ? THIN_DIPS * v->get_ppi().x / 96 : THIN_DIPS;
  const style* base = part_style(PART_BASE);
  if (base && (vertical ? base->min_width : base->min_height).is_defined())
    thin = length_px(v, e, vertical ? base->min_width : base->min_height, vertical);
  rect r;
  if (vertical) {
    // With a 16 pixel bar and a thin size of 7, expansion 0 gives 7, 5 gives 12 and 10 gives 17,
    // which the clipping below cuts to 16.
    const int w = thin + expansion * (bar.width() - thin + 1) / 10;
    const bool rtl = e->is_rtl(v);
    // The slider clings to the right edge, or to the left one in right-to-left content, and widens
    // inwards from there.
    const int x1 = rtl ? bar.p1.x : bar.p2.x - w;
    r = rect(x1, bar.p1.y + slider_start, x1 + w, bar.p1.y + slider_start + slider_length);
  } else {
    const int h = thin + expansion * (bar.height() - thin + 1) / 10;
    r = rect(bar.p1.x + slider_start, bar.p2.y - h, bar.p1.x + slider_start + slider_length, bar.p2.y);
  }
  r = rect(tool::max(r.p1.x, bar.p1.x), tool::max(r.p1.y, bar.p1.y), tool::min(r.p2.x, bar.p2.x),
           tool::min(r.p2.y, bar.p2.y));
  if (r.empty()) return;
  // A styled slider replaces the built-in look entirely, the track included. Its margins inset the
  // painted area within the current width.
  if (const style* slider = part_style(PART_SLIDER)) {
    auto m = [&](int side, bool horizontal) {
      return slider->margin[side].is_defined() ? length_px(v, e, slider->margin[side], horizontal) : 0;
    };
    const rect inner(r.p1.x + m(0, true), r.p1.y + m(1, false), r.p2.x - m(2, true), r.p2.y - m(3, false));
    if (!inner.empty()) slider->paint_background(v, gx, inner, nullptr, inner.p1);
    return;
  }
  // The built-in look: white over dark backgrounds, black over light ones.
  const gool::argb bg = background_under(v, e);
  // The weights add up to 256, so the shift by 8 brings the sum back to 0..255. A grey of 127 gets
  // the white look and one of 128 the black.
  const int luminance = (77 * bg.r + 151 * bg.g + 28 * bg.b) >> 8;
  const bool white = luminance < 128;
  const uint8_t c = white ? 255 : 0;
  const int track_base = white ? 128 : 64, slider_alpha = white ? 128 : 64, hot_alpha = white ? 248 : 128;
  const rect shrunk(r.p1.x + 1, r.p1.y + 1, r.p2.x - 1, r.p2.y - 1);
  // The track fades in with the widening: over a dark background its alpha is 0 at expansion 0, 21
  // at 5 and 43 at 10. It covers the whole bar, while the slider is inset by a pixel on each side.
  gx->fill_rect(gool::argb(c, c, c, uint8_t(expansion * (track_base / 3 + 1) / 10)), bar);
  if (!shrunk.empty())
    gx->fill_rect(gool::argb(c, c, c, uint8_t(hot_part == PART_SLIDER ? hot_alpha : slider_alpha)), shrunk);
}

}  // namespace html
