#include "platform/display/pl_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

std::once_flag display_once;
Display* display = nullptr;

// The screen context is one static object; its address is the handle.
char screen_dc_tag;

// The value of "Xft.dpi" in resource-database text ("name:\tvalue" lines);
// -1 when the text has none, 0 for a value that is not a number.
int dpi_from_resources(const char* text, size_t length) {
  const char* p = text;
  const char* const end = text + length;
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!eol) eol = end;
    const char* q = p;
    while (q < eol && (*q == ' ' || *q == '\t')) ++q;
    static const char key[] = "Xft.dpi";
    if (size_t(eol - q) > sizeof(key) - 1 && std::memcmp(q, key, sizeof(key) - 1) == 0) {
      q += sizeof(key) - 1;
      while (q < eol && (*q == ' ' || *q == '\t')) ++q;
      if (q < eol && *q == ':') {
        ++q;
        char buf[32];
        size_t n = 0;
        while (q < eol && (*q == ' ' || *q == '\t')) ++q;
        while (q < eol && n < sizeof(buf) - 1) buf[n++] = *q++;
        buf[n] = 0;
        // Resource values are plain decimal numbers; read without the locale.
        double v = 0, scale = 1;
        bool frac = false, any = false;
        for (size_t i = 0; i < n; ++i) {
          const char c = buf[i];
          if (c >= '0' && c <= '9') {
            any = true;
            if (frac) v += (c - '0') * (scale /= 10);
            else v = v * 10 + (c - '0');
          } else if (c == '.' && !frac) {
            frac = true;
          } else {
            break;
          }
        }
        if (any && v < 10000) return int(std::lround(v));
        return 0;
      }
    }
    p = eol + 1;
  }
  return -1;
}

} // namespace

_XDisplay* x_display() {
  std::call_once(display_once, [] {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    display = XOpenDisplay(name);
  });
  return display;
}

int screen_dpi() {
  Display* d = x_display();
  if (!d) return 96;
  // The root window's RESOURCE_MANAGER property, read now rather than the
  // copy Xlib took when the connection opened, so a changed setting counts.
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  int dpi = -1;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type,
                         &format, &items, &after, &data) == Success &&
      data) {
    if (type == XA_STRING && format == 8) dpi = dpi_from_resources(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return dpi >= 0 ? dpi : 96;
}

} // namespace platform

HDC GetDC(HWND window) {
  if (window) return nullptr;
  return reinterpret_cast<HDC>(&platform::screen_dc_tag);
}

int ReleaseDC(HWND window, HDC dc) { return dc == reinterpret_cast<HDC>(&platform::screen_dc_tag) ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
  if (dc != reinterpret_cast<HDC>(&platform::screen_dc_tag)) return 0;
  if (index == LOGPIXELSX || index == LOGPIXELSY) return platform::screen_dpi();
  return 0;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}
