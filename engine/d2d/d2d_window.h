// The Direct2D back end's engine windows: platform windows (mswin::window)
// that paint their document through one of the window graphics of
// d2d_window_graphics.h.
//
//   window         an HWND graphics, or the layered graphics while the
//                  window is layered; made by the application's
//                  create_window and as the base of frames and dialogs
//   window_direct  the composition graphics; frames and dialogs are of
//                  this kind from the composition version code on
//   dx_window      a graphics over the back buffer of a host's swap chain
//
// The graphics is made at the first get_graphics and kept until something
// changes what it must be: a lost device, a failed frame, a change of
// layering, frame type, transparency or accent, drop_graphics, and (for
// dx_window) every size change, since the host resizes its buffers.
//
// Frames. A paint entry refuses while the painting flag is up (one frame
// at a time per window). render_window makes at most three attempts: a
// lost device (D2DERR_RECREATE_TARGET) drops the graphics and repaints the
// whole client area; any other failure of a hardware graphics switches the
// window to software (WARP, mode 2) once and repaints; a failure in
// software mode writes "Drawing failure on DOM element:" with the path of
// the element being drawn (the graphics' first tag is its uid) and
// abandons the frame. Every failed frame refreshes the document so that
// the next paint starts clean. The layered and immediate paths step the
// mode down 3, 2, 1, 0 over their attempts instead.
//
// A child window whose root lets what lies under it show through
// (html::style::needs_parent_background) starts each main paint with a
// snapshot of its parent's drawing under it (draw_parent_background into a
// DIB of the client size), kept until the client size changes: the parent
// is asked once per size, not once per frame, so a parent that changes
// under a child of unchanged size is not seen again.
//
// gfx_mode only moves down on failures and is set again from the new
// graphics' backend_kind whenever window::get_graphics makes one.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "engine/d2d/d2d_window_graphics.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/win/win_window.h"

struct IDXGISwapChain;

namespace d2d {

// "direct2d-warp" for 2, "direct2d" for 3, "{unknown}" otherwise.
const char16_t* backend_mode_name(int mode);

// The tint a blur-behind kind (the low byte of the word) clears a window
// (dark_alpha 232) or a popup (212) to; fully transparent white for a kind
// without one.
gool::argb blur_behind_tint(uint32_t word, uint8_t dark_alpha);

// Writes "Drawing failure on DOM element:" and then, on one line, the
// element and each ancestor up to the document: "\t<tag#id.class>" with
// "in " after the tab from the second on. Nothing when the uid names no
// element of the document.
void report_drawing_failure(html::document* d, uint32_t uid);

// The top-left corner of what the element's drawing may touch, in view
// coordinates: its box grown by its drawing margins (ink outsets). A
// drawing of the element alone is shifted so that this corner lands on the
// target's origin.
gool::pointi drawing_corner(html::view* v, html::element* e);

// The accent policy of the native window (SetWindowCompositionAttribute,
// attribute 19, with the record {state, 0, 0, 0}); false when the system
// does not offer it.
bool set_accent(HWND h, int state);

// Pushes a layered window's pixels (the device context's, from (0, 0)) to
// the screen at the window's place; nothing for an empty size.
bool layered_update(HWND h, HDC source, html::sizei size);

class window : public mswin::window {
 public:
  explicit window(const mswin::window_params& p);
  ~window() override;

  // --- graphics --------------------------------------------------------------------------------
  gool::graphics* get_graphics() override { return d2d_graphics(); }
  // The window graphics, made when there is none (see the header note);
  // null when none could be made.
  virtual graphics* d2d_graphics();
  // Refreshes the document, drops the graphics and repaints everything.
  void drop_graphics();
  void release_device() override { _gfx = nullptr; }

  // --- painting --------------------------------------------------------------------------------
  // The main paint of the rectangle (client coordinates; empty: the whole
  // client area); the device context is not used.
  bool render_window(uintptr_t dc, const html::recti& r) override;
  // Repaints and pushes the whole client area of a layered window.
  bool render_layered(uintptr_t dc, const html::recti& r) override;
  // The document into a foreign device context, through a DC graphics.
  bool render_to_dc(uintptr_t dc, const html::recti& r) override;
  // The document into a graphics someone else owns (an empty rectangle:
  // the whole client area); no retry.
  bool render_to_graphics(graphics* g, const html::recti& r);
  // Draws at once, outside the platform's paint: the element (null: the
  // whole document) with the layer flag, up to three attempts. Without the
  // layer flag it stands in for a paint: running animations take their
  // step and the thread's overdue timers get their sweep first.
  bool render_now(html::element* e, bool layer) override;
  // One element of this window into a host's graphics, at its origin.
  bool render_element_to(html::element* e, gool::graphics* gx) override;
  // Clears the target to the background of the frame (the blur-behind
  // tint here).
  virtual void fill_background(ID2D1RenderTarget* rt);
  // What the parent window shows under this child window, into the device
  // context: the context's viewport origin is moved so that the parent's
  // client point under this window's (0, 0) lands on the clip box's corner
  // (mirrored when the parent lays out right to left), then the parent is
  // asked to erase its background into it and, when it does not, to print
  // its client area (WM_PRINTCLIENT, PRF_CLIENT). The context's state is
  // restored after. Nothing when the window has no parent window.
  static void draw_parent_background(HWND window, HDC dc);

  // --- text ------------------------------------------------------------------------------------
  // The back end's own analysis and shaping, whatever another back end of
  // the process registered: a flow shaped elsewhere would hold fonts this
  // graphics cannot draw. No back end's range analysis serves it either
  // (false: the flow is analysed whole).
  void analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> content) override;
  bool analyze_text_range(html::element* e, gool::tflow::text_flow_data& out,
                          tool::slice<html::tflow::text_piece> pieces) override {
    return false;
  }

  // --- state -----------------------------------------------------------------------------------
  void set_layered(bool on) override;
  bool set_frame_type(int type) override;
  // The blur-behind word: false when unchanged; a change of the accent
  // state (3 with a word, 0 without) is applied and drops the graphics.
  bool set_blur_behind(uint32_t word) override;
  void set_transparent(bool on) override;
  bool is_d2d_transparent() const { return transparent_value.is_defined() && transparent_value.val() != 0; }
  void on_size(html::sizei sz) override;

  int backend_kind() override { return gfx_mode; }
  tool::ustring backend_name() override { return tool::ustring(backend_mode_name(gfx_mode)); }
  mswin::popup* create_popup(uint16_t kind_word) override;
  // The popup window of an element the view placed: over what the
  // element's drawing may touch (its ink rectangle), which its popup draws
  // from its corner.
  using mswin::window::create_popup_window;
  html::iwindow* create_popup_window(html::element* e, html::element* anchor, std::function<html::recti()> place,
                                     const html::popup_request& rq) override;

  // --- fields ----------------------------------------------------------------------------------
  tool::handle<graphics> _gfx;
  tool::byte_v transparent_value;
  int gfx_mode = BACKEND_WARP;
  tool::int_v presented;
  int accent_state = -1;

 protected:
  // One frame of the whole client area on the target: the box, an aliased
  // clip, the first-frame clear when `clear`, and the view's paint of the
  // element (null: the document).
  void draw_client_frame(graphics* g, ID2D1RenderTarget* rt, html::sizei size, html::element* e, bool flag, bool clear);
  // After a failed frame of the layered and immediate paths: the document
  // refreshed and the graphics dropped; true when another attempt is due
  // (a lost device, or a mode that could step down).
  bool retry_after_failure(HRESULT hr);
  void reset_dirty_area() { invalid_area = html::recti(); }
  // The document into the graphics within r (empty: the client area),
  // its view moved by `shift` on the target.
  bool draw_document_into(graphics* gx, const html::recti& r, gool::pointi shift);
  // A child window whose document lets its parent show through draws the
  // parent's snapshot first, taken again when the client size changes.
  void draw_parent_snapshot(graphics* g);
  void refresh_document();
};

class window_direct : public window {
 public:
  explicit window_direct(const mswin::window_params& p) : window(p) {}

  graphics* d2d_graphics() override;
  // A composition window never paints through the layered path.
  bool render_layered(uintptr_t dc, const html::recti& r) override { return render_window(dc, r); }
  void fill_background(ID2D1RenderTarget* rt) override;
  void set_layered(bool on) override;
  bool set_frame_type(int type) override;
  bool set_blur_behind(uint32_t word) override;
  void set_transparent(bool on) override;
  mswin::popup* create_popup(uint16_t kind_word) override;
};

class dx_window : public window {
 public:
  dx_window(const mswin::window_params& p, IDXGISwapChain* chain);
  ~dx_window() override;

  graphics* d2d_graphics() override;
  // The host resizes its buffers: the next paint makes a graphics over the
  // new back buffer.
  void on_size(html::sizei sz) override;
  void on_paint() override;

  com::asset<IDXGISwapChain> swap_chain;
};

}  // namespace d2d
