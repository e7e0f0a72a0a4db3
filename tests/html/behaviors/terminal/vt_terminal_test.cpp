#include "engine/html/behaviors/terminal/vt_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/allocation_sweep.h"
#include "tests/support/terminal_core.h"

namespace {

using dravin_test::recorded_core;
using html::vt_point;

// Every cell of the screen gets a letter of its own, from its row and column.
void fill_distinct(recorded_core& core) {
  const html::vt_screen& s = core.t->screen;
  for (uint32_t r = 0; r < s.line_count; ++r)
    for (uint32_t c = 0; c < s.column_count; ++c) s.lines[r]->cells()[c] = html::vt_cell{'A' + (r * 7 + c) % 26, r};
}
uint32_t distinct_char(uint32_t r, uint32_t c) { return 'A' + (r * 7 + c) % 26; }

TEST(TerminalScreen, OpenRefusesScreensBelowTwoByTwoWithoutAMessage) {
  struct row {
    uint32_t rows, columns;
  } rows[] = {{0, 80}, {24, 0}, {1, 80}, {24, 1}, {1, 1}};
  for (const row& r : rows) {
    int messages = 0;
    auto count = [](html::vt_message, html::vt_terminal*, const void*, void* user) { ++*static_cast<int*>(user); };
    html::vt_terminal* t = html::vt_open(r.rows, r.columns, count, &messages, nullptr);
    EXPECT_EQ(t, nullptr) << r.rows << " x " << r.columns;
    EXPECT_EQ(messages, 0) << r.rows << " x " << r.columns;
    if (t) html::vt_close(t);
  }
}

TEST(TerminalScreen, AFreshCoreIsBlankAtHomeAndReportedOnceWhileOpening) {
  recorded_core core(24, 80);
  ASSERT_TRUE(core.t);
  ASSERT_EQ(core.records.size(), 2u);
  EXPECT_EQ(core.records[0].message, html::vt_msg_update);
  EXPECT_EQ(core.records[1].message, html::vt_msg_moved);
  EXPECT_EQ(html::vt_get_screen(core.t)->line_count, 24u);
  EXPECT_EQ(html::vt_get_screen(core.t)->column_count, 80u);
  EXPECT_EQ(html::vt_get_cursor(core.t).row, 0u);
  EXPECT_EQ(html::vt_get_cursor(core.t).column, 0u);
  for (uint32_t r = 0; r < 24; ++r)
    for (uint32_t c = 0; c < 80; ++c) {
      EXPECT_EQ(core.cell(r, c).ch, uint32_t(' '));
      EXPECT_EQ(core.cell(r, c).attributes, 0u);
    }
  EXPECT_EQ(core.tab_stops(), "0 8 16 24 32 40 48 56 64 72 79");
}

TEST(TerminalScreen, WritingWrapsAtOnceAndScrollsAtTheBottomRight) {
  recorded_core core(24, 80);
  core.write(std::string(80, 'x'));
  EXPECT_EQ(core.t->cursor.row, 1u);
  EXPECT_EQ(core.t->cursor.column, 0u);

  core.write("\033[24;80H");
  core.write("Z");
  EXPECT_EQ(core.t->cursor.row, 23u);
  EXPECT_EQ(core.t->cursor.column, 0u);
  EXPECT_EQ(core.cell(22, 79).ch, uint32_t('Z'));
  EXPECT_EQ(core.row_text(23), std::string(80, ' '));
  EXPECT_EQ(core.row_text(0), std::string(80, ' ')) << "the row of x's has scrolled away";
}

TEST(TerminalScreen, AWholeWriteEndsWithOneUpdateAndOneMove) {
  recorded_core core(5, 10);
  core.take_codes();
  core.write("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n\033[2J\033[3;3H");
  EXPECT_EQ(core.take_codes(), "1 0");
  core.write("\033[3;3H");
  EXPECT_EQ(core.take_codes(), "1") << "the screen is still dirty, the cursor did not move";
  html::vt_clean(core.t);
  core.write("\033[0m\033[3;3H");
  EXPECT_EQ(core.take_codes(), "") << "a clean screen and a cursor in place say nothing";
  html::vt_write(core.t, "", 0);
  EXPECT_EQ(core.take_codes(), "");
  for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(core.t->screen.lines[r]->dirty, 0);
}

TEST(TerminalScreen, ResizingKeepsTheTopLeftAndFixesTheCursor) {
  recorded_core core(24, 80);
  fill_distinct(core);
  html::vt_move_cursor(core.t, 20, 70);
  core.write("\033H");  // a tab stop of the program's, which a resize drops
  core.take_codes();
  ASSERT_TRUE(html::vt_resize(core.t, 10, 40));
  EXPECT_EQ(core.take_codes(), "1 0");
  EXPECT_EQ(core.t->cursor.row, 9u);
  EXPECT_EQ(core.t->cursor.column, 39u);
  for (uint32_t r = 0; r < 10; ++r) {
    EXPECT_EQ(core.t->screen.lines[r]->dirty, 1) << r;
    for (uint32_t c = 0; c < 40; ++c) EXPECT_EQ(core.cell(r, c).ch, distinct_char(r, c)) << r << "," << c;
  }
  EXPECT_EQ(core.tab_stops(), "0 8 16 24 32 39");

  ASSERT_TRUE(html::vt_resize(core.t, 12, 45));
  for (uint32_t r = 0; r < 12; ++r)
    for (uint32_t c = 0; c < 45; ++c) {
      const bool kept = r < 10 && c < 40;
      EXPECT_EQ(core.cell(r, c).ch, kept ? distinct_char(r, c) : uint32_t(' ')) << r << "," << c;
      if (!kept) {
        EXPECT_EQ(core.cell(r, c).attributes, 0u);
      }
    }
  EXPECT_EQ(core.t->cursor.row, 9u) << "growing leaves the cursor where it was";
}

TEST(TerminalScreen, ResizingToOneRowOrColumnIsRefusedAndChangesNothing) {
  recorded_core core(24, 80);
  fill_distinct(core);
  html::vt_line* row0 = core.t->screen.lines[0];
  core.take_codes();
  EXPECT_FALSE(html::vt_resize(core.t, 1, 80));
  EXPECT_FALSE(html::vt_resize(core.t, 24, 1));
  EXPECT_EQ(core.take_codes(), "");
  EXPECT_EQ(core.t->screen.line_count, 24u);
  EXPECT_EQ(core.t->screen.column_count, 80u);
  EXPECT_EQ(core.t->screen.lines[0], row0);
  EXPECT_EQ(core.cell(23, 79).ch, distinct_char(23, 79));
}

TEST(TerminalScreen, MoveCursorReportsOnlyARealMoveAndStaysOnTheScreen) {
  recorded_core core(24, 80);
  core.take_codes();
  html::vt_move_cursor(core.t, 0, 0);
  EXPECT_EQ(core.take_codes(), "");
  html::vt_move_cursor(core.t, 500, 500);
  ASSERT_EQ(core.records.size(), 2u);
  EXPECT_EQ(core.records[1].cursor.row, 23u);
  EXPECT_EQ(core.records[1].cursor.column, 79u);
  EXPECT_EQ(core.take_codes(), "1 0");
}

TEST(TerminalScreen, RowsOutsideTheScreenHaveNoLine) {
  recorded_core core(24, 80);
  EXPECT_EQ(html::vt_get_line(core.t, -1), nullptr);
  EXPECT_EQ(html::vt_get_line(core.t, 24), nullptr);
  EXPECT_EQ(html::vt_get_line(core.t, INT32_MIN), nullptr);
  EXPECT_EQ(html::vt_get_line(core.t, 23), core.t->screen.lines[23]);
}

TEST(TerminalScreen, ScrollingRotatesLineRecordsAndClearsWhatComesIn) {
  recorded_core core(4, 3);
  core.write("aaabbbcccdd");
  html::vt_line* a = core.t->screen.lines[0];
  html::vt_line* d = core.t->screen.lines[3];
  core.t->attributes = html::vt_bold;
  html::vt_scroll_up(core.t, 1, 99);  // limited to 4 - 1 - 1 = 2 rows
  EXPECT_EQ(core.row_text(0) + "|" + core.row_text(1) + "|" + core.row_text(2) + "|" + core.row_text(3),
            "aaa|dd |   |   ");
  EXPECT_EQ(core.t->screen.lines[0], a);
  EXPECT_EQ(core.t->screen.lines[1], d) << "records move, cells are not copied";
  EXPECT_EQ(core.cell(2, 0).attributes, 0u) << "cleared with the default attributes";
  html::vt_scroll_down(core.t, 0, 1);
  EXPECT_EQ(core.row_text(0) + "|" + core.row_text(1) + "|" + core.row_text(2), "   |aaa|dd ");
  html::vt_scroll_up(core.t, 3, 1);  // nothing below the last row to scroll
  EXPECT_EQ(core.row_text(3), "   ");
}

TEST(TerminalScreen, ResetKeepsSizeAndTabStopsAndReportsTheCursorShown) {
  recorded_core core(5, 20);
  core.write("\033[1;31mtext\033[1;5H\033H\0337\033[?25l");
  core.take_codes();
  html::vt_reset(core.t);
  EXPECT_EQ(core.take_codes(), "4 1 0");
  EXPECT_EQ(core.t->attributes, 0u);
  EXPECT_EQ(core.t->saved_attributes, 0u);
  EXPECT_EQ(core.row_text(0), std::string(20, ' '));
  EXPECT_EQ(core.tab_stops(), "0 4 8 16 19");
  EXPECT_EQ(core.t->screen.line_count, 5u);
}

// Running out of memory in the middle of a resize leaves a whole core, at
// the old size or the new one, that goes on working.
TEST(TerminalScreen, AResizeThatRunsOutOfMemoryLeavesAUsableCore) {
  struct size {
    uint32_t rows, columns;
  };
  struct row {
    size from, to;
  } rows[] = {
      {{24, 80}, {30, 100}},  // growing both ways
      {{24, 80}, {10, 40}},   // shrinking both ways
      {{24, 80}, {40, 80}},   // growing in height only
      {{24, 80}, {12, 80}},   // shrinking in height only
      {{24, 80}, {24, 132}},  // growing in width only
  };
  for (const row& r : rows) {
    recorded_core* core = nullptr;
    const long runs = dravin_test::allocation_failure_sweep(
        html::vt_allocation_countdown, 1000, 1000, 1,
        [&](long n) {
          html::vt_allocation_countdown = -1;
          core = new recorded_core(r.from.rows, r.from.columns);
          fill_distinct(*core);
          html::vt_move_cursor(core->t, r.from.rows - 1, r.from.columns - 1);
          html::vt_allocation_countdown = n;
          return html::vt_resize(core->t, r.to.rows, r.to.columns);
        },
        [&](long n, bool resized, bool finished) {
          const html::vt_screen& s = core->t->screen;
          const size expected = resized ? r.to : r.from;
          EXPECT_EQ(s.line_count, expected.rows) << "failing at allocation " << n;
          EXPECT_EQ(s.column_count, expected.columns) << "failing at allocation " << n;
          if (finished) {
            EXPECT_TRUE(resized);
          }
          const uint32_t kept_rows = std::min(r.from.rows, expected.rows);
          const uint32_t kept_columns = std::min(r.from.columns, expected.columns);
          for (uint32_t y = 0; y < s.line_count; ++y) {
            ASSERT_NE(s.lines[y], nullptr) << "row " << y << ", failing at allocation " << n;
            for (uint32_t x = 0; x < s.column_count; ++x) {
              const bool kept = y < kept_rows && x < kept_columns;
              ASSERT_EQ(core->cell(y, x).ch, kept ? distinct_char(y, x) : uint32_t(' '))
                  << y << "," << x << ", failing at allocation " << n;
            }
          }
          EXPECT_LT(core->t->cursor.row, s.line_count);
          EXPECT_LT(core->t->cursor.column, s.column_count);
          // Still usable: it writes, scrolls and clears across its whole width.
          core->write("\033[2J\033[H");
          core->write(std::string(s.column_count * s.line_count + 1, 'q'));
          EXPECT_EQ(core->row_text(s.line_count - 2), std::string(s.column_count, 'q'));
          EXPECT_EQ(core->t->cursor.row, s.line_count - 1);
          EXPECT_EQ(core->t->cursor.column, 1u);
          delete core;
        });
    EXPECT_GT(runs, 1) << "some allocation of the resize failed";
  }
}

TEST(TerminalScreen, OpeningThatRunsOutOfMemoryAnswersNullOrAWholeCore) {
  const long runs = dravin_test::allocation_failure_sweep(
      html::vt_allocation_countdown, 200, 200, 1, [](long) { return html::vt_open(6, 9, nullptr, nullptr, nullptr); },
      [](long n, html::vt_terminal* t, bool finished) {
        if (finished) {
          EXPECT_NE(t, nullptr);
        }
        if (!t) return;
        EXPECT_EQ(t->screen.line_count, 6u) << "failing at allocation " << n;
        html::vt_write(t, "\033[6;9Hx", 0);
        EXPECT_EQ(t->screen.lines[5]->cells()[8].ch, uint32_t(' ')) << "scrolled";
        EXPECT_EQ(t->screen.lines[4]->cells()[8].ch, uint32_t('x'));
        html::vt_close(t);
      });
  EXPECT_GT(runs, 1);
}

}  // namespace
