// The event classes: construction, copies, the script proxy link and the
// answers each kind gives through the base.
#include "engine/html/events/html_events.h"

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_subscription.h"
#include "engine/tool/tl_assert.h"

namespace html {

uint32_t current_key_state = 0;

// --- event -----------------------------------------------------------------------------------

event::event(element* t, uint32_t code)
    : code_word(code), target(t), key_state(current_key_state), cancelable(true), proxy(nullptr) {}

event::event(const event& e)
    : tool::resource(e),
      tool::weakable(e),
      code_word(e.code_word),
      target(e.target),
      data(e.data),
      key_state(e.key_state),
      cancelable(e.cancelable),
      ns(e.ns),
      proxy(nullptr) {}

event::~event() { TOOL_ASSERT(!proxy); }

void event::set_handled(bool on) {
  TOOL_ASSERT(on);
  if (on) code_word |= HANDLED;
}

tool::ustring event::event_name() const { return html::event_name(event_group(), event_code(), get_reason()); }

bool event::event_names(tool::ustring& name, tool::ustring& alt_name) const {
  if (const event_def* d = event_def_of(event_group(), event_code(), get_reason())) {
    name = d->name;
    alt_name = d->alt_name;
    return true;
  }
  name = event_name();
  return !name.is_empty();
}

tool::ustring event::full_event_name() const {
  tool::ustring out;
  if (is_sinking()) out += u'~';
  out += event_name().chars();
  if (!ns.is_empty()) {
    out += u'.';
    out += ns.chars();
  }
  return out;
}

bool event::is_target(const event_target* t) const {
  return t && target && static_cast<const event_target*>(target.ptr()) == t;
}

bool event::find_handler_target(const subscription& s, tool::handle<element>& out, element* root) const {
  if (!s.matches(*this)) return false;
  if (s.selector.is_empty()) {
    out = target;
    return true;
  }
  if (!target) return false;
  element* top = root ? root : target->get_document();
  // Outside a document the search goes up to the tree's top.
  if (!top)
    for (top = target; top->parent_element();) top = top->parent_element();
  element* found = find_closest_within(nullptr, top, target, s.selector.chars());
  if (!found) return false;
  out = found;
  return true;
}

bool event::is_target(const element* e) const { return e && target.ptr() == e; }

// Each kind's destructor detaches a proxy while the object is still of its
// kind, so the proxy's copy is a whole one.
#define DETACH_PROXY()              \
  do {                              \
    if (proxy) proxy->detach(this); \
  } while (0)

// --- mouse -----------------------------------------------------------------------------------

event_mouse::event_mouse() : event(nullptr, 0), button_state(0), device(0), icon_element(nullptr), drag_mode(0) {}

event_mouse::event_mouse(element* t, uint32_t code, gool::geom::point_t<int> at, uint32_t buttons, uint32_t keys,
                         uint32_t device_kind)
    : event(t, code),
      pos(at),
      pos_view(at),
      button_state(buttons),
      device(device_kind),
      icon_element(nullptr),
      drag_mode(0) {
  key_state = keys;
}

event_mouse::~event_mouse() { DETACH_PROXY(); }

namespace {

// The mouse codes whose events name a button: the wheel, the idle notice and
// the engine's own probes do not.
bool names_button(uint32_t code) {
  switch (code) {
    case MOUSE_ENTER:
    case MOUSE_LEAVE:
    case MOUSE_MOVE:
    case MOUSE_UP:
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK:
    case MOUSE_TICK:
    case MOUSE_TRIPLE_CLICK:
    case MOUSE_CLICK: return true;
    default: return false;
  }
}

}  // namespace

int event_mouse::get_button() const {
  if (!names_button(event_code())) return 0;
  for (int i = 0; i < 8; ++i)
    if (button_state & (1u << i)) return i + 1;
  return 0;
}

gool::geom::point_t<float> event_mouse::wheel_deltas() const {
  gool::geom::point_t<float> d(float(int16_t(button_state >> 16)), float(int16_t(button_state & 0xFFFF)));
  if (is_shift()) return gool::geom::point_t<float>(d.y, d.x);
  return d;
}

// --- key -------------------------------------------------------------------------------------

event_key::event_key(element* t, uint32_t code, uint32_t key, uint32_t keys) : event(t, code), key_code(key) {
  key_state = keys;
}

event_key::~event_key() { DETACH_PROXY(); }

// --- focus -----------------------------------------------------------------------------------

event_focus::event_focus(element* t, element* related_element, uint32_t code, uint32_t why, bool is_forced)
    : event(t, code), related(related_element), forced(is_forced), cause(why), wants_ime(false) {}

event_focus::event_focus(const event_focus& e) : event(e), forced(e.forced), cause(e.cause), wants_ime(e.wants_ime) {}

event_focus::~event_focus() { DETACH_PROXY(); }

// --- scroll ----------------------------------------------------------------------------------

event_scroll::event_scroll(element* t, uint32_t code, bool is_vertical, int position, int why, int detail)
    : event(t, code), pos(position), vertical(is_vertical), source(why), reason(detail) {}

event_scroll::~event_scroll() { DETACH_PROXY(); }

event_int event_scroll::get_reason() const {
  uint32_t r = ((uint32_t(source) & 0xFFFF) << 16) | (uint32_t(reason) & 0xFFFF);
  if (vertical) r |= 0x80000000u;
  return event_int(int(r));
}

// --- behavior --------------------------------------------------------------------------------

event_behavior::event_behavior(element* source_element, element* t, uint32_t code, int why)
    : event(t, code), source(source_element), reason(why), to_target_only(false), reserved_flag(false) {}

event_behavior::event_behavior(element* t, tool::slice<char16_t> text)
    : event(t, 0), reason(0), to_target_only(false), reserved_flag(false) {
  subscription s;
  s.parse(text);
  if (uint32_t(s.event_group.val()) != EVENT_GROUP) TOOL_REPORT("s.event_group == event_behavior::EVENT_GROUP");
  code_word = uint32_t(s.event_code.val());
  name = s.event_name;
  ns = s.event_namespace;
}

event_behavior::event_behavior(const event_behavior& e)
    : event(e),
      source(e.source),
      reason(e.reason),
      name(e.name),
      to_target_only(e.to_target_only),
      reserved_flag(false),
      bubbles_override(e.bubbles_override) {}

event_behavior::~event_behavior() { DETACH_PROXY(); }

void event_behavior::set_source(element* e) { source = e; }

tool::ustring event_behavior::event_name() const {
  if (event_code() == EVENT_CUSTOM) return name;
  return event::event_name();
}

bool event_behavior::bubbles() const {
  if (bubbles_override.is_defined()) return bubbles_override._v != 0;
  const uint32_t code = event_code();
  return code != EVENT_IMAGE_LOAD && code != EVENT_IMAGE_ERROR;
}

bool event_behavior::is_value_change() const {
  const uint32_t w = code_word & ~uint32_t(HANDLED);
  return w == EVENT_BUTTON_STATE_CHANGED || w == EVENT_EDIT_CHANGED || w == EVENT_VALUE_CHANGED ||
         w == EVENT_OTHER_INPUT;
}

posted_event::~posted_event() { DETACH_PROXY(); }

event_primitive::~event_primitive() { DETACH_PROXY(); }

// --- exchange --------------------------------------------------------------------------------

event_exchange::event_exchange(element* t, uint32_t code, uint32_t mode, clipboard::data* what,
                               gool::geom::point_t<int> at, element* source_element)
    : event(t, code), pos(at), pos_view(at), data(what), drag_mode(mode), source(source_element) {}

event_exchange::~event_exchange() { DETACH_PROXY(); }

void event_exchange::set_result(const tool::value& v) {
  if (v.is_bool() && !v.get_bool()) prevent_default();
}

tool::value event_exchange::get_detail() const {
  if (!data || data->items.size() == 0) return tool::value();
  const clipboard::item* first = data->items[0];
  tool::value map = tool::value::make_map();
  map.set_item(tool::value("dataType"), tool::value(first->type_name()));
  map.set_item(tool::value("data"), data_value());
  return map;
}

tool::value event_exchange::data_value() const {
  if (!data) return tool::value();
  if (data->items.size() == 0) return tool::value::make_null();
  const clipboard::item* first = data->items[0];
  switch (first->format) {
    case clipboard::FORMAT_TEXT:
    case clipboard::FORMAT_HTML:
    case clipboard::FORMAT_LINK:
    case clipboard::FORMAT_JSON:
    case clipboard::FORMAT_FILES: return first->payload();
    case clipboard::FORMAT_IMAGE:
    case clipboard::FORMAT_OTHER: return tool::value::make_null();
    default: return tool::value();
  }
}

// --- gesture ---------------------------------------------------------------------------------

event_gesture::event_gesture(element* t, gool::geom::point_t<int> at, const gesture_params& p, int device_kind)
    : event(t, uint32_t(p.cmd)), device(device_kind), claimed(false), pos(at), pos_view(at), params(p) {}

event_gesture::event_gesture(const event_gesture& e)
    : event(e), device(e.device), claimed(false), pos(e.pos), pos_view(e.pos_view), params(e.params) {}

event_gesture::~event_gesture() { DETACH_PROXY(); }

// --- command ---------------------------------------------------------------------------------

event_command::event_command(element* t, element* source_element) : event(t, 1), source(source_element) {}

event_command::~event_command() { DETACH_PROXY(); }

void event_command::set_source(element* e) { source = e; }

tool::ustring event_command::event_name() const {
  switch (event_code()) {
    case 0: return tool::ustring(u"check:") + command.chars();
    case 1: return tool::ustring(u"exec:") + command.chars();
    default: return tool::ustring();
  }
}

#undef DETACH_PROXY

// --- proxy -----------------------------------------------------------------------------------

void event::set_proxy(event_proxy* p) {
  if (proxy) proxy = nullptr;
  proxy = p;
}

void event::clear_proxy(event_proxy* p) {
  TOOL_ASSERT(!proxy || proxy == p);
  if (!proxy || proxy == p) proxy = nullptr;
}

event_proxy::event_proxy(event* e) : _original(e) {
  if (!e) return;
  e->set_proxy(this);
  if (e->event_group() == EVENT_GROUP_MOUSE) detach(e);
}

event_proxy::event_proxy(tool::handle<event> owned) : _owned(static_cast<tool::handle<event>&&>(owned)) {}

event_proxy::~event_proxy() {
  if (event* e = _original.ptr()) e->clear_proxy(this);
}

event* event_proxy::get_event() const {
  if (event* e = _original.ptr()) return e;
  return _owned.ptr();
}

event_mouse* event_proxy::mouse_event() const {
  event* e = get_event();
  return e && e->is_of_type(event_mouse::class_id()) ? static_cast<event_mouse*>(e) : nullptr;
}

event_key* event_proxy::key_event() const {
  event* e = get_event();
  return e && e->is_of_type(event_key::class_id()) ? static_cast<event_key*>(e) : nullptr;
}

event_gesture* event_proxy::gesture_event() const {
  event* e = get_event();
  return e && e->is_of_type(event_gesture::class_id()) ? static_cast<event_gesture*>(e) : nullptr;
}

void event_proxy::detach(event* pe) {
  event* live = _original.ptr();
  if (!live) return;
  TOOL_ASSERT(live == pe && "_original == pe");
  TOOL_ASSERT(pe->proxy == this && "pe->proxy == this");
  if (live != pe || pe->proxy != this) return;
  _owned = pe->clone();
  pe->proxy = nullptr;
}

template <class F> void event_proxy::both(F&& f) {
  event* live = _original.ptr();
  if (live && live != _owned.ptr()) f(*live);
  if (_owned) f(*_owned);
}

bool event_proxy::set_value(const tool::value& v) {
  bool r = false;
  both([&](event& e) {
    e.set_result(v);
    r = &e == _owned.ptr();
  });
  return r;
}

bool event_proxy::set_cancelable(bool on) {
  both([&](event& e) { e.set_cancelable(on); });
  return bool(_owned);
}

bool event_proxy::set_bubbles(bool on) {
  both([&](event& e) { e.set_bubbles(on); });
  return bool(_owned);
}

bool event_proxy::set_detail(const tool::value& v) {
  both([&](event& e) { e.set_detail(v); });
  return bool(_owned);
}

void event_proxy::set_data(const tool::value& v) {
  both([&](event& e) { e.set_data(v); });
}

void event_proxy::set_source(element* el) {
  both([&](event& e) { e.set_source(el); });
}

void event_proxy::set_reason(int why) {
  both([&](event& e) { e.set_reason(why); });
}

void event_proxy::prevent_default() {
  both([](event& e) { e.prevent_default(); });
}

void event_proxy::stop_propagation() {
  both([](event& e) { e.set_handled(); });
}

tool::ustring event_proxy::full_name() const {
  event* e = get_event();
  return e ? e->full_event_name() : tool::ustring();
}

tool::value event_proxy::get_value() const {
  event* e = get_event();
  return e && e->event_group() == EVENT_GROUP_COMMAND ? e->get_result() : tool::value();
}

bool event_proxy::cancelable() const {
  event* e = get_event();
  return e && e->is_cancelable();
}

bool event_proxy::bubbles() const {
  event* e = get_event();
  return e && e->bubbles();
}

tool::value event_proxy::get_detail() const {
  event* e = get_event();
  return e ? e->get_detail() : tool::value();
}

tool::ustring event_proxy::command_name() const {
  event* e = get_event();
  return e ? e->get_command_name() : tool::ustring();
}

gool::geom::point_t<int> event_proxy::pos() const {
  event* e = get_event();
  return e ? e->get_position() : gool::geom::point_t<int>();
}

gool::geom::point_t<int> event_proxy::pos_view() const {
  event* e = get_event();
  return e ? e->get_view_position() : gool::geom::point_t<int>();
}

event_int event_proxy::buttons() const {
  event* e = get_event();
  return event_int(e ? int(e->get_buttons()) : 0);
}

event_int event_proxy::button() const {
  event_mouse* m = mouse_event();
  if (!m || !names_button(m->event_code())) return event_int();
  return event_int(m->get_button());
}

float event_proxy::wheel_delta() const {
  event* e = get_event();
  return e ? float(e->get_wheel_delta()) : 0.0f;
}

element* event_proxy::icon() const {
  event* e = get_event();
  return e ? e->get_icon_element() : nullptr;
}

uint32_t event_proxy::modifiers() const {
  event* e = get_event();
  return e ? e->get_flags() : 0;
}

int event_proxy::key_code() const {
  event* e = get_event();
  return e ? int(e->get_key_code()) : 0;
}

event_int event_proxy::platform_key_code() const {
  event* e = get_event();
  return e ? e->get_platform_key_code() : event_int();
}

int event_proxy::scroll_pos() const {
  event* e = get_event();
  return e ? e->get_scroll_pos() : 0;
}

bool event_proxy::scroll_flag() const {
  event* e = get_event();
  return !e || e->is_vertical();
}

int event_proxy::source_kind() const {
  event* e = get_event();
  return e ? e->get_device() : 0;
}

element* event_proxy::target() const {
  event* e = get_event();
  return e ? e->target.ptr() : nullptr;
}

element* event_proxy::current_target() const {
  event* e = get_event();
  return e ? e->current_target.ptr() : nullptr;
}

element* event_proxy::source() const {
  event* e = get_event();
  return e ? e->get_source() : nullptr;
}

element* event_proxy::related_target() const {
  event* e = get_event();
  return e ? e->get_related_target() : nullptr;
}

event_int event_proxy::reason() const {
  event* e = get_event();
  return e ? e->get_reason() : event_int();
}

tool::ustring event_proxy::event_name() const {
  event* e = get_event();
  return e ? e->event_name() : tool::ustring();
}

tool::ustring event_proxy::name_space() const {
  event* e = get_event();
  return e ? e->get_namespace() : tool::ustring();
}

bool event_proxy::is_sinking() const {
  event* e = get_event();
  return e && e->is_sinking();
}

bool event_proxy::is_at_target() const {
  event* e = get_event();
  if (!e || e->is_sinking()) return false;
  return e->current_target.ptr() == e->target.ptr();
}

}  // namespace html
