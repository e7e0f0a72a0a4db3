/*
 * Checks how terminal bytes become characters at three depths: the UTF-8 decoder fed byte by byte,
 * a whole core written to with text and escape sequences, and the graphics table that SGR 11
 * switches on. The first two tests walk tables of rows, and each run starts from a new decoder or
 * core so that no half sequence carries over. U+FFFE is expected wherever a sequence breaks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/terminal/utf8_decoder.h"
#include "engine/html/behaviors/terminal/vt_graphics.h"
#include "tests/support/terminal_core.h"

namespace {

using dravin_test::recorded_core;
using namespace html;

// Bytes and the values the decoder delivers for them.
struct decoder_row {
  const char* name;
  std::string bytes;
  std::vector<uint32_t> values;
};

TEST(TerminalDecoder, DeliversCodePointsAndMarksBrokenSequences) {
  // Overlong and out-of-range forms just join their payload bits: C1 81 gives 1 << 6 | 1 = 0x41,
  // F5 80 80 80 gives 5 << 18 = 0x140000. One literal is split before B, which would otherwise be
  // read as another digit of the hex escape.
  const std::vector<decoder_row> rows = {
      {"ASCII", "\x41", {0x41}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
      {"a broken sequence eats the breaking byte",
       "\xC3\x41"
       "B",
       {0xFFFE, 'B'}},
      {"a lead where a continuation belongs", "\xE2\x82\xC3\xA9", {0xFFFE, 0xFFFE}},
      {"a lone continuation byte", "\x80", {0xFFFE}},
      {"FF", "\xFF", {0xFFFE}},
      {"F8", "\xF8", {0xFFFE}},
      {"an overlong form is delivered", "\xC1\x81", {0x41}},
      {"a surrogate is delivered", "\xED\xA0\x80", {0xD800}},
      {"F7 reaches U+1FFFFF", "\xF7\xBF\xBF\xBF", {0x1FFFFF}},
      {"F5 reads like F1", "\xF5\x80\x80\x80", {0x140000}},
  };
  for (const decoder_row& r : rows) {
    utf8_decoder d;
    utf8_decoder_reset(&d);
    std::vector<uint32_t> got;
    for (char c : r.bytes) {
      // No row expects this value, so finding it unchanged shows that a call returning false left
      // the output alone.
      uint32_t value = 0x12345;
      if (utf8_decoder_feed(&d, uint8_t(c), &value)) {
        got.push_back(value);
      } else {
        EXPECT_EQ(value, 0x12345u) << r.name << ": nothing is delivered before the sequence ends";
      }
    }
    EXPECT_EQ(got, r.values) << r.name;
    EXPECT_EQ(d.length, 0u) << r.name << ": idle after the last delivery";
  }
}

// Text through the core: the code points of row 0, the cursor column and
// the attributes of cell 0.
struct text_row {
  const char* name;
  std::string input;
  std::vector<uint32_t> cells;
  uint32_t column;
  vt_attributes first_attributes;
};

TEST(TerminalDecoder, TextReachesTheCellsWholeAcrossSplitsAndControls) {
  // In the last row a surviving C3 would be broken by C4 and show U+FFFE; once it is dropped, C4
  // BF gives 4 << 6 | 0x3F = 0x13F.
  const std::vector<text_row> rows = {
      {"UTF-8 text", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'A', 0xE9, 0x20AC, 0x1F600}, 4, 0},
      {"U+FFFE and the lost byte", "\xC3\x41\x80\xFF", {0xFFFE, 0xFFFE, 0xFFFE}, 3, 0},
      {"a control inside a sequence acts, then the sequence goes on", "\xC3\033[1m\xA9", {0xE9}, 1, vt_bold},
      {"special graphics map the table's bytes",
       "\033[11m\xDA\xC4\xBF\x41\xE9\x7E",
       {'+', '-', '+', 'A', 0xE9, '~'},
       6,
       0},
      {"SGR 10 goes back to UTF-8", "\033[11m\xDA\033[10m\xC3\xA9", {'+', 0xE9}, 2, 0},
      {"a sequence waits across graphics mode", "\xC3\033[11m\xC4\033[10m\xA9", {'-', 0xE9}, 2, 0},
      {"a reset leaves graphics mode and drops a half sequence", "\033[11m\033c\xC3\033c\xC4\xBF", {0x13F}, 1, 0},
  };
  for (const text_row& r : rows) {
    // Split 0 writes the input whole; the other values cut it into two non-empty writes, inside
    // escape sequences too.
    for (size_t split = 0; split < r.input.size(); ++split) {
      recorded_core core(3, 10);
      if (split == 0) {
        core.write(r.input);
      } else {
        core.write(std::string_view(r.input).substr(0, split));
        core.write(std::string_view(r.input).substr(split));
      }
      std::vector<uint32_t> got;
      for (uint32_t x = 0; x < r.cells.size(); ++x) got.push_back(core.cell(0, x).ch);
      EXPECT_EQ(got, r.cells) << r.name << ", split after " << split;
      // This cell must exist and still be blank, so a row may expect at most nine values on the
      // ten-column screen.
      EXPECT_EQ(core.cell(0, uint32_t(r.cells.size())).ch, uint32_t(' ')) << r.name << ", split after " << split;
      EXPECT_EQ(core.t->cursor.column, r.column) << r.name << ", split after " << split;
      EXPECT_EQ(core.cell(0, 0).attributes, r.first_attributes) << r.name << ", split after " << split;
    }
  }
}

TEST(TerminalDecoder, TheGraphicsTableTakesTheFirstMatchAndTheCoresMap) {
  // A map of its own: position i holds U+0100 + i.
  char16_t map[vt_graphics_map_size + 1] = {};
  for (int i = 0; i < vt_graphics_map_size; ++i) map[i] = char16_t(0x100 + i);
  vt_terminal* t = vt_open(3, 40, nullptr, nullptr, map);
  ASSERT_TRUE(t);
  std::string bytes = "\033[11m";
  for (int i = 0; i < vt_graphics_map_size; ++i) bytes += char(vt_graphics_bytes[i]);
  vt_write(t, bytes.data(), bytes.size());
  for (int i = 0; i < vt_graphics_map_size; ++i) {
    // Positions 17 and 18 expect map[16], which is 0x110, because a search from the front meets C4
    // there first.
    const int first = i >= 16 && i <= 18 ? 16 : i;  // C4 stands at 16, 17 and 18
    EXPECT_EQ(t->screen.lines[0]->cells()[i].ch, uint32_t(0x100 + first)) << "position " << i;
  }
  // A byte outside the table comes back unchanged instead of as a value from the map.
  EXPECT_EQ(vt_map_graphic(t, 'q'), u'q');
  EXPECT_EQ(vt_map_graphic(t, 0xE9), char16_t(0xE9));
  vt_close(t);
}

}  // namespace
