// The virtual list in the headless view over a data set that a handler on
// the list serves by index: the requests it makes, the counts it keeps,
// the window it trims, and where navigation leaves it. Records are 15
// pixels high in a list 150 pixels high (ten in view).
#include "engine/html/behaviors/lists/html_ctl_vlist.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scrollbar.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/tool/tl_ustring.h"
#include "tests/html/behaviors/behavior_page_fixture.h"

namespace {

using namespace html;
using behavior::vlist_ctl;

// Serves records [0, size) of a data set: each an element "r<index>".
class data_set : public ctl {
 public:
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override {
    if (evt.event_code() != html::EVENT_CONTENT_REQUIRED || evt.is_sinking()) return false;
    const int length = evt.data["length"].get_int(0);
    const tool::value start = evt.data["start"];
    const int where = evt.data["where"].get_int(0);
    requests.push_back("{" + std::to_string(length) + "," +
                       (start.is_undefined() ? "u" : std::to_string(start.get_int(0))) + "," + std::to_string(where) +
                       "}");
    if (on_request) on_request(v, e);
    if (!e->parent_element()) return true;
    int64_t first = 0;
    if (where == 1) {
      first = start.is_undefined() ? 0 : start.get_int(0);
      for (int64_t i = first; i < first + length && i < size; ++i) e->append_child(record(v, i), &v);
      low = e->element_count() ? index_of(e->child_element(0)) : first;
    } else if (where == -1) {
      const int64_t last = start.is_undefined() ? size - 1 : start.get_int(0);
      first = tool::max<int64_t>(0, last - length + 1);
      for (int64_t i = last; i >= first; --i) e->insert_child(0, record(v, i), &v);
      low = first;
    } else {
      first = start.get_int(0);
      e->remove_children(&v);
      for (int64_t i = first; i < first + length && i < size; ++i) e->append_child(record(v, i), &v);
      low = first;
    }
    const int64_t high = low + e->element_count();
    tool::value data = evt.data;
    data.set_item(tool::value("morebefore"), tool::value(int(low)));
    if (size - high > INT_MAX)
      data.set_item(tool::value("moreafter"), tool::value::make_int64(size - high));
    else
      data.set_item(tool::value("moreafter"), tool::value(int(size - high)));
    if (forced.is_defined()) {
      data.set_item(tool::value("morebefore"), forced);
      data.set_item(tool::value("moreafter"), forced);
    }
    evt.data = data;
    return true;
  }
  static int64_t index_of(element* r) {
    return std::stoll(std::string(tool::string(r->get_id_attr()).c_str()).substr(1));
  }
  tool::handle<element> record(view& v, int64_t i) {
    tool::handle<element> r = new element(tag_id(tag::T_DIV));
    r->attributes.set(symbol_v(ATTR_ID), tool::ustring(tool::string(("r" + std::to_string(i)).c_str())));
    return r;
  }
  int64_t size = 1000;
  int64_t low = 0;
  // When set, the "moreafter" and "morebefore" it answers instead.
  tool::value forced;
  std::vector<std::string> requests;
  std::function<void(view&, element*)> on_request;
};

class VirtualList : public dravin_test::BehaviorPage {
 public:
  void SetUp() override { init({vlist_ctl::register_factory}); }
  vlist_ctl* list(int64_t size, const char* style = "", int record_height = 15) {
    make("<style>#L > div { display: block; height: " + std::to_string(record_height) +
         "px; margin: 0 }</style>"
         "<div id=L style='behavior: virtual-list; height: 150px; overflow: scroll; " +
         style + "'></div>");
    data = new data_set;
    data->size = size;
    el("L")->append_behavior(v, data);
    vl = behavior_of<vlist_ctl>("L", "virtual-list");
    v->run_tasks();
    relayout();
    return vl;
  }
  std::string requests() {
    std::string s;
    for (const std::string& r : data->requests) s += (s.empty() ? "" : " ") + r;
    data->requests.clear();
    return s;
  }
  // "first..last of total" of the buffer, and the first record in view.
  std::string buffer() {
    element *f = nullptr, *l = nullptr;
    vl->visible_items(*v, f, l);
    return std::to_string(vl->items_before) + "+" + std::to_string(vl->record_count()) + "+" +
           std::to_string(vl->items_after) + " top " + (f ? std::string(tool::string(f->get_id_attr()).c_str()) : "-");
  }
  bool scroll(uint32_t code, int pos = 0) {
    event_scroll evt(el("L"), code, true, pos, html::SCROLL_SOURCE_KEYBOARD, 0);
    return vl->on_scroll(*v, el("L"), evt);
  }
  vlist_ctl* vl = nullptr;
  tool::handle<data_set> data;
};

TEST_F(VirtualList, FirstFillAndCounts) {
  struct row {
    const char* why;
    int64_t size;
    const char* style;
    const char* requests;
    const char* buffer;
  } rows[] = {
      {"an empty list asks for a window from the start", 1000, "", "{160,u,1}", "0+160+840 top r0"},
      {"a short data set", 50, "", "{160,u,1}", "0+50+0 top r0"},
      {"bottom aligned asks for the end", 1000, "vertical-align: bottom", "{160,u,-1}", "840+160+0 top r990"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(list(r.size, r.style)) << r.why;
    EXPECT_EQ(requests(), r.requests) << r.why;
    EXPECT_EQ(buffer(), r.buffer) << r.why;
    EXPECT_EQ(vl->total_items(), r.size) << r.why;
  }
}

TEST_F(VirtualList, AFullWindowIsTrimmedAndTheViewStays) {
  ASSERT_TRUE(list(1000));
  requests();
  // to the end of the buffer, then past it: records come after, the front goes
  vl->scroll_to(*v, gool::geom::point_t<int>(0, 160 * 15 - 150), false);
  EXPECT_EQ(buffer(), "0+160+840 top r150");
  EXPECT_TRUE(vl->extend_after(*v, tool::int_v(), tool::int_v(100)));
  EXPECT_EQ(requests(), "{100,160,1}");
  EXPECT_EQ(buffer(), "100+160+740 top r150");  // the same record on top
  EXPECT_TRUE(vl->extend_before(*v, tool::int_v(), tool::int_v(30)));
  EXPECT_EQ(requests(), "{30,99,-1}");
  EXPECT_EQ(buffer(), "70+160+770 top r150");
}

TEST_F(VirtualList, Navigation) {
  struct row {
    const char* why;
    std::function<bool(VirtualList&)> act;
    bool answer;
    const char* requests;
    const char* buffer;
  } rows[] = {
      {"advance_to 990 starts the window at 921", [](VirtualList& t) { return t.vl->advance_to(*t.v, 990, 0); }, true,
       "{80,921,0}", "921+79+0 top r990"},
      {"Down from 120 shows 121 on top",
       [](VirtualList& t) {
         t.vl->advance_to(*t.v, 120, 0);
         t.requests();
         return t.scroll(html::SCROLL_CODE_STEP_PLUS);
       },
       true, "{80,121,0}", "121+80+799 top r121"},
      {"Page Up from 300 with ten in view goes to 291",
       [](VirtualList& t) {
         t.vl->advance_to(*t.v, 300, 0);
         t.requests();
         return t.scroll(html::SCROLL_CODE_PAGE_MINUS);
       },
       true, "{80,291,0}", "291+80+629 top r291"},
      {"Page Up from 5 goes to 0",
       [](VirtualList& t) {
         t.vl->advance_to(*t.v, 5, 0);
         t.requests();
         return t.scroll(html::SCROLL_CODE_PAGE_MINUS);
       },
       true, "{80,0,0}", "0+80+920 top r0"},
      {"end empties the list and asks for the last page",
       [](VirtualList& t) { return t.vl->navigate(*t.v, tool::value(tool::ustring(u"end")), tool::int_v()); }, true,
       "{10,u,-1}", "990+10+0 top r990"},
      {"a number reloads from that record",
       [](VirtualList& t) { return t.vl->navigate(*t.v, tool::value(42), tool::int_v()); }, true, "{80,42,0}",
       "42+80+878 top r42"},
      {"position without an index",
       [](VirtualList& t) { return t.vl->navigate(*t.v, tool::value(tool::ustring(u"position")), tool::int_v()); },
       false, "", "0+160+840 top r0"},
      {"an unknown word",
       [](VirtualList& t) { return t.vl->navigate(*t.v, tool::value(tool::ustring(u"middle")), tool::int_v()); }, false,
       "", "0+160+840 top r0"},
      {"a horizontal event is not the list's",
       [](VirtualList& t) {
         event_scroll evt(t.el("L"), html::SCROLL_CODE_STEP_PLUS, false, 0, html::SCROLL_SOURCE_KEYBOARD, 0);
         return t.vl->on_scroll(*t.v, t.el("L"), evt);
       },
       false, "", "0+160+840 top r0"},
      {"nor one from the animator",
       [](VirtualList& t) {
         event_scroll evt(t.el("L"), html::SCROLL_CODE_STEP_PLUS, true, 0, html::SCROLL_SOURCE_ANIMATOR, 0);
         return t.vl->on_scroll(*t.v, t.el("L"), evt);
       },
       false, "", "0+160+840 top r0"},
      {"a scroll bar position past the buffer",
       [](VirtualList& t) { return t.scroll(html::SCROLL_CODE_POS, 500 * 15); }, true, "{80,500,0}",
       "500+80+420 top r500"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(list(1000)) << r.why;
    requests();
    EXPECT_EQ(r.act(*this), r.answer) << r.why;
    EXPECT_EQ(requests(), r.requests) << r.why;
    EXPECT_EQ(buffer(), r.buffer) << r.why;
  }
}

// The list keeps its vertical bar over the whole data set (1000 records
// of 15 pixels): the bar's position is the virtual offset of the top,
// while the element's content position is that within the buffer; the
// element's own scrolling and laying out leave the bar alone, and a drag
// of the slider goes to the offset it names.
TEST_F(VirtualList, TheVerticalBarSpansTheDataSet) {
  ASSERT_TRUE(list(1000));
  element* l = el("L");
  auto bar = [&]() { return l->ldata->sb().own_vsb(); };
  ASSERT_TRUE(bar());
  EXPECT_EQ(bar()->min, 0);
  EXPECT_EQ(bar()->max, 1000 * 15 - 1);
  EXPECT_EQ(bar()->page, 150);
  EXPECT_EQ(bar()->get_position(), 0);

  vl->scroll_to(*v, gool::geom::point_t<int>(0, 300), false);
  EXPECT_EQ(bar()->get_position(), 300);
  EXPECT_EQ(l->scroll_pos().y, 300);
  EXPECT_TRUE(vl->advance_to(*v, 500, 0));
  EXPECT_EQ(buffer(), "500+80+420 top r500");
  EXPECT_EQ(bar()->get_position(), 500 * 15);
  EXPECT_EQ(l->scroll_pos().y, 0) << "the content position is the buffer's";

  l->set_scroll_pos(v, gool::geom::point_t<int>(0, 30), false, false);
  EXPECT_EQ(l->scroll_pos().y, 30);
  EXPECT_EQ(bar()->get_position(), 500 * 15) << "scrolling the content leaves the bar";
  relayout();
  ASSERT_TRUE(bar());
  EXPECT_EQ(bar()->max, 1000 * 15 - 1) << "laying out keeps the data set's range";

  bar()->notify(v, l, html::SCROLL_CODE_POS, 200 * 15, 0);
  EXPECT_EQ(buffer(), "200+80+720 top r200");
  EXPECT_EQ(bar()->get_position(), 200 * 15);
}

TEST_F(VirtualList, ItemsByIndexAndWindowSizes) {
  ASSERT_TRUE(list(1000));
  EXPECT_EQ(vl->advance_to_item(*v, -1), nullptr);
  EXPECT_EQ(vl->advance_to_item(*v, 1000), nullptr);
  vl->advance_to(*v, 100, 0);
  requests();
  element* r50 = vl->advance_to_item(*v, 50);
  EXPECT_EQ(requests(), "{80,0,0}");  // 50 - 80 + 1, held at 0
  ASSERT_TRUE(r50);
  EXPECT_EQ(data_set::index_of(r50), 50);
  struct row {
    int n;
    int window, batch;
  } sizes[] = {{0, 160, 80}, {101, 101, 50}, {-4, 160, 80}, {1, 1, 1}};
  for (const row& s : sizes) {
    vl->set_window_size(s.n);
    EXPECT_EQ(vl->window_size, s.window) << s.n;
    EXPECT_EQ(vl->batch_size, s.batch) << s.n;
  }
  int edges = SCROLL_EDGE_TOP | SCROLL_EDGE_BOTTOM;
  vl->items_before = 3;
  vl->items_after = 4;
  EXPECT_TRUE(vl->on_scroll_overflow(el("L"), edges));
  EXPECT_EQ(edges, 0);
}

// Counts beyond 32 bits stay exact; a handler that takes the list away ends
// the request.
TEST_F(VirtualList, HugeSetsAndVanishingLists) {
  ASSERT_TRUE(list(5000000000LL));
  EXPECT_EQ(vl->total_items(), 5000000000LL);
  EXPECT_EQ(vl->metrics(*v).after_height, (5000000000LL - 160) * 15);
  ASSERT_TRUE(list(1000));
  requests();
  data->on_request = [](view& v, element* e) { e->parent_element()->remove_child(e, true, &v); };
  const tool::handle<ctl> held(vl);
  EXPECT_EQ(vl->request_items(*v, 10, 1, tool::int_v(160)), 0);
  EXPECT_EQ(vl->items_after, 840);  // unchanged
}

// Hostile counts from the handler and the script interface: numbers
// beyond 2^53 - 1 are held there with a diagnostic, NaN counts nothing,
// negatives count 0; the set's heights and the scroll steps stay bounded.
TEST_F(VirtualList, HostileCountsAreHeldAtTheBound) {
  const double inf = std::numeric_limits<double>::infinity();
  const int64_t max = behavior::VLIST_MAX_RECORDS;
  const struct {
    tool::value answer;
    int64_t after;
    const char* diagnostic;
  } rows[] = {
      {tool::value(1e18), max, "virtual-list: moreafter 1e+18 is outside -9007199254740991 to 9007199254740991"},
      {tool::value(1e300), max, "moreafter 1.0000000000000001e+300 is outside"},
      {tool::value(inf), max, "moreafter inf is outside"},
      {tool::value(-inf), 0, "moreafter -inf is outside"},
      {tool::value(std::numeric_limits<double>::quiet_NaN()), 0, "virtual-list: moreafter NaN is no record count"},
      {tool::value::make_int64(INT64_MAX), max, "moreafter 9.2233720368547758e+18 is outside"},
      {tool::value::make_int64(max), max, ""},
      {tool::value(-5), 0, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(tool::to_utf8(r.answer.to_string()).c_str());
    ASSERT_TRUE(list(1000));
    dravin_test::diagnostics diag;
    data->forced = r.answer;
    ASSERT_TRUE(vl->extend_after(*v, tool::int_v(), tool::int_v(10)));
    EXPECT_EQ(vl->items_after, r.after);
    EXPECT_NE(diag.text().find(r.diagnostic), std::string::npos) << diag.text();
    vl->items_before = vl->items_after;
    const behavior::vlist_metrics m = vl->metrics(*v);
    EXPECT_GE(m.total_height(), 0);
    EXPECT_EQ(m.after_height, r.after * 15);
    EXPECT_LE(vl->total_items(), 2 * max + vl->record_count());
    // steps of any size, the bar and the scripts' counts follow
    for (const float step : {1e30f, -1e30f, float(inf), float(-inf), float(std::numeric_limits<double>::quiet_NaN())}) {
      vl->scroll_by_dips(*v, step);
      EXPECT_TRUE(vl->handle_scroll_by(*v, el("L"), 0, step, 2));
    }
    EXPECT_TRUE(scroll(html::SCROLL_CODE_END));
    data->forced = tool::value();
  }
  // Tall records: the heights of the records around the buffer stop at a
  // quarter of the 64-bit range, so their sum stays within it.
  ASSERT_TRUE(list(1000, "", 5000));
  data->forced = tool::value(inf);
  {
    dravin_test::diagnostics quiet;
    ASSERT_TRUE(vl->extend_after(*v, tool::int_v(), tool::int_v(1)));
  }
  EXPECT_EQ(vl->metrics(*v).before_height, INT64_MAX / 4);
  EXPECT_EQ(vl->metrics(*v).after_height, INT64_MAX / 4);
  EXPECT_GT(vl->metrics(*v).total_height(), 0);
  data->forced = tool::value();

  // The script interface: counts and indexes held the same way.
  ASSERT_TRUE(list(1000));
  const dravin::om::passport* p = vl->asset_get_passport();
  auto set = [&](int property, tool::value n) {
    return p->properties[property].u.accessor.setter(vl->as_asset(), reinterpret_cast<dv_value*>(&n)) != 0;
  };
  auto advance = [&](tool::value index) {
    tool::value out;
    EXPECT_TRUE(p->methods[2].func(vl->as_asset(), 1, reinterpret_cast<const dv_value*>(&index),
                                   reinterpret_cast<dv_value*>(&out)));
    return out;
  };
  dravin_test::diagnostics diag;
  EXPECT_TRUE(set(6, tool::value(1e300)));
  EXPECT_EQ(vl->items_before, max);
  EXPECT_FALSE(set(7, tool::value(std::numeric_limits<double>::quiet_NaN()))) << "NaN sets nothing";
  EXPECT_EQ(vl->items_after, 840);
  EXPECT_TRUE(set(7, tool::value(-inf)));
  EXPECT_EQ(vl->items_after, 0);
  EXPECT_NE(diag.text().find("virtual-list: itemsBefore 1.0000000000000001e+300 is outside"), std::string::npos);
  EXPECT_NE(diag.text().find("virtual-list: itemsAfter NaN is no record count"), std::string::npos);
  EXPECT_TRUE(advance(tool::value(std::numeric_limits<double>::quiet_NaN())).is_null());
  EXPECT_TRUE(advance(tool::value(-1e300)).is_null());
  EXPECT_FALSE(advance(tool::value(5.0)).is_null());
  EXPECT_EQ(vl->total_items(), 1000) << "the data set's own counts again";
  EXPECT_TRUE(advance(tool::value(1e300)).is_null()) << "past the set's end";
}

// A wheel step runs through the list's animator: past the end of the buffer
// the records after it load (the front trimmed, the content kept in place)
// and the step is computed again over them; above its top the records
// before it load. The wheel's delta is positive towards the top.
TEST_F(VirtualList, WheelStepsLoadAtTheEdges) {
  ASSERT_TRUE(list(1000));
  element* l = el("L");
  auto bar = [&]() { return l->ldata->sb().own_vsb()->get_position(); };
  vl->scroll_to(*v, gool::geom::point_t<int>(0, 160 * 15 - 150), false);
  requests();
  const struct {
    const char* why;
    int delta;
    const char* requests;
    const char* buffer;
  } rows[] = {
      {"past the end: twenty more, twenty fewer at the front", -30, "{20,160,1}", "20+160+820 top r152"},
      {"back up within the buffer", 30, "", "20+160+820 top r150"},
      {"within the buffer, down", -15, "", "20+160+820 top r151"},
  };
  for (const auto& r : rows) {
    EXPECT_TRUE(vl->handle_scroll_by(*v, l, 0, float(r.delta), 2)) << r.why;
    EXPECT_EQ(requests(), r.requests) << r.why;
    EXPECT_EQ(buffer(), r.buffer) << r.why;
    EXPECT_EQ(bar(), vl->items_before * 15 + l->scroll_pos().y) << r.why << ": the bar follows";
  }
  ASSERT_TRUE(vl->advance_to(*v, 500, 0));
  requests();
  EXPECT_TRUE(vl->handle_scroll_by(*v, l, 0, 30, 2));
  EXPECT_EQ(requests(), "{20,499,-1}");
  EXPECT_EQ(buffer(), "480+100+420 top r498");
  EXPECT_TRUE(vl->handle_scroll_by(*v, l, 0, 0, 2)) << "always taken";
  EXPECT_EQ(html::find_scroll_animator(l), nullptr) << "a step runs no animation";
}

// Decelerating scrolls are the list's: its own animator runs them (one per
// element, replacing another), the vertical velocity by the input kind's
// rule, the horizontal one dropped; a fling that passes the buffer's end
// loads records as it goes. "gesturestart" stamps the animator's clock;
// the behavior's leaving stops it.
TEST_F(VirtualList, FlingsRunTheListsOwnAnimator) {
  ASSERT_TRUE(list(1000));
  v->attach_window();  // the animation loop runs only for a native window
  element* l = el("L");
  html::scroll_to_y(v, l, 400);
  ASSERT_NE(html::find_scroll_animator(l), nullptr);
  const struct {
    int kind;
    float delta, velocity, decay;
  } rows[] = {
      {0, -48, -2, 0.86f}, {2, -1.5f, -1.5f, 0.97f}, {3, 2, 2, 0.97f}, {5, -1, -1, 0.97f}, {4, 24, 1, 0.86f},
  };
  for (const auto& r : rows) {
    EXPECT_TRUE(vl->on_scroll_gesture(*v, l, 7, r.delta, r.kind)) << r.kind;
    ASSERT_EQ(html::find_scroll_animator(l), vl->animator.ptr()) << r.kind;
    EXPECT_EQ(vl->animator->mode_x, html::scroll_animator::IDLE) << r.kind;
    EXPECT_EQ(vl->animator->velocity.x, 0.0f) << r.kind;
    EXPECT_EQ(vl->animator->mode_y, html::scroll_animator::INERTIA) << r.kind;
    EXPECT_FLOAT_EQ(vl->animator->velocity.y, r.velocity) << r.kind;
    EXPECT_FLOAT_EQ(vl->animator->decay, r.decay) << r.kind;
  }
  int animators = 0;
  for (const html::animation* a = l->animations(); a; a = a->next.ptr())
    animators += a->is_of_type(html::scroll_animator::class_id());
  EXPECT_EQ(animators, 1);
  EXPECT_FALSE(l->flags.bits & EF_DELAY_MEASUREMENT_ALLOWED) << "the moving list is measured at once";

  vl->scroll_to(*v, gool::geom::point_t<int>(0, 2000), false);
  requests();
  EXPECT_TRUE(vl->on_scroll_gesture(*v, l, 0, -3, 2));  // 48 pixels a step, about 1,600 in all
  for (int i = 0; i < 200 && html::find_scroll_animator(l); ++i) {
    v->clock->advance(16);
    v->pump();
  }
  EXPECT_EQ(html::find_scroll_animator(l), nullptr) << "the fling ran out";
  EXPECT_NE(requests().find(",1}"), std::string::npos) << "records after the buffer were asked for";
  EXPECT_GT(vl->items_before, 0) << buffer();
  EXPECT_EQ(vl->metrics(*v).content_height, vl->record_count() * 15) << "the records were measured while it ran";
  EXPECT_EQ(l->ldata->sb().own_vsb()->get_position(), vl->items_before * 15 + l->scroll_pos().y) << buffer();

  html::gesture_params start;
  html::event_gesture begin(l, {5, 5}, start, 0);
  v->clock->advance(7);
  EXPECT_FALSE(vl->on_gesture(*v, l, begin));
  EXPECT_EQ(vl->animator->last_step_time, v->get_ticks());

  EXPECT_TRUE(vl->on_scroll_gesture(*v, l, 0, -3, 2));
  const tool::handle<behavior::vlist_animator> kept = vl->animator;
  ASSERT_TRUE(l->detach_behavior_by_name(v, tool::make_slice("virtual-list")));
  EXPECT_EQ(html::find_scroll_animator(l), nullptr);
  EXPECT_EQ(kept->list, nullptr);
}

// At its first record the list still asks for earlier ones (a chat that
// shows its end first gains older records later); where the style lets
// the content stretch, a step past either end stretches it; a running
// animation's goal follows the content when records before it go.
TEST_F(VirtualList, EdgesAskAgainStretchAndKeepTheGoal) {
  ASSERT_TRUE(list(1000));
  element* l = el("L");
  requests();
  ASSERT_EQ(vl->items_before, 0);
  int older = 0;
  data->on_request = [&](view& v, element* e) {
    if (older < 2) e->insert_child(0, data->record(v, 9000 + older++), &v);
  };
  EXPECT_TRUE(vl->scroll_up_by(*v, 30, tool::int_v(), tool::int_v()));
  EXPECT_EQ(requests(), "{10,-1,-1}") << "asked at the top";
  EXPECT_EQ(std::string(tool::string(l->child_element(0)->get_id_attr()).c_str()), "r9000");
  EXPECT_EQ(l->scroll_pos().y, 0) << "without overscroll the step stops at the top";
  data->on_request = nullptr;

  make(
      std::string("<style>#L > div { display: block; height: 15px; margin: 0 }</style>"
                  "<div id=L style='behavior: virtual-list; height: 150px; overflow: scroll; "
                  "overscroll-behavior: contain'></div>"));
  data = new data_set;
  el("L")->append_behavior(v, data);
  vl = behavior_of<vlist_ctl>("L", "virtual-list");
  v->run_tasks();
  relayout();
  l = el("L");
  ASSERT_EQ(vl->record_count(), 160);
  vl->scroll_to(*v, gool::geom::point_t<int>(0, 160 * 15 - 150), false);
  EXPECT_TRUE(vl->on_scroll_gesture(*v, l, 0, -1, 2));  // the list's animator runs
  ASSERT_TRUE(vl->animator);
  vl->animator->target.y = 160 * 15 - 100;
  requests();
  EXPECT_TRUE(vl->scroll_down_by(*v, 30, tool::int_v(), tool::int_v()));
  EXPECT_EQ(requests(), "{10,160,1}");
  EXPECT_EQ(vl->items_before, 10);
  EXPECT_EQ(vl->animator->target.y, 160 * 15 - 100 - 10 * 15) << "the goal moved with the records";

  ASSERT_TRUE(vl->advance_to(*v, 0, 0));
  requests();
  vl->scroll_up_by(*v, 30, tool::int_v(), tool::int_v());
  EXPECT_LT(l->stored_scroll_pos().y, 0) << "stretched past the top";
  ASSERT_TRUE(vl->advance_to(*v, 1000, 0));
  ASSERT_EQ(vl->items_after, 0);
  vl->scroll_to(*v, gool::geom::point_t<int>(0, vl->metrics(*v).content_height - 150), false);
  requests();
  vl->scroll_down_by(*v, 30, tool::int_v(), tool::int_v());
  EXPECT_GT(l->stored_scroll_pos().y, vl->metrics(*v).content_height - 150) << "stretched past the end";
}

// Setting a count puts the bar in records until the next move.
TEST_F(VirtualList, CountsSetTheBarInRecords) {
  ASSERT_TRUE(list(1000));
  ASSERT_TRUE(vl->advance_to(*v, 500, 0));
  scrollbar* bar = el("L")->ldata->sb().own_vsb();
  ASSERT_TRUE(vl->set_items_before(*v, 600, true));
  EXPECT_EQ(bar->max, 600 + 80 + 420 - 1);
  EXPECT_EQ(bar->page, 10);
  EXPECT_EQ(bar->get_position(), 600);
  ASSERT_TRUE(vl->set_items_before(*v, 30, false));
  EXPECT_EQ(bar->max, 600 + 80 + 30 - 1);
  vl->scroll_to(*v, gool::geom::point_t<int>(0, 15), false);
  EXPECT_EQ(bar->max, (600 + 80 + 30) * 15 - 1) << "in pixels again";
  EXPECT_EQ(bar->get_position(), 601 * 15);
}

// Size changes while a refit waits ask for no second one: one task runs
// however often the size changed, and the refit it makes holds the end.
TEST_F(VirtualList, ARefitIsQueuedOnce) {
  ASSERT_TRUE(list(1000));
  requests();
  vl->scroll_to(*v, gool::geom::point_t<int>(0, 160 * 15 - 150), false);
  for (int i = 0; i < 3; ++i) vl->on_size(*v, el("L"));
  EXPECT_EQ(v->run_tasks(), 1);
  vl->on_size(*v, el("L"));
  EXPECT_EQ(v->run_tasks(), 1) << "queued again once it ran";
  EXPECT_EQ(buffer(), "0+160+840 top r150");
  EXPECT_EQ(requests(), "");
}

// A list whose page goes before its first fill or its refit ran is let go
// of with the page: the work its view drops holds nothing.
TEST_F(VirtualList, AListWhosePageGoesFirstGoesWithIt) {
  for (bool refit : {false, true}) {
    SCOPED_TRACE(refit ? "refit" : "first fill");
    make(
        "<style>#L > div { display: block; height: 15px; margin: 0 }</style>"
        "<div id=L style='behavior: virtual-list; height: 150px; overflow: scroll'></div>");
    data = new data_set;
    el("L")->append_behavior(v, data);
    const tool::handle<vlist_ctl> kept = behavior_of<vlist_ctl>("L", "virtual-list");
    if (refit) {
      v->run_tasks();
      relayout();
      ASSERT_GT(kept->record_count(), 0);
      kept->on_size(*v, el("L"));
    }
    // The page and its view go with the work still queued.
    doc->set_view(nullptr);
    doc = nullptr;
    v = nullptr;
    data = nullptr;
    EXPECT_EQ(int32_t(kept->_ref_cntr), 1) << "only this test holds the list";
  }
  // A list taken off its element before its first fill ran is gone when
  // the fill's turn comes: the turn does nothing.
  make(
      "<style>#L > div { display: block; height: 15px; margin: 0 }</style>"
      "<div id=L style='behavior: virtual-list; height: 150px; overflow: scroll'></div>");
  ASSERT_TRUE(el("L")->detach_behavior_by_name(v, tool::make_slice("virtual-list")));
  EXPECT_EQ(v->run_tasks(), 1);
  EXPECT_EQ(el("L")->element_count(), 0);
}

// A view whose element updates wait in a real queue until it is flushed.
class queued_view : public dravin_test::test_view {
 public:
  update_queue* get_update_queue() override { return &q; }
  void add_to_update(element* e, update_kind kind) override {
    dravin_test::test_view::add_to_update(e, kind);
    q.add_to_update(this, e, kind);
  }
  update_queue q;
};

// A position asked with the flush flag (an offset mapped into the buffer, a
// window replaced) is set once the view's pending updates are done; one
// without it leaves them waiting.
TEST_F(VirtualList, AFlushedMoveDoesThePendingUpdatesFirst) {
  tool::handle<queued_view> qv = new queued_view;
  make(
      "<style>#L > div { display: block; height: 15px; margin: 0 }</style>"
      "<div id=L style='behavior: virtual-list; height: 150px; overflow: scroll'></div>",
      qv);
  data = new data_set;
  el("L")->append_behavior(v, data);
  vl = behavior_of<vlist_ctl>("L", "virtual-list");
  v->run_tasks();
  relayout();
  qv->q.flush(v);
  ASSERT_TRUE(qv->q.is_idle());
  for (bool flush : {false, true}) {
    qv->add_to_update(vl->record_at(3), UPDATE_RELAYOUT);
    ASSERT_FALSE(qv->q.is_idle());
    vl->scroll_to(*v, gool::geom::point_t<int>(0, flush ? 30 : 15), flush);
    EXPECT_EQ(qv->q.is_idle(), flush) << (flush ? "flushed" : "not flushed");
    EXPECT_EQ(el("L")->scroll_pos().y, flush ? 30 : 15);
  }
  qv->q.clear();
}

}  // namespace
