// html::event_target: an element as the target of script event handlers.
// It keeps the element's list of handlers (null while it has none) and is
// told when a script subscribes to an event kind on the element.
#pragma once

#include <cstdint>

#include "engine/html/base/html_script.h"
#include "engine/html/events/html_subscription.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class context;
class event;

// The script handlers attached to one event target.
class event_handler_list : public tool::resource {
 public:
  event_handler_list() = default;
  ~event_handler_list() override = default;
  // The script subscriptions in the order they were added.
  tool::array<tool::handle<subscription>> subscriptions;
};

class event_target {
 public:
  event_target() = default;
  explicit event_target(tool::reclass_t) : handlers(tool::reclass) {}
  virtual ~event_target() = default;

  virtual bool get_expando(script_context* ctx, script_value& out) = 0;
  // A handler was just added for an event name; a platform window starts
  // watching the system notifications some names stand for.
  virtual void note_subscribed_name(tool::ustring name) {}
  // A script subscribed to events of (group, code) on the target.
  virtual void note_subscription(int32_t group, int32_t code) {}

  // Offers an event that reached the target to its script handlers - the
  // listeners, the "on" property of its script object and the handler
  // methods of its script class - in the script context `c`; answers
  // whether a script handled it. The script host installs the delivery
  // (`script_delivery`); without it nothing is delivered.
  bool dispatch_to_scripts(context& c, event& e) { return script_delivery && script_delivery(this, c, e); }
  using script_delivery_fn = bool (*)(event_target* t, context& c, event& e);
  static inline script_delivery_fn script_delivery = nullptr;

  tool::handle<event_handler_list> handlers;
};

}  // namespace html
