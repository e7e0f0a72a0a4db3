// The monitors as the engine numbers them: from 0 in the platform's order,
// the list read afresh by every call. A negative index stands for the
// virtual screen, the rectangle that spans every monitor.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/html/view/html_monitor.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {
class view;
}

namespace mswin {

int monitor_count();
// The monitor's record; for a negative index both rectangles are the
// virtual screen's. False for an index beyond the list.
bool get_monitor_info(int index, html::monitor_info& out);
// The monitor's device name, else "monitor N" with its index.
tool::ustring monitor_name(int index);
// The index of the monitor nearest the view's window; -1 when it is none
// of the list (a view without a native window).
int monitor_of_window(html::view* v);
// A copy of what the monitor shows (of the virtual screen for a negative
// index), an opaque bitmap of the monitor's size read from the X server;
// null for an index beyond the list, headless, or when the screen cannot
// be read.
tool::handle<gool::image> monitor_snapshot(int index);

}  // namespace mswin
