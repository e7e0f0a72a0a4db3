// Test support for the tests of real windows: a private X server for a
// test suite, and what it shows, read with Xlib on the test's own display
// connection (after the engine's connection was synced): one pixel as
// 0xRRGGBB, and a part of the screen written as a PNG to look at.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/display/pl_display.h"
#include "tests/support/xvfb_server.h"

namespace dravin_test {

// Starts the suite's server of the size and resolution (stopped when the
// process ends), points $DISPLAY at it and opens the test's own
// connection; null when no server started.
inline Display* start_suite_display(xvfb_server*& server, int width, int height, int dpi = 0) {
  server = new xvfb_server(width, height, dpi);
  static std::vector<xvfb_server*>* started = nullptr;
  if (!started) {
    started = new std::vector<xvfb_server*>;
    std::atexit([] {
      for (xvfb_server* s : *started) delete s;
    });
  }
  started->push_back(server);
  if (server->display().empty()) return nullptr;
  setenv("DISPLAY", server->display().c_str(), 1);
  return XOpenDisplay(server->display().c_str());
}

// The screen's pixel (0xRRGGBB) at a point; 0 when it cannot be read.
inline unsigned long screen_pixel(Display* own, int x, int y) {
  XSync(platform::x_display(), False);
  XImage* img = XGetImage(own, DefaultRootWindow(own), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

// The screen's rectangle (x, y, width, height) into a PNG at the path.
inline void write_screen(Display* own, const char* path, int x, int y, int width, int height) {
  XSync(platform::x_display(), False);
  XImage* img = XGetImage(own, DefaultRootWindow(own), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!img) return;
  cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(shot) +
                                  row * cairo_image_surface_get_stride(shot))[col] = uint32_t(XGetPixel(img, col, row));
  cairo_surface_mark_dirty(shot);
  cairo_surface_write_to_png(shot, path);
  cairo_surface_destroy(shot);
  XDestroyImage(img);
}

}  // namespace dravin_test
