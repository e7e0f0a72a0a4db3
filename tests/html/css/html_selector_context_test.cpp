// Selector contexts and the queries built on them, on a document that holds
// a nested document in a frame: what the searches below a root return (never
// the root, nothing of the nested document unless asked), invisible
// elements entered but not returned, matches inside matches, the "<"
// prefixes, the upward searches with their depths and bounds, and the
// diagnostics of selectors that do not compile.
#include "engine/html/css/html_selector_query.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

class SelectorQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    html::names_and_styles_init(true);
    static const char sheet[] = ".hidden { visibility: hidden } .shown { visibility: visible }";
    html::set_master_css(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(sheet), sizeof sheet - 1),
                         false);
    v = new dravin_test::test_view;
    doc = dravin_test::parse(
        "<html><head><title>T</title></head><body>"
        "<div id=r class=a><div id=d1 class=box><div id=d2 class=box><p id=p1>x</p></div></div>"
        "<iframe id=f></iframe><p id=p2 class=hidden><span id=s1 class='a shown'>y</span>"
        "<span id=s2 class=hidden>z</span></p></div></body></html>",
        v);
    doc->set_view(v);
    v->root_doc = doc;
    inner = dravin_test::parse("<div id=n class=box><p id=np>n</p></div>");
    el("f")->append_child(inner, nullptr);
  }
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    html::release_stock_styles();
  }
  element* el(const char* id) {
    const tool::ustring want{tool::string(id)};
    if (element* e = doc->find_by_id(want)) return e;
    return inner->find_by_id(want);
  }
  static std::string id_of(const element* e) {
    if (!e) return "null";
    if (e->is_document()) return "doc";
    return tool::string(e->attributes.get(html::ATTR_ID)).c_str();
  }
  std::string all(element* root, const char16_t* selector, bool visible_only = false) {
    tool::array<tool::handle<element>> found;
    html::find_all(v, found, root, tool::make_slice(selector), visible_only);
    std::string out;
    for (const tool::handle<element>& e : found) out += (out.empty() ? "" : " ") + id_of(e);
    return out;
  }
  std::string first(element* root, const char16_t* selector, bool into_documents = false) {
    return id_of(html::find_first(v, root, tool::make_slice(selector), false, into_documents));
  }
  std::string diagnostics() { return v->debug_lines->text().c_str(); }
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc, inner;
};

TEST_F(SelectorQueries, BelowARoot) {
  struct row {
    const char* root;  // "" for none
    const char16_t* selector;
    const char* found;
  } rows[] = {
      {"r", u"div", "d1 d2"},                                     // the nested document's DIV is passed over
      {"r", u".a", "s1"},                                         // never the root, though it matches
      {"r", u".box", "d1 d2"},                                    // matches inside matches
      {"d1", u".box p", "p1"}, {"r", u"p, span", "p1 p2 s1 s2"},  // in document order, whatever the list's order
      {"f", u"*", ""},                                            // a frame holds its document: passed over
      {"", u"div", ""},                                           // no root: the document, skipped with its content
      {"r", u"#none", ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(all(*r.root ? el(r.root) : nullptr, r.selector), r.found) << r.root << " " << &r - rows;
  // Only the first search may enter nested documents; without a root it
  // tests the document itself first.
  EXPECT_EQ(first(el("r"), u"#np"), "null");
  EXPECT_EQ(first(el("r"), u"#np", true), "np");
  EXPECT_EQ(first(nullptr, u"html", true), "doc");
  EXPECT_EQ(first(nullptr, u"div", true), "r");
  EXPECT_EQ(first(nullptr, u"div"), "null");
  EXPECT_EQ(first(el("r"), u"div.box"), "d1");
  EXPECT_EQ(first(el("r"), u""), "null");
}

// An invisible element is no result, but the walk goes on below it.
TEST_F(SelectorQueries, VisibleOnlyEntersRejectedElements) {
  EXPECT_EQ(all(el("r"), u"p", true), "p1");
  EXPECT_EQ(all(el("r"), u"span", true), "s1");  // s1 shows inside the hidden p2
  EXPECT_EQ(all(el("r"), u"span"), "s1 s2");
}

TEST_F(SelectorQueries, ScopePrefixes) {
  html::current_view_guard guard(v);
  // Each "<" moves the scope up a parent; the walk stays below the root.
  EXPECT_EQ(all(el("d2"), u"div > div > p"), "");
  EXPECT_EQ(all(el("d2"), u"<div > div > p"), "p1");
  EXPECT_EQ(all(el("p1"), u"<p"), "");
  // More "<" than ancestors: the scope is gone, matching reaches the
  // document.
  EXPECT_EQ(all(el("d2"), u"<<<<<<<<<<body p"), "p1");
  EXPECT_EQ(diagnostics(), "");
  // Nothing but "<": nothing is left to compile.
  EXPECT_EQ(all(el("r"), u"<<"), "");
  EXPECT_EQ(diagnostics(), "bad selector \n");
  v->debug_lines->lines.clear();
  EXPECT_EQ(all(el("r"), u"p["), "");
  EXPECT_EQ(diagnostics(), "bad selector p[\n");
  // The first search takes a "<" as a caller's error, and goes on.
  dravin_test::report_recorder reports;
  EXPECT_EQ(first(el("d2"), u"<div > div > p"), "p1");
  EXPECT_TRUE(reports.only("selector[0] != '<'"));
}

TEST_F(SelectorQueries, EachStopsWhenTheCallbackAnswers) {
  std::string seen;
  html::find_each(
      v, el("r"), tool::make_slice(u"div, p, span"),
      [&](element* e) {
        seen += id_of(e) + " ";
        return id_of(e) == "p1";
      },
      false);
  EXPECT_EQ(seen, "d1 d2 p1 ");
  // An empty callback finds nothing, as a caller's error.
  dravin_test::report_recorder reports;
  html::find_each(v, el("r"), tool::make_slice(u"div"), std::function<bool(element*)>(), false);
  EXPECT_TRUE(reports.only("callback"));
}

TEST_F(SelectorQueries, Upwards) {
  element* p1 = el("p1");
  struct row {
    const char* what;
    element* found;
    const char* expect;
  } rows[] = {
      {"closest, no limit", html::find_closest(v, doc, p1, tool::make_slice(u".box"), 0), "d2"},
      {"closest, depth 1 tests the element", html::find_closest(v, doc, p1, tool::make_slice(u".box"), 1), "null"},
      {"closest, depth 1 on a match", html::find_closest(v, doc, el("d2"), tool::make_slice(u".box"), 1), "d2"},
      {"closest, depth 2", html::find_closest(v, doc, p1, tool::make_slice(u"#d1"), 2), "null"},
      {"closest never answers the document", html::find_closest(v, doc, p1, tool::make_slice(u"html"), 0), "null"},
      {"closest without a document", html::find_closest(v, nullptr, p1, tool::make_slice(u"p"), 0), "null"},
      {"closest of the element's document", html::find_closest_of(v, p1, tool::make_slice(u"div.a"), 0), "r"},
      {"closest of a nested document's element", html::find_closest_of(v, el("np"), tool::make_slice(u"div"), 0), "n"},
      {"within: the root answers", html::find_closest_within(nullptr, el("d1"), p1, tool::make_slice(u"#d1")), "d1"},
      {"within: above the root", html::find_closest_within(nullptr, el("d2"), p1, tool::make_slice(u"#d1")), "null"},
      {"within: no root", html::find_closest_within(nullptr, nullptr, p1, tool::make_slice(u"p")), "null"},
      {"layout parents", html::find_closest_layout(v, el("d1"), p1, tool::make_slice(u".box"), 0), "d2"},
      {"layout: the root is not tested", html::find_closest_layout(v, el("d2"), p1, tool::make_slice(u".box"), 0),
       "null"},
      {"in closest: below the ancestor",
       html::find_first_in_closest(v, p1, tool::make_slice(u"p"), tool::make_slice(u"#d1"), false), "p1"},
      {"in closest: the ancestor",
       html::find_first_in_closest(v, p1, tool::make_slice(u""), tool::make_slice(u"#d1"), false), "d1"},
      {"in closest: the root itself",
       html::find_first_in_closest(v, el("d1"), tool::make_slice(u""), tool::make_slice(u"#d1"), false), "null"},
      {"in closest: no ancestor",
       html::find_first_in_closest(v, p1, tool::make_slice(u"p"), tool::make_slice(u"#none"), false), "null"},
      {"in closest: the root",
       html::find_first_in_closest(v, el("r"), tool::make_slice(u".box"), tool::make_slice(u""), false), "d1"},
  };
  for (const row& r : rows) EXPECT_EQ(id_of(r.found), r.expect) << r.what;
}

TEST_F(SelectorQueries, UpwardDiagnostics) {
  dravin_test::report_recorder reports;
  // The closest search names the text on the debugger's channel.
  testing::internal::CaptureStderr();
  EXPECT_EQ(html::find_closest(v, doc, el("p1"), tool::make_slice(u"p["), 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "wrong selector:p[\n");
  EXPECT_TRUE(reports.only("0"));
  reports.clear();
  EXPECT_EQ(html::find_closest_layout(v, doc, el("p1"), tool::make_slice(u"p["), 0), nullptr);
  EXPECT_TRUE(reports.only("0"));
  reports.clear();
  EXPECT_EQ(html::find_closest_within(nullptr, doc, el("p1"), tool::make_slice(u"p[")), nullptr);
  EXPECT_EQ(reports.size(), 0u);
  // A compiled list reports nothing.
  const html::selector_list bad(tool::make_slice(u"p["));
  EXPECT_EQ(html::find_closest_of(v, el("p1"), bad, 0), nullptr);
  EXPECT_EQ(reports.size(), 0u);
}

TEST_F(SelectorQueries, TitleAndContexts) {
  tool::ustring title;
  ASSERT_TRUE(doc->get_accessible_name(v, title));
  EXPECT_EQ(tool::string(title), tool::string("T"));
  // A context tells the view's dispatcher; none without a view.
  const html::document_context with(v, doc);
  EXPECT_NE(with.get_dispatch(), nullptr);
  EXPECT_EQ(with.get_dispatch(), v->get_async_dispatch());
  const html::document_context copy(with);
  EXPECT_EQ(copy.get_view(), v.ptr());
  const html::document_context without(nullptr, doc);
  EXPECT_EQ(without.get_dispatch(), nullptr);
}

}  // namespace
