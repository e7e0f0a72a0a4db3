/*
 * Answers monitor queries by building a fresh list of monitors from the X server on each call and
 * searching it; nothing is cached between calls. The lookups by point, rectangle and window end
 * either in a direct hit or in a shared fallback that applies the caller's flags. They hand out
 * handles derived from list positions, which the information, resolution and name queries turn
 * back into an index and check against the current list. That list has at least one entry and at
 * least one primary, and the lookups rely on this.
 */
#include "platform/window/pl_monitor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/display/pl_display.h"

namespace {

struct monitor {
  RECT rect;
  RECT work;
  bool primary;
  std::string name;
};

// Rectangles that only touch, or lie apart, give all zeros rather than an inverted rectangle, so
// area() of the result is zero and not a product of negative sides.
RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
  return r;
}

int64_t area(const RECT& r) { return int64_t(r.right - r.left) * int64_t(r.bottom - r.top); }

// The desktop's work area of its current desktop, when it publishes one.
bool work_area(Display* d, RECT& out) {
  // True means look up only: the atom is not created when no client has used the name, and None
  // comes back.
  Atom workarea = XInternAtom(d, "_NET_WORKAREA", True);
  if (!workarea) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 4 reads one x, y, width, height group.
  if (XGetWindowProperty(d, DefaultRootWindow(d), workarea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success ||
      !data)
    return false;
  // A property of another type than CARDINAL comes back with a count of zero and is refused here.
  bool ok = format == 32 && count >= 4;
  if (ok) {
    const long* v = reinterpret_cast<const long*>(data);  // 32-bit items come as longs
    out = RECT{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
  }
  XFree(data);
  return ok;
}

std::vector<monitor> monitors() {
  std::vector<monitor> out;
  Display* d = platform::window_headless() ? nullptr : platform::x_display();
  if (!d) {
    RECT r{0, 0, 1920, 1080};
    out.push_back({r, r, true, std::string()});
    return out;
  }
  int event_base = 0, error_base = 0, count = 0;
  if (XRRQueryExtension(d, &event_base, &error_base)) {
    if (XRRMonitorInfo* m = XRRGetMonitors(d, DefaultRootWindow(d), True, &count)) {
      for (int i = 0; i < count; ++i) {
        RECT r{m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height};
        std::string name;
        if (char* n = m[i].name ? XGetAtomName(d, m[i].name) : nullptr) {
          name = n;
          XFree(n);
        }
        // The work area starts as the whole monitor and stays so unless the clipping below finds
        // an overlap.
        out.push_back({r, r, m[i].primary != 0, name});
      }
      XRRFreeMonitors(m);
    }
  }
  if (out.empty()) {
    // without RandR the screen is one monitor
    Screen* s = DefaultScreenOfDisplay(d);
    RECT r{0, 0, WidthOfScreen(s), HeightOfScreen(s)};
    out.push_back({r, r, true, std::string()});
  }
  // The primary fallback searches for this flag, so one entry must carry it; the first stands in
  // when RandR marks none.
  if (std::none_of(out.begin(), out.end(), [](const monitor& m) { return m.primary; })) out[0].primary = true;
  RECT work;
  if (work_area(d, work))
    for (monitor& m : out) {
      // A work area of 0,30 to 3840,1080 over two 1920-wide monitors gives the right one 1920,30
      // to 3840,1080.
      RECT w = intersect(m.rect, work);
      if (area(w) > 0) m.work = w;
    }
  return out;
}

// Adding one keeps the first monitor's handle from being null, which means no monitor.
HMONITOR handle_of(size_t index) { return reinterpret_cast<HMONITOR>(uintptr_t(index + 1)); }

HMONITOR fallback(const std::vector<monitor>& list, DWORD flags, POINT pt) {
  if (flags == MONITOR_DEFAULTTOPRIMARY) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].primary) return handle_of(i);
  }
  if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
  size_t best = 0;
  int64_t best_distance = INT64_MAX;
  for (size_t i = 0; i < list.size(); ++i) {
    const RECT& r = list[i].rect;
    // Right and bottom edges lie outside the rectangle, hence the + 1: for a right edge of 1920, x
    // = 1920 is at distance 1, not 0.
    int64_t dx = pt.x < r.left ? r.left - pt.x : pt.x >= r.right ? pt.x - r.right + 1 : 0;
    int64_t dy = pt.y < r.top ? r.top - pt.y : pt.y >= r.bottom ? pt.y - r.bottom + 1 : 0;
    // Squared distances order the same as real ones, and on a tie the earlier monitor stays.
    if (dx * dx + dy * dy < best_distance) {
      best_distance = dx * dx + dy * dy;
      best = i;
    }
  }
  return handle_of(best);
}

}  // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  auto list = monitors();
  for (size_t i = 0; i < list.size(); ++i) {
    const RECT& r = list[i].rect;
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) return handle_of(i);
  }
  return fallback(list, flags, pt);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  auto list = monitors();
  int64_t best_area = 0;
  HMONITOR best = nullptr;
  for (size_t i = 0; i < list.size(); ++i) {
    int64_t a = area(intersect(list[i].rect, *rect));
    // Starting from zero with a strict comparison, a rectangle that overlaps nothing leaves best
    // null, and equal overlaps go to the earlier monitor.
    if (a > best_area) {
      best_area = a;
      best = handle_of(i);
    }
  }
  if (best) return best;
  return fallback(list, flags, POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2});
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  RECT r;
  if (!GetWindowRect(window, &r)) return fallback(monitors(), flags, POINT{0, 0});
  // An empty rectangle has no area to compare, so its top left corner decides instead.
  if (r.right <= r.left || r.bottom <= r.top) return MonitorFromPoint(POINT{r.left, r.top}, flags);
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor_handle, MONITORINFO* info) {
  // The caller must set cbSize before the call; otherwise nothing is written.
  if (!info || info->cbSize != sizeof(MONITORINFO)) return FALSE;
  auto list = monitors();
  uintptr_t index = reinterpret_cast<uintptr_t>(monitor_handle);
  if (index == 0 || index > list.size()) return FALSE;
  const monitor& m = list[index - 1];
  info->rcMonitor = m.rect;
  info->rcWork = m.work;
  info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  if (dc && dc != GetDC(nullptr)) return FALSE;
  auto list = monitors();
  for (size_t i = 0; i < list.size(); ++i) {
    RECT r = list[i].rect;
    if (clip) {
      // With a clip the procedure gets the overlap, not the whole monitor: a clip from x = 1800 to
      // 2000 on a monitor ending at 1920 yields 1800 to 1920.
      r = intersect(r, *clip);
      if (area(r) == 0) continue;
    }
    // Stopping early still counts as success, so the result does not tell whether every monitor
    // was visited.
    if (!proc(handle_of(i), dc, &r, data)) break;
  }
  return TRUE;
}

HRESULT GetDpiForMonitor(HMONITOR monitor_handle, MONITOR_DPI_TYPE, UINT* dpi_x, UINT* dpi_y) {
  if (!dpi_x || !dpi_y) return E_INVALIDARG;
  uintptr_t index = reinterpret_cast<uintptr_t>(monitor_handle);
  if (index == 0 || index > monitors().size()) return E_INVALIDARG;
  *dpi_x = *dpi_y = UINT(platform::screen_dpi());
  return S_OK;
}

namespace platform {

std::u16string monitor_device_name(HMONITOR monitor_handle) {
  auto list = monitors();
  uintptr_t index = reinterpret_cast<uintptr_t>(monitor_handle);
  if (index == 0 || index > list.size()) return std::u16string();
  const std::string& n = list[index - 1].name;
  return std::u16string(n.begin(), n.end());  // RandR names monitors in ASCII
}

}  // namespace platform
