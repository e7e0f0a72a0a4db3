// html::length_v: every length-like style value - a number in a CSS unit, a
// percentage, a share of free space ("*"), a viewport fraction, a
// percentage of the element's own width or height, a keyword (auto,
// min-content, thin, x-large, a system metric ...), a relative font-size
// step, or a reference to a calc() expression.
//
// The record is three unit codes and three payload words: the main part and
// the optional lower and upper bounds that shares carry (fx(1, 10px,
// 200px)). Measured payloads are fixed point, thousandths of the unit,
// rounded to the nearest with halves away from zero and saturated to the
// 32-bit range; keyword codes and size steps are plain integers; an
// `expression` part holds a counted reference to the expression object, so
// the payload words are pointer-sized. Lengths are copied by value; copies
// share expression objects by reference count.
//
// A length knows nothing of elements or pixels: the pixel evaluation binds
// one to an element in a view.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace tool {
class value;
}
namespace gool {
class resolution_provider;
}

namespace html {

class view;
class element;

// Unit codes, shared with the length kind of tool::value (whose units word
// holds the same code).
enum class unit_type : uint32_t {
  undefined = 0,
  em = 1,         // times the element's font size
  ex = 2,         // times half the font size
  pr = 3,         // percent of a base the evaluation supplies
  sp = 4,         // share of free space
  size_step = 5,  // relative font-size step, +1 larger, -1 smaller
  keyword = 6,    // a keyword code (length_keyword)
  px = 7,
  in = 8,
  cm = 9,
  mm = 10,
  pt = 11,
  pc = 12,
  dip = 13,             // 1/96 inch
  number = 14,          // unitless
  expression = 15,      // calc() or a script expression
  pr_width = 16,        // percent of the element's own width
  pr_height = 17,       // percent of the element's own height
  pr_view_width = 18,   // vw
  pr_view_height = 19,  // vh
  pr_view_min = 20,     // vmin
  pr_view_max = 21,     // vmax
  rem = 22,             // times the root element's font size
  ppx = 23,             // device pixel
  ch = 24,              // times the advance of "0"
};

// Keyword codes (the payload of unit_type::keyword). Sizes 2-8 and the steps
// resolve to points; the metrics 18-27 are answered by the view.
enum length_keyword : int32_t {
  LK_NONE = 0,
  LK_EMPTY = 1,
  LK_XX_SMALL = 2,
  LK_X_SMALL = 3,
  LK_SMALL = 4,
  LK_MEDIUM = 5,
  LK_LARGE = 6,
  LK_X_LARGE = 7,
  LK_XX_LARGE = 8,
  LK_THIN = 9,
  LK_THICK = 10,
  LK_AUTO = 11,
  LK_INHERIT = 12,
  LK_MIN_CONTENT = 13,
  LK_MAX_CONTENT = 14,
  LK_UI_SCALE = 15,
  LK_COVER = 16,
  LK_CONTAIN = 17,
  LK_SYSTEM_SCROLLBAR_HEIGHT = 18,
  LK_SYSTEM_SCROLLBAR_WIDTH = 19,
  LK_SYSTEM_SMALL_ICON_HEIGHT = 20,
  LK_SYSTEM_SMALL_ICON_WIDTH = 21,
  LK_SYSTEM_BORDER_WIDTH = 22,
  LK_SYSTEM_3D_BORDER_WIDTH = 23,
  LK_WINDOW_CAPTION_HEIGHT = 24,
  LK_WINDOW_BUTTON_HEIGHT = 25,
  LK_WINDOW_BUTTON_WIDTH = 26,
  LK_WINDOW_FRAME_WIDTH = 27,
};

// A size as flow layout takes it: device pixels, or a share of free space
// in thousandths. The length conversions write `px` or `share` and leave
// `extra` undefined and `flags` 0; layout uses the rest.
struct pixel_or_share {
  tool::int_v px;
  tool::int_v extra;
  tool::int_v share;
  uint32_t flags = 0;
};

// Thousandths to whole units, rounding away from zero: 1001 gives 2, 1000
// gives 1, -1500 gives -2.
int32_t whole_units(int32_t thousandths);

class length_v {
 public:
  // --- lifetime ----------------------------------------------------------------------
  // Undefined: all six words 0.
  length_v()
      : unit(unit_type::undefined),
        min_unit(unit_type::undefined),
        max_unit(unit_type::undefined),
        value(0),
        min_value(0),
        max_value(0) {}
  // The main part, then each bound that is present; expressions are shared.
  length_v(const length_v& src);
  // Device pixels.
  explicit length_v(int ppx) : length_v() { set_ppx(ppx); }
  // As set.
  length_v(double number, unit_type u) : length_v() { set(number, u); }
  // The value-to-length conversion with bare numbers as unitless numbers;
  // a value it does not understand leaves the length undefined.
  explicit length_v(const tool::value& v);
  ~length_v() {
    if (holds_expression()) clear();
  }
  // Nothing for self-assignment; otherwise clear, then copy the main part
  // and both bounds (an absent bound stays absent). Styles copy hundreds
  // of lengths at a time, so lengths without expressions, nearly all of
  // them, are copied in place, inlined even into the record copies that
  // hold a hundred of them (a call each was a third of a copy's cost).
  [[gnu::always_inline]] length_v& operator=(const length_v& src) {
    if (holds_expression() || src.holds_expression()) return assign_shared(src);
    unit = src.unit, value = src.value;
    min_unit = src.min_unit, min_value = src.min_unit != unit_type::undefined ? src.min_value : 0;
    max_unit = src.max_unit, max_value = src.max_unit != unit_type::undefined ? src.max_value : 0;
    return *this;
  }

  // Releases every expression reference and zeroes all six words.
  void clear();

  // --- setters (each clears first, so setting also drops both bounds) ------------------
  // keyword and size_step: the number truncated; other units: thousandths.
  void set(double number, unit_type u);
  void set_px(double number) { set(number, unit_type::px); }
  void set_share(double number) { set(number, unit_type::sp); }
  void set_number(int n);
  void set_number(double number) { set(number, unit_type::number); }
  void set_ppx(int n);
  void set_dip(int n);
  // Percentages and viewport fractions: the float times 1000, rounded in
  // float arithmetic.
  void set_percent(float p) { set_float(p, unit_type::pr); }
  void set_pr_width(float p) { set_float(p, unit_type::pr_width); }
  void set_pr_height(float p) { set_float(p, unit_type::pr_height); }
  void set_pr_view_width(float p) { set_float(p, unit_type::pr_view_width); }
  void set_pr_view_height(float p) { set_float(p, unit_type::pr_view_height); }
  void set_pr_view_min(float p) { set_float(p, unit_type::pr_view_min); }
  void set_pr_view_max(float p) { set_float(p, unit_type::pr_view_max); }
  void set_keyword(int code);
  // The keyword auto.
  void set_auto() { set_keyword(LK_AUTO); }
  void set_step(bool larger);
  // Holds a counted reference to the expression object.
  void set_expression(tool::resource* expr);
  // The value-to-length conversion (from_value, bare numbers unitless);
  // answers its success.
  bool set_value(const tool::value& v) { return from_value(v, 0); }

  // --- bounds (shares) ----------------------------------------------------------------
  // The lower / upper bound as a length of its own (undefined when absent).
  length_v min_bound() const { return bound(min_unit, min_value); }
  length_v max_bound() const { return bound(max_unit, max_value); }
  // Sets a bound to the main part of `b` (an undefined `b` removes it).
  void set_min_bound(const length_v& b) { set_bound(min_unit, min_value, b); }
  void set_max_bound(const length_v& b) { set_bound(max_unit, max_value, b); }

  // --- tests -------------------------------------------------------------------------
  bool is_defined() const { return unit != unit_type::undefined; }
  bool is_undefined() const { return unit == unit_type::undefined; }
  bool is_expression() const { return unit == unit_type::expression && value != 0; }
  bool is_pt() const { return unit == unit_type::pt; }
  bool is_pr_width() const { return unit == unit_type::pr_width; }
  bool is_pr_height() const { return unit == unit_type::pr_height; }
  bool is_keyword(int code) const { return unit == unit_type::keyword && value == code; }
  // The keyword none.
  bool is_none() const { return is_keyword(LK_NONE); }
  // Does not depend on a containing size: not undefined, pr, sp, pr_width
  // or pr_height.
  bool is_definite() const;
  // Tenths of a point (value / 100); a unit other than pt is reported.
  int pt_tenths() const;
  // Thousandths of a point: px and dip lengths times 72 / 96 (truncated,
  // computed wide and clamped to 32 bits), pt as stored, in, cm, mm and pc
  // by their points (72 an inch, 12 a pica; clamped to 32 bits); another
  // unit is reported and taken as stored.
  int32_t to_pt() const;
  // The main payload as a number (thousandths, a keyword code or a step).
  int32_t num() const { return int32_t(value); }
  // The weight of a share in thousandths ("1*" is 1000); 0 for a length in
  // any other unit and for a share that is not positive.
  int32_t flex_weight() const { return unit == unit_type::sp && value > 0 ? int32_t(value) : 0; }
  // The expression object of the main part, or null.
  tool::resource* expression() const {
    return unit == unit_type::expression ? reinterpret_cast<tool::resource*>(value) : nullptr;
  }

  // Both undefined: equal. Different units: unequal. Otherwise the payloads
  // (expressions by identity) and the bounds. Inline: style comparisons
  // make about a hundred of them per record.
  bool operator==(const length_v& o) const {
    if (unit != o.unit || value != o.value) return false;
    if (min_unit != o.min_unit || min_value != o.min_value) return false;
    return max_unit == o.max_unit && max_value == o.max_value;
  }
  bool operator!=(const length_v& o) const { return !(*this == o); }
  // From 61, the main payload and unit, then each present bound's.
  uint32_t hash() const;

  // --- text --------------------------------------------------------------------------
  // A whole property value. Empty text: undefined. "*": one share. A text
  // without a number goes to parse_keyword. A bare number takes the default
  // units: 0 unitless, 1 ppx, 2 dip, 3 a fraction shown as percent (0.5 is
  // 50%), anything else leaves it undefined. Otherwise the rest names the
  // unit exactly ("px", "dip", "%", "%%" a share of number / 100, "*", "#"
  // a truncated number, ...); an unknown rest means px.
  void parse(tool::slice<char16_t> text, int default_units);
  // A length at the head of a stream: the number, then a unit prefix
  // ("px", "fx"/"fr" shares, "%" or "pct" percent, ...), which is consumed;
  // without one the length is a unitless number. Undefined, with nothing
  // consumed, when the stream does not start with a number.
  void parse_prefix(tool::slice<char16_t>& stream);
  // The keyword texts (exact), "smaller" and "larger" (steps) and "*" (one
  // share); false, the length undefined, for any other text.
  bool parse_keyword(tool::slice<char16_t> text);
  // The unit part of the text form: "%d%%" of whole percent for pr,
  // "width(%d%%)", "height(%d%%)", the keyword's printed text, "calc()" for
  // expressions, otherwise the unit's suffix; empty when undefined.
  tool::ustring units_text() const;
  // The number with its suffix ("12px", "12.5px"), or units_text alone for
  // pr, pr_width, pr_height, keywords and expressions.
  tool::ustring to_string() const;

  // --- values ------------------------------------------------------------------------
  // Undefined; "calc(...)" for an expression; width(p%) / height(p%) as a
  // function value; otherwise a length value (units the unit code, data
  // the payload).
  tool::value to_value() const;
  // Reads a length from a style value; `number_unit` says what a bare
  // number means (0 unitless, 1 px, 2 dip, 3 a fraction as percent). True
  // when the value was understood; the length is written only then (fx()
  // bounds read before a failure stay).
  bool from_value(const tool::value& v, int number_unit);

  // --- sizes for flow layout -----------------------------------------------------------
  // Undefined: empty. A share: its thousandths in `share`. Anything else:
  // the pixel evaluation along the axis against a base of `base` both ways,
  // rounded half away from zero, in `px`.
  pixel_or_share px_or_share_x(view* v, element* e, int base) const;
  pixel_or_share px_or_share_y(view* v, element* e, int base) const;

  // --- interpolation (html_style_interpolation.cpp) ------------------------------------
  // The length a transition shows at progress t (0 `from`, 1 `to`; t is not
  // limited) into `target`. Lengths of one unit (but expressions) move payload
  // to payload. A
  // share on either side turns the other into 0 shares, else a percentage
  // turns the other into 0 percent, so neither ever becomes pixels (50% to
  // 100px heads for 0%); any other pair (an expression among them) moves in
  // device pixels, each end evaluated across for the element (ppx). The
  // payload is from + truncate((to - from) * t), saturated to the 32-bit
  // range; a NaN step keeps `from`. The target loses its bounds. True when
  // the target's payload changed (a change of unit alone is no change).
  static bool morph(length_v& target, view* v, element* e, const length_v& from, const length_v& to, double t);

  // --- points and whole pixels (html_length_points.cpp) -------------------------------
  // Resolves a font-size length in place to unit pt against the parent's
  // font size (a pt length): relative units, steps and keywords through the
  // font-size table, absolute units converted; a share, ch or undefined
  // take the base; an expression and pr_width / pr_height stay as they are.
  void to_points(view* v, const length_v& base_font_size);
  // Whole device pixels without an element: percentages of the base sizes,
  // em and ex of the base font size, viewport units and metrics from the
  // provider (null: the process-wide one; viewport units then count 0).
  int pixels_int(const length_v& base_font_size, int base_width, int base_height, bool vertical,
                 gool::resolution_provider* rp) const;
  // The same without base sizes, through the process-wide provider; the
  // default for what needs a base.
  int pixels_int_or(int def) const;

  // --- the record --------------------------------------------------------------------
  unit_type unit;
  unit_type min_unit;  // undefined: no lower bound
  unit_type max_unit;  // undefined: no upper bound
  // Payloads: a sign-extended 32-bit number, or the expression pointer.
  intptr_t value;
  intptr_t min_value;
  intptr_t max_value;

 private:
  void set_float(float p, unit_type u);
  // Clears, then stores a unit and a plain payload.
  void set_raw(unit_type u, int32_t v);
  // Copies one part (unit and payload word), adding a reference for an
  // expression.
  static void copy_part(unit_type& du, intptr_t& dv, unit_type su, intptr_t sv);
  static void clear_part(unit_type& u, intptr_t& v);
  // Whether any part holds a reference to a shared expression.
  bool holds_expression() const {
    return unit == unit_type::expression || min_unit == unit_type::expression || max_unit == unit_type::expression;
  }
  length_v& assign_shared(const length_v& src);
  static length_v bound(unit_type u, intptr_t v);
  static void set_bound(unit_type& u, intptr_t& v, const length_v& b);
};

// Device pixels of a length for an element in a view along one axis, with
// a base box of `base` by `base`. The pixel evaluation of the view code
// installs it; without one, px_or_share leaves `px` undefined.
using pixel_evaluator = float (*)(view* v, element* e, const length_v& l, int base, bool horizontal);
void set_pixel_evaluator(pixel_evaluator f);
pixel_evaluator get_pixel_evaluator();

}  // namespace html
