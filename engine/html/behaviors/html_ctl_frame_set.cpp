#include "engine/html/behaviors/html_ctl_frame_set.h"

#include <mutex>
#include <stdexcept>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_frame.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

enum : uint32_t { VISUAL_STATE_CHANGE = 17, CONTENT_CHANGE = 21 };

// The extent a frame-set records when a lone frame is left, so that the
// next size change takes the shrink branch.
constexpr int lone_frame_extent = 100000;

int size_prop(bool widths) { return css_prop_find(widths ? "width" : "height").val(); }

// Sets the frame's run-time size (an undefined value removes it).
void set_runtime_size(element* frame, bool widths, const tool::value& size) {
  if (!frame->runtime_style()) frame->set_runtime_style(new style_prop_map);
  frame->runtime_style()->set(size_prop(widths), size, false);
}

// A "cols" or "rows" item: bare numbers are device pixels, a percentage a
// share of a hundredth per whole percent.
tool::value item_size(tool::slice<char16_t> item) {
  length_v l;
  l.parse(item, 1);
  if (l.unit == unit_type::pr) {
    const int whole = tool::max(0, int(l.value / 1000));
    l.set_share(whole / 100.0);
  }
  return l.to_value();
}

tool::slice<char16_t> trimmed(tool::slice<char16_t> s) {
  while (s.length && (s[0] == u' ' || s[0] == u'\t' || s[0] == u'\r' || s[0] == u'\n')) s.prune(1, 0);
  while (s.length && (s.last() == u' ' || s.last() == u'\t' || s.last() == u'\r' || s.last() == u'\n')) --s.length;
  return s;
}

const length_v& computed_size(const style* s, bool widths) { return widths ? s->width : s->height; }

}  // namespace

tool::string frame_set_ctl::get_behavior_name() const { return frame_set_behavior_name(); }

bool frame_set_ctl::is_focusable(const element* e) const { return !e->get_state().is_disabled(); }

bool frame_set_ctl::is_splitter(element* frame_set, element* e) {
  return e->parent_element() == frame_set && (e->tag.val() == tag::T_HR || e->tag.val() == tag::T_SPLITTER);
}

bool frame_set_ctl::collect_frames(view& v, element* frame_set, tool::array<tool::handle<element>>& out) {
  out.clear();
  for (element* c = frame_set->first_element_child(); c; c = c->next_element_sibling())
    if (!is_splitter(frame_set, c) && c->used_style(&v) && c->is_displayed(&v) && c->is_visible_in(&v)) out.push(c);
  return out.size() > 0;
}

bool frame_set_ctl::is_horizontal(view& v, element* frame_set) {
  const style* s = frame_set->used_style(&v);
  return s && s->flow.code.is_defined() && s->flow.code.val() == flow_horizontal;
}

void frame_set_ctl::apply_sizes(view& v, tool::slice<tool::handle<element>> frames, const tool::ustring& list,
                                bool widths) {
  tool::array<tool::slice<char16_t>> items;
  tool::slice<char16_t> rest = list.chars();
  while (rest.length) {
    const int comma = rest.index_of(u',');
    if (comma < 0) {
      items.push(trimmed(rest));
      break;
    }
    items.push(trimmed(rest(0, comma)));
    rest = rest(comma + 1, int(rest.length));
  }
  for (uint32_t i = 0; i < frames.length; ++i) {
    element* f = frames[i];
    if (int(i) < items.size()) {
      set_runtime_size(f, widths, item_size(items[int(i)]));
      f->reset_style();
    } else {
      // Written as they are now, so that later items do not move them.
      const style* s = f->used_style(&v);
      set_runtime_size(f, widths, s ? computed_size(s, widths).to_value() : tool::value());
    }
  }
}

bool frame_set_ctl::attach(view& v, element* e) {
  element_ = e;
  ctl::attach(v, e);
  tool::ustring cols, rows;
  const bool has_cols = e->get_attr_or_style(tool::make_slice("cols"), cols);
  if (!has_cols && !e->get_attr_or_style(tool::make_slice("rows"), rows)) rows = tool::ustring();
  tool::array<tool::handle<element>> frames;
  collect_frames(v, e, frames);
  apply_sizes(v, tool::slice<tool::handle<element>>(frames), has_cols ? cols : rows, has_cols);
  e->reset_intrinsics();
  for (int i = 0; i < frames.size() && i < saved_sizes.size(); ++i)
    if (saved_sizes[i].is_defined()) set_runtime_size(frames[i], true, saved_sizes[i]);
  return true;
}

void frame_set_ctl::on_size(view& v, element* e) {
  const bool horizontal = is_horizontal(v, e);
  tool::array<tool::handle<element>> frames;
  collect_frames(v, e, frames);
  const gool::geom::size_t<int> box = e->dim();
  const int extent = horizontal ? box.x : box.y;
  // Growing only records the size; a vertical set also shrinks at an equal
  // size.
  if (horizontal ? extent >= last_extent : extent > last_extent) {
    last_extent = extent;
    return;
  }
  const int least = horizontal ? e->min_content_width(&v) : e->min_content_height(&v);
  if (extent < least && least != 0) {
    for (const tool::handle<element>& f : frames) {
      const style* s = f->used_style(&v);
      if (s && computed_size(s, horizontal).unit != unit_type::sp) {
        const gool::geom::size_t<int> fb = f->dim();
        const int64_t scaled = int64_t(horizontal ? fb.x : fb.y) * extent / least;
        set_runtime_size(f, horizontal, tool::value::make_length(double(scaled), uint32_t(unit_type::ppx)));
        v.refresh(f, false);
      }
      f->reset_style();
      f->used_style(&v);
    }
  }
  last_extent = extent;
}

bool frame_set_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  element* t = evt.target.ptr();
  if (evt.code_word == VISUAL_STATE_CHANGE && t && t->parent_element() == e) {
    tool::array<tool::handle<element>> frames;
    collect_frames(v, e, frames);
    if (frames.size() == 1) {
      const tool::value one = tool::value::make_length(1.0, uint32_t(unit_type::sp));
      set_runtime_size(frames[0], true, one);
      set_runtime_size(frames[0], false, one);
      frames[0]->reset_style();
      last_extent = lone_frame_extent;
      on_size(v, e);
    } else {
      v.refresh(e, true);
    }
  } else if (evt.code_word == CONTENT_CHANGE && t == e) {
    attach(v, e);
  }
  return false;
}

tool::value frame_set_ctl::state(view& v, element* frame_set) {
  const bool horizontal = is_horizontal(v, frame_set);
  tool::array<tool::handle<element>> frames;
  collect_frames(v, frame_set, frames);
  tool::array<tool::value> items;
  for (const tool::handle<element>& f : frames) {
    const style* s = f->used_style(&v);
    length_v l = s ? computed_size(s, horizontal) : length_v();
    const bool specified = l.unit == unit_type::pr || l.unit == unit_type::sp ||
                           (l.is_defined() && !l.is_pr_width() && !l.is_pr_height() && l.unit != unit_type::keyword &&
                            l.unit != unit_type::expression);
    if (!specified) {
      const gool::geom::size_t<int> fb = f->dim();
      l = length_v();
      l.set_ppx(horizontal ? fb.x : fb.y);
    }
    items.push(l.to_value());
  }
  return tool::value::make_array(tool::slice<tool::value>(items));
}

bool frame_set_ctl::set_state(view& v, element* frame_set, const tool::value& given, bool parse_strings) {
  tool::array<tool::handle<element>> frames;
  collect_frames(v, frame_set, frames);
  int n = -1;
  if (given.is_array())
    n = given.get_array() ? given.get_array()->elements.size() : 0;
  else if (tool::object_proxy* p = given.is_object_proxy() ? given.get_object_proxy() : nullptr)
    n = p->size();
  if (n != frames.size()) return false;
  const bool horizontal = is_horizontal(v, frame_set);
  for (int i = 0; i < n; ++i) {
    tool::value item = given.nth(i);
    if (parse_strings && item.is_string()) item = item_size(item.get_string().chars());
    if (!item.is_length()) continue;
    set_runtime_size(frames[i], horizontal, item);
    frames[i]->reset_style();
    frames[i]->get_current_style(&v);
  }
  return true;
}

bool frame_set_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                                tool::value& result) {
  if (tool::make_slice(name) != tool::make_slice("framesetState") || argc > 1)
    return ctl::call_method(v, e, name, argv, argc, result);
  result = argc == 0 ? state(v, e) : tool::value(set_state(v, e, argv[0], false));
  return true;
}

// --- the passport -----------------------------------------------------------------------------------

namespace {

frame_set_ctl* frame_set_of_asset(vom_asset_t* a) {
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<frame_set_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

int32_t pp_get_state(vom_asset_t* a, dv_value* out) {
  tool::value& r = *reinterpret_cast<tool::value*>(out);
  frame_set_ctl* f = frame_set_of_asset(a);
  if (!f) return 0;
  const tool::handle<ctl> hold(f);
  view* v = f->element_ ? f->element_->get_view() : nullptr;
  if (!v) {
    r = tool::value();
    return 1;
  }
  try {
    r = f->state(*v, f->element_);
  } catch (const std::runtime_error& err) {
    r = tool::value(tool::ustring(tool::string(err.what())), 1);
  }
  return 1;
}

int32_t pp_set_state(vom_asset_t* a, dv_value* val) {
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  frame_set_ctl* f = frame_set_of_asset(a);
  view* v = f && f->element_ ? f->element_->get_view() : nullptr;
  if (!v) return 0;
  const tool::handle<ctl> hold(f);
  try {
    return f->set_state(*v, f->element_, given, true) ? 1 : 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
}

}  // namespace

const dravin::om::passport* frame_set_ctl::asset_get_passport() {
  static vom_property_def_t properties[1];
  static dravin::om::passport p{};
  static std::once_flag once;
  std::call_once(once, [] {
    properties[0] = vom_property_def_t{};
    properties[0].kind = VOM_PROP_ACCESSOR;
    properties[0].name = dravin::om::atom_of("state");
    properties[0].u.accessor.getter = &pp_get_state;
    properties[0].u.accessor.setter = &pp_set_state;
    p.name = dravin::om::atom_of("frameset");
    p.methods = nullptr;
    p.n_methods = 0;
    p.properties = properties;
    p.n_properties = 1;
  });
  return &p;
}

}  // namespace html::behavior
