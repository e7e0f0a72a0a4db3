// The global JSON object: JSON.parse with its reviver and JSON.stringify,
// the stringify service JS_JSONStringify (also used by the host for its
// own JSON output), the recursive text writer js_json_to_str with its
// cycle test and indentation, and the JSON quoting of strings.
#include <math.h>

#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- quoting ---------------------------------------------------------------------------------------

static int json_put_escape(StringBuffer* b, uint32_t c) {
  static const char hex[] = "0123456789abcdef";
  char buf[6] = {'\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15]};
  return string_buffer_write8(b, reinterpret_cast<const uint8_t*>(buf), 6);
}

// Serves string values and member names alike. A nonzero result means a write failed and the
// buffer may hold half a string, so the caller has to drop the whole text.
static int json_quote_to(StringBuffer* b, const JSString* p) {
  if (string_buffer_putc8(b, '\"')) return -1;
  int len = static_cast<int>(p->len);
  for (int i = 0; i < len; i++) {
    uint32_t c = static_cast<uint32_t>(string_get(p, i));
    int ret;
    // Only the quote, the backslash, control characters below 0x20 and unpaired surrogates are
    // changed; "/" and 0x7f, for example, pass through as they are.
    switch (c) {
      case '\b': ret = string_buffer_puts8(b, "\\b"); break;
      case '\t': ret = string_buffer_puts8(b, "\\t"); break;
      case '\n': ret = string_buffer_puts8(b, "\\n"); break;
      case '\f': ret = string_buffer_puts8(b, "\\f"); break;
      case '\r': ret = string_buffer_puts8(b, "\\r"); break;
      case '\"': ret = string_buffer_puts8(b, "\\\""); break;
      case '\\': ret = string_buffer_puts8(b, "\\\\"); break;
      default:
        if (c < 0x20) {
          ret = json_put_escape(b, c);
        } else if (c >= 0xD800 && c <= 0xDBFF) {
          // a high surrogate stays only with its low half
          uint32_t c2 = i + 1 < len ? static_cast<uint32_t>(string_get(p, i + 1)) : 0;
          // Both halves are copied together and the low one is stepped over; otherwise the next
          // round would take it for a lone half and escape it. At the end of the string c2 is 0,
          // which fails this test.
          if (c2 >= 0xDC00 && c2 <= 0xDFFF) {
            ret = string_buffer_putc16(b, c) || string_buffer_putc16(b, c2);
            i++;
          } else {
            ret = json_put_escape(b, c);
          }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
          // A low half that gets here has no partner. Escaping it keeps the output valid Unicode,
          // so it can later be stored as UTF-8 without loss.
          ret = json_put_escape(b, c);
        } else {
          ret = string_buffer_putc16(b, c);
        }
        break;
    }
    if (ret) return -1;
  }
  return string_buffer_putc8(b, '\"');
}

JSValue js_string_quote_json(JSContext* ctx, JSValueConst val) {
  JSValue str = JS_ToStringCheckObject(ctx, val);
  if (JS_IsException(str)) return str;
  StringBuffer b;
  JSString* p = JS_VALUE_GET_STRING(str);
  // The two extra units are for the quotes; escapes make the text longer than this first size. p
  // belongs to str, so str stays held until quoting is over.
  if (string_buffer_init2(ctx, &b, static_cast<int>(p->len) + 2, p->is_wide_char) || json_quote_to(&b, p)) {
    string_buffer_free(&b);
    JS_FreeValue(ctx, str);
    return JS_EXCEPTION;
  }
  JS_FreeValue(ctx, str);
  return string_buffer_end(&b);
}

// ---- JSON.parse ------------------------------------------------------------------------------------

static JSValue js_json_parse(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  size_t len;
  const char* str = JS_ToCStringLen(ctx, &len, argv[0]);
  if (!str) return JS_EXCEPTION;
  JSValue obj = JS_ParseJSON(ctx, str, len, "<input>");
  JS_FreeCString(ctx, str);
  if (JS_IsException(obj)) return obj;
  // A second argument that is not a function is ignored, and the parsed value is returned as it
  // is.
  if (argc > 1 && JS_IsFunction(ctx, argv[1])) {
    JSValueConst reviver = argv[1];
    // The reviver needs a holder for the topmost value too, so the result is placed in a fresh
    // object under the empty key. The last reviver call gets that key, and what it returns, even
    // undefined, is the result of JSON.parse.
    JSValue root = JS_NewObject(ctx);
    if (JS_IsException(root)) {
      JS_FreeValue(ctx, obj);
      return root;
    }
    // obj is handed over to root here, also on failure, which is why the error path frees root
    // alone.
    if (JS_DefinePropertyValue(ctx, root, JS_ATOM_empty_string, obj, JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, root);
      return JS_EXCEPTION;
    }
    obj = internalize_json_property(ctx, root, JS_ATOM_empty_string, reviver);
    JS_FreeValue(ctx, root);
  }
  return obj;
}

// ---- the text writer -------------------------------------------------------------------------------

// Whether the array `arr` holds a value SameValueZero to `val`; -1 on
// exception.
static int json_array_holds(JSContext* ctx, JSValueConst arr, JSValueConst val) {
  // A linear search that serves two arrays: the stack of open objects in the cycle test and the
  // list of names taken from an array replacer.
  int64_t len;
  if (js_get_length64(ctx, &len, arr)) return -1;
  for (int64_t i = 0; i < len; i++) {
    JSValue el = JS_GetPropertyInt64(ctx, arr, i);
    if (JS_IsException(el)) return -1;
    bool same = js_same_value_zero(ctx, el, val);
    JS_FreeValue(ctx, el);
    if (same) return 1;
  }
  return 0;
}

static int js_json_to_str(JSContext* ctx, JSONStringifyContext* jsc, JSValueConst holder, JSValue val,
                          JSValueConst indent);

// Writes the members of an object or the elements of an array; val is on
// the stack.
static int json_write_object(JSContext* ctx, JSONStringifyContext* jsc, JSValueConst val, JSValueConst indent) {
  // These start as undefined so that the clean-up at done can free all four from whichever step
  // failed.
  JSValue indent1 = JS_UNDEFINED, sep = JS_UNDEFINED, sep1 = JS_UNDEFINED, tab = JS_UNDEFINED;
  int ret = -1;
  // With a gap of two spaces and an indent of two, indent1 is four spaces. sep, a newline plus
  // indent1, goes before each item, and the outer indent is kept for the closing bracket.
  indent1 = JS_ConcatStrings(ctx, JS_DupValue(ctx, indent), JS_DupValue(ctx, jsc->gap));
  if (JS_IsException(indent1)) goto done;
  // Without a gap the separators are empty strings, so the same writes below give the compact form
  // {"a":1} instead of one member per line with a space after the colon.
  if (JS_IsEmptyString(jsc->gap)) {
    sep = JS_DupValue(ctx, jsc->empty);
    sep1 = JS_DupValue(ctx, jsc->empty);
  } else {
    sep = JS_ConcatStrings(ctx, JS_NewString(ctx, "\n"), JS_DupValue(ctx, indent1));
    if (JS_IsException(sep)) goto done;
    sep1 = JS_NewString(ctx, " ");
    if (JS_IsException(sep1)) goto done;
  }
  {
    int is_array = JS_IsArray(ctx, val);
    if (is_array < 0) goto done;
    if (is_array) {
      int64_t len;
      // The length is read once. If a toJSON method or the replacer shortens the array meanwhile,
      // the missing elements read as undefined and are written as null.
      if (js_get_length64(ctx, &len, val)) goto done;
      if (string_buffer_putc8(jsc->b, '[')) goto done;
      for (int64_t i = 0; i < len; i++) {
        if (i > 0 && string_buffer_putc8(jsc->b, ',')) goto done;
        if (string_buffer_concat_value(jsc->b, sep)) goto done;
        JSValue v = JS_GetPropertyInt64(ctx, val, i);
        if (JS_IsException(v)) goto done;
        // toJSON and the replacer receive the index as a string, so the first element is announced
        // as "0" and not as the number 0.
        JSValue key = JS_ToStringFree(ctx, JS_NewInt64(ctx, i));
        if (JS_IsException(key)) {
          JS_FreeValue(ctx, v);
          goto done;
        }
        v = js_json_check(ctx, jsc, val, v, key);
        JS_FreeValue(ctx, key);
        if (JS_IsException(v)) goto done;
        // An element cannot be left out without moving those behind it, so [1, undefined, 2]
        // becomes [1,null,2].
        if (JS_IsUndefined(v)) v = JS_NULL;
        // js_json_to_str takes v over even when it fails, so nothing is left to free before the
        // jump.
        if (js_json_to_str(ctx, jsc, val, v, indent1)) goto done;
      }
      // Puts the closing bracket on a line of its own at the outer indent. An empty array skips
      // this and stays "[]".
      if (len > 0 && !JS_IsEmptyString(jsc->gap)) {
        if (string_buffer_putc8(jsc->b, '\n') || string_buffer_concat_value(jsc->b, indent)) goto done;
      }
      if (string_buffer_putc8(jsc->b, ']')) goto done;
    } else {
      // An array replacer supplies the names, in its own order, for objects at every depth; it has
      // no effect on array elements. Otherwise the object's own enumerable string keys are used.
      if (!JS_IsUndefined(jsc->property_list))
        tab = JS_DupValue(ctx, jsc->property_list);
      else
        tab = JS_GetOwnPropertyNames2(ctx, val, JS_GPN_ENUM_ONLY | JS_GPN_STRING_MASK, JS_ITERATOR_KIND_KEY);
      if (JS_IsException(tab)) goto done;
      int64_t len;
      if (js_get_length64(ctx, &len, tab)) goto done;
      if (string_buffer_putc8(jsc->b, '{')) goto done;
      // The index cannot tell whether a comma is due, because members may be skipped: in {a:
      // undefined, b: 1} the first member written has i equal to 1.
      bool has_content = false;
      for (int64_t i = 0; i < len; i++) {
        JSValue prop = JS_GetPropertyInt64(ctx, tab, i);
        if (JS_IsException(prop)) goto done;
        // JS_GetPropertyValue consumes the key it is given, and prop is still needed for the
        // filter and for the quoted name.
        JSValue v = JS_GetPropertyValue(ctx, val, JS_DupValue(ctx, prop));
        if (JS_IsException(v)) {
          JS_FreeValue(ctx, prop);
          goto done;
        }
        v = js_json_check(ctx, jsc, val, v, prop);
        if (JS_IsException(v)) {
          JS_FreeValue(ctx, prop);
          goto done;
        }
        // The separator and name are written only once the filter has kept the value; written
        // earlier, they would stay behind without a value for a skipped member.
        if (!JS_IsUndefined(v)) {
          if ((has_content && string_buffer_putc8(jsc->b, ',')) || string_buffer_concat_value(jsc->b, sep) ||
              json_quote_to(jsc->b, JS_VALUE_GET_STRING(prop)) || string_buffer_putc8(jsc->b, ':') ||
              string_buffer_concat_value(jsc->b, sep1)) {
            JS_FreeValue(ctx, prop);
            JS_FreeValue(ctx, v);
            goto done;
          }
          JS_FreeValue(ctx, prop);
          if (js_json_to_str(ctx, jsc, val, v, indent1)) goto done;
          has_content = true;
        } else {
          JS_FreeValue(ctx, prop);
        }
      }
      if (has_content && !JS_IsEmptyString(jsc->gap)) {
        if (string_buffer_putc8(jsc->b, '\n') || string_buffer_concat_value(jsc->b, indent)) goto done;
      }
      if (string_buffer_putc8(jsc->b, '}')) goto done;
    }
  }
  ret = 0;
done:
  JS_FreeValue(ctx, tab);
  JS_FreeValue(ctx, sep1);
  JS_FreeValue(ctx, sep);
  JS_FreeValue(ctx, indent1);
  return ret;
}

// Takes over val on every path and returns nonzero with an exception pending on failure. It
// expects a value that js_json_check has already filtered.
static int js_json_to_str(JSContext* ctx, JSONStringifyContext* jsc, JSValueConst holder, JSValue val,
                          JSValueConst indent) {
  (void)holder;
  if (JS_IsObject(val)) {
    JSObject* p = JS_VALUE_GET_OBJ(val);
    // Wrapper objects are written as the primitive they hold, so new String("a") gives "a" in
    // quotes. They contain no members to walk and therefore bypass the cycle test.
    switch (p->class_id) {
      case JS_CLASS_STRING:
        val = JS_ToStringFree(ctx, val);
        if (JS_IsException(val)) return -1;
        goto write_primitive;
      case JS_CLASS_NUMBER:
        val = JS_ToNumberFree(ctx, val);
        if (JS_IsException(val)) return -1;
        goto write_primitive;
      case JS_CLASS_BOOLEAN: {
        // p is kept alive by val, so the text is appended before val is released.
        int ret = string_buffer_concat_value(jsc->b, p->u.object_data);
        JS_FreeValue(ctx, val);
        return ret;
      }
      case JS_CLASS_BIG_FLOAT: return string_buffer_concat_value_free(jsc->b, val);
      case JS_CLASS_BIG_INT:
        JS_FreeValue(ctx, val);
        JS_ThrowTypeError(ctx, "bigint are forbidden in JSON.stringify");
        return -1;
      default: break;
    }
    // deep nesting ends in an error instead of exhausting the native stack
    if (js_check_stack_overflow(ctx->rt, 0)) {
      JS_FreeValue(ctx, val);
      JS_ThrowStackOverflow(ctx);
      return -1;
    }
    // A result of 1 means val is one of its own ancestors. With -1 an exception is already
    // pending, so no second one is thrown. The stack holds only open objects, so the same object
    // twice side by side, as in [x, x], is no cycle.
    int found = json_array_holds(ctx, jsc->stack, val);
    if (found) {
      JS_FreeValue(ctx, val);
      if (found > 0) JS_ThrowTypeError(ctx, "circular reference");
      return -1;
    }
    int64_t depth;
    // depth is the length before the push and thus the index of the new entry. Setting the length
    // back to it after the members are written removes exactly this object.
    if (js_get_length64(ctx, &depth, jsc->stack) ||
        JS_DefinePropertyValueInt64(ctx, jsc->stack, depth, JS_DupValue(ctx, val), JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, val);
      return -1;
    }
    int ret = json_write_object(ctx, jsc, val, indent);
    JS_FreeValue(ctx, val);
    // pop the object off the stack
    if (JS_SetProperty(ctx, jsc->stack, JS_ATOM_length, JS_NewInt64(ctx, depth)) < 0) ret = -1;
    return ret;
  }
write_primitive:
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_STRING: {
      int ret = json_quote_to(jsc->b, JS_VALUE_GET_STRING(val));
      JS_FreeValue(ctx, val);
      return ret;
    }
    case JS_TAG_FLOAT64:
      // JSON has no notation for NaN and the infinities, so they are written as null.
      if (!isfinite(JS_VALUE_GET_FLOAT64(val))) {
        JS_FreeValue(ctx, val);
        return string_buffer_puts8(jsc->b, "null");
      }
      [[fallthrough]];
    case JS_TAG_INT:
    case JS_TAG_BOOL:
    case JS_TAG_NULL:
    case JS_TAG_BIG_FLOAT: return string_buffer_concat_value_free(jsc->b, val);
    case JS_TAG_BIG_INT:
      JS_FreeValue(ctx, val);
      JS_ThrowTypeError(ctx, "bigint are forbidden in JSON.stringify");
      return -1;
    default: JS_FreeValue(ctx, val); return 0;
  }
}

// ---- the stringify service -------------------------------------------------------------------------

JSValue JS_JSONStringify(JSContext* ctx, JSValueConst obj, JSValueConst replacer, JSValueConst space0) {
  StringBuffer b_s;
  JSONStringifyContext jsc_s, *jsc = &jsc_s;
  JSValue val, wrapper = JS_UNDEFINED, space = JS_UNDEFINED, ret = JS_EXCEPTION;

  // The value fields the clean-up frees are set before the first jump to it can happen.
  // replacer_func is only borrowed from the caller and is not among them.
  jsc->replacer_func = JS_UNDEFINED;
  jsc->stack = JS_UNDEFINED;
  jsc->property_list = JS_UNDEFINED;
  jsc->gap = JS_UNDEFINED;
  jsc->b = &b_s;
  jsc->empty = JS_AtomToString(ctx, JS_ATOM_empty_string);
  string_buffer_init(ctx, jsc->b, 0);
  jsc->stack = JS_NewArray(ctx);
  if (JS_IsException(jsc->stack)) goto exception;

  // A function and a name list exclude each other, so at most one of replacer_func and
  // property_list is set. A replacer of another kind leaves both undefined and changes nothing.
  if (JS_IsFunction(ctx, replacer)) {
    jsc->replacer_func = replacer;
  } else {
    int is_array = JS_IsArray(ctx, replacer);
    if (is_array < 0) goto exception;
    if (is_array) {
      jsc->property_list = JS_NewArray(ctx);
      if (JS_IsException(jsc->property_list)) goto exception;
      int64_t len, n = 0;
      if (js_get_length64(ctx, &len, replacer)) goto exception;
      // Collects the names as strings without duplicates. Numbers are converted before the
      // comparison, so [1, "1", {}] yields the single name "1". Entries that are neither strings,
      // numbers nor their wrapper objects are passed over.
      for (int64_t i = 0; i < len; i++) {
        JSValue v = JS_GetPropertyInt64(ctx, replacer, i);
        if (JS_IsException(v)) goto exception;
        if (JS_IsObject(v)) {
          JSObject* p = JS_VALUE_GET_OBJ(v);
          if (p->class_id == JS_CLASS_STRING || p->class_id == JS_CLASS_NUMBER) {
            v = JS_ToStringFree(ctx, v);
            if (JS_IsException(v)) goto exception;
          } else {
            JS_FreeValue(ctx, v);
            continue;
          }
        } else if (JS_IsNumber(v)) {
          v = JS_ToStringFree(ctx, v);
          if (JS_IsException(v)) goto exception;
        } else if (!JS_IsString(v)) {
          JS_FreeValue(ctx, v);
          continue;
        }
        int present = json_array_holds(ctx, jsc->property_list, v);
        if (present < 0) {
          JS_FreeValue(ctx, v);
          goto exception;
        }
        if (present) {
          JS_FreeValue(ctx, v);
          continue;
        }
        // n counts the kept names rather than the entries read, so the list has no holes. v
        // belongs to the list from here on, also when the call fails.
        if (JS_DefinePropertyValueInt64(ctx, jsc->property_list, n++, v, JS_PROP_C_W_E | JS_PROP_THROW) < 0)
          goto exception;
      }
    }
  }

  space = JS_DupValue(ctx, space0);
  if (JS_IsObject(space)) {
    JSObject* p = JS_VALUE_GET_OBJ(space);
    if (p->class_id == JS_CLASS_NUMBER) {
      space = JS_ToNumberFree(ctx, space);
    } else if (p->class_id == JS_CLASS_STRING) {
      space = JS_ToStringFree(ctx, space);
    }
    if (JS_IsException(space)) goto exception;
  }
  if (JS_IsNumber(space)) {
    int n;
    // 20 becomes 10, and -1 becomes 0, which gives an empty gap and so the compact form. The
    // literal below holds exactly ten spaces, so the upper bound must not grow without it.
    if (JS_ToInt32Clamp(ctx, &n, space, 0, 10, 0)) goto exception;
    jsc->gap = js_new_string8_len(ctx, "          ", n);
  } else if (JS_IsString(space)) {
    JSString* p = JS_VALUE_GET_STRING(space);
    // A string gap is cut to its first ten units, the same limit as for numbers.
    jsc->gap = js_sub_string(ctx, p, 0, p->len < 10 ? static_cast<int>(p->len) : 10);
  } else {
    jsc->gap = JS_DupValue(ctx, jsc->empty);
  }
  JS_FreeValue(ctx, space);
  // Reset because the exception label frees space again.
  space = JS_UNDEFINED;
  if (JS_IsException(jsc->gap)) goto exception;

  wrapper = JS_NewObject(ctx);
  if (JS_IsException(wrapper)) goto exception;
  // The wrapper is the holder for the outermost value: a replacer function gets it as `this`
  // together with the empty key, just as it gets the parent object further down.
  if (JS_DefinePropertyValue(ctx, wrapper, JS_ATOM_empty_string, JS_DupValue(ctx, obj), JS_PROP_C_W_E) < 0)
    goto exception;
  val = js_json_check(ctx, jsc, wrapper, JS_DupValue(ctx, obj), jsc->empty);
  if (JS_IsException(val)) goto exception;
  // An outermost undefined or function has no text at all, so the result is undefined rather than
  // a string, and the unused buffer has to be freed here.
  if (JS_IsUndefined(val)) {
    ret = JS_UNDEFINED;
    string_buffer_free(jsc->b);
    goto done;
  }
  if (js_json_to_str(ctx, jsc, wrapper, val, jsc->empty)) goto exception;
  // Ending the buffer turns it into the result. The done label does not touch the buffer, so each
  // path must have ended or freed it once before arriving there.
  ret = string_buffer_end(jsc->b);
  goto done;

exception:
  JS_FreeValue(ctx, space);
  string_buffer_free(jsc->b);
  ret = JS_EXCEPTION;
done:
  JS_FreeValue(ctx, wrapper);
  JS_FreeValue(ctx, jsc->empty);
  JS_FreeValue(ctx, jsc->gap);
  JS_FreeValue(ctx, jsc->property_list);
  JS_FreeValue(ctx, jsc->stack);
  return ret;
}

static JSValue js_json_stringify(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // All three arguments are read without looking at argc. This relies on the length 3 in the table
  // below, up to which missing arguments are padded.
  return JS_JSONStringify(ctx, argv[0], argv[1], argv[2]);
}

// ---- installer -------------------------------------------------------------------------------------

static const JSCFunctionListEntry js_json_funcs[] = {
    JS_CFUNC_DEF("parse", 2, js_json_parse),
    JS_CFUNC_DEF("stringify", 3, js_json_stringify),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "JSON", JS_PROP_CONFIGURABLE),
};

// The 3 is the number of entries in js_json_funcs and has to be changed together with that table.
static const JSCFunctionListEntry js_json_obj[] = {
    JS_OBJECT_DEF("JSON", js_json_funcs, 3, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE),
};

void JS_InitJSON(JSContext* ctx) { JS_SetPropertyFunctionList(ctx, ctx->global_obj, js_json_obj, 1); }
