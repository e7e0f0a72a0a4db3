// A new table row where the caret stands on a row: its cells copied from
// the row, the spans over its line lengthened, one undo step.
#include "engine/html/behaviors/editing/html_insert_row.h"

#include "tests/html/behaviors/editing_fixture.h"

namespace {

using namespace html;
using namespace html::behavior;

class InsertRow : public dravin_test::editing_fixture {
 public:
  std::string table() { return dravin_test::inner_markup(el("t")); }
};

TEST_F(InsertRow, RowsAndSpans) {
  struct row {
    const char* what;
    const char* rows;
    const char* at;
    bool at_end;
    const char* after;
  } rows[] = {
      {"after the last row of a plain table", "<tr id=x><td>a</td><td>b</td></tr>", "x", true,
       "<tr id=\"x\"><td>a</td><td>b</td></tr><tr><td></td><td></td></tr>"},
      {"before a row that an earlier cell spans into",
       "<tr><td rowspan=2>a</td><td>b</td></tr><tr id=x><td>c</td></tr>", "x", false,
       "<tr><td rowspan=\"3\">a</td><td>b</td></tr><tr><td></td></tr><tr id=\"x\"><td>c</td></tr>"},
      {"after a row whose first cell spans two rows",
       "<tr id=x><td rowspan=2>a</td><td class=k colspan=2>b</td></tr><tr><td>c</td></tr>", "x", true,
       "<tr id=\"x\"><td rowspan=\"3\">a</td><td class=\"k\" colspan=\"2\">b</td></tr><tr><td class=\"k\" "
       "colspan=\"2\"></td></tr><tr><td>c</td></tr>"},
      {"after the row where an earlier cell ends", "<tr><td rowspan=2>a</td><td>b</td></tr><tr id=x><td>c</td></tr>",
       "x", true, "<tr><td rowspan=\"2\">a</td><td>b</td></tr><tr id=\"x\"><td>c</td></tr><tr><td></td></tr>"},
      {"a span above the bound", "<tr><td rowspan=99999>a</td><td>b</td></tr><tr id=x><td>c</td></tr>", "x", false,
       "<tr><td rowspan=\"20001\">a</td><td>b</td></tr><tr><td></td></tr><tr id=\"x\"><td>c</td></tr>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(std::string("<div id=r><table><tbody id=t>") + r.rows + "</tbody></table></div>");
    lay_out();
    const std::string before = table();
    element* tr = el(r.at);
    const bookmark caret = r.at_end ? bookmark(tr, tr->children.size() - 1, true) : bookmark(tr, 0, false);
    ASSERT_TRUE(insert_row(v, stack, caret));
    EXPECT_EQ(table(), r.after);
    EXPECT_EQ(stack.undo_count(), 1);
    stack.undo(v);
    EXPECT_EQ(table(), before);
    stack.redo(v);
    EXPECT_EQ(table(), r.after);
  }
}

TEST_F(InsertRow, TheCaretGoesIntoTheFirstNewCell) {
  load("<div id=r><table><tbody id=t><tr id=x><td>a</td><td>b</td></tr></tbody></table></div>");
  lay_out();
  element* tr = el("x");
  ASSERT_TRUE(insert_row(v, stack, bookmark(tr, 1, true)));
  element* fresh = el("t")->child_element(1);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(ctx.caret().node.ptr(), fresh->child_element(0));
}

TEST_F(InsertRow, NothingOffARow) {
  load("<div id=r><table><tbody id=t><tr id=x><td id=c>a</td></tr></tbody></table></div>");
  lay_out();
  EXPECT_FALSE(insert_row(v, stack, bookmark(text_in("c"), 0, false)));
  EXPECT_FALSE(insert_row(v, stack, bookmark()));
  EXPECT_EQ(stack.undo_count(), 0);
  EXPECT_EQ(table(), "<tr id=\"x\"><td id=\"c\">a</td></tr>");
}

}  // namespace

namespace {

TEST_F(InsertRow, InsideAnOpenStepTheRowJoinsIt) {
  load("<div id=r><table><tbody id=t><tr id=x><td>a</td></tr></tbody></table></div>");
  lay_out();
  const std::string before = table();
  EXPECT_FALSE(step(u"outer", [&](action&) {
    EXPECT_TRUE(insert_row(v, stack, bookmark(el("x"), 0, true)));
    return false;
  }));
  EXPECT_EQ(table(), before) << "the outer rollback takes the row back";
  EXPECT_EQ(stack.undo_count(), 0);
}

}  // namespace
