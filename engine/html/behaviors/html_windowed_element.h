// html::behavior::windowed_element: the "windowed" behavior, which shows its
// element in a native popup window of its own, laid over the element's box.
//
// The window is made once, when the element's border box is first
// non-empty (at attach, else at the first size notification that finds a
// box), and closed at detach. While the main view paints, the element's
// background, content and foreground count as drawn, so they show only in
// the element's own window; the outline is drawn as usual.
//
// init_windowed(true) registers the factory (start-up); init_windowed(false)
// is the shutdown step that lets the shared icon caches go.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/view/html_window.h"

namespace html::behavior {

class windowed_element : public ctl {
 public:
  windowed_element() : ctl(ALL_GROUPS) {}

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_WINDOWED; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  void on_size(view& v, element* e) override;
  bool draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_layer_b(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  // A query of the windowed kinds; this form answers false.
  virtual bool is_platform_window() const { return false; }

  // The popup window the view made for the element; null while none.
  tool::handle<iwindow> window;

 private:
  void make_window(view& v, element* e);
  bool skips_layer(view* v, element* e) const;
};

void init_windowed(bool on);

}  // namespace html::behavior
