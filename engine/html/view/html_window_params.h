// html::window_params: what a new engine window is made from, filled by a
// script's `new Window(...)`, by modal windows and by the engine API, and
// handed to the application's create_window (html_application.h).
//
// The script values of a new window (its Window object, the "parameters"
// value, a JSX document) cannot live at this layer: the script side gives
// them to the new view before its document loads.
//
// Positions and sizes are device pixels; undefined fields leave the choice
// to the platform window. The style words are the native style and
// extended-style words of the type (set_type): the platform layer reads
// them as such.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class view;

struct window_params {
  tool::handle<view> parent;
  tool::int_v option_word;      // set only by the engine API
  tool::int_v debug;            // optional boolean: debug mode of the documents
  tool::int_v transparent;      // optional boolean
  uint16_t type = 0;            // WINDOW_POPUP .. WINDOW_DIALOG (html_window.h)
  int32_t state = 0;            // the state the window is shown in (view::show_window)
  tool::int_v direct;           // optional boolean, kept for the platform window
  bool parent_implied = false;  // the caller's window was taken: placement only, no owner
  tool::ustring caption;
  tool::string url;
  tool::array<unsigned char> data;  // the document's bytes, loaded under `url`
  tool::int_v x, y, width, height;
  int32_t alignment = 0;  // keypad placement code, negative: on the parent
  tool::int_v screen;     // monitor index
  bool client = false;    // x, y, width, height describe the client area
  bool layered = false;
  bool main_window = false;
  uintptr_t native_parent = 0;  // owner when no parent view is given
  uint32_t style = 0, ex_style = 0;

  // Sets the type; types 2, 3, 4, 5 and 6 also set their style words, any
  // other value changes only the type.
  void set_type(int t);
  // Changes only the type.
  void set_type_only(int t) { type = uint16_t(t); }
};

}  // namespace html
