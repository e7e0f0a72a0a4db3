/*
 * Replaces the views' clock with one that reads its time from a file named on the command line.
 * The path is stored before the reader is handed to the engine, so a reading finds it set. A
 * reading can only raise one shared atomic maximum, which is also what it returns.
 */
#include "host/dvapp_test_clock.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/html/view/html_view_clock.h"

namespace dravin {

namespace {

constexpr const char* option = "--test-clock=";

// Set once before any view exists, read afterwards only.
std::string clock_file;
std::atomic<uint64_t> last_reading{0};

uint64_t read_test_clock() {
  uint64_t value = 0;
  bool digits = false;
  if (FILE* f = std::fopen(clock_file.c_str(), "rb")) {
    char text[32] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    for (size_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      const uint64_t digit = uint64_t(text[i] - '0');
      // A number the clock cannot hold is no reading at all.
      if (value > (UINT64_MAX - digit) / 10) return last_reading.load();
      value = value * 10 + digit;
      digits = true;
    }
  }
  uint64_t last = last_reading.load();
  // A failed exchange reloads `last`, so the loop ends as soon as another thread has stored an
  // equal or larger value.
  while (digits && value > last && !last_reading.compare_exchange_weak(last, value)) {
  }
  return last_reading.load();
}

}  // namespace

bool install_test_clock(int argc, char** argv) {
  const size_t length = std::strlen(option);
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strncmp(argv[i], option, length) == 0 && argv[i][length]) {
      clock_file = argv[i] + length;
      html::set_view_clock(&read_test_clock);
      return true;
    }
  return false;
}

}  // namespace dravin
