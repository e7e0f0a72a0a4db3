// Test support: a terminal core with a recorder of its messages, and the
// screen read back as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/html/behaviors/terminal/vt_terminal.h"

namespace dravin_test {

// One message of a core, its data copied out.
struct vt_record {
  html::vt_message message;
  std::string text;  // the answer, or "t" / "f" for cursor visibility
  html::vt_point cursor{0, 0};
};

// A core of rows x columns whose messages are recorded from vt_open on.
class recorded_core {
 public:
  recorded_core(uint32_t rows, uint32_t columns) { t = html::vt_open(rows, columns, record, this, nullptr); }
  ~recorded_core() {
    if (t) html::vt_close(t);
  }
  recorded_core(const recorded_core&) = delete;
  recorded_core& operator=(const recorded_core&) = delete;

  void write(std::string_view bytes) { html::vt_write(t, bytes.data(), bytes.size()); }

  // The codes of the messages recorded, in order ("1 0": an update and a
  // move), and then forgotten.
  std::string take_codes() {
    std::string s;
    for (const vt_record& r : records) s += (s.empty() ? "" : " ") + std::to_string(int(r.message));
    records.clear();
    return s;
  }
  // The answers, bells and cursor-visibility messages: "answer:<text>",
  // "bell", "cursor:t" joined by spaces, ESC shown as "\e".
  std::string side_messages() const {
    std::string s;
    for (const vt_record& r : records) {
      std::string one;
      if (r.message == html::vt_msg_answer) one = "answer:" + r.text;
      if (r.message == html::vt_msg_bell) one = "bell";
      if (r.message == html::vt_msg_cursor) one = "cursor:" + r.text;
      if (one.empty()) continue;
      s += (s.empty() ? "" : " ") + one;
    }
    std::string shown;
    for (char c : s) shown += c == '\033' ? std::string("\\e") : std::string(1, c);
    return shown;
  }

  html::vt_cell cell(uint32_t row, uint32_t column) const { return t->screen.lines[row]->cells()[column]; }
  // A row's characters, each cell as one char (code points above 0x7F as '?').
  std::string row_text(uint32_t row) const {
    std::string s;
    for (uint32_t c = 0; c < t->screen.column_count; ++c) {
      const uint32_t ch = cell(row, c).ch;
      s += ch < 0x80 ? char(ch) : '?';
    }
    return s;
  }
  // The tab stops' columns, "0 8 16 79".
  std::string tab_stops() const {
    std::string s;
    for (uint32_t c = 0; c < t->screen.column_count; ++c)
      if (t->tabs->cells()[c].ch == '*') s += (s.empty() ? "" : " ") + std::to_string(c);
    return s;
  }

  html::vt_terminal* t = nullptr;
  std::vector<vt_record> records;

 private:
  static void record(html::vt_message message, html::vt_terminal* core, const void* data, void* user) {
    recorded_core* self = static_cast<recorded_core*>(user);
    vt_record r{message, {}, core->cursor};
    if (message == html::vt_msg_answer || message == html::vt_msg_cursor) r.text = static_cast<const char*>(data);
    if (message == html::vt_msg_moved) r.cursor = *static_cast<const html::vt_point*>(data);
    self->records.push_back(r);
  }
};

}  // namespace dravin_test
