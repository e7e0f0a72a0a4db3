// The "ClassList" class: class names read from the attribute, changes
// written to it.
#include "engine/xdomjs/element/xclasslist.h"
#include "engine/xdomjs/document/xnode_budget.h"

#include <iterator>

#include "engine/html/dom/html_element_edits.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_parts.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xiterator.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// The receiver of the ClassList members.
struct class_list_ref {
  html::element* e = nullptr;
};
template <> class_list_ref from_js<class_list_ref>(JSContext*, JSValueConst v) {
  return class_list_ref{part_element(v, class_ids::class_list)};
}

namespace {

using name_list = tool::array<tool::ustring>;

tool::ustring class_text(const html::element* e) { return e->attributes.get(html::ATTR_CLASS); }

name_list class_names(const html::element* e) {
  const tool::ustring text = class_text(e);
  name_list out;
  int start = 0;
  for (int i = 0; i < text.length(); ++i) {
    if (text[i] != u' ') continue;
    out.push(tool::ustring(text.chars().sub(start, i - start)));
    start = i + 1;
  }
  if (start < text.length()) out.push(tool::ustring(text.chars().sub(start, -1)));
  return out;
}

bool contains(const name_list& names, const tool::ustring& name) {
  for (const tool::ustring& n : names)
    if (n == name) return true;
  return false;
}

tool::ustring joined(const name_list& names) {
  tool::ustring out;
  for (int i = 0; i < names.size(); ++i) {
    if (i) out += u' ';
    out += names[i];
  }
  return out;
}

void write_class(xcontext& c, html::element* e, const tool::ustring& text) {
  set_attr_within_budget(c, e, html::symbol_v(html::ATTR_CLASS), text, c.get_view());
}
void drop_class(xcontext& c, html::element* e) { html::remove_attr(e, html::symbol_v(html::ATTR_CLASS), c.get_view()); }

class class_list_value_iterator : public element_items_iterator {
 public:
  enum kind_t : int { entries = 0, values = 1, keys = 2 };
  class_list_value_iterator(html::element* e, kind_t k) : element_items_iterator(e), kind(k) {}

 protected:
  int count() const override { return class_names(element).size(); }
  JSValue item(JSContext* ctx, int i) const override {
    if (kind == keys) return JS_NewInt32(ctx, i);
    JSValue name = to_js<tool::ustring>(ctx, class_names(element)[i]);
    if (kind == values) return name;
    JSValue pair = JS_NewArray(ctx);
    if (JS_IsException(pair)) {
      JS_FreeValue(ctx, name);
      return pair;
    }
    JS_SetPropertyUint32(ctx, pair, 0, JS_NewInt32(ctx, i));
    JS_SetPropertyUint32(ctx, pair, 1, name);
    return pair;
  }

 private:
  kind_t kind;
};

tool::ustring class_item(xcontext&, class_list_ref self, int index) {
  const name_list names = class_names(self.e);
  return uint32_t(index) < uint32_t(names.size()) ? names[index] : tool::ustring();
}

bool class_contains(xcontext&, class_list_ref self, tool::ustring name) { return contains(class_names(self.e), name); }

bool class_add(xcontext& c, class_list_ref self, tool::array<tool::ustring> names) {
  const name_list now = class_names(self.e);
  name_list added;
  for (const tool::ustring& n : names)
    if (!contains(now, n)) added.push(n);
  if (!added.size()) return false;
  tool::ustring text(tool::trim(class_text(self.e).chars()));
  for (const tool::ustring& n : added) {
    if (text.length()) text += u' ';
    text += n;
  }
  write_class(c, self.e, text);
  return true;
}

bool class_remove(xcontext& c, class_list_ref self, tool::array<tool::ustring> names) {
  const name_list now = class_names(self.e);
  name_list kept;
  for (const tool::ustring& n : now)
    if (!contains(names, n)) kept.push(n);
  if (kept.size() == now.size()) return false;
  write_class(c, self.e, joined(kept));
  return true;
}

bool class_toggle(xcontext& c, class_list_ref self, tool::ustring name, optional_bool force) {
  const name_list now = class_names(self.e);
  const bool present = contains(now, name);
  const bool want = force.is_defined() ? force.val() != 0 : !present;
  if (want && !present) {
    const bool has_attr = self.e->attributes.exists(html::symbol_v(html::ATTR_CLASS));
    write_class(c, self.e, has_attr ? class_text(self.e) + tool::ustring(u" ") + name : name);
  } else if (!want && present) {
    name_list kept;
    for (const tool::ustring& n : now)
      if (n != name) kept.push(n);
    const tool::ustring text = joined(kept);
    if (text.length())
      write_class(c, self.e, text);
    else
      drop_class(c, self.e);
  }
  return contains(class_names(self.e), name);
}

bool class_replace(xcontext& c, class_list_ref self, tool::ustring old_name, tool::ustring new_name) {
  const name_list now = class_names(self.e);
  if (!contains(now, old_name)) return false;
  name_list kept;
  for (const tool::ustring& n : now)
    if (n != old_name) kept.push(n);
  tool::ustring text = joined(kept);
  if (text.length()) text += u' ';
  text += new_name;
  write_class(c, self.e, text);
  return true;
}

int class_length(xcontext&, class_list_ref self) { return class_names(self.e).size(); }

tool::ustring class_get_value(xcontext&, class_list_ref self) { return class_text(self.e); }
void class_set_value(xcontext& c, class_list_ref self, tool::ustring text) {
  if (text.length())
    write_class(c, self.e, text);
  else
    drop_class(c, self.e);
}

template <int Kind> JSValue class_iterate(xcontext& c, class_list_ref self) {
  const tool::handle<iterator> it(new class_list_value_iterator(self.e, class_list_value_iterator::kind_t(Kind)));
  return iterator_to_js(c, it);
}

const JSClassDef class_list_def = {"ClassList", resource_finalizer, nullptr, nullptr, nullptr};

const JSCFunctionListEntry class_list_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Element.ClassList", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("item", 1, js_method<&class_item>),
    JS_CFUNC_DEF("contains", 1, js_method<&class_contains>),
    JS_CFUNC_DEF("add", 1, js_method<&class_add>),
    JS_CFUNC_DEF("remove", 1, js_method<&class_remove>),
    JS_CFUNC_DEF("toggle", 2, js_method<&class_toggle>),
    DVJS_GETTER("length", js_getter<&class_length>),
    DVJS_ACCESSOR("value", js_getter<&class_get_value>, js_setter<&class_set_value>),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, js_method<&class_iterate<1>>),
    JS_CFUNC_DEF("entries", 0, js_method<&class_iterate<0>>),
    JS_CFUNC_DEF("keys", 0, js_method<&class_iterate<2>>),
    JS_CFUNC_DEF("values", 0, js_method<&class_iterate<1>>),
    JS_CFUNC_DEF("replace", 2, js_method<&class_replace>),
};

}  // namespace

void init_class_list(JSContext* ctx) {
  class_spec spec{&class_ids::class_list, &class_list_def, class_list_proto, int(std::size(class_list_proto))};
  spec.ctor = js_constructor<&class_ids::class_list>;
  register_element_part(ctx, spec);
}

JSValue class_list_object(JSContext* ctx, html::element* e) {
  hvalue obj(element_object(ctx, e));
  if (!JS_IsObject(obj.value())) return JS_NULL;
  const hatom key(JS_NewAtom(ctx, "classList"));
  JSPropertyDescriptor desc;
  if (JS_GetOwnProperty(ctx, &desc, obj.value(), key) > 0) {
    JS_FreeValue(ctx, desc.getter);
    JS_FreeValue(ctx, desc.setter);
    return desc.value;
  }
  JSValue list = wrap_resource(ctx, class_ids::class_list, e);
  if (!JS_IsObject(list)) return list;
  JS_DefinePropertyValue(ctx, obj.value(), key, JS_DupValue(ctx, list), JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
  return list;
}

}  // namespace dvjs
