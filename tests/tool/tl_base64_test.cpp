/*
 * Checks the base64 and quoted-printable coders of tool against fixed texts and by round trips.
 * Small helpers carry std::string into the slices, streams and arrays the coders work on and back
 * again, so that a test row is a plain comparison. They also assert the coder's verdict: base64
 * decoding must succeed on every input given here, while for quoted-printable the row says whether
 * success is expected.
 */
#include "engine/tool/tl_base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

std::string encode(const std::string& bytes) {
  tool::array<char> out;
  tool::mem_stream_o<char> s(out);
  tool::base64_encode(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size())), s);
  return std::string(out.begin(), out.end());
}

// An empty result is no failure: the empty text and a text too short for one byte must still
// return true.
std::string decode(const std::string& text) {
  tool::array<unsigned char> out;
  tool::mem_stream_o<unsigned char> s(out);
  EXPECT_TRUE(tool::base64_decode(tool::slice<char>(text.data(), uint32_t(text.size())), s));
  return std::string(out.begin(), out.end());
}

std::string decode(const std::u16string& text) {
  tool::array<unsigned char> out;
  tool::mem_stream_o<unsigned char> s(out);
  EXPECT_TRUE(tool::base64_decode(tool::slice<char16_t>(text.data(), uint32_t(text.size())), s));
  return std::string(out.begin(), out.end());
}

TEST(Base64, EncodesTheRfcVectors) {
  // The last row needs an explicit length because it ends in a zero byte. FF FE 00 splits into the
  // 6-bit values 63, 63, 56, 0, which are written //4A.
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"Man", "TWFu"},
      {"Ma", "TWE="},
      {"M", "TQ=="},
      {std::string("\xFF\xFE\x00", 3), "//4A"},
  };
  for (const auto& [plain, coded] : rows) {
    EXPECT_EQ(encode(plain), coded) << plain;
    EXPECT_EQ(decode(coded), plain) << coded;
  }
}

TEST(Base64, WrapsLinesAtEightyCharacters) {
  EXPECT_EQ(encode(std::string(57, 'a')).size(), 76u);
  // Sixty bytes make 20 groups of 4 characters, exactly 80. The line feed follows a full line at
  // once, even with no text after it, hence 81.
  const std::string sixty = encode(std::string(60, 'a'));
  EXPECT_EQ(sixty.size(), 81u);
  EXPECT_EQ(sixty.find('\n'), 80u);
  const std::string more = encode(std::string(61, 'a'));
  EXPECT_EQ(more.substr(80), "\nYQ==");  // the padding ends the text without a line feed
  const std::string two = encode(std::string(120, 'a'));
  EXPECT_EQ(two.size(), 162u);
  EXPECT_EQ(two[80], '\n');
  EXPECT_EQ(two[161], '\n');
  // Every byte value survives the way there and back, line breaks included.
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  // 256 bytes give 344 characters, so the text holds four full lines and their line feeds, which
  // the decoder has to skip.
  EXPECT_EQ(decode(encode(all)), all);
}

// Bits gather across skipped characters, and '=' is skipped like the others instead of ending the
// text. Bits short of a full byte are dropped: T carries 6 and gives nothing, TQ carries 12 and
// gives one byte.
TEST(Base64, DecodingSkipsEverythingOutsideTheAlphabet) {
  EXPECT_EQ(decode("TWFu"), "Man");
  EXPECT_EQ(decode("TW\r\nFu"), "Man");
  EXPECT_EQ(decode(" T W F u "), "Man");
  EXPECT_EQ(decode("TWFu=="), "Man");
  EXPECT_EQ(decode("TW=Fu"), "Man");
  EXPECT_EQ(decode("TWE"), "Ma");
  EXPECT_EQ(decode("TQ"), "M");
  EXPECT_EQ(decode("T"), "");
  EXPECT_EQ(decode(""), "");
  EXPECT_EQ(decode(u"TWFu"), "Man");
  EXPECT_EQ(decode(u"T\u00e9WFu"), "Man");
  // A unit above 0xFF is not read by its low byte ('A' is 0x41).
  EXPECT_EQ(decode(u"TW\u0141Fu"), "Man");
}

std::string qp(const std::string& bytes) {
  const tool::string s = tool::qp_encode(reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size()));
  return std::string(s.c_str(), size_t(s.length()));
}

TEST(QuotedPrintable, EncodesPerItsRules) {
  EXPECT_EQ(qp("a=b"), "a=3Db");
  // A bare line feed is data and gets escaped; only the pair \r\n passes through as a line break.
  // A space is escaped just where it would end a line or the text, and a dot where it starts a
  // line.
  EXPECT_EQ(qp("\n"), "=0A");
  EXPECT_EQ(qp(" \r\n"), "=20\r\n");
  EXPECT_EQ(qp("a \nb"), "a=20=0Ab");
  EXPECT_EQ(qp("a b "), "a b=20");
  EXPECT_EQ(qp(".line\r\n.next"), "=2Eline\r\n=2Enext");
  EXPECT_EQ(qp("a.b"), "a.b");
  EXPECT_EQ(qp("\r"), "=0D");
  EXPECT_EQ(qp("\t\x7F\x80\xFF"), "=09=7F=80=FF");
  EXPECT_EQ(qp(""), "");
  EXPECT_TRUE(tool::qp_encode(nullptr, 3).is_empty());
  const std::string letters(100, 'x');
  // The soft break comes once a line holds 73 characters, even when the text ends there, as the
  // next row shows.
  EXPECT_EQ(qp(letters), std::string(73, 'x') + "=\r\n" + std::string(27, 'x'));
  EXPECT_EQ(qp(std::string(73, 'x')), std::string(73, 'x') + "=\r\n");
  // No soft break right before a hard one.
  EXPECT_EQ(qp(std::string(73, 'x') + "\r\ny"), std::string(73, 'x') + "\r\ny");
  // An escape can carry the line past 73.
  EXPECT_EQ(qp(std::string(72, 'x') + "=="), std::string(72, 'x') + "=3D=\r\n=3D");
}

// A decoded array carries a closing zero byte, also after a malformed escape; it is checked here
// and cut off the result.
std::string unqp(const std::string& text, bool expect_ok) {
  tool::array<unsigned char> out;
  EXPECT_EQ(tool::qp_decode(text.data(), uint32_t(text.size()), out), expect_ok) << text;
  EXPECT_TRUE(out.size() > 0 && out.last() == 0) << text;
  return out.size() ? std::string(out.begin(), out.end() - 1) : std::string();
}

TEST(QuotedPrintable, DecodesAndReportsMalformedEscapes) {
  EXPECT_EQ(unqp("a=3Db", true), "a=b");
  EXPECT_EQ(unqp("a=3db", true), "a=b");
  // A cut-off escape loses its '=' but keeps the digit. In the next row 'G' is 0x47, so 0x47 * 16
  // + 1 = 0x471, of which the low byte 0x71 stays.
  EXPECT_EQ(unqp("a=3", false), "a3");
  EXPECT_EQ(unqp("a=G1b", false), std::string("a") + char(0x71) + "b");  // 'G' counts as its code
  EXPECT_EQ(unqp("soft=\r\nbreak", true), "softbreak");
  EXPECT_EQ(unqp("soft=  \nbreak", true), "softbreak");
  EXPECT_EQ(unqp("one  \t\r\ntwo\n", true), "one\ntwo\n");
  EXPECT_EQ(unqp("last line  ", true), "last line");
  EXPECT_EQ(unqp(std::string("hi\xC1", 3), true), "hiA");  // reduced to 7 bits
  EXPECT_EQ(unqp(std::string("a\0b", 3), true), "a");      // ends at a zero byte
  // Encoding and decoding are inverse for text without bare line feeds.
  std::string bytes;
  for (int i = 1; i < 256; ++i)
    if (i != '\n' && i != '\r') bytes += char(i);
  bytes += "\r\n" + std::string(200, 'q') + " \r\nend ";
  const std::string coded = qp(bytes);
  tool::array<unsigned char> out;
  EXPECT_TRUE(tool::qp_decode(coded.data(), uint32_t(coded.size()), out));
  std::string expect = bytes;
  // Hard breaks come back as a single line feed. The space before the second one survives because
  // it travels as =20, while a raw one would be trimmed.
  expect.replace(expect.find("\r\n"), 2, "\n");
  expect.replace(expect.find(" \r\n"), 3, " \n");
  EXPECT_EQ(std::string(out.begin(), out.end() - 1), expect);
}

// Null or zero-length input is refused before the output is touched. Input that starts with a zero
// byte is refused too, but by then the array has been emptied, without a closing zero.
TEST(QuotedPrintable, EmptyInputs) {
  tool::array<unsigned char> out;
  out.push(7);
  EXPECT_FALSE(tool::qp_decode(nullptr, 5, out));
  EXPECT_FALSE(tool::qp_decode("abc", 0, out));
  EXPECT_EQ(out.size(), 1);  // left alone
  EXPECT_FALSE(tool::qp_decode("\0abc", 4, out));
  EXPECT_EQ(out.size(), 0);  // cleared
}

}  // namespace
