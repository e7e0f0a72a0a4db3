// Element content from script values: `content`, `append`, `prepend` and
// `Element.create` with markup, nodes, virtual nodes and arrays.
#include <gtest/gtest.h>

#include "tests/support/script_page.h"

namespace {

TEST(ElementContent, FromScriptValues) {
  const dravin_test::page_case cases[] = {
      {"r.content('<b>m</b>'); r.innerHTML", "<b>m</b>"},  // markup, not text
      {"r.content(42); r.innerHTML", "42"},
      {"r.content(<i>v</i>); r.innerHTML", "<i>v</i>"},
      {"var e = Element.create('em'); r.content([<i/>, 'dropped', e, <u/>]); r.innerHTML", "<i></i><em></em><u></u>"},
      {"r.content(x); r.innerHTML + '|' + (r.firstElementChild === x)", "<span id=\"x\">x</span>|true"},
      {"r.append('<b>1</b>', 0); r.innerHTML", "t<p>1</p><b>1</b>"},  // markup goes to the end all the same
      {"r.content(['t', <p/>]); r.content('t<p>p</p>'); r.append(<i/>, 0); r.innerHTML", "t<i></i><p>p</p>"},
      {"r.append(<i/>, 1); r.innerHTML", "t<p>1</p><i></i>"},  // an index past the element children
      {"r.prepend([<a/>, <b/>]); r.innerHTML", "<a></a><b></b>t<p>1</p>"},
      {"r.prepend(<a/>); r.innerHTML", "<a></a>t<p>1</p>"},
      {"var a = Element.create('newtag'), b = Element.create('newtag'); [a.tag, a === b].join()", "newtag,false"},
      {"String(Element.create(5))", "null"},
      {"Element.create(<ul><li>1</li></ul>).outerHTML", "<ul><li>1</li></ul>"},
  };
  const char* markup = "<html><body><div id=\"r\">t<p>1</p></div><span id=\"x\">x</span></body></html>";
  for (const auto& pc : cases) {
    dravin_test::script_page p(markup);
    p.bind("r=#r x=#x");
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

}  // namespace
