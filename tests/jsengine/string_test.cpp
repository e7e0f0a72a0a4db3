// Strings: UTF-8 in and out, conversions of values, quoting, the string
// buffer, comparison, substrings, concatenation and the URI helpers.
#include <cmath>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;
using jstest::take_error;
using jstest::units;
using jstest::utf8;

using Strings = js_fixture;

// Each row is decoded with an explicit byte length and checked twice, for its 16-bit units and for
// the width it is stored in. Malformed input is not refused: the bad bytes become U+FFFD and
// decoding goes on.
TEST_F(Strings, Utf8IsDecodedAsThePartsSay) {
  struct {
    // Some literals are split because a hex escape takes every hex digit after it: "\xffA" would
    // be read as one oversized escape, not as the byte 0xFF followed by an A.
    std::string bytes;
    std::u16string expected;
    // True when some unit is above 0xFF. U+FFFD is, so every row with a replacement character is
    // wide even though the rest of its text is ASCII.
    bool wide;
  } cases[] = {
      {"plain ascii", u"plain ascii", false},
      {"\xc3\xa9", u"\u00e9", false},  // stays 8-bit: every character below 256
      {"caf\xc3\xa9!", u"caf\u00e9!", false},
      {"\xf0\x9f\x98\x80", u"\xd83d\xde00", true},
      {"\xe2\x82\xac", u"\u20ac", true},
      {"\xed\xa0\x80", std::u16string(1, char16_t(0xD800)), true},  // a surrogate stays one unit
      {"\xff"
       "A",
       u"\ufffdA", true},
      {"\x80"
       "AB",
       u"\ufffdB", true},  // the byte after a stray continuation is skipped too
      {"\xc0\x80"
       "Z",
       u"\ufffdZ", true},  // overlong zero
      {"\xf4\x90\x80\x80"
       "Z",
       u"\ufffdZ", true},  // beyond U+10FFFF
      {"\xf8\x88\x80\x80\x80"
       "Z",
       u"\ufffdZ", true},             // a five-byte form
      {"\xe2\x82", u"\ufffd", true},  // cut short
      {"", u"", false},
  };
  for (const auto& c : cases) {
    JSValue v = JS_NewStringLen(ctx, c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(JS_IsString(v));
    EXPECT_EQ(units(v), c.expected) << c.bytes;
    // The empty row has no character that could decide a width; what an empty text gives is
    // checked after the loop by identity.
    if (!c.expected.empty()) {
      EXPECT_EQ(JS_VALUE_GET_STRING(v)->is_wide_char, c.wide ? 1u : 0u) << c.bytes;
    }
    JS_FreeValue(ctx, v);
  }
  JSValue empty = JS_NewString(ctx, "");
  EXPECT_TRUE(JS_IsEmptyString(empty));
  // Pointers are compared here, not text: an empty string must be the block the runtime already
  // holds for its empty atom, not a new one.
  EXPECT_EQ(JS_VALUE_GET_STRING(empty), ctx->rt->atom_array[JS_ATOM_empty_string]);
  JS_FreeValue(ctx, empty);
}

TEST_F(Strings, TextIsEncodedToUtf8) {
  JSValue ascii = JS_NewString(ctx, "abc");
  // The odd starting value makes a length that was never written show up.
  size_t len = 99;
  const char* s = JS_ToCStringLen(ctx, &len, ascii);
  // ASCII has the same bytes in UTF-8, so the C string can point straight into the JS string. That
  // is why the call has to take a reference, and why each result must go back through
  // JS_FreeCString.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(s), js_str8(JS_VALUE_GET_STRING(ascii)));  // no copy
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(JS_VALUE_GET_STRING(ascii)->header.ref_count, 2);  // held until freed
  JS_FreeCString(ctx, s);
  EXPECT_EQ(JS_VALUE_GET_STRING(ascii)->header.ref_count, 1);
  JS_FreeValue(ctx, ascii);

  const struct {
    std::u16string units;
    // When set, a surrogate pair is written as two three-byte sequences instead of one of four
    // bytes: 0xD83D gives ED A0 BD and 0xDE00 gives ED B8 80. A lone surrogate takes three bytes
    // in the rows without it.
    bool cesu8;
    std::string expected;
  } cases[] = {
      {u"\xd83d\xde00", false, "\xf0\x9f\x98\x80"},
      {u"\xd83d\xde00", true, "\xed\xa0\xbd\xed\xb8\x80"},
      {std::u16string(1, char16_t(0xDC00)), false, "\xed\xb0\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", false, "\xed\xa0\x80x"},
      {u"\u00e9\u20ac", false, "\xc3\xa9\xe2\x82\xac"},
  };
  for (const auto& c : cases) {
    JSValue v = js_new_string16_len(ctx, c.units.data(), static_cast<int>(c.units.size()));
    const char* out = JS_ToCStringLen2(ctx, &len, v, c.cesu8);
    EXPECT_EQ(std::string(out, len), c.expected);
    // The terminator lies just past the counted bytes, so len leaves it out.
    EXPECT_EQ(out[len], '\0');
    JS_FreeCString(ctx, out);
    JS_FreeValue(ctx, v);
  }
  // an 8-bit text with characters above 127
  JSValue latin = JS_NewString(ctx, "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(utf8(ctx, latin), "\xc3\xa9t\xc3\xa9");
  JS_FreeValue(ctx, latin);
  // other values are converted first
  EXPECT_EQ(utf8(ctx, JS_NewInt32(ctx, -42)), "-42");
  EXPECT_EQ(utf8(ctx, JS_TRUE), "true");
  // A failed conversion returns null, so callers may hand null back without testing for it first.
  JS_FreeCString(ctx, nullptr);
}

// 8-bit texts are counted and copied eight characters at a time: every
// length around the word's size with characters above 0x7F at each place,
// in runs and alone, at the word's edges and in its tail, gives what one
// character at a time gives, also for a text whose characters are in a store.
TEST_F(Strings, EightBitTextIsEncodedAsEachCharacterSays) {
  // The plain reference encoder that the word-wise one is measured against. A character from 0x80
  // to 0xFF always takes two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  auto expected = [](const std::string& latin1) {
    std::string r;
    // The loop variable is unsigned on purpose: where char is signed, 0xE9 would be negative, pass
    // the test below and be copied as a single byte.
    for (unsigned char c : latin1) {
      if (c < 0x80) {
        r += static_cast<char>(c);
      } else {
        r += static_cast<char>(0xc0 | (c >> 6));
        r += static_cast<char>(0x80 | (c & 0x3f));
      }
    }
    return r;
  };
  std::vector<std::string> texts;
  // Lengths 0 to 34 cover no word at all, up to four full words of eight, and every tail from zero
  // to seven characters.
  for (size_t n = 0; n <= 34; n++) {
    std::string plain;
    for (size_t i = 0; i < n; i++) plain += static_cast<char>('a' + i % 26);
    texts.push_back(plain);
    for (size_t at = 0; at < n; at++) {
      std::string one = plain;
      // Alternates the two ends of the two-byte range: 0xFF at even places (C3 BF) and 0x80 at odd
      // ones (C2 80).
      one[at] = static_cast<char>(at % 2 ? 0x80 : 0xff);
      texts.push_back(one);
    }
    std::string every_third = plain, all_high = plain;
    for (size_t i = 0; i < n; i++) {
      if (i % 3 == 2) every_third[i] = static_cast<char>(0xe9);
      // Every character doubles here, so 34 characters need 68 bytes, the worst case for the size
      // count. The values run from 0x80 to at most 0xA1.
      all_high[i] = static_cast<char>(0x80 + i);
    }
    texts.push_back(every_third);
    texts.push_back(all_high);
  }
  // Neighbours on both sides of the one-byte limit, alternating across a word's edge: five single
  // bytes and four pairs make 13 bytes.
  texts.push_back(std::string("\x7f\x80\x7f\x80\x7f\x80\x7f\x80\x7f", 9));
  for (const std::string& t : texts) {
    // This constructor takes one byte per character, unlike JS_NewString, which decodes UTF-8; the
    // high bytes arrive as characters and the string stays 8-bit.
    JSValue v = js_new_string8_len(ctx, t.data(), static_cast<int>(t.size()));
    ASSERT_TRUE(JS_IsString(v));
    ASSERT_EQ(JS_VALUE_GET_STRING(v)->is_wide_char, 0u);
    size_t len = 0;
    const char* out = JS_ToCStringLen(ctx, &len, v);
    ASSERT_NE(out, nullptr);
    // On failure the number of characters is printed, since the texts themselves are hard to read.
    EXPECT_EQ(std::string(out, len), expected(t)) << units(v).size();
    EXPECT_EQ(out[len], '\0');
    JS_FreeCString(ctx, out);
    JS_FreeValue(ctx, v);
  }

  // a store's characters, above 0x80 among them, are copied as well
  std::string text(300, 'a');
  JSValue grown = js_new_string8_len(ctx, text.data(), static_cast<int>(text.size()));
  // Joined from pieces because "\xe9cd" in one literal would be read as a single hex escape.
  const std::string part = std::string("b") + '\xe9' + "cd";
  for (int i = 0; i < 100; i++) {
    // JS_ConcatStrings takes over both operands, so the old value of grown and the new part are
    // not freed here; only the last result is.
    grown = JS_ConcatStrings(ctx, grown, js_new_string8_len(ctx, part.data(), static_cast<int>(part.size())));
    text += part;
  }
  // Without this check the test could pass on an ordinary inline string and never reach the store.
  // By now the text has 300 + 100 * 4 = 700 characters, which encode to 800 bytes.
  ASSERT_TRUE(JS_VALUE_GET_STRING(grown)->out_of_line);
  size_t len = 0;
  const char* out = JS_ToCStringLen(ctx, &len, grown);
  EXPECT_EQ(std::string(out, len), expected(text));
  EXPECT_EQ(out[len], '\0');
  JS_FreeCString(ctx, out);
  JS_FreeValue(ctx, grown);
}

TEST_F(Strings, FailedConversionsGiveNullAndLengthZero) {
  JSValue sym = JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL);
  // Starts nonzero so that the zero expected below has to be written by the failing call. A caller
  // that looks only at the length then sees an empty text, not a stale count.
  size_t len = 5;
  EXPECT_EQ(JS_ToCStringLen(ctx, &len, sym), nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert symbol to string");
  JS_FreeValue(ctx, sym);
}

TEST_F(Strings, ValuesToStrings) {
  // The number rows sit on the edges of the plain notation: 1e20 is written out in full and 1e21
  // gets an exponent, while 0.000001 stays plain and 1e-7 does not. Negative zero loses its sign.
  // The last row is an internal tag that scripts never see, and it still yields a text.
  const struct {
    JSValue v;
    const char* text;
  } cases[] = {
      {JS_NewInt32(ctx, INT32_MIN), "-2147483648"},
      {__JS_NewFloat64(ctx, -0.0), "0"},
      {__JS_NewFloat64(ctx, 0.1), "0.1"},
      {__JS_NewFloat64(ctx, 1e21), "1e+21"},
      {__JS_NewFloat64(ctx, 1e20), "100000000000000000000"},
      {__JS_NewFloat64(ctx, 1e-7), "1e-7"},
      {__JS_NewFloat64(ctx, 0.000001), "0.000001"},
      {__JS_NewFloat64(ctx, 123.456), "123.456"},
      {__JS_NewFloat64(ctx, 9007199254740992.0), "9007199254740992"},
      {__JS_NewFloat64(ctx, 5e-324), "5e-324"},
      {__JS_NewFloat64(ctx, -1.5e300), "-1.5e+300"},
      {JS_NAN, "NaN"},
      {JS_NewFloat64(ctx, -INFINITY), "-Infinity"},
      {JS_FALSE, "false"},
      {JS_NULL, "null"},
      {JS_UNDEFINED, "undefined"},
      {JS_MKVAL(JS_TAG_CATCH_OFFSET, 0), "[unsupported type]"},
  };
  for (const auto& c : cases) {
    // No row holds a reference-counted value, so only the result has to be freed.
    JSValue s = JS_ToString(ctx, c.v);
    EXPECT_EQ(utf8(ctx, s), c.text);
    JS_FreeValue(ctx, s);
  }
  // An exception passes through as it is, so conversions can be chained and checked once at the
  // end.
  EXPECT_EQ(JS_ToString(ctx, JS_EXCEPTION), JS_EXCEPTION);

  JSValue sym = JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL);
  EXPECT_TRUE(JS_IsException(JS_ToString(ctx, sym)));
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert symbol to string");
  // As a property key a symbol is legal and comes back as itself, but with a reference of its own;
  // hence the two frees below for one symbol.
  JSValue key = JS_ToPropertyKey(ctx, sym);
  EXPECT_EQ(key, sym);
  JS_FreeValue(ctx, key);
  JS_FreeValue(ctx, sym);

  // an object has no conversion method it could call
  JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
  EXPECT_TRUE(JS_IsException(JS_ToString(ctx, obj)));
  EXPECT_EQ(take_error(ctx), "TypeError: toPrimitive");
  JS_FreeValue(ctx, obj);
}

TEST_F(Strings, Numbers) {
  const struct {
    double d;
    // The meaning of n_digits depends on the format: digits after the point for FRAC, significant
    // digits for FIXED. So 123.456 with 4 gives "123.5", while 2 digits cannot reach the units
    // place and force "1.2e+2". 1.005 gives "1.00" because the nearest double lies just below it.
    int radix, n_digits, flags;
    const char* text;
  } cases[] = {
      {255, 16, 0, JS_DTOA_VAR_FORMAT, "ff"},
      {-5, 2, 0, JS_DTOA_VAR_FORMAT, "-101"},
      {0.5, 16, 0, JS_DTOA_VAR_FORMAT, "0.8"},  // the fraction in the radix
      {1.005, 10, 2, JS_DTOA_FRAC_FORMAT, "1.00"},
      {-0.0, 10, 2, JS_DTOA_FRAC_FORMAT, "0.00"},
      {123.456, 10, 4, JS_DTOA_FIXED_FORMAT, "123.5"},
      {123.456, 10, 2, JS_DTOA_FIXED_FORMAT, "1.2e+2"},
      {0.00001234, 10, 2, JS_DTOA_FIXED_FORMAT, "0.000012"},
      {123.456, 10, 3, JS_DTOA_FIXED_FORMAT | JS_DTOA_FORCE_EXP, "1.23e+2"},
      {0.5, 10, 0, JS_DTOA_FORCE_EXP, "5e-1"},
  };
  for (const auto& c : cases) {
    char buf[JS_DTOA_RADIX_BUF_SIZE];
    js_dtoa1(buf, c.d, c.radix, c.n_digits, c.flags);
    EXPECT_STREQ(buf, c.text) << c.d;
  }
}

TEST_F(Strings, Quoting) {
  JSValue s = js_new_string16_len(ctx, u"a\t\x01\"\\\xd83d\xde00\xdc00", 8);
  JSValue q = JS_ToQuotedString(ctx, s);
  EXPECT_EQ(utf8(ctx, q), "\"a\\t\\u0001\\\"\\\\\xf0\x9f\x98\x80\\udc00\"");
  JS_FreeValue(ctx, q);
  JS_FreeValue(ctx, s);
  // Null is refused rather than quoted as "null", whereas the number below is converted to a
  // string first.
  EXPECT_TRUE(JS_IsException(JS_ToQuotedString(ctx, JS_NULL)));
  EXPECT_EQ(take_error(ctx), "TypeError: null or undefined are forbidden");
  JSValue n = JS_ToQuotedString(ctx, JS_NewInt32(ctx, 12));
  EXPECT_EQ(utf8(ctx, n), "\"12\"");
  JS_FreeValue(ctx, n);
}

TEST_F(Strings, BufferWidensLazily) {
  StringBuffer b;
  // Room for four characters is asked for and ten are written, so the buffer has to grow while it
  // is still 8-bit.
  string_buffer_init(ctx, &b, 4);
  for (int i = 0; i < 10; i++) string_buffer_putc8(&b, 'a' + i);
  EXPECT_EQ(b.is_wide_char, 0);
  // 0x100 is the first value that does not fit a byte. The ten characters already written have to
  // be widened along with the buffer, which the comparison of the whole text below proves.
  string_buffer_putc16(&b, 0x100);
  EXPECT_EQ(b.is_wide_char, 1);
  JSValue s = string_buffer_end(&b);
  EXPECT_EQ(units(s), u"abcdefghij\u0100");
  EXPECT_EQ(JS_VALUE_GET_STRING(s)->is_wide_char, 1u);
  JS_FreeValue(ctx, s);

  string_buffer_init(ctx, &b, 0);
  JSValue e = string_buffer_end(&b);
  // Ending an unused buffer gives the runtime's shared empty string.
  EXPECT_EQ(JS_VALUE_GET_STRING(e), ctx->rt->atom_array[JS_ATOM_empty_string]);
  JS_FreeValue(ctx, e);

  string_buffer_init(ctx, &b, 2);
  // Takes a code point, not a unit, so this one call adds the two units D83D DE00 and makes the
  // buffer wide from the start; the 8-bit writes that follow must widen what they add.
  string_buffer_putc(&b, 0x1F600);
  const char16_t latin[] = u"\u00e9\u00ff";
  string_buffer_write16(&b, latin, 2);
  string_buffer_puts8(&b, "xy");
  string_buffer_fill(&b, '-', 3);
  JSValue part = JS_NewString(ctx, "0123456789");
  // The range is from the first index up to but not including the second: 2 to 5 adds "234", and 5
  // to 5 on the next line adds nothing.
  string_buffer_concat(&b, JS_VALUE_GET_STRING(part), 2, 5);
  string_buffer_concat(&b, JS_VALUE_GET_STRING(part), 5, 5);
  string_buffer_concat_value(&b, JS_NewInt32(ctx, 7));
  // This variant releases the value it appends, so part must not be freed or used afterwards.
  string_buffer_concat_value_free(&b, part);
  JSValue all = string_buffer_end(&b);
  EXPECT_EQ(units(all), u"\xd83d\xde00\u00e9\u00ffxy---23470123456789");
  JS_FreeValue(ctx, all);

  // units that all fit in a byte keep the buffer 8-bit
  string_buffer_init(ctx, &b, 1);
  string_buffer_write16(&b, latin, 2);
  EXPECT_EQ(b.is_wide_char, 0);
  JSValue narrow = string_buffer_end(&b);
  EXPECT_EQ(JS_VALUE_GET_STRING(narrow)->is_wide_char, 0u);
  JS_FreeValue(ctx, narrow);
}

// Once a write fails, the buffer stays failed: later writes return -1 and the end gives an
// exception. Callers may therefore run a series of writes and check only the result of
// string_buffer_end.
TEST_F(Strings, BufferErrorsAreSticky) {
  StringBuffer b;
  string_buffer_init(ctx, &b, 4);
  string_buffer_puts8(&b, "ab");
  // Two characters are already in the buffer, so adding the maximum length passes the limit by
  // two.
  EXPECT_EQ(string_buffer_fill(&b, 'x', JS_STRING_LEN_MAX), -1);
  EXPECT_EQ(b.error_status, -1);
  EXPECT_EQ(string_buffer_putc8(&b, 'c'), -1);
  // The value is given up even though nothing is appended, so the caller has the same duty on
  // success and on failure.
  EXPECT_EQ(string_buffer_concat_value_free(&b, JS_NewString(ctx, "released")), -1);
  EXPECT_TRUE(JS_IsException(string_buffer_end(&b)));
  EXPECT_EQ(take_error(ctx), "InternalError: string too long");

  string_buffer_init(ctx, &b, 4);
  string_buffer_puts8(&b, "abandoned");
  string_buffer_free(&b);  // a buffer given up without ending it
}

// Order is decided by the units, not by how they are stored: an 8-bit "ab" equals a 16-bit one,
// and a text that is a prefix of another comes first.
TEST_F(Strings, ComparisonAcrossWidths) {
  JSValue ab = JS_NewString(ctx, "ab");
  JSValue abc = JS_NewString(ctx, "abc");
  JSValue ab16 = js_new_string16_len(ctx, u"ab", 2);
  JSValue ac16 = js_new_string16_len(ctx, u"ac", 2);
  auto str = [](JSValue v) { return JS_VALUE_GET_STRING(v); };
  EXPECT_EQ(js_string_compare(ctx, str(ab), str(abc)), -1);
  EXPECT_EQ(js_string_compare(ctx, str(abc), str(ab)), 1);
  EXPECT_EQ(js_string_compare(ctx, str(ab), str(ab16)), 0);
  EXPECT_LT(js_string_compare(ctx, str(ab), str(ac16)), 0);
  EXPECT_GT(js_string_compare(ctx, str(ac16), str(ab)), 0);
  // The helper below the string comparison, called directly with a 16-bit left side and an 8-bit
  // right side; the two differ only in the second character.
  EXPECT_EQ(memcmp16_8(u"ab", reinterpret_cast<const uint8_t*>("ac"), 2), -1);
  for (JSValue v : {ab, abc, ab16, ac16}) JS_FreeValue(ctx, v);
}

TEST_F(Strings, SubstringsAndCharacters) {
  JSValue w = js_new_string16_len(ctx, u"x\u00e9y\u20acz", 5);
  JSString* p = JS_VALUE_GET_STRING(w);
  // The source is wide because of U+20AC at index 3. A slice is stored by its own characters, so 0
  // to 3 narrows to 8 bits while 2 to 5 still contains that character and stays wide.
  JSValue narrow = js_sub_string(ctx, p, 0, 3);
  EXPECT_EQ(JS_VALUE_GET_STRING(narrow)->is_wide_char, 0u);  // every character fits
  EXPECT_EQ(units(narrow), u"x\u00e9y");
  JSValue wide = js_sub_string(ctx, p, 2, 5);
  EXPECT_EQ(JS_VALUE_GET_STRING(wide)->is_wide_char, 1u);
  JSValue whole = js_sub_string(ctx, p, 0, 5);
  // A slice over the full range is the same string with one more reference, not a copy, so whole
  // and w are each freed.
  EXPECT_EQ(whole, w);
  JSValue none = js_sub_string(ctx, p, 3, 3);
  EXPECT_TRUE(JS_IsEmptyString(none));
  for (JSValue v : {narrow, wide, whole, none}) JS_FreeValue(ctx, v);

  EXPECT_EQ(string_indexof_char(p, 0x20ac, 0), 3);
  // The start index itself is searched: 'z' at 4 is found from 4, but 'x' at 0 is not found from
  // 1.
  EXPECT_EQ(string_indexof_char(p, 'z', 4), 4);
  EXPECT_EQ(string_indexof_char(p, 'x', 1), -1);
  JSValue c1 = js_new_string_char(ctx, 0xe9);
  JSValue c2 = js_new_string_char(ctx, 0x20ac);
  EXPECT_EQ(JS_VALUE_GET_STRING(c1)->is_wide_char, 0u);
  EXPECT_EQ(JS_VALUE_GET_STRING(c2)->is_wide_char, 1u);
  JS_FreeValue(ctx, c1);
  JS_FreeValue(ctx, c2);
  JS_FreeValue(ctx, w);

  JSValue pair = js_new_string16_len(ctx, u"\xd83d\xde00", 2);
  JSString* pp = JS_VALUE_GET_STRING(pair);
  // With the flag set, a surrogate pair counts as one step, from 0 to 2; without it the step is
  // one unit.
  EXPECT_EQ(string_advance_index(pp, 0, true), 2);
  EXPECT_EQ(string_advance_index(pp, 0, false), 1);
  // At the end of the text the index still moves on by one, so a loop that advances after an empty
  // match gets past the end and stops.
  EXPECT_EQ(string_advance_index(pp, 2, true), 3);
  int idx = 0;
  // Reads a whole code point and moves the index past both of its units.
  EXPECT_EQ(string_getc(pp, &idx), 0x1F600);
  EXPECT_EQ(idx, 2);
  JSValue hex = JS_NewString(ctx, "1aF9g");
  EXPECT_EQ(string_get_hex(JS_VALUE_GET_STRING(hex), 0, 4), 0x1af9);
  // Three characters from index 2 are "F9g"; a single bad digit makes the whole read fail with -1.
  EXPECT_EQ(string_get_hex(JS_VALUE_GET_STRING(hex), 2, 3), -1);
  EXPECT_EQ(string_advance_index(JS_VALUE_GET_STRING(hex), 0, true), 1);
  JS_FreeValue(ctx, hex);
  JS_FreeValue(ctx, pair);
  EXPECT_EQ(to_digit('9'), 9);
  EXPECT_EQ(to_digit('a'), 10);
  EXPECT_EQ(to_digit('Z'), 35);
  // Anything that is not a digit or letter gives 36, one more than the largest digit value, so one
  // comparison with the radix rejects it. '/' and '{' are the neighbours just before '0' and just
  // after 'z'.
  EXPECT_EQ(to_digit('/'), 36);
  EXPECT_EQ(to_digit('{'), 36);
}

TEST_F(Strings, Concatenation) {
  JSValue s = JS_ConcatStrings(ctx, JS_NewString(ctx, "ab"), js_new_string16_len(ctx, u"\u20ac", 1));
  EXPECT_EQ(units(s), u"ab\u20ac");
  JS_FreeValue(ctx, s);
  JSValue n = JS_ConcatStrings(ctx, JS_NewInt32(ctx, 4), JS_NewString(ctx, "2"));
  EXPECT_EQ(utf8(ctx, n), "42");
  JS_FreeValue(ctx, n);
  JSValue keep = JS_NewString(ctx, "same");
  // The extra reference is what the call consumes; keep has to stay alive so that the result can
  // be compared with it.
  JSValue r = JS_ConcatStrings(ctx, JS_DupValue(ctx, keep), JS_AtomToString(ctx, JS_ATOM_empty_string));
  EXPECT_EQ(r, keep);  // an empty second string gives the first
  JS_FreeValue(ctx, r);
  JS_FreeValue(ctx, keep);
  JSValue sym = JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL);
  // Both operands are consumed on failure too, so neither the symbol nor the "x" is freed here.
  JSValue bad = JS_ConcatStrings(ctx, JS_NewString(ctx, "x"), sym);
  EXPECT_TRUE(JS_IsException(bad));
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert symbol to string");
  JSValue s3 = JS_ConcatString3(ctx, "Symbol(", js_new_string16_len(ctx, u"\u20ac", 1), ")");
  EXPECT_EQ(units(s3), u"Symbol(\u20ac)");
  JS_FreeValue(ctx, s3);
  JSValue too_long_a = JS_NewString(ctx, "a");
  JSString* fake = JS_VALUE_GET_STRING(too_long_a);
  uint32_t real_len = fake->len;
  // Claims the maximum length without allocating it, so that joining the string to itself must go
  // over the limit.
  fake->len = JS_STRING_LEN_MAX;  // only the length is read before the refusal
  EXPECT_TRUE(JS_IsException(JS_ConcatString1(ctx, fake, fake)));
  // Put back before the string is freed, so that nothing after this point works with a length the
  // block does not have.
  fake->len = real_len;
  EXPECT_EQ(take_error(ctx), "InternalError: string too long");
  JS_FreeValue(ctx, too_long_a);
}

TEST(StringsWithSlack, AppendInPlaceButNeverIntoAnAtom) {
  jstest::output_capture output;
  // Runs on the test's own allocator instead of the fixture's runtime, because appending in place
  // depends on blocks having spare room.
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  JSContext* ctx = JS_NewContext(rt);
  JSValue a = JS_NewString(ctx, "ab");
  JSString* before = JS_VALUE_GET_STRING(a);
  JSValue r = JS_ConcatStrings(ctx, a, JS_NewString(ctx, "cd"));
  // The left operand has no other holder, so it may be changed; the same block comes back with two
  // more characters.
  EXPECT_EQ(JS_VALUE_GET_STRING(r), before);  // the allocator's spare room was used
  EXPECT_EQ(utf8(ctx, r), "abcd");
  JS_FreeValue(ctx, r);

  // A string value that is the last holder of an atom is not changed in
  // place: the atom table hashes its text.
  JSValue atom_str = JS_NewAtomString(ctx, "interned-text");
  JSString* atom_block = JS_VALUE_GET_STRING(atom_str);
  // The precondition of this part: with a count of one the string looks as free to change as the
  // one above, and only its being an atom forbids it.
  EXPECT_EQ(atom_block->header.ref_count, 1);
  JSValue joined = JS_ConcatStrings(ctx, atom_str, JS_NewString(ctx, "!"));
  EXPECT_EQ(utf8(ctx, joined), "interned-text!");
  EXPECT_EQ(JS_VALUE_GET_STRING(joined)->atom_type, 0u);
  JSAtom again = JS_NewAtom(ctx, "interned-text!");
  JSValue again_str = JS_AtomToString(ctx, again);
  // Interning the joined text must give another block. If the atom had been extended in place, the
  // table would hold a text that no longer matches its hash.
  EXPECT_NE(JS_VALUE_GET_STRING(again_str), JS_VALUE_GET_STRING(joined));
  JS_FreeValue(ctx, again_str);
  JS_FreeAtom(ctx, again);
  JS_FreeValue(ctx, joined);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
}

// A text held by one variable and grown by `s += part` (or `s = s + part`)
// with the sum stored back into the slot it was read from takes a block
// only when its store is full, whatever kind of slot holds it; the sum
// stored elsewhere still makes a string of its own each time.
TEST(StringsWithSlack, AppendsStoredBackAllocateOnlyToGrow) {
  jstest::output_capture output;
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  JSContext* ctx = JS_NewContext(rt);
  // Each function keeps s in a different kind of slot: the first local, a later one, a parameter,
  // a variable captured by an inner function, or a let binding. In kept the sum is also used as a
  // value. Only elsewhere stores it in another variable, so s must stay unchanged.
  const char* defs =
      "var P = ['a', 'b', 'c', 'd'];"
      "function first(P) { var s = 'x'.repeat(299) + 'y'; for (var i = 0; i < 2000; i++) s += P[i & 3]; return s; }"
      "function later(P) { var a, b, c, d, e, s = 'x'.repeat(300); for (var i = 0; i < 2000; i++) s = s + P[i & 3];"
      "  return s; }"
      "function kept(P) { var s = 'x'.repeat(300), n = 0; for (var i = 0; i < 2000; i++) n += (s += P[i & 3]).length;"
      "  return s; }"
      "function param(P, s) { s = 'x'.repeat(300); for (var i = 0; i < 2000; i++) s += P[i & 3]; return s; }"
      "function captured(P) { var s = 'x'.repeat(300); function add(p) { s += p; }"
      "  for (var i = 0; i < 2000; i++) add(P[i & 3]); return s; }"
      "function lexical(P) { let s = 'x'.repeat(300); const f = () => s; for (let i = 0; i < 2000; i++) s += P[i & 3];"
      "  return f(); }"
      "function lexical_captured(P) { let s = 'x'.repeat(300); const add = (p) => { s += p; };"
      "  for (let i = 0; i < 2000; i++) add(P[i & 3]); return s; }"
      "function elsewhere(P) { var s = 'x'.repeat(300), t; for (var i = 0; i < 2000; i++) t = s + P[i & 3];"
      "  return s + t; }";
  JSValue r = JS_Eval(ctx, defs, strlen(defs), "defs.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(r));
  JS_FreeValue(ctx, r);
  JSValue parts = JS_GetPropertyStr(ctx, ctx->global_obj, "P");
  struct row {
    const char* name;
    // 300 characters plus 2000 appends make 2300. In elsewhere s keeps its 300 and t has 301,
    // together 601.
    uint32_t length;
    bool grows_in_place;
  };
  const row rows[] = {{"first", 2300, true},
                      {"later", 2300, true},
                      {"kept", 2300, true},
                      {"param", 2300, true},
                      {"captured", 2300, true},
                      {"lexical", 2300, true},
                      {"lexical_captured", 2300, true},
                      {"elsewhere", 601, false}};
  for (const row& rw : rows) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, rw.name);
    // The count is taken around the call alone, so compiling the functions and looking them up do
    // not disturb it.
    long before = jstest::test_allocator::allocations;
    JSValue s = JS_Call(ctx, f, JS_UNDEFINED, 1, &parts);
    long made = jstest::test_allocator::allocations - before;
    ASSERT_TRUE(JS_IsString(s)) << rw.name;
    EXPECT_EQ(JS_VALUE_GET_STRING(s)->len, rw.length) << rw.name;
    // The bounds are far apart on purpose: growing in steps needs a few blocks for 2000 appends,
    // while a new string per turn needs at least one for each.
    if (rw.grows_in_place)
      EXPECT_LT(made, 40) << rw.name;
    else
      EXPECT_GE(made, 2000) << rw.name;
    JS_FreeValue(ctx, s);
    JS_FreeValue(ctx, f);
  }
  JS_FreeValue(ctx, parts);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
}

// The strings of one character below 256 (indexing, charAt, fromCharCode,
// one-character slices) are the runtime's shared ones: taking a text apart
// allocates nothing once each character has been seen, appending to one
// never changes it for the others, and the runtime's end frees them all,
// one that became an atom as a property name too.
TEST(StringsWithSlack, OneCharacterStringsAreShared) {
  jstest::output_capture output;
  // Taken before the runtime exists and compared after it is gone, so a shared string left behind
  // shows up as a block still alive.
  long live_before = jstest::test_allocator::live_blocks;
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  JSContext* ctx = JS_NewContext(rt);
  // wide has the same first 256 characters but is stored in 16 bits because of U+0100, so slices
  // of it must narrow to the shared strings. The closing loop runs every kind once, so that
  // nothing is left to be created on first use when allocations are counted.
  const char* defs =
      "var text = ''; for (var i = 0; i < 256; i++) text += String.fromCharCode(i);"
      "var wide = text + '\u0100';"
      "function take(kind) { var n = 0; for (var r = 0; r < 4; r++) for (var i = 0; i < 256; i++) {"
      "  var c = kind == 0 ? text[i] : kind == 1 ? text.charAt(i) : kind == 2 ? String.fromCharCode(i) :"
      "    kind == 3 ? text.slice(i, i + 1) : kind == 4 ? wide.substring(i, i + 1) : wide.substr(i, 1);"
      "  if (c.length === 1 && c.charCodeAt(0) === i) n++; } return n; }"
      "for (var k = 0; k < 6; k++) take(k);";
  JSValue r = JS_Eval(ctx, defs, strlen(defs), "defs.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(r));
  JS_FreeValue(ctx, r);
  JSValue take = JS_GetPropertyStr(ctx, ctx->global_obj, "take");
  for (int kind = 0; kind < 6; kind++) {
    JSValue arg = JS_NewInt32(ctx, kind);
    long before = jstest::test_allocator::allocations;
    JSValue n = JS_Call(ctx, take, JS_UNDEFINED, 1, &arg);
    EXPECT_EQ(jstest::test_allocator::allocations - before, 0) << "kind " << kind;
    // Four rounds over 256 characters, each with the right length and code: 4 * 256 = 1024.
    EXPECT_EQ(JS_VALUE_GET_INT(n), 1024) << "kind " << kind;
  }
  JS_FreeValue(ctx, take);
  const char* uses =
      "var P = ['a', '\u20ac'];"
      "function grow(c) { var s = String.fromCharCode(c); for (var i = 0; i < 3; i++) s += P[i & 1]; return s; }"
      "var o = {}; o[String.fromCharCode(7)] = 1; o[text[8]] = 2;"
      "[grow(120), grow(120), String.fromCharCode(120), text[120], text.charAt(120).length,"
      " Object.keys(o).map(function (k) { return k.charCodeAt(0); }).join(' '), o[String.fromCharCode(8)],"
      " String.fromCharCode(7) in o].join('|')";
  r = JS_Eval(ctx, uses, strlen(uses), "uses.js", JS_EVAL_TYPE_GLOBAL);
  EXPECT_EQ(utf8(ctx, r), "xa\u20aca|xa\u20aca|x|x|1|7 8|2|true");
  JS_FreeValue(ctx, r);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
  EXPECT_EQ(jstest::test_allocator::live_blocks, live_before);
}

// A long text built by appends keeps its characters in a shared store; the
// bridges to C text and to atoms copy them out.
TEST_F(Strings, AppendedTextLeavesTheStoreIntact) {
  std::string text(300, 'a');
  JSValue grown = JS_NewString(ctx, text.c_str());
  for (int i = 0; i < 100; i++) grown = JS_ConcatStrings(ctx, grown, JS_NewString(ctx, "bcd"));
  for (int i = 0; i < 100; i++) text += "bcd";
  // Makes sure that the copies below really start from a store; the text is 300 + 100 * 3 = 600
  // characters long.
  ASSERT_TRUE(JS_VALUE_GET_STRING(grown)->out_of_line);
  size_t len = 0;
  const char* c = JS_ToCStringLen(ctx, &len, grown);
  EXPECT_EQ(std::string(c, len), text);
  EXPECT_EQ(c[len], '\0');  // a C string ends with a zero byte even if the store does not
  JS_FreeCString(ctx, c);
  // JS_NewAtomStr consumes the reference it is given, so a duplicate is passed and grown can be
  // checked again once the atom is gone.
  JSAtom atom = JS_NewAtomStr(ctx, JS_VALUE_GET_STRING(JS_DupValue(ctx, grown)));
  JSValue back = JS_AtomToString(ctx, atom);
  EXPECT_EQ(utf8(ctx, back), text);
  EXPECT_FALSE(JS_VALUE_GET_STRING(back)->out_of_line);  // atoms hash their own characters
  JS_FreeValue(ctx, back);
  JS_FreeAtom(ctx, atom);
  EXPECT_EQ(utf8(ctx, grown), text);
  JS_FreeValue(ctx, grown);
}

TEST_F(Strings, UriHelpers) {
  EXPECT_TRUE(isUnescaped('*'));
  EXPECT_TRUE(isUnescaped('/'));
  EXPECT_TRUE(isUnescaped('z'));
  EXPECT_FALSE(isUnescaped(' '));
  EXPECT_FALSE(isUnescaped('~'));
  // The full value has to be tested: cut down to its low byte, this would be '*' and pass.
  EXPECT_FALSE(isUnescaped(0x100 + '*'));
  EXPECT_TRUE(isURIReserved('#'));
  EXPECT_FALSE(isURIReserved('a'));
  EXPECT_TRUE(isURIUnescaped('~', true));
  // With true, reserved characters such as ';' have to be escaped; with false they may stand as
  // they are.
  EXPECT_FALSE(isURIUnescaped(';', true));
  EXPECT_TRUE(isURIUnescaped(';', false));

  StringBuffer b;
  string_buffer_init(ctx, &b, 0);
  // Values below 256 take the short form with two digits and larger ones the %u form with four, in
  // capitals. 0xFF is the last value of the short form.
  encodeURI_hex(&b, 0x41);
  encodeURI_hex(&b, 0x1234);
  encodeURI_hex(&b, 0xff);
  JSValue enc = string_buffer_end(&b);
  EXPECT_EQ(utf8(ctx, enc), "%41%u1234%FF");
  JS_FreeValue(ctx, enc);

  // pos is where the percent sign must stand, and two hex digits must follow it. A text that ends
  // too early fails like one with a wrong character, and a position past the end, as in the last
  // row, reports the missing percent sign.
  const struct {
    const char* text;
    int pos;
    int value;
    const char* error;
  } cases[] = {{"%41", 0, 0x41, nullptr},
               {"x%4a", 1, 0x4a, nullptr},
               {"%4", 0, -1, "URIError: expecting hex digit"},
               {"%4G", 0, -1, "URIError: expecting hex digit"},
               {"x41", 0, -1, "URIError: expecting %"},
               {"%", 1, -1, "URIError: expecting %"}};
  for (const auto& c : cases) {
    JSValue s = JS_NewString(ctx, c.text);
    EXPECT_EQ(hex_decode(ctx, JS_VALUE_GET_STRING(s), c.pos), c.value) << c.text;
    // Only failing rows leave an exception behind; it is taken here so that the next row does not
    // start with it pending.
    if (c.error) {
      EXPECT_EQ(take_error(ctx), c.error);
    }
    JS_FreeValue(ctx, s);
  }
}

}  // namespace
