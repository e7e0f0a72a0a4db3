/*
 * Ties a window to a drawing device that is made on demand, dropped whenever the way of drawing
 * changes, and made again by the next call that needs it. Window painting goes through
 * ensure_device, then hands the device a callback that leads back to paint_view, where the element
 * tree is painted with the graphics the device supplies. The painting flag and the current
 * graphics are shared state: both are set for the length of a paint and restored after it. While
 * the flag is up, size, layering and frame type changes leave the device alone. Finished pixel
 * frames reach the window's cairo surface through show_frame and update_layered.
 */
#include "engine/xgl/xgl_window.h"

#include <cairo.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_application.h"
#include "engine/win/win_frame.h"
#include "engine/win/win_registration.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_element_text.h"
#include "engine/xgl/xgl_offscreen_gl.h"
#include "engine/xgl/xgl_window_popup.h"

namespace xgl {

namespace {

// Holds the host's GPU device for one frame.
class host_frame {
 public:
  // A device without an ops table is held as null, so both ends of the bracket skip it. The
  // acquire and release entries are each optional too.
  explicit host_frame(host_gpu_device* d) : d(d && d->ops ? d : nullptr) {
    if (this->d && this->d->ops->acquire) this->d->ops->acquire(this->d);
  }
  ~host_frame() {
    if (d && d->ops->release) d->ops->release(d);
  }
  // A copy would release the device a second time for one acquire.
  host_frame(const host_frame&) = delete;
  host_frame& operator=(const host_frame&) = delete;

 private:
  host_gpu_device* d;
};

}  // namespace

const char16_t* backend_kind_name(int kind) {
  switch (kind) {
    case 4: return u"skia-raster";
    case 5: return u"skia-opengl";
    case 6: return u"skia-vulkan";
    case 7: return u"skia-metal";
    case 8: return u"skia-dx12";
    default: return u"{unknown}";
  }
}

// Wraps the caller's pixels without copying them, so they need to stay valid only until this
// returns. The const_cast serves cairo's signature; the frame is only read as a source.
void copy_frame_to_window(HWND h, const uint8_t* pixels, int width, int height, int stride) {
  if (!h || !pixels || width <= 0 || height <= 0) return;
  cairo_surface_t* target = platform::window_surface(h);
  if (!target) return;
  cairo_surface_t* frame =
      cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(target);
  // SOURCE replaces the target's pixels, alpha included. The default OVER would blend a
  // half-transparent frame with what the window showed before.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, frame, 0, 0);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(frame);
  cairo_surface_flush(target);
}

window::window(const mswin::window_params& p) : mswin::window(p) {
  // The preference is settled once, from the creation parameters. Later layering or frame type
  // changes alter only what must_use_raster answers.
  _preferred = initial_backend_kind(p);
  _accept_software = mswin::gfx_opengl_forced;
}

window::~window() {
  _graphics = nullptr;
  _device = nullptr;
}

int window::initial_backend_kind(const mswin::window_params& p) {
  if (tool::get_os_version() < 288) return 4;
  switch (p.type) {
    case html::WINDOW_POPUP:
    case html::WINDOW_TOOL:
    case html::WINDOW_FRAME:
    case html::WINDOW_DIALOG:
      // The application's first creation reads the back-end switches.
      mswin::app();
      return mswin::gfx_backend_mode;
    default: return 4;
  }
}

bool window::must_use_raster() {
  // Kinds 1 and 4 both count as raster here, and ensure_device then asks for 4 in either case.
  return get_frame_type() == 1 || html::iwindow::is_layered() || _preferred == 4 || _preferred == 1;
}

bool window::ensure_device() {
  if (_device) return true;
  // The raster override goes to the device and leaves _preferred as it was, so a window that stops
  // being layered can get its preferred kind back with the next device.
  _device = new backend_device(this, must_use_raster() ? 4 : _preferred, _accept_software);
  // A device whose context could not be made stays: its frames answer
  // false until it is dropped or replaced.
  _device->create_context();
  return !_device.is_null();
}

// The update rectangle is ignored: the box and the paint cover the whole viewport. Without a
// document nothing is drawn and the answer is false.
bool window::paint_view(graphics* g, const html::recti&) {
  if (!doc()) return false;
  tool::auto_state<bool> flag(painting, true);
  // The outer graphics is put back at the end, so a paint nested in another does not leave the
  // outer one with the wrong target.
  tool::handle<graphics> previous = _graphics;
  _graphics = g;
  const int depth = g->begin_state_scope();
  const html::sizei client = viewport_size();
  g->set_box(gool::recti(0, 0, client.x, client.y));
  paint(nullptr, true);
  g->end_state_scope(depth);
  _graphics = previous;
  return true;
}

bool window::render_window(uintptr_t, const html::recti& r) {
  if (!ensure_device()) return false;
  // Taken after the device exists and released only once paint has returned, so the host's device
  // is held for the entire frame.
  host_frame bracket(_host_device);
  // The callback holds its own handle, which keeps the window alive while the paint runs.
  tool::handle<window> self(this);
  return _device->paint([self, r](graphics* g) { return self->paint_view(g, r); }, r);
}

bool window::render_layered(uintptr_t, const html::recti&) {
  if (!ensure_device()) return false;
  host_frame bracket(_host_device);
  tool::handle<window> self(this);
  const html::sizei client = get_client_size();
  const html::recti all(0, 0, client.x, client.y);
  return _device->paint_all([self, all](graphics* g) { return self->paint_view(g, all); });
}

bool window::render_element(html::element* e, bool flag) {
  // A raster device is replaced here, since the element is drawn through a GPU one. The new device
  // takes _preferred directly, without the must_use_raster test that ensure_device applies.
  if (!_device || !_device->is_gpu()) {
    _device = new backend_device(this, _preferred, _accept_software);
    if (!_device->create_context()) return false;
  }
  tool::handle<window> self(this);
  auto draw = [self, flag](graphics* g, tool::resource* target) {
    tool::auto_state<bool> painting_now(self->painting, true);
    tool::handle<graphics> previous = self->_graphics;
    self->_graphics = g;
    // Pending updates are applied before the element is painted, with the painting flag already
    // up, so a size change they cause does not resize the device in mid-draw.
    self->flush_updates();
    const int depth = g->begin_state_scope();
    self->paint(static_cast<html::element*>(target), flag);
    g->end_state_scope(depth);
    self->_graphics = previous;
    return true;
  };
  // A null element stands for the whole document.
  html::element* target = e ? e : doc();
  const html::sizei client = get_client_size();
  return _device->paint_element(target, draw, gool::recti(0, 0, client.x, client.y));
}

bool window::render_element_into(uintptr_t, uintptr_t) {
  TOOL_REPORT("false");
  return false;
}

void window::on_size(html::sizei sz) {
  mswin::window::on_size(sz);
  if (_device && !painting) _device->resize(sz.x, sz.y);
}

void window::on_detach(uintptr_t h) {
  _graphics = nullptr;
  // The device goes before the base class detaches the window handle.
  _device = nullptr;
  mswin::window::on_detach(h);
}

void window::release_device() {
  _graphics = nullptr;
  _device = nullptr;
}

void window::reset() {
  mswin::window::reset();
  release_device();
}

void window::set_layered(bool on) {
  // The test is taken before and after the change, and the device is dropped only when the answer
  // differs. With _preferred 6 and frame type 0, turning layering on moves it from false to true
  // and drops the device; with _preferred 4 it is true both times and the device stays.
  const bool raster = must_use_raster();
  mswin::window::set_layered(on);
  if (raster != must_use_raster() && !painting) release_device();
  update_media();
}

bool window::set_frame_type(int type) {
  const bool raster = must_use_raster();
  const bool done = mswin::window::set_frame_type(type);
  if (raster != must_use_raster() && !painting) release_device();
  return done;
}

void window::on_resolution_change(int dpi) {
  mswin::window::on_resolution_change(dpi);
  // Makes sure there is a device for the on_size call below to resize.
  ensure_device();
  on_size(get_client_size());
}

void window::analyze_text_flow(html::element* e, html::tflow::text_flow& flow,
                               tool::slice<tool::handle<html::node>> content) {
  analyze_element_text(this, e, flow, content);
}

bool window::analyze_text_range(html::element* e, gool::tflow::text_flow_data& out,
                                tool::slice<html::tflow::text_piece> pieces) {
  analyze_element_text_range(this, e, out, pieces);
  return true;
}

void window::draw_glyph_run(gool::graphics* gx, html::tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                            gool::geom::point_t<float> origin, gool::argb color, html::style* st) {
  draw_element_glyph_run(this, gx, flow, run, origin, color, st);
}

int window::backend_kind() {
  // Asking for the kind can create the device as a side effect. The fallback 0 is a value
  // backend_kind_name reports as unknown.
  ensure_device();
  return _device ? _device->kind() : 0;
}

gl_host* window::get_gl_host() {
  if (!ensure_device()) return nullptr;
  // An OpenGL window context shares its own objects; a window drawn any
  // other way lends standalone contexts, whose frames are read back.
  if (_device->kind() == 5) return _device->context();
  return &offscreen_gl();
}

bool window::set_host_gpu_device(void* d) {
  // Only the pointer is kept, with no ownership taken, so the host's device must outlive its use
  // here. Frames that start later pick it up through host_frame.
  _host_device = static_cast<host_gpu_device*>(d);
  return true;
}

void window::set_transparency(tool::int_v on) {
  // Compares the raw values, so repeating a setting costs nothing, while a real change drops the
  // device and the next paint builds another.
  if (on._v == _transparency._v) return;
  _transparency = on;
  _graphics = nullptr;
  _device = nullptr;
}

bool window::is_transparent() {
  return (_transparency.is_defined() && _transparency.val() != 0) || html::iwindow::is_layered();
}

// Answers false when there is no device yet, rather than making one.
bool window::query_native_info(void* record) { return _device && _device->query_native_info(record); }

mswin::popup* window::create_popup(uint16_t kind_word) { return new popup(kind_word); }

void window::show_frame(const uint8_t* pixels, int width, int height, int stride) {
  copy_frame_to_window(handle(), pixels, width, height, stride);
}

void window::update_layered(const uint8_t* pixels, int width, int height, int stride) {
  // The window's own 32-bit surface takes the frame's alpha as it is.
  copy_frame_to_window(handle(), pixels, width, height, stride);
}

// --- the application's windows ------------------------------------------------------------------

mswin::window* application::create_window_object(const mswin::window_params& p) { return new window(p); }

tool::handle<mswin::window> application::create_frame_window(const mswin::window_params& p) {
  // The handle owns the window while create runs and until the returned handle takes over.
  tool::handle<mswin::frame<window>> w(new mswin::frame<window>(p));
  w->create(p);
  return w.ptr();
}

tool::handle<mswin::window> application::create_dialog_window(const mswin::window_params& p) {
  tool::handle<mswin::dialog<window>> w(new mswin::dialog<window>(p));
  w->create(p);
  return w.ptr();
}

}  // namespace xgl

// These stand outside xgl because an explicit instantiation must appear in a namespace that
// encloses its template.
template class mswin::frame<xgl::window>;
template class mswin::dialog<xgl::window>;
