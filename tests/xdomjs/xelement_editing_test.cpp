// Child-list editing through element objects, checked through the markup
// of the document after each scenario.
#include <gtest/gtest.h>

#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;

const char* const page_markup =
    R"(<html><body><div id="a"><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p></div><div id="b"><i id="i1">i</i></div>)"
    R"(<table><tr id="r1"><td id="c1">c</td></tr></table><table><tr id="r2"></tr></table></body></html>)";

struct edit_case {
  const char* why;
  const char* src;
  const char* result;
  const char* a;  // the markup of #a afterwards
  const char* b;  // the markup of #b afterwards
};

const char* const a0 = R"(<div id="a"><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p></div>)";
const char* const b0 = R"(<div id="b"><i id="i1">i</i></div>)";

void run_edit_cases(const edit_case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const edit_case& c = cases[i];
    script_page p(page_markup);
    p.bind("a=#a b=#b p1=#p1 p2=#p2 p3=#p3 i1=#i1 r1=#r1 r2=#r2 c1=#c1 body=body");
    EXPECT_EQ(p.eval(c.src), c.result) << c.why;
    EXPECT_EQ(p.outer("#a"), c.a) << c.why;
    EXPECT_EQ(p.outer("#b"), c.b) << c.why;
  }
}

TEST(ElementEditing, MovingNodes) {
  const edit_case cases[] = {
      {"append moves a node from its old parent", "a.appendChild(i1).id",  "i1",
       R"(<div id="a"><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p><i id="i1">i</i></div>)",
       R"(<div id="b"></div>)"},
      {"insert before a reference", "a.insertBefore(i1, p2).id", "i1",
       R"(<div id="a"><p id="p1">1</p><i id="i1">i</i><p id="p2">2</p><p id="p3">3</p></div>)",
       R"(<div id="b"></div>)"},
      {"a reference index read after the node left lands right", "a.insertBefore(p1, p3).id", "p1",
       R"(<div id="a"><p id="p2">2</p><p id="p1">1</p><p id="p3">3</p></div>)", b0},
      {"a null reference appends", "a.insertBefore(i1, null).id", "i1",
       R"(<div id="a"><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p><i id="i1">i</i></div>)",
       R"(<div id="b"></div>)"},
      {"insert after the last child appends", "a.insertAfter(p1, p3).id", "p1",
       R"(<div id="a"><p id="p2">2</p><p id="p3">3</p><p id="p1">1</p></div>)", b0},
      {"replaceChild swaps in a child of the element", "a.replaceChild(p3, p1).id", "p1",
       R"(<div id="a"><p id="p3">3</p><p id="p2">2</p></div>)", b0},
      {"replaceChild with the same child changes nothing", "a.replaceChild(p2, p2).id", "p2", a0, b0},
      {"replaceChild with a foreign node changes nothing", "a.replaceChild(i1, p2)", "null", a0, b0},
      {"replaceWith puts the node in the element's place", "p2.replaceWith(i1).id", "i1",
       R"(<div id="a"><p id="p1">1</p><i id="i1">i</i><p id="p3">3</p></div>)", R"(<div id="b"></div>)"},
      {"replaceWith itself changes nothing", "p2.replaceWith(p2).id", "p2", a0, b0},
      {"replaceChildren with nodes in argument order", "a.replaceChildren(i1, p1)", "false",
       R"(<div id="a"><i id="i1">i</i><p id="p1">1</p></div>)", R"(<div id="b"></div>)"},
      {"replaceChildren without arguments empties", "a.replaceChildren()", "false", R"(<div id="a"></div>)", b0},
      {"swapWith exchanges places across parents", "p2.swapWith(i1)", "true",
       R"(<div id="a"><p id="p1">1</p><i id="i1">i</i><p id="p3">3</p></div>)",
       R"(<div id="b"><p id="p2">2</p></div>)"},
      {"swapWith between siblings", "p3.swapWith(p1)", "true",
       R"(<div id="a"><p id="p3">3</p><p id="p2">2</p><p id="p1">1</p></div>)", b0},
      {"swapWith null answers false", "p1.swapWith(null)", "false", a0, b0},
      {"wrapNodes takes a reversed range", "a.wrapNodes(p3, p2, i1)", "true",
       R"(<div id="a"><p id="p1">1</p><i id="i1">i<p id="p2">2</p><p id="p3">3</p></i></div>)",
       R"(<div id="b"></div>)"},
      {"unwrapElement leaves the children in its place", "b.appendChild(p1); p2.appendChild(i1); p2.unwrapElement()",
       "true", R"(<div id="a">2<i id="i1">i</i><p id="p3">3</p></div>)", R"(<div id="b"><p id="p1">1</p></div>)"},
      {"clear empties the element", "a.clear()", "true", R"(<div id="a"></div>)", b0},
      {"removeChild takes the node out", "a.removeChild(p2); a.childElementCount", "2",
       R"(<div id="a"><p id="p1">1</p><p id="p3">3</p></div>)", b0},
      {"append puts a node before the element child at the index", "a.append(i1, 1)", "true",
       R"(<div id="a"><p id="p1">1</p><i id="i1">i</i><p id="p2">2</p><p id="p3">3</p></div>)",
       R"(<div id="b"></div>)"},
      {"append with an index equal to the count appends", "a.append(p1, 3)", "true",
       R"(<div id="a"><p id="p2">2</p><p id="p3">3</p><p id="p1">1</p></div>)", b0},
      {"append parses a text as markup at the end, whatever the index", "a.append('<b>x</b>', 0)", "true",
       R"(<div id="a"><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p><b>x</b></div>)", b0},
      {"append takes the nodes of an array in order and skips the rest", "a.append([i1, null, 'y', p1], 1)",
       "true", R"(<div id="a"><i id="i1">i</i><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p></div>)",
       R"(<div id="b"></div>)"},
      {"append of a number is markup text", "a.append(42)", "true",
       R"(<div id="a"><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p>42</div>)", b0},
  };
  run_edit_cases(cases, std::size(cases));
}

// A parent that lost a child is laid out again in the view's next update,
// whichever member took the child out: a move must not leave the old
// parent drawing the moved node at its new place, nor keep its old height.
TEST(ElementEditing, EveryParentThatLostAChildIsLaidOutAgain) {
  const struct {
    const char* why;
    const char* src;
    bool a, b;  // whether #a and #b are queued for a new layout
  } cases[] = {
      {"removal outside any batch", "a.removeChild(p1)", true, false},
      {"appendChild from another parent", "a.appendChild(i1)", true, true},
      {"insertBefore from another parent", "a.insertBefore(i1, p2)", true, true},
      {"insertAfter from another parent", "a.insertAfter(i1, p2)", true, true},
      {"append of a list from another parent", "a.append([i1])", true, true},
      {"prepend of a list from another parent", "a.prepend([i1])", true, true},
      {"content set to a list from another parent", "a.content([i1])", true, true},
      {"a move within one parent touches no other", "a.appendChild(p1)", true, false},
  };
  for (const auto& c : cases) {
    script_page p(page_markup);
    p.bind("a=#a b=#b p1=#p1 p2=#p2 i1=#i1");
    html::element* a = p.find("#a");
    html::element* b = p.find("#b");
    p.v->updates.clear();
    p.eval(c.src);
    bool relaid_a = false, relaid_b = false;
    for (const auto& u : p.v->updates) {
      if (u.kind != html::UPDATE_RELAYOUT) continue;
      relaid_a = relaid_a || u.e == a;
      relaid_b = relaid_b || u.e == b;
    }
    EXPECT_EQ(relaid_a, c.a) << c.why;
    EXPECT_EQ(relaid_b, c.b) << c.why;
  }
}

TEST(ElementEditing, RefusalsLeaveTheTreeAsItWas) {
  const edit_case cases[] = {
      {"an element into itself", "try { a.appendChild(a) } catch (e) { e.message }",
       "node is the element or one of its ancestors", a0, b0},
      {"an ancestor into its descendant", "try { p1.insertBefore(body, null) } catch (e) { e.message }",
       "node is the element or one of its ancestors", a0, b0},
      {"replaceWith an ancestor", "try { p1.replaceWith(a) } catch (e) { e.message }",
       "node is the element or one of its ancestors", a0, b0},
      {"replaceChildren with an ancestor", "try { p1.replaceChildren(i1, a) } catch (e) { e.message }",
       "node is the element or one of its ancestors", a0, b0},
      {"no node to append", "try { a.appendChild() } catch (e) { e.message }", "Node expected", a0, b0},
      {"a null node to insert", "try { a.insertBefore(null, p1) } catch (e) { e.message }", "Node expected", a0,
       b0},
      {"a null among the new children", "try { a.replaceChildren(i1, null) } catch (e) { e.message }",
       "Node expected", a0, b0},
      {"removing a node of another element", "try { a.removeChild(i1) } catch (e) { e.message }",
       "node is not a child of the element", a0, b0},
      {"removing nothing", "try { a.removeChild() } catch (e) { e.message }", "node is not a child of the element",
       a0, b0},
      {"a row swapped with a div", "try { r1.swapWith(a) } catch (e) { e.message }",
       "swapWith: incompatible locations", a0, b0},
      {"a cell swapped with a row", "try { c1.swapWith(r2) } catch (e) { e.message }",
       "swapWith: incompatible locations", a0, b0},
      {"a parent swapped with its child", "try { a.swapWith(p1) } catch (e) { e.message }",
       "swapWith: incompatible locations", a0, b0},
      {"wrapNodes without a wrapper", "try { a.wrapNodes(p1, p2) } catch (e) { e.message }", "wrong parameters", a0,
       b0},
      {"wrapNodes of foreign nodes", "try { a.wrapNodes(p1, i1, b) } catch (e) { e.message }",
       "nodes shall belong to the element", a0, b0},
      {"wrapNodes into a wrapped node", "try { a.wrapNodes(p1, p2, p1) } catch (e) { e.message }",
       "wrong parameters", a0, b0},
      {"wrapNodes into an ancestor", "try { a.wrapNodes(p1, p2, body) } catch (e) { e.message }",
       "wrong parameters", a0, b0},
  };
  run_edit_cases(cases, std::size(cases));
}

TEST(ElementEditing, ElementsWithoutParent) {
  script_page p(page_markup);
  p.bind("a=#a body=body");
  // taken out, the element has no parent to be replaced in or unwrapped into
  EXPECT_EQ(p.eval("body.removeChild(a); 1"), "1");
  EXPECT_EQ(p.eval("try { a.replaceWith(null) } catch (e) { e.message }"), "operation disabled");
  EXPECT_EQ(p.eval("try { a.unwrapElement() } catch (e) { e.message }"), "operation disabled");
  EXPECT_EQ(p.outer("#a"), "<none>");
}

} // namespace
