// The editor's document brought into the shape of one HEAD and one BODY:
// head-only elements moved into HEAD, the rest into BODY, texts merged.
#include "engine/html/behaviors/editing/html_normalize_document.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/markup_support.h"

namespace {

using namespace html;

tool::handle<node> txt(const char16_t* s) { return new text(tool::make_slice(s)); }
tool::handle<node> el(int tag, std::initializer_list<tool::handle<node>> kids = {}) {
  tool::handle<element> e = new element(tag_id(tag));
  for (const tool::handle<node>& k : kids) e->append_child(k, nullptr);
  return e.ptr();
}

TEST(NormalizeDocument, Shapes) {
  struct row {
    const char* what;
    std::initializer_list<tool::handle<node>> children;
    bool restructured;
    const char* after;
  } rows[] = {
      {"one paragraph", {el(tag::T_P, {txt(u"a")})}, true, "<body><p>\"a\"</p></body>"},
      {"a title before a paragraph",
       {el(tag::T_TITLE, {txt(u"t")}), el(tag::T_P, {txt(u"x")})},
       true,
       "<head><title>\"t\"</title></head><body><p>\"x\"</p></body>"},
      {"a style inside the body with the white space after it",
       {el(tag::T_BODY, {el(tag::T_STYLE), txt(u"\n"), el(tag::T_P, {txt(u"x")})})},
       true,
       "<head><style></style>\"\n\"</head><body><p>\"x\"</p></body>"},
      {"texts that meet once a stray element is gone",
       {txt(u"ab"), el(tag::T_META), txt(u"cd")},
       true,
       "<head><meta></meta></head><body>\"abcd\"</body>"},
      {"in shape already",
       {el(tag::T_HEAD, {el(tag::T_TITLE)}), el(tag::T_BODY, {el(tag::T_P, {txt(u"x")})})},
       false,
       "<head><title></title></head><body><p>\"x\"</p></body>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tool::handle<element> editor = new element(tag::T_DIV);
    tool::handle<document> d = dravin_test::new_document();
    editor->append_child(d, nullptr);
    for (const tool::handle<node>& c : r.children) d->append_child(c, nullptr);
    EXPECT_EQ(behavior::normalize_document(nullptr, editor), r.restructured);
    EXPECT_EQ(dravin_test::dump_children(d), r.after);
  }
}

TEST(NormalizeDocument, OnlyADocumentIsNormalized) {
  tool::handle<element> editor = new element(tag::T_DIV);
  editor->append_child(el(tag::T_P, {txt(u"a")}), nullptr);
  EXPECT_FALSE(behavior::normalize_document(nullptr, editor));
  EXPECT_EQ(dravin_test::dump_children(editor), "<p>\"a\"</p>");
}

}  // namespace
