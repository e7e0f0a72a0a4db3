// The "lottie" player on the headless view with its injected clock: step
// delays, the range with its loop and end events, backward play, play's
// ranges, frame wrapping, surface sizes, the property overrides and PARAM
// children, the script passport, and the image hooks. The oracle for every
// picture is the animation library's own synchronous render of the same
// document at the same size.
#include <gtest/gtest.h>
#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/html/behaviors/media/html_ctl_lottie.h"
#include "engine/html/behaviors/media/html_lottie_bounds.h"
#include "engine/html/behaviors/media/html_lottie_images.h"
#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/tool/tl_base64.h"
#include "tests/html/behaviors/frame_fixture.h"
#include "tests/support/image_tools.h"

namespace {

using namespace html;
using behavior::lottie_ctl;
using behavior::lottie_fits;
using behavior::lottie_measure;
using behavior::lottie_measure_of;

// A PNG of w x h pixels of one colour (RGBA), made by the engine's writer.
std::vector<uint8_t> solid_png(int w, int h, gool::argb c) {
  // The picture goes through a real encoder, so the decoding tests get a well-formed PNG instead
  // of a hand-written byte string.
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::geom::size_t<int>(w, h), true, true);
  b->fill(c);
  tool::array<uint8_t> out;
  gool::image::save(b, out, gool::IMAGE_PNG, 0);
  return std::vector<uint8_t>(out.head(), out.head() + out.size());
}

// Line breaks from the encoder are dropped because the result is pasted into a JSON string, where
// a raw newline would make the whole document invalid.
std::string base64(const std::vector<uint8_t>& bytes) {
  tool::array<char> text;
  tool::mem_stream_o<char> out(text);
  tool::base64_encode(tool::slice<unsigned char>(bytes.data(), uint32_t(bytes.size())), out);
  std::string s;
  for (int i = 0; i < text.size(); ++i)
    if (text[i] != '\n') s += text[i];
  return s;
}

// A document: a 30 x 30 red box (layer "box", fill "fill1") moving from
// x 20 to 80 over the frames, two markers, and optionally an image layer
// showing the asset given as its JSON members.
struct doc_options {
  double fps = 30;
  // Becomes the document's out point, so the frames run from 0 to frames - 1. Zero is allowed and
  // gives the document without frames that a failing load needs.
  int frames = 60;
  int w = 100, h = 100;
  std::string image_asset;  // the members of the asset "img0"; empty: no image layer
};

// Builds the JSON by concatenation. The box is a 30 x 30 rectangle centred on its layer's
// position, so at frame 0 it covers x 5 to 35 and y 35 to 65. Tests choose their sample points
// from these numbers.
std::string lottie_doc(const doc_options& o) {
  // The second position key sits on the last frame that can be shown, not on the out point: with
  // 60 frames it is at 59, so frame 59 has the box exactly at x 80. Without frames it stays at 0
  // and does not go negative.
  const std::string last = std::to_string(o.frames > 0 ? o.frames - 1 : 0);
  // A layer transform in which only the position varies; opacity, rotation, anchor and scale are
  // fixed at their neutral values, so they cannot shift a sampled pixel.
  const auto ks = [](const std::string& pos) {
    return "{\"o\":{\"a\":0,\"k\":100},\"r\":{\"a\":0,\"k\":0},\"p\":" + pos +
           ",\"a\":{\"a\":0,\"k\":[0,0,0]},\"s\":{\"a\":0,\"k\":[100,100,100]}}";
  };
  std::string layers =
      "{\"ddd\":0,\"ind\":1,\"ty\":4,\"nm\":\"box\",\"sr\":1,\"ks\":" +
      ks("{\"a\":1,\"k\":[{\"t\":0,\"s\":[20,50,0],\"i\":{\"x\":[1],\"y\":[1]},\"o\":{\"x\":[0],\"y\":[0]}},{\"t\":" +
         last + ",\"s\":[80,50,0]}]}") +
      ",\"ao\":0,\"shapes\":[{\"ty\":\"gr\",\"nm\":\"grp\",\"it\":[{\"ty\":\"rc\",\"nm\":\"rect\",\"d\":1,\"s\":{\"a\":"
      "0,"
      "\"k\":[30,30]},\"p\":{\"a\":0,\"k\":[0,0]},\"r\":{\"a\":0,\"k\":0}},{\"ty\":\"fl\",\"nm\":\"fill1\",\"c\":{"
      "\"a\":0,\"k\":[1,0,0,1]},\"o\":{\"a\":0,\"k\":100},\"r\":1},{\"ty\":\"tr\",\"p\":{\"a\":0,\"k\":[0,0]},\"a\":{"
      "\"a\":0,\"k\":[0,0]},\"s\":{\"a\":0,\"k\":[100,100]},\"r\":{\"a\":0,\"k\":0},\"o\":{\"a\":0,\"k\":100}}]}],"
      "\"ip\":0,\"op\":" +
      std::to_string(o.frames) + ",\"st\":0,\"bm\":0}";
  std::string assets;
  // The picture is 20 x 20 at the origin and the box starts at x 5, y 35, so the two never overlap
  // at frame 0: (10, 10) belongs to the picture alone and (20, 50) to the box alone.
  if (!o.image_asset.empty()) {
    assets = "{\"id\":\"img0\",\"w\":20,\"h\":20," + o.image_asset + "}";
    layers += ",{\"ddd\":0,\"ind\":2,\"ty\":2,\"nm\":\"pic\",\"refId\":\"img0\",\"sr\":1,\"ks\":" +
              ks("{\"a\":0,\"k\":[0,0,0]}") + ",\"ao\":0,\"ip\":0,\"op\":" + std::to_string(o.frames) +
              ",\"st\":0,\"bm\":0}";
  }
  char fps[32];
  // %g writes 30 as "30" and would keep a fraction if there were one, where std::to_string would
  // add six decimals.
  std::snprintf(fps, sizeof fps, "%g", o.fps);
  // The markers end at 10 + 5 = 15 and 30 + 10 = 40, which the script test reads back. The second
  // name is cut into two literals after \xa7 because the letter that follows is a hex digit and
  // would be taken into the escape.
  return std::string("{\"v\":\"5.7.0\",\"fr\":") + fps + ",\"ip\":0,\"op\":" + std::to_string(o.frames) +
         ",\"w\":" + std::to_string(o.w) + ",\"h\":" + std::to_string(o.h) + ",\"nm\":\"t\",\"ddd\":0,\"assets\":[" +
         assets + "],\"layers\":[" + layers +
         "],\"markers\":[{\"tm\":10,\"cm\":\"intro\",\"dr\":5},{\"tm\":30,\"cm\":\"\xc3\xa7"
         "a\",\"dr\":10}]}";
}

// The library's own render of the document's frame at the size.
std::vector<uint32_t> oracle(const std::string& json, uint32_t frame, int w, int h, const std::string& dir = "") {
  // Each render gets a key of its own and asks for no caching, so neither an earlier document nor
  // one altered by property overrides can leak into the expected picture.
  static int serial = 0;
  std::unique_ptr<rlottie::Animation> a =
      rlottie::Animation::loadFromData(json, "oracle-" + std::to_string(++serial), dir, false);
  // Starts fully transparent, so a document that the library refuses gives a blank picture of the
  // right size. The stride passed below is in bytes, hence the width times four.
  std::vector<uint32_t> px(size_t(w) * h, 0);
  if (a) a->renderSync(frame, rlottie::Surface(px.data(), size_t(w), size_t(h), size_t(w) * 4), true);
  return px;
}

// A null bitmap gives an empty vector, which equals no oracle picture of a real size, so a missing
// image fails a comparison instead of crashing it. The pixels are read as one run of width times
// height words, without a gap between rows.
std::vector<uint32_t> pixels_of(gool::bitmap* b) {
  if (!b) return {};
  const gool::bitmap::pixel_view v = b->pixels();
  const uint32_t* p = reinterpret_cast<const uint32_t*>(v.ptr);
  return std::vector<uint32_t>(p, p + size_t(v.size.x) * v.size.y);
}

// The pixel at (x, y) as 0xAARRGGBB.
uint32_t pixel(gool::bitmap* b, int x, int y) {
  // Reads straight from the bitmap: it must not be null and the point must lie inside it. Tests on
  // a player that may show nothing check frame_image first or use pixels_of.
  const gool::bitmap::pixel_view v = b->pixels();
  return reinterpret_cast<const uint32_t*>(v.ptr)[size_t(y) * v.size.x + x];
}

// The library's frame at a fraction of the document.
size_t rlottie_frame_at(const std::string& json, double pos) {
  // The fixed key is fine here because caching is off for this load. Expected values come from the
  // library's own conversion, so the tests do not depend on how it rounds a fraction.
  std::unique_ptr<rlottie::Animation> a = rlottie::Animation::loadFromData(json, "frame-at", "", false);
  return a ? a->frameAtPos(pos) : 0;
}

// Blue within what the library's image sampling leaves (0xAARRGGBB).
bool is_blue(uint32_t px) { return (px >> 24) > 0xf0 && (px & 0xff) > 0xf0 && (px & 0xffff00) == 0; }

// Drives the player the way a page does: the document is served from the view's resource map, time
// moves only through the view's clock, and results are read from the control's fields, the posted
// events and the shown bitmap.
class LottieTest : public dravin_test::frames::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    behavior::init_lottie_behavior();
  }
  // A page whose element "l" plays the document, served under a name of
  // its own (the library caches parsed documents by key).
  lottie_ctl* player(const std::string& json, const std::string& attrs = "", const std::string& inner = "") {
    const std::string name = "anim" + std::to_string(++served) + ".json";
    // The resource has to be in the map before the page is made, because the view answers requests
    // at once by default and the load finishes while the page is being built. That is why callers
    // can test loaded() straight away.
    v->resources["file:///site/" + name] = json;
    page("<div id=l src=" + name + " " + attrs + ">" + inner + "</div>", "file:///site/page.htm", {{"l", "lottie"}});
    return lottie();
  }
  // The page goes and the factories come back, for the next row.
  void next_case() {
    // Players fetched earlier belong to the page that is torn down here, so each row must fetch
    // its own again. The name counter is left alone and names stay distinct across the rows of a
    // test.
    TearDown();
    SetUp();
  }
  // The cast is unchecked: it relies on the page having bound the "lottie" behavior to element
  // "l".
  lottie_ctl* lottie() { return static_cast<lottie_ctl*>(el("l")->find_behavior(tool::make_slice("lottie"))); }
  // The posted events as "code:reason" in order, emptied.
  std::string events() {
    // Each event ends with a space, so one start reads "160:1 ". In these tests reason 1 of code
    // 160 is the start of play, 0 its end and 2 a loop. Emptying the list means the next call
    // reports only what came later.
    std::string out;
    for (const auto& e : v->posted) {
      const auto& b = static_cast<const event_behavior&>(*e);
      out += std::to_string(b.code_word) + ":" + std::to_string(b.reason) + " ";
    }
    v->posted.clear();
    return out;
  }
  // Moves the clock to the player's next step and runs the view's tick.
  void tick(lottie_ctl* p) {
    // The clock lands exactly on the due time and never moves back; if the step is already due,
    // the view is ticked at the current time. Landing exactly lets tests compare successive
    // next_time values without drift.
    const uint64_t now = v->get_time();
    if (p->next_time > now) v->clock->advance(p->next_time - now);
    v->animation_step(v->get_time());
  }
  // The frame the shown bitmap holds, by the oracle; -1 when none matches.
  int shown_frame(lottie_ctl* p, const std::string& json) {
    // Compares with a fresh render of every frame, lowest first, at the player's own surface size.
    // It works because the moving box makes the frames differ; after a property override no frame
    // would match and the result is -1.
    const std::vector<uint32_t> shown = pixels_of(p->frame_image.ptr());
    for (uint32_t f = 0; f < p->frames; ++f)
      if (shown == oracle(json, f, p->surface_size.x, p->surface_size.y)) return int(f);
    return -1;
  }
  // Goes through the passport's accessor, as script does, so the tests cover the conversion too.
  // The indexes follow the table: 0 speed, 1 loop, 2 forward, 3 playing, 4 duration, 5 markers, 6
  // frame, 7 frames, 8 position, 9 limits.
  tool::value property(lottie_ctl* b, int index) {
    tool::value out;
    EXPECT_TRUE(
        b->asset_get_passport()->properties[index].u.accessor.getter(b->as_asset(), reinterpret_cast<dv_value*>(&out)));
    return out;
  }
  // Returns whether the setter took the value. A refusal is an expected result in some tests, so
  // it is not reported as a failure here.
  bool assign(lottie_ctl* b, int index, tool::value val) {
    return b->asset_get_passport()->properties[index].u.accessor.setter(b->as_asset(),
                                                                        reinterpret_cast<dv_value*>(&val)) != 0;
  }
  // Methods by index: 0 load, 1 play, 2 stop, 3 update. The argument count must equal the declared
  // one, so optional arguments are passed as undefined values. The script answer is in the
  // returned value; the call itself is expected to succeed.
  tool::value call(lottie_ctl* b, int index, std::vector<tool::value> args) {
    tool::value out;
    const auto& m = b->asset_get_passport()->methods[index];
    EXPECT_EQ(m.params, args.size());
    EXPECT_TRUE(m.func(b->as_asset(), uint32_t(args.size()), reinterpret_cast<const dv_value*>(args.data()),
                       reinterpret_cast<dv_value*>(&out)));
    return out;
  }
  int served = 0;
};

TEST(LottieNumbers, StepDelaysAndSaturation) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The delay is the interval divided by the speed, cut to whole milliseconds and kept within 16
  // and UINT32_MAX. So 33 at speed 2 is 16.5, cut to 16, and 8 at speed 1 is raised to 16. A speed
  // of zero, below zero or NaN counts as 0.001, which turns 33 into 33000.
  struct row {
    uint32_t interval;
    float speed;
    uint32_t delay;
  } rows[] = {
      {33, 1.0f, 33},    {8, 1.0f, 16},
      {33, 2.0f, 16},    {41, 0.5f, 82},
      {33, 0.0f, 33000}, {33, -3.0f, 33000},
      {33, nan, 33000},  {4000000000u, 0.001f, UINT32_MAX},
      {0, 1.0f, 16},     {3000000000u, 1.0f, 3000000000u},
  };
  for (const row& r : rows)
    EXPECT_EQ(behavior::lottie_step_delay(r.interval, r.speed), r.delay) << r.interval << " / " << r.speed;
  // The fraction is cut, not rounded: 33.33 gives 33. Values too large saturate, while NaN and
  // negative ones give 0, since converting them to an unsigned integer directly would be
  // undefined.
  EXPECT_EQ(behavior::lottie_saturated_ms(1000.0 / 30), 33u);
  EXPECT_EQ(behavior::lottie_saturated_ms(1e30), UINT32_MAX);
  EXPECT_EQ(behavior::lottie_saturated_ms(std::nan("")), 0u);
  EXPECT_EQ(behavior::lottie_saturated_ms(-5), 0u);
}

TEST_F(LottieTest, FrameRatesGiveTheirStepDelays) {
  // The interval is cut to whole milliseconds before the speed is applied. At 24 frames a second
  // 41.67 becomes 41, and half speed then gives 82, not the 83 that dividing first would give.
  struct row {
    double fps;
    const char* speed;
    uint32_t interval, delay;
  } rows[] = {{30, "1", 33, 33}, {120, "1", 8, 16}, {30, "2", 33, 16}, {30, "0", 33, 33000}, {24, "0.5", 41, 82}};
  for (const row& r : rows) {
    doc_options o;
    o.fps = r.fps;
    lottie_ctl* p = player(lottie_doc(o), std::string("autoplay speed=") + r.speed);
    ASSERT_TRUE(p->loaded());
    EXPECT_EQ(p->frame_interval, r.interval) << r.fps;
    EXPECT_TRUE(p->playing);
    EXPECT_EQ(p->next_time - p->start_time, r.delay) << r.fps << " at " << r.speed;
    // The tick lands exactly on the due time, so the next due time must be one delay later. A step
    // timed from anything else would show up as a different gap.
    const uint64_t before = p->next_time;
    tick(p);
    EXPECT_EQ(p->next_time - before, r.delay);
    next_case();
  }
}

TEST_F(LottieTest, ARangePlaysOnceOrLoops) {
  doc_options o;
  // Five frames are few enough to list every step up to the end of the range.
  o.frames = 5;
  const std::string json = lottie_doc(o);
  lottie_ctl* p = player(json, "autoplay");
  ASSERT_TRUE(p->loaded());
  EXPECT_EQ(events(), "160:1 ");
  // The first frame shows at once; each step shows the one rendered before.
  EXPECT_EQ(shown_frame(p, json), 0);
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    tick(p);
    shown.push_back(shown_frame(p, json));
  }
  // Frame 0 appears at load and again at the first step, because that step shows the render begun
  // when play started. The picture therefore runs one render behind, and five frames need five
  // steps.
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(p->playing);
  EXPECT_EQ(events(), "");
  tick(p);  // past the end of the range: its last frame shows, play ends
  EXPECT_EQ(shown_frame(p, json), 4);
  EXPECT_FALSE(p->playing);
  EXPECT_EQ(events(), "160:0 ");

  // With looping, the frame counter is read instead of the picture. It is two ahead of what is
  // shown: after the first step 0 is shown, 1 is being rendered and 2 is next.
  p = player(json, "autoplay loop");
  events();
  std::vector<uint32_t> next;
  for (int i = 0; i < 7; ++i) {
    tick(p);
    next.push_back(p->frame);
  }
  // The 5 is one past the last frame, reached while frame 4 is still being rendered. The next step
  // wraps: it starts frame 0 and leaves 1 as the next, so 0 itself is not seen in this list.
  EXPECT_EQ(next, (std::vector<uint32_t>{2, 3, 4, 5, 1, 2, 3}));
  // Seven steps pass the end once, so there is one loop event and no end event.
  EXPECT_EQ(events(), "160:2 ");
  EXPECT_TRUE(p->playing);
}

TEST_F(LottieTest, BackwardPlayNeverRendersTheStart) {
  doc_options o;
  o.frames = 5;
  const std::string json = lottie_doc(o);
  lottie_ctl* p = player(json);
  // The direction is set before play, since play decides from it whether there is anything left
  // between the current frame and the end it is heading for.
  p->forward = false;
  ASSERT_TRUE(p->play(tool::value(), tool::value()));
  // Resuming from frame 0, which is the range's start: nothing to play.
  EXPECT_FALSE(p->playing);
  events();
  p->autoplay = true;
  // Clearing the URL by hand lets the same address be loaded again; a URL equal to the current one
  // is refused. With autoplay set and the direction still backward, the new load starts from the
  // last frame.
  p->url = "";
  ASSERT_TRUE(p->load_url(tool::string(("file:///site/anim" + std::to_string(served) + ".json").c_str())));
  EXPECT_EQ(shown_frame(p, json), 4);
  std::vector<int> shown;
  // The count only stops the test from hanging if play fails to end; four steps are expected.
  for (int i = 0; i < 6 && p->playing; ++i) {
    tick(p);
    shown.push_back(shown_frame(p, json));
  }
  // Frame 4 is seen at load and at the first step, then play counts down and ends on 1. Frame 0,
  // the start of the range, is not shown.
  EXPECT_EQ(shown, (std::vector<int>{4, 3, 2, 1}));
  EXPECT_FALSE(p->playing);
}

TEST_F(LottieTest, PlayRangesAndWrappedFrames) {
  const std::string json = lottie_doc(doc_options());
  lottie_ctl* p = player(json);
  ASSERT_TRUE(p->play(tool::value(10), tool::value(20)));
  EXPECT_EQ(p->start_frame, 10u);
  // The end passed to play is exclusive: 10 to 20 covers frames 10 to 19, ten steps in all.
  EXPECT_EQ(p->end_frame, 19u);
  int steps = 0;
  while (p->playing && steps < 30) {
    tick(p);
    ++steps;
  }
  EXPECT_EQ(shown_frame(p, json), 19);
  EXPECT_EQ(steps, 10);
  // Whole numbers are frames and wrap by the frame count, so 70 becomes 10. Fractions are
  // positions that the library turns into frames. An undefined bound means that end of the
  // document, and a given end is lowered by one in either form.
  struct row {
    tool::value from, to;
    uint32_t start, end;
  } rows[] = {
      {tool::value(0.5), tool::value(), uint32_t(rlottie_frame_at(json, 0.5)), 59},
      {tool::value(), tool::value(), 0, 59},
      {tool::value(-1), tool::value(60), 15, 59},  // 2^32 - 1 modulo 60; an end of 60 is the last frame
      {tool::value(70), tool::value(0.5), 10, uint32_t(rlottie_frame_at(json, 0.5)) - 1},
  };
  for (const row& r : rows) {
    // Play refuses while already playing, so each row has to stop the one before it.
    p->stop_playback();
    EXPECT_TRUE(p->play(r.from, r.to));
    EXPECT_EQ(p->start_frame, r.start);
    EXPECT_EQ(p->end_frame, r.end);
  }
  p->stop_playback();
  // A single frame wraps the same way as a range: 65 modulo 60 is 5.
  ASSERT_TRUE(p->goto_frame(65));
  EXPECT_EQ(p->frame, 5u);
  EXPECT_EQ(shown_frame(p, json), 5);
}

TEST_F(LottieTest, EveryFrameIsTheLibrarysRender) {
  const std::string json = lottie_doc(doc_options());
  lottie_ctl* p = player(json);
  ASSERT_TRUE(p->loaded());
  EXPECT_EQ(p->surface_size, gool::geom::size_t<int>(100, 100));
  // The first and last frames are included along with some between, as the ends are where an index
  // slip would show.
  for (uint32_t f : {0u, 1u, 7u, 30u, 59u}) {
    ASSERT_TRUE(p->goto_frame(f));
    EXPECT_EQ(pixels_of(p->frame_image.ptr()), oracle(json, f, 100, 100)) << f;
  }
  // The box is where the animation puts it: frame 0 at x 20, the last at 80.
  p->goto_frame(0);
  // At frame 0 the box spans x 5 to 35, so x 20 is solid red and x 80 fully transparent.
  EXPECT_EQ(pixel(p->frame_image.ptr(), 20, 50), 0xffff0000u);
  EXPECT_EQ(pixel(p->frame_image.ptr(), 80, 50), 0u);
  // A played frame is the library's asynchronous render of the same frame.
  ASSERT_TRUE(p->play(tool::value(40), tool::value()));
  tick(p);
  EXPECT_EQ(pixels_of(p->frame_image.ptr()), oracle(json, 40, 100, 100));
}

TEST_F(LottieTest, SurfaceSizes) {
  // The document is square. In a 200 x 100 box, contain scales by the smaller ratio and gives 100
  // x 100, cover by the larger and gives 200 x 200. Without foreground-size the surface keeps the
  // document's size, scaled by the resolution: 100 * 144 / 96 = 150.
  struct row {
    const char* style;
    int ppi;
    int w, h;
  } rows[] = {
      {"width:200px; height:100px; foreground-size: contain", 96, 100, 100},
      {"width:200px; height:100px; foreground-size: cover", 96, 200, 200},
      {"width:100px; height:200px; foreground-size: contain", 96, 100, 100},
      {"width:100px; height:200px; foreground-size: cover", 96, 200, 200},
      {"width:200px; height:100px", 96, 100, 100},
      {"", 144, 150, 150},
  };
  for (const row& r : rows) {
    // The resolution is set before the page is made, because the surface is sized when the
    // document loads.
    v->set_ppi(gool::geom::size_t<int>(r.ppi, r.ppi));
    const std::string json = lottie_doc(doc_options());
    const std::string name = "anim" + std::to_string(++served) + ".json";
    v->resources["file:///site/" + name] = json;
    page(std::string("<style>#l { ") + r.style + " }</style><div id=l src=" + name + "></div>", "file:///site/page.htm",
         {{"l", "lottie"}});
    lottie_ctl* p = lottie();
    ASSERT_TRUE(p->loaded()) << r.style;
    EXPECT_EQ(p->surface_size, gool::geom::size_t<int>(r.w, r.h)) << r.style << " at " << r.ppi;
    ASSERT_TRUE(p->frame_image);
    EXPECT_EQ(p->frame_image->dimension(), gool::geom::size_t<int>(r.w, r.h));
    EXPECT_EQ(pixels_of(p->frame_image.ptr()), oracle(json, 0, r.w, r.h)) << r.style;
    int iw = 0, ih = 0;
    // The intrinsic size comes from the document and the resolution alone. It stays 100 at 96 ppi
    // whatever box the style gives, even where cover makes the surface 200.
    EXPECT_TRUE(p->get_intrinsic_width(*v, el("l"), iw));
    EXPECT_TRUE(p->get_intrinsic_height(*v, el("l"), ih));
    EXPECT_EQ(iw, 100 * r.ppi / 96);
    EXPECT_EQ(ih, 100 * r.ppi / 96);
    next_case();
    v->reset_ppi();
  }
}

// A value as a style sheet writes it.
tool::value css(const char* text) {
  const tool::ustring t{tool::string(text)};
  html::selector_source s(t.chars(), tool::string("file:///site/page.htm"), 1);
  tool::value out;
  EXPECT_TRUE(html::read_statement_values(nullptr, tool::string(), s, out)) << text;
  return out;
}

// The largest difference of a channel between two pictures of one size.
int largest_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // 256 is one more than two channels can differ by, so pictures of unlike size fail any upper
  // limit.
  if (a.size() != b.size()) return 256;
  // Channels are compared one by one as signed numbers; subtracting whole pixels would let a
  // borrow from one channel spill into the next.
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      most = std::max(most, std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff)));
  return most;
}

// An array holding a single number, for checking that a point needs two coordinates.
tool::value one_item(int n) {
  tool::value v = tool::value::make_array(0);
  v.push(tool::value(n));
  return v;
}

TEST_F(LottieTest, PropertyOverrides) {
  const std::string json = lottie_doc(doc_options());
  lottie_ctl* p = player(json);
  ASSERT_TRUE(p->loaded());
  // Property names match without regard to case. Colours need a colour, widths and opacities a
  // plain number, points exactly two numbers, and rotation takes an angle or a number. An angle is
  // refused for an opacity, and an unknown name is refused whatever its value.
  struct row {
    const char* prop;
    tool::value value;
    bool taken;
  } rows[] = {
      {"fillcolor", css("#00ff00"), true},
      {"FillColor", css("#00ff00"), true},
      {"strokecolor", css("#0000ff"), true},
      {"fillcolor", css("5"), false},
      {"strokewidth", tool::value("x"), false},
      {"strokewidth", css("3"), true},
      {"fillopacity", css("50"), true},
      {"strokeopacity", tool::value(1.5), true},
      {"tropacity", tool::value::make_int64(100), true},
      {"trrotation", tool::value::make_angle(45, tool::value::unit_deg), true},
      {"trrotation", tool::value(45), true},
      {"fillopacity", tool::value::make_angle(45, tool::value::unit_deg), false},
      {"tranchor", one_item(1), false},
      {"tranchor", css("1 2 3"), false},
      {"tranchor", css("1 2"), true},
      {"trposition", css("10 20"), true},
      {"trscale", css("50 50"), true},
      {"trscale", css("#fff"), false},
      {"bogus", tool::value(1), false},
  };
  for (const row& r : rows)
    EXPECT_EQ(p->update_property(u"**", tool::ustring(tool::string(r.prop)), r.value), r.taken) << r.prop;

  // A recoloured fill shows at the next frame rendered; the alpha of the
  // colour is not used.
  struct colour_row {
    const char* value;
    uint32_t inside;
  } colours[] = {{"#00ff00", 0xff00ff00u}, {"#00ff0080", 0xff00ff00u}, {"rgb(0,0,255)", 0xff0000ffu}};
  int frame = 0;
  // Each colour gets a new player, so the result cannot come from the override of the row before.
  for (const colour_row& c : colours) {
    p = player(json);
    ASSERT_TRUE(p->update_property(u"box.**", u"fillcolor", css(c.value))) << c.value;
    // A new frame is asked for because the override affects later renders. Frames 1 to 3 put the
    // box's centre at about x 21 to 23, so (22, 50) is well inside it.
    p->goto_frame(uint32_t(++frame));
    EXPECT_EQ(pixel(p->frame_image.ptr(), 22, 50), c.inside) << c.value;
  }
  // A rotation of 45 degrees as an angle and as a number turn the box alike.
  std::vector<std::vector<uint32_t>> turned;
  for (const tool::value& r : {tool::value::make_angle(45, tool::value::unit_deg), tool::value(45)}) {
    p = player(json);
    // The path names the group inside the layer, since the rotation belongs to the group's
    // transform.
    ASSERT_TRUE(p->update_property(u"box.grp", u"trrotation", r));
    p->goto_frame(3);
    turned.push_back(pixels_of(p->frame_image.ptr()));
  }
  // 57.2958 is a little above 180 / pi: edges may differ by a shade.
  EXPECT_LE(largest_difference(turned[0], turned[1]), 4);
  // Guards the comparison above: if both rotations were ignored, the two pictures would be equal
  // to each other and also to the plain render.
  EXPECT_GT(largest_difference(turned[0], oracle(json, 3, 100, 100)), 200);
  // Without an animation nothing reaches the library.
  lottie_ctl empty;
  EXPECT_FALSE(empty.update_property(u"**", u"fillcolor", css("#00ff00")));
}

TEST_F(LottieTest, ParamChildrenApplyAfterEachLoad) {
  const std::string json = lottie_doc(doc_options());
  // The second child has no property name and the third an empty value, so neither may have an
  // effect. The fill staying blue shows that the green one was skipped and did not upset the
  // children around it.
  lottie_ctl* p = player(json, "",
                         "<param path='box.**' prop='fillcolor' value='#0000ff'></param>"
                         "<param path='box.**' value='#00ff00'></param>"
                         "<param path='box.**' prop='strokewidth' value=''></param>"
                         "<param path='box.grp' prop='trposition' value='50 20'></param>");
  ASSERT_TRUE(p->loaded());
  // The first frame is rendered after the overrides: blue, its group
  // moved by (50, 20) from the layer's place at (20, 50).
  EXPECT_EQ(pixel(p->frame_image.ptr(), 70, 70), 0xff0000ffu);
  // The moved box spans x 55 to 85 and y 55 to 85, so its old centre must be empty.
  EXPECT_EQ(pixel(p->frame_image.ptr(), 20, 50), 0u);
  // A new load applies them again.
  ASSERT_TRUE(p->load_url(""));
  EXPECT_FALSE(p->frame_image);
  ASSERT_TRUE(p->load_url(tool::string(("file:///site/anim" + std::to_string(served) + ".json").c_str())));
  EXPECT_EQ(pixel(p->frame_image.ptr(), 70, 70), 0xff0000ffu);
}

TEST_F(LottieTest, ScriptInterface) {
  // Bytes that do not parse leave the control attached but empty, the state a page's script sees
  // before or after a failed load.
  lottie_ctl* p = player("not json");
  ASSERT_FALSE(p->loaded());
  // Before any animation: position 0 / 0, and the other defaults.
  EXPECT_TRUE(std::isnan(property(p, 8).get_double()));
  EXPECT_EQ(property(p, 5).is_undefined(), true);
  EXPECT_EQ(property(p, 6).get_int(), 0);
  EXPECT_EQ(property(p, 7).get_int(), 0);
  EXPECT_EQ(property(p, 4).get_double(), 0.0);
  // With no frames there is nothing to go to, so setting the frame or the position is refused, as
  // are play and update below.
  EXPECT_FALSE(assign(p, 6, tool::value(3)));
  EXPECT_FALSE(assign(p, 8, tool::value(0.5)));
  EXPECT_FALSE(call(p, 1, {tool::value(), tool::value()}).get_bool());
  EXPECT_FALSE(call(p, 3, {tool::value(u"**"), tool::value(u"fillcolor"), css("#f00")}).get_bool());

  const std::string json = lottie_doc(doc_options());
  p = player(json);
  ASSERT_TRUE(p->loaded());
  const tool::ustring names[] = {u"speed",   u"loop",  u"forward", u"playing",  u"duration",
                                 u"markers", u"frame", u"frames",  u"position", u"limits"};
  const dravin::om::passport* pp = p->asset_get_passport();
  // The helpers address members by index. A change in these counts warns that the numbers used in
  // this file may have shifted.
  ASSERT_EQ(pp->n_properties, 10u);
  ASSERT_EQ(pp->n_methods, 4u);
  (void)names;
  // duration: the library's 1.966667 s truncated to whole milliseconds.
  EXPECT_EQ(property(p, 4).type(), tool::value::t_duration);
  EXPECT_NEAR(property(p, 4).get_double(), 1.966, 1e-9);
  EXPECT_EQ(property(p, 7).get_int(), 60);
  // markers as the library reports them, names decoded from UTF-8.
  const tool::value markers = property(p, 5);
  ASSERT_TRUE(markers.is_array());
  ASSERT_EQ(markers.get_array()->elements.size(), 2);
  EXPECT_EQ(markers.nth(0).nth(0).get_string(), tool::ustring(u"intro"));
  EXPECT_EQ(markers.nth(0).nth(1).get_int(), 10);
  // The third item is the frame where the marker ends, not its length: 10 + 5 = 15.
  EXPECT_EQ(markers.nth(0).nth(2).get_int(), 15);
  EXPECT_EQ(markers.nth(1).nth(0).get_string(), tool::ustring(u"\u00e7a"));
  EXPECT_EQ(markers.nth(1).nth(2).get_int(), 40);

  // The two ways of seeking treat excess differently: a frame number wraps, so 65 gives 5, while a
  // position is clamped to 0 and 1, so 1.5 gives the last frame, 59, and -1 the first.
  struct set_row {
    int property;
    tool::value value;
    int frame;  // read back; -1: not read
  } sets[] = {
      {6, tool::value(65), 5},
      {6, tool::value(7), 7},
      {8, tool::value(1.5), 59},
      {8, tool::value(-1.0), 0},
      {8, tool::value(0.5), int(rlottie_frame_at(json, 0.5))},
  };
  for (const set_row& s : sets) {
    EXPECT_TRUE(assign(p, s.property, s.value));
    EXPECT_EQ(property(p, 6).get_int(), s.frame);
    EXPECT_EQ(shown_frame(p, json), s.frame);
  }
  // Position is the frame divided by the frame count, not by the last index, so at frame 59 it
  // reads 59 / 60 and not 1.
  EXPECT_DOUBLE_EQ(property(p, 8).get_double(), double(p->frame) / 60.0);
  // speed: a string stores 0, which steps at the 0.001 minimum.
  EXPECT_TRUE(assign(p, 0, tool::value(u"fast")));
  EXPECT_EQ(property(p, 0).get_double(), 0.0);
  EXPECT_TRUE(assign(p, 0, tool::value(2.0)));
  EXPECT_TRUE(assign(p, 1, tool::value(true)));
  EXPECT_TRUE(property(p, 1).get_bool());
  EXPECT_TRUE(assign(p, 2, tool::value(false)));
  EXPECT_FALSE(property(p, 2).get_bool());
  EXPECT_TRUE(assign(p, 2, tool::value(true)));

  // play, and "frame" one ahead of the frame shown while playing; stop
  // keeps the frame, a set frame stops playback.
  events();
  EXPECT_TRUE(call(p, 1, {tool::value(10), tool::value(20)}).get_bool());
  EXPECT_TRUE(property(p, 3).get_bool());
  EXPECT_FALSE(call(p, 1, {tool::value(), tool::value()}).get_bool());  // playing already
  tick(p);
  EXPECT_EQ(property(p, 6).get_int(), shown_frame(p, json) + 2);  // shown 10, 11 in flight, 12 next
  EXPECT_TRUE(call(p, 2, {}).get_bool());
  EXPECT_FALSE(property(p, 3).get_bool());
  EXPECT_FALSE(call(p, 2, {}).get_bool());
  // The refused second play and second stop post nothing, leaving one start and one end.
  EXPECT_EQ(events(), "160:1 160:0 ");
  // update recolours and repaints.
  v->repaints.clear();
  EXPECT_TRUE(call(p, 3, {tool::value(u"**"), tool::value(u"fillColor"), css("#00ff00")}).get_bool());
  // One successful update asks for one repaint; the property change alone would not bring the new
  // colour to the screen.
  EXPECT_EQ(v->repaints.size(), 1u);
  EXPECT_FALSE(call(p, 3, {tool::value(u"**"), tool::value(u"strokewidth"), tool::value(u"x")}).get_bool());
  // load: the same URL again answers false; an empty one unloads.
  const tool::ustring same = tool::ustring(tool::string(p->url));
  EXPECT_FALSE(call(p, 0, {tool::value(same)}).get_bool());
  EXPECT_TRUE(call(p, 0, {tool::value(u"")}).get_bool());
  EXPECT_FALSE(p->frame_image);
  // detach stops playback.
  p->load_url(tool::to_utf8(same));
  EXPECT_TRUE(p->start_playback());
  EXPECT_TRUE(p->playing);
  p->detach(*v, el("l"));
  EXPECT_FALSE(p->playing);
}

TEST_F(LottieTest, LoadsThatChangeNothing) {
  // All of these reach the player as complete answers, so the load itself succeeds and the player
  // has to turn the document down while keeping the one it has.
  struct row {
    const char* what;
    std::string json;
  } rows[] = {
      {"no JSON", "{ not json"},
      {"no frames", lottie_doc(doc_options{30, 0, 100, 100, ""})},
      {"no width", lottie_doc(doc_options{30, 60, 0, 100, ""})},
      {"no height", lottie_doc(doc_options{30, 60, 100, 0, ""})},
  };
  const std::string good = lottie_doc(doc_options());
  for (const row& r : rows) {
    lottie_ctl* p = player(good);
    ASSERT_TRUE(p->loaded());
    // Moving off frame 0 makes a silent reset visible: a player that started over would be back at
    // 0.
    p->goto_frame(9);
    // Holding a reference keeps the old bitmap alive, so a new one cannot take its address and
    // pass for it in the comparison.
    const tool::handle<gool::bitmap> before = p->frame_image;
    v->resources["file:///site/bad" + std::to_string(served) + ".json"] = r.json;
    events();
    // The answer says that a load was started, not that the document was taken, so it is true for
    // bad documents too.
    EXPECT_TRUE(p->load_url(tool::string(("file:///site/bad" + std::to_string(served) + ".json").c_str())));
    EXPECT_EQ(p->frames, 60u) << r.what;
    EXPECT_EQ(p->frame, 9u) << r.what;
    EXPECT_EQ(p->frame_image, before) << r.what;
    EXPECT_EQ(events(), "") << r.what;
    // A URL nobody serves changes nothing either.
    EXPECT_TRUE(p->load_url("file:///site/missing.json"));
    EXPECT_EQ(p->frame_image, before);
    next_case();
  }
}

// Documents that ask the library for depth or objects: a chain of `depth`
// precompositions, each holding `fan_out` layers that name the next, the
// last holding the box document's layer with a repeater of `copies`.
struct nested_options {
  // A depth of 1 means the document refers to one asset that holds the box. Each further level
  // adds an asset between them.
  int depth = 1;
  int fan_out = 1;
  // Applies from frame 30 on; the repeater starts with one copy at frame 0.
  double copies = 1;
  bool self_reference = false;  // the last asset names itself too
};

// Assets are named c0, c1 and so on, and the document's one layer refers to c0. Because each asset
// names the next fan_out times, the text grows slowly while the layers it stands for multiply:
// depth 3 with a fan-out of 10 gives 1 + 10 + 100 layers before any box.
std::string nested_doc(const nested_options& o) {
  const auto precomp = [](const std::string& ref) {
    return "{\"ddd\":0,\"ty\":0,\"refId\":\"" + ref +
           "\",\"ks\":{\"o\":{\"a\":0,\"k\":100},\"p\":{\"a\":0,\"k\":[0,0,0]}},\"w\":100,\"h\":100,"
           "\"ip\":0,\"op\":60,\"st\":0}";
  };
  // The copy count is animated, so a measure that looked at its first key alone would see 1 and
  // miss the large value at frame 30.
  const std::string box =
      "{\"ddd\":0,\"ty\":4,\"ks\":{\"o\":{\"a\":0,\"k\":100},\"p\":{\"a\":0,\"k\":[10,10,0]}},"
      "\"shapes\":[{\"ty\":\"gr\",\"it\":[{\"ty\":\"rc\",\"s\":{\"a\":0,\"k\":[8,8]},\"p\":{\"a\":0,"
      "\"k\":[0,0]},\"r\":{\"a\":0,\"k\":0}},{\"ty\":\"fl\",\"c\":{\"a\":0,\"k\":[1,0,0,1]},\"o\":{"
      "\"a\":0,\"k\":100}},{\"ty\":\"rp\",\"c\":{\"a\":1,\"k\":[{\"t\":0,\"s\":[1]},{\"t\":30,\"s\":[" +
      std::to_string(o.copies) +
      "]}]},\"o\":{\"a\":0,\"k\":0},\"tr\":{\"p\":{\"a\":0,\"k\":[1,0]},\"so\":{\"a\":0,\"k\":100},"
      "\"eo\":{\"a\":0,\"k\":100}}},{\"ty\":\"tr\",\"p\":{\"a\":0,\"k\":[0,0]}}]}],\"ip\":0,\"op\":60,"
      "\"st\":0}";
  std::string assets;
  // Every asset but the last holds references to the next one; the last holds the box and, on
  // request, a reference to itself.
  for (int i = 0; i < o.depth; ++i) {
    std::string layers;
    if (i + 1 < o.depth)
      for (int k = 0; k < o.fan_out; ++k) layers += (k ? "," : "") + precomp("c" + std::to_string(i + 1));
    else
      layers = box + (o.self_reference ? "," + precomp("c" + std::to_string(i)) : "");
    // Names escaped differently from their references are still theirs.
    assets += (i ? "," : "") + std::string("{\"id\":\"\\u0063") + std::to_string(i) + "\",\"layers\":[" + layers + "]}";
  }
  return "{\"v\":\"5.7.0\",\"fr\":30,\"ip\":0,\"op\":60,\"w\":100,\"h\":100,\"assets\":[" + assets + "],\"layers\":[" +
         precomp("c0") + "]}";
}

TEST(LottieBounds, DepthAndObjectsOfDocuments) {
  // A precomposition layer counts 1 and the box 3, so one level gives 1 + 3 = 4 and 64 levels give
  // 67. With the self-reference it is 1 + 1 + 3 + 1 = 6: the layer counts, but what it names is
  // not entered again. Repeater copies multiply the box's 3, and the total stops at 400000.
  struct row {
    const char* what;
    std::string json;
    uint32_t depth;
    uint64_t objects;
    bool fits;
  } rows[] = {
      {"the box", lottie_doc(doc_options()), 0, 3, true},
      {"one precomposition", nested_doc({1, 1, 1}), 1, 4, true},
      {"a chain at the depth bound", nested_doc({64, 1, 1}), 64, 67, true},
      {"a chain past it, counted to the bound", nested_doc({65, 1, 1}), 65, 65, false},
      {"a reference to itself counts nothing", nested_doc({2, 1, 1, true}), 2, 6, true},
      {"fan-outs multiply", nested_doc({3, 10, 1}), 3, 1 + 10 + 100 + 100 * 3, true},
      {"past the objects", nested_doc({4, 50, 1}), 4, 400000, false},
      {"repeater copies multiply", nested_doc({2, 4, 1000}), 2, 1 + 4 + 4 * 3000, true},
      {"a repeater past the objects", nested_doc({1, 1, 1e9}), 1, 400000, false},
      {"JSON nested past its bound", "{\"x\":" + std::string(300, '[') + std::string(300, ']') + "}", 0, 0, false},
      {"not JSON", "{ not json", 0, 0, true},
  };
  // Fitting is checked apart from the counts, because they do not tell all: JSON nested too deeply
  // measures 0 and 0 and is still refused, while text that is no JSON also measures 0 and 0 but
  // passes and is left for the library to reject.
  for (const row& r : rows) {
    const lottie_measure m = lottie_measure_of(r.json);
    EXPECT_EQ(m.depth, r.depth) << r.what;
    EXPECT_EQ(m.objects, r.objects) << r.what;
    EXPECT_EQ(lottie_fits(m), r.fits) << r.what;
  }
}

TEST_F(LottieTest, DocumentsPastTheBoundsNeverReachTheLibrary) {
  // The refused rows exceed one bound each. Fan-outs of 200 give 1 + 200 + 40000 + 120000 = 160201
  // objects and the repeater 1 + 600000, both above 100000; the chain has 65 levels against 64.
  struct row {
    const char* what;
    std::string json;
    bool loads;
  } rows[] = {
      {"a chain at the depth bound", nested_doc({64, 1, 1}), true},
      {"a repeater within the objects", nested_doc({1, 1, 50}), true},
      {"a chain past the depth bound", nested_doc({65, 1, 1}), false},
      {"fan-outs past the objects", nested_doc({3, 200, 1}), false},
      {"a repeater past the objects", nested_doc({1, 1, 2e5}), false},
  };
  // The document already loaded has 24 frames and the nested ones 60, so the frame count alone
  // tells which is in place.
  const std::string good = lottie_doc(doc_options{30, 24, 100, 100, ""});
  for (const row& r : rows) {
    lottie_ctl* p = player(good);
    ASSERT_EQ(p->frames, 24u);
    p->goto_frame(5);
    const tool::handle<gool::bitmap> before = p->frame_image;
    // The page reads the bounds.
    const tool::value limits = property(p, 9);
    EXPECT_EQ(limits.get_item(tool::value(tool::ustring(u"depth"))).get_int(), 64) << r.what;
    EXPECT_EQ(limits.get_item(tool::value(tool::ustring(u"objects"))).get_double(), 100000.0) << r.what;
    const std::string at = "file:///site/nested" + std::to_string(served) + ".json";
    v->resources[at] = r.json;
    EXPECT_TRUE(p->load_url(tool::string(at.c_str())));
    if (r.loads) {
      EXPECT_EQ(p->frames, 60u) << r.what;
      EXPECT_NE(p->frame_image, before) << r.what;
    } else {
      EXPECT_EQ(p->frames, 24u) << r.what;
      EXPECT_EQ(p->frame, 5u) << r.what;
      EXPECT_EQ(p->frame_image, before) << r.what;
    }
    next_case();
  }
}

TEST_F(LottieTest, AChangedDocumentAtItsUrlShowsWhenLoadedAgain) {
  lottie_ctl* p = player(lottie_doc(doc_options()));
  ASSERT_EQ(p->frames, 60u);
  // Taken as a copy, because unloading changes the player's URL.
  const std::string at = p->url.c_str();
  v->resources[at] = lottie_doc(doc_options{30, 24, 100, 100, ""});
  // The unload lets the same address be requested again. The new frame count then shows that the
  // second load parsed the fresh bytes and did not reuse the earlier document.
  ASSERT_TRUE(p->load_url(""));
  ASSERT_TRUE(p->load_url(tool::string(at.c_str())));
  EXPECT_EQ(p->frames, 24u);
}

TEST_F(LottieTest, ALoadAfterDetachChangesNothing) {
  // Requests are queued instead of answered at once, which leaves room to detach while the load is
  // still open.
  v->answer_at_once = false;
  v->resources["file:///site/late.json"] = lottie_doc(doc_options());
  page("<div id=l src=late.json></div>", "file:///site/page.htm", {{"l", "lottie"}});
  lottie_ctl* p = lottie();
  ASSERT_EQ(v->queued.size(), 1u);
  // Keeps the control alive after it is detached, so its fields can still be read once the late
  // answer arrives.
  const tool::handle<lottie_ctl> keep(p);
  p->detach(*v, el("l"));
  const std::string json = lottie_doc(doc_options());
  answer(v->queued[0], json.c_str());
  EXPECT_FALSE(p->loaded());
  EXPECT_FALSE(p->frame_image);
}

TEST_F(LottieTest, AttributeChangesPostContentModification) {
  lottie_ctl* p = player(lottie_doc(doc_options()));
  events();
  // Two changes in a row must give one event: the second finds the notification still waiting and
  // adds none.
  html::set_attribute(v, el("l"), symbol_v(gool::symbol_of(tool::string("title")).id()), tool::ustring(u"x"));
  html::set_attribute(v, el("l"), symbol_v(gool::symbol_of(tool::string("title")).id()), tool::ustring(u"y"));
  EXPECT_EQ(events(), "26:0 ");
  (void)p;
}

// --- the image hooks -----------------------------------------------------------------------

TEST(LottieImageHooks, DecodeRasterBytesOnly) {
  const std::vector<uint8_t> png = solid_png(7, 5, gool::argb(0, 0, 255, 255));
  // The sizes start at -1, which no picture can have, so it is visible whether the hook wrote to
  // them.
  int w = -1, h = -1, ch = -1;
  // The block belongs to the caller and goes back through the matching free hook, which also
  // accepts null.
  unsigned char* block =
      behavior::lottie_hook_load_data(reinterpret_cast<const char*>(png.data()), int(png.size()), &w, &h, &ch, 4);
  ASSERT_TRUE(block);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(ch, 0);
  // The engine's bitmap layout: blue, green, red, alpha.
  EXPECT_EQ(block[0], 255);
  EXPECT_EQ(block[2], 0);
  EXPECT_EQ(block[3], 255);
  behavior::lottie_hook_free(block);
  behavior::lottie_hook_free(nullptr);

  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' "
      "height='10' fill='blue'/></svg>";
  // Refusal returns null and leaves the sizes as they were. The vector image is valid in itself
  // and is refused for its kind, not for bad content.
  struct row {
    const char* what;
    std::string bytes;
  } refused[] = {{"bad bytes", "\x89PNG not really"}, {"vector image", svg}, {"nothing", ""}};
  for (const row& r : refused) {
    w = h = ch = -1;
    EXPECT_FALSE(behavior::lottie_hook_load_data(r.bytes.data(), int(r.bytes.size()), &w, &h, &ch, 4)) << r.what;
    EXPECT_EQ(w, -1) << r.what;
  }
  // Loading by file name is refused outright; pictures get in as bytes inside the document.
  EXPECT_FALSE(behavior::lottie_hook_load_file("blue.png", &w, &h, &ch, 4));
}

TEST(LottieImageHooks, OnlyImageAssetsAreRewritten) {
  // An asset with a picture loses its folder, gets an embedded data URL with nothing in it when no
  // usable picture is there, and has its embedded flag set to 1, inserted at the front when
  // absent. Assets made of layers stay as they are, and so does all text outside the change, down
  // to the spaces around "x".
  struct row {
    const char* json;
    const char* out;
  } rows[] = {
      {"{\"v\":1}", "{\"v\":1}"},
      {"[1,2]", "[1,2]"},
      {"{\"assets\":[{\"id\":\"c\",\"layers\":[]}]}", "{\"assets\":[{\"id\":\"c\",\"layers\":[]}]}"},
      {"{\"assets\":[{\"id\":\"i\",\"u\":\"dir/\",\"p\":\"a.png\",\"e\":0}], \"x\" : [1]}",
       "{\"assets\":[{\"id\":\"i\",\"u\":\"\",\"p\":\"data:image/png;base64,\",\"e\":1}], \"x\" : [1]}"},
      {"{\"assets\":[{\"id\":\"i\",\"p\":\"data:image\\/png;base64,AAAA\"}]}",
       "{\"assets\":[{\"e\":1,\"id\":\"i\",\"p\":\"data:image/png;base64,\"}]}"},
      {"{\"assets\":[{\"p\":\"x\"}", "{\"assets\":[{\"p\":\"x\"}"},  // cut short: unchanged
  };
  for (const row& r : rows) EXPECT_EQ(behavior::lottie_embed_images(r.json), r.out) << r.json;
}

TEST_F(LottieTest, EmbeddedPicturesShowAndOthersDoNot) {
  dravin_test::scratch_dir dir;
  const std::vector<uint8_t> blue = solid_png(20, 20, gool::argb(0, 0, 255, 255));
  // The file really exists in the folder, so the rows that name it test a refusal and not a
  // missing file.
  ASSERT_TRUE(dravin_test::write_file(dir.path("blue.png"), blue));
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><rect width='20' "
      "height='20' fill='blue'/></svg>";
  struct row {
    const char* what;
    std::string asset;
    bool shows;
  } rows[] = {
      {"embedded PNG", "\"u\":\"\",\"p\":\"data:image/png;base64," + base64(blue) + "\",\"e\":1", true},
      {"embedded SVG",
       "\"u\":\"\",\"p\":\"data:image/svg+xml;base64," + base64(std::vector<uint8_t>(svg.begin(), svg.end())) +
           "\",\"e\":1",
       false},
      {"bad bytes", "\"u\":\"\",\"p\":\"data:image/png;base64,AAAAAAAA\",\"e\":1", false},
      {"a file beside the document", "\"u\":\"\",\"p\":\"blue.png\",\"e\":0", false},
      {"a file by its folder", "\"u\":\"" + dir.root() + "/\",\"p\":\"blue.png\",\"e\":0", false},
  };
  for (const row& r : rows) {
    doc_options o;
    o.image_asset = r.asset;
    const std::string json = lottie_doc(o);
    // Served under the folder itself, which the library takes as the
    // place of files the document names.
    const std::string at = dir.root() + "/";
    v->resources[at] = json;
    // The element has no src, so nothing is loaded until the explicit call below with the folder's
    // address.
    page("<div id=l></div>", "file:///site/page.htm", {{"l", "lottie"}});
    lottie_ctl* p = lottie();
    ASSERT_TRUE(p->load_url(tool::string(at.c_str())));
    ASSERT_TRUE(p->loaded()) << r.what;
    // (10, 10) lies inside the 20 x 20 picture and clear of the box, so its colour depends on the
    // picture alone.
    EXPECT_EQ(is_blue(pixel(p->frame_image.ptr(), 10, 10)), r.shows) << r.what;
    EXPECT_EQ(pixel(p->frame_image.ptr(), 20, 50), 0xffff0000u) << r.what;  // the box is there regardless
    next_case();
  }
  // Left to the library, the file would have shown: the test can tell.
  doc_options o;
  o.image_asset = "\"u\":\"\",\"p\":\"blue.png\",\"e\":0";
  // Element 10 * 100 + 10 of the 100-wide picture is the same point (10, 10) that the rows sample.
  EXPECT_TRUE(is_blue(oracle(lottie_doc(o), 0, 100, 100, dir.root() + "/")[10 * 100 + 10]));
}

}  // namespace

namespace {

TEST_F(LottieTest, ARangeMovedAboveTheFrameEndsBackwardPlay) {
  doc_options o;
  o.frames = 30;
  lottie_ctl* p = player(lottie_doc(o));
  p->forward = false;
  // Starting at 25 gives backward play room to run. After one step 25 is shown, 24 is being
  // rendered and 23 is next.
  ASSERT_TRUE(p->goto_frame(25));
  ASSERT_TRUE(p->play(tool::value(), tool::value()));
  tick(p);
  ASSERT_TRUE(p->playing);
  // The range now starts above the next frame: counting down would never
  // meet it (and would run below frame 0).
  p->start_frame = 26;
  tick(p);
  EXPECT_FALSE(p->playing);
  // The counter is unsigned, so going below 0 would give a huge number; staying under the frame
  // count rules that out.
  EXPECT_LT(p->frame, 30u);
}

TEST_F(LottieTest, ASurfacePastTheBoundRendersNothing) {
  doc_options o;
  // Very wide but only ten pixels high, so it is the width that passes the bound and not the
  // number of pixels.
  o.w = 5000;
  o.h = 10;
  lottie_ctl* p = player(lottie_doc(o));
  ASSERT_TRUE(p->loaded());
  // The size is still reported as computed; only the rendering is left out. Play is accepted as
  // well, and the steps must cope with having no picture.
  EXPECT_EQ(p->surface_size, gool::geom::size_t<int>(5000, 10));
  EXPECT_FALSE(p->frame_image);
  EXPECT_TRUE(p->play(tool::value(), tool::value()));
  tick(p);
  EXPECT_FALSE(p->frame_image);
}

}  // namespace
