// Asset objects, their passport-driven property access, and native
// libraries.
#include "engine/xdomjs/xasset.h"

#include <cstring>

#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_om.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"
#include "platform/kernel/pl_kernel.h"

namespace dvjs {

const vom_passport_t* passport_of(vom_asset_t* a) {
  TOOL_ASSERT(a && "ptr");
  TOOL_ASSERT(a->isa && "ptr->isa");
  TOOL_ASSERT(a->isa->asset_get_passport && "ptr->isa->asset_get_passport");
  return a && a->isa && a->isa->asset_get_passport ? a->isa->asset_get_passport(a) : nullptr;
}

namespace {

JSClassID asset_class_id = 0;

// The engine's well-known symbols by their fixed atom numbers.
constexpr JSAtom atom_symbol_to_primitive = 217;
constexpr JSAtom atom_symbol_iterator = 218;
// Integer atoms carry this bit (array indexes below 2^31).
constexpr JSAtom atom_tagged_int = 1u << 31;

// Arguments of a method call held in the call's own frame.
constexpr int frame_arguments = 16;

bool name_matches(uint64_t name, JSAtom key) { return uint32_t(name) == key && (name >> 32) == 0; }

// The asset, or a pending TypeError "Asset expected".
vom_asset_t* asset_or_throw(JSContext* ctx, JSValueConst v) {
  vom_asset_t* a = asset_of(v);
  if (!a) JS_ThrowTypeError(ctx, "Asset expected");
  return a;
}

// A name's text, at most `limit` bytes.
tool::string atom_text(JSContext* ctx, uint64_t name, size_t limit) {
  // 0 is no atom: a passport that names nothing has an empty name
  if (!name) return tool::string();
  const char* s = JS_AtomToCString(ctx, JSAtom(uint32_t(name)));
  tool::string r;
  if (s) {
    const size_t n = strlen(s);
    r = tool::string(s, uint32_t(n < limit ? n : limit));
    JS_FreeCString(ctx, s);
  }
  return r;
}

// Where the searches of a name start: the member lookup's answer when the
// passport has one and it found the name.
void search_starts(vom_asset_t* a, const vom_passport_t* pp, JSAtom key, uint32_t& method_from, uint32_t& property_from,
                   bool& found) {
  method_from = property_from = 0;
  found = false;
  if (!(pp->flags & VOM_PASSPORT_MEMBER_LOOKUP) || !pp->member_lookup) return;
  uint32_t index = 0;
  int32_t is_method = 0;
  if (!pp->member_lookup(a, uint64_t(key), &index, &is_method)) return;
  found = true;
  if (is_method)
    method_from = index;
  else
    property_from = index;
}

int find_method(const vom_passport_t* pp, JSAtom key, uint32_t from) {
  for (uint32_t i = from; i < pp->n_methods; ++i)
    if (name_matches(pp->methods[i].name, key)) return int(i);
  return -1;
}

int find_property(const vom_passport_t* pp, JSAtom key, uint32_t from) {
  for (uint32_t i = from; i < pp->n_properties; ++i)
    if (name_matches(pp->properties[i].name, key)) return int(i);
  return -1;
}

// --- functions an asset hands out -----------------------------------------------------------

JSValue asset_to_primitive(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  vom_asset_t* a = asset_or_throw(ctx, self);
  if (!a) return JS_EXCEPTION;
  const vom_passport_t* pp = passport_of(a);
  if (!pp || !pp->name) return JS_NewString(ctx, "[asset]");
  const tool::string name = atom_text(ctx, pp->name, 259);
  const tool::string text = tool::string::format("[asset %s]", name.c_str());
  return JS_NewStringLen(ctx, text.c_str(), text.length());
}

JSValue asset_next(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  vom_asset_t* a = asset_or_throw(ctx, self);
  if (!a) return JS_EXCEPTION;
  const vom_passport_t* pp = passport_of(a);
  if (!pp) return JS_UNDEFINED;
  TOOL_ASSERT(pp->item_next && "psp->item_next");
  tool::value item;
  const bool more = pp->item_next && pp->item_next(a, nullptr, as_dv(&item));
  JSValue r = JS_NewObject(ctx);
  if (JS_IsException(r)) return r;
  JS_SetPropertyStr(ctx, r, "done", JS_NewBool(ctx, !more));
  if (more) JS_SetPropertyStr(ctx, r, "value", to_js<tool::value>(ctx, item));
  return r;
}

JSValue asset_self(JSContext* ctx, JSValueConst self, int, JSValueConst*) { return JS_DupValue(ctx, self); }

JSValue asset_method(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic, JSValue* data) {
  vom_asset_t* a = asset_or_throw(ctx, data[0]);
  if (!a) return JS_EXCEPTION;
  const vom_passport_t* pp = passport_of(a);
  if (!pp || uint32_t(magic) >= pp->n_methods) return JS_UNINITIALIZED;
  const vom_method_def_t& m = pp->methods[magic];
  const int n = argc < int(m.params) ? argc : int(m.params);
  try {
    tool::value in_frame[frame_arguments];
    tool::array<tool::value> spilled;
    tool::value* args = in_frame;
    if (n > frame_arguments) {
      spilled.size(n);
      args = spilled.head();
    }
    for (int i = 0; i < n; ++i) args[i] = from_js<tool::value>(ctx, argv[i]);
    tool::value result;
    if (m.func && m.func(a, uint32_t(n), as_dv(args), as_dv(&result))) return to_js<tool::value>(ctx, result);
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (tool::error& e) {
    // An engine object's own failure: the script hears its message as an
    // error, never as an ordinary result.
    return JS_ThrowInternalError(ctx, "%s", e.what());
  }
  const tool::string text =
      tool::string::format("method %s::%s", atom_text(ctx, pp->name, 63).c_str(), atom_text(ctx, m.name, 63).c_str());
  return JS_ThrowTypeError(ctx, "%s", text.c_str());
}

// --- the exotic handlers ----------------------------------------------------------------------

int asset_has(JSContext* ctx, JSValueConst obj, JSAtom key) {
  vom_asset_t* a = asset_or_throw(ctx, obj);
  if (!a) return -1;
  const vom_passport_t* pp = passport_of(a);
  if (!pp) return 0;
  uint32_t mf, pf;
  bool found;
  search_starts(a, pp, key, mf, pf, found);
  if (found) return 1;
  return find_method(pp, key, 0) >= 0 || find_property(pp, key, 0) >= 0;
}

JSValue property_value(JSContext* ctx, vom_asset_t* a, const vom_property_def_t& p) {
  switch (p.kind) {
    case VOM_PROP_ACCESSOR: {
      tool::value v;
      if (!p.u.accessor.getter || !p.u.accessor.getter(a, as_dv(&v))) return JS_UNDEFINED;
      return to_js<tool::value>(ctx, v);
    }
    case VOM_PROP_INT32: return JS_NewInt32(ctx, p.u.i32);
    case VOM_PROP_INT64: return JS_NewInt64(ctx, p.u.i64);
    case VOM_PROP_DOUBLE: return JS_NewFloat64(ctx, p.u.f64);
    case VOM_PROP_TEXT: return p.u.text ? JS_NewString(ctx, p.u.text) : JS_UNDEFINED;
    default: return JS_UNDEFINED;
  }
}

JSValue asset_get(JSContext* ctx, JSValueConst obj, JSAtom key, JSValueConst) {
  vom_asset_t* a = asset_or_throw(ctx, obj);
  if (!a) return JS_EXCEPTION;
  const vom_passport_t* pp = passport_of(a);
  if (pp) {
    if (pp->item_next) {
      if (key == atom_symbol_iterator) return JS_NewCFunction(ctx, asset_self, "[Symbol.iterator]", 0);
      const char* text = JS_AtomToCString(ctx, key);
      const bool is_next = text && strcmp(text, "next") == 0;
      JS_FreeCString(ctx, text);
      if (is_next) return JS_NewCFunction(ctx, asset_next, "asset::next", 0);
    }
    uint32_t mf, pf;
    bool found;
    search_starts(a, pp, key, mf, pf, found);
    const int m = find_method(pp, key, mf);
    if (m >= 0) {
      JSValueConst self = obj;
      return JS_NewCFunctionData(ctx, asset_method, int(pp->methods[m].params), m, 1, const_cast<JSValue*>(&self));
    }
    const int p = find_property(pp, key, pf);
    if (p >= 0) {
      try {
        return property_value(ctx, a, pp->properties[p]);
      } catch (tool::error& e) {
        return JS_ThrowInternalError(ctx, "%s", e.what());
      }
    }
    if (pp->item_getter) {
      tool::value k;
      if (key & atom_tagged_int) {
        k = tool::value(int(key & ~atom_tagged_int));
      } else {
        const tool::string name = atom_text(ctx, key, 259);
        k = tool::value(tool::ustring(name), 0xFFFF);
      }
      tool::value out;
      if (pp->item_getter(a, as_dv(&k), as_dv(&out))) return to_js<tool::value>(ctx, out);
    }
    if (pp->flags & VOM_PASSPORT_EXTENDABLE) return JS_UNDEFINED;
  }
  if (key == atom_symbol_to_primitive) return JS_NewCFunction(ctx, asset_to_primitive, "asset::toPrimitive", 1);
  return JS_UNDEFINED;
}

int asset_set(JSContext* ctx, JSValueConst obj, JSAtom key, JSValueConst value, JSValueConst, int) {
  vom_asset_t* a = asset_or_throw(ctx, obj);
  if (!a) return -1;
  const vom_passport_t* pp = passport_of(a);
  if (!pp) {
    JS_ThrowTypeError(ctx, "object is not extensible");
    return -1;
  }
  uint32_t mf, pf;
  bool found;
  search_starts(a, pp, key, mf, pf, found);
  try {
    // a failed write raises an error of its own: the engine expects one
    if (find_method(pp, key, mf) >= 0) {
      JS_ThrowTypeError(ctx, "method '%s' cannot be replaced", atom_text(ctx, key, 259).c_str());
      return -1;
    }
    const int p = find_property(pp, key, pf);
    if (p >= 0) {
      const vom_property_def_t& d = pp->properties[p];
      if (d.kind != VOM_PROP_ACCESSOR || !d.u.accessor.setter) {
        JS_ThrowTypeError(ctx, "property '%s' is read-only", atom_text(ctx, key, 259).c_str());
        return -1;
      }
      tool::value v = from_js<tool::value>(ctx, value);
      if (d.u.accessor.setter(a, as_dv(&v))) return 0;
      if (v.is_string() && v.units() == 1) {
        const tool::string message = tool::to_utf8(v.get_string().chars());
        JS_ThrowTypeError(ctx, "%s", message.c_str());
      } else {
        JS_ThrowTypeError(ctx, "setting property '%s'", atom_text(ctx, d.name, 259).c_str());
      }
      return -1;
    }
    if (pp->item_setter) {
      hvalue k(JS_AtomToValue(ctx, key));
      const tool::value kv = from_js<tool::value>(ctx, k);
      const tool::value vv = from_js<tool::value>(ctx, value);
      const int32_t status = pp->item_setter(a, as_dv(&kv), as_dv(&vv));
      if (status < 0) JS_ThrowTypeError(ctx, "setting item '%s'", atom_text(ctx, key, 259).c_str());
      return status;
    }
  } catch (om::error& e) {
    e.raise(ctx);
    return -1;
  }
  if (pp->flags & VOM_PASSPORT_EXTENDABLE) return 2;
  JS_ThrowTypeError(ctx, "object is not extensible");
  return -1;
}

void asset_finalizer(JSRuntime*, JSValue obj) {
  if (auto* a = static_cast<vom_asset_t*>(JS_GetOpaque(obj, asset_class_id))) dravin::om::release(a);
}

JSValue asset_construct(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_ThrowTypeError(ctx, "Asset cannot be constructed by scripts");
}

JSValue asset_type_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  vom_asset_t* a = asset_or_throw(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!a) return JS_EXCEPTION;
  const vom_passport_t* pp = passport_of(a);
  if (!pp || !pp->name) return JS_NewString(ctx, "Asset");
  return JS_AtomToString(ctx, JSAtom(uint32_t(pp->name)));
}

JSValue asset_instance_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  vom_asset_t* a = argc > 0 ? asset_of(argv[0]) : nullptr;
  const vom_passport_t* pp = a ? passport_of(a) : nullptr;
  if (!pp) return JS_FALSE;
  const tool::string wanted = argc > 1 ? from_js<tool::string>(ctx, argv[1]) : tool::string();
  return JS_NewBool(ctx, pp->name && wanted == atom_text(ctx, pp->name, 259));
}

const JSCFunctionListEntry asset_statics[] = {
    JS_CFUNC_DEF("typeOf", 1, asset_type_of),
    JS_CFUNC_DEF("instanceOf", 2, asset_instance_of),
};

const JSClassExoticMethods asset_exotic = {
    nullptr, nullptr, nullptr, nullptr, asset_has, asset_get, asset_set,
};

// --- native libraries -------------------------------------------------------------------------

hvalue library_value(JSContext* ctx, const tool::ustring& file) {
  const HMODULE lib = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!lib) return hvalue();
  auto init = reinterpret_cast<vom_library_init_t>(GetProcAddress(lib, VOM_LIBRARY_INIT));
  tool::value out;
  if (init) init(native_api_table(), as_dv(&out));
  if (out.is_undefined()) {
    FreeLibrary(lib);
    return hvalue(JS_NULL);
  }
  return hvalue(to_js<tool::value>(ctx, out));
}

}  // namespace

void init_asset_class(JSContext* ctx) {
  static const JSClassDef def = {"Asset", asset_finalizer, nullptr, nullptr, &asset_exotic};
  class_spec spec{&asset_class_id, &def};
  spec.static_funcs = asset_statics;
  spec.static_count = int(sizeof asset_statics / sizeof *asset_statics);
  spec.ctor = &asset_construct;
  spec.ctor_length = 2;
  spec.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, spec));
}

JSValue asset_to_js(JSContext* ctx, vom_asset_t* a) {
  if (!a) return JS_NULL;
  JSValue obj = new_class_object(ctx, asset_class_id, "Asset");
  if (JS_IsException(obj)) return obj;
  dravin::om::add_ref(a);
  JS_SetOpaque(obj, a);
  return obj;
}

vom_asset_t* asset_of(JSValueConst v) {
  return asset_class_id ? static_cast<vom_asset_t*>(JS_GetOpaque(v, asset_class_id)) : nullptr;
}

const void*& native_api_table() {
  static const void* table = nullptr;
  return table;
}

tool::ustring library_file(const tool::ustring& name, const tool::ustring& program_folder) {
  tool::array<char16_t> slashed(name.chars());
  for (int i = 0; i < slashed.size(); ++i)
    if (slashed[i] == u'\\') slashed[i] = u'/';
  tool::ustring file(slashed.head(), uint32_t(slashed.size()));
  if (!file.length() || file.chars().start[0] != u'/') file = program_folder + file;
  const tool::slice<char16_t> f = file.chars();
  const bool dll = f.length >= 4 && tool::ustring(f.start + f.length - 4, 4) == tool::ustring(u".dll");
  const tool::ustring stem = dll ? tool::ustring(f.start, f.length - 4) : file;
  return stem + tool::ustring(u".so");
}

hvalue load_library(xcontext& c, tool::ustring name) {
  if (c.trust_level() != html::trust::trusted)
    throw om::error("loadLibrary: native libraries load only for trusted documents");
  tool::ustring folder = tool::get_executable_path();
  const tool::slice<char16_t> exe = folder.chars();
  uint32_t cut = exe.length;
  while (cut > 0 && exe.start[cut - 1] != u'/') --cut;
  folder = tool::ustring(exe.start, cut);
  return library_value(c.context, library_file(name, folder));
}

JSValue js_load_library(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    const tool::ustring name = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    hvalue v = load_library(c, name);
    return v.detach();
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

}  // namespace dvjs
