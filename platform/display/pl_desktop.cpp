#include "platform/display/pl_desktop.h"

#include <X11/Xlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/pl_display.h"

namespace platform {

namespace {

// The owner of the screen's selection "<prefix><n>", or None.
Window screen_selection_owner(Display* d, const char* prefix) {
  const std::string name = prefix + std::to_string(DefaultScreen(d));
  const Atom a = XInternAtom(d, name.c_str(), False);
  return a ? XGetSelectionOwner(d, a) : None;
}

// A reader of the settings block that never looks past its end.
struct block_reader {
  const uint8_t* p;
  size_t left;
  bool msb;

  bool skip(size_t n) {
    if (n > left) return false;
    p += n;
    left -= n;
    return true;
  }
  bool u8(uint32_t& v) {
    if (left < 1) return false;
    v = *p;
    return skip(1);
  }
  bool u16(uint32_t& v) {
    if (left < 2) return false;
    v = msb ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
    return skip(2);
  }
  bool u32(uint32_t& v) {
    if (left < 4) return false;
    v = msb ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
            : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    return skip(4);
  }
  // A run of n bytes followed by padding to a multiple of four.
  bool text(size_t n, std::string& out) {
    if (n > left) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return skip(n) && skip((4 - n % 4) % 4);
  }
};

// Whether `s` holds `word` (lower-case letters) in any letter case.
bool contains_word(const std::string& s, const char* word) {
  const size_t n = strlen(word);
  for (size_t i = 0; i + n <= s.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < n && match; ++k) match = (s[i + k] | 0x20) == word[k];
    if (match) return true;
  }
  return false;
}

}  // namespace

xsettings_values values_of_xsettings(const uint8_t* bytes, size_t length) {
  const xsettings_values none;
  if (!bytes || length < 12) return none;
  block_reader r{bytes, length, bytes[0] != 0};
  uint32_t serial = 0, count = 0;
  if (!r.skip(4) || !r.u32(serial) || !r.u32(count)) return none;
  xsettings_values out;
  int prefer = -1, theme = -1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t type = 0, name_length = 0, changed = 0;
    std::string name;
    if (!r.u8(type) || !r.skip(1) || !r.u16(name_length) || !r.text(name_length, name) || !r.u32(changed)) return none;
    if (type == 0) {
      uint32_t v = 0;
      if (!r.u32(v)) return none;
      if (name == "Gtk/ApplicationPreferDarkTheme") prefer = v != 0 ? 1 : 0;
      if (name == "Gtk/EnableAnimations") out.animations = v != 0 ? 1 : 0;
      // A count of 1024ths: -1 (the manager's "default") and nonsense are
      // not told.
      if (name == "Xft/DPI") out.xft_dpi = int32_t(v) > 0 && int32_t(v) <= 4096 * 1024 ? int(int32_t(v)) : -1;
    } else if (type == 1) {
      uint32_t n = 0;
      std::string value;
      if (!r.u32(n) || !r.text(n, value)) return none;
      if (name == "Net/ThemeName") {
        theme = contains_word(value, "dark") ? 1 : 0;
        out.high_contrast = contains_word(value, "highcontrast") ? 1 : 0;
      }
    } else if (type == 2) {
      if (!r.skip(8)) return none;
    } else {
      return none;  // a type no manager writes: the rest cannot be read
    }
  }
  out.prefers_dark = prefer >= 0 ? prefer : theme;
  return out;
}

int dark_preference_of_xsettings(const uint8_t* bytes, size_t length) {
  return values_of_xsettings(bytes, length).prefers_dark;
}

bool desktop_composited() {
  Display* d = x_display();
  return d && screen_selection_owner(d, "_NET_WM_CM_S") != None;
}

xsettings_values desktop_xsettings() {
  Display* d = x_display();
  if (!d) return xsettings_values();
  const Window owner = screen_selection_owner(d, "_XSETTINGS_S");
  if (owner == None) return xsettings_values();
  const Atom settings = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
  // The owner may go away between the two requests: an error then is no
  // reason to end the process.
  XSync(d, False);
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  xsettings_values result;
  if (XGetWindowProperty(d, owner, settings, 0, 1 << 16, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    if (format == 8 && after == 0) result = values_of_xsettings(data, items);
    XFree(data);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  return result;
}

int desktop_prefers_dark() { return desktop_xsettings().prefers_dark; }

}  // namespace platform

BOOL IsCompositionActive() { return platform::desktop_composited() ? TRUE : FALSE; }
