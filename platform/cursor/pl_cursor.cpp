/*
 * Keeps cursor and icon records and turns them into X cursors on demand. Stock shapes live in a
 * fixed array parallel to the table of ids, while records made from pixels are allocated and
 * listed in a set; a handle is the record's address, looked up in both before the record is read.
 * LoadCursorW or create_icon gives the handle, get_cursor_info loads a stock shape's pixels,
 * x_cursor makes the X cursor, and DestroyCursor ends a pixel record. One mutex guards the set and
 * the fields filled in late.
 */
#include "platform/cursor/pl_cursor.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/display/pl_display.h"

// For a stock shape the sizes and pixels stay empty until load_system_pixels finds an image. For a
// pixel record, pixels holds exactly width * height words, which the copy in x_cursor relies on.
struct HICON__ {
  int system_id = 0;
  int width = 0, height = 0, hot_x = 0, hot_y = 0;
  bool icon = false;
  int color_bits = 32;
  std::vector<uint32_t> pixels;
  Cursor xid = 0;
  // Set once x_cursor has tried, even when xid stayed 0, so a failed attempt is not repeated.
  bool realised = false;
};

namespace {

struct system_cursor {
  WORD id;
  const char* theme_name;   // the cursor theme's name of the shape
  unsigned int font_shape;  // the X core cursor font's shape, when the theme has none
};
constexpr system_cursor system_cursors[] = {
    {32512, "default", XC_left_ptr},
    {32513, "text", XC_xterm},
    {32514, "wait", XC_watch},
    {32515, "crosshair", XC_crosshair},
    {32516, "up-arrow", XC_sb_up_arrow},
    {32642, "nwse-resize", XC_bottom_right_corner},
    {32643, "nesw-resize", XC_bottom_left_corner},
    {32644, "ew-resize", XC_sb_h_double_arrow},
    {32645, "ns-resize", XC_sb_v_double_arrow},
    {32646, "move", XC_fleur},
    {32648, "not-allowed", XC_X_cursor},
    {32649, "pointer", XC_hand2},
    {32650, "progress", XC_watch},
    {32651, "help", XC_question_arrow},
};
constexpr int system_count = int(sizeof(system_cursors) / sizeof(system_cursors[0]));

std::mutex records_lock;
// Every record made from pixels that is still alive. Never destroyed:
// records may be freed by the destructors of other statics at exit.
std::set<HICON__*>& live_records() {
  static std::set<HICON__*>* s = new std::set<HICON__*>();
  return *s;
}
// Entry i belongs to system_cursors[i]; subtracting the array's start from a handle gives the
// index for both.
HICON__ system_records[system_count];

bool is_system(const HICON__* r) { return r >= system_records && r < system_records + system_count; }

// The pixels of a system cursor: the image of its shape in the desktop's
// cursor theme (the display's setting, else XCURSOR_THEME, else the
// "default" theme) at the theme's size, read once from the theme's files.
// A shape the theme does not have keeps no pixels.
void load_system_pixels(HICON__* r) {
  // Guarded by records_lock, which get_cursor_info holds during the call. The mark is set before
  // loading, so a shape the theme lacks is searched for just once.
  static bool tried[system_count];
  const int i = int(r - system_records);
  if (tried[i]) return;
  tried[i] = true;
  const char* theme = nullptr;
  int size = 0;
  if (Display* d = platform::x_display()) {
    theme = XcursorGetTheme(d);
    size = XcursorGetDefaultSize(d);
  }
  if (!theme) theme = getenv("XCURSOR_THEME");
  if (!theme || !*theme) theme = "default";
  if (size <= 0)
    if (const char* s = getenv("XCURSOR_SIZE")) size = atoi(s);
  // Sizes outside 1 to 256 become 24: an XCURSOR_SIZE of 300, or of text that atoi reads as 0,
  // ends there.
  if (size <= 0 || size > 256) size = 24;
  XcursorImage* img = XcursorLibraryLoadImage(system_cursors[i].theme_name, theme, size);
  if (!img) return;
  if (img->width > 0 && img->height > 0 && img->width <= 1024 && img->height <= 1024) {
    r->width = int(img->width);
    r->height = int(img->height);
    // A hot spot outside the image falls back to 0, not to the nearest edge as in create_icon.
    r->hot_x = int(img->xhot < img->width ? img->xhot : 0);
    r->hot_y = int(img->yhot < img->height ? img->yhot : 0);
    r->pixels.assign(img->pixels, img->pixels + size_t(img->width) * size_t(img->height));
  }
  XcursorImageDestroy(img);
}
// Compares addresses without reading the record, so a handle that was already destroyed can be
// looked up without touching freed memory.
bool known(const HICON__* r) { return is_system(r) || live_records().count(const_cast<HICON__*>(r)); }

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  const WORD id = WORD(reinterpret_cast<uintptr_t>(name));
  for (int i = 0; i < system_count; ++i)
    if (system_cursors[i].id == id) {
      std::lock_guard<std::mutex> g(records_lock);
      system_records[i].system_id = id;
      return &system_records[i];
    }
  return nullptr;
}

BOOL DestroyCursor(HCURSOR cursor) {
  Cursor xid = 0;
  {
    std::lock_guard<std::mutex> g(records_lock);
    if (!cursor || !known(cursor)) return FALSE;
    if (is_system(cursor)) return TRUE;
    // Once out of the set, the record is unknown to the other calls, so the X request and the
    // delete can run after the lock is released.
    live_records().erase(cursor);
    xid = cursor->xid;
  }
  if (xid)
    if (Display* d = platform::x_display()) XFreeCursor(d, xid);
  delete cursor;
  return TRUE;
}

BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }

namespace platform {

HCURSOR create_cursor(const uint32_t* pixels, int width, int height, int hot_x, int hot_y) {
  return create_icon(pixels, width, height, hot_x, hot_y, false, 32);
}

HICON create_icon(const uint32_t* pixels, int width, int height, int hot_x, int hot_y, bool icon, int color_bits) {
  if (!pixels || width <= 0 || height <= 0 || width > 1024 || height > 1024) return nullptr;
  HICON__* r = new HICON__();
  r->icon = icon;
  r->color_bits = color_bits;
  r->width = width;
  r->height = height;
  // The hot spot is clamped into the image: for a width of 32, -3 becomes 0 and 40 becomes 31.
  r->hot_x = hot_x < 0 ? 0 : (hot_x >= width ? width - 1 : hot_x);
  r->hot_y = hot_y < 0 ? 0 : (hot_y >= height ? height - 1 : hot_y);
  r->pixels.assign(pixels, pixels + size_t(width) * size_t(height));
  std::lock_guard<std::mutex> g(records_lock);
  live_records().insert(r);
  return r;
}

bool get_cursor_info(HCURSOR cursor, cursor_info& out) {
  std::lock_guard<std::mutex> g(records_lock);
  if (!cursor || !known(cursor)) return false;
  // A stock shape's pixels are assigned at most once, so the pointer handed out below stays valid
  // after the lock is released.
  if (is_system(cursor)) load_system_pixels(cursor);
  out.system_id = cursor->system_id;
  out.width = cursor->width;
  out.height = cursor->height;
  out.hot_x = cursor->hot_x;
  out.hot_y = cursor->hot_y;
  out.icon = cursor->icon;
  out.color_bits = cursor->color_bits;
  out.pixels = cursor->pixels.empty() ? nullptr : cursor->pixels.data();
  return true;
}

unsigned long x_cursor(HCURSOR cursor) {
  Display* d = x_display();
  if (!d) return 0;
  std::lock_guard<std::mutex> g(records_lock);
  if (!cursor || !known(cursor)) return 0;
  if (cursor->realised) return cursor->xid;
  cursor->realised = true;
  if (is_system(cursor)) {
    const system_cursor& sc = system_cursors[cursor - system_records];
    cursor->xid = XcursorLibraryLoadCursor(d, sc.theme_name);
    if (!cursor->xid) cursor->xid = XCreateFontCursor(d, sc.font_shape);
  } else {
    XcursorImage* img = XcursorImageCreate(cursor->width, cursor->height);
    if (img) {
      img->xhot = XcursorDim(cursor->hot_x);
      img->yhot = XcursorDim(cursor->hot_y);
      std::memcpy(img->pixels, cursor->pixels.data(), cursor->pixels.size() * sizeof(uint32_t));
      cursor->xid = XcursorImageLoadCursor(d, img);
      XcursorImageDestroy(img);
    }
  }
  return cursor->xid;
}

}  // namespace platform
