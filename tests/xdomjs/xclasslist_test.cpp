// The class list of element objects: reads from the class attribute,
// changes written back to it, on fixture elements of the headless view.
#include <gtest/gtest.h>

#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;

const char* const page_markup = R"(<html><body>
<div id="ab" class="a b"></div><div id="sp" class="  a b  "></div><div id="one" class="a"></div>
<div id="aab" class="a a b"></div><div id="b" class="b"></div><div id="lb" class=" b"></div>
<div id="abc" class="a b c"></div><div id="none"></div>
</body></html>)";

const char* const bindings = "ab=#ab sp=#sp one=#one aab=#aab b=#b lb=#lb abc=#abc none=#none";

TEST(ClassList, AddAndRemove) {
  const page_case cases[] = {
      // a name already there adds nothing and leaves the attribute alone
      {"ab.classList.add('b') + ' ' + ab.className", "false a b"},
      {"ab.classList.add('c', 'd') + ' ' + ab.className", "true a b c d"},
      // the text is trimmed before names are appended
      {"sp.classList.add('c'); '[' + sp.className + ']'", "[a b c]"},
      // the test is against the names at the call's start: twice means twice
      {"one.classList.add('x', 'x'); one.className + ' ' + one.classList.length", "a x x 3"},
      {"none.classList.add('n') + ' ' + none.className", "true n"},
      // every occurrence goes
      {"aab.classList.remove('a') + ' ' + aab.className", "true b"},
      {"aab.classList.remove('z') + ' ' + aab.classList.remove() + ' ' + aab.className", "false false a a b"},
      // the attribute stays, empty
      {"one.classList.remove('a'); one.hasAttribute('class') + '[' + one.classList.value + ']'", "true[]"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(ClassList, ToggleAndReplace) {
  const page_case cases[] = {
      {"ab.classList.toggle('a') + ' ' + ab.className", "false b"},
      {"b.classList.toggle('a') + ' ' + b.className", "true b a"},
      // the last name gone takes the attribute with it
      {"one.classList.toggle('a') + ' ' + one.hasAttribute('class')", "false false"},
      {"one.classList.toggle('a', true) + ' ' + one.className", "true a"},
      {"b.classList.toggle('a', false) + ' ' + b.className", "false b"},
      // a forced add appends to the untrimmed text
      {"lb.classList.toggle('c'); '[' + lb.className + ']'", "[ b c]"},
      // the new name goes to the end, not to the old one's place
      {"abc.classList.replace('a', 'z') + ' ' + abc.className", "true b c z"},
      {"abc.classList.replace('q', 'z') + ' ' + abc.className", "false a b c"},
      {"ab.classList.replace('a', 'b'); ab.className", "b b"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(ClassList, ReadingNamesAndValue) {
  const page_case cases[] = {
      {"ab.classList.item(5) + '|' + ab.classList.item(-1) + '|' + ab.classList.item()", "||a"},
      {"one.classList.contains('A') + ' ' + one.classList.contains('a')", "false true"},
      {"ab.classList.value = ''; ab.hasAttribute('class')", "false"},
      // stored as given: two spaces make an empty name in the middle
      {"ab.classList.value = 'x  y'; ab.className + '|' + ab.classList.length + '|' + ab.classList.item(1) + '|'",
       "x  y|3||"},
      {"none.classList.value + '|' + none.classList.length", "|0"},
      // one list object per element, live to attribute changes from anywhere
      {"const l = ab.classList; ab.setAttribute('class', 'q'); (l === ab.classList) + ' ' + l.item(0)", "true q"},
      {"try { ab.classList.item({valueOf() { throw 1 }}) } catch (e) { e.message }", "int expected"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(ClassList, Iteration) {
  const page_case cases[] = {
      {"[...ab.classList.keys()].join() + ' ' + JSON.stringify([...ab.classList.entries()])",
       "0,1 [[0,\"a\"],[1,\"b\"]]"},
      {"[...ab.classList.values()].join() + ' ' + [...ab.classList].join()", "a,b a,b"},
      // the end is {done: true} with no value; a running iterator sees later names
      {"const it = ab.classList.values(); it.next(); ab.classList.add('c'); it.next().value + ' ' + it.next().value + "
       "' ' + JSON.stringify(it.next())",
       "b c {\"done\":true}"},
      {"Object.prototype.toString.call(ab.classList.keys()) + ' ' + Object.prototype.toString.call(ab.classList)",
       "[object Iterator] [object Element.ClassList]"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(ClassList, ObjectsWithoutElement) {
  const page_case cases[] = {
      {"try { new Element.ClassList().add('x') } catch (e) { e.message }", "Element was deleted"},
      {"try { new Element.ClassList().length } catch (e) { e.message }", "Element was deleted"},
      {"try { Element.ClassList.prototype.contains.call(ab, 'a') } catch (e) { e.message }", "Element was deleted"},
      {"Object.getOwnPropertyDescriptor(Element, 'ClassList').writable", "false"},
  };
  run_page_cases(page_markup, bindings, cases);
}

}  // namespace
