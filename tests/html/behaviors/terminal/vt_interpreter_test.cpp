#include "engine/html/behaviors/terminal/vt_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/terminal_core.h"

namespace {

using dravin_test::recorded_core;
using namespace html;

constexpr vt_attributes red_foreground = vt_attributes(vt_color_red) << vt_foreground_shift;

// A stream and what it leaves: the first rows of the screen (rows not given
// are blank), the cursor, the current attributes and the answers, bells and
// cursor-visibility messages.
struct row {
  const char* name;
  uint32_t rows, columns;
  std::string input;
  std::vector<std::string> screen;
  vt_point cursor;
  vt_attributes attributes;
  std::string messages;
};

// `spaces` blanks, then the text.
std::string pad(size_t spaces, const char* text) { return std::string(spaces, ' ') + text; }

std::string where(const row& r, size_t split) {
  return std::string(r.name) + (split ? ", split after byte " + std::to_string(split) : std::string());
}

// Writes the input in one call, then in two calls split after every byte,
// and checks that each leaves the same state.
void check_rows(const std::vector<row>& rows) {
  for (const row& r : rows) {
    for (size_t split = 0; split < r.input.size(); ++split) {
      recorded_core core(r.rows, r.columns);
      if (split == 0) {
        core.write(r.input);
      } else {
        core.write(std::string_view(r.input).substr(0, split));
        core.write(std::string_view(r.input).substr(split));
      }
      for (uint32_t y = 0; y < r.rows; ++y) {
        std::string expected = y < r.screen.size() ? r.screen[y] : std::string();
        expected.resize(r.columns, ' ');
        EXPECT_EQ(core.row_text(y), expected) << where(r, split) << ", row " << y;
      }
      EXPECT_EQ(core.t->cursor.row, r.cursor.row) << where(r, split);
      EXPECT_EQ(core.t->cursor.column, r.cursor.column) << where(r, split);
      EXPECT_EQ(core.t->attributes, r.attributes) << where(r, split);
      EXPECT_EQ(core.side_messages(), r.messages) << where(r, split);
    }
  }
}

TEST(TerminalEscapes, ControlCharactersAndTabStops) {
  check_rows({
      {"BS stops at column 0", 3, 10, "ab\b\b\bX", {"Xb"}, {0, 1}, 0, ""},
      {"HT to the next stop, then the last column",
       3,
       20,
       "\tA\tB\tC",
       {pad(8, "A") + pad(7, "B") + pad(2, "C")},
       {1, 0},
       0,
       ""},
      {"LF keeps the column and scrolls at the bottom", 3, 10, "a\nb\nc\nd", {" b", "  c", "   d"}, {2, 4}, 0, ""},
      {"CR", 3, 10, "abc\rX", {"Xbc"}, {0, 1}, 0, ""},
      {"BEL rings and writes nothing", 3, 10, "a\007b", {"ab"}, {0, 2}, 0, "bell"},
      {"other controls are written as characters", 3, 10, "a\001b", {"a\001b"}, {0, 3}, 0, ""},
      {"ESC H sets a stop", 3, 20, "\033[5G\033H\r\tX", {pad(4, "X")}, {0, 5}, 0, ""},
      {"ESC[3g removes every stop", 3, 20, "\033[3g\tX", {pad(19, "X")}, {1, 0}, 0, ""},
      {"ESC[g removes nothing", 3, 20, "\033[9G\033[g\r\tX", {pad(8, "X")}, {0, 9}, 0, ""},
      {"CHT moves one stop whatever its count", 3, 30, "\033[3IX", {pad(8, "X")}, {0, 9}, 0, ""},
      {"CBT moves back one stop", 3, 30, "\033[20G\033[5ZX", {pad(16, "X")}, {0, 17}, 0, ""},
      {"CBT at column 0 does nothing", 3, 30, "\033[ZX", {"X"}, {0, 1}, 0, ""},
      {"ESC c clears and homes but keeps the stops",
       3,
       20,
       "\033[31mab\033[4G\033H\033c\tX",
       {"   X"},
       {0, 4},
       0,
       "cursor:t"},
  });
}

TEST(TerminalEscapes, CursorMovesStayOnTheScreen) {
  check_rows({
      {"CUU stops at row 0", 5, 10, "\n\n\033[5AX", {"X"}, {0, 1}, 0, ""},
      {"CUB beyond the column leaves it", 5, 10, "ab\033[5DX", {"abX"}, {0, 3}, 0, ""},
      {"CUB within the column", 5, 10, "abcde\033[3DX", {"abXde"}, {0, 3}, 0, ""},
      {"CUD and CUF stop at the edge", 5, 10, "\033[3;3H\033[99B\033[4294967295C", {}, {4, 9}, 0, ""},
      {"CUP home", 5, 10, "\033[3;3H\033[HX", {"X"}, {0, 1}, 0, ""},
      {"CUP 10;20 is row 9, column 19", 24, 80, "\033[10;20H", {}, {9, 19}, 0, ""},
      {"HVP beyond the screen", 24, 80, "\033[99;999f", {}, {23, 79}, 0, ""},
      {"CNL and CPL go to column 0", 5, 10, "abc\033[2Ex\033[FyZ", {"abc", "yZ", "x"}, {1, 2}, 0, ""},
      {"CHA and VPA", 5, 10, "\033[4G\033[3dX\033[0GY", {"", "", "Y  X"}, {2, 1}, 0, ""},
      {"a sequence broken off by ESC passes its parameters on", 5, 10, "\n\n\n\n\033[5\033[AX", {"X"}, {0, 1}, 0, ""},
      {"a designation broken off by ESC suppresses the next sequence",
       5,
       10,
       "\n\n\n\n\033(\033[5AX",
       {"", "", "", "", "X"},
       {4, 1},
       0,
       ""},
      {"a private marker means nothing", 5, 10, "\033[?3;?4HX", {"", "", "   X"}, {2, 4}, 0, ""},
      {"ESC 7 and ESC 8 keep the cursor and attributes",
       5,
       10,
       "\033[2;3H\0337\033[0;1m\033[HA\0338B",
       {"A", "  B"},
       {1, 3},
       0,
       ""},
      {"CSI s and CSI u too",
       5,
       10,
       "\033[31m\033[3;4H\033[s\033[0m\033[1;1H\033[uQ",
       {"", "", "   Q"},
       {2, 4},
       red_foreground,
       ""},
  });
}

TEST(TerminalEscapes, ErasesInsertsAndDeletes) {
  const std::string abc = "ABCDEFGHIJ\033[1;4H";  // the cursor on column 3 of a full row
  check_rows({
      {"ED 0", 3, 4, "abcdefghijk\033[2;3H\033[J", {"abcd", "ef"}, {1, 2}, 0, ""},
      {"ED 1 on row 0 clears through the cursor",
       3,
       20,
       std::string(20, 'x') + "\033[1;11H\033[1J",
       {pad(11, "xxxxxxxxx")},
       {0, 10},
       0,
       ""},
      {"ED 1 on a lower row clears the rows above",
       3,
       4,
       "abcdefghijk\033[2;2H\033[1J",
       {"", "  gh", "ijk"},
       {1, 1},
       0,
       ""},
      {"ED 2", 3, 4, "abcdefghijk\033[2;2H\033[2J", {}, {1, 1}, 0, ""},
      {"ED 3 does nothing", 3, 4, "abcd\033[3J", {"abcd"}, {1, 0}, 0, ""},
      {"EL 0, 1 and 2",
       3,
       6,
       "abcdef\033[1;3H\033[K\033[2;1Hxyzuvw\033[2;3H\033[1K\033[3;1H123\033[2K",
       {"ab", "   uvw"},
       {2, 3},
       0,
       ""},
      {"EL 1 in the last column leaves the last cell",
       3,
       6,
       "abcde\033[1;6Hf\033[1;6H\033[1K",
       {"     f"},
       {0, 5},
       0,
       ""},
      {"ECH clears from the cursor",
       3,
       20,
       std::string(20, 'x') + "\033[1;11H\033[3X",
       {"xxxxxxxxxx" + pad(3, "xxxxxxx")},
       {0, 10},
       0,
       ""},
      {"ECH in the last column clears that cell",
       3,
       20,
       std::string(20, 'x') + "\033[1;20H\033[3X",
       {"xxxxxxxxxxxxxxxxxxx"},
       {0, 19},
       0,
       ""},
      {"ICH keeps the last column", 3, 10, abc + "\033[2@", {"ABC  DEFGJ"}, {0, 3}, 0, ""},
      {"ICH in the last column does nothing", 3, 10, "ABCDEFGHIJ\033[1;10H\033[@", {"ABCDEFGHIJ"}, {0, 9}, 0, ""},
      {"DCH", 3, 10, abc + "\033[2P", {"ABCFGHIJ"}, {0, 3}, 0, ""},
      {"DCH beyond the row", 3, 10, abc + "\033[99P", {"ABC"}, {0, 3}, 0, ""},
      {"IL from the cursor row", 4, 3, "aaabbbcccd\033[2;1H\033[L", {"aaa", "", "bbb", "ccc"}, {1, 0}, 0, ""},
      {"IL is limited to the rows below less one",
       4,
       3,
       "aaabbbcccd\033[2;1H\033[9L",
       {"aaa", "", "", "bbb"},
       {1, 0},
       0,
       ""},
      {"DL", 4, 3, "aaabbbcccd\033[2;1H\033[M", {"aaa", "ccc", "d"}, {1, 0}, 0, ""},
      {"DL on the last row does nothing", 4, 3, "aaabbbcccd\033[M", {"aaa", "bbb", "ccc", "d"}, {3, 1}, 0, ""},
      {"SU and SD", 4, 3, "aaabbbcccd\033[S\033[2T", {"", "", "bbb", "ccc"}, {3, 1}, 0, ""},
      {"SU of the whole height keeps the last row", 4, 3, "aaabbbcccd\033[99S", {"d"}, {3, 1}, 0, ""},
  });
}

TEST(TerminalEscapes, RenditionAnswersAndModes) {
  check_rows({
      {"SGR 31;1", 3, 10, "\033[31;1m", {}, {0, 0}, red_foreground | vt_bold, ""},
      {"SGR 1;22", 3, 10, "\033[1;22m", {}, {0, 0}, 0, ""},
      {"SGR 0;1", 3, 10, "\033[4m\033[0;1m", {}, {0, 0}, vt_bold, ""},
      {"SGR m resets", 3, 10, "\033[7;44m\033[m", {}, {0, 0}, 0, ""},
      {"SGR of nine codes applies eight",
       3,
       10,
       "\033[1;2;3;4;5;6;7;8;9m",
       {},
       {0, 0},
       vt_bold | vt_dim | vt_underline | vt_blink | vt_inverse | vt_invisible,
       ""},
      {"SGR 38;5;196 is blink", 3, 10, "\033[38;5;196m", {}, {0, 0}, vt_blink, ""},
      {"SGR flags off", 3, 10, "\033[1;2;4;5;7;8;9m\033[23;24;25;27;28;29m", {}, {0, 0}, vt_bold, ""},
      {"SGR colours",
       3,
       10,
       "\033[37;40m\033[39m",
       {},
       {0, 0},
       vt_attributes(vt_color_black) << vt_background_shift,
       ""},
      {"DA", 3, 10, "\033[c\033[5c", {}, {0, 0}, 0, "answer:\\e[?6c answer:\\e[?6c"},
      {"CPR", 24, 80, "\033[5;10H\033[6n\033[5n", {}, {4, 9}, 0, "answer:\\e[5;10R"},
      {"cursor shown and hidden", 3, 10, "\033[?25l\033[25h\033[?12l\033[4h", {}, {0, 0}, 0, "cursor:f cursor:t"},
      {"media copy does nothing", 3, 10, "\033[5iX", {"X"}, {0, 1}, 0, ""},
  });
}

TEST(TerminalEscapes, UnknownSequencesEndAndTheirByteIsText) {
  check_rows({
      {"ESC(B has no effect", 3, 10, "a\033(Bb", {"ab"}, {0, 2}, 0, ""},
      {"ESC(0l swallows the l", 3, 10, "\033(0lq", {"q"}, {0, 1}, 0, ""},
      {"ESC(0q writes the q", 3, 10, "\033(0q", {"q"}, {0, 1}, 0, ""},
      {"ESC[r writes the r", 3, 10, "\033[1;2rX", {"rX"}, {0, 2}, 0, ""},
      {"ESCx writes the x", 3, 10, "\033x", {"x"}, {0, 1}, 0, ""},
      {"BEL inside a sequence is a character", 3, 10, "\033[3\007A", {"\007A"}, {0, 2}, 0, ""},
      {"ESC ESC stays after ESC", 3, 10, "\033\033[2CX", {"  X"}, {0, 3}, 0, ""},
      {"ESC c inside a designation does nothing", 3, 10, "ab\033(\033c", {"ab"}, {0, 2}, 0, ""},
      {"NUL is padding",
       3,
       10,
       std::string("a\0b\033[\0"
                   "2CX",
                   9),
       {"ab  X"},
       {0, 5},
       0,
       ""},
  });
}

TEST(TerminalEscapes, ClearedCellsTakeTheDefaultAttributes) {
  recorded_core core(3, 4);
  core.write("\033[41mabc\033[1;2H\033[K\n\033[2K");
  EXPECT_EQ(core.cell(0, 0).attributes, vt_attributes(vt_color_red) << vt_background_shift);
  for (uint32_t x = 1; x < 4; ++x) EXPECT_EQ(core.cell(0, x).attributes, 0u) << x;
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(core.cell(1, x).attributes, 0u) << x;
}

// The repeat writes the character left of the cursor; a count of any size
// ends with the screen that writing it that many times would leave.
TEST(TerminalEscapes, RepeatMatchesWritingTheCharacterThatOftenAtAnyCount) {
  for (uint32_t start = 1; start < 12; ++start) {
    for (uint32_t count = 0; count < 60; ++count) {
      recorded_core bounded(3, 4), unbounded(3, 4);
      for (recorded_core* c : {&bounded, &unbounded}) {
        c->write("abcdefghijk");
        c->write("\033[H");
        for (uint32_t i = 0; i < start; ++i) c->write("\033[1m*\033[0m");
      }
      bounded.write("\033[" + std::to_string(count) + "b");
      const uint32_t ch =
          unbounded.cell(unbounded.t->cursor.row, unbounded.t->cursor.column - (unbounded.t->cursor.column ? 1 : 0)).ch;
      const uint32_t n = count ? count : 1;
      if (unbounded.t->cursor.column > 0)
        for (uint32_t i = 0; i < n; ++i) vt_write_char(unbounded.t, ch);
      for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
          EXPECT_EQ(bounded.cell(y, x).ch, unbounded.cell(y, x).ch)
              << start << " then " << count << " at " << y << "," << x;
          EXPECT_EQ(bounded.cell(y, x).attributes, unbounded.cell(y, x).attributes) << start << " then " << count;
        }
      EXPECT_EQ(bounded.t->cursor.row, unbounded.t->cursor.row) << start << " then " << count;
      EXPECT_EQ(bounded.t->cursor.column, unbounded.t->cursor.column) << start << " then " << count;
    }
  }
}

TEST(TerminalEscapes, TheLargestRepeatReturnsWithTheScreenOfTheWholeCount) {
  check_rows({
      // 11 characters reach the first scroll; the remaining 4294967284 fill
      // whole rows of 4.
      {"a count of 2^32 - 1 on 4 columns", 3, 4, "x\033[4294967295b", {"xxxx", "xxxx"}, {2, 0}, 0, ""},
      // On 5 columns 14 reach the first scroll; 4294967281 leave one over.
      {"a count of 2^32 - 1 on 5 columns", 3, 5, "x\033[4294967295b", {"xxxxx", "xxxxx", "x"}, {2, 1}, 0, ""},
      {"at column 0 nothing", 3, 5, "\033[4294967295b", {}, {0, 0}, 0, ""},
      {"a count that wraps to 0 repeats once", 3, 5, "x\033[4294967296b", {"xx"}, {0, 2}, 0, ""},
  });
}

}  // namespace
