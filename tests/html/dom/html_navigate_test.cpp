#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/text_block_stand_in.h"

namespace {

using html::bookmark;

// document > p (a stand-in text block, one line per child) > t1 "abc",
// t2 "defg", t3 "hi"; and a second block q > "hello, big world".
struct page {
  dravin_test::dom_fixture f;
  tool::handle<html::document> doc = dravin_test::new_document();
  dravin_test::text_block_stand_in* p = f.keep("p", new dravin_test::text_block_stand_in);
  dravin_test::text_block_stand_in* q = f.keep("q", new dravin_test::text_block_stand_in);
  html::text* t1 = f.tx("t1", u"abc");
  html::text* t2 = f.tx("t2", u"defg");
  html::text* t3 = f.tx("t3", u"hi");
  html::text* w = f.tx("w", u"hello, big world");
  page() {
    doc->append_child(p, nullptr);
    doc->append_child(q, nullptr);
    p->append_child(t1, nullptr);
    p->append_child(t2, nullptr);
    p->append_child(t3, nullptr);
    q->append_child(w, nullptr);
  }
  std::string name(const bookmark& bm) const { return f.position(bm); }
  // Navigates a copy of `from` inside `in`: the result's name, or "false"
  // when navigate refused (the copy then must be unchanged).
  std::string go(html::element* in, bookmark from, int code, gool::geom::point_t<int> at = {}) {
    const bookmark before = from;
    if (!in->navigate(nullptr, from, code, at)) return from == before ? "false" : "false, moved";
    return name(from);
  }
};

TEST(Navigate, Words) {
  page pg;
  const struct {
    const char* why;
    int code;
    int pos;
    bool after;
    const char* to;
  } rows[] = {
      {"word left from inside a word: its start", 6, 13, false, "w,11,b"},
      {"word left from after a punctuation mark: over it alone", 6, 6, false, "w,5,b"},
      {"word left from the start of a word: over the space before it", 6, 11, false, "w,10,b"},
      {"word right from a word's start: its end", 7, 11, false, "w,15,a"},
      {"word right over a punctuation mark takes it and stops", 7, 5, false, "w,5,a"},
  };
  for (const auto& r : rows) EXPECT_EQ(pg.go(pg.doc, bookmark(pg.w, r.pos, r.after), r.code), r.to) << r.why;
  // Word moves never leave the caret's text block.
  EXPECT_EQ(pg.go(pg.doc, bookmark(pg.t1, 1, false), 6), "t1,0,b");
  EXPECT_EQ(pg.go(pg.doc, bookmark(pg.t1, 0, false), 6), "false");
  // A position outside the navigating element is no candidate.
  EXPECT_EQ(pg.go(pg.p, bookmark(pg.w, 3, false), 6), "false");
}

TEST(Navigate, Lines) {
  page pg;
  // Up from the second line reaches the first; down the third.
  EXPECT_EQ(pg.go(pg.p, bookmark(pg.t2, 2, false), 4, {20, 15}), "t1,2,b");
  EXPECT_EQ(pg.go(pg.p, bookmark(pg.t2, 2, false), 5, {20, 15}), "t3,2,b");
  // On the first (last) line the scan passes the edge of the content: false,
  // the bookmark unchanged.
  EXPECT_EQ(pg.go(pg.p, bookmark(pg.t1, 1, false), 4, {10, 5}), "false");
  EXPECT_EQ(pg.go(pg.p, bookmark(pg.t3, 1, false), 5, {10, 25}), "false");
}

TEST(Navigate, StopsAndEdges) {
  page pg;
  const struct {
    const char* why;
    html::element* in;
    bookmark from;
    int code;
    const char* to;
  } rows[] = {
      {"the first caret stop of the element", pg.p, bookmark(pg.t2, 1, false), 10, "t1,0,b"},
      {"the last caret stop of the element", pg.p, bookmark(pg.t2, 1, false), 11, "t3,1,a"},
      {"the start of the caret's text block", pg.doc, bookmark(pg.t2, 1, false), 14, "t1,0,b"},
      {"the end of the caret's text block", pg.doc, bookmark(pg.t2, 1, false), 15, "t3,1,a"},
      {"the next boundary stop: the start of the next text is the same place as the end of this one", pg.p,
       bookmark(pg.t1, 2, true), 16, "t2,0,a"},
      {"the previous boundary stop", pg.p, bookmark(pg.t2, 0, true), 17, "t2,0,b"},
      {"forward to the next edge stop", pg.p, bookmark(pg.t1, 0, false), 2, "t1,0,a"},
      {"backward to the previous edge stop", pg.p, bookmark(pg.t1, 2, false), 3, "t1,1,b"},
      {"the next edge stop or block edge: the end of the block", pg.doc, bookmark(pg.t3, 1, true), 18, "p,2,a"},
  };
  for (const auto& r : rows) EXPECT_EQ(pg.go(r.in, r.from, r.code), r.to) << r.why;
  // The element's own start and end are its first and last edge stops.
  EXPECT_EQ(pg.name(pg.p->start_position(nullptr)), "t1,0,b");
  EXPECT_EQ(pg.name(pg.p->end_position(nullptr)), "t3,1,a");
  // A replaced element answers its plain first and last positions.
  html::element* img = pg.f.el("img", html::tag::T_IMG);
  pg.p->append_child(img, nullptr);
  EXPECT_EQ(pg.name(img->start_position(nullptr)), "img,0,b");
  EXPECT_TRUE(img->is_boundary_position(nullptr, img->last_position()));
}

TEST(Navigate, StepsThatMustStayInside) {
  page pg;
  struct row {
    const char* why;
    html::element* in;
    bookmark from;
    int code;
    const char* to;  // "kept" when the bookmark must come back unchanged
  } rows[] = {
      {"forward inside the element", pg.p, bookmark(pg.t1, 0, false), 2, "t1,0,a"},
      {"to the element's last stop", pg.p, bookmark(pg.t1, 0, false), 11, "t3,1,a"},
      {"up from the first line: nowhere to go", pg.p, bookmark(pg.t1, 1, false), 4, "kept"},
      {"the document's own move lands inside it", pg.doc, bookmark(pg.t3, 1, true), 18, "p,2,a"},
  };
  for (const row& r : rows) {
    bookmark bm = r.from;
    const bool moved = r.in->navigate_inside(nullptr, bm, r.code);
    if (std::string(r.to) == "kept") {
      EXPECT_FALSE(moved) << r.why;
      EXPECT_EQ(bm, r.from) << r.why;
    } else {
      EXPECT_TRUE(moved) << r.why;
      EXPECT_EQ(pg.name(bm), r.to) << r.why;
    }
  }
  // A move that lands outside the element is undone: the start of the
  // caret's text block from a position of p, asked of q.
  bookmark in_q(pg.t2, 1, false);
  EXPECT_FALSE(pg.q->navigate_inside(nullptr, in_q, 14));
  EXPECT_EQ(in_q, bookmark(pg.t2, 1, false));
}

}  // namespace
