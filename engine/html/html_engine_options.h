// Process-wide settings a host sets through the engine's options before it
// starts windows and requests; the subsystems named with each read them at
// the moment they act. The network settings live with the loaders
// (html::network_settings), the back-end mode and the platform-themes flag
// with the window layer.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/tool/tl_string_t.h"

namespace html {

// The parts of the script system module that new script contexts get.
enum script_feature : uint32_t {
  SCRIPT_FEATURE_FILE_IO = 1,   // "fs"
  SCRIPT_FEATURE_SOCKET_IO = 2, // "dns", "TCP", "TTY", "Pipe", "UDP"
  SCRIPT_FEATURE_SYSINFO = 8,   // the operating-system functions and child processes
};

struct engine_options {
  // Read whenever a script context sets up its system module.
  std::atomic<uint32_t> script_features{0};
  // The views' resolution flag at creation.
  std::atomic<bool> logical_pixels_default{true};
  // Whether windows answer the accessibility root object request.
  std::atomic<bool> ui_automation{false};
  // Whether windows offer touch manipulation.
  std::atomic<bool> touch_manipulation{true};
};
engine_options& options();

// The script that every document's script context runs first (as the
// resource "dravin:init"); empty for none. Guarded: set from any thread.
void set_init_script(const tool::string& text);
tool::string init_script();

} // namespace html
