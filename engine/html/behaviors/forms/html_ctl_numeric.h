// The numeric inputs: html::behavior::numeric_ctl ("number"), integer_ctl
// ("integer") and decimal_ctl ("decimal"). The element becomes a spin box:
// a CAPTION holding the number as text (edited by the caption's own
// behavior, which the style sheet gives it) and, with a "step", a "plus"
// and a "minus" BUTTON after it. The parts carry the synthetic state and
// the numeric-part mark (high-word bit 0x4 set, 0x2 clear); markup that
// already holds them (CAPTION, BUTTON, BUTTON, or a lone CAPTION without a
// step) is kept.
//
// Settings ("value", "min", "max", "step") are attribute-or-style settings.
// A setting that is not a number counts as absent. "integer" keeps whole
// numbers, "decimal" floating-point ones, "number" a whole number when the
// value is within 0.00001 of one. The caption shows an integer as "%d", a
// number with fraction digits (the longest run after "." in the texts of
// "step", "min" and "max") as "%*.*f" with a period, whatever the locale.
//
// ArrowUp / ArrowDown, the wheel and the buttons step by "step" within
// "min" .. "max"; a step first sends "changing" (behavior event 3) whose
// handler may replace the value, then shows it and posts "input" (4) when
// it changed (reason 0 wheel, 1 keys, 2 buttons, or the caption's own). A
// caption that holds no number or one outside the bounds puts the element
// in the invalid state; no number at all in the empty state. Float to
// integer conversions saturate (NaN gives 0). UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"

namespace html::behavior {

enum numeric_reason : int { NUMERIC_BY_WHEEL = 0, NUMERIC_BY_KEY = 1, NUMERIC_BY_BUTTON = 2 };

class numeric_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_NUMBER; }
  bool attach(view& v, element* e) override;
  // The caption's value when it is a number; true.
  bool get_value(view& v, element* e, tool::value& out) override;
  // Shown in the caption as the control's kind of number; no event.
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool is_empty(element* e, bool& empty) override;
  bool is_focusable(const element* e) const override { return true; }
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // 1 whole numbers, 0 floating-point ones, undefined by the value.
  virtual tool::int_v integer_only() const { return tool::int_v(); }
  // The value in the control's kind of number (a string is read as JSON);
  // false, the value left, when it is no number.
  virtual bool normalize_number(tool::value& v);
  virtual bool extra_query(intptr_t a, intptr_t b) { return false; }

  // The parts by position: child 0 a CAPTION, 1 and 2 BUTTONs.
  element* caption(element* e) const;
  element* button(element* e, int index) const;
  // The caption's value read back as a number; false when it is none.
  bool caption_value(view& v, element* e, tool::value& out);
  // Stores the value and shows it in the caption as the control prints it.
  void show(view& v, element* e, const tool::value& val);
  void update_validity(view& v, element* e);
  // One step up or down; false when "step" is no number.
  bool step(view& v, element* e, bool up, int reason);
  // A value entered whole, as a step enters its result: held within "min"
  // .. "max", offered to "changing" (whose handler may replace it), shown,
  // checked, and "input" posted when it changed. False for no number.
  bool enter_value(view& v, element* e, tool::value r, int reason);
  // What a step and an entered value share: "changing", the caption, the
  // validity and the posted "input" when `r` differs from `before`; true.
  bool commit(view& v, element* e, tool::value r, const tool::value& before, int reason);
  void focus_caption(view& v, element* e, bool focused, uint32_t cause);
  // A setting as a number of the control's kind, or undefined.
  tool::value setting(element* e, const char* name);

  tool::value value;
  int integer_digits = 0;
  int fraction_digits = 0;
};

class integer_ctl : public numeric_ctl {
 public:
  tool::string get_behavior_name() const override;
  tool::int_v integer_only() const override { return tool::int_v(1); }
};

class decimal_ctl : public numeric_ctl {
 public:
  tool::string get_behavior_name() const override;
  tool::int_v integer_only() const override { return tool::int_v(0); }
};

// Registers "number", "integer" and "decimal", in that order.
void init_numeric_behaviors();

}  // namespace html::behavior
