#include "platform/display/pl_display.h"

#include "platform/display/pl_desktop.h"
#include "platform/display/pl_display_facts.h"
#include "platform/display/pl_screen_reader.h"
#include "platform/display/pl_x_faults.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>

#include <langinfo.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/pl_text.h"

namespace platform {

namespace {

std::once_flag display_once;
Display* display = nullptr;

// Xlib's input methods and compose tables follow LC_CTYPE, and in the "C"
// locale they give no text beyond Latin-1 (an input method's preedit and
// commits come back empty): the user's locale when it is a UTF-8 one,
// else C.UTF-8. Nothing of the engine's own reads LC_CTYPE.
void use_utf8_character_type() {
  const char* user = std::setlocale(LC_CTYPE, "");
  const char* codeset = user ? nl_langinfo(CODESET) : nullptr;
  if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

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
            if (frac)
              v += (c - '0') * (scale /= 10);
            else
              v = v * 10 + (c - '0');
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

}  // namespace

bool read_screen_pixels(int left, int top, int width, int height, uint32_t* out, size_t capacity) {
  Display* d = x_display();
  const long w = width, h = height;
  if (!d || !out || w <= 0 || h <= 0 || w > 16384 || h > 16384 || size_t(w) * size_t(h) > capacity) return false;
  if (DefaultDepth(d, DefaultScreen(d)) < 24) return false;
  // The server refuses (with an error) a rectangle beyond the root window:
  // it is not asked.
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  if (left < 0 || top < 0 || long(left) + w > sw || long(top) + h > sh) return false;
  XImage* img = XGetImage(d, DefaultRootWindow(d), left, top, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!img) return false;
  const bool direct =
      img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 && img->blue_mask == 0xFF;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const unsigned long p = direct ? reinterpret_cast<const uint32_t*>(img->data + y * img->bytes_per_line)[x]
                                     : XGetPixel(img, int(x), int(y));
      out[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t(p & 0xFFFFFF);
    }
  XDestroyImage(img);
  return true;
}

_XDisplay* x_display() {
  std::call_once(display_once, [] {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    // Windows on several threads make requests at once: Xlib locks each
    // connection (a no-op when the host switched it on already).
    XInitThreads();
    use_utf8_character_type();
    display = XOpenDisplay(name);
    if (display) detail::install_x_fault_handlers(display);
  });
  return display;
}

_XDisplay* open_x_connection() {
  Display* first = x_display();
  if (!first) return nullptr;
  Display* d = XOpenDisplay(DisplayString(first));
  if (d) detail::install_x_fault_handlers(d);
  return d;
}

void close_x_connection(_XDisplay* d) {
  if (!d || d == display) return;
  detail::forget_x_connection(d);
  XCloseDisplay(d);
}

int window_scale() {
  // A whole number, as the desktop's toolkits take it (GDK_SCALE=2).
  const char* v = getenv("GDK_SCALE");
  if (!v || *v < '1' || *v > '9' || v[1]) return 1;
  return *v - '0';
}

int screen_dpi() {
  Display* d = x_display();
  if (!d) return 96;
  const int scale = window_scale();
  // The settings manager's resolution of text, in 1024ths of a dot per
  // inch, comes first.
  if (const int xft = desktop_xsettings().xft_dpi; xft > 0) return int((int64_t(xft) + 512) / 1024) * scale;
  // The root window's RESOURCE_MANAGER property, read now rather than the
  // copy Xlib took when the connection opened, so a changed setting counts.
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  int dpi = -1;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format,
                         &items, &after, &data) == Success &&
      data) {
    if (type == XA_STRING && format == 8) dpi = dpi_from_resources(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return (dpi >= 0 ? dpi : 96) * scale;
}

}  // namespace platform

BOOL MessageBeep(UINT) {
  Display* d = platform::x_display();
  if (!d) return FALSE;
  XBell(d, 0);
  XFlush(d);
  return TRUE;
}

HDC GetDC(HWND window) {
  if (window) return nullptr;
  return reinterpret_cast<HDC>(&platform::screen_dc_tag);
}

int ReleaseDC(HWND window, HDC dc) { return dc == reinterpret_cast<HDC>(&platform::screen_dc_tag) ? 1 : 0; }

namespace {
std::atomic<const platform::dc_owner*> other_dc_owner{nullptr};
}  // namespace

void platform::set_dc_owner(const dc_owner* owner) { other_dc_owner = owner; }
const platform::dc_owner* platform::current_dc_owner() { return other_dc_owner.load(); }

int GetDeviceCaps(HDC dc, int index) {
  if (dc != reinterpret_cast<HDC>(&platform::screen_dc_tag)) {
    const platform::dc_owner* owner = platform::current_dc_owner();
    int answer = 0;
    return owner && owner->caps && owner->caps(dc, index, &answer) ? answer : 0;
  }
  if (index == LOGPIXELSX || index == LOGPIXELSY) return platform::screen_dpi();
  const platform::display_facts f = platform::current_display_facts();
  switch (index) {
    case HORZRES: return f.screen_width;
    case VERTRES: return f.screen_height;
    case HORZSIZE: return f.width_mm;
    case VERTSIZE: return f.height_mm;
    case BITSPIXEL: return f.bits_per_pixel;
    default: return 0;
  }
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: break;
  }
  const platform::display_facts f = platform::current_display_facts();
  switch (index) {
    case SM_CXFULLSCREEN: return f.screen_width;
    case SM_CYFULLSCREEN: return f.screen_height;
    case SM_CMONITORS: return f.monitors;
    case SM_MOUSEPRESENT: return f.mouse;
    case SM_MOUSEWHEELPRESENT: return f.wheel;
    case SM_MOUSEHORIZONTALWHEELPRESENT: return f.horizontal_wheel;
    case SM_DIGITIZER: return f.digitizer;
    default: return 0;
  }
}

int GetSystemMetricsForDpi(int index, UINT dpi) {
  const int at96 = GetSystemMetrics(index);
  switch (index) {
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXSMICON:
    case SM_CYSMICON:
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      if (dpi == 0) return at96;
      return int((int64_t(at96) * dpi + 48) / 96);
    default: return at96;
  }
}

namespace {

// The user-interface fonts are 9 points, as the desktop's message fonts
// usually are; only the family comes from the system's configuration.
constexpr int ui_font_points = 9;

// The family fontconfig matches for "sans-serif", asked once.
const std::u16string& ui_font_family() {
  static const std::u16string family = [] {
    std::string name = "sans-serif";
    // A configuration of our own, released after the one question, so that
    // nothing of fontconfig stays behind.
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
      if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"))) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
          FcChar8* text = nullptr;
          if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch && text && *text)
            name = reinterpret_cast<const char*>(text);
          FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
      }
      FcConfigDestroy(config);
    }
    return platform::to_utf16(name);
  }();
  return family;
}

void fill_ui_font(LOGFONTW& f, int dpi) {
  f.lfHeight = -((ui_font_points * dpi + 36) / 72);
  f.lfWeight = 400;
  f.lfItalic = 0;
  const std::u16string& family = ui_font_family();
  const size_t n = family.size() < size_t(LF_FACESIZE - 1) ? family.size() : size_t(LF_FACESIZE - 1);
  for (size_t i = 0; i < n; ++i) f.lfFaceName[i] = family[i];
  f.lfFaceName[n] = 0;
}

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT flags) {
  (void)flags;
  if (!data) return 0;
  switch (action) {
    case SPI_GETWORKAREA: {
      const platform::display_facts f = platform::current_display_facts();
      if (f.screen_width <= 0) return 0;
      LONG* r = static_cast<LONG*>(data);  // a RECT: left, top, right, bottom
      r[0] = f.work_left;
      r[1] = f.work_top;
      r[2] = f.work_right;
      r[3] = f.work_bottom;
      return 1;
    }
    case SPI_GETHIGHCONTRAST: {
      HIGHCONTRASTW* hc = static_cast<HIGHCONTRASTW*>(data);
      if (hc->cbSize != sizeof(HIGHCONTRASTW)) return 0;
      hc->dwFlags = platform::desktop_xsettings().high_contrast == 1 ? HCF_HIGHCONTRASTON : 0;
      hc->lpszDefaultScheme = nullptr;
      return 1;
    }
    case SPI_GETSCREENREADER: *static_cast<BOOL*>(data) = platform::screen_reader_running() ? TRUE : FALSE; return 1;
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETCLIENTAREAANIMATION:
      // On unless the user turned the desktop's animations off.
      *static_cast<BOOL*>(data) = platform::desktop_xsettings().animations != 0 ? TRUE : FALSE;
      return 1;
    default: break;
  }
  if (action != SPI_GETNONCLIENTMETRICS || !data || param != sizeof(NONCLIENTMETRICSW)) return 0;
  NONCLIENTMETRICSW* m = static_cast<NONCLIENTMETRICSW*>(data);
  if (m->cbSize != sizeof(NONCLIENTMETRICSW)) return 0;
  const int dpi = platform::screen_dpi();
  for (LOGFONTW* f : {&m->lfCaptionFont, &m->lfSmCaptionFont, &m->lfMenuFont, &m->lfStatusFont, &m->lfMessageFont})
    fill_ui_font(*f, dpi);
  return 1;
}
