// Drags out of a view: a data set handed to the platform's drag loop, with
// an image of the caller's or a snapshot of an element.
#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// The drag-source state for the snapshot only.
struct drag_source_state {
  view* v;
  element* e;
  drag_source_state(view* v, element* e) : v(v), e(e) { toggle(true); }
  ~drag_source_state() { toggle(false); }
  void toggle(bool on) {
    const ui_state bit(STATE_DRAG_SOURCE);
    if (on)
      e->set_state(bit);
    else
      e->clear_state(bit);
    e->re_resolve_style(v);
    e->get_style(v);
  }
};

// The rectangle over both caret bars, whichever lies first.
gool::geom::rect_t<int> covering(gool::geom::rect_t<int> a, gool::geom::rect_t<int> b) {
  return gool::geom::rect_t<int>(tool::min(tool::min(a.p1.x, a.p2.x), tool::min(b.p1.x, b.p2.x)),
                                 tool::min(tool::min(a.p1.y, a.p2.y), tool::min(b.p1.y, b.p2.y)),
                                 tool::max(tool::max(a.p1.x, a.p2.x), tool::max(b.p1.x, b.p2.x)),
                                 tool::max(tool::max(a.p1.y, a.p2.y), tool::max(b.p1.y, b.p2.y)));
}

}  // namespace

bool view::do_drag_drop(clipboard::data* d, uint32_t& mode, element* source, gool::image* img, pointi offset) {
  const tool::handle<view> hold(this);
  const tool::auto_state<bool> dragging(in_drag_drop, true);
  return start_platform_drag(d, mode, source, img, offset);
}

bool view::drag_image(gool::image* img, pointi at, clipboard::data* d, uint32_t& mode) {
  return do_drag_drop(d, mode, root_element(), img, at);
}

bool view::drag_element(element* e, clipboard::data* d, uint32_t& mode) {
  if (!e) return false;
  const tool::handle<element> hold(e);
  tool::handle<element> drawn = e;
  gool::geom::rect_t<int> src;
  tool::handle<gool::bitmap> picture;
  {
    const drag_source_state marked(this, e);
    if (e->is_inline_level(this)) {
      // An inline element's boxes lie in its block's lines: the snapshot
      // is the part of the block from its first to its last caret place.
      src = covering(e->first_caret_position(this).caret_rect(this), e->last_caret_position(this).caret_rect(this));
      if (element* b = e->enclosing_block()) drawn = b;
    } else {
      const pointi at = e->view_position(this);
      const gool::geom::size_t<int> dim = e->dim();
      src = gool::geom::rect_t<int>(at.x, at.y, at.x + dim.x, at.y + dim.y);
    }
    if (src.empty()) {
      TOOL_REPORT("!vsrc.empty()");
      return false;
    }
    // Four bytes a pixel for the whole drag: past the bound the element is
    // dragged without a picture.
    const uint64_t pixels = uint64_t(uint32_t(src.width())) * uint64_t(uint32_t(src.height()));
    gool::application* app = get_app();
    if (app && pixels <= max_drag_snapshot_pixels) {
      picture = new gool::bitmap(src.size(), true, true);
      if (tool::handle<gool::graphics> gx = app->create_bitmap_graphics(picture, gool::argb::transparent()))
        drawn->draw(this, gx, drawn->view_position(this) - src.p1, DRAW_APART);
    }
  }
  return do_drag_drop(d, mode, drawn, picture.ptr(), down_pos - src.p1);
}

}  // namespace html
