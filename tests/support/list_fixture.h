// Test support for the list and tree behaviors: a document laid out in the
// headless view with one list element "L" of a behavior, keys, characters
// and mouse events handed to its behavior, the option marks as one line
// ("b=cx c=x": current, checked, anchor, incomplete) and the behavior
// events the list sends (caught by a recorder on the document's root, in
// their bubbling phase) and posts (the view's queue), as "code target
// source reason" lines; "post" marks a posted one. The current-state
// change (29) is logged only when `log_current` is set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/behaviors/lists/html_ctl_tree.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace dravin_test {

inline std::string utf8_of(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }

inline std::string id_of(const html::element* e) {
  if (!e) return "-";
  const tool::ustring id = e->attributes.get(html::symbol_v(html::ATTR_ID));
  return id.length() ? utf8_of(id) : std::string("?");
}

// A value as the tests write it: 'text', numbers, true, null, undefined,
// [a,b], {name:value,...} and "<length>" for lengths.
inline std::string printed(const tool::value& v) {
  if (v.is_undefined()) return "undefined";
  if (v.is_null()) return "null";
  if (v.is_string()) return "'" + utf8_of(v.get_string()) + "'";
  if (v.is_array()) {
    std::string s = "[";
    for (const tool::value& item : v.get_array()->elements) s += (s.size() > 1 ? "," : "") + printed(item);
    return s + "]";
  }
  if (v.is_map()) {
    std::string s = "{";
    if (const tool::function_value* m = v.get_map())
      for (int i = 0; i < m->params.size(); ++i)
        s += (i ? "," : "") + utf8_of(m->params.key(i).to_string()) + ":" + printed(m->params.value(i));
    return s + "}";
  }
  if (v.is_length()) return "<" + utf8_of(v.to_string()) + ">";
  if (v.is_bool()) return v.get_bool() ? "true" : "false";
  if (v.is_float()) return utf8_of(v.to_string()) + "f";
  return utf8_of(v.to_string());
}

class event_log_ctl : public html::ctl {
 public:
  explicit event_log_ctl(std::vector<std::string>* log) : log(log) {}
  bool on_behavior_event(html::view&, html::element*, html::event_behavior& evt) override {
    if (evt.is_sinking()) return false;
    const uint32_t code = evt.event_code();
    if (code == 29 && !*log_current) return false;
    log->push_back(std::to_string(code) + " " + id_of(evt.target) + " " + id_of(evt.source) + " " +
                   std::to_string(evt.reason));
    if (code == handled_code) return true;
    return false;
  }
  std::vector<std::string>* log;
  bool* log_current = nullptr;
  uint32_t handled_code = 0xFFFF;
};

// The recorder's lines and then the view's posted events ("post code
// target source reason"), the current-state change (29) only with
// `with_current`; both are emptied.
inline std::string drain_event_lines(std::vector<std::string>& log, dravin_test::test_view& v, bool with_current) {
  std::string s;
  for (const std::string& l : log) s += (s.size() ? ", " : "") + l;
  for (const tool::handle<html::event>& p : v.posted) {
    const html::event_behavior* b = static_cast<const html::event_behavior*>(p.ptr());
    if (b->event_code() == 29 && !with_current) continue;
    s += (s.size() ? ", " : "") + std::string("post ") + std::to_string(b->event_code()) + " " + id_of(b->target) +
         " " + id_of(b->source) + " " + std::to_string(b->reason);
  }
  log.clear();
  v.posted.clear();
  return s;
}

class ListFixture : public ::testing::Test {
 public:
  void SetUp() override { html::behavior::init_select_behaviors(); }
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    html::ctl_factory::reset_registry();
  }
  // Lays the document out; the list element is "L".
  html::behavior::select_ctl* make(const std::string& markup) {
    doc = dravin_test::parse(markup, v);
    doc->set_view(v);
    v->root_doc = doc;
    {
      html::current_view_guard current(v);
      doc->ensure_subtree_styles(v);
      doc->set_height(v, doc->set_width(v, 800));
    }
    list = doc->find_by_id(tool::ustring(u"L"));
    EXPECT_TRUE(list);
    if (!list) return nullptr;
    sel = dynamic_cast<html::behavior::select_ctl*>(list->behaviors.ptr());
    recorder = new event_log_ctl(&log);
    recorder->log_current = &log_current;
    doc->append_behavior(v, recorder);
    v->posted.clear();
    return sel;
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  bool key(const char* name, uint32_t keys = 0) {
    html::event_key k(list, 0, uint32_t(html::key_code_by_name(tool::make_slice(name))), keys);
    return sel->on_key(*v, list, k);
  }
  bool chr(char16_t c, uint32_t keys = 0) {
    html::event_key k(list, 2, c, keys);
    return sel->on_key(*v, list, k);
  }
  // A mouse event on the element: 4 down, 5 double click, 3 up, 2 move.
  bool mouse(uint32_t code, const char* target, uint32_t keys = 0, const char* icon = nullptr, uint32_t buttons = 1) {
    html::event_mouse m(el(target), code, html::pointi(1, 1), buttons, keys, 0);
    m.icon_element = icon ? el(icon) : nullptr;
    if (code != 4) list->state.set_pressed(true);
    const bool handled = sel->on_mouse(*v, list, m);
    if (code == 3) list->state.set_pressed(false);
    return handled;
  }
  // The marks of every option-like element under the list.
  std::string marks() {
    std::string s;
    for (html::element* e = html::behavior::select_ctl::walk_next(list, nullptr); e;
         e = html::behavior::select_ctl::walk_next(list, e)) {
      const uint64_t st = uint64_t(e->state);
      std::string m;
      if (st & html::STATE_CURRENT) m += "c";
      if (st & html::STATE_CHECKED) m += "x";
      if (st & html::STATE_ANCHOR) m += "a";
      if (st & html::STATE_INCOMPLETE) m += "i";
      if (m.size()) s += (s.size() ? " " : "") + id_of(e) + "=" + m;
    }
    return s;
  }
  std::string current() { return id_of(sel->_current_option.ptr()); }
  std::string value() {
    tool::value out;
    sel->get_value(*v, list, out);
    return printed(out);
  }
  // What was sent and posted since the last call.
  std::string events() { return drain_event_lines(log, *v, log_current); }

  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* list = nullptr;
  html::behavior::select_ctl* sel = nullptr;
  tool::handle<event_log_ctl> recorder;
  std::vector<std::string> log;
  bool log_current = false;
};

}  // namespace dravin_test
