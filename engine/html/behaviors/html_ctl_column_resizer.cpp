#include "engine/html/behaviors/html_ctl_column_resizer.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

constexpr int CURSOR_EW_RESIZE = 7;
// The least reach of the grab zone to each side of the edge.
constexpr int least_half_zone = 3;

class column_resizer_factory : public ctl_factory {
 public:
  column_resizer_factory() : ctl_factory("column-resizer") {}
  ctl* create(element*) override { return new column_resizer_ctl; }
};

tool::handle<ctl_factory> the_column_resizer_factory;

// A TH or TD of a row of a THEAD ("thead>tr>th,thead>tr>td").
bool is_header_cell(element* e) {
  if (e->tag.val() != tag::T_TH && e->tag.val() != tag::T_TD) return false;
  element* row = e->parent_element();
  if (!row || row->tag.val() != tag::T_TR) return false;
  element* head = row->parent_element();
  return head && head->tag.val() == tag::T_THEAD;
}

bool is_rtl(view& v, element* e) {
  const style* s = e->used_style(&v);
  return s && s->direction.is_defined() && s->direction.val() == 1;
}

bool is_flexible(view& v, element* e) {
  const style* s = e->used_style(&v);
  return s && s->width.unit == unit_type::sp;
}

bool is_fixed_width(view& v, element* cell) {
  const style* s = cell->used_style(&v);
  return s && s->min_width.is_defined() && s->min_width == s->max_width;
}

// Walking from the cell against the reading direction, one of the cells
// (the cell included) is flexible.
bool flexible_up_to(view& v, element* cell, bool rtl) {
  for (element* c = cell; c; c = rtl ? c->next_element_sibling() : c->prev_element_sibling())
    if (is_flexible(v, c)) return true;
  return false;
}

void set_cursor(event_mouse& evt) { evt.cursor = gool::cursor::stock(CURSOR_EW_RESIZE); }

element* table_of(view& v, element* e) {
  for (element* t = e; t; t = t->parent_element()) {
    const int flow = t->ensure_layout(&v);
    if (flow == flow_table || flow == flow_table_fixed) return t;
  }
  return nullptr;
}

}  // namespace

tool::string column_resizer_ctl::get_behavior_name() const {
  return the_column_resizer_factory ? the_column_resizer_factory->name() : tool::string("column-resizer");
}

element* column_resizer_ctl::hit_test(view& v, element* e, element* target, gool::geom::point_t<int> at) {
  element* c = target;
  while (c && !is_header_cell(c)) c = c->parent_element();
  if (!c || !c->is_descendant_of(e, true)) return nullptr;
  at = at - c->position_in(e);
  const bool rtl = is_rtl(v, c);
  if (is_fixed_width(v, c)) return nullptr;
  const bool last = rtl ? !c->prev_element_sibling() : !c->next_element_sibling();
  if (last && flexible_up_to(v, c, rtl)) return nullptr;
  const gool::geom::rect_t<int> box = c->box_pos_in(&v, SPACE_OWN);
  const gool::geom::rect_t<int> place = c->place_rect(&v, SPACE_OWN);
  const int edge = rtl ? box.p1.x : box.p2.x;
  const int half = tool::max(least_half_zone, rtl ? box.p1.x - place.p1.x : place.p2.x - box.p2.x);
  if (at.x < edge - half || at.x > edge + half) return nullptr;
  grab_offset = edge + c->rect_in().p1.x - at.x;
  cell = c;
  return c;
}

bool column_resizer_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (tracking) return on_tracking_mouse(v, e, evt);
  const gool::geom::point_t<int> at = evt.pos + e->scroll_pos() + e->content_scroll_offset();
  element* target = evt.target.ptr();
  switch (evt.cmd()) {
    case MOUSE_MOVE:
    case MOUSE_MOVE | SINKING:
    case MOUSE_CHECK:
    case MOUSE_CHECK | SINKING:
      if (!hit_test(v, e, target, at)) return false;
      set_cursor(evt);
      return true;
    case MOUSE_DOWN | SINKING:
      if (!evt.is_first_button_only() || !hit_test(v, e, target, at)) return false;
      set_cursor(evt);
      track(v, e);
      return true;
    case MOUSE_DOUBLE_CLICK:
    case MOUSE_TRIPLE_CLICK: {
      element* c = hit_test(v, e, target, at);
      if (!c) return false;
      event_behavior gap(c, evt.cmd() == MOUSE_DOUBLE_CLICK ? tool::make_slice(u"doubleclick-gap")
                                                            : tool::make_slice(u"tripleclick-gap"));
      gap.set_source(c);
      return v.send_event(gap);
    }
    default: return false;
  }
}

bool column_resizer_ctl::track(view& v, element* e) {
  if (!cell) return false;
  const tool::handle<ctl> hold_self(this);
  const tool::handle<view> hold_view(&v);
  const tool::handle<element> hold_element(e);
  const tool::handle<element> dragged = cell;
  tracking = true;
  v.set_strict_capture(dragged);
  while (tracking) {
    bool ok = true;
    if (!v.run_event_loop(0, ok)) break;
    if (v.get_capture() != dragged.ptr()) return false;
  }
  v.set_capture(nullptr);
  return true;
}

bool column_resizer_ctl::on_tracking_mouse(view& v, element* e, event_mouse& evt) {
  set_cursor(evt);
  switch (evt.cmd()) {
    case MOUSE_MOVE | SINKING: {
      if (!evt.is_first_button_only() || !cell) {
        tracking = false;
        return false;
      }
      element* c = cell;
      const int x = (evt.pos + e->scroll_pos() - c->position_in(e)).x;
      const gool::geom::rect_t<int> frame = c->rect_in();
      int width = is_rtl(v, e) ? c->box_pos_in(&v, SPACE_OWN).p2.x + (grab_offset - x) : x + grab_offset;
      width -= frame.p1.x + frame.p2.x;
      width = tool::max(width, c->min_width_px(&v));
      const style* s = c->used_style(&v);
      if (s && s->max_width.is_defined()) width = tool::min(width, c->max_width_px(&v));
      const int now = c->dim().x;
      if (width == now) return true;
      element* written = c;
      element* next = c->next_element_sibling();
      if (next && flexible_up_to(v, c, false)) {
        written = next;
        width = next->dim().x - (width - now);
      }
      written->own_runtime_style()->set(css_prop_find("width").val(),
                                        tool::value::make_length(double(width), uint32_t(unit_type::ppx)), false);
      written->reset_style();
      written->used_style(&v);
      element* table = table_of(v, e);
      if (!table) {
        tracking = false;
        return true;
      }
      table->drop_layout(&v);
      table->remeasure(&v, false);
      v.refresh_area(table, gool::geom::rect_t<int>());
      v.flush_updates();
      v.post_event(event_behavior(written, written, EVENT_STATE_CHANGE, 0), true);
      set_cursor(evt);
      return true;
    }
    case MOUSE_UP: tracking = false; return true;
    case MOUSE_CHECK:
    case MOUSE_CHECK | SINKING: return true;
    default: return false;
  }
}

void init_column_resizer_behavior() {
  the_column_resizer_factory = new column_resizer_factory;
  ctl_factory::add(the_column_resizer_factory);
}

}  // namespace html::behavior
