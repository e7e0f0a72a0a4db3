// Test support for input routing, timers and idle work: a headless view
// showing a parsed document, and a behavior that logs every event it is
// offered as "name@id" (with "+" while sinking) into one shared log, so a
// test reads the exact order of delivery. Hits are answered from a table
// of rectangles in view coordinates (the last that contains the point),
// since nothing here lays the document out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_timers.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/hit_table.h"
#include "tests/support/markup_support.h"

namespace dravin_test {

// What an event is called in the log: its name (or "code:N"), "+" while
// sinking, "@" and the element's id.
inline std::string event_entry(const html::event& evt, html::element* e) {
  std::string name = tool::to_utf8(evt.event_name()).c_str();
  if (name.empty()) name = "code:" + std::to_string(evt.event_code());
  if (evt.is_sinking()) name += "+";
  if (e) name += "@" + std::string(tool::to_utf8(e->get_id_attr()).c_str());
  return name;
}

class logging_behavior : public html::ctl {
 public:
  logging_behavior(std::vector<std::string>* log, uint32_t mask) : html::ctl(mask), log(log) {}
  bool note(html::element* e, html::event& evt) {
    log->push_back(event_entry(evt, e));
    return answer ? answer(evt) : false;
  }
  bool on_behavior_event(html::view&, html::element* e, html::event_behavior& evt) override { return note(e, evt); }
  bool on_command(html::view&, html::element* e, html::event_command& evt) override { return note(e, evt); }
  bool on_key(html::view&, html::element* e, html::event_key& evt) override { return note(e, evt); }
  bool on_mouse(html::view&, html::element* e, html::event_mouse& evt) override { return note(e, evt); }
  bool on_focus(html::view&, html::element* e, html::event_focus& evt) override { return note(e, evt); }
  bool on_method_call(html::view&, html::element* e, html::method_params& p) override {
    log->push_back("call:" + std::to_string(p.method) + "@" + std::string(tool::to_utf8(e->get_id_attr()).c_str()));
    return method_answer;
  }
  bool on_timer(html::view&, html::element* e, uint32_t id, uint32_t, int) override {
    log->push_back("timer:" + std::to_string(id) + "@" + std::string(tool::to_utf8(e->get_id_attr()).c_str()));
    return timer_answer ? timer_answer(id) : false;
  }
  std::vector<std::string>* log;
  // The answer to an event (none: false).
  std::function<bool(html::event&)> answer;
  std::function<bool(uint32_t)> timer_answer;
  bool method_answer = true;
};

class input_view : public html::headless_view {
 public:
  using hit = hit_table::hit;
  html::element* find_element_at(html::pointi at, bool popups) override { return table.at(at, doc()); }
  // The window's focus notices go into the test's log too.
  void on_focus_changed(html::element* e, bool entered) override {
    if (log && e) log->push_back(std::string(entered ? "enter@" : "leave@") + tool::to_utf8(e->get_id_attr()).c_str());
    html::headless_view::on_focus_changed(e, entered);
  }
  void enable_ime(bool on) override {
    if (log) log->push_back(on ? "ime:on" : "ime:off");
  }
  bool on_focus_wrap(bool forward) override { return take_wrap; }
  hit_table table;
  std::vector<hit>& hits = table.hits;
  std::vector<std::string>* log = nullptr;
  bool take_wrap = false;
};

class InputFixture : public ::testing::Test {
 public:
  // Shows the markup in a fresh view.
  void show(const std::string& markup) {
    v = new input_view;
    v->log = &log;
    doc = parse(markup);
    v->set_doc(doc);
  }
  void TearDown() override {
    if (v) {
      v->kill_all_element_timers();
      v->set_doc(nullptr);
    }
    if (doc) doc->set_view(nullptr);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // Gives each named element (or the document for "") a logging behavior
  // for the groups of `mask`; answers the last.
  logging_behavior* log_on(const std::vector<const char*>& ids, uint32_t mask) {
    logging_behavior* last = nullptr;
    for (const char* id : ids) {
      html::element* e = *id ? el(id) : doc.ptr();
      tool::handle<logging_behavior> b(new logging_behavior(&log, mask));
      b->next = e->behaviors;
      e->behaviors = b.ptr();
      loggers.push_back(b);
      last = b;
    }
    return last;
  }
  // Moves the clock on and lets the window deliver what came due.
  void advance(uint64_t ms) {
    v->clock->advance(ms);
    v->pump();
  }

  tool::handle<input_view> v;
  tool::handle<html::document> doc;
  std::vector<std::string> log;
  std::vector<logging_behavior*> loggers;  // every logger given, in order
};

}  // namespace dravin_test
