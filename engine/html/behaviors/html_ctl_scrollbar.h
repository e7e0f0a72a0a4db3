// html::behavior::scrollbar_ctl: the "scroll-bar" behavior, an element that
// is a scroll bar of its own. It draws and drives an html::scrollbar (the
// engine's scroll-bar machinery: parts, layout, drawing, presses and the
// slider drag) over the element's whole box.
//
// Alone, it is a value control: a position in a range (0..100, page 25,
// step 10 to start with) that the arrows, the page areas and the slider
// change, reported by a "change" (behavior event 23, reason the scroll
// command) posted with the replace flag, so a pending "change" of the bar
// gives way to the newer one. Only a position that differs from the last
// one reported is reported; positions are held within the range (the
// largest is max + 1 - page) except through the script interface with
// "overscroll" on.
//
// With "for" (a CSS selector), it is the external scroll bar of the first
// element that matches: vertical when "type" is "vscrollbar", else
// horizontal. The bar is installed in that element's scroll context, whose
// scrolling then uses it; scroll commands go to that element first, and
// the bar mirrors its scroll geometry (when its overflow on the axis
// scrolls) after each command and whenever the bar is resized.
//
// The bar the context holds is a counted object of its own, owned by this
// behavior and by the context, so either may let go first; the behavior
// unbinds itself on detach. The observed element is held weakly. UI thread
// only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_scrollbar.h"

namespace html::behavior {

// The html::scrollbar the behavior shows: an external bar.
class standalone_bar : public scrollbar {
 public:
  explicit standalone_bar(bool vertical) : scrollbar(vertical, false) {}
  bool is_external() const override { return true; }
};

class scrollbar_ctl : public ctl {
 public:
  scrollbar_ctl();
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_SCROLLBAR; }
  const dravin::om::passport* asset_get_passport() override;
  // Takes the element once (a second attach keeps the first); true.
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  void on_style_reset(element* e) override;
  void on_size(view& v, element* e) override;
  // A vertical bar's width (a horizontal bar's height) is the system's.
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  bool get_intrinsic_height(view& v, element* e, int& out) override;
  // Lays the parts out over the element's box and draws them in place of
  // the element's content.
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool is_focusable(const element* e) const override { return false; }
  // The position as an integer.
  bool get_value(view& v, element* e, tool::value& out) override;
  // The value as an integer (0 when it is no number), held within the
  // range; the bar is redrawn; no event.
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool on_scroll(view& v, element* e, event_scroll& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // The script interface's writes: the range (when `with_range`) and the
  // position, held within the range unless `overscroll`; the bar laid out
  // and repainted; false without an element in a view.
  bool set_values(int position, bool with_range, int min, int max, int page, int step);
  // Mirrors the observed element's scroll geometry; the bar's box is the
  // element's.
  void synchronise(view& v, element* e);

  tool::handle<standalone_bar> bar;
  tool::weak_handle<element> self;
  tool::weak_handle<element> observable;
  bool overscroll = false;
  bool in_scroll = false;
  int last_reported_position = -12345;
};

// Registers "scroll-bar".
void init_scrollbar_behavior();

}  // namespace html::behavior
