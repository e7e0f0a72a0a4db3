// The calling frame: work carried to the view's thread and waited for,
// the time limit, and handles that name nothing.
#include "engine/api/api_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/html/dom/html_document.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/support/api_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::api_page;

TEST(ApiFrame, SecondThreadGetsTheValueWhileTheViewPumps) {
  api_page p("<html><body><p>x</p></body></html>");
  DV_HELEMENT got = 0;
  int32_t code = -100;
  std::atomic<bool> done{false};
  std::thread caller([&] {
    code = p.api->api_get_root_element(p.w, &got);
    done = true;
  });
  while (!done) {
    p.v->pump();
    std::this_thread::yield();
  }
  caller.join();
  EXPECT_EQ(code, DV_OK);
  EXPECT_EQ(got, p.root());
}

TEST(ApiFrame, BlockedViewAnswersFailureAndTheLateItemWritesNothing) {
  api_page p("<html><body><p>x</p></body></html>");
  const uint32_t limit = html::view::call_limit_ms;
  html::view::call_limit_ms = 30;
  // The cell is freed as soon as the call gives up: a late write would be
  // a use after free.
  auto* cell = new DV_HELEMENT(0xABCDu);
  int32_t code = -100;
  dravin_test::report_recorder reports;
  std::thread caller([&] { code = p.api->api_get_root_element(p.w, cell); });
  caller.join();
  // The time-out is the call's documented failure, not a fault of the
  // engine: no check reports it (a Release host's standard error stays
  // quiet).
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_EQ(*cell, 0xABCDu);
  delete cell;
  EXPECT_EQ(code, DV_FAILED);  // nothing was done: never success
  p.v->pump();                 // the queued item runs nothing
  // A change and a script call marshalled while the view is blocked fail too.
  const DV_HELEMENT root = p.root();
  int32_t set = -100, called = -100, fired = -100, handled = 9;
  dv_behavior_event_params ev{};
  ev.code = 0x91;
  ev.target = root;
  dravin_test::report_recorder more;
  std::thread other([&] {
    set = p.api->api_set_element_text(root, u"late", 4);
    called = p.api->api_call_function(p.w, "f", 0, nullptr, nullptr);
    fired = p.api->api_fire_event(&ev, 0, &handled);
  });
  other.join();
  EXPECT_EQ(set, DV_FAILED);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(fired, DV_FAILED) << "an event sent to a blocked window was never sent";
  EXPECT_EQ(handled, 9);
  p.v->pump();
  std::u16string text;
  p.api->api_get_element_text(root, dravin_test::wide_into, &text);
  EXPECT_EQ(text.find(u"late"), std::u16string::npos) << "the late change was never made";
  html::view::call_limit_ms = limit;
}

TEST(ApiFrame, HandlesThatNameNothing) {
  api_page p("<html><body><p id=a>x</p><div id=b></div></body></html>");
  const DV_HELEMENT a = p.find("#a");
  ASSERT_NE(a, 0u);
  const DV_HELEMENT text = html::handle_of(p.element(a)->first_child());
  // A detached element lives on (held here) but is in no view.
  tool::handle<html::element> b(p.element(p.find("#b")));
  const DV_HELEMENT hb = html::handle_of(b);
  b->detach(true, nullptr);
  struct row {
    DV_HELEMENT h;
    int32_t expected;
    const char* why;
  } rows[] = {
      {0, DV_BAD_HANDLE, "0 names nothing"},
      {text, DV_BAD_HANDLE, "a text node is no element"},
      {0x80003001u, DV_BAD_HANDLE, "another kind"},
      {hb, DV_NO_VIEW, "detached: the element is valid but in no view"},
  };
  for (const row& r : rows) EXPECT_EQ(p.api->api_set_element_text(r.h, u"t", 1), r.expected) << r.why;

  // Deleted: the handle goes stale with its element.
  {
    tool::handle<html::element> last(p.element(a));
    last->detach(true, nullptr);
  }
  EXPECT_EQ(p.api->api_set_element_text(a, u"t", 1), DV_BAD_HANDLE);
  EXPECT_EQ(p.api->api_use_element(a), DV_BAD_HANDLE);
  EXPECT_EQ(dravin::api::element_of(a), nullptr);
  EXPECT_EQ(dravin::api::node_of(a), nullptr);
}

TEST(ApiFrame, HandleKindsAndIdentity) {
  api_page p("<html><body><p id=a>x</p></body></html>");
  html::element* a = p.element(p.find("#a"));
  // One element, one handle.
  EXPECT_EQ(html::handle_of(a), html::handle_of(a));
  // A text node converts as a node, not as an element.
  const uint32_t t = html::handle_of(a->first_child());
  EXPECT_EQ(dravin::api::node_of(t), a->first_child());
  EXPECT_EQ(dravin::api::element_of(t), nullptr);
  // An element's handle with the kind bits of an image names no node.
  EXPECT_EQ(dravin::api::node_of((html::handle_of(a) & ~0xF000u) | (3u << 12)), nullptr);
}

TEST(ApiFrame, UnknownWindow) {
  const dv_api_table* api = api_get_table();
  DV_HELEMENT out = 7;
  DV_HWINDOW nowhere = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x5151));
  EXPECT_EQ(api->api_get_root_element(nowhere, &out), DV_BAD_WINDOW);
  EXPECT_EQ(out, 7u);
  EXPECT_EQ(api->api_load_file(nowhere, u"/x.htm"), 0);
  EXPECT_EQ(api->api_window_command(nowhere, 99, 0, 0), DV_WINDOW_REFUSED);
  EXPECT_EQ(api->api_set_option(nowhere, DV_OPTION_TRANSPARENT_WINDOW, 1), 0);
}

}  // namespace
