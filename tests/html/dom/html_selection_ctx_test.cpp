// The selection context: kinds of selections, the marks of selected
// elements, containment, ranges and the selected text.
#include "engine/html/dom/html_selection_ctx.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string rows;
    for (int r = 0; r < 4; ++r) {
      rows += "<tr>";
      for (int c = 0; c < 3; ++c) rows += "<td id=c" + std::to_string(r) + std::to_string(c) + ">x</td>";
      rows += "</tr>";
    }
    doc = dravin_test::parse(
        ("<div id=d><p id=a>one two</p><img id=i><table><tbody id=tb>" + rows + "</tbody></table></div>").c_str());
    doc->set_view(v);
    sel = new selection_ctx;
  }
  void TearDown() override { doc->set_view(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(id)); }
  bookmark in_text(const char* id, int pos) { return bookmark(el(id)->children[0], pos, false); }
  int marked() {
    int n = 0;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        if (el(("c" + std::to_string(r) + std::to_string(c)).c_str())->has_state(ui_state(STATE_SELECTED))) ++n;
    return n;
  }
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<document> doc;
  tool::handle<selection_ctx> sel;
};

TEST_F(Selection, FreshContextSelectsNothing) {
  EXPECT_EQ(sel->update_kind(v), SELECTION_NONE);
  EXPECT_FALSE(sel->contains(v, in_text("a", 1)));
  EXPECT_EQ(sel->range_count(v), 0);
  EXPECT_EQ(sel->selected_text(v), u"");
}

TEST_F(Selection, Kinds) {
  element* d = el("d");
  const int img = el("i")->index();
  struct row {
    const char* what;
    bookmark anchor, caret;
    bool drop;
    int kind;
  } rows[] = {
      {"caret", in_text("a", 2), in_text("a", 2), false, SELECTION_CARET},
      {"drop shown", in_text("a", 2), in_text("a", 2), true, SELECTION_NONE},
      {"text", in_text("a", 4), in_text("a", 1), false, SELECTION_TEXT},
      {"element", bookmark(d, img, false), bookmark(d, img, true), false, SELECTION_ELEMENT},
      {"element, next slot", bookmark(d, img, false), bookmark(d, img + 1, false), false, SELECTION_ELEMENT},
      {"across nodes", in_text("a", 1), in_text("c00", 0), false, SELECTION_TEXT},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sel->select(v, r.caret, r.anchor);
    sel->drop_pos = r.drop ? in_text("a", 0) : bookmark();
    EXPECT_EQ(sel->update_kind(v), r.kind);
  }
  sel->drop_pos = bookmark();
  sel->select(v, bookmark(d, img, true), bookmark(d, img, false));
  ASSERT_EQ(sel->update_kind(v), SELECTION_ELEMENT);
  EXPECT_TRUE(el("i")->has_state(ui_state(STATE_SELECTED)));
}

// A drag from row 3 column 1 to row 1 column 2 selects the block between.
TEST_F(Selection, CellBlockMarksItsCellsUntilTheSelectionLeaves) {
  sel->select(v, in_text("c12", 0), in_text("c31", 0));
  ASSERT_EQ(sel->update_kind(v), SELECTION_CELLS);
  EXPECT_EQ(sel->table.ptr(), el("tb"));
  EXPECT_EQ(sel->rows, std::make_pair(1, 3));
  EXPECT_EQ(sel->columns, std::make_pair(1, 2));
  EXPECT_EQ(sel->selected.size(), 6);
  EXPECT_EQ(marked(), 6);
  EXPECT_EQ(sel->range_count(v), 6);
  EXPECT_TRUE(sel->contains(v, in_text("c22", 0)));
  EXPECT_FALSE(sel->contains(v, in_text("c20", 0)));  // between the ends, outside the block
  // A drop position hides the selection; the marks stay until a later
  // recomputation without one.
  sel->drop_pos = in_text("a", 0);
  EXPECT_EQ(sel->update_kind(v), SELECTION_NONE);
  EXPECT_EQ(marked(), 6);
  sel->drop_pos = bookmark();
  sel->set_caret(v, in_text("a", 1), false);
  EXPECT_EQ(sel->update_kind(v), SELECTION_CARET);
  EXPECT_EQ(marked(), 0);
  EXPECT_EQ(sel->selected.size(), 0);
}

TEST_F(Selection, RemovingASelectedCellEndsTheSelection) {
  sel->select(v, in_text("c12", 0), in_text("c31", 0));
  ASSERT_EQ(sel->update_kind(v), SELECTION_CELLS);
  el("c22")->detach(true, nullptr);
  EXPECT_EQ(sel->update_kind(v), SELECTION_NONE);
}

TEST_F(Selection, CaretPlacementOrderAndText) {
  sel->set_caret(v, in_text("a", 1), false);
  EXPECT_EQ(sel->anchor, sel->caret);
  sel->set_caret(v, in_text("a", 6), true);
  EXPECT_EQ(sel->anchor, in_text("a", 1));
  EXPECT_EQ(sel->selected_text(v), u"ne tw");
  EXPECT_TRUE(sel->contains(v, in_text("a", 1)));
  EXPECT_FALSE(sel->contains(v, in_text("a", 6)));
  EXPECT_TRUE(sel->intersects_element(v, el("a")));
  EXPECT_FALSE(sel->intersects_element(v, el("i")));
  // An invalid bookmark with extend leaves the caret; without, empties it.
  sel->set_caret(v, bookmark(), true);
  EXPECT_EQ(sel->caret, in_text("a", 6));
  sel->set_caret(v, bookmark(), false);
  EXPECT_FALSE(sel->caret.valid());
  // With an invalid anchor the pair is (caret, anchor).
  sel->caret = in_text("a", 3);
  const auto [s, e] = sel->ordered_range();
  EXPECT_EQ(s, in_text("a", 3));
  EXPECT_FALSE(e.valid());
}

TEST_F(Selection, RunAroundAPosition) {
  bookmark s = in_text("a", 5), e;
  tool::ustring run;
  auto letter = [](char16_t c) { return c >= u'a' && c <= u'z'; };
  ASSERT_TRUE(expand_to_run(s, e, run, letter));
  EXPECT_EQ(run, u"two");
  EXPECT_EQ(s.pos.val(), 4);
  EXPECT_EQ(e.pos.val(), 7);
  bookmark space = in_text("a", 3);
  EXPECT_FALSE(expand_to_run(space, e, run, letter));
}

}  // namespace
