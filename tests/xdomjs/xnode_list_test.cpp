// Node lists, node iterators and the NodeFilter constants, on fixture
// elements of the headless view.
#include <gtest/gtest.h>

#include "engine/xdomjs/document/xnode_iterator.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

const char* const list_markup = R"(<html><body>
<div id="p"><b id="A"></b><i id="B"></i><u id="C"></u></div><div id="spare"><s id="D"></s></div>
</body></html>)";

TEST(NodeList, LiveChildList) {
  const page_case cases[] = {
      {"const l = p.childNodes; l.length + ' ' + l[1].id + ' ' + l.item(1).id + ' ' + l[3]", "3 B B undefined"},
      {"const l = p.childNodes; l.item(3) + ' ' + l.item(-1) + ' ' + l.item().id", "null null A"},
      // index properties are not listed
      {"Object.keys(p.childNodes).length + ' ' + ('1' in p.childNodes) + ' ' + ('3' in p.childNodes)", "0 true false"},
      {"const a = p.childNodes, b = p.childNodes; p.appendChild(D); (a !== b) + ' ' + a.length + ' ' + b.length",
       "true 4 4"},
      // a child appended during the loop is met
      {"const ids = []; for (const n of p.childNodes) { ids.push(n.id); if (n.id === 'A') p.appendChild(D); } "
       "ids.join()",
       "A,B,C,D"},
      // the members work on an element object's children too
      {"NodeList.prototype.item.call(p, 0).id", "A"},
      {"try { NodeList.prototype.item.call({}, 0) } catch (e) { e.message }", "NodeList was deleted"},
      {"try { p.childNodes.item(Symbol()) } catch (e) { e.message }", "int expected"},
  };
  run_page_cases(list_markup, "p=#p D=#D", cases);
}

TEST(NodeList, ClassesAndConstants) {
  const page_case cases[] = {
      {"try { new NodeList() } catch (e) { e }", "null"},
      {"typeof Iterator + ' ' + typeof NodeIterator + ' ' + typeof NodeList", "undefined undefined function"},
      {"(NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT) + ' ' + NodeFilter.SHOW_ALL + ' ' + NodeFilter.FILTER_SKIP",
       "5 -1 3"},
      {"NodeFilter.SHOW_ALL = 3; NodeFilter.SHOW_ALL", "-1"},
      {"try { p.childNodes[Symbol.iterator]().next.call({}) } catch (e) { e.message }", "Iterator was deleted"},
      {"const it = p.childNodes[Symbol.iterator](); it[Symbol.iterator]() === it", "true"},
      {"try { new (Object.getPrototypeOf(p.childNodes[Symbol.iterator]()).constructor)() } catch (e) { e }", "null"},
  };
  run_page_cases(list_markup, "p=#p", cases);
}

const char* const walk_markup = R"(<html><body>
<div id="r"><b id="A"><i id="A1"></i></b><u id="B"></u></div><div id="t">x<b id="T1">y</b><!--c--></div>
</body></html>)";

// A page with `it` bound to a node iterator over the root the selector
// finds (none for ""), with the mask and the filter the expression makes.
struct walk_case {
  const char* root;
  uint32_t mask;
  const char* filter;
  const char* src;
  const char* expected;
};

void run_walk_cases(const walk_case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const walk_case& wc = cases[i];
    script_page p(walk_markup);
    JSContext* ctx = p.ctx();
    JSValue filter = JS_Eval(ctx, wc.filter, strlen(wc.filter), "<filter>", JS_EVAL_TYPE_GLOBAL);
    html::node* root = *wc.root ? p.find(wc.root) : nullptr;
    const tool::handle<dvjs::node_iterator> it(new dvjs::node_iterator(ctx, root, wc.mask, filter));
    JS_FreeValue(ctx, filter);
    p.set_global("it", dvjs::node_iterator_object(ctx, it));
    EXPECT_EQ(p.eval(wc.src), wc.expected) << wc.src;
    if (std::string(wc.expected).find("boom") != std::string::npos) {
      EXPECT_NE(p.lines().find("boom"), std::string::npos);
    }
  }
}

const char* const five_next = "[1, 2, 3, 4, 5].map(() => { const n = it.nextNode(); return n ? n.id : '-' }).join()";
const char* const four_previous =
    "[1, 2, 3, 4].map(() => { const n = it.previousNode(); return n ? n.id : '-' }).join()";

TEST(NodeIterator, WalksAndFilters) {
  const walk_case cases[] = {
      // the root is never yielded; after the end the walk starts again
      {"#r", 0xFFFFFFFF, "null", five_next, "A,A1,B,-,A"},
      // backwards: last child first, children after their parent
      {"#r", 0xFFFFFFFF, "null", four_previous, "B,A,A1,-"},
      {"#r", 0xFFFFFFFF, "null", "it.nextNode(); it.previousNode().id", "A1"},
      {"#r", 0xFFFFFFFF, "null", "it.nextNode(); it.nextNode(); it.previousNode()", "null"},
      // 3 skips the node's children too; 2 the node alone
      {"#r", 0xFFFFFFFF, "({acceptNode: n => n.id === 'A' ? 3 : 1})", five_next, "B,-,B,-,B"},
      {"#r", 0xFFFFFFFF, "({acceptNode: n => n.id === 'A' ? 2 : 1})", five_next, "A1,B,-,A1,B"},
      // a bare function is no filter
      {"#r", 0xFFFFFFFF, "(n => 2)", "it.nextNode().id", "A"},
      // the mask selects kinds: text only
      {"#t", 4, "null", "[it.nextNode() instanceof Text, it.nextNode() instanceof Text, it.nextNode()].join()",
       "true,true,"},
      {"#t", 128, "null", "(it.nextNode() instanceof Comment) + ' ' + it.nextNode()", "true null"},
      // the default mask reads as given; bit 31 reads negative
      {"#r", 0x0FFFFFFF, "null", "it.whatToShow", "268435455"},
      {"#r", 0xFFFFFFFF, "null", "it.whatToShow", "-1"},
      {"#r", 0xFFFFFFFF, "null", "it.root.id + ' ' + it.referenceNode + ' ' + it.nextNode().id + it.referenceNode.id",
       "r null AA"},
      {"#r", 0xFFFFFFFF, "({acceptNode: n => 1, k: 7})", "it.filter.k", "7"},
      // the iterator protocol and a second object sharing the walk
      {"#r", 0xFFFFFFFF, "null", "const ids = []; for (const n of it) ids.push(n.id); ids.join()", "A,A1,B"},
      {"#r", 0xFFFFFFFF, "null", "const j = it[Symbol.iterator](); j.nextNode(); (j !== it) + ' ' + it.nextNode().id",
       "true A1"},
      {"#r", 0xFFFFFFFF, "null", "JSON.stringify(it.next()) + JSON.stringify((it.next(), it.next(), it.next()))",
       "{\"value\":{}}{\"done\":true}"},
      // a throwing filter is reported and the node rejected; a result
      // that is no number fails the step
      {"#r", 0xFFFFFFFF, "({acceptNode(n) { if (n.id === 'A') throw new Error('boom'); return 1; }})",
       "it.nextNode().id + ' boom'", "A1 boom"},
      {"#r", 0xFFFFFFFF, "({acceptNode: n => Symbol()})", "try { it.nextNode() } catch (e) { e.message }",
       "int expected"},
      // a walk without a root gives nothing in either direction
      {"", 0xFFFFFFFF, "null", "it.nextNode() + ' ' + it.previousNode() + ' ' + it.root", "null null null"},
      {"#r", 0xFFFFFFFF, "null", "try { Object.getPrototypeOf(it).nextNode.call({}) } catch (e) { e.message }",
       "NodeIterator was deleted"},
  };
  run_walk_cases(cases, sizeof cases / sizeof *cases);
}

}  // namespace

namespace {

// Two objects over one node iterator, the filter held by the iterator
// alone: a collection must keep the filter for the object that is left.
TEST(NodeIterator, SharedWalkKeepsItsFilterThroughACollection) {
  script_page p(walk_markup);
  JSContext* ctx = p.ctx();
  const char* filter_src = "({acceptNode: n => n.id === 'A' ? 2 : 1})";
  JSValue filter = JS_Eval(ctx, filter_src, strlen(filter_src), "<filter>", JS_EVAL_TYPE_GLOBAL);
  {
    const tool::handle<dvjs::node_iterator> it(new dvjs::node_iterator(ctx, p.find("#r"), 0xFFFFFFFF, filter));
    JS_FreeValue(ctx, filter);
    p.set_global("it", dvjs::node_iterator_object(ctx, it));
  }
  EXPECT_EQ(p.eval("globalThis.j = it[Symbol.iterator](); it = null; 'ok'"), "ok");
  JS_RunGC(JS_GetRuntime(ctx));
  EXPECT_EQ(p.eval("j.nextNode().id + ' ' + j.nextNode().id + ' ' + typeof j.filter.acceptNode"), "A1 B function");
  JS_RunGC(JS_GetRuntime(ctx));
}

}  // namespace

namespace {

// The document makes node iterators: a mask not given (or -1, or no
// number) shows the 28 low kinds, no root walks nothing, and the filter's
// "acceptNode" is the one read when the iterator was made.
TEST(NodeIterator, MadeByTheDocument) {
  const page_case cases[] = {
      {"const it = document.createNodeIterator(r); [it.whatToShow, it.nextNode().id, it.nextNode().id].join()",
       "268435455,A,A1"},
      // a symbol cannot be converted; a text converts as numbers do
      {"[-1, undefined, null, Symbol(), NodeFilter.SHOW_ALL, 'x'].map(m => document.createNodeIterator(r, "
       "m).whatToShow)"
       ".join()",
       "268435455,268435455,268435455,268435455,268435455,0"},
      {"const it = document.createNodeIterator(t, NodeFilter.SHOW_ELEMENT); it.nextNode().id + ' ' + it.nextNode()",
       "T1 null"},
      {"document.createNodeIterator(r, 0).nextNode()", "null"},
      {"const it = document.createNodeIterator(); [it.nextNode(), it.previousNode(), it.root].join()", ",,"},
      {"document.createNodeIterator(null, 1).root", "null"},
      {"try { document.createNodeIterator({}) } catch (e) { e.message }", "Node was deleted"},
      {"const f = {acceptNode: n => n.id === 'A' ? 2 : 1}; const it = document.createNodeIterator(r, -1, f);"
       "f.acceptNode = () => 2; it.nextNode().id + ' ' + (it.filter === f)",
       "A1 true"},
      // the protocol step of a node has exactly one own property
      {"Object.keys(document.createNodeIterator(r).next()).join()", "value"},
      {"Object.keys(document.createNodeIterator(r, 0).next()).join()", "done"},
      // the receiver: a document, or the Document prototype (a document
      // with nothing of its own, which the walk does not need)
      {"const proto = Object.getPrototypeOf(document); proto.createNodeIterator.call(proto, r).nextNode().id", "A"},
      {"try { Object.getPrototypeOf(document).createNodeIterator.call(r, r) } catch (e) { e.message }",
       "Document was deleted"},
      {"document.createNodeIterator.length", "3"},
  };
  run_page_cases(walk_markup, "r=#r t=#t", cases);
}

}  // namespace
