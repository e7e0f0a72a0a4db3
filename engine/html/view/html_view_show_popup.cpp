// Showing an element as a popup: the request's placement and animation
// completed from the styles, the popups that do not hold the anchor
// closed, the element and its anchor marked, and the window asked of the
// platform, whose placement runs place_popup.
#include <mutex>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_enum_from_value.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The "popup-position" points of an element's style: (anchor, popup).
std::pair<int, int> style_points(view* v, element* e) {
  if (!e) return {0, 0};
  const style& s = used_style_of(v, e);
  const int a = s.popup_position.first.is_defined() ? s.popup_position.first.val() : 0;
  const int p = s.popup_position.second.is_defined() ? s.popup_position.second.val() : 0;
  return {a, p};
}

tool::value animation_map(view* v, element* e) {
  if (!e) return tool::value();
  const tool::value m = used_style_of(v, e).popup_animation;
  return m.is_map() ? m : tool::value();
}

// The duration of a "popup-animation" map in milliseconds: a duration or
// a float in seconds, an integer a whole number of seconds, anything else
// 0.2 s.
unsigned duration_ms(const tool::value& d) {
  double seconds = 0.2;
  if (d.is_float() || d.type() == tool::value::t_duration)
    seconds = d.get_double(0.2);
  else if (d.is_int())
    seconds = double(d.to_int());
  return seconds > 0 ? unsigned(seconds * 1000.0) : 0u;
}

}  // namespace

uint32_t popup_placement_of(view* v, element* popup, element* anchor, uint32_t requested) {
  if (requested != 0) return requested;
  const std::pair<int, int> own = style_points(v, popup);
  const std::pair<int, int> of_anchor = anchor ? style_points(v, anchor) : std::pair<int, int>(0, 0);
  const int low = own.first ? own.first : of_anchor.first ? of_anchor.first : POPUP_PLACE_DEFAULT;
  const int high = own.second ? own.second : of_anchor.second;
  const uint32_t code = uint32_t(high) * 65536u + uint32_t(low);
  return code ? code : POPUP_PLACE_DEFAULT;
}

void fill_popup_animation(view* v, element* popup, element* anchor, popup_request& rq) {
  tool::value m = animation_map(v, anchor);
  if (m.is_undefined()) m = animation_map(v, popup);
  if (m.is_undefined()) return;
  auto item = [&m](const char16_t* key) { return m.get_item(tool::value(tool::ustring(key))); };
  if (!rq.animation_type.is_defined()) enum_from_value(rq.animation_type, item(u"type"), enum_def_of<animation_type>());
  if (!rq.animation_heading.is_defined())
    enum_from_value(rq.animation_heading, item(u"heading"), enum_def_of<animation_heading>());
  if (!rq.animation_axis.is_defined()) enum_from_value(rq.animation_axis, item(u"axis"), enum_def_of<animation_axis>());
  if (!rq.animation_duration.is_defined()) rq.animation_duration = duration_ms(item(u"duration"));
}

bool view::show_popup(element* popup, element* anchor, popup_request rq) {
  if (!popup) return false;
  const tool::handle<element> p(popup), a(anchor);
  const tool::handle<view> self(this);
  rq.placement = popup_placement_of(this, p, a, rq.placement);
  fill_popup_animation(this, p, a, rq);
  if (a) a->debug_print("show_popup anchor");
  // An element cannot pop up around its own anchor.
  if (a && a->is_inside(p, true)) return false;
  if (a && (!p->parent || p->parent->is_document_fragment())) p->parent = a.ptr();
  p->flags.bits |= EF_POPUP_ROOT;
  // The updates flushed and the document laid out: the anchor's box is
  // where it is shown.
  commit_updates(false);
  std::lock_guard<std::recursive_mutex> hold(pump_lock);
  element* host = a ? a.ptr() : p.ptr();
  if (!host->get_document() || host->get_view() != this) return false;
  const bool shown = p->state.is_popup();
  if (rq.mode != POPUP_MODE_TOOLTIP && a && rq.kind <= 1 && !shown) close_popups_outside(a);
  // The anchor's box as it is before showing restyles it, laid out where it
  // stands first: a frame's document that the change left invalid keeps
  // its boxes where they were before, off by its body's margins or the
  // scroll of its boxes.
  if (a && a->get_document() && a->get_document() != doc()) element::ensure_layout_chain(this, a);
  const recti anchor_box = has_anchor_box(a) ? a->box_pos_in(this, SPACE_SCREEN) : recti();
  popup_place_state place_state;
  place_state.placement = rq.placement;
  place_state.point = rq.position;
  place_state.anchor_box = anchor_box;
  place_state.animation_heading = rq.animation_heading;
  place_state.animation_axis = rq.animation_axis;
  // A popup at the cursor (a context menu) opens beside the cursor's pixel:
  // below it, or above where the screen has no room below.
  if (rq.mode != POPUP_MODE_TOOLTIP && rq.placement == POPUP_PLACE_CURSOR) {
    place_state.placement = POPUP_PLACE_DEFAULT;
    place_state.anchor_box = recti(rq.position + get_client_position(), sizei(1, 1));
  }
  auto place = [self, p, a, place_state]() mutable { return self->place_popup(p, a, place_state); };
  if (shown) {
    p->drop_layout(this);
    place();
    replace_popups();
    return true;
  }
  p->drop_layout(this);
  p->state |= STATE_CONTENT_NON_EDITABLE;
  p->get_style(this);
  p->set_popup_owner(a);
  p->state.set_popup(true);
  p->reset_styles_deep();
  // The anchor is styled as owning a popup before the popup is measured
  // against it; a transient popup (a tooltip) owns nothing.
  const bool owns = a && rq.mode != POPUP_MODE_TOOLTIP;
  if (owns) {
    a->state.set_owns_popup(true);
    a->reset_style();
    refresh(a, false);
  }
  p->ensure_subtree_styles(this);
  iwindow* w = create_popup_window(p, a, place, rq);
  if (!w) {
    // Nothing shows it: the element is no popup (else the document would
    // leave it unpainted for good).
    p->state.set_popup(false);
    p->state &= ~uint64_t(STATE_CONTENT_NON_EDITABLE);
    p->reset_styles_deep();
    refresh(p, false);
    if (owns) {
      a->state.set_owns_popup(false);
      a->reset_style();
      refresh(a, false);
    }
    return false;
  }
  w->popup_kind = rq.kind;
  if (owns && w->is_type_one()) {
    a->state.set_owns_popup(false);
    a->reset_style();
  }
  return true;
}

}  // namespace html
