// The headless view: time that moves only when told, work that runs only
// when pumped, the fixture-folder loader and the captured diagnostics.
#include "engine/html/view/html_headless_view.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/html/dom/html_document.h"

namespace {

// A fresh folder, removed with everything in it at the end.
struct temp_folder {
  temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin-headless-XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~temp_folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string root() const { return path; }
  std::string path;
};

tool::handle<html::headless_view> new_view() { return tool::handle<html::headless_view>(new html::headless_view()); }

TEST(HeadlessView, TimersFireOnlyWhenTheClockMoves) {
  tool::handle<html::headless_view> v = new_view();
  v->set_timer(5, 100);
  v->set_timer(6, 40);
  EXPECT_EQ(v->pump(), 0);
  v->clock->advance(99);
  v->pump();
  EXPECT_EQ(v->fired_timers.size(), 1);  // only the 40 ms timer
  EXPECT_EQ(v->fired_timers[0], 6u);
  v->clock->advance(1);
  v->pump();
  ASSERT_EQ(v->fired_timers.size(), 2);
  EXPECT_EQ(v->fired_timers[1], 5u);
  v->kill_timer(6);
  v->clock->advance(1000);
  v->pump();
  EXPECT_EQ(v->fired_timers.size(), 3);  // once per pump, and timer 6 is gone
  EXPECT_EQ(v->get_ticks(), 1100u);
}

TEST(HeadlessView, IdleTasksAndWindow) {
  tool::handle<html::headless_view> v = new_view();
  int runs = 0;
  v->add_idle_task([&] { return ++runs < 2; });  // stays queued while it answers true
  v->pump();
  v->pump();
  v->pump();
  EXPECT_EQ(runs, 2);

  v->set_client_size(html::sizei(320, 200));
  EXPECT_EQ(v->get_client_size(), html::sizei(320, 200));
  EXPECT_EQ(v->get_ppi(), (gool::geom::size_t<int>(96, 96)));
  v->invalidations.clear();
  v->invalidate_area(html::recti());
  v->invalidate(html::recti(1, 1, 2, 2));
  ASSERT_EQ(v->invalidations.size(), 2);
  EXPECT_EQ(v->invalidations[0], html::recti(0, 0, 320, 200));
  EXPECT_EQ(v->get_window_state(), html::WINDOW_SHOWN);
  v->show_window(html::WINDOW_HIDDEN);
  EXPECT_EQ(v->get_window_state(), html::WINDOW_HIDDEN);
}

TEST(HeadlessView, LoadsAFixturePageAndRefusesToLeaveTheFolder) {
  temp_folder site, elsewhere;
  const std::string dir = site.root();
  std::ofstream(dir + "/index.htm") << "<html><body><p id=hello>Hello</p></body></html>";
  std::ofstream(elsewhere.root() + "/secret.txt") << "no";
  const std::string beside = "../" + elsewhere.root().substr(elsewhere.root().rfind('/') + 1) + "/secret.txt";
  tool::handle<html::headless_view> v = new_view();
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));

  ASSERT_TRUE(v->load_file(tool::string("index.htm")));
  ASSERT_NE(v->doc(), nullptr);
  EXPECT_NE(v->doc()->find_by_id(u"hello"), nullptr);
  EXPECT_EQ(v->doc()->get_view(), v.ptr());

  struct row {
    std::string url;
    uint32_t status;
  };
  const row rows[] = {
      {"index.htm", 200},
      {std::string(v->url_of(tool::string("index.htm")).c_str()), 200},
      {"index.htm?x=1#top", 200},
      {beside, 404},  // a ".." never passes
      {"sub/../../secret.txt", 404},
      {"http://example.com/index.htm", 404},
      {"missing.htm", 404},
  };
  for (const row& r : rows) {
    tool::handle<html::request> rq(new html::request(tool::string(r.url.c_str()), html::REQUEST_DATA));
    v->serve(rq);
    EXPECT_EQ(rq->status, r.status) << r.url;
  }
}

// The queue holds its elements weakly: one no one else holds leaves it.
TEST(HeadlessView, UpdatesOfElementsNoOneHoldsLeave) {
  tool::handle<html::headless_view> v = new_view();
  tool::handle<html::element> kept(new html::element(html::tag_id(html::tag::T_DIV)));
  tool::handle<html::element> dropped(new html::element(html::tag_id(html::tag::T_P)));
  v->request_update(dropped, html::UPDATE_RELAYOUT);
  v->request_update(kept, html::UPDATE_REPAINT);
  EXPECT_EQ(v->queued_updates(), 2);
  dropped = nullptr;
  EXPECT_EQ(v->queued_updates(), 1);
  // a new element is not the one that left, wherever it lies
  tool::handle<html::element> fresh(new html::element(html::tag_id(html::tag::T_P)));
  v->request_update(fresh, html::UPDATE_RESTYLE);
  auto taken = v->take_updates();
  ASSERT_EQ(taken.size(), 2);
  EXPECT_EQ(taken[0].e.ptr(), kept.ptr());
  EXPECT_EQ(taken[0].kind, html::UPDATE_REPAINT);
  EXPECT_EQ(taken[1].e.ptr(), fresh.ptr());
  EXPECT_EQ(taken[1].kind, html::UPDATE_RESTYLE);
  EXPECT_EQ(v->queued_updates(), 0);
}

TEST(HeadlessView, UpdatesKeepTheStrongestKind) {
  tool::handle<html::headless_view> v = new_view();
  tool::handle<html::element> a(new html::element(html::tag_id(html::tag::T_DIV)));
  v->request_update(a, html::UPDATE_REPAINT);
  v->request_update(a, html::UPDATE_RELAYOUT);
  v->request_update(a, html::UPDATE_RESTYLE);
  auto taken = v->take_updates();
  ASSERT_EQ(taken.size(), 1);
  EXPECT_EQ(taken[0].kind, html::UPDATE_RELAYOUT);
  EXPECT_EQ(v->queued_updates(), 0);
}

// Requests for elements queued just before and long before: each element
// keeps one entry, in the order of its first request, with the strongest
// kind asked for; a dead element's entry is not taken for another's.
TEST(HeadlessView, RepeatedRequestsNearAndFarKeepOneEntryEach) {
  tool::handle<html::headless_view> v = new_view();
  std::vector<tool::handle<html::element>> els;
  for (int i = 0; i < 8; ++i) els.emplace_back(new html::element(html::tag_id(html::tag::T_DIV)));
  struct step {
    int element;
    html::update_kind kind;
  };
  const step steps[] = {
      {0, html::UPDATE_REPAINT}, {1, html::UPDATE_RESTYLE},    {2, html::UPDATE_REPAINT},  {3, html::UPDATE_RESTYLE},
      {4, html::UPDATE_RESTYLE}, {5, html::UPDATE_REPAINT},    {4, html::UPDATE_RELAYOUT},  // the last few queued
      {5, html::UPDATE_RESTYLE},  // weaker: the entry keeps its kind
      {0, html::UPDATE_RESIZE},   // far back in the queue
      {1, html::UPDATE_RESTYLE}, {6, html::UPDATE_REPOSITION}, {6, html::UPDATE_RELAYOUT},
  };
  for (const step& s : steps) v->request_update(els[size_t(s.element)], s.kind);
  EXPECT_EQ(v->queued_updates(), 7);
  // an element that dies is forgotten, and one made after it is new
  els[6] = nullptr;
  els[7] = new html::element(html::tag_id(html::tag::T_DIV));
  v->request_update(els[7], html::UPDATE_REPAINT);
  const html::update_kind expected[] = {html::UPDATE_RESIZE,  html::UPDATE_RESTYLE,  html::UPDATE_REPAINT,
                                        html::UPDATE_RESTYLE, html::UPDATE_RELAYOUT, html::UPDATE_REPAINT,
                                        html::UPDATE_REPAINT};
  const int order[] = {0, 1, 2, 3, 4, 5, 7};
  auto taken = v->take_updates();
  ASSERT_EQ(taken.size(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(taken[i].e.ptr(), els[size_t(order[i])].ptr()) << i;
    EXPECT_EQ(taken[i].kind, expected[i]) << i;
  }
}

}  // namespace
