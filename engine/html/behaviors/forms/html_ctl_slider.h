// html::behavior::slider_ctl: the "slider" behavior. The element is a
// track with one knob child (a BUTTON inside WIDGET elements, else a
// "knob" element, which no page rule for buttons reaches; made at attach
// when the markup has none) and a
// value between two bounds that snaps to a step. The user drags the knob
// or clicks the track, moves it with the arrow, page, Home and End keys,
// the wheel (one step a notch) or a touch pan. The value is the element's
// value, it shows as text in the "buddy" element (by id), and style sheets
// place the knob from the style variable "slider-position" (the knob's
// offset in physical pixels: from the start edge horizontally, from the
// bottom vertically unless inverted). The slider draws nothing itself.
//
// Settings: "min", "max", "value" and "step" are read from the attributes
// (numbers only; anything else leaves the setting undefined, read as 0);
// float mode is on when one of them is a floating-point number, else the
// value is an integer. "inverted" is an attribute-or-style setting; a
// horizontal slider in a right-to-left element without it is inverted and
// gets the attribute. Vertical: "type" is "vslider" or the class holds
// "vertical".
//
// Normalisation: bounds the wrong way round are swapped and invert the
// slider; equal bounds become min .. min + 100; a float value snaps to the
// step's grid counted from 0, an integer one to a grid of at least 1
// counted from min; the value is held within the bounds.
//
// Events: "input" (behavior event 2) while the value moves, "click" (0) on
// a key's release or the end of a drag, both posted with the replace flag
// (reason 0 by pointer, 1 by key). Setting the value sends none. Float to
// integer conversions saturate (NaN gives 0). UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"

namespace html::behavior {

class slider_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_SLIDER; }
  const dravin::om::passport* asset_get_passport() override;
  bool attach(view& v, element* e) override;
  bool draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool is_focusable(const element* e) const override;
  bool get_style_variable(view* v, element* e, gool::symbol name, tool::value& out) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool set_text(view& v, element* e, tool::slice<char16_t> text) override;
  void on_attribute_change(view& v, element* e, gool::symbol name) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  bool on_gesture(view& v, element* e, event_gesture& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // The knob's declared height (vertical) or width (horizontal); false for
  // the other orientation or without a knob.
  virtual bool query_knob_height(view& v, element* e, int& out) { return get_knob_height(v, e, out); }
  virtual bool get_knob_height(view& v, element* e, int& out);
  virtual bool query_knob_width(view& v, element* e, int& out) { return get_knob_width(v, e, out); }
  virtual bool get_knob_width(view& v, element* e, int& out);
  // Post "input" (2) and "click" (0) from the slider; true.
  virtual bool notify_input(view& v, element* e, bool by_pointer);
  virtual bool notify_commit(view& v, element* e, bool by_pointer);
  virtual bool on_mouse_vertical(view& v, element* e, event_mouse& evt);
  virtual bool repaint(view& v, element* e);
  // Has the knob placed again from the current value.
  void replace_knob(view& v, element* e);

  // Reads the four numbers, float mode and "inverted" (the factory's
  // creation step).
  void read_settings(view* v, element* e);
  // The candidate brought onto the grid and within the bounds (may swap
  // or widen the bounds).
  double normalize(double candidate);
  // Stores the normalised candidate; false when it did not change and
  // `force` is off. Updates the buddy; with `force` repaints and re-lays
  // the element out.
  bool set_and_update(view& v, element* e, double candidate, bool force);
  // The value for a pointer offset along the slider (x, or y vertically).
  bool set_from_pointer(view& v, element* e, int pos);
  // The mouse of either orientation.
  bool pointer_input(view& v, element* e, event_mouse& evt, bool vertical);
  // Steps 1, 2, 3 (a step, a page, to the end) up, or their negatives.
  bool step(view& v, element* e, int code, bool by_pointer);
  bool is_vertical(const element* e) const;
  element* knob(element* e) const;

  // An undefined number is +infinity and reads as 0.
  static constexpr double undefined = __builtin_huge_val();
  static double read(double d) { return d == undefined ? 0.0 : d; }
  bool dragging = false;
  bool inverted = false;
  int knob_tag = 0;
  tool::string buddy;
  double min = undefined, max = undefined, step_size = undefined, value = undefined;
  bool float_mode = false;
  bool position_pending = false;
  bool settings_read = false;
};

// Registers "slider", then the progress bar's behavior where the build has
// it.
void init_slider_behaviors();

}  // namespace html::behavior
