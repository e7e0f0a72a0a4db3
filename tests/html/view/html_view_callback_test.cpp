// The host's callbacks of a view, through a host written in C: the answers
// to the load-data notification, the records of the other notifications,
// the behavior a host supplies, and the one destroyed notification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/html/behaviors/html_ext_ctl.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_view_callback.h"
#include "tests/html/view/html_view_callback_c.h"

namespace {

tool::handle<html::view_callback> make(c_host& h) { return new html::window_callback(nullptr, &c_host_procedure, &h); }

TEST(ViewCallback, LoadDataAnswers) {
  static const uint8_t host_bytes[] = {'h', 'o', 's', 't'};
  struct Case {
    const char* why;
    uint32_t answer;
    const char* request_data;  // the request's bytes on entry
    bool give;                 // the host writes its own bytes
    bool satisfied, delayed, stopped;
    int extra_refs;
    const char* data_after;
  } cases[] = {
      {"declined, nothing written: the view loads it", 0, "", false, false, false, false, 0, ""},
      {"declined but bytes written: they are copied and count", 0, "", true, true, false, false, 0, "host"},
      {"discard: satisfied and never delivered", 1, "", false, true, false, true, 0, ""},
      {"the host keeps it: one more reference, waiting", 2, "", false, false, true, false, 1, ""},
      {"the host loads it itself: waiting, no reference", 3, "", false, false, true, false, 0, ""},
      {"another answer with no size: not satisfied", 9, "", false, false, false, false, 0, ""},
      {"another answer with the request's own bytes: satisfied", 9, "abc", false, true, false, false, 0, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c_host h{};
    h.answer = c.answer;
    if (c.give) {
      h.give = host_bytes;
      h.give_size = sizeof host_bytes;
    }
    tool::handle<html::request> rq = new html::request("http://example.test/a%20b", html::REQUEST_DATA);
    rq->data.push(reinterpret_cast<const unsigned char*>(c.request_data), uint32_t(std::strlen(c.request_data)));
    int32_t refs = rq->add_ref() - 1;
    rq->release();
    auto cb = make(h);
    EXPECT_EQ(cb->on_load_data(rq), c.satisfied);
    EXPECT_EQ(rq->delayed, c.delayed);
    EXPECT_EQ(rq->delivery_stopped, c.stopped);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.length())), c.data_after);
    int32_t now = rq->add_ref() - 1;
    rq->release();
    EXPECT_EQ(now - refs, c.extra_refs);
    for (int i = 0; i < c.extra_refs; ++i) rq->release();
    EXPECT_EQ(h.codes[0], uint32_t(DV_LOAD_DATA));
    EXPECT_STREQ(h.url, "http://example.test/a b");  // escapes decoded
    EXPECT_EQ(h.data_was_null, *c.request_data == 0);
  }
}

// Bytes the host hands over through the engine while it answers count as
// an answer, and the request is found among those being offered meanwhile.
TEST(ViewCallback, DataGivenDuringTheCallSatisfies) {
  static html::request* current;
  static bool offered_during;
  static html::view_callback* cb_now;
  tool::handle<html::request> rq = new html::request("res:x", html::REQUEST_DATA);
  current = rq;
  auto proc = +[](void*, void*) -> uint32_t {
    offered_during = cb_now->is_offered(current);
    current->data.push(reinterpret_cast<const unsigned char*>("xy"), 2);
    return 0;
  };
  tool::handle<html::view_callback> cb = new html::view_callback(nullptr, proc, nullptr);
  cb_now = cb;
  EXPECT_TRUE(cb->on_load_data(rq));
  EXPECT_TRUE(offered_during);
  EXPECT_FALSE(cb->is_offered(rq));
}

TEST(ViewCallback, OtherNotificationsCarryTheirRecords) {
  c_host h{};
  h.answer = 5;
  auto cb = make(h);
  tool::handle<html::request> rq = new html::request("a.txt", html::REQUEST_DATA);
  rq->status = 404;
  EXPECT_FALSE(cb->on_data_loaded(rq));
  EXPECT_FALSE(h.data_was_null);  // an empty request still points somewhere
  EXPECT_EQ(h.status, 404u);
  cb->on_posted_notification(11, 22);
  EXPECT_EQ(h.first, 11u);
  EXPECT_EQ(h.second, 22u);
  EXPECT_TRUE(cb->on_keyboard_request("numeric"));
  EXPECT_STREQ(h.name, "numeric");
  cb->on_invalidate(gool::recti(1, 2, 30, 40));
  EXPECT_EQ(h.rect[2], 30);
  cb->on_value_and_text(3, tool::string());
  EXPECT_TRUE(h.data_was_null);  // an empty text goes as null
  EXPECT_EQ(cb->on_graphics_failure(), 5);
  const uint32_t order[] = {DV_DATA_LOADED,     DV_POSTED_NOTIFICATION, DV_KEYBOARD_REQUEST,
                            DV_INVALIDATE_RECT, DV_VALUE_AND_TEXT,      DV_GRAPHICS_CRITICAL_FAILURE};
  ASSERT_EQ(h.count, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(h.codes[i], order[i]);
}

TEST(ViewCallback, HostSuppliesBehaviorsOnlyWithAProcedure) {
  c_host h{};
  auto cb = make(h);
  EXPECT_EQ(cb->on_attach_behavior(nullptr, "gauge"), nullptr);
  EXPECT_STREQ(h.name, "gauge");
  int tag = 0;
  h.give_proc = &c_host_element_proc;
  h.give_tag = &tag;
  tool::handle<html::ctl> b = cb->on_attach_behavior(nullptr, "gauge");
  ASSERT_TRUE(b);
  auto* ext = static_cast<html::ext_ctl*>(b.ptr());
  EXPECT_EQ(ext->get_behavior_name(), "gauge");
  EXPECT_EQ(ext->tag, &tag);
  EXPECT_TRUE(ext->is_subscribed(0x8000));  // every group
  // the base callback never asks
  tool::handle<html::view_callback> plain = new html::view_callback(nullptr, &c_host_procedure, &h);
  EXPECT_EQ(plain->on_attach_behavior(nullptr, "gauge"), nullptr);
}

TEST(ViewCallback, DestroyedOnceAndNothingWithoutAHost) {
  c_host h{};
  {
    auto cb = make(h);
    tool::handle<html::view_callback> second = cb;
  }
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.codes[0], uint32_t(DV_ENGINE_DESTROYED));
  tool::handle<html::view_callback> none = new html::window_callback(nullptr, nullptr, nullptr);
  tool::handle<html::request> rq = new html::request("a", html::REQUEST_DATA);
  EXPECT_FALSE(none->on_load_data(rq));
  EXPECT_FALSE(none->on_keyboard_request("x"));
  EXPECT_EQ(none->on_graphics_failure(), 0);
  EXPECT_EQ(none->on_attach_behavior(nullptr, "x"), nullptr);
}

}  // namespace
