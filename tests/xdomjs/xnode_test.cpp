// The node classes: one object per node of the node's kind's class, the
// constructors and constants, and the node conversion.
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/element/xelement.h"

#include <gtest/gtest.h>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::script_page;

TEST(NodeObjects, ClassesConstantsAndConstructors) {
  const page_case cases[] = {
      // each node's object is of its kind's class, and stays the same
      {"txt instanceof Text && !(txt instanceof Comment)", "true"},
      {"cmt instanceof Comment && cmt instanceof Node && !(cmt instanceof Text)", "true"},
      {"Object.getPrototypeOf(Text.prototype) === Node.prototype", "true"},
      {"Node.TEXT_NODE + ' ' + txt.TEXT_NODE + ' ' + Node.DOCUMENT_FRAGMENT_NODE", "3 3 11"},
      {"Node.TEXT_NODE = 9; Node.TEXT_NODE", "3"},
      {"'ENTITY_NODE' in Node", "false"},
      // constructors make objects without a node
      {"var t = new Text(); t instanceof Text", "true"},
      {"try { div.appendChild(new Comment()) } catch (e) { e.message }", "Node was deleted"},
      {"try { div.appendChild(7) } catch (e) { e.message }", "Node was deleted"},
      // a text node moves like any node and keeps its object
      {"div.appendChild(txt) === txt", "true"},
      // an element stands as a node argument
      {"div.insertBefore(div2, null) === div2", "true"},
  };
  // Every case gets a page of its own because some cases change the tree. After
  // div.appendChild(txt) the comment would be children[0] and the text children[1], so on a shared
  // page the next round would bind txt and cmt the wrong way round.
  for (const page_case& pc : cases) {
    script_page p("<html><body><div id=d>a<!--c--></div><div id=d2></div></body></html>");
    // Selectors find elements, so the two divs can be bound by name. The text and the comment have
    // no selector and are taken from the native child list further down.
    p.bind("div=#d div2=#d2");
    html::element* d = p.find("#d");
    // This has to be an ASSERT: it ends the test when the parser gave other children, before
    // children[0] and children[1] are indexed below.
    ASSERT_EQ(d->children.size(), 2);
    p.set_global("txt", dvjs::node_object(p.ctx(), d->children[0]));
    p.set_global("cmt", dvjs::node_object(p.ctx(), d->children[1]));
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

// Covers the native side of the mapping in both directions: node_object from a node to its script
// object, and node_of from a script value back to the node, with nullptr for a value that stands
// for none.
TEST(NodeObjects, IdentityAndPrototypeNodes) {
  script_page p("<html><body><div id=d>a</div></body></html>");
  html::element* d = p.find("#d");
  // Both values are held at the same time on purpose. If the first were released before the second
  // was made, a new object could land at the same address, and equal pointers would prove nothing.
  dvjs::hvalue a(dvjs::node_object(p.ctx(), d->children[0])), b(dvjs::node_object(p.ctx(), d->children[0]));
  EXPECT_EQ(JS_VALUE_GET_PTR(a.value()), JS_VALUE_GET_PTR(b.value()));
  // the Node prototype stands for the prototype node; other prototypes do not
  dvjs::hvalue proto(JS_GetClassProto(p.ctx(), dvjs::class_ids::node));
  // Pointer equality, so the conversion must give the one node that node_prototype_node() returns
  // and not a similar one.
  EXPECT_EQ(dvjs::node_of(p.ctx(), proto.value()), dvjs::node_prototype_node());
  EXPECT_EQ(dvjs::node_prototype_node()->to_string(), "Node(prototype of)");
  // This kind is what scripts see on the prototype: the NavigationKindsAndNames cases read 8 and
  // "#comment" from Node.prototype.
  EXPECT_EQ(dvjs::node_prototype_node()->node_type(), html::NODE_COMMENT);
  dvjs::hvalue text_proto(JS_GetClassProto(p.ctx(), dvjs::class_ids::text));
  // A nullptr here is the native face of the "Node was deleted" error that Text.prototype.nodeType
  // gives in the member cases.
  EXPECT_EQ(dvjs::node_of(p.ctx(), text_proto.value()), nullptr);
  // an element converts through the node conversion to its element object
  dvjs::hvalue e(dvjs::element_object(p.ctx(), d));
  // This conversion is what lets an element be passed where a node is expected, as in
  // div.insertBefore(div2, null) above.
  EXPECT_EQ(dvjs::node_of(p.ctx(), e.value()), d);
}

}  // namespace

namespace {

using dravin_test::run_page_cases;

// The tree is a(p("abc", e), s("x", comment, "y")) followed by an empty z outside a. Many expected
// values are child indexes and counts, so keep the tags tight: a space between them could become a
// text node and shift the numbers. The two class names on a are there for the "div#a.b.c" text.
const char* node_fixture =
    "<html><body><div id=a class='b c'><p id=p>abc<b id=e></b></p><span id=s>x<!--n-->y</span></div>"
    "<div id=z></div></body></html>";

// The document plays the part of the html element here: its text starts with "Document(html" and
// it is the parent of body. nodeIndex counts text nodes too, so e is 1 because "abc" stands before
// it. An element's nodeValue is an empty text, hence the length 0, and a childNodes list is new on
// each read while the nodes in it keep their objects.
TEST(NodeMembers, NavigationKindsAndNames) {
  const page_case cases[] = {
      {"p.firstChild.nodeType + ' ' + p.firstChild.nodeName + ' ' + p.lastChild.tagName", "3 #text B"},
      {"p.firstChild === p.firstChild && p.firstChild.nextSibling === e", "true"},
      {"e.previousSibling.data + ' ' + e.nextSibling", "abc null"},
      {"a.toString() + ' ' + Node.prototype.toString.call(a)", "Element(div#a.b.c) Element(div#a.b.c)"},
      {"document.toString().startsWith('Document(html')", "true"},
      {"Object.prototype.toString.call(p.firstChild) + ' ' + String(s.childNodes[1])", "[object Text] Comment"},
      {"var c1 = s.childNodes, c2 = s.childNodes; (c1 !== c2) + ' ' + (c1[0] === c2[0]) + ' ' + c1.length",
       "true true 3"},
      {"p.firstChild.childNodes.length + ' ' + p.firstChild.firstChild", "0 null"},
      {"document.body.parentNode === document", "true"},
      {"document.parentNode + ' ' + document.ownerDocument", "null null"},
      {"p.ownerDocument === document && p.getRootNode() === document", "true"},
      {"p.nodeIndex + ' ' + e.nodeIndex + ' ' + s.nodeIndex", "0 1 1"},
      {"[p.nodeIsElement, p.firstChild.nodeIsText, s.childNodes[1].nodeIsComment, s.childNodes[1].nodeIsText,"
       " document.nodeIsDocument, document.nodeIsElement].join()",
       "true,true,true,false,true,false"},
      {"p.hasChildNodes() + ' ' + e.hasChildNodes() + ' ' + p.firstChild.hasChildNodes()", "true false false"},
      {"p.textContent + ' ' + s.childNodes[1].textContent + ' ' + p.nodeValue.length", "abc n 0"},
      {"p.isConnected + ' ' + (p.parentWindow !== undefined)", "true true"},
      // the prototype stands for its own node; other prototypes stand for none
      {"Node.prototype.nodeType + ' ' + Node.prototype.nodeName + ' ' + Node.prototype",
       "8 #comment Node(prototype of)"},
      {"try { Text.prototype.nodeType } catch (e) { e.message }", "Node was deleted"},
      {"try { new Node().nodeType } catch (e) { e.message }", "Node was deleted"},
      // members reached through call with no node refuse, never dereference
      {"try { Object.getOwnPropertyDescriptor(Node.prototype, 'firstChild').get.call(null) } catch (e) { e.message }",
       "Node was deleted"},
      {"try { Node.prototype.remove.call(undefined) } catch (e) { e.name + ': ' + e.message }",
       "TypeError: Node was deleted"},
      {"try { Node.prototype.contains.call({}, p) } catch (e) { e.message }", "Node was deleted"},
  };
  run_page_cases(node_fixture, "a=#a p=#p e=#e s=#s", cases);
}

// Tells three ways out of the tree apart. remove() leaves no parent, root or owner document.
// remove(true) leaves no parent either, but the document still owns the node and is its root.
// detach() moves the node under a holder of type 11, a document fragment, where it counts as
// connected; e gets index 0 and s index 1 because e was detached first.
TEST(NodeMembers, RemoveDetachAndOwners) {
  // join() prints null as nothing, so ",,false,-1," reads null, null, false, -1, null. In the
  // owner cases one message covers several refusals: an owner inside the node (a to p), the node
  // itself, an owner around it (e to a), and a text node being attached. Giving the same owner
  // twice is accepted.
  const page_case cases[] = {
      // taken out for good: belongs nowhere
      {"e.remove(); [e.parentNode, e.getRootNode(), e.isConnected, e.nodeIndex, e.ownerDocument].join()",
       ",,false,-1,"},
      // kept: parked under the document
      {"e.remove(true); [e.parentNode, e.isConnected, e.nodeIndex, e.ownerDocument === document,"
       " e.getRootNode() === document].join()",
       ",false,-1,true,true"},
      {"p.removeChild(e); e.remove(); e.parentNode", "null"},
      // detached nodes are siblings in the context's holder, owned by its document
      {"e.detach(); s.detach(); [e.nextSibling === s, s.previousSibling === e, e.parentNode.nodeType,"
       " e.isConnected, e.ownerDocument === document, e.nodeIndex, s.nodeIndex].join()",
       "true,true,11,true,true,0,1"},
      {"e.detach(); p.appendChild(e); e.parentNode === p && e.nodeIndex === 1", "true"},
      // owners
      {"e.attach(s); e.attach(s); 'ok'", "ok"},
      {"try { a.attach(p) } catch (x) { x.message }", "is already owned"},
      {"try { a.attach(a) } catch (x) { x.message }", "is already owned"},
      {"try { p.firstChild.attach(e) } catch (x) { x.message }", "is already owned"},
      {"try { e.attach(a) } catch (x) { x.message }", "is already owned"},
      {"try { e.attach(7) } catch (x) { x.message }", "Element expected"},
      {"var z = document.$('#z'); e.attach(z); e.attach(null); e.attach(z); 'again'", "again"},
  };
  // The cases count on the fixture as written above: several take e out of p or give it an owner,
  // and the next ones use e in its first place again.
  run_page_cases(node_fixture, "a=#a p=#p e=#e s=#s", cases);
}

// The script cases above can only tell that attach() did not throw. This one looks at the native
// owner field to see that the owner was really set, and that null clears it.
TEST(NodeMembers, OwnerAttachAndClear) {
  script_page p(node_fixture);
  p.bind("e=#e z=#z");
  html::element* e = p.find("#e");
  html::element* z = p.find("#z");
  EXPECT_EQ(p.eval("e.attach(z)"), "undefined");
  EXPECT_EQ(e->owner.ptr(), z);
  EXPECT_EQ(p.eval("e.attach(null)"), "undefined");
  EXPECT_EQ(e->owner.ptr(), nullptr);
}

// Pins equality rules that are easy to break. The id counts but the class does not, and a text
// node's data counts but a comment's does not, so a comment 'a' equals a comment 'b' and even an
// empty text node. commonParent of a node with itself is its parent (e, e gives p), yet when one
// node contains the other the outer one is the answer (a, e gives a).
TEST(NodeMembers, CloneCompareAndCommonParent) {
  // A chain such as "x === p && y === a && z" gives its last operand only when the earlier ones
  // hold. The expected "null" of the first commonParent case therefore checks all three calls; a
  // wrong parent would print "false".
  const page_case cases[] = {
      // a clone is deep whatever the flag, and belongs nowhere
      {"var c = p.cloneNode(false); [c.childNodes.length, c.lastChild.id, c.parentNode, c.nodeIndex].join()",
       "2,e,,-1"},
      {"var t = p.firstChild.cloneNode(); t.data + ' ' + t.parentNode + ' ' + (t !== p.firstChild)", "abc null true"},
      // equality: tags, keys and children; other attributes do not count
      {"p.isEqualNode(p.cloneNode()) + ' ' + p.isEqualNode(null) + ' ' + p.isEqualNode()", "true false false"},
      {"var x = document.createElement('i', {id: 'k', class: 'one'}), y = document.createElement('i', {id: 'k'});"
       " x.isEqualNode(y)",
       "true"},
      {"var x = document.createElement('i', {id: 'k'}), y = document.createElement('i', {id: 'j'}); x.isEqualNode(y)",
       "false"},
      {"document.createComment('a').isEqualNode(document.createComment('b'))", "true"},
      {"document.createComment('a').isEqualNode(document.createTextNode(''))", "true"},
      {"document.createTextNode('a').isEqualNode(document.createTextNode('b'))", "false"},
      {"p.isEqualNode(e) + ' ' + p.isSameNode(p) + ' ' + p.isSameNode(e) + ' ' + p.isSameNode(null)",
       "false true false false"},
      // contains: proper ancestors only
      {"[a.contains(e), a.contains(a), a.contains(null), p.firstChild.contains(p), e.contains(a)].join()",
       "true,false,false,false,false"},
      {"Node.commonParent(e, e) === p && Node.commonParent(a, e) === a && Node.commonParent(null, e)", "null"},
      {"Node.commonParent(e, s.firstChild) === a && Node.commonParent(p, p.firstChild) === p", "true"},
  };
  run_page_cases(node_fixture, "a=#a p=#p e=#e s=#s", cases);
}

// The getters are shared with other kinds of node, so their results on an element matter: length
// gives the child count (3 for s), data reads undefined, and setting data changes nothing. On
// text, length counts UTF-16 units, so U+1F600 plus "a" is 3. An empty text node does not break a
// wholeText run: "x", "" and "v" read "xv". Setting textContent to '' leaves one empty text node,
// not an empty element.
TEST(NodeMembers, TextAndCommentData) {
  const page_case cases[] = {
      {"var t = s.firstChild; t.data + t.length + ' ' + s.childNodes[1].data + s.childNodes[1].length", "x1 n1"},
      // the run of text nodes, broken by a comment
      {"s.firstChild.wholeText + ' ' + s.lastChild.wholeText", "x y"},
      {"s.insertBefore(document.createTextNode('w'), s.childNodes[1]); s.firstChild.wholeText + ' '"
       " + s.childNodes[1].wholeText",
       "xw xw"},
      {"s.insertBefore(document.createTextNode(''), s.childNodes[1]);"
       " s.insertBefore(document.createTextNode('v'), s.childNodes[2]); s.childNodes[1].wholeText",
       "xv"},
      {"Text.prototype.wholeText", ""},
      {"try { Text.prototype.data } catch (x) { x.message }", "Node was deleted"},
      {"'wholeText' in s.childNodes[1]", "false"},
      {"try { Object.getOwnPropertyDescriptor(Text.prototype, 'wholeText').get.call(s.childNodes[1]) }"
       " catch (x) { x.message }",
       "Element was deleted"},
      {"try { Object.getOwnPropertyDescriptor(Text.prototype, 'wholeText').get.call(null) } catch (x) { x.message }",
       "Element was deleted"},
      {"var t = document.createTextNode('\\u{1F600}a'); t.length", "3"},
      // the getters taken from the prototype and called on an element
      {"var g = Object.getOwnPropertyDescriptor(Text.prototype, 'length').get; g.call(s)", "3"},
      {"var d = Object.getOwnPropertyDescriptor(Text.prototype, 'data'); d.set.call(s, 'q'); typeof d.get.call(s)"
       " + s.childNodes.length",
       "undefined3"},
      {"s.firstChild.data = 'xyz'; s.firstChild.nodeValue = s.firstChild.nodeValue + '!'; s.textContent", "xyz!y"},
      {"s.textContent = ''; s.childNodes.length + ' ' + s.firstChild.nodeType + ' ' + s.firstChild.length", "1 3 0"},
  };
  run_page_cases(node_fixture, "a=#a p=#p e=#e s=#s", cases);
}

// Writing the data a text node already has must not queue a view update, whichever of the three
// setters is used.
TEST(NodeMembers, SameDataQueuesNoUpdate) {
  script_page p(node_fixture);
  p.bind("s=#s");
  // Clears what loading the page may have queued, so that the check below sees the script's writes
  // alone.
  p.v->updates.clear();
  EXPECT_EQ(p.eval("s.firstChild.data = 'x'; s.firstChild.nodeValue = 'x'; s.firstChild.textContent = 'x'"), "x");
  EXPECT_TRUE(p.v->updates.empty());
  // The counterpart with a real change. Without it the test would also pass if updates were never
  // recorded in this queue at all.
  EXPECT_EQ(p.eval("s.firstChild.data = 'q'; s.textContent"), "qy");
  EXPECT_FALSE(p.v->updates.empty());
}

}  // namespace
