// Wrapping loose inline content into TEXT elements: a table of markups and
// the trees they become (engine-made elements marked "*"), and a deep tree
// built in code.
#include "engine/html/dom/html_wrap_text_runs.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"

namespace {

TEST(WrapTextRuns, Table) {
  struct row {
    const char* markup;  // the body of the document; the test works on #r
    bool changed;
    const char* after;  // dravin_test::dump of #r
  } rows[] = {
      {"<div id=r>one<p>two</p>three</div>", true,
       "<div id=\"r\"><text*>\"one\"</text><p>\"two\"</p><text*>\"three\"</text></div>"},
      // One text child: left alone.
      {"<div id=r>alone</div>", false, "<div id=\"r\">\"alone\"</div>"},
      // White space and comments only: left in place.
      {"<div id=r> <!--c--> <p>x</p> </div>", false, "<div id=\"r\">\" \"<!--c-->\" \"<p>\"x\"</p>\" \"</div>"},
      // A text with a SPAN and an IMG: one wrapper for all of them.
      {"<div id=r>a<span>b</span><img src=x.png>c<p>d</p></div>", true,
       "<div id=\"r\"><text*>\"a\"<span>\"b\"</span><img src=\"x.png\"></img>\"c\"</text><p>\"d\"</p></div>"},
      // P holds text-level content only: not worked on.
      {"<p id=r>a<b>b</b>c</p>", false, "<p id=\"r\">\"a\"<b>\"b\"</b>\"c\"</p>"},
      // Nested containers at every depth; the answer is the top level's.
      {"<div id=r><p>x</p><div>in<p>y</p></div></div>", false,
       "<div id=\"r\"><p>\"x\"</p><div><text*>\"in\"</text><p>\"y\"</p></div></div>"},
      // A chain of single children stands for the element at its end.
      {"<div id=r><div><div>t<p>u</p></div></div></div>", true,
       "<div id=\"r\"><div><div><text*>\"t\"</text><p>\"u\"</p></div></div></div>"},
  };
  for (const row& r : rows) {
    tool::handle<html::document> d = dravin_test::parse(r.markup);
    html::element* e = d->find_by_id(u"r");
    ASSERT_TRUE(e) << r.markup;
    EXPECT_EQ(html::wrap_text_runs(e), r.changed) << r.markup;
    EXPECT_EQ(dravin_test::dump(e), r.after) << r.markup;
  }
}

// Containers nested deeper than any stack holds, each with loose text and a
// block: every level gets its wrapper.
TEST(WrapTextRuns, DeepTrees) {
  dravin_test::dom_fixture dom;
  tool::handle<html::element> root = new html::element(html::tag_id(html::tag::T_DIV));
  html::element* at = root;
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) {
    at->append_child(new html::text(tool::make_slice(u"t")), nullptr);
    tool::handle<html::element> next = new html::element(html::tag_id(html::tag::T_DIV));
    at->append_child(next, nullptr);
    at = next;
  }
  at->append_child(new html::text(tool::make_slice(u"end")), nullptr);
  EXPECT_TRUE(html::wrap_text_runs(root));
  int wrapped = 0;
  for (html::element* e = root; e;) {
    html::element* next = nullptr;
    for (const tool::handle<html::node>& c : e->children) {
      if (c->is_element() && static_cast<html::element*>(c.ptr())->tag.val() == html::tag::T_TEXT)
        ++wrapped;
      else if (c->is_element())
        next = static_cast<html::element*>(c.ptr());
    }
    e = next;
  }
  EXPECT_EQ(wrapped, depth);
}

}  // namespace
