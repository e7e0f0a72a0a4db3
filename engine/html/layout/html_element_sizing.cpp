// The element's side of sizing: a container offers a size, the element
// turns it into its content size, runs its layout class, records the
// result, tells its listeners, and - when its measurement may wait -
// postpones the work to a short element timer.
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_box_placement.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_functor.h"

namespace html {

namespace {

// The internal element timer of postponed measurement.
constexpr uintptr_t delayed_measurement_timer = 5;
constexpr uint32_t delayed_measurement_ms = 20;
// Widths beyond this are reported: a layout usually went wrong.
constexpr int huge_width = 10000;

// Tells the behaviors of an element of a size change, once per turn of the
// view's task queue.
class size_change_notifier : public tool::functor {
 public:
  size_change_notifier(view* v, element* e) : v(v), e(e) {}
  bool call() override {
    view* pv = v.ptr();
    element* pe = e.ptr();
    if (!pe) return true;
    if (pv && !pv->is_closing() && pe->has_valid_layout()) pv->notify_size(pe);
    pe->flags.bits &= ~EF_SIZE_CHANGE_PENDING;
    return true;
  }

 private:
  tool::weak_handle<view> v;
  tool::handle<element> e;
};

// The content width (height) of a table cell offered a cell box.
int cell_content(int w, int pad_a, int pad_b, int border_a, int border_b, bool collapsed) {
  if (collapsed) return w - pad_a - pad_b - half_up(border_a) - half_down(border_b);
  return w - border_a - pad_a - border_b - pad_b;
}

// The steps after a new height: positioned descendants, scrollbars, and
// the size notification.
void after_height(view* v, element* e) {
  if (e->ldata->zctx_has_items() && e->ldata->zctx().place_positioned_of(v, e)) e->on_extent_changed(v);
  if (used_style_of(v, e).layout().may_scroll() || e->ldata->sb().has_external_scrollbars()) e->update_scrollbars(v);
  if (!(e->ldata->notified_dim == e->ldata->layout_dim)) element::notify_size_change(v, e);
}

}  // namespace

tool::string element::layout_line(const char* message) const {
  tool::string line = tool::string::format("%s <%s[%d]", message, node_name().c_str(), int(index()));
  const tool::ustring id = attributes.get(ATTR_ID);
  if (id.length()) line += tool::string::format(" #%s", tool::string(id).c_str());
  const tool::ustring cls = attributes.get(ATTR_CLASS);
  if (cls.length()) line += tool::string::format(" .%s", tool::string(cls).c_str());
  line += tool::make_slice(">");
  return line;
}

void element::debug_line(const char* message) const { tool::debug_printf("%s\n", layout_line(message).c_str()); }

int element::set_width(view* v, int w) {
  const float_box_watch watch(this);
  const layout_pass pass(v);
  if (v) ++v->boxes_sized;
  ensure_layout(v);
  if (ldata.ptr() != null_layout_data()) ldata->sized = 1;
  const bool height_forced = size_overrides() && size_overrides()->height.is_defined();
  if (size_overrides() && size_overrides()->width.is_defined()) {
    w = size_overrides()->width._v;
    ldata->dim.y = size_overrides()->height.val();
  }
  if (w > huge_width) debug_line("HUGE!");
  if (w != ldata->layout_dim.x && v) v->on_dimension_change(this, true, w);
  // A postponed measurement keeps the element's last complete layout on
  // screen until its timer. An element without one (never laid out, or
  // its content changed since) would be painted incomplete meanwhile, so
  // it is measured now, also when a measurement was pending.
  const bool complete = ldata->is_valid();
  if ((flags.bits & EF_DELAYED_MEASUREMENT) && !complete) flags.bits &= ~EF_DELAYED_MEASUREMENT;
  if (flags.bits & EF_DELAYED_MEASUREMENT) {
    ldata->dim.x = w;
    return ldata->dim.y;
  }
  const style& s = used_style_of(v, this);
  if (complete && s.layout().overflows() && (flags.bits & EF_DELAY_MEASUREMENT_ALLOWED)) {
    ldata->dim.x = w;
    flags.bits |= EF_DELAYED_MEASUREMENT;
    if (v) v->set_element_timer(this, delayed_measurement_ms, delayed_measurement_timer, 0, INTERNAL_TIMER);
    if (height_forced) ldata->dim.y = size_overrides()->height._v;
    return ldata->dim.y;
  }
  const int h = layout_width(v, w);
  if (height_forced) return ldata->dim.y = size_overrides()->height._v;
  return h;
}

int element::set_height(view* v, int h) {
  const float_box_watch watch(this);
  const layout_pass pass(v);
  ensure_layout(v);
  if (h != ldata->notified_dim.y && v) v->on_dimension_change(this, false, h);
  if (flags.bits & EF_DELAYED_MEASUREMENT) {
    if (ldata->is_valid()) {
      ldata->dim.y = h;
      return ldata->dim.x;
    }
    // The layout went incomplete while the measurement waited: the
    // recorded width is laid out now, then this height.
    flags.bits &= ~EF_DELAYED_MEASUREMENT;
    layout_width(v, ldata->dim.x);
  }
  const int r = layout_height(v, h);
  after_height(v, this);
  return r;
}

bool element::do_delayed_measurement(view* v) {
  TOOL_ASSERT((flags.bits & EF_DELAYED_MEASUREMENT) && "flags.delayed_measurement");
  flags.bits &= ~EF_DELAYED_MEASUREMENT;
  const float_box_watch watch(this);
  const layout_pass pass(v);
  ensure_layout(v);
  // Both sizes recorded while the measurement waited; laying out the width
  // may rewrite the height.
  const gool::geom::size_t<int> recorded = ldata->dim;
  layout_width(v, recorded.x);
  layout_height(v, recorded.y);
  after_height(v, this);
  if (v) {
    v->refresh_area(this, gool::geom::rect_t<int>());
    event_behavior evt(this, this, EVENT_STATE_CHANGE, 0);
    v->post_event(evt, true);
  }
  return true;
}

bool element::request_style_or_delay(view* v, int argument) {
  if (schedule_delayed_measurement(v, this, argument, 3)) return true;
  get_current_style(v);
  return false;
}

bool element::schedule_delayed_measurement(view* v, element* e, int argument, int depth) {
  // A container with more children than this is measured later.
  constexpr int children_measured_at_once = 8;
  if (depth - 1 < 0 || (e->flags.bits & EF_DELAYED_MEASUREMENT)) return false;
  const layout_values& l = used_style_of(v, e).layout();
  if (tool::max(l.overflow_x, l.overflow_y) > 1 && e->element_count() > children_measured_at_once) {
    e->flags.bits |= EF_DELAYED_MEASUREMENT;
    if (v) v->set_element_timer(e, delayed_measurement_ms, delayed_measurement_timer, 0, INTERNAL_TIMER);
    return true;
  }
  bool scheduled = false;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling())
    scheduled = schedule_delayed_measurement(v, c, argument, depth - 1) || scheduled;
  return scheduled;
}

int element::set_outer_width(view* v, int w) {
  ensure_layout(v);
  return set_width(v, w - ldata->offset_x() - ldata->outer_right_inset());
}

int element::set_outer_height(view* v, int h) {
  ensure_layout(v);
  return set_height(v, h - ldata->offset_y() - ldata->outer_bottom_inset());
}

void element::fit_width(view* v, int w, bool collapsed) {
  const style& s = used_style_of(v, this);
  if (style_code(s.display) != 10) {
    place_in_width(v, this, w, true, tool::int_v());
    return;
  }
  ensure_layout(v);
  const layout_data& d = *ldata;
  set_width(v, cell_content(w, d.outer_padding.left, d.outer_padding.right, d.outer_border.left, d.outer_border.right,
                            collapsed));
}

void element::fit_height(view* v, int h, bool collapsed) {
  const style& s = used_style_of(v, this);
  if (style_code(s.display) != 10) {
    place_in_height(v, this, h, true, tool::int_v());
    return;
  }
  ensure_layout(v);
  const layout_data& d = *ldata;
  set_height(v, cell_content(h, d.outer_padding.top, d.outer_padding.bottom, d.outer_border.top, d.outer_border.bottom,
                             collapsed));
}

void element::store_outer_width(view* v, int w, bool collapsed) {
  const float_box_watch watch(this);
  get_style(v);
  ensure_layout(v);
  layout_data& d = *ldata;
  d.dim.x = cell_content(w, d.outer_padding.left, d.outer_padding.right, d.outer_border.left, d.outer_border.right,
                         collapsed);
}

bool element::store_outer_height(view* v, int h, bool collapsed) {
  const float_box_watch watch(this);
  get_style(v);
  ensure_layout(v);
  layout_data& d = *ldata;
  d.dim.y = cell_content(h, d.outer_padding.top, d.outer_padding.bottom, d.outer_border.top, d.outer_border.bottom,
                         collapsed);
  return align_overflow_horizontally(v);
}

bool element::align_content_vertically(view* v) {
  const layout_values& s = used_style_of(v, this).layout();
  ensure_layout(v);
  const int gap = ldata->layout_dim.y - ldata->dim_min.y.val();
  if (gap <= 0 && s.overflow_y >= 2) return true;
  switch (s.valign) {
    case 2: ldata->scroll_pos.y = -gap / 2; break;
    case 3: ldata->scroll_pos.y = -gap; break;
    default: ldata->scroll_pos.y = 0; break;
  }
  return true;
}

int element::client_width(view* v) {
  ensure_layout(v);
  return ldata->dim.x;
}

bool element::align_overflow_horizontally(view* v) {
  const layout_values& s = used_style_of(v, this).layout();
  ensure_layout(v);
  if (s.overflow_x >= 2) {
    ldata->scroll_pos.x = 0;
    return false;
  }
  const int client = client_width(v);
  const int content = ldata->dim_min.x.val();
  if (content < client) {
    ldata->scroll_pos.x = 0;
    return false;
  }
  const int gap = client - content;
  switch (s.halign) {
    case 1: ldata->scroll_pos.x = 0; break;
    case 2: ldata->scroll_pos.x = -gap / 2; break;
    case 3: ldata->scroll_pos.x = -gap; break;
    default: break;
  }
  return true;
}

void element::notify_size_change(view* v, element* e) {
  e->ldata->notified_dim = e->ldata->layout_dim;
  e->flags.layout_bits &= ~(LF_MARKER_PLACED | LF_SHADE_PLACED);
  if (!v || !v->has_size_subscribers(e) || (e->flags.bits & EF_SIZE_CHANGE_PENDING)) return;
  e->flags.bits |= EF_SIZE_CHANGE_PENDING;
  v->post_functor(new size_change_notifier(v, e), true);
}

}  // namespace html
