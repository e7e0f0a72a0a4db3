// Test support of the host: a recording main table that the host's SDK
// layer is bound to for the whole test program (before its first call).
// It is the engine's own table with the window slots replaced: windows are
// numbered stand-ins, loads and script runs are recorded, and the archive
// slots stay the engine's, so "this://app/" lookups are real.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sdk/include/dravin_api.h"

namespace dravin {
class window;
}

namespace dravin_test {

struct host_call {
  std::string what;  // "create", "load", "exec", "callback", "attach", "command", "data"
  std::string text;  // URL or script URL, as UTF-8
  uintptr_t a = 0, b = 0;
  DV_HWINDOW window = nullptr;
};

struct host_table_state {
  std::vector<host_call> calls;
  int32_t exec_answer = 0;  // what application command 4 answers
  bool create_fails = false;
  std::vector<std::string> data_ready;  // bytes handed to request_data_ready
  // The texts of the recorded calls of one kind, in order.
  std::vector<std::string> texts(const std::string& what) const;
  void clear();
};

// The recording state; binds the table on first use.
host_table_state& host_table();

}  // namespace dravin_test

namespace dravin_test {

// A Vok archive of the named items (name, content), in memory.
std::vector<uint8_t> pack_archive(const std::vector<std::pair<std::string, std::string>>& items);

// Ends a host window as the engine would: the end of the window (code 5)
// and the detach of its window-level handler, in the order asked.
void end_host_window(dravin::window* w, bool detach_first);

}  // namespace dravin_test
