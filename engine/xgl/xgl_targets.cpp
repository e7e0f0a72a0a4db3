#include "engine/xgl/xgl_targets.h"

#include <cstring>
#include <new>

#include "engine/tool/tl_assert.h"

namespace xgl {

namespace {

// The surface's pixels written back into the bitmap (a new generation).
void copy_back(cairo_surface_t* s, gool::bitmap* b) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // A bitmap whose pixels no longer match the drawing is left as it is.
  tool::writable_slice<uint8_t> out =
      b->dimension() == gool::sizei(w, h) ? b->get_blob() : tool::writable_slice<uint8_t>();
  if (uint64_t(out.length) != uint64_t(w) * uint64_t(h) * 4) {
    TOOL_REPORT("false");
    return;
  }
  const unsigned char* src = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    std::memcpy(out.start + size_t(y) * size_t(w) * 4, src + size_t(y) * size_t(stride), size_t(w) * 4);
}

// What the canvas form of a graphics sets; then the box and the initial
// fill.
void start(graphics* g, canvas* c, gool::bitmap* b, argb initial) {
  g->clear_color = argb::gray();
  g->text_paint.antialias = true;
  g->set_box(gool::recti(b->dimension()));
  if (c && initial != argb::gray()) g->fill_rect(initial, g->box());
}

}  // namespace

bitmap_bits_graphics::bitmap_bits_graphics(gool::bitmap* target, argb initial)
    : graphics(initial.a != 255), _bitmap(target) {
  if (target && (_surface = surface_copy_of(target))) {
    _canvas_ptr = new canvas(_surface);
    bind(_canvas_ptr);
  }
  if (target) start(this, _canvas_ptr, target, initial);
}

bitmap_bits_graphics::~bitmap_bits_graphics() {
  delete _canvas_ptr;
  bind(nullptr);
  if (_surface) {
    copy_back(_surface, _bitmap);
    cairo_surface_destroy(_surface);
  }
}

void bitmap_bits_graphics::flush() {
  graphics::flush();
  if (_surface && _bitmap) copy_back(_surface, _bitmap);
}

bitmap_graphics::bitmap_graphics(gool::bitmap* target, argb initial) : graphics(initial.a != 255), _bitmap(target) {
  if (target && !target->dimension().empty()) {
    const gool::sizei d = target->dimension();
    const cairo_rectangle_t extents{0, 0, double(d.x), double(d.y)};
    _recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    _canvas_ptr = new canvas(_recording);
    bind(_canvas_ptr);
  }
  if (target) start(this, _canvas_ptr, target, initial);
}

bitmap_graphics::~bitmap_graphics() {
  delete _canvas_ptr;
  bind(nullptr);
  if (!_recording) return;
  // The recording played over the bitmap's pixels (a finished recording
  // can no longer be played, so it is only flushed).
  cairo_surface_flush(_recording);
  if (cairo_surface_t* s = surface_copy_of(_bitmap)) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, _recording, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    copy_back(s, _bitmap);
    cairo_surface_destroy(s);
  }
  cairo_surface_destroy(_recording);
}

tool::handle<gool::graphics> create_bitmap_bits_graphics(gool::bitmap* target, argb initial) {
  if (!target) return nullptr;
  bitmap_bits_graphics* g = new (std::nothrow) bitmap_bits_graphics(target, initial);
  tool::handle<gool::graphics> h(g);
  return g && g->ok() ? h : nullptr;
}

tool::handle<gool::graphics> create_bitmap_graphics(void* window, gool::bitmap* target, argb initial) {
  if (!target) return nullptr;
  bitmap_graphics* g = new (std::nothrow) bitmap_graphics(target, initial);
  tool::handle<gool::graphics> h(g);
  return g && g->ok() ? h : nullptr;
}

}  // namespace xgl
