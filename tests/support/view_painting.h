// Test support: a headless view painted whole into a fresh picture of the
// vector back end, and mouse input sent to it as a platform window sends
// it (the pointer's position follows the event).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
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

// A w x h headless view on the vector back end showing a page of
// tests/html/data/view_pages; null when the page does not load.
inline tool::handle<html::headless_view> open_view_page(const char* file, int w, int h) {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  const std::string dir = std::string(src ? src : ".") + "/tests/html/data/view_pages";
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(w, h));
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  if (!v->load_file(file)) return nullptr;
  return v;
}

// Stops the view's timers and lets go of its graphics and document.
inline void close_view_page(html::headless_view* v) {
  if (!v) return;
  v->kill_all_element_timers();
  v->graphics = nullptr;
  v->set_doc(nullptr);
}

// A mouse event of the engine's codes at a point of the view, from the
// mouse device.
inline bool send_mouse(html::headless_view* v, uint32_t cmd, int x, int y, uint32_t buttons, uint32_t keys) {
  v->cursor_position = html::pointi(x, y);
  return v->on_mouse(cmd, buttons, keys, html::pointi(x, y), 4);
}

// A fixture over one such page of W x H: `open` loads and paints it; the
// behaviors' registry is reset at the end, so a test registers the ones it
// needs before opening.
template <int W, int H> class painted_page : public ::testing::Test {
 public:
  bool open(const char* file) {
    v = open_view_page(file, W, H);
    if (v) paint();
    return bool(v);
  }
  void TearDown() override {
    close_view_page(v.ptr());
    html::ctl_factory::reset_registry();
  }
  html::element* el(const char* id) { return v->doc()->find_by_id(tool::ustring(tool::string(id))); }
  // Paints the whole view again; with a name, writes the picture as that
  // PNG (its path in `shot`).
  void paint(const char* png = nullptr) {
    paint_view(v.ptr(), surface, W, H);
    if (png) shot = surface->write_png(png);
  }

  tool::handle<html::headless_view> v;
  std::unique_ptr<xgl_surface> surface;
  std::string shot;
};

}  // namespace test
