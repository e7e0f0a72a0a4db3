// Tree navigation and selector queries of element objects on a fixture
// document of the headless view.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/xdomjs/xconv.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

const char* const page_markup = R"(<html><body>
<div id="main" class="box"><p id="p1" class="x">one</p> <p id="p2" class="x y" name="n">two</p><span id="s1" name="n">s</span></div>
<ul id="list"><li id="l1" class="x y"><b id="b1">b</b></li></ul>
<template id="t"><i id="ti">t</i></template>
</body></html>)";

TEST(ElementNavigation, ChildrenAndSiblings) {
  const page_case cases[] = {
      {"main.firstElementChild.id + main.lastElementChild.id", "p1s1"},
      {"p1.nextElementSibling.id + ' ' + p1.previousElementSibling", "p2 null"},
      {"main.childElementCount + ' ' + p2.elementIndex", "3 1"},
      // indexes outside the children give null; no argument the first child
      {"main.childElement(-1) + ' ' + main.childElement(3) + ' ' + main.childElement().id", "null null p1"},
      {"main.childElement(2).id", "s1"},
      // a template's children are its content's
      {"tpl.firstElementChild.id + ' ' + tpl.childElementCount", "ti 1"},
      // the live lists are new objects on every read
      {"main.children !== main.children && main.childNodes !== null", "true"},
      {"main.options", "null"},
      // the owner: the parent unless a script set one
      {"p1.ownerElement.id", "main"},
      {"b1.ownerElement = main; b1.ownerElement.id", "main"},
      {"try { main.ownerElement = p1 } catch (e) { e.message }", "is already owned"},
      {"try { p1.ownerElement = main } catch (e) { e.message }", "is already owned"},
      {"try { main.ownerElement = null } catch (e) { e.message }", "failure to set owner"},
      {"tpl.content.getElementById('ti').id + ' ' + tpl.content.getElementById('none')", "ti null"},
  };
  run_page_cases(page_markup, "main=#main p1=#p1 p2=#p2 b1=#b1 tpl=#t", cases);
}

TEST(ElementNavigation, SelectorQueries) {
  const page_case cases[] = {
      {"main.querySelector('.x').id + ' ' + main.$('.y').id", "p1 p2"},
      // the element itself is never a candidate of its own search
      {"main.querySelector('div') + ' ' + main.querySelector('')", "null null"},
      {"main.querySelectorAll('p').map(e => e.id).join()", "p1,p2"},
      {"body.$$('.x').map(e => e.id).join()", "p1,p2,l1"},
      // "<" moves only the scope: still the element's descendants
      {"p1.$$('<p').length + ' ' + main.$$('<.box p').map(e => e.id).join()", "0 p1,p2"},
      {"b1.closest('ul').id + ' ' + b1.$p('li').id + ' ' + b1.closest('table')", "list l1 null"},
      {"p1.matches('.x') + ' ' + p1.$is('.y') + ' ' + main.matches('div')", "true false true"},
      // the element first, then up through layout parents
      {"b1.$o('b').id + ' ' + b1.$o('#main')", "b1 null"},
      {"main.getElementsByClassName('x y').map(e => e.id).join()", "p2"},
      {"body.getElementsByClassName(' x').length", "0"},
      {"main.getElementsByName('n').map(e => e.id).join()", "p2,s1"},
      {"main.getElementsByTagName('span')[0].id + ' ' + main.getElementsByTagName('*').length", "s1 3"},
  };
  run_page_cases(page_markup, "body=body main=#main p1=#p1 b1=#b1", cases);
}

// A query whose elements all keep their objects puts those in the array as
// they are; one that meets an element without its object makes the objects
// as any conversion does. Each case (on a fresh page) queries twice and
// compares the two arrays: the second query always finds every object kept.
TEST(ElementNavigation, QueriesAnswerAlikeWithAndWithoutKeptObjects) {
  const char* const twice =
      "(s => { const a = root.querySelectorAll(s), b = root.querySelectorAll(s); "
      "return (a.length === b.length && a.every((e, i) => e === b[i])) + ' ' + "
      "Array.isArray(b) + ' ' + b.map(e => e.id || e.tagName).join(); })";
  const std::string calls[] = {
      std::string(twice) + "('span')",                              // s1 has no object before the first query
      std::string(twice) + "('p, b')",                              // p1 has one (bound by name), p2 and b1 not
      std::string(twice) + "('#p1')",                               // the one element keeps its object from the start
      std::string(twice) + "('#none')",                             // nothing found either time
      "p1 === root.querySelectorAll('.x')[0]",                      // the object a script holds already
      "root.querySelectorAll('p') !== root.querySelectorAll('p')",  // a new array each time
  };
  const page_case cases[] = {
      {calls[0].c_str(), "true true s1"}, {calls[1].c_str(), "true true p1,p2,b1"},
      {calls[2].c_str(), "true true p1"}, {calls[3].c_str(), "true true "},
      {calls[4].c_str(), "true"},         {calls[5].c_str(), "true"},
  };
  run_page_cases(page_markup, "root=body p1=#p1", cases);
}

TEST(ElementNavigation, BadSelectorsWriteOneLine) {
  // an invalid selector finds nothing and writes exactly one line
  struct {
    const char* src;
    const char* result;
    const char* line;
  } cases[] = {
      {"main.querySelectorAll('p[').length", "0", "0/1:bad selector p[\n|"},
      {"main.querySelector('::(') + ''", "null", "0/1:bad selector ::(\n|"},
      {"main.querySelectorAll('').length", "0", "0/1:bad selector \n|"},
      {"main.getElementsByTagName('p[').length", "0", "0/1:bad selector p[\n|"},
      {"main.$o('p[') + ''", "null", ""},
  };
  for (const auto& c : cases) {
    script_page p(page_markup);
    p.bind("main=#main");
    EXPECT_EQ(p.eval(c.src), c.result) << c.src;
    EXPECT_EQ(p.lines(), c.line) << c.src;
  }
}

TEST(ElementNavigation, OutsideAnyDocument) {
  // a detached element: closest and matches see no document, $o still tests
  // the element itself; a document root never matches
  script_page p(page_markup);
  p.bind("main=#main body=body");
  EXPECT_EQ(p.eval("body.removeChild(main); [main.closest('div'), main.matches('div'), main.$o('div').id].join()"),
            ",false,main");
  // the root of the tree is the document, which never matches
  EXPECT_EQ(p.eval("body.closest('html') + ' ' + body.matches('body')"), "null true");
}

// A behavior that keeps a selection, as selectable areas and editors do.
class selecting_behavior : public html::ctl, public html::selection_ctx {
 public:
  html::selection_ctx* get_selection_ctx(html::element*) override { return this; }
};

TEST(ElementNavigation, SelectionAndWindow) {
  script_page p(page_markup);
  p.bind("main=#main p1=#p1 body=body");
  // no behavior keeps a selection, and the headless view is no script
  // window
  EXPECT_EQ(p.eval("[main.selection, p1.selection, main.window, body.window].join()"), ",,,");
  tool::handle<selecting_behavior> keeper = new selecting_behavior();
  p.find("#main")->behaviors = keeper.ptr();
  // the keeper's selection for itself and its descendants, none above it;
  // a new object at every read
  EXPECT_EQ(p.eval("[main.selection !== null, p1.selection !== null, p1.selection !== p1.selection,"
                   "body.selection].join()"),
            "true,true,true,");
  EXPECT_EQ(p.eval("globalThis.kept = p1.selection; typeof kept"), "object");
  dvjs::hvalue kept(JS_GetPropertyStr(p.ctx(), dvjs::hvalue(JS_GetGlobalObject(p.ctx())).value(), "kept"));
  EXPECT_EQ(JS_GetOpaque(kept.value(), dvjs::class_ids::selection),
            static_cast<tool::resource*>(static_cast<html::selection_ctx*>(keeper.ptr())));
  // the object holds the selection after the behavior left its element
  p.find("#main")->behaviors = nullptr;
  html::selection_ctx* raw = keeper.ptr();
  keeper = nullptr;
  EXPECT_EQ(JS_GetOpaque(kept.value(), dvjs::class_ids::selection), static_cast<tool::resource*>(raw));
  EXPECT_EQ(p.eval("main.selection"), "null");
}

}  // namespace
