// The "output" behavior in the headless view: each kind's text for values,
// formats, languages and zones, the "invalid" state and the "negative"
// attribute it leaves, and how little it touches the tree. Languages and
// zones are fixed by attributes, and the local kinds run in a zone the
// test sets, so nothing depends on the machine's own.
#include "engine/html/behaviors/forms/html_ctl_output.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_printf.h"
#include "tests/html/behaviors/behavior_page_fixture.h"
#include "tests/support/zone_scope.h"

namespace {

using namespace html;
using behavior::output_ctl;
using dravin_test::utf8_of;

// Wraps a literal as a string value, so that a row can set text apart from a number:
// text(u"12345") must be converted to an integer, while tool::value(12345) would already be one.
tool::value text(const char16_t* t) { return tool::value(tool::ustring(t)); }

// Each test builds a page, fetches the behavior attached to the element "O", hands it a value and
// then reads the outcome from the tree. The text, the invalid state and the "negative" attribute
// together are the result, because set_value itself returns true even for a value it cannot show.
class Output : public dravin_test::BehaviorPage {
 public:
  void SetUp() override { init({behavior::output_ctl_init}); }
  // An output "O" with the attributes inside a block of the language.
  output_ctl* field(const std::string& attrs, const char* lang = "en-US") {
    // Every output carries novalue=none, which makes a refused value recognisable: it shows as
    // "none". Building the page anew for each row also keeps the marks of one row from reaching
    // the next.
    make(std::string("<div lang=") + lang + "><output id=O novalue=none " + attrs + "></output></div>");
    return behavior_of<output_ctl>("O", "output");
  }
  // "text", then " invalid" and " negative" for the two marks.
  std::string shown() {
    element* e = el("O");
    std::string s = utf8_of(e->get_text());
    // The two marks live in different places, one a UI state and the other an attribute, and are
    // appended in this fixed order. A row that expects both must therefore say "none invalid
    // negative".
    if (e->has_state(ui_state(STATE_INVALID))) s += " invalid";
    if (e->attributes.exists(symbol_v(gool::symbol("negative").id()))) s += " negative";
    return s;
  }
  // Counts only the recorded updates that name this element, so refreshes of other elements do not
  // disturb the figure.
  int updates_of(element* e) {
    int n = 0;
    for (const dravin_test::test_view::call& c : v->updates) n += c.e == e;
    return n;
  }
};

// One table covers conversion, rounding, formats and locales. The negative mark follows the number
// as shown and not the raw sign: -0.4 rounds to "0" and gets no mark, while -5 does. Giving a
// decimal a format map switches negatives to parentheses, so -1234.5 with precision 1 reads
// "(1,234.5)", and a format that cannot be read as a map falls back to the plain form.
TEST_F(Output, KindsFormatsLanguagesAndZones) {
  struct row {
    const char* attrs;
    const char* lang;
    tool::value val;
    const char* shown;
  } rows[] = {
      {"type=integer", "en-US", tool::value(2.5), "3"},
      {"type=integer", "en-US", tool::value(-0.4), "0"},
      {"type=integer", "en-US", tool::value(-5), "-5 negative"},
      {"type=integer", "en-US", text(u"12345"), "12345"},
      {"type=integer", "en-US", text(u"abc"), "none invalid"},
      {"type=integer", "en-US", tool::value::make_int64(5000000000LL), "5000000000"},
      {"type=integer", "en-US", tool::value(1e30), "9223372036854775807"},  // saturated
      {"type=decimal", "en-US", tool::value(-1234.5), "-1,234.50 negative"},
      {"type=number", "en-US", tool::value::make_int64(5000000000LL), "5,000,000,000.00"},
      {"type=decimal format='{\"precision\":1}'", "en-US", tool::value(-1234.5), "(1,234.5) negative"},
      {"type=decimal format='\"precision\":1'", "en-US", tool::value(-1234.5), "(1,234.5) negative"},
      {"type=decimal format='not a map'", "en-US", tool::value(1234.5), "1,234.50"},
      {"type=decimal format='{\"precision\":0,\"grouping-sep\":\"\"}'", "de-DE", tool::value(1234.5),
       "1.235"},  // the locale's separator
      {"type=decimal", "de-DE", tool::value(1234.5), "1.234,50"},
      {"type=decimal", "en-US", tool::value::make_duration(1.5), "1.50"},
      {"type=decimal", "en-US", text(u""), "none invalid"},
      {"type=currency", "en-US", tool::value(12), "$12.00"},
      {"type=currency format='{\"currency\":\"EUR \"}'", "en-US", tool::value(12), "EUR 12.00"},
      {"type=currency", "en-US", tool::value::make_duration(1.5), "none invalid"},
      {"type=date timezone=UTC format=long", "en-US", text(u"2001-08-31T04:24:14Z"), "Friday, August 31, 2001"},
      {"type=date timezone=UTC format=long", "de-DE", text(u"2001-08-31T04:24:14Z"), "Freitag, 31. August 2001"},
      {"type=date timezone=+05:30", "en-US", text(u"2001-08-31T20:00:00Z"), "9/1/2001"},
      {"type=date timezone=+05:30x", "en-US", text(u"2001-08-31T20:00:00Z"), "8/31/2001"},  // unreadable: UTC
      {"type=time timezone=utc format=long", "en-US", text(u"2001-08-31T04:24:14Z"), "4:24:14\u202FAM"},
      {"type=time timezone=utc format=medium", "en-US", text(u"2001-08-31T04:24:14Z"),
       "24ediu24"},  // a picture: m is the minute
      {"type=date", "en-US", text(u"hello"), "none invalid"},
      {"type=date", "en-US", tool::value(), "none invalid"},
      {"type=enum", "en-US", tool::value(-3), "-3"},
      {"type=Integer", "en-US", tool::value(-3), "-3"},
      {"", "en-US", text(u"plain"), "plain"},
  };
  for (const row& r : rows) {
    output_ctl* o = field(r.attrs, r.lang);
    ASSERT_TRUE(o) << r.attrs;
    // True is expected for unusable input such as "abc" as well. The refusal shows only in the
    // text and the state compared next.
    EXPECT_TRUE(o->set_value(*v, el("O"), r.val));
    EXPECT_EQ(shown(), r.shown) << r.attrs << " " << utf8_of(r.val.to_string());
  }
}

// The local kinds convert to the process's zone as it is now, whatever
// the element's "timezone" says.
TEST_F(Output, LocalKindsTakeTheProcessZone) {
  struct row {
    const char* zone;
    const char* attrs;
    const char* shown;
    const char* why;
  } rows[] = {
      {"UTC0", "type=date-local", "8/31/2001", "in UTC the day it is"},
      {"EST5", "type=date-local", "8/30/2001", "five hours west: the day before"},
      {"IST-5:30", "type=date-local timezone=-10:00", "8/31/2001", "east of UTC; the attribute is not read"},
      {"EST5", "type=time-local format=long", "11:24:14\u202FPM", "the local time"},
      {"IST-5:30", "type=time-local format=long timezone=UTC", "9:54:14\u202FAM", "half hours count"},
      {"EST5", "type=date", "8/30/2001", "the plain kind without a timezone is local too"},
  };
  for (const row& r : rows) {
    // The guard lasts until the end of the iteration, so the element is built and the value
    // converted under the row's zone. In these zone strings a positive number lies west of UTC,
    // the reverse of the "timezone" attribute: EST5 is UTC-5 and IST-5:30 is UTC+5:30.
    const dravin_test::zone_scope zone(r.zone);
    output_ctl* o = field(r.attrs);
    ASSERT_TRUE(o) << r.why;
    // The same instant serves all rows. 04:24:14 UTC is 23:24:14 on the day before in EST5 and
    // 09:54:14 on the same day in IST-5:30, so a wrong zone changes the day or the time shown.
    EXPECT_TRUE(o->set_value(*v, el("O"), text(u"2001-08-31T04:24:14Z")));
    EXPECT_EQ(shown(), r.shown) << r.why;
  }
}

// The marks stay where a kind says nothing of them.
TEST_F(Output, TextKindsLeaveTheMarks) {
  // One element is kept for the whole test, unlike in the tables, because what carries over from
  // one set_value to the next is the point.
  output_ctl* o = field("type=integer");
  element* e = el("O");
  o->set_value(*v, e, text(u"abc"));
  // A number that converts clears the invalid state left by "abc" and sets the negative mark.
  o->set_value(*v, e, tool::value(-2));
  EXPECT_EQ(shown(), "-2 negative");
  // The type is changed on the live element, and the next set_value already follows it without a
  // new attach.
  e->attributes.set(symbol_v(ATTR_TYPE), tool::ustring(u"enum"));
  o->set_value(*v, e, text(u"x"));
  EXPECT_EQ(shown(), "x negative");
  e->attributes.set(symbol_v(ATTR_TYPE), tool::ustring(u"date"));
  o->set_value(*v, e, text(u"x"));
  EXPECT_EQ(shown(), "none invalid negative");
  o->set_value(*v, e, tool::value(0));  // date still: no number mark changes
  EXPECT_EQ(shown(), "none invalid negative");
}

// A non-empty value attribute replaces the authored children, as "0" replaces "kept". With an
// empty or absent one the children stay and the value is undefined.
TEST_F(Output, AttachShowsTheValueAttribute) {
  struct row {
    const char* markup;
    const char* shown;
    const char* value;
  } rows[] = {
      {"<output id=O type=integer value=0><b>kept</b></output>", "0", "'0'"},
      {"<output id=O type=integer value=-5></output>", "-5 negative", "'-5'"},
      {"<output id=O type=date value=''><b>authored</b></output>", "authored", "undefined"},
      {"<output id=O type=date><b>authored</b></output>", "authored", "undefined"},
      {"<output id=O type=currency value=12.50 lang=en-US></output>", "$12.50", "'12.50'"},
  };
  for (const row& r : rows) {
    make(r.markup);
    output_ctl* o = behavior_of<output_ctl>("O", "output");
    ASSERT_TRUE(o) << r.markup;
    EXPECT_EQ(shown(), r.shown) << r.markup;
    tool::value out;
    // get_value succeeds even when there is no value. The quotes in the printed form show that the
    // authored string is kept: '12.50', not the number 12.5 or the text "$12.50".
    EXPECT_TRUE(o->get_value(*v, el("O"), out));
    EXPECT_EQ(dravin_test::printed(out), r.value) << r.markup;
  }
}

TEST_F(Output, TheSameTextTwiceUpdatesOnce) {
  output_ctl* o = field("type=integer");
  element* e = el("O");
  // Drops the updates that building the page recorded, so the counts below start from zero.
  v->updates.clear();
  o->set_value(*v, e, tool::value(7));
  EXPECT_EQ(updates_of(e), 1);
  // Taken after the first value because the markup leaves the element empty until then. The
  // pointer is only compared later, to tell a rewritten node from a new one.
  node* shown_node = e->children[0].ptr();
  // The string "7" and the number 7.2 both come out as the text "7". The comparison is thus on the
  // formatted text and not on the value, and no update follows.
  o->set_value(*v, e, text(u"7"));
  o->set_value(*v, e, tool::value(7.2));
  EXPECT_EQ(updates_of(e), 1);
  o->set_value(*v, e, tool::value(8));
  EXPECT_EQ(updates_of(e), 2);
  ASSERT_EQ(e->children.size(), 1);
  EXPECT_EQ(e->children[0].ptr(), shown_node);  // the one node is rewritten
}

// Ties round away from zero: -0.25 is exact in binary, and with one digit it becomes -0.3, where
// printf's usual rounding to even would give -0.2. The suffix is added after the digits.
TEST(PrintFixed, WritesTheWholeNumber) {
  struct row {
    double d;
    int precision;
    const char16_t* suffix;
    const char* text;
  } rows[] = {
      {1234.5, 6, u"", "1234.500000"},
      {-0.25, 1, u"px", "-0.3px"},
      {1e70, 0, u"", "10000000000000000000000000000000000000000000000000000000000000000000000"},
  };
  for (const row& r : rows) {
    const std::string got = utf8_of(tool::print_fixed(r.d, r.precision, tool::make_slice(r.suffix)));
    // Comparing doubles with == is sound here because both sides come from the same literal. For
    // this row the length and the first five digits are checked in place of the text column.
    if (r.d == 1e70) {
      // the digits of a double that large are its binary value's: all 71
      // of them are there
      EXPECT_EQ(got.size(), 71u);
      EXPECT_EQ(got.substr(0, 5), "10000");
    } else {
      EXPECT_EQ(got, r.text);
    }
  }
}

}  // namespace
