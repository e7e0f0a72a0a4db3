// xgl::window: the top-level (or child) engine window when the vector back
// end draws: an mswin::window that paints its document through a
// backend_device. The frame and dialog forms (mswin::frame<xgl::window>,
// mswin::dialog<xgl::window>) inherit everything here.
//
// A repaint: the platform's paint handler routes the invalid rectangle to
// render_window (render_layered for a layered window); the window makes sure it
// has its device, brackets the frame with the host's GPU device when one
// was handed over, and lets the device run one frame whose draw function
// is paint_view: the graphics becomes the window's current graphics for
// the frame and html::view::paint draws the document into it. The device
// presents the frame through the window (show_frame, update_layered: the
// pixels are copied onto the window's surface).
//
// Element popups (menus, popup elements): showing one marks it "popup" and
// its anchor "owns-popup", restyles and measures it, places it by the
// request's placement code against the anchor's border box (2 and 18
// below, 8 above, 23 to the left, 25 to the right; a request without an
// anchor at its point) and opens a popup window over its ink box, then
// posts "popupready"; closing sends "popupdismissing", closes the window,
// clears both states and posts "popupdismissed", whoever closes it.
//
// The text-flow layout hands the window its text: the window analyses and
// shapes a text block's flow and draws its glyph runs with this back end's
// text analysis.
//
// Back-end kinds: 0 none, 1 a raster request, 2 and 3 the Direct2D back
// end's, 4 raster, 5 OpenGL, 6 Vulkan, 7 Metal (named only), 8 Direct3D 12,
// 9 any GPU kind. The kind a window prefers is fixed at construction: 4
// before the version code 288 and for every window type but tool, frame,
// popup and dialog windows (so child windows always paint through
// raster), else the process-wide setting (mswin::gfx_backend_mode). So is
// whether its GPU kinds accept a software rasteriser: only when OpenGL was
// forced (mswin::gfx_opengl_forced); otherwise such a context falls to
// raster (see backend_device). The device is made lazily, with kind 4 when
// the window must use raster (frame type 1, layered, or a preferred kind
// of 4 or 1), and kept until
// the transparency option changes or render_element replaces it. A device
// whose context could not be made stays: every paint through it answers
// false and the kind queries answer 0 and "{unknown}".
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_window.h"
#include "engine/xgl/xgl_backend_device.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_window_context.h"
#include "platform/window/pl_window.h"

namespace xgl {

// The name of a back-end kind: "skia-raster" 4, "skia-opengl" 5,
// "skia-vulkan" 6, "skia-metal" 7, "skia-dx12" 8, "{unknown}" for any
// other code.
const char16_t* backend_kind_name(int kind);

class window : public mswin::window, public window_host {
 public:
  explicit window(const mswin::window_params& p);
  ~window() override;

  // --- painting ------------------------------------------------------------------------------
  // The graphics of the frame being painted; null outside painting.
  gool::graphics* get_graphics() override { return _graphics.ptr(); }
  // One presented frame for the rectangle (render_window) or the whole client
  // area (render_layered); false when there is no device or the device
  // could not draw.
  bool render_window(uintptr_t dc, const html::recti& r) override;
  bool render_layered(uintptr_t dc, const html::recti& r) override;
  // The frame's drawing: the document painted into the graphics, whose box
  // is the client area; false without a document.
  bool paint_view(graphics* g, const html::recti& r);
  // Draws the element (null: the document) into the device's back buffer
  // without presenting, through a device of the preferred kind (a raster
  // device is replaced first); false when no such device could be made.
  bool render_element(html::element* e, bool flag);
  // Not offered by this back end: reported, false.
  bool render_element_into(uintptr_t a, uintptr_t b);
  // The window's size handling, then (unless a frame is being drawn) the
  // device's context follows the new client size.
  void on_size(html::sizei sz) override;
  // The native window goes: the device and its context (whose GL surface
  // lies over the native window) go first.
  void on_detach(uintptr_t h) override;
  // The device and its window context go; the next frame makes a device
  // again, of the kind the window then needs.
  void release_device() override;
  void discard_device() { release_device(); }
  // A closing window's document goes, then its device.
  void reset() override;
  // Layering and the frame type decide whether the window must draw
  // through raster: the device is made again for the next frame. A
  // layering change also re-evaluates the media (the window's
  // transparency is one of its values).
  void set_layered(bool on) override;
  bool set_frame_type(int type) override;
  // The window's resolution changed: the view takes it, the window makes
  // sure it has its device, and the size handling runs again with the
  // current client size.
  void on_resolution_change(int dpi) override;

  // --- text -------------------------------------------------------------------------------------
  // A text block's flow, or a stretch of a plain flow, analysed and shaped
  // by this back end (analyze_element_text, analyze_element_text_range),
  // whatever analyzers the process installed.
  void analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                         tool::slice<tool::handle<html::node>> content) override;
  bool analyze_text_range(html::element* e, gool::tflow::text_flow_data& out,
                          tool::slice<html::tflow::text_piece> pieces) override;
  // A placed piece drawn with the style's text shadows
  // (draw_element_glyph_run).
  void draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                      gool::geom::point_t<float> origin, gool::argb color, html::style* st) override;

  // --- back-end kind ---------------------------------------------------------------------------
  // The kind in use (0 without a device or without a context); makes the
  // device when there is none.
  int backend_kind() override;
  tool::ustring backend_name() override { return tool::ustring(backend_kind_name(backend_kind())); }
  int preferred_kind() const { return _preferred; }
  bool uses_gpu_kind() const { return _preferred > 4; }
  bool must_use_raster();
  // A GPU kind is preferred and nothing forces raster.
  bool is_gpu_accelerated() { return uses_gpu_kind() && !must_use_raster(); }
  // Where WebGL canvases get their GL contexts: the OpenGL window context,
  // whose objects they share; for any other kind the offscreen host
  // (xgl_offscreen_gl.h); null without a device.
  gl_host* get_gl_host() override;
  // Makes the graphics the window's current graphics (a popup of the
  // window paints with it); answers the one it replaces.
  tool::handle<graphics> swap_graphics(graphics* g) {
    tool::handle<graphics> was = _graphics;
    _graphics = g;
    return was;
  }
  // The device (null until first needed).
  backend_device* device() const { return _device.ptr(); }

  // --- host device, transparency, native queries ------------------------------------------------
  // The GPU device a host application shares with the window (window
  // command 22; sdk/include/dravin_vulkan.h): every frame of the window is
  // bracketed by its acquire and release.
  bool set_host_gpu_device(void* d) override;
  host_gpu_device* get_host_gpu_device() override { return _host_device; }
  // A change of value drops the current graphics and the device (made
  // again at the next use).
  void set_transparency(tool::int_v on);
  tool::int_v transparency() const { return _transparency; }
  // The native handle stays the X window's (the window's own answer): a
  // host here takes screenshots of it, reparents it and sends it input.
  bool query_native_info(void* record) override;

  // --- popups (xgl_window_popup.cpp) --------------------------------------------------------------
  mswin::popup* create_popup(uint16_t kind_word) override;
  // The popup measured and placed by `place` (its border box on the
  // screen), shown in a native window over its ink: the box widened by
  // what its shadows and outlines reach beyond it.
  using mswin::window::create_popup_window;
  html::iwindow* create_popup_window(html::element* e, html::element* anchor, std::function<html::recti()> place,
                                     const html::popup_request& rq) override;
  // A popup's own window for the element it shows; else the view's answer.
  html::iwindow* popup_window_of(html::element* e) override;
  // The anchor of a popup being shown or open; null for other elements.
  html::element* popup_owner_of(html::element* popup) override;

  // --- what the device sees of the window ---------------------------------------------------------
  html::sizei get_client_size() override { return mswin::window::get_client_size(); }
  uintptr_t get_native_window() override { return get_hwnd(); }
  unsigned long get_x_window() override { return platform::x_window(handle()); }
  bool is_transparent() override;
  bool is_layered() override { return html::iwindow::is_layered(); }
  void show_frame(const uint8_t* pixels, int width, int height, int stride) override;
  void update_layered(const uint8_t* pixels, int width, int height, int stride) override;

 private:
  int initial_backend_kind(const mswin::window_params& p);
  // Makes the device when there is none; false when there still is none.
  bool ensure_device();

  host_gpu_device* _host_device = nullptr;
  tool::handle<graphics> _graphics;
  tool::int_v _transparency;
  int _preferred = 4;
  bool _accept_software = false;
  tool::handle<backend_device> _device;
};

// Copies a frame (premultiplied BGRA rows, top first) onto a native
// window's client area, replacing what was there.
void copy_frame_to_window(HWND h, const uint8_t* pixels, int width, int height, int stride);

}  // namespace xgl
