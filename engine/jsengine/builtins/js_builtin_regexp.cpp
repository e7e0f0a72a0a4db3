// RegExp objects: the constructor, the compile hook used for literals, the
// legacy compile method, the flag and source accessors, toString, and the
// matching core (exec, test and the generic exec used by the symbol methods).
// A RegExp keeps its source and its compiled program as two engine strings;
// the program string is shared by copies made through the constructor.
#include <string.h>

#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_funclist.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/regexp/js_regexp.h"

#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

static inline JSValue string_value(JSString* p) { return JS_MKPTR(JS_TAG_STRING, p); }

// ---- hints of programs ------------------------------------------------------------------------

// The runtime remembers the hints of up to JS_REGEXP_HINT_SETS *
// JS_REGEXP_HINT_WAYS programs, in sets placed by the address of the
// program string, each set in the order of last use: a new program
// replaces the one its set used least lately, so that the programs a loop
// runs in turn (a script's loop may run a few hundred) keep theirs while
// they fit. Each entry holds its string, so that no other program can take
// that address while the entry names it; the hints are a block of their
// own, made only for a program they tell something of, that stays where it
// is until the entry goes.
// A program is looked at only for a run over this many characters or more.
#define JS_REGEXP_HINT_MIN_TEXT 4

struct JSRegExpHintEntry {
  JSString* program;  // held; null for a free entry
  RegexHints* hints;  // owned; null when the program tells nothing
};

// A pattern's compiled program, kept for the next compile of the same text
// with the same flags (see js_compile_regexp).
struct JSRegExpProgramEntry {
  JSString* pattern;  // held; null for a free entry
  JSString* program;  // held
  uint32_t hash;      // of the pattern's characters and the flags
  int flags;
};

struct JSRegExpHintTable {
  JSRegExpHintEntry entries[JS_REGEXP_HINT_SETS * JS_REGEXP_HINT_WAYS];
  uint64_t scans;  // programs looked at so far
  JSRegExpProgramEntry programs[JS_REGEXP_PROGRAM_SETS * JS_REGEXP_PROGRAM_WAYS];
  uint64_t compiles;  // patterns compiled rather than found here
};

static inline int hint_set_index(const JSString* program) {
  uintptr_t a = reinterpret_cast<uintptr_t>(program);
  return static_cast<int>(((a >> 4) ^ (a >> 11)) & (JS_REGEXP_HINT_SETS - 1));
}

int js_regexp_hint_set(const JSString* program) { return hint_set_index(program); }

static void hint_entry_free(JSRuntime* rt, JSRegExpHintEntry* e) {
  if (e->program) JS_FreeValueRT(rt, string_value(e->program));
  js_free_rt(rt, e->hints);
  e->program = nullptr;
  e->hints = nullptr;
}

// js_regexp_hints past the newest entry of the program's set (out of line:
// the usual hit saves no register).
static __attribute__((noinline)) const RegexHints* hints_of_other_entry(JSContext* ctx, JSString* program,
                                                                        int64_t text_len) {
  JSRuntime* rt = ctx->rt;
  bool look = text_len >= JS_REGEXP_HINT_MIN_TEXT;  // else only what is known already
  if (!rt->regexp_hints) {
    if (!look) return nullptr;
    rt->regexp_hints = static_cast<JSRegExpHintTable*>(js_mallocz_rt(rt, sizeof(JSRegExpHintTable)));
    if (!rt->regexp_hints) return nullptr;
  }
  JSRegExpHintEntry* set = &rt->regexp_hints->entries[hint_set_index(program) * JS_REGEXP_HINT_WAYS];
  int way = 0;
  while (way < JS_REGEXP_HINT_WAYS && set[way].program != program) way++;
  JSRegExpHintEntry e;
  if (way < JS_REGEXP_HINT_WAYS) {
    e = set[way];
  } else {
    if (!look) return nullptr;
    // the least lately used one goes
    way = JS_REGEXP_HINT_WAYS - 1;
    hint_entry_free(rt, &set[way]);
    RegexHints h;
    rt->regexp_hints->scans++;
    e.program = JS_VALUE_GET_STRING(JS_DupValueRT(rt, string_value(program)));
    e.hints = nullptr;
    if (regex_scan_hints(js_str8(program), &h, ctx)) {
      // out of memory: only the skipping is lost
      e.hints = static_cast<RegexHints*>(js_malloc_rt(rt, sizeof(RegexHints)));
      if (e.hints) *e.hints = h;
    }
  }
  // now the newest of its set
  for (; way > 0; way--) set[way] = set[way - 1];
  set[0] = e;
  return e.hints;
}

const RegexHints* js_regexp_hints(JSContext* ctx, JSString* program, int64_t text_len) {
  JSRegExpHintTable* t = ctx->rt->regexp_hints;
  if (t) {
    const JSRegExpHintEntry* newest = &t->entries[hint_set_index(program) * JS_REGEXP_HINT_WAYS];
    if (newest->program == program) return newest->hints;
  }
  return hints_of_other_entry(ctx, program, text_len);
}

uint64_t js_regexp_hint_scans(JSRuntime* rt) { return rt->regexp_hints ? rt->regexp_hints->scans : 0; }

static void program_entry_free(JSRuntime* rt, JSRegExpProgramEntry* e) {
  if (!e->pattern) return;
  JS_FreeValueRT(rt, string_value(e->pattern));
  JS_FreeValueRT(rt, string_value(e->program));
  e->pattern = nullptr;
  e->program = nullptr;
}

void js_regexp_hints_free(JSRuntime* rt) {
  if (!rt->regexp_hints) return;
  for (JSRegExpHintEntry& e : rt->regexp_hints->entries) hint_entry_free(rt, &e);
  for (JSRegExpProgramEntry& e : rt->regexp_hints->programs) program_entry_free(rt, &e);
  js_free_rt(rt, rt->regexp_hints);
  rt->regexp_hints = nullptr;
}

uint64_t js_regexp_compiles(JSRuntime* rt) { return rt->regexp_hints ? rt->regexp_hints->compiles : 0; }

// ---- compilation --------------------------------------------------------------------------------

// The runtime keeps the programs of the patterns it compiled last, in sets
// by the hash of the text and the flags, each set in the order of last use
// (as the hints of programs), so that compiling the same
// text again (code evaluated once more or made again from its text, a
// constructor called with the same source in a loop) takes the program
// made before: a program string is never written once made, and the
// compiler reads nothing but the text and the flags. Patterns that fail are
// not kept, so that each compile reports its error; long ones neither, so
// that the slots hold little memory. The hash is the atoms' (hash_string)
// seeded with the flags.

// The runtime's table, made at its first use; null when it cannot be.
static JSRegExpHintTable* hint_table(JSRuntime* rt) {
  if (!rt->regexp_hints)
    rt->regexp_hints = static_cast<JSRegExpHintTable*>(js_mallocz_rt(rt, sizeof(JSRegExpHintTable)));
  return rt->regexp_hints;
}

static JSValue compile_pattern(JSContext* ctx, JSValueConst pattern, int re_flags);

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
  JSRegExpHintTable* t = hint_table(ctx->rt);
  if (!t || JS_VALUE_GET_TAG(pattern) != JS_TAG_STRING ||
      JS_VALUE_GET_STRING(pattern)->len > JS_REGEXP_PROGRAM_MAX_PATTERN) {
    if (t) t->compiles++;
    return compile_pattern(ctx, pattern, re_flags);
  }
  JSString* text = JS_VALUE_GET_STRING(pattern);
  const uint32_t hash = hash_string(text, static_cast<uint32_t>(re_flags));
  JSRegExpProgramEntry* set = &t->programs[(hash & (JS_REGEXP_PROGRAM_SETS - 1)) * JS_REGEXP_PROGRAM_WAYS];
  int way = 0;
  while (way < JS_REGEXP_PROGRAM_WAYS && !(set[way].pattern && set[way].hash == hash && set[way].flags == re_flags &&
                                           js_string_equal(set[way].pattern, text)))
    way++;
  JSRegExpProgramEntry found;
  if (way < JS_REGEXP_PROGRAM_WAYS) {
    found = set[way];
  } else {
    t->compiles++;
    JSValue program = compile_pattern(ctx, pattern, re_flags);
    if (JS_IsException(program)) return program;
    // the one of the set used least lately goes
    way = JS_REGEXP_PROGRAM_WAYS - 1;
    program_entry_free(ctx->rt, &set[way]);
    found.pattern = JS_VALUE_GET_STRING(JS_DupValue(ctx, pattern));
    found.program = JS_VALUE_GET_STRING(program);
    found.hash = hash;
    found.flags = re_flags;
  }
  // now the newest of its set
  for (; way > 0; way--) set[way] = set[way - 1];
  set[0] = found;
  return JS_DupValue(ctx, string_value(found.program));
}

// The program of a pattern, compiled.
static JSValue compile_pattern(JSContext* ctx, JSValueConst pattern, int re_flags) {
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
  // the new object has no own property yet: lastIndex is added straight
  JSProperty* pr = add_property(ctx, p, JS_ATOM_lastIndex, JS_PROP_WRITABLE);
  if (!pr) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  pr->value = JS_NewInt32(ctx, 0);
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
  return JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT &&
         JS_VALUE_GET_TAG(ctx->class_proto[JS_CLASS_REGEXP]) == JS_TAG_OBJECT &&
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
  if (js_regexp_is_plain(ctx, this_val)) {
    // each getter would read the program's flag
    int re_flags = regex_get_flags(js_str8(JS_VALUE_GET_OBJ(this_val)->u.regexp.bytecode));
    static const int masks[] = {REGEX_GLOBAL,  REGEX_IGNORE_CASE, REGEX_MULTILINE,
                                REGEX_DOT_ALL, REGEX_UNICODE,     REGEX_STICKY};
    for (int i = 0; i < 6; i++)
      if (re_flags & masks[i]) str[len++] = letters[i];
    return js_new_string8_len(ctx, str, len);
  }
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

// The own lastIndex of a RegExp in its first slot, where every RegExp is
// made with it, while it is still there as a data property; else null.
static JSProperty* own_last_index(JSValueConst obj, bool writable) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->class_id != JS_CLASS_REGEXP || p->persistent || p->shape->prop_count == 0) return nullptr;
  const JSShapeProperty* prs = get_shape_prop(p->shape);
  if (prs[0].atom != JS_ATOM_lastIndex || (prs[0].flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return nullptr;
  if (writable && !(prs[0].flags & JS_PROP_WRITABLE)) return nullptr;
  return &p->prop[0];
}

static __attribute__((noinline)) int last_index_by_property(JSContext* ctx, JSValueConst rx, int64_t* out) {
  return JS_ToLengthFree(ctx, out, JS_GetProperty(ctx, rx, JS_ATOM_lastIndex));
}

// js_regexp_get_last_index, in line where the built-in exec reads it
static inline int get_last_index(JSContext* ctx, JSValueConst rx, int64_t* out) {
  JSProperty* pr = own_last_index(rx, false);
  if (pr && JS_VALUE_GET_TAG(pr->value) == JS_TAG_INT) {
    int32_t v = JS_VALUE_GET_INT(pr->value);
    *out = v < 0 ? 0 : v;  // ToLength of an integer
    return 0;
  }
  return last_index_by_property(ctx, rx, out);
}

int js_regexp_get_last_index(JSContext* ctx, JSValueConst rx, int64_t* out) { return get_last_index(ctx, rx, out); }

int js_regexp_set_last_index(JSContext* ctx, JSValueConst rx, int64_t v) {
  JSProperty* pr = own_last_index(rx, true);
  if (!pr) return JS_SetProperty(ctx, rx, JS_ATOM_lastIndex, JS_NewInt64(ctx, v));
  JSValue old = pr->value;
  pr->value = JS_NewInt64(ctx, v);
  JS_FreeValue(ctx, old);
  return 0;
}

static int set_last_index(JSContext* ctx, JSValueConst obj, int64_t v) { return js_regexp_set_last_index(ctx, obj, v); }

// The result array of a match: the captures, then groups, index and input.
// The first one is made property by property; its shape, when it comes out
// shared, is kept for the next ones, which then store their properties at
// once. str_buf and shift describe str's characters.
static JSValue regexp_result(JSContext* ctx, const uint8_t* bc, uint8_t** capture, JSValueConst str_val,
                             const uint8_t* str_buf, int shift) {
  JSString* str = JS_VALUE_GET_STRING(str_val);
  int capture_count = regex_get_capture_count(bc);
  const char* group_name = regex_get_group_names(bc);
  JSValue groups = JS_UNDEFINED;
  JSShape* kept = ctx->regexp_result_shape;
  JSValue obj = kept ? JS_NewObjectFromShape(ctx, js_dup_shape(kept), JS_CLASS_ARRAY) : JS_NewArray(ctx);
  if (JS_IsException(obj)) return obj;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (kept) {
    for (int i = 1; i < 4; i++) p->prop[i].value = JS_UNDEFINED;
    // a new array holds no vector yet: one of the captures' count
    p->u.array.u.values = static_cast<JSValue*>(js_malloc(ctx, sizeof(JSValue) * capture_count));
    if (!p->u.array.u.values) goto fail;
    p->u.array.u1.size = static_cast<uint32_t>(capture_count);
  }
  if (group_name) {
    groups = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(groups)) goto fail;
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
      if (JS_IsException(val)) goto fail;
    }
    if (name && name[0]) {
      if (JS_DefinePropertyValueStr(ctx, groups, name, JS_DupValue(ctx, val), JS_PROP_C_W_E | JS_PROP_THROW) < 0) {
        JS_FreeValue(ctx, val);
        goto fail;
      }
    }
    if (kept) {
      p->u.array.u.values[i] = val;
      p->u.array.count = static_cast<uint32_t>(i + 1);
      p->prop[0].value = JS_NewInt32(ctx, i + 1);
    } else if (JS_DefinePropertyValueUint32(ctx, obj, i, val, JS_PROP_C_W_E | JS_PROP_THROW) < 0) {
      goto fail;
    }
  }
  {
    int index = static_cast<int>((capture[0] - str_buf) >> shift);
    if (kept) {
      p->prop[1].value = groups;
      p->prop[2].value = JS_NewInt32(ctx, index);
      p->prop[3].value = JS_DupValue(ctx, str_val);
      return obj;
    }
    JSValue g = groups;
    groups = JS_UNDEFINED;
    if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_groups, g, JS_PROP_C_W_E | JS_PROP_THROW) < 0 ||
        JS_DefinePropertyValue(ctx, obj, JS_ATOM_index, JS_NewInt32(ctx, index), JS_PROP_C_W_E | JS_PROP_THROW) < 0 ||
        JS_DefinePropertyValue(ctx, obj, JS_ATOM_input, JS_DupValue(ctx, str_val), JS_PROP_C_W_E | JS_PROP_THROW) < 0)
      goto fail;
  }
  {
    // still shared, built from the arrays' first shape, nothing deleted
    JSShape* sh = p->shape;
    const JSShapeProperty* prs = get_shape_prop(sh);
    if (!ctx->regexp_result_shape && sh->is_hashed && sh->prop_count == 4 && sh->deleted_prop_count == 0 &&
        JS_VALUE_GET_TAG(ctx->class_proto[JS_CLASS_ARRAY]) == JS_TAG_OBJECT &&
        sh->proto == JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_ARRAY]) && prs[0].atom == JS_ATOM_length &&
        prs[1].atom == JS_ATOM_groups && prs[2].atom == JS_ATOM_index && prs[3].atom == JS_ATOM_input)
      ctx->regexp_result_shape = js_dup_shape(sh);
  }
  return obj;
fail:
  JS_FreeValue(ctx, groups);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// The built-in exec; with want_result false (test), true or false instead
// of the result array.
static JSValue regexp_exec(JSContext* ctx, JSValueConst this_val, JSValueConst arg, bool want_result) {
  // a RegExp, the usual receiver, without the call
  JSRegExpRecord* re =
      JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(this_val)->class_id == JS_CLASS_REGEXP
          ? &JS_VALUE_GET_OBJ(this_val)->u.regexp
          : js_get_regexp(ctx, this_val, true);
  if (!re) return JS_EXCEPTION;
  // a string, the usual text, without the conversion's call
  JSValue str_val = JS_VALUE_GET_TAG(arg) == JS_TAG_STRING ? JS_DupValue(ctx, arg) : JS_ToString(ctx, arg);
  if (JS_IsException(str_val)) return str_val;
  JSValue ret = JS_EXCEPTION;
  uint8_t* capture_local[32];
  uint8_t** capture = nullptr;
  int64_t last_index;
  // lastIndex is always read and converted, even when it does not matter
  if (get_last_index(ctx, this_val, &last_index)) goto done;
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
    capture = 2 * capture_count <= countof(capture_local)
                  ? capture_local
                  : static_cast<uint8_t**>(js_malloc(ctx, sizeof(capture[0]) * capture_count * 2));
    int rc;
    if (!capture) {
      rc = -3;  // the out-of-memory error is already thrown; lastIndex stays
    } else if (last_index > str->len) {
      rc = 2;  // the attempt does not run and always resets lastIndex
    } else {
      rc = regex_exec(capture, bc, str_buf, static_cast<int>(last_index), static_cast<int>(str->len), shift, ctx,
                      js_regexp_hints(ctx, bc_str, str->len - last_index));
    }
    if (rc != REGEX_EXEC_MATCH) {
      if (rc == REGEX_EXEC_MEMORY) {
        JS_ThrowInternalError(ctx, "out of memory in regexp execution");
      } else if (rc >= 0) {
        // no match
        if ((rc == 2 || global_or_sticky) && set_last_index(ctx, this_val, 0) < 0) goto done_bc;
        ret = want_result ? JS_NULL : JS_FALSE;
      }
      // REGEX_EXEC_INTERRUPTED: the interrupt error is pending already
      goto done_bc;
    }
    if (global_or_sticky) {
      int64_t end = (capture[1] - str_buf) >> shift;
      if (set_last_index(ctx, this_val, end) < 0) goto done_bc;
    }
    ret = want_result ? regexp_result(ctx, bc, capture, str_val, str_buf, shift) : JS_TRUE;
  done_bc:
    JS_FreeValue(ctx, string_value(bc_str));
  }
done:
  JS_FreeValue(ctx, str_val);
  if (capture != capture_local) js_free(ctx, capture);
  return ret;
}

JSValue js_regexp_exec(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  return regexp_exec(ctx, this_val, argv[0], true);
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
  // the built-in exec, without making the result it would drop
  if (js_regexp_is_plain(ctx, this_val)) return regexp_exec(ctx, this_val, argv[0], false);
  JSValue val = JS_RegExpExec(ctx, this_val, argv[0]);
  if (JS_IsException(val)) return val;
  bool ret = !JS_IsNull(val);
  JS_FreeValue(ctx, val);
  return JS_NewBool(ctx, ret);
}

// ---- plain RegExps --------------------------------------------------------------------------

namespace {

// The properties js_regexp_is_plain checks: name, on the constructor (else
// the prototype), accessor (else data), and the built-in function.
struct PlainProp {
  const char* name;
  JSAtom atom;  // JS_ATOM_NULL: by name
  bool on_ctor;
  bool getter;
  const void* func;
  int magic;
};

const PlainProp plain_props[] = {
    {"flags", JS_ATOM_flags, false, true, reinterpret_cast<const void*>(js_regexp_get_flags), 0},
    {"global", JS_ATOM_global, false, true, reinterpret_cast<const void*>(js_regexp_get_flag), REGEX_GLOBAL},
    {"ignoreCase", JS_ATOM_NULL, false, true, reinterpret_cast<const void*>(js_regexp_get_flag), REGEX_IGNORE_CASE},
    {"multiline", JS_ATOM_NULL, false, true, reinterpret_cast<const void*>(js_regexp_get_flag), REGEX_MULTILINE},
    {"dotAll", JS_ATOM_NULL, false, true, reinterpret_cast<const void*>(js_regexp_get_flag), REGEX_DOT_ALL},
    {"unicode", JS_ATOM_unicode, false, true, reinterpret_cast<const void*>(js_regexp_get_flag), REGEX_UNICODE},
    {"sticky", JS_ATOM_NULL, false, true, reinterpret_cast<const void*>(js_regexp_get_flag), REGEX_STICKY},
    {"exec", JS_ATOM_exec, false, false, reinterpret_cast<const void*>(js_regexp_exec), 0},
    {"[Symbol.match]", JS_ATOM_Symbol_match, false, false, reinterpret_cast<const void*>(js_regexp_Symbol_match), 0},
    {"[Symbol.replace]", JS_ATOM_Symbol_replace, false, false, reinterpret_cast<const void*>(js_regexp_Symbol_replace),
     0},
    {"constructor", JS_ATOM_constructor, false, false, nullptr, 0},  // the realm's RegExp
    {"[Symbol.species]", JS_ATOM_Symbol_species, true, true, reinterpret_cast<const void*>(js_get_this), 0},
};
constexpr int plain_prop_count = static_cast<int>(sizeof(plain_props) / sizeof(plain_props[0]));
// the entry js_regexp_plain_method reads
constexpr int plain_replace = 9;
static_assert(plain_prop_count <= static_cast<int>(sizeof(JSContext::regexp_plain_slots) / sizeof(uint16_t)) &&
              plain_prop_count <= static_cast<int>(sizeof(JSRegExpPlainMemo::held) / sizeof(JSValue)));

bool is_builtin(JSObject* f, const void* func, int magic) {
  return f && f->class_id == JS_CLASS_C_FUNCTION && f->u.cfunc.c_function.ptr == func && f->u.cfunc.magic == magic;
}

// Whether the property in slot of p is the built-in one pp names; a
// function that was never read is still its table entry.
bool slot_is_builtin(JSContext* ctx, JSObject* p, int slot, const PlainProp* pp) {
  JSShapeProperty* prs = &get_shape_prop(p->shape)[slot];
  JSProperty* pr = &p->prop[slot];
  if (pp->getter)
    return (prs->flags & JS_PROP_TMASK) == JS_PROP_GETSET && is_builtin(pr->getset->getter, pp->func, pp->magic);
  if ((prs->flags & JS_PROP_TMASK) == JS_PROP_AUTOINIT) {
    const JSCFunctionListEntry* e = static_cast<const JSCFunctionListEntry*>(js_autoinit_get_opaque(pr));
    return pp->func && js_autoinit_get_id(pr) == JS_AUTOINIT_ID_PROP && js_autoinit_get_realm(pr) == ctx &&
           e->def_type == JS_DEF_CFUNC && reinterpret_cast<const void*>(e->u.func.cfunc.generic) == pp->func;
  }
  if ((prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return false;
  if (!pp->func) return pr->value == ctx->regexp_ctor;
  return JS_VALUE_GET_TAG(pr->value) == JS_TAG_OBJECT && is_builtin(JS_VALUE_GET_OBJ(pr->value), pp->func, pp->magic);
}

// Lets go of the remembered contents of the checked slots.
void forget_plain_slots(JSRegExpPlainMemo* m, JSContext* ctx) {
  m->known = false;
  for (JSValue& v : m->held) {
    JS_FreeValue(ctx, v);
    v = JS_UNDEFINED;
  }
}

// The two words a checked slot is compared by: an accessor's getter and
// setter, read from its pair (redefining them leaves the slot's word as it
// was), else the slot's own word twice (a value, or a lazy entry's word,
// which names its realm, id and opaque).
static inline const uint64_t* plain_slot_words(const JSProperty* pr, bool accessor) {
  static_assert(sizeof(JSAccessorPair) == 2 * sizeof(uint64_t) && sizeof(JSProperty) == sizeof(uint64_t));
  return accessor ? reinterpret_cast<const uint64_t*>(pr->getset) : reinterpret_cast<const uint64_t*>(pr);
}

// Remembers the contents of the checked slots, all found built-in: the
// value, the getter and setter, or the word of a lazy entry.
void remember_plain_slots(JSRegExpPlainMemo* m, JSContext* ctx, JSObject* proto, JSObject* ctor) {
  forget_plain_slots(m, ctx);
  for (int i = 0; i < plain_prop_count; i++) {
    JSObject* p = plain_props[i].on_ctor ? ctor : proto;
    int slot = ctx->regexp_plain_slots[i];
    int kind = get_shape_prop(p->shape)[slot].flags & JS_PROP_TMASK;
    const JSProperty* pr = &p->prop[slot];
    bool accessor = kind == JS_PROP_GETSET;
    const uint64_t* words = plain_slot_words(pr, accessor);
    m->words[i][0] = words[0];
    m->words[i][1] = words[accessor];
    // a slot of one word leaves the second unset
    m->mask[i][0] = ~static_cast<uint64_t>(0);
    m->mask[i][1] = accessor ? ~static_cast<uint64_t>(0) : 0;
    if (accessor)
      m->held[i] = JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, pr->getset->getter));
    else if (kind == JS_PROP_NORMAL)
      m->held[i] = JS_DupValue(ctx, pr->value);
  }
  m->known = true;
}

// Whether every checked slot holds what it held when remembered, while
// both shapes keep the identities they had then: a property's flags change
// only with a new identity of its shape, so the remembered words stand for
// the same kind of slot. A changed setter only sends the test the long way.
bool plain_slots_unchanged(const JSRegExpPlainMemo* m, JSContext* ctx, JSObject* proto, JSObject* ctor) {
  // every slot compared by its two words, the differences gathered into
  // one test; the constructor's slot comes last (find_plain_slots checks)
  const JSProperty* props = proto->prop;
  const uint16_t* slots = ctx->regexp_plain_slots;
  // the remembered mask tells an accessor's slot (its second word counts)
  uint64_t diff = 0;
  auto compare = [&](const JSProperty* pr, int i) {
    bool accessor = m->mask[i][1] != 0;
    const uint64_t* now = plain_slot_words(pr, accessor);
    diff |= ((now[0] ^ m->words[i][0]) & m->mask[i][0]) | ((now[accessor] ^ m->words[i][1]) & m->mask[i][1]);
  };
  for (int i = 0; i < plain_prop_count - 1; i++) compare(&props[slots[i]], i);
  compare(&ctor->prop[slots[plain_prop_count - 1]], plain_prop_count - 1);
  return diff == 0;
}

// Finds the slots of the checked properties again; false when one is missing.
bool find_plain_slots(JSRegExpPlainMemo* m, JSContext* ctx, JSObject* proto, JSObject* ctor) {
  forget_plain_slots(m, ctx);
  m->ids[0] = m->ids[1] = 0;
  for (int i = 0; i < plain_prop_count; i++) {
    const PlainProp* pp = &plain_props[i];
    js_assert(pp->on_ctor == (i == plain_prop_count - 1));
    JSObject* p = pp->on_ctor ? ctor : proto;
    JSAtom atom = pp->atom != JS_ATOM_NULL ? JS_DupAtom(ctx, pp->atom) : JS_NewAtom(ctx, pp->name);
    if (atom == JS_ATOM_NULL) {
      JS_FreeValue(ctx, JS_GetException(ctx));  // out of memory: only the fast way is lost
      return false;
    }
    JSProperty* pr;
    JSShapeProperty* prs = find_own_property(&pr, p, atom);
    JS_FreeAtom(ctx, atom);
    if (!prs) return false;
    ctx->regexp_plain_slots[i] = static_cast<uint16_t>(prs - get_shape_prop(p->shape));
  }
  m->ids[0] = proto->shape->id;
  m->ids[1] = ctor->shape->id;
  return true;
}

}  // namespace

bool js_regexp_is_plain(JSContext* ctx, JSValueConst rx) {
  if (JS_VALUE_GET_TAG(rx) != JS_TAG_OBJECT || JS_VALUE_GET_TAG(ctx->class_proto[JS_CLASS_REGEXP]) != JS_TAG_OBJECT ||
      JS_VALUE_GET_TAG(ctx->regexp_ctor) != JS_TAG_OBJECT)
    return false;
  JSObject* p = JS_VALUE_GET_OBJ(rx);
  JSObject* proto = JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_REGEXP]);
  JSObject* ctor = JS_VALUE_GET_OBJ(ctx->regexp_ctor);
  JSShape* sh = p->shape;
  if (p->class_id != JS_CLASS_REGEXP || p->persistent || sh->proto != proto || sh->prop_count != 1 ||
      get_shape_prop(sh)[0].atom != JS_ATOM_lastIndex || get_shape_prop(sh)[0].flags != JS_PROP_WRITABLE ||
      !JS_IsNumber(p->prop[0].value) || proto->persistent || ctor->persistent)
    return false;
  JSRegExpPlainMemo* m = ctx->regexp_plain;
  if (!m) {
    m = static_cast<JSRegExpPlainMemo*>(js_mallocz(ctx, sizeof(JSRegExpPlainMemo)));
    if (!m) {
      JS_FreeValue(ctx, JS_GetException(ctx));  // out of memory: only the fast way is lost
      return false;
    }
    for (JSValue& v : m->held) v = JS_UNDEFINED;
    ctx->regexp_plain = m;
  }
  if ((proto->shape->id != m->ids[0] || ctor->shape->id != m->ids[1]) && !find_plain_slots(m, ctx, proto, ctor))
    return false;
  // the slots as they were when last found built-in are built-in still
  if (m->known && plain_slots_unchanged(m, ctx, proto, ctor)) return true;
  for (int i = 0; i < plain_prop_count; i++) {
    const PlainProp* pp = &plain_props[i];
    if (!slot_is_builtin(ctx, pp->on_ctor ? ctor : proto, ctx->regexp_plain_slots[i], pp)) {
      forget_plain_slots(m, ctx);
      return false;
    }
  }
  remember_plain_slots(m, ctx, proto, ctor);
  return true;
}

JSValue js_regexp_plain_method(JSContext* ctx, JSAtom atom) {
  js_assert(plain_props[plain_replace].atom == atom);
  JSObject* proto = JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_REGEXP]);
  int slot = ctx->regexp_plain_slots[plain_replace];
  if ((get_shape_prop(proto->shape)[slot].flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return JS_UNDEFINED;
  JSValueConst v = proto->prop[slot].value;
  // found built-in: a native function, of this realm unless copied from another
  return JS_VALUE_GET_OBJ(v)->u.cfunc.realm == ctx ? v : JS_UNDEFINED;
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
