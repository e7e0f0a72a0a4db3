// The String.prototype methods that read, search, slice, split and replace.
// String patterns are searched unit by unit over both widths; only match,
// matchAll and search build a regular expression, and only when the
// argument has no method for their symbol.
#include <math.h>

#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/builtins/js_builtin_string.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- reading units -------------------------------------------------------------------------------

// The calls of loops that take a text apart, a string receiver and an
// integer index, read the unit without converting or holding either; the
// rest takes the general way.
JSValue js_string_charAt(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int is_at) {
  // at is kept out of this path because it counts negative indexes from the end and answers
  // undefined, not an empty string, when out of range.
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_STRING && JS_VALUE_GET_TAG(argv[0]) == JS_TAG_INT && !is_at) {
    const JSString* p = JS_VALUE_GET_STRING(this_val);
    // The unsigned cast folds two range tests into one: -1 becomes 0xFFFFFFFF and fails the
    // comparison with len like an index past the end.
    uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(argv[0]));
    if (idx < p->len) return js_new_string_char(ctx, static_cast<uint16_t>(string_get(p, idx)));
    return JS_AtomToString(ctx, JS_ATOM_empty_string);
  }
  JSValue val = js_this_to_string(ctx, this_val);
  if (JS_IsException(val)) return val;
  JSString* p = JS_VALUE_GET_STRING(val);
  int idx;
  // Saturating keeps a huge index out of range. With wrapping, 4294967296 would turn into 0 and
  // read the first unit.
  if (JS_ToInt32Sat(ctx, &idx, argv[0])) {
    JS_FreeValue(ctx, val);
    return JS_EXCEPTION;
  }
  // For "abc", -1 becomes 2. An index of -4 becomes -1 and is caught by the range test below.
  if (is_at && idx < 0) idx += static_cast<int>(p->len);
  JSValue ret;
  if (idx < 0 || idx >= static_cast<int>(p->len))
    ret = is_at ? JS_UNDEFINED : JS_AtomToString(ctx, JS_ATOM_empty_string);
  else
    ret = js_new_string_char(ctx, js_string_unit_at(p, idx));
  JS_FreeValue(ctx, val);
  return ret;
}

// Both paths answer NaN for an index outside the string, where charAt gives an empty string.
JSValue js_string_charCodeAt(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_STRING && JS_VALUE_GET_TAG(argv[0]) == JS_TAG_INT) {
    const JSString* p = JS_VALUE_GET_STRING(this_val);
    uint32_t idx = static_cast<uint32_t>(JS_VALUE_GET_INT(argv[0]));
    return idx < p->len ? JS_NewInt32(ctx, string_get(p, idx)) : JS_NAN;
  }
  JSValue val = js_this_to_string(ctx, this_val);
  if (JS_IsException(val)) return val;
  JSString* p = JS_VALUE_GET_STRING(val);
  int idx;
  if (JS_ToInt32Sat(ctx, &idx, argv[0])) {
    JS_FreeValue(ctx, val);
    return JS_EXCEPTION;
  }
  JSValue ret = JS_NAN;
  if (idx >= 0 && idx < static_cast<int>(p->len)) ret = JS_NewInt32(ctx, js_string_unit_at(p, idx));
  JS_FreeValue(ctx, val);
  return ret;
}

// The index counts units, not code points. On the pair 0xD83D 0xDE00, index 0 gives 0x1F600, while
// index 1 lands on the low half and gives 0xDE00. Outside the string the result is undefined.
JSValue js_string_codePointAt(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue val = js_this_to_string(ctx, this_val);
  if (JS_IsException(val)) return val;
  JSString* p = JS_VALUE_GET_STRING(val);
  int idx;
  if (JS_ToInt32Sat(ctx, &idx, argv[0])) {
    JS_FreeValue(ctx, val);
    return JS_EXCEPTION;
  }
  JSValue ret = JS_UNDEFINED;
  // The range test must come first, as js_string_next_code_point reads without one. It also moves
  // idx, which is not used again.
  if (idx >= 0 && idx < static_cast<int>(p->len)) ret = JS_NewInt32(ctx, js_string_next_code_point(p, &idx));
  JS_FreeValue(ctx, val);
  return ret;
}

// Joins from left to right, converting an argument only when its turn comes, so a failure leaves
// the later ones untouched.
JSValue js_string_concat(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue r = js_this_to_string(ctx, this_val);
  for (int i = 0; i < argc; i++) {
    // Covers a failed receiver conversion as well as a failed join; r then carries the exception
    // marker to the caller.
    if (JS_IsException(r)) break;
    // The join takes over both operands. r is replaced by the result, but argv is only borrowed,
    // so the argument is duplicated first.
    r = JS_ConcatStrings(ctx, r, JS_DupValue(ctx, argv[i]));
  }
  return r;
}

// ---- searching ----------------------------------------------------------------------------------

JSValue js_string_indexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int last) {
  // v starts as undefined so that fail can free it even when its conversion never ran.
  JSValue str = js_this_to_string(ctx, this_val), v = JS_UNDEFINED;
  int len, n, start, ret = -1;
  if (JS_IsException(str)) return str;
  v = JS_ToString(ctx, argv[0]);
  if (JS_IsException(v)) goto fail;
  {
    JSString* p = JS_VALUE_GET_STRING(str);
    JSString* p1 = JS_VALUE_GET_STRING(v);
    len = static_cast<int>(p->len);
    n = static_cast<int>(p1->len);
    if (last) {
      // The last position where the needle fits, from which the search walks down to 0. For
      // "abcabc" and "bc" it is 6 - 2 = 4, and the match is found there at once.
      start = len - n;
      if (argc > 1) {
        double d;
        if (JS_ToFloat64(ctx, &d, argv[1])) goto fail;
        // NaN, which an undefined position converts to, leaves the start at the end of the text.
        // The comparisons are made on the double, so only a value below start, which fits an int,
        // is ever cast.
        if (!isnan(d)) {
          if (d <= 0)
            start = 0;
          else if (d < start)
            start = static_cast<int>(d);
        }
      }
      // start alone does not prove that the needle fits. For a text of 3 units and a needle of 4
      // it is -1, but a position argument of 0 sets it to 0, and the comparison would read past
      // the text.
      if (n <= len) {
        for (int i = start; i >= 0; i--) {
          if (!js_string_units_equal(p, i, p1, 0, n)) {
            ret = i;
            break;
          }
        }
      }
    } else {
      start = 0;
      // Clamping to len also settles the empty needle, for which js_string_find returns the start:
      // "abc".indexOf("", 10) gives 3.
      if (argc > 1 && JS_ToInt32Clamp(ctx, &start, argv[1], 0, len, 0)) goto fail;
      if (n <= len) ret = js_string_find(p, p1, start);
    }
  }
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, v);
  return JS_NewInt32(ctx, ret);
fail:
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, v);
  return JS_EXCEPTION;
}

// includes (0), startsWith (1), endsWith (2)
JSValue js_string_includes(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  JSValue str = js_this_to_string(ctx, this_val), v = JS_UNDEFINED;
  int len, n, pos, m, ret = 0;
  if (JS_IsException(str)) return str;
  int is_re = js_is_regexp(ctx, argv[0]);
  if (is_re) {
    // A negative is_re means that the test itself threw, so the TypeError is raised only for a
    // real regular expression and does not replace the pending exception.
    if (is_re > 0) JS_ThrowTypeError(ctx, "regex not supported");
    goto fail;
  }
  v = JS_ToString(ctx, argv[0]);
  if (JS_IsException(v)) goto fail;
  {
    JSString* p = JS_VALUE_GET_STRING(str);
    JSString* p1 = JS_VALUE_GET_STRING(v);
    len = static_cast<int>(p->len);
    n = static_cast<int>(p1->len);
    // For endsWith pos is an end position, by default the end of the text; for the other two it is
    // where the match may start.
    pos = magic == 2 ? len : 0;
    if (argc > 1 && !JS_IsUndefined(argv[1])) {
      if (JS_ToInt32Clamp(ctx, &pos, argv[1], 0, len, 0)) goto fail;
    }
    // The last start at which the needle fits. It is negative when the needle is longer than the
    // text, and both branches below then answer false.
    m = len - n;
    if (magic == 0) {
      ret = pos <= m && js_string_find(p, p1, pos) >= 0;
    } else {
      // Turns the end position into a start. For "abc" and "bc" that is 3 - 2 = 1, equal to m, so
      // the units from 1 on are compared. A needle longer than the end position makes pos
      // negative.
      if (magic == 2) pos -= n;
      if (pos >= 0 && pos <= m) ret = !js_string_units_equal(p, pos, p1, 0, n);
    }
  }
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, v);
  return JS_NewBool(ctx, ret);
fail:
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, v);
  return JS_EXCEPTION;
}

// The method keyed by the symbol atom on obj, or undefined when it is
// undefined or null; the exception marker on failure.
static JSValue get_symbol_method(JSContext* ctx, JSValueConst obj, JSAtom atom) {
  // An exception passes through unchanged, so callers must test for it before they test for
  // undefined.
  JSValue m = JS_GetProperty(ctx, obj, atom);
  if (JS_IsNull(m)) return JS_UNDEFINED;
  return m;
}

// match, matchAll and search: the magic is the symbol's atom
JSValue js_string_match(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int atom) {
  JSValueConst O = this_val, regexp = argv[0];
  // Tested explicitly because the receiver may be handed to the symbol's method without being
  // converted, so no conversion would reject null or undefined.
  if (JS_IsUndefined(O) || JS_IsNull(O)) return JS_ThrowTypeError(ctx, "cannot convert to object");
  if (!JS_IsUndefined(regexp) && !JS_IsNull(regexp)) {
    // A method on the argument takes precedence over building a regular expression, and it gets
    // the receiver as it came.
    JSValue matcher = get_symbol_method(ctx, regexp, atom);
    if (JS_IsException(matcher)) return matcher;
    // A negative result means an exception is pending, so the method already fetched is released
    // before leaving.
    if (atom == JS_ATOM_Symbol_matchAll && check_regexp_g_flag(ctx, regexp) < 0) {
      JS_FreeValue(ctx, matcher);
      return JS_EXCEPTION;
    }
    // JS_CallFree releases matcher, so this path needs no free of its own.
    if (!JS_IsUndefined(matcher)) return JS_CallFree(ctx, matcher, regexp, 1, &O);
  }
  JSValue S = JS_ToString(ctx, O);
  if (JS_IsException(S)) return S;
  JSValue args[2] = {regexp, JS_UNDEFINED};
  int nargs = 1;
  // matchAll needs a global expression, so the flags argument "g" is added; match and search pass
  // the pattern alone.
  if (atom == JS_ATOM_Symbol_matchAll) {
    args[1] = js_new_string8(ctx, "g");
    if (JS_IsException(args[1])) {
      JS_FreeValue(ctx, S);
      return JS_EXCEPTION;
    }
    nargs = 2;
  }
  JSValue rx = JS_CallConstructor(ctx, ctx->regexp_ctor, nargs, args);
  // For match and search this slot still holds undefined, for which the free does nothing.
  JS_FreeValue(ctx, args[1]);
  if (JS_IsException(rx)) {
    JS_FreeValue(ctx, S);
    return rx;
  }
  // The new expression is asked for its own symbol method, so all three names share this code. The
  // call releases rx, while S still has to be freed below.
  JSValue result = JS_InvokeFree(ctx, rx, atom, 1, &S);
  JS_FreeValue(ctx, S);
  return result;
}

// ---- replacing ----------------------------------------------------------------------------------

// replace (0) and replaceAll (1)
JSValue js_string_replace(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int is_all) {
  JSValueConst O = this_val, searchValue = argv[0], replaceValue = argv[1];
  JSValue str = JS_UNDEFINED, search_str = JS_UNDEFINED, repl_str = JS_UNDEFINED;
  StringBuffer b_s, *b = &b_s;
  bool functional, first = true;
  int pos, endOfLastMatch = 0, len, n;
  JSString *sp, *searchp;

  if (JS_IsUndefined(O) || JS_IsNull(O)) return JS_ThrowTypeError(ctx, "cannot convert to object");
  if (!JS_IsUndefined(searchValue) && !JS_IsNull(searchValue)) {
    // Comes before both regular expression routes, so replaceAll fails on one without the g flag
    // before any replacing starts.
    if (is_all && check_regexp_g_flag(ctx, searchValue) < 0) return JS_EXCEPTION;
    JSValue direct;
    // A true return means that the helper has dealt with the call and direct holds the outcome.
    // Otherwise the symbol's method is looked up as usual.
    if (js_regexp_replace_direct(ctx, searchValue, O, replaceValue, &direct)) return direct;
    JSValue replacer = get_symbol_method(ctx, searchValue, JS_ATOM_Symbol_replace);
    if (JS_IsException(replacer)) return replacer;
    if (!JS_IsUndefined(replacer)) {
      JSValueConst args[2] = {O, replaceValue};
      return JS_CallFree(ctx, replacer, searchValue, 2, args);
    }
  }
  // The buffer is set up only after the early returns above, which therefore have nothing to free.
  string_buffer_init(ctx, b, 0);
  str = JS_ToString(ctx, O);
  if (JS_IsException(str)) goto exception;
  search_str = JS_ToString(ctx, searchValue);
  if (JS_IsException(search_str)) goto exception;
  // Settled once for all matches. A replacement that is not a function is converted even if
  // nothing matches, so its conversion can throw either way.
  functional = JS_IsFunction(ctx, replaceValue);
  if (!functional) {
    repl_str = JS_ToString(ctx, replaceValue);
    if (JS_IsException(repl_str)) goto exception;
  }
  sp = JS_VALUE_GET_STRING(str);
  searchp = JS_VALUE_GET_STRING(search_str);
  len = static_cast<int>(sp->len);
  n = static_cast<int>(searchp->len);
  for (;;) {
    // An empty pattern matches before each unit and once at the end. js_string_find would return
    // the same place forever, so the position is stepped by hand. In "ab" with replaceAll and "-",
    // the matches are at 0, 1 and 2; then endOfLastMatch is 2, the loop ends and the result is
    // "-a-b-".
    if (n == 0) {
      if (first)
        pos = 0;
      else if (endOfLastMatch >= len)
        pos = -1;
      else
        pos = endOfLastMatch + 1;
    } else {
      pos = js_string_find(sp, searchp, endOfLastMatch);
    }
    if (pos < 0) {
      // Without a single match str itself is the result. Its reference passes to the caller, so
      // only the other values are freed.
      if (first) {
        string_buffer_free(b);
        JS_FreeValue(ctx, search_str);
        JS_FreeValue(ctx, repl_str);
        return str;
      }
      break;
    }
    JSValue repl;
    if (functional) {
      // The callback gets the matched text, its position and the whole string. These are borrowed
      // references, since str and search_str are needed again for later matches.
      JSValueConst args[3] = {search_str, JS_NewInt32(ctx, pos), str};
      repl = JS_ToStringFree(ctx, JS_Call(ctx, replaceValue, JS_UNDEFINED, 3, args));
    } else {
      // A string pattern has no captures and no named groups, so those two places hold undefined.
      // The replacement text comes last and may contain patterns such as $&.
      JSValueConst args[6] = {search_str, str, JS_NewInt32(ctx, pos), JS_UNDEFINED, JS_UNDEFINED, repl_str};
      repl = js_string___GetSubstitution(ctx, JS_UNDEFINED, 6, args);
    }
    if (JS_IsException(repl)) goto exception;
    // Copies the untouched text since the previous match before adding the replacement. The
    // replacement was computed first, so a callback that throws ends the work here.
    string_buffer_concat(b, sp, endOfLastMatch, pos);
    if (string_buffer_concat_value_free(b, repl)) goto exception;
    endOfLastMatch = pos + n;
    first = false;
    if (!is_all) break;
  }
  // Adds what follows the last match. For replace, which stops after one, this includes later
  // occurrences of the pattern.
  string_buffer_concat(b, sp, endOfLastMatch, sp->len);
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, search_str);
  JS_FreeValue(ctx, repl_str);
  return string_buffer_end(b);
exception:
  string_buffer_free(b);
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, search_str);
  JS_FreeValue(ctx, repl_str);
  return JS_EXCEPTION;
}

// ---- splitting ----------------------------------------------------------------------------------

JSValue js_string_split(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValueConst O = this_val, separator = argv[0], limit = argv[1];
  JSValue S = JS_UNDEFINED, A = JS_UNDEFINED, R = JS_UNDEFINED, T;
  uint32_t lim, lengthA = 0;
  JSString *sp, *rp;
  int size, r, p = 0, q, e;

  if (JS_IsUndefined(O) || JS_IsNull(O)) return JS_ThrowTypeError(ctx, "cannot convert to object");
  if (!JS_IsUndefined(separator) && !JS_IsNull(separator)) {
    JSValue splitter = get_symbol_method(ctx, separator, JS_ATOM_Symbol_split);
    if (JS_IsException(splitter)) return splitter;
    // A separator with its own split method, such as a regular expression, takes over completely
    // and receives the limit unconverted.
    if (!JS_IsUndefined(splitter)) {
      JSValueConst args[2] = {O, limit};
      return JS_CallFree(ctx, splitter, separator, 2, args);
    }
  }
  S = JS_ToString(ctx, O);
  if (JS_IsException(S)) goto exception;
  A = JS_NewArray(ctx);
  if (JS_IsException(A)) goto exception;
  // The largest uint32_t stands for no limit. A given limit is converted modulo 2^32, so -1 yields
  // the same value.
  lim = 0xffffffff;
  if (!JS_IsUndefined(limit) && JS_ToUint32(ctx, &lim, limit) < 0) goto exception;
  // Converted before the test for a zero limit, because the conversion can run script or throw and
  // must do so even when the result is empty.
  R = JS_ToString(ctx, separator);
  if (JS_IsException(R)) goto exception;
  if (lim == 0) goto done;
  sp = JS_VALUE_GET_STRING(S);
  rp = JS_VALUE_GET_STRING(R);
  size = static_cast<int>(sp->len);
  r = static_cast<int>(rp->len);
  // Tests the argument and not R, which by now holds the text "undefined". With p still 0, the
  // tail is the whole string, so the array has one element.
  if (JS_IsUndefined(separator)) goto add_tail;
  // An empty text gives one empty element for a separator with content, and an empty array for an
  // empty separator.
  if (size == 0) {
    if (r != 0) goto add_tail;
    goto done;
  }
  for (p = q = 0;;) {
    // An empty separator would match at p and yield empty pieces forever, so the search starts one
    // unit further. For "abc", q is 1 and then 2, giving "a" and "b"; at 3 it passes the bound 3 -
    // 0 - 1 = 2, and the tail adds "c".
    if (r == 0) q++;
    if (q > size - r - (r == 0)) break;
    e = js_string_find(sp, rp, q);
    if (e < 0) break;
    T = js_sub_string(ctx, sp, p, e);
    if (JS_IsException(T)) goto exception;
    // The array takes over T, so it is not freed here, not even on failure.
    if (JS_DefinePropertyValueUint32(ctx, A, lengthA++, T, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
    // At the limit the rest is dropped and no tail is added: "a,b,c" with a limit of 2 gives "a"
    // and "b".
    if (lengthA == lim) goto done;
    p = q = e + r;
  }
add_tail:
  // The tail is added even when it is empty, so "a," gives "a" and an empty string. Without any
  // match it is the whole text.
  T = js_sub_string(ctx, sp, p, size);
  if (JS_IsException(T)) goto exception;
  if (JS_DefinePropertyValueUint32(ctx, A, lengthA, T, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
done:
  JS_FreeValue(ctx, S);
  JS_FreeValue(ctx, R);
  // The reference to the array passes to the caller, so only S and R are released.
  return A;
exception:
  JS_FreeValue(ctx, A);
  JS_FreeValue(ctx, S);
  JS_FreeValue(ctx, R);
  return JS_EXCEPTION;
}

// ---- slicing ------------------------------------------------------------------------------------

JSValue js_string_substring(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  int len = static_cast<int>(p->len), a, b = len;
  // Clamps both ends to 0 to len, so negative values become 0 and do not count from the end. An
  // undefined end leaves b at len.
  if (JS_ToInt32Clamp(ctx, &a, argv[0], 0, len, 0) ||
      (!JS_IsUndefined(argv[1]) && JS_ToInt32Clamp(ctx, &b, argv[1], 0, len, 0))) {
    JS_FreeValue(ctx, str);
    return JS_EXCEPTION;
  }
  // Swapped ends are put in order: "hello" with 4 and 1 becomes 1 to 4 and gives "ell". slice
  // returns an empty string for the same arguments.
  if (a > b) {
    int t = a;
    a = b;
    b = t;
  }
  JSValue ret = js_sub_string(ctx, p, a, b);
  JS_FreeValue(ctx, str);
  return ret;
}

JSValue js_string_substr(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  int len = static_cast<int>(p->len), a, n;
  // The last argument is added to a negative start, so it counts from the end.
  if (JS_ToInt32Clamp(ctx, &a, argv[0], 0, len, len)) goto fail;
  n = len - a;
  // The second argument is a length, limited to what remains after a, so a + n cannot pass the
  // end. "hello" with -3 and 2 gives a = 2 and n = 2, hence "ll".
  if (!JS_IsUndefined(argv[1]) && JS_ToInt32Clamp(ctx, &n, argv[1], 0, len - a, 0)) goto fail;
  {
    JSValue ret = js_sub_string(ctx, p, a, a + n);
    JS_FreeValue(ctx, str);
    return ret;
  }
fail:
  JS_FreeValue(ctx, str);
  return JS_EXCEPTION;
}

JSValue js_string_slice(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  int len = static_cast<int>(p->len), a, b = len;
  // Both ends may count from the end: for "hello", -3 and -1 become 2 and 4, giving "ll". A value
  // still below 0 after adding len becomes 0.
  if (JS_ToInt32Clamp(ctx, &a, argv[0], 0, len, len) ||
      (!JS_IsUndefined(argv[1]) && JS_ToInt32Clamp(ctx, &b, argv[1], 0, len, len))) {
    JS_FreeValue(ctx, str);
    return JS_EXCEPTION;
  }
  // When the end lies before the start, a is used for both and the result is empty, so
  // js_sub_string never gets a reversed range.
  JSValue ret = js_sub_string(ctx, p, a, a > b ? a : b);
  JS_FreeValue(ctx, str);
  return ret;
}
