// The "frame" behavior through the headless view's in-memory loader: its
// sub-document from "src", from script data and from requests answered
// later; the trust rules of the script interface; link targets; saving;
// the document exchange of histories; media variables.
#include "engine/html/behaviors/frames/html_ctl_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_exchange_pool.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_ustring.h"
#include "tests/html/behaviors/frame_fixture.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;
using behavior::frame_ctl;
using dravin_test::frames::FrameTest;
using dravin_test::frames::watcher;

// --- loading --------------------------------------------------------------------------------------

// "src" loads through a task of the view; a change of "src" loads again,
// a change of any other attribute does not; an empty "src" loads nothing.
TEST_F(FrameTest, SrcAndItsChange) {
  serve("file:///site/a.htm", "<p>A</p>");
  serve("file:///site/b.htm", "<p>B</p>");
  page("<frame id=f src=a.htm></frame><frame id=g src=\"\"></frame>");
  EXPECT_EQ(sub_url(), "-") << "nothing before the task runs";
  v->run_tasks();
  EXPECT_EQ(sub_url(), "file:///site/a.htm");
  EXPECT_EQ(sub_text(), "A");
  EXPECT_EQ(sub_url("g"), "-");
  const size_t loads = v->loads.size();
  set_attr(el("f"), symbol_v(ATTR_TITLE), tool::ustring(u"t"), v);
  EXPECT_EQ(v->loads.size(), loads);
  set_attr(el("f"), symbol_v(ATTR_SRC), tool::ustring(u"b.htm"), v);
  EXPECT_EQ(sub_url(), "file:///site/b.htm");
  EXPECT_EQ(sub_text(), "B");
}

// The kind of sub-document, its "dir" and its debug mode follow the
// content and the frame element.
TEST_F(FrameTest, DocumentKindDirAndDebugMode) {
  struct row {
    const char* why;
    const char* frame_attrs;
    bool debug_property;
    const char* markup;
    bool svg;
    const char* dir;
    bool debug;
  } rows[] = {
      {"plain markup", "", false, "<p>x</p>", false, "", false},
      {"a first svg tag", "", false, "<!-- c --><svg width=4><rect/></svg>", true, "", false},
      {"an svg doctype", "", false, "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\"><svg><rect/></svg>",
       true, "", false},
      {"dir is passed on", "dir=rtl", false, "<p>x</p>", false, "rtl", false},
      {"an empty dir is not", "dir=\"\"", false, "<p>x</p>", false, "", false},
      {"debug-mode=no", "debug-mode=no", false, "<p>x</p>", false, "", false},
      {"debug-mode present", "debug-mode", false, "<p>x</p>", false, "", true},
      {"the debugMode property", "", true, "<p>x</p>", false, "", true},
  };
  for (const row& r : rows) {
    page(std::string("<frame id=f ") + r.frame_attrs + "></frame>");
    frame()->debug_mode = r.debug_property;
    ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(tool::string(r.markup))), u"x.htm")) << r.why;
    EXPECT_EQ(sub()->tag.val() == tag::T_SVG, r.svg) << r.why;
    EXPECT_EQ(tool::string(sub()->attributes.get(symbol_v(ATTR_DIR))).c_str(), std::string(r.dir)) << r.why;
    EXPECT_EQ(sub()->debug_mode, r.debug) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

// The focus moves into the new document only when it was inside the frame.
TEST_F(FrameTest, FocusMovesOnlyFromInside) {
  page("<button id=out>o</button><frame id=f></frame>");
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<button id=in>i</button>")), u"a.htm"));
  v->focus = el("out");
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>b</p>")), u"b.htm"));
  EXPECT_EQ(v->focus, el("out"));
  v->focus = sub()->find_by_id(u"in") ? sub()->find_by_id(u"in") : sub();
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>c</p>")), u"c.htm"));
  EXPECT_EQ(v->focus, sub());
}

// A refused close request keeps the old document; empty data change
// nothing; without the refusal the new document replaces it.
TEST_F(FrameTest, ACancelledCloseKeepsTheOldDocument) {
  page("<frame id=f></frame>");
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>old</p>")), u"old.htm"));
  tool::handle<watcher> refusing = new watcher(&log);
  refusing->refuse_close = true;
  sub()->behaviors = refusing.ptr();
  EXPECT_FALSE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>new</p>")), u"new.htm"));
  EXPECT_EQ(sub_text(), "old");
  EXPECT_FALSE(frame()->load_html(*v, tool::value(tool::ustring()), u"new.htm"));
  refusing->refuse_close = false;
  EXPECT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>new</p>")), u"new.htm"));
  EXPECT_EQ(sub_text(), "new");
}

// A local "content-style" sheet is in before "document-ready"; one from
// the network arrives later and is added then; one that fails is skipped.
TEST_F(FrameTest, ContentStyle) {
  serve("file:///site/cs.css", "p { color: red }");
  struct row {
    const char* why;
    const char* sheet;
    bool at_ready;
    bool later;
  } rows[] = {
      {"a local sheet, read at once", "file:///site/cs.css", true, true},
      {"a network sheet, added on arrival", "http://net/cs.css", false, true},
      {"a missing local sheet", "file:///site/none.css", false, false},
  };
  for (const row& r : rows) {
    v->answer_at_once = false;
    page(std::string("<frame id=f content-style=\"") + r.sheet + "\"></frame>");
    bool at_ready = false;
    log_behavior->on_ready = [&](document* d) {
      at_ready = document::has_style_sheet(d->get_style_bag(), tool::string(r.sheet));
    };
    ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>x</p>")), u"x.htm")) << r.why;
    EXPECT_EQ(at_ready, r.at_ready) << r.why;
    for (const tool::handle<request>& rq : v->queued)
      if (rq->url == tool::string(r.sheet)) answer(rq, "p { color: red }");
    EXPECT_EQ(document::has_style_sheet(sub()->get_style_bag(), tool::string(r.sheet)), r.later) << r.why;
    v->queued.clear();
    TearDown();
    SetUp();
    frames.clear();
  }
}

// Frames nest at most max_frame_nesting documents deep, and a page is never
// loaded inside itself or inside a page it framed: the chain of pages that
// each frame the next stops at the depth, two pages framing each other stop
// at the second, a frame of the page's own URL loads nothing.
TEST_F(FrameTest, NestingIsBounded) {
  std::vector<std::string> chain;
  for (int i = 0; i < 2 * behavior::max_frame_nesting; ++i)
    chain.push_back("<frame src=n" + std::to_string(i + 1) + ".htm></frame><p>" + std::to_string(i) + "</p>");
  for (int i = 0; i < int(chain.size()); ++i)
    serve(("file:///site/n" + std::to_string(i) + ".htm").c_str(), chain[size_t(i)].c_str());
  serve("file:///site/a.htm", "<frame src=b.htm></frame><p>a</p>");
  serve("file:///site/b.htm", "<frame src=a.htm></frame><p>b</p>");
  const char* markup = "<frame id=f src=n0.htm></frame><frame id=g src=a.htm></frame><frame id=h src=page.htm></frame>";
  serve("file:///site/page.htm", markup);
  page(markup, "file:///site/page.htm");
  for (int turn = 0; turn < 4 * behavior::max_frame_nesting && v->run_tasks(); ++turn) {
  }
  // How many documents stand below the frame, each the first frame's.
  std::function<element*(element*)> first_frame = [&](element* e) -> element* {
    for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
      if (c->tag.val() == tag::T_FRAME) return c;
      if (element* f = first_frame(c)) return f;
    }
    return nullptr;
  };
  auto depth = [&](const char* id) {
    int n = 0;
    for (document* d = sub(id); d; ++n) {
      element* inner = first_frame(d);
      frame_ctl* c = inner ? ctl_of(inner) : nullptr;
      d = c ? c->current_document(*v, inner) : nullptr;
    }
    return n;
  };
  EXPECT_EQ(depth("f"), behavior::max_frame_nesting) << "the deepest stands max_frame_nesting below the page";
  EXPECT_EQ(depth("g"), 2) << "a, b, and not a again";
  EXPECT_EQ(depth("h"), 0) << "the page in itself";
  using behavior::check_frame_nesting;
  using behavior::frame_nesting;
  EXPECT_EQ(check_frame_nesting(doc, "file:///site/page.htm?1", true), frame_nesting::allowed) << "another query";
  EXPECT_EQ(check_frame_nesting(doc, "file:///site/page.htm#1", true), frame_nesting::repeats_ancestor);
  EXPECT_EQ(check_frame_nesting(doc, "file:///site/page.htm", false), frame_nesting::allowed)
      << "markup a script gives may carry its holder's URL";
}

// The documents standing below an element, at every depth.
int documents_below(const html::element* e) {
  int n = 0;
  for (int i = 0; i < e->children.size(); ++i) {
    const html::node* c = e->children[i];
    if (!c || !c->is_element()) continue;
    if (c->is_document()) ++n;
    n += documents_below(static_cast<const html::element*>(c));
  }
  return n;
}

// A page is the same page under every spelling of its host's case, with
// its scheme's port written out or in another case of the scheme: a page
// whose frames show it under such spellings loads none of them (each
// spelling is served, so only the comparison can refuse them).
TEST_F(FrameTest, APageUnderAnotherSpellingOfItsAddressIsItself) {
  const char* markup =
      "<frame id=f src='http://Localhost/p.htm'></frame><frame id=g src='HTTP://localhost:80/p.htm#x'>"
      "</frame><frame id=h src='http://localhost/q.htm'></frame>";
  for (const char* url :
       {"http://localhost/p.htm", "http://Localhost/p.htm", "HTTP://localhost:80/p.htm#x", "http://localhost/q.htm"})
    serve(url, markup);
  page(markup, "http://localhost/p.htm");
  for (int turn = 0; turn < 4 * behavior::max_frame_nesting && v->run_tasks(); ++turn) {
  }
  EXPECT_EQ(sub_url("f"), "-");
  EXPECT_EQ(sub_url("g"), "-");
  EXPECT_EQ(sub_url("h"), "http://localhost/q.htm") << "another page loads, and none of the spellings inside it";
  EXPECT_EQ(documents_below(doc), 1);
  const struct {
    const char* url;
    const char* form;
  } forms[] = {
      {"HTTP://LocalHost:80/a?b#c", "http://localhost/a?b"},
      {"https://EXAMPLE.test:443", "https://example.test/"},
      {"https://example.test:8443/a", "https://example.test:8443/a"},
      {"file:///Site/Page.htm#top", "file:///Site/Page.htm"},
      {"data:text/html,<p>A#b", "data:text/html,<p>A"},
  };
  for (const auto& f : forms) EXPECT_STREQ(behavior::page_form(f.url).c_str(), f.form) << f.url;
}

// A top-level document holds at most frame_census::max_frames frame
// documents at every depth: a tree of pages of eight frames each stops at
// that count; a frame's new document takes its old one's place even when
// the count is full (its own frame is one too many); a frame whose document
// is replaced gives the places of the documents that leave back, and
// another frame fills them again.
TEST_F(FrameTest, FramesAreBoundedInNumber) {
  const std::function<void(const std::string&)> serve_tree = [&](const std::string& path) {
    std::string markup = "<p>" + path + "</p>";
    if (path.size() < 4)
      for (char c = '0'; c < '8'; ++c) {
        markup += "<frame src='b.htm?" + path + c + "'></frame>";
        serve_tree(path + c);
      }
    serve(("file:///site/b.htm?" + path).c_str(), markup.c_str());
  };
  serve_tree("0");
  serve("file:///site/leaf.htm", "<p>leaf</p>");
  serve("file:///site/b.htm?1", "<frame src=leaf.htm></frame>");
  page("<frame id=f src=b.htm?0></frame><frame id=g src=leaf.htm></frame>");
  const auto settle = [&] {
    for (int turn = 0; turn < 8 * behavior::max_frame_nesting && v->run_tasks(); ++turn) {
    }
  };
  settle();
  const int max = html::frame_census::max_frames;
  EXPECT_EQ(documents_below(doc), max) << "586 pages offered";
  ASSERT_TRUE(frame("g")->load_file(*v, u"b.htm?1"));
  settle();
  EXPECT_EQ(sub_url("g"), "file:///site/b.htm?1") << "the new document of a frame takes its old one's place";
  EXPECT_EQ(documents_below(doc), max) << "and its own frame is one too many";
  ASSERT_TRUE(frame("f")->load_file(*v, u"leaf.htm"));
  settle();
  EXPECT_EQ(documents_below(doc), 2);
  ASSERT_TRUE(frame("g")->load_file(*v, u"b.htm?000"));
  settle();
  EXPECT_EQ(documents_below(doc), 1 + 9) << "the places given back fill again";
}

// A framed document's requests have a share of their own within the share
// window of the page above it: frames of many origins count against one
// window, and a framed page's requests never take the page's own share.
TEST_F(FrameTest, RequestsOfAFramedDocumentShareTheirWindow) {
  serve("http://inner.test/inner.htm", "<frame id=g src=http://deep.test/deepest.htm></frame>");
  serve("http://deep.test/deepest.htm", "<p>x</p>");
  page("<frame id=f src=http://inner.test/inner.htm></frame>", "http://page.test:8080/page.htm");
  for (int turn = 0; turn < 4 && v->run_tasks(); ++turn) {
  }
  document* inner = sub("f");
  ASSERT_TRUE(inner);
  element* g = inner->find_by_id(tool::ustring(u"g"));
  ASSERT_TRUE(g);
  frame_ctl* c = ctl_of(g);
  document* deepest = c ? c->current_document(*v, g) : nullptr;
  ASSERT_TRUE(deepest);
  auto asked_by = [](document* d) {
    tool::handle<html::request> rq = new html::request(tool::string("http://server.test/x"), 0);
    rq->doc = d;
    return rq;
  };
  const tool::handle<html::request> own = asked_by(doc), framed = asked_by(inner), deeper = asked_by(deepest);
  EXPECT_STREQ(html::exchange_window_of(own).c_str(), "http://page.test:8080");
  EXPECT_EQ(html::exchange_window_of(framed), html::exchange_window_of(own));
  EXPECT_EQ(html::exchange_window_of(deeper), html::exchange_window_of(own));
  EXPECT_STREQ(html::exchange_share_of(own).c_str(), "http://page.test:8080");
  EXPECT_STREQ(html::exchange_share_of(framed).c_str(), "http://page.test:8080 http://inner.test");
  EXPECT_STREQ(html::exchange_share_of(deeper).c_str(), "http://page.test:8080 http://deep.test");
}

// Of two loads requested before either is answered, only the second shows.
TEST_F(FrameTest, OnlyTheLatestRequestShows) {
  page("<frame id=f></frame>");
  v->answer_at_once = false;
  ASSERT_TRUE(frame()->load_file(*v, u"one.htm"));
  ASSERT_TRUE(frame()->load_file(*v, u"two.htm"));
  ASSERT_EQ(v->queued.size(), 2u);
  const tool::handle<request> first = v->queued[0], second = v->queued[1];
  answer(second, "<p>two</p>");
  answer(first, "<p>one</p>");
  EXPECT_EQ(sub_text(), "two");
  EXPECT_EQ(sub_url(), "file:///site/two.htm");
}

// "loadHtml" and "saveBytes" round trip; "saveFile" writes the same bytes,
// or reports the error; "saveDocument" drops "file://" only.
TEST_F(FrameTest, SavingAndLoading) {
  page("<frame id=f></frame>");
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p id=p>caf\u00e9</p>")), u"x.htm"));
  const tool::array<uint8_t> bytes = frame()->save_bytes();
  ASSERT_GE(bytes.size(), 3);
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[1], 0xBB);
  EXPECT_EQ(bytes[2], 0xBF);
  const std::string text(reinterpret_cast<const char*>(bytes.head()) + 3, size_t(bytes.size() - 3));
  EXPECT_NE(text.find("caf\xc3\xa9"), std::string::npos) << text;
  // Loading the saved bytes gives the same markup again.
  ASSERT_TRUE(frame()->load_html(*v, tool::value::make_bytes(tool::slice<uint8_t>(bytes)), u"y.htm"));
  const tool::array<uint8_t> again = frame()->save_bytes();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.head()), size_t(again.size())),
            std::string(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.size())));

  const std::string folder = dravin_test::temp_dir("frame_save");
  const std::string good = folder + "/out.htm";
  EXPECT_EQ(frame()->save_file(tool::ustring(tool::string(good.c_str()))), tool::value(true));
  std::ifstream in(good, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), std::string(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.size())));
  const tool::value missing = frame()->save_file(tool::ustring(tool::string((folder + "/no/such/out.htm").c_str())));
  EXPECT_EQ(missing.to_string(), tool::ustring(u"file I/O error"));
  EXPECT_EQ(missing.units(), 1u);
  // saveFile unescapes a file URL; saveDocument only drops its prefix.
  const std::string spaced = folder + "/a b.htm";
  EXPECT_EQ(frame()->save_file(tool::ustring(tool::string(("file://" + folder + "/a%20b.htm").c_str()))),
            tool::value(true));
  struct stat st {};
  EXPECT_EQ(stat(spaced.c_str(), &st), 0);
  tool::value result;
  const tool::value arg(tool::ustring(tool::string(("file://" + folder + "/c%20d.htm").c_str())));
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "saveDocument", &arg, 1, result));
  EXPECT_EQ(result, tool::value(true));
  EXPECT_EQ(stat((folder + "/c%20d.htm").c_str(), &st), 0);
  const tool::value number(3);
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "saveDocument", &number, 1, result));
  EXPECT_EQ(result.to_string(), tool::ustring(u"path is not a string"));
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "saveDocument", nullptr, 0, result));
  EXPECT_EQ(result.get_bytes().size(), bytes.size());
}

// An untrusted holding document can neither give content a trusted URL
// nor write files; a trusted one can.
TEST_F(FrameTest, TrustRefusals) {
  struct row {
    const char* why;
    const char* page_url;
    const char* content_url;
    bool loads;
    bool saves;
  } rows[] = {
      {"trusted page, local content", "file:///site/page.htm", "file:///site/x.htm", true, true},
      {"network page, network content", "http://net/page.htm", "http://net/x.htm", true, false},
      {"network page, local content", "http://net/page.htm", "file:///etc/x.htm", false, false},
      {"network page, archive content", "http://net/page.htm", "this://app/x.htm", false, false},
  };
  const std::string folder = dravin_test::temp_dir("frame_trust");
  for (const row& r : rows) {
    page("<frame id=f></frame>", r.page_url);
    const tool::ustring url{tool::string(r.content_url)};
    EXPECT_EQ(frame()->load_html(*v, tool::value(tool::ustring(u"<p>x</p>")), url), r.loads) << r.why;
    tool::value result;
    const tool::value args[] = {tool::value(tool::ustring(u"<p>y</p>")), tool::value(url)};
    ASSERT_TRUE(frame()->call_method(*v, el("f"), "loadDocument", args, 2, result)) << r.why;
    EXPECT_EQ(result, tool::value(r.loads)) << r.why;
    if (!r.loads) {
      // Content with an address of its own for the "url" setter's turn.
      ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>z</p>")), u"z.htm")) << r.why;
    }
    EXPECT_EQ(frame()->set_url(url), r.loads) << r.why;
    if (!r.loads) {
      EXPECT_NE(std::string(sub()->get_url().src.c_str()), r.content_url) << r.why;
    }
    if (sub() && !r.loads && document_trust(sub()) == trust::trusted) ADD_FAILURE() << r.why << ": trusted content";
    const std::string path = folder + "/saved.htm";
    unlink(path.c_str());
    EXPECT_EQ(frame()->save_file(tool::ustring(tool::string(path.c_str()))), tool::value(r.saves)) << r.why;
    const tool::value p(tool::ustring(tool::string(path.c_str())));
    ASSERT_TRUE(frame()->call_method(*v, el("f"), "saveDocument", &p, 1, result));
    EXPECT_EQ(result, tool::value(r.saves)) << r.why;
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st) == 0, r.saves) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

// --- targets --------------------------------------------------------------------------------------

// A "navigate" event from a link inside the sub-document of frame f.
TEST_F(FrameTest, LinkTargets) {
  serve("file:///site/in.htm",
        "<a id=link href=#sec>s</a><p id=sec>S</p><p id=\"q'x\">Q</p><frame id=inner name=inner></frame>");
  serve("file:///site/next.htm", "<p>next</p>");
  struct row {
    const char* why;
    const char* url;
    const char* target;
    bool scrolls;
    bool handled;
    const char* events;    // 153/154 as they pass the page
    const char* scrolled;  // elements the view was asked to show
    const char* loaded;    // the frame whose document is next.htm
  } rows[] = {
      {"an anchor", "#sec", "", true, true, "153:1@-", "sec", ""},
      {"an anchor not scrolled to", "#sec", "", false, true, "153:1@- 154:1@sec", "sec", ""},
      {"an anchor with a quote", "#q'x", "", true, true, "153:1@-", "q'x", ""},
      {"just #", "#", "", true, false, "", "", ""},
      {"_blank is not the frame's", "file:///site/next.htm", "_blank", true, false, "", "", ""},
      {"a frame outside the frame, no history around", "file:///site/next.htm", "g", true, true, "153:0@-", "", "f"},
      {"a quote in a target name", "file:///site/next.htm", "g']", true, true, "153:0@-", "", "f"},
      {"an unknown name loads the frame itself", "file:///site/next.htm", "nowhere", true, true, "153:0@-", "", "f"},
      {"no target loads the frame itself", "file:///site/next.htm", "", true, true, "153:0@-", "", "f"},
  };
  for (const row& r : rows) {
    page("<frame id=f></frame><frame id=g name=g></frame>");
    ASSERT_TRUE(frame()->load_file(*v, u"in.htm")) << r.why;
    ASSERT_EQ(sub_url(), "file:///site/in.htm") << r.why;
    log.clear();
    v->scrolled.clear();
    v->scrolls = r.scrolls;
    element* link = sub()->find_by_id(u"link");
    event_behavior nav(link, link, 127, 0);
    nav.data = tool::value::make_map();
    nav.data.set_item(tool::value(tool::ustring(u"url")), tool::value(tool::ustring(tool::string(r.url))));
    nav.data.set_item(tool::value(tool::ustring(u"target")), tool::value(tool::ustring(tool::string(r.target))));
    EXPECT_EQ(frame()->on_behavior_event(*v, el("f"), nav), r.handled) << r.why;
    std::string events;
    for (const std::string& s : log) events += (events.empty() ? "" : " ") + s;
    EXPECT_EQ(events, r.events) << r.why;
    std::string scrolled;
    for (const std::string& s : v->scrolled) scrolled += s;
    EXPECT_EQ(scrolled, r.scrolled) << r.why;
    std::string loaded;
    for (const char* id : {"f", "g"})
      if (sub_url(id) == "file:///site/next.htm") loaded += id;
    EXPECT_EQ(loaded, r.loaded) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

// The sub-document's own "parent:" requests resolve against the page; the
// same URL asked for an element inside it is left as it is.
TEST_F(FrameTest, ParentUrls) {
  page("<frame id=f></frame>", "file:///site/dir/page.htm");
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p id=p>x</p>")), u"file:///other/in.htm"));
  tool::handle<request> own = new request("parent:style.css", REQUEST_STYLE);
  own->dst = sub();
  v->request_now(own, true);
  EXPECT_EQ(std::string(own->url.c_str()), "file:///site/dir/style.css");
  tool::handle<request> inner = new request("parent:style.css", REQUEST_STYLE);
  inner->dst = sub()->find_by_id(u"p");
  v->request_now(inner, true);
  EXPECT_EQ(std::string(inner->url.c_str()), "parent:style.css");
}

// --- the exchange and media variables ---------------------------------------------------------------

// Method 254 swaps documents without loading anything; a null document
// empties the frame and hands back the one it showed.
TEST_F(FrameTest, ExchangeDocument) {
  page("<frame id=f></frame>");
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>a</p>")), u"a.htm"));
  const tool::handle<document> a = sub();
  behavior::frame_history_params p;
  ASSERT_TRUE(el("f")->dispatch_to_behaviors(v.ptr(), p));
  EXPECT_EQ(sub(), nullptr);
  EXPECT_EQ(p.document.ptr(), a.ptr());
  const size_t loads = v->loads.size();
  ASSERT_TRUE(el("f")->dispatch_to_behaviors(v.ptr(), p));
  EXPECT_EQ(sub(), a.ptr());
  EXPECT_EQ(p.document.ptr(), nullptr);
  EXPECT_EQ(v->loads.size(), loads);
  method_params other;
  other.method = 7;
  EXPECT_FALSE(frame()->on_method_call(*v, el("f"), other));
}

TEST_F(FrameTest, MediaVars) {
  page("<frame id=f></frame>");
  ASSERT_TRUE(frame()->load_html(*v, tool::value(tool::ustring(u"<p>a</p>")), u"a.htm"));
  tool::value map = tool::value::make_map();
  map.set_item(tool::value(tool::ustring(u"wide")), tool::value(true));
  tool::value result;
  const int32_t before = sub()->media_generation;
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "mediaVars", &map, 1, result));
  EXPECT_GT(sub()->media_generation, before);
  tool::value got;
  EXPECT_TRUE(sub()->lookup_media_var("wide", got));
  EXPECT_EQ(got, tool::value(true));
  const tool::value number(5);
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "mediaVars", &number, 1, result));
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "mediaVars", nullptr, 0, result));
  EXPECT_EQ(result.get_item(tool::value(tool::ustring(u"wide"))), tool::value(true));
  tool::value other = tool::value::make_map();
  other.set_item(tool::value(tool::ustring(u"narrow")), tool::value(1));
  const tool::value reset[] = {other, tool::value(true)};
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "mediaVars", reset, 2, result));
  EXPECT_FALSE(sub()->lookup_media_var("wide", got) && got == tool::value(true));
  ASSERT_TRUE(frame()->call_method(*v, el("f"), "mediaVars", nullptr, 0, result));
  EXPECT_TRUE(result.get_item(tool::value(tool::ustring(u"wide"))).is_undefined());
  EXPECT_EQ(result.get_item(tool::value(tool::ustring(u"narrow"))), tool::value(1));
}

}  // namespace
