// The range walks: the positions between two bookmarks both ways, with the
// unit each step crossed, reversed and collapsed ranges, starts that the
// normalisation moves, a caller moving the position, and caret walks over
// the text-block stand-in with the text each move crossed.
#include "engine/html/dom/html_range_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/text_block_stand_in.h"

namespace {

using html::bookmark;

class RangeWalk : public ::testing::Test, public dravin_test::dom_fixture {
 protected:
  // document > e > t "ab"
  RangeWalk() {
    keep("doc", doc.ptr());
    doc->append_child(e, nullptr);
    e->append_child(t, nullptr);
  }
  // The positions a walk yields, "name,pos,a|b" each, with the crossed unit
  // after a colon when there is one.
  std::string walk(const bookmark& from, const bookmark& to, bool forward) {
    html::each_in_range w(from, to, forward);
    std::string out;
    bookmark p;
    while (w(p)) {
      out += (out.empty() ? "" : " ") + position(p);
      if (w.code_unit) out += std::string(":") + char(w.code_unit);
    }
    return out;
  }
  tool::handle<html::document> doc = dravin_test::new_document();
  html::element* e = el("e");
  html::text* t = tx("t", u"ab");
};

TEST_F(RangeWalk, BothWaysOverAnElement) {
  const bookmark from = e->first_position(), to = e->last_position();
  EXPECT_EQ(walk(from, to, true), "e,0,b t,0,b t,0,a:a t,1,b t,1,a:b t,2,b e,0,a");
  EXPECT_EQ(walk(from, to, false), "e,0,a t,1,a t,1,b:b t,0,a t,0,b:a e,0,b");
  // The same range given end first.
  EXPECT_EQ(walk(to, from, true), walk(from, to, true));
  EXPECT_EQ(walk(to, from, false), walk(from, to, false));
}

TEST_F(RangeWalk, EdgesOfRanges) {
  struct row {
    bookmark from, to;
    const char* forward;
    const char* backward;
  } rows[] = {
      // Collapsed: nothing either way, also when the two forms differ.
      {bookmark(t, 1, false), bookmark(t, 1, false), "", ""},
      {bookmark(t, 0, true), bookmark(t, 1, false), "", ""},
      // A start given as an after-position is walked from the next slot.
      {bookmark(t, 0, true), bookmark(t, 2, false), "t,1,b t,1,a:b", "t,1,a t,1,b:b"},
      // A start the steps never visit still ends the backward walk: at the
      // first position before it (e has one child; (e, 1, before) is where
      // the after-position of its last child normalises to).
      {bookmark(e, 1, false), bookmark(e, 1, false), "", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(walk(r.from, r.to, true), r.forward) << position(r.from) << " " << position(r.to);
    EXPECT_EQ(walk(r.from, r.to, false), r.backward) << position(r.from) << " " << position(r.to);
  }
  // Backward from after e: the step into e reaches (e, 0, after), before
  // the start (e, 1, before) that no step visits, and ends the walk.
  EXPECT_EQ(walk(bookmark(e, 0, true), e->this_position(true), false), "doc,0,a");
}

// A walk that ended starts again from its beginning.
TEST_F(RangeWalk, RunsAgainAfterTheEnd) {
  html::each_in_range w(bookmark(t, 0, false), bookmark(t, 1, false), true);
  bookmark p;
  EXPECT_TRUE(w(p));
  EXPECT_TRUE(w(p));
  EXPECT_FALSE(w(p));
  EXPECT_EQ(w.resume, 0);
  EXPECT_TRUE(w(p));
  EXPECT_EQ(position(p), "t,0,b");
}

// The caller moves the walk's position to the end, or past it: the next
// call ends the walk. A move that stays before the end goes on from there.
TEST_F(RangeWalk, CallerMovesThePosition) {
  for (const bookmark& moved : {bookmark(e, 1, false), e->this_position(true)}) {
    html::each_in_range w(e->first_position(), e->last_position(), true);
    bookmark p;
    ASSERT_TRUE(w(p));
    w.current = moved;
    EXPECT_FALSE(w(p)) << position(moved);
  }
  html::each_in_range w(e->first_position(), e->last_position(), true);
  bookmark p;
  ASSERT_TRUE(w(p));
  w.current = bookmark(t, 1, false);
  ASSERT_TRUE(w(p));
  EXPECT_EQ(position(p), "t,1,a");
  EXPECT_EQ(w.code_unit, u'b');
}

// An end that is not valid (a node outside the document) yields nothing.
TEST_F(RangeWalk, InvalidEnds) {
  html::text* lone = tx("lone", u"zz");
  EXPECT_EQ(walk(bookmark(t, 0, false), bookmark(lone, 1, false), true), "");
  EXPECT_EQ(walk(bookmark(t, 0, false), bookmark(lone, 1, false), false), "");
}

class CaretWalk : public ::testing::Test, public dravin_test::dom_fixture {
 protected:
  // document > p (a text block) > t "a<smiley>b"
  CaretWalk() {
    keep("doc", doc.ptr());
    doc->append_child(p, nullptr);
    p->append_child(t, nullptr);
  }
  std::string walk(const bookmark& from, const bookmark& to, bool forward) {
    html::each_caret_position w(nullptr, from, to, forward);
    std::string out;
    bookmark at;
    while (w(at)) {
      out += (out.empty() ? "" : " ") + position(at);
      std::string crossed;
      for (char16_t c : w.crossed) crossed += c < 0x80 ? char(c) : '*';
      if (!crossed.empty()) out += ":" + crossed;
    }
    return out;
  }
  tool::handle<html::document> doc = dravin_test::new_document();
  dravin_test::text_block_stand_in* p = keep("p", new dravin_test::text_block_stand_in);
  html::text* t = tx("t", u"a\U0001F600b");
};

TEST_F(CaretWalk, StopsWithTheCrossedText) {
  struct row {
    bookmark from, to;
    const char* forward;
    const char* backward;
  } rows[] = {
      // Forward: the start and each stop up to and including the end; the
      // pair is one stop. Backward: the stop before the end and each one
      // before that, down to the first before the start.
      {bookmark(t, 0, false), bookmark(t, 4, false), "t,0,b t,0,a:a t,2,a:** t,3,a:b",
       "t,3,b:b t,1,b:** t,0,b:a p,0,b"},
      {bookmark(t, 1, false), bookmark(t, 3, false), "t,1,b t,2,a:**", "t,1,b:** t,0,b:a"},
      // Collapsed: the forward walk yields the one position.
      {bookmark(t, 1, false), bookmark(t, 1, false), "t,1,b", "t,0,b:a"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(walk(r.from, r.to, true), r.forward) << position(r.from) << " " << position(r.to);
    EXPECT_EQ(walk(r.from, r.to, false), r.backward) << position(r.from) << " " << position(r.to);
    EXPECT_EQ(walk(r.to, r.from, true), r.forward) << "swapped";
  }
}

}  // namespace

// Every range between two positions of a small tree, against an oracle that
// steps from the normalised start and compares each position with the end
// by its whole path: the walk's cheaper end tests must stop at the same
// place, whichever subtrees, ancestors or texts the ends lie in.
TEST(RangeWalkOracle, EveryRangeOfATree) {
  tool::handle<html::document> d = dravin_test::parse(
      "<html><body><div><p>ab<b>c</b></p><!--n--><p>d<i></i>e</p>x<ul><li>y</li>"
      "<li><b><i>z</i></b></li></ul></div></body></html>");
  html::element* body = d->get_body();
  ASSERT_NE(body, nullptr);
  // All positions of the body, in stepping order.
  std::vector<bookmark> all;
  bookmark p = body->first_position();
  const bookmark last = body->last_position();
  for (int guard = 0; guard < 1000; ++guard) {
    all.push_back(p);
    if (p == last) break;
    char16_t c = 0;
    ASSERT_TRUE(p.advance(c));
  }
  ASSERT_GT(all.size(), 40u);
  auto describe = [](const bookmark& b) {
    return std::to_string(reinterpret_cast<uintptr_t>(b.node.ptr()) % 100000) + "," + std::to_string(b.pos.val()) +
           (b.after ? "a" : "b");
  };
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i; j < all.size(); ++j) {
      bookmark from = all[i], to = all[j];
      from.normalize();
      to.normalize();
      std::string want, got;
      bookmark q = from;
      char16_t c = 0;
      while (q.valid() && q < to) {
        want += describe(q) + ":" + std::to_string(int(c)) + " ";
        if (!q.advance(c)) break;
      }
      html::each_in_range w(all[i], all[j], true);
      while (w(q)) got += describe(q) + ":" + std::to_string(int(w.code_unit)) + " ";
      ASSERT_EQ(got, want) << "from " << i << " to " << j;
    }
}
