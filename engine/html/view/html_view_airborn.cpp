// Airborne elements: lifting an element out of the document flow to a
// place of its own over the document (or into a window of its own), and
// putting it back.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_popup_request.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_window.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// The placement code and word a lifted element's popup window is shown
// with: at an explicit point, the popup's top-left corner there.
constexpr uint8_t AIRBORN_POPUP_MODE = 3;
constexpr uint32_t AIRBORN_POPUP_PLACEMENT = 0xF0007;

// A declared side below 1 takes these.
constexpr int DEFAULT_WIDTH = 300;
constexpr int DEFAULT_HEIGHT = 150;

// The element's drawing area in view coordinates.
recti outline_in_view(view* v, element* e) { return e->ldata ? e->outline_rect(v) + e->view_position(v) : recti(); }

// The element's border box at its lifted position (view coordinates).
recti lifted_box(view* v, element* e) {
  const layout_data& d = *e->ldata;
  return d.border_box_at(v->airborn_position(e));
}

// Whether mode 1 needs a window: the element sticks out of the box of its
// container (its parent, else the document), or overlaps the element of
// another popup window of the view (the newest first).
bool needs_own_window(view* v, element* e) {
  const recti box = lifted_box(v, e);
  element* container = e->parent_element();
  if (!container) container = v->doc();
  if (container && container->ldata) {
    const recti outer = container->ldata->border_box_at(container->view_position(v));
    if ((box & outer) != box) return true;
  }
  for (int i = v->popups.size() - 1; i >= 0; --i) {
    auto* w = dynamic_cast<popup*>(v->popups[i].ptr());
    if (!w || w->root_element() == e) continue;
    const pointi client = v->get_client_position();
    const recti shown = w->placement + pointi(-client.x, -client.y);
    if (!(shown & box).empty()) return true;
  }
  return false;
}

}  // namespace

void view::set_airborn(element* e, pointi position, const sizei* size, int mode, int alignment) {
  if (!e) return;
  const tool::handle<element> hold(e);
  const tool::handle<view> self(this);
  e->ensure_layout(this);
  invalidate_area(outline_in_view(this, e));

  if (alignment && e->ldata) {
    const layout_data& d = *e->ldata;
    recti r(position, d.dim);
    r.p1.x -= d.outer_left();
    r.p1.y -= d.outer_top();
    r.p2.x += d.outer_right();
    r.p2.y += d.outer_bottom();
    r.set_pos(alignment, position);
    position = pointi(r.p1.x + d.outer_left(), r.p1.y + d.outer_top());
  }

  tool::handle<airborn_ctx> ctx = e->airborn();
  const bool fresh = !ctx;
  if (fresh) {
    ctx = new airborn_ctx;
    e->set_airborn(ctx);
  }
  if (size) {
    int w = size->x, h = size->y;
    if (w < 0) {
      w = -w;
      position.x -= w - 1;
    }
    if (h < 0) {
      h = -h;
      position.y -= h - 1;
    }
    if (w < 1) w = DEFAULT_WIDTH;
    if (h < 1) h = DEFAULT_HEIGHT;
    ctx->dim_x = w;
    ctx->dim_y = h;
  }
  switch (mode) {
    case 1: ctx->kind = AIRBORN_IN_VIEW; break;
    case 2: ctx->kind = AIRBORN_VIEW_WINDOW; break;
    case 3:
    case 4:
      ctx->kind = AIRBORN_SCREEN;
      position = position + get_client_position();
      break;
    case 5: ctx->kind = AIRBORN_IN_FLOW; break;
    default: break;
  }
  ctx->pos = position;

  for (int i = airborn_elements.size() - 1; i >= 0; --i)
    if (airborn_elements[i].ptr() == e) airborn_elements.remove(i);
  airborn_elements.push(tool::handle<element>(e));

  if (e->is_out_of_flow(this)) measure_popup(e);
  invalidate_area(outline_in_view(this, e));

  const bool window = mode > 1 || (mode == 1 && e->ldata && needs_own_window(this, e));
  const bool in_popup = e->state.is_popup();
  if (!window && in_popup) {
    update_popup_of(e, false);
    e->re_resolve_style(this);
    e->ensure_layout(this);
    ctx->kind = AIRBORN_IN_VIEW;
  } else if (window && !in_popup) {
    show_popup(e, nullptr, popup_request(AIRBORN_POPUP_MODE, AIRBORN_POPUP_PLACEMENT, ctx->pos, mode));
  } else if (window) {
    if (e->ldata) invalidate_area(e->outline_rect(this) + ctx->pos);
    iwindow* w = nullptr;
    for (int i = popups.size() - 1; i >= 0 && !w; --i)
      if (popups[i] && popups[i]->root_element() == e) w = popups[i].ptr();
    if (TOOL_ASSERT(w)) w->popup_kind = mode;
    replace_popups();
  }

  if (fresh) add_to_update(e, UPDATE_RELAYOUT);
  refresh_area(e, recti());
}

void view::clear_airborn(element* e) {
  if (!e) return;
  const tool::handle<element> hold(e);
  const tool::handle<view> self(this);
  refresh_area(e, recti());
  invalidate_area(outline_in_view(this, e));
  if (e->state.is_popup()) update_popup_of(e, false);
  for (int i = airborn_elements.size() - 1; i >= 0; --i)
    if (airborn_elements[i].ptr() == e) airborn_elements.remove(i);
  e->set_airborn(nullptr);
  e->re_resolve_style(this);
  e->ensure_layout(this);
  add_to_update(e, UPDATE_RELAYOUT);
}

}  // namespace html
