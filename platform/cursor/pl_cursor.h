// The cursor area of the platform layer: mouse cursors and icons as
// records of this layer, handed out as pointer-sized handles.
//
// A record is either a stock shape (one of the system cursor ids, shared,
// never destroyed) or premultiplied ARGB pixels with a hot spot. With an X
// display a record becomes an X cursor on first request: a stock shape by
// its name in the cursor theme, else by the X core cursor font; pixels by
// Xcursor. Without a display the records exist unrealised. A stock shape
// also carries the pixels of its image in the desktop's cursor theme, read
// from the theme's files on the first question (get_cursor_info), with or
// without a display; none when the theme lacks the shape. Windows keeps
// icons and cursors in one kind of record, and so does this layer (HCURSOR
// is HICON).
#pragma once

#include <cstdint>

#include "platform/base/pl_types.h"

struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;

// A resource id in the place of a resource name.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(uintptr_t(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// The system cursors.
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_UPARROW = MAKEINTRESOURCEW(32516);
inline const LPCWSTR IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const LPCWSTR IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const LPCWSTR IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const LPCWSTR IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
inline const LPCWSTR IDC_HELP = MAKEINTRESOURCEW(32651);

// A system cursor for a null instance and one of the ids above: the same
// shared record on every call. Null for any other id, and for a module's
// own resources, which this platform does not have (the engine keeps its
// own in its built-in archive).
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Frees a record made from pixels (and its X cursor). Shared system
// records are left alone and answer TRUE; an unknown handle answers FALSE.
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);

namespace platform {

// A new record of width * height premultiplied ARGB pixels (as 32-bit
// words 0xAARRGGBB, rows top first) with the hot spot; null for an empty or
// oversized image (a side above 1024).
HCURSOR create_cursor(const uint32_t* pixels, int width, int height, int hot_x, int hot_y);
// The same for an icon (`icon` true) or a cursor made as an icon is
// (CreateIconIndirect, CreateIconFromResourceEx): `color_bits` is the bit
// count of the colour bitmap it came from (32 with an alpha channel; 24 or
// fewer when the mask gave the transparency), which GetIconInfo hands back.
HICON create_icon(const uint32_t* pixels, int width, int height, int hot_x, int hot_y, bool icon, int color_bits);

struct cursor_info {
  int system_id = 0;          // the IDC_ number of a system cursor; 0 for pixels
  int width = 0, height = 0;  // 0 for a system cursor the theme has no image of
  int hot_x = 0, hot_y = 0;
  bool icon = false;  // made as an icon rather than a cursor
  int color_bits = 32;
  const uint32_t* pixels = nullptr;  // valid while the record lives
};
// What a record holds; false for an unknown handle.
bool get_cursor_info(HCURSOR cursor, cursor_info& out);

// The X cursor of the record (made on the first call and kept with it);
// 0 when headless or when the server cannot make it.
unsigned long x_cursor(HCURSOR cursor);

}  // namespace platform
