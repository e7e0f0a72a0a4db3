// Test support for the frame family: a page on the headless view whose
// elements "f", "g" and "h" get the "frame" behavior (others as a test
// names them), a view that answers scrolls into view as told, and a
// behavior at the page that logs the frame events (153, 154) passing it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace dravin_test::frames {

using namespace html;
using behavior::frame_ctl;

inline std::string frame_id_of(const element* e) {
  const std::string id = e ? tool::string(e->attributes.get(ATTR_ID)).c_str() : "";
  return id.empty() ? "-" : id;
}

// The headless view that answers scrolls into view as the test says.
class frame_view : public dravin_test::test_view {
 public:
  bool scroll_to_view(element* e, bool, uint32_t) override {
    scrolled.push_back(frame_id_of(e));
    return scrolls;
  }
  // The loop of a window, when a test gives one: the kind the view says
  // it is (0, as by default: no window) and one turn of its event loop.
  int view_kind() override { return kind; }
  bool run_event_loop(int mode, bool& ok) override { return turn ? turn(mode) : false; }
  std::vector<std::string> scrolled;
  bool scrolls = true;
  int kind = 0;
  std::function<bool(int)> turn;
};

// Logs the frame events and the sub-document's readiness as they pass an
// element; refuses a close or takes a leaving document as told.
class watcher : public ctl {
 public:
  explicit watcher(std::vector<std::string>* log) : ctl(ALL_GROUPS), log(log) {}
  bool on_behavior_event(view&, element*, event_behavior& evt) override {
    const uint32_t code = evt.code_word;
    if (code == 153 || code == 154) {
      log->push_back(std::to_string(code) + ":" + std::to_string(evt.reason) + "@" + frame_id_of(evt.target));
      return code == 153 && take_leaving;
    }
    if (code == 195 && on_ready) on_ready(static_cast<document*>(evt.target.ptr()));
    if (code == 199 && refuse_close) {
      evt.code_word |= DEFAULT_PREVENTED;
      return true;
    }
    return false;
  }
  std::vector<std::string>* log;
  bool take_leaving = false;
  bool refuse_close = false;
  std::function<void(document*)> on_ready;
};

class FrameTest : public ::testing::Test {
 protected:
  using element = html::element;
  using document = html::document;
  using request = html::request;
  void SetUp() override {
    names_and_styles_init(true);
    behavior::init_frame_behaviors();
  }
  void TearDown() override {
    v->run_tasks();
    v->tasks.clear();
    v->queued.clear();
    v->posted.clear();
    if (doc) {
      for (element* f : frames) {
        const tool::handle<document> d = ctl_of(f)->current_document(*v, f);
        if (!d) continue;
        f->remove_children(v);
        d->parent = nullptr;
        ctl_of(f)->unload_document(*v, d);
      }
      doc->release_view_context(v);
      doc->set_view(nullptr);
    }
    ctl_factory::reset_registry();
  }
  // The page with the frames of the markup, each given the behavior.
  // Elements named in `others` get the behavior named beside them.
  void page(const std::string& markup, const std::string& url = "file:///site/page.htm",
            const std::vector<std::pair<const char*, const char*>>& others = {}) {
    doc = dravin_test::parse(markup, v, url);
    doc->set_view(v);
    v->root_doc = doc;
    log_behavior = new watcher(&log);
    log_behavior->next = doc->behaviors;
    doc->behaviors = log_behavior.ptr();
    for (const char* id : {"f", "g", "h"})
      if (element* e = el(id)) {
        e->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: frame"));
        e->reset_style();
        e->used_style(v);
        ASSERT_TRUE(ctl_of(e)) << id;
        frames.push_back(e);
      }
    for (const auto& o : others) {
      element* e = el(o.first);
      ASSERT_TRUE(e) << o.first;
      e->attributes.set(html::symbol_v(html::ATTR_STYLE),
                        tool::ustring(u"behavior: ") + tool::ustring(tool::string(o.second)));
      e->reset_style();
      e->used_style(v);
      ASSERT_TRUE(e->find_behavior(tool::make_slice(o.second))) << o.first;
    }
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  static frame_ctl* ctl_of(element* e) { return static_cast<frame_ctl*>(e->find_behavior(tool::make_slice("frame"))); }
  frame_ctl* frame(const char* id = "f") { return ctl_of(el(id)); }
  document* sub(const char* id = "f") { return frame(id)->current_document(*v, el(id)); }
  std::string sub_url(const char* id = "f") {
    document* d = sub(id);
    return d ? d->get_url().src.c_str() : "-";
  }
  // The sub-document's body text.
  std::string sub_text(const char* id = "f") {
    document* d = sub(id);
    return d ? tool::to_utf8(d->get_text_value(v)).c_str() : "-";
  }
  // Delivers the posted events through the tree, as the idle step does.
  void deliver_posted() {
    std::vector<tool::handle<event>> posted;
    posted.swap(v->posted);
    for (const tool::handle<event>& e : posted) v->send_event(static_cast<event_behavior&>(*e));
  }
  void serve(const char* url, const char* bytes) { v->resources[url] = bytes; }
  // Delivers a queued request with the bytes.
  void answer(const tool::handle<request>& rq, const char* bytes) {
    rq->data = tool::array<unsigned char>(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes), uint32_t(strlen(bytes))));
    rq->status = 200;
    rq->succeeded = true;
    v->deliver_request(rq);
  }

  tool::handle<frame_view> v = new frame_view;
  tool::handle<document> doc;
  tool::handle<watcher> log_behavior;
  std::vector<std::string> log;
  std::vector<element*> frames;
};

}  // namespace dravin_test::frames
