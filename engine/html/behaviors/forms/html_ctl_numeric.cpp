#include "engine/html/behaviors/forms/html_ctl_numeric.h"

#include <cmath>

#include "engine/gool/gool_font.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

template <class T> class numeric_factory : public ctl_factory {
 public:
  explicit numeric_factory(const char* name) : ctl_factory(name) {}
  ctl* create(element*) override { return new T; }
};

tool::handle<ctl_factory> the_number_factory, the_integer_factory, the_decimal_factory;

tool::string name_of(const tool::handle<ctl_factory>& f, const char* fallback) {
  return f ? f->name() : tool::string(fallback);
}

// The generated parts: synthetic, and the numeric-part mark.
void mark_part(element* e) {
  e->state |= uint64_t(STATE_SYNTHETIC) | uint64_t(STATE_NUMERIC_B);
  e->state &= ~uint64_t(STATE_NUMERIC_A);
}

tool::ustring setting_text(element* e, const char* name) {
  tool::ustring t;
  e->get_attr_or_style(tool::make_slice(name), t);
  return t;
}

bool is_tag(element* e, int tag) { return e && e->tag.val() == tag; }

}  // namespace

tool::string numeric_ctl::get_behavior_name() const { return name_of(the_number_factory, "number"); }
tool::string integer_ctl::get_behavior_name() const { return name_of(the_integer_factory, "integer"); }
tool::string decimal_ctl::get_behavior_name() const { return name_of(the_decimal_factory, "decimal"); }

bool numeric_ctl::normalize_number(tool::value& v) {
  if (v.is_string()) {
    // Text that is no JSON is no number: the reader's complaint is dropped.
    const tool::ustring text = v.get_string();
    v = tool::xjson::parse(text.chars(), false, [](tool::slice<char16_t>) {});
  }
  if (!v.is_number()) return false;
  const tool::int_v kind = integer_only();
  const double d = setting_number(v);
  if (kind.is_defined() && kind.val() == 1) {
    v = tool::value(v.is_int() ? v.to_int() : tool::truncate_to_int32(d));
  } else if (kind.is_defined()) {
    v = tool::value(d);
  } else {
    const double a = std::fabs(d);
    if (a - std::floor(a) <= 0.00001)
      v = tool::value(tool::truncate_to_int32(d));
    else
      v = tool::value(d);
  }
  return true;
}

tool::value numeric_ctl::setting(element* e, const char* name) {
  tool::value v;
  e->get_attr_or_style(tool::make_slice(name), v);
  if (!normalize_number(v)) return tool::value();
  return v;
}

element* numeric_ctl::caption(element* e) const {
  element* c = e->first_element_child();
  return is_tag(c, tag::T_CAPTION) ? c : nullptr;
}

element* numeric_ctl::button(element* e, int index) const {
  int i = 0;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling(), ++i)
    if (i == index) return is_tag(c, tag::T_BUTTON) ? c : nullptr;
  return nullptr;
}

bool numeric_ctl::attach(view& v, element* e) {
  ctl::attach(v, e);
  tool::value initial = tool::value_from_string(setting_text(e, "value").chars());
  if (!normalize_number(initial)) initial = tool::value();
  const tool::ustring step_text = setting_text(e, "step");
  const tool::ustring min_text = setting_text(e, "min"), max_text = setting_text(e, "max");
  integer_digits = fraction_digits = 0;
  for (const tool::ustring* t : {&step_text, &min_text, &max_text}) {
    const tool::slice<char16_t> chars = t->chars();
    for (uint32_t i = 0; i < chars.length; ++i)
      if (chars[i] == u'.') {
        integer_digits = std::max(integer_digits, int(i));
        fraction_digits = std::max(fraction_digits, int(chars.length - i - 1));
        break;
      }
  }
  const tool::ustring text = initial.is_number() ? initial.to_string() : tool::ustring();
  const bool with_buttons = step_text.length() > 0;
  const int kids = e->element_count();
  const bool kept = with_buttons ? kids == 3 && caption(e) && button(e, 1) && button(e, 2) : kids == 1 && caption(e);
  if (!kept) {
    e->remove_children(&v);
    tool::handle<element> cap = create_element(tag_id(tag::T_CAPTION));
    cap->append_child(new html::text(text.chars()), nullptr);
    if (integer_only().val() != 0) {
      const int longest = std::max(int(max_text.length()), int(min_text.length()));
      cap->attributes.set(symbol_v(ATTR_MAXLENGTH), tool::ustring::format(u"%d", longest));
    }
    e->append_child(cap, &v);
    mark_part(cap);
    cap->flags.bits |= EF_STATE_INITIALIZED;
    cap->used_style(&v);
    if (with_buttons)
      for (const char16_t* cls : {u"plus", u"minus"}) {
        // a button of the element's own, not one of the engine's wrappers: its
        // marks are pseudo-elements, which wrappers never get
        tool::handle<element> b = new element(tag_id(tag::T_BUTTON));
        b->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(cls));
        e->append_child(b, &v);
        // marked once in the tree, as the caption is: an append starts a new
        // element's state afresh, and an unmarked part would be a Tab stop
        mark_part(b);
        b->flags.bits |= EF_STATE_INITIALIZED;
      }
    v.add_to_update(e, UPDATE_RELAYOUT);
  }
  if (initial.is_number()) show(v, e, initial);
  update_validity(v, e);
  return true;
}

bool numeric_ctl::caption_value(view& v, element* e, tool::value& out) {
  element* c = caption(e);
  if (!c) return false;
  tool::value raw;
  c->get_value(&v, raw, false);
  out = tool::value_from_string(raw.to_string().chars());
  return out.is_number();
}

void numeric_ctl::show(view& v, element* e, const tool::value& val) {
  element* c = caption(e);
  if (!c) return;
  value = val;
  if (value.is_defined()) normalize_number(value);
  // No number shows as an empty caption (not as "0").
  tool::value shown = value;
  if (!value.is_number())
    shown = tool::value();
  else if (integer_only().val() != 0)
    shown = tool::value(tool::ustring::format(u"%d", tool::truncate_to_int32(setting_number(value))));
  else if (fraction_digits)
    shown = tool::value(
        tool::ustring::format(u"%*.*f", integer_digits + fraction_digits + 1, fraction_digits, setting_number(value)));
  c->set_value(&v, shown, false);
}

void numeric_ctl::update_validity(view& v, element* e) {
  tool::value p;
  const bool number = caption_value(v, e, p);
  bool invalid = !number;
  const tool::value lo = setting(e, "min"), hi = setting(e, "max");
  if (number && lo.is_number() && setting_number(lo) > setting_number(p)) invalid = true;
  if (number && hi.is_number() && setting_number(hi) < setting_number(p)) invalid = true;
  const bool empty = p.is_undefined();
  value = number ? p : tool::value(empty ? tool::value() : p);
  const bool was_invalid = (uint64_t(e->state) & STATE_INVALID) != 0;
  if (!empty && invalid != was_invalid) {
    if (invalid)
      e->set_state(&v, STATE_INVALID);
    else
      e->clear_state(&v, STATE_INVALID);
  } else if (empty && was_invalid) {
    e->clear_state(&v, STATE_INVALID);
  }
  if (empty != e->state.is_empty()) {
    if (empty)
      e->set_state(&v, STATE_EMPTY);
    else
      e->clear_state(&v, STATE_EMPTY);
  }
}

bool numeric_ctl::step(view& v, element* e, bool up, int reason) {
  const tool::value s = setting(e, "step");
  if (!s.is_number()) return false;
  tool::value r;
  if (!caption_value(v, e, r)) r = tool::value(0);
  const tool::value before = r;
  const tool::value lo = setting(e, "min"), hi = setting(e, "max");
  if (integer_only().val() != 0) {
    const int64_t n = int64_t(tool::truncate_to_int32(setting_number(r))) +
                      (up ? 1 : -1) * int64_t(tool::truncate_to_int32(setting_number(s)));
    r = tool::value(tool::truncate_to_int32(double(n)));
    if (hi.is_number() && n > tool::truncate_to_int32(setting_number(hi))) r = hi;
    if (lo.is_number() && n < tool::truncate_to_int32(setting_number(lo))) r = lo;
  } else {
    const double d = setting_number(r) + (up ? 1 : -1) * setting_number(s);
    r = tool::value(d);
    if (hi.is_number() && d > setting_number(hi)) r = hi;
    if (lo.is_number() && d < setting_number(lo)) r = lo;
  }
  return commit(v, e, r, before, reason);
}

bool numeric_ctl::enter_value(view& v, element* e, tool::value r, int reason) {
  if (!normalize_number(r)) return false;
  const tool::value lo = setting(e, "min"), hi = setting(e, "max");
  if (hi.is_number() && setting_number(r) > setting_number(hi)) r = hi;
  if (lo.is_number() && setting_number(r) < setting_number(lo)) r = lo;
  tool::value before;
  if (!caption_value(v, e, before)) before = tool::value(0);
  return commit(v, e, r, before, reason);
}

bool numeric_ctl::commit(view& v, element* e, tool::value r, const tool::value& before, int reason) {
  event_behavior changing(e, e, EVENT_EDIT_CHANGING, reason);
  changing.data = r;
  v.send_event(changing);
  r = changing.data;
  v.refresh_area(e, gool::geom::rect_t<int>());
  show(v, e, r);
  update_validity(v, e);
  if (!(r == before)) v.post_event(event_behavior(e, e, EVENT_EDIT_CHANGED, reason), false);
  return true;
}

bool numeric_ctl::get_value(view& v, element* e, tool::value& out) {
  tool::value p;
  if (caption_value(v, e, p) && normalize_number(p)) out = p;
  return true;
}

bool numeric_ctl::set_value(view& v, element* e, const tool::value& val) {
  tool::value n = val;
  normalize_number(n);
  v.refresh_area(e, gool::geom::rect_t<int>());
  show(v, e, n);
  update_validity(v, e);
  return true;
}

bool numeric_ctl::is_empty(element* e, bool& empty) {
  empty = value.is_undefined();
  return true;
}

bool numeric_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  const int n = std::max(integer_digits + fraction_digits + 1, 3);
  int w = 0;
  if (element* c = caption(e)) {
    gool::font* f = v.get_font(c->used_style(&v));
    const int zero = f ? int(std::lround(f->zero_advance())) : 0;
    w = zero * (n + 1) + c->horizontal_frame(&v);
  }
  if (element* minus = button(e, 2))
    w += minus->horizontal_frame(&v) + minus->used_width(&v, gool::geom::size_t<int>());
  out = w;
  return true;
}

bool numeric_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  const uint32_t code = evt.cmd();
  element* from = evt.target.ptr();
  if (code == EVENT_BUTTON_PRESS && from) {
    if (from == button(e, 2)) return step(v, e, false, NUMERIC_BY_BUTTON);
    if (from == button(e, 1)) return step(v, e, true, NUMERIC_BY_BUTTON);
    return false;
  }
  if (code == EVENT_EDIT_CHANGED && from && from == caption(e)) {
    update_validity(v, e);
    v.post_event(event_behavior(e, e, EVENT_EDIT_CHANGED, evt.reason), false);
    return true;
  }
  return false;
}

bool numeric_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.cmd() == KEY_DOWN && (evt.key_code == KEY_ARROW_DOWN || evt.key_code == KEY_ARROW_UP))
    return step(v, e, evt.key_code == KEY_ARROW_UP, NUMERIC_BY_KEY);
  element* c = caption(e);
  if (!c) return false;
  const tool::handle<element> hold(c);
  // A key the caption had as its own target has been through it already.
  if (!(evt.target && evt.target->is_inside(c, true))) c->on_key(&v, evt);
  tool::value p;
  caption_value(v, e, p);
  v.refresh_area(e, gool::geom::rect_t<int>());
  e->refresh(&v);
  value = p;
  v.refresh_area(e, gool::geom::rect_t<int>());
  return false;
}

bool numeric_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const uint32_t code = evt.cmd() & ~uint32_t(HANDLED);
  if (code == MOUSE_DOWN || code == MOUSE_DOUBLE_CLICK) {
    element* t = evt.target.ptr();
    if (!t || !t->is_inside(e, true)) return false;
    v.set_focus_element(e, FOCUS_BY_CLICK, false);
    // The focus stays on the element; its caption shows it.
    v.mouse_down_keeps_focus = true;
    if (t == caption(e)) {
      focus_caption(v, e, true, FOCUS_BY_CLICK);
      return true;
    }
    return false;
  }
  if (evt.cmd() == MOUSE_WHEEL && e->owns_wheel(&v)) {
    step(v, e, evt.get_wheel_delta() > 0, NUMERIC_BY_WHEEL);
    return true;
  }
  return false;
}

bool numeric_ctl::on_focus(view& v, element* e, event_focus& evt) {
  const uint32_t code = evt.cmd() & ~uint32_t(HANDLED);
  if (code == FOCUS_IN)
    focus_caption(v, e, true, evt.cause);
  else if (code == FOCUS_OUT)
    focus_caption(v, e, false, evt.cause);
  return false;
}

void numeric_ctl::focus_caption(view& v, element* e, bool focused, uint32_t cause) {
  element* c = caption(e);
  if (!c) return;
  const tool::handle<element> hold(c);
  if (focused)
    c->state |= uint64_t(STATE_CURRENT);
  else
    c->state &= ~uint64_t(STATE_CURRENT);
  event_focus f(c, nullptr, focused ? FOCUS_GOT : FOCUS_LOST, cause, false);
  c->on_focus(&v, f);
}

bool numeric_ctl::on_command(view& v, element* e, event_command& evt) {
  element* c = caption(e);
  return c && c->on_command(&v, evt);
}

void init_numeric_behaviors() {
  struct entry {
    tool::handle<ctl_factory>& slot;
    ctl_factory* factory;
  } entries[] = {
      {the_number_factory, new numeric_factory<numeric_ctl>("number")},
      {the_integer_factory, new numeric_factory<integer_ctl>("integer")},
      {the_decimal_factory, new numeric_factory<decimal_ctl>("decimal")},
  };
  for (entry& en : entries) {
    en.slot = en.factory;
    ctl_factory::add(en.factory);
  }
}

}  // namespace html::behavior
