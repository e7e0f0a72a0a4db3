// xgl::popup: a popup window of the vector back end (menus, tooltips,
// popup elements): the native popup of mswin::popup whose one root element
// (an element of the owner's document, laid out by the owner's view) is
// drawn through a backend_device of its own, always of the raster kind.
//
// The device is made when the native window is attached and dropped when
// it is detached; render_window makes a missing device again, render_layered does
// not. A frame draws only the root: shifted so that its ink box (its
// border box grown by its outline or its outer box shadows, whichever
// reaches farther) starts at the popup's top-left corner.
// A root that has no view, no layout or is not shown as a popup draws
// nothing, and the frame still counts as drawn.
#pragma once

#include <cstdint>

#include "engine/win/win_popup.h"
#include "engine/xgl/xgl_backend_device.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_window_context.h"
#include "platform/window/pl_window.h"

namespace xgl {

class popup : public mswin::popup, public window_host {
 public:
  explicit popup(uint16_t kind_word) : mswin::popup(kind_word) {}
  ~popup() override;

  // The graphics of the frame being painted; null outside painting.
  gool::graphics* get_graphics() override { return _graphics; }
  // The device, made on first use.
  backend_device* get_device();
  // The device as it is (null before attach and after detach).
  backend_device* device() const { return _device.ptr(); }

  bool render_window(uintptr_t dc, const html::recti& r) override;
  bool render_layered(uintptr_t dc, const html::recti& r) override;
  void on_attach(uintptr_t h) override;
  void on_detach(uintptr_t h) override;
  // Draws the root into the graphics (see the header note); false without
  // a root.
  bool paint_root(graphics* g);

  // --- what the device sees of the window ---------------------------------------------------
  html::sizei get_client_size() override { return mswin::popup::get_client_size(); }
  uintptr_t get_native_window() override { return get_hwnd(); }
  unsigned long get_x_window() override { return platform::x_window(handle()); }
  bool is_transparent() override { return html::iwindow::is_transparent(); }
  bool is_layered() override { return html::iwindow::is_layered(); }
  void show_frame(const uint8_t* pixels, int width, int height, int stride) override;
  void update_layered(const uint8_t* pixels, int width, int height, int stride) override;

 private:
  void ensure_device();

  tool::handle<backend_device> _device;
  graphics* _graphics = nullptr;
};

}  // namespace xgl
