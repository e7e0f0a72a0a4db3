// Pictures sized against their containing block keep their size and place
// when a script changes something near them after the first layout: an
// image whose width is a percentage, in the flow and absolutely positioned,
// lays out and draws as a twin that had the change from the start.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/queued_page.h"
#include "tests/support/report_recorder.h"

namespace {

const std::map<std::string, std::string>& pictures() {
  static const std::map<std::string, std::string> p = {
      {"file:///app/wide.png",
       dravin_test::read_text_file(dravin_test::source_dir() + "/tests/html/data/images/wide.png")}};
  return p;
}

const struct placement {
  const char* name;
  const char* image_style;
} placements[] = {
    {"in the flow", ""},
    {"absolute", "position: absolute; left: 20px"},
    {"absolute, auto margins", "position: absolute; left: 20px; right: auto; margin: 0 auto"},
    {"absolute, both offsets", "position: absolute; left: 20px; right: 20px; margin: 0 auto"},
    {"absolute, both offsets, one margin", "position: absolute; left: 10px; right: 40px; margin-left: 10px"},
};

// A statement on `s` (the block beside the image), `box` (its container)
// or `i` (the image).
const struct change {
  const char* name;
  const char* statement;
} changes[] = {
    {"sibling colour", "s.style.backgroundColor = '#0000ff'"},
    {"sibling height", "s.style.height = '30px'"},
    {"sibling class", "s.classList.add('tall')"},
    {"container class", "box.classList.add('marked')"},
    {"container text", "box.appendChild(document.createTextNode(' '))"},
    {"image offset", "i.style.top = '5px'"},
    {"image class", "i.classList.add('marked')"},
    {"image attribute", "i.setAttribute('title', 'picture')"},
};

// Two bands of 150 px: #box and its twin #twin, each a positioned block of
// 200 x 120 holding a picture of half its width and a block beside it.
std::string page_of(const placement& p, const change& c) {
  const std::string band = "<div class=band><div id=%b class=box><img id=%i src=wide.png width='50%' style='" +
                           std::string(p.image_style) + "'><div id=%s class=side></div></div></div>";
  std::string live = band, twin = band;
  for (const char* k : {"%b", "%i", "%s"}) {
    live.replace(live.find(k), 2, std::string(k[1] == 'b' ? "box" : k[1] == 'i' ? "img" : "side"));
    twin.replace(twin.find(k), 2, std::string(k[1] == 'b' ? "twin" : k[1] == 'i' ? "twinimg" : "twinside"));
  }
  return std::string(
             "<html><head><style>body { margin: 0 } .band { height: 150px }"
             " .box { position: relative; width: 200px; height: 120px; background: #ffe0e0 }"
             " .side { height: 10px; background: #00ff00 } .tall { height: 30px } .marked { color: red }"
             "</style></head><body>") +
         live + twin +
         "<script>const s = document.$('#twinside'), box = document.$('#twin'), i = document.$('#twinimg'); " +
         c.statement + "</script></body></html>";
}

TEST(ImageRelayout, APercentageImageKeepsItsSizeAfterAChangeNearIt) {
  for (const placement& p : placements) {
    for (const change& c : changes) {
      const std::string where = std::string(p.name) + ", " + c.name;
      dravin_test::queued_page<300, 300> pg(page_of(p, c), "file:///app/index.htm", pictures());
      pg.eval(std::string("{ const s = document.$('#side'), box = document.$('#box'), i = document.$('#img'); ") +
              c.statement + "; }");
      pg.paint();
      const auto box = [&](const char* id) {
        return pg.eval(std::string("(() => { const r = document.$('#") + id +
                       "').getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round).join() "
                       "})()");
      };
      // half the container's width, in the twin's place
      const std::string img = box("img"), twin = box("twinimg");
      int x, y, w, h, tx, ty, tw, th;
      ASSERT_EQ(sscanf(img.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h), 4) << img;
      ASSERT_EQ(sscanf(twin.c_str(), "%d,%d,%d,%d", &tx, &ty, &tw, &th), 4) << twin;
      EXPECT_EQ(w, 100) << where;
      EXPECT_EQ(h, 50) << where;
      EXPECT_EQ(x, tx) << where;
      EXPECT_EQ(y + 150, ty) << where;
      // and drawn so: the picture's pixels stand where the twin's do
      EXPECT_EQ(pg.differing_pixels(0, 0, 300, 150, 0, 150), 0) << where;
      EXPECT_NE(pg.rgb(x + 50, y + 25), 0xffe0e0u) << where;
    }
  }
}

}  // namespace
