// A long list in a block that scrolls (and in the body): the first screen
// lays out and shapes only the rows in and near sight, the rows scrolled
// to come into the layout with true places and a true scroll height, and
// geometry asked of a row out of sight answers what the whole layout
// gives, while what is in sight does not move.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_positional_restyle.h"
#include "engine/html/events/html_events.h"
#include "tests/support/queued_page.h"

namespace {

constexpr int kRows = 2000;

// Row i is 10 + i % 7 px high with no margins: the rows above row k end at
// top(k) below. The first rows average another height than the whole list,
// so an estimate of the rest is not the true height.
int top_of(int k) {
  int y = 0;
  for (int i = 0; i < k; ++i) y += 10 + i % 7;
  return y;
}

// The list holder: a box of 200 px that scrolls, or the body of a window of
// 600 px; scrolling commands move at once.
struct holder_case {
  const char* name;
  const char* style;
  const char* list;      // the selector of the element that holds the rows
  const char* scroller;  // the script expression of what scrolls them
};
const holder_case holders[] = {
    {"scrolling box",
     "html,body{margin:0} #list{height:200px;overflow:auto;scroll-manner:scroll-manner(animation:false)} "
     ".r{margin:0;padding:0;font:10px 'DejaVu Sans'}",
     "#list", "list"},
    {"body",
     "html,body{margin:0} html{scroll-manner:scroll-manner(animation:false)} .r{margin:0;padding:0;font:10px 'DejaVu "
     "Sans'}",
     "body", "document"},
};

// The page: its start-up script builds the rows as an app does, before the
// first layout.
std::string markup(const holder_case& h) {
  const bool body = std::string(h.list) == "body";
  return std::string("<html><head><style>") + h.style + "</style></head><body>" + (body ? "" : "<div id=list></div>") +
         "<script type=module>var s = []; for (var i = 0; i < " + std::to_string(kRows) +
         "; i++) s.push('<div class=r style=\"height:' + (10 + i % 7) + 'px\"><span>Row ' + i + '</span></div>');" +
         (body ? "document.body" : "document.querySelector('#list')") +
         ".innerHTML = s.join(''); globalThis.list = " + (body ? "document.body" : "document.querySelector('#list')") +
         ";</script></body></html>";
}

struct list_page {
  explicit list_page(const holder_case& h) : p(markup(h)) {
    const tool::ustring sel = tool::utf8_to_ustring(tool::make_slice(h.list));
    list = html::find_first(nullptr, p.v->doc(), sel.chars(), false, true);
  }
  // The rows with a layout made: laid out, their text shaped.
  int rows_laid_out() {
    int n = 0;
    for (int i = 0; list && i < list->children.size(); ++i) {
      html::node* c = list->children[i];
      if (c->is_element() && static_cast<html::element*>(c)->has_layout()) ++n;
    }
    return n;
  }
  void paint() { p.paint(); }
  dravin_test::queued_page<800, 600> p;
  html::element* list = nullptr;
};

TEST(LongListLayout, StartUpLaysOutWhatTheFirstScreenShows) {
  for (const holder_case& h : holders) {
    list_page lp(h);
    ASSERT_EQ(lp.p.eval("list.children.length"), std::to_string(kRows)) << h.name;
    const int laid = lp.rows_laid_out();
    // The screen shows at most 600 / 10 rows; the view height below it and
    // the rows laid out at once before any waits bound the rest.
    EXPECT_GT(laid, 20) << h.name;
    EXPECT_LT(laid, 300) << h.name;
    // The first row is drawn where the layout put it.
    EXPECT_EQ(lp.p.eval("list.children[0].getBoundingClientRect().top"), "0") << h.name;
    // The scroll range is an estimate near the whole list's, never the
    // laid-out rows' alone.
    const int range = std::atoi(lp.p.eval(std::string("(") + h.scroller + ").scrollHeight > 0 ? 1 : 0").c_str());
    EXPECT_EQ(range, 1) << h.name;
  }
}

TEST(LongListLayout, ScrollToTheEndLaysOutTheLastRowWhereItTrulyStands) {
  for (const holder_case& h : holders) {
    for (const bool by_key : {false, true}) {
      list_page lp(h);
      const std::string scroller = std::string("(") + h.scroller + ")";
      const std::string where = std::string(h.name) + (by_key ? ", the End key's command" : ", scrollTop");
      // Scrolled to the end of the range the first screen gave.
      if (by_key) {
        html::element* e = std::string(h.list) == "body" ? lp.p.v->doc() : lp.list;
        html::event_scroll evt(e, html::SCROLL_CODE_END, true, 0, html::SCROLL_SOURCE_KEYBOARD, 0);
        e->on_scroll(lp.p.v, evt);
      } else {
        lp.p.eval(scroller + ".scrollTop = 1e9");
      }
      lp.paint();
      const int all = top_of(kRows);
      EXPECT_EQ(lp.rows_laid_out(), kRows) << where;
      // The end of the range is the true end: the last row's bottom is the
      // bottom of what shows.
      const int shown = std::string(h.list) == "body" ? 600 : 200;
      EXPECT_EQ(lp.p.eval(scroller + ".scrollTop"), std::to_string(all - shown)) << where;
      EXPECT_EQ(lp.p.eval("list.children[" + std::to_string(kRows - 1) +
                          "].getBoundingClientRect().top - list.children[0].getBoundingClientRect().top"),
                std::to_string(top_of(kRows - 1)))
          << where;
      EXPECT_EQ(lp.p.eval("list.children[" + std::to_string(kRows - 1) + "].getBoundingClientRect().bottom"),
                std::to_string(shown))
          << where;
      EXPECT_EQ(lp.p.eval(scroller + ".scrollHeight"), std::to_string(all)) << where;
    }
  }
}

TEST(LongListLayout, GeometryOfAnUnseenRowAnswersTheTrueValues) {
  const struct {
    const char* query;  // of row 1500 (`r`) and its span (`s`)
    int expected;
  } cases[] = {
      {"r.offsetTop - list.children[0].offsetTop", top_of(1500)},
      {"r.offsetHeight", 10 + 1500 % 7},
      {"r.getBoundingClientRect().top - list.getBoundingClientRect().top", top_of(1500)},
      {"s.offsetHeight > 0 ? 1 : 0", 1},
      {"s.offsetWidth > 0 ? 1 : 0", 1},
  };
  for (const holder_case& h : holders) {
    for (const auto& c : cases) {
      list_page lp(h);
      lp.p.eval("globalThis.r = list.children[1500]; globalThis.s = r.firstElementChild;");
      const std::string first_top = lp.p.eval("list.children[3].getBoundingClientRect().top");
      EXPECT_EQ(lp.p.eval(c.query), std::to_string(c.expected)) << h.name << ": " << c.query;
      // Every row up to it came into the layout, not the whole list; what
      // shows did not move.
      const int laid = lp.rows_laid_out();
      EXPECT_GE(laid, 1501) << h.name << ": " << c.query;
      EXPECT_LT(laid, kRows) << h.name << ": " << c.query;
      EXPECT_EQ(lp.p.eval("list.children[3].getBoundingClientRect().top"), first_top) << h.name << ": " << c.query;
    }
  }
}

TEST(LongListLayout, ScrollingBringsRowsInWithoutMovingWhatShows) {
  for (const holder_case& h : holders) {
    list_page lp(h);
    const std::string scroller = std::string("(") + h.scroller + ")";
    const int before = lp.rows_laid_out();
    // Row 400 stands far below the rows laid out at start-up.
    const int y = top_of(400);
    lp.p.eval(scroller + ".scrollTop = " + std::to_string(y));
    lp.paint();
    EXPECT_EQ(lp.p.eval(scroller + ".scrollTop"), std::to_string(y)) << h.name;
    EXPECT_GT(lp.rows_laid_out(), before) << h.name;
    EXPECT_LT(lp.rows_laid_out(), kRows) << h.name;
    // Row 400 stands at its true place, at the top of what shows (both
    // holders start at the top of the view).
    EXPECT_EQ(
        lp.p.eval("list.children[400].getBoundingClientRect().top - list.children[0].getBoundingClientRect().top"),
        std::to_string(top_of(400)))
        << h.name;
    EXPECT_EQ(lp.p.eval("list.children[400].getBoundingClientRect().top"), "0") << h.name;
    const std::string shown = lp.p.eval("list.children[401].getBoundingClientRect().top");
    lp.paint();
    EXPECT_EQ(lp.p.eval("list.children[401].getBoundingClientRect().top"), shown) << h.name;
  }
}

// A row out of sight scrolled into view by script: it stands at its true
// place, in sight, and the rows below it still wait.
TEST(LongListLayout, ScrollIntoViewReachesRowsThatWait) {
  for (const holder_case& h : holders) {
    list_page lp(h);
    EXPECT_EQ(lp.p.eval("list.children[1800].scrollIntoView({block: 'start'}); 1"), "1") << h.name;
    lp.paint();
    EXPECT_EQ(lp.p.eval("list.children[1800].getBoundingClientRect().top"), "0") << h.name;
    EXPECT_EQ(
        lp.p.eval("list.children[1800].getBoundingClientRect().top - list.children[0].getBoundingClientRect().top"),
        std::to_string(top_of(1800)))
        << h.name;
    EXPECT_LT(lp.rows_laid_out(), kRows) << h.name;
  }
}

// A scroll step set by script restyles nothing that was laid out: only
// the rows that join are styled (each a row and its span), so a step costs
// what it brings in, not what the list holds.
TEST(LongListLayout, AScrollStepStylesOnlyTheRowsThatJoin) {
  for (const holder_case& h : holders) {
    list_page lp(h);
    const std::string scroller = std::string("(") + h.scroller + ")";
    int y = top_of(400);
    lp.p.eval(scroller + ".scrollTop = " + std::to_string(y));
    lp.paint();
    for (int step = 0; step < 3; ++step) {
      const int before = lp.rows_laid_out();
      const uint64_t styled = html::style_resolutions;
      y += 200;
      lp.p.eval(scroller + ".scrollTop = " + std::to_string(y));
      lp.paint();
      const int joined = lp.rows_laid_out() - before;
      EXPECT_LE(html::style_resolutions - styled, uint64_t(2 * joined + 8))
          << h.name << ", step " << step << ": " << joined << " rows joined of " << lp.rows_laid_out();
      EXPECT_EQ(lp.p.eval(scroller + ".scrollTop"), std::to_string(y)) << h.name;
    }
  }
}

}  // namespace
