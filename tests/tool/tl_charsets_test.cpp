// Character sets (checked against iconv), data URLs, MIME types, the
// wildcard test and line and chunk cutting.
#include "engine/tool/tl_charsets.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tool/tl_mime.h"
#include "tests/support/programs.h"

namespace {

using tool::make_slice;

// The length is passed explicitly, so a zero character inside the text takes part in the
// comparison instead of ending it.
std::u16string s16(const tool::ustring& s) { return std::u16string(s.c_str(), size_t(s.length())); }
std::string s8(const tool::string& s) { return std::string(s.c_str(), size_t(s.length())); }
// A slice without a start compares as the empty string, so a null pointer never reaches the
// std::string constructor.
std::string s8(tool::slice<char> s) { return std::string(s.start ? s.start : "", s.length); }
std::vector<unsigned char> bytes_of(const tool::array<unsigned char>& a) {
  return std::vector<unsigned char>(a.head(), a.head() + a.size());
}
// The slice is built on the vector's own storage, so the vector has to outlive the call it is
// passed to. Input that contains zero bytes must come through here.
tool::slice<unsigned char> bytes(const std::vector<unsigned char>& v) {
  return tool::slice<unsigned char>(v.data(), uint32_t(v.size()));
}
// The length comes from strlen, so the input ends at its first zero byte. That suits literals of
// non-zero bytes, but not UTF-16 data or a full 0 to 255 table.
tool::slice<unsigned char> bytes(const char* s) {
  return tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s), uint32_t(std::strlen(s)));
}

// The peer: iconv called directly, whole input, failing on anything it
// rejects.
bool iconv_convert(const char* to, const char* from, const std::string& in, std::string& out) {
  // iconv_open takes the target first and the source second, the order of this function's own
  // parameters. An unknown name gives the -1 handle and the function returns false.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The whole conversion runs in one call with no retry, so the buffer must be large enough at
  // once: eight bytes for each input byte, plus 64 for escape sequences and short inputs. Too
  // little room would make iconv fail and look like rejected input.
  out.assign(in.size() * 8 + 64, '\0');
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = out.data();
  size_t room = out.size();
  // The second call, with no input, flushes the shift state. ISO-2022-JP needs it to write the
  // closing escape back to ASCII; without it the peer's bytes would lack their end. Both calls
  // advance dst and lower room, so the flush lands right after the text.
  bool ok = iconv(cd, &src, &left, &dst, &room) != size_t(-1) && iconv(cd, nullptr, nullptr, &dst, &room) != size_t(-1);
  // room now holds the unused bytes, so the difference is what was written. On failure out keeps
  // the part converted so far, which callers must ignore.
  out.resize(out.size() - room);
  iconv_close(cd);
  return ok;
}

// The converter names the table's legacy pages go through.
const char* peer_name(unsigned cp) {
  // Two code pages may share one converter: 50221 and 50222 are both ISO-2022-JP, 28598 and 38598
  // both ISO-8859-8. A page without a row is left out of the single-byte comparison below, where
  // the final count would show the change.
  struct row {
    unsigned cp;
    const char* name;
  } static const rows[] = {
      {708, "ASMO-708"},
      {950, "CP950"},
      {1026, "IBM1026"},
      {866, "IBM866"},
      {870, "IBM870"},
      {50221, "ISO-2022-JP"},
      {862, "IBM862"},
      {37, "IBM037"},
      {51936, "EUC-CN"},
      {51932, "EUC-JP"},
      {51949, "EUC-KR"},
      {936, "CP936"},
      {437, "IBM437"},
      {737, "CP737"},
      {775, "IBM775"},
      {850, "IBM850"},
      {852, "IBM852"},
      {857, "IBM857"},
      {861, "IBM861"},
      {869, "IBM869"},
      {50222, "ISO-2022-JP"},
      {50225, "ISO-2022-KR"},
      {1252, "WINDOWS-1252"},
      {28605, "ISO-8859-15"},
      {28592, "ISO-8859-2"},
      {28593, "ISO-8859-3"},
      {28594, "ISO-8859-4"},
      {28595, "ISO-8859-5"},
      {28596, "ISO-8859-6"},
      {28597, "ISO-8859-7"},
      {28598, "ISO-8859-8"},
      {38598, "ISO-8859-8"},
      {28599, "ISO-8859-9"},
      {1361, "JOHAB"},
      {20866, "KOI8-R"},
      {21866, "KOI8-U"},
      {949, "CP949"},
      {10000, "MACINTOSH"},
      {932, "WINDOWS-31J"},
      {65000, "UTF-7"},
      {1250, "WINDOWS-1250"},
      {1251, "WINDOWS-1251"},
      {1253, "WINDOWS-1253"},
      {1254, "WINDOWS-1254"},
      {1255, "WINDOWS-1255"},
      {1256, "WINDOWS-1256"},
      {1257, "WINDOWS-1257"},
      {1258, "WINDOWS-1258"},
      {874, "WINDOWS-874"},
      {20000, "EUC-TW"},
      {20002, "BIG5"},
      {20420, "IBM420"},
      {1140, "IBM1140"},
      {20880, "IBM880"},
      {21025, "IBM1025"},
      {20277, "IBM277"},
      {1142, "IBM1142"},
      {20278, "IBM278"},
      {1143, "IBM1143"},
      {1147, "IBM1147"},
      {20273, "IBM273"},
      {1141, "IBM1141"},
      {20423, "IBM423"},
      {875, "IBM875"},
      {20424, "IBM424"},
      {20871, "IBM871"},
      {1149, "IBM1149"},
      {1148, "IBM1148"},
      {20280, "IBM280"},
      {1144, "IBM1144"},
      {50939, "IBM939"},
      {50930, "IBM930"},
      {20290, "IBM290"},
      {50933, "IBM933"},
      {50935, "IBM935"},
      {20284, "IBM284"},
      {1145, "IBM1145"},
      {50937, "IBM937"},
      {20905, "IBM905"},
      {20285, "IBM285"},
      {1146, "IBM1146"},
      {20106, "ISO646-DE"},
      {20108, "ISO646-NO"},
      {20107, "ISO646-SE"},
      {10029, "MAC-CENTRALEUROPE"},
      {10007, "MAC-CYRILLIC"},
      {10079, "MACIS"},
  };
  for (const row& r : rows)
    if (r.cp == cp) return r.name;
  // Null means that there is no peer for this page, and the caller skips it.
  return nullptr;
}

// Takes the characters as they lie in memory, which is UTF-16LE only on a little-endian host. The
// tests name "UTF-16LE" rather than "UTF-16" to iconv, so no byte order mark is expected or
// written.
std::string utf16le_of(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}
// The bytes are copied, not cast, because a char buffer need not be aligned for char16_t. Halving
// the size drops an odd last byte.
std::u16string from_utf16le(const std::string& s) {
  std::u16string out(s.size() / 2, u'\0');
  std::memcpy(out.data(), s.data(), out.size() * 2);
  return out;
}

// --- the table ------------------------------------------------------------------------------

TEST(Charsets, Table) {
  const tool::slice<tool::charset_def> t = tool::charset_table();
  ASSERT_EQ(t.length, 120u);
  // Strictly less, so the names must be in byte order and a duplicate fails too. The loop starts
  // at 1 because each entry is compared with the one before it.
  for (uint32_t i = 1; i < t.length; ++i) EXPECT_LT(std::strcmp(t[i - 1].name, t[i].name), 0) << t[i].name;
  // Each listed name must lead back to its own entry's code page, which also catches a name that
  // the lookup cannot reach.
  for (const tool::charset_def& d : t) EXPECT_EQ(tool::charset_to_codepage(make_slice(d.name)), d.code_page) << d.name;
}

TEST(Charsets, NamesToCodePages) {
  // Lookup ignores case but needs the whole name: "utf-16" does not match "utf-16be", and a listed
  // name with extra letters at its end does not match either. A result of 0 is ambiguous, since
  // "system" and unlisted names both give it.
  struct row {
    const char* name;
    unsigned cp;
  } rows[] = {
      {"UTF-8", 65001},
      {"utf-8", 65001},
      {"Utf-8", 65001},
      {"iso-8859-1", 1252},
      {"us-ascii", 1252},
      {"system", 0},
      {"oem", 1},
      {"Shift_JIS", 932},
      {"KOI8-R", 20866},
      {"utf-16be", 1201},
      {"utf-16", 0},
      {"latin1", 0},
      {"", 0},
      {"ab", 0},
      {"x-ebcdic-japaneseanduscanadaxxxxxx", 0},
  };
  for (const row& r : rows) EXPECT_EQ(tool::charset_to_codepage(make_slice(r.name)), r.cp) << r.name;
}

// --- decoding and encoding ---------------------------------------------------------------------

TEST(Charsets, EveryConvertibleNameAgreesWithIconv) {
  int checked = 0;
  for (const tool::charset_def& d : tool::charset_table()) {
    const char* peer = peer_name(d.code_page);
    if (!peer) continue;
    SCOPED_TRACE(d.name);
    // Every single byte the peer reads as one character, in one text.
    std::string in;
    // Starts at 1 because the text is later passed as a C string, which a zero byte would cut
    // short.
    for (int b = 1; b < 256; ++b) {
      std::string one(1, char(b)), out;
      // Two output bytes are one UTF-16 unit. The lead byte of a double-byte page fails here as
      // incomplete input, so for such pages the text holds just their single-byte characters.
      if (iconv_convert("UTF-16LE", peer, one, out) && out.size() == 2) in += char(b);
    }
    // If iconv does not know the peer name, every conversion above fails and the text stays empty.
    // This stops the test from passing with nothing compared.
    ASSERT_FALSE(in.empty());
    std::string expected;
    ASSERT_TRUE(iconv_convert("UTF-16LE", peer, in, expected));
    tool::ustring decoded;
    ASSERT_TRUE(tool::decode_text(bytes(in.c_str()), decoded, make_slice(d.name)));
    EXPECT_EQ(s16(decoded), from_utf16le(expected));
    // And back.
    std::string encoded;
    // The reference encoding starts from the decoded text, not from the original bytes: where two
    // bytes read as the same character, the way back may pick the other one.
    ASSERT_TRUE(iconv_convert(peer, "UTF-16LE", expected, encoded));
    tool::array<unsigned char> out;
    ASSERT_TRUE(tool::encode_text(decoded.chars(), out, make_slice(d.name)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size())), encoded);
    ++checked;
  }
  // Counts names, not code pages, so several names for one page each add one. A new charset name
  // with a peer, or a new row in peer_name, changes this number.
  EXPECT_EQ(checked, 90);
}

TEST(Charsets, MultiByteTextAgreesWithIconv) {
  // Mixes three scripts, so it serves the UTF-7 row alone; the other rows use samples that their
  // own character set can hold.
  const std::u16string text = u"\u65E5\u672C\u8A9E \u4E2D\u6587 \uD55C\uAD6D\uC5B4 abc";
  struct row {
    const char* name;
    const char* peer;
    std::u16string sample;
  } rows[] = {
      {"shift_jis", "WINDOWS-31J", u"\u65E5\u672C\u8A9E abc \uFF76\uFF85"},
      {"euc-jp", "EUC-JP", u"\u65E5\u672C\u8A9E abc"},
      {"iso-2022-jp", "ISO-2022-JP", u"\u65E5\u672C\u8A9E abc"},
      {"gb2312", "CP936", u"\u4E2D\u6587 abc"},
      {"big5", "CP950", u"\u4E2D\u6587 abc"},
      {"ks_c_5601-1987", "CP949", u"\uD55C\uAD6D\uC5B4 abc"},
      {"utf-7", "UTF-7", text},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string encoded;
    // iconv encodes the sample first, and its bytes serve twice: as the expected output of
    // encode_text and as the input of decode_text. An error made the same way in both directions
    // of the engine therefore still shows.
    ASSERT_TRUE(iconv_convert(r.peer, "UTF-16LE", utf16le_of(r.sample), encoded));
    tool::array<unsigned char> out;
    ASSERT_TRUE(
        tool::encode_text(tool::slice<char16_t>(r.sample.data(), uint32_t(r.sample.size())), out, make_slice(r.name)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size())), encoded);
    tool::ustring decoded;
    ASSERT_TRUE(tool::decode_text(bytes(encoded.c_str()), decoded, make_slice(r.name)));
    EXPECT_EQ(s16(decoded), r.sample);
  }
}

TEST(Charsets, DecodingSpecialCases) {
  // One string serves all the cases without being cleared, so each call must replace the earlier
  // text, not add to it.
  tool::ustring out;
  // "iso-8859-1" is Windows-1252: 0x80 is the euro sign.
  ASSERT_TRUE(tool::decode_text(bytes("\x80\xE9"), out, make_slice("ISO-8859-1")));
  EXPECT_EQ(s16(out), u"\u20AC\u00E9");
  // These bytes include zeros, so the slice needs an explicit length. The first call passes four
  // of the five bytes, the second all five, and both must give the same text.
  const std::vector<unsigned char> be = {0x00, 0x41, 0x00, 0x42, 0x00};
  ASSERT_TRUE(tool::decode_text(tool::slice<unsigned char>(be.data(), 4u), out, make_slice("utf-16be")));
  EXPECT_EQ(s16(out), u"AB");
  ASSERT_TRUE(tool::decode_text(bytes(be), out, make_slice("utf-16be")));
  EXPECT_EQ(s16(out), u"AB");  // the fifth byte is ignored
  // The last four bytes are the units 0xD83D and 0xDE00, a surrogate pair: 0x10000 + (0x3D << 10)
  // + 0x200 = 0x1F600.
  const std::vector<unsigned char> le = {0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
  ASSERT_TRUE(tool::decode_text(bytes(le), out, make_slice("UTF-16LE")));
  EXPECT_EQ(s16(out), u"A\U0001F600");
  // Known characters of a few pages.
  struct known {
    const char* name;
    const char* in;
    const char16_t* text;
  } pages[] = {
      {"koi8-r", "\xC1\xE1", u"\u0430\u0410"}, {"windows-1251", "\xC0\xFF", u"\u0410\u044F"},
      {"ibm437", "\x80\xE1", u"\u00C7\u00DF"}, {"iso-8859-2", "\xA3", u"\u0141"},
      {"shift_jis", "\x93\xFA", u"\u65E5"},    {"macintosh", "\x8A", u"\u00E4"},
      {"ebcdic-cp-us", "\xC1\x81", u"Aa"},
  };
  for (const known& k : pages) {
    ASSERT_TRUE(tool::decode_text(bytes(k.in), out, make_slice(k.name)));
    EXPECT_EQ(s16(out), k.text) << k.name;
  }
  // Unlisted names, "system" and "oem" read UTF-8; a mark is dropped.
  for (const char* name : {"", "no-such-set", "system", "oem", "utf-8"}) {
    // The first three bytes are the UTF-8 mark. After it, 0xC3 0xA9 gives (3 << 6) + 0x29 = 0xE9.
    // An unknown name is no error when decoding, whereas encode_text refuses it.
    ASSERT_TRUE(tool::decode_text(bytes("\xEF\xBB\xBFh\xC3\xA9"), out, make_slice(name)));
    EXPECT_EQ(s16(out), u"h\u00E9") << name;
  }
  // A byte the page does not define becomes U+FFFD.
  ASSERT_TRUE(tool::decode_text(bytes("a\x81z"), out, make_slice("windows-1252")));
  EXPECT_EQ(s16(out), u"a\uFFFDz");
  ASSERT_TRUE(tool::decode_text(bytes("\x82"), out, make_slice("shift_jis")));
  EXPECT_EQ(s16(out), u"\uFFFD");  // a lead byte cut short
}

// The pages iconv lacks, converted by the engine's own tables and
// composites: one telling case each, checked against an independent
// converter (Python's codecs, ICU's ISCII and EBCDIC converters, iconv's
// EBCDIC pages, the Windows tables).
TEST(Charsets, BuiltInPagesDecode) {
  // Some inputs are split into two literals because a hex escape takes in every hex digit after
  // it: "\xC1" followed directly by "A" would be read as one number. For HZ, "<:" is 0x3C 0x3A,
  // which with the high bits set is the GB 2312 code 0xBC 0xBA, U+5DF1.
  struct known {
    const char* name;
    const char* in;
    const char16_t* text;
  } pages[] = {
      {"dos-720",
       "\x82\xA4\xC1"
       "A",
       u"\u00E9\u062C\u2534A"},
      // Mac Arabic: the right-to-left copies of ASCII punctuation.
      {"x-mac-arabic", "\x80\xA4\xC1", u"\u00C4$\u0621"},
      {"x-mac-greek", "\xC1\xE1\xF0", u"\u039D\u03B1\u03C0"},
      {"x-mac-turkish", "\xDA\xDB\xDC", u"\u011E\u011F\u0130"},
      {"x-mac-hebrew", "\xE0\xA0", u"\u05D0\uF7FC"},
      // Double-byte Mac pages: the lead bytes and the Mac single bytes.
      {"x-mac-japanese",
       "\x93\xFA\xFD"
       "a",
       u"\u65E5\u00A9a"},
      {"x-mac-chinesetrad", "\xA4\xA4\xFD", u"\u4E2D\u00A9"},
      {"x-mac-korean", "\xC7\xD1\xA0", u"\uD55C\uF8E6"},
      {"x-mac-chinesesimp", "\xD6\xD0\xFD", u"\u4E2D\uF8FD"},
      {"x-mac-japanese", "\x93", u"\uFFFD"},        // a lead byte cut short
      {"x-mac-japanese", "\x93\x0A", u"\uFFFD\n"},  // a foreign trail byte is read again
      {"x-ia5", "\x24\x7E~", u"\u00A4\u203E\u203E"},
      {"x-europa",
       "\x02\x98"
       "A",
       u"\u0388\u0391A"},
      {"x-ebcdic-koreanextended", "\x42\xE0\xC1", u"\uFFA0\u20A9A"},
      {"x-ebcdic-thai", "\xC1\x42\xE8", u"A\u0E01Y"},
      // ISCII: the fixed table, a nukta pair, the explicit half form, the
      // invisible consonant and a script switch (ATR + Bengali).
      {"x-iscii-de", "\xA4\xB3\xE9\xE8\xE8\xD9", u"\u0905\u0958\u094D\u200C\u200D"},
      {"x-iscii-de", "\xA1\xE9\xEA\xE9\xEF\x43\xB3", u"\u0950\u093D\u0995"},
      {"x-iscii-be", "\xA4\xB3", u"\u0985\u0995"},
      {"x-iscii-as", "\xB3", u"\u0995"},
      {"x-iscii-ta", "\xB3\xB4", u"\u0B95\uFFFD"},  // Tamil has no KHA
      {"x-iscii-te", "\xB3", u"\u0C15"},
      {"x-iscii-or", "\xB3", u"\u0B15"},
      {"x-iscii-ka", "\xB3", u"\u0C95"},
      {"x-iscii-ma", "\xB3", u"\u0D15"},
      {"x-iscii-gu", "\xB3", u"\u0A95"},
      {"x-iscii-pa", "\xB3\xF1", u"\u0A15\u0A66"},
      // HZ: "~{" ... "~}" hold GB 2312, "~~" is "~", "~" and a line break
      // continue the line; a stray byte in GB mode is one U+FFFD.
      {"hz-gb-2312", "a~{<:Ky2;S{#,NpJ)l6HK!#~}b", u"a\u5DF1\u6240\u4E0D\u6B32\uFF0C\u52FF\u65BD\u65BC\u4EBA\u3002b"},
      {"hz-gb-2312", "~~x~\nY~x", u"~xY\uFFFDx"},
      {"hz-gb-2312", "~{<:\n<:~}", u"\u5DF1\uFFFD\u5DF1"},
      // US EBCDIC outside the shift bytes, Japanese double-byte EBCDIC inside.
      {"x-ebcdic-japaneseanduscanada", "\xC1\xBA\x0E\x45\x62\x45\x66\x0F\x81", u"A[\u65E5\u672Ca"},
  };
  for (const known& k : pages) {
    tool::ustring out;
    // Several rows expect U+FFFD and still require true here: bytes that cannot be read are
    // replaced in the text, not reported as a failure.
    ASSERT_TRUE(tool::decode_text(bytes(k.in), out, make_slice(k.name))) << k.name;
    EXPECT_EQ(s16(out), k.text) << k.name << " " << k.in;
  }
}

// Every code a built-in page defines encodes back to itself; the first of
// two codes that share a character wins.
TEST(Charsets, BuiltInPagesRoundTrip) {
  // The two pages that switch modes, hz-gb-2312 and the Japanese and US EBCDIC mix, are not in
  // this list. Their double-byte codes have a meaning only between shift codes, so a code tried on
  // its own would not reach them.
  const char* names[] = {"dos-720",           "x-mac-arabic",   "x-mac-greek",       "x-mac-turkish",
                         "x-mac-hebrew",      "x-mac-japanese", "x-mac-chinesetrad", "x-mac-korean",
                         "x-mac-chinesesimp", "x-ia5",          "x-europa",          "x-ebcdic-koreanextended",
                         "x-ebcdic-thai",     "x-iscii-de",     "x-iscii-be",        "x-iscii-ta",
                         "x-iscii-te",        "x-iscii-as",     "x-iscii-or",        "x-iscii-ka",
                         "x-iscii-ma",        "x-iscii-gu",     "x-iscii-pa"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    int codes = 0;
    // Decodes `code`; true when it is one character that encodes back to a
    // code reading as the same character.
    auto check = [&](std::vector<unsigned char> code) {
      tool::ustring text;
      // The lambda returns a value, so it has to use EXPECT: the ASSERT macros contain a plain
      // return and would not compile here.
      EXPECT_TRUE(tool::decode_text(bytes(code), text, make_slice(name)));
      // A code that is undefined, incomplete or reads as several characters is not an error, just
      // not a code to check. Two bytes that each stand for a character give length 2 and are
      // turned away here.
      if (text.length() != 1 || text[0] == 0xFFFD) return false;
      tool::array<unsigned char> back;
      EXPECT_TRUE(tool::encode_text(text.chars(), back, make_slice(name)));
      tool::ustring again;
      EXPECT_TRUE(
          tool::decode_text(tool::slice<unsigned char>(back.head(), uint32_t(back.size())), again, make_slice(name)));
      // Characters are compared, not bytes, since two codes may share a character. In Mac Arabic
      // 0xA4 reads as "$" and may come back as 0x24, which reads the same. The message shows the
      // first byte of the code.
      EXPECT_EQ(s16(again), s16(text)) << int(code[0]);
      ++codes;
      return true;
    };
    for (int lead = 0; lead < 256; ++lead) {
      // A byte that is a character by itself needs no trail bytes, and below 0x80 none are tried.
      // The others are paired with each trail from 0x40 to 0xFE, 191 pairs for one lead byte.
      if (check({(unsigned char)lead}) || lead < 0x80) continue;
      // Lead bytes, and ISCII's pairs with the nukta byte.
      for (int trail = 0x40; trail < 0xFF; ++trail) check({(unsigned char)lead, (unsigned char)trail});
    }
    // Undefined codes are passed over in silence, so without this minimum a page that decodes
    // nothing would pass.
    EXPECT_GE(codes, 128);
  }
}

TEST(Charsets, BuiltInPagesEncode) {
  // In the first HZ row U+4E2D and U+6587 become "VPND" between "~{" and "~}", the plain "~" is
  // doubled, and the euro sign turns into "?". The second HZ row shows that GB mode is closed at
  // the end of the text as well. In the x-iscii-as row the page's own script needs no switch,
  // while the Telugu letter is preceded by 0xEF 0x45.
  struct row {
    const char* name;
    std::u16string text;
    std::vector<unsigned char> out;
  } rows[] = {
      // ASCII stays ASCII in Mac Arabic, though the right-to-left copies
      // read as the same characters.
      {"x-mac-arabic", u"a (\u0621)", {'a', 0x20, 0x28, 0xC1, 0x29}},
      // Characters a page cannot hold are its own "?" (0x6F in EBCDIC); a
      // surrogate pair is one.
      {"x-ebcdic-thai", u"A\u4E2D\U0001F600", {0xC1, 0x6F, 0x6F}},
      {"x-mac-japanese", u"\u65E5a\u00A9\u0E01", {0x93, 0xFA, 'a', 0xFD, '?'}},
      {"hz-gb-2312", u"a\u4E2D\u6587~b\u20AC", {'a', '~', '{', 'V', 'P', 'N', 'D', '~', '}', '~', '~', 'b', '?'}},
      {"hz-gb-2312", u"\u4E2D", {'~', '{', 'V', 'P', '~', '}'}},
      // ISCII: a nukta pair, an explicit half form, a switch to Bengali.
      {"x-iscii-de", u"\u0958\u094D\u200C\u0995", {0xB3, 0xE9, 0xE8, 0xE8, 0xEF, 0x43, 0xB3}},
      {"x-iscii-as", u"\u0995\u0C15", {0xB3, 0xEF, 0x45, 0xB3}},
      {"x-ebcdic-japaneseanduscanada",
       u"A[\u65E5\u672Ca\u0E01",
       {0xC1, 0xBA, 0x0E, 0x45, 0x62, 0x45, 0x66, 0x0F, 0x81, 0x6F}},
  };
  for (const row& r : rows) {
    tool::array<unsigned char> out;
    // Replacing characters by "?" still counts as success, so the return value does not tell a
    // caller that text was lost.
    ASSERT_TRUE(
        tool::encode_text(tool::slice<char16_t>(r.text.data(), uint32_t(r.text.size())), out, make_slice(r.name)))
        << r.name;
    EXPECT_EQ(bytes_of(out), r.out) << r.name;
  }
}

// Python's codecs read the same single-byte pages byte for byte.
TEST(Charsets, BuiltInPagesAgreeWithPython) {
  const std::string python = dravin_test::find_program("python3");
  // A missing interpreter skips the test instead of failing it.
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  // Prints one line of 256 hexadecimal numbers for each page, in the same order as the names in
  // the loop below; the two lists must be changed together. 'replace' turns undefined bytes into
  // U+FFFD, as decode_text does. The script stands in double quotes on the command line, so it
  // uses single quotes inside.
  const char* script =
      "import sys\n"
      "for n in ('cp720', 'mac_arabic', 'mac_greek', 'mac_turkish'):\n"
      "    print(' '.join('%x' % ord(bytes([b]).decode(n, 'replace')) for b in range(256)))\n";
  std::string out;
  ASSERT_EQ(dravin_test::program_output("'" + python + "' -c \"" + script + "\"", out), 0);
  std::istringstream lines(out);
  for (const char* name : {"dos-720", "x-mac-arabic", "x-mac-greek", "x-mac-turkish"}) {
    std::u16string expected;
    for (int b = 0; b < 256; ++b) {
      // Set to 0 for each byte, so if the output ends early the missing numbers read as 0 and the
      // comparison fails. Extraction skips spaces and line breaks alike, so 256 reads take exactly
      // one page's line.
      unsigned c = 0;
      lines >> std::hex >> c;
      expected += char16_t(c);
    }
    // Holds byte 0 as well, which the C string form of bytes would cut off.
    std::vector<unsigned char> all(256);
    for (int b = 0; b < 256; ++b) all[b] = (unsigned char)b;
    tool::ustring text;
    ASSERT_TRUE(tool::decode_text(bytes(all), text, make_slice(name)));
    EXPECT_EQ(s16(text), expected) << name;
  }
}

TEST(Charsets, EncodingSpecialCases) {
  // The UTF-16BE and windows-1252 calls reuse this array without clearing it, yet expect only
  // their new bytes, so these encodings replace the contents. UTF-8 keeps what is there.
  tool::array<unsigned char> out;
  ASSERT_TRUE(tool::encode_text(make_slice(u"AB\u00E9"), out, make_slice("utf-16le")));
  EXPECT_EQ(bytes_of(out), (std::vector<unsigned char>{0x41, 0, 0x42, 0, 0xE9, 0}));
  ASSERT_TRUE(tool::encode_text(make_slice(u"AB\u00E9"), out, make_slice("UTF-16BE")));
  EXPECT_EQ(bytes_of(out), (std::vector<unsigned char>{0, 0x41, 0, 0x42, 0, 0xE9}));
  // UTF-8 is appended, without a mark; a character outside the basic plane
  // is one four-byte sequence.
  out.clear();
  // A byte already in the array shows whether the UTF-8 output is added after it.
  out.push(0x7F);
  ASSERT_TRUE(tool::encode_text(make_slice(u"\U0001F600"), out, make_slice("utf-8")));
  EXPECT_EQ(bytes_of(out), (std::vector<unsigned char>{0x7F, 0xF0, 0x9F, 0x98, 0x80}));
  // Characters the page cannot hold become its "?".
  ASSERT_TRUE(tool::encode_text(make_slice(u"a\u4E2D\U0001F600b"), out, make_slice("windows-1252")));
  // The surrogate pair gives one "?", not one for each half.
  EXPECT_EQ(bytes_of(out), (std::vector<unsigned char>{'a', '?', '?', 'b'}));
  ASSERT_TRUE(tool::encode_text(make_slice(u"a\u4E2D"), out, make_slice("ebcdic-cp-us")));
  EXPECT_EQ(bytes_of(out), (std::vector<unsigned char>{0x81, 0x6F}));
  // No encoding for "system" and for unlisted names.
  out.clear();
  EXPECT_FALSE(tool::encode_text(make_slice(u"a"), out, make_slice("system")));
  EXPECT_FALSE(tool::encode_text(make_slice(u"a"), out, make_slice("klingon")));
  // The array was cleared before the two refused calls, so a size of 0 shows that they wrote
  // nothing.
  EXPECT_EQ(out.size(), 0);
}

// --- data URLs -------------------------------------------------------------------------------

TEST(DataUrl, Forms) {
  // Parameters after the type are not part of the returned MIME type, and a missing type is
  // returned as empty, not as a default. The first comma ends the header, so later ones belong to
  // the data: "a%20b%2Cc,d" gives "a b,c,d".
  struct row {
    const char* url;
    bool ok;
    const char* mime;
    const char* data;
  } rows[] = {
      {"data:text/plain;charset=utf-8;base64,QUJD", true, "text/plain", "ABC"},
      {"data:text/plain;charset=utf-8,%41%42%43", true, "text/plain", "ABC"},
      {"data:,ABC", true, "", "ABC"},
      {"data:text/html,", true, "text/html", ""},
      {"data:image/png;base64,", true, "image/png", ""},
      {"data:;base64,QUJDRA==", true, "", "ABCD"},
      {"data:text/plain,a%20b%2Cc,d", true, "text/plain", "a b,c,d"},
      // Bytes that are not UTF-8 survive unescaping.
      {"data:application/octet-stream,%FF%00%80", true, "application/octet-stream", "\xFF\x00\x80"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    // Both outputs start with other contents, so the rows with an empty type or empty data prove
    // that the old values are replaced.
    tool::string mime("unset");
    tool::array<unsigned char> data;
    data.push(1);
    EXPECT_EQ(tool::parse_data_url(make_slice(r.url), mime, data), r.ok);
    EXPECT_EQ(s8(mime), r.mime);
    // The "%FF%00%80" row has a zero byte in its expected data, where strlen would stop after one
    // byte, so its length of 3 is given by hand.
    const size_t n = std::string(r.url).find("%FF") != std::string::npos ? 3 : std::strlen(r.data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.head()), size_t(data.size())), std::string(r.data, n));
  }
}

TEST(DataUrl, WithoutACommaIsNotADataUrl) {
  tool::string mime("unset");
  tool::array<unsigned char> data;
  data.push(1);
  EXPECT_FALSE(tool::parse_data_url(make_slice("data:text/plain;base64"), mime, data));
  // On failure both outputs keep what they held before the call.
  EXPECT_EQ(s8(mime), "unset");
  EXPECT_EQ(data.size(), 1);
}

TEST(DataUrl, Base64Decoding) {
  tool::array<unsigned char> out;
  // The line break inside the text is skipped: "SGVs" gives "Hel", and "bG8=" with its one padding
  // sign gives "lo".
  EXPECT_TRUE(tool::base64_decode_to(make_slice("SGVs\nbG8="), out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size())), "Hello");
}

// --- MIME types --------------------------------------------------------------------------------

TEST(Mime, Table) {
  const tool::slice<tool::mime_def> t = tool::mime_table();
  ASSERT_EQ(t.length, 563u);
  // The first and last entries are fixed along with the count, so an entry added, dropped or moved
  // at either end shows here.
  EXPECT_STREQ(t[0].extension, "323");
  EXPECT_STREQ(t[562].extension, "zsh");
  for (const tool::mime_def& d : t) {
    EXPECT_NE(std::strchr(d.mime_types, '/'), nullptr) << d.extension;
    EXPECT_EQ(std::strchr(d.mime_types, ' '), nullptr) << d.extension;
  }
}

TEST(Mime, Lookups) {
  // Extensions are matched with their case: "c" and "C" are different types, and "HTML" is not
  // found. An unknown extension gives an empty string, so a caller that needs a default type has
  // to supply it.
  struct row {
    const char* ext;
    const char* mime;
  } rows[] = {
      {"htm", "text/html"},
      {"html", "text/html"},
      {"css", "text/css"},
      {"js", "application/x-javascript"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"ico", "image/x-icon"},
      {"txt", "text/plain"},
      {"xml", "text/xml"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"ozs", "text/ozscript"},
      {"c", "text/plain"},
      {"C", "text/x-c"},
      {"mc$", "application/x-magic-cap-package-1.0"},
      {"tar.gz", "application/x-gzip"},
      {"webp", ""},
      {"woff", ""},
      {"ttf", ""},
      {"mp4", ""},
      {"HTML", ""},
      {"", ""},
  };
  for (const row& r : rows) EXPECT_EQ(s8(tool::mime_type_of_extension(make_slice(r.ext))), r.mime) << r.ext;
  EXPECT_EQ(s8(tool::mime_type_of_path(make_slice("index.html"))), "text/html");
  // The extension's case is not folded for paths either. A name without a dot, or one ending in a
  // dot, also gives an empty type.
  EXPECT_EQ(s8(tool::mime_type_of_path(make_slice("/srv/site.v2/INDEX.HTML"))), "");
  EXPECT_EQ(s8(tool::mime_type_of_path(make_slice("README"))), "");
  EXPECT_EQ(s8(tool::mime_type_of_path(make_slice("archive.tar.gz"))), "application/x-gzip");
  EXPECT_EQ(s8(tool::mime_type_of_path(make_slice("dir.d/file."))), "");
}

TEST(Mime, ExtensionsOfAType) {
  // Copies the result into standard strings so that whole lists can be compared. The comparison
  // includes the order, which is alphabetical in the expected lists.
  auto list = [](const char* pattern) {
    std::vector<std::string> v;
    const tool::array<tool::string> a = tool::extensions_of_mime_type(pattern);
    for (int i = 0; i < a.size(); ++i) v.push_back(s8(a[i]));
    return v;
  };
  EXPECT_EQ(list("text/html"),
            (std::vector<std::string>{"acgi", "htm", "html", "htmls", "htx", "jsp", "shtml", "stm"}));
  EXPECT_EQ(list("image/jpeg"), (std::vector<std::string>{"jfif", "jfif-tbnl", "jpe", "jpeg", "jpg"}));
  // One entry per matching type: "bmp" lists two image types.
  const std::vector<std::string> images = list("image/*");
  EXPECT_EQ(std::count(images.begin(), images.end(), "bmp"), 2);
  EXPECT_EQ(std::count(images.begin(), images.end(), "png"), 1);
  EXPECT_EQ(std::count(images.begin(), images.end(), "txt"), 0);
  // A pattern that matches nothing gives an empty list.
  EXPECT_TRUE(list("nothing/*").empty());
}

TEST(Patterns, Match) {
  // "*" stands for a run of characters, "?" for one character and "#" for a digit, so "?#" takes
  // "a1" but not "ab". Letters must agree in case.
  EXPECT_TRUE(tool::matches_pattern("image/png", "image/*"));
  EXPECT_TRUE(tool::matches_pattern("a1", "?#"));
  EXPECT_FALSE(tool::matches_pattern("ab", "?#"));
  EXPECT_TRUE(tool::matches_pattern("charset=x;base64", "*base64*"));
  EXPECT_FALSE(tool::matches_pattern("Image/png", "image/*"));
}

// --- lines and chunks -----------------------------------------------------------------------------

std::vector<std::u16string> lines_of(const char16_t* text) {
  std::vector<std::u16string> out;
  // next_line takes each line off the front of s and returns false once nothing is left, which
  // ends the loop.
  tool::slice<char16_t> s = make_slice(text), line;
  while (tool::next_line(s, line)) out.emplace_back(line.start, line.length);
  return out;
}

TEST(Lines, Breaks) {
  bool lf = false;
  // The result is the index of the break, or -1 if there is none. The flag tells a line feed from
  // a carriage return.
  EXPECT_EQ(tool::find_eol(u"ab\rc", 4, lf), 2);
  EXPECT_FALSE(lf);
  EXPECT_EQ(tool::find_eol(u"ab\nc", 4, lf), 2);
  EXPECT_TRUE(lf);
  EXPECT_EQ(tool::find_eol(u"abc", 3, lf), -1);
  EXPECT_EQ(lines_of(u"one\r\ntwo\nthree\rfour"), (std::vector<std::u16string>{u"one", u"two", u"three", u"four"}));
  // Two breaks in a row give an empty line between them, but a break at the very end does not
  // start another line.
  EXPECT_EQ(lines_of(u"a\n\nb\n"), (std::vector<std::u16string>{u"a", u"", u"b"}));
  // The first "\r" ends one empty line, and "\r\n" together ends the second; counted apart, they
  // would give three.
  EXPECT_EQ(lines_of(u"\r\r\n"), (std::vector<std::u16string>{u"", u""}));
  EXPECT_TRUE(lines_of(u"").empty());
}

TEST(Lines, LongLinesAreCut) {
  tool::slice<char16_t> s = make_slice(u"abcdef\nxy"), line;
  bool found = false;
  ASSERT_TRUE(tool::next_line_max(s, line, found, 3));
  EXPECT_EQ(std::u16string(line.start, line.length), u"abc");
  // The flag is true although the line was cut by the maximum and not by a break. It is false for
  // "xy", where the text simply runs out.
  EXPECT_TRUE(found);
  ASSERT_TRUE(tool::next_line_max(s, line, found, 3));
  EXPECT_EQ(std::u16string(line.start, line.length), u"def");
  // "def" fills the maximum just before the line feed, and the next line is "xy": the break is
  // used up with "def" and leaves no empty line.
  ASSERT_TRUE(tool::next_line_max(s, line, found, 3));
  EXPECT_EQ(std::u16string(line.start, line.length), u"xy");
  EXPECT_FALSE(found);
  EXPECT_FALSE(tool::next_line_max(s, line, found, 3));
  // No maximum.
  s = make_slice(u"abcdef");
  ASSERT_TRUE(tool::next_line_max(s, line, found, 0));
  EXPECT_EQ(line.length, 6u);
}

TEST(Lines, Chunks) {
  tool::slice<char16_t> s = make_slice(u"Hi. Yo ok. word"), chunk;
  ASSERT_TRUE(tool::next_chunk(s, chunk, 10));
  // The first ten characters end exactly at the second ".", so the chunk is not cut at the earlier
  // one after "Hi".
  EXPECT_EQ(std::u16string(chunk.start, chunk.length), u"Hi. Yo ok.");
  // The space after the "." stays in the text and opens the next chunk. That chunk is shorter than
  // the maximum and is returned whole.
  EXPECT_EQ(std::u16string(s.start, s.length), u" word");
  ASSERT_TRUE(tool::next_chunk(s, chunk, 10));
  EXPECT_EQ(std::u16string(chunk.start, chunk.length), u" word");
  EXPECT_FALSE(tool::next_chunk(s, chunk, 10));
  // A "." as the chunk's first character does not shorten it.
  s = make_slice(u".abcdefghij");
  ASSERT_TRUE(tool::next_chunk(s, chunk, 4));
  EXPECT_EQ(std::u16string(chunk.start, chunk.length), u".abc");
  s = make_slice(u"a.bcdef");
  ASSERT_TRUE(tool::next_chunk(s, chunk, 5));
  // The first five characters are "a.bcd"; the chunk is cut back to just after the "." at index 1.
  EXPECT_EQ(std::u16string(chunk.start, chunk.length), u"a.");
}

}  // namespace
