// Element objects and classes, the member wrappers and conversions, and the
// identity and attribute members, each run in a document of the headless
// view.
#include "engine/xdomjs/element/xelement.h"

#include <gtest/gtest.h>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/script_page.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

const char* const page_markup = R"(<html lang="de-AT"><body>
<div id="main" class="a b" name="n1"><p id="p1" class="x" lang="EN-us">one</p><p id="p2">two</p></div>
<div id="off" disabled><input id="in" value="v0"></div>
<template id="t"><b>tb</b></template>
<svg id="g"></svg>
</body></html>)";

TEST(ElementObjects, OneObjectPerElementAndItsClass) {
  const page_case cases[] = {
      // repeated lookups give one object, and its own properties stay
      {"var m = main; m.firstElementChild === m.firstElementChild", "true"},
      {"var m = main; m.firstElementChild.mark = 7; m.firstElementChild.mark", "7"},
      // the kind decides the class
      {"main.nextElementSibling.nextElementSibling instanceof HTMLTemplateElement", "true"},
      {"Object.prototype.toString.call(main.nextElementSibling.nextElementSibling.content)",
       "[object DocumentFragment]"},
      {"Object.getPrototypeOf(Element.prototype) === Node.prototype", "true"},
      {"Object.getPrototypeOf(SVGElement.prototype) === Element.prototype", "true"},
      // the prototype itself stands for the prototype element
      {"Element.prototype[Symbol.toStringTag]", "Element(prototype of)"},
      {"main[Symbol.toStringTag]", "Element(div#main.a.b)"},
      // an object made from script has no element
      {"try { new Element().id } catch (e) { e.message }", "Element was deleted"},
      {"try { Element() } catch (e) { e.message }", "must be called with new"},
      {"try { main.appendChild(new Text()) } catch (e) { e.message }", "Node was deleted"},
      {"try { main.swapWith(new Element()) } catch (e) { e.message }", "Element was deleted"},
      {"try { main.swapWith({}) } catch (e) { e.message }", "Element expected"},
      // a null or undefined receiver never reaches native code
      {"try { Object.getOwnPropertyDescriptor(Element.prototype, 'id').get.call(null) } catch (e) { e.message }",
       "Element was deleted"},
      {"try { Element.prototype.appendChild.call(undefined, null) } catch (e) { e.message }", "Element was deleted"},
      {"try { Element.prototype.clear.call({}) } catch (e) { e.message }", "Element expected"},
  };
  run_page_cases(page_markup, "main=#main", cases);
}

TEST(ElementObjects, SyntheticAndReleasedElements) {
  script_page p(page_markup);
  html::element* p1 = p.find("#p1");
  html::element* p2 = p.find("#p2");
  // a synthetic element keeps no object: every conversion makes a new one
  p1->flags.bits |= html::EF_IS_SYNTHETIC;
  dvjs::hvalue a(dvjs::element_object(p.ctx(), p1)), b(dvjs::element_object(p.ctx(), p1));
  EXPECT_NE(JS_VALUE_GET_PTR(a.value()), JS_VALUE_GET_PTR(b.value()));
  // a released element gets no new object
  p2->release_context(nullptr);
  EXPECT_TRUE(JS_IsNull(dvjs::hvalue(dvjs::element_object(p.ctx(), p2)).value()));
  // an object that lost its element refuses every member
  p.set_global("lost", JS_DupValue(p.ctx(), a.value()));
  p1->release();
  JS_SetOpaque(a.value(), nullptr);
  EXPECT_EQ(p.eval("try { lost.tag } catch (e) { e.message }"), "Element was deleted");
}

TEST(ElementWrappers, ArgumentsAndResultsConvert) {
  const page_case cases[] = {
      // missing arguments take their defaults: an empty name, index 0
      {"main.getAttribute()", "null"},
      {"main.childElement().id", "p1"},
      // a symbol, null and undefined as strings
      {"main.setAttribute('data-s', Symbol('x')); main.getAttribute('data-s')", "[object]"},
      {"main.setAttribute('data-n', null); main.getAttribute('data-n')", "null"},
      {"main.setAttribute('data-u', undefined); main.getAttribute('data-u')", "undefined"},
      // values cross whole both ways, short or long, ASCII or not; names
      // fold ASCII case however often they were asked before
      {"main.setAttribute('data-w', 'caf\\u00e9 \\u20ac \\ud83d\\ude00'); "
       "escape(main.getAttribute('data-w'))",
       "caf%E9%20%u20AC%20%uD83D%uDE00"},
      {"var v = 'x'.repeat(255) + 'y'; main.setAttribute('data-l', v); main.getAttribute('data-l') === v", "true"},
      {"var v = 'x'.repeat(256) + 'y'; main.setAttribute('data-l', v); main.getAttribute('data-l') === v", "true"},
      {"var v = 'x'.repeat(255) + '\\u00e9'; main.setAttribute('data-l', v); main.getAttribute('data-l') === v",
       "true"},
      {"for (var i = 0; i < 3; i++) main.setAttribute('data-q', i); main.getAttribute('Data-Q') + "
       "main.hasAttribute('DATA-q') + main.getAttribute('data-' + 'q')",
       "2true2"},
      // of two bad arguments the later one is reported; the receiver last
      {"try { main.insertBefore({}, 5) } catch (e) { e.message }", "Node was deleted"},
      {"try { Element.prototype.wrapNodes.call(7, null, null, 3) } catch (e) { e.message }", "Element expected"},
      // a setter checks its receiver before its value
      {"try { Object.getOwnPropertyDescriptor(Element.prototype, 'id').set.call({}, "
       "{ toString() { throw new Error('value read') } }) } catch (e) { e.message }",
       "Element expected"},
      // points: two numbers, one number, an array of two, a bad array
      {"var q = main.testMethod(3, 4); q.x + ',' + q.y", "3,4"},
      {"var q = main.testMethod(5); q.x + ',' + q.y", "5,5"},
      {"var q = main.testMethod(['1', '2']); q.x + ',' + q.y", "1,2"},
      {"try { main.testMethod([1, 2, 3]) } catch (e) { e.message }", "Cannot coerce the value to point"},
      {"try { main.testMethod('a') } catch (e) { e.message }", "Cannot coerce the value to point"},
      // a rest parameter takes every argument
      {"main.replaceChildren(document_p2, document_p1); main.firstElementChild.id", "p2"},
      // accessors are enumerable, in table order; methods are not
      {"var k = []; for (var n in main) k.push(n); k.slice(0, 4).join()",
       "className,offsetHeight,offsetLeft,offsetTop"},
      {"Object.keys(Element.prototype).indexOf('appendChild')", "-1"},
  };
  for (const page_case& pc : cases) {
    script_page p(page_markup);
    p.bind("main=#main document_p1=#p1 document_p2=#p2");
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

TEST(ElementIdentity, TagsIdsAttributesAndStates) {
  const page_case cases[] = {
      {"main.tag + ' ' + main.tagName", "div DIV"},
      {"main.id + '|' + main.className + '|' + main.name", "main|a b|n1"},
      {"main.id = 'm2'; main.getAttribute('id')", "m2"},
      // attribute names fold case; absent ones read null
      {"main.getAttribute('ID') + ' ' + main.getAttribute('nope')", "main null"},
      {"main.hasAttribute('CLASS') + ' ' + main.hasAttributes() + ' ' + p2.hasAttributes()", "true true true"},
      {"main.getAttributeNames().join()", "id,class,name"},
      // writing the same value again changes nothing
      {"main.setAttribute('title', 't') + ' ' + main.setAttribute('title', 't')", "true false"},
      {"main.removeAttribute('title') + ' ' + main.removeAttribute('title')", "false false"},
      {"main.setAttribute('title', 't'); main.removeAttribute('title') + ' ' + main.hasAttribute('title')",
       "true false"},
      // the language: the own attribute's primary tag, else the inherited one
      {"p1.lang + ' ' + p2.lang", "en de"},
      // a language given sets the attribute, which the children's language follows
      {"main.lang = 'fr-CA'; main.getAttribute('lang') + ' ' + main.lang + ' ' + p2.lang", "fr-CA fr fr"},
      // disabled and read-only are effective states, checked the stored one
      {"inp.checked = true; inp.checked + ' ' + p2.disabled", "true false"},
      {"p2.readonly = true; p2.readonly", "true"},
      // src resolves against the document; a fragment reference stays
      {"p2.src = 'img/a.png'; p2.src", "file:///app/img/a.png"},
      {"p2.src = '#top'; p2.src", "#top"},
      // an input's value is its attribute; another element's its text
      {"inp.value + ' ' + p1.value", "v0 one"},
      {"inp.value = 'w'; inp.getAttribute('value')", "w"},
      // companions: the class list once per element, the others anew
      {"main.classList === main.classList", "true"},
      {"main.attributes === main.attributes", "false"},
      {"main.style === main.style", "false"},
      {"main.state !== null && main.elementState !== main.state", "true"},
      {"main.classList; Object.getOwnPropertyDescriptor(main, 'classList').writable", "false"},
      {"main.classList.k = 1; delete main.classList; main.classList.k", "undefined"},
  };
  run_page_cases(page_markup, "main=#main p1=#p1 p2=#p2 inp=#in off=#off", cases);
}

TEST(ElementIdentity, DisabledIsInherited) {
  // a child of a disabled element reads disabled, and clearing its own bit
  // does not change that
  script_page p(page_markup);
  p.bind("off=#off inp=#in");
  EXPECT_EQ(p.eval("off.disabled = true; off.disabled"), "true");
  p.v->run_tasks();
  EXPECT_EQ(p.eval("inp.disabled = false; inp.disabled + ' ' + inp.checked"), "true false");
}

TEST(ElementIdentity, AttributeChangesRestyleThroughTheView) {
  // a class change restyles the element at once, and its change reaction
  // asks the view for what the new style needs; a value equal to the
  // present one asks nothing of the view
  script_page p("<html><head><style>.on { color: red }</style></head><body><div id=d class=off></div></body></html>");
  html::element* d = p.find("#d");
  p.bind("d=#d");
  ASSERT_NE(d->ensure_style(), nullptr);
  p.v->updates.clear();
  EXPECT_EQ(p.eval("d.className = 'off'; 1"), "1");
  EXPECT_TRUE(p.v->updates.empty());
  EXPECT_EQ(p.eval("d.className = 'on'; d.className"), "on");
  ASSERT_NE(d->c_style.ptr(), html::null_style()) << "restyled at the change";
  EXPECT_EQ(d->c_style->color.to_argb(), gool::argb(255, 0, 0, 255));
}

}  // namespace
