// Test support: behaviors that write every event they receive into one
// shared log, so a test can read the order of delivery ("view+", "w1+",
// "a+", "b-", ...: the receiver's name and "+" while the event sinks, "-"
// while it bubbles).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace dravin_test {

using event_log = std::vector<std::string>;

inline std::string phase_entry(const std::string& who, const html::event& evt) {
  return who + (evt.is_sinking() ? "+" : "-");
}

// A behavior that logs and answers `answer`; `on_event` (when set) runs
// after the entry is written.
class recording_behavior : public html::ctl {
 public:
  recording_behavior(std::string name, event_log* log, uint32_t mask, bool answer = false)
      : html::ctl(mask), name(std::move(name)), log(log), answer(answer) {}
  tool::string get_behavior_name() const override { return tool::string(name.c_str()); }
  bool on_behavior_event(html::view&, html::element*, html::event_behavior& evt) override { return note(evt); }
  bool on_command(html::view&, html::element*, html::event_command& evt) override { return note(evt); }
  bool on_key(html::view&, html::element*, html::event_key& evt) override { return note(evt); }
  bool on_exchange(html::view&, html::element*, html::event_exchange& evt) override { return note(evt); }
  bool on_mouse(html::view&, html::element*, html::event_mouse& evt) override {
    log->push_back(name);
    if (on_event) on_event(evt);
    return answer;
  }
  bool attach(html::view&, html::element*) override {
    log->push_back(name + ":attach");
    return true;
  }
  void detach(html::view&, html::element*) override { log->push_back(name + ":detach"); }
  bool on_method_call(html::view&, html::element*, html::method_params&) override {
    log->push_back(name + ":call");
    return answer;
  }

  std::string name;
  event_log* log;
  bool answer;
  std::function<void(html::event&)> on_event;

 private:
  bool note(html::event& evt) {
    log->push_back(phase_entry(name, evt));
    if (on_event) on_event(evt);
    return answer;
  }
};

// Gives an element a recording behavior; answers it.
inline recording_behavior* record_on(html::element* e, const std::string& name, event_log* log, uint32_t mask,
                                     bool answer = false) {
  tool::handle<recording_behavior> b(new recording_behavior(name, log, mask, answer));
  b->next = e->behaviors;
  e->behaviors = b.ptr();
  return b;
}

}  // namespace dravin_test
