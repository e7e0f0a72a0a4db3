// The String.prototype methods that build a new string from the receiver:
// repeat, padStart/padEnd, the trims, case conversion, normalize,
// localeCompare, __quote and the HTML methods.
#include "engine/jsengine/builtins/js_builtin_string.h"

#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/unicode/js_unicode.h"

// the most units of a string; results that would reach it are refused
static const int64_t string_len_limit = int64_t(1) << 30;

// The result is sized exactly before anything is copied, so the range checks must come first. The
// local str owns the receiver's string and p only points into it.
JSValue js_string_repeat(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  int64_t count, len = p->len;
  StringBuffer b_s, *b = &b_s;
  // The conversion saturates, so an infinite count arrives as a huge number and is refused by the
  // range check below.
  if (JS_ToInt64Sat(ctx, &count, argv[0])) goto fail;
  if (count < 0 || count > 2147483647) {
    JS_ThrowRangeError(ctx, "invalid repeat count");
    goto fail;
  }
  // This shortcut comes after the range check, so an empty string with a count of -1 still throws.
  // It hands the reference in str to the caller, hence no free.
  if (len == 0 || count == 1) return str;
  // Since count is below 2^31, the product fits in 64 bits. With len 1024, a count of 1048576
  // gives exactly 2^30 and is refused, while 1048575 passes. The cast to int below relies on this
  // test.
  if (count * len >= string_len_limit) {
    JS_ThrowInternalError(ctx, "string too long");
    goto fail;
  }
  if (string_buffer_init2(ctx, b, static_cast<int>(count * len), p->is_wide_char)) goto fail;
  if (len == 1) {
    string_buffer_fill(b, js_string_unit_at(p, 0), static_cast<int>(count));
  } else {
    while (count-- > 0) string_buffer_concat(b, p, 0, p->len);
  }
  JS_FreeValue(ctx, str);
  return string_buffer_end(b);
fail:
  JS_FreeValue(ctx, str);
  return JS_EXCEPTION;
}

// padStart (0) and padEnd (1)
JSValue js_string_pad(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int is_end) {
  // v stays undefined unless a filler is converted, so the exits can release both values whichever
  // path was taken.
  JSValue str = js_this_to_string(ctx, this_val), v = JS_UNDEFINED;
  StringBuffer b_s, *b = &b_s;
  JSString *p, *p1 = nullptr;
  int n, len, c = ' ';
  if (JS_IsException(str)) return str;
  if (JS_ToInt32Sat(ctx, &n, argv[0])) goto fail;
  p = JS_VALUE_GET_STRING(str);
  len = static_cast<int>(p->len);
  // A receiver that is long enough is returned before the filler is looked at, so the filler's
  // string conversion, which may run script, doesn't happen.
  if (len >= n) return str;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    v = JS_ToString(ctx, argv[1]);
    if (JS_IsException(v)) goto fail;
    p1 = JS_VALUE_GET_STRING(v);
    // An empty filler can't pad anything. It must leave here, because with fl equal to 0 the copy
    // loop below would never reduce rest.
    if (p1->len == 0) {
      JS_FreeValue(ctx, v);
      return str;
    }
    // A one-unit filler is reduced to the unit c. Clearing p1 selects the fill path, while v still
    // holds the reference to release.
    if (p1->len == 1) {
      c = js_string_unit_at(p1, 0);
      p1 = nullptr;
    }
  }
  // The limit is tested after the filler, so a huge target length with an empty filler returns the
  // receiver instead of throwing.
  if (n >= string_len_limit) {
    JS_ThrowInternalError(ctx, "string too long");
    goto fail;
  }
  if (string_buffer_init(ctx, b, n)) goto fail;
  if (is_end) string_buffer_concat(b, p, 0, p->len);
  {
    // For len 1, n 8 and the filler "abc", rest is 7: two whole copies leave 1, and the last
    // concat adds just "a".
    int rest = n - len;
    if (!p1) {
      string_buffer_fill(b, c, rest);
    } else {
      int fl = static_cast<int>(p1->len);
      while (rest >= fl) {
        string_buffer_concat(b, p1, 0, fl);
        rest -= fl;
      }
      string_buffer_concat(b, p1, 0, rest);
    }
  }
  if (!is_end) string_buffer_concat(b, p, 0, p->len);
  JS_FreeValue(ctx, v);
  JS_FreeValue(ctx, str);
  return string_buffer_end(b);
fail:
  JS_FreeValue(ctx, v);
  JS_FreeValue(ctx, str);
  return JS_EXCEPTION;
}

// magic bit 1 trims the start, bit 2 the end
JSValue js_string_trim(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int magic) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  // The kept text is the half-open range from a to b. For two spaces, an x and one space, a ends
  // at 2 and b at 3. If the whole text is space, the bounds meet and the result is empty.
  int a = 0, b = static_cast<int>(p->len);
  if (magic & 1) {
    while (a < b && lre_is_space(js_string_unit_at(p, a))) a++;
  }
  if (magic & 2) {
    while (b > a && lre_is_space(js_string_unit_at(p, b - 1))) b--;
  }
  // The substring is taken before str is released, because p belongs to str.
  JSValue ret = js_sub_string(ctx, p, a, b);
  JS_FreeValue(ctx, str);
  return ret;
}

// toLowerCase (1) and toUpperCase (0); the locale forms are the same functions
JSValue js_string_toLowerCase(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int to_lower) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  if (p->len == 0) return str;
  StringBuffer b_s, *b = &b_s;
  // The length is a starting size, not a bound: one code point can map to several, as when sharp s
  // becomes SS in upper case. That is why the result of putc is checked below.
  if (string_buffer_init(ctx, b, static_cast<int>(p->len))) goto fail;
  for (int i = 0; i < static_cast<int>(p->len);) {
    // The next call moves i past the code point, and the sigma test needs the position where it
    // began.
    int k = i;
    uint32_t c = js_string_next_code_point(p, &i);
    uint32_t res[LRE_CC_RES_LEN_MAX];
    int n;
    // Capital sigma has two lower-case forms, and the choice depends on its neighbours in the
    // string. The per-character mapping can't see them, so the word-final form is chosen here.
    if (to_lower && c == 0x3A3 && js_string_is_final_sigma(p, k)) {
      res[0] = 0x3C2;
      n = 1;
    } else {
      n = lre_case_conv(res, c, to_lower ? UNICODE_CASE_LOWER : UNICODE_CASE_UPPER);
    }
    for (int j = 0; j < n; j++) {
      if (string_buffer_putc(b, res[j])) goto fail_b;
    }
  }
  JS_FreeValue(ctx, str);
  return string_buffer_end(b);
// Failures after the buffer exists enter here and fall through to release str. A failed init jumps
// past this label.
fail_b:
  string_buffer_free(b);
fail:
  JS_FreeValue(ctx, str);
  return JS_EXCEPTION;
}

// the runtime's allocator in the shape the Unicode services take
static void* normalize_realloc(void* opaque, void* ptr, size_t size) {
  JSContext* ctx = static_cast<JSContext*>(opaque);
  // A size of zero is a request to free, answered with null.
  if (size == 0) {
    js_free(ctx, ptr);
    return nullptr;
  }
  return js_realloc_rt(ctx->rt, ptr, size);
}

JSValue js_string_normalize(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  JSString* p = JS_VALUE_GET_STRING(str);
  // the code points of the string (at least one entry is allocated)
  uint32_t* buf = static_cast<uint32_t*>(js_malloc(ctx, sizeof(uint32_t) * (p->len ? p->len : 1)));
  int buf_len = 0;
  if (!buf) {
    JS_FreeValue(ctx, str);
    return JS_EXCEPTION;
  }
  // A surrogate pair becomes one entry, so buf_len can't exceed the unit count that buf was sized
  // for.
  for (int i = 0; i < static_cast<int>(p->len);) buf[buf_len++] = js_string_next_code_point(p, &i);
  // The text now lives in buf, so str can go before the form argument is converted. From here on,
  // the error exits have to free buf instead.
  JS_FreeValue(ctx, str);

  UnicodeNormalizationEnum form = UNICODE_NFC;
  if (argc > 0 && !JS_IsUndefined(argv[0])) {
    size_t name_len;
    const char* name = JS_ToCStringLen(ctx, &name_len, argv[0]);
    if (!name) {
      js_free(ctx, buf);
      return JS_EXCEPTION;
    }
    const char* q = name;
    // The second character is read only if the first is N, so an empty name stops at its
    // terminator.
    bool ok = q[0] == 'N' && q[1] == 'F';
    bool compat = false;
    if (ok) {
      q += 2;
      // For "NFKD", the K sets compat, q then rests on D at index 3, and 3 + 1 equals the name
      // length of 4. "NFKDx" has length 5 and is refused.
      if (*q == 'K') {
        compat = true;
        q++;
      }
      if (*q == 'C')
        form = compat ? UNICODE_NFKC : UNICODE_NFC;
      else if (*q == 'D')
        form = compat ? UNICODE_NFKD : UNICODE_NFD;
      else
        ok = false;
      // nothing may follow, not even a NUL unit
      if (ok && static_cast<size_t>(q + 1 - name) != name_len) ok = false;
    }
    JS_FreeCString(ctx, name);
    if (!ok) {
      js_free(ctx, buf);
      return JS_ThrowRangeError(ctx, "bad normalization form");
    }
  }
  uint32_t* out = nullptr;
  int out_len = unicode_normalize_text(&out, buf, buf_len, form, ctx, normalize_realloc);
  js_free(ctx, buf);
  // A negative length reports failure, and the exception is raised here.
  if (out_len < 0) return JS_ThrowOutOfMemory(ctx);
  StringBuffer b_s, *b = &b_s;
  if (string_buffer_init(ctx, b, out_len)) {
    js_free(ctx, out);
    return JS_EXCEPTION;
  }
  for (int i = 0; i < out_len; i++) string_buffer_putc(b, out[i]);
  js_free(ctx, out);
  return string_buffer_end(b);
}

JSValue js_string_localeCompare(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue a = js_this_to_string(ctx, this_val);
  if (JS_IsException(a)) return a;
  JSValue b = JS_ToString(ctx, argv[0]);
  if (JS_IsException(b)) {
    JS_FreeValue(ctx, a);
    return b;
  }
  JSString* p1 = JS_VALUE_GET_STRING(a);
  JSString* p2 = JS_VALUE_GET_STRING(b);
  int len1 = static_cast<int>(p1->len), len2 = static_cast<int>(p2->len);
  int n = len1 < len2 ? len1 : len2, res = 0;
  // Despite its name, the call gives zero for equal units and otherwise a value whose sign orders
  // the strings. It covers the shared length only, so "ab" against "abc" gives 0 here and the
  // lengths then decide on -1.
  int d = js_string_units_equal(p1, 0, p2, 0, n);
  if (d) {
    if (p1->is_wide_char || p2->is_wide_char)
      res = d;
    else
      res = d < 0 ? -1 : 1;
  } else if (len1 != len2) {
    res = len1 < len2 ? -1 : 1;
  }
  JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, b);
  return JS_NewInt32(ctx, res);
}

JSValue js_string___quote(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  // The callee takes over str, so it isn't released here.
  return JS_ToQuotedStringFree(ctx, str);
}

// The HTML methods: the magic is the row of this table.
static const struct {
  // An empty attr marks a method that takes no attribute. The names must fit in 8 bytes with their
  // terminator; "strike" uses 7.
  char tag[8];
  char attr[8];
} html_tags[13] = {
    {"a", "name"}, {"big", ""},   {"blink", ""}, {"b", ""},      {"tt", ""},  {"font", "color"}, {"font", "size"},
    {"i", ""},     {"a", "href"}, {"small", ""}, {"strike", ""}, {"sub", ""}, {"sup", ""},
};

// Builds the opening tag, the receiver's text and the closing tag in one buffer. Row 8, for
// example, wraps the text in an a element whose href is argv[0].
JSValue js_string_CreateHTML(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  JSValue str = js_this_to_string(ctx, this_val);
  if (JS_IsException(str)) return str;
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, 7);
  string_buffer_putc8(b, '<');
  string_buffer_puts8(b, html_tags[magic].tag);
  if (html_tags[magic].attr[0]) {
    JSValue value = js_this_to_string(ctx, argv[0]);
    if (JS_IsException(value)) {
      string_buffer_free(b);
      JS_FreeValue(ctx, str);
      return value;
    }
    string_buffer_putc8(b, ' ');
    string_buffer_puts8(b, html_tags[magic].attr);
    string_buffer_puts8(b, "=\"");
    JSString* vp = JS_VALUE_GET_STRING(value);
    for (int i = 0; i < static_cast<int>(vp->len); i++) {
      int c = js_string_unit_at(vp, i);
      // A double quote would end the attribute value early, so it is written as its entity. Other
      // units are copied unchanged.
      if (c == '"')
        string_buffer_puts8(b, "&quot;");
      else
        string_buffer_putc16(b, c);
    }
    string_buffer_putc8(b, '"');
    JS_FreeValue(ctx, value);
  }
  string_buffer_putc8(b, '>');
  // This call consumes str, so the rest of the function must not touch or free it.
  string_buffer_concat_value_free(b, str);
  string_buffer_puts8(b, "</");
  string_buffer_puts8(b, html_tags[magic].tag);
  string_buffer_putc8(b, '>');
  return string_buffer_end(b);
}
