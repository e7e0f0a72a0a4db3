// Native handlers (html::ext_ctl) on elements and windows through the
// event entries, with a recording procedure; timers, sent events and
// method calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ext_ctl.h"
#include "engine/html/events/html_events.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/support/api_fixture.h"
#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::api_page;

struct call_rec {
  DV_HELEMENT e;
  uint32_t group;
  uint32_t word;  // the record's first word, when there is one
};

struct recorder {
  std::vector<call_rec> calls;
  uint32_t subscribe = 0;  // 0: decline the subscription request
  bool handle_events = false;
  void* asset = nullptr;
  std::vector<dv_draw_params> draws;
  std::vector<void*> forwarded;
  std::vector<uint32_t> groups() const {
    std::vector<uint32_t> g;
    for (const call_rec& c : calls) g.push_back(c.group);
    return g;
  }
};

uint32_t record_proc(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  auto* r = static_cast<recorder*>(tag);
  r->calls.push_back({e, group, params ? *static_cast<uint32_t*>(params) : 0});
  if (group == DV_HANDLE_DRAW) r->draws.push_back(*static_cast<dv_draw_params*>(params));
  if (group == DV_HANDLE_FORWARDED_CALL) r->forwarded.push_back(params);
  if (group == uint32_t(DV_SUBSCRIPTIONS_REQUEST)) {
    if (!r->subscribe) return 0;
    *static_cast<uint32_t*>(params) = r->subscribe;
    return 1;
  }
  if (group == DV_HANDLE_SOM) {
    auto* som = static_cast<dv_som_params*>(params);
    if (!r->asset) return 0;
    som->result = r->asset;
    return 1;
  }
  return r->handle_events ? 1 : 0;
}

TEST(ApiEvents, ElementHandlerAttachAndDetach) {
  // The recorders outlive the page: dropping its document detaches the
  // handlers still attached, and they hear of it.
  recorder r, r2, none;
  api_page p("<html><body><p id=a>x</p></body></html>");
  const DV_HELEMENT a = p.find("#a");
  EXPECT_EQ(p.api->api_attach_event_handler(a, record_proc, &r), DV_OK);
  // The subscription request (declined: the mask stays), then "attached".
  EXPECT_EQ(r.groups(), (std::vector<uint32_t>{0xFFFFFFFFu, 0}));
  EXPECT_EQ(r.calls[1].word, 1u);
  EXPECT_EQ(r.calls[1].e, a);
  html::ext_ctl* x = static_cast<html::ext_ctl*>(p.element(a)->behaviors.ptr());
  EXPECT_EQ(x->subscriptions, 0xFFFFu);
  EXPECT_TRUE(x->is_focusable(p.element(a)));
  EXPECT_EQ(x->get_content_root(p.element(a)), p.element(a));

  // Two attaches of one pair make two handlers; one detach takes the first.
  p.api->api_attach_event_handler(a, record_proc, &r2);
  p.api->api_attach_event_handler(a, record_proc, &r2);
  EXPECT_EQ(p.api->api_detach_event_handler(a, record_proc, &r2), DV_OK);
  int left = 0;
  for (html::ctl* b = p.element(a)->behaviors; b; b = b->next)
    if (static_cast<html::ext_ctl*>(b)->tag == &r2) ++left;
  EXPECT_EQ(left, 1);
  EXPECT_EQ(r2.calls.back().group, 0u);
  EXPECT_EQ(r2.calls.back().word, 0u);  // "detached"
  // A pair never attached is found nothing for, and told nothing.
  EXPECT_EQ(p.api->api_detach_event_handler(a, record_proc, &none), DV_FAILED);
  EXPECT_TRUE(none.calls.empty());
  // A handler needs a procedure: none attaches nothing; the handle is checked first.
  html::ctl* before = p.element(a)->behaviors.ptr();
  EXPECT_EQ(p.api->api_attach_event_handler(a, nullptr, &none), DV_BAD_PARAMETER);
  EXPECT_EQ(p.element(a)->behaviors.ptr(), before);
  EXPECT_EQ(p.api->api_detach_event_handler(a, nullptr, &none), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_attach_event_handler(0x80001FFFu, nullptr, &none), DV_BAD_HANDLE);
}

TEST(ApiEvents, WindowHandlerSeesTheEventTwice) {
  recorder r;  // outlives the page, whose end detaches its handlers
  api_page p("<html><body><p id=a>x</p></body></html>");
  r.subscribe = DV_HANDLE_BEHAVIOR_EVENT;
  r.handle_events = true;
  EXPECT_EQ(p.api->api_window_attach_event_handler(p.w, record_proc, &r, 0), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_window_attach_event_handler(reinterpret_cast<DV_HWINDOW>(uintptr_t(0x77)), record_proc, &r,
                                                   DV_HANDLE_ALL),
            DV_BAD_WINDOW);
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(p.api->api_window_attach_event_handler(p.w, record_proc, &r, DV_HANDLE_ALL), DV_OK);
  r.calls.clear();
  int32_t handled = 0;
  const DV_HELEMENT a = p.find("#a");
  EXPECT_EQ(p.api->api_send_event(a, 0x90, a, 0, &handled), DV_OK);
  EXPECT_EQ(handled, 1);
  std::vector<uint32_t> codes;
  for (const call_rec& c : r.calls)
    if (c.group == DV_HANDLE_BEHAVIOR_EVENT) codes.push_back(c.word);
  // Sinking first; on the way back the handled mark is there.
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0], 0x90u | DV_EVENT_SINKING);
  EXPECT_EQ(codes[1], 0x90u | DV_EVENT_HANDLED);
  EXPECT_EQ(p.api->api_window_detach_event_handler(p.w, record_proc, &r), DV_OK);
  EXPECT_EQ(r.calls.back().group, 0u);
  EXPECT_EQ(r.calls.back().word, 0u);
  EXPECT_EQ(p.v->window_behaviors.ptr(), nullptr);
  EXPECT_EQ(p.api->api_window_detach_event_handler(p.w, record_proc, &r), DV_FAILED) << "detached already";
}

// A page with one paragraph whose native handler records, for the timer
// tests; the attach's own calls are cleared.
struct timer_page {
  recorder r;  // outlives the page, whose end detaches the handler
  api_page p{"<html><body><p id=a>x</p></body></html>"};
  const DV_HELEMENT a = p.find("#a");
  timer_page() {
    p.api->api_attach_event_handler(a, record_proc, &r);
    r.calls.clear();
  }
};

TEST(ApiEvents, TimerFiresGroupTimerWithItsId) {
  timer_page t;
  api_page& p = t.p;
  const DV_HELEMENT a = t.a;
  recorder& r = t.r;
  EXPECT_EQ(p.api->api_set_timer(a, 0, 5), DV_OK);  // no such timer: nothing
  EXPECT_EQ(p.api->api_set_timer(a, 50, 0x1234), DV_OK);
  EXPECT_EQ(p.api->api_set_timer(a, 20, 0x1234), DV_OK);  // replaces the period
  p.v->clock->advance(25);
  p.v->pump();
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].group, uint32_t(DV_HANDLE_TIMER));
  EXPECT_EQ(r.calls[0].word, 0x1234u);
  EXPECT_EQ(p.api->api_set_timer(a, 0, 0x1234), DV_OK);
  p.v->clock->advance(100);
  p.v->pump();
  EXPECT_EQ(r.calls.size(), 1u);
}

// The view's element timers are few: a timer past their limit is refused
// with DV_FAILED and never fires, while a pending one can still be
// re-armed.
TEST(ApiEvents, TimerPastTheLimitFails) {
  timer_page t;
  api_page& p = t.p;
  const DV_HELEMENT a = t.a;
  recorder& r = t.r;
  const int before = p.v->element_timers.size();
  for (uint32_t id = 1; int(id) + before <= html::ELEMENT_TIMER_LIMIT; ++id)
    ASSERT_EQ(p.api->api_set_timer(a, 1000, id), DV_OK) << id;
  const uint32_t past = uint32_t(html::ELEMENT_TIMER_LIMIT - before + 1);
  EXPECT_EQ(p.api->api_set_timer(a, 10, past), DV_FAILED);
  EXPECT_EQ(p.api->api_set_timer(a, 10, 1), DV_OK) << "re-arming a pending timer";
  p.v->clock->advance(20);
  p.v->pump();
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].word, 1u) << "the refused timer never fires";
}

TEST(ApiEvents, ObjectModelRequests) {
  recorder r;
  html::ext_ctl x(record_proc, &r, 0xFFFF);
  EXPECT_EQ(x.asset_get_passport(), nullptr);  // the host gives none
  vom_passport_t passport{};
  r.asset = &passport;
  EXPECT_EQ(x.asset_get_passport(), &passport);
  EXPECT_EQ(x.host_asset(), reinterpret_cast<vom_asset_t*>(&passport));
  ASSERT_EQ(r.calls.size(), 3u);
  for (const call_rec& c : r.calls) {
    EXPECT_EQ(c.group, uint32_t(DV_HANDLE_SOM));
    EXPECT_EQ(c.e, 0u);  // object-model requests name no element
  }
  EXPECT_EQ(r.calls[1].word, 0u);  // passport
  EXPECT_EQ(r.calls[2].word, 1u);  // asset
}

TEST(ApiEvents, MethodCallsAndValues) {
  recorder r;  // outlives the page, whose end detaches its handlers
  api_page p("<html><body><p id=a>x</p></body></html>");
  const DV_HELEMENT a = p.find("#a");
  uint32_t block[4] = {5, 0, 0, 0};
  EXPECT_EQ(p.api->api_call_behavior_method(0, block), DV_BAD_HANDLE);
  EXPECT_EQ(p.api->api_call_behavior_method(a, nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_call_behavior_method(a, block), DV_NOT_HANDLED);  // no behaviors
  r.handle_events = true;
  p.api->api_attach_event_handler(a, record_proc, &r);
  r.calls.clear();
  EXPECT_EQ(p.api->api_call_behavior_method(a, block), DV_OK);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].group, uint32_t(DV_HANDLE_METHOD_CALL));
  EXPECT_EQ(r.calls[0].word, 5u);

  // A procedure that does not answer the value request leaves the output.
  recorder quiet;
  html::ext_ctl x(record_proc, &quiet, 0xFFFF);
  tool::value out(7);
  EXPECT_FALSE(x.get_value(*p.v, p.element(a), out));
  EXPECT_EQ(out, tool::value(7));
  // Without the method-call group nothing is asked.
  html::ext_ctl narrow(record_proc, &quiet, DV_HANDLE_MOUSE);
  bool empty = false;
  quiet.calls.clear();
  EXPECT_FALSE(narrow.is_empty(p.element(a), empty));
  EXPECT_FALSE(narrow.is_focusable(p.element(a)));
  EXPECT_TRUE(quiet.calls.empty());
}

TEST(ApiEvents, TraverseAndFireChecks) {
  api_page p("<html><body><p id=a>x</p></body></html>");
  int32_t handled = 9;
  dv_key_params key{0, p.find("#a"), 65, 0};
  EXPECT_EQ(p.api->api_traverse_ui_event(3, &key, &handled), DV_BAD_PARAMETER);
  EXPECT_EQ(handled, 9);
  key.target = 0x80001FFFu;
  EXPECT_EQ(p.api->api_traverse_ui_event(DV_UI_EVENT_KEY, &key, &handled), DV_BAD_HANDLE);
  key.target = p.find("#a");
  EXPECT_EQ(p.api->api_traverse_ui_event(DV_UI_EVENT_KEY, &key, &handled), DV_OK);
  EXPECT_EQ(handled, 0);
  dv_behavior_event_params ev{};
  ev.code = 0x91;
  ev.target = p.find("#a");
  EXPECT_EQ(p.api->api_fire_event(&ev, 0, &handled), DV_OK);
  EXPECT_EQ(p.api->api_fire_event(&ev, 1, &handled), DV_OK);
  EXPECT_EQ(handled, 0);  // posted: not handled yet
  EXPECT_FALSE(p.v->posted.empty());
  // Target 0 reaches every window; a target that names nothing reaches none.
  const size_t posted = p.v->posted.size();
  ev.target = 0x80001FFFu;
  handled = 9;
  EXPECT_EQ(p.api->api_fire_event(&ev, 1, &handled), DV_BAD_HANDLE);
  EXPECT_EQ(p.api->api_fire_event(&ev, 0, &handled), DV_BAD_HANDLE);
  EXPECT_EQ(handled, 9);
  EXPECT_EQ(p.v->posted.size(), posted);
}

}  // namespace

namespace {

TEST(ApiEvents, DrawLayersGoToTheProcedureOnlyWhenAsked) {
  recorder r;  // outlives the page, whose end detaches its handlers
  api_page p("<html><body><p id=a style='width:40px;height:10px'>x</p></body></html>");
  const DV_HELEMENT a = p.find("#a");
  html::element* e = p.element(a);
  dravin_test::recording_graphics gx;
  r.handle_events = true;
  // Without the draw group the engine draws every layer itself.
  html::ext_ctl mouse_only(record_proc, &r, DV_HANDLE_MOUSE);
  EXPECT_FALSE(mouse_only.draw_background(p.v, e, &gx, {3, 4}));
  EXPECT_TRUE(r.calls.empty());

  html::ext_ctl x(record_proc, &r, DV_HANDLE_DRAW);
  EXPECT_TRUE(x.draw_background(p.v, e, &gx, {3, 4}));
  EXPECT_TRUE(x.draw_content(p.v, e, &gx, {3, 4}));
  EXPECT_TRUE(x.draw_foreground(p.v, e, &gx, {3, 4}));
  EXPECT_TRUE(x.draw_outline(p.v, e, &gx, {3, 4}));
  ASSERT_EQ(r.draws.size(), 4u);
  const uint32_t layers[4] = {DV_DRAW_BACKGROUND, DV_DRAW_CONTENT, DV_DRAW_FOREGROUND, DV_DRAW_OUTLINE};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.draws[i].layer, layers[i]);
    EXPECT_EQ(r.draws[i].graphics, gx.handle());
    EXPECT_EQ(r.calls[i].e, a);
    // The area is the element's box at the drawing origin.
    EXPECT_EQ(r.draws[i].area.left, 3);
    EXPECT_EQ(r.draws[i].area.top, 4);
    EXPECT_EQ(r.draws[i].area.right - r.draws[i].area.left, e->dim().x);
    EXPECT_EQ(r.draws[i].area.bottom - r.draws[i].area.top, e->dim().y);
  }
  // A procedure that does not draw leaves the layer to the engine.
  r.handle_events = false;
  EXPECT_FALSE(x.draw_content(p.v, e, &gx, {0, 0}));
}

TEST(ApiEvents, ForwardedCallsAndFocusability) {
  recorder r, focus, keys;  // outlive the page, whose end detaches their handlers
  api_page p("<html><body><p id=a>x</p><p id=b>y</p></body></html>");
  const DV_HELEMENT a = p.find("#a"), b = p.find("#b");
  r.handle_events = true;
  int payload = 5;
  html::ext_ctl without(record_proc, &r, DV_HANDLE_MOUSE);
  EXPECT_FALSE(without.forward_call(*p.v, p.element(a), &payload));
  EXPECT_TRUE(r.forwarded.empty());
  html::ext_ctl with(record_proc, &r, DV_HANDLE_FORWARDED_CALL);
  EXPECT_TRUE(with.forward_call(*p.v, p.element(a), &payload));
  ASSERT_EQ(r.forwarded.size(), 1u);
  EXPECT_EQ(r.forwarded[0], &payload);  // the caller's pointer, unchanged

  // A paragraph is no focus target of its own; a handler that asks for
  // focus events makes it one, but not when it is disabled.
  EXPECT_FALSE(p.element(a)->is_focusable(p.v));
  focus.subscribe = DV_HANDLE_FOCUS;
  p.api->api_attach_event_handler(a, record_proc, &focus);
  p.api->api_attach_event_handler(b, record_proc, &focus);
  p.element(b)->set_state(p.v, html::STATE_DISABLED);
  EXPECT_TRUE(p.element(a)->is_focusable(p.v));
  EXPECT_FALSE(p.element(b)->is_focusable(p.v));
  keys.subscribe = DV_HANDLE_KEY;
  const DV_HELEMENT c = p.find("body");
  p.api->api_attach_event_handler(c, record_proc, &keys);
  EXPECT_FALSE(p.element(c)->is_focusable(p.v));
}

}  // namespace
