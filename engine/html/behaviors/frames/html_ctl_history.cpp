#include "engine/html/behaviors/frames/html_ctl_history.h"

#include <mutex>
#include <stdexcept>

#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {}  // namespace

history_ctl::~history_ctl() {
  entries.clear();
  owner_element = nullptr;
}

tool::string history_ctl::get_behavior_name() const { return history_behavior_name(); }

void history_ctl::visit_nodes(element_visitor& visitor) {
  for (int i = entries.size() - 1; i >= 0; --i)
    if (document* d = entries[i].document.ptr(); d && !d->parent_element()) visitor.visit(d);
}

bool history_ctl::attach(view& v, element* e) {
  owner_element = e;
  return ctl::attach(v, e);
}

void history_ctl::detach(view& v, element* e) {
  for (int i = entries.size() - 1; i >= 0; --i) {
    history_entry& h = entries[i];
    if (document* d = h.document.ptr(); d && !d->parent_element()) {
      d->release_view_context(&v);
      d->request = nullptr;
    }
    h.document = nullptr;
    if (element* f = h.frame.ptr(); f && !f->parent_element()) f->release_view_context(&v);
    h.frame = nullptr;
    h.focus = nullptr;
  }
  entries.clear();
  position = 0;
}

bool history_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  switch (evt.code_word) {
    case EVENT_FRAME_LEAVING: push(v, e, evt); return true;
    case EVENT_FRAME_NOT_SCROLLED:
      if (!entries.size()) return false;
      entries.pop();
      position = entries.size();
      notify(v, e);
      return true;
    case EVENT_HISTORY_BACK: return back(v, e);
    case EVENT_HISTORY_FORWARD: return forward(v, e);
    default: return false;
  }
}

void history_ctl::push(view& v, element* h, event_behavior& evt) {
  entries.size(position);
  history_entry entry;
  entry.frame = evt.source.ptr();
  element* shown = evt.target.ptr();
  entry.document = shown ? (shown->is_document() ? static_cast<document*>(shown) : shown->get_document()) : nullptr;
  if (entry.frame) entry.size = entry.frame->dim();
  if (entry.document) entry.scroll = entry.document->scroll_pos();
  element* focus = v.get_focus_element();
  if (focus && focus->is_inside(h, false)) entry.focus = focus;
  entries.push(entry);
  position = entries.size();
  notify(v, h);
}

bool history_ctl::step(view& v, element* h, int index, bool announce) {
  const history_entry e = entries[index];
  if (!e.frame) return false;
  frame_history_params p;
  p.document = e.document;
  p.focus = e.focus;
  p.scroll_pos = e.scroll;
  p.frame_size = e.size;
  const tool::handle<element> frame = e.frame;
  if (!frame->dispatch_to_behaviors(&v, p)) return false;
  history_entry& left = entries[index];
  left.frame = frame;
  left.document = p.document;
  left.scroll = p.scroll_pos;
  left.size = p.frame_size;
  left.focus = p.focus;
  if (announce) notify(v, h);
  return true;
}

bool history_ctl::back(view& v, element* h) {
  if (position == 0 || !step(v, h, position - 1, true)) return false;
  --position;
  return true;
}

bool history_ctl::forward(view& v, element* h) {
  if (position >= entries.size() || !step(v, h, position, true)) return false;
  ++position;
  return true;
}

bool history_ctl::go(view& v, element* h, int n) {
  // Single steps, as back and forward take them, so that every entry keeps
  // the state its reverse step looks for; announced once.
  bool moved = false;
  for (; n < 0 && position > 0 && step(v, h, position - 1, false); ++n) {
    --position;
    moved = true;
  }
  for (; n > 0 && position < entries.size() && step(v, h, position, false); --n) {
    ++position;
    moved = true;
  }
  if (moved) notify(v, h);
  return moved;
}

void history_ctl::notify(view& v, element* h) {
  event_behavior evt(h, h, EVENT_HISTORY_STATE_CHANGE, 0);
  v.post_event(evt, false);
}

bool history_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.code_word != KEY_DOWN ||
      (evt.key_state != KEY_STATE_ALT && evt.key_state != (KEY_STATE_ALT | KEY_STATE_EXTENDED)))
    return false;
  uint32_t code = 0;
  if (evt.key_code == KEY_ARROW_RIGHT)
    code = EVENT_HISTORY_FORWARD;
  else if (evt.key_code == KEY_ARROW_LEFT)
    code = EVENT_HISTORY_BACK;
  else
    return false;
  event_behavior move(e, e, code, 0);
  v.post_event(move, false);
  return true;
}

// --- the passport -----------------------------------------------------------------------------------

namespace {

tool::value& value_of(dv_value* r) { return *reinterpret_cast<tool::value*>(r); }

history_ctl* history_of_asset(vom_asset_t* a) {
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<history_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

// Runs a member of the asset's history with its element and view; false
// (0 for the properties) without them.
template <class F> int32_t run_member(vom_asset_t* a, dv_value* result, tool::value none, F&& member) {
  tool::value& out = value_of(result);
  history_ctl* h = history_of_asset(a);
  if (!h) return 0;
  const tool::handle<ctl> hold(h);
  element* e = h->owner();
  view* v = e ? e->get_view() : nullptr;
  if (!v) {
    out = none;
    return 1;
  }
  try {
    out = member(*h, *v, e);
  } catch (const std::runtime_error& err) {
    out = tool::value(tool::ustring(tool::string(err.what())));
  }
  return 1;
}

int32_t pp_back(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, tool::value(false),
                    [](history_ctl& h, view& v, element* e) { return tool::value(h.back(v, e)); });
}

int32_t pp_forward(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, tool::value(false),
                    [](history_ctl& h, view& v, element* e) { return tool::value(h.forward(v, e)); });
}

int32_t pp_go(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value n = argc > 0 && argv ? reinterpret_cast<const tool::value*>(argv)[0] : tool::value();
  const int steps = n.is_int() ? n.get_int(0) : 0;
  return run_member(a, result, tool::value(false),
                    [steps](history_ctl& h, view& v, element* e) { return tool::value(h.go(v, e, steps)); });
}

int32_t pp_length(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, tool::value(0), [](history_ctl& h, view&, element*) { return tool::value(h.length()); });
}

int32_t pp_forward_length(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, tool::value(0),
                    [](history_ctl& h, view&, element*) { return tool::value(h.forward_length()); });
}

vom_property_def_t getter(const char* name, int32_t (*get)(vom_asset_t*, dv_value*)) {
  vom_property_def_t p{};
  p.kind = VOM_PROP_ACCESSOR;
  p.name = dravin::om::atom_of(name);
  p.u.accessor.getter = get;
  p.u.accessor.setter = nullptr;
  return p;
}

}  // namespace

const dravin::om::passport* history_ctl::asset_get_passport() {
  static vom_method_def_t methods[3];
  static vom_property_def_t properties[2];
  static dravin::om::passport p{};
  static std::once_flag once;
  std::call_once(once, [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("back"), 0, &pp_back};
    methods[1] = {nullptr, atom_of("forward"), 0, &pp_forward};
    methods[2] = {nullptr, atom_of("go"), 1, &pp_go};
    properties[0] = getter("length", &pp_length);
    properties[1] = getter("forwardLength", &pp_forward_length);
    p.name = atom_of("history");
    p.methods = methods;
    p.n_methods = 3;
    p.properties = properties;
    p.n_properties = 2;
  });
  return &p;
}

}  // namespace html::behavior
