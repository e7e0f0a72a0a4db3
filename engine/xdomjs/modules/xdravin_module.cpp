#include "engine/xdomjs/modules/xdravin_module.h"

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_charsets.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/modules/xdravin_data.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

// The calling document; the members that work on it refuse without one.
html::document* calling_document(xcontext& c) {
  html::document* d = c.get_document();
  if (!d) throw om::type_error("no document");
  return d;
}

hvalue arg(JSContext* ctx, int argc, JSValueConst* argv, int i) { return i < argc ? hvalue(ctx, argv[i]) : hvalue(); }

tool::ustring text16(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc ? from_js<tool::ustring>(ctx, argv[i]) : tool::ustring();
}

template <class F> JSValue guarded(JSContext* ctx, F&& body) {
  try {
    return body();
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue js_find_first(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    html::document* d = calling_document(c);
    const tool::ustring sel = text16(ctx, argc, argv, 0);
    if (!sel.length()) return JS_NULL;
    html::current_view_guard guard(c.get_view());
    return to_js<html::element*>(ctx, html::find_first(c.get_view(), d, sel.chars(), false, false));
  });
}

JSValue js_find_all(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    html::document* d = calling_document(c);
    const tool::ustring sel = text16(ctx, argc, argv, 0);
    tool::array<tool::handle<html::element>> found;
    if (sel.length()) {
      html::current_view_guard guard(c.get_view());
      html::find_all(c.get_view(), found, d, sel.chars(), false);
    }
    JSValue arr = JS_NewArray(ctx);
    for (int i = 0; i < found.size(); ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), element_object(ctx, found[i]));
    return arr;
  });
}

JSValue js_on(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    element_ref self{calling_document(c)};
    return element_on(c, self, text16(ctx, argc, argv, 0), arg(ctx, argc, argv, 1), arg(ctx, argc, argv, 2));
  });
}

JSValue js_once(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    // the first argument is checked as an element and takes no further part
    if (argc > 0 && !JS_IsNull(argv[0]) && !JS_IsUndefined(argv[0])) (void)from_js<element_ref>(ctx, argv[0]);
    element_ref self{calling_document(c)};
    return element_once(c, self, text16(ctx, argc, argv, 1), arg(ctx, argc, argv, 2), arg(ctx, argc, argv, 3));
  });
}

JSValue js_off(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    element_ref self{calling_document(c)};
    return element_off(c, self, argc > 0 ? hvalue(ctx, argv[0]) : hvalue(JS_UNDEFINED));
  });
}

JSValue js_on_global(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    element_ref self{calling_document(c)};
    return element_on_global(c, self, text16(ctx, argc, argv, 0),
                             argc > 1 ? hvalue(ctx, argv[1]) : hvalue(JS_UNDEFINED));
  });
}

JSValue js_off_global(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    element_ref self{calling_document(c)};
    return element_off_global(c, self, argc > 0 ? hvalue(ctx, argv[0]) : hvalue(JS_UNDEFINED));
  });
}

JSValue js_device_pixels(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    xcontext c(ctx);
    html::view* v = c.get_view();
    if (!v) throw om::type_error("no window");
    const bool vertical = text16(ctx, argc, argv, 1) == tool::ustring(u"height");
    JSValueConst value = argc > 0 ? argv[0] : JS_UNDEFINED;
    if (JS_IsNumber(value)) {
      double n = 0;
      JS_ToFloat64(ctx, &n, value);
      const float f = float(n);
      const gool::geom::size_t<float> px = v->to_pixels(f, f);
      return JS_NewInt32(ctx, int(vertical ? px.y : px.x));
    }
    const tool::ustring text = from_js<tool::ustring>(ctx, value);
    const tool::value parsed = tool::value_from_string(text.chars());
    if (!parsed.is_length()) throw om::type_error("not a length");
    html::pixels p(v, c.get_document(), html::length_v(parsed));
    return JS_NewInt32(ctx, vertical ? p.height() : p.width());
  });
}

JSValue js_compile_file(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&]() -> JSValue {
    xcontext c(ctx);
    const tool::string url = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
    tool::array<unsigned char> data;
    if (!url.length() || !c.load_module_file(url.chars(), data))
      throw om::type_error(tool::string::format("could not load '%s'", url.c_str()));
    bool as_module = false;
    if (argc > 1 && !JS_IsUndefined(argv[1])) {
      as_module = JS_ToBool(ctx, argv[1]) > 0;
    } else {
      as_module = tool::matches_pattern(url.c_str(), "*.mjs") ||
                  JS_DetectModule(reinterpret_cast<const char*>(data.head()), size_t(data.size()));
    }
    data.push(0);  // the compiler reads up to a terminating zero
    const int flags = JS_EVAL_FLAG_COMPILE_ONLY | (as_module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL);
    hvalue code(JS_Eval(ctx, reinterpret_cast<const char*>(data.head()), size_t(data.size() - 1), url.c_str(), flags));
    if (JS_IsException(code.value())) return code.detach();
    size_t size = 0;
    uint8_t* bytes = JS_WriteObject(ctx, &size, code.value(), JS_WRITE_OBJ_BYTECODE);
    if (!bytes) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      throw om::type_error(tool::string::format("could not serialize '%s'", url.c_str()));
    }
    JSValue buf = JS_NewArrayBufferCopy(ctx, bytes, size);
    js_free(ctx, bytes);
    return buf;
  });
}

JSValue js_import(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const tool::string url = argc > 0 ? from_js<tool::string>(ctx, argv[0]) : tool::string();
  JSValue ns = JS_ImportModule(ctx, url.c_str());
  if (JS_IsException(ns)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_UNDEFINED;
  }
  return ns;
}

JSValue js_parse_value(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    const tool::ustring text = text16(ctx, argc, argv, 0);
    const tool::value v = tool::xjson::parse(text.chars());
    // the reader's message is the answer, not an exception
    if (v.is_string() && v.units() == tool::value::string_error) return to_js<tool::ustring>(ctx, v.get_string());
    return to_js<tool::value>(ctx, v);
  });
}

// The resolver is the calling party's (xparty.h): it resolves the imports of
// that party's contexts alone, so that no page decides what another's
// scripts import, nor is handed another's function.
JSValue js_set_module_url_resolver(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const html::origin_id party = party_of(ctx);
  if (party == html::no_origin) return JS_FALSE;
  xruntime& rt = xruntime::of(ctx);
  *rt.value_of_party(rt.module_url_resolvers, party, true) = argc > 0 ? hvalue(ctx, argv[0]) : hvalue(JS_UNDEFINED);
  return JS_TRUE;
}

int dravin_module_init(JSContext* ctx, JSModuleDef* m) {
  int n = 0;
  const JSCFunctionListEntry* list = dravin_module_members(n);
  return JS_SetModuleExportList(ctx, m, list, n);
}

}  // namespace

const JSCFunctionListEntry* dravin_module_members(int& count) {
  using namespace dravin_data;
  static const JSCFunctionListEntry list[] = {
      JS_CFUNC_DEF("$", 1, js_find_first),
      JS_CFUNC_DEF("$$", 1, js_find_all),
      JS_CFUNC_DEF("on", 3, js_on),
      JS_CFUNC_DEF("off", 1, js_off),
      JS_CFUNC_DEF("once", 4, js_once),
      JS_CFUNC_DEF("onGlobalEvent", 2, js_on_global),
      JS_CFUNC_DEF("offGlobalEvent", 1, js_off_global),
      JS_CFUNC_DEF("devicePixels", 2, js_device_pixels),
      JS_CFUNC_DEF("uuid", 1, js_uuid),
      JS_CFUNC_DEF("loadLibrary", 1, js_load_library),
      JS_CFUNC_DEF("encode", 2, js_encode),
      JS_CFUNC_DEF("decode", 2, js_decode),
      JS_CFUNC_DEF("unicode", 3, js_unicode),
      JS_CFUNC_DEF("compress", 2, js_compress),
      JS_CFUNC_DEF("decompress", 2, js_decompress),
      JS_CFUNC_DEF("md5", 1, js_md5),
      JS_CFUNC_DEF("crc32", 1, js_crc32),
      JS_CFUNC_DEF("toBase64", 1, js_to_base64),
      JS_CFUNC_DEF("fromBase64", 1, js_from_base64),
      JS_CFUNC_DEF("compileFile", 2, js_compile_file),
      JS_CFUNC_DEF("import", 1, js_import),
      JS_CFUNC_DEF("parseValue", 1, js_parse_value),
      JS_CFUNC_DEF("setModuleUrlResolver", 1, js_set_module_url_resolver),
      JS_PROP_STRING_DEF("VERSION", "1.0.0.1", JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      JS_PROP_STRING_DEF("REVISION", "100", JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
      JS_PROP_STRING_DEF("JSENGINE_VERSION", "1.0.0.1", JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),
  };
  count = int(sizeof list / sizeof *list);
  return list;
}

JSModuleDef* create_dravin_module(JSContext* ctx) {
  JSModuleDef* m = JS_NewCModule(ctx, "@dravin", &dravin_module_init);
  if (!m) return nullptr;
  int n = 0;
  const JSCFunctionListEntry* list = dravin_module_members(n);
  if (JS_AddModuleExportList(ctx, m, list, n) < 0) return nullptr;
  return m;
}

void register_dravin_module(JSContext* ctx) { create_dravin_module(ctx); }

}  // namespace dvjs
