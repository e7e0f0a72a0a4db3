// The tooltip for a point of the view, and the closing of the transient
// popups that show tooltips.
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// Placement codes of the tooltips: at the pointer; over an overflowing
// text, across (ltr, rtl) and down (ltr, rtl).
enum : int {
  TIP_AT_POINTER = 32,
  TIP_ACROSS = 4,
  TIP_ACROSS_RTL = 6,
  TIP_DOWN = 7,
  TIP_DOWN_RTL = 9,
};

tool::ustring attr(element* e, const char* name) { return ctl::get_attr_string(e, tool::make_slice(name)); }

void set_role(view* v, element* e, const char16_t* role) {
  set_attribute(v, e, symbol_v(gool::symbol_of("role").id()), tool::ustring(role));
}

}  // namespace

bool view::get_tooltip(pointi at, tool::handle<element>& tip, tool::handle<element>& anchor, int& placement) {
  const tool::handle<view> self(this);
  for (tool::handle<element> e = find_element_at(at, true); e; e = e->parent_element()) {
    // No tooltips for popups and for elements whose popup is open.
    if (e->state.is_popup() || e->state.is_owns_popup()) return false;
    tool::ustring title = attr(e, "title");
    event_behavior request(nullptr, e, EVENT_TOOLTIP_REQUEST, 0);
    if (e->on_behavior_event(this, request)) {
      if (request.source) {
        set_role(this, request.source, u"tooltip");
        tip = request.source;
        anchor = e;
        placement = TIP_AT_POINTER;
        return true;
      }
      if (!request.data.is_string()) return false;  // the handler suppressed it
      title = request.data.get_string();
    }
    document* d = e->get_document();
    if (!d) return false;
    tool::handle<element> made;
    bool asked = true;
    if (!title.is_empty())
      made = d->create_tooltip(this, title, document::TOOLTIP_TEXT, e);
    else if (const tool::ustring markup = attr(e, "tooltip"); !markup.is_empty())
      made = d->create_tooltip(this, markup, document::TOOLTIP_HTML, e);
    else if (const tool::ustring id = attr(e, "titleid"); !id.is_empty())
      made = d->create_tooltip(this, id, document::TOOLTIP_BY_ID, e);
    else
      asked = false;
    if (asked) {
      if (!made) return false;
      set_role(this, made, u"tooltip");
      tip = made;
      anchor = e;
      placement = TIP_AT_POINTER;
      return true;
    }
    // A text field or an editor brings the part of its text at the caret
    // into sight by scrolling: an overflow tooltip over it would cover what
    // the person types into (and the controls beside a one-line field)
    // with a copy of the text.
    if (edits_typed_text(e->get_control_type())) continue;
    // The overflow tests compare the box with the content's extents, which
    // a box of a fixed size was never asked for.
    if (e->ldata && e->ldata.ptr() != element::null_layout_data()) {
      if (!e->ldata->dim_max.x.is_defined()) e->max_content_width(this);
      if (!e->ldata->dim_min.y.is_defined()) e->min_content_height(this);
    }
    const bool across = e->has_horizontal_text_overflow(this);
    if (across || e->has_vertical_text_overflow(this)) {
      made = d->create_tooltip(this, tool::ustring(), document::TOOLTIP_OWNER_TEXT, e);
      if (!made) return false;
      const tool::int_v dir = used_style_of(this, e).direction;
      const bool rtl = dir.is_defined() && dir.val() != 0;
      set_role(this, made, across ? u"overflow-tooltip" : u"overflow-multiline-tooltip");
      tip = made;
      anchor = e;
      placement = across ? (rtl ? TIP_ACROSS_RTL : TIP_ACROSS) : (rtl ? TIP_DOWN_RTL : TIP_DOWN);
      return true;
    }
  }
  return false;
}

void view::destroy_transient_popups() {
  for (int i = popups.size() - 1; i >= 0; --i) {
    if (i >= popups.size()) continue;
    const tool::handle<iwindow> w = popups[i];
    if (w->is_type_one()) {
      if (element* root = w->root_element())
        update_popup_of(root, false);
      else
        close_popup_window(w);
    }
  }
}

}  // namespace html
