// Element lists: an element's element children as a live list, on fixture
// elements of the headless view.
#include <gtest/gtest.h>

#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;

const char* const page_markup = R"(<html><body>
<div id="e">a<b id="B"></b><!--c--><i id="C"></i></div>
<div id="n"><p id="P" name="x"></p><p id="x"></p></div>
<div id="spare"><s id="D"></s><s id="D2"></s></div>
</body></html>)";

TEST(ElementList, ReadsElementChildrenOnly) {
  const page_case cases[] = {
      {"const l = e.children; l.length + ' ' + l[0].id + ' ' + l.item(0).id + ' ' + l[1].id + ' ' + l[2]",
       "2 B B C undefined"},
      {"const l = e.children; l.item(2) + ' ' + l.item(-1) + ' ' + l.item().id", "null null B"},
      {"Object.keys(e.children).length", "0"},
      {"const a = e.children, b = e.children; e.appendChild(D); (a !== b) + ' ' + a.length + ' ' + b.length",
       "true 3 3"},
      {"const ids = []; for (const c of e.children) { ids.push(c.id); if (c.id === 'B') e.appendChild(D); } "
       "ids.join()",
       "B,C,D"},
  };
  run_page_cases(page_markup, "e=#e D=#D", cases);
}

TEST(ElementList, NamedItem) {
  const page_case cases[] = {
      // the first child in child order wins, whichever attribute matched
      {"n.children.namedItem('x').id", "P"},
      {"n.children.namedItem('X')", "null"},
      // absent attributes count as empty
      {"n.children.namedItem().id", "P"},
  };
  run_page_cases(page_markup, "n=#n", cases);
}

TEST(ElementList, AddAndRemove) {
  const page_case cases[] = {
      {"const l = e.children; l.remove(0) + ' ' + l.remove(1) + ' ' + l.length + ' ' + l[0].id", "true false 1 C"},
      {"e.children.remove(-1) + ' ' + e.children.length", "false 2"},
      {"e.children.add(D) + ' ' + e.children[2].id", "true D"},
      {"e.children.add(D2, 1); [...e.children].map(c => c.id).join()", "B,D2,C"},
      // an index past the children appends
      {"e.children.add(D2, 7); [...e.children].map(c => c.id).join()", "B,C,D2"},
      // add is append: a text is markup parsed at the end, the index unused
      {"e.children.add('<u id=U></u>', 0); [...e.children].map(c => c.id).join()", "B,C,U"},
      // an array inserts its nodes in order before the indexed child and skips the rest
      {"e.children.add([D, 'x', 3, D2], 1); [...e.children].map(c => c.id).join()", "B,D,D2,C"},
      // the index counts element children: D goes after the leading text, before B
      {"e.children.add(D, 0); e.childNodes.length + ' ' + e.childNodes[1].id", "5 D"},
      {"try { e.children.add(e) } catch (x) { x.message }", "node is the element or one of its ancestors"},
  };
  run_page_cases(page_markup, "e=#e D=#D D2=#D2", cases);
}

TEST(ElementList, ClassAndReceivers) {
  const page_case cases[] = {
      {"try { new ElementList() } catch (x) { x }", "null"},
      {"typeof ElementList", "function"},
      {"ElementList.prototype.item.call(e, 0).id", "B"},
      {"try { ElementList.prototype.item.call({}, 0) } catch (x) { x.message }", "ElementList was deleted"},
      {"Object.prototype.toString.call(e.children)", "[object ElementList]"},
  };
  run_page_cases(page_markup, "e=#e", cases);
}

}  // namespace
