// The pictures a window shows while the user drags out of it.
#include <mutex>

#include "engine/gool/gool_icon.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/win/win_drag_images.h"
#include "engine/win/win_window.h"
#include "platform/cursor/pl_cursor.h"

namespace mswin {

namespace {

// The system arrow, loaded once for the process.
HCURSOR arrow_cursor() {
  static HCURSOR arrow = nullptr;
  static std::once_flag once;
  // A null from LoadCursorW also counts as done, so a failed load is not tried again and later
  // calls return null too.
  std::call_once(once, [] { arrow = LoadCursorW(nullptr, IDC_ARROW); });
  return arrow;
}

}  // namespace

// Needs both the arrow and the dragged picture as bitmaps: if either is missing, or composing
// yields no plain picture, the base view makes the images instead. The signs are requested only
// once both bitmaps exist.
void window::make_drag_images(gool::image* img, html::pointi& offset, tool::handle<gool::image>& plain,
                              tool::handle<gool::image>& copy, tool::handle<gool::image>& none) {
  gool::pointi hot_spot;
  tool::handle<gool::bitmap> cursor;
  if (HCURSOR arrow = arrow_cursor()) cursor = gool::bitmap_from_icon(arrow, hot_spot);
  tool::handle<gool::bitmap> dragged = img ? img->render_bitmap(nullptr, img->dimension(), 0) : nullptr;
  if (!cursor || !dragged) {
    html::view::get_drag_images(img, offset, plain, copy, none);
    return;
  }
  // The signs are the engine's own pictures, read as the document reads
  // its images.
  auto sign = [&](const char* url) -> tool::handle<gool::bitmap> {
    tool::handle<html::request> rq = new html::request(tool::string(url), html::REQUEST_IMAGE);
    // The data is decoded right below, so the request has to be complete on return. A failed load
    // or decode ends as a null sign, which is still passed on to the composing step.
    if (!request_now(rq, true)) return nullptr;
    tool::handle<gool::image> decoded = gool::image::from_bytes(rq->data, rq->url, doc());
    return decoded ? decoded->render_bitmap(nullptr, decoded->dimension(), 0) : nullptr;
  };
  const tool::handle<gool::bitmap> copy_sign = sign("dravin:icon-copy-sign.png");
  const tool::handle<gool::bitmap> none_sign = sign("dravin:icon-none-sign.png");
  drag_images made = compose_drag_images(dragged, offset, cursor, hot_spot, copy_sign, none_sign);
  if (!made.plain) {
    html::view::get_drag_images(img, offset, plain, copy, none);
    return;
  }
  plain = made.plain.ptr();
  copy = made.copy.ptr();
  none = made.none.ptr();
  // The offset belongs to the composed pictures, so it changes only together with them.
  offset = made.offset;
}

}  // namespace mswin
