// The Selection class over a behavior's selection: its ends and kind, the
// members that change it, and table-cell blocks.
#include "engine/xdomjs/document/xselection.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;

// A behavior that keeps a selection, as selectable areas and editors do.
class keeper : public html::ctl, public html::selection_ctx {
 public:
  html::selection_ctx* get_selection_ctx(html::element*) override { return this; }
};

// T is the text 'abcdef' of #p; #q holds 'xyz'.
struct selection_page {
  selection_page()
      : p("<html><body><div id=area><p id=p>abcdef</p><p id=q>xyz</p></div><table id=t><tr><td id=c1>1</td>"
          "<td>2</td></tr></table></body></html>") {
    k = new keeper();
    p.find("#area")->behaviors = k.ptr();
    p.bind("area=#area pp=#p qq=#q");
    p.eval("var T = pp.firstChild, X = qq.firstChild, s = area.selection");
  }
  ~selection_page() { p.find("#area")->behaviors = nullptr; }
  script_page p;
  tool::handle<keeper> k;
};

TEST(SelectionMembers, Rows) {
  const struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"Object.prototype.toString.call(s) + ' ' + s.isCollapsed + ' ' + s.type + '|' + s.rangeCount",
       "[object Selection] true |0"},
      {"s.collapse(T, 2) + ' ' + s.isCollapsed + ' ' + (s.anchorNode === T) + ' ' + s.focusOffset", "true true true 2"},
      {"s.collapse(T, 99); s.focusOffset", "6"},  // pulled in: after the last character
      {"s.collapse(T, -3); s.focusOffset", "0"},
      {"s.collapse(); s.anchorNode + ' ' + s.isCollapsed", "null true"},
      {"s.collapse(T, 1); s.extend(T, 4) + ' ' + s.isCollapsed + ' ' + s.anchorOffset + ' ' + s.focusOffset + ' '"
       " + s.toString()",
       "true false 1 4 bcd"},
      {"s.collapse(T, 1); s.extend() + ' ' + s.focusOffset", "false 1"},
      {"s.setBaseAndExtent(X, 2, T, 1) + ' ' + (s.anchorNode === X) + ' ' + (s.focusNode === T) + ' ' +"
       " (s.commonAncestorContainer === area)",
       "true true true true"},
      {"s.setBaseAndExtent(T, 4, T, 1); s.collapseToStart() + ' ' + s.focusOffset + ' ' + s.isCollapsed",
       "true 1 true"},
      {"s.setBaseAndExtent(T, 1, T, 4); s.collapseToEnd() + ' ' + s.focusOffset", "true 4"},
      {"s.collapseToEnd()", "false"},  // no caret
      {"s.setBaseAndExtent(T, 1, T, 4); var r = s.getRangeAt(0); r.startOffset + ' ' + r.endOffset + ' ' +"
       " s.getRangeAt(5).startContainer",
       "1 4 null"},
      {"s.selectNodeContent(qq) + ' ' + s.containsNode(X) + ' ' + s.containsNode(T, true) + ' ' +"
       " s.selectNodeContent()",
       "true true false false"},
      {"s.selectElement(pp) + ' ' + s.toString()", "true abcdef"},
      {"try { s.selectElement(undefined) } catch (e) { e.message }", "Element expected"},
      {"try { s.collapse({}, 1) } catch (e) { e.message }", "Node was deleted"},
      {"s.setBaseAndExtent(T, 1, T, 4); s.empty() + ' ' + s.anchorNode + ' ' + s.toString()", "true null "},
      {"s.$('p') + ' ' + s.$$('p').length", "null 0"},
      {"try { new Selection() } catch (e) { 'refused' }", "refused"},
      {"Element.Selection === Selection", "true"},
      {"try { Selection.prototype.isCollapsed } catch (e) { e.message }", "Selection expected"},
      {"try { Selection.prototype.toString.call(null) } catch (e) { e.message }", "Selection expected"},
      {"s.collapse(T, 2); area.selection.focusOffset", "2"},  // one selection, new objects
      {"s.isInTableCell + ' ' + s.isTableCellRange", "null null"},
  };
  for (const auto& c : cases) {
    selection_page sp;
    EXPECT_EQ(sp.p.eval(c.src), c.expected) << c.src;
  }
}

TEST(SelectionMembers, TableCells) {
  selection_page sp;
  html::element* cell = sp.p.find("#c1");
  // a block of cells: columns 1 to 2 of rows 1 to 3
  sp.k->caret = html::bookmark(cell, 0, false);
  sp.k->table = sp.p.find("#t");
  sp.k->rows = {1, 3};
  sp.k->columns = {1, 2};
  EXPECT_EQ(sp.p.eval("s.isTableCellRange.join()"), "1,1,2,3");
  // a larger block names no cell of its own: the caret's cell answers
  EXPECT_EQ(sp.p.eval("s.isInTableCell.id"), "c1");
  // one cell of a one-by-one block
  sp.k->rows = {2, 2};
  sp.k->columns = {0, 0};
  sp.k->selected.push(cell);
  EXPECT_EQ(sp.p.eval("s.isInTableCell.id"), "c1");
  // without a block: the cell that holds both ends
  sp.k->table = nullptr;
  sp.k->selected.clear();
  sp.k->anchor = html::bookmark(cell, 0, false);
  EXPECT_EQ(sp.p.eval("s.isInTableCell.id + ' ' + s.isTableCellRange"), "c1 null");
  sp.k->anchor = html::bookmark(sp.p.find("#p")->children[0], 1, false);
  ASSERT_TRUE(sp.k->anchor.valid());
  EXPECT_EQ(sp.p.eval("s.isInTableCell"), "null");
}

// An editor's search: what it is asked for, and the elements it answers.
class searcher : public keeper {
 public:
  bool collect_matching(html::view*, tool::slice<char16_t> selector,
                        tool::array<tool::handle<html::element>>& out) override {
    asked = tool::ustring(selector);
    for (const tool::handle<html::element>& e : answer) out.push(e);
    return answer.size() > 0;
  }
  html::element* find_matching(html::view*, tool::slice<char16_t> selector) override {
    asked = tool::ustring(selector);
    return answer.size() ? answer[0].ptr() : nullptr;
  }
  tool::ustring asked;
  tool::array<tool::handle<html::element>> answer;
};

TEST(SelectionMembers, QueriesGoToTheEditorsSearch) {
  script_page p("<html><body><div id=area><p id=p>abc</p><p id=q>xyz</p></div></body></html>");
  tool::handle<searcher> k = new searcher();
  p.find("#area")->behaviors = k.ptr();
  p.bind("area=#area");
  p.eval("var s = area.selection");
  EXPECT_EQ(p.eval("s.$('p.x') + ' ' + s.$$('p').length"), "null 0");
  k->answer.push(p.find("#q"));
  k->answer.push(p.find("#p"));
  EXPECT_EQ(p.eval("s.$('b > i').id"), "q");
  EXPECT_EQ(std::string(tool::to_utf8(k->asked).c_str()), "b > i");
  EXPECT_EQ(p.eval("var all = s.$$('p'); Array.isArray(all) + ' ' + all.map(e => e.id).join()"), "true q,p");
  p.find("#area")->behaviors = nullptr;
}

}  // namespace
