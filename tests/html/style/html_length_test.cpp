/*
 * Checks how a length is read from text and from style values, written back to both, and turned
 * into pixels or shares. A length is a unit with a 64-bit value: thousandths for measured units, a
 * plain code for keywords and size steps. Most tests walk a table and compare the raw unit and
 * value through is(), so a wrong scale shows even where the printed text would hide it. Lengths
 * can also hold counted expressions and share bounds, whose copying and release are followed by
 * reference count. Pixel conversion goes through a process-wide evaluator, which its test swaps
 * and must put back.
 */
#include "engine/html/style/html_length.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/tool/tl_value.h"
#include "tests/support/report_recorder.h"

namespace {

using html::length_v;
using html::unit_type;
using U = unit_type;

// The std::string copies the characters before the temporary tool::string goes away, so the result
// may outlive the argument.
std::string narrow(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }

// default_units chooses the unit of a number written without one. An unlisted choice such as 7
// leaves the length undefined.
length_v parsed(const char16_t* text, int default_units) {
  length_v l;
  l.parse(tool::make_slice(text), default_units);
  return l;
}

::testing::AssertionResult is(const length_v& l, U unit, int64_t value) {
  // Compares the two stored fields directly instead of using operator==, so share bounds are not
  // looked at here and need their own checks.
  if (l.unit == unit && l.value == value) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "unit " << int(l.unit) << " value " << l.value;
}

// A counted object standing in for a compiled calc() expression.
struct expression : tool::resource {};

// --- reading text -------------------------------------------------------------------------
TEST(LengthParse, WholeTexts) {
  // Expected values are the stored ones. "50%%" is 50 / 100 = 0.5 of a share, stored as 500;
  // "0.25" with default units 3 becomes 25%, stored as 25000; "-1.0625in" is -1062.5 thousandths
  // and rounds to -1063.
  struct {
    const char16_t* text;
    int default_units;
    U unit;
    int64_t value;
  } cases[] = {
      {u"", 1, U::undefined, 0},
      {u"*", 0, U::sp, 1000},    // one share
      {u"50%%", 0, U::sp, 500},  // a share of number / 100
      {u"3*", 0, U::sp, 3000},
      {u"12", 0, U::number, 12000},  // bare numbers take the default units
      {u"12", 1, U::ppx, 12000},
      {u"12", 2, U::dip, 12000},
      {u"12", 7, U::undefined, 0},
      {u"0.25", 3, U::pr, 25000},     // a fraction shown as percent
      {u"12foo", 0, U::px, 12000},    // an unknown unit means px
      {u"2.9#", 0, U::number, 2000},  // "#" truncates
      {u"1.5em", 0, U::em, 1500},
      {u"12.5px", 0, U::px, 12500},
      {u"50%", 0, U::pr, 50000},
      {u"33.5%", 0, U::pr, 33500},
      {u"-1.0625in", 0, U::in, -1063},  // halves away from zero
      {u"10vmin", 0, U::pr_view_min, 10000},
      {u"2rem", 0, U::rem, 2000},
      {u"3ppx", 0, U::ppx, 3000},
      {u"auto", 0, U::keyword, html::LK_AUTO},
      {u"AUTO", 0, U::undefined, 0},  // keywords are exact
      {u"min-intrinsic", 0, U::keyword, html::LK_MIN_CONTENT},
      {u"window-caption-height", 0, U::keyword, html::LK_WINDOW_CAPTION_HEIGHT},
      {u"smaller", 0, U::size_step, -1},
      {u"larger", 0, U::size_step, 1},
      {u"1e12px", 0, U::px, INT_MAX},  // beyond 32 bits of thousandths: saturated
      {u"-1e12%", 0, U::pr, INT_MIN},
  };
  for (auto& c : cases)
    EXPECT_TRUE(is(parsed(c.text, c.default_units), c.unit, c.value)) << narrow(tool::ustring(c.text));
}

// Unlike parse(), which takes the whole text as one length, parse_prefix() reads a length off the
// front and leaves the remainder for the next reader. So "10pxsolid" is 10px followed by "solid",
// while text that starts no length is left whole.
TEST(LengthParse, StreamPrefixes) {
  struct {
    const char16_t* text;
    U unit;
    int64_t value;
    const char* rest;
  } cases[] = {
      {u"10pxsolid", U::px, 10000, "solid"},
      {u"2fr", U::sp, 2000, ""},
      {u"1.5fx auto", U::sp, 1500, " auto"},
      {u"5pct", U::pr, 5000, ""},  // percent, not picas followed by "t"
      {u"5pc", U::pc, 5000, ""},
      {u"7", U::number, 7000, ""},
      {u"7 8", U::number, 7000, " 8"},
      {u"3vmax!", U::pr_view_max, 3000, "!"},
      {u"abc", U::undefined, 0, "abc"},
      {u"", U::undefined, 0, ""},
  };
  for (auto& c : cases) {
    // parse_prefix() advances the slice it is given, so a fresh one is made for each row and
    // c.text still names the full input in messages.
    tool::slice<char16_t> s = tool::make_slice(c.text);
    length_v l;
    l.parse_prefix(s);
    EXPECT_TRUE(is(l, c.unit, c.value)) << narrow(tool::ustring(c.text));
    EXPECT_EQ(narrow(tool::ustring(s)), c.rest) << narrow(tool::ustring(c.text));
  }
}

// The codes are written as numbers, not as LK_ names, so renumbering the constants fails here.
// Synonyms share a code: "min-content" and "min-intrinsic" are both 13.
TEST(LengthParse, EveryKeyword) {
  struct {
    const char16_t* text;
    int code;
  } cases[] = {
      {u"xx-small", 2},
      {u"x-small", 3},
      {u"small", 4},
      {u"medium", 5},
      {u"large", 6},
      {u"x-large", 7},
      {u"xx-large", 8},
      {u"thin", 9},
      {u"thick", 10},
      {u"auto", 11},
      {u"min-content", 13},
      {u"min-intrinsic", 13},
      {u"max-content", 14},
      {u"max-intrinsic", 14},
      {u"ui-scale", 15},
      {u"system-scrollbar-height", 18},
      {u"window-scrollbar-height", 18},
      {u"system-scrollbar-width", 19},
      {u"window-scrollbar-width", 19},
      {u"system-small-icon-height", 20},
      {u"window-icon-height", 20},
      {u"system-small-icon-width", 21},
      {u"window-icon-width", 21},
      {u"system-border-width", 22},
      {u"window-border-width", 22},
      {u"system-3d-border-width", 23},
      {u"window-caption-height", 24},
      {u"window-button-height", 25},
      {u"window-button-width", 26},
      {u"window-frame-width", 27},
  };
  for (auto& c : cases) {
    length_v l;
    EXPECT_TRUE(l.parse_keyword(tool::make_slice(c.text)));
    EXPECT_TRUE(is(l, U::keyword, c.code)) << narrow(tool::ustring(c.text));
  }
  // Starting from 5px shows that a failed parse_keyword() clears the length instead of leaving the
  // old value in it.
  length_v l(5.0, U::px);
  EXPECT_FALSE(l.parse_keyword(tool::make_slice(u"inherit")));  // never read as a keyword here
  EXPECT_TRUE(l.is_undefined());
  // A lone "*" is accepted by the keyword reader too, yet the result is one share and not a
  // keyword.
  EXPECT_TRUE(l.parse_keyword(tool::make_slice(u"*")));
  EXPECT_TRUE(is(l, U::sp, 1000));
}

// --- text and value forms -----------------------------------------------------------------
TEST(LengthText, ToString) {
  // The text form loses information: 33.5% prints as "33%", an expression prints without its
  // content, and some keywords that can be parsed print as nothing. It therefore can't stand in
  // for to_value() when a length must be restored.
  tool::handle<expression> x = new expression;
  length_v expr;
  expr.set_expression(x);
  length_v w, h;
  w.set_pr_width(30);
  h.set_pr_height(12.5f);
  struct {
    length_v l;
    const char* text;
  } cases[] = {
      {length_v(), ""},
      {length_v(12.5, U::px), "12.5px"},
      {length_v(12, U::px), "12px"},
      {length_v(-0.25, U::em), "-0.25em"},
      {length_v(50, U::pr), "50%"},
      {length_v(33.5, U::pr), "33%"},  // whole percent
      {length_v(html::LK_AUTO, U::keyword), "auto"},
      {length_v(html::LK_INHERIT, U::keyword), "inherit"},
      {length_v(html::LK_WINDOW_CAPTION_HEIGHT, U::keyword), ""},
      {expr, "calc()"},
      {w, "width(30%)"},
      {h, "height(12%)"},
      {length_v(2, U::sp), "2*"},
      {length_v(3, U::number), "3#"},
      {length_v(1.5, U::pr_view_width), "1.5vw"},
      {length_v(7), "7ppx"},
  };
  for (auto& c : cases) EXPECT_EQ(narrow(c.l.to_string()), c.text);
  // A size step has no text form.
  dravin_test::report_recorder rec;
  length_v step;
  step.set_step(true);
  // Asking for the text of a step reports a failed check and gives an empty string. The recorder
  // above must be alive during the call.
  EXPECT_EQ(narrow(step.to_string()), "");
  EXPECT_TRUE(rec.only("false"));
}

// Every form to_value writes reads back to the same length.
TEST(LengthValue, RoundTrips) {
  length_v w, h, vw, step, share;
  w.set_pr_width(30);
  h.set_pr_height(30);
  vw.set_pr_view_width(2.5f);
  step.set_step(false);
  share.set_share(1.5);
  // One length for each kind of value form: functions for the element's own width and height, a
  // step, a share, a keyword, a plain number and ordinary units. length_v(9), with no unit given,
  // is in device pixels.
  const length_v forms[] = {
      w,
      h,
      vw,
      step,
      share,
      length_v(12.5, U::px),
      length_v(-3, U::em),
      length_v(50, U::pr),
      length_v(html::LK_MIN_CONTENT, U::keyword),
      length_v(2, U::number),
      length_v(9),
      length_v(1, U::ch),
  };
  for (const length_v& l : forms) {
    const tool::value v = l.to_value();
    // Each reading starts from an undefined length, so equality can't come from something left by
    // the previous form.
    length_v back;
    EXPECT_TRUE(back.from_value(v, 0)) << narrow(l.to_string());
    EXPECT_EQ(back, l) << narrow(l.to_string());
  }
  // The height form is a function value with one percentage.
  const tool::value v = h.to_value();
  // A fatal check, because the next line uses the function object. Its single parameter carries
  // the unit in units() and the thousandths in _i(), so 30% is 30000.
  ASSERT_TRUE(v.is_function_call(tool::make_slice(u"height")));
  const tool::value p = v.get_function()->params.value(0);
  EXPECT_EQ(p.type(), uint32_t(tool::value::t_length));
  EXPECT_EQ(p.units(), uint32_t(U::pr));
  EXPECT_EQ(p._i(), 30000);
  EXPECT_TRUE(length_v().to_value().is_undefined());
  length_v expr;
  expr.set_expression(new expression);
  // An expression becomes just this string, with no expression in it, which is why it isn't among
  // the forms that must read back.
  EXPECT_EQ(narrow(expr.to_value().get_string()), "calc(...)");
}

// Builds a function value for from_value(). A null name gives an undefined key, which makes the
// parameter positional; several of these add up instead of overwriting one another.
tool::value fn(const char16_t* name, std::initializer_list<std::pair<const char16_t*, tool::value>> params) {
  tool::value f = tool::value::make_function(tool::ustring(name));
  for (auto& p : params) f.set_item(p.first ? tool::value(tool::ustring(p.first), 0xFFFF) : tool::value(), p.second);
  return f;
}
tool::value len(double n, U u) { return tool::value::make_length(n, uint32_t(u)); }
// A null value told apart by its units field alone. The rows below use it for clearing, inherit
// and auto, so from_value() has to look at the units before treating null as empty.
tool::value marker(uint32_t units) {
  tool::value v = tool::value::make_null();
  v._units = units;
  return v;
}

// The meaning of number_unit differs from default_units of parse(): 1 gives px here but ppx there.
// Fractions are also treated by unit: 1.6 stays 1600 as px, rounds to 2000 as dip, and becomes
// 160%, or 160000, with 3.
TEST(LengthValue, FromValue) {
  struct {
    const char* why;
    tool::value v;
    int number_unit;
    bool ok;
    U unit;
    int64_t value;
  } cases[] = {
      {"none clears", marker(0xAFEE), 0, true, U::undefined, 0},
      {"inherit", marker(0xFFFF), 0, true, U::keyword, html::LK_INHERIT},
      {"auto", marker(0xAFEF), 0, true, U::keyword, html::LK_AUTO},
      {"fx(2)", fn(u"fx", {{nullptr, tool::value(2)}}), 0, true, U::sp, 2000},
      {"fx of a length fails", fn(u"fx", {{nullptr, len(1, U::px)}}), 0, false, U::px, 7000},
      {"width(50%)", fn(u"width", {{nullptr, len(50, U::pr)}}), 0, true, U::pr_width, 50000},
      {"width(50px) fails", fn(u"width", {{nullptr, len(50, U::px)}}), 0, false, U::px, 7000},
      {"width(10%, 20%) fails", fn(u"width", {{nullptr, len(10, U::pr)}, {nullptr, len(20, U::pr)}}), 0, false, U::px,
       7000},
      {"height(5%)", fn(u"height", {{nullptr, len(5, U::pr)}}), 0, true, U::pr_height, 5000},
      {"other functions fail", fn(u"calc", {{nullptr, tool::value(1)}}), 0, false, U::px, 7000},
      {"top", tool::value(tool::ustring(u"top"), 0xFFFF), 0, true, U::pr, 0},
      {"left", tool::value(tool::ustring(u"left")), 0, true, U::pr, 0},
      {"center", tool::value(tool::ustring(u"center"), 0xFFFF), 0, true, U::pr, 50000},
      {"bottom", tool::value(tool::ustring(u"bottom"), 0xFFFF), 0, true, U::pr, 100000},
      {"right", tool::value(tool::ustring(u"right"), 0xFFFF), 0, true, U::pr, 100000},
      {"middle is no keyword", tool::value(tool::ustring(u"middle"), 0xFFFF), 0, false, U::px, 7000},
      {"thick", tool::value(tool::ustring(u"thick"), 0xFFFF), 0, true, U::keyword, html::LK_THICK},
      {"keyword integer", tool::value(html::LK_XX_LARGE, uint32_t(U::keyword)), 0, true, U::keyword, 8},
      {"step integer", tool::value(-1, uint32_t(U::size_step)), 0, true, U::size_step, -1},
      {"1.6 unitless", tool::value(1.6), 0, true, U::number, 1600},
      {"1.6 px", tool::value(1.6), 1, true, U::px, 1600},
      {"1.6 dip rounds", tool::value(1.6), 2, true, U::dip, 2000},
      {"3 dip", tool::value(3), 2, true, U::dip, 3000},
      {"1.6 percent", tool::value(1.6), 3, true, U::pr, 160000},
      {"0.25 percent", tool::value(0.25), 3, true, U::pr, 25000},
      {"other number units write nothing", tool::value(4), 9, true, U::px, 7000},
      {"lengths keep their payload", len(2.5, U::cm), 0, true, U::cm, 2500},
      {"a boolean fails", tool::value(true), 0, false, U::px, 7000},
  };
  for (auto& c : cases) {
    // The 7px start is a sentinel. Rows expecting px 7000 prove that a rejected value leaves the
    // length untouched, and so does an unlisted number_unit, although that one still returns true.
    length_v l(7, U::px);
    EXPECT_EQ(l.from_value(c.v, c.number_unit), c.ok) << c.why;
    EXPECT_TRUE(is(l, c.unit, c.value)) << c.why;
  }
}

// Bounds may be given by position, minimum first, or by name. Both spellings must produce the same
// length.
TEST(LengthValue, SharesWithBounds) {
  const tool::value positional =
      fn(u"fx", {{nullptr, tool::value(1)}, {nullptr, len(10, U::px)}, {nullptr, len(200, U::px)}});
  const tool::value named = fn(u"fx", {{nullptr, tool::value(1)}, {u"min", len(10, U::px)}, {u"max", len(200, U::px)}});
  for (const tool::value* v : {&positional, &named}) {
    length_v l;
    ASSERT_TRUE(l.from_value(*v, 0));
    EXPECT_TRUE(is(l, U::sp, 1000));
    EXPECT_TRUE(is(l.min_bound(), U::px, 10000));
    EXPECT_TRUE(is(l.max_bound(), U::px, 200000));
    // A copy keeps the bounds; any setter drops them.
    length_v copy(l);
    // Equality includes the bounds, so this would fail if copying took just the unit and value.
    EXPECT_EQ(copy, l);
    EXPECT_TRUE(is(copy.max_bound(), U::px, 200000));
    length_v assigned;
    assigned = l;
    EXPECT_TRUE(is(assigned.min_bound(), U::px, 10000));
    copy.set_share(2);
    EXPECT_TRUE(copy.min_bound().is_undefined());
    EXPECT_TRUE(copy.max_bound().is_undefined());
    EXPECT_NE(copy, l);
  }
  length_v l;
  // An unknown parameter name rejects the whole function, and so does a bound that is a bare
  // number instead of a length.
  EXPECT_FALSE(l.from_value(fn(u"fx", {{nullptr, tool::value(1)}, {u"low", len(10, U::px)}}), 0));
  EXPECT_FALSE(l.from_value(fn(u"fx", {{nullptr, tool::value(1)}, {nullptr, tool::value(3)}}), 0));
  length_v one;
  // A single positional bound is the minimum; the maximum then stays undefined, meaning it was not
  // given.
  EXPECT_TRUE(one.from_value(fn(u"fx", {{nullptr, tool::value(1)}, {nullptr, len(5, U::pt)}}), 0));
  EXPECT_TRUE(is(one.min_bound(), U::pt, 5000));
  EXPECT_TRUE(one.max_bound().is_undefined());
}

// --- expressions --------------------------------------------------------------------------
TEST(LengthExpression, ReferenceCounting) {
  // The handle keeps the object alive throughout, so its count can still be read after the lengths
  // have gone.
  tool::handle<expression> x = new expression;
  EXPECT_EQ(int(x->_ref_cntr), 1);
  {
    length_v a;
    a.set_expression(x);
    EXPECT_TRUE(a.is_expression());
    EXPECT_EQ(a.expression(), x.ptr());
    EXPECT_EQ(int(x->_ref_cntr), 2);
    length_v b(a);
    EXPECT_EQ(int(x->_ref_cntr), 3);
    length_v c;
    c = b;
    EXPECT_EQ(int(x->_ref_cntr), 4);
    // Self-assignment needs care in a counted type: releasing the old reference before taking the
    // new one could destroy an object that has a single owner.
    c = c;  // self-assignment changes nothing
    EXPECT_EQ(int(x->_ref_cntr), 4);
    b.clear();
    EXPECT_TRUE(b.is_undefined());
    EXPECT_EQ(int(x->_ref_cntr), 3);
    // A setter that changes the unit has to release the expression held before, or the object
    // would leak.
    c.set_px(1);
    EXPECT_EQ(int(x->_ref_cntr), 2);
    // A bound may be an expression too.
    length_v s;
    s.set_share(1);
    // The bound comes after set_share(), because setters drop existing bounds. Copying s into t
    // then takes another reference through the bound.
    s.set_min_bound(a);
    EXPECT_EQ(int(x->_ref_cntr), 3);
    length_v t(s);
    EXPECT_EQ(int(x->_ref_cntr), 4);
  }
  // Leaving the block destroys a, s and t, which held the three extra references; b and c had
  // already let go.
  EXPECT_EQ(int(x->_ref_cntr), 1);
  // The calc() object of a style value.
  struct calc : tool::object {};
  tool::handle<calc> obj = new calc;
  length_v l;
  // The temporary value gives up its own reference at the end of this statement, which leaves two.
  EXPECT_TRUE(l.from_value(tool::value::make_object(obj), 0));
  EXPECT_TRUE(l.is_expression());
  EXPECT_EQ(int(obj->_ref_cntr), 2);  // ours and the length's
}

// --- small operations ---------------------------------------------------------------------
TEST(LengthRecord, TestsAndConversions) {
  // Takes thousandths and gives whole units, with any remainder pushing away from zero: 1001
  // becomes 2 and -1500 becomes -2, while an exact 1000 stays 1.
  EXPECT_EQ(html::whole_units(1001), 2);
  EXPECT_EQ(html::whole_units(1000), 1);
  EXPECT_EQ(html::whole_units(-1500), -2);
  EXPECT_EQ(html::whole_units(0), 0);
  EXPECT_EQ(length_v(12.5, U::pt).pt_tenths(), 125);
  {
    dravin_test::report_recorder rec;
    // pt_tenths() expects points. Another unit is reported but still computed, 12500 / 100 = 125,
    // so the caller gets a number either way.
    EXPECT_EQ(length_v(12.5, U::px).pt_tenths(), 125);
    EXPECT_TRUE(rec.only("unit == unit_type::pt"));
  }
  // Definite means not depending on a container or on shared-out space. Viewport units count as
  // definite, and so does the auto keyword, so a caller that needs a measurable size can't rely on
  // this test alone.
  struct {
    length_v l;
    bool definite;
  } cases[] = {
      {length_v(), false},
      {length_v(1, U::pr), false},
      {length_v(1, U::sp), false},
      {length_v(1, U::px), true},
      {length_v(1, U::pr_view_height), true},
      {length_v(html::LK_AUTO, U::keyword), true},
  };
  for (auto& c : cases) EXPECT_EQ(c.l.is_definite(), c.definite) << narrow(c.l.to_string());
  length_v pw, ph;
  pw.set_pr_width(1);
  ph.set_pr_height(1);
  EXPECT_FALSE(pw.is_definite());
  EXPECT_FALSE(ph.is_definite());
  EXPECT_TRUE(pw.is_pr_width());
  EXPECT_TRUE(ph.is_pr_height());
  // Setters: integers times 1000, keywords and steps truncated.
  length_v l;
  l.set_number(3);
  EXPECT_TRUE(is(l, U::number, 3000));
  l.set_dip(-2);
  EXPECT_TRUE(is(l, U::dip, -2000));
  // Keywords keep a code, not thousandths, so 7.9 is stored as 7 and not as 7900.
  l.set(7.9, U::keyword);
  EXPECT_TRUE(is(l, U::keyword, 7));
  // The product with 1000 exceeds 32 bits and is held at INT_MAX instead of wrapping to a negative
  // width.
  l.set_ppx(INT_MAX);
  EXPECT_TRUE(is(l, U::ppx, INT_MAX));
  // Equal lengths hash alike; bounds take part.
  length_v a(1, U::sp), b(1, U::sp);
  EXPECT_EQ(a.hash(), b.hash());
  b.set_min_bound(length_v(1, U::px));
  EXPECT_NE(a, b);
  // The hash must mix in the bounds; otherwise lengths differing in a bound alone would collide
  // every time.
  EXPECT_NE(a.hash(), b.hash());
}

// Stands in for the element evaluation. It ignores the view and element, which lets the test pass
// null for both.
float fake_pixels(html::view*, html::element*, const length_v& l, int base, bool horizontal) {
  // 1.5 device pixels per unit across, 2.5 down, percent of the base.
  if (l.unit == U::pr) return float(l.num()) / 100000.0f * float(base);
  // Different factors per axis reveal a mixed-up direction: 3 units give 4.5 across but 7.5 down.
  return float(l.num()) / 1000.0f * (horizontal ? 1.5f : 2.5f);
}

TEST(LengthRecord, PixelsOrShares) {
  // A view made earlier in the run installed the element evaluation.
  const html::pixel_evaluator installed = html::get_pixel_evaluator();
  // Without an evaluator the conversion must leave the pixels undefined instead of calling through
  // null.
  html::set_pixel_evaluator(nullptr);
  EXPECT_FALSE(length_v(3, U::px).px_or_share_x(nullptr, nullptr, 100).px.is_defined());  // no evaluator yet
  html::set_pixel_evaluator(fake_pixels);
  const html::pixel_or_share x = length_v(3, U::px).px_or_share_x(nullptr, nullptr, 100);
  EXPECT_EQ(x.px.val(), 5);  // 4.5 rounds away from zero
  EXPECT_FALSE(x.share.is_defined());
  EXPECT_FALSE(x.extra.is_defined());
  EXPECT_EQ(x.flags, 0u);
  EXPECT_EQ(length_v(3, U::px).px_or_share_y(nullptr, nullptr, 100).px.val(), 8);  // 7.5
  EXPECT_EQ(length_v(25, U::pr).px_or_share_y(nullptr, nullptr, 80).px.val(), 20);
  const html::pixel_or_share s = length_v(1.5, U::sp).px_or_share_x(nullptr, nullptr, 100);
  // A share is handed on in thousandths and gets no pixel size, since its extent depends on the
  // space left over. An undefined length, checked below, yields neither.
  EXPECT_EQ(s.share.val(), 1500);
  EXPECT_FALSE(s.px.is_defined());
  const html::pixel_or_share u = length_v().px_or_share_x(nullptr, nullptr, 100);
  EXPECT_FALSE(u.px.is_defined());
  EXPECT_FALSE(u.share.is_defined());
  // The evaluator is global, so leaving the fake in place would give wrong sizes to tests that run
  // later in the same process. The checks above are non-fatal, so a failed one still reaches this
  // line.
  html::set_pixel_evaluator(installed);
}

}  // namespace
