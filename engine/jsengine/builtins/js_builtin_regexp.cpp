// RegExp objects: the constructor, the compile hook used for literals, the
// legacy compile method, the flag and source accessors, toString, and the
// matching core (exec, test and the generic exec used by the symbol methods).
// A RegExp keeps its source and its compiled program as two engine strings;
// the program string is shared by copies made through the constructor.
#include <string.h>

#include "engine/jsengine/js_internal.h"
#include "engine/jsengine/regexp/js_regexp.h"

#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

static inline JSValue string_value(JSString* p) { return JS_MKPTR(JS_TAG_STRING, p); }

// ---- compilation --------------------------------------------------------------------------------

static JSValue js_compile_regexp(JSContext* ctx, JSValueConst pattern, JSValueConst flags) {
  int re_flags = 0;
  if (!JS_IsUndefined(flags)) {
    size_t len;
    const char* str = JS_ToCStringLen(ctx, &len, flags);
    if (!str) return JS_EXCEPTION;
    for (size_t i = 0; i < len; i++) {
      int mask;
      switch (str[i]) {
        case 'g': mask = REGEX_GLOBAL; break;
        case 'i': mask = REGEX_IGNORE_CASE; break;
        case 'm': mask = REGEX_MULTILINE; break;
        case 's': mask = REGEX_DOT_ALL; break;
        case 'u': mask = REGEX_UNICODE; break;
        case 'y': mask = REGEX_STICKY; break;
        default: mask = 0; break;
      }
      if (mask == 0 || (re_flags & mask)) {
        JS_FreeCString(ctx, str);
        return JS_ThrowSyntaxError(ctx, "invalid regular expression flags");
      }
      re_flags |= mask;
    }
    JS_FreeCString(ctx, str);
  }
  // outside unicode mode the compiler works on 16-bit units, so each
  // surrogate of a pair is handed over by itself
  size_t len;
  const char* str = JS_ToCStringLen2(ctx, &len, pattern, !(re_flags & REGEX_UNICODE));
  if (!str) return JS_EXCEPTION;
  char error_msg[64];
  int bc_len;
  uint8_t* bc = regex_compile(&bc_len, error_msg, sizeof(error_msg), str, len, re_flags, ctx);
  JS_FreeCString(ctx, str);
  if (!bc) return JS_ThrowSyntaxError(ctx, "%s", error_msg);
  JSValue ret = js_new_string8_len(ctx, reinterpret_cast<const char*>(bc), bc_len);
  js_free(ctx, bc);
  return ret;
}

// A new RegExp made from ctor (the realm's prototype when undefined) that
// takes over both strings.
JSValue js_regexp_literal_object(JSContext* ctx, JSValueConst ctor, JSValue pattern, JSValue bc) {
  if (JS_VALUE_GET_TAG(pattern) != JS_TAG_STRING || JS_VALUE_GET_TAG(bc) != JS_TAG_STRING) {
    JS_FreeValue(ctx, pattern);
    JS_FreeValue(ctx, bc);
    return JS_ThrowTypeError(ctx, "string expected");
  }
  JSValue obj = js_create_from_ctor(ctx, ctor, JS_CLASS_REGEXP);
  if (JS_IsException(obj)) {
    JS_FreeValue(ctx, pattern);
    JS_FreeValue(ctx, bc);
    return obj;
  }
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  p->u.regexp.pattern = JS_VALUE_GET_STRING(pattern);
  p->u.regexp.bytecode = JS_VALUE_GET_STRING(bc);
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_lastIndex, JS_NewInt32(ctx, 0), JS_PROP_WRITABLE) < 0) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

// ---- the constructor ----------------------------------------------------------------------------

static JSValue js_regexp_constructor(JSContext* ctx, JSValueConst new_target, int, JSValueConst* argv) {
  JSValueConst pat = argv[0], flags = argv[1];
  int pat_is_regexp = js_is_regexp(ctx, pat);
  if (pat_is_regexp < 0) return JS_EXCEPTION;
  JSValueConst target = new_target;
  if (JS_IsUndefined(target)) {
    target = JS_GetActiveFunction(ctx);
    if (pat_is_regexp && JS_IsUndefined(flags)) {
      JSValue ctor = JS_GetProperty(ctx, pat, JS_ATOM_constructor);
      if (JS_IsException(ctor)) return ctor;
      bool same = js_same_value(ctx, ctor, target);
      JS_FreeValue(ctx, ctor);
      if (same) return JS_DupValue(ctx, pat);
    }
  }
  JSValue pattern = JS_UNDEFINED, flags1 = JS_UNDEFINED, bc;
  JSRegExpRecord* re = js_get_regexp(ctx, pat, false);
  if (re) {
    pattern = JS_DupValue(ctx, string_value(re->pattern));
    if (JS_IsUndefined(flags)) {
      bc = JS_DupValue(ctx, string_value(re->bytecode));
      return js_regexp_literal_object(ctx, target, pattern, bc);
    }
    flags1 = JS_ToString(ctx, flags);
    if (JS_IsException(flags1)) goto fail;
  } else {
    if (pat_is_regexp) {
      pattern = JS_GetProperty(ctx, pat, JS_ATOM_source);
      if (JS_IsException(pattern)) goto fail;
      flags1 = JS_IsUndefined(flags) ? JS_GetProperty(ctx, pat, JS_ATOM_flags) : JS_DupValue(ctx, flags);
      if (JS_IsException(flags1)) goto fail;
    } else {
      pattern = JS_DupValue(ctx, pat);
      flags1 = JS_DupValue(ctx, flags);
    }
    if (JS_IsUndefined(pattern)) {
      pattern = JS_AtomToString(ctx, JS_ATOM_empty_string);
    } else {
      pattern = JS_ToStringFree(ctx, pattern);
    }
    if (JS_IsException(pattern)) goto fail;
  }
  bc = js_compile_regexp(ctx, pattern, flags1);
  if (JS_IsException(bc)) goto fail;
  JS_FreeValue(ctx, flags1);
  return js_regexp_literal_object(ctx, target, pattern, bc);
fail:
  JS_FreeValue(ctx, pattern);
  JS_FreeValue(ctx, flags1);
  return JS_EXCEPTION;
}

// RegExp.prototype.compile (pattern, flags): recompiles the object in place (the legacy method).
static JSValue js_regexp_compile(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValueConst pattern1 = argv[0], flags1 = argv[1];
  JSRegExpRecord* re = js_get_regexp(ctx, this_val, true);
  if (!re) return JS_EXCEPTION;
  JSValue pattern, bc;
  JSRegExpRecord* re1 = js_get_regexp(ctx, pattern1, false);
  if (re1) {
    if (!JS_IsUndefined(flags1)) return JS_ThrowTypeError(ctx, "flags must be undefined");
    pattern = JS_DupValue(ctx, string_value(re1->pattern));
    bc = JS_DupValue(ctx, string_value(re1->bytecode));
  } else {
    if (JS_IsUndefined(pattern1))
      pattern = JS_AtomToString(ctx, JS_ATOM_empty_string);
    else
      pattern = JS_ToString(ctx, pattern1);
    if (JS_IsException(pattern)) return JS_EXCEPTION;
    bc = js_compile_regexp(ctx, pattern, flags1);
    if (JS_IsException(bc)) {
      JS_FreeValue(ctx, pattern);
      return JS_EXCEPTION;
    }
  }
  // both strings are swapped at once
  JS_FreeValue(ctx, string_value(re->pattern));
  JS_FreeValue(ctx, string_value(re->bytecode));
  re->pattern = JS_VALUE_GET_STRING(pattern);
  re->bytecode = JS_VALUE_GET_STRING(bc);
  if (JS_SetProperty(ctx, this_val, JS_ATOM_lastIndex, JS_NewInt32(ctx, 0)) < 0) return JS_EXCEPTION;
  return JS_DupValue(ctx, this_val);
}

// ---- accessors and toString -----------------------------------------------------------------------

static bool is_regexp_prototype(JSContext* ctx, JSValueConst obj) {
  return JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT && JS_VALUE_GET_TAG(ctx->class_proto[JS_CLASS_REGEXP]) == JS_TAG_OBJECT &&
         JS_VALUE_GET_OBJ(obj) == JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_REGEXP]);
}

// global, ignoreCase, multiline, dotAll, unicode, sticky: magic is the flag bit
static JSValue js_regexp_get_flag(JSContext* ctx, JSValueConst this_val, int mask) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSRegExpRecord* re = js_get_regexp(ctx, this_val, false);
  if (!re) {
    if (is_regexp_prototype(ctx, this_val)) return JS_UNDEFINED;
    return JS_ThrowTypeErrorInvalidClass(ctx, JS_CLASS_REGEXP);
  }
  int flags = regex_get_flags(js_str8(re->bytecode));
  return JS_NewBool(ctx, (flags & mask) != 0);
}

static JSValue js_regexp_get_flags(JSContext* ctx, JSValueConst this_val) {
  static const char* const names[] = {"global", "ignoreCase", "multiline", "dotAll", "unicode", "sticky"};
  static const char letters[] = "gimsuy";
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  char str[8];
  int len = 0;
  for (int i = 0; i < 6; i++) {
    int res = JS_ToBoolFree(ctx, JS_GetPropertyStr(ctx, this_val, names[i]));
    if (res < 0) return JS_EXCEPTION;
    if (res) str[len++] = letters[i];
  }
  return js_new_string8_len(ctx, str, len);
}

static bool is_line_terminator(int c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

static JSValue js_regexp_get_source(JSContext* ctx, JSValueConst this_val) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  if (is_regexp_prototype(ctx, this_val)) return js_new_string8(ctx, "(?:)");
  JSRegExpRecord* re = js_get_regexp(ctx, this_val, true);
  if (!re) return JS_EXCEPTION;
  JSString* p = re->pattern;
  int len = static_cast<int>(p->len);
  if (len == 0) return js_new_string8(ctx, "(?:)");
  // escape what would end or break a literal: line terminators and a slash
  // outside a class
  StringBuffer b_s, *b = &b_s;
  string_buffer_init2(ctx, b, len, p->is_wide_char);
  bool in_class = false;
  // (all four: a literal ends its line at U+2028 and U+2029 as at LF and CR,
  // also right after a backslash)
  for (int i = 0; i < len;) {
    int c = string_get(p, i++);
    if (c == '\\' && (i == len || !is_line_terminator(string_get(p, i)))) {
      string_buffer_putc16(b, c);
      if (i < len) string_buffer_putc16(b, string_get(p, i++));
    } else if (c == '\\') {
      continue;  // the escaped line terminator is written below
    } else if (c == '\n') {
      string_buffer_puts8(b, "\\n");
    } else if (c == '\r') {
      string_buffer_puts8(b, "\\r");
    } else if (c == 0x2028) {
      string_buffer_puts8(b, "\\u2028");
    } else if (c == 0x2029) {
      string_buffer_puts8(b, "\\u2029");
    } else if (c == '/' && !in_class) {
      string_buffer_puts8(b, "\\/");
    } else if (c == '[') {
      in_class = true;
      string_buffer_putc16(b, c);
    } else {
      if (c == ']') in_class = false;
      string_buffer_putc16(b, c);
    }
  }
  return string_buffer_end(b);
}

static JSValue js_regexp_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, 0);
  string_buffer_putc8(b, '/');
  JSValue pattern = JS_GetProperty(ctx, this_val, JS_ATOM_source);
  if (string_buffer_concat_value_free(b, pattern)) goto fail;
  string_buffer_putc8(b, '/');
  {
    JSValue flags = JS_GetProperty(ctx, this_val, JS_ATOM_flags);
    if (string_buffer_concat_value_free(b, flags)) goto fail;
  }
  return string_buffer_end(b);
fail:
  string_buffer_free(b);
  return JS_EXCEPTION;
}

// ---- exec -----------------------------------------------------------------------------------------

static int set_last_index(JSContext* ctx, JSValueConst obj, int64_t v) {
  return JS_SetProperty(ctx, obj, JS_ATOM_lastIndex, JS_NewInt64(ctx, v));
}

JSValue js_regexp_exec(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSRegExpRecord* re = js_get_regexp(ctx, this_val, true);
  if (!re) return JS_EXCEPTION;
  JSValue str_val = JS_ToString(ctx, argv[0]);
  if (JS_IsException(str_val)) return str_val;
  JSValue ret = JS_EXCEPTION, obj = JS_UNDEFINED, groups = JS_UNDEFINED;
  uint8_t** capture = nullptr;
  int64_t last_index;
  // lastIndex is always read and converted, even when it does not matter
  if (JS_ToLengthFree(ctx, &last_index, JS_GetProperty(ctx, this_val, JS_ATOM_lastIndex))) goto done;
  {
    // the record may have been recompiled by a conversion above: read it now
    JSString* bc_str = re->bytecode;
    JS_DupValue(ctx, string_value(bc_str));  // kept alive for the run
    const uint8_t* bc = js_str8(bc_str);
    int re_flags = regex_get_flags(bc);
    bool global_or_sticky = (re_flags & (REGEX_GLOBAL | REGEX_STICKY)) != 0;
    if (!global_or_sticky) last_index = 0;
    int capture_count = regex_get_capture_count(bc);
    JSString* str = JS_VALUE_GET_STRING(str_val);
    int shift = str->is_wide_char;
    const uint8_t* str_buf = shift ? reinterpret_cast<const uint8_t*>(js_str16(str)) : js_str8(str);
    capture = static_cast<uint8_t**>(js_malloc(ctx, sizeof(capture[0]) * capture_count * 2));
    const char* group_name = regex_get_group_names(bc);
    int rc;
    if (!capture) {
      rc = -3;  // the out-of-memory error is already thrown; lastIndex stays
    } else if (last_index > str->len) {
      rc = 2;  // the attempt does not run and always resets lastIndex
    } else {
      rc = regex_exec(capture, bc, str_buf, static_cast<int>(last_index), static_cast<int>(str->len), shift, ctx);
    }
    if (rc != REGEX_EXEC_MATCH) {
      if (rc == REGEX_EXEC_MEMORY) {
        JS_ThrowInternalError(ctx, "out of memory in regexp execution");
      } else if (rc >= 0) {
        // no match
        if ((rc == 2 || global_or_sticky) && set_last_index(ctx, this_val, 0) < 0) goto done_bc;
        ret = JS_NULL;
      }
      // REGEX_EXEC_INTERRUPTED: the interrupt error is pending already
      goto done_bc;
    }
    if (global_or_sticky) {
      int64_t end = (capture[1] - str_buf) >> shift;
      if (set_last_index(ctx, this_val, end) < 0) goto done_bc;
    }
    obj = JS_NewArray(ctx);
    if (JS_IsException(obj)) goto done_bc;
    if (group_name) {
      groups = JS_NewObjectProto(ctx, JS_NULL);
      if (JS_IsException(groups)) goto done_bc;
    }
    for (int i = 0; i < capture_count; i++) {
      const char* name = nullptr;
      if (i > 0 && group_name) {
        name = group_name;
        group_name += strlen(group_name) + 1;
      }
      JSValue val = JS_UNDEFINED;
      if (capture[2 * i] && capture[2 * i + 1]) {
        int start = static_cast<int>((capture[2 * i] - str_buf) >> shift);
        int end = static_cast<int>((capture[2 * i + 1] - str_buf) >> shift);
        val = js_sub_string(ctx, str, start, end);
        if (JS_IsException(val)) goto done_bc;
      }
      if (name && name[0]) {
        if (JS_DefinePropertyValueStr(ctx, groups, name, JS_DupValue(ctx, val), JS_PROP_C_W_E | JS_PROP_THROW) < 0) {
          JS_FreeValue(ctx, val);
          goto done_bc;
        }
      }
      if (JS_DefinePropertyValueUint32(ctx, obj, i, val, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto done_bc;
    }
    {
      int index = static_cast<int>((capture[0] - str_buf) >> shift);
      JSValue g = groups;
      groups = JS_UNDEFINED;
      if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_groups, g, JS_PROP_C_W_E | JS_PROP_THROW) < 0 ||
          JS_DefinePropertyValue(ctx, obj, JS_ATOM_index, JS_NewInt32(ctx, index), JS_PROP_C_W_E | JS_PROP_THROW) <
              0 ||
          JS_DefinePropertyValue(ctx, obj, JS_ATOM_input, JS_DupValue(ctx, str_val), JS_PROP_C_W_E | JS_PROP_THROW) <
              0)
        goto done_bc;
    }
    ret = obj;
    obj = JS_UNDEFINED;
  done_bc:
    JS_FreeValue(ctx, string_value(bc_str));
  }
done:
  JS_FreeValue(ctx, groups);
  JS_FreeValue(ctx, obj);
  JS_FreeValue(ctx, str_val);
  js_free(ctx, capture);
  return ret;
}

// RegExpExec: a callable exec property is called (its result must be an
// object or null); otherwise the built-in exec runs.
JSValue JS_RegExpExec(JSContext* ctx, JSValueConst r, JSValueConst s) {
  JSValue method = JS_GetProperty(ctx, r, JS_ATOM_exec);
  if (JS_IsException(method)) return method;
  if (JS_IsFunction(ctx, method)) {
    JSValue ret = JS_CallFree(ctx, method, r, 1, &s);
    if (JS_IsException(ret)) return ret;
    if (!JS_IsObject(ret) && !JS_IsNull(ret)) {
      JS_FreeValue(ctx, ret);
      return JS_ThrowTypeError(ctx, "RegExp exec method must return an object or null");
    }
    return ret;
  }
  JS_FreeValue(ctx, method);
  return js_regexp_exec(ctx, r, 1, &s);
}

static JSValue js_regexp_test(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue val = JS_RegExpExec(ctx, this_val, argv[0]);
  if (JS_IsException(val)) return val;
  bool ret = !JS_IsNull(val);
  JS_FreeValue(ctx, val);
  return JS_NewBool(ctx, ret);
}

// ---- the realm install ----------------------------------------------------------------------------

static const JSCFunctionListEntry js_regexp_funcs[] = {
    JS_CGETSET_DEF("[Symbol.species]", js_get_this, nullptr),
};

static const JSCFunctionListEntry js_regexp_proto_funcs[] = {
    JS_CGETSET_DEF("flags", js_regexp_get_flags, nullptr),
    JS_CGETSET_DEF("source", js_regexp_get_source, nullptr),
    JS_CGETSET_MAGIC_DEF("global", js_regexp_get_flag, nullptr, REGEX_GLOBAL),
    JS_CGETSET_MAGIC_DEF("ignoreCase", js_regexp_get_flag, nullptr, REGEX_IGNORE_CASE),
    JS_CGETSET_MAGIC_DEF("multiline", js_regexp_get_flag, nullptr, REGEX_MULTILINE),
    JS_CGETSET_MAGIC_DEF("dotAll", js_regexp_get_flag, nullptr, REGEX_DOT_ALL),
    JS_CGETSET_MAGIC_DEF("unicode", js_regexp_get_flag, nullptr, REGEX_UNICODE),
    JS_CGETSET_MAGIC_DEF("sticky", js_regexp_get_flag, nullptr, REGEX_STICKY),
    JS_CFUNC_DEF("exec", 1, js_regexp_exec),
    JS_CFUNC_DEF("compile", 2, js_regexp_compile),
    JS_CFUNC_DEF("test", 1, js_regexp_test),
    JS_CFUNC_DEF("toString", 0, js_regexp_toString),
    JS_CFUNC_DEF("[Symbol.replace]", 2, js_regexp_Symbol_replace),
    JS_CFUNC_DEF("[Symbol.match]", 1, js_regexp_Symbol_match),
    JS_CFUNC_DEF("[Symbol.matchAll]", 1, js_regexp_Symbol_matchAll),
    JS_CFUNC_DEF("[Symbol.search]", 1, js_regexp_Symbol_search),
    JS_CFUNC_DEF("[Symbol.split]", 2, js_regexp_Symbol_split),
};

static void JS_InitRegExpCompiler(JSContext* ctx) { ctx->compile_regexp = js_compile_regexp; }

void JS_InitRegExp(JSContext* ctx) {
  JS_InitRegExpCompiler(ctx);
  ctx->class_proto[JS_CLASS_REGEXP] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_REGEXP], js_regexp_proto_funcs,
                             countof(js_regexp_proto_funcs));
  JSValue ctor = JS_NewGlobalCConstructor(ctx, "RegExp", js_regexp_constructor, 2, ctx->class_proto[JS_CLASS_REGEXP]);
  if (JS_IsException(ctor)) return;
  JS_FreeValue(ctx, ctx->regexp_ctor);
  ctx->regexp_ctor = JS_DupValue(ctx, ctor);
  JS_SetPropertyFunctionList(ctx, ctor, js_regexp_funcs, countof(js_regexp_funcs));
  js_regexp_init_string_iterator(ctx);
}
