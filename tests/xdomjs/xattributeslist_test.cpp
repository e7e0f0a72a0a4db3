// The attribute list of element objects: records by position, attributes
// by name, on fixture elements of the headless view.
#include <gtest/gtest.h>

#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;

const char* const page_markup = R"(<html><body>
<div id="a" title="t"></div><div id="s" style="height: 7px"></div><p id="len" length="9"></p>
</body></html>)";

const char* const bindings = "a=#a s=#s len=#len";

TEST(AttributeList, ByPosition) {
  const page_case cases[] = {
      {"const l = a.attributes; l.length + ' ' + JSON.stringify(l.item(0)) + ' ' + l.item(2) + ' ' + l.item(-1)",
       "2 {\"name\":\"id\",\"value\":\"a\"} null null"},
      {"a.attributes.item().name + ' ' + a.attributes[1].value + ' ' + a.attributes[2]", "id t undefined"},
      {"[...a.attributes].map(r => r.name + '=' + r.value).join()", "id=a,title=t"},
      // records are copies; the list itself is new at every read
      {"const r = a.attributes.item(1); a.setAttribute('title', 'u'); r.value + ' ' + a.attributes.item(1).value",
       "t u"},
      {"(a.attributes !== a.attributes) + ' ' + Object.keys(a.attributes).length", "true 0"},
      {"try { a.attributes.item(Symbol()) } catch (e) { e.message }", "int expected"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(AttributeList, ByName) {
  const page_case cases[] = {
      {"a.attributes.title + '|' + a.attributes.nothing", "t|undefined"},
      // names are asked for as names, even the index key 0
      {"('title' in a.attributes) + ' ' + (0 in a.attributes) + ' ' + a.attributes[0].name", "true false id"},
      {"const l = a.attributes; l.title = 'x'; const v = a.getAttribute('title'); l.title = undefined; "
       "v + ' ' + a.hasAttribute('title')",
       "x false"},
      {"(delete a.attributes.title) + ' ' + (delete a.attributes.none) + ' ' + a.hasAttribute('title')",
       "true true false"},
      // an attribute shadows the member of its name
      {"len.attributes.length + ' ' + typeof a.attributes.length", "9 number"},
      {"JSON.stringify(a.attributes.getNamedItem('title')) + ' ' + a.attributes.getNamedItem('nothing')",
       "{\"name\":\"title\",\"value\":\"t\"} null"},
      // a long ASCII key is used whole, a long non-ASCII one is cut
      {"const k = 'k'.repeat(300); a.attributes[k] = 'v'; a.hasAttribute(k)", "true"},
      {"a.attributes['\\u4e00'.repeat(200)] = 'v'; a.getAttributeNames().find(n => n.charCodeAt(0) === 0x4e00).length",
       "85"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(AttributeList, StyleIsTheRunTimeStyle) {
  const page_case cases[] = {
      // no run-time style: null
      {"a.attributes.getNamedItem('style') + ' ' + a.attributes.style", "null undefined"},
      // styling the element moved its attribute into the run-time style
      {"JSON.stringify(s.attributes.getNamedItem('style')) + ' ' + s.hasAttribute('style')",
       "{\"name\":\"style\",\"value\":\"height: 7px;\"} false"},
      {"a.style.setProperty('width', '10px'); JSON.stringify(a.attributes.getNamedItem('style'))",
       "{\"name\":\"style\",\"value\":\"width: 10px;\"}"},
      // setting the attribute drops the run-time style
      {"a.style.width = '10px'; a.attributes.style = 'height: 5px'; a.attributes.getNamedItem('style')", "null"},
  };
  run_page_cases(page_markup, bindings, cases);
}

TEST(AttributeList, Refusals) {
  const page_case cases[] = {
      {"try { new Element.AttributeList() } catch (e) { e }", "null"},
      {"try { Element.AttributeList.prototype.item.call({}, 0) } catch (e) { e.message }", "Element was deleted"},
  };
  run_page_cases(page_markup, bindings, cases);
}

}  // namespace
