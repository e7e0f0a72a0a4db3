// The video coordinator and the video base on the headless view: the tick
// of each "video-fps" and "FPS", the timer that starts at the first frame,
// repaints once per tick and ends on the eleventh idle tick; the
// coordinator search (the inner one wins); the video events, the frame
// timer without a coordinator, "src" and "autoplay" at attach and on
// change, and the passport and named-method tables over a recording back
// end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/html/behaviors/media/html_ctl_video.h"
#include "engine/html/behaviors/media/html_ctl_video_coordinator.h"
#include "engine/html/dom/html_element_edits.h"
#include "tests/html/behaviors/frame_fixture.h"

namespace {

using namespace html;
using behavior::video_coordinator_ctl;
using behavior::video_ctl;

std::string printed(const tool::value& v) {
  return v.is_undefined() ? "undefined" : std::string(tool::to_utf8(v.to_string()).c_str());
}

// A back end that records the operations called, in order.
class recording_video : public video_ctl {
 public:
  bool load(const tool::url& url) override {
    log += "load(" + std::string(url.src.c_str()) + ") ";
    loaded = load_answer;
    return load_answer;
  }
  void unload() override {
    log += "unload ";
    loaded = false;
  }
  bool is_loaded() override { return loaded; }
  bool is_ended() override { return false; }
  double get_duration() override { return 90.5; }
  gool::geom::size_t<int> get_frame_size() override { return gool::geom::size_t<int>(320, 240); }
  bool play() override {
    log += "play ";
    return loaded;
  }
  void stop() override { log += "stop "; }
  bool is_playing() override { return false; }
  void rewind() override {
    log += "rewind ";
    position = 0;
  }
  bool set_position(double s) override {
    log += "seek(" + std::to_string(s).substr(0, 4) + ") ";
    position = s;
    return true;
  }
  double get_position() override { return position; }
  bool set_volume(double v) override {
    volume = std::min(1.0, v);
    return v <= 1.0;
  }
  double get_volume() override { return volume; }
  bool set_balance(double b) override {
    balance = b;
    return true;
  }
  double get_balance() override { return balance; }
  uint32_t step(view*, element*, uint64_t) override { return 16; }
  tool::string get_behavior_name() const override { return "test-video"; }

  std::string log;
  bool loaded = false;
  bool load_answer = true;
  double position = 1.5, volume = 1.0, balance = 0.0;
};

class recording_factory : public ctl_factory {
 public:
  recording_factory() : ctl_factory("test-video") {}
  ctl* create(element*) override { return new recording_video; }
};

class VideoTest : public dravin_test::frames::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    behavior::init_video_behaviors();
    ctl_factory::add(new recording_factory);
  }
  // The page with each element of an id given its style text.
  void styled(const std::string& markup, const std::vector<std::pair<const char*, const char*>>& styles) {
    page(markup);
    for (const auto& s : styles) {
      element* e = el(s.first);
      ASSERT_TRUE(e) << s.first;
      e->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(tool::string(s.second)));
      e->reset_style();
      e->used_style(v);
    }
  }
  video_coordinator_ctl* coordinator(const char* id) {
    return static_cast<video_coordinator_ctl*>(el(id)->find_behavior(tool::make_slice("video-coordinator")));
  }
  recording_video* video(const char* id) {
    return static_cast<recording_video*>(el(id)->find_behavior(tool::make_slice("test-video")));
  }
  static bool runs(element* e, animation* a) {
    for (animation* x = e->animations(); x; x = x->next.ptr())
      if (x == a) return true;
    return false;
  }
  // The posted events as "code:reason" in order, emptied.
  std::string posted_events() {
    std::string out;
    for (const auto& e : v->posted) {
      const auto& b = static_cast<const event_behavior&>(*e);
      out += std::to_string(b.code_word) + ":" + std::to_string(b.reason) + " ";
    }
    return out;
  }
  void frame_ready(element* from) {
    event_behavior evt(from, from, html::EVENT_VIDEO_FRAME_READY, 0);
    v->send_event(evt);
  }
  tool::value property(ctl* b, int index) {
    tool::value out;
    EXPECT_TRUE(
        b->asset_get_passport()->properties[index].u.accessor.getter(b->as_asset(), reinterpret_cast<dv_value*>(&out)));
    return out;
  }
  bool assign(ctl* b, int index, tool::value val) {
    return b->asset_get_passport()->properties[index].u.accessor.setter(b->as_asset(),
                                                                        reinterpret_cast<dv_value*>(&val)) != 0;
  }
};

TEST_F(VideoTest, CoordinatorTicks) {
  struct row {
    const char* attrs;
    const char* style;
    uint32_t interval;
    float fps;
  } rows[] = {
      {"", "", 33, 1000.0f / 33},
      {"video-fps=25", "", 40, 25.0f},
      {"video-fps=0", "", 32, 31.25f},
      {"video-fps=-5", "", 32, 31.25f},
      {"video-fps=''", "", 33, 1000.0f / 33},  // empty text counts as absent
      {"rate=60", "attr(video-fps): attr(rate);", 16, 62.5f},
      {"", "attr(video-fps): attr(rate);", 32, 31.25f},  // the call found nothing: 0
      {"", "attr(video-fps): 50;", 20, 50.0f},
  };
  for (const row& r : rows) {
    styled(std::string("<div id=c ") + r.attrs + "></div>",
           {{"c", (std::string("behavior: video-coordinator; ") + r.style).c_str()}});
    video_coordinator_ctl* c = coordinator("c");
    ASSERT_TRUE(c) << r.attrs << r.style;
    EXPECT_EQ(c->interval, r.interval) << r.attrs << r.style;
    EXPECT_EQ(property(c, 0).get_double(), double(r.fps)) << r.attrs << r.style;
    EXPECT_EQ(c->get_ctl_type(), 1);
    EXPECT_EQ(std::string(c->get_behavior_name().c_str()), "video-coordinator");
    TearDown();
    SetUp();
  }
}

TEST_F(VideoTest, CoordinatorFpsProperty) {
  styled("<div id=c></div>", {{"c", "behavior: video-coordinator"}});
  video_coordinator_ctl* c = coordinator("c");
  struct row {
    tool::value assigned;
    uint32_t interval;
  } rows[] = {
      {tool::value(50), 20},
      {tool::value(tool::ustring(u"x")), 32},
      {tool::value(tool::ustring(u"25")), 40},
      {tool::value(std::numeric_limits<double>::quiet_NaN()), 32},
      {tool::value(1e30), 0},
      {tool::value(2000), 0},
      {tool::value(1e-30), UINT32_MAX},  // saturates
  };
  for (const row& r : rows) {
    EXPECT_TRUE(assign(c, 0, r.assigned));
    EXPECT_EQ(c->interval, r.interval) << tool::to_utf8(r.assigned.to_string()).c_str();
  }
  EXPECT_TRUE(assign(c, 0, tool::value(2000)));
  EXPECT_TRUE(std::isinf(property(c, 0).get_double()));  // 1000 / 0
}

// The first frame starts the timer (its first step finds nothing pending);
// frames between two ticks give one repaint; ten idle ticks keep it, the
// eleventh ends it, and the next frame starts it again.
TEST_F(VideoTest, CoordinatorTimer) {
  styled("<div id=c><div id=a></div><div id=b></div></div>", {{"c", "behavior: video-coordinator"}});
  video_coordinator_ctl* c = coordinator("c");
  element* ce = el("c");
  frame_ready(el("a"));
  EXPECT_TRUE(c->running);
  EXPECT_TRUE(runs(ce, c));
  EXPECT_EQ(c->idle_ticks, 1u);
  EXPECT_TRUE(c->frame_pending);
  frame_ready(el("b"));
  frame_ready(el("a"));
  v->repaints.clear();
  EXPECT_EQ(c->step(v, ce, 0), 33u);
  EXPECT_EQ(v->repaints, std::vector<element*>{ce});
  EXPECT_EQ(c->idle_ticks, 0u);
  v->repaints.clear();
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(c->step(v, ce, 0), 33u) << i;
    EXPECT_EQ(c->idle_ticks, uint32_t(i));
  }
  EXPECT_TRUE(v->repaints.empty());
  EXPECT_EQ(c->step(v, ce, 0), 0u) << "the eleventh idle tick";
  EXPECT_FALSE(c->running);
  EXPECT_EQ(c->idle_ticks, 0u);
  v->stop_animation(ce, c);  // what the view does with a step of 0
  EXPECT_FALSE(runs(ce, c));
  frame_ready(el("b"));
  EXPECT_TRUE(c->running);
  EXPECT_TRUE(runs(ce, c));
  // Detaching a running coordinator removes its animation.
  c->detach(*v, ce);
  EXPECT_FALSE(runs(ce, c));
  EXPECT_FALSE(c->running);
  // A coordinator never attached detaches without effect.
  video_coordinator_ctl loose;
  loose.detach(*v, ce);
}

TEST_F(VideoTest, CoordinatorSearchAndVideoEvents) {
  styled(
      "<div id=outer><div id=inner><div id=v1 src=clip.mp4></div></div><div id=v2></div></div>"
      "<div id=v3></div>",
      {{"outer", "behavior: video-coordinator"},
       {"inner", "behavior: video-coordinator"},
       {"v1", "behavior: test-video"},
       {"v2", "behavior: test-video"},
       {"v3", "behavior: test-video"}});
  // "src" loads the resolved URL at attach and, without "autoplay", waits
  // for a play; no "src", nothing.
  EXPECT_EQ(video("v1")->log, "load(file:///site/clip.mp4) ");
  EXPECT_EQ(video("v2")->log, "");
  EXPECT_EQ(video("v1")->get_ctl_type(), 39);
  EXPECT_TRUE(video("v1")->subscriptions & EVENT_GROUP_BEHAVIOR);

  // The events are posted with their reasons, element as target and source.
  video("v1")->notify_ready(1);
  video("v1")->notify_started(0);
  video("v1")->notify_stopped(1);
  EXPECT_EQ(posted_events(), "209:1 210:0 211:1 ");
  for (const auto& e : v->posted) {
    EXPECT_EQ(e->target.ptr(), el("v1"));
    EXPECT_EQ(static_cast<const event_behavior&>(*e).source.ptr(), el("v1"));
  }
  v->posted.clear();

  // Each video's own "video-start" finds the innermost coordinator above it.
  for (const char* id : {"v1", "v2", "v3"}) video(id)->notify_started(0);
  deliver_posted();
  EXPECT_EQ(video("v1")->coordinator.ptr(), el("inner"));
  EXPECT_EQ(video("v2")->coordinator.ptr(), el("outer"));
  EXPECT_FALSE(video("v3")->has_coordinator());

  // The frame timer runs only without a coordinator.
  video("v1")->start_frame_animation(v, el("v1"));
  EXPECT_FALSE(runs(el("v1"), video("v1")));
  video("v3")->start_frame_animation(v, el("v3"));
  EXPECT_TRUE(runs(el("v3"), video("v3")));
  EXPECT_FALSE(video("v3")->stop_on_suspend(v, el("v3")));
  video("v3")->stop_frame_animation(v, el("v3"));
  EXPECT_FALSE(runs(el("v3"), video("v3")));

  // A search that arrives sinking or already handled is not answered.
  event_behavior sinking(el("v3"), el("v3"), html::EVENT_VIDEO_COORDINATE | SINKING, 0);
  EXPECT_FALSE(coordinator("outer")->on_behavior_event(*v, el("outer"), sinking));
  event_behavior handled(el("v3"), el("v3"), html::EVENT_VIDEO_COORDINATE | HANDLED, 0);
  EXPECT_FALSE(coordinator("outer")->on_behavior_event(*v, el("outer"), handled));

  // Detaching unloads; events are no longer posted.
  recording_video* v2 = video("v2");
  const tool::handle<ctl> hold(v2);
  v2->detach(*v, el("v2"));
  EXPECT_EQ(v2->log, "unload ");
  v->posted.clear();
  v2->notify_started(0);
  EXPECT_TRUE(v->posted.empty());
}

// What a video does with its "src" as the markup and later changes set it:
// it loads at attach, plays only with "autoplay", and every change of "src"
// (the attribute, as the script's property sets it) stops and unloads what
// it had and loads the new source; an empty or removed "src" unloads.
TEST_F(VideoTest, SourceChangesLoadAndAutoplayStarts) {
  struct row {
    const char* attributes;  // of the element
    const char* change;      // the new "src"; null: removed
    const char* at_attach;   // the operations at attach
    const char* after;       // the operations of the change
  } rows[] = {
      {"src=a.webm", "b.webm", "load(file:///site/a.webm) ", "stop unload load(file:///site/b.webm) "},
      {"src=a.webm autoplay", "b.webm", "load(file:///site/a.webm) play ",
       "stop unload load(file:///site/b.webm) play "},
      {"", "b.webm", "", "load(file:///site/b.webm) "},
      {"autoplay", "b.webm", "", "load(file:///site/b.webm) play "},
      {"src=a.webm autoplay", "", "load(file:///site/a.webm) play ", "stop unload "},
      {"src=a.webm", nullptr, "load(file:///site/a.webm) ", "stop unload "},
  };
  for (const row& r : rows) {
    styled(std::string("<div id=v1 ") + r.attributes + "></div>", {{"v1", "behavior: test-video"}});
    recording_video* b = video("v1");
    ASSERT_TRUE(b) << r.attributes;
    EXPECT_EQ(b->log, r.at_attach) << r.attributes;
    b->log.clear();
    if (r.change)
      set_attr(el("v1"), symbol_v(ATTR_SRC), tool::ustring(tool::string(r.change)), v);
    else
      remove_attr(el("v1"), symbol_v(ATTR_SRC), v);
    EXPECT_EQ(b->log, r.after) << r.attributes << " -> " << (r.change ? r.change : "(removed)");
  }
}

TEST_F(VideoTest, NamedMethods) {
  styled("<div id=v1></div>", {{"v1", "behavior: test-video"}});
  recording_video* b = video("v1");
  struct row {
    const char* name;
    std::vector<tool::value> args;
    bool handled;
    const char* result;  // the result printed
    const char* log;     // the operations called
  } rows[] = {
      {"videoPosition", {}, true, "1.5", ""},
      {"videoPosition", {tool::value(12.5)}, true, "12.5", "seek(12.5) "},
      {"videoPlay", {}, true, "false", "play "},
      {"videoPlay", {tool::value(3)}, true, "false", "seek(3.00) play "},
      {"videoStop", {}, true, "false", ""},  // nothing loaded: no stop
      {"videoLoad", {tool::value(5)}, false, "undefined", ""},
      {"videoLoad", {tool::value(tool::ustring(u"media/a.webm"))}, true, "true", "load(file:///site/media/a.webm) "},
      {"videoStop", {}, true, "true", "stop "},
      {"videoUnload", {}, true, "true", "unload "},
      {"videoRewind", {}, true, "0.0", "rewind "},
      {"videoDuration", {}, true, "90.5", ""},
      {"videoDuration", {tool::value(1)}, false, "undefined", ""},
      {"videoWidth", {}, true, "320", ""},
      {"videoHeight", {}, true, "240", ""},
      {"audioVolume", {tool::value(2)}, true, "1.0", ""},
      {"audioVolume", {}, true, "1.0", ""},
      {"audioBalance", {tool::value(tool::ustring(u"-0.5"))}, true, "-0.5", ""},
      {"audioBalance", {}, true, "-0.5", ""},
      {"videoBox", {}, true, "[0,0,0,0]", ""},
      {"videoIsPlaying", {}, true, "false", ""},
      {"videoIsEnded", {}, true, "false", ""},
      {"videoSomething", {}, false, "undefined", ""},
  };
  for (const row& r : rows) {
    b->log.clear();
    tool::value result;
    EXPECT_EQ(b->call_method(*v, el("v1"), r.name, r.args.data(), int(r.args.size()), result), r.handled) << r.name;
    EXPECT_EQ(printed(result), r.result) << r.name;
    EXPECT_EQ(b->log, r.log) << r.name;
  }
}

TEST_F(VideoTest, Passport) {
  styled("<div id=v1></div>", {{"v1", "behavior: test-video"}});
  recording_video* b = video("v1");
  const dravin::om::passport* p = b->asset_get_passport();
  ASSERT_EQ(p->n_methods, 5u);
  ASSERT_EQ(p->n_properties, 9u);
  const uint32_t params[] = {1, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p->methods[i].params, params[i]);
  auto call = [&](int i, std::vector<tool::value> args) {
    tool::value out;
    EXPECT_TRUE(p->methods[i].func(b->as_asset(), uint32_t(args.size()), reinterpret_cast<const dv_value*>(args.data()),
                                   reinterpret_cast<dv_value*>(&out)));
    return printed(out);
  };
  // load, unload, play, stop, rewind: booleans for load and play.
  EXPECT_EQ(call(0, {tool::value(tool::ustring(u"b.ogg"))}), "true");
  EXPECT_EQ(call(2, {}), "true");
  EXPECT_EQ(call(3, {}), "undefined");
  EXPECT_EQ(call(1, {}), "undefined");
  EXPECT_EQ(call(4, {}), "undefined");
  EXPECT_EQ(b->log, "load(file:///site/b.ogg) play stop unload rewind ");
  // Properties in order: isPlaying, isEnded, duration, position, height,
  // width, renderingBox, audioVolume, audioBalance; three setters.
  const bool writable[] = {false, false, false, true, false, false, false, true, true};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(p->properties[i].u.accessor.setter != nullptr, writable[i]) << i;
  EXPECT_EQ(property(b, 2).get_double(), 90.5);
  EXPECT_EQ(property(b, 4).get_int(), 240);
  EXPECT_EQ(property(b, 5).get_int(), 320);
  EXPECT_EQ(std::string(tool::to_utf8(property(b, 6).to_string()).c_str()), "[0,0,0,0]");
  b->log.clear();
  EXPECT_TRUE(assign(b, 3, tool::value(tool::ustring(u"7"))));
  EXPECT_EQ(b->log, "seek(7.00) ");
  EXPECT_TRUE(assign(b, 3, tool::value::make_null()));
  EXPECT_EQ(b->position, 0.0);
  EXPECT_FALSE(assign(b, 7, tool::value(2))) << "a setter answers what the operation answered";
  EXPECT_TRUE(assign(b, 8, tool::value(0.25)));
  EXPECT_EQ(property(b, 8).get_double(), 0.25);
}

}  // namespace
