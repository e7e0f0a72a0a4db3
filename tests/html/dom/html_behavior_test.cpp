// The behavior base: every inherited hook declines, and the view's offering
// walks give an event to each subscribed behavior in chain order.
#include "engine/html/dom/html_behavior.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

class bare : public ctl {};

// A behavior that overrides nothing declines every event group and every
// query, has no content of its own and lets edits go to its element.
TEST(Behaviors, DefaultsDecline) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<element> e = new element(tag::T_DIV);
  tool::handle<ctl> b = new bare;
  view& vw = *v;
  event_gesture g(e, {}, gesture_params(), 0);
  event_exchange x(e, 0, 0, nullptr, {}, nullptr);
  event_behavior be(e, e, 22, 0);
  event_scroll s(e, 13, true, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
  event_command c(e, e);
  event_focus f(e, nullptr, 2, 0, false);
  event_key k(e, 0, 'A', 0);
  event_mouse m(e, 4, {}, 1, 0, 4);
  EXPECT_FALSE(b->on_gesture(vw, e, g));
  EXPECT_FALSE(b->on_exchange(vw, e, x));
  EXPECT_FALSE(b->on_behavior_event(vw, e, be));
  EXPECT_FALSE(b->on_scroll(vw, e, s));
  EXPECT_FALSE(b->on_command(vw, e, c));
  EXPECT_FALSE(b->on_focus(vw, e, f));
  EXPECT_FALSE(b->on_key(vw, e, k));
  EXPECT_FALSE(b->on_mouse(vw, e, m));
  tool::value out;
  tool::ustring kind(u"kept");
  EXPECT_FALSE(b->on_timer(vw, e, 1, 0, 1));
  EXPECT_FALSE(b->start_scroll_animation(vw, e, 0, 10.0f, 2));
  EXPECT_FALSE(b->set_width_attr(vw, e, 1.0f));
  EXPECT_FALSE(b->set_height_attr(vw, e, 1.0f));
  EXPECT_FALSE(b->call_method(vw, e, "m", nullptr, 0, out));
  EXPECT_FALSE(b->on_data_arrived(vw, e, nullptr));
  EXPECT_FALSE(b->on_data_request(vw, e, nullptr));
  int edges = SCROLL_EDGE_TOP;
  scroll_info info;
  tool::ustring text(u"kept");
  gool::geom::rect_t<int> box;
  void* part = nullptr;
  EXPECT_FALSE(b->on_scroll_overflow(e, edges));
  EXPECT_EQ(edges, SCROLL_EDGE_TOP);
  EXPECT_FALSE(b->handle_scroll_to(vw, e, {}, 0));
  EXPECT_FALSE(b->get_scroll_info(vw, e, info));
  EXPECT_FALSE(b->handle_point_request(vw, e, 1, 1, 0));
  EXPECT_FALSE(b->on_layout_step(vw, e));
  EXPECT_EQ(b->get_content_image(vw, e), nullptr);
  EXPECT_FALSE(b->get_text(vw, e, text));
  EXPECT_FALSE(b->set_html(vw, e, tool::slice<uint8_t>()));
  EXPECT_FALSE(b->get_caret_rect(vw, e, box));
  EXPECT_FALSE(b->get_selection_box(vw, e, box));
  EXPECT_FALSE(b->get_window_part(part));
  EXPECT_FALSE(b->extension_query_a(1, 2, 3));
  EXPECT_EQ(b->get_items_container(e), nullptr);
  EXPECT_EQ(b->get_selection_ctx(e), nullptr);
  EXPECT_TRUE(b->get_text_before_selection(vw, e, 5).is_empty());
  EXPECT_TRUE(b->get_text_after_selection(vw, e, 5).is_empty());
  EXPECT_TRUE(b->get_selected_text(vw, e).is_empty());
  EXPECT_FALSE(b->delete_surrounding_text(vw, e, 1, 1));
  EXPECT_FALSE(b->set_composition_range(vw, e, 0, 1));
  EXPECT_FALSE(b->select_text_range(vw, e, 0, 1));
  EXPECT_FALSE(b->end_composition(vw, e));
  EXPECT_EQ(text, u"kept");
  // An enabled, writable element is editable.
  EXPECT_TRUE(b->is_editable(e));
  EXPECT_FALSE(b->get_value(vw, e, out));
  EXPECT_FALSE(b->set_value(vw, e, tool::value(1)));
  EXPECT_FALSE(b->set_text(vw, e, tool::make_slice(u"x")));
  EXPECT_FALSE(b->get_text_input_kind(e, kind));
  EXPECT_EQ(kind, u"kept");
  EXPECT_FALSE(b->handle_scroll_by(vw, e, 0.0f, 4.0f, 2));
  EXPECT_EQ(b->get_content_root(e), nullptr);
  EXPECT_EQ(b->get_mutation_target(e), e.ptr());
  EXPECT_TRUE(out.is_undefined());

  // The base has no drawing context: the callback is never called.
  bool called = false;
  EXPECT_FALSE(b->invoke_drawing_callback(vw, e, [&](uint64_t) { return called = true; }));
  EXPECT_FALSE(called);
  script_value ctx_out;
  EXPECT_FALSE(b->get_context(vw, e, tool::make_slice("2d"), ctx_out));
  EXPECT_TRUE(ctx_out.is_void());
}

// A behavior for the offering walks: answers as told, records the call,
// and may take its element out of the document.
class answering : public ctl {
 public:
  answering(uint32_t mask, bool answer, std::vector<int>* log, int id) : ctl(mask), answer(answer), log(log), id(id) {}
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override {
    log->push_back(id);
    if (remove) e->detach(true, nullptr);
    return answer;
  }
  bool on_key(view& v, element* e, event_key& evt) override {
    log->push_back(id);
    return answer;
  }
  bool answer;
  std::vector<int>* log;
  int id;
  bool remove = false;
};

TEST(Behaviors, OfferingWalk) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<document> doc = dravin_test::parse("<p id=p>x</p>");
  doc->set_view(v);
  tool::handle<element> p = doc->find_by_id(tool::ustring(u"p"));
  ASSERT_TRUE(p);
  struct {
    bool answers[3];
    uint32_t masks[3];
    bool remove_at_first;
    std::vector<int> called;
    bool handled;
  } rows[] = {
      // A true answer does not stop the walk.
      {{true, false, false}, {0x100, 0x100, 0x100}, false, {0, 1, 2}, true},
      {{false, false, false}, {0x100, 0x100, 0x100}, false, {0, 1, 2}, false},
      // Unsubscribed behaviors are passed over.
      {{false, true, false}, {0x100, 0x2, 0x100}, false, {0, 2}, false},
      // A handler that takes the element out of the view ends the walk.
      {{true, false, false}, {0x100, 0x100, 0x100}, true, {0}, true},
  };
  for (const auto& r : rows) {
    std::vector<int> log;
    tool::handle<ctl> chain;
    answering* first = nullptr;
    for (int i = 2; i >= 0; --i) {
      answering* b = new answering(r.masks[i], r.answers[i], &log, i);
      b->next = chain;
      chain = b;
      first = b;
    }
    first->remove = r.remove_at_first;
    p->behaviors = chain;
    event_behavior e(p, p, 22, 0);
    EXPECT_EQ(v->call_behaviors_behavior_event(p, e), r.handled);
    EXPECT_EQ(log, r.called);
    if (r.remove_at_first) break;
  }
  // An event handled before the walk stays handled.
  event_key k(p, 0, 'A', 0);
  k.code_word |= HANDLED;
  p->behaviors = nullptr;
  EXPECT_TRUE(v->call_behaviors_key(p, k));
  doc->set_view(nullptr);
}

}  // namespace
