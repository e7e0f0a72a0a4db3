// Enumerated values: setting a code from parsed values, converting codes
// back to values, and the small length and function constructors.
#include "engine/html/css/html_enum_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/css_fixture.h"

namespace {

using dravin_test::dump;
using tool::value;
namespace kw = html::kw;

// Builds a null value whose units word tells which kind of null it is. The tests pass
// inherit_units, none_units or auto_units, and the setters under test answer each marker
// differently although the type is the same.
value null_of(uint32_t units) { return value::make_raw(value::t_null, units, 0); }

TEST(EnumValue, SetFromValues) {
  using display_v = html::enum_v<kw::display>;
  using position_v = html::enum_v<kw::position>;
  // One input to set(): ok is the answer expected from the call, code is what _v must hold
  // afterwards, and why is printed when a check fails.
  struct row {
    value v;
    bool ok;
    int code;
    const char* why;
  } rows[] = {
      {value(), false, tool::int_v::null_value(), "undefined is refused"},
      {null_of(html::inherit_units), true, tool::int_v::inherit_value(), "the inherit marker"},
      {null_of(html::none_units), true, 0, "none has a keyword in display"},
      {null_of(html::auto_units), false, tool::int_v::null_value(), "display has no auto keyword"},
      {value(tool::ustring(u"Inline-Block"), 0xFFFF), true, 2, "a keyword, any case"},
      {value(tool::ustring(u"inline-blocks"), 0xFFFF), false, tool::int_v::null_value(), "no such keyword"},
      {value(15), true, 15, "an integer is stored as it is"},
      {value::make_enum(html::enum_def_of<kw::display>(), 8), true, 8, "an enumerated value of this table"},
      {value::make_enum(html::enum_def_of<kw::position>(), 2), false, tool::int_v::null_value(),
       "an enumerated value of another table"},
      {value(1.5), false, tool::int_v::null_value(), "a float"},
  };
  for (const row& r : rows) {
    // A fresh object for each row matters: the refused rows expect null_value(), which holds only
    // while no earlier row has stored a code in the same object.
    display_v d;
    EXPECT_EQ(d.set(r.v), r.ok) << r.why;
    EXPECT_EQ(d._v, r.code) << r.why;
  }
  // A refused value leaves the code as it was.
  position_v p(value(tool::ustring(u"fixed"), 0xFFFF));
  EXPECT_EQ(p._v, 3);
  // The position table has no none keyword, so the marker is refused, while display accepts it as
  // code 0. The 3 set by "fixed" must survive the refusal, and name() must still find its keyword.
  EXPECT_FALSE(p.set(null_of(html::none_units)));
  EXPECT_EQ(p._v, 3);
  EXPECT_EQ(dravin_test::u8(tool::make_slice(p.name())), "fixed");
}

TEST(EnumValue, ToValue) {
  // Undefined stays undefined, inherit is the inherit marker, never code 0
  // or 0x80000001 as an enumerated value.
  EXPECT_EQ(dump(html::enum_v<kw::display>().to_value()), "undefined");
  EXPECT_EQ(dump(html::enum_v<kw::display>(tool::int_v::inherit_value()).to_value()), "<inherit>");
  // Converts implicitly, without naming to_value(). Keywords and codes are not one to one:
  // "Table-Footer-Group" also parses to 8 in EveryKeywordTable, yet the name read back for 8 is
  // "table-body".
  const value table_body = html::enum_v<kw::display>(8);
  EXPECT_EQ(dump(table_body), "enum(display:8)");
  EXPECT_TRUE(table_body.is_enum(html::enum_def_of<kw::display>()));
  EXPECT_EQ(dravin_test::u8(tool::value::enum_name(table_body)), "table-body");
  // A code without a keyword is still a code of its table.
  EXPECT_EQ(dump(html::enum_v<kw::flow>(15).to_value()), "enum(flow:15)");
  EXPECT_EQ(dump(html::enum_v<kw::text_decoration>(4).to_value()), "enum(text-decoration:4)");
  // val() is 0 when undefined and keeps the inherit word.
  EXPECT_EQ(html::enum_v<kw::display>().val(), 0);
  EXPECT_EQ(html::enum_v<kw::display>(tool::int_v::inherit_value()).val(), tool::int_v::inherit_value());
}

TEST(EnumValue, SmallConstructors) {
  struct row {
    value v;
    const char* dump;
    // The stored integer is the number in thousandths, whatever the unit: 0.83 gives 830 and 50
    // gives 50000. It is compared apart from the dumped text, so a wrong scale cannot hide behind
    // correct printing.
    int data;
  } rows[] = {
      {html::length_em(0.83), "0.83em", 830},  {html::length_em(uint64_t(2)), "2em", 2000},
      {html::length_dip(8), "8dip", 8000},     {html::length_flex(1), "1*", 1000},
      {html::length_px(3), "3px", 3000},       {html::length_percent(50), "50%", 50000},
      {html::percent_value(50), "50%", 50000},
  };
  for (const row& r : rows) {
    EXPECT_EQ(dump(r.v), r.dump);
    EXPECT_EQ(r.v._i(), r.data) << r.dump;
  }
  EXPECT_EQ(html::length_percent(50), html::percent_value(50));
  const html::length_v k = html::keyword_length(11);
  EXPECT_EQ(k.unit, html::unit_type::keyword);
  // The keyword unit marks the number as a code rather than a measure, and num() gives back the 11
  // that went in.
  EXPECT_EQ(k.num(), 11);
  const value kv = html::make_keyword_length(11);
  EXPECT_EQ(kv.type(), value::t_length);
  // A keyword length keeps the type of a length; only the units word sets it apart. Code that
  // tests the type alone would take the code 11 for a measure.
  EXPECT_EQ(kv.units(), uint32_t(value::named));
  EXPECT_EQ(kv, k.to_value()) << "the getters' keyword length is the style's";
  const html::enum_def& table = html::enum_v<kw::animation_direction>::definition();
  // The arguments come as code, then table, the reverse of value::make_enum, which takes the table
  // first.
  const value en = html::make_enum_value(3, table);
  EXPECT_TRUE(en.is_enum(table));
  EXPECT_EQ(en.get_enum(), 3);
  EXPECT_FALSE(html::is_bare_object(value::make_map()));
  EXPECT_FALSE(html::is_bare_object(value(3)));
  const value f = html::named_function_value(tool::ustring(u"currentcolor"));
  EXPECT_EQ(dump(f), "currentcolor()");
}

// One row per keyword table: its name, a keyword written in mixed case and
// its code, and what the none and auto markers give (-1: refused, the
// table has no such keyword). Every table also takes "INHERIT", stores an
// integer as it stands, and refuses an enumerated value of another table.
template <class E> void check_table(const char* name, const char16_t* keyword, int code, int none, int auto_code) {
  using v_t = html::enum_v<E>;
  // Every table runs through the same checks below, so the trace puts the table's name into a
  // failure message that would otherwise show only a shared line.
  SCOPED_TRACE(name);
  EXPECT_EQ(dravin_test::u8(v_t::definition().name), name);
  // Folds the answer and the code into one number, with -1 for a refusal, so a single comparison
  // covers both. Each call starts from a new object, so no check depends on the one before it.
  const auto take = [](const value& v) {
    v_t e;
    return e.set(v) ? e._v : -1;
  };
  EXPECT_EQ(take(value(tool::ustring(keyword), 0xFFFF)), code);
  EXPECT_EQ(take(value(tool::ustring(u"INHERIT"), 0xFFFF)), tool::int_v::inherit_value());
  EXPECT_EQ(take(null_of(html::none_units)), none);
  EXPECT_EQ(take(null_of(html::auto_units)), auto_code);
  EXPECT_EQ(take(value(42)), 42);
  // Picks a table that is certain to be foreign. Display serves for all but itself, and position
  // takes its place there. The comparison is by address, so it relies on both accessors returning
  // the same table object.
  const html::enum_def& other = &v_t::definition() == &html::enum_def_of<kw::display>()
                                    ? html::enum_def_of<kw::position>()
                                    : html::enum_def_of<kw::display>();
  EXPECT_EQ(take(value::make_enum(other, 1)), -1);
  // The table decides, not the code: 7 is taken when it comes with this table, while 1 was refused
  // with the other one.
  EXPECT_EQ(take(value::make_enum(v_t::definition(), 7)), 7);
}

// The arguments are the table name, a keyword and its code, then the codes for the none and auto
// markers. The markers have no fixed code: auto is 0 for appearance, 2 for image-rendering-mode
// and 3 for overflow.
TEST(EnumValue, EveryKeywordTable) {
  check_table<kw::image_rendering_mode>("image-rendering-mode", u"Pixelated", 1, -1, 2);
  check_table<kw::animation_direction>("animation-direction", u"Alternate-Reverse", 3, -1, -1);
  check_table<kw::animation_fill_mode>("animation-fill-mode", u"BOTH", 3, 0, -1);
  check_table<kw::animation_play_state>("animation-play-state", u"Paused", 1, -1, -1);
  check_table<kw::appearance>("appearance", u"Default", 2, 1, 0);
  check_table<kw::border_collapse>("border-collapse", u"Collapse", 1, -1, -1);
  check_table<kw::border_style>("border-style", u"NESW-Hatch", 11, 0, -1);
  check_table<kw::box_sizing>("box-sizing", u"Border-Box", 2, -1, -1);
  check_table<kw::clear>("clear", u"After", 2, 0, -1);
  check_table<kw::clip_box>("clip-box", u"Hit-Margin-Box", 5, -1, -1);
  // The same word has code 5 in clip-box and 4 here. Codes mean something only within their own
  // table, which is why an enumerated value of another table must be refused.
  check_table<kw::clip>("clip", u"Hit-Margin-Box", 4, -1, -1);
  check_table<kw::content_isolate>("content-isolate", u"Isolate", 1, -1, -1);
  check_table<kw::direction>("direction", u"TTB", 2, -1, -1);
  check_table<kw::display>("display", u"Table-Footer-Group", 8, 0, -1);
  check_table<kw::fill_rule>("fill-rule", u"EvenOdd", 1, -1, -1);
  check_table<kw::font_rendering_mode>("font-rendering-mode", u"Sub-Pixel-Scaled", 2, -1, -1);
  check_table<kw::font_style>("font-style", u"Oblique", 2, -1, -1);
  check_table<kw::font_variant_caps>("font-variant-caps", u"Titling-Caps", 6, -1, -1);
  // The codes here are bit flags: no-contextual is 8, and none is 255, all eight low bits set, so
  // it includes every flag merged in FlagMerges.
  check_table<kw::font_variant_ligatures>("font-variant-ligatures", u"No-Contextual", 8, 255, -1);
  check_table<kw::text_align>("text-align", u"End", 6, -1, 0);
  check_table<kw::layer>("layer", u"Disable", 2, -1, 0);
  check_table<kw::list_style_position>("list-style-position", u"Inside", 1, -1, -1);
  check_table<kw::list_style_type>("list-style-type", u"Tree-Line", 11, 0, -1);
  check_table<kw::overflow>("overflow", u"Scroll-Indicator", 5, -1, 3);
  check_table<kw::overflow_wrap>("overflow-wrap", u"Anywhere", 2, -1, -1);
  check_table<kw::overscroll_behavior>("overscroll-behavior", u"Contain", 1, 2, 0);
  // The written keyword None and the none marker meet at the same code, 1.
  check_table<kw::pointer_events>("pointer-events", u"None", 1, 1, 0);
  check_table<html::popup_attachment>("popup-attachment", u"Left-Bottom", 10, -1, -1);
  check_table<kw::position>("position", u"Popup", 4, -1, -1);
  check_table<kw::stroke_linecap>("stroke-linecap", u"Square", 1, -1, -1);
  check_table<kw::stroke_join>("stroke-join", u"Bevel", 1, -1, -1);
  check_table<kw::text_decoration>("text-decoration", u"Line-Through", 4, 0, -1);
  check_table<kw::text_decoration_style>("text-decoration-style", u"Wavy", 4, -1, -1);
  check_table<kw::text_overflow>("text-overflow", u"Path-Ellipsis", 2, -1, -1);
  check_table<kw::text_transform>("text-tranform", u"Lowercase", 3, 0, -1);
  check_table<kw::vertical_align>("vertical-align", u"Text-Middle", 9, -1, 0);
  check_table<kw::visibility>("visibility", u"Collapse", 2, 3, -1);
  check_table<kw::white_space>("white-space", u"Pre-Wrap", 3, -1, -1);
  check_table<kw::word_break>("word-break", u"Break-All", 2, -1, -1);
}

// Flag lists add up across declarations unless a keyword of code 0 comes.
TEST(EnumValue, FlagMerges) {
  using ligatures = html::enum_v<kw::font_variant_ligatures>;
  using line = html::enum_v<kw::text_decoration>;
  const auto words = [](std::initializer_list<const char16_t*> list) {
    std::vector<value> out;
    for (const char16_t* w : list) out.push_back(value(tool::ustring(w), 0xFFFF));
    return out;
  };
  // Generic because the two targets are different enum_v types. The target is taken by reference
  // so that flags gather across calls, and the vector behind the slice outlives the call.
  const auto merge = [](auto& target, const std::vector<value>& items) {
    return target.merge_keywords(tool::slice<value>(items.data(), uint32_t(items.size())));
  };
  ligatures l;
  EXPECT_TRUE(merge(l, words({u"no-common-ligatures", u"no-contextual"})));
  // 1 for no-common-ligatures and 8 for no-contextual make 9; the next declaration adds 4, giving
  // 13.
  EXPECT_EQ(l._v, 9);
  EXPECT_TRUE(merge(l, words({u"no-historical-ligatures"})));
  EXPECT_EQ(l._v, 13);
  EXPECT_TRUE(merge(l, words({u"no-common-ligatures", u"contextual"})));
  // contextual has code 0 and wipes everything gathered so far: the 13 from earlier calls and also
  // the flag placed before it in this same list.
  EXPECT_EQ(l._v, 0);
  line d;
  EXPECT_FALSE(merge(d, words({u"bogus"})));  // nothing parses: still undefined
  EXPECT_TRUE(d.is_undefined());
  EXPECT_TRUE(merge(d, words({u"underline"})));
  EXPECT_TRUE(merge(d, words({u"line-through", u"bogus"})));
  // underline left 1 and line-through adds 4. The unknown word is passed over, and the call still
  // succeeds because one keyword parsed.
  EXPECT_EQ(d._v, 5);
  EXPECT_TRUE(merge(d, words({u"none"})));
  EXPECT_EQ(d._v, 0);
}

// Scroll manners: the none and inherit markers and a function named exactly
// "scroll-manner", whatever its parameters.
TEST(EnumValue, ScrollManner) {
  value manner = value::make_function(tool::ustring(u"scroll-manner"));
  // The parameter is there to show that only the function's name is looked at.
  manner.get_function()->params.push(value(3));
  const struct {
    value v;
    bool ok;
  } rows[] = {
      {null_of(html::none_units), true},
      {null_of(html::inherit_units), true},
      {manner, true},
      {value::make_function(tool::ustring(u"Scroll-Manner")), false},
      {value(tool::ustring(u"scroll-manner"), 0xFFFF), false},
  };
  for (const auto& r : rows) {
    // Starts at 1 so that both outcomes show: an accepted value replaces it, and a refused one
    // must leave it standing. Unlike the keywords above, the function name is matched with its
    // case, and a plain keyword of the same name does not count.
    value dst(1);
    EXPECT_EQ(html::set_scroll_manner(dst, r.v), r.ok) << dump(r.v);
    EXPECT_EQ(dump(dst), r.ok ? dump(r.v) : "1");
  }
  EXPECT_EQ(std::string(html::inherit_text().c_str()), "inherit");
}

}  // namespace
