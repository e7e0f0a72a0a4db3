#include "engine/html/markup/html_char_decoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

using bytes_t = std::vector<unsigned char>;

std::vector<unsigned char> hex(const char* text) {
  std::vector<unsigned char> out;
  for (const char* p = text; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<unsigned char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// Decodes the whole input with one decoder: the code points, and the bytes
// each call took.
struct decoded {
  std::vector<uint32_t> codes;
  std::vector<uint32_t> taken;
};

decoded decode_all(html::char_decoder dec, int32_t cp, const bytes_t& in) {
  decoded d;
  tool::slice<unsigned char> s(in.data(), uint32_t(in.size()));
  while (s.length) {
    const uint32_t before = s.length;
    d.codes.push_back(dec(cp, s));
    d.taken.push_back(before - s.length);
  }
  return d;
}

// The expected code points come from Python's codecs (bytes.decode with the
// same encoding name); the byte counts are what one character takes there.
TEST(CharDecoders, TableAgainstPythonCodecs) {
  const struct {
    const char* why;
    html::char_decoder dec;
    int32_t cp;
    const char* bytes;
    std::vector<uint32_t> codes;
    std::vector<uint32_t> taken;
  } rows[] = {
      {"cp932: double-byte characters take two bytes, ASCII one",
       html::char_decoder_code_page,
       932,
       "93 fa 96 7b 8c ea 83 65 20 82 81",
       {0x65E5, 0x672C, 0x8A9E, 0x30C6, 0x20, 0xFF41},
       {2, 2, 2, 2, 1, 2}},
      {"cp1251 through the single-byte decoder",
       html::char_decoder_single_byte,
       1251,
       "cf f0 e8 e2 e5 f2 2c 20 b8 b9",
       {0x41F, 0x440, 0x438, 0x432, 0x435, 0x442, 0x2C, 0x20, 0x451, 0x2116},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"cp1251 through the code-page decoder gives the same",
       html::char_decoder_code_page,
       1251,
       "cf f0 b9",
       {0x41F, 0x440, 0x2116},
       {1, 1, 1}},
      {"UTF-16LE: a surrogate pair is one code point of four bytes",
       html::char_decoder_utf16,
       65002,
       "61 00 3d d8 00 de ac 20",
       {0x61, 0x1F600, 0x20AC},
       {2, 4, 2}},
      {"UTF-8: three and four bytes",
       html::char_decoder_utf8,
       65001,
       "e2 82 ac f0 9f 98 80 41",
       {0x20AC, 0x1F600, 0x41},
       {3, 4, 1}},
      {"UTF-8 through the code-page decoder of the system page: whole characters, no lone surrogate",
       html::char_decoder_code_page,
       0,
       "e2 82 ac f0 9f 98 80 41",
       {0x20AC, 0x1F600, 0x41},
       {3, 4, 1}},
      {"GB18030: a four-byte sequence is a character outside the basic plane",
       html::char_decoder_code_page,
       54936,
       "d6 d0 95 32 82 36",
       {0x4E2D, 0x20000},
       {2, 4}},
      {"UTF-8: a malformed lead byte gives U+FFFD and takes one byte",
       html::char_decoder_utf8,
       65001,
       "ff 41",
       {0xFFFD, 0x41},
       {1, 1}},
  };
  for (const auto& r : rows) {
    const decoded d = decode_all(r.dec, r.cp, hex(r.bytes));
    EXPECT_EQ(d.codes, r.codes) << r.why;
    EXPECT_EQ(d.taken, r.taken) << r.why;
  }
}

TEST(CharDecoders, EdgesOfTheInput) {
  tool::slice<unsigned char> empty;
  // An empty input gives 0 from the code-page and the UTF-8 decoder.
  EXPECT_EQ(html::char_decoder_code_page(932, empty), 0u);
  EXPECT_EQ(html::char_decoder_utf8(65001, empty), 0u);
  EXPECT_EQ(html::char_decoder_single_byte(1251, empty), 0u);
  // An odd last byte is no part of a unit: it is dropped with the unit.
  const bytes_t odd = hex("41 00 42");
  tool::slice<unsigned char> s(odd.data(), 3);
  EXPECT_EQ(html::char_decoder_utf16(65002, s), 0x41u);
  EXPECT_EQ(s.length, 0u);
  // A high surrogate as the last unit is reported and gives 0.
  const bytes_t cut = hex("3d d8");
  tool::slice<unsigned char> c(cut.data(), 2);
  dravin_test::report_recorder rec;
  EXPECT_EQ(html::char_decoder_utf16(65002, c), 0u);
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(c.length, 0u);
  // A page the platform does not have gives each byte's own value.
  const bytes_t raw = hex("e9 41");
  tool::slice<unsigned char> r(raw.data(), 2);
  EXPECT_EQ(html::char_decoder_code_page(12345, r), 0xE9u);
  EXPECT_EQ(html::char_decoder_single_byte(12345, r), 0x41u);
}

TEST(CharDecoders, SingleByteTest) {
  EXPECT_TRUE(html::is_single_byte_code_page(1251));
  EXPECT_TRUE(html::is_single_byte_code_page(20866));
  EXPECT_FALSE(html::is_single_byte_code_page(932));
  EXPECT_FALSE(html::is_single_byte_code_page(65001));
  EXPECT_FALSE(html::is_single_byte_code_page(12345));
}

}  // namespace
