// Process-wide settings a host sets through the engine's options before it
// starts windows and requests; the subsystems named with each read them at
// the moment they act. The network settings live with the loaders
// (html::network_settings), the back-end mode and the platform-themes flag
// with the window layer, the script system module's features in
// tool::runtime_features.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/tool/tl_string_t.h"

namespace html {

struct engine_options {
  // The views' resolution flag at creation.
  std::atomic<bool> logical_pixels_default{true};
  // Whether windows answer the accessibility root object request.
  std::atomic<bool> ui_automation{false};
  // Whether windows offer touch manipulation.
  std::atomic<bool> touch_manipulation{true};
  // How long, in milliseconds, a script may keep the UI thread from its
  // queue before it is stopped, once input or a close request waits there
  // (dvjs::script_watchdog); 0: scripts are never stopped.
  std::atomic<uint32_t> script_time_limit_ms{5000};
  // The GL memory, in MiB, one WebGL canvas's context may hold in buffers,
  // textures and renderbuffers, its drawing buffers included (read when a
  // canvas attaches). 256 MiB: a page's worth of large textures, well
  // below what a window may take of the machine.
  std::atomic<uint32_t> webgl_memory_mib{256};
  // The bounds of the WebGL canvases of one document (webgl_budget.h): the
  // bytes, in KiB, of one shader's source (a driver's build time and
  // memory grow faster than its source: 256 KiB, several times the largest
  // shaders pages write, builds in seconds); the shaders and programs
  // alive at once; the milliseconds the document's shader compiles and
  // program links may take in any ten seconds; and how long, in
  // milliseconds, one GL command may hold the window before the canvas
  // loses its context.
  std::atomic<uint32_t> webgl_shader_source_kib{256};
  std::atomic<uint32_t> webgl_live_shaders{512};
  std::atomic<uint32_t> webgl_live_programs{256};
  std::atomic<uint32_t> webgl_build_ms{2000};
  std::atomic<uint32_t> webgl_command_ms{2000};
};
engine_options& options();

// The script that every document's script context runs first (as the
// resource "dravin:init"); empty for none. Guarded: set from any thread.
void set_init_script(const tool::string& text);
tool::string init_script();

}  // namespace html
