// Painting: a window's invalid rectangle (grown by invalidation, taken by
// BeginPaint, cleared by validation), invalidation from other threads
// carried to the window's own, the cairo surface a window is drawn
// through, and the picture of a layered window.
#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gdi/pl_gdi.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// Invalidation asked by another thread travels as a posted message of the
// layer's own, applied by the owning thread: only that thread writes a
// window's paint state. The rectangle rides in the two words, the message
// number says whether the whole client area is meant and whether to erase.
constexpr UINT invalidate_message = 0x03F0;  // .. 0x03F3; below WM_USER, never delivered

}  // namespace

void apply_foreign_invalidations(thread_queue& q) {
  std::vector<MSG> mine;
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (q.posted.empty()) return;
    for (auto it = q.posted.begin(); it != q.posted.end();) {
      if (it->message >= invalidate_message && it->message <= invalidate_message + 3) {
        mine.push_back(*it);
        it = q.posted.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const MSG& m : mine) {
    UINT kind = m.message - invalidate_message;
    RECT r{LONG(uint32_t(m.wParam)), LONG(uint32_t(uint64_t(m.wParam) >> 32)), LONG(uint32_t(m.lParam)),
           LONG(uint32_t(uint64_t(m.lParam) >> 32))};
    InvalidateRect(m.hwnd, (kind & 2) ? nullptr : &r, (kind & 1) ? TRUE : FALSE);
  }
}

}  // namespace platform::window_private

using namespace platform::window_private;

BOOL InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (w->thread != platform::current_thread_id()) {
    UINT kind = (rect ? 0 : 2) | (erase ? 1 : 0);
    WPARAM wp = rect ? WPARAM(uint32_t(rect->left)) | (WPARAM(uint32_t(rect->top)) << 32) : 0;
    LPARAM lp = rect ? LPARAM(uint64_t(uint32_t(rect->right)) | (uint64_t(uint32_t(rect->bottom)) << 32)) : 0;
    return post_to(w->thread, h, invalidate_message + kind, wp, lp);
  }
  RECT client{0, 0, width_of(w->rect), client_height(w)};
  RECT r = rect ? *rect : client;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, client.right);
  r.bottom = std::min<LONG>(r.bottom, client.bottom);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  if (w->invalid)
    rect_union(w->invalid_rect, r);
  else
    w->invalid_rect = r;
  w->invalid = true;
  w->erase = w->erase || erase;
  return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* rect) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  // a partial validation keeps the whole rectangle invalid unless it covers it
  if (!rect || (rect->left <= w->invalid_rect.left && rect->top <= w->invalid_rect.top &&
                rect->right >= w->invalid_rect.right && rect->bottom >= w->invalid_rect.bottom)) {
    w->invalid = false;
    w->erase = false;
    w->invalid_rect = RECT{};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND h, RECT* out, BOOL) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (out) *out = w->invalid ? w->invalid_rect : RECT{};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND h) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (w->invalid) call_proc(h, w, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
  rec_ref w = find(h);
  if (!w || !ps) return nullptr;
  ps->rcPaint = w->invalid ? w->invalid_rect : RECT{};
  ps->fErase = w->erase;
  ps->hdc = reinterpret_cast<HDC>(h);
  if (w->erase) {
    w->erase = false;
    call_proc(h, w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0);
  }
  w->invalid = false;
  w->invalid_rect = RECT{};
  return ps->hdc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT*) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (w->surface) cairo_surface_flush(w->surface);
  if (Display* d = display_of(w); d && w->xwin) XFlush(d);
  return TRUE;
}

namespace platform {

cairo_surface_t* window_surface(HWND h) {
  rec_ref w = find(h);
  if (!w) return nullptr;
  if (!w->surface) {
    int width = std::max(1, width_of(w->rect)), height = std::max(1, height_of(w->rect));
    Display* d = display_of(w);
    if (d && w->xwin) {
      w->surface = cairo_xlib_surface_create(d, w->xwin, w->visual ? w->visual : DefaultVisual(d, DefaultScreen(d)),
                                             width, height);
      // the client area begins below the strip at the top
      cairo_surface_set_device_offset(w->surface, 0, w->top_inset);
    } else {
      w->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, std::max(1, client_height(w)));
    }
  }
  return w->surface;
}

}  // namespace platform

BOOL UpdateLayeredWindow(HWND h, HDC, POINT* dst_point, SIZE* size, HDC src, POINT* src_point, COLORREF,
                         BLENDFUNCTION* blend, DWORD flags) {
  using namespace platform::window_private;
  if (flags & ULW_COLORKEY) return FALSE;
  {
    rec_ref w = find(h);
    if (!w || !(w->ex_style & WS_EX_LAYERED)) return FALSE;
  }
  platform::dc_pixels px;
  if (!src || !platform::selected_pixels(src, px)) return FALSE;
  RECT wr{};
  GetWindowRect(h, &wr);
  const int w = size ? int(size->cx) : int(wr.right - wr.left), ht = size ? int(size->cy) : int(wr.bottom - wr.top);
  const int sx = src_point ? int(src_point->x) : 0, sy = src_point ? int(src_point->y) : 0;
  if (w <= 0 || ht <= 0 || sx < 0 || sy < 0 || sx + w > px.width || sy + ht > px.height) return FALSE;
  if (dst_point || w != wr.right - wr.left || ht != wr.bottom - wr.top)
    SetWindowPos(h, nullptr, dst_point ? int(dst_point->x) : int(wr.left), dst_point ? int(dst_point->y) : int(wr.top),
                 w, ht, SWP_NOZORDER | SWP_NOACTIVATE | (dst_point ? 0 : SWP_NOMOVE));
  cairo_surface_t* to = platform::window_surface(h);
  if (!to) return FALSE;
  // The source rows into a surface of their own (the DIB may run bottom-up).
  const bool opaque = flags & ULW_OPAQUE;
  cairo_surface_t* picture = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, ht);
  uint8_t* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < ht; ++y) std::memcpy(data + size_t(y) * stride, px.at(sx, sy + y), size_t(w) * 4);
  cairo_surface_mark_dirty(picture);
  const double alpha = blend && (flags & ULW_ALPHA) ? blend->SourceConstantAlpha / 255.0 : 1.0;
  cairo_t* cr = cairo_create(to);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint_with_alpha(cr, alpha);
  cairo_destroy(cr);
  cairo_surface_destroy(picture);
  cairo_surface_flush(to);
  if (Display* d = display_of(find(h))) XFlush(d);
  return TRUE;
}
