// Markup and text of element objects: the inner and outer markup round
// trip on fixture files, the adjacent insertions, text content, template
// content and new SVG rectangles.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

const char* const page_markup =
    R"(<html><body><div id="a"><p id="p1">one</p></div><template id="t"><b>tb</b></template>)"
    R"(<svg id="g"></svg><div id="e"></div></body></html>)";

std::string fixture(const char* name) {
  const char* root = std::getenv("DRAVIN_SOURCE_DIR");
  return dravin_test::read_text_file(std::string(root ? root : ".") + "/tests/xdomjs/fixtures/" + name);
}

// A script string literal of the text.
std::string quoted(const std::string& s) {
  std::string r = "'";
  for (char ch : s) {
    if (ch == '\'' || ch == '\\') r += '\\';
    if (ch == '\n')
      r += "\\n";
    else
      r += ch;
  }
  return r + "'";
}

TEST(ElementMarkup, FixturesRoundTrip) {
  // the writer's markup of a fixture reads back to itself, inner and outer
  for (const char* name : {"markup_list.htm", "markup_table.htm"}) {
    const std::string text = fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    script_page p(page_markup);
    p.bind("a=#a");
    EXPECT_EQ(p.eval("a.innerHTML = " + quoted(text) + "; a.innerHTML"), text) << name;
    EXPECT_EQ(p.eval("a.outerHTML"), "<div id=\"a\">" + text + "</div>") << name;
    EXPECT_EQ(p.eval("a.outerHTML = a.outerHTML; 1"), "1");
    EXPECT_EQ(p.outer("#a"), "<div id=\"a\">" + text + "</div>") << name;
  }
}

TEST(ElementMarkup, AdjacentPositions) {
  const page_case cases[] = {
      {"a.insertAdjacentHTML('beforebegin', '<b>x</b>') && body.innerHTML.indexOf('<b>x</b><div id=\"a\">') >= 0",
       "true"},
      {"a.insertAdjacentHTML('afterbegin', '<b>x</b>'); a.innerHTML", "<b>x</b><p id=\"p1\">one</p>"},
      {"a.insertAdjacentHTML('beforeend', '<b>x</b>'); a.innerHTML", "<p id=\"p1\">one</p><b>x</b>"},
      {"a.insertAdjacentHTML('afterend', '<b>x</b>'); body.innerHTML.indexOf('</div><b>x</b>') >= 0", "true"},
      // an unknown position, or one written in another case, is "beforeend"
      {"a.insertAdjacentHTML('AfterBegin', '<b>x</b>'); a.innerHTML", "<p id=\"p1\">one</p><b>x</b>"},
      {"a.insertAdjacentHTML('', 'y'); a.innerHTML", "<p id=\"p1\">one</p>y"},
      // empty markup changes nothing
      {"a.insertAdjacentHTML('beforebegin', '') + ' ' + a.outerHTML", "false <div id=\"a\"><p id=\"p1\">one</p></div>"},
  };
  run_page_cases(page_markup, "a=#a body=body", cases);
}

TEST(ElementMarkup, TextAndKinds) {
  const page_case cases[] = {
      {"a.innerHTML = ''; a.childElementCount + ' ' + a.innerHTML", "0 "},
      // innerText set makes one text node, markup as plain characters
      {"a.innerText = '<i>x</i>'; a.innerHTML + ' ' + a.childElementCount", "&lt;i&gt;x&lt;/i&gt; 0"},
      {"a.innerText + '|' + e.innerText", "one|"},
      {"a.innerHTML = '<p>x</p><p>y</p>'; a.innerText", "xy"},
      // outerHTML set replaces the element; the object keeps the old one
      {"var p = a.firstElementChild; p.outerHTML = '<i id=\"n\">n</i>'; a.innerHTML + ' ' + p.id",
       "<i id=\"n\">n</i> p1"},
      // fragments keep their markup to themselves
      {"t.content.innerHTML + ' ' + t.content.outerHTML + ' ' + t.content.innerText", "undefined undefined undefined"},
      {"t.content.firstElementChild.tag", "b"},
      // a template's children are edited in its content
      {"t.appendChild(a); t.content.childElementCount", "2"},
      {"t.appendChild(a); [t.content === t.content, t.content.lastElementChild.id, a.elementIndex].join()", "true,a,1"},
      // new rectangles are detached and distinct
      {"var r1 = g.createSVGRect(), r2 = g.createSVGRect(); (r1 !== r2) + ' ' + r1.tag + ' ' + r1.elementIndex",
       "true rect 0"},
      {"g instanceof SVGElement && !(a instanceof SVGElement)", "true"},
  };
  run_page_cases(page_markup, "a=#a e=#e t=#t g=#g", cases);
}

// Markup set over children that scripts have looked up: a child whose
// subtree holds only objects nothing could tell from new ones goes, its
// subtree with it; a child whose object (or an object below it) a script
// could still tell apart, or that something else reaches, stays with its
// object.
TEST(ElementMarkup, ReplacedChildrenLetGoOfPlainObjects) {
  const char* const markup = R"(<html><body><div id="a"><p id="p1">one<i id="i1">x</i></p></div></body></html>)";
  const struct {
    const char* why;
    const char* touch;
    bool freed;
  } rows[] = {
      {"an object looked up and dropped", "document.querySelector('#p1'); 1", true},
      {"looked up twice, one object", "document.querySelector('#p1') === document.querySelector('#p1')", true},
      {"an own property", "document.querySelector('#p1').mark = 1; 1", false},
      {"another prototype", "Object.setPrototypeOf(document.querySelector('#p1'), {}); 1", false},
      {"no longer extensible", "Object.preventExtensions(document.querySelector('#p1')); 1", false},
      {"a weak map key", "globalThis.wm = new WeakMap(); wm.set(document.querySelector('#p1'), 1); 1", false},
      {"held by a script variable", "globalThis.kept = document.querySelector('#p1'); 1", false},
      {"an event listener", "document.querySelector('#p1').addEventListener('click', function () {}); 1", false},
      {"a node below has an object too", "document.querySelector('#p1'); document.querySelector('#i1'); 1", true},
      {"a node below has an own property", "document.querySelector('#p1'); document.querySelector('#i1').mark = 1; 1",
       false},
  };
  for (const auto& r : rows) {
    script_page p(markup);
    EXPECT_NE(p.eval(r.touch), "false") << r.why;
    const tool::weak_handle<html::element> old(p.find("#p1"));
    ASSERT_TRUE(old.ptr()) << r.why;
    EXPECT_EQ(p.eval("document.querySelector('#a').innerHTML = '<b>new</b>'; document.querySelector('#a').innerHTML"),
              "<b>new</b>")
        << r.why;
    EXPECT_EQ(old.ptr() == nullptr, r.freed) << r.why;
  }
  // What a script holds stays as it was.
  script_page p(markup);
  EXPECT_EQ(p.eval("globalThis.kept = document.querySelector('#p1'); kept.mark = 7; "
                   "document.querySelector('#a').innerHTML = ''; kept.mark + kept.id + kept.innerHTML"),
            "7p1one<i id=\"i1\">x</i>");
  EXPECT_EQ(p.eval("var wm = new WeakMap(); var q = document.querySelector('#a');"
                   "q.innerHTML = '<p id=\"p2\"></p>'; wm.set(document.querySelector('#p2'), 5);"
                   "q.innerHTML = ''; 1"),
            "1");
}

}  // namespace
