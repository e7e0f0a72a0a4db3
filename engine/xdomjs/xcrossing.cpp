#include "engine/xdomjs/xcrossing.h"

#include <cmath>
#include <unordered_map>

#include "engine/tool/tl_value.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_handles.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace dvjs {

namespace {

constexpr int max_depth = 256;
// The elements and properties one copy takes at the most: a sparse array's
// length, or a page's object of millions of keys, would otherwise hold the
// receiver's thread for as long as the giver likes.
constexpr int64_t max_values = int64_t(1) << 22;

// The constructors of the typed arrays by JS_GetTypedArrayType's number.
constexpr const char* typed_array_names[] = {
    "DataView",   "Uint8ClampedArray", "Int8Array",     "Uint8Array",     "Int16Array",   "Uint16Array",
    "Int32Array", "Uint32Array",       "BigInt64Array", "BigUint64Array", "Float32Array", "Float64Array",
};

// Nothing of the giver's may arrive, its exceptions included: a failure
// is a TypeError of the receiver's with the text alone.
struct copy_failed {
  tool::string text;
};

class copier {
 public:
  copier(JSContext* to, JSContext* from) : to(to), from(from ? from : to) {}
  ~copier() {
    for (auto& [key, v] : made) JS_FreeValue(to, v);
  }

  // A copy (a new reference of `to`), or JS_UNDEFINED for what does not
  // arrive.
  JSValue copy(JSValueConst v, int depth) {
    if (!JS_IsObject(v)) return JS_DupValue(to, v);
    if (depth > max_depth) throw copy_failed{"value nested too deeply"};
    void* key = JS_VALUE_GET_PTR(v);
    if (const auto found = made.find(key); found != made.end()) return JS_DupValue(to, found->second);
    if (JS_IsFunction(from, v)) return JS_UNDEFINED;
    const int is_array = JS_IsArray(from, v);
    if (is_array < 0) throw copy_failed{taken_text()};
    if (is_array) return array(v, key, depth);
    if (JS_IsError(from, v)) return error(v, key);
    double when = 0;
    if (JS_IsDate(from, v, &when)) return remember(key, JS_NewDate(to, when));
    uint8_t* data = nullptr;
    size_t size = 0;
    if (JS_TryGetArrayBuffer(from, v, &data, &size)) return remember(key, JS_NewArrayBufferCopy(to, data, size));
    uint8_t kind = 0;
    if (JS_GetTypedArrayType(from, v, &kind)) return typed_array(v, key, kind);
    // (a revoked proxy threw at the array test already)
    if (JS_IsPlainObject(from, v)) return object(v, key, depth);
    if (window_class_id && JS_GetOpaque(v, window_class_id)) return remember(key, window(v));
    return remember(key, native(v));
  }

  JSContext* to;
  JSContext* from;

 private:
  // The text of the giver's pending exception, which is dropped.
  tool::string taken_text() {
    hvalue x(JS_GetException(from));
    hvalue message(JS_IsError(from, x) ? JS_GetPropertyStr(from, x, "message") : JS_DupValue(from, x));
    if (JS_IsException(message)) {
      JS_FreeValue(from, JS_GetException(from));
      return tool::string("the value could not be read");
    }
    const char* text = JS_IsString(message) ? JS_ToCString(from, message) : nullptr;
    tool::string out(text ? text : "the value could not be read");
    if (text) JS_FreeCString(from, text);
    return out;
  }
  JSValue checked(JSValue made_value) {
    if (JS_IsException(made_value)) throw copy_failed{taken_text()};
    return made_value;
  }
  // Keeps the copy for a second meeting; answers a new reference.
  JSValue remember(void* key, JSValue made_value) {
    made_value = checked(made_value);
    if (JS_IsObject(made_value)) made.emplace(key, JS_DupValue(to, made_value));
    return made_value;
  }
  JSValue read(JSValueConst obj, JSAtom name) { return checked(JS_GetProperty(from, obj, name)); }
  // Counts n more values against the bound of one copy.
  void take(int64_t n) {
    if (n > max_values - taken) throw copy_failed{"value too large to copy"};
    taken += n;
  }

  JSValue array(JSValueConst v, void* key, int depth) {
    int64_t n = 0;
    if (JS_GetLength(from, &n, v) < 0) throw copy_failed{taken_text()};
    take(n);
    hvalue out(remember(key, JS_NewArray(to)));
    for (int64_t i = 0; i < n; ++i) {
      hvalue item(checked(JS_GetPropertyInt64(from, v, i)));
      JSValue c = copy(item, depth + 1);
      if (JS_DefinePropertyValueInt64(to, out, i, c, JS_PROP_C_W_E) < 0) throw copy_failed{taken_text()};
    }
    return out.detach();
  }

  JSValue object(JSValueConst v, void* key, int depth) {
    JSPropertyEnum* tab = nullptr;
    uint32_t len = 0;
    if (JS_GetOwnPropertyNames(from, &tab, &len, v, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
      throw copy_failed{taken_text()};
    struct names {
      JSContext* ctx;
      JSPropertyEnum* tab;
      uint32_t len;
      ~names() { JS_FreePropertyEnum(ctx, tab, len); }
    } held{from, tab, len};
    take(len);
    hvalue out(remember(key, JS_NewObject(to)));
    for (uint32_t i = 0; i < len; ++i) {
      hvalue item(read(v, tab[i].atom));
      JSValue c = copy(item, depth + 1);
      if (JS_IsUndefined(c) && !JS_IsUndefined(item)) continue;  // what does not arrive is left out
      if (JS_DefinePropertyValue(to, out, tab[i].atom, c, JS_PROP_C_W_E) < 0) throw copy_failed{taken_text()};
    }
    return out.detach();
  }

  JSValue error(JSValueConst v, void* key) {
    hvalue message(read(v, xruntime::of(from).atoms.message));
    hvalue made_error(remember(key, JS_NewError(to)));
    if (JS_IsString(message) &&
        JS_DefinePropertyValue(to, made_error, xruntime::of(to).atoms.message, JS_DupValue(to, message),
                               JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
      throw copy_failed{taken_text()};
    return made_error.detach();
  }

  JSValue typed_array(JSValueConst v, void* key, uint8_t kind) {
    if (kind >= sizeof typed_array_names / sizeof *typed_array_names) return JS_UNDEFINED;
    size_t offset = 0, length = 0, per_element = 0;
    hvalue buffer(checked(JS_GetTypedArrayBuffer(from, v, &offset, &length, &per_element)));
    size_t size = 0;
    uint8_t* bytes = JS_GetArrayBuffer(from, &size, buffer);
    if (!bytes || offset + length > size) throw copy_failed{"the value could not be read"};
    hvalue copied(checked(JS_NewArrayBufferCopy(to, bytes + offset, length)));
    hvalue global(JS_GetGlobalObject(to));
    hvalue ctor(checked(JS_GetPropertyStr(to, global, typed_array_names[kind])));
    if (!JS_IsConstructor(to, ctor)) return JS_UNDEFINED;
    JSValue args[1] = {copied.value()};
    return remember(key, JS_CallConstructor(to, ctor, 1, args));
  }

  JSValue window(JSValueConst v) {
    xview* w = window_from_js_or_null(from, v);
    return w ? view_to_js(to, w) : JS_NULL;
  }

  // An object of a native class, through its native value: the kinds the
  // tool::value conversions carry by value arrive; a live object (a proxy
  // value), a native asset or functor does not.
  JSValue native(JSValueConst v) {
    tool::value value;
    try {
      value = from_js<tool::value>(from, v);
    } catch (om::error& e) {
      throw copy_failed{tool::string(e.what())};
    }
    switch (value.type()) {
      case tool::value::t_object_proxy:
      case tool::value::t_asset: return JS_UNDEFINED;
      case tool::value::t_resource:
        if (!value.get_resource() || value.get_resource()->is_of_type(tool::native_functor_holder::class_id()))
          return JS_UNDEFINED;
        break;
      default: break;
    }
    return to_js<tool::value>(to, value);
  }

  std::unordered_map<void*, JSValue> made;
  int64_t taken = 0;
};

}  // namespace

JSValue copy_across(JSContext* to, JSValueConst v, JSContext* from) {
  copier c(to, from);
  try {
    return c.copy(v, 0);
  } catch (copy_failed& f) {
    return JS_ThrowTypeError(to, "%s", f.text.c_str());
  }
}

}  // namespace dvjs
