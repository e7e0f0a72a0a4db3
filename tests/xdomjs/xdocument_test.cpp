// The Document class: its members, the receiver rule with the blank
// prototype document, and the factories with the context's holder.
#include "engine/xdomjs/document/xdocument.h"

#include <gtest/gtest.h>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/resources/html_request.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

// The tree is five elements deep and wide in all: html, head, body, div and p. That is where the
// count of 5 for '*' below comes from, and the text abc inside p gives the range rows three
// characters to point into.
const char* doc_fixture = "<html><head></head><body><div id=a class='b c'><p id=p>abc</p></div></body></html>";

TEST(DocumentMembers, BodyHeadAndQueries) {
  const page_case cases[] = {
      {"Object.prototype.toString.call(document)", "[object Document]"},
      {"document.body === document.body && document.body.tagName", "BODY"},
      {"document.head.tagName + ' ' + (document.documentElement === document)", "HEAD true"},
      {"document.implementation === document", "true"},
      {"document.globalThis === globalThis && document.defaultView === globalThis", "true"},
      {"document.querySelector('p').id + ' ' + document.querySelector('') + ' ' + document.querySelector('q')",
       "p null null"},
      {"document.querySelectorAll('div, p').length + ' ' + document.querySelectorAll('q').length", "2 0"},
      {"document.getElementById('p') === p && document.getElementById('P')", "null"},
      // the document is the root: a tag search from it finds the root too, first, as an element's finds its
      // descendants only
      {"var h = document.getElementsByTagName('HTML'); h.length + ' ' + (h[0] === document)", "1 true"},
      {"var a = document.getElementsByTagName('*'); a.length + ' ' + (a[0] === document) + ' ' + a[1].tagName",
       "5 true HEAD"},
      {"document.getElementsByTagName('p').length + ' ' + document.body.getElementsByTagName('body').length", "1 0"},
      {"document.url()", "file:///app/index.htm"},
      {"document.url('img/x.png') + ' ' + document.url('../y')", "file:///app/img/x.png file:///y"},
      {"document.readyState", "complete"},
      // a removed body still held by a script is still the body
      {"var b = document.body; b.remove(true); document.body === b", "true"},
      // the prototype stands for a blank document of the context
      {"var b = Document.prototype.body; b.tagName + ' ' + (b !== document.body) + ' ' +"
       " (Document.prototype.body === b) + ' ' + Document.prototype.url()",
       "BODY true true about:blank"},
      {"try { new Document().body } catch (e) { e.message }", "Document was deleted"},
      {"try { Object.getOwnPropertyDescriptor(Document.prototype, 'body').get.call(null) } catch (e) { e.message }",
       "Document was deleted"},
      {"try { Document.prototype.url.call(p) } catch (e) { e.name + ': ' + e.message }",
       "TypeError: Document was deleted"},
      {"try { Document.prototype.createElement.call(undefined, 'p') } catch (e) { e.message }", "Document was deleted"},
  };
  run_page_cases(doc_fixture, "p=#p", cases);
}

// The markup has a head and no body, so reading document.body has to put one in the tree. Both
// reads come before the children are counted: a body made anew by the second read would break b1
// === b2 and raise the count from 2 (head and body) to 3.
TEST(DocumentMembers, BodyIsMadeOnceWhenMissing) {
  script_page p("<html><head></head></html>");
  EXPECT_EQ(p.eval("var b1 = document.body; var b2 = document.body; (b1 === b2) + ' ' + "
                   "(document.lastChild === b1) + ' ' + document.childNodes.length"),
            "true true 2");
}

// An image request the view has started and still holds keeps the document
// interactive until its data arrive.
TEST(DocumentMembers, ReadyStateWhileARequestIsHeld) {
  script_page p(doc_fixture);
  // The handle keeps the request alive to the end of the test, because the same request is given
  // first to the view and then to the document.
  tool::handle<html::request> rq = new html::request(tool::string("file:///app/pic.png"), html::REQUEST_IMAGE);
  rq->dst = p.find("#p");
  p.v->begin_pending(rq);
  EXPECT_EQ(p.eval("document.readyState"), "interactive");
  // The test reports the arrival itself with the same request instead of waiting for a load. The
  // state has to be read once before this call and once after it, since the change from
  // interactive to complete is what is checked.
  p.d->on_data_arrived(p.v, rq);
  EXPECT_EQ(p.eval("document.readyState"), "complete");
}

TEST(DocumentMembers, BindImage) {
  // The second argument selects the action. An image binds the name, a missing or undefined one
  // looks it up, and null unbinds it, answering true the first time and false once nothing is
  // bound. Any other value binds nothing and answers false. A lookup gives a different
  // Graphics.Image object from the one bound (r !== i), though with the same width, so scripts
  // cannot compare them by identity.
  const page_case cases[] = {
      {"var i = new Graphics.Image(4, 4, g => {}); document.bindImage('pic:a', i)", "true"},
      {"var i = new Graphics.Image(4, 4, g => {}); document.bindImage('pic:a', i);"
       " var r = document.bindImage('pic:a'); (r !== i) + ' ' + r.width + ' ' + (r instanceof Graphics.Image)",
       "true 4 true"},
      {"document.bindImage('pic:none') + ' ' + document.bindImage('pic:none', undefined)", "null null"},
      {"var i = new Graphics.Image(4, 4, g => {}); document.bindImage('pic:a', i);"
       " document.bindImage('pic:a', null) + ' ' + document.bindImage('pic:a', null) + ' ' + "
       "document.bindImage('pic:a')",
       "true false null"},
      {"document.bindImage('pic:a', 5) + ' ' + document.bindImage('pic:a', {})", "false false"},
  };
  run_page_cases(doc_fixture, "", cases);
}

TEST(DocumentFactories, CreateElementRows) {
  // Attributes come only from an object: the string 'id=a' sets none, while the values 5 and true
  // are stored as the texts "5" and "true". A new node already has a parent, the holder, which is
  // a fragment and so has nodeType 11; that is why two nodes made one after the other are
  // siblings.
  const page_case cases[] = {
      {"var e = document.createElement('MyWidget'); e.tagName + ' ' + e.tag", "MYWIDGET mywidget"},
      {"var e = document.createElement('div', {id: 'a', class: 'b c'}); e.id + '|' + e.className + '|' +"
       " e.classList.contains('c')",
       "a|b c|true"},
      {"var e = document.createElement('div', 'id=a'); e.getAttributeNames().length", "0"},
      {"var e = document.createElement('div', {title: 5, hidden: true}); e.getAttribute('title') + ' ' +"
       " e.getAttribute('hidden')",
       "5 true"},
      {"document.createElementNS('http://www.w3.org/2000/svg', 'rect').tag", "rect"},
      {"var t = document.createTextNode('hi'); (t.ownerDocument === document) + ' ' + t.parentNode.nodeType",
       "true 11"},
      {"var c = document.createComment('c'); c instanceof Comment && c.data", "c"},
      {"var f = document.createDocumentFragment(); f instanceof DocumentFragment && f.nodeType", "11"},
      {"document.createDocument()", "null"},
      // made nodes are siblings in the holder, and leave it when inserted
      {"var a = document.createElement('i'), b = document.createTextNode('x'); (a.nextSibling === b) + ' ' +"
       " (document.body.appendChild(a) === a) + ' ' + (b.previousSibling)",
       "true true null"},
  };
  run_page_cases(doc_fixture, "", cases);
  script_page p(doc_fixture);
  p.eval("document.createElement('AnotherWidget')");
  // The script wrote the name in mixed case and the lookup uses lower case, the form in which
  // e.tag reads in the first row. A nonzero symbol shows that createElement registered the name.
  // None of the rows above uses it, so they cannot have registered it.
  EXPECT_NE(int(html::tag::symbol_of(tool::string("anotherwidget"), false).val()), 0);
}

TEST(DocumentFactories, CreateHTMLDocument) {
  // The made document holds a head and a body directly as its children, with no html element
  // between, because the document is itself the root. It has no script global (globalThis is
  // null), yet markup set in its body is found by its own getElementById.
  const page_case cases[] = {
      {"var d = document.implementation.createHTMLDocument('t'); Array.from(d.childNodes, n => n.tagName).join()",
       "HEAD,BODY"},
      {"var d = document.createHTMLDocument(); (d.body === d.lastChild) + ' ' + d.globalThis + ' ' + d.url() +"
       " '|' + (d instanceof Document) + ' ' + (d !== document)",
       "true null |true true"},
      {"var d = document.createHTMLDocument(); d.body.innerHTML = '<p id=q>x</p>'; d.getElementById('q').textContent",
       "x"},
  };
  run_page_cases(doc_fixture, "", cases);
}

TEST(DocumentFactories, CreateRangeRows) {
  // The arguments are start node, start offset, end node and end offset. An end node without an
  // end offset is ignored, so (t, 1, p) stays collapsed in t; with all four given the end moves to
  // p, where the offset 3, beyond its single child, reads back as 0. A text node alone spans 0 to
  // 2 for abc, while an element alone gives a collapsed range at 0.
  const page_case cases[] = {
      {"var r = document.createRange(); r.startContainer + ' ' + r.endContainer + ' ' + r.startOffset", "null null 0"},
      {"var r = document.createRange(p); (r.startContainer === p) + ' ' + r.startOffset + ' ' + r.endOffset",
       "true 0 0"},
      {"var t = p.firstChild, r = document.createRange(t, 2); (r.startContainer === t) + ' ' + r.collapsed +"
       " ' ' + r.endOffset",
       "true true 2"},
      {"var t = p.firstChild, r = document.createRange(t, 1, p); (r.endContainer === t) + ' ' + r.collapsed",
       "true true"},
      {"var t = p.firstChild, r = document.createRange(t, 1, p, 3); (r.endContainer === p) + ' ' + r.startOffset +"
       " ' ' + r.endOffset",
       "true 1 0"},
      {"var r = document.createRange(p.firstChild); r.startOffset + ' ' + r.endOffset", "0 2"},
      {"try { document.createRange({}) } catch (e) { e.message }", "Node was deleted"},
  };
  run_page_cases(doc_fixture, "p=#p", cases);
}

}  // namespace

namespace {

// Nodes made and dropped by scripts leave the holder once a script has
// returned; what a script still reaches, or could tell apart, stays.
TEST(DocumentFactories, DroppedNodesLeaveTheHolder) {
  dravin_test::script_page p("<html><body></body></html>");
  // The script leaves 203 nodes: 2 from each of the 100 turns of the loop, then kept, the comment
  // and marked. Three of them have a reason to stay: kept is a global, the comment is the start of
  // the global range r, and marked carries a property set by the script, although no variable
  // reaches it once the function has returned.
  p.eval(
      "for (let i = 0; i < 100; ++i) { document.createElement('i'); document.createTextNode('t') }"
      "var kept = document.createElement('b'); var r = document.createRange(document.createComment('c'));"
      "(() => { const marked = document.createElement('u'); marked.custom = 1 })(); 0");
  // The lines below go through this pointer, so a missing holder has to end the test here.
  ASSERT_NE(p.c->held_nodes.ptr(), nullptr);
  EXPECT_GE(p.c->held_nodes->children.size(), 203);
  p.c->let_go_removed(true);
  EXPECT_EQ(p.c->held_nodes->children.size(), 3);
  // The three that stay keep the order in which they were made, b, comment, u, so taking out the
  // nodes around them must relink their siblings correctly. The parent type 11 shows that kept is
  // still in the holder, until the next line moves it to the body.
  EXPECT_EQ(p.eval("[kept.parentNode.nodeType, r.startContainer.nodeName, kept.nextSibling.nodeName,"
                   " kept.nextSibling.nextSibling.tagName].join()"),
            "11,#comment,#comment,U");
  EXPECT_EQ(p.eval("document.body.appendChild(kept) === kept && kept.parentNode === document.body"), "true");
}

}  // namespace
