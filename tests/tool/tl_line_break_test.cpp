// Line breaking after the Unicode line breaking algorithm: the classes of
// characters of each class, and where texts may break (a table of texts
// with their opportunities marked "|" and the mandatory ones "!").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tool/tl_line_break.h"
#include "engine/tool/tl_ustring.h"

namespace {

using tool::line_break_class;
using L = line_break_class;

// The classes wanted are the ones before any resolution by context: small kana such as U+3041 come
// back as CJ, because whether they act as NS or ID depends on the strictness, which only
// line_breaks is given.
TEST(LineBreak, ClassesOfCharacters) {
  struct row {
    uint32_t cp;
    L want;
  } rows[] = {
      {'\n', L::LF},    {'\r', L::CR},    {0x2028, L::BK},  {0x85, L::NL},   {' ', L::SP},    {0x200B, L::ZW},
      {0x2060, L::WJ},  {0xA0, L::GL},    {0x200D, L::ZWJ}, {0x0301, L::CM}, {'\t', L::BA},   {0xAD, L::BA},
      {0x2013, L::BA},  {0xB4, L::BB},    {0x2014, L::B2},  {'-', L::HY},    {0xFFFC, L::CB}, {'}', L::CL},
      {0x3001, L::CL},  {')', L::CP},     {']', L::CP},     {'!', L::EX},    {'?', L::EX},    {'.', L::IS},
      {',', L::IS},     {':', L::IS},     {';', L::IS},     {0x3005, L::NS}, {0x3041, L::CJ}, {'(', L::OP},
      {'[', L::OP},     {'"', L::QU},     {0x201C, L::QU},  {0x2026, L::IN}, {'7', L::NU},    {0x0663, L::NU},
      {'%', L::PO},     {0x2030, L::PO},  {'$', L::PR},     {0x20AC, L::PR}, {'+', L::PR},    {'/', L::SY},
      {'a', L::AL},     {0x03B1, L::AL},  {0x05D0, L::HL},  {0x4E00, L::ID}, {0x3042, L::ID}, {0x1F600, L::ID},
      {0x1F44D, L::EB}, {0x1F3FB, L::EM}, {0xAC00, L::H2},  {0xAC01, L::H3}, {0x1100, L::JL}, {0x1161, L::JV},
      {0x11A8, L::JT},  {0x1F1E6, L::RI}, {0x30FC, L::CJ},  {0x31F0, L::CJ}, {0xFF70, L::CJ}, {0x30FB, L::NS},
  };
  // The casts let a mismatch print as two numbers, and the code point in hexadecimal tells which
  // row of the table failed.
  for (const row& r : rows) EXPECT_EQ(int(tool::line_break_class_of(r.cp)), int(r.want)) << "U+" << std::hex << r.cp;
}

// "a|b": a line may break before b; "a!b": it must. The whole text at one
// strictness.
std::u16string marked(const std::u16string& text,
                      tool::line_break_strictness strictness = tool::line_break_strictness::normal,
                      bool chinese_or_japanese = false) {
  // One result per UTF-16 unit, not per character: out[i] speaks of the place before text[i]. For
  // a character outside the BMP the second surrogate has an entry too, which has to stay none or
  // the marker would split the pair.
  std::vector<tool::line_break> out(text.size());
  // line_breaks reads a strictness for each unit, so this vector has to be as long as the text.
  const std::vector<tool::line_break_strictness> each(text.size(), strictness);
  tool::line_breaks(tool::slice<char16_t>(text.data(), uint32_t(text.size())), out.data(),
                    tool::slice<tool::line_break_strictness>(each.data(), uint32_t(each.size())), chinese_or_japanese);
  // The marker is written before the unit it belongs to. For "well-known" out[5] is allowed, which
  // gives "well-|known"; for "line\nnext" the mandatory break is at out[5], after the line feed. A
  // result at out[0] would put a marker in front of the text, which no row expects.
  std::u16string r;
  for (size_t i = 0; i < text.size(); ++i) {
    if (out[i] == tool::line_break::allowed) r += u'|';
    if (out[i] == tool::line_break::mandatory) r += u'!';
    r += text[i];
  }
  return r;
}

// The conversion goes through temporaries; the returned std::string copies the bytes before these
// end with the return statement.
std::string utf8(const std::u16string& s) {
  return tool::to_utf8(tool::ustring(tool::slice<char16_t>(s.data(), uint32_t(s.size())))).c_str();
}

// Undoes marked() by dropping the two marker characters. A row therefore can't test a text that
// holds a real "|" or "!": it would be removed from the input and then counted as a break in the
// expected text.
std::u16string plain(const std::u16string& m) {
  std::u16string r;
  for (char16_t c : m)
    if (c != u'|' && c != u'!') r += c;
  return r;
}

TEST(LineBreak, Opportunities) {
  struct row {
    // Serves as both input and expected output: the text is this string without its markers.
    const char16_t* marked;
    const char* why;
  } rows[] = {
      {u"two |words", "after spaces (LB18), never before them (LB7)"},
      {u"www.example.com", "an infix separator between letters holds (LB13, LB29)"},
      {u"3.14159 |1,000,000", "numbers hold (LB25)"},
      {u"$12.50 |(12) |50% |-5", "prefix, brackets, postfix and sign stay with the number (LB25)"},
      {u"well-|known", "after a hyphen (LB21)"},
      {u"pages |4-|5", "a hyphen between numbers is no sign: after it"},
      {u"a/|b", "after a solidus between letters"},
      {u"(a) |[b]", "nothing inside brackets (LB14, LB13, LB30)"},
      {u"\"quoted\" |word", "quotes hold to their neighbours (LB19)"},
      {u"end. |Next", "a full stop holds to its word"},
      {u"e\u0301t\u00E9", "a combining mark holds to its base (LB9)"},
      {u"no\u00A0break", "a no-break space holds (LB12)"},
      {u"zero\u200B|width", "after a zero-width space (LB8)"},
      {u"line\n!next", "after a line feed, a break must be (LB5)"},
      {u"\u4E00|\u4E8C|\u4E09\u3002", "between ideographs, not before the ideographic full stop (LB31, LB13)"},
      {u"\U0001F1EB\U0001F1F7|\U0001F1E9\U0001F1EA", "flags pair their regional indicators (LB30a)"},
      {u"\U0001F44D\U0001F3FD|\U0001F44D", "a skin tone holds to its emoji (LB30b)"},
      {u"\u05E9\u05DC\u05D5\u05DD |\u05E2\u05D5\u05DC\u05DD", "Hebrew words"},
  };
  // A round trip: "a/|b" is stripped to "a/b", marked() finds out[2] allowed and rebuilds "a/|b".
  // Comparing whole strings also catches breaks reported where the row has no marker.
  for (const row& r : rows) {
    const std::u16string want(r.marked);
    const std::u16string got = marked(plain(want));
    EXPECT_TRUE(got == want)
        << r.why << ": "
        << tool::to_utf8(tool::ustring(tool::slice<char16_t>(got.data(), uint32_t(got.size())))).c_str();
  }
}

// Each strictness of CSS's line-break on Japanese text and the
// punctuation around it, in Japanese (ja) and in another language.
TEST(LineBreak, Strictness) {
  using S = tool::line_break_strictness;
  // Rows that share a text and differ only in strictness or ja show what each setting changes:
  // before U+301C, normal allows a break with ja true and none with ja false.
  struct row {
    S strictness;
    bool ja;
    const char16_t* marked;
    const char* why;
  } rows[] = {
      {S::strict, true, u"\u3067|\u3042\u3063|\u305F|\u30C7\u30FC|\u30BF",
       "strict: no line starts with a small kana or \u30FC"},
      {S::normal, false, u"\u3067|\u3042|\u3063|\u305F|\u30C7|\u30FC|\u30BF",
       "normal: small kana and \u30FC may start one"},
      {S::normal, false, u"\u8B70\u301C|\u6771\u3001|\u4EBA\u3005", "normal, other languages: not the wave dash"},
      {S::normal, true, u"\u8B70|\u301C|\u6771\u3001|\u4EBA\u3005|\u306E", "normal, Japanese: the wave dash may"},
      {S::strict, true, u"\u8B70\u301C|\u6771\u30A0|\u3042", "strict, Japanese: neither dash"},
      {S::loose, false, u"\u4EBA|\u3005|\u3042|\u309D|\u4EBA|\u2010|\u5927 |a\u2010|b",
       "loose: iteration marks, a hyphen after an ideograph"},
      {S::loose, false, u"\u8A71\u30FB|\uFF10\uFF05|\uFFE5\uFF15\u2025|\u2025",
       "loose, other languages: the centred dot and wide affixes hold; two inseparables part"},
      {S::loose, true, u"\u8A71|\u30FB|\uFF10|\uFF05|\uFFE5|\uFF15\u2025|\u2025", "loose, Japanese: they break too"},
      {S::normal, true, u"\u8A71\u30FB|\uFF10\uFF05|\uFFE5\uFF15\u2025\u2025", "normal, Japanese: they hold"},
      {S::loose, true, u"\u300C\u3048|\u3048\u300D\u3002", "loose: brackets and the full stop hold"},
      {S::anywhere, false, u"a|b|c|,| |d|\u300C|\u3048|\u300D|\u00A0|e\u0301|f\r\n!g",
       "anywhere: between any two characters but a mark, a line feed after its return"},
      {S::anywhere, false, u"\U0001F1EB\U0001F1F7|\U0001F44D\U0001F3FD|\U0001F469\u200D\U0001F4BB|\uAC00",
       "anywhere: a flag, a skin tone, a joined sequence hold"},
      {S::strict, false, u"www.example.com |3.14 |well-|known", "strictness leaves other text alone"},
      {S::loose, true, u"www.example.com |3.14 |well-|known", "loose too"},
  };
  for (const row& r : rows) {
    const std::u16string want(r.marked);
    // The row's strictness is applied to the whole text here; mixed strictness within one text has
    // its own test below.
    const std::u16string got = marked(plain(want), r.strictness, r.ja);
    EXPECT_TRUE(got == want) << r.why << ": " << utf8(got);
  }
}

// Each character takes its own strictness: a strict span's small kana
// holds, the normal text's beside it breaks.
TEST(LineBreak, StrictnessPerCharacter) {
  using S = tool::line_break_strictness;
  const std::u16string text = u"\u3042\u3063\u3042\u3063";
  // Matched to the text unit by unit, so the two halves hold the same two kana and differ only in
  // strictness.
  const std::vector<S> each = {S::normal, S::normal, S::strict, S::strict};
  std::vector<tool::line_break> out(text.size());
  tool::line_breaks(tool::slice<char16_t>(text.data(), uint32_t(text.size())), out.data(),
                    tool::slice<S>(each.data(), uint32_t(each.size())));
  // out[1] is before the small kana of the normal half and out[3] before that of the strict half.
  // out[2] is before an ordinary kana, which may start a line even though it is strict itself.
  EXPECT_EQ(int(out[1]), int(tool::line_break::allowed));
  EXPECT_EQ(int(out[2]), int(tool::line_break::allowed));
  EXPECT_EQ(int(out[3]), int(tool::line_break::none));
}

}  // namespace
