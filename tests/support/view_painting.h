// Test support: a headless view painted whole into a fresh picture of the
// vector back end, and mouse input sent to it as a platform window sends
// it (the pointer's position follows the event).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/html/view/html_headless_view.h"
#include "tests/support/xgl_surface.h"

namespace test {

// Paints the whole w x h view into a new surface kept in `surface`.
inline void paint_view(html::headless_view* v, std::unique_ptr<xgl_surface>& surface, int w, int h) {
  surface.reset(new xgl_surface(w, h));
  v->graphics = surface->gfx.ptr();
  v->invalidate(html::recti(0, 0, w, h));
  v->paint(nullptr, true);
  v->graphics = nullptr;
}

// A mouse event of the engine's codes at a point of the view, from the
// mouse device.
inline bool send_mouse(html::headless_view* v, uint32_t cmd, int x, int y, uint32_t buttons, uint32_t keys) {
  v->cursor_position = html::pointi(x, y);
  return v->on_mouse(cmd, buttons, keys, html::pointi(x, y), 4);
}

}  // namespace test
