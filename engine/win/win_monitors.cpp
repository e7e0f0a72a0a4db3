/*
 * Answers questions about monitors by index into a list enumerated afresh on each call, so an
 * index holds only while the set of monitors stays the same. get_monitor_info describes one
 * monitor or, for a negative index, the box around them all. monitor_snapshot copies the screen
 * pixels of that rectangle into a bitmap, and monitor_of_window goes the other way, from a view to
 * an index.
 */
#include "engine/win/win_monitors.h"

#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/view/html_view.h"
#include "platform/display/pl_display.h"
#include "platform/window/pl_monitor.h"

namespace mswin {

namespace {

// data carries the address of the vector in monitor_handles, which stays valid because the
// enumeration ends before that function returns. Returning TRUE keeps the enumeration going.
BOOL collect(HMONITOR m, HDC, RECT*, LPARAM data) {
  reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(m);
  return TRUE;
}

std::vector<HMONITOR> monitor_handles() {
  std::vector<HMONITOR> out;
  EnumDisplayMonitors(nullptr, nullptr, &collect, LPARAM(&out));
  return out;
}

html::recti rect_of(const RECT& r) { return html::recti(r.left, r.top, r.right, r.bottom); }

}  // namespace

int monitor_count() { return int(monitor_handles().size()); }

bool get_monitor_info(int index, html::monitor_info& out) {
  const std::vector<HMONITOR> list = monitor_handles();
  MONITORINFO mi{};
  mi.cbSize = sizeof(MONITORINFO);
  if (index < 0) {
    html::recti all;
    bool first = true;
    for (HMONITOR m : list) {
      if (!GetMonitorInfoW(m, &mi)) continue;
      const html::recti r = rect_of(mi.rcMonitor);
      // The first monitor that answers seeds the box, so the default rectangle never enters the
      // minimum and maximum. Monitors at (0, 0, 1920, 1080) and (-1280, 0, 0, 1024) give (-1280,
      // 0, 1920, 1080).
      all = first ? r
                  : html::recti(std::min(all.left(), r.left()), std::min(all.top(), r.top()),
                                std::max(all.right(), r.right()), std::max(all.bottom(), r.bottom()));
      first = false;
    }
    out = html::monitor_info();
    out.monitor = out.work = all;
    return true;
  }
  if (size_t(index) >= list.size() || !GetMonitorInfoW(list[size_t(index)], &mi)) return false;
  out = html::monitor_info();
  out.monitor = rect_of(mi.rcMonitor);
  out.work = rect_of(mi.rcWork);
  out.primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
  out.name = monitor_name(index);
  UINT dx = 96, dy = 96;
  // On any result but S_OK, out keeps the DPI that monitor_info starts with.
  if (GetDpiForMonitor(list[size_t(index)], MDT_EFFECTIVE_DPI, &dx, &dy) == S_OK) {
    out.dpi_x = int(dx);
    out.dpi_y = int(dy);
  }
  return true;
}

tool::ustring monitor_name(int index) {
  const std::vector<HMONITOR> list = monitor_handles();
  if (index >= 0 && size_t(index) < list.size()) {
    const std::u16string n = platform::monitor_device_name(list[size_t(index)]);
    if (!n.empty()) return tool::ustring(tool::slice<char16_t>(n.data(), uint32_t(n.size())));
  }
  // Reached for an index out of range as well as for a monitor without a device name: index 7 of
  // two monitors gives "monitor 7".
  return tool::ustring::format(u"monitor %d", index);
}

int monitor_of_window(html::view* v) {
  HWND h = v ? reinterpret_cast<HWND>(v->get_hwnd()) : nullptr;
  if (!h) return -1;
  // A window lying off every screen still gets the nearest monitor, so -1 mostly means no view or
  // no native window.
  const HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST);
  const std::vector<HMONITOR> list = monitor_handles();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == m) return int(i);
  return -1;
}

tool::handle<gool::image> monitor_snapshot(int index) {
  html::monitor_info info;
  if (!get_monitor_info(index, info)) return nullptr;
  const html::recti& r = info.monitor;
  // The limit holds for the whole desktop too: three monitors of 7680 pixels side by side span
  // 23040, so index -1 gives null there.
  if (r.empty() || r.width() > 16384 || r.height() > 16384) return nullptr;
  tool::handle<gool::bitmap> b = new gool::bitmap(r.size(), false, true);
  // The slice counts bytes and the reader takes 32-bit words, hence the division by 4: 1920 by
  // 1080 pixels are 8294400 bytes or 2073600 words.
  const tool::writable_slice<uint8_t> bytes = b->writable_pixels();
  // The screen's opaque 0xFFRRGGBB words are the bitmap's pixels as stored.
  if (!platform::read_screen_pixels(r.left(), r.top(), r.width(), r.height(), reinterpret_cast<uint32_t*>(bytes.start),
                                    bytes.length / 4))
    return nullptr;
  return b.ptr();
}

}  // namespace mswin
