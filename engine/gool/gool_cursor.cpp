#include "engine/gool/gool_cursor.h"

#include <cstdlib>
#include <cstring>

#include "engine/gool/gool_codecs.h"
#include "engine/gool/gool_resources.h"
#include "engine/tool/tl_endian.h"
#include "engine/tool/tl_util.h"

namespace gool {

namespace {

// The system shapes of stock indexes 0 to 13.
const LPCWSTR system_shapes[14] = {
    IDC_ARROW,  IDC_IBEAM,  IDC_WAIT,    IDC_CROSS, IDC_UPARROW,     IDC_SIZENWSE, IDC_SIZENESW,
    IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO,    IDC_APPSTARTING, IDC_HELP,     IDC_HAND,
};

tool::mutex& stock_lock() {
  static tool::mutex m;
  return m;
}

// A cursor file's image nearest to 32 x 32 with its hot spot, as a platform
// cursor; null when the bytes are not a .cur file. Icons are taken too when
// asked (the frames of animated cursors may be icons), with the hot spot at
// the top-left corner.
HCURSOR cursor_from_cur(tool::slice<uint8_t> bytes, bool icons_too = false) {
  icon_directory dir;
  if (!read_icon_directory(bytes, dir) || (dir.type != 2 && !(icons_too && dir.type == 1))) return nullptr;
  int best = 0, best_distance = 0x7FFFFFFF;
  for (int i = 0; i < dir.entries.size(); ++i) {
    const icon_entry& e = dir.entries[i];
    const int d = std::abs(e.width - 32) + std::abs(e.height - 32);
    if (d < best_distance) best = i, best_distance = d;
  }
  pixel_budget budget;
  const icon_entry& e = dir.entries[best];
  tool::handle<bitmap> b = decode_icon_entry(bytes, e, budget);
  if (!b) return nullptr;
  return dir.type == 2 ? bitmap_to_cursor(b, e.hot_x, e.hot_y) : bitmap_to_cursor(b, 0, 0);
}

// The first frame of an animated cursor ("RIFF" "ACON" with a "fram" list
// of "icon" chunks), as the bytes of a .cur file; empty when there is none.
tool::slice<uint8_t> first_ani_frame(tool::slice<uint8_t> b) {
  if (b.length < 12 || std::memcmp(b.start, "RIFF", 4) != 0 || std::memcmp(b.start + 8, "ACON", 4) != 0)
    return tool::slice<uint8_t>();
  const uint64_t riff_end = tool::min<uint64_t>(uint64_t(tool::get_le32(b.start + 4)) + 8, b.length);
  uint64_t at = 12;
  while (at + 8 <= riff_end) {
    const uint8_t* c = b.start + at;
    const uint64_t size = tool::get_le32(c + 4);
    if (at + 8 + size > riff_end) break;
    if (std::memcmp(c, "LIST", 4) == 0 && size >= 4 && std::memcmp(c + 8, "fram", 4) == 0) {
      uint64_t in = at + 12;
      const uint64_t list_end = at + 8 + size;
      while (in + 8 <= list_end) {
        const uint8_t* sub = b.start + in;
        const uint64_t sub_size = tool::get_le32(sub + 4);
        if (in + 8 + sub_size > list_end) break;
        if (std::memcmp(sub, "icon", 4) == 0) return tool::slice<uint8_t>(sub + 8, uint32_t(sub_size));
        in += 8 + sub_size + (sub_size & 1);
      }
    }
    at += 8 + size + (size & 1);
  }
  return tool::slice<uint8_t>();
}

}  // namespace

cursor::~cursor() {
  if (handle) DestroyCursor(handle);
}

HCURSOR bitmap_to_cursor(bitmap* img, int x, int y) {
  if (!img) return nullptr;
  const bitmap::pixel_view v = img->pixels();
  if (!v.ptr) return nullptr;
  // The platform takes premultiplied 0xAARRGGBB words: the bitmap's own
  // pixels, read as little-endian words.
  return platform::create_cursor(reinterpret_cast<const uint32_t*>(v.ptr), v.size.x, v.size.y, x, y);
}

cursor* cursor::stock(int index) {
  if (index < 0 || index >= STOCK_COUNT) return nullptr;
  static tool::handle<cursor> table[STOCK_COUNT];
  tool::mutex_guard g(&stock_lock());
  tool::handle<cursor>& slot = table[index];
  if (!slot) {
    tool::handle<cursor> c = new cursor();
    c->stock_index = index;
    if (index < 14)
      c->handle = LoadCursorW(nullptr, system_shapes[index]);
    else if (index == DRAG_COPY)
      c->handle = cursor_from_cur(builtin_resource(drag_copy_resource));
    else if (index == DRAG_MOVE)
      c->handle = cursor_from_cur(builtin_resource(drag_move_resource));
    slot = c;
  }
  return slot;
}

cursor* cursor::from_image(bitmap* img, const tool::string& url, int hot_x, int hot_y) {
  return new cursor(bitmap_to_cursor(img, hot_x, hot_y), url);
}

cursor* cursor::from_bytes(tool::slice<uint8_t> bytes, const tool::string& url) {
  HCURSOR h = cursor_from_cur(bytes);
  if (!h) {
    const tool::slice<uint8_t> frame = first_ani_frame(bytes);
    if (frame.length) h = cursor_from_cur(frame, true);
  }
  if (h) return new cursor(h, url);
  tool::handle<image> img = image::load(bytes, url, nullptr);
  if (!img || !img->is_bitmap()) return nullptr;
  return from_image(static_cast<bitmap*>(img.ptr()), url, 0, 0);
}

}  // namespace gool
