// The event entries: element timers, native handlers on elements and
// windows, sending, posting and firing behavior events, behavior method
// calls and injected mouse and key input. All work runs on the view's
// thread through the calling frame; a handler is an html::ext_ctl.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/api/api_value_record.h"
#include "engine/html/behaviors/html_ext_ctl.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_timers.h"
#include "sdk/include/dravin_behaviors.h"

namespace dravin::api {

namespace {

// The first host handler of the chain with that procedure and tag.
html::ext_ctl* find_handler(html::ctl* chain, dv_element_proc proc, void* tag) {
  for (html::ctl* b = chain; b; b = b->next) {
    if (!b->is_secondary()) continue;
    html::ext_ctl* x = static_cast<html::ext_ctl*>(b);
    if (x->proc == proc && x->tag == tag) return x;
  }
  return nullptr;
}

// The record of a behavior event as the host describes it.
struct fired_event {
  tool::handle<html::element> target;
  tool::handle<html::element> source;
  uint32_t code = 0;
  int reason = 0;
  tool::value data;
  tool::ustring name;
};

html::event_behavior make_event(const fired_event& f) {
  html::event_behavior evt(f.source, f.target, f.code, f.reason);
  evt.data = f.data;
  evt.name = f.name;
  return evt;
}

}  // namespace

int32_t api_set_timer(DV_HELEMENT h, uint32_t ms, uint32_t id) {
  return run_element_work(h, DV_OK, [ms, id](html::view* v, html::element* e) {
    if (!ms) {
      v->kill_element_timer(e, id, 0, html::API_TIMER);
      return int32_t(DV_OK);
    }
    // the view's element timers are few: past their limit nothing is armed
    return int32_t(v->set_element_timer(e, ms, id, 0, html::API_TIMER) ? DV_OK : DV_FAILED);
  });
}

int32_t api_attach_event_handler(DV_HELEMENT h, dv_element_proc proc, void* tag) {
  // A handler without a procedure would answer nothing it is sent.
  if (!proc) return element_of(h) ? DV_BAD_PARAMETER : DV_BAD_HANDLE;
  return run_element_work(h, DV_OK, [proc, tag](html::view* v, html::element* e) {
    const tool::handle<html::ctl> b(new html::ext_ctl(proc, tag, 0xFFFF));
    e->append_behavior(v, b);
    return int32_t(DV_OK);
  });
}

int32_t api_detach_event_handler(DV_HELEMENT h, dv_element_proc proc, void* tag) {
  if (!proc) return element_of(h) ? DV_BAD_PARAMETER : DV_BAD_HANDLE;
  return run_element_work(h, DV_OK, [proc, tag](html::view* v, html::element* e) {
    const tool::handle<html::ctl> b(find_handler(e->behaviors, proc, tag));
    if (!b) return int32_t(DV_FAILED);  // never attached: nothing found
    e->detach_behavior(v, b);
    return int32_t(DV_OK);
  });
}

int32_t api_window_attach_event_handler(DV_HWINDOW w, dv_element_proc proc, void* tag, uint32_t mask) {
  if (!view_of_window(w)) return DV_BAD_WINDOW;
  if (!proc || !mask) return DV_BAD_PARAMETER;
  return run_window_work(w, DV_OK, [proc, tag, mask](html::view* v) {
    v->attach_window_behavior(new html::ext_ctl(proc, tag, mask));
    return int32_t(DV_OK);
  });
}

int32_t api_window_detach_event_handler(DV_HWINDOW w, dv_element_proc proc, void* tag) {
  if (!view_of_window(w)) return DV_BAD_WINDOW;
  if (!proc) return DV_BAD_PARAMETER;
  return run_window_work(w, DV_OK, [proc, tag](html::view* v) {
    const tool::handle<html::ctl> b(find_handler(v->window_behaviors, proc, tag));
    if (!b) return int32_t(DV_FAILED);
    v->detach_window_behavior(b);
    return int32_t(DV_OK);
  });
}

int32_t api_send_event(DV_HELEMENT h, uint32_t code, DV_HELEMENT source, uintptr_t reason, int32_t* handled) {
  return run_element_work(h, DV_OK, [code, source, reason, handled](html::view* v, html::element* e) {
    html::event_behavior evt(e, element_of(source), code, int(intptr_t(reason)));
    const bool done = v->send_event(evt);
    if (handled) *handled = done ? 1 : 0;
    return int32_t(DV_OK);
  });
}

int32_t api_post_event(DV_HELEMENT h, uint32_t code, DV_HELEMENT source, uintptr_t reason) {
  return run_element_work(h, DV_OK, [code, source, reason](html::view* v, html::element* e) {
    html::event_behavior evt(e, element_of(source), code, int(intptr_t(reason)));
    v->post_event(evt, false);
    return int32_t(DV_OK);
  });
}

int32_t api_call_behavior_method(DV_HELEMENT h, void* params) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!params) return DV_BAD_PARAMETER;
  if (!f.v) return DV_NO_VIEW;
  // Only the method code is read here; the block goes to native handlers
  // as the host gave it.
  const uint32_t method = *static_cast<const uint32_t*>(params);
  return run_on_view<int32_t>(
      f.v, DV_NOT_HANDLED,
      [v = f.v, e = f.e, method, params]() {
        html::method_params mp;
        mp.method = method;
        mp.host_block = params;
        return int32_t(v->call_element_method(e, mp) ? DV_OK : DV_NOT_HANDLED);
      },
      DV_FAILED);
}

int32_t api_traverse_ui_event(uint32_t kind, void* record, int32_t* handled) {
  if (!record || !handled) return DV_BAD_PARAMETER;
  if (kind != DV_UI_EVENT_MOUSE && kind != DV_UI_EVENT_KEY) return DV_BAD_PARAMETER;
  if (kind == DV_UI_EVENT_MOUSE) {
    const dv_mouse_params r = *static_cast<const dv_mouse_params*>(record);
    return run_element_work(r.target, DV_OK, [r, handled](html::view* v, html::element* e) {
      html::event_mouse evt(e, r.code, html::pointi(r.pos.x, r.pos.y), r.button_state, r.alt_state, 4);
      evt.pos_view = html::pointi(r.pos_view.x, r.pos_view.y);
      const bool done = v->dispatch_mouse_event(e, evt);
      *handled = done ? 1 : 0;
      return int32_t(DV_OK);
    });
  }
  const dv_key_params r = *static_cast<const dv_key_params*>(record);
  return run_element_work(r.target, DV_OK, [r, handled](html::view* v, html::element* e) {
    html::event_key evt(e, r.code, r.key_code, r.alt_state);
    const bool done = html::event_dispatcher<html::event_key>(v).run(e, evt, false);
    *handled = done ? 1 : 0;
    return int32_t(DV_OK);
  });
}

int32_t api_fire_event(const void* event_record, int32_t post, int32_t* handled) {
  if (!event_record) return DV_BAD_PARAMETER;
  const dv_behavior_event_params* r = static_cast<const dv_behavior_event_params*>(event_record);
  if (!is_known(&r->data)) return DV_BAD_PARAMETER;
  fired_event f;
  f.target = element_of(r->target);
  // Only target 0 means every window: a stale target is no broadcast.
  if (r->target && !f.target) return DV_BAD_HANDLE;
  f.source = element_of(r->source);
  f.code = r->code;
  f.reason = int(intptr_t(r->reason));
  f.data = as_value(&r->data);
  f.name = tool::ustring(wide_slice(r->name));
  bool done = false;
  if (f.target) {
    const tool::handle<html::view> v = f.target->get_view();
    if (!v) return DV_NO_VIEW;
    if (post) {
      v->post_event(make_event(f), false);
    } else {
      // A window that did not take the event in time sent nothing.
      const int32_t sent = run_on_view<int32_t>(
          v, 0,
          [v, f]() {
            html::event_behavior evt = make_event(f);
            return int32_t(v->send_event(evt) ? 1 : 0);
          },
          -1);
      if (sent < 0) return DV_FAILED;
      done = sent != 0;
    }
  } else {
    // No target: every window with a native window gets it.
    for (const tool::handle<html::view>& v : html::view::live_views()) {
      if (post) {
        v->post_event(make_event(f), true);
        continue;
      }
      const bool one = run_on_view<int32_t>(v, 0, [v, f]() {
                         html::event_behavior evt = make_event(f);
                         return int32_t(v->send_event(evt) ? 1 : 0);
                       }) != 0;
      done = done || one;
    }
  }
  if (handled) *handled = done ? 1 : 0;
  return DV_OK;
}

}  // namespace dravin::api
