// Document navigation on the headless view: anchors, targets in this and
// the hosting document (requests recorded), the fall-backs to the view and
// the hosting frame, "@system" through a recording opener, commands, close
// requests, focus requests, and the keys that scroll and close popups.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/html/view/html_window.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;
using html::event_behavior;

// Answers the command, scroll and behavior events it is subscribed to,
// logging them.
class receiver : public html::ctl {
 public:
  explicit receiver(std::vector<std::string>* log) : ctl(0xFFFFFFFF), log(log) {}
  bool on_command(html::view&, element*, html::event_command& evt) override {
    if (evt.is_sinking()) return false;
    log->push_back((evt.event_code() == html::COMMAND_CHECK ? "check " : "exec ") +
                   std::string(tool::string(evt.command).c_str()));
    return commands;
  }
  bool on_scroll(html::view&, element*, html::event_scroll& evt) override {
    if (evt.is_sinking()) return false;
    log->push_back("scroll " + std::to_string(evt.event_code()) + (evt.vertical ? " v" : " h") + " key " +
                   std::to_string(evt.reason) + " by " + std::to_string(evt.source));
    return true;
  }
  bool on_behavior_event(html::view&, element*, event_behavior& evt) override {
    if (evt.event_code() == 199 || evt.event_code() == 200) {
      log->push_back("heard " + std::to_string(evt.event_code()));
      if (refuse_close) evt.code_word |= html::DEFAULT_PREVENTED;
      return true;
    }
    return false;
  }
  std::vector<std::string>* log;
  bool commands = true;
  bool refuse_close = false;
};

// A popup window the test opens: shown or hidden as it says.
class test_popup : public html::popup {
 public:
  test_popup(element* root, int state) : html::popup(html::WINDOW_POPUP), state(state) { set_root_element(root); }
  int get_window_state() override { return state; }
  int state;
};

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    html::names_and_styles_init(true);
    v->answer_at_once = false;
  }
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
  }
  // The root page, at `url`, with a frame "host" holding a nested page.
  void load(const std::string& url = "file:///site/page.htm") {
    doc = dravin_test::parse(
        "<a id=a href=#sec>s</a><a id=hash href=#>h</a><a id=none href=#nowhere>n</a>"
        "<p id=sec>section</p><p name=byname>named</p><p id=\"q'o\\te\">odd</p>"
        "<iframe id=one name=one></iframe><iframe id=both name=both></iframe><iframe id=sys name=System></iframe>"
        "<iframe id=host></iframe><button id=cmd command=\"demo:go\">c</button>",
        v, url);
    doc->set_view(v);
    v->root_doc = doc;
    inner = dravin_test::parse("<a id=in href=x.htm>i</a><iframe id=both2 name=both></iframe>", nullptr,
                               "file:///site/inner.htm");
    // As the frame behavior does: bound to the view, then appended.
    inner->set_view(v);
    el("host")->append_child(inner, nullptr);
  }
  element* el(const char* id) {
    const tool::ustring want{tool::string(id)};
    if (element* e = doc->find_by_id(want)) return e;
    return inner ? inner->find_by_id(want) : nullptr;
  }
  // A "navigate" event of the link to the URL and target.
  bool navigate(html::document* d, const char* url, const char16_t* target) {
    event_behavior evt(d, d, 127, 0);
    evt.data = tool::value::make_map();
    evt.data.set_item(tool::value(tool::ustring(u"url")), tool::value(tool::ustring(tool::string(url))));
    evt.data.set_item(tool::value(tool::ustring(u"target")), tool::value(tool::ustring(target)));
    return d->on_behavior_event(v, evt);
  }
  // Where the queued document requests go, "dst<-initiator url" each.
  std::string requests() {
    std::string out;
    for (const tool::handle<html::request>& rq : v->queued) {
      const element* dst = rq->dst.ptr();
      out += (out.empty() ? "" : " ") +
             std::string(dst ? tool::string(dst->attributes.get(html::ATTR_ID)).c_str() : "-") + "<-" +
             (rq->doc.ptr() == inner.ptr() ? "inner " : "page ") + rq->url.c_str();
    }
    return out;
  }
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc, inner;
};

TEST_F(Navigation, AnchorsAndTargets) {
  load();
  struct row {
    const char* what;
    bool in_inner;
    const char* url;
    const char16_t* target;
    bool answer;
    const char* scrolled;  // the element brought into view, "" for none
    const char* requests;
    const char* navigations;
  } rows[] = {
      {"an anchor by id", false, "#sec", u"", true, "sec", "", ""},
      {"an anchor by name", false, "#byname", u"", true, "?", "", ""},
      {"an anchor with a quote and a backslash", false, "#q'o%5Cte", u"", true, "q'o\\te", "", ""},
      {"just '#'", false, "#", u"", false, "", "", ""},
      {"no URL", false, "", u"one", false, "", "", ""},
      {"a missing anchor falls through to the view", false, "#nowhere", u"", true, "", "", "#nowhere"},
      {"_blank is other handlers'", false, "x.htm", u"_blank", false, "", "", ""},
      {"_top too", false, "x.htm", u"_top", false, "", "", ""},
      {"a frame of this document", false, "file:///site/x.htm", u"one", true, "", "one<-page file:///site/x.htm", ""},
      {"'System' is a frame name", false, "file:///site/x.htm", u"System", true, "", "sys<-page file:///site/x.htm",
       ""},
      {"a frame of the hosting document", true, "file:///site/y.htm", u"one", true, "", "one<-inner file:///site/y.htm",
       ""},
      {"a name in both: this document's", true, "file:///site/y.htm", u"both", true, "",
       "both2<-inner file:///site/y.htm", ""},
      {"no such frame: the view", false, "file:///site/z.htm", u"nowhere", true, "", "", "file:///site/z.htm"},
      {"no such frame: the hosting frame", true, "file:///site/z.htm", u"nowhere", true, "",
       "host<-inner file:///site/z.htm", ""},
  };
  for (const row& r : rows) {
    v->queued.clear();
    v->navigations.clear();
    v->scrolled_into_view.clear();
    EXPECT_EQ(navigate(r.in_inner ? inner.ptr() : doc.ptr(), r.url, r.target), r.answer) << r.what;
    std::string scrolled;
    for (const auto& c : v->scrolled_into_view) {
      const tool::string id(c.e->attributes.get(html::ATTR_ID));
      scrolled += id.length() ? id.c_str() : "?";
    }
    EXPECT_EQ(scrolled, r.scrolled) << r.what;
    EXPECT_EQ(requests(), r.requests) << r.what;
    std::string navigations;
    for (const std::string& n : v->navigations) navigations += n;
    EXPECT_EQ(navigations, r.navigations) << r.what;
  }
}

// A hyperlink click becomes a "navigate" event sent through the view with
// the resolved URL and the link's target.
TEST_F(Navigation, HyperlinkClickSendsNavigate) {
  load();
  element* link = el("in");
  link->attributes.set(html::ATTR_TARGET, tool::ustring(u"one"));
  event_behavior click(link, link, 128, 0);
  EXPECT_TRUE(inner->on_behavior_event(v, click));
  EXPECT_EQ(requests(), "one<-inner file:///site/x.htm");
  // Without a target, the hosting frame.
  v->queued.clear();
  link->attributes.remove(html::ATTR_TARGET);
  EXPECT_TRUE(inner->on_behavior_event(v, click));
  EXPECT_EQ(requests(), "host<-inner file:///site/x.htm");
}

class SystemOpener : public Navigation {
 protected:
  void SetUp() override {
    Navigation::SetUp();
    folder = dravin_test::temp_dir("opener");
    record = folder + "/opened.txt";
    const std::string script = folder + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << "'\n";
    chmod(script.c_str(), 0755);
    std::ofstream(folder + "/doc.txt") << "x";
    old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (folder + ":" + old_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    Navigation::TearDown();
  }
  // What the opener was given, waiting a while for it to run.
  std::string opened() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(record);
      std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!s.empty()) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "";
  }
  std::string folder, record, old_path;
};

TEST_F(SystemOpener, ALocalPageOpensWithTheDesktop) {
  load();
  const std::string file = "file://" + folder + "/doc.txt";
  EXPECT_TRUE(navigate(doc, file.c_str(), u"@system"));
  EXPECT_EQ(opened(), folder + "/doc.txt");
  EXPECT_TRUE(v->navigations.empty());
}

// A page from the network may not hand anything to the desktop's opener.
TEST_F(SystemOpener, ARemotePageDoesNot) {
  load("http://example.com/page.htm");
  html::current_view_guard guard(v);
  const std::string file = "file://" + folder + "/doc.txt";
  EXPECT_FALSE(navigate(doc, file.c_str(), u"system"));
  EXPECT_EQ(std::string(v->debug_lines->text().c_str()),
            "link target \"@system\" refused: http://example.com/page.htm is not a trusted document\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::ifstream(record).good());
}

TEST_F(Navigation, CommandsFocusCloseRequests) {
  load();
  std::vector<std::string> log;
  tool::handle<receiver> r = new receiver(&log);
  doc->append_behavior(v, r);
  element* button = el("cmd");
  event_behavior click(button, button, 0, 0);
  EXPECT_TRUE(doc->on_behavior_event(v, click));
  EXPECT_EQ(log, (std::vector<std::string>{"check demo:go", "exec demo:go"}));
  log.clear();
  r->commands = false;
  EXPECT_FALSE(doc->on_behavior_event(v, click));
  EXPECT_EQ(log, (std::vector<std::string>{"check demo:go"}));
  // Without the attribute nothing is asked.
  log.clear();
  event_behavior plain(el("sec"), el("sec"), 0, 0);
  EXPECT_FALSE(doc->on_behavior_event(v, plain));
  EXPECT_TRUE(log.empty());

  event_behavior focus(el("sec"), el("sec"), 34, 0);
  EXPECT_TRUE(doc->on_behavior_event(v, focus));
  ASSERT_EQ(v->focus_requests.size(), 1u);
  EXPECT_EQ(v->focus_requests[0].e, el("sec"));

  // A close request of the document: its behaviors hear 199; a refusal
  // comes back as the result flag.
  log.clear();
  event_behavior close(doc, doc, 193, 0);
  EXPECT_FALSE(doc->on_behavior_event(v, close));
  r->refuse_close = true;
  event_behavior refused(doc, doc, 193, 0);
  EXPECT_TRUE(doc->on_behavior_event(v, refused));
  EXPECT_NE(refused.code_word & html::DEFAULT_PREVENTED, 0u);
  event_behavior unload(doc, doc, 198, 0);
  EXPECT_FALSE(doc->on_behavior_event(v, unload));
  EXPECT_EQ(log, (std::vector<std::string>{"heard 199", "heard 199", "heard 200"}));

  // The state of a command: one query.
  log.clear();
  r->commands = true;
  tool::value result;
  EXPECT_TRUE(html::document::query_command(v, button, button, tool::ustring(u"demo:go"), tool::value(), result));
  EXPECT_EQ(log, (std::vector<std::string>{"check demo:go"}));
  r->commands = false;
  EXPECT_FALSE(html::document::query_command(v, button, button, tool::ustring(u"demo:go"), tool::value(), result));
  EXPECT_TRUE(result.is_undefined());
}

TEST_F(Navigation, KeysScrollAndClosePopups) {
  load();
  std::vector<std::string> log;
  tool::handle<receiver> r = new receiver(&log);
  doc->append_behavior(v, r);
  tool::handle<element> shown = new element(html::tag_id(html::tag::T_POPUP));
  tool::handle<element> hidden = new element(html::tag_id(html::tag::T_POPUP));
  v->popups.push(new test_popup(shown, html::WINDOW_SHOWN));
  v->popups.push(new test_popup(hidden, html::WINDOW_HIDDEN));
  struct row {
    uint32_t key;
    bool answer;
    const char* scroll;
  } rows[] = {
      {264, true, "scroll 2 v key 264 by 1"},
      {265, true, "scroll 3 v key 265 by 1"},
      {262, true, "scroll 2 h key 262 by 1"},
      {263, true, "scroll 3 h key 263 by 1"},
      {266, true, "scroll 5 v key 266 by 1"},
      {267, true, "scroll 4 v key 267 by 1"},
      {268, true, "scroll 0 v key 268 by 1"},
      {269, true, "scroll 1 v key 269 by 1"},
      {'A', false, ""},
  };
  for (const row& k : rows) {
    log.clear();
    v->popup_updates.clear();
    EXPECT_EQ(v->on_key(0, k.key, 0, tool::int_v()), k.answer) << k.key;
    EXPECT_EQ(log.empty() ? "" : log.back(), k.scroll) << k.key;
    // Any key-down closes the shown popups (a key that does not scroll too).
    ASSERT_EQ(v->popup_updates.size(), 1u) << k.key;
    EXPECT_EQ(v->popup_updates[0].e, shown.ptr());
    EXPECT_EQ(v->popup_updates[0].kind, 0);
  }
  // Key-up does nothing; nor does a frame's document.
  log.clear();
  v->popup_updates.clear();
  EXPECT_FALSE(v->on_key(1, 264, 0, tool::int_v()));
  html::event_key down(inner, 0, 264, 0);
  EXPECT_FALSE(inner->on_key(v, down));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(v->popup_updates.empty());
}

}  // namespace
