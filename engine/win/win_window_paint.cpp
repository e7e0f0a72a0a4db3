// Painting an engine window: invalidation and immediate updates of the
// native window, WM_PAINT with the animation step and the thread's overdue
// timers, WM_PRINTCLIENT, and the document's background that a window
// without a back end shows.
#include "engine/win/win_window.h"

#include <cairo.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_record.h"

namespace mswin {

void window::invalidate(const html::recti& r) {
  iwindow::invalidate(r);
  if (HWND h = handle()) {
    if (r.empty()) {
      InvalidateRect(h, nullptr, FALSE);
    } else {
      RECT rc{r.left(), r.top(), r.right(), r.bottom()};
      InvalidateRect(h, &rc, FALSE);
    }
  }
}

void window::update_window() {
  if (HWND h = handle()) UpdateWindow(h);
}

// --- painting
// ------------------------------------------------------------------------------------------------------------

void paint_background(HWND h, html::view* v, html::element* e, const RECT& area) {
  cairo_surface_t* s = platform::window_surface(h);
  if (!s) return;
  gool::argb back(255, 255, 255, 255);
  if (e && v) {
    if (html::style* st = e->get_style(v)) {
      const gool::color_v c = st->background_color;
      if (c.is_defined() && !c.is_transparent()) back = c.to_argb();
    }
  }
  cairo_t* cr = cairo_create(s);
  cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
  cairo_set_source_rgba(cr, back.r / 255.0, back.g / 255.0, back.b / 255.0, back.a / 255.0);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
}

void window::on_paint() {
  // A stream of paints keeps the timer messages from coming: every 16th
  // paint of the thread fires the timers that are overdue.
  html::view::fire_overdue_timers_of_thread();
  HWND h = handle();
  tool::handle<window> self(this);
  // Animations step with the frames they are seen in.
  on_animation_frame();
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(h, &ps);
  // A paint that arrives while a frame is being drawn (a nested message
  // loop) leaves the area to the frame under way; a closing window paints
  // nothing more.
  const bool is_closing = closing.is_defined() && closing.val();
  if (!painting && !is_closing)
    paint_window(uintptr_t(dc), html::recti(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom));
  EndPaint(h, &ps);
  // The frame's layout places the caret: the input method hears where it
  // went.
  if (!is_closing) follow_caret();
}

void window::print_client(uintptr_t dc) {
  if (painting || (closing.is_defined() && closing.val())) return;
  RECT r{};
  GetClientRect(handle(), &r);
  render_to_dc(dc, html::recti(r.left, r.top, r.right, r.bottom));
}

bool window::render_window(uintptr_t dc, const html::recti& r) {
  painting = true;
  paint_background(handle(), this, doc(), RECT{r.left(), r.top(), r.right(), r.bottom()});
  take_invalid_area();
  painting = false;
  return true;
}

}  // namespace mswin
