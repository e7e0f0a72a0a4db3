// html::behavior::progress_ctl: the "progress" behavior of progress bars
// and meters. It draws nothing: it publishes the completed share of the
// bar as the style variable "progress-percent" (a "*" length, 0 to 1 in
// thousandths) and marks an indeterminate bar with the "busy" state, and
// style sheets draw the bar from those two.
//
// The value is kept clamped to [0, max]: "max" (else "maxvalue") read as a
// number, 1 when absent, at least 1e-7 so that the share never divides by
// zero. A bar with neither "value" nor "max" is indeterminate (busy); its
// value and variable stay as they were. A NaN value counts as 0 and a NaN
// maximum as an absent one, so the variable never holds NaN. Applying the
// value it already holds against the same maximum changes nothing (no
// restyle, no repaint); a new
// control holds -0.00001, which no clamped value equals, so the first
// value always publishes. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"

namespace html::behavior {

// Registers "progress" (the slider's initialiser runs it beside its own).
void init_progress_behavior();

class progress_ctl : public ctl {
 public:
  // What a control that never held a determinate value reports.
  static constexpr double unset_value = -0.00001;
  static constexpr double least_max = 1e-7;

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_PROGRESS; }
  // Busy without "value" and "max"; otherwise not busy, and the "value"
  // attribute (0 when absent or not a number) applied.
  bool attach(view& v, element* e) override;
  // "value" and "max" attach again; other names change nothing.
  void on_attribute_change(view& v, element* e, gool::symbol name) override;
  bool is_focusable(const element* e) const override { return false; }
  // Undefined and null make the bar busy (and apply 0); anything else
  // clears busy and applies the value as a number (0 when it is none).
  bool set_value(view& v, element* e, const tool::value& val) override;
  // The held value as a float.
  bool get_value(view& v, element* e, tool::value& out) override;

  // The maximum as described above.
  static double get_max(const element* e);
  // Clamps x, and when it differs from the held value stores it, publishes
  // the share and repaints the element.
  void set_progress(view& v, element* e, double x);

  double value = unset_value;
  // The maximum `value` was published against.
  double value_max = 0;
};

}  // namespace html::behavior
