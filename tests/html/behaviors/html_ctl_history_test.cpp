// The "history" behavior over frames on the headless view: records as
// frames move on, back and forward swapping the very document objects
// (nothing is requested again), the keys, nested histories, anchor jumps
// and the release of kept documents.
#include "engine/html/behaviors/frames/html_ctl_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/html/behaviors/frame_fixture.h"

namespace {

using namespace html;
using behavior::history_ctl;
using dravin_test::frames::FrameTest;
using dravin_test::frames::watcher;

class HistoryTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    for (const char* name : {"a", "b", "c", "d"})
      serve(("file:///site/" + std::string(name) + ".htm").c_str(), ("<p>" + std::string(name) + "</p>").c_str());
  }
  history_ctl* hist(const char* id = "hist") {
    return static_cast<history_ctl*>(el(id)->find_behavior(tool::make_slice("history")));
  }
  void load(const char* name, const char* frame_id = "f") {
    ASSERT_TRUE(frame(frame_id)->load_file(*v, tool::ustring(tool::string(name)))) << name;
  }
  // "length/forwardLength".
  std::string lengths(const char* id = "hist") {
    return std::to_string(hist(id)->length()) + "/" + std::to_string(hist(id)->forward_length());
  }
  // The posted "historystatechange" events since the last call.
  int announcements() {
    int n = 0;
    for (const tool::handle<event>& e : v->posted)
      if (e->event_code() == 157) ++n;
    v->posted.clear();
    return n;
  }
};

TEST_F(HistoryTest, BackAndForwardSwapTheSameDocuments) {
  page("<div id=hist><frame id=f></frame></div>", "file:///site/page.htm", {{"hist", "history"}});
  load("a.htm");
  EXPECT_EQ(lengths(), "0/0");
  load("b.htm");
  const tool::handle<document> b = sub();
  load("c.htm");
  const tool::handle<document> c = sub();
  EXPECT_EQ(lengths(), "2/0");
  EXPECT_EQ(announcements(), 2);
  const size_t loads = v->loads.size();
  ASSERT_TRUE(hist()->back(*v, el("hist")));
  EXPECT_EQ(sub(), b.ptr());
  EXPECT_EQ(sub_text(), "b");
  EXPECT_EQ(lengths(), "1/1");
  ASSERT_TRUE(hist()->forward(*v, el("hist")));
  EXPECT_EQ(sub(), c.ptr());
  EXPECT_EQ(lengths(), "2/0");
  EXPECT_EQ(v->loads.size(), loads) << "no request reaches the loader";
  EXPECT_EQ(announcements(), 2);
  EXPECT_FALSE(hist()->forward(*v, el("hist")));
  // go: 0 is no move, -1 back, 1 forward, -5 as far back as the list goes.
  struct row {
    int n;
    bool moved;
    const char* lengths;
    const char* shown;
  } rows[] = {{0, false, "2/0", "c"},
              {-1, true, "1/1", "b"},
              {1, true, "2/0", "c"},
              {-5, true, "0/2", "a"},
              {3, true, "2/0", "c"}};
  for (const row& r : rows) {
    EXPECT_EQ(hist()->go(*v, el("hist"), r.n), r.moved) << r.n;
    EXPECT_EQ(lengths(), r.lengths) << r.n;
    EXPECT_EQ(sub_text(), r.shown) << r.n;
    EXPECT_EQ(announcements(), r.moved ? 1 : 0) << r.n;
  }
  // A new page after a step back drops the forward part.
  ASSERT_TRUE(hist()->back(*v, el("hist")));
  load("d.htm");
  EXPECT_EQ(lengths(), "2/0");
  ASSERT_TRUE(hist()->back(*v, el("hist")));
  EXPECT_EQ(sub(), b.ptr());
}

// Alt with an arrow posts a move and is consumed, even with nothing to
// move to; another modifier with it, or another key, is left alone.
TEST_F(HistoryTest, Keys) {
  page("<div id=hist><frame id=f></frame></div>", "file:///site/page.htm", {{"hist", "history"}});
  load("a.htm");
  load("b.htm");
  struct row {
    uint32_t key;
    uint32_t keys;
    bool consumed;
    const char* shown;
  } rows[] = {
      {263, 4 | 1, false, "b"},  // Ctrl+Alt+Left
      {263, 4, true, "a"},       // Alt+Left
      {263, 4, true, "a"},       // nothing further back, still consumed
      {262, 0x24, true, "b"},    // Alt+Right on an extended key
      {262, 0, false, "b"},      // a plain arrow
      {65, 4, false, "b"},       // Alt+A
  };
  for (const row& r : rows) {
    event_key key(el("hist"), 0, r.key, r.keys);
    EXPECT_EQ(hist()->on_key(*v, el("hist"), key), r.consumed) << r.key << "/" << r.keys;
    deliver_posted();
    EXPECT_EQ(sub_text(), r.shown) << r.key << "/" << r.keys;
  }
  // A sinking key is not the history's.
  event_key sinking(el("hist"), 0x8000, 263, 4);
  EXPECT_FALSE(hist()->on_key(*v, el("hist"), sinking));
}

// The inner of two histories records; a move it cannot make goes on to
// the outer one. A link's target names a frame under the nearest history,
// even from inside another frame; a frame outside it is not looked for.
TEST_F(HistoryTest, NestedHistoriesAndTargets) {
  page(
      "<div id=outer><frame id=g name=g></frame><div id=hist><frame id=f></frame><frame id=h name=h></frame>"
      "</div></div>",
      "file:///site/page.htm", {{"outer", "history"}, {"hist", "history"}});
  load("a.htm", "g");
  load("b.htm", "g");
  load("a.htm");
  EXPECT_EQ(lengths("outer"), "1/0");
  EXPECT_EQ(lengths(), "0/0");
  event_behavior back(el("f"), el("f"), html::EVENT_HISTORY_BACK, 0);
  v->send_event(back);
  EXPECT_EQ(sub_text("g"), "a") << "the outer history moved the other frame";
  struct row {
    const char* target;
    const char* loaded;  // the frames showing c.htm afterwards
  } rows[] = {{"h", "h"}, {"g", "f"}};
  for (const row& r : rows) {
    load("a.htm");
    load("a.htm", "h");
    element* p = sub()->first_element_child();
    event_behavior nav(p, p, 127, 0);
    nav.data = tool::value::make_map();
    nav.data.set_item(tool::value(tool::ustring(u"url")), tool::value(tool::ustring(u"file:///site/c.htm")));
    nav.data.set_item(tool::value(tool::ustring(u"target")), tool::value(tool::ustring(tool::string(r.target))));
    EXPECT_TRUE(frame()->on_behavior_event(*v, el("f"), nav)) << r.target;
    std::string loaded;
    for (const char* id : {"f", "g", "h"})
      if (sub_url(id) == "file:///site/c.htm") loaded += id;
    EXPECT_EQ(loaded, r.loaded) << r.target;
  }
}

// An anchor jump records the frame's own document; going back only
// scrolls. A jump the view could not make (154) drops its record again.
TEST_F(HistoryTest, AnchorJumps) {
  serve("file:///site/long.htm", "<p id=top>t</p><p id=sec>s</p>");
  page("<div id=hist><frame id=f></frame></div>", "file:///site/page.htm", {{"hist", "history"}});
  load("long.htm");
  const tool::handle<document> d = sub();
  auto jump = [&](bool scrolls) {
    v->scrolls = scrolls;
    event_behavior nav(d, d, 127, 0);
    nav.data = tool::value::make_map();
    nav.data.set_item(tool::value(tool::ustring(u"url")), tool::value(tool::ustring(u"#sec")));
    nav.data.set_item(tool::value(tool::ustring(u"target")), tool::value(tool::ustring()));
    EXPECT_TRUE(frame()->on_behavior_event(*v, el("f"), nav));
  };
  jump(true);
  EXPECT_EQ(lengths(), "1/0");
  ASSERT_TRUE(hist()->back(*v, el("hist")));
  EXPECT_EQ(sub(), d.ptr());
  EXPECT_EQ(lengths(), "0/1");
  jump(false);
  EXPECT_EQ(lengths(), "0/0") << "the failed jump's record is gone, and the forward part with it";
}

// Detaching lets go of every kept document (the sanitizer sees them go).
TEST_F(HistoryTest, DetachReleasesKeptDocuments) {
  page("<div id=hist><frame id=f></frame></div>", "file:///site/page.htm", {{"hist", "history"}});
  load("a.htm");
  load("b.htm");
  load("c.htm");
  tool::weak_handle<document> a;
  {
    struct collect : element_visitor {
      std::vector<element*> seen;
      void visit(element* e) override { seen.push_back(e); }
    } kept;
    hist()->visit_nodes(kept);
    ASSERT_EQ(kept.seen.size(), 2u);
    a = static_cast<document*>(kept.seen[1]);
  }
  v->posted.clear();  // the load events name the documents too
  el("hist")->detach_behaviors(v);
  EXPECT_FALSE(a.ptr()) << "the first page's document is gone";
}

}  // namespace
