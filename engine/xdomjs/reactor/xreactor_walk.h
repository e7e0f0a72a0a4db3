// The two walks of script containers the reactor makes, one instance per
// callback: the elements of an array in index order (the length read
// once), and the own enumerable properties of an object (string and symbol
// keys, in own-key order, the key table taken once and freed at the end).
// A property read that throws leaves the walk with exec_exception.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

// f(index, value); false (nothing visited) when the value is no array.
template <class F> bool each_element(xcontext& c, JSValueConst arr, F&& f) {
  if (JS_IsArray(c, arr) <= 0) return false;
  hvalue length_value(JS_GetPropertyStr(c, arr, "length"));
  if (JS_IsException(length_value)) throw exec_exception();
  uint32_t length = 0;
  if (JS_ToUint32(c, &length, length_value.value()) < 0) throw exec_exception();
  for (uint32_t i = 0; i < length; ++i) {
    hvalue item(JS_GetPropertyUint32(c, arr, i));
    if (JS_IsException(item)) throw exec_exception();
    f(i, item);
  }
  return true;
}

// f(atom, value); false (nothing visited) when the value is no object.
template <class F> bool each_own_property(xcontext& c, JSValueConst obj, F&& f) {
  if (!JS_IsObject(obj)) return false;
  JSPropertyEnum* tab = nullptr;
  uint32_t len = 0;
  if (JS_GetOwnPropertyNames(c, &tab, &len, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0)
    throw exec_exception();
  struct table_guard {
    JSContext* ctx;
    JSPropertyEnum* tab;
    uint32_t len;
    ~table_guard() { JS_FreePropertyEnum(ctx, tab, len); }
  } guard{c, tab, len};
  for (uint32_t i = 0; i < len; ++i) {
    hvalue v(JS_GetProperty(c, obj, tab[i].atom));
    if (JS_IsException(v)) throw exec_exception();
    f(tab[i].atom, v);
  }
  return true;
}

// The identity attributes a call site hands on: each name's value read
// from `from` (undefined when absent, or when `from` is no object); true
// when any is defined.
inline bool read_identity(xcontext& c, JSValueConst from, const JSAtom* names, int n, hvalue* values) {
  bool any = false;
  for (int i = 0; i < n; ++i) {
    values[i] = JS_IsObject(from) ? hvalue(JS_GetProperty(c, from, names[i])) : hvalue(JS_UNDEFINED);
    if (JS_IsException(values[i])) throw exec_exception();
    any = any || !JS_IsUndefined(values[i]);
  }
  return any;
}

// Sets the defined values on `to`; "class" (the atom `class_atom`) is
// joined after the class `own` holds when that is defined: "own given".
inline void write_identity(xcontext& c, JSValueConst to, const JSAtom* names, int n, const hvalue* values,
                           JSAtom class_atom, JSValueConst own) {
  for (int i = 0; i < n; ++i) {
    if (JS_IsUndefined(values[i])) continue;
    if (names[i] == class_atom && JS_IsObject(own)) {
      hvalue mine(JS_GetProperty(c, own, class_atom));
      if (JS_IsException(mine)) throw exec_exception();
      if (!JS_IsUndefined(mine)) {
        const tool::string joined =
            from_js<tool::string>(c, mine) + tool::string(" ") + from_js<tool::string>(c, values[i]);
        JS_SetProperty(c, to, class_atom, JS_NewStringLen(c, joined.c_str(), joined.length()));
        continue;
      }
    }
    JS_SetProperty(c, to, names[i], JS_DupValue(c, values[i]));
  }
}

// Runs a native member's body, letting a failed call into script leave as
// the script's own exception (still pending) through the wrapper.
template <class F> decltype(auto) passing_script_errors(F&& f) {
  try {
    return f();
  } catch (const exec_exception&) {
    throw om::js_error(hvalue(JS_EXCEPTION));
  }
}

}  // namespace dvjs
