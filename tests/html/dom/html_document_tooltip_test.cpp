// The elements documents make for tooltips: each kind, the "role" they get,
// where a made popup hangs, and popups kept until the document lets go of
// its context.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

struct Tooltips : ::testing::Test {
  Tooltips() {
    html::names_and_styles_init(true);
    doc = dravin_test::parse("<p id=owner>Owner <b>text</b></p><div id=tip role=note>by id</div><p id=empty></p>", v);
    doc->set_view(v);
  }
  ~Tooltips() override { doc->set_view(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
};

TEST_F(Tooltips, EachKind) {
  html::element* owner = el("owner");
  struct row {
    int kind;
    const char16_t* text;
    html::element* owner;
    const char* content;  // dravin_test::dump_children of the result; "null" for none
  } rows[] = {
      {1, u"plain <b>", owner, "\"plain <b>\""},
      {2, u"<i>rich</i> text", owner, "<i>\"rich\"</i>\" text\""},
      {3, u"ignored", owner, "\"Owner text\""},
      {3, u"", el("empty"), "\"\""},  // an empty owner: one empty text node
      {4, u"x", owner, "null"},
      {-1, u"x", owner, "null"},
  };
  for (const row& r : rows) {
    const int kept = doc->out_of_flow_roots.size();
    html::element* tip = doc->create_tooltip(v, tool::ustring(r.text), r.kind, r.owner);
    const std::string what = std::to_string(r.kind);
    if (!tip) {
      EXPECT_STREQ(r.content, "null") << what;
      EXPECT_EQ(doc->out_of_flow_roots.size(), kept) << what;
      continue;
    }
    EXPECT_EQ(dravin_test::dump_children(tip), r.content) << what;
    EXPECT_EQ(tip->tag.val(), html::tag::T_POPUP) << what;
    EXPECT_EQ(tip->attributes.get(html::ATTR_ROLE), tool::ustring(u"tooltip")) << what;
    // Held by the document, hanging off the owner, in no child list.
    EXPECT_EQ(doc->out_of_flow_roots.size(), kept + 1) << what;
    EXPECT_EQ(tip->parent_element(), r.owner) << what;
    EXPECT_EQ(tip->index(), html::index_outside) << what;
    EXPECT_EQ(r.owner->children.get_index(tip), -1) << what;
  }
}

TEST_F(Tooltips, ByIdAndRepeated) {
  // Kind 0 gives the existing element, its "role" overwritten; nothing made.
  EXPECT_EQ(doc->create_tooltip(v, tool::ustring(u"tip"), 0, nullptr), el("tip"));
  EXPECT_EQ(el("tip")->attributes.get(html::ATTR_ROLE), tool::ustring(u"tooltip"));
  EXPECT_EQ(doc->create_tooltip(v, tool::ustring(u"nowhere"), 0, nullptr), nullptr);
  EXPECT_EQ(doc->out_of_flow_roots.size(), 0);
  // Each request makes a new popup; all stay until the context goes.
  html::element* first = doc->create_tooltip(v, tool::ustring(u"a"), 1, el("owner"));
  html::element* second = doc->create_tooltip(v, tool::ustring(u"a"), 1, el("owner"));
  EXPECT_NE(first, second);
  EXPECT_EQ(doc->out_of_flow_roots.size(), 2);
  doc->release_context(nullptr);
  EXPECT_EQ(doc->out_of_flow_roots.size(), 0);
  // Kinds 1 and 3 need an owner.
  dravin_test::report_recorder reports;
  EXPECT_EQ(doc->create_tooltip(v, tool::ustring(u"a"), 1, nullptr), nullptr);
  EXPECT_EQ(doc->create_tooltip(v, tool::ustring(u"a"), 3, nullptr), nullptr);
  EXPECT_EQ(reports.count("b"), 2u);
}

}  // namespace
