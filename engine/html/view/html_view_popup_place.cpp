// Placing a popup beside its anchor: the element side of the choice made
// in html_popup_placement.cpp.
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_popup_placement.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

bool is_overflow_tooltip(element* popup) {
  const tool::ustring role = ctl::get_attr_string(popup, tool::make_slice("role"));
  return role == tool::ustring(u"overflow-tooltip") || role == tool::ustring(u"overflow-multiline-tooltip");
}

bool has_layout(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

}  // namespace

bool view::has_anchor_box(element* anchor) {
  if (!anchor || !anchor->ldata || !anchor->is_connected() || anchor->get_view() != this) return false;
  if (has_layout(anchor)) return true;
  element* block = anchor->find_block_container(true);
  return block && block != anchor && has_layout(block) && anchor->is_displayed(this);
}

recti view::place_popup(element* popup, element* anchor, popup_place_state& st) {
  if (!popup) return recti();
  const tool::handle<element> hold(popup), hold_anchor(anchor);
  TOOL_ASSERT(popup->get_document() && "el->doc()");
  const pointi client = get_client_position();
  if (st.sizing_mode != 3 && !has_layout(popup)) measure_popup(popup);
  if (!has_layout(popup)) return recti();
  const layout_data& d = *popup->ldata;

  popup_geometry g;
  g.fit_mode = st.fit_mode;
  g.point = st.point + client;
  if (has_anchor_box(anchor)) {
    g.anchor = st.anchor_box.empty() ? anchor->box_pos_in(this, SPACE_SCREEN) : st.anchor_box;
    if (is_overflow_tooltip(popup)) {
      // The popup's content box covers the anchor's content box exactly.
      const layout_data& ad = *anchor->ldata;
      const recti content(g.anchor.left() + ad.offset_x() + ad.inner_left(),
                          g.anchor.top() + ad.offset_y() + ad.inner_top(),
                          g.anchor.right() - ad.outer_right_inset() - ad.inner_right(),
                          g.anchor.bottom() - ad.outer_bottom_inset() - ad.inner_bottom());
      g.anchor = recti(content.left() - d.offset_x(), content.top() - d.offset_y(),
                       content.right() + d.outer_right_inset(), content.bottom() + d.outer_bottom_inset());
    }
    g.rtl = anchor->is_rtl(this);
  } else {
    g.anchor = recti(g.point, sizei(0, 0));
  }
  if (!st.suppress && anchor) {
    event_behavior request(popup, anchor, EVENT_POPUP_REQUEST, 0);
    send_event(request);
  }
  if (anchor) refresh(anchor, false);
  g.work_area = get_screen_box(g.anchor);
  TOOL_ASSERT(!g.work_area.empty() && "!workspace_area.empty()");
  g.work_area_of = [this](const recti& r) { return get_screen_box(r); };
  g.popup = popup->box_pos_in(this, SPACE_OWN).size();
  if (st.sizing_mode != 3) g.margins = recti(d.margin.left, d.margin.top, d.margin.right, d.margin.bottom);

  const style& s = used_style_of(this, popup);
  const int style_attachment = s.popup_attachment.is_defined() ? s.popup_attachment.val() : 0;
  int style_code = 0, style_reference = 0;
  if (s.popup_position.first.is_defined() && s.popup_position.first.val() > 0) {
    style_code = s.popup_position.first.val();
    style_reference = s.popup_position.second.is_defined() ? s.popup_position.second.val() : 0;
  } else if (s.popup_position.second.is_defined() && s.popup_position.second.val() > 0) {
    style_code = s.popup_position.second.val();
  }
  const popup_choice c =
      choose_popup_rect(g, st.placement, st.attachment_side, style_attachment, style_code, style_reference);
  if (!c.known) return recti();

  if (c.hpos) {
    set_attribute(this, popup, symbol_v(gool::symbol_of("hpos").id()), tool::ustring(c.hpos));
    set_attribute(this, popup, symbol_v(gool::symbol_of("vpos").id()), tool::ustring(c.vpos));
  }
  if (const char16_t* name = popup_attachment_name(c.attachment))
    set_attribute(this, popup, symbol_v(gool::symbol_of("popup-attachment").id()), tool::ustring(name));

  // The border box goes to the candidate, in view coordinates.
  popup->set_pos(pointi(0, 0));
  const recti unplaced = popup->box_pos_in(this, SPACE_VIEW);
  popup->set_pos(c.candidate.p1 - client - unplaced.p1);

  if (!st.suppress && anchor) send_popup_event(anchor, popup, EVENT_POPUP_READY, 0);
  const bool sideways = st.attachment_side == POPUP_SIDE_LEFT || st.attachment_side == POPUP_SIDE_RIGHT;
  if (!st.animation_axis.is_defined()) st.animation_axis = sideways ? 1 : 0;
  if (!st.animation_heading.is_defined())
    st.animation_heading = st.attachment_side == POPUP_SIDE_LEFT || st.attachment_side == POPUP_SIDE_TOP ? 1 : 0;
  return c.candidate;
}

}  // namespace html
