// Popups of the Direct2D windows (menus, tooltips, popup elements): the
// platform popup window (mswin::popup) that shows one element of its
// owner's document, drawn through a window graphics of its own.
//
//   popup         an HWND graphics; a layered popup draws through an
//                 off-screen graphics whose pixels go to the layered
//                 window's update
//   direct_popup  the composition graphics; never layered natively
//
// A frame draws only the element, shifted so that the corner of what its
// drawing may touch (drawing_corner) lands on the popup's origin; while it
// draws, the popup's graphics is the owner view's graphics (the element
// belongs to that view). There is no retry and no software fall-back: a
// failed frame writes "DRAWING FAILURE on " with the element (and "\tof
// parent " with its parent), and the next paint makes a new graphics.
//
// The graphics' mode comes from the platform version code and the
// application's mode only: from 336 the application's; above 304 software
// for a layered popup; at 304 or below always software.
//
// UI thread only.
#pragma once

#include <functional>

#include "engine/d2d/d2d_window_graphics.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/win/win_popup.h"

namespace d2d {

// The mode of a popup's HWND graphics for the platform's version code.
int popup_graphics_mode(int version_code, bool layered, int application_mode);

// A graphics over a GDI-compatible render target compatible with the
// parent's, of the size; its pixels are handed to a callback as a device
// context. Without a parent target it has none (render_target() null).
class offscreen_graphics : public graphics {
 public:
  offscreen_graphics(graphics* parent, sizei size);
  void begin();
  // Hands the frame's device context to the callback, then ends the
  // frame; EndDraw's answer is not looked at (nothing would repaint it).
  void present_to(const std::function<void(HDC)>& callback);

  com::asset<ID2D1GdiInteropRenderTarget> gdi_interop;
};

class popup : public mswin::popup {
 public:
  explicit popup(uint16_t kind_word) : mswin::popup(kind_word) {}
  ~popup() override;

  virtual graphics* get_graphics();
  // The flag, and the native window's layered style that the layered
  // update needs (the platform popup stores only the flag).
  void set_layered(bool on) override;
  bool render_window(uintptr_t dc, const html::recti& r) override { return render_popup(dc, r); }
  bool render_layered(uintptr_t dc, const html::recti& r) override;
  virtual bool render_to_dc(uintptr_t dc, const html::recti& r);
  virtual void fill_background(ID2D1RenderTarget* rt);
  // A change of the blur-behind word sets the accent (3 with a word) and
  // drops the graphics; false when unchanged.
  bool set_blur_behind(uint32_t word) override;
  // The popup paint (see the header note).
  virtual bool render_popup(uintptr_t dc, const html::recti& r);

  tool::handle<graphics> _gfx;
  tool::byte_v transparent_value;

 protected:
  // Draws the element with the graphics as the owner view's for the call;
  // nothing when the element has no view or layout, or an empty box.
  void draw_element(graphics* g, html::element* e);
};

class direct_popup : public popup {
 public:
  explicit direct_popup(uint16_t kind_word) : popup(kind_word) {}

  graphics* get_graphics() override;
  bool render_layered(uintptr_t dc, const html::recti& r) override { return render_popup(dc, r); }
  // A composition popup needs no layered native window: the flag only.
  void set_layered(bool on) override { layered = on ? 1 : 0; }
  // The owner's blur-behind kind, with the backdrop variant and corners
  // that the appearance bytes (kind, detail) ask for.
  void inherit_blur_behind(html::element* e, uint16_t appearance);
  // Accent 4 with a word, the graphics kept; a word makes the popup
  // transparent for good.
  bool set_blur_behind(uint32_t word) override;
};

}  // namespace d2d
