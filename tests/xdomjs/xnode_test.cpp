// The node classes: one object per node of the node's kind's class, the
// constructors and constants, and the node conversion.
#include "engine/xdomjs/xelement.h"
#include "engine/xdomjs/xnode.h"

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
  for (const page_case& pc : cases) {
    script_page p("<html><body><div id=d>a<!--c--></div><div id=d2></div></body></html>");
    p.bind("div=#d div2=#d2");
    html::element* d = p.find("#d");
    ASSERT_EQ(d->children.size(), 2);
    p.set_global("txt", dvjs::node_object(p.ctx(), d->children[0]));
    p.set_global("cmt", dvjs::node_object(p.ctx(), d->children[1]));
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

TEST(NodeObjects, IdentityAndPrototypeNodes) {
  script_page p("<html><body><div id=d>a</div></body></html>");
  html::element* d = p.find("#d");
  dvjs::hvalue a(dvjs::node_object(p.ctx(), d->children[0])), b(dvjs::node_object(p.ctx(), d->children[0]));
  EXPECT_EQ(JS_VALUE_GET_PTR(a.value()), JS_VALUE_GET_PTR(b.value()));
  // the Node prototype stands for the prototype node; other prototypes do not
  dvjs::hvalue proto(JS_GetClassProto(p.ctx(), dvjs::class_ids::node));
  EXPECT_EQ(dvjs::node_of(p.ctx(), proto.value()), dvjs::node_prototype_node());
  EXPECT_EQ(dvjs::node_prototype_node()->to_string(), "Node(prototype of)");
  EXPECT_EQ(dvjs::node_prototype_node()->node_type(), html::NODE_COMMENT);
  dvjs::hvalue text_proto(JS_GetClassProto(p.ctx(), dvjs::class_ids::text));
  EXPECT_EQ(dvjs::node_of(p.ctx(), text_proto.value()), nullptr);
  // an element converts through the node conversion to its element object
  dvjs::hvalue e(dvjs::element_object(p.ctx(), d));
  EXPECT_EQ(dvjs::node_of(p.ctx(), e.value()), d);
}

} // namespace
