// Values and keyword lists read as items of the named enumerations.
#include "engine/html/view/html_enum_from_value.h"

#include <gtest/gtest.h>

namespace {

// Checks how style values and keyword lists turn into enumeration numbers, using tables of inputs.
// Each result passes through shown, which folds an undefined, inherited or plain output into one
// int that a table row can name. The first test reads single values, the second ORs the words of a
// list into flags. Both check the return value along with the output, because a failed read must
// leave the output as it was.
constexpr int UNCHANGED = -100;  // the output kept what it held before
constexpr int INHERIT = -2;

// The null values styles give for the keywords.
tool::value marker(uint32_t units) { return tool::value::make_raw(tool::value::t_null, units, 0); }

// Undefined is tested first, so val is read just for an output that holds a number.
int shown(const tool::int_v& v) { return !v.is_defined() ? -1 : v.is_inherit() ? INHERIT : v.val(); }

TEST(EnumFromValue, NamesEnumerationsAndIntegers) {
  // The first definition has an item for none and the second has not, so the same none marker
  // gives 0 for one and is refused by the other.
  const html::enum_def& type = html::enum_def_of<html::animation_type>();
  const html::enum_def& axis = html::enum_def_of<html::animation_axis>();
  const html::enum_def& heading = html::enum_def_of<html::animation_heading>();
  const struct {
    tool::value v;
    const html::enum_def* def;
    int want;  // UNCHANGED: false and the output as it was
    const char* why;
  } rows[] = {
      {tool::value(tool::ustring(u"slide")), &type, 3, "a name"},
      {tool::value(tool::ustring(u"SLIDE")), &type, 3, "a name in capitals"},
      {tool::value(tool::ustring(u"ROLL")), &type, 4, "ignoring case"},
      {tool::value(tool::ustring(u"inherit")), &type, INHERIT, "inherit"},
      {tool::value(tool::ustring(u"Inherit")), &axis, INHERIT, "inherit in any case, any table"},
      {tool::value(tool::ustring(u"Inherit")), &heading, INHERIT, "inherit for the third table"},
      {tool::value(tool::ustring(u"sideways")), &type, UNCHANGED, "a name no item has"},
      {tool::value::make_enum(type, 2), &type, 2, "an item of the definition"},
      {tool::value::make_enum(axis, 1), &type, UNCHANGED, "an item of another definition"},
      {tool::value(7), &axis, 7, "an integer as it is"},
      {tool::value(9), &type, 9, "an integer without a range check"},
      {tool::value(1.5), &axis, UNCHANGED, "a float"},
      {tool::value(), &axis, UNCHANGED, "undefined"},
      {marker(tool::value::null_inherit), &axis, INHERIT, "the inherit marker"},
      {marker(0xAFEE), &type, 0, "the none marker where the table has none"},
      {marker(0xAFEE), &axis, UNCHANGED, "the none marker where it has not"},
      {marker(0xAFEF), &type, UNCHANGED, "the auto marker: no table has auto"},
  };
  for (const auto& r : rows) {
    // No row expects 55, so finding it afterwards means the output was not written.
    tool::int_v out(55);
    const bool ok = html::enum_from_value(out, r.v, *r.def);
    EXPECT_EQ(ok, r.want != UNCHANGED) << r.why;
    EXPECT_EQ(shown(out), r.want == UNCHANGED ? 55 : r.want) << r.why;
  }
}

TEST(EnumFromValue, KeywordListsAsFlags) {
  // The sums share a bit: 18 is 2 | 16 for dark with ultra, and 3 is 1 | 2 for light with dark.
  const html::enum_def& blur = html::enum_def_of<html::blur_behind>();
  const html::enum_def& corners = html::enum_def_of<html::window_corners>();
  // Equal to what shown gives for an undefined output, so the same constant serves as a starting
  // state and as a result.
  constexpr int UNDEFINED = -1;
  const struct {
    const char16_t* text;
    const html::enum_def* def;
    int before;  // UNDEFINED: the output starts undefined
    bool ok;
    int want;  // as shown(); the inherit word ORed in shows as its number
    const char* why;
  } rows[] = {
      {u"DARK ultra", &blur, UNDEFINED, true, 18, "two flags ORed, any case"},
      {u"dark none", &blur, UNDEFINED, true, 0, "a zero item resets"},
      {u"dark source-auto", &blur, UNDEFINED, true, 0, "source-auto is zero too"},
      {u"light  dark", &blur, UNDEFINED, true, 3, "two spaces: an empty word names nothing"},
      {u"frosted", &blur, UNDEFINED, false, UNDEFINED, "no known word leaves it undefined"},
      {u"", &blur, 4, false, 4, "an empty text leaves it"},
      {u"round-small", &corners, UNDEFINED, true, 2, "from undefined"},
      {u"round-small", &corners, 1, true, 3, "ORed over what it held"},
      {u"not-round round", &corners, UNDEFINED, true, 3, "two corners"},
  };
  for (const auto& r : rows) {
    tool::int_v out;
    // A new output is undefined; it gets a number just for rows that test ORing over an earlier
    // value.
    if (r.before != UNDEFINED) out = r.before;
    EXPECT_EQ(html::enum_flags_from_list(out, tool::ustring(r.text).chars(), *r.def), r.ok) << r.why;
    EXPECT_EQ(shown(out), r.want) << r.why;
  }
  // "inherit" ORs the inherit word into the output.
  tool::int_v out;
  EXPECT_TRUE(html::enum_flags_from_list(out, tool::make_slice(u"inherit"), blur));
  ASSERT_TRUE(out.is_defined());
  // The raw word is compared here, as shown would fold it into its inherit number.
  EXPECT_EQ(uint32_t(out._v), 0x80000001u);
  out = 2;
  EXPECT_TRUE(html::enum_flags_from_list(out, tool::make_slice(u"inherit"), blur));
  // 2 | 0x80000001 is 0x80000003: the flag already held survives next to the inherit word.
  EXPECT_EQ(uint32_t(out._v), 0x80000003u);
}

}  // namespace
