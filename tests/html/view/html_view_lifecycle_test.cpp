// Resource requests with mounted archives and the document lifecycle on
// the headless view and its clock: what a request is answered from, how
// long a waiting one waits, the notices of a document's life in order, the
// close a handler refuses, SVG sniffing, forced closes and the reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/html/view/html_window_params.h"
#include "engine/tool/tl_zip.h"
#include "tests/support/test_view.h"

namespace {

tool::array<uint8_t> bytes_of(const std::string& s) {
  tool::array<uint8_t> b;
  b.push(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
  return b;
}

tool::handle<tool::cabinet> archive_with(const char* name, const std::string& content) {
  tool::handle<tool::cabinet> c = new tool::cabinet;
  tool::array<uint8_t> b = bytes_of(content);
  c->add_item(name, b, 0, 0);
  return c;
}

// --- requests --------------------------------------------------------------------------

TEST(ViewRequests, AFinishedRequestIsSatisfiedWithoutLoading) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::request> rq = new html::request("https://example.org/a.css", html::REQUEST_STYLE);
  rq->done.store(1);
  EXPECT_TRUE(v->request_data(rq, true));
  EXPECT_TRUE(v->loads.empty());
  EXPECT_EQ(rq->view.ptr(), v.ptr());
  EXPECT_TRUE(rq->wait);
}

TEST(ViewRequests, MountedArchivesAnswerTheirPrefixesUpTheViews) {
  tool::handle<dravin_test::test_view> parent = new dravin_test::test_view;
  tool::handle<dravin_test::test_view> child = new dravin_test::test_view;
  child->set_parent(parent);
  tool::handle<tool::cabinet> app = archive_with("pages/index.htm", "<p>hi</p>");
  parent->mount_archive("this://app", app);
  EXPECT_EQ(std::string(app->url.c_str()), "this://app/") << "the prefix ends with a slash";

  struct row {
    const char* url;
    bool answered;
    int status;
    const char* data;
  } rows[] = {
      {"this://app/pages/index.htm", true, 200, "<p>hi</p>"},
      {"this://app/pages/missing.htm", true, 404, ""},
      {"this://other/index.htm", false, 0, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.url);
    tool::array<unsigned char> out;
    EXPECT_EQ(child->find_in_archives(r.url, out), r.answered);
    tool::handle<html::request> rq = new html::request(r.url, html::REQUEST_DATA);
    child->loads.clear();
    const bool satisfied = child->request_data(rq, false);
    if (r.answered) {
      EXPECT_TRUE(satisfied);
      EXPECT_EQ(rq->status, r.status);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rq->data.head()), rq->data.size()), r.data);
      EXPECT_TRUE(child->loads.empty()) << "never from the network or the loader";
    } else
      EXPECT_EQ(child->loads.size(), 1u);
  }
  // A later archive under the same prefix replaces the first.
  parent->mount_archive("this://app/", archive_with("pages/index.htm", "new"));
  tool::array<unsigned char> out;
  EXPECT_TRUE(parent->find_in_archives("this://app/pages/index.htm", out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.head()), out.size()), "new");
  child->set_parent(nullptr);
}

struct accepting_host : html::view_callback {
  bool on_request(html::request*) override {
    ++taken;
    return true;
  }
  int taken = 0;
};

TEST(ViewRequests, TheHostCallbackTakesARequestBeforeItsHandlers) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<accepting_host> host = new accepting_host;
  tool::handle<html::request> rq = new html::request("https://example.org/d.json", html::REQUEST_DATA);
  int handler_calls = 0;
  rq->add_callback([&](html::request*) {
    ++handler_calls;
    return true;
  });
  v->set_callback(host.ptr());
  EXPECT_TRUE(v->handle_request(rq));
  EXPECT_EQ(host->taken, 1);
  EXPECT_EQ(handler_calls, 0);
  EXPECT_EQ(rq->done.load(), 1);
  // Without the host the handlers are asked.
  v->set_callback(nullptr);
  tool::handle<html::request> other = new html::request("https://example.org/e.json", html::REQUEST_DATA);
  other->add_callback([&](html::request*) {
    ++handler_calls;
    return true;
  });
  EXPECT_TRUE(v->handle_request(other));
  EXPECT_EQ(handler_calls, 1);
}

TEST(ViewRequests, AWaitRunsTheViewUntilDoneOrSixtySeconds) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  // Nothing answers this URL: the wait ends after 60 s of the view's clock.
  tool::handle<html::request> never = new html::request("https://example.org/slow", html::REQUEST_DATA);
  const uint64_t start = v->clock->now();
  int turns = 0;
  v->request_turn = [&] {
    ++turns;
    v->clock->advance(1000);
  };
  EXPECT_FALSE(v->request_data(never, true));
  EXPECT_GE(v->clock->now() - start, 60000u);
  EXPECT_LE(v->clock->now() - start, 61000u);
  EXPECT_GT(turns, 55);
  EXPECT_EQ(never->done.load(), 0) << "the request is not cancelled";

  // A completion that comes in one of the view's turns ends the wait.
  tool::handle<html::request> later = new html::request("https://example.org/later", html::REQUEST_DATA);
  turns = 0;
  v->request_turn = [&] {
    if (++turns == 5) later->done.store(1);
    v->clock->advance(10);
  };
  EXPECT_TRUE(v->request_data(later, true));
  EXPECT_EQ(turns, 5);
}

// --- the document lifecycle --------------------------------------------------------------

// Logs the document notices a window behavior hears: "code/reason".
struct notice_log : html::ctl {
  explicit notice_log(std::vector<std::string>* log) : html::ctl(html::EVENT_GROUP_BEHAVIOR), log(log) {}
  bool on_behavior_event(html::view&, html::element*, html::event_behavior& evt) override {
    if (evt.is_sinking()) return false;
    const uint32_t code = evt.event_code();
    static const uint32_t watched[] = {21, 30, 152, 192, 193, 194, 195, 196, 198};
    for (uint32_t w : watched)
      if (code == w) {
        if (code == 193 && refuse > 0) {
          --refuse;
          evt.prevent_default();
        }
        log->push_back(std::to_string(code) + "/" + std::to_string(evt.reason));
      }
    return false;
  }
  std::vector<std::string>* log;
  int refuse = 0;
};

struct Lifecycle : ::testing::Test {
  tool::handle<html::headless_view> v = new html::headless_view;
  std::vector<std::string> log;
  tool::handle<notice_log> logger = new notice_log(&log);

  void SetUp() override {
    v->set_client_size({400, 300});
    v->attach_window_behavior(logger);
  }
  void TearDown() override {
    v->close_document(true);
    v->detach_window_behaviors();
  }
  void load(const std::string& markup, const char* url = "file:///doc.htm") {
    tool::array<uint8_t> b = bytes_of(markup);
    EXPECT_TRUE(v->load_document_bytes(tool::slice<unsigned char>(b.head(), b.size()), url));
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      v->clock->advance(20);
      v->pump();
    }
  }
};

TEST_F(Lifecycle, NoticesComeInOrderWithTheirReasons) {
  load("<html><body><p>one</p></body></html>");
  ASSERT_TRUE(v->doc());
  EXPECT_EQ(log, (std::vector<std::string>{"192/0", "196/0"})) << "created and parsed are sent";
  // "load" (30) does not bubble: the document itself hears it.
  std::vector<std::string> own;
  tool::handle<notice_log> on_doc = new notice_log(&own);
  v->doc()->behaviors = on_doc.ptr();
  settle();
  v->doc()->behaviors = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"192/0", "196/0", "195/0", "21/1", "152/1"}));
  EXPECT_EQ(own.back(), "30/1") << "load comes last";
  EXPECT_TRUE((v->doc()->state.low & uint32_t(html::STATE_READY)) != 0);
  html::document* first = v->doc();
  const tool::handle<html::document> keep(first);
  log.clear();
  load("<html><body><p>two</p></body></html>");
  settle();
  EXPECT_EQ(log, (std::vector<std::string>{"193/2", "198/0", "194/0", "192/0", "196/0", "195/1", "21/3", "152/1"}));
  EXPECT_NE(v->doc(), first);
  EXPECT_FALSE((first->state.low & uint32_t(html::STATE_READY)) != 0) << "closing clears the ready state";
}

TEST_F(Lifecycle, ARefusedCloseKeepsTheOldDocument) {
  load("<html><body><p id=old>one</p></body></html>");
  settle();
  const tool::handle<html::document> old = v->doc();
  log.clear();
  logger->refuse = 1;
  load("<html><body><p>two</p></body></html>");
  EXPECT_EQ(v->doc(), old.ptr());
  EXPECT_EQ(log, (std::vector<std::string>{"193/2"})) << "nothing built";
  // The next close request is not refused.
  load("<html><body><p>two</p></body></html>");
  EXPECT_NE(v->doc(), old.ptr());
}

TEST_F(Lifecycle, SvgIsSniffedFromTheFirstMarkup) {
  struct row {
    const char* markup;
    bool svg;
  } rows[] = {
      {"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>", true},
      {"<!-- a comment -->\n<?xml version='1.0'?>\n  <svg width='10' height='10'></svg>", true},
      {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\"><svg></svg>", true},
      {"<html><body><svg></svg></body></html>", false},
      {"<div>text</div>", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.markup);
    load(r.markup);
    ASSERT_TRUE(v->doc());
    EXPECT_EQ(v->doc()->is_of_type(html::svg_document::class_id()), r.svg);
  }
}

TEST_F(Lifecycle, AForcedCloseAsksNobodyAndStopsEveryRequest) {
  load("<html><body></body></html>");
  settle();
  log.clear();
  logger->refuse = 5;
  tool::handle<html::request> pending = new html::request("https://example.org/img.png", html::REQUEST_IMAGE);
  pending->attach(v);
  EXPECT_TRUE(v->close_document(true));
  EXPECT_EQ(v->doc(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"198/0", "194/0"})) << "no close request";
  EXPECT_NE(pending->done.load(), 0) << "the pending request ended";
  EXPECT_FALSE(v->is_on) << "a forced close leaves the pump stopped";
}

TEST_F(Lifecycle, AfterResetNothingLoadsOrRefreshes) {
  load("<html><body></body></html>");
  settle();
  v->reset();
  EXPECT_EQ(v->doc(), nullptr);
  log.clear();
  load("<html><body><p>late</p></body></html>");
  EXPECT_EQ(v->doc(), nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(v->closing.is_defined() && v->closing.val() == 1);
}

TEST(LifecycleParams, PushedContentIsNeverFetched) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  v->set_client_size({400, 300});
  html::window_params p;
  p.url = "https://example.org/app.htm";
  p.data = bytes_of("<html><body><p id=pushed>here</p></body></html>");
  EXPECT_TRUE(v->load_from_params(p));
  EXPECT_TRUE(v->loads.empty());
  ASSERT_TRUE(v->doc());
  EXPECT_NE(v->doc()->find_by_id(u"pushed"), nullptr);
  html::window_params none;
  EXPECT_FALSE(v->load_from_params(none));
  v->close_document(true);
}

}  // namespace
