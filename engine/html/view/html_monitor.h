// html::monitor_info: what the engine knows of one monitor, in device
// pixels of the screen's coordinates: its rectangle, its work area (less
// the desktop's panels and docks), whether it is the primary one, its name
// and its resolution. The virtual screen (every monitor together) is told
// by both rectangles spanning it and the other fields at their start
// values.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

struct monitor_info {
  gool::geom::rect_t<int> monitor;
  gool::geom::rect_t<int> work;
  bool primary = false;
  tool::ustring name;
  int dpi_x = 96;
  int dpi_y = 96;
  tool::int_v spare;
};

}  // namespace html
