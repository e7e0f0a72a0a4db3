/*
 * Checks scalar wrappers that hold their undefined and inherit states as reserved numbers within
 * the value itself, then the keyword and flag readers built on them. A value starts undefined, and
 * assignment, parsing or merging defines it. Flag words go through the same rule as merge: nonzero
 * bits accumulate and a zero value clears them. The keyword tests take their names and numbers
 * from the enum definitions of two html types.
 */
#include "engine/tool/tl_tvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using tool::slice;

namespace {
slice<char16_t> sl(const char16_t* s) { return tool::make_slice(s); }
std::u16string text(slice<char16_t> s) { return std::u16string(s.start, s.length); }
}  // namespace

// The two forms of val() treat inherit differently. val() turns both reserved numbers into 0, but
// val(7) replaces just the undefined one and returns the raw inherit number, so a caller passing a
// default must test is_inherit() itself.
TEST(TValue, IntScalarStates) {
  tool::int_v v;
  EXPECT_FALSE(v.is_defined());
  EXPECT_TRUE(v.is_undefined());
  EXPECT_EQ(v.val(), 0);
  EXPECT_EQ(v.val(7), 7);
  v = int(0x80000001u);
  EXPECT_TRUE(v.is_defined());
  EXPECT_TRUE(v.is_inherit());
  EXPECT_EQ(v.val(), 0);
  EXPECT_EQ(v.val(7), int(0x80000001u));
  v = 5;
  EXPECT_EQ(v.val(), 5);
  EXPECT_FALSE(v.is_inherit());
  EXPECT_EQ(tool::int_v::null_value(), int(0x80000000u));
  EXPECT_EQ(tool::int_v::inherit_value(), int(0x80000001u));
  static_assert(sizeof(tool::int_v) == 4);
}

// The reserved numbers and the fallback depend on the instance: uint255_v falls back to 255 and
// byte_v to 0, and for float_v infinity means undefined. Zero is an ordinary defined value, so
// val(1.5f) still gives 0.
TEST(TValue, OtherInstances) {
  EXPECT_EQ(tool::uint_v(0xFFFFFFFEu).val(), 0u);
  EXPECT_TRUE(tool::uint_v(0xFFFFFFFEu).is_defined());
  EXPECT_EQ(tool::uint255_v(0xFFFFFFFFu).val(), 255u);
  EXPECT_EQ(tool::uint255_v(0xFFFFFFFEu).val(), 255u);
  EXPECT_EQ(tool::uint255_v(3).val(), 3u);
  EXPECT_FALSE(tool::byte_v().is_defined());
  EXPECT_EQ(tool::byte_v(255).val(), 0u);
  EXPECT_EQ(tool::byte_v(0xFFFFFFFFu).val(), 0u);
  EXPECT_EQ(tool::byte_v(12).val(), 12u);
  tool::float_v f;
  EXPECT_TRUE(f.is_undefined());
  EXPECT_EQ(f.val(), 0.0f);
  f = INFINITY;
  EXPECT_FALSE(f.is_defined());
  f = 0.0f;
  EXPECT_TRUE(f.is_defined());
  EXPECT_EQ(f.val(1.5f), 0.0f);
  EXPECT_FALSE(tool::marker_v().is_defined());
  EXPECT_EQ(tool::marker_v(-32768).val(9), 9);
  EXPECT_EQ(tool::marker_max_v(0x7FFFFFFF).val(), 0);
}

// An undefined argument changes nothing. 2 and 16 share no bit and combine to 18, but merging 0
// resets the value instead of leaving 18, and the result stays defined.
TEST(TValue, Merge) {
  tool::int_v v;
  v.merge(tool::int_v());
  EXPECT_TRUE(v.is_undefined());
  v.merge(tool::int_v(2));
  EXPECT_EQ(v.val(), 2);
  v.merge(tool::int_v(16));
  EXPECT_EQ(v.val(), 18);
  v.merge(tool::int_v(0));
  EXPECT_EQ(v.val(), 0);
  EXPECT_TRUE(v.is_defined());
}

TEST(TValue, EnumeratedKeywords) {
  const html::enum_def& blur = html::enum_def_of<html::blur_behind>();
  const html::enum_def& corners = html::enum_def_of<html::window_corners>();
  tool::int_v v;
  EXPECT_EQ(text(tool::to_name(v, corners.items)), u"");
  EXPECT_TRUE(tool::parse(sl(u"INHERIT"), corners, v));
  EXPECT_TRUE(v.is_inherit());
  EXPECT_EQ(text(tool::to_name(v, corners.items)), u"inherit");
  EXPECT_TRUE(tool::parse(sl(u"Round-Small"), corners, v));
  EXPECT_EQ(v.val(), 2);
  EXPECT_EQ(text(tool::to_name(v, corners.items)), u"round-small");
  // A failed parse leaves the earlier value 2 in place, and a mere beginning of a keyword,
  // "round-smal", is no match.
  EXPECT_FALSE(tool::parse(sl(u"square"), corners, v));
  EXPECT_EQ(v.val(), 2);
  EXPECT_FALSE(tool::parse(sl(u"round-smal"), corners, v));
  v = 9;
  EXPECT_EQ(text(tool::to_name(v, corners.items)), u"{unknown}");
  // The first item with the value names it.
  v = 0;
  EXPECT_EQ(text(tool::to_name(v, blur.items)), u"none");

  // One known word is enough for success, and the result is merged into what is there: "light"
  // adds 1 to 18 and gives 19 despite "bogus". With no known word the value is left undefined.
  tool::int_v flags;
  EXPECT_TRUE(tool::parse_flags(sl(u"dark ultra"), blur, flags));
  EXPECT_EQ(flags.val(), 18);
  EXPECT_TRUE(tool::parse_flags(sl(u"light  bogus"), blur, flags));
  EXPECT_EQ(flags.val(), 19);
  EXPECT_TRUE(tool::parse_flags(sl(u"none"), blur, flags));
  EXPECT_EQ(flags.val(), 0);
  tool::int_v none;
  EXPECT_FALSE(tool::parse_flags(sl(u"bogus other"), blur, none));
  EXPECT_TRUE(none.is_undefined());
  EXPECT_FALSE(tool::parse_flags(sl(u""), blur, none));
}

// A flag list read from an attribute's text starts undefined: only a known
// name defines it.
TEST(TValue, FlagListsFromText) {
  EXPECT_EQ(html::flags_from_text<html::blur_behind>(sl(u"dark source-desktop"))._v, 514);
  EXPECT_EQ(html::flags_from_text<html::blur_behind>(sl(u"light none"))._v, 0);
  EXPECT_EQ(html::flags_from_text<html::blur_behind>(sl(u"ULTRA light"))._v, 17);
  EXPECT_EQ(html::flags_from_text<html::blur_behind>(sl(u"dark bogus"))._v, 2);  // the known part stays
  EXPECT_TRUE(html::flags_from_text<html::blur_behind>(sl(u"foo bar")).is_undefined());
  EXPECT_TRUE(html::flags_from_text<html::blur_behind>(sl(u"")).is_undefined());
  EXPECT_EQ(html::flags_from_text<html::window_corners>(sl(u"round"))._v, 3);
  EXPECT_EQ(html::flags_from_text<html::window_corners>(sl(u"round default"))._v, 0);
}
