// html::scrollbar_indicator: the overlay bar of "overflow: scroll-indicator".
// It takes no room: a thin slider over the content, shown while the element
// is hovered, that widens to the full bar thickness 100 ms after the pointer
// moved onto it and shrinks back 2 s after the pointer has gone, in ten
// steps of 16 ms each way. The element's internal timers drive it: 9 starts
// the widening, 8 the shrinking, 3 steps the animation. Without a style for
// its "slider" part it paints itself white on dark backgrounds and black on
// light ones, with transparency.
#pragma once

#include "engine/html/layout/html_scrollbar.h"

namespace html {

class scrollbar_indicator : public scrollbar {
 public:
  enum : uint32_t { ANIMATION_TIMER_ID = 3, SHRINK_TIMER_ID = 8, WIDEN_TIMER_ID = 9 };
  using scrollbar::scrollbar;

  bool on_mouse(view* v, element* e, event_mouse& evt) override;
  bool on_timer(view* v, element* e, uint32_t id) override;
  void layout(view* v, element* e) override;
  void draw(view* v, gool::graphics* gx, element* e, const rect& bar, const rect& corner) override;
  // The element's owner (or parent) is repainted as a whole: the indicator
  // lies over the content.
  void refresh(view* v, element* e) override;
  int bar_width(view* v, element* e) override;
  int bar_height(view* v, element* e) override;
  bool is_overlay() const override { return true; }
  void on_mouse_enter(view* v, element* e) override { refresh(v, e); }
  void on_mouse_leave(view* v, element* e) override;
  int prev_button_length(view* v, element* e, int def) override { return 0; }
  int next_button_length(view* v, element* e, int def) override { return 0; }

  int expansion = 0;        // 0 thin (or hidden) .. 10 fully widened
  int expansion_delta = 0;  // +1 widening, -1 shrinking, 0 at rest

 private:
  void start_animation(view* v, element* e, int from, int delta);
  void shrink_later(view* v, element* e);
};

// The indicator's nominal size, (7, 7). The bar itself does not read it: it
// measures from its style and its thin width of 7 device-independent
// pixels.
extern const gool::geom::size_t<int> scroll_indicator_size;

}  // namespace html
