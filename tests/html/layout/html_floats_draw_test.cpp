// A scrolling list of many entries, each holding a float: a frame draws
// the floats it shows (the floats drawing looks at are counted), and
// they show where they stand after a scroll, a restyle and a change of
// the list.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"
#include "tests/support/xgl_surface.h"

namespace {

constexpr int kWidth = 400, kHeight = 300, kEntries = 200;

// Entries 20 px high in a list 200 px high; each holds a red float of
// 30 x 10 at its right. A list that scrolls by "auto" holds back the
// entries below its reach and lays them out as it scrolls.
std::string page(const char* overflow = "hidden", int entries = kEntries) {
  std::string s = std::string("<html><head><style>body { margin: 0 } #list { height: 200px; overflow: ") + overflow +
                  " }"
                  ".entry { height: 20px } .tag { float: right; width: 30px; height: 10px; background: red }"
                  ".tag.blue { background: blue }</style></head><body><div id=list>";
  for (int i = 0; i < entries; ++i)
    s += "<div class=entry>Entry " + std::to_string(i) + "<span class=tag id=t" + std::to_string(i) + "></span></div>";
  return s + "</div></body></html>";
}

struct shown_list {
  tool::handle<dravin_test::queue_view> v = new dravin_test::queue_view(html::sizei(kWidth, kHeight));
  tool::handle<html::document> doc;
  test::xgl_surface surface{kWidth, kHeight};
  explicit shown_list(const char* overflow = "hidden", int entries = kEntries) {
    doc = dravin_test::parse(page(overflow, entries), v);
    v->set_doc(doc);
  }
  ~shown_list() {
    v->q.clear();
    v->graphics = nullptr;
    v->set_doc(nullptr);
  }
  html::element* find(const std::string& selector) {
    const tool::ustring sel = tool::utf8_to_ustring(tool::make_slice(selector.c_str()));
    return html::find_first(nullptr, doc, sel.chars(), false, true);
  }
  // A frame of the whole window; answers the floats drawing looked at.
  uint64_t frame() {
    v->flush_updates();
    surface.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, kWidth, kHeight));
    const uint64_t before = html::floats_ctx::floats_visited;
    v->graphics = surface.gfx;
    v->refresh_window();
    v->paint(nullptr, false);
    v->graphics = nullptr;
    return html::floats_ctx::floats_visited - before;
  }
  // The colour in the middle of entry i's float, the list scrolled by
  // `scrolled`: 'r', 'b', 'w' (white) or '?'.
  char tag_colour(int i, int scrolled) {
    // Every float stands at the same x: the first one's.
    const int x = find("#t0")->position_in(nullptr).x + 15;
    const int y = i * 20 + 5 - scrolled;
    const gool::argb p = surface.pixel(x, y);
    if (p.r > 200 && p.g < 60 && p.b < 60) return 'r';
    if (p.b > 200 && p.r < 60 && p.g < 60) return 'b';
    if (p.r > 200 && p.g > 200 && p.b > 200) return 'w';
    return '?';
  }
};

TEST(FloatsDraw, AFrameDrawsTheFloatsItShows) {
  shown_list l;
  l.frame();  // the first frame measures every float's painted extent
  // 200 px of 20 px entries: ten floats show, and the search probes a few
  // more.
  EXPECT_LT(l.frame(), 20u) << "a later frame of the same screen";
  EXPECT_EQ(l.tag_colour(0, 0), 'r');
  EXPECT_EQ(l.tag_colour(9, 0), 'r');

  html::element* list = l.find("#list");
  ASSERT_TRUE(list->set_scroll_pos(l.v, gool::geom::point_t<int>(0, 2000), false, false));
  EXPECT_LT(l.frame(), 20u) << "scrolled to entry 100";
  EXPECT_EQ(l.tag_colour(100, 2000), 'r');
  EXPECT_EQ(l.tag_colour(109, 2000), 'r');

  // A float restyled shows its new colour; one taken out of the list
  // leaves white behind and the next entry moves up into its place.
  html::set_attr(l.find("#t104"), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"tag blue"), l.v);
  l.frame();
  EXPECT_EQ(l.tag_colour(104, 2000), 'b');
  EXPECT_EQ(l.tag_colour(105, 2000), 'r');
  html::element* entry = l.find("#t106")->parent_element();
  entry->parent_element()->remove_child(entry, true, l.v);
  l.frame();
  EXPECT_EQ(l.tag_colour(106, 2000), 'r') << "entry 107 in entry 106's place";
  EXPECT_LT(l.frame(), 20u) << "the same screen again";
}

// Scrolling a list that lays out its entries as it goes places the floats
// of the entries that join: a frame after each step still looks at the
// floats it shows, not at every float placed so far, and a hit on a float
// finds it without asking the others.
TEST(FloatsDraw, AScrollStepThroughALongListLooksAtTheFloatsItShows) {
  constexpr int kLong = 3000;
  shown_list l("auto", kLong);
  html::element* list = l.find("#list");
  l.frame();
  // To the middle, then step by one screen into entries not laid out yet.
  int y = kLong * 10;
  ASSERT_TRUE(list->set_scroll_pos(l.v, gool::geom::point_t<int>(0, y), false, false));
  l.frame();
  l.frame();
  for (int step = 0; step < 3; ++step) {
    y += 200;
    ASSERT_TRUE(list->set_scroll_pos(l.v, gool::geom::point_t<int>(0, y), false, false));
    // Ten floats show and a few more are probed; the floats of the entries
    // that join (a batch of 32) are measured once.
    EXPECT_LT(l.frame(), 60u) << "step " << step << " of a list of " << kLong << " floats";
    EXPECT_LT(l.frame(), 20u) << "the same screen again, step " << step;
    const int first = y / 20;
    EXPECT_EQ(l.tag_colour(first, y), 'r') << "step " << step;
    EXPECT_EQ(l.tag_colour(first + 9, y), 'r') << "step " << step;
    // The middle of entry first + 3's float in the window.
    html::element* tag = l.find("#t" + std::to_string(first + 3));
    const gool::geom::point_t<int> at(tag->position_in(nullptr).x + 15, (first + 3) * 20 + 5 - y);
    const uint64_t before = html::floats_ctx::floats_visited;
    EXPECT_EQ(l.v->find_element_at(at, false), tag) << "step " << step;
    EXPECT_LT(html::floats_ctx::floats_visited - before, 30u) << "the hit, step " << step;
  }
}

// A jump far down a list that lays out its entries as it goes shows the
// entries it lands on in its first frame.
TEST(FloatsDraw, AJumpFarDownShowsItsEntriesInItsFirstFrame) {
  constexpr int kLong = 1500;
  const int jumps[] = {kLong * 12, kLong * 20 - 200};
  for (const int y : jumps) {
    shown_list l("auto", kLong);
    html::element* list = l.find("#list");
    l.frame();
    ASSERT_TRUE(list->set_scroll_pos(l.v, gool::geom::point_t<int>(0, y), false, false));
    l.frame();
    const int first = y / 20;
    for (const int i : {first, first + 5, first + 9})
      EXPECT_EQ(l.tag_colour(i, y), 'r') << "entry " << i << " at " << y;
  }
}

}  // namespace
