// The console object and its methods.
#include "engine/xdomjs/globals/xconsole.h"

#include <algorithm>
#include <cstring>

#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

JSClassID console_class_id = 0;

// The longest key text of an object message, in bytes.
constexpr size_t max_key_bytes = 259;

// The document (or application) context running the call; null for an
// engine context without one.
context* calling_context(JSContext* ctx) { return dynamic_cast<context*>(xcontext::host_of(ctx)); }

tool::ustring text_of(JSContext* ctx, JSValueConst v) { return from_js<tool::ustring>(ctx, v); }

// The console's line for values: formatted when the first is a string and
// others follow (or always, with `format_single`), else the texts joined by
// one space.
tool::ustring line_of(JSContext* ctx, int argc, JSValueConst* argv, bool format_single) {
  tool::ustring text;
  if (argc > (format_single ? 0 : 1) && JS_IsString(argv[0])) {
    const tool::ustring fmt = text_of(ctx, argv[0]);
    xcontext(ctx).format(text, fmt.chars(), argc - 1, argv + 1);
    return text;
  }
  for (int i = 0; i < argc; ++i) text = text + (i ? tool::ustring(u" ") : tool::ustring()) + text_of(ctx, argv[i]);
  return text;
}

// A line to the view's host output, or without a view to the fallback.
void host_output(JSContext* ctx, uint32_t channel, uint32_t severity, const tool::ustring& text) {
  context* c = calling_context(ctx);
  html::view* v = c ? c->get_view() : nullptr;
  if (v)
    v->default_output(channel, severity, text.chars());
  else
    fallback_output(channel, severity, text.chars());
}

// Runs a console method, turning a native error into its script error; the
// script of a closed context has no console to write to.
template <class F> JSValue guarded(JSContext* ctx, F&& body) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  try {
    return body();
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (const exec_exception&) {
    return JS_EXCEPTION;
  }
}

template <uint32_t Severity> JSValue console_print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    if (context* c = calling_context(ctx)) return JS_NewBool(ctx, c->print(Severity, argc, argv));
    tool::ustring text = line_of(ctx, argc, argv, true) + tool::ustring(u"\n");
    fallback_output(3, Severity, text.chars());
    return JS_TRUE;
  });
}

JSValue console_host_print(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    // a comma goes in only once something has been written
    tool::ustring text;
    for (int i = 0; i < argc; ++i) {
      if (text.length()) text = text + tool::ustring(u",");
      text = text + text_of(ctx, argv[i]);
    }
    host_output(ctx, 3, 0, text + tool::ustring(u"\n"));
    return JS_TRUE;
  });
}

// "out": channel and severity (missing: 0), then an Array of values: a
// format string with values after it formats them, else the texts are
// joined by one space (only once the line is not empty).
JSValue console_out(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    const int channel = argc > 0 ? from_js<int>(ctx, argv[0]) : 0;
    const int severity = argc > 1 ? from_js<int>(ctx, argv[1]) : 0;
    if (argc < 3 || JS_IsArray(ctx, argv[2]) <= 0) throw om::type_error("Array expected");
    hvalue len(JS_GetPropertyStr(ctx, argv[2], "length"));
    const int n = from_js<int>(ctx, len);
    tool::array<hvalue> items;
    for (int i = 0; i < n; ++i) items.push(hvalue(JS_GetPropertyUint32(ctx, argv[2], uint32_t(i))));
    tool::array<JSValue> raw;
    for (const hvalue& v : items) raw.push(v.value());
    tool::ustring text;
    if (n > 1 && JS_IsString(raw[0])) {
      const tool::ustring fmt = text_of(ctx, raw[0]);
      xcontext(ctx).format(text, fmt.chars(), n - 1, raw.head() + 1);
    } else {
      for (int i = 0; i < n; ++i) {
        if (text.length()) text = text + tool::ustring(u" ");
        text = text + text_of(ctx, raw[i]);
      }
    }
    host_output(ctx, uint32_t(channel), uint32_t(severity), text + tool::ustring(u"\n"));
    return JS_TRUE;
  });
}

// The failure text of an object message: "{" then "key: value" pairs of
// its own enumerable keys joined by ", ", then " }".
tool::ustring object_text(JSContext* ctx, JSValueConst obj) {
  tool::ustring text(u"{");
  JSPropertyEnum* props = nullptr;
  uint32_t count = 0;
  if (JS_GetOwnPropertyNames(ctx, &props, &count, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) <
      0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    count = 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const char* key = JS_AtomToCString(ctx, props[i].atom);
    tool::string k = key ? tool::string(key, uint32_t(std::min<size_t>(strlen(key), max_key_bytes))) : tool::string();
    JS_FreeCString(ctx, key);
    hvalue v(JS_GetProperty(ctx, obj, props[i].atom));
    tool::ustring value;
    if (JS_IsException(v)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      value = tool::ustring(u"[object]");
    } else {
      value = text_of(ctx, v);
    }
    if (i) text = text + tool::ustring(u", ");
    text = text + tool::utf8_to_ustring(k.chars()) + tool::ustring(u": ") + value;
  }
  for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, props[i].atom);
  js_free(ctx, props);
  return text + tool::ustring(u" }");
}

// "assert": a false condition with messages throws an Error of their text:
// a format string formats the others, an object lists its keys and values,
// anything else is joined by ", ".
JSValue console_assert(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    if (argc < 2 || JS_ToBool(ctx, argv[0]) > 0) return JS_UNDEFINED;
    tool::ustring text;
    if (JS_IsString(argv[1])) {
      const tool::ustring fmt = text_of(ctx, argv[1]);
      xcontext(ctx).format(text, fmt.chars(), argc - 2, argv + 2);
    } else if (JS_IsObject(argv[1])) {
      text = object_text(ctx, argv[1]);
    } else {
      for (int i = 1; i < argc; ++i) {
        if (text.length()) text = text + tool::ustring(u", ");
        text = text + text_of(ctx, argv[i]);
      }
    }
    throw om::assertion_error(tool::to_utf8(text).c_str());
  });
}

JSValue console_report_exception(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  return guarded(ctx, [&] {
    context* c = calling_context(ctx);
    const JSValueConst e = argc > 0 ? argv[0] : JS_UNDEFINED;
    const bool rejection = argc > 1 && JS_ToBool(ctx, argv[1]) > 0;
    tool::ustring text;
    if (c) {
      text = c->exception_text(e, rejection);
    } else {
      text = tool::ustring(rejection ? u"Unhandled promise rejection: " : u"") +
             tool::utf8_to_ustring(xcontext(ctx).exception_text(e).chars());
    }
    if (!c || !c->get_view()) return to_js<tool::ustring>(ctx, text);
    hvalue fn(JS_GetPropertyStr(ctx, self, rejection ? "warn" : "error"));
    if (JS_IsException(fn)) return JS_EXCEPTION;
    if (!JS_IsFunction(ctx, fn)) return to_js<tool::ustring>(ctx, text);
    hvalue arg(to_js<tool::ustring>(ctx, text));
    JSValue a[1] = {arg};
    hvalue r(JS_Call(ctx, fn, self, 1, a));
    if (JS_IsException(r)) return JS_EXCEPTION;
    c->schedule_pending_jobs();
    return to_js<tool::ustring>(ctx, JS_ToBool(ctx, r) > 0 ? tool::ustring() : text);
  });
}

// The constructor, reached only through "constructor" of a Console object:
// a Console object of the new target's prototype with no native console.
JSValue console_construct(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  hvalue proto(JS_GetPropertyStr(ctx, new_target, "prototype"));
  if (JS_IsException(proto)) return JS_EXCEPTION;
  return JS_NewObjectProtoClass(ctx, proto, console_class_id);
}

void console_finalizer(JSRuntime*, JSValue obj) {
  if (auto* c = static_cast<xconsole*>(JS_GetOpaque(obj, console_class_id))) c->release();
}

const JSCFunctionListEntry console_funcs[] = {
    JS_CFUNC_DEF("log", 1, console_print<0>),     JS_CFUNC_DEF("warn", 1, console_print<1>),
    JS_CFUNC_DEF("info", 1, console_print<0>),    JS_CFUNC_DEF("error", 1, console_print<2>),
    JS_CFUNC_DEF("print", 1, console_host_print), JS_CFUNC_DEF("out", 3, console_out),
    JS_CFUNC_DEF("assert", 2, console_assert),    JS_CFUNC_DEF("reportException", 2, console_report_exception),
};

}  // namespace

xconsole* console_instance() {
  // lives until the process ends: contexts of any thread may still wrap it
  static tool::handle<xconsole> one(new xconsole());
  return one.ptr();
}

void init_console_class(JSContext* ctx) {
  static const JSClassDef def = {"Console", console_finalizer, nullptr, nullptr, nullptr};
  class_spec spec{&console_class_id, &def};
  spec.proto_funcs = console_funcs;
  spec.proto_count = int(sizeof console_funcs / sizeof *console_funcs);
  spec.ctor = console_construct;
  spec.ctor_length = 2;
  // linked with the prototype but kept off the global object
  hvalue nowhere(JS_NewObject(ctx));
  JSValue r = register_class(ctx, spec, nowhere);
  JS_FreeValue(ctx, r);
}

JSValue console_object(JSContext* ctx, xconsole* c) {
  if (!c) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(console_class_id));
  if (JS_IsException(obj)) return obj;
  c->add_ref();
  JS_SetOpaque(obj, c);
  return obj;
}

}  // namespace dvjs
