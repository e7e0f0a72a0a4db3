// The element entries that read and change what the view makes of an
// element: its used and run-time style, the rectangles of its boxes in
// several spaces, scrolling it into sight, re-measuring and redrawing it,
// the mouse capture, the native window that shows it, popups and its state
// bits.
//
// Rectangles: the engine's far corner is exclusive, as the host's is (and
// as script's getBoundingClientRect reads it), so rectangles pass as they
// are: a 40 by 20 box is (x, y, x + 40, y + 20).
//
// Popups are shown and states changed on the view's thread like every
// other change of a document, so a host thread never touches the view's
// windows.
#include <cstring>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_style_getter.h"
#include "engine/html/view/html_popup_request.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xstyle.h"

namespace dravin::api {

namespace {

using rect = gool::geom::rect_t<int>;
using point = gool::geom::point_t<int>;

// The box field of the location flags.
rect box_of(html::view* v, html::element* e, uint32_t box) {
  const rect content(e->origin_in(v, html::SPACE_OWN).size());
  switch (box) {
    case DV_LOCATION_PADDING_BOX: return e->pos_in(v, html::SPACE_OWN);
    case DV_LOCATION_BORDER_BOX: return e->box_pos_in(v, html::SPACE_OWN);
    case DV_LOCATION_MARGIN_BOX: return e->content_pos_in(v, html::SPACE_OWN);
    case DV_LOCATION_ICON: {
      const rect icon = e->has_layout() ? e->icon_box_in(v, html::SPACE_OWN) : rect();
      return e->has_layout() ? icon : content;
    }
    case DV_LOCATION_CLIENT_BOX: return e->client_rect(v);
    default: return content;
  }
}

// The document position of the root of the window that shows the element:
// its nearest ancestor that roots one of the view's windows, else the
// topmost one.
point window_root_pos(html::view* v, html::element* e) {
  html::element* root = nullptr;
  for (html::element* p = e->parent_element(); p; p = p->parent_element()) {
    root = p;
    if (v->popup_window_of(p)) break;
  }
  return root ? root->document_pos(v) : point();
}

// The offset the space field adds.
point space_offset(html::view* v, html::element* e, uint32_t space) {
  switch (space) {
    case DV_LOCATION_WINDOW: return e->document_pos(v) - window_root_pos(v, e);
    case DV_LOCATION_DOCUMENT: return e->document_pos(v);
    case DV_LOCATION_PARENT: return e->parent_pos(v);
    case DV_LOCATION_VIEW: return e->view_pos(v);
    default: return point();
  }
}

dv_rect host_rect(const rect& r) { return dv_rect{r.p1.x, r.p1.y, r.p2.x, r.p2.y}; }

// Run-time style edits: the declarations stored into the map (an undefined
// value removes its property), or the map emptied.
struct style_edit {
  const html::style_prop_list* list = nullptr;
};
bool apply_style_edit(html::style_prop_map* map, void* param) {
  const style_edit& ed = *static_cast<const style_edit*>(param);
  if (!ed.list) {
    const bool had = map->normal.size() || map->important.size();
    map->normal.clear();
    map->important.clear();
    return had;
  }
  bool changed = false;
  for (const html::prop_entry& d : ed.list->normal)
    if (map->set(d.id, d.value, false)) changed = true;
  return changed;
}

int property_id(const char* name) {
  const html::symbol_v id = html::css_prop_find(name);
  return id.is_defined() && id._v >= 0 ? id._v : -1;
}

}  // namespace

int32_t api_get_style_attribute(DV_HELEMENT h, const char* name, dv_wchar_receiver rcv, void* param) {
  if (!rcv) return DV_BAD_PARAMETER;
  const tool::string n(name ? name : "");
  return run_element_work(h, DV_OK, [n, rcv, param](html::view* v, html::element* e) {
    tool::value got;
    html::style* s = e->get_style(v);
    if (n.length() && n.c_str()[0] == '-') {
      // A custom property: the element's own variable (set here or by
      // script) before what its style sheets declare.
      html::element_context ctx(v, e->get_document(), e, nullptr);
      const gool::symbol name = gool::find_symbol(n.c_str());
      if (!name.is_defined() || !e->get_var(ctx, name, got, s)) html::get_style_property_by_name(s, got, n);
    } else {
      html::get_style_property_by_name(s, got, n);
    }
    const tool::ustring text = got.to_string();
    hand_out<char16_t>(rcv, param, text.chars());
    return int32_t(DV_OK);
  });
}

int32_t api_set_style_attribute(DV_HELEMENT h, const char* name, const dv_wchar* value) {
  const bool has_name = name != nullptr;
  const tool::string n(name ? name : "");
  const bool has_value = value != nullptr;
  const tool::ustring text(wide_slice(value));
  return run_element_work(h, DV_OK, [has_name, n, has_value, text](html::view* v, html::element* e) {
    if (!has_name) {
      style_edit clear;
      e->modify_inline_style(v, &apply_style_edit, &clear, true);
      e->set_runtime_style(nullptr);
      v->add_to_update(e, html::UPDATE_REPAINT);
      return int32_t(DV_OK);
    }
    // "var(name)": the custom property between the parentheses.
    if (n.length() > 5 && !strncmp(n.c_str(), "var(", 4) && n.c_str()[n.length() - 1] == ')') {
      const tool::string var(tool::slice<char>(n.c_str() + 4, uint32_t(n.length() - 5)));
      tool::value parsed;
      if (!has_value || !dvjs::parse_css_value_text(e->get_document(), text.chars(), parsed))
        return int32_t(DV_BAD_PARAMETER);
      e->set_style_variable(v, gool::symbol_of(var), parsed, false);
      return int32_t(DV_OK);
    }
    const int id = property_id(n.c_str());
    if (id < 0) return int32_t(DV_OK);
    html::style_prop_list list;
    if (has_value)
      html::set_property_from_text(e->get_document(), id, text.chars(), &list);
    else
      list.normal.push(html::prop_entry{id, tool::value()});
    style_edit ed{&list};
    e->modify_inline_style(v, &apply_style_edit, &ed, !has_value);
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_location(DV_HELEMENT h, dv_rect* out, uint32_t flags) {
  if (!out) return DV_BAD_PARAMETER;
  return run_element_work(h, DV_OK, [out, flags](html::view* v, html::element* e) {
    // The answer is the element's place after the changes made so far, as
    // a script's geometry reads are, not the last paint's.
    v->commit_updates(false);
    e->ensure_valid_layout(v);
    rect r = box_of(v, e, flags & 0xF0);
    r += space_offset(v, e, flags & 0x0F);
    *out = host_rect(r);
    return int32_t(DV_OK);
  });
}

int32_t api_scroll_to_view(DV_HELEMENT h, uint32_t flags) {
  return run_element_work(h, DV_OK, [flags](html::view* v, html::element* e) {
    v->commit_updates(false);
    v->scroll_to_view(e, (flags & DV_SCROLL_TO_START) != 0, (flags & DV_SCROLL_SMOOTH) ? 3u : 2u);
    return int32_t(DV_OK);
  });
}

int32_t api_update_element(DV_HELEMENT h, int32_t repaint) {
  const int32_t code = run_element_work(h, DV_OK, [repaint](html::view* v, html::element* e) {
    e->restyle(v);
    v->commit_updates(false);
    e->ensure_layout(v);
    e->ensure_measured(v);
    v->refresh_area(e, rect());
    if (repaint) v->update_window_of(e);
    return int32_t(DV_OK);
  });
  return code == DV_NO_VIEW ? DV_BAD_WINDOW : code;
}

int32_t api_refresh_element_area(DV_HELEMENT h, dv_rect area) {
  const rect r(area.left, area.top, area.right, area.bottom);
  return run_element_work(h, DV_OK, [r](html::view* v, html::element* e) {
    // An empty rectangle is the whole element.
    v->refresh_area(e, r.empty() ? rect() : r);
    return int32_t(DV_OK);
  });
}

int32_t api_set_capture(DV_HELEMENT h) {
  const int32_t code = run_element_work(h, DV_OK, [](html::view* v, html::element* e) {
    v->set_capture(e);
    return int32_t(DV_OK);
  });
  return code == DV_NO_VIEW ? DV_BAD_WINDOW : code;
}

int32_t api_release_capture(DV_HELEMENT h) {
  const int32_t code = run_element_work(h, DV_OK, [](html::view* v, html::element*) {
    v->set_capture(nullptr);
    return int32_t(DV_OK);
  });
  return code == DV_NO_VIEW ? DV_BAD_WINDOW : code;
}

int32_t api_get_element_hwnd(DV_HELEMENT h, DV_HWINDOW* out, int32_t root) {
  if (!out) return DV_BAD_PARAMETER;
  html::element* e = element_of(h);
  if (!e) return DV_BAD_HANDLE;
  html::document* d = e->get_document();
  const tool::handle<html::view> v(d ? d->get_view() : nullptr);
  if (!v) return DV_NO_VIEW;
  const tool::handle<html::element> from(root ? static_cast<html::element*>(d) : e);
  return run_on_view<int32_t>(v, DV_FAILED, [v, from, out]() {
    *out = nullptr;
    for (html::element* x = from; x; x = x->parent_element())
      if (html::iwindow* w = v->popup_window_of(x)) {
        *out = window_of(w->get_hwnd());
        break;
      }
    return int32_t(DV_OK);
  });
}

namespace {

int32_t show_popup(DV_HELEMENT popup, DV_HELEMENT anchor, bool at_point, point at, uint32_t placement) {
  const tool::handle<html::element> p(element_of(popup));
  if (!p) return DV_BAD_HANDLE;
  tool::handle<html::element> a;
  if (!at_point) {
    a = element_of(anchor);
    if (!a) return DV_BAD_HANDLE;
  }
  html::document* d = p->get_document();
  if (!d) return DV_NO_VIEW;
  const tool::handle<html::view> v(d->get_view());
  if (!v) return DV_BAD_WINDOW;
  if (at_point) a = d;
  const html::popup_request rq(html::POPUP_MODE_POPUP, at_point ? (placement | 0xFFFF0000u) : placement,
                               at_point ? at : point(), 1);
  return run_on_view<int32_t>(v, DV_FAILED, [v, p, a, rq]() {
    v->show_popup(p, a, rq);
    return int32_t(DV_OK);
  });
}

}  // namespace

int32_t api_show_popup(DV_HELEMENT popup, DV_HELEMENT anchor, uint32_t placement) {
  return show_popup(popup, anchor, false, point(), placement);
}

int32_t api_show_popup_at(DV_HELEMENT popup, int32_t x, int32_t y, uint32_t placement) {
  return show_popup(popup, 0, true, point(x, y), placement);
}

int32_t api_hide_popup(DV_HELEMENT h) {
  return run_element_work(h, DV_NOT_HANDLED, [](html::view* v, html::element* e) {
    // The element shown as the popup carries the "popup" bit; the search
    // climbs through owners, so it leaves the popup for its anchor.
    for (html::element* x = e; x; x = x->layout_parent())
      if (x->get_state().is_popup()) {
        v->update_popup_of(x, false);
        return int32_t(DV_OK);
      }
    return int32_t(DV_NOT_HANDLED);
  });
}

int32_t api_get_element_state(DV_HELEMENT h, uint32_t* state) {
  if (!state) return DV_BAD_PARAMETER;
  html::element* e = element_of(h);
  if (!e) return DV_BAD_HANDLE;
  *state = e->get_state().low;
  return DV_OK;
}

int32_t api_set_element_state(DV_HELEMENT h, uint32_t set, uint32_t clear, int32_t) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  // Clearing runs after setting, so a bit in both ends cleared.
  auto work = [set, clear](html::view* v, html::element* e) {
    if (set) e->set_state(v, html::ui_state(uint64_t(set)));
    if (clear) e->clear_state(v, html::ui_state(uint64_t(clear)));
    return int32_t(DV_OK);
  };
  if (!f.v) return work(nullptr, f.e);
  return run_on_view<int32_t>(f.v, DV_FAILED, [work, v = f.v, e = f.e]() { return work(v, e); });
}

}  // namespace dravin::api
