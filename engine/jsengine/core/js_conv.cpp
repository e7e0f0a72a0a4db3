// Type conversions: to primitives, numbers, the integer forms that the
// built-ins take, booleans, objects and property keys; the identity tests;
// the language-mode tests of the running frame.
#include <math.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// ---- modes of the running frame -------------------------------------------------------------------

bool is_strict_mode(JSContext* ctx) {
  // With no frame running sf is null and the answer is false, so code that runs outside any
  // function counts as not strict.
  JSStackFrame* sf = ctx->rt->current_stack_frame;
  return sf && (sf->js_mode & JS_MODE_STRICT);
}

// JS_NewBigInt64 and JS_NewBigUint64 ask this to choose between a plain number and a big integer;
// like the strict test, it reads only the innermost frame and is false without one.
bool is_math_mode(JSContext* ctx) {
  JSStackFrame* sf = ctx->rt->current_stack_frame;
  return sf && (sf->js_mode & JS_MODE_MATH);
}

JS_BOOL JS_IsMathMode(JSContext* ctx) { return is_math_mode(ctx); }

// ---- to primitive -------------------------------------------------------------------------------------

JSValue JS_ToPrimitiveFree(JSContext* ctx, JSValue val, int hint) {
  // Takes over the caller's reference to val. A value that is not an object, an exception
  // included, goes straight back with that reference.
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return val;
  // HINT_FORCE_ORDINARY skips the Symbol.toPrimitive lookup, and the conversion then rests on
  // valueOf and toString alone.
  if (!(hint & HINT_FORCE_ORDINARY)) {
    JSValue method = JS_GetProperty(ctx, val, JS_ATOM_Symbol_toPrimitive);
    if (JS_IsException(method)) goto exception;
    if (!JS_IsUndefined(method) && !JS_IsNull(method)) {
      JSAtom atom;
      // The force bit is known to be clear here, so the hint can be compared without a mask.
      switch (hint) {
        case HINT_STRING: atom = JS_ATOM_string; break;
        case HINT_NUMBER: atom = JS_ATOM_number; break;
        default: atom = JS_ATOM_default; break;
      }
      JSValue arg = JS_AtomToString(ctx, atom);
      // JS_CallFree uses up method but not val, which serves as the this value. So val is released
      // only after the call, and on the failure path by the exception label.
      JSValue ret = JS_CallFree(ctx, method, val, 1, &arg);
      JS_FreeValue(ctx, arg);
      if (JS_IsException(ret)) goto exception;
      JS_FreeValue(ctx, val);
      // An object returned by this method is an error at once; there is no fallback to valueOf or
      // toString.
      if (JS_VALUE_GET_TAG(ret) != JS_TAG_OBJECT) return ret;
      JS_FreeValue(ctx, ret);
      return JS_ThrowTypeError(ctx, "toPrimitive");
    }
    JS_FreeValue(ctx, method);
  }
  {
    // The string hint tries toString first, the others valueOf. For an object whose own valueOf
    // returns 7, the number hint gives 7, while the string hint calls toString and never reaches
    // valueOf if that returns a primitive.
    bool is_string = (hint & ~HINT_FORCE_ORDINARY) == HINT_STRING;
    const JSAtom names[2] = {is_string ? JS_ATOM_toString : JS_ATOM_valueOf,
                             is_string ? JS_ATOM_valueOf : JS_ATOM_toString};
    // A property that cannot be called, or a call that returns an object, moves on to the next
    // name. An array's inherited valueOf returns the array itself, for example, so its toString
    // decides. When both names fail, a TypeError follows.
    for (JSAtom name : names) {
      JSValue method = JS_GetProperty(ctx, val, name);
      if (JS_IsException(method)) goto exception;
      if (JS_IsFunction(ctx, method)) {
        JSValue ret = JS_CallFree(ctx, method, val, 0, nullptr);
        if (JS_IsException(ret)) goto exception;
        if (JS_VALUE_GET_TAG(ret) != JS_TAG_OBJECT) {
          JS_FreeValue(ctx, val);
          return ret;
        }
        JS_FreeValue(ctx, ret);
      } else {
        JS_FreeValue(ctx, method);
      }
    }
  }
  JS_ThrowTypeError(ctx, "toPrimitive");
// Each path to this label has an exception pending and still owns val.
exception:
  JS_FreeValue(ctx, val);
  return JS_EXCEPTION;
}

JSValue JS_ToPrimitive(JSContext* ctx, JSValueConst val, int hint) {
  // The Free form uses up its argument, so a borrowed value is duplicated first. The other pairs
  // of this kind in these conversions follow the same rule.
  return JS_ToPrimitiveFree(ctx, JS_DupValue(ctx, val), hint);
}

// ---- white space ------------------------------------------------------------------------------------

bool lre_is_space(int c) {
  // Line breaks count as white space too, so a number in a string may have them on either side.
  switch (c) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 32:
    case 160:
    case 5760:
    case 8232:
    case 8233:
    case 8239:
    case 8287:
    case 12288:
    case 65279: return true;
    default: return c >= 8192 && c <= 8202;
  }
}

// Returns a count of bytes, not characters: one no-break space (code 160) takes two bytes in UTF-8
// and adds 2. The text must end in a zero byte, which is no space and so stops the loop.
int skip_spaces(const char* pc) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(pc);
  const uint8_t* p_start = p;
  for (;;) {
    int c = *p;
    if (c < 128) {
      // The same ASCII set as in lre_is_space, tested without decoding; a change to one must be
      // made in the other.
      if (!((c >= 0x09 && c <= 0x0d) || c == 0x20)) break;
      p++;
    } else {
      const uint8_t* p_next;
      c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
      // an undecodable sequence is not a space
      if (c < 0 || !lre_is_space(c)) break;
      p = p_next;
    }
  }
  return static_cast<int>(p - p_start);
}

// ---- to number -----------------------------------------------------------------------------------------

static JSValue JS_ToNumberHintFree(JSContext* ctx, JSValue val, JSToNumberHintEnum flag) {
  // Only an object takes a second pass: JS_ToPrimitiveFree never hands back an object, so the loop
  // ends there.
  for (;;) {
    int tag = JS_VALUE_GET_TAG(val);
    switch (tag) {
      // The three big types pass through unchanged, reference included, for TON_FLAG_NUMERIC. For
      // TON_FLAG_NUMBER they are a TypeError, so a caller of JS_ToNumberFree never has to handle
      // them as a result.
      case JS_TAG_BIG_DECIMAL:
        if (flag != TON_FLAG_NUMERIC) {
          JS_FreeValue(ctx, val);
          return JS_ThrowTypeError(ctx, "cannot convert bigdecimal to number");
        }
        return val;
      case JS_TAG_BIG_INT:
        if (flag != TON_FLAG_NUMERIC) {
          JS_FreeValue(ctx, val);
          return JS_ThrowTypeError(ctx, "cannot convert bigint to number");
        }
        return val;
      case JS_TAG_BIG_FLOAT:
        if (flag != TON_FLAG_NUMERIC) {
          JS_FreeValue(ctx, val);
          return JS_ThrowTypeError(ctx, "cannot convert bigfloat to number");
        }
        return val;
      case JS_TAG_FLOAT64:
      case JS_TAG_INT:
      case JS_TAG_EXCEPTION: return val;
      case JS_TAG_BOOL:
      // The integer stored in the value is the result: true gives 1, and null relies on carrying
      // 0.
      case JS_TAG_NULL: return JS_NewInt32(ctx, JS_VALUE_GET_INT(val));
      case JS_TAG_UNDEFINED: return JS_NAN;
      case JS_TAG_OBJECT:
        val = JS_ToPrimitiveFree(ctx, val, HINT_NUMBER);
        // val was used up by the failed conversion, so nothing is left to release.
        if (JS_IsException(val)) return JS_EXCEPTION;
        continue;
      case JS_TAG_STRING: {
        size_t len;
        const char* str = JS_ToCStringLen(ctx, &len, val);
        // The string is released before the null test so that a failed conversion does not leak
        // it; str is held separately until JS_FreeCString.
        JS_FreeValue(ctx, val);
        if (!str) return JS_EXCEPTION;
        const char* p = str + skip_spaces(str);
        JSValue ret;
        // Empty or blank text is 0, not NaN. The end is found by len rather than by a zero byte,
        // so a string holding just a zero byte is not taken for an empty one.
        if (p == str + len) {
          ret = JS_NewInt32(ctx, 0);
        } else {
          // js_atof moves p past what it has read. For "12 " p stops after the 2, the space is
          // skipped and the end is reached, giving 12. For "12px" p stops at the p, short of the
          // end, and the result becomes NaN.
          ret = js_atof(ctx, p, &p, 0, ATOD_ACCEPT_BIN_OCT);
          if (!JS_IsException(ret)) {
            p += skip_spaces(p);
            // trailing text (an embedded zero byte included) makes it NaN
            if (p != str + len) {
              JS_FreeValue(ctx, ret);
              ret = JS_NAN;
            }
          }
        }
        JS_FreeCString(ctx, str);
        return ret;
      }
      case JS_TAG_SYMBOL: JS_FreeValue(ctx, val); return JS_ThrowTypeError(ctx, "cannot convert symbol to number");
      default: JS_FreeValue(ctx, val); return JS_NAN;
    }
  }
}

JSValue JS_ToNumberFree(JSContext* ctx, JSValue val) { return JS_ToNumberHintFree(ctx, val, TON_FLAG_NUMBER); }
JSValue JS_ToNumericFree(JSContext* ctx, JSValue val) { return JS_ToNumberHintFree(ctx, val, TON_FLAG_NUMERIC); }
JSValue JS_ToNumber(JSContext* ctx, JSValueConst val) { return JS_ToNumberFree(ctx, JS_DupValue(ctx, val)); }
JSValue JS_ToNumeric(JSContext* ctx, JSValueConst val) { return JS_ToNumericFree(ctx, JS_DupValue(ctx, val)); }

// The slow path of JS_ToFloat64Free. JS_ToNumberFree yields an int, a double or an exception, so
// any other tag means a broken engine state and aborts. On failure the result is NaN and the
// return value -1.
static int __JS_ToFloat64Free(JSContext* ctx, double* pres, JSValue val) {
  val = JS_ToNumberFree(ctx, val);
  if (JS_IsException(val)) {
    *pres = NAN;
    return -1;
  }
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_INT: *pres = JS_VALUE_GET_INT(val); break;
    case JS_TAG_FLOAT64: *pres = JS_VALUE_GET_FLOAT64(val); break;
    default: js_abort();
  }
  return 0;
}

// The tags handled here hold no reference, so there is nothing to free. Undefined is left to the
// slow path because it must become NaN, not the integer stored in the value.
int JS_ToFloat64Free(JSContext* ctx, double* pres, JSValue val) {
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_INT:
    case JS_TAG_BOOL:
    case JS_TAG_NULL: *pres = JS_VALUE_GET_INT(val); return 0;
    case JS_TAG_FLOAT64: *pres = JS_VALUE_GET_FLOAT64(val); return 0;
    default: return __JS_ToFloat64Free(ctx, pres, val);
  }
}

int JS_ToFloat64(JSContext* ctx, double* pres, JSValueConst val) {
  return JS_ToFloat64Free(ctx, pres, JS_DupValue(ctx, val));
}

// ---- to integers ------------------------------------------------------------------------------------------

static uint64_t float64_bits(double d) {
  uint64_t u;
  // Copying the bytes is the well-defined way to see the bits; a numeric cast would convert the
  // value and lose the sign of a zero.
  memcpy(&u, &d, sizeof(u));
  return u;
}

// The integer part of a double modulo 2^64 (0 for NaN and the infinities).
static int64_t float64_low64(double d) {
  uint64_t u = float64_bits(d);
  // The biased exponent: a normal double has a magnitude from 2^(e-1023) up to, but not including,
  // 2^(e-1022). The cast in the first branch is defined only because e is at most 1085 there.
  int e = (u >> 52) & 0x7ff;
  uint64_t ret;
  if (e <= 1023 + 62) {
    // magnitude below 2^63: plain truncation
    ret = static_cast<uint64_t>(static_cast<int64_t>(d));
  } else if (e <= 1023 + 62 + 53) {
    // Restoring the hidden bit makes v a 53-bit integer, with the value v * 2^(e-1023-52). For
    // 2^64 + 4096, e is 1087 and v is 2^52 + 1; the shift by 12 pushes the top bit out and leaves
    // 4096. The branch limit keeps the shift between 11 and 63.
    uint64_t v = (u & ((static_cast<uint64_t>(1) << 52) - 1)) | (static_cast<uint64_t>(1) << 52);
    ret = v << ((e - 1023) - 52);  // bits above bit 63 are lost
    // Unsigned negation wraps modulo 2^64, so the negative of a residue is right too: -2^63 gives
    // the bits of INT64_MIN.
    if (u >> 63) ret = 0 - ret;
  } else {
    // From this exponent on, a finite value is a multiple of 2^64, so its low 64 bits are zero.
    ret = 0;
  }
  return static_cast<int64_t>(ret);
}

// The caller must have checked that the tag is one of the big types. The pointer is borrowed and
// ends with the value, so read through it before JS_FreeValue.
static bf_t* js_value_bf(JSValueConst val) { return &static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num; }

int JS_ToInt32Free(JSContext* ctx, int32_t* pres, JSValue val) {
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_INT:
      case JS_TAG_BOOL:
      case JS_TAG_NULL:
      // Undefined ends up as 0 here through its stored integer, without a detour over NaN.
      case JS_TAG_UNDEFINED: *pres = JS_VALUE_GET_INT(val); return 0;
      case JS_TAG_FLOAT64: {
        double d = JS_VALUE_GET_FLOAT64(val);
        uint64_t u = float64_bits(d);
        int e = (u >> 52) & 0x7ff;
        uint32_t ret;
        if (e <= 1023 + 30) {
          // magnitude below 2^31: plain truncation
          ret = static_cast<uint32_t>(static_cast<int32_t>(d));
        } else if (e <= 1023 + 30 + 53) {
          // the low 32 bits of the integer part
          uint64_t v = (u & ((static_cast<uint64_t>(1) << 52) - 1)) | (static_cast<uint64_t>(1) << 52);
          // The extra 32 puts the low 32 bits of the integer part in the upper half of v and any
          // fraction in the lower half, which the next shift drops. For 4294967301, e is 1055 and
          // the shift is 12: the 2^32 part falls off the top and 5 remains.
          v = v << ((e - 1023) - 52 + 32);
          ret = static_cast<uint32_t>(v >> 32);
          // The sign is applied after the fraction is gone, so the value is cut toward zero first:
          // -4294967301 gives -5.
          if (u >> 63) ret = 0 - ret;
        } else {
          ret = 0;  // NaN and the infinities included
        }
        *pres = static_cast<int32_t>(ret);
        return 0;
      }
      case JS_TAG_BIG_FLOAT: {
        int r;
        // Wraps modulo 2^32 as the double branch does; the saturating conversions below pass 0
        // instead of this flag.
        bf_get_int32(&r, js_value_bf(val), BF_GET_INT_MOD);
        JS_FreeValue(ctx, val);
        *pres = r;
        return 0;
      }
      default:
        // Strings, objects and the like become an int or a double, which the next pass finishes. A
        // big integer raises a TypeError here.
        val = JS_ToNumberFree(ctx, val);
        if (JS_IsException(val)) {
          *pres = 0;
          return -1;
        }
        continue;
    }
  }
}

int JS_ToInt32(JSContext* ctx, int32_t* pres, JSValueConst val) {
  return JS_ToInt32Free(ctx, pres, JS_DupValue(ctx, val));
}

int JS_ToUint32Free(JSContext* ctx, uint32_t* pres, JSValue val) {
  int32_t v;
  // v is set even when the conversion fails, so the result is always written. The bits are kept:
  // -1 becomes 4294967295.
  int ret = JS_ToInt32Free(ctx, &v, val);
  *pres = static_cast<uint32_t>(v);
  return ret;
}

int JS_ToUint32(JSContext* ctx, uint32_t* pres, JSValueConst val) {
  return JS_ToUint32Free(ctx, pres, JS_DupValue(ctx, val));
}

// Wraps modulo 2^64 for doubles and big floats; use the Sat form where an out-of-range value must
// stop at the limit instead.
static int JS_ToInt64Free(JSContext* ctx, int64_t* pres, JSValue val) {
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_INT:
      case JS_TAG_BOOL:
      case JS_TAG_NULL:
      case JS_TAG_UNDEFINED: *pres = JS_VALUE_GET_INT(val); return 0;
      case JS_TAG_FLOAT64: *pres = float64_low64(JS_VALUE_GET_FLOAT64(val)); return 0;
      case JS_TAG_BIG_FLOAT: {
        bf_get_int64(pres, js_value_bf(val), BF_GET_INT_MOD);
        JS_FreeValue(ctx, val);
        return 0;
      }
      default:
        val = JS_ToNumberFree(ctx, val);
        if (JS_IsException(val)) {
          *pres = 0;
          return -1;
        }
        continue;
    }
  }
}

int JS_ToInt64(JSContext* ctx, int64_t* pres, JSValueConst val) {
  return JS_ToInt64Free(ctx, pres, JS_DupValue(ctx, val));
}

int JS_ToInt64Ext(JSContext* ctx, int64_t* pres, JSValueConst val) {
  // JS_ToInt64 would raise a TypeError for a big integer, so that tag takes its own route.
  if (JS_VALUE_GET_TAG(val) == JS_TAG_BIG_INT) return JS_ToBigInt64(ctx, pres, val);
  return JS_ToInt64(ctx, pres, val);
}

static int JS_ToInt32SatFree(JSContext* ctx, int* pres, JSValue val) {
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_INT:
      case JS_TAG_BOOL:
      case JS_TAG_NULL:
      case JS_TAG_UNDEFINED: *pres = JS_VALUE_GET_INT(val); return 0;
      case JS_TAG_EXCEPTION: *pres = 0; return -1;
      case JS_TAG_FLOAT64: {
        double d = JS_VALUE_GET_FLOAT64(val);
        int ret;
        // NaN is tested first because it fails both comparisons and would otherwise reach the
        // cast, which is undefined for it.
        if (isnan(d))
          ret = 0;
        else if (d < INT32_MIN)
          ret = INT32_MIN;
        else if (d > INT32_MAX)
          ret = INT32_MAX;
        else
          ret = static_cast<int>(d);
        *pres = ret;
        return 0;
      }
      case JS_TAG_BIG_FLOAT: {
        bf_get_int32(pres, js_value_bf(val), 0);
        JS_FreeValue(ctx, val);
        return 0;
      }
      default:
        val = JS_ToNumberFree(ctx, val);
        if (JS_IsException(val)) {
          *pres = 0;
          return -1;
        }
        continue;
    }
  }
}

int JS_ToInt32Sat(JSContext* ctx, int* pres, JSValueConst val) {
  return JS_ToInt32SatFree(ctx, pres, JS_DupValue(ctx, val));
}

// Suits relative positions: with min 0, max 10 and min_offset 10, -3 gives 7, -20 gives 0 and 15
// gives 10. The offset is added to values below min, and the sum is not compared with max again,
// so the caller must choose an offset that cannot carry it past max.
int JS_ToInt32Clamp(JSContext* ctx, int* pres, JSValueConst val, int min, int max, int min_offset) {
  int res = JS_ToInt32SatFree(ctx, pres, JS_DupValue(ctx, val));
  if (res == 0) {
    if (*pres < min) {
      *pres += min_offset;
      if (*pres < min) *pres = min;
    } else if (*pres > max) {
      *pres = max;
    }
  }
  return res;
}

int JS_ToInt64SatFree(JSContext* ctx, int64_t* pres, JSValue val) {
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_INT:
      case JS_TAG_BOOL:
      case JS_TAG_NULL:
      case JS_TAG_UNDEFINED: *pres = JS_VALUE_GET_INT(val); return 0;
      case JS_TAG_EXCEPTION: *pres = 0; return -1;
      case JS_TAG_FLOAT64: {
        double d = JS_VALUE_GET_FLOAT64(val);
        // The upper limit is tested against 2^63 itself because INT64_MAX has no exact double and
        // would round up to it. -2^63 is exact, so it can pass to the cast.
        if (isnan(d)) {
          *pres = 0;
        } else if (d < static_cast<double>(INT64_MIN)) {
          *pres = INT64_MIN;
        } else if (d >= 0x1p63) {
          *pres = INT64_MAX;
        } else {
          *pres = static_cast<int64_t>(d);
        }
        return 0;
      }
      case JS_TAG_BIG_FLOAT: {
        bf_get_int64(pres, js_value_bf(val), 0);
        JS_FreeValue(ctx, val);
        return 0;
      }
      default:
        val = JS_ToNumberFree(ctx, val);
        if (JS_IsException(val)) {
          *pres = 0;
          return -1;
        }
        continue;
    }
  }
}

int JS_ToInt64Sat(JSContext* ctx, int64_t* pres, JSValueConst val) {
  return JS_ToInt64SatFree(ctx, pres, JS_DupValue(ctx, val));
}

// Here the offset goes to values below 0, whatever min is, and both limits are checked afterwards.
// With an offset of 5, -2 becomes 3. A non-negative offset cannot overflow, since it is added only
// to a negative value.
int JS_ToInt64Clamp(JSContext* ctx, int64_t* pres, JSValueConst val, int64_t min, int64_t max, int64_t neg_offset) {
  int res = JS_ToInt64SatFree(ctx, pres, JS_DupValue(ctx, val));
  if (res == 0) {
    if (*pres < 0) *pres += neg_offset;
    if (*pres < min)
      *pres = min;
    else if (*pres > max)
      *pres = max;
  }
  return res;
}

#define MAX_SAFE_INTEGER ((static_cast<int64_t>(1) << 53) - 1)

// Never raises a range error: -5 gives 0 and Infinity gives 2^53 - 1. The clamp works on its own
// duplicate, so val is released here on success and failure alike.
int JS_ToLengthFree(JSContext* ctx, int64_t* plen, JSValue val) {
  int res = JS_ToInt64Clamp(ctx, plen, val, 0, MAX_SAFE_INTEGER, 0);
  JS_FreeValue(ctx, val);
  return res;
}

// Saturating first keeps a huge input out of range instead of letting it wrap into a valid index:
// Infinity becomes INT64_MAX and is refused. NaN and -0.5 become 0 and are accepted.
int JS_ToIndex(JSContext* ctx, uint64_t* plen, JSValueConst val) {
  int64_t v;
  if (JS_ToInt64Sat(ctx, &v, val)) {
    *plen = 0;
    return -1;
  }
  if (v < 0 || v > MAX_SAFE_INTEGER) {
    JS_ThrowRangeError(ctx, "invalid array index");
    *plen = 0;
    return -1;
  }
  *plen = static_cast<uint64_t>(v);
  return 0;
}

int JS_ToUint8ClampFree(JSContext* ctx, int32_t* pres, JSValue val) {
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_INT:
      case JS_TAG_BOOL:
      case JS_TAG_NULL:
      case JS_TAG_UNDEFINED: {
        int res = JS_VALUE_GET_INT(val);
        *pres = res < 0 ? 0 : res > 255 ? 255 : res;
        return 0;
      }
      case JS_TAG_FLOAT64: {
        double d = JS_VALUE_GET_FLOAT64(val);
        int res;
        // Both ends are settled before rounding, so the cast sees only values from 0 to 255. In
        // the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        if (isnan(d) || d <= 0) {
          res = 0;
        } else if (d >= 255) {
          res = 255;
        } else {
          // halfway cases go to the even neighbour
          res = static_cast<int>(nearbyint(d));
        }
        *pres = res;
        return 0;
      }
      case JS_TAG_BIG_FLOAT: {
        // rounded to the nearest integer, halfway cases to even, then
        // clamped; bit i of the mantissa weighs 2^(expn - 1 - i)
        const bf_t* a = js_value_bf(val);
        int res;
        // The magnitude is below 2^expn, so expn up to 8 means less than 256. NaN is tested before
        // the size so that it yields 0 and not 255; every negative value yields 0 as well.
        if (a->expn == BF_EXP_NAN || a->sign || a->expn == BF_EXP_ZERO) {
          res = 0;
        } else if (a->expn > 8) {
          res = 255;  // 256 or more
        } else {
          int64_t ip;
          bf_get_int64(&ip, a, 0);
          int64_t total_bits = static_cast<int64_t>(a->len) * LIMB_BITS;
          // Bit 0 is the top bit of the last limb, as the limbs run from least to most
          // significant. Positions outside the mantissa read as 0, which covers short mantissas
          // and the negative positions of small values.
          auto bit = [&](int64_t i) {
            return i >= 0 && i < total_bits &&
                   ((a->tab[a->len - 1 - i / LIMB_BITS] >> (LIMB_BITS - 1 - i % LIMB_BITS)) & 1);
          };
          // 2.5 has the mantissa bits 101 and expn 2, so bit 2 weighs 1/2. It is set, nothing
          // follows it and ip is 2, which is even, so the result stays 2. For 3.5 ip is 3, odd,
          // and goes up to 4.
          int64_t half = a->expn;  // the bit of weight 1/2
          bool rest = false;
          // Looks for any set bit below the half, which makes the fraction more than one half and
          // forces rounding up.
          for (int64_t i = half + 1 > 0 ? half + 1 : 0; i < total_bits && !rest; i++) rest = bit(i);
          if (bit(half) && (rest || (ip & 1))) ip++;
          // Rounding up can leave the range: 255.5 has ip 255, which is odd, and becomes 256.
          res = ip > 255 ? 255 : static_cast<int>(ip);
        }
        JS_FreeValue(ctx, val);
        *pres = res;
        return 0;
      }
      default:
        val = JS_ToNumberFree(ctx, val);
        if (JS_IsException(val)) {
          *pres = 0;
          return -1;
        }
        continue;
    }
  }
}

// ---- big integers to 64 bits ---------------------------------------------------------------------------

static JSValue JS_NewBigInt64_1(JSContext* ctx, int64_t v) {
  JSValue val = JS_NewBigInt(ctx);
  if (JS_IsException(val)) return val;
  // A nonzero return means that the number could not be stored; the new value is released before
  // the error is raised.
  if (bf_set_si(js_value_bf(val), v)) {
    JS_FreeValue(ctx, val);
    return JS_ThrowOutOfMemory(ctx);
  }
  return val;
}

JSValue JS_NewBigInt64(JSContext* ctx, int64_t v) {
  // In math mode an integer that a double holds exactly becomes a plain number; beyond 2^53 - 1
  // either way it stays a big integer to keep its digits.
  if (is_math_mode(ctx) && v >= -MAX_SAFE_INTEGER && v <= MAX_SAFE_INTEGER) return JS_NewInt64(ctx, v);
  return JS_NewBigInt64_1(ctx, v);
}

JSValue JS_NewBigUint64(JSContext* ctx, uint64_t v) {
  // The comparison is unsigned, so the cast below it never sees a value above INT64_MAX that would
  // turn negative.
  if (is_math_mode(ctx) && v <= static_cast<uint64_t>(MAX_SAFE_INTEGER))
    return JS_NewInt64(ctx, static_cast<int64_t>(v));
  JSValue val = JS_NewBigInt(ctx);
  if (JS_IsException(val)) return val;
  if (bf_set_ui(js_value_bf(val), v)) {
    JS_FreeValue(ctx, val);
    return JS_ThrowOutOfMemory(ctx);
  }
  return val;
}

int JS_ToBigInt64Free(JSContext* ctx, int64_t* pres, JSValue val) {
  // the operand conversion of the big-integer operators, then the value
  // modulo 2^64 in two's complement
  bf_t a_s;
  // a_s is scratch space that a may refer to, so it must stay in scope until JS_FreeBigInt gets
  // both. The value wraps: 2^64 + 5 gives 5 and 2^63 gives INT64_MIN.
  bf_t* a = JS_ToBigIntFree(ctx, &a_s, val);
  if (!a) {
    *pres = 0;
    return -1;
  }
  bf_get_int64(pres, a, BF_GET_INT_MOD);
  JS_FreeBigInt(ctx, a, &a_s);
  return 0;
}

int JS_ToBigInt64(JSContext* ctx, int64_t* pres, JSValueConst val) {
  return JS_ToBigInt64Free(ctx, pres, JS_DupValue(ctx, val));
}

// ---- to boolean --------------------------------------------------------------------------------------------

int JS_ToBoolFree(JSContext* ctx, JSValue val) {
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_INT: return JS_VALUE_GET_INT(val) != 0;
    case JS_TAG_BOOL:
    case JS_TAG_NULL:
    case JS_TAG_UNDEFINED: return JS_VALUE_GET_INT(val);
    case JS_TAG_EXCEPTION: return -1;
    case JS_TAG_STRING: {
      // The length is read before the release, which may end the string.
      bool ret = JS_VALUE_GET_STRING(val)->len != 0;
      JS_FreeValue(ctx, val);
      return ret;
    }
    case JS_TAG_BIG_INT:
    case JS_TAG_BIG_FLOAT:
    case JS_TAG_BIG_DECIMAL: {
      const bf_t* a = js_value_bf(val);
      bool ret = a->expn != BF_EXP_ZERO && a->expn != BF_EXP_NAN;
      JS_FreeValue(ctx, val);
      return ret;
    }
    case JS_TAG_OBJECT: {
      // Objects are true except those marked is_HTMLDDA, which browsers need for document.all.
      bool ret = !JS_VALUE_GET_OBJ(val)->is_HTMLDDA;
      JS_FreeValue(ctx, val);
      return ret;
    }
    case JS_TAG_FLOAT64: {
      double d = JS_VALUE_GET_FLOAT64(val);
      return !isnan(d) && d != 0;
    }
    default: JS_FreeValue(ctx, val); return 1;
  }
}

int JS_ToBool(JSContext* ctx, JSValueConst val) { return JS_ToBoolFree(ctx, JS_DupValue(ctx, val)); }

// ---- to object ------------------------------------------------------------------------------------------------

JSValue JS_ToObject(JSContext* ctx, JSValueConst val) {
  int tag = JS_VALUE_GET_TAG(val);
  JSValue obj;
  switch (tag) {
    case JS_TAG_OBJECT:
    // An object is returned with a new reference, so the caller owns the result in every case.
    case JS_TAG_EXCEPTION: return JS_DupValue(ctx, val);
    case JS_TAG_BIG_INT: obj = JS_NewObjectClass(ctx, JS_CLASS_BIG_INT); goto set_value;
    case JS_TAG_BIG_FLOAT: obj = JS_NewObjectClass(ctx, JS_CLASS_BIG_FLOAT); goto set_value;
    case JS_TAG_BIG_DECIMAL: obj = JS_NewObjectClass(ctx, JS_CLASS_BIG_DECIMAL); goto set_value;
    case JS_TAG_INT:
    case JS_TAG_FLOAT64: obj = JS_NewObjectClass(ctx, JS_CLASS_NUMBER); goto set_value;
    case JS_TAG_STRING: {
      obj = JS_NewObjectClass(ctx, JS_CLASS_STRING);
      if (JS_IsException(obj)) return obj;
      // the wrapper's own length: no attribute set; its failure is ignored
      JS_DefinePropertyValue(ctx, obj, JS_ATOM_length, JS_NewInt32(ctx, JS_VALUE_GET_STRING(val)->len), 0);
      goto set_value;
    }
    case JS_TAG_BOOL: obj = JS_NewObjectClass(ctx, JS_CLASS_BOOLEAN); goto set_value;
    case JS_TAG_SYMBOL:
      obj = JS_NewObjectClass(ctx, JS_CLASS_SYMBOL);
    set_value:
      // The duplicate is taken only once the wrapper exists, so a failed allocation leaves nothing
      // to undo and its exception is returned as it is.
      if (!JS_IsException(obj)) JS_SetObjectData(ctx, obj, JS_DupValue(ctx, val));
      return obj;
    // Undefined and null end here, as they have no wrapper class.
    default: return JS_ThrowTypeError(ctx, "cannot convert to object");
  }
}

JSValue JS_ToObjectFree(JSContext* ctx, JSValue val) {
  JSValue obj = JS_ToObject(ctx, val);
  JS_FreeValue(ctx, val);
  return obj;
}

// ---- to property key -----------------------------------------------------------------------------------------

JSAtom JS_ValueToAtom(JSContext* ctx, JSValueConst val) {
  int tag = JS_VALUE_GET_TAG(val);
  // The cast turns -1 into 4294967295, so one comparison checks both ends of the range; an int
  // outside it goes through its string form.
  if (tag == JS_TAG_INT && static_cast<uint32_t>(JS_VALUE_GET_INT(val)) <= JS_ATOM_MAX_INT)
    return __JS_AtomFromUInt32(JS_VALUE_GET_INT(val));  // no allocation
  // the releases of a predefined atom change nothing, so its reference is
  // not taken either
  if (tag == JS_TAG_SYMBOL) return JS_DupAtom(ctx, js_symbol_to_atom(ctx, val));
  JSValue str = JS_ToPropertyKey(ctx, val);
  if (JS_IsException(str)) return JS_ATOM_NULL;
  // An object whose conversion gives a symbol arrives here; unlike the case above, str is owned.
  if (JS_VALUE_GET_TAG(str) == JS_TAG_SYMBOL) {
    JSAtom atom = js_symbol_to_atom(ctx, str);
    // For an ordinary symbol the reference held by str becomes the reference of the returned atom,
    // so freeing it would leave the caller short. A predefined atom is not counted, so there the
    // reference has to be given back.
    if (__JS_AtomIsConst(atom)) JS_FreeValue(ctx, str);
    return atom;
  }
  return JS_NewAtomStr(ctx, JS_VALUE_GET_STRING(str));
}

// ---- to strings of the built-ins --------------------------------------------------------------------------------

JSValue JS_ToLocaleStringFree(JSContext* ctx, JSValue val) {
  // Undefined and null have no toLocaleString method to invoke.
  if (JS_IsUndefined(val) || JS_IsNull(val)) return JS_ToStringFree(ctx, val);
  return JS_InvokeFree(ctx, val, JS_ATOM_toLocaleString, 0, nullptr);
}

JSValue JS_ToQuotedStringFree(JSContext* ctx, JSValue val) {
  JSValue r = JS_ToQuotedString(ctx, val);
  JS_FreeValue(ctx, val);
  return r;
}

// ---- identity ------------------------------------------------------------------------------------------------------

static bool js_number_eq(double d1, double d2, JSStrictEqModeEnum eq_mode) {
  // Plain comparison gives the strict rules: NaN differs from itself, and +0 equals -0.
  if (eq_mode == JS_EQ_STRICT) return d1 == d2;
  // Two NaNs are the same value whatever their bits are, so this must come before the comparison
  // of bits.
  if (isnan(d1) || isnan(d2)) return isnan(d1) && isnan(d2);
  if (eq_mode == JS_EQ_SAME_VALUE_ZERO) return d1 == d2;
  return float64_bits(d1) == float64_bits(d2);  // +0 and -0 differ
}

// Uses up both operands. Each case sets res and breaks instead of returning, so that the releases
// at the end always run.
bool js_strict_eq2(JSContext* ctx, JSValue op1, JSValue op2, JSStrictEqModeEnum eq_mode) {
  bool res;
  int tag1 = JS_VALUE_GET_TAG(op1), tag2 = JS_VALUE_GET_TAG(op2);
  switch (tag1) {
    case JS_TAG_BOOL: res = tag1 == tag2 && JS_VALUE_GET_INT(op1) == JS_VALUE_GET_INT(op2); break;
    case JS_TAG_NULL:
    case JS_TAG_UNDEFINED: res = tag1 == tag2; break;
    case JS_TAG_STRING:
      res = tag2 == JS_TAG_STRING && js_string_equal(JS_VALUE_GET_STRING(op1), JS_VALUE_GET_STRING(op2));
      break;
    case JS_TAG_SYMBOL:
    case JS_TAG_OBJECT: res = tag1 == tag2 && JS_VALUE_GET_PTR(op1) == JS_VALUE_GET_PTR(op2); break;
    case JS_TAG_INT:
    case JS_TAG_FLOAT64:
      // An int and a double are compared by value, so 1 stored either way is equal; every 32-bit
      // int converts to a double exactly.
      if (tag2 != JS_TAG_INT && tag2 != JS_TAG_FLOAT64) {
        res = false;
      } else {
        double d1 = tag1 == JS_TAG_INT ? JS_VALUE_GET_INT(op1) : JS_VALUE_GET_FLOAT64(op1);
        double d2 = tag2 == JS_TAG_INT ? JS_VALUE_GET_INT(op2) : JS_VALUE_GET_FLOAT64(op2);
        res = js_number_eq(d1, d2, eq_mode);
      }
      break;
    case JS_TAG_BIG_FLOAT:
      if (tag2 != JS_TAG_BIG_FLOAT) {
        res = false;
      } else {
        const bf_t* a = js_value_bf(op1);
        const bf_t* b = js_value_bf(op2);
        // bf_cmp_eq follows the strict rules, with NaN unequal to itself. bf_cmp_full orders all
        // values, tells -0 from +0 and finds NaN equal to NaN, so the same-value-zero mode has to
        // accept two zeros beforehand.
        if (eq_mode == JS_EQ_STRICT)
          res = bf_cmp_eq(a, b);
        else if (eq_mode == JS_EQ_SAME_VALUE_ZERO && bf_is_zero(a) && bf_is_zero(b))
          res = true;
        else
          res = bf_cmp_full(a, b) == 0;
      }
      break;
    // Big integers have neither NaN nor a negative zero, so eq_mode makes no difference.
    case JS_TAG_BIG_INT: res = tag2 == JS_TAG_BIG_INT && bf_cmp_eq(js_value_bf(op1), js_value_bf(op2)); break;
    case JS_TAG_BIG_DECIMAL:
      // the decimal records share the layout and normal form of the binary ones
      res = tag2 == JS_TAG_BIG_DECIMAL && bf_cmp_eq(js_value_bf(op1), js_value_bf(op2));
      break;
    default: res = false; break;
  }
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  return res;
}

bool js_same_value(JSContext* ctx, JSValueConst op1, JSValueConst op2) {
  return js_strict_eq2(ctx, JS_DupValue(ctx, op1), JS_DupValue(ctx, op2), JS_EQ_SAME_VALUE);
}

bool js_same_value_zero(JSContext* ctx, JSValueConst op1, JSValueConst op2) {
  return js_strict_eq2(ctx, JS_DupValue(ctx, op1), JS_DupValue(ctx, op2), JS_EQ_SAME_VALUE_ZERO);
}

JS_BOOL JS_SameValue(JSContext* ctx, JSValueConst a, JSValueConst b) { return js_same_value(ctx, a, b); }

// Uses up the two operands on top of the stack and writes the result over the lower one, so the
// caller must drop one slot. The exclusive or flips the result for the not-equal operator. No
// conversion takes place, and the return value is always 0.
int js_strict_eq_slow(JSContext* ctx, JSValue* sp, bool is_neq) {
  bool res = js_strict_eq2(ctx, sp[-2], sp[-1], JS_EQ_STRICT);
  sp[-2] = JS_NewBool(ctx, res ^ is_neq);
  return 0;
}
