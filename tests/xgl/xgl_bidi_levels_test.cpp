// Bidi levels of a paragraph's code units from their runs' directions and
// their characters' classes.
#include "engine/xgl/xgl_bidi_levels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The levels of `text` as digits; `embedding` gives each code unit's
// style level as a digit (empty: every unit at the paragraph's level).
std::string levels(std::u16string text, std::string embedding, uint8_t paragraph) {
  if (embedding.empty()) embedding.assign(text.size(), char('0' + paragraph));
  std::basic_string<uint8_t> e, out(text.size(), 9);
  for (char c : embedding) e.push_back(uint8_t(c - '0'));
  xgl::resolve_bidi_levels(tool::slice<char16_t>(text.data(), uint32_t(text.size())),
                           tool::slice<uint8_t>(e.data(), uint32_t(e.size())), paragraph,
                           tool::writable_slice<uint8_t>(out.data(), uint32_t(out.size())));
  std::string s;
  for (uint8_t l : out) s += char('0' + l);
  return s;
}

// A paragraph, its style levels and its direction, and the levels wanted.
struct level_row {
  std::u16string text;
  const char* embedding;
  uint8_t paragraph;
  const char* want;
  const char* why;
};

TEST(XglBidiLevels, LevelsFromDirectionAndCharacters) {
  const level_row rows[] = {
      {u"abc", "", 0, "000", "left-to-right text stays at level 0"},
      {u"abc def", "", 1, "2222222", "Latin in a right-to-left paragraph reads left to right, its spaces too"},
      {u"ab \u05D0\u05D1 cd", "", 0, "00011000", "Hebrew inside Latin; spaces between the two take the paragraph's"},
      {u"\u05D0\u05D1 ab.", "", 1, "111221", "the final stop after Latin falls back to the paragraph's direction"},
      {u"\u05D0\u05D1 12", "", 0, "11122", "digits after Hebrew rise two levels above left-to-right text"},
      {u"a 12", "", 0, "0000", "digits after Latin are left to right"},
      {u"\u0628 12", "", 1, "1122", "digits after an Arabic letter are an Arabic number"},
      {u"\u05D0\u05D1 1.5", "", 0, "111222", "one separator between digits joins the number"},
      {u"\u05D0\u05D1 5%", "", 0, "11122", "a terminator next to digits joins them"},
      {u"\u05D0\u05B8\u05D1", "", 0, "111", "a Hebrew point keeps its letter's level"},
      {u"e\u0301", "", 1, "22", "a combining accent keeps its Latin letter's level"},
      {u"ab\tcd ", "", 1, "221221", "a tab and the white space at the end sit at the paragraph's level"},
      {u"abcd", "1100", 0, "2200", "a run whose style is right to left embeds its Latin one level up"},
      {u"a", "", 1, "2", "one letter alone"},
      {std::u16string(u"a") + char16_t(0) + u"b", "", 1, "222", "an inline object between Latin letters"},
      {u"\u05D0 \u05D1", "", 0, "111", "a space between two Hebrew letters is right to left"},
      {u"\U0001D400x", "", 1, "222", "a code point outside the basic plane gives both units its level"},
      {u"(ab) cd \u05D0", "", 1, "122112211",
       "brackets around Latin in a right-to-left paragraph keep the paragraph's direction, so they stay round the "
       "word"},
      {u"\u05D0 (\u05D1) c", "", 0, "1111100",
       "brackets around Hebrew after Hebrew take its direction; the space after them is left to right"},
      {u"a (b \u05D0) c", "", 0, "000001000", "brackets around text of the paragraph's direction take it"},
  };
  for (const level_row& r : rows) EXPECT_EQ(levels(r.text, r.embedding, r.paragraph), r.want) << r.why;
}

// The explicit embedding and override controls raise what they hold over
// the style's level: an override makes its text strong in its direction,
// an embedding leaves it to resolve at the new level; the controls stand
// at the level outside them.
TEST(XglBidiLevels, ExplicitEmbeddingsAndOverrides) {
  const level_row rows[] = {
      {u"a\u202Ebc\u202Cd", "", 0, "001100", "a right-to-left override makes Latin right to left at level 1"},
      {u"a\u202Bb\u202Cc", "", 0, "00200", "a right-to-left embedding: Latin inside rises to level 2"},
      {u"\u05D0\u202Dab\u202C", "", 1, "11221", "a left-to-right override in a right-to-left paragraph"},
      {u"a\u202Eb\u202Dc\u202Cd\u202Ce", "", 0, "001121100",
       "nested: the inner override opens level 2, each PDF closes the innermost"},
      {u"\u202Eab", "000", 0, "011", "an override left open runs to the end"},
      {u"\u202Eab", "001", 0, "012", "a change of the style's level closes what the controls opened"},
      {u"a\u202Cb", "", 0, "000", "a PDF with nothing open does nothing"},
  };
  for (const level_row& r : rows) EXPECT_EQ(levels(r.text, r.embedding, r.paragraph), r.want) << r.why;
}

}  // namespace
