// Test support: an engine window (mswin::window) that records what the
// window procedure hands to the view - mouse and key calls with their
// words, and the window-level events ("size", "activate", ...) with their
// reason - and an application whose windows are recording windows. The
// calls still reach the view afterwards.
//
// A recording window has no drawing back end: its paint fills the client
// area with the root element's background and draws none of the page (no
// box, text or positioned cell reaches the screen). Tests of what a page
// draws in a real window use the windows of the Direct2D application, as
// the host makes them (tests/d2d).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_timers.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/win/win_window.h"
#include "tests/support/hit_table.h"

namespace dravin_test {

class recording_window : public mswin::window {
 public:
  struct mouse_call {
    uint32_t cmd, buttons, keys;
    html::pointi pos;
  };
  struct key_call {
    uint32_t cmd, key, keys;
    int raw;  // -1 when none was given
  };
  explicit recording_window(const mswin::window_params& p) : mswin::window(p) {}

  bool on_mouse(uint32_t cmd, uint32_t buttons, uint32_t keys, html::pointi pos, uint32_t device) override {
    mice.push_back({cmd, buttons, keys, pos});
    return mswin::window::on_mouse(cmd, buttons, keys, pos, device) || mouse_answer;
  }
  bool on_key(uint32_t cmd, uint32_t key, uint32_t keys, tool::int_v raw) override {
    key_calls.push_back({cmd, key, keys, raw.is_defined() ? raw.val() : -1});
    return mswin::window::on_key(cmd, key, keys, raw);
  }
  // Window events arrive at the view's own handler, once on the way down
  // and once on the way up: the second is recorded. The window's scripts
  // still get them.
  bool on_behavior_event(html::view& v, html::element* e, html::event_behavior& evt) override {
    if (!e && !evt.is_sinking()) {
      events.push_back(tool::to_utf8(evt.event_name()).c_str());
      reasons.push_back(evt.reason);
    }
    return mswin::window::on_behavior_event(v, e, evt);
  }
  // Hits come from the table: nothing here lays out.
  html::element* find_element_at(html::pointi at, bool popups) override { return table.at(at, doc()); }
  hit_table table;
  // Element timers that fired, with the steady clock's milliseconds; the
  // recorder keeps them running.
  bool element_on_timer(html::element* e, html::timer_def& td) override {
    timer_ticks.push_back(uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()));
    mswin::window::element_on_timer(e, td);
    return true;
  }
  std::vector<uint64_t> timer_ticks;
  // Delivers what the window posted.
  void deliver() { run_idle_work(); }

  std::vector<mouse_call> mice;
  std::vector<key_call> key_calls;
  std::vector<std::string> events;
  std::vector<int> reasons;
  bool mouse_answer = false;
};

class recording_application : public mswin::application {
 public:
  // With `refuse_windows` no window can be made.
  mswin::window* create_window_object(const mswin::window_params& p) override {
    return refuse_windows ? nullptr : new recording_window(p);
  }
  tool::handle<mswin::window> create_frame_window(const mswin::window_params& p) override {
    return refuse_windows ? tool::handle<mswin::window>() : mswin::application::create_frame_window(p);
  }
  bool refuse_windows = false;
};

// The process's recording application, made on first use and kept.
inline recording_application*& recording_application_slot() {
  static recording_application* a = nullptr;
  return a;
}
inline mswin::application* make_recording_application() {
  recording_application*& a = recording_application_slot();
  if (!a) {
    a = new recording_application;
    a->add_ref();  // the process keeps it
  }
  return a;
}
// Installs it as the vector back end's application and answers it.
inline recording_application* use_recording_application() {
  mswin::set_application_factories(nullptr, &make_recording_application);
  return static_cast<recording_application*>(mswin::app());
}

}  // namespace dravin_test
