// gool::cursor: a mouse cursor of the platform as a reference-counted
// engine resource.
//
// Elements, scroll bars, behaviors and the window layer ask for one of 17
// stock cursors by index (0-13 the system shapes, 14 and 15 the engine's
// drag cursors, 16 none); documents and scripts make cursors from an image
// with a hot spot, or from the bytes of a .cur file (or the first frame of
// an .ani), or from any image data the readers decode.
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "platform/cursor/pl_cursor.h"

namespace gool {

class cursor : public tool::resource {
 public:
  static tool::type_id_t class_id() noexcept {
    static const char id = 0;
    return &id;
  }
  tool::type_id_t type_id() const override { return class_id(); }
  bool is_of_type(tool::type_id_t id) const override { return id == class_id(); }
  tool::slice<char> class_name() const override { return tool::make_slice("cursor"); }

  enum stock_index : int {
    ARROW = 0,
    IBEAM,
    WAIT,
    CROSS,
    UPARROW,
    SIZENWSE,
    SIZENESW,
    SIZEWE,
    SIZENS,
    SIZEALL,
    NO,
    APPSTARTING,
    HELP,
    HAND,
    DRAG_COPY,
    DRAG_MOVE,
    NONE,
    STOCK_COUNT
  };

  cursor() = default;
  cursor(HCURSOR h, const tool::string& url) : url(url), handle(h) {}
  ~cursor() override;
  cursor(const cursor&) = delete;
  cursor& operator=(const cursor&) = delete;

  // The stock cursor of the index, made on first request and shared; null
  // for an index outside 0-16. A stock cursor whose shape cannot be had
  // still exists, with a null handle.
  static cursor* stock(int index);
  // A new cursor of the bitmap's pixels with the hot spot.
  static cursor* from_image(bitmap* img, const tool::string& url, int hot_x, int hot_y);
  // A cursor from file bytes: a .cur (the image nearest 32 x 32, with its
  // hot spot), an .ani's first frame, or any image the readers decode (hot
  // spot at the top-left corner); null for anything else.
  static cursor* from_bytes(tool::slice<uint8_t> bytes, const tool::string& url);

  int stock_index = -1;
  tool::string url;
  HCURSOR handle = nullptr;
};

// A platform cursor of the bitmap's pixels with the hot spot; null when the
// bitmap has no pixels or is too large for a cursor.
HCURSOR bitmap_to_cursor(bitmap* img, int x, int y);

// The stock drag cursors among the engine's resources.
inline constexpr char16_t drag_copy_resource[] = u"cursors/drag-copy.cur";
inline constexpr char16_t drag_move_resource[] = u"cursors/drag-move.cur";

}  // namespace gool
