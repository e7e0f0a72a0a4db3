/*
 * A command list is filled by recording and drawn by replaying. command_list_graphics opens a
 * cairo recording surface of the list's size and draws into it through a canvas; its destructor
 * wraps the recording as the list's picture, so new drawing shows in the list once that graphics
 * is gone. command_list::draw then paints the picture as a scaled pattern.
 */
#include "engine/xgl/xgl_command_list.h"

#include <new>

#include "engine/tool/tl_assert.h"

namespace xgl {

// The cast is unchecked: whatever is stored in picture has to be an xgl::picture.
xgl::picture* command_list::current() const { return static_cast<xgl::picture*>(picture.ptr()); }

bool command_list::draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) {
  xgl::picture* pic = current();
  auto* g = dynamic_cast<xgl::graphics*>(gfx);
  canvas* c = g && pic ? g->get_canvas() : nullptr;
  if (!c) return false;
  const double sw = src.width(), sh = src.height();
  const double dw = double(dst.p2.x) - dst.p1.x, dh = double(dst.p2.y) - dst.p1.y;
  // Reversed rectangles are refused as well as empty ones, so a list cannot be mirrored this way.
  if (!(sw > 0) || !(sh > 0) || !(dw > 0) || !(dh > 0)) return false;
  // Pattern space is the list's: a destination point maps back into the
  // source rectangle.
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pic->recording());
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, src.p1.x, src.p1.y);
  cairo_matrix_scale(&m, sw / dw, sh / dh);
  cairo_matrix_translate(&m, -dst.p1.x, -dst.p1.y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, g->sampling());
  // Working on a copy leaves the graphics' own paint as it was. The shader takes over the
  // pattern's reference, and the copy releases it.
  xgl::paint pt = g->_registers.paint;
  pt.source = shader(pattern);
  pt.color.a = opacity;
  pt.op = blend_operator(g->_registers.composite.val());
  // draw_paint covers the whole clip, so the clip is what confines the list to dst.
  c->save();
  c->clip_rect(dst, pt.antialias);
  c->draw_paint(pt);
  c->restore();
  return true;
}

command_list_graphics::command_list_graphics(command_list* list) : graphics(true), _list(list) {
  const gool::sizei d = list->dimension();
  const cairo_rectangle_t extents{0, 0, double(d.x), double(d.y)};
  _recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  // cairo reports failure through an error surface, not a null pointer, and that surface is
  // destroyed like any other.
  if (cairo_surface_status(_recording) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(_recording);
    _recording = nullptr;
    return;
  }
  _canvas_ptr = new (std::nothrow) canvas(_recording);
  bind(_canvas_ptr);
  set_box(gool::recti(d));
}

command_list_graphics::~command_list_graphics() {
  if (!_canvas_ptr) {
    if (_recording) cairo_surface_destroy(_recording);
    return;
  }
  // Layers and states painting left open end here, so that all of the
  // drawing reaches the recording.
  _canvas_ptr->restore_to_count(0);
  // Read after the restores, since composing a layer counts as a drawing call.
  const int calls = _canvas_ptr->drawing_calls();
  delete _canvas_ptr;
  bind(nullptr);
  cairo_surface_flush(_recording);
  // A pass that drew nothing leaves the content it found; any other
  // replaces it.
  if (!_list->picture || calls > 0)
    _list->picture = new (std::nothrow) xgl::picture(_recording, calls);
  else
    cairo_surface_destroy(_recording);
}

void command_list_graphics::discard_recording() {
  if (_list) _list->picture = nullptr;
}

// The earlier picture is rendered to pixels and drawn first into the new recording. That counts as
// a drawing call, so the destructor stores a picture holding the old content with the new on top.
void command_list_graphics::replay_recording() {
  xgl::picture* pic = _list ? _list->current() : nullptr;
  if (!pic || !_canvas_ptr) return;
  const gool::sizei d = _list->dimension();
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.x, d.y);
  if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(img);
    cairo_set_source_surface(cr, pic->recording(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Under the identity and with nearest sampling, the image goes in pixel for pixel whatever
    // transform is set.
    const gool::affine_mtx saved = get_transform();
    set_transform(gool::affine_mtx());
    xgl::paint pt;
    pt.filter = CAIRO_FILTER_NEAREST;
    _canvas_ptr->draw_image(img, 0, 0, pt);
    set_transform(saved);
  }
  cairo_surface_destroy(img);
}

tool::handle<gool::image> create_command_list(gool::sizei size) {
  return tool::handle<gool::image>(new (std::nothrow) command_list(size));
}

tool::handle<gool::graphics> create_command_list_graphics(gool::image* list) {
  auto* l = list && tool::is_of_class<gool::command_list>(list) ? dynamic_cast<command_list*>(list) : nullptr;
  if (!l || l->dimension().empty()) return nullptr;
  auto* g = new (std::nothrow) command_list_graphics(l);
  // The handle takes the graphics before ok() is asked, so a failed one is released on return.
  tool::handle<gool::graphics> h(g);
  return g && g->ok() ? h : nullptr;
}

}  // namespace xgl
