// The RegExp symbol methods behind String's match, matchAll, replace, search
// and split, and the iterator objects of matchAll. They go through the
// generic exec (JS_RegExpExec), so subclasses and objects with their own exec
// work with them; replace has a direct path for deleting every match of a
// plain global RegExp.
#include <string.h>

#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp_object.h"
#include "engine/jsengine/regexp/js_regexp.h"

// Gives the count as an int, matching the int sizes and loop counters it is compared with. It
// works only on a real array: given a pointer it would divide the pointer's size instead.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// ---- a growable list of values with four inline slots ----------------------------------------------

struct ValueBuffer {
  JSContext* ctx;
  // Points at def until the fifth append, then at a heap block. While it points at def the buffer
  // must not be copied or moved, since the copy would still refer to the old struct's slots.
  JSValue* arr;
  JSValue def[4];
  int len;
  int size;
  // Nonzero once an allocation has failed. From then on every append releases its value and
  // returns -1, and value_buffer_free does not clear it.
  int error_status;
};

// Must run before any path that can reach value_buffer_free, which reads len and arr. The four
// inline slots stay uninitialised, as len says how many hold values.
static void value_buffer_init(JSContext* ctx, ValueBuffer* b) {
  b->ctx = ctx;
  b->len = 0;
  b->size = 4;
  b->error_status = 0;
  b->arr = b->def;
}

// Drops the values from the last to the first, then the heap block if there is one, and goes back
// to the inline slots. A second call finds len at 0 and arr at def and does nothing, so a caller
// may clean up after a failed append has already emptied the buffer.
static void value_buffer_free(ValueBuffer* b) {
  while (b->len > 0) JS_FreeValue(b->ctx, b->arr[--b->len]);
  if (b->arr != b->def) js_free(b->ctx, b->arr);
  b->arr = b->def;
  b->size = 4;
}

// Takes over val (released on failure).
static int value_buffer_append(ValueBuffer* b, JSValue val) {
  if (b->error_status) {
    JS_FreeValue(b->ctx, val);
    return -1;
  }
  if (b->len >= b->size) {
    // Grows by about half plus a fixed reserve. Clearing the one bit takes off at most 16, so the
    // new size is at least 15 above len: 4 filled slots give 37, and 37 filled slots give 70.
    int new_size = (b->len + (b->len >> 1) + 31) & ~16;
    JSValue* new_arr;
    if (b->arr == b->def) {
      new_arr = static_cast<JSValue*>(js_malloc(b->ctx, sizeof(*b->arr) * new_size));
      // The inline slots are copied whole because this branch is only reached with all four in
      // use. They cannot be handed to js_realloc, as they are part of the struct and not a heap
      // block.
      if (new_arr) memcpy(new_arr, b->def, sizeof(b->def));
    } else {
      new_arr = static_cast<JSValue*>(js_realloc(b->ctx, b->arr, sizeof(*b->arr) * new_size));
    }
    if (!new_arr) {
      // A failed js_realloc leaves the old block in place, so arr is still valid here and its
      // values can be released.
      value_buffer_free(b);
      JS_FreeValue(b->ctx, val);
      b->error_status = -1;
      return -1;
    }
    b->arr = new_arr;
    b->size = new_size;
  }
  b->arr[b->len++] = val;
  return 0;
}

// ---- SpeciesConstructor ------------------------------------------------------------------------------

// obj.constructor[Symbol.species], the default when either is undefined (or
// the species null); a new reference. Promise and RegExp methods share it.
JSValue js_species_constructor(JSContext* ctx, JSValueConst obj, JSValueConst default_ctor) {
  // Two property reads happen here, constructor and then Symbol.species, and either may run script
  // through a getter. A missing constructor falls back to the default, but one that is present and
  // not an object, null included, is a TypeError.
  if (!JS_IsObject(obj)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue ctor = JS_GetProperty(ctx, obj, JS_ATOM_constructor);
  if (JS_IsException(ctor)) return ctor;
  if (JS_IsUndefined(ctor)) return JS_DupValue(ctx, default_ctor);
  if (!JS_IsObject(ctor)) {
    JS_FreeValue(ctx, ctor);
    return JS_ThrowTypeErrorNotAnObject(ctx);
  }
  JSValue species = JS_GetProperty(ctx, ctor, JS_ATOM_Symbol_species);
  JS_FreeValue(ctx, ctor);
  if (JS_IsException(species)) return species;
  if (JS_IsUndefined(species) || JS_IsNull(species)) return JS_DupValue(ctx, default_ctor);
  if (!JS_IsConstructor(ctx, species)) {
    JS_FreeValue(ctx, species);
    return JS_ThrowTypeError(ctx, "not a constructor");
  }
  return species;
}

// ---- shared steps -----------------------------------------------------------------------------------

// ToString(result[0])
static JSValue match_text(JSContext* ctx, JSValueConst result) {
  return JS_ToStringFree(ctx, JS_GetPropertyInt64(ctx, result, 0));
}

// obj.lastIndex = AdvanceStringIndex(S, ToLength(obj.lastIndex), unicode)
static int advance_last_index(JSContext* ctx, JSValueConst obj, JSString* sp, bool unicode) {
  int64_t this_index;
  // lastIndex is read back from the object rather than remembered, because exec may be a script
  // function that has set it to something else.
  if (JS_ToLengthFree(ctx, &this_index, JS_GetProperty(ctx, obj, JS_ATOM_lastIndex))) return -1;
  int64_t next = string_advance_index(sp, this_index, unicode);
  return JS_SetProperty(ctx, obj, JS_ATOM_lastIndex, JS_NewInt64(ctx, next));
}

// Whether the string value holds the character.
static bool flags_have(JSValueConst flags, int c) { return string_indexof_char(JS_VALUE_GET_STRING(flags), c, 0) >= 0; }

// ---- direct runs of a RegExp's program --------------------------------------------------------------

// The program of a RegExp run over one string without result objects.
struct DirectRun {
  JSContext* ctx;
  JSString* program;  // held for the run
  // Points into program's characters, so it is valid only as long as the reference in program is
  // held.
  const uint8_t* bc;
  int flags;
  // Counts the whole match as group 0, so a pattern with two groups has 3 here and the capture
  // array has 6 entries.
  int capture_count;
  JSString* str;
  // 0 for 8-bit text and 1 for 16-bit text: the shift that turns a byte distance in str_buf into a
  // character index.
  int shift;
  const uint8_t* str_buf;
  const RegexHints* hints;
  // Byte pointers into str_buf in pairs: entry 2*i is the start of group i and entry 2*i+1 its
  // end, null where the group took no part. It may point at capture_local, so the struct must not
  // be copied once set up.
  uint8_t** capture;
  uint8_t* capture_local[32];  // the captures of a program with few groups
};

// -1 when out of memory (thrown).
static int direct_run_init(DirectRun* r, JSContext* ctx, JSRegExpRecord* re, JSString* str) {
  // Takes its own reference to the program, so the bytecode stays readable even if script run
  // later makes the RegExp let go of it. The text is only borrowed: the caller has to keep str
  // alive until the run is freed.
  r->ctx = ctx;
  r->program = JS_VALUE_GET_STRING(JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, re->bytecode)));
  r->bc = js_str8(r->program);
  // The flags come from the compiled program, not from the flags property, so no getter runs.
  r->flags = regex_get_flags(r->bc);
  r->capture_count = regex_get_capture_count(r->bc);
  r->str = str;
  r->shift = str->is_wide_char;
  r->str_buf = r->shift ? reinterpret_cast<const uint8_t*>(js_str16(str)) : js_str8(str);
  r->hints = js_regexp_hints(ctx, r->program, str->len);
  // 32 local entries hold 16 groups, the whole match included; with 17 groups the 34 entries
  // needed come from the heap.
  r->capture = 2 * r->capture_count <= countof(r->capture_local)
                   ? r->capture_local
                   : static_cast<uint8_t**>(js_malloc(ctx, sizeof(r->capture[0]) * r->capture_count * 2));
  // Even after -1 the program reference is held, so callers must still call direct_run_free.
  return r->capture ? 0 : -1;
}

// Releases what direct_run_init took, also when that failed at the captures. Positions and groups
// must be read before this, as they use the captures.
static void direct_run_free(DirectRun* r) {
  if (r->capture != r->capture_local) js_free(r->ctx, r->capture);
  JS_FreeValue(r->ctx, JS_MKPTR(JS_TAG_STRING, r->program));
}

// One run from index: REGEX_EXEC_MATCH or REGEX_EXEC_NO_MATCH, -1 with an
// exception pending.
static int direct_run_exec(DirectRun* r, int64_t index) {
  // The index is narrowed to int, so callers keep it between 0 and the text's length. The captures
  // are meaningful only after REGEX_EXEC_MATCH and are overwritten by the next run.
  int rc = regex_exec(r->capture, r->bc, r->str_buf, static_cast<int>(index), static_cast<int>(r->str->len), r->shift,
                      r->ctx, r->hints);
  if (rc == REGEX_EXEC_MEMORY) JS_ThrowInternalError(r->ctx, "out of memory in regexp execution");
  return rc < 0 ? -1 : rc;  // interrupted: its error is pending
}

// The character index of capture position i of the last match; -1 for a
// group that did not take part.
static int direct_run_index(const DirectRun* r, int i) {
  // Looks at both ends of the group that position i belongs to: for i = 5 it checks entries 4 and
  // 5. A group with only one end set counts as not having taken part.
  if (!r->capture[i & ~1] || !r->capture[i | 1]) return -1;
  // In 16-bit text a pointer 6 bytes into the buffer is character 3 (6 >> 1); in 8-bit text the
  // distance is the index itself.
  return static_cast<int>((r->capture[i] - r->str_buf) >> r->shift);
}

// Group i of the last match as a string, or undefined.
static JSValue direct_run_group(const DirectRun* r, int i) {
  // Only the start needs the test against -1, because direct_run_index gives -1 for both ends of a
  // group or for neither.
  int start = direct_run_index(r, 2 * i);
  if (start < 0) return JS_UNDEFINED;
  return js_sub_string(r->ctx, r->str, start, direct_run_index(r, 2 * i + 1));
}

// ---- [Symbol.match] ---------------------------------------------------------------------------------

JSValue js_regexp_Symbol_match(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  // Without the g flag this is a single exec whose result object, or null, is returned as it is.
  // With it, exec is repeated from lastIndex 0 and only the matched texts are kept in an array.
  // Every step goes through properties, so each may run script and fail, and the order of the
  // reads can be observed.
  JSValueConst rx = this_val;
  if (!JS_IsObject(rx)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue A = JS_UNDEFINED, result = JS_UNDEFINED, flags = JS_UNDEFINED;
  JSValue S = JS_ToString(ctx, argv[0]);
  if (JS_IsException(S)) return S;
  flags = JS_ToStringFree(ctx, JS_GetProperty(ctx, rx, JS_ATOM_flags));
  if (JS_IsException(flags)) goto exception;
  if (!flags_have(flags, 'g')) {
    A = JS_RegExpExec(ctx, rx, S);
  } else {
    int full_unicode = JS_ToBoolFree(ctx, JS_GetProperty(ctx, rx, JS_ATOM_unicode));
    if (full_unicode < 0) goto exception;
    // A global exec starts at lastIndex, so a value left from earlier use would skip the matches
    // before it.
    if (JS_SetProperty(ctx, rx, JS_ATOM_lastIndex, JS_NewInt32(ctx, 0)) < 0) goto exception;
    A = JS_NewArray(ctx);
    if (JS_IsException(A)) goto exception;
    uint32_t n = 0;
    for (;;) {
      // Releases the previous round's result; in the first round it is undefined and nothing
      // happens.
      JS_FreeValue(ctx, result);
      result = JS_RegExpExec(ctx, rx, S);
      if (JS_IsException(result)) goto exception;
      if (JS_IsNull(result)) break;
      JSValue matchStr = match_text(ctx, result);
      if (JS_IsException(matchStr)) goto exception;
      // The length has to be read before the define below, which takes over matchStr.
      bool empty = JS_VALUE_GET_STRING(matchStr)->len == 0;
      if (JS_DefinePropertyValueUint32(ctx, A, n++, matchStr, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
      if (empty && advance_last_index(ctx, rx, JS_VALUE_GET_STRING(S), full_unicode) < 0) goto exception;
    }
    // No match is reported as null, not as an empty array.
    if (n == 0) {
      JS_FreeValue(ctx, A);
      A = JS_NULL;
    }
  }
  JS_FreeValue(ctx, result);
  JS_FreeValue(ctx, flags);
  JS_FreeValue(ctx, S);
  return A;
exception:
  JS_FreeValue(ctx, A);
  JS_FreeValue(ctx, result);
  JS_FreeValue(ctx, flags);
  JS_FreeValue(ctx, S);
  return JS_EXCEPTION;
}

// ---- [Symbol.matchAll] and its iterator -------------------------------------------------------------

JSValue js_regexp_Symbol_matchAll(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  // Does no matching itself: it makes a copy of the RegExp through the species constructor and
  // stores it with the text in an iterator object, and js_regexp_string_iterator_next then runs
  // exec once per call. Working on a copy keeps the iteration from moving the original's
  // lastIndex.
  JSValueConst R = this_val;
  if (!JS_IsObject(R)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue C = JS_UNDEFINED, flags = JS_UNDEFINED, matcher = JS_UNDEFINED, iter = JS_UNDEFINED;
  JSRegExpStringIteratorData* it;
  int64_t last_index;
  JSValue S = JS_ToString(ctx, argv[0]);
  if (JS_IsException(S)) return S;
  C = js_species_constructor(ctx, R, ctx->regexp_ctor);
  if (JS_IsException(C)) goto exception;
  flags = JS_ToStringFree(ctx, JS_GetProperty(ctx, R, JS_ATOM_flags));
  if (JS_IsException(flags)) goto exception;
  {
    JSValueConst args[2] = {R, flags};
    matcher = JS_CallConstructor(ctx, C, 2, args);
  }
  if (JS_IsException(matcher)) goto exception;
  if (JS_ToLengthFree(ctx, &last_index, JS_GetProperty(ctx, R, JS_ATOM_lastIndex))) goto exception;
  // A new RegExp starts at 0, so the position is carried over by hand; matching begins where the
  // original's lastIndex pointed at the time of this call.
  if (JS_SetProperty(ctx, matcher, JS_ATOM_lastIndex, JS_NewInt64(ctx, last_index)) < 0) goto exception;
  iter = JS_NewObjectClass(ctx, JS_CLASS_REGEXP_STRING_ITERATOR);
  if (JS_IsException(iter)) goto exception;
  it = static_cast<JSRegExpStringIteratorData*>(js_malloc(ctx, sizeof(*it)));
  if (!it) goto exception;
  // The record takes over the references to matcher and S, which is why the success path frees
  // only C and flags. Nothing can fail after this point, so the exception path never sees values
  // that have been handed over.
  it->iterating_regexp = matcher;
  it->iterated_string = S;
  // Taken from the flags string read above, so a later change to either RegExp does not alter how
  // the iterator steps.
  it->global = flags_have(flags, 'g');
  it->unicode = flags_have(flags, 'u');
  it->done = false;
  JS_VALUE_GET_OBJ(iter)->u.regexp_string_iterator_data = it;
  JS_FreeValue(ctx, C);
  JS_FreeValue(ctx, flags);
  return iter;
exception:
  JS_FreeValue(ctx, S);
  JS_FreeValue(ctx, C);
  JS_FreeValue(ctx, flags);
  JS_FreeValue(ctx, matcher);
  JS_FreeValue(ctx, iter);
  return JS_EXCEPTION;
}

// Runs one exec per call and returns the bare value, with the end of the iteration reported
// through pdone. The text and the RegExp are borrowed from the iterator's record, and the position
// between calls lives in the RegExp's lastIndex.
static JSValue js_regexp_string_iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int* pdone,
                                              int) {
  JSRegExpStringIteratorData* it =
      static_cast<JSRegExpStringIteratorData*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_REGEXP_STRING_ITERATOR));
  *pdone = false;
  if (!it) return JS_EXCEPTION;
  // Once ended, exec is not called again, so a finished iterator stays finished even if lastIndex
  // is reset and a match would be found.
  if (it->done) {
    *pdone = true;
    return JS_UNDEFINED;
  }
  JSValueConst R = it->iterating_regexp, S = it->iterated_string;
  JSValue result = JS_RegExpExec(ctx, R, S);
  if (JS_IsException(result)) return result;
  if (JS_IsNull(result)) {
    it->done = true;
    *pdone = true;
    return JS_UNDEFINED;
  }
  if (!it->global) {
    // Without g there is exactly one result. It is still delivered as a value, with pdone false;
    // the next call reports the end.
    it->done = true;
    return result;
  }
  JSValue matchStr = match_text(ctx, result);
  if (JS_IsException(matchStr)) goto exception;
  {
    bool empty = JS_VALUE_GET_STRING(matchStr)->len == 0;
    JS_FreeValue(ctx, matchStr);
    // The step past an empty match is made now, before the result is returned, so the next call
    // starts one character on.
    if (empty && advance_last_index(ctx, R, JS_VALUE_GET_STRING(S), it->unicode) < 0) goto exception;
  }
  return result;
exception:
  JS_FreeValue(ctx, result);
  return JS_EXCEPTION;
}

// ---- [Symbol.search] ----------------------------------------------------------------------------------

JSValue js_regexp_Symbol_search(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  // Finds the first match from index 0 whatever lastIndex holds, and puts the earlier lastIndex
  // back afterwards. Only the index of the match is returned, -1 when there is none.
  JSValueConst rx = this_val;
  if (!JS_IsObject(rx)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue previous = JS_UNDEFINED, current = JS_UNDEFINED, result = JS_UNDEFINED, ret;
  JSValue S = JS_ToString(ctx, argv[0]);
  if (JS_IsException(S)) return S;
  previous = JS_GetProperty(ctx, rx, JS_ATOM_lastIndex);
  if (JS_IsException(previous)) goto exception;
  // The write is skipped when lastIndex is already 0, so in that case a read-only lastIndex is no
  // obstacle. The comparison is SameValue, under which -0 differs from 0 and is overwritten.
  if (!js_same_value(ctx, previous, JS_NewInt32(ctx, 0))) {
    if (JS_SetProperty(ctx, rx, JS_ATOM_lastIndex, JS_NewInt32(ctx, 0)) < 0) goto exception;
  }
  result = JS_RegExpExec(ctx, rx, S);
  if (JS_IsException(result)) goto exception;
  current = JS_GetProperty(ctx, rx, JS_ATOM_lastIndex);
  if (JS_IsException(current)) goto exception;
  // Exec may have moved lastIndex, so it is read again and restored only when it differs. The
  // extra reference is needed because the set consumes one and previous is freed below.
  if (!js_same_value(ctx, current, previous)) {
    if (JS_SetProperty(ctx, rx, JS_ATOM_lastIndex, JS_DupValue(ctx, previous)) < 0) goto exception;
  }
  if (JS_IsNull(result)) {
    ret = JS_NewInt32(ctx, -1);
  } else {
    // Read as a property, since a script's own exec may return any object; whatever its index
    // holds is returned without conversion.
    ret = JS_GetProperty(ctx, result, JS_ATOM_index);
    if (JS_IsException(ret)) goto exception;
  }
  JS_FreeValue(ctx, result);
  JS_FreeValue(ctx, current);
  JS_FreeValue(ctx, previous);
  JS_FreeValue(ctx, S);
  return ret;
exception:
  JS_FreeValue(ctx, result);
  JS_FreeValue(ctx, current);
  JS_FreeValue(ctx, previous);
  JS_FreeValue(ctx, S);
  return JS_EXCEPTION;
}

// ---- [Symbol.split] -------------------------------------------------------------------------------------

// Symbol.split of a plain RegExp (js_regexp_is_plain) outside unicode
// mode, with a limit that converts without running code: the general way
// runs a sticky copy at each index q from the last piece's end and takes
// the first that matches; a searching run from q finds that same index and
// match at once. A sticky RegExp's program does not search, so it steps
// through the indexes as the general way does. Nothing else it does can be
// seen: the copy is never handed out.
static JSValue split_plain(JSContext* ctx, JSValueConst rx, JSValueConst S, JSValueConst limit) {
  // The default stands for an undefined limit: the largest uint32, so the tests against it do not
  // cut the result short. A given number wraps as ToUint32 does, so 2.7 becomes 2 and -1 becomes
  // 4294967295.
  uint32_t lim = 0xffffffff;
  if (!JS_IsUndefined(limit) && JS_ToUint32(ctx, &lim, limit) < 0) return JS_EXCEPTION;
  JSString* strp = JS_VALUE_GET_STRING(S);
  // p is the end of the last separator, where the next piece starts, and q the index to look from;
  // q is never below p.
  int64_t size = strp->len, p = 0, q = 0;
  uint32_t lengthA = 0;
  DirectRun run;
  JSValue A = JS_NewArray(ctx);
  if (JS_IsException(A)) return A;
  if (lim == 0) return A;
  if (direct_run_init(&run, ctx, &JS_VALUE_GET_OBJ(rx)->u.regexp, strp)) {
    // Needed although init failed, to drop the program reference it had taken.
    direct_run_free(&run);
    JS_FreeValue(ctx, A);
    return JS_EXCEPTION;
  }
  bool searching = !(run.flags & REGEX_STICKY);
  // Empty text never enters the loop: it gives [] when the pattern matches the empty string and
  // [""] when it does not.
  if (size == 0) {
    int rc = direct_run_exec(&run, 0);
    if (rc < 0) goto exception;
    if (rc == REGEX_EXEC_MATCH) goto done;
    goto add_tail;
  }
  // For "a1b" and /(\d)/ the run from 0 finds 1..2: the piece "a" and the group "1" are added and
  // p and q become 2. The run from 2 finds nothing, so the tail "b" completes ["a", "1", "b"].
  while (q < size) {
    int rc = direct_run_exec(&run, q);
    if (rc < 0) goto exception;
    if (rc == REGEX_EXEC_NO_MATCH) {
      if (searching) break;  // no index from q on matches
      q++;
      continue;
    }
    int64_t at = direct_run_index(&run, 0), e = direct_run_index(&run, 1);
    // A searching run may find an empty match at the very end, as /$/ does on "ab" with at = 2.
    // Splitting there would add an empty last piece, so the loop ends and the tail is all the text
    // from p.
    if (at >= size) break;  // the general way stops before the end
    // An empty match right where the piece starts would split off nothing, so the search moves one
    // character on. With an empty pattern on "ab", index 0 is passed over this way, index 1 splits
    // off "a", and the tail is "b".
    if (e == p) {
      q = at + 1;
      continue;
    }
    JSValue piece = js_sub_string(ctx, strp, static_cast<int>(p), static_cast<int>(at));
    if (JS_IsException(piece) ||
        JS_DefinePropertyValueUint32(ctx, A, lengthA++, piece, JS_PROP_C_W_E | JS_PROP_THROW) < 0)
      goto exception;
    // Tested after each element, groups included, so the limit can fall between a piece and its
    // groups: "a1b" split by /(\d)/ with limit 2 gives ["a", "1"]. Going to done leaves out the
    // tail.
    if (lengthA == lim) goto done;
    p = e;
    for (int i = 1; i < run.capture_count; i++) {
      // A group that took no part is added as undefined, so each separator contributes the same
      // number of elements until the limit is reached.
      JSValue sub = direct_run_group(&run, i);
      if (JS_IsException(sub) ||
          JS_DefinePropertyValueUint32(ctx, A, lengthA++, sub, JS_PROP_C_W_E | JS_PROP_THROW) < 0)
        goto exception;
      if (lengthA == lim) goto done;
    }
    q = p;
  }
add_tail : {
  JSValue piece = js_sub_string(ctx, strp, static_cast<int>(p), static_cast<int>(size));
  if (JS_IsException(piece) ||
      JS_DefinePropertyValueUint32(ctx, A, lengthA++, piece, JS_PROP_C_W_E | JS_PROP_THROW) < 0)
    goto exception;
}
done:
  direct_run_free(&run);
  return A;
exception:
  direct_run_free(&run);
  JS_FreeValue(ctx, A);
  return JS_EXCEPTION;
}

JSValue js_regexp_Symbol_split(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  // Tries split_plain first and otherwise builds a sticky copy through the species constructor and
  // tests it at each index in turn. The text and the limit are treated alike in both ways; only
  // the general one can run script during the matching.
  JSValueConst rx = this_val, limit = argv[1];
  if (!JS_IsObject(rx)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue A = JS_UNDEFINED, C = JS_UNDEFINED, flags = JS_UNDEFINED, splitter = JS_UNDEFINED, z = JS_UNDEFINED;
  JSValue sub;
  JSString* strp;
  uint32_t lim, lengthA = 0;
  int64_t size, p = 0, q, e, numberOfCaptures;
  bool unicodeMatching;
  JSValue S = JS_ToString(ctx, argv[0]);
  if (JS_IsException(S)) return S;
  // The test comes after ToString of the text, whose script could have changed the RegExp. An
  // object as limit is left to the general way because its conversion may run script. Unicode mode
  // is left out as well, since split_plain steps by single units and could stop inside a surrogate
  // pair. The record is only read once rx is known to be a plain RegExp.
  if ((JS_IsUndefined(limit) || JS_IsNumber(limit)) && js_regexp_is_plain(ctx, rx) &&
      !(regex_get_flags(js_str8(JS_VALUE_GET_OBJ(rx)->u.regexp.bytecode)) & REGEX_UNICODE)) {
    JSValue ret = split_plain(ctx, rx, S, limit);
    JS_FreeValue(ctx, S);
    return ret;
  }
  C = js_species_constructor(ctx, rx, ctx->regexp_ctor);
  if (JS_IsException(C)) goto exception;
  flags = JS_ToStringFree(ctx, JS_GetProperty(ctx, rx, JS_ATOM_flags));
  if (JS_IsException(flags)) goto exception;
  unicodeMatching = flags_have(flags, 'u');
  // With y a match can only begin exactly at lastIndex, so when exec succeeds q is the start of
  // the separator and lastIndex its end. JS_ConcatStrings takes over the old flags value, and the
  // new one replaces it.
  if (!flags_have(flags, 'y')) {
    flags = JS_ConcatStrings(ctx, flags, js_new_string8(ctx, "y"));
    if (JS_IsException(flags)) goto exception;
  }
  {
    JSValueConst args[2] = {rx, flags};
    splitter = JS_CallConstructor(ctx, C, 2, args);
  }
  if (JS_IsException(splitter)) goto exception;
  A = JS_NewArray(ctx);
  if (JS_IsException(A)) goto exception;
  lim = 0xffffffff;
  // The limit is converted only after the splitter has been constructed; both may run script, so
  // the order is visible to it.
  if (!JS_IsUndefined(limit) && JS_ToUint32(ctx, &lim, limit) < 0) goto exception;
  if (lim == 0) goto done;
  strp = JS_VALUE_GET_STRING(S);
  size = strp->len;
  if (size == 0) {
    z = JS_RegExpExec(ctx, splitter, S);
    if (JS_IsException(z)) goto exception;
    if (JS_IsNull(z)) goto add_tail;
    goto done;
  }
  p = q = 0;
  while (q < size) {
    // Set before every exec, because both a failed and a successful exec change the splitter's
    // lastIndex.
    if (JS_SetProperty(ctx, splitter, JS_ATOM_lastIndex, JS_NewInt64(ctx, q)) < 0) goto exception;
    JS_FreeValue(ctx, z);
    z = JS_RegExpExec(ctx, splitter, S);
    if (JS_IsException(z)) goto exception;
    if (JS_IsNull(z)) {
      q = string_advance_index(strp, q, unicodeMatching);
      continue;
    }
    if (JS_ToLengthFree(ctx, &e, JS_GetProperty(ctx, splitter, JS_ATOM_lastIndex))) goto exception;
    // lastIndex comes from an object script can control and may be far past the text; the clamp
    // keeps p within it for the int casts below.
    if (e > size) e = size;
    // Nothing has been consumed since the last piece, so the index only moves on; taking the match
    // would add an empty piece and set q back to the same place for ever.
    if (e == p) {
      q = string_advance_index(strp, q, unicodeMatching);
      continue;
    }
    sub = js_sub_string(ctx, strp, static_cast<int>(p), static_cast<int>(q));
    if (JS_IsException(sub)) goto exception;
    if (JS_DefinePropertyValueUint32(ctx, A, lengthA++, sub, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
    if (lengthA == lim) goto done;
    p = e;
    // The number of groups is the length of the result object, which a script's own exec decides,
    // so it can differ from what the pattern has.
    if (js_get_length64(ctx, &numberOfCaptures, z)) goto exception;
    for (int64_t i = 1; i < numberOfCaptures; i++) {
      sub = JS_GetPropertyInt64(ctx, z, i);
      if (JS_IsException(sub)) goto exception;
      if (JS_DefinePropertyValueUint32(ctx, A, lengthA++, sub, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
      if (lengthA == lim) goto done;
    }
    q = p;
  }
add_tail:
  if (p > size) p = size;
  sub = js_sub_string(ctx, strp, static_cast<int>(p), static_cast<int>(size));
  if (JS_IsException(sub)) goto exception;
  if (JS_DefinePropertyValueUint32(ctx, A, lengthA++, sub, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
done:
  JS_FreeValue(ctx, S);
  JS_FreeValue(ctx, C);
  JS_FreeValue(ctx, flags);
  JS_FreeValue(ctx, splitter);
  JS_FreeValue(ctx, z);
  return A;
exception:
  JS_FreeValue(ctx, A);
  JS_FreeValue(ctx, S);
  JS_FreeValue(ctx, C);
  JS_FreeValue(ctx, flags);
  JS_FreeValue(ctx, splitter);
  JS_FreeValue(ctx, z);
  return JS_EXCEPTION;
}

// ---- [Symbol.replace] -----------------------------------------------------------------------------------

// Deletes the matches of a plain RegExp from S by running the executor
// directly: no result objects are made.
static JSValue js_regexp_delete_matches(JSContext* ctx, JSValueConst R, JSValueConst S_val) {
  // Walks the text once, copying the stretches between matches into the buffer and leaving out the
  // matches. For "banana" and /an/g the matches 1..3 and 3..5 are skipped, "b" and the last "a"
  // are copied, and the result is "ba".
  JSRegExpRecord* re = js_get_regexp(ctx, R, true);
  if (!re) return JS_EXCEPTION;
  JSString* str = JS_VALUE_GET_STRING(S_val);
  JSString* bc_str = re->bytecode;
  // The conversion of lastIndex below may run script, so a reference of its own keeps the bytecode
  // alive while bc points into it.
  JSValue bc_hold = JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, bc_str));
  const uint8_t* bc = js_str8(bc_str);
  int re_flags = regex_get_flags(bc);
  int capture_count = regex_get_capture_count(bc);
  int shift = str->is_wide_char;
  const uint8_t* str_buf = shift ? reinterpret_cast<const uint8_t*>(js_str16(str)) : js_str8(str);
  StringBuffer b_s, *b = &b_s;
  // the text less its matches: room for all of it, shrunk at the end
  string_buffer_init(ctx, b, static_cast<int>(str->len));
  int64_t last_index = 0, next_src_pos = 0;
  const RegexHints* hints;
  uint8_t** capture = static_cast<uint8_t**>(js_malloc(ctx, sizeof(capture[0]) * capture_count * 2));
  if (!capture) goto fail;
  if (re_flags & (REGEX_GLOBAL | REGEX_STICKY)) {
    if (JS_ToLengthFree(ctx, &last_index, JS_GetProperty(ctx, R, JS_ATOM_lastIndex))) goto fail;
  }
  // after the conversion, whose script may run other programs
  hints = js_regexp_hints(ctx, bc_str, str->len);
  while (last_index <= str->len) {
    int rc =
        regex_exec(capture, bc, str_buf, static_cast<int>(last_index), static_cast<int>(str->len), shift, ctx, hints);
    if (rc != REGEX_EXEC_MATCH) {
      if (rc == REGEX_EXEC_MEMORY) {
        JS_ThrowInternalError(ctx, "out of memory in regexp execution");
        goto fail;
      }
      if (rc < 0) goto fail;  // interrupted: its error is pending
      if ((re_flags & (REGEX_GLOBAL | REGEX_STICKY)) &&
          JS_SetProperty(ctx, R, JS_ATOM_lastIndex, JS_NewInt32(ctx, 0)) < 0)
        goto fail;
      break;
    }
    int64_t start = (capture[0] - str_buf) >> shift;
    int64_t end = (capture[1] - str_buf) >> shift;
    if (start > next_src_pos)
      string_buffer_concat(b, str, static_cast<uint32_t>(next_src_pos), static_cast<uint32_t>(start));
    // Set to the end of the match itself, before the empty-match step below changes end. The
    // character stepped over is thus still uncopied and goes out with the next stretch or the
    // tail.
    next_src_pos = end;
    if (!(re_flags & REGEX_GLOBAL)) {
      if (JS_SetProperty(ctx, R, JS_ATOM_lastIndex, JS_NewInt64(ctx, end)) < 0) goto fail;
      break;
    }
    if (end == start) {
      // An empty match has to move the search on. One unit is enough outside unicode mode, and
      // also in 8-bit text, which has no surrogates; otherwise string_getc moves the index past
      // the whole character.
      if (!(re_flags & REGEX_UNICODE) || !shift || end >= str->len) {
        end++;
      } else {
        int idx = static_cast<int>(end);
        string_getc(str, &idx);
        end = idx;
      }
    }
    last_index = end;
  }
  if (next_src_pos < str->len) string_buffer_concat(b, str, static_cast<uint32_t>(next_src_pos), str->len);
  js_free(ctx, capture);
  JS_FreeValue(ctx, bc_hold);
  return string_buffer_end(b);
fail:
  js_free(ctx, capture);
  JS_FreeValue(ctx, bc_hold);
  string_buffer_free(b);
  return JS_EXCEPTION;
}

// Symbol.replace of a plain RegExp (js_regexp_is_plain) that is not sticky
// and names no groups: the matches come straight from the program, then
// each replacement is made from them. The general way gives the same:
// lastIndex ends at 0 for a global RegExp (and a non-global one reads it
// without effect), and the replacement function is called with the same
// arguments, in order, once every match is found.
static JSValue replace_plain(JSContext* ctx, JSValueConst rx, JSValueConst str, JSValueConst rep, JSValueConst rep_val,
                             bool functional) {
  // Works in two passes: it first records the positions of all matches as integers, then builds
  // the result from them. The replacement function is called in the second pass only, so its
  // script cannot disturb the matching. str, rep and rep_val are borrowed from the caller.
  JSString* sp = JS_VALUE_GET_STRING(str);
  DirectRun run;
  StringBuffer b_s, *b = &b_s;
  // Tells the exception path whether the string buffer was set up; before that, freeing it would
  // read an uninitialised struct.
  bool b_made = false;  // made once there is a match
  // start and end of every group of every match: here while they fit
  int32_t found_local[64];
  int32_t* found = found_local;
  size_t found_len = 0, found_size = countof(found_local);
  int64_t next_pos = 0, last_index = 0;
  JSValue matched = JS_UNDEFINED, rep_str = JS_UNDEFINED, tab = JS_UNDEFINED;
  JSValue* args = nullptr;
  // A replacement without $ is inserted as it stands, so neither the matched text nor an array of
  // groups has to be made for it.
  bool dollar = !functional && string_indexof_char(JS_VALUE_GET_STRING(rep_val), '$', 0) >= 0;
  if (direct_run_init(&run, ctx, &JS_VALUE_GET_OBJ(rx)->u.regexp, sp)) goto exception;
  {
    bool global = (run.flags & REGEX_GLOBAL) != 0;
    // Entries per match: for /(a)(b)?/ it is 6, and a match on "a" is stored as 0, 1, 0, 1, -1,
    // -1.
    size_t n = static_cast<size_t>(run.capture_count) * 2;
    while (last_index <= sp->len) {
      int rc = direct_run_exec(&run, last_index);
      if (rc < 0) goto exception;
      if (rc == REGEX_EXEC_NO_MATCH) break;
      if (found_len + n > found_size) {
        // Doubles, or takes exactly what is needed if that is more. With 6 entries per match the
        // 64 local ones hold ten matches; the eleventh needs 66 and moves the list to 128.
        size_t new_size = found_size * 2 > found_len + n ? found_size * 2 : found_len + n;
        int32_t* p =
            static_cast<int32_t*>(js_realloc(ctx, found == found_local ? nullptr : found, new_size * sizeof(found[0])));
        if (!p) goto exception;
        if (found == found_local) memcpy(p, found_local, found_len * sizeof(found[0]));
        found = p;
        found_size = new_size;
      }
      for (size_t i = 0; i < n; i++) found[found_len + i] = direct_run_index(&run, static_cast<int>(i));
      found_len += n;
      if (!global) break;
      int64_t start = found[found_len - n], end = found[found_len - n + 1];
      // An empty match moves on by one character; otherwise the next run starts at the match's
      // end. After an empty match at the end of the text last_index is one past it and the loop
      // stops.
      last_index = end == start ? string_advance_index(sp, end, (run.flags & REGEX_UNICODE) != 0) : end;
    }
    // still plain, as the matching runs no script: lastIndex is the first
    // slot, a writable data property holding a number, which needs no free
    if (global) JS_VALUE_GET_OBJ(rx)->prop[0].value = JS_NewInt32(ctx, 0);
    if (found_len == 0) {
      // nothing replaced: the text itself
      direct_run_free(&run);
      return JS_DupValue(ctx, str);
    }
    {
      // room for the result as a string replacement makes it (exactly: the
      // matches never overlap), else for the text; 16-bit units only once
      // one needs them, as the buffer widens
      int64_t size = sp->len;
      if (!functional && !dollar) {
        int64_t rep_len = JS_VALUE_GET_STRING(rep_val)->len;
        // For "a-b-c" with "-" replaced by "+++" this gives 5 + 2 * (3 - 1) = 9, the length of
        // "a+++b+++c".
        for (size_t m = 0; m < found_len; m += n) size += rep_len - (found[m + 1] - found[m]);
      }
      if (string_buffer_init(ctx, b, static_cast<int>(size < JS_STRING_LEN_MAX ? size : JS_STRING_LEN_MAX)))
        goto exception;
    }
    b_made = true;
    if (functional) {
      // Holds the matched text, the groups from 1, the position and the whole text: 5 slots for a
      // pattern with two groups. It is zeroed because the exception path frees every slot, filled
      // or not.
      args = static_cast<JSValue*>(js_mallocz(ctx, sizeof(args[0]) * (run.capture_count + 2)));
      if (!args) goto exception;
    }
    for (size_t m = 0; m < found_len; m += n) {
      const int32_t* g = found + m;
      int64_t position = g[0];
      int32_t matched_len = g[1] - g[0];
      if (functional || dollar) {
        // the matched text only where the replacement sees it
        matched = js_sub_string(ctx, sp, g[0], g[1]);
        if (JS_IsException(matched)) goto exception;
        if (!functional) {
          tab = JS_NewArray(ctx);
          if (JS_IsException(tab) ||
              JS_DefinePropertyValueInt64(ctx, tab, 0, JS_DupValue(ctx, matched), JS_PROP_C_W_E | JS_PROP_THROW) < 0)
            goto exception;
        }
        for (int i = 1; i < run.capture_count; i++) {
          // A start of -1 marks a group that took no part; it is passed on as undefined and not as
          // an empty string.
          JSValue cap = g[2 * i] < 0 ? JS_UNDEFINED : js_sub_string(ctx, sp, g[2 * i], g[2 * i + 1]);
          if (JS_IsException(cap)) goto exception;
          if (functional) {
            args[i] = cap;
          } else if (JS_DefinePropertyValueInt64(ctx, tab, i, cap, JS_PROP_C_W_E | JS_PROP_THROW) < 0) {
            goto exception;
          }
        }
      }
      if (functional) {
        args[0] = JS_DupValue(ctx, matched);
        args[run.capture_count] = JS_NewInt64(ctx, position);
        args[run.capture_count + 1] = JS_DupValue(ctx, str);
        rep_str = JS_Call(ctx, rep, JS_UNDEFINED, run.capture_count + 2, args);
        // The slots own their values, so they are released after each call. Resetting them to
        // undefined keeps the exception path from freeing them again if a later step fails.
        for (int i = 0; i < run.capture_count + 2; i++) {
          JS_FreeValue(ctx, args[i]);
          args[i] = JS_UNDEFINED;
        }
        // Runs after the arguments are released; a failed call's exception marker passes through
        // the conversion and is caught by the common test below.
        rep_str = JS_ToStringFree(ctx, rep_str);
      } else if (dollar) {
        // The fifth argument, the groups object, is undefined because callers send only programs
        // without group names here. The function borrows its arguments, so matched and tab are
        // still freed by this one.
        JSValueConst sub_args[6] = {matched, str, JS_NewInt64(ctx, position), tab, JS_UNDEFINED, rep_val};
        rep_str = js_string___GetSubstitution(ctx, JS_UNDEFINED, 6, sub_args);
        JS_FreeValue(ctx, tab);
        tab = JS_UNDEFINED;
      } else {
        rep_str = JS_DupValue(ctx, rep_val);
      }
      if (JS_IsException(rep_str)) goto exception;
      if (position >= next_pos) {
        if (string_buffer_concat(b, sp, static_cast<uint32_t>(next_pos), static_cast<uint32_t>(position)) ||
            string_buffer_concat_value(b, rep_str))
          goto exception;
        next_pos = position + matched_len;
      }
      JS_FreeValue(ctx, rep_str);
      rep_str = JS_UNDEFINED;
      JS_FreeValue(ctx, matched);
      matched = JS_UNDEFINED;
    }
  }
  // Copies what follows the last match; when a match reached the end of the text there is nothing
  // left to copy.
  if (next_pos < sp->len && string_buffer_concat(b, sp, static_cast<uint32_t>(next_pos), sp->len)) goto exception;
  js_free(ctx, args);
  if (found != found_local) js_free(ctx, found);
  direct_run_free(&run);
  return string_buffer_end(b);
exception:
  // Reached from any stage: args is null until allocated, and matched, rep_str and tab are
  // undefined whenever they hold nothing, so each is freed at most once.
  if (args) {
    for (int i = 0; i < run.capture_count + 2; i++) JS_FreeValue(ctx, args[i]);
    js_free(ctx, args);
  }
  if (found != found_local) js_free(ctx, found);
  direct_run_free(&run);
  JS_FreeValue(ctx, matched);
  JS_FreeValue(ctx, rep_str);
  JS_FreeValue(ctx, tab);
  if (b_made) string_buffer_free(b);
  return JS_EXCEPTION;
}

// All tests come before any effect, so a false return leaves the general way to start from the
// beginning. Past the last test it returns true even on failure, with the exception marker in
// *ret, so the caller does not run the replacement a second time.
bool js_regexp_replace_direct(JSContext* ctx, JSValueConst rx, JSValueConst str, JSValueConst rep, JSValue* ret) {
  if (JS_VALUE_GET_TAG(str) != JS_TAG_STRING) return false;
  bool functional = JS_IsFunction(ctx, rep);
  if ((!functional && JS_VALUE_GET_TAG(rep) != JS_TAG_STRING) || !js_regexp_is_plain(ctx, rx)) return false;
  const uint8_t* bc = js_str8(JS_VALUE_GET_OBJ(rx)->u.regexp.bytecode);
  // Sticky programs and those with group names are refused, as replace_plain handles neither.
  if ((regex_get_flags(bc) & REGEX_STICKY) || regex_get_group_names(bc)) return false;
  JSValueConst method = js_regexp_plain_method(ctx, JS_ATOM_Symbol_replace);
  if (JS_IsUndefined(method)) return false;
  // the stack check and the frame of the method's call
  JSRuntime* rt = ctx->rt;
  if (js_check_stack_overflow(rt, 0)) {
    *ret = JS_ThrowStackOverflow(ctx);
    return true;
  }
  JSValueConst args[2] = {str, rep};
  JSStackFrame sf;
  // The frame points at args and sf on this function's stack, so it has to be taken off before
  // returning. replace_plain comes back here on success and failure alike, and the line after it
  // restores the previous frame in both cases.
  js_native_frame_push(rt, &sf, method, 2, args);
  // a string replacement converts to itself
  *ret = replace_plain(ctx, rx, str, rep, functional ? JS_UNDEFINED : rep, functional);
  rt->current_stack_frame = sf.prev_frame;
  return true;
}

JSValue js_regexp_Symbol_replace(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  // Has three ways, tried from the fastest: replace_plain, js_regexp_delete_matches for an empty
  // replacement, and the general loop, which gathers all result objects first and then builds the
  // text from them. The two conversions at the start are shared and run in a fixed order, the text
  // before the replacement.
  JSValueConst rx = this_val, rep = argv[1];
  if (!JS_IsObject(rx)) return JS_ThrowTypeErrorNotAnObject(ctx);
  ValueBuffer v_b, *results = &v_b;
  StringBuffer b_s, *b = &b_s;
  JSValue str = JS_UNDEFINED, rep_val = JS_UNDEFINED, flags = JS_UNDEFINED, result = JS_UNDEFINED;
  JSValue matched = JS_UNDEFINED, tab = JS_UNDEFINED, namedCaptures = JS_UNDEFINED, rep_str = JS_UNDEFINED;
  JSString* sp;
  int64_t nextSourcePosition = 0;
  bool functional, is_global;
  int fullUnicode = 0;
  // Comes first because both exception labels free the list.
  value_buffer_init(ctx, results);
  str = JS_ToString(ctx, argv[0]);
  if (JS_IsException(str)) goto exception_early;
  sp = JS_VALUE_GET_STRING(str);
  functional = JS_IsFunction(ctx, rep);
  if (!functional) {
    rep_val = JS_ToString(ctx, rep);
    if (JS_IsException(rep_val)) goto exception_early;
  }
  // Asked only after both conversions, whose script may have changed the RegExp or its prototype.
  if (js_regexp_is_plain(ctx, rx)) {
    const uint8_t* bc = js_str8(JS_VALUE_GET_OBJ(rx)->u.regexp.bytecode);
    if (!(regex_get_flags(bc) & REGEX_STICKY) && !regex_get_group_names(bc)) {
      JSValue ret = replace_plain(ctx, rx, str, rep, rep_val, functional);
      value_buffer_free(results);
      JS_FreeValue(ctx, str);
      JS_FreeValue(ctx, rep_val);
      return ret;
    }
  }
  string_buffer_init(ctx, b, 0);
  flags = JS_ToStringFree(ctx, JS_GetProperty(ctx, rx, JS_ATOM_flags));
  if (JS_IsException(flags)) goto exception;
  is_global = flags_have(flags, 'g');
  if (is_global) {
    fullUnicode = JS_ToBoolFree(ctx, JS_GetProperty(ctx, rx, JS_ATOM_unicode));
    if (fullUnicode < 0) goto exception;
    if (JS_SetProperty(ctx, rx, JS_ATOM_lastIndex, JS_NewInt32(ctx, 0)) < 0) goto exception;
  }
  // Reached by RegExps that replace_plain was not used for, such as sticky ones or those with
  // named groups. Names do not matter when the replacement is empty, as nothing is put in for a
  // match.
  if (!functional && JS_VALUE_GET_STRING(rep_val)->len == 0 && is_global) {
    // a plain RegExp (its own constructor and the built-in exec) deletes
    // its matches without making result objects
    JSValue ctor = JS_GetProperty(ctx, rx, JS_ATOM_constructor);
    if (JS_IsException(ctor)) goto exception;
    // Only the constructor and exec are compared here, each by a property read that may run a
    // getter; a subclass or an own exec makes the test fail and the general loop runs.
    bool plain = js_same_value(ctx, ctor, ctx->regexp_ctor);
    JS_FreeValue(ctx, ctor);
    if (plain) {
      JSValue exec = JS_GetProperty(ctx, rx, JS_ATOM_exec);
      if (JS_IsException(exec)) goto exception;
      plain = js_is_cfunction(ctx, exec, reinterpret_cast<const void*>(js_regexp_exec), 0);
      JS_FreeValue(ctx, exec);
    }
    if (plain) {
      JSValue ret = js_regexp_delete_matches(ctx, rx, str);
      string_buffer_free(b);
      value_buffer_free(results);
      JS_FreeValue(ctx, str);
      JS_FreeValue(ctx, rep_val);
      JS_FreeValue(ctx, flags);
      return ret;
    }
  }
  for (;;) {
    result = JS_RegExpExec(ctx, rx, str);
    if (JS_IsException(result)) goto exception;
    if (JS_IsNull(result)) break;
    if (value_buffer_append(results, result) < 0) goto exception;
    JSValueConst last = results->arr[results->len - 1];
    result = JS_UNDEFINED;
    // Without g a single exec is made, so the list holds at most one result.
    if (!is_global) break;
    JSValue matchStr = match_text(ctx, last);
    if (JS_IsException(matchStr)) goto exception;
    bool empty = JS_VALUE_GET_STRING(matchStr)->len == 0;
    JS_FreeValue(ctx, matchStr);
    if (empty && advance_last_index(ctx, rx, sp, fullUnicode) < 0) goto exception;
  }
  // Starts only once every match has been found, so the replacement function's calls cannot
  // influence which matches there are. The results may come from a script's own exec, so length,
  // index and groups are all read and converted as properties.
  for (int i = 0; i < results->len; i++) {
    JSValueConst res = results->arr[i];
    uint32_t nCaptures;
    int64_t position;
    if (js_get_length32(ctx, &nCaptures, res)) goto exception;
    matched = match_text(ctx, res);
    if (JS_IsException(matched)) goto exception;
    if (JS_ToLengthFree(ctx, &position, JS_GetProperty(ctx, res, JS_ATOM_index))) goto exception;
    // The index may be anything the result object claims. Clamped to the text's length, it stays
    // within range for the copy below.
    if (position > sp->len) position = sp->len;
    tab = JS_NewArray(ctx);
    if (JS_IsException(tab)) goto exception;
    if (JS_DefinePropertyValueInt64(ctx, tab, 0, JS_DupValue(ctx, matched), JS_PROP_C_W_E | JS_PROP_THROW) < 0)
      goto exception;
    for (uint32_t n = 1; n < nCaptures; n++) {
      JSValue capN = JS_GetPropertyInt64(ctx, res, n);
      if (JS_IsException(capN)) goto exception;
      // A group that took no part stays undefined; converting it would give the text "undefined".
      if (!JS_IsUndefined(capN)) {
        capN = JS_ToStringFree(ctx, capN);
        if (JS_IsException(capN)) goto exception;
      }
      if (JS_DefinePropertyValueInt64(ctx, tab, n, capN, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto exception;
    }
    namedCaptures = JS_GetProperty(ctx, res, JS_ATOM_groups);
    if (JS_IsException(namedCaptures)) goto exception;
    if (functional) {
      // the arguments follow the captures: position, S and the groups
      // object when there is one
      uint32_t at = nCaptures > 0 ? nCaptures : 1;
      // With two groups nCaptures is 3, so the position goes to 3 and the text to 4. A result
      // claiming length 0 still has its matched text at 0, so the position then goes to 1.
      if (JS_DefinePropertyValueInt64(ctx, tab, at, JS_NewInt64(ctx, position), JS_PROP_C_W_E | JS_PROP_THROW) < 0 ||
          JS_DefinePropertyValueInt64(ctx, tab, at + 1, JS_DupValue(ctx, str), JS_PROP_C_W_E | JS_PROP_THROW) < 0)
        goto exception;
      if (!JS_IsUndefined(namedCaptures) &&
          JS_DefinePropertyValueInt64(ctx, tab, at + 2, JS_DupValue(ctx, namedCaptures),
                                      JS_PROP_C_W_E | JS_PROP_THROW) < 0)
        goto exception;
      // The first entry is the this value for the call, the second the array whose elements become
      // its arguments.
      JSValueConst args[2] = {JS_UNDEFINED, tab};
      rep_str = JS_ToStringFree(ctx, js_function_apply(ctx, rep, 2, args, 0));
    } else {
      if (!JS_IsUndefined(namedCaptures)) {
        // Only the template form needs an object, to look up names in; undefined is left alone to
        // say that there are no groups.
        namedCaptures = JS_ToObjectFree(ctx, namedCaptures);
        if (JS_IsException(namedCaptures)) goto exception;
      }
      JSValueConst args[6] = {matched, str, JS_NewInt64(ctx, position), tab, namedCaptures, rep_val};
      rep_str = js_string___GetSubstitution(ctx, JS_UNDEFINED, 6, args);
    }
    if (JS_IsException(rep_str)) goto exception;
    // A script's own exec may report positions that go backwards. Such a match is left out of the
    // text, though its replacement has already been computed and the function called.
    if (position >= nextSourcePosition) {
      if (string_buffer_concat(b, sp, static_cast<uint32_t>(nextSourcePosition), static_cast<uint32_t>(position)) ||
          string_buffer_concat_value(b, rep_str))
        goto exception;
      // Uses the length of the reported text, which may carry the position past the end of the
      // string; the test before the tail is copied then finds nothing left.
      nextSourcePosition = position + JS_VALUE_GET_STRING(matched)->len;
    }
    JS_FreeValue(ctx, rep_str);
    rep_str = JS_UNDEFINED;
    JS_FreeValue(ctx, matched);
    matched = JS_UNDEFINED;
    JS_FreeValue(ctx, tab);
    tab = JS_UNDEFINED;
    JS_FreeValue(ctx, namedCaptures);
    namedCaptures = JS_UNDEFINED;
  }
  if (nextSourcePosition < sp->len) string_buffer_concat(b, sp, static_cast<uint32_t>(nextSourcePosition), sp->len);
  value_buffer_free(results);
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, rep_val);
  JS_FreeValue(ctx, flags);
  return string_buffer_end(b);
exception:
  string_buffer_free(b);
  value_buffer_free(results);
  JS_FreeValue(ctx, result);
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, rep_val);
  JS_FreeValue(ctx, flags);
  JS_FreeValue(ctx, matched);
  JS_FreeValue(ctx, tab);
  JS_FreeValue(ctx, namedCaptures);
  JS_FreeValue(ctx, rep_str);
  return JS_EXCEPTION;
exception_early:
  // before the string buffer and everything after it
  value_buffer_free(results);
  JS_FreeValue(ctx, str);
  JS_FreeValue(ctx, rep_val);
  return JS_EXCEPTION;
}

// ---- install ------------------------------------------------------------------------------------------

static const JSCFunctionListEntry js_regexp_string_iterator_proto_funcs[] = {
    JS_ITERATOR_NEXT_DEF("next", 0, js_regexp_string_iterator_next, 0),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "RegExp String Iterator", JS_PROP_CONFIGURABLE),
};

// Makes the prototype that JS_NewObjectClass gives the iterators of js_regexp_Symbol_matchAll. It
// inherits from the context's iterator_proto, so that one has to exist first.
void js_regexp_init_string_iterator(JSContext* ctx) {
  ctx->class_proto[JS_CLASS_REGEXP_STRING_ITERATOR] = JS_NewObjectProto(ctx, ctx->iterator_proto);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_REGEXP_STRING_ITERATOR],
                             js_regexp_string_iterator_proto_funcs, countof(js_regexp_string_iterator_proto_funcs));
}
