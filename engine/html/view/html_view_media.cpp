// The view's media variables: its own entries, updates by map and by name
// list, and applying a change to the document.
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_media_vars.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_assert.h"

namespace html {

void view::evaluate_media() {
  auto set = [this](const char16_t* key, const tool::value& v) { media_vars[tool::ustring(key)] = v; };
  set(u"dravin", tool::value(5));
  const uint16_t type = get_window_type();
  if (type == WINDOW_PRINT)
    set(u"print", tool::value(true));
  else
    set(u"screen", tool::value(true));
  set(u"desktop", tool::value(true));
  set(u"device", tool::value(tool::ustring(u"desktop")));
  if (type == WINDOW_PRINT || type == WINDOW_CHILD) return;
  // The kind is compared whole: a kind with flag bits names no value.
  switch (get_blur_behind()) {
    case 0: set(u"blur-behind", tool::value(false)); break;
    case 1: set(u"blur-behind", tool::value(tool::ustring(u"light"))); break;
    case 2: set(u"blur-behind", tool::value(tool::ustring(u"dark"))); break;
    case 17: set(u"blur-behind", tool::value(tool::ustring(u"ultra-light"))); break;
    case 18: set(u"blur-behind", tool::value(tool::ustring(u"ultra-dark"))); break;
    default: break;
  }
  set(u"on-glass", tool::value(is_on_glass()));
}

void view::set_media_vars(const tool::value& map, bool reset, bool force) {
  media_var_table& vars = get_media_vars();
  if (reset) vars.clear();
  write_media_map(vars, map);
  refresh_media(force);
}

void view::set_media_var_list(tool::slice<char16_t> names, bool reset, bool force) {
  media_var_table& vars = get_media_vars();
  if (reset) vars.clear();
  tool::tokenizer<char16_t> parts(names, tool::make_slice(u","));
  for (tool::slice<char16_t> part; parts.next(part);) {
    const tool::slice<char16_t> name = tool::trim(part);
    if (name.length) vars[tool::ustring(name)] = tool::value(true);
  }
  refresh_media(force);
}

bool view::matches_media_names(tool::slice<char16_t> names) {
  media_var_table& vars = get_media_vars();
  tool::tokenizer<char16_t> parts(names, tool::make_slice(u","));
  for (tool::slice<char16_t> part; parts.next(part);) {
    tool::value v;
    if (!vars.find(tool::ustring(tool::trim(part)), v)) continue;
    // read as a truth value: a bool, a number other than 0, a text not empty
    if (v.is_bool()     ? v.to_bool()
        : v.is_number() ? v.get_double(0.0) != 0.0
                        : v.is_string() && !v.get_string().is_empty())
      return true;
  }
  return false;
}

void view::set_resolution(gool::geom::size_t<int> r) {
  set_ppi(r);
  request_media_update();
}

namespace {

// The style records hold the fonts made at the old resolution, the
// layouts the text shaped with them, and the document keeps records for
// reuse: the fonts of the records its elements hold go (made again at the
// new resolution when next asked), every layout goes, and every element
// takes its record afresh.
void restyle_for_resolution(view* v, document* d) {
  tool::array<element*> pending;
  pending.push(d);
  while (pending.size()) {
    element* e = pending.pop();
    if (e->c_style) e->c_style->font = nullptr;
    if (e->cascaded_style) e->cascaded_style->font = nullptr;
    e->drop_layout(v);
    for (const tool::handle<node>& c : e->children)
      if (c->is_element()) pending.push(static_cast<element*>(c.ptr()));
  }
  d->get_style_bag().matched.clear();
  d->get_style_bag().pool.clear();
  d->reset_styles_deep();
  d->reset_measurement(v, true);
}

}  // namespace

void view::set_ppi(gool::geom::size_t<int> r) {
  if (r == resolution) return;
  const gool::geom::size_t<int> was = get_ppi();
  resolution = r;
  if (document* d = doc()) {
    if (get_ppi() != was)
      restyle_for_resolution(this, d);
    else
      d->reset_measurement(this, true);
  }
}

gool::geom::size_t<int> view::get_ppi() {
  if (resolution.x > 0 && resolution.y > 0) return resolution;
  return gool::default_resolution_provider().get_ppi();
}

void view::reset_ppi() {
  const gool::geom::size_t<int> was = get_ppi();
  resolution = gool::geom::size_t<int>(0, 0);
  document* d = doc();
  if (!d) return;
  if (get_ppi() != was) restyle_for_resolution(this, d);
  refresh(d, true);
}

bool view::update_media() {
  current_view_guard current(this);
  tool::value vendor;
  if (!get_media_vars().find(tool::ustring(u"os-vendor"), vendor) || !vendor.is_defined())
    TOOL_REPORT("mv.is_defined()");
  evaluate_media();
  refresh_media(true);
  if (document* d = doc()) post_event(event_behavior(d, d, EVENT_MEDIA_CHANGE, 0), true);
  return true;
}

void view::refresh_media(bool force) {
  document* d = doc();
  if (!d) return;
  catch_up_document_styles(d);
  d->media_changed();
  if (!force && !d->get_style_bag().update_media(d)) return;
  d->reset_styles_deep();
  add_to_update(d, UPDATE_RELAYOUT);
}

void view::request_media_update() {
  if (media_update_posted) return;
  media_update_posted = true;
  // Weak: the queued call must not keep a closed view alive.
  tool::weak_handle<view> weak(this);
  post_functor([weak]() {
    tool::handle<view> self(weak);
    if (!self) return;
    self->media_update_posted = false;
    self->update_media();
  });
}

}  // namespace html
