// Virtual nodes: the runtime's JSX function, the virtual-node test and
// accessors, and the global `Reactor` object.
#include <iterator>
#include <mutex>

#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/reactor/xreactor_walk.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

void register_reactor_element_members(JSContext* ctx);

namespace {

// The elements of a fast array, or false.
bool fast_elements(JSContext* ctx, JSValueConst v, JSValue*& items, uint32_t& count) {
  if (!JS_IsObject(v)) return false;
  return JS_GetFastArray(ctx, v, &items, &count) != 0;
}

JSValue new_marked_array(JSContext* ctx, int argc, JSValueConst* argv) {
  JSValue node = JS_NewArray(ctx);
  if (JS_IsException(node)) return node;
  for (int i = 0; i < argc; ++i)
    if (JS_SetPropertyUint32(ctx, node, uint32_t(i), JS_DupValue(ctx, argv[i])) < 0) {
      JS_FreeValue(ctx, node);
      return JS_EXCEPTION;
    }
  JS_SetArrayMarker(node, vnode_marker);
  return node;
}

// A void value reaches scripts as undefined.
JSValue script_value_of(JSContext* ctx, const hvalue& v) {
  return v.is_void() ? JS_UNDEFINED : JS_DupValue(ctx, v.value());
}

[[noreturn]] void not_vnode() { throw om::type_error("not VNode"); }

const hvalue& checked(JSContext* ctx, const hvalue& v) {
  if (!is_vnode(ctx, v)) not_vnode();
  return v;
}

bool reactor_is_node(xcontext& c, hvalue v) { return is_vnode(c, v); }
JSValue reactor_tag_of(xcontext& c, hvalue v) { return script_value_of(c, vnode_tag(c, checked(c, v))); }
JSValue reactor_kids_of(xcontext& c, hvalue v) { return script_value_of(c, vnode_kids(c, checked(c, v))); }
JSValue reactor_props_of(xcontext& c, hvalue v) { return script_value_of(c, vnode_atts(c, checked(c, v))); }

// An array gives a new array of the same elements, another object a new
// plain object of its own enumerable properties; anything else itself.
hvalue shallow_copy(xcontext& c, const hvalue& v) {
  if (JS_IsArray(c, v) > 0) {
    hvalue out(JS_NewArray(c));
    uint32_t n = 0;
    each_element(c, v, [&](uint32_t i, const hvalue& item) {
      JS_SetPropertyUint32(c, out, i, JS_DupValue(c, item));
      n = i + 1;
    });
    return out;
  }
  if (!JS_IsObject(v)) return v;
  hvalue out(JS_NewObject(c));
  each_own_property(c, v, [&](JSAtom key, const hvalue& value) { JS_SetProperty(c, out, key, JS_DupValue(c, value)); });
  return out;
}

JSValue reactor_clone_of(xcontext& c, hvalue v, hvalue atts, hvalue kids) {
  checked(c, v);
  const hvalue tag = vnode_tag(c, v);
  const hvalue new_kids = JS_IsArray(c, kids) > 0 ? kids : vnode_kids(c, v);
  hvalue new_atts;
  if (JS_IsObject(atts)) {
    const hvalue own = vnode_atts(c, v);
    // a node without attributes gets a new object holding the given ones
    new_atts = own.is_void() ? hvalue(JS_NewObject(c)) : shallow_copy(c, own);
    const JSAtom key = c.atoms().key;
    each_own_property(c, atts, [&](JSAtom name, const hvalue& value) {
      if (name == key) return;  // the clone keeps the key of its original
      JS_SetProperty(c, new_atts, name, JS_DupValue(c, value));
    });
  } else {
    new_atts = vnode_atts(c, v);
  }
  return make_vnode(c, tag, new_atts, new_kids).detach();
}

JSValue reactor_classes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  tool::string out;
  auto add = [&](tool::slice<char> name) {
    if (out.length()) out += ' ';
    out += tool::string(name);
  };
  try {
    for (int i = 0; i < argc; ++i) {
      const JSValueConst v = argv[i];
      if (JS_IsString(v)) {
        add(from_js<tool::string>(ctx, v).chars());
      } else if (JS_IsObject(v)) {
        each_own_property(c, v, [&](JSAtom name, const hvalue& value) {
          if (JS_ToBool(ctx, value) > 0) add(atom_name(ctx, name));
        });
      }
    }
  } catch (const exec_exception&) {
    return JS_EXCEPTION;
  }
  return JS_NewStringLen(ctx, out.c_str(), out.length());
}

JSValue reactor_signal(xcontext& c, hvalue v) { return new_signal(c, v); }
JSValue reactor_computed(xcontext& c, hvalue fn) { return new_computed(c, fn); }
JSValue reactor_effect(xcontext& c, hvalue fn) { return new_effect(c, fn); }

const JSCFunctionListEntry* reactor_table(int& count) {
  static const JSCFunctionListEntry* table = nullptr;
  static int size = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    static const JSCFunctionListEntry entries[] = {
        JS_CFUNC_DEF("isNode", 1, js_function<&reactor_is_node>),
        JS_CFUNC_DEF("tagOf", 1, js_function<&reactor_tag_of>),
        JS_CFUNC_DEF("kidsOf", 1, js_function<&reactor_kids_of>),
        JS_CFUNC_DEF("propsOf", 1, js_function<&reactor_props_of>),
        JS_CFUNC_DEF("cloneOf", 3, js_function<&reactor_clone_of>),
        JS_CFUNC_DEF("classes", 1, reactor_classes),
        JS_CFUNC_DEF("signal", 1, js_function<&reactor_signal>),
        JS_CFUNC_DEF("computed", 1, js_function<&reactor_computed>),
        JS_CFUNC_DEF("effect", 1, js_function<&reactor_effect>),
    };
    table = entries;
    size = int(std::size(entries));
  });
  count = size;
  return table;
}

}  // namespace

JSValue make_vnode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return new_marked_array(ctx, argc, argv);
}

hvalue make_vnode(xcontext& c, const hvalue& tag, const hvalue& atts, const hvalue& kids) {
  JSValueConst parts[3] = {tag.is_void() ? JS_NULL : tag.value(), atts.is_void() ? JS_NULL : atts.value(),
                           kids.is_void() ? JS_NULL : kids.value()};
  return hvalue(new_marked_array(c, 3, parts));
}

hvalue make_fragment(xcontext& c, const hvalue& kids) {
  return make_vnode(c, hvalue(JS_NewString(c, "fragment")), hvalue(JS_NULL), kids);
}

void install_jsx_function(JSContext* ctx) {
  JSValue f = JS_SetJSXFunction(ctx, static_cast<JSCFunction*>(make_vnode));
  if (JS_IsException(f)) JS_FreeValue(ctx, JS_GetException(ctx));
}

bool is_vnode(JSContext* ctx, JSValueConst v) {
  JSValue* items = nullptr;
  uint32_t count = 0;
  if (!fast_elements(ctx, v, items, count) || count != 3) return false;
  if (JS_GetArrayMarker(v) != vnode_marker) return false;
  if (!JS_IsNull(items[1]) && !JS_IsObject(items[1])) return false;
  return JS_IsNull(items[2]) || JS_IsArray(ctx, items[2]) > 0;
}

bool is_fragment(JSContext* ctx, JSValueConst v) {
  const tool::string tag = vnode_tag_text(ctx, v);
  return tag.length() == 0 || tag.chars() == tool::make_slice("fragment");
}

hvalue vnode_tag(JSContext* ctx, JSValueConst v) {
  JSValue* items = nullptr;
  uint32_t count = 0;
  if (!fast_elements(ctx, v, items, count) || count < 1) return hvalue();
  return hvalue(ctx, items[0]);
}

tool::string vnode_tag_text(JSContext* ctx, JSValueConst v) {
  JSValue* items = nullptr;
  uint32_t count = 0;
  if (!fast_elements(ctx, v, items, count) || count < 1) return tool::string();
  if (JS_IsString(items[0])) return from_js<tool::string>(ctx, items[0]);
  const hvalue tag(ctx, items[0]);  // the conversion may run script code that changes the array
  return from_js<tool::string>(ctx, tag);
}

hvalue vnode_atts(JSContext* ctx, JSValueConst v) {
  JSValue* items = nullptr;
  uint32_t count = 0;
  if (!fast_elements(ctx, v, items, count) || count < 2 || !JS_IsObject(items[1])) return hvalue();
  return hvalue(ctx, items[1]);
}

hvalue vnode_kids(JSContext* ctx, JSValueConst v) {
  JSValue* items = nullptr;
  uint32_t count = 0;
  if (!fast_elements(ctx, v, items, count) || count < 3 || JS_IsArray(ctx, items[2]) <= 0) return hvalue();
  return hvalue(ctx, items[2]);
}

void vnode_set_atts(JSContext* ctx, JSValueConst v, const hvalue& atts) {
  JSValue* items = nullptr;
  uint32_t count = 0;
  if (!fast_elements(ctx, v, items, count) || count <= 2) return;
  JSValue old = items[1];
  items[1] = atts.is_void() ? JS_NULL : JS_DupValue(ctx, atts.value());
  JS_FreeValue(ctx, old);
}

void init_reactor(JSContext* ctx) {
  init_signal_class(ctx);
  int count = 0;
  const JSCFunctionListEntry* table = reactor_table(count);
  JSValue reactor = JS_NewObject(ctx);
  if (JS_IsException(reactor)) return;
  JS_SetPropertyFunctionList(ctx, reactor, table, count);
  hvalue global(JS_GetGlobalObject(ctx));
  JS_DefinePropertyValueStr(ctx, global, "Reactor", reactor, JS_PROP_CONFIGURABLE);
  register_reactor_element_members(ctx);
}

}  // namespace dvjs
