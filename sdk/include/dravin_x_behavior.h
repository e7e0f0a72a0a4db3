// The class form of native event procedures (dravin_behaviors.h).
//
// event_handler_raw: the engine calls event_procedure(tag, element, group,
// record) with the handler object as tag; the procedure picks the virtual
// operation by the group, unpacks the record and answers the operation's
// result (non-zero: handled). The defaults handle nothing and subscribe to
// every group.
//
// event_handler: the same with an object-model asset beside it. It owns
// itself: it starts with one reference for its first attachment, takes one
// for each further element it is attached to and drops one at each detach
// from the engine (group 0, command 0), and answers the engine's object-model
// requests with its passport (command 0) and its flat asset (command 1).
#pragma once

#include "dravin_behaviors.h"
#include "dravin_x_api.h"
#include "dravin_x_om.h"

namespace dravin {

class event_handler_raw {
 public:
  event_handler_raw() = default;
  virtual ~event_handler_raw() = default;

  virtual void element_detached(DV_HELEMENT) {}
  virtual void element_attached(DV_HELEMENT) {}
  virtual bool get_subscription(DV_HELEMENT, uint32_t& groups) {
    groups = DV_HANDLE_ALL;
    return true;
  }
  virtual bool dispatch_mouse(DV_HELEMENT he, dv_mouse_params& p) {
    return on_mouse(he, p.target, p.code, p.pos.x, p.pos.y, p.button_state, p.alt_state);
  }
  virtual bool dispatch_key(DV_HELEMENT he, dv_key_params& p) {
    return on_key(he, p.target, p.code, p.key_code, p.alt_state);
  }
  virtual bool dispatch_focus(DV_HELEMENT he, dv_focus_params& p) { return on_focus(he, p.target, p.code); }
  virtual bool dispatch_timer(DV_HELEMENT he, uint32_t& id) {
    return id == 0 ? on_timer(he) : on_timer_with_id(he, id);
  }
  virtual void dispatch_size(DV_HELEMENT he) { on_size(he); }
  virtual bool dispatch_scroll(DV_HELEMENT he, dv_scroll_params& p) {
    return on_scroll(he, p.target, p.code, p.pos, p.vertical != 0);
  }
  virtual bool dispatch_gesture(DV_HELEMENT, dv_gesture_params&) { return false; }
  virtual bool dispatch_exchange(DV_HELEMENT, dv_exchange_params&) { return false; }
  virtual bool dispatch_draw(DV_HELEMENT he, dv_draw_params& p) { return on_draw(he, p.layer, p.graphics, p.area); }
  virtual bool dispatch_method_call(DV_HELEMENT he, void* record) {
    return on_method_call(he, record ? *static_cast<uint32_t*>(record) : 0, record);
  }
  virtual bool dispatch_asset_request(DV_HELEMENT, dv_som_params&) { return false; }
  virtual bool dispatch_behavior_event(DV_HELEMENT he, dv_behavior_event_params& p) {
    return on_behavior_event(he, p.target, p.code, p.reason);
  }
  virtual bool dispatch_data_arrived(DV_HELEMENT he, dv_data_arrived_params& p) {
    return on_data_arrived(he, p.initiator, p.data, p.data_size, p.data_type);
  }
  virtual bool dispatch_script_call(DV_HELEMENT he, dv_scripting_call_params& p) {
    return on_script_call(he, p.name, p.argc, p.argv, p.result);
  }
  virtual void dispatch_attribute_change(DV_HELEMENT he, dv_attribute_change_params& p) {
    on_attribute_change(he, p.name, p.value);
  }
  virtual void dispatch_style_change(DV_HELEMENT, void*) {}

  virtual bool on_mouse(DV_HELEMENT, DV_HELEMENT, uint32_t, int32_t, int32_t, uint32_t, uint32_t) { return false; }
  virtual bool on_key(DV_HELEMENT, DV_HELEMENT, uint32_t, uint32_t, uint32_t) { return false; }
  virtual bool on_focus(DV_HELEMENT, DV_HELEMENT, uint32_t) { return false; }
  virtual bool on_timer_with_id(DV_HELEMENT, uint32_t) { return false; }
  virtual bool on_timer(DV_HELEMENT) { return false; }
  virtual bool on_draw(DV_HELEMENT, uint32_t, uint32_t, const dv_rect&) { return false; }
  virtual void on_size(DV_HELEMENT) {}
  virtual bool on_method_call(DV_HELEMENT, uint32_t, void*) { return false; }
  virtual bool on_script_call(DV_HELEMENT, const char*, uint32_t, const dv_value*, dv_value&) { return false; }
  virtual bool on_behavior_event(DV_HELEMENT, DV_HELEMENT, uint32_t, uintptr_t) { return false; }
  virtual bool on_data_arrived(DV_HELEMENT, DV_HELEMENT, const uint8_t*, uint32_t, uint32_t) { return false; }
  virtual bool on_scroll(DV_HELEMENT, DV_HELEMENT, uint32_t, int32_t, bool) { return false; }
  virtual void on_attribute_change(DV_HELEMENT, const char*, const dv_wchar*) {}

  static uint32_t event_procedure(void* tag, DV_HELEMENT he, uint32_t group, void* record) {
    event_handler_raw* h = static_cast<event_handler_raw*>(tag);
    if (!h) return 0;
    switch (group) {
      case DV_HANDLE_INITIALIZATION: {
        const uint32_t command = record ? *static_cast<uint32_t*>(record) : 2;
        if (command == 0)
          h->element_detached(he);
        else if (command == 1)
          h->element_attached(he);
        return 1;
      }
      case DV_HANDLE_MOUSE: return h->dispatch_mouse(he, *static_cast<dv_mouse_params*>(record));
      case DV_HANDLE_KEY: return h->dispatch_key(he, *static_cast<dv_key_params*>(record));
      case DV_HANDLE_FOCUS: return h->dispatch_focus(he, *static_cast<dv_focus_params*>(record));
      case DV_HANDLE_SCROLL: return h->dispatch_scroll(he, *static_cast<dv_scroll_params*>(record));
      case DV_HANDLE_TIMER: return h->dispatch_timer(he, *static_cast<uint32_t*>(record));
      case DV_HANDLE_SIZE: h->dispatch_size(he); return 0;
      case DV_HANDLE_DRAW: return h->dispatch_draw(he, *static_cast<dv_draw_params*>(record));
      case DV_HANDLE_DATA_ARRIVED: return h->dispatch_data_arrived(he, *static_cast<dv_data_arrived_params*>(record));
      case DV_HANDLE_BEHAVIOR_EVENT:
        return h->dispatch_behavior_event(he, *static_cast<dv_behavior_event_params*>(record));
      case DV_HANDLE_METHOD_CALL: return h->dispatch_method_call(he, record);
      case DV_HANDLE_SCRIPTING_CALL:
        return h->dispatch_script_call(he, *static_cast<dv_scripting_call_params*>(record));
      case DV_HANDLE_FORWARDED_CALL: h->dispatch_style_change(he, record); return 0;
      case DV_HANDLE_EXCHANGE: return h->dispatch_exchange(he, *static_cast<dv_exchange_params*>(record));
      case DV_HANDLE_GESTURE: return h->dispatch_gesture(he, *static_cast<dv_gesture_params*>(record));
      case DV_HANDLE_ATTRIBUTE_CHANGE:
        h->dispatch_attribute_change(he, *static_cast<dv_attribute_change_params*>(record));
        return 0;
      case DV_HANDLE_SOM: return h->dispatch_asset_request(he, *static_cast<dv_som_params*>(record));
      case uint32_t(DV_SUBSCRIPTIONS_REQUEST): return h->get_subscription(he, *static_cast<uint32_t*>(record));
      default: return 0;  // a group the engine does not send
    }
  }
};

// A handler that lives while it is attached: made with the reference of
// its first attachment, it takes one more for each further element it is
// attached to and lets one go at each detachment, so that detaching it
// from one element leaves it whole for the others.
class event_handler : public event_handler_raw, public om::asset<event_handler> {
 public:
  event_handler() { asset_add_ref(); }
  void element_attached(DV_HELEMENT) override {
    if (attachments++ > 0) asset_add_ref();
  }
  void element_detached(DV_HELEMENT) override {
    if (attachments > 0) --attachments;
    asset_release();
  }

 private:
  uint32_t attachments = 0;

 public:
  bool dispatch_asset_request(DV_HELEMENT, dv_som_params& p) override {
    if (p.command == DV_SOM_GET_PASSPORT) {
      p.result = const_cast<om::passport*>(asset_get_passport());
      return true;
    }
    if (p.command == DV_SOM_GET_ASSET) {
      p.result = static_cast<vom_asset_t*>(this);
      return true;
    }
    return false;
  }
};

// Attaches the handler to the window for every group; the entry's code
// (DV_BAD_WINDOW for a handle that names no window).
inline int32_t attach_window_event_handler(DV_HWINDOW w, event_handler_raw* h) {
  return window_attach_event_handler(w, &event_handler_raw::event_procedure, h, DV_HANDLE_ALL);
}

}  // namespace dravin
