// The "ElementList" class and its element-child iterator.
#include "engine/xdomjs/element/xelement_list.h"

#include <iterator>

#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xiterator.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// The receiver of the ElementList members.
struct element_list_ref {
  // A raw pointer with no reference of its own. from_js fills it from a lookup that must succeed,
  // so the members below use it without a null test.
  html::element* e = nullptr;
};
template <> element_list_ref from_js<element_list_ref>(JSContext* ctx, JSValueConst v) {
  if (html::element* e = element_of(ctx, v)) return element_list_ref{e};
  throw om::type_error("ElementList was deleted");
}

namespace {

// The index is unsigned so that one comparison rejects both ends: a script index of -1 arrives as
// 4294967295, which is not below the count, and gives null.
html::element* element_child(html::element* e, uint32_t i) {
  return i < uint32_t(e->element_count()) ? e->child_element(int(i)) : nullptr;
}

class child_list_value_iterator : public element_items_iterator {
 public:
  using element_items_iterator::element_items_iterator;

 protected:
  int count() const override { return element->element_count(); }
  JSValue item(JSContext* ctx, int i) const override { return element_object(ctx, element->child_element(i)); }
};

int list_length(xcontext&, element_list_ref self) { return self.e->element_count(); }

html::element* list_item(xcontext&, element_list_ref self, int index) { return element_child(self.e, uint32_t(index)); }

html::element* list_named_item(xcontext&, element_list_ref self, tool::ustring name) {
  const html::symbol_v keys[] = {html::symbol_v(html::ATTR_ID), html::symbol_v(html::ATTR_NAME),
                                 html::symbol_v(html::ATTR_KEY)};
  // Children are the outer loop and keys the inner one: a first child whose "name" matches wins
  // over a second child whose "id" matches.
  for (int i = 0, n = self.e->element_count(); i < n; ++i) {
    html::element* child = self.e->child_element(i);
    if (!child) continue;
    for (const html::symbol_v& k : keys)
      if (child->attributes.get(k) == name) return child;
  }
  return nullptr;
}

// The index stays an optional_int on the way through, so that an absent one (append) is not
// mistaken for 0 (insert at the front).
bool list_add(xcontext& c, element_list_ref self, hvalue content, optional_int index) {
  return element_append(c, element_ref{self.e}, content, index);
}

bool list_remove(xcontext& c, element_list_ref self, int index) {
  html::element* child = index >= 0 ? element_child(self.e, uint32_t(index)) : nullptr;
  if (!child) return false;
  // Keeps the child alive once detach has taken it from the tree. It is declared before `out`, so
  // the sweep that taken_out starts at scope end runs while the child is still held.
  const tool::handle<html::element> keep(child);
  taken_out out(c);
  out.note(child);
  child->detach(true, c.get_view());
  return true;
}

JSValue list_iterate(xcontext& c, element_list_ref self) {
  const tool::handle<iterator> it(new child_list_value_iterator(self.e));
  return iterator_to_js(c, it);
}

int element_list_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  void* p = class_ids::element_list ? JS_GetOpaque(obj, class_ids::element_list) : nullptr;
  // The cast goes back through tool::resource, because a direct cast from void* would give a wrong
  // address if that base did not sit at offset 0.
  html::element* e = static_cast<html::element*>(static_cast<tool::resource*>(p));
  uint32_t i = 0;
  // 0 tells the engine there is no such own property, so the lookup goes on to the prototype:
  // "length" is no array index and reaches its getter there.
  if (!e || !atom_array_index(ctx, prop, i)) return 0;
  html::element* child = element_child(e, i);
  return child ? found_data_property(ctx, desc, element_object(ctx, child)) : 0;
}

const JSClassExoticMethods element_list_exotic = {
    element_list_own_property, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClassDef element_list_def = {"ElementList", resource_finalizer, nullptr, nullptr, &element_list_exotic};

const JSCFunctionListEntry element_list_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "ElementList", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("length", js_getter<&list_length>),
    JS_CFUNC_DEF("item", 1, js_method<&list_item>),
    JS_CFUNC_DEF("namedItem", 1, js_method<&list_named_item>),
    JS_CFUNC_DEF("add", 2, js_method<&list_add>),
    JS_CFUNC_DEF("remove", 1, js_method<&list_remove>),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, js_method<&list_iterate>),
};

}  // namespace

void init_element_list(JSContext* ctx) {
  class_spec spec{&class_ids::element_list, &element_list_def, element_list_proto, int(std::size(element_list_proto))};
  spec.ctor = refused_constructor;
  spec.flags = publish_replaceable;
  // register_class hands back an owned value that is not needed here; without this call its
  // reference would leak.
  JS_FreeValue(ctx, register_class(ctx, spec));
}

JSValue element_list_object(JSContext* ctx, html::element* e) { return wrap_resource(ctx, class_ids::element_list, e); }

}  // namespace dvjs
