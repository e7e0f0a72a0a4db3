// Child-list editing through element objects, checked through the markup
// of the document after each scenario.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_live_nodes.h"
#include "engine/xdomjs/xdoc_context.h"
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
      {"append moves a node from its old parent", "a.appendChild(i1).id", "i1",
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
      {"append takes the nodes of an array in order and skips the rest", "a.append([i1, null, 'y', p1], 1)", "true",
       R"(<div id="a"><i id="i1">i</i><p id="p1">1</p><p id="p2">2</p><p id="p3">3</p></div>)",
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
      {"a null node to insert", "try { a.insertBefore(null, p1) } catch (e) { e.message }", "Node expected", a0, b0},
      {"a null among the new children", "try { a.replaceChildren(i1, null) } catch (e) { e.message }", "Node expected",
       a0, b0},
      {"removing a node of another element", "try { a.removeChild(i1) } catch (e) { e.message }",
       "node is not a child of the element", a0, b0},
      {"removing nothing", "try { a.removeChild() } catch (e) { e.message }", "node is not a child of the element", a0,
       b0},
      {"a row swapped with a div", "try { r1.swapWith(a) } catch (e) { e.message }", "swapWith: incompatible locations",
       a0, b0},
      {"a cell swapped with a row", "try { c1.swapWith(r2) } catch (e) { e.message }",
       "swapWith: incompatible locations", a0, b0},
      {"a parent swapped with its child", "try { a.swapWith(p1) } catch (e) { e.message }",
       "swapWith: incompatible locations", a0, b0},
      {"wrapNodes without a wrapper", "try { a.wrapNodes(p1, p2) } catch (e) { e.message }", "wrong parameters", a0,
       b0},
      {"wrapNodes of foreign nodes", "try { a.wrapNodes(p1, i1, b) } catch (e) { e.message }",
       "nodes shall belong to the element", a0, b0},
      {"wrapNodes into a wrapped node", "try { a.wrapNodes(p1, p2, p1) } catch (e) { e.message }", "wrong parameters",
       a0, b0},
      {"wrapNodes into an ancestor", "try { a.wrapNodes(p1, p2, body) } catch (e) { e.message }", "wrong parameters",
       a0, b0},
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

// A script run as the host runs one (a script element's text, a handler, a
// timer): the scripts below are then done when it returns. True when it
// threw nothing.
bool run_script(script_page& p, const std::string& code) {
  return p.c->run_text(tool::slice<char>(code.data(), uint32_t(code.size())), tool::make_slice("<test>"), 1, false);
}

// Subtrees taken out of the tree by each member that removes nodes: when
// every script object of the subtree is one nothing could tell from a new
// one and nothing but the tree reaches the subtree, it goes once the
// script is done; an object a script holds or could tell apart keeps its
// subtree as it was.
TEST(ElementEditing, RemovedSubtreesLetGoOfPlainObjects) {
  const char* const markup =
      R"(<html><body><div id="a"><p id="p1">one<i id="i1">x</i></p><p id="p2">two</p></div></body></html>)";
  const struct {
    const char* why;
    const char* removal;  // takes #p1 out of the tree
    bool takes_children;  // #p1 goes without its children
  } paths[] = {
      {"removeChild", "a.removeChild(document.querySelector('#p1'))", false},
      {"replaceChild", "a.replaceChild(document.querySelector('#p2'), document.querySelector('#p1'))", false},
      {"replaceWith", "document.querySelector('#p1').replaceWith(document.querySelector('#p2'))", false},
      {"replaceChildren", "a.replaceChildren(document.querySelector('#p2'))", false},
      {"clear", "a.clear()", false},
      {"content", "a.content([])", false},
      {"innerHTML", "a.innerHTML = '<b>new</b>'", false},
      {"innerText", "a.innerText = 'new'", false},
      {"value", "a.value = 'new'", false},
      {"outerHTML", "document.querySelector('#p1').outerHTML = '<b>new</b>'", false},
      {"children.remove", "a.children.remove(0)", false},
      {"unwrapElement", "document.querySelector('#p1').unwrapElement()", true},
  };
  const struct {
    const char* why;
    const char* touch;
    bool freed;
    bool below;  // about a node below #p1
  } touches[] = {
      {"looked up and dropped", "document.querySelector('#p1'); 1", true, false},
      {"looked up twice, one object", "document.querySelector('#p1') === document.querySelector('#p1')", true, false},
      {"a node below looked up too", "document.querySelector('#p1'); document.querySelector('#i1'); 1", true, true},
      {"held by a script variable", "globalThis.kept = document.querySelector('#p1'); 1", false, false},
      {"a node below held by a script variable",
       "document.querySelector('#p1'); globalThis.kept = document.querySelector('#i1'); 1", false, true},
      {"an own property", "document.querySelector('#p1').mark = 1; 1", false, false},
      {"a node below with an own property", "document.querySelector('#p1'); document.querySelector('#i1').mark = 1; 1",
       false, true},
      {"another prototype",
       "var q = document.querySelector('#p1'); Object.setPrototypeOf(q, Object.create(Object.getPrototypeOf(q))); 1",
       false, false},
      {"no longer extensible", "Object.preventExtensions(document.querySelector('#p1')); 1", false, false},
      {"a weak map key", "globalThis.wm = new WeakMap(); wm.set(document.querySelector('#p1'), 1); 1", false, false},
      {"an event listener", "document.querySelector('#p1').addEventListener('click', function () {}); 1", false, false},
  };
  auto check = [&](const char* removal, const char* touch, bool freed, const std::string& why) {
    script_page p(markup);
    p.bind("a=#a");
    EXPECT_NE(p.eval(touch), "false") << why;
    const tool::weak_handle<html::element> old(p.find("#p1"));
    ASSERT_TRUE(old.ptr()) << why;
    ASSERT_TRUE(run_script(p, removal)) << why << ": " << p.lines();
    EXPECT_EQ(p.outer("#p1"), "<none>") << why;
    EXPECT_EQ(old.ptr() == nullptr, freed) << why;
  };
  for (const auto& path : paths)
    for (const auto& t : touches)
      // Without its children #p1 goes whatever holds them.
      check(path.removal, t.touch, t.freed || (t.below && path.takes_children), std::string(path.why) + ", " + t.why);
  // What a script holds stays as it was, below it too, and goes back into
  // the tree as the same object.
  script_page p(markup);
  p.bind("a=#a");
  ASSERT_TRUE(run_script(p,
                         "globalThis.kept = document.querySelector('#p1'); kept.mark = 7; "
                         "globalThis.below = document.querySelector('#i1'); a.removeChild(kept);"));
  ASSERT_TRUE(run_script(p, "a.clear()"));
  EXPECT_EQ(p.eval("[kept.mark, kept.id, kept.innerHTML, kept.firstElementChild === below].join()"),
            "7,p1,one<i id=\"i1\">x</i>,true");
  EXPECT_EQ(p.eval("a.appendChild(kept); a.firstElementChild === kept && a.firstElementChild.mark === 7"), "true");
}

// A page that makes 500 elements by markup, touches each and takes them out
// again with removeChild, turn after turn (each turn a script the host
// runs, as a timer's would be; every other turn laid out before the
// elements go, so that their layout records hold their text): every turn's
// elements go, and neither the nodes the context binds nor the script
// objects pile up. The same loop in one long script stays bounded as it
// runs.
TEST(ElementEditing, MakingAndRemovingInALoopStaysFlat) {
  const std::string make =
      "var c = document.querySelector('#c');"
      "for (var k = 0; k < 500; ++k) c.insertAdjacentHTML('beforeend', '<div class=x><span>' + k + '</span> "
      "item</div>');";
  const std::string take =
      "for (var e = c.firstElementChild; e; e = c.firstElementChild) { e.setAttribute('seen', 1); c.removeChild(e); }";
  script_page p("<html><body><div id=c></div></body></html>");
  auto objects = [&] {
    JSMemoryUsage u;
    JS_ComputeMemoryUsage(JS_GetRuntime(p.ctx()), &u);
    return u.obj_count;
  };
  html::element* c = p.find("#c");
  ASSERT_TRUE(c);
  int64_t objects_after_first = 0;
  int bound_after_first = 0;
  for (int turn = 0; turn < 10; ++turn) {
    ASSERT_TRUE(run_script(p, make)) << p.lines();
    std::vector<tool::weak_handle<html::element>> made;
    for (const tool::handle<html::node>& n : c->children)
      if (n->is_element()) made.emplace_back(static_cast<html::element*>(n.ptr()));
    ASSERT_EQ(made.size(), 500u);
    if (turn % 2) p.d->set_height(p.v, p.d->set_width(p.v, 800));
    ASSERT_TRUE(run_script(p, take)) << p.lines();
    int alive = 0;
    for (const tool::weak_handle<html::element>& w : made) alive += w.ptr() != nullptr;
    EXPECT_EQ(alive, 0) << "turn " << turn;
    if (turn == 0) {
      objects_after_first = objects();
      bound_after_first = int(p.c->bound_nodes.size());
    }
  }
  EXPECT_LE(int(p.c->bound_nodes.size()), bound_after_first);
  EXPECT_LE(objects(), objects_after_first);

  // 10 turns in one script: what it took out earlier goes while it runs.
  EXPECT_EQ(p.eval("for (var turn = 0; turn < 10; ++turn) {" + make + take + "} c.childElementCount"), "0");
  EXPECT_LT(int(p.c->bound_nodes.size()), 1000);
  EXPECT_LT(objects(), objects_after_first + 1000);
}

// The nodes alive in the process, for a script to read as it runs.
JSValue live_nodes_fn(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewInt32(ctx, html::live_nodes()); }

// A tree taken out while a script variable still names it, as a loop that
// replaces its content each turn and only then assigns the variable the new
// tree, goes at a later removal of the same script once nothing names it:
// the nodes alive stay within a few turns' trees while the script runs. A
// tree a variable still names stays as it was.
TEST(ElementEditing, ATreeLetGoOfAfterItsRemovalGoesWhileTheScriptRuns) {
  script_page p("<html><body><div id=c></div></body></html>");
  JSValue global = JS_GetGlobalObject(p.ctx());
  JS_SetPropertyStr(p.ctx(), global, "liveNodes", JS_NewCFunction(p.ctx(), live_nodes_fn, "liveNodes", 0));
  JS_FreeValue(p.ctx(), global);
  const int before = html::live_nodes();
  // Each turn's tree: 2,001 nodes.
  const std::string turns =
      "var c = document.querySelector('#c'), t = null, most = 0;"
      "for (var turn = 0; turn < 12; ++turn) { c.innerHTML = '<div id=t></div>'; t = c.querySelector('#t');"
      "  for (var k = 0; k < 500; ++k) t.insertAdjacentHTML('beforeend', '<p>' + k + '<b>x</b></p>');"
      "  most = Math.max(most, liveNodes()); }";
  EXPECT_EQ(p.eval(turns + "t.childElementCount"), "500");
  EXPECT_LT(std::stoi(p.eval("most")) - before, 4 * 2001) << "at most the trees of three turns and the new one";
  EXPECT_EQ(p.eval("c.innerHTML = ''; t.firstElementChild.outerHTML"), "<p>0<b>x</b></p>") << "the tree t names stays";
}

// Nodes taken out on paths that note nothing (the reactor's patch here)
// go too, once the nodes the context binds have doubled: the sweep then
// looks at the tree of every bound node outside the document.
TEST(ElementEditing, NodesTakenOutElsewhereGoOnceTheBoundNodesDouble) {
  std::string markup = "<html><body><div id=a>";
  for (int i = 0; i < 1100; ++i) markup += "<p>" + std::to_string(i) + "</p>";
  markup += "</div></body></html>";
  script_page p(markup);
  EXPECT_EQ(p.eval("document.querySelectorAll('p').length"), "1100");
  const tool::weak_handle<html::element> first(p.find("p"));
  ASSERT_TRUE(first.ptr());
  ASSERT_GE(int(p.c->bound_nodes.size()), 1100);
  ASSERT_TRUE(run_script(p, "document.querySelector('#a').patch(<div id='a'></div>)")) << p.lines();
  EXPECT_EQ(p.outer("#a"), R"(<div id="a"></div>)");
  EXPECT_EQ(first.ptr(), nullptr);
  EXPECT_LT(int(p.c->bound_nodes.size()), 10);
}

}  // namespace

// Sorting a table by moving its rows: each row is appended again (or moved
// out into a fragment and the fragment appended), or put in front of the
// first row or beside the row it sorts next to, in the sorted order. A
// move is a removal and an insertion, each costing the same at any length
// of the list, so the handles moved and the slots renumbered for the whole
// sort stay within a few per row (the array's own growth and one pass to
// number what the moves left, not a side of the list per move). The rows
// then stand in the sorted order, each at its element index.
TEST(ElementEditing, SortingRowsByMovingThemCostsAFewStepsARow) {
  constexpr int rows = 3000;
  const std::string build =
      "var tb = document.querySelector('#tb'); var h = '';"
      "for (var k = 0; k < " +
      std::to_string(rows) + "; ++k) h += '<tr><td>' + ((k * 7919) % " + std::to_string(rows) +
      ") + '</td></tr>';"
      "tb.innerHTML = h; var list = Array.from(tb.children);"
      "list.sort(function (a, b) { return a.innerText - b.innerText; }); 1";
  const struct {
    const char* why;
    const char* moves;
  } cases[] = {
      {"appendChild of each row", "for (var r of list) tb.appendChild(r);"},
      {"insertBefore null of each row", "for (var r of list) tb.insertBefore(r, null);"},
      {"append of each row", "for (var r of list) tb.append(r);"},
      {"through a fragment",
       "var f = document.createDocumentFragment(); for (var r of list) f.appendChild(r); "
       "tb.appendChild(f);"},
      {"in reverse, each to the end",
       "list.reverse(); for (var r of list) tb.appendChild(r); list.reverse();"
       "for (var r of list) tb.appendChild(r);"},
      // Moves into the list: the place is found from the reference row.
      {"each in front of the first child, the last first",
       "for (var k = list.length - 1; k >= 0; --k) tb.insertBefore(list[k], tb.firstChild);"},
      {"each in front of the first element child, the last first",
       "for (var k = list.length - 1; k >= 0; --k) tb.insertBefore(list[k], tb.firstElementChild);"},
      {"prepend of each row, the last first", "for (var k = list.length - 1; k >= 0; --k) tb.prepend(list[k]);"},
      {"each before the row it sorts before, the last first",
       "tb.appendChild(list[list.length - 1]);"
       "for (var k = list.length - 2; k >= 0; --k) tb.insertBefore(list[k], list[k + 1]);"},
      {"each after the row it sorts after",
       "tb.insertBefore(list[0], tb.firstChild);"
       "for (var k = 1; k < list.length; ++k) tb.insertAfter(list[k], list[k - 1]);"},
  };
  for (const auto& c : cases) {
    script_page p("<html><body><table><tbody id=tb></tbody></table></body></html>");
    ASSERT_EQ(p.eval(build), "1") << p.lines();
    p.d->set_height(p.v, p.d->set_width(p.v, 800));
    const uint64_t before = html::child_list::work;
    ASSERT_TRUE(run_script(p, c.moves)) << c.why << ": " << p.lines();
    // Read in order once, as a layout or a walk would.
    EXPECT_EQ(
        p.eval("var ok = tb.children.length == " + std::to_string(rows) +
               "; for (var k = 0; k < tb.children.length; ++k) ok = ok && tb.children[k].innerText == String(k) && "
               "tb.children[k].elementIndex == k; ok"),
        "true")
        << c.why;
    EXPECT_LT(html::child_list::work - before, uint64_t(rows) * 6) << c.why;
  }
}
