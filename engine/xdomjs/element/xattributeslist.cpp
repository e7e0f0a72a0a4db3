// The "AttributeList" class: records by position, attributes by name.
#include "engine/xdomjs/element/xattributeslist.h"
#include "engine/xdomjs/document/xnode_budget.h"
#include "engine/xdomjs/xjs_errors.h"

#include <iterator>

#include "engine/gool/gool_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/xdomjs/element/xelement_parts.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xiterator.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// The receiver of the AttributeList members.
struct attribute_list_ref {
  html::element* e = nullptr;
};
// The members use self.e without a null check and rely on this conversion to refuse a receiver of
// another class.
template <> attribute_list_ref from_js<attribute_list_ref>(JSContext*, JSValueConst v) {
  return attribute_list_ref{part_element(v, class_ids::attribute_list)};
}

namespace {

html::symbol_v symbol_of_name(tool::slice<char> name) {
  return html::symbol_v(gool::symbol_of(tool::string(name)).id());
}

// A new {name, value} record.
JSValue record(JSContext* ctx, const tool::string& name, const tool::ustring& value) {
  JSValue r = JS_NewObject(ctx);
  if (JS_IsException(r)) return r;
  JS_DefinePropertyValueStr(ctx, r, "name", to_js<tool::string>(ctx, name), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, r, "value", to_js<tool::ustring>(ctx, value), JS_PROP_C_W_E);
  return r;
}

// Does not check i; callers keep it below the attribute count. Each call builds a fresh object, so
// writing to a record does not change the element, and two reads of one index give different
// objects.
JSValue record_at(JSContext* ctx, const html::element* e, int i) {
  const html::attribute_bag::item& it = e->attributes.items[i];
  return record(ctx, gool::symbol_name(gool::symbol(it.name._v)), it.value);
}

// Count and items are read from the element at each call, not from a copy taken when the iteration
// began.
class attribute_list_value_iterator : public element_items_iterator {
 public:
  using element_items_iterator::element_items_iterator;

 protected:
  int count() const override { return element->attributes.size(); }
  JSValue item(JSContext* ctx, int i) const override { return record_at(ctx, element, i); }
};

int list_length(xcontext&, attribute_list_ref self) { return self.e->attributes.size(); }

JSValue list_item(xcontext& c, attribute_list_ref self, int index) {
  // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295, which is above
  // any real count.
  if (uint32_t(index) >= uint32_t(self.e->attributes.size())) return JS_NULL;
  return record_at(c, self.e, index);
}

JSValue list_named_item(xcontext& c, attribute_list_ref self, tool::string name) {
  // The style text comes from the runtime style, not from the stored attributes, so it is handled
  // before the lookup by symbol. Without a runtime style the answer is null.
  if (name == "style") {
    if (!self.e->runtime_style()) return JS_NULL;
    return record(c, name, self.e->runtime_style()->to_text());
  }
  const html::symbol_v sym = symbol_of_name(name.chars());
  if (!self.e->attributes.exists(sym)) return JS_NULL;
  return record(c, name, self.e->attributes.get(sym));
}

JSValue list_iterate(xcontext& c, attribute_list_ref self) {
  const tool::handle<iterator> it(new attribute_list_value_iterator(self.e));
  return iterator_to_js(c, it);
}

// --- the named-property hooks ----------------------------------------------------------------

// The element of a hook's object; null, with a TypeError pending, for an
// object of another class.
html::element* hook_element(JSContext* ctx, JSValueConst obj) {
  // The class id is zero until the class is registered, and JS_GetOpaque gives null for an object
  // of another class. Both cases end in the TypeError, and the hooks then answer -1.
  void* p = class_ids::attribute_list ? JS_GetOpaque(obj, class_ids::attribute_list) : nullptr;
  if (!p) JS_ThrowTypeError(ctx, "Element was deleted");
  return static_cast<html::element*>(static_cast<tool::resource*>(p));
}

html::symbol_v key_symbol(JSContext* ctx, JSAtom key) {
  const atom_name name(ctx, key);
  return symbol_of_name(name.text);
}

int list_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom key) {
  html::element* e = hook_element(ctx, obj);
  if (!e) return -1;
  uint32_t i = 0;
  // Index keys come first: list[0] gives a name and value record, while list["id"] gives the
  // attribute's text. An index past the end answers 0 without a lookup by name.
  if (atom_array_index(ctx, key, i)) {
    if (i >= uint32_t(e->attributes.size())) return 0;
    // desc is null when the engine only asks whether the property exists; no value is built then,
    // since nobody would free it.
    return found_data_property(ctx, desc, desc ? record_at(ctx, e, int(i)) : JS_UNDEFINED);
  }
  const html::symbol_v sym = key_symbol(ctx, key);
  if (!e->attributes.exists(sym)) return 0;
  return found_data_property(ctx, desc, desc ? to_js<tool::ustring>(ctx, e->attributes.get(sym)) : JS_UNDEFINED);
}

int list_has_property(JSContext* ctx, JSValueConst obj, JSAtom key) {
  html::element* e = hook_element(ctx, obj);
  if (!e) return -1;
  return e->attributes.exists(key_symbol(ctx, key)) ? 1 : 0;
}

// The hook table has no set hook, so plain assignment such as list.title = "x" arrives here too.
int list_define_property(JSContext* ctx, JSValueConst obj, JSAtom key, JSValueConst value, JSValueConst, JSValueConst,
                         int) {
  html::element* e = hook_element(ctx, obj);
  if (!e) return -1;
  xcontext c(ctx);
  const html::symbol_v sym = key_symbol(ctx, key);
  // Assigning undefined removes the attribute instead of storing the word as text. The element's
  // account, if it has one, is then charged anew for the smaller element.
  if (JS_IsUndefined(value)) {
    html::remove_attr(e, sym, c.get_view());
    if (e->account) html::recharge(e->account, e);
    return 1;
  }
  // Both the conversion and the budget check can throw. The caller is the C engine, which no C++
  // exception may cross, so the error becomes a pending script exception and -1.
  try {
    set_attr_within_budget(c, e, sym, from_js<tool::ustring>(ctx, value), c.get_view());
  } catch (om::error& err) {
    err.raise(ctx);
    return -1;
  }
  return 1;
}

int list_delete_property(JSContext* ctx, JSValueConst obj, JSAtom key) {
  html::element* e = hook_element(ctx, obj);
  if (!e) return -1;
  xcontext c(ctx);
  html::remove_attr(e, key_symbol(ctx, key), c.get_view());
  // Also 1 for a name that was not there, in line with JavaScript's delete.
  return 1;
}

const JSClassExoticMethods attribute_list_exotic = {
    list_own_property, nullptr, list_delete_property, list_define_property, list_has_property, nullptr, nullptr,
};
const JSClassDef attribute_list_def = {"AttributeList", resource_finalizer, nullptr, nullptr, &attribute_list_exotic};

const JSCFunctionListEntry attribute_list_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Element.AttributeList", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("length", js_getter<&list_length>),
    JS_CFUNC_DEF("item", 1, js_method<&list_item>),
    JS_CFUNC_DEF("getNamedItem", 1, js_method<&list_named_item>),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, js_method<&list_iterate>),
};

}  // namespace

void init_attribute_list(JSContext* ctx) {
  class_spec spec{&class_ids::attribute_list, &attribute_list_def, attribute_list_proto,
                  int(std::size(attribute_list_proto))};
  // Scripts cannot make a list with new; one comes only from attribute_list_object.
  spec.ctor = refused_constructor;
  register_element_part(ctx, spec);
}

// The wrapped resource is the element itself, which is why hook_element can cast the opaque
// pointer straight back to it.
JSValue attribute_list_object(JSContext* ctx, html::element* e) {
  return wrap_resource(ctx, class_ids::attribute_list, e);
}

}  // namespace dvjs
