// Test support for the calendar, date, time and masked-edit behaviors: a
// document laid out in the headless view with the three date behaviors,
// the masked edit and the buttons registered, the calendar clock fixed
// (today is 2024-05-16, 12:00 UTC unless a test moves it), and helpers
// that hand keys, characters and mouse events to an element's behavior,
// deliver what was posted, and print values and behavior events.
//
// Events are caught by a recorder on the document's root in their
// bubbling phase ("code target source reason") and from the view's queue
// ("post code target source reason"). The current-state change (29) that marking
// cells posts is left out unless `log_current` is set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/list_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace dravin_test {

// Ticks of a UTC wall time.
inline int64_t utc_ticks(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return tool::date_time(y, mo, d, h, mi, s).time();
}

class DateFixture : public ::testing::Test {
 public:
  void SetUp() override {
    html::ctl_factory::reset_registry();
    html::behavior::init_button_behaviors();
    html::behavior::init_date_behaviors();
    html::behavior::init_masked_edit_behavior();
    v->clock->set_wall_time(utc_ticks(2024, 5, 16, 12));
  }
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    html::ctl_factory::reset_registry();
    tool::date_time::release_now();
  }
  // Lays the document out and starts recording events.
  void make(const std::string& markup) {
    doc = dravin_test::parse("<html lang=en-GB><body>" + markup + "</body></html>", v);
    doc->set_view(v);
    v->root_doc = doc;
    layout();
    recorder = new event_log_ctl(&log);
    recorder->log_current = &log_current;
    doc->append_behavior(v, recorder);
    v->posted.clear();
  }
  void layout() {
    html::current_view_guard current(v);
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  template <class T> T* ctl_of(const char* id) {
    html::element* e = el(id);
    for (html::ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr())
      if (T* t = dynamic_cast<T*>(b)) return t;
    return nullptr;
  }
  bool key_on(html::element* e, html::ctl* c, const char* name, uint32_t keys = 0) {
    html::event_key k(e, 0, uint32_t(html::key_code_by_name(tool::make_slice(name))), keys);
    return c->on_key(*v, e, k);
  }
  bool chr_on(html::element* e, html::ctl* c, char16_t ch, uint32_t keys = 0) {
    html::event_key k(e, 2, ch, keys);
    return c->on_key(*v, e, k);
  }
  bool mouse_on(html::element* e, html::ctl* c, uint32_t code, html::element* target, int wheel = 0) {
    html::event_mouse m(target, code, html::pointi(1, 1), code == 6 ? uint32_t(uint16_t(int16_t(wheel * 120))) : 1, 0,
                        0);
    return c->on_mouse(*v, e, m);
  }
  // Sends what was posted, in order, as the view's idle step would (the
  // events posted meanwhile too); answers the lines of what went out.
  std::string deliver() {
    std::string s;
    for (int guard = 0; guard < 100 && v->posted.size(); ++guard) {
      std::vector<tool::handle<html::event>> batch;
      batch.swap(v->posted);
      for (tool::handle<html::event>& p : batch) {
        html::event_behavior* b = static_cast<html::event_behavior*>(p.ptr());
        if (b->event_code() == 29 && !log_current) continue;
        s += (s.size() ? ", " : "") + std::to_string(b->event_code()) + " " + id_of(b->target) + " " +
             std::to_string(b->reason);
        html::event_behavior copy(*b);
        v->send_event(copy);
      }
    }
    log.clear();
    return s;
  }
  // What was sent and posted since the last call.
  std::string events() { return drain_event_lines(log, *v, log_current); }
  std::string text_of(const html::element* e) {
    tool::array<char16_t> out;
    for (int i = 0; e && i < e->children.size(); ++i) e->children[i]->append_text(out, false);
    return utf8_of(tool::ustring(tool::slice<char16_t>(out)));
  }

  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  tool::handle<event_log_ctl> recorder;
  std::vector<std::string> log;
  bool log_current = false;
};

}  // namespace dravin_test
