// The "NodeList" class and its child-node iterator.
#include "engine/xdomjs/document/xnode_list.h"

#include <iterator>

#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xiterator.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// The receiver of the NodeList members.
struct node_list_ref {
  html::element* e = nullptr;
};
template <> node_list_ref from_js<node_list_ref>(JSContext* ctx, JSValueConst v) {
  if (html::element* e = element_of(ctx, v)) return node_list_ref{e};
  throw om::type_error("NodeList was deleted");
}

namespace {

// One unsigned comparison covers both bounds: item(-1) arrives as 4294967295, fails the test and
// gives null.
html::node* child_at(html::element* e, uint32_t i) {
  return i < uint32_t(e->children.size()) ? e->children[int(i)].ptr() : nullptr;
}

// Takes the count and the items from the element's own child array, not from a copy, so changes to
// the children during a loop show in it.
class node_list_value_iterator : public element_items_iterator {
 public:
  using element_items_iterator::element_items_iterator;

 protected:
  int count() const override { return element->children.size(); }
  JSValue item(JSContext* ctx, int i) const override { return node_object(ctx, element->children[i]); }
};

int node_list_length(xcontext&, node_list_ref self) { return self.e->children.size(); }

JSValue node_list_item(xcontext& c, node_list_ref self, int index) {
  return node_object(c, child_at(self.e, uint32_t(index)));
}

// Each call makes a fresh iterator, so loops over one list do not share a position.
JSValue node_list_iterate(xcontext& c, node_list_ref self) {
  const tool::handle<iterator> it(new node_list_value_iterator(self.e));
  return iterator_to_js(c, it);
}

// Answering 0 means "no such own property", and the engine then looks along the prototype chain;
// that is how `length` and `item` are found. An index past the end takes the same way and reads as
// undefined, where item() gives null.
int node_list_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  html::element* e =
      class_ids::node_list
          ? static_cast<html::element*>(static_cast<tool::resource*>(JS_GetOpaque(obj, class_ids::node_list)))
          : nullptr;
  uint32_t i = 0;
  // Names that are no array index leave before the child array is touched.
  if (!e || !atom_array_index(ctx, prop, i)) return 0;
  html::node* n = child_at(e, i);
  return n ? found_data_property(ctx, desc, node_object(ctx, n)) : 0;
}

const JSClassExoticMethods node_list_exotic = {
    node_list_own_property, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClassDef node_list_def = {"NodeList", resource_finalizer, nullptr, nullptr, &node_list_exotic};

const JSCFunctionListEntry node_list_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "NodeList", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("length", js_getter<&node_list_length>),
    JS_CFUNC_DEF("item", 1, js_method<&node_list_item>),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, js_method<&node_list_iterate>),
};

}  // namespace

void init_node_list(JSContext* ctx) {
  class_spec spec{&class_ids::node_list, &node_list_def, node_list_proto, int(std::size(node_list_proto))};
  spec.ctor = refused_constructor;
  spec.flags = publish_replaceable;
  // register_class answers an owned value that is not needed here.
  JS_FreeValue(ctx, register_class(ctx, spec));
}

JSValue node_list_object(JSContext* ctx, html::element* e) { return wrap_resource(ctx, class_ids::node_list, e); }

}  // namespace dvjs
