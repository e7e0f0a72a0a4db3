// The functions of the global object: number parsing, URI coding, escape and
// unescape, and the engine's clock. They ignore `this`.
#include <math.h>

#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- number parsing ------------------------------------------------------------------------------

// parseInt(string, radix): an integer read in the radix (0 meaning automatic,
// "0x" after the sign switching to 16); malformed text gives NaN.
JSValue js_global_parseInt(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  int32_t radix;
  const char* str = JS_ToCString(ctx, argv[0]);
  if (!str) return JS_EXCEPTION;
  // The string is converted before the radix because both conversions can run script code, so
  // their order is visible. str is already held at this point and has to be released when the
  // radix conversion fails.
  if (JS_ToInt32(ctx, &radix, argv[1])) {
    JS_FreeCString(ctx, str);
    return JS_EXCEPTION;
  }
  JSValue ret;
  // Only 0 and 2 to 36 reach js_atof. parseInt("10", 1) and parseInt("10", 37) give NaN whatever
  // the text holds, while 0 is handed on unchanged for the automatic choice.
  if (radix != 0 && (radix < 2 || radix > 36)) {
    ret = JS_NAN;
  } else {
    // p points into str, so str may be freed only after js_atof has finished reading.
    const char* p = str + skip_spaces(str);
    ret = js_atof(ctx, p, nullptr, radix, ATOD_INT_ONLY | ATOD_ACCEPT_PREFIX_AFTER_SIGN);
  }
  JS_FreeCString(ctx, str);
  return ret;
}

// parseFloat(string): the longest decimal number (or Infinity) at the start.
JSValue js_global_parseFloat(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  const char* str = JS_ToCString(ctx, argv[0]);
  if (!str) return JS_EXCEPTION;
  const char* p = str + skip_spaces(str);
  JSValue ret = js_atof(ctx, p, nullptr, 10, 0);
  JS_FreeCString(ctx, str);
  return ret;
}

// The argument is converted to a number first, so isNaN("abc") is true, unlike Number.isNaN. An
// exception thrown by the conversion is passed on.
JSValue js_global_isNaN(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  double d;
  if (JS_ToFloat64(ctx, &d, argv[0])) return JS_EXCEPTION;
  return JS_NewBool(ctx, isnan(d));
}

JSValue js_global_isFinite(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  double d;
  if (JS_ToFloat64(ctx, &d, argv[0])) return JS_EXCEPTION;
  // One test covers NaN and both infinities; each gives false.
  return JS_NewBool(ctx, isfinite(d));
}

// ---- URI coding ----------------------------------------------------------------------------------

// decodeURI (magic 0) / decodeURIComponent (magic 1). decodeURI keeps the
// escapes of the reserved characters as written.
JSValue js_global_decodeURI(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int isComponent) {
  JSValue str = JS_ToString(ctx, argv[0]);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, p->len);
  // The header has no step because the advance varies: one unit for plain text, three for a "%XX",
  // and up to twelve for a four-byte sequence.
  for (int k = 0; k < static_cast<int>(p->len);) {
    int c = string_get(p, k);
    if (c != '%') {
      string_buffer_putc16(b, c);
      k++;
      continue;
    }
    c = hex_decode(ctx, p, k);
    // No error is raised here, so the pending exception behind JS_EXCEPTION has to come from
    // hex_decode.
    if (c < 0) goto fail;
    k += 3;
    if (c < 0x80) {
      // For decodeURI("%2F") k runs 0, 3 and back to 1: "%" is written and "2F" is then copied as
      // plain text, which also keeps the letter case of the digits.
      if (!isComponent && isURIReserved(c)) {
        // the "%" alone; the two digits follow as ordinary units
        c = '%';
        k -= 2;
      }
    } else {
      int n, c_min;
      // The lead byte fixes the number n of continuation bytes, the smallest code point c_min
      // allowed for that length, and the payload bits. For "%E2%82%AC" n is 2 and c starts as 2,
      // then becomes 0x82 and finally 0x20AC.
      if (c >= 0xc0 && c <= 0xdf) {
        n = 1;
        c_min = 0x80;
        c &= 0x1f;
      } else if (c >= 0xe0 && c <= 0xef) {
        n = 2;
        c_min = 0x800;
        c &= 0xf;
      } else if (c >= 0xf0 && c <= 0xf7) {
        n = 3;
        c_min = 0x10000;
        c &= 0x7;
      } else {
        // 0x80 to 0xbf and 0xf8 to 0xff cannot start a sequence. With c at 0 and c_min at 1 they
        // end in the same malformed error below.
        n = 0;
        c_min = 1;
        c = 0;
      }
      while (n-- > 0) {
        int c1 = hex_decode(ctx, p, k);
        if (c1 < 0) goto fail;
        k += 3;
        if ((c1 & 0xc0) != 0x80) {
          // Zero lies below each c_min, so a wrong continuation byte is also reported by the range
          // test after the loop.
          c = 0;
          break;
        }
        c = (c << 6) | (c1 & 0x3f);
      }
      // c_min refuses overlong forms: "%C0%AF" decodes to 0x2F, which is below 0x80. The upper
      // bound is needed because a four-byte form can carry values up to 0x1FFFFF, and surrogates
      // are not valid in UTF-8.
      if (c < c_min || c > 0x10FFFF || (c >= 0xd800 && c < 0xe000)) {
        js_throw_URIError(ctx, "malformed UTF-8");
        goto fail;
      }
    }
    string_buffer_putc(b, c);
  }
  JS_FreeValue(ctx, str);
  return string_buffer_end(b);
fail:
  JS_FreeValue(ctx, str);
  string_buffer_free(b);
  return JS_EXCEPTION;
}

// encodeURI (magic 0) / encodeURIComponent (magic 1): UTF-8 bytes as "%XX".
JSValue js_global_encodeURI(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int isComponent) {
  JSValue str = JS_ToString(ctx, argv[0]);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, p->len);
  for (int k = 0; k < static_cast<int>(p->len);) {
    int c = string_get(p, k);
    k++;
    if (isURIUnescaped(c, isComponent)) {
      string_buffer_putc16(b, c);
      continue;
    }
    // A low surrogate seen here has no high one before it, since the branch below consumes both
    // halves of a pair.
    if (c >= 0xdc00 && c <= 0xdfff) {
      js_throw_URIError(ctx, "invalid character");
      goto fail;
    }
    if (c >= 0xd800 && c <= 0xdbff) {
      if (k >= static_cast<int>(p->len)) {
        js_throw_URIError(ctx, "expecting surrogate pair");
        goto fail;
      }
      int c1 = string_get(p, k);
      k++;
      if (c1 < 0xdc00 || c1 > 0xdfff) {
        js_throw_URIError(ctx, "expecting surrogate pair");
        goto fail;
      }
      // Ten bits come from each half. 0xD83D and 0xDE00 give 0x3D << 10 | 0x200 = 0xF600, and
      // adding 0x10000 makes 0x1F600, which is written as four bytes.
      c = (((c & 0x3ff) << 10) | (c1 & 0x3ff)) + 0x10000;
    }
    if (c < 0x80) {
      encodeURI_hex(b, c);
    } else if (c < 0x800) {
      encodeURI_hex(b, 0xc0 | (c >> 6));
      encodeURI_hex(b, 0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      encodeURI_hex(b, 0xe0 | (c >> 12));
      encodeURI_hex(b, 0x80 | ((c >> 6) & 0x3f));
      encodeURI_hex(b, 0x80 | (c & 0x3f));
    } else {
      encodeURI_hex(b, 0xf0 | (c >> 18));
      encodeURI_hex(b, 0x80 | ((c >> 12) & 0x3f));
      encodeURI_hex(b, 0x80 | ((c >> 6) & 0x3f));
      encodeURI_hex(b, 0x80 | (c & 0x3f));
    }
  }
  JS_FreeValue(ctx, str);
  return string_buffer_end(b);
fail:
  JS_FreeValue(ctx, str);
  string_buffer_free(b);
  return JS_EXCEPTION;
}

// ---- escape and unescape ---------------------------------------------------------------------------

JSValue js_global_escape(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JSValue str = JS_ToString(ctx, argv[0]);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, p->len);
  // Works on single 16-bit units and does not join surrogates, so a character above 0xFFFF becomes
  // two "%u" escapes and a lone half is no error, unlike in encodeURI.
  for (uint32_t i = 0; i < p->len; i++) {
    int c = string_get(p, i);
    if (isUnescaped(c))
      string_buffer_putc16(b, c);
    else
      encodeURI_hex(b, c);  // "%XX" below 256, "%uXXXX" above
  }
  JS_FreeValue(ctx, str);
  return string_buffer_end(b);
}

JSValue js_global_unescape(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JSValue str = JS_ToString(ctx, argv[0]);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  int len = static_cast<int>(p->len);
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, len);
  for (int i = 0; i < len;) {
    int c = string_get(p, i++);
    if (c == '%') {
      int c1;
      // i already stands behind the "%", so the long form needs five more units. For "%u0041" the
      // length is 6 and i is 1, so the test just holds, c becomes 0x41 and i becomes 6. When
      // neither form matches, the "%" itself is copied and no error is raised.
      if (i + 5 <= len && string_get(p, i) == 'u' && (c1 = string_get_hex(p, i + 1, 4)) >= 0) {
        c = c1;
        i += 5;
      } else if (i + 2 <= len && (c1 = string_get_hex(p, i, 2)) >= 0) {
        c = c1;
        i += 2;
      }
    }
    string_buffer_putc16(b, c);
  }
  JS_FreeValue(ctx, str);
  return string_buffer_end(b);
}

// ---- the clock ------------------------------------------------------------------------------------

// Microseconds since 1970 with millisecond resolution.
JSValue js_global_date_clock(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  js_timeval tv;
  js_gettimeofday(&tv, nullptr);
  // The integer division drops the part below a millisecond: a tv_usec of 123456 counts as 123000.
  int64_t d = tv.tv_sec * 1000000 + (tv.tv_usec / 1000) * 1000;
  return JS_NewInt64(ctx, d);
}
