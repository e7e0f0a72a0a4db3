// Video fed by the host on the headless view: the destination driven from a
// C program through its table (pushes before a stream, short data and
// strides, adopted memory released once, the union of regions, a stream's
// events), the media operations through the host's C source, the repaint
// tick's areas, "custom-video" with its rebind and "renderingSite", and the
// "video" factory's choice between the host and the played video.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/html/behaviors/media/html_ctl_ds_video.h"
#include "engine/html/behaviors/media/html_ctl_zero_video.h"
#include "tests/html/behaviors/frame_fixture.h"
#include "tests/html/behaviors/video_host.h"

namespace {

using namespace html;
using behavior::custom_video_ctl;
using behavior::zero_video_ctl;

// A host handler on the element: answers the bind requests as told and
// keeps the destination it is given.
class binder : public ctl {
 public:
  binder() : ctl(ALL_GROUPS) {}
  ~binder() override {
    if (kept) host_release(kept);
  }
  bool on_behavior_event(view&, element*, event_behavior& evt) override {
    if (evt.cmd() != html::EVENT_VIDEO_BIND) return false;
    ++sends;
    if (evt.reason && keep) {
      vom_asset_t* d = reinterpret_cast<vom_asset_t*>(evt.reason);
      kept = host_take_interface(d, DV_VIDEO_DESTINATION_INTERFACE);
    }
    return answer;
  }
  bool answer = true, keep = true;
  int sends = 0;
  vom_asset_t* kept = nullptr;
};

// The view records the repainted areas.
class area_view : public dravin_test::frames::frame_view {
 public:
  void refresh_area(element* e, const gool::geom::rect_t<int>& area) override {
    areas.push_back(area);
    frame_view::refresh_area(e, area);
  }
  std::vector<gool::geom::rect_t<int>> areas;
};

class HostVideo : public dravin_test::frames::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    v = av;
    behavior::init_video_behaviors();
  }
  // A "custom-video" element and its destination.
  custom_video_ctl* custom(const std::string& style = "") {
    page("<style>#c { width:200px; height:200px; " + style + " }</style><div id=c></div>", "file:///site/page.htm",
         {{"c", "custom-video"}});
    return static_cast<custom_video_ctl*>(el("c")->find_behavior(tool::make_slice("custom-video")));
  }
  std::string events() {
    std::string out;
    for (const auto& e : v->posted) {
      const auto& b = static_cast<const event_behavior&>(*e);
      out += std::to_string(b.code_word) + ":" + std::to_string(b.reason) + " ";
    }
    v->posted.clear();
    return out;
  }
  static uint32_t first_pixel(zero_video_ctl* z) {
    const tool::handle<gool::bitmap> f = z->current_frame();
    return f ? *reinterpret_cast<const uint32_t*>(f->pixels().ptr) : 0;
  }
  tool::handle<area_view> av = new area_view;
};

TEST_F(HostVideo, TheDestinationFromACProgram) {
  custom_video_ctl* c = custom();
  ASSERT_TRUE(c);
  vom_asset_t* d = c->destination();
  // The interfaces it answers, each with a reference added.
  EXPECT_FALSE(host_has_interface(d, VOM_ASSET_INTERFACE));
  for (const char* name : {DV_VIDEO_DESTINATION_INTERFACE, DV_FRAGMENTED_VIDEO_DESTINATION_INTERFACE}) {
    vom_asset_t* taken = host_take_interface(d, name);
    ASSERT_EQ(taken, d) << name;
    EXPECT_EQ(host_release(taken), 1) << name;  // the element's reference stays
  }
  EXPECT_TRUE(host_is_attached(d));

  std::vector<uint8_t> frame(4 * 2 * 4, 0x40);  // 4 x 2 pixels of RGB32
  // Before a stream: nothing is taken.
  EXPECT_FALSE(host_push(d, frame.data(), uint32_t(frame.size())));
  EXPECT_FALSE(host_push_rows(d, frame.data(), uint32_t(frame.size()), 16));
  EXPECT_FALSE(host_push_region(d, frame.data(), 16, 0, 0, 2, 2));
  host_release_log log{};
  EXPECT_FALSE(host_push_memory(d, frame.data(), uint32_t(frame.size()), 16, &log));
  EXPECT_EQ(log.calls, 1) << "memory nobody takes goes back at once";

  events();
  ASSERT_TRUE(host_begin(d, 4, 2, DV_COLOR_SPACE_RGB32, nullptr));
  EXPECT_EQ(events(), "210:0 149:0 ");
  ASSERT_TRUE(host_begin(d, 4, 2, DV_COLOR_SPACE_RGB32, nullptr));
  EXPECT_EQ(events(), "149:0 ") << "a second begin starts no second stream";
  EXPECT_EQ(c->get_frame_size(), gool::geom::size_t<int>(4, 2));

  struct row {
    const char* what;
    int kind;  // 0 push, 1 rows
    uint32_t size, stride;
    uint8_t fill;
    bool taken;
    uint32_t first;  // the first pixel afterwards
  } rows[] = {
      {"a whole frame", 0, 32, 0, 0x11, true, 0x11111111u},
      {"a short frame", 0, 31, 0, 0x22, false, 0x11111111u},
      {"rows at their stride", 1, 40, 20, 0x33, true, 0x33333333u},
      {"a stride below the row", 1, 32, 15, 0x44, false, 0x33333333u},
      {"rows the data does not hold", 1, 20, 20, 0x55, true, 0x55555555u},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> data(r.size, r.fill);
    const bool taken =
        r.kind == 0 ? host_push(d, data.data(), r.size) : host_push_rows(d, data.data(), r.size, r.stride);
    EXPECT_EQ(taken, r.taken) << r.what;
    EXPECT_EQ(first_pixel(c), r.first) << r.what;
  }
  // Only the first row was in the data: the second kept its pixels.
  const tool::handle<gool::bitmap> f = c->current_frame();
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(f->pixels().ptr)[4], 0x33333333u);

  // Memory in the frame's own format is adopted, and released once, when
  // the next frame replaces it; a size that does not fit goes back at once.
  std::vector<uint8_t> first(32, 0x66), second(32, 0x77), odd(33, 0x88);
  host_release_log a{}, b{}, o{};
  EXPECT_TRUE(host_push_memory(d, first.data(), 32, 16, &a));
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(static_cast<const void*>(c->current_frame()->pixels().ptr), first.data()) << "no copy";
  EXPECT_TRUE(host_push_memory(d, odd.data(), 33, 16, &o));
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.last_data, odd.data());
  EXPECT_EQ(first_pixel(c), 0x66666666u);
  EXPECT_TRUE(host_push_memory(d, second.data(), 32, 16, &b));
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(a.last_data, first.data());
  EXPECT_EQ(a.last_user, &a);
  EXPECT_EQ(b.calls, 0);
  // A push that writes takes a copy: the host's memory is never written.
  std::vector<uint8_t> whole(32, 0x99);
  EXPECT_TRUE(host_push(d, whole.data(), 32));
  EXPECT_EQ(second[0], 0x77);
  EXPECT_EQ(b.calls, 1);

  // Regions: the union since the stream began; outside the frame or short
  // of their pixels they are refused.
  ASSERT_TRUE(host_begin(d, 40, 40, DV_COLOR_SPACE_RGB24, nullptr));
  std::vector<uint8_t> region(10 * 10 * 3, 0xFF);
  EXPECT_TRUE(host_push_region(d, region.data(), uint32_t(region.size()), 0, 0, 10, 10));
  EXPECT_TRUE(host_push_region(d, region.data(), uint32_t(region.size()), 20, 20, 10, 10));
  EXPECT_EQ(c->update_rect, gool::geom::rect_t<int>(gool::geom::point_t<int>(0, 0), gool::geom::size_t<int>(30, 30)));
  EXPECT_FALSE(host_push_region(d, region.data(), uint32_t(region.size()), 35, 0, 10, 10));
  EXPECT_FALSE(host_push_region(d, region.data(), uint32_t(region.size()) - 1, 0, 0, 10, 10));
  EXPECT_FALSE(host_push_region(d, region.data(), uint32_t(region.size()), -1, 0, 10, 10));
  EXPECT_EQ(c->current_frame()->pixel(25, 25), gool::argb(255, 255, 255, 255));
  EXPECT_EQ(c->current_frame()->pixel(15, 15), gool::argb(0, 0, 0, 255));

  // The end of a stream, twice: one video-stop.
  events();
  EXPECT_TRUE(host_end(d));
  EXPECT_TRUE(host_end(d));
  EXPECT_EQ(events(), "211:1 ");
  EXPECT_FALSE(host_push(d, whole.data(), 32));
  // Not in a view: nothing is taken.
  ASSERT_TRUE(host_begin(d, 4, 2, DV_COLOR_SPACE_RGB32, nullptr));
  c->detach(*v, el("c"));
  EXPECT_FALSE(host_is_attached(d));
  EXPECT_FALSE(host_push(d, whole.data(), 32));
}

TEST_F(HostVideo, MediaOperationsGoToTheHostsSource) {
  custom_video_ctl* c = custom();
  ASSERT_TRUE(c);
  // Without a source: neutral answers.
  EXPECT_TRUE(c->play());
  EXPECT_FALSE(c->is_ended());
  EXPECT_EQ(c->get_duration(), 0.0);
  EXPECT_FALSE(c->set_position(3));
  EXPECT_TRUE(c->load(tool::url()));
  EXPECT_FALSE(c->is_loaded());
  // The named methods: a load is accepted and changes nothing, a stop asks
  // is_loaded (false) and does nothing, a play without a source is true.
  struct call_row {
    const char* name;
    tool::value arg;
    bool answer;
  } calls[] = {{"videoLoad", tool::value(u"clip.webm"), true},
               {"videoStop", tool::value(), false},
               {"videoPlay", tool::value(), true}};
  for (const call_row& r : calls) {
    tool::value out;
    ASSERT_TRUE(c->call_method(*v, el("c"), r.name, &r.arg, r.arg.is_undefined() ? 0 : 1, out)) << r.name;
    EXPECT_EQ(out.get_bool(), r.answer) << r.name;
  }
  EXPECT_TRUE(c->get_frame_size().empty());

  host_feed feed;
  host_feed_init(&feed);
  feed.duration = 12.5;
  feed.volume = 0.5;
  feed.balance = -0.25;
  ASSERT_TRUE(host_begin(c->destination(), 8, 8, DV_COLOR_SPACE_RGB32, &feed));
  EXPECT_EQ(feed.refs, 2) << "the destination holds the source";
  tool::value stopped;
  ASSERT_TRUE(c->call_method(*v, el("c"), "videoStop", nullptr, 0, stopped));
  EXPECT_EQ(feed.stops, 0) << "videoStop asks is_loaded first";
  EXPECT_TRUE(c->play());
  c->stop();
  c->unload();
  EXPECT_TRUE(c->set_position(4.5));
  EXPECT_EQ(c->get_position(), 4.5);
  EXPECT_EQ(c->get_duration(), 12.5);
  EXPECT_EQ(c->get_volume(), 0.5);
  EXPECT_EQ(c->get_balance(), -0.25);
  c->rewind();
  EXPECT_EQ(feed.position, 0.0);
  EXPECT_EQ(feed.plays, 1);
  EXPECT_EQ(feed.stops, 1);
  EXPECT_EQ(feed.unloads, 1);
  feed.answers = false;
  EXPECT_EQ(c->get_duration(), 0.0) << "a failing source leaves 0";
  EXPECT_EQ(c->get_volume(), 0.0);
  EXPECT_TRUE(c->is_playing());
  host_end(c->destination());
  EXPECT_EQ(feed.refs, 1) << "the end of the stream lets the source go";
  EXPECT_FALSE(c->is_playing());
}

TEST_F(HostVideo, TheRepaintTickRepaintsWhatChanged) {
  custom_video_ctl* c = custom();
  ASSERT_TRUE(c);
  vom_asset_t* d = c->destination();
  ASSERT_TRUE(host_begin(d, 100, 100, DV_COLOR_SPACE_RGB32, nullptr));
  std::vector<uint8_t> whole(100 * 100 * 4, 0x20), part(10 * 10 * 4, 0xFF);
  // Nothing pushed since the last tick: no repaint; a whole frame: the whole
  // element; a region after it: the regions since the stream began, scaled
  // to the 200 x 200 box.
  av->areas.clear();
  c->step(v, el("c"), 0);
  const size_t after_first = av->areas.size();
  c->step(v, el("c"), 0);
  EXPECT_EQ(av->areas.size(), after_first) << "nothing changed";
  ASSERT_TRUE(host_push(d, whole.data(), uint32_t(whole.size())));
  av->areas.clear();
  c->step(v, el("c"), 0);
  ASSERT_EQ(av->areas.size(), 1u);
  EXPECT_TRUE(av->areas[0].empty()) << "the whole element";
  // Without a rendering box (no layout here) a region repaints it all.
  ASSERT_TRUE(host_push_region(d, part.data(), uint32_t(part.size()), 0, 0, 10, 10));
  av->areas.clear();
  EXPECT_EQ(c->step(v, el("c"), 0), 16u);
  ASSERT_EQ(av->areas.size(), 1u);
  EXPECT_TRUE(av->areas[0].empty());
  // The regions scaled into the box.
  using rect = gool::geom::rect_t<int>;
  struct row {
    rect update, box;
    int frame_width;
    rect area;
  } rows[] = {
      {rect(0, 0, 10, 10), rect(0, 0, 200, 200), 100, rect(0, 0, 20, 20)},
      {rect(0, 0, 10, 10), rect(5, 7, 205, 207), 100, rect(5, 7, 25, 27)},
      {rect(3, 3, 7, 7), rect(0, 0, 150, 150), 100, rect(4, 4, 11, 11)},  // 4.5 down, 10.5 + 0.5 up
      {rect(0, 0, 30, 30), rect(0, 0, 50, 50), 100, rect(0, 0, 15, 15)},
  };
  for (const row& r : rows)
    EXPECT_EQ(behavior::video_update_area(r.update, r.box, r.frame_width), r.area)
        << r.update.p1.x << "," << r.update.p2.x << " in " << r.box.width();
}

TEST_F(HostVideo, CustomVideoRebindsAndNamesItsSite) {
  custom_video_ctl* c = custom();
  ASSERT_TRUE(c);
  EXPECT_EQ(std::string(c->get_behavior_name().c_str()), "custom-video");
  // renderingSite: the destination, the same each time, from either face.
  const dravin::om::passport* pp = c->asset_get_passport();
  ASSERT_EQ(pp->n_properties, 1u);
  EXPECT_EQ(pp->n_methods, 0u);
  EXPECT_EQ(host_passport(c->destination()), pp);
  tool::value a, b;
  ASSERT_TRUE(pp->properties[0].u.accessor.getter(c->as_asset(), reinterpret_cast<dv_value*>(&a)));
  ASSERT_TRUE(pp->properties[0].u.accessor.getter(c->destination(), reinterpret_cast<dv_value*>(&b)));
  EXPECT_EQ(a.get_asset(), c->destination());
  EXPECT_EQ(b.get_asset(), c->destination());
  // The rebind request: two bind sends with the destination, handled even
  // when nobody answers.
  tool::handle<binder> host = new binder;
  host->answer = false;
  host->next = el("c")->behaviors;
  el("c")->behaviors = host.ptr();
  event_behavior rebind(el("c"), el("c"), html::EVENT_VIDEO_REBIND, 0);
  EXPECT_TRUE(c->on_behavior_event(*v, el("c"), rebind));
  EXPECT_EQ(host->sends, 1) << "nobody answered the first send";
  host->answer = true;
  event_behavior again(el("c"), el("c"), html::EVENT_VIDEO_REBIND, 0);
  EXPECT_TRUE(c->on_behavior_event(*v, el("c"), again));
  EXPECT_EQ(host->sends, 3);
  EXPECT_EQ(host->kept, c->destination());
  el("c")->behaviors = host->next;
  // Outside a view: no behavior.
  tool::handle<element> loose = new element(tag_id(tag::T_DIV));
  EXPECT_FALSE(behavior::create_custom_video(loose));
}

TEST_F(HostVideo, TheVideoFactoryAsksTheHostFirst) {
  struct row {
    const char* what;
    bool host, answer, keep;
    bool host_fed;
  } rows[] = {
      {"no host", false, false, false, false},
      {"a host that answers and keeps", true, true, true, true},
      {"a host that answers but keeps nothing", true, true, false, false},
      {"a host that does not answer", true, false, true, false},
  };
  for (const row& r : rows) {
    page("<div id=x></div>", "file:///site/page.htm");
    element* e = el("x");
    tool::handle<binder> host;
    if (r.host) {
      host = new binder;
      host->answer = r.answer;
      host->keep = r.keep;
      host->next = e->behaviors;
      e->behaviors = host.ptr();
    }
    ctl_factory* f = ctl_factory::find(tool::make_slice("video"));
    ASSERT_TRUE(f);
    tool::handle<ctl> made(f->create(e));
    ASSERT_TRUE(made) << r.what;
    EXPECT_EQ(dynamic_cast<zero_video_ctl*>(made.ptr()) != nullptr, r.host_fed) << r.what;
    EXPECT_EQ(dynamic_cast<behavior::ds_video_ctl*>(made.ptr()) != nullptr, !r.host_fed) << r.what;
    EXPECT_EQ(std::string(made->get_behavior_name().c_str()), "video");
    if (host) e->behaviors = host->next;
    host = nullptr;  // lets go of what it kept
    TearDown();
    SetUp();
  }
  // The registry's three names, in order.
  const char* names[] = {"video", "custom-video", "video-coordinator"};
  for (const char* n : names) EXPECT_TRUE(ctl_factory::find(tool::make_slice(n))) << n;
}

}  // namespace
