// Fuzz target of the terminal's escape interpreter. The first two bytes
// size a core (2 to 81 rows, 2 to 161 columns); the rest is program output,
// written in pieces cut at each 0xFE byte, where the two bytes after the
// cut either resize the screen or, when they give a size below 2, move the
// cursor. After every piece the core must keep its invariants: the screen
// of the size it was given, every row there, the cursor inside it, the
// answers it sends back NUL-terminated and short.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/html/behaviors/terminal/vt_terminal.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct watch {
  uint32_t updates = 0;
  uint32_t moves = 0;
};

void on_message(html::vt_message m, html::vt_terminal* t, const void* data, void* user) {
  watch* w = static_cast<watch*>(user);
  switch (m) {
    case html::vt_msg_update: {
      ++w->updates;
      check(data == &t->screen);
      break;
    }
    case html::vt_msg_moved: ++w->moves; break;
    case html::vt_msg_answer: check(data && std::strlen(static_cast<const char*>(data)) < 256); break;
    case html::vt_msg_cursor: {
      const char* s = static_cast<const char*>(data);
      check(s && (std::strcmp(s, "t") == 0 || std::strcmp(s, "f") == 0));
      break;
    }
    case html::vt_msg_bell: break;
  }
}

void check_core(html::vt_terminal* t, uint32_t rows, uint32_t columns) {
  const html::vt_screen* s = html::vt_get_screen(t);
  check(s->line_count == rows && s->column_count == columns);
  for (uint32_t r = 0; r < rows; ++r) {
    const html::vt_line* line = s->lines[r];
    check(line != nullptr);
    // every cell is read: the sanitizer sees a row shorter than the screen
    uint32_t sum = 0;
    for (uint32_t c = 0; c < columns; ++c) sum += line->cells()[c].ch;
    (void)sum;
  }
  const html::vt_point p = html::vt_get_cursor(t);
  check(p.row < rows && p.column < columns);
  check(t->param_count <= html::vt_max_params);
  check(html::vt_get_line(t, -1) == nullptr && html::vt_get_line(t, int32_t(rows)) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (4u << 20)) return 0;
  uint32_t rows = 2 + data[0] % 80, columns = 2 + data[1] % 160;
  watch w;
  html::vt_terminal* t = html::vt_open(rows, columns, &on_message, &w, nullptr);
  check(t != nullptr);
  check_core(t, rows, columns);
  size_t at = 2;
  while (at < size) {
    const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data + at, 0xFE, size - at));
    const size_t end = cut ? size_t(cut - data) : size;
    // (a length of 0 would read up to a NUL)
    if (end > at) html::vt_write(t, reinterpret_cast<const char*>(data + at), end - at);
    check_core(t, rows, columns);
    at = end;
    if (at + 3 <= size) {
      const uint32_t r = data[at + 1] % 90, c = data[at + 2] % 170;
      if (r >= 2 && c >= 2) {
        if (html::vt_resize(t, r, c)) rows = r, columns = c;
      } else {
        html::vt_move_cursor(t, uint32_t(data[at + 1]), uint32_t(data[at + 2]));
      }
      check_core(t, rows, columns);
      at += 3;
    } else {
      at = size;
    }
  }
  html::vt_clean(t);
  html::vt_reset(t);
  check_core(t, rows, columns);
  html::vt_close(t);
  return 0;
}
