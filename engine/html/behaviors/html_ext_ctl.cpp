#include "engine/html/behaviors/html_ext_ctl.h"

#include <cstring>

#include "engine/gool/gool_cursor.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_names.h"
#include "engine/html/base/html_host_call.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "sdk/include/dravin_behaviors.h"

namespace html {

ctl* make_host_handler(const tool::string& name, dv_element_proc procedure, void* tag, uint32_t mask) {
  return new ext_ctl(name, procedure, tag, mask);
}

namespace {

dv_point point_of(gool::geom::point_t<int> p) { return dv_point{p.x, p.y}; }

// The element a handle from the host names; null for anything else.
element* element_of_handle(uint32_t h) {
  node* n = sh::shandle<node>::resolve(h);
  return n && n->is_element() ? static_cast<element*>(n) : nullptr;
}

// The value record of the C interface is the engine's own value.
tool::value& value_of(dv_value& r) { return *reinterpret_cast<tool::value*>(&r); }

}  // namespace

ext_ctl::ext_ctl(const tool::string& name, dv_element_proc procedure, void* tag, uint32_t mask)
    : ctl(mask), proc(procedure), tag(tag), _name(name) {
  next = nullptr;
}

uint32_t ext_ctl::call(element* e, uint32_t group, void* record) {
  if (!TOOL_ASSERT(proc && "pep")) return 0;
  // A procedure that throws has handled nothing (html::host_call).
  return host_call<uint32_t>("a host's element procedure", 0, [&] { return proc(tag, handle_of(e), group, record); });
}

bool ext_ctl::attach(view& v, element* e) {
  if (!TOOL_ASSERT(proc && "pep")) return false;
  uint32_t groups = 0xFFFFFFFFu;
  if (call(e, 0xFFFFFFFFu, &groups)) subscriptions = groups;
  uint32_t command = 1;
  call(e, DV_HANDLE_INITIALIZATION, &command);
  return true;
}

void ext_ctl::detach(view& v, element* e) {
  uint32_t command = 0;
  if (proc) call(e, DV_HANDLE_INITIALIZATION, &command);
}

bool ext_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  dv_mouse_params r{};
  r.code = evt.cmd();
  r.target = handle_of(evt.target);
  r.pos = point_of(evt.pos);
  r.pos_view = point_of(evt.pos_view);
  r.button_state = evt.button_state;
  r.alt_state = evt.key_state;
  r.cursor_type = -1;
  r.is_on_icon = evt.icon_element && evt.icon_element == e ? 1 : 0;
  r.dragging = handle_of(evt.dragging);
  r.dragging_mode = evt.drag_mode;
  if (!call(e, DV_HANDLE_MOUSE, &r)) return false;
  if (r.cursor_type != -1) evt.cursor = gool::cursor::stock(r.cursor_type);
  evt.dragging = element_of_handle(r.dragging);
  evt.drag_mode = r.dragging_mode;
  return true;
}

bool ext_ctl::on_key(view& v, element* e, event_key& evt) {
  dv_key_params r{evt.cmd(), handle_of(evt.target), evt.key_code, evt.key_state};
  const bool handled = call(e, DV_HANDLE_KEY, &r) != 0;
  // Written back whatever the answer: a handler may only translate a key.
  evt.key_code = r.key_code;
  evt.key_state = r.alt_state;
  return handled;
}

bool ext_ctl::on_focus(view& v, element* e, event_focus& evt) {
  dv_focus_params r{evt.cmd(), handle_of(evt.target), evt.cause};
  return call(e, DV_HANDLE_FOCUS, &r) != 0;
}

bool ext_ctl::on_scroll(view& v, element* e, event_scroll& evt) {
  if (!is_subscribed(DV_HANDLE_SCROLL)) return false;
  dv_scroll_params r{
      evt.cmd(),           handle_of(evt.target), evt.pos, uint32_t(evt.vertical ? 1 : 0), uint32_t(evt.source),
      uint32_t(evt.reason)};
  return call(e, DV_HANDLE_SCROLL, &r) != 0;
}

bool ext_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  dv_behavior_event_params r{};
  r.code = evt.cmd();
  r.target = handle_of(evt.target);
  r.source = handle_of(evt.source);
  r.reason = uintptr_t(intptr_t(evt.reason));
  value_of(r.data) = evt.data;
  const tool::ustring name = evt.name;
  r.name = name.c_str();
  const bool handled = call(e, DV_HANDLE_BEHAVIOR_EVENT, &r) != 0;
  evt.source = element_of_handle(r.source);
  evt.data = value_of(r.data);
  value_of(r.data).clear();
  return handled;
}

bool ext_ctl::on_exchange(view& v, element* e, event_exchange& evt) {
  if (!is_subscribed(DV_HANDLE_EXCHANGE)) return false;
  dv_exchange_params r{};
  r.code = evt.cmd();
  r.target = handle_of(evt.target);
  r.source = handle_of(evt.source);
  r.pos = point_of(evt.pos);
  r.pos_view = point_of(evt.pos_view);
  r.mode = evt.drag_mode;
  value_of(r.data) = evt.get_detail();
  const bool handled = call(e, DV_HANDLE_EXCHANGE, &r) != 0;
  if (handled) evt.drag_mode = r.mode;
  value_of(r.data).clear();
  return handled;
}

bool ext_ctl::on_gesture(view& v, element* e, event_gesture& evt) {
  if (!is_subscribed(DV_HANDLE_GESTURE)) return false;
  dv_gesture_params r{evt.cmd(), handle_of(evt.target), point_of(evt.pos), point_of(evt.pos_view)};
  return call(e, DV_HANDLE_GESTURE, &r) != 0;
}

bool ext_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  if (timer_kind != API_TIMER) return false;
  uint32_t id = timer_id;
  return call(e, DV_HANDLE_TIMER, &id) != 0;
}

bool ext_ctl::on_method_call(view& v, element* e, method_params& params) {
  return call(e, DV_HANDLE_METHOD_CALL, params.host_block ? params.host_block : static_cast<void*>(&params)) != 0;
}

bool ext_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                          tool::value& result) {
  dv_scripting_call_params r{};
  r.name = name;
  r.argv = reinterpret_cast<const dv_value*>(argv);
  r.argc = uint32_t(argc < 0 ? 0 : argc);
  const bool handled = call(e, DV_HANDLE_SCRIPTING_CALL, &r) != 0;
  result = value_of(r.result);
  value_of(r.result).clear();
  return handled;
}

bool ext_ctl::on_data_arrived(view& v, element* e, request* rq) {
  if (!rq) return false;
  const tool::ustring url(rq->url);
  dv_data_arrived_params r{};
  r.initiator = handle_of(rq->source_element);
  r.data = rq->data.size() ? rq->data.head() : nullptr;
  r.data_size = uint32_t(rq->data.size());
  r.data_type = uint32_t(rq->data_type);
  r.status = uint32_t(rq->status);
  r.url = url.c_str();
  return call(e, DV_HANDLE_DATA_ARRIVED, &r) != 0;
}

bool ext_ctl::forward_call(view& v, element* e, void* params) {
  if (!is_subscribed(DV_HANDLE_FORWARDED_CALL)) return false;
  return call(e, DV_HANDLE_FORWARDED_CALL, params) != 0;
}

bool ext_ctl::draw_layer(element* e, uint32_t layer, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!is_subscribed(DV_HANDLE_DRAW) || !e) return false;
  const gool::geom::size_t<int> box = e->dim();
  dv_draw_params r{};
  r.layer = layer;
  r.graphics = gx ? gx->handle() : 0;
  r.area = dv_rect{at.x, at.y, at.x + box.x, at.y + box.y};
  return call(e, DV_HANDLE_DRAW, &r) != 0;
}

bool ext_ctl::draw_background(view*, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  return draw_layer(e, DV_DRAW_BACKGROUND, gx, at);
}
bool ext_ctl::draw_content(view*, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  return draw_layer(e, DV_DRAW_CONTENT, gx, at);
}
bool ext_ctl::draw_foreground(view*, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  return draw_layer(e, DV_DRAW_FOREGROUND, gx, at);
}
bool ext_ctl::draw_outline(view*, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  return draw_layer(e, DV_DRAW_OUTLINE, gx, at);
}

void ext_ctl::on_size(view& v, element* e) { call(e, DV_HANDLE_SIZE, nullptr); }

void ext_ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  if (!is_subscribed(DV_HANDLE_ATTRIBUTE_CHANGE) || !e) return;
  const tool::string n = gool::symbol_name(name);
  const symbol_v sym(name.id());
  const bool present = e->attributes.exists(sym);
  const tool::ustring value = present ? e->attributes.get(sym) : tool::ustring();
  dv_attribute_change_params r{handle_of(e), n.c_str(), present ? value.c_str() : nullptr};
  call(e, DV_HANDLE_ATTRIBUTE_CHANGE, &r);
}

bool ext_ctl::is_empty(element* e, bool& empty) {
  if (!is_subscribed(DV_HANDLE_METHOD_CALL)) return false;
  dv_is_empty_params r{DV_METHOD_IS_EMPTY, 0};
  if (!call(e, DV_HANDLE_METHOD_CALL, &r)) return false;
  empty = r.is_empty != 0;
  return true;
}

bool ext_ctl::get_value(view& v, element* e, tool::value& out) {
  if (!is_subscribed(DV_HANDLE_METHOD_CALL)) return false;
  dv_value_params r{};
  r.method = DV_METHOD_GET_VALUE;
  if (!call(e, DV_HANDLE_METHOD_CALL, &r)) {
    value_of(r.val).clear();
    return false;
  }
  out = value_of(r.val);
  value_of(r.val).clear();
  return true;
}

bool ext_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (!is_subscribed(DV_HANDLE_METHOD_CALL)) return false;
  dv_value_params r{};
  r.method = DV_METHOD_SET_VALUE;
  value_of(r.val) = val;
  const bool handled = call(e, DV_HANDLE_METHOD_CALL, &r) != 0;
  value_of(r.val).clear();
  return handled;
}

const dravin::om::passport* ext_ctl::asset_get_passport() {
  if (!TOOL_ASSERT(proc && "pep")) return nullptr;
  dv_som_params r{DV_SOM_GET_PASSPORT, nullptr};
  if (!proc(tag, 0, DV_HANDLE_SOM, &r)) return nullptr;
  return static_cast<const dravin::om::passport*>(r.result);
}

vom_asset_t* ext_ctl::host_asset() {
  if (!TOOL_ASSERT(proc && "pep")) return nullptr;
  dv_som_params r{DV_SOM_GET_ASSET, nullptr};
  if (!proc(tag, 0, DV_HANDLE_SOM, &r)) return nullptr;
  return static_cast<vom_asset_t*>(r.result);
}

}  // namespace html
