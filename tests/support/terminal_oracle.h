// Test support: an independent terminal emulator (libvterm, a test-only
// black box reached through its public header alone) that the terminal
// core's differential test compares screens with.
#pragma once

#include <cstdint>
#include <string_view>

namespace dravin_test {

// What both emulators know of a cell. Colours as the core numbers them: 0
// default, 1-8 black to white, -1 any other colour.
struct oracle_cell {
  uint32_t ch;  // a blank cell reads as ' '
  bool bold, underline, blink, inverse, strikethrough;
  int foreground, background;
};

class terminal_oracle {
 public:
  terminal_oracle(int rows, int columns);
  ~terminal_oracle();
  terminal_oracle(const terminal_oracle&) = delete;
  terminal_oracle& operator=(const terminal_oracle&) = delete;

  void write(std::string_view bytes);
  oracle_cell cell(int row, int column) const;
  int cursor_row() const;
  int cursor_column() const;

 private:
  struct state;
  state* _s;
};

}  // namespace dravin_test
