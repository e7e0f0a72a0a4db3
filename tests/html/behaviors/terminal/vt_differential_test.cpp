// The terminal core against an independent emulator: seeded streams of the
// functions both support, compared cell by cell (characters, the attributes
// both know, the eight colours) and by cursor after every step.
//
// Where the core knowingly differs, the other emulator is given what brings
// it to the core's result instead of the step's own bytes; each such rule
// is a row of the table below, and a failure names the rules its step went
// through. A failing seed prints the shortest prefix of steps that fails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/html/behaviors/terminal/utf8_decoder.h"
#include "engine/html/behaviors/terminal/vt_graphics.h"
#include "engine/html/behaviors/terminal/vt_terminal.h"
#include "platform/base/pl_text.h"
#include "tests/support/terminal_oracle.h"

namespace {

using namespace html;

// A value is also the index of its row in `masked`, where run_seed() looks up the text to print. A
// new rule therefore needs a row at the same place, and rule_count has to stay last.
enum rule_id {
  no_pending_wrap,
  cub_beyond_the_column,
  el1_in_the_last_column,
  ich_keeps_the_last_column,
  scroll_counts,
  fills_with_attribute_0,
  esc_c_keeps_tabs,
  designations_ignored,
  modes_other_than_25_ignored,
  sgr_codes_one_by_one,
  tab_counts_unused,
  tbc_other_than_3_ignored,
  bad_sequences_and_wide_values,
  repeat_as_characters,
  csi_s_and_u_as_esc_7_and_8,
  c1_values_as_characters,
  rule_count
};

const struct {
  rule_id id;
  const char* rule;
} masked[] = {
    {no_pending_wrap, "a character in the last column wraps at once: the other side gets CR LF after it"},
    {cub_beyond_the_column, "CUB by more than the column leaves the cursor: the other side gets nothing"},
    {el1_in_the_last_column, "EL 1 in the last column leaves the last cell: the other side clears one less"},
    {ich_keeps_the_last_column, "ICH never writes the last column: the other side has the old cell put back"},
    {scroll_counts, "IL, DL, SU and SD move at most rows - row - 1 lines: the other side gets that count"},
    {fills_with_attribute_0, "cleared and scrolled-in cells take attribute 0: the other side clears with no pen"},
    {esc_c_keeps_tabs, "ESC c keeps the tab stops and homes the saved cursor: the other side has them set again"},
    {designations_ignored, "character-set designations have no effect: the other side gets the plain text"},
    {modes_other_than_25_ignored, "modes other than 25 are ignored: the other side gets nothing"},
    {sgr_codes_one_by_one, "SGR codes act one by one (38;5;196 is blink): the other side gets the plain codes"},
    {tab_counts_unused, "CHT and CBT move one stop whatever their count: the other side gets no count"},
    {tbc_other_than_3_ignored, "TBC other than 3 does nothing: the other side gets nothing"},
    {bad_sequences_and_wide_values,
     "U+FFFE for a bad sequence, overlongs and values to U+1FFFFF written: compared as U+FFFD"},
    {repeat_as_characters, "the repeat is sent to the other side as the characters it writes"},
    {csi_s_and_u_as_esc_7_and_8, "CSI s and CSI u save and restore as ESC 7 and ESC 8: the other side gets those"},
    {c1_values_as_characters,
     "graphics mode writes the bytes 80-9F as the characters U+0080-U+009F: compared as U+FFFD"},
};
// Catches a missing or an extra row, but not two rows in the wrong order.
static_assert(sizeof(masked) / sizeof(masked[0]) == rule_count);

// What the other side shows for a character of the core.
uint32_t shown(uint32_t ch) {
  // Used on both paths: for the characters sent to the other side and for the core's cells when
  // they are compared. A change here alters both alike.
  if (ch == utf8_broken_sequence || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0xFFFD;
  if (ch >= 0x80 && ch <= 0x9F) return 0xFFFD;
  return ch;
}

// Every character the other side gets is in the basic plane.
std::string utf8(uint32_t ch) { return platform::to_utf8(std::u16string(1, char16_t(ch))); }

// The attributes both know, as an absolute SGR.
std::string sgr_of(vt_attributes a) {
  // Begins with 0, so the result does not depend on the pen the other side had before. Bold with a
  // foreground of 2 gives "ESC [ 0;1;31 m".
  std::string s = "\033[0";
  const struct {
    vt_attributes bit;
    const char* code;
  } flags[] = {{vt_bold, ";1"}, {vt_underline, ";4"}, {vt_blink, ";5"}, {vt_inverse, ";7"}, {vt_strikethrough, ";9"}};
  for (const auto& f : flags)
    if (a & f.bit) s += f.code;
  // Colours are stored from 1 to 8 with 0 for none, hence the minus one: 1 becomes code 30 and 8
  // becomes 37.
  if (vt_foreground_of(a)) s += ";" + std::to_string(30 + vt_foreground_of(a) - 1);
  if (vt_background_of(a)) s += ";" + std::to_string(40 + vt_background_of(a) - 1);
  return s + "m";
}

// The core counts rows and columns from 0 and the sequence from 1, so 0,0 becomes "ESC [ 1;1 H".
std::string cup(uint32_t row, uint32_t column) {
  return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The kind selects the branch of the translator. A kind with no case there, such as `answer`, is
// passed on unchanged.
enum step_kind {
  text,
  graphics_text,
  control,
  move,
  erase,
  cells,
  lines,
  sgr,
  tabs,
  saves,
  reset,
  mode,
  designation,
  answer,
  repeat
};

// Carries the parts a step was built from beside its bytes, so the translator need not parse them
// again. Fields that a kind does not use keep their defaults.
struct step {
  step(step_kind kind, std::string ours) : kind(kind), ours(std::move(ours)) {}

  step_kind kind;
  std::string ours;        // the bytes the core gets
  char final = 0;          // of a sequence
  // -1 and 0 both act as 1, see p1(), but they are kept apart because they give different bytes:
  // no digits at all, or a "0".
  int64_t count = -1;      // its first parameter, -1 when not given
  std::string payload;     // text bytes; the letters of a designated box
  std::vector<int> codes;  // of an SGR
};

uint32_t p1(int64_t count) { return count <= 0 ? 1 : uint32_t(count); }

// A seed always gives the same stream: the output of mt19937 is fixed by the standard, and pick()
// takes a plain remainder instead of a library distribution, whose results may differ between
// implementations. Adding or reordering a draw changes the streams of existing seeds.
class generator {
 public:
  generator(uint32_t seed, uint32_t rows, uint32_t columns) : rng(seed), rows(rows), columns(columns) {}

  step next() {
    // The limits below are running totals out of 40: text takes 10 of them, moves 6, controls 4,
    // and several kinds just 1.
    const uint32_t k = pick(40);
    if (k < 10) return text_step();
    if (k < 12) return graphics_step();
    if (k < 16) return control_step();
    if (k < 22) return move_step();
    if (k < 24) return sequence(erase, pick(2) ? 'J' : 'K', int64_t(pick(5)) - 1);
    if (k < 27) return sequence(cells, "XP@"[pick(3)], count());
    if (k < 29) return sequence(lines, "LMST"[pick(4)], count());
    if (k < 32) return sgr_step();
    if (k < 34) return tab_step();
    if (k < 35) return saves_step();
    // A reset is drawn once in 160 steps on average, as it wipes the state that the steps before
    // it built up.
    if (k < 36) return pick(4) ? mode_step() : step{reset, "\033c"};
    if (k < 37) return mode_step();
    if (k < 38) return designation_step();
    if (k < 39) return step{answer, pick(2) ? "\033[c" : "\033[6n"};
    // Counts run up to 3 * columns - 2, enough for a repeat to wrap over several rows.
    return sequence(repeat, 'b', int64_t(pick(3 * columns)) - 1);
  }

 private:
  uint32_t pick(uint32_t n) { return uint32_t(rng() % n); }
  // Half of the draws lie between 1 and rows + 2, around the edges of the screen. The others are a
  // missing count, a zero, and 300 to 399, which is more than any tested screen has rows or
  // columns.
  int64_t count() {
    switch (pick(6)) {
      case 0: return -1;
      case 1: return 0;
      case 2: return 300 + pick(100);
      default: return 1 + pick(rows + 2);
    }
  }
  step sequence(step_kind kind, char final, int64_t count) {
    step s{kind, "\033[" + (count < 0 ? std::string() : std::to_string(count)) + final};
    s.final = final;
    s.count = count;
    return s;
  }
  step text_step() {
    // Well-formed sequences stand beside ones that UTF-8 forbids, so that both the decoder and the
    // mapping in shown() are exercised.
    static const char* const pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xE2\x94\x80",     "\xC3\x41",    "\x80",
                                         "\xFF",     "\xC1\x81",     "\xF4\x90\x80\x80", "\xED\xA0\x80"};
    std::string bytes;
    // Three times in four at most 6 characters. Otherwise up to three rows' worth, so that the
    // text wraps, and scrolls near the bottom.
    const uint32_t n = 1 + pick(pick(4) ? 6 : 3 * columns);
    for (uint32_t i = 0; i < n; ++i) {
      if (pick(10) < 9)
        bytes += char(0x20 + pick(0x5F));
      else
        bytes += pieces[pick(sizeof(pieces) / sizeof(pieces[0]))];
    }
    step s{text, bytes};
    s.payload = bytes;
    return s;
  }
  // Bytes of the graphics table and plain letters in graphics mode, which
  // ends with the step (the bytes below 0x20 are left to the tables of the
  // core's own tests: the other side shows no control characters).
  step graphics_step() {
    std::string bytes;
    for (uint32_t i = 0, n = 1 + pick(8); i < n; ++i) {
      const uint8_t b = vt_graphics_bytes[pick(vt_graphics_map_size)];
      bytes += b >= 0x20 ? char(b) : char('a' + pick(26));
    }
    step s{graphics_text, "\033[11m" + bytes + "\033[10m"};
    // The payload leaves out the two sequences around it: the other side gets the mapped
    // characters and never sees the mode change.
    s.payload = bytes;
    return s;
  }
  step control_step() {
    // Line feed and carriage return are listed twice to be drawn twice as often. The sizeof below
    // is the number of entries, as these are single chars with no terminator.
    static const char controls[] = {7, 8, 9, 10, 13, 10, 13};
    return step{control, std::string(1, controls[pick(sizeof(controls))])};
  }
  step move_step() {
    const char final = "ABCDEFGdHf"[pick(10)];
    if (final != 'H' && final != 'f') return sequence(move, final, count());
    // From -1, meaning left out, to two past the last row or column. With 6 rows that is -1 to 8,
    // which covers the zero and the clamping at the far edge.
    const int64_t r = int64_t(pick(rows + 4)) - 1, c = int64_t(pick(columns + 4)) - 1;
    // One time in three the semicolon and the column are both left out, and even with a semicolon
    // either number may be empty.
    std::string p = (r < 0 ? std::string() : std::to_string(r)) +
                    (pick(3) ? ";" + (c < 0 ? std::string() : std::to_string(c)) : "");
    step s{move, "\033[" + p + final};
    s.final = final;
    return s;
  }
  step sgr_step() {
    static const int same[] = {0,  1,  22, 4,  24, 5,  25, 7,  27, 9,  29, 30, 31, 32, 33,
                               34, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49};
    static const int other[] = {2, 23, 8, 28, 3, 21, 10, 11, 38, 48, 90, 97, 100, 196, 53};
    step s{sgr, ""};
    const uint32_t n = pick(5) ? 1 + pick(3) : pick(9);
    for (uint32_t i = 0; i < n; ++i)
      s.codes.push_back(pick(4) ? same[pick(sizeof(same) / sizeof(int))] : other[pick(sizeof(other) / sizeof(int))]);
    // A draw of no codes always ends in this branch, so each SGR step carries at least one code.
    if (n == 0 || pick(3) == 0) {
      // now and then one of the extended colour forms
      if (pick(2))
        s.codes = {38, 5, int(pick(256))};
      else
        s.codes = {48, 2, int(pick(256)), int(pick(256)), int(pick(256))};
    }
    s.ours = "\033[";
    for (size_t i = 0; i < s.codes.size(); ++i) s.ours += (i ? ";" : "") + std::to_string(s.codes[i]);
    s.ours += "m";
    return s;
  }
  step tab_step() {
    switch (pick(6)) {
      case 0: return step{tabs, "\033H"};
      // Three times in four the count is 3, which clears the tab stops. The rest send 0 or no
      // count, which the core ignores.
      case 1: return sequence(tabs, 'g', pick(4) ? 3 : int64_t(pick(2)) - 1);
      case 2: return sequence(tabs, 'Z', count());
      default: return sequence(tabs, 'I', count());
    }
  }
  step saves_step() {
    // An octal escape takes at most three digits, so "\0337" is ESC followed by the character 7.
    static const char* const forms[] = {"\0337", "\0338", "\033[s", "\033[u"};
    return step{saves, forms[pick(4)]};
  }
  step mode_step() {
    static const char* const forms[] = {"\033[?25l", "\033[?25h", "\033[4h",     "\033[4l", "\033[?7l",
                                        "\033[20h",  "\033[?6h",  "\033[?1049h", "\033[?5h"};
    return step{mode, forms[pick(9)]};
  }
  step designation_step() {
    static const char* const plain[] = {"\033(B", "\033)B", "\033*B", "\033+B"};
    if (pick(2)) return step{designation, plain[pick(4)]};
    std::string letters;
    for (uint32_t i = 0, n = 1 + pick(6); i < n; ++i) letters += "lqkxjmtuvwn"[pick(11)];
    // Only the letters go into the payload. The plain forms above leave it empty, and the
    // translator tells the two apart by that.
    step s{designation, "\033(0" + letters + "\033(B"};
    s.payload = letters;
    return s;
  }

  std::mt19937 rng;
  uint32_t rows, columns;
};

// What the other emulator gets for a step, given the core's state before it.
class translator {
 public:
  explicit translator(const vt_terminal* t) : t(t), rows(t->screen.line_count), columns(t->screen.column_count) {}

  std::string operator()(const step& s) {
    const vt_point c = t->cursor;
    switch (s.kind) {
      case text: return characters(decoded(s.payload));
      case graphics_text: {
        std::vector<uint32_t> chars;
        for (char b : s.payload) chars.push_back(vt_map_graphic(t, uint8_t(b)));
        return characters(chars);
      }
      case control:
        // On the last row a line feed scrolls a new row in, so the rule for the pen applies.
        // Elsewhere it only moves the cursor.
        if (s.ours[0] == '\n' && c.row == rows - 1) return filled("\n");
        return s.ours;
      case move:
        // At column 3 a count of 5 leaves the core's cursor at 3, while a count of 3 still moves
        // it to column 0 and is sent as it is.
        if (s.final == 'D' && p1(s.count) > c.column) return use(cub_beyond_the_column, "");
        return s.ours;
      case erase:
        // The other side steps one column left, clears up to there and steps back, so its last
        // cell survives as the core's does.
        if (s.final == 'K' && s.count == 1 && c.column == columns - 1)
          return filled(use(el1_in_the_last_column, "\b\033[1K\033[C"));
        return filled(s.ours);
      case cells:
        if (s.final == '@') return insert_chars(s);
        return filled(s.ours);
      case lines: {
        // IL and DL have the rows below the cursor to work with, SU and SD all but one row. With 6
        // rows and the cursor in row 4, an IL of 3 is sent as 1. On the last row nothing is sent.
        const uint32_t room = s.final == 'L' || s.final == 'M' ? rows - c.row - 1 : rows - 1;
        const uint32_t n = p1(s.count) < room ? p1(s.count) : room;
        if (n != p1(s.count)) use(scroll_counts, "");
        return n ? filled("\033[" + std::to_string(n) + s.final) : std::string();
      }
      case sgr: return plain_codes(s);
      case tabs:
        if (s.final == 'I') return use(tab_counts_unused, "\t");
        if (s.final == 'Z') return use(tab_counts_unused, "\033[Z");
        if (s.final == 'g' && s.count != 3) return use(tbc_other_than_3_ignored, "");
        return s.ours;
      case saves:
        if (s.ours == "\033[s") return use(csi_s_and_u_as_esc_7_and_8, "\0337");
        if (s.ours == "\033[u") return use(csi_s_and_u_as_esc_7_and_8, "\0338");
        return s.ours;
      case reset: {
        // Resets, saves the cursor at home and clears the tab stops. Each stop of the core, marked
        // by an asterisk in its tabs line, is then set by moving to its column, and the cursor
        // goes home at the end.
        std::string out = "\033c\0337\033[3g";
        for (uint32_t x = 0; x < columns; ++x)
          if (t->tabs->cells()[x].ch == '*') out += cup(0, x) + "\033H";
        return use(esc_c_keeps_tabs, out + "\033[H");
      }
      case mode:
        // A plain search is enough because, of all the forms in mode_step(), only the two for mode
        // 25 contain "25".
        if (s.ours.find("25") != std::string::npos) return s.ours;
        return use(modes_other_than_25_ignored, "");
      case designation:
        if (s.payload.empty()) return s.ours;
        {
          // The letter right after "ESC ( 0" ends that sequence: an action's
          // final is swallowed, any other letter is text.
          static const char finals[] = "ABCDEFGHIJKLMPSTXZbcdfghilmnsu@";
          // For "lqk" the l is among the finals, so only "qk" is printed. For "qk" the q is not,
          // and both letters are.
          std::string letters = s.payload;
          if (std::string(finals).find(letters[0]) != std::string::npos) letters.erase(0, 1);
          use(designations_ignored, "");
          return characters(decoded(letters));
        }
      case repeat: {
        // The core repeats the cell to the left of the cursor, whatever wrote it. In column 0
        // there is none, and nothing is written.
        if (c.column == 0) return "";
        const uint32_t ch = t->screen.lines[c.row]->cells()[c.column - 1].ch;
        use(repeat_as_characters, "");
        return characters(std::vector<uint32_t>(p1(s.count), ch));
      }
      default: return s.ours;
    }
  }

  std::vector<rule_id> applied;

 private:
  // Hands the bytes back so that a call can stand inside a return. Calls with an empty string are
  // there only to note the rule. A rule may be noted several times in a step.
  std::string use(rule_id rule, std::string bytes) {
    applied.push_back(rule);
    return bytes;
  }
  // Cleared cells on the other side take the pen's colours: it clears with
  // no pen and gets the attributes back afterwards.
  std::string filled(const std::string& bytes) {
    if (t->attributes == 0) return bytes;
    return use(fills_with_attribute_0, "\033[0m" + bytes + sgr_of(t->attributes));
  }
  std::vector<uint32_t> decoded(const std::string& bytes) {
    std::vector<uint32_t> chars;
    // Works on a copy, since the core is fed the same bytes right afterwards and must find its own
    // decoder as it was.
    utf8_decoder d = t->decoder;  // a sequence may have begun in an earlier step
    for (char b : bytes) {
      uint32_t ch;
      if (t->graphics)
        chars.push_back(vt_map_graphic(t, uint8_t(b)));
      else if (utf8_decoder_feed(&d, uint8_t(b), &ch))
        chars.push_back(ch);
    }
    return chars;
  }
  std::string characters(const std::vector<uint32_t>& chars) {
    std::string out;
    // Followed here by hand, because the core's cursor does not move until the step is written to
    // it.
    uint32_t row = t->cursor.row, column = t->cursor.column;
    for (uint32_t ch : chars) {
      if (shown(ch) != ch) use(ch >= 0x80 && ch <= 0x9F ? c1_values_as_characters : bad_sequences_and_wide_values, "");
      out += utf8(shown(ch));
      // With 12 columns and the cursor in column 10, "abc" puts b in column 11. CR LF follows it
      // at once, and c lands in column 0 of the next row.
      if (column + 1 < columns) {
        column++;
        continue;
      }
      use(no_pending_wrap, "");
      // On the last row this line feed scrolls, so the row stays the same and the new row must be
      // filled with no pen.
      out += row == rows - 1 ? filled("\r\n") : "\r\n";
      column = 0;
      if (row + 1 < rows) row++;
    }
    return out;
  }
  std::string plain_codes(const step& s) {
    static const int same[] = {0, 1, 22, 4, 24, 5, 25, 7, 27, 9, 29, 39, 49};
    if (s.codes.empty()) return s.ours;
    std::string kept;
    for (int code : s.codes) {
      bool plain = (code >= 30 && code <= 37) || (code >= 40 && code <= 47);
      for (int c : same) plain = plain || c == code;
      if (plain) kept += (kept.empty() ? "" : ";") + std::to_string(code);
    }
    // ESC, the bracket and the final m are the three bytes beyond the codes, so any other
    // difference in length means that a code was dropped. "38;5;196" keeps only the 5.
    if (kept.size() + 3 != s.ours.size()) use(sgr_codes_one_by_one, "");
    // With no code kept nothing may be sent, as an SGR without codes would reset the other side's
    // pen.
    return kept.empty() ? std::string() : "\033[" + kept + "m";
  }
  std::string insert_chars(const step& s) {
    const vt_point c = t->cursor;
    // The cells between the cursor and the last column. With 12 columns and the cursor in column
    // 9, a count of 5 becomes 2. In the last column it becomes 0 and the step does nothing.
    const uint32_t room = columns - c.column - 1;
    const uint32_t n = p1(s.count) < room ? p1(s.count) : room;
    use(ich_keeps_the_last_column, "");
    if (n == 0) return "";
    // Has to be taken now: the insertion on the other side pushes this cell off the row, and it is
    // then written again with its own attributes. The cursor and the pen are put back last.
    const vt_cell last = t->screen.lines[c.row]->cells()[columns - 1];
    return "\033[0m\033[" + std::to_string(n) + "@" + cup(c.row, columns - 1) + sgr_of(last.attributes) +
           utf8(shown(last.ch)) + cup(c.row, c.column) + sgr_of(t->attributes);
  }

  const vt_terminal* t;
  uint32_t rows, columns;
};

std::string shown_bytes(const std::string& bytes) {
  std::string s;
  for (unsigned char b : bytes) {
    // A backslash in the data is written as hex too, so each backslash in the result starts an
    // escape.
    if (b == 0x1B)
      s += "\\e";
    else if (b >= 0x20 && b < 0x7F && b != '\\')
      s += char(b);
    else {
      static const char hex[] = "0123456789ABCDEF";
      s += "\\x";
      s += hex[b >> 4];
      s += hex[b & 15];
    }
  }
  return s;
}

// The first difference between the two screens and cursors, or "".
std::string difference(const vt_terminal* t, const dravin_test::terminal_oracle& o) {
  for (uint32_t y = 0; y < t->screen.line_count; ++y)
    for (uint32_t x = 0; x < t->screen.column_count; ++x) {
      const vt_cell c = t->screen.lines[y]->cells()[x];
      const dravin_test::oracle_cell e = o.cell(int(y), int(x));
      const vt_attributes a = c.attributes;
      // Only attributes known to both sides are compared. Other bits of the core may differ unseen
      // here, but the message prints its whole attribute value.
      const bool same = shown(c.ch) == e.ch && bool(a & vt_bold) == e.bold && bool(a & vt_underline) == e.underline &&
                        bool(a & vt_blink) == e.blink && bool(a & vt_inverse) == e.inverse &&
                        bool(a & vt_strikethrough) == e.strikethrough && int(vt_foreground_of(a)) == e.foreground &&
                        int(vt_background_of(a)) == e.background;
      if (!same)
        return "cell " + std::to_string(y) + "," + std::to_string(x) + ": core U+" + std::to_string(c.ch) +
               " attributes " + std::to_string(a) + ", other U+" + std::to_string(e.ch) + " bold " +
               std::to_string(e.bold) + " underline " + std::to_string(e.underline) + " blink " +
               std::to_string(e.blink) + " inverse " + std::to_string(e.inverse) + " strike " +
               std::to_string(e.strikethrough) + " colours " + std::to_string(e.foreground) + "/" +
               std::to_string(e.background);
    }
  if (int(t->cursor.row) != o.cursor_row() || int(t->cursor.column) != o.cursor_column())
    return "cursor: core " + std::to_string(t->cursor.row) + "," + std::to_string(t->cursor.column) + ", other " +
           std::to_string(o.cursor_row()) + "," + std::to_string(o.cursor_column());
  return "";
}

// Runs one seed; "" when both sides agree after every step, else the
// shortest failing prefix with the difference and the rules of its last step.
std::string run_seed(uint32_t seed, uint32_t rows, uint32_t columns, int steps) {
  vt_terminal* t = vt_open(rows, columns, nullptr, nullptr, nullptr);
  dravin_test::terminal_oracle other{int(rows), int(columns)};
  other.write("\0337");  // its saved cursor at home with no pen, as a fresh core's
  generator g(seed, rows, columns);
  std::string prefix, failure;
  for (int i = 0; i < steps && failure.empty(); ++i) {
    const step s = g.next();
    translator translate(t);
    // Must come before vt_write(), since the rules depend on where the cursor stood and what the
    // cells held before the step.
    const std::string theirs = translate(s);
    vt_write(t, s.ours.data(), s.ours.size());
    other.write(theirs);
    // The loop ends at the first step that differs, so the bytes gathered so far are the shortest
    // failing prefix without any further search.
    prefix += s.ours;
    const std::string d = difference(t, other);
    if (d.empty()) continue;
    failure = "seed " + std::to_string(seed) + " (" + std::to_string(rows) + " x " + std::to_string(columns) +
              "), after step " + std::to_string(i) + ": " + d + "\n  shortest failing prefix: \"" +
              shown_bytes(prefix) + "\"\n  its last step: \"" + shown_bytes(s.ours) + "\", the other side got \"" +
              shown_bytes(theirs) + "\"";
    for (rule_id r : translate.applied) failure += "\n  masked by: " + std::string(masked[r].rule);
  }
  // Reached on failure too, because a difference ends the loop through its condition and not by a
  // return.
  vt_close(t);
  return failure;
}

TEST(TerminalDifferential, SeededStreamsAgreeWithAnIndependentEmulator) {
  // The small screen meets its edges often and the 24 x 80 one has ordinary proportions. On 2 x 2
  // every cell lies in the first or last column, and every row is the top or the bottom one.
  struct shape {
    uint32_t rows, columns;
    uint32_t seeds;
    int steps;
  } shapes[] = {{6, 12, 300, 200}, {24, 80, 30, 400}, {2, 2, 100, 100}};
  for (const shape& s : shapes)
    for (uint32_t seed = 1; seed <= s.seeds; ++seed) {
      const std::string failure = run_seed(seed, s.rows, s.columns, s.steps);
      // Stops at the first failing seed, so a broken rule gives one report and not hundreds.
      ASSERT_EQ(failure, "");
    }
}

}  // namespace
