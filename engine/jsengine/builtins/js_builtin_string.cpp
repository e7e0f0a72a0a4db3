// The String built-ins around the prototype methods: the code-unit helpers,
// the String exotic object (index properties answered from the wrapped
// string), the statics fromCharCode, fromCodePoint and raw, toString and
// valueOf, the String Iterator, the property tables and their installers.
#include "engine/jsengine/builtins/js_builtin_string.h"

#include "engine/jsengine/builtins/js_builtin_array.h"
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
#include "engine/jsengine/unicode/js_unicode.h"

// Works only on a true array. On a pointer, sizeof would measure the pointer and the installers
// would register the wrong number of entries.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// ---- helpers ------------------------------------------------------------------------------------

static bool is_hi_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
static bool is_lo_surrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Joins the low ten bits of both halves and adds the start of the supplementary range. The pair
// 0xD83D 0xDE00 gives 0x3D and 0x200, joined to 0xF600, and adding 0x10000 makes 0x1F600. Both
// arguments must already be known surrogates, since the masks would accept any other unit as well.
static uint32_t from_surrogates(uint32_t hi, uint32_t lo) { return (((hi & 0x3FF) << 10) | (lo & 0x3FF)) + 0x10000; }

// Strings hold either 8-bit or 16-bit units, and this hides the difference. The index is not
// checked, so callers must keep it between 0 and len - 1.
int js_string_unit_at(const JSString* p, int idx) { return p->is_wide_char ? js_str16(p)[idx] : js_str8(p)[idx]; }

// Reads at *pidx without a bounds check, so callers compare it with len first.
int js_string_next_code_point(const JSString* p, int* pidx) {
  int idx = *pidx;
  // Eight-bit units end at 0xFF and can never be surrogates, so one unit is one code point.
  if (!p->is_wide_char) {
    *pidx = idx + 1;
    return js_str8(p)[idx];
  }
  uint32_t c = js_str16(p)[idx++];
  // A high surrogate pairs only with a low one directly after it. At the end of the string, or
  // before another kind of unit, it is returned as itself and the index moves by one.
  if (is_hi_surrogate(c) && idx < static_cast<int>(p->len)) {
    uint32_t c1 = js_str16(p)[idx];
    if (is_lo_surrogate(c1)) {
      c = from_surrogates(c, c1);
      idx++;
    }
  }
  *pidx = idx;
  return static_cast<int>(c);
}

// the code point ending before *pidx; *pidx steps back over it (0 at the start)
static int js_string_prev_code_point(const JSString* p, int* pidx) {
  int idx = *pidx;
  if (idx <= 0) return 0;
  idx--;
  uint32_t c = js_string_unit_at(p, idx);
  // The mirror of js_string_next_code_point: a low surrogate takes in the high one before it, and
  // a lone one counts by itself. For 8-bit strings this test never holds, so no width check is
  // needed.
  if (is_lo_surrogate(c) && idx > 0) {
    uint32_t c1 = js_string_unit_at(p, idx - 1);
    if (is_hi_surrogate(c1)) {
      c = from_surrogates(c1, c);
      idx--;
    }
  }
  *pidx = idx;
  return static_cast<int>(c);
}

// A count of 0 compares nothing and returns 0, which js_string_find relies on for a needle of one
// unit. Neither range is checked; the callers make sure that both fit.
int js_string_units_equal(const JSString* a, int off_a, const JSString* b, int off_b, int count) {
  for (int i = 0; i < count; i++) {
    int d = js_string_unit_at(a, off_a + i) - js_string_unit_at(b, off_b + i);
    if (d) return d;
  }
  return 0;
}

// Jumps to the next occurrence of the needle's first unit and compares the rest there. For "aab"
// in "aaab" the hit at 0 fails on the third unit, the search resumes at 1, and 1 is returned.
int js_string_find(const JSString* haystack, const JSString* needle, int from) {
  int len = static_cast<int>(haystack->len), n = static_cast<int>(needle->len);
  // An empty needle matches wherever the search starts, so from comes back unchecked and the
  // caller must have brought it into range. The return also protects the read of the needle's unit
  // 0 below.
  if (n == 0) return from;
  int c = js_string_unit_at(needle, 0);
  while (from + n <= len) {
    int hit = string_indexof_char(haystack, c, from);
    // A later hit lies further right, so once the needle no longer fits at this one there is no
    // match left. The test also keeps the comparison inside the haystack.
    if (hit < 0 || hit + n > len) return -1;
    if (!js_string_units_equal(haystack, hit + 1, needle, 1, n - 1)) return hit;
    // Steps by one and not by n, because a match may begin inside the stretch that just failed.
    from = hit + 1;
  }
  return -1;
}

// Looks outward from idx in both directions, by code points and not by units. In "ΟΔΟΣ" the last
// sigma has a cased letter before it and nothing after it, so the answer is true; a sigma standing
// alone gives false.
bool js_string_is_final_sigma(const JSString* p, int idx) {
  // a cased letter must come before, skipping case-ignorable code points
  int k = idx;
  for (;;) {
    if (k <= 0) return false;
    uint32_t c = js_string_prev_code_point(p, &k);
    if (!unicode_is_case_ignorable(c)) {
      // The first code point that is not ignorable decides, whatever lies before it.
      if (!unicode_is_cased(c)) return false;
      break;
    }
  }
  // and no cased letter after it
  k = idx + 1;
  int len = static_cast<int>(p->len);
  while (k < len) {
    uint32_t c = js_string_next_code_point(p, &k);
    // Here too the first code point that is not ignorable decides: if it is cased, the word goes
    // on and the sigma is not final.
    if (!unicode_is_case_ignorable(c)) return !unicode_is_cased(c);
  }
  return true;
}

// The result is a reference that the caller must free, even when this_val already was a string.
JSValue js_this_to_string(JSContext* ctx, JSValueConst this_val) { return JS_ToStringCheckObject(ctx, this_val); }

// ---- the String exotic object -------------------------------------------------------------------

// the wrapped string when the key is an index below its length
static JSString* string_obj_index(JSValueConst obj, JSAtom prop, uint32_t* pidx) {
  // Small integer keys are held in the atom itself, so other names are turned away without looking
  // at the string.
  if (!__JS_AtomIsTaggedInt(prop)) return nullptr;
  JSValue val = JS_VALUE_GET_OBJ(obj)->u.object_data;
  // js_init_string creates the prototype object before it sets the object's data, so the tag is
  // tested before the value is read as a string.
  if (JS_VALUE_GET_TAG(val) != JS_TAG_STRING) return nullptr;
  JSString* p = JS_VALUE_GET_STRING(val);
  uint32_t idx = __JS_AtomToUInt32(prop);
  // For "ab" the keys 0 and 1 are answered here. Key 2 is not, and the handlers below then treat
  // it as an ordinary property.
  if (idx >= p->len) return nullptr;
  *pidx = idx;
  return p;
}

// Returns 1 when the character exists, 0 when the key is not ours and -1 on an exception. The
// one-unit string is made on demand, as the object keeps no property per character.
static int js_string_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  uint32_t idx;
  JSString* p = string_obj_index(obj, prop, &idx);
  if (!p) return 0;
  // A null desc asks only whether the property exists, so no string is made.
  if (desc) {
    // The writable and configurable flags stay off, because a character of the wrapped string can
    // be neither changed nor removed.
    desc->flags = JS_PROP_ENUMERABLE;
    desc->value = js_new_string_char(ctx, js_string_unit_at(p, idx));
    desc->getter = JS_UNDEFINED;
    desc->setter = JS_UNDEFINED;
    if (JS_IsException(desc->value)) return -1;
  }
  return 1;
}

// A character cannot be redefined, but a definition that would alter nothing is accepted. On new
// String("ab"), defining key 0 with the value "a" succeeds, while the value "b" is refused.
static int js_string_define_own_property(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValueConst val,
                                         JSValueConst getter, JSValueConst setter, int flags) {
  uint32_t idx;
  JSString* p = string_obj_index(this_obj, prop, &idx);
  // JS_PROP_NO_EXOTIC keeps the general code from calling back into this handler for the same key.
  if (!p) return JS_DefineProperty(ctx, this_obj, prop, val, getter, setter, flags | JS_PROP_NO_EXOTIC);
  // The requested flags are tested against the fixed attributes of a character, enumerable and
  // nothing else. If they agree and no value is given, there is nothing left to refuse.
  if (check_define_prop_flags(JS_PROP_ENUMERABLE, flags)) {
    if (!(flags & JS_PROP_HAS_VALUE)) return true;
    if (JS_VALUE_GET_TAG(val) == JS_TAG_STRING) {
      JSString* p1 = JS_VALUE_GET_STRING(val);
      if (p1->len == 1 && js_string_unit_at(p1, 0) == js_string_unit_at(p, idx)) return true;
    }
  }
  // Depending on flags, this throws or just returns false.
  return JS_ThrowTypeErrorOrFalse(ctx, flags, "property is not configurable");
}

// False refuses to delete a character; true says that this handler has no objection. Nothing is
// removed here in either case.
static int js_string_delete_property(JSContext*, JSValueConst obj, JSAtom prop) {
  uint32_t idx;
  return string_obj_index(obj, prop, &idx) ? false : true;
}

const JSClassExoticMethods js_string_exotic_methods = {
    .get_own_property = js_string_get_own_property,
    .get_own_property_names = nullptr,
    .delete_property = js_string_delete_property,
    .define_own_property = js_string_define_own_property,
    .has_property = nullptr,
    .get_property = nullptr,
    .set_property = nullptr,
};

// ---- statics ------------------------------------------------------------------------------------

JSValue js_string_fromCharCode(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // the common call, one integer: its code unit's string without a buffer
  if (argc == 1 && JS_VALUE_GET_TAG(argv[0]) == JS_TAG_INT)
    return js_new_string_char(ctx, static_cast<uint16_t>(JS_VALUE_GET_INT(argv[0])));
  StringBuffer b_s, *b = &b_s;
  // The failure exit below frees the buffer, so it is set up before the first argument is
  // converted.
  string_buffer_init(ctx, b, argc);
  for (int i = 0; i < argc; i++) {
    int32_t c;
    // Only the low 16 bits count: 65601 is 0x10041, so 0x41, the unit of "A", is added. Converting
    // an object can run script and throw, and the units gathered so far are then dropped.
    if (JS_ToInt32(ctx, &c, argv[i]) || string_buffer_putc16(b, c & 0xffff)) {
      string_buffer_free(b);
      return JS_EXCEPTION;
    }
  }
  return string_buffer_end(b);
}

// Unlike fromCharCode, a number out of range raises a RangeError and is not wrapped.
static JSValue js_string_fromCodePoint(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  StringBuffer b_s, *b = &b_s;
  // argc asks for one unit per argument, but a code point above 0xFFFF takes two, so
  // string_buffer_putc may have to grow the buffer and can fail.
  if (string_buffer_init(ctx, b, argc)) goto fail;
  for (int i = 0; i < argc; i++) {
    int32_t c;
    if (JS_VALUE_GET_TAG(argv[i]) == JS_TAG_INT) {
      c = JS_VALUE_GET_INT(argv[i]);
      if (c < 0 || c > 0x10ffff) goto range_error;
    } else {
      double d;
      if (JS_ToFloat64(ctx, &d, argv[i])) goto fail;
      // NaN fails the comparisons and the negation catches it. The range is tested before the
      // cast, as converting a double that does not fit is undefined in C++. The cast then exposes
      // fractions: 65.5 becomes 65, which differs from d.
      if (!(d >= 0 && d <= 0x10ffff) || (c = static_cast<int32_t>(d)) != d) goto range_error;
    }
    if (string_buffer_putc(b, c)) goto fail;
  }
  return string_buffer_end(b);
// Runs on into fail, so the buffer is freed on this path too.
range_error:
  JS_ThrowRangeError(ctx, "invalid code point");
fail:
  string_buffer_free(b);
  return JS_EXCEPTION;
}

// Joins the entries of the raw property and puts the arguments after the first between them.
// Entries "a", "b", "c" with the substitutions 1 and 2 give "a1b2c".
static JSValue js_string_raw(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  StringBuffer b_s, *b = &b_s;
  // raw starts as undefined so that the exception path can free it even when cooked could not be
  // made.
  JSValue cooked, raw = JS_UNDEFINED;
  int64_t n;
  string_buffer_init(ctx, b, 0);
  cooked = JS_ToObject(ctx, argv[0]);
  if (JS_IsException(cooked)) goto exception;
  raw = JS_ToObjectFree(ctx, JS_GetProperty(ctx, cooked, JS_ATOM_raw));
  if (JS_IsException(raw)) goto exception;
  if (js_get_length64(ctx, &n, raw) < 0) goto exception;
  for (int64_t i = 0; i < n; i++) {
    // The length comes from an object that script supplies and can be huge even if the entries are
    // missing, so the loop must stay interruptible.
    if (js_poll_interrupts(ctx)) goto exception;
    JSValue val = JS_ToStringFree(ctx, JS_GetPropertyInt64(ctx, raw, i));
    if (JS_IsException(val)) goto exception;
    if (string_buffer_concat_value_free(b, val)) goto exception;
    // Nothing follows the last entry, surplus arguments are ignored and missing ones add nothing.
    // With three entries, argv[1] follows entry 0 and argv[2] follows entry 1.
    if (i < n - 1 && i + 1 < argc) {
      if (string_buffer_concat_value(b, argv[i + 1])) goto exception;
    }
  }
  JS_FreeValue(ctx, cooked);
  JS_FreeValue(ctx, raw);
  return string_buffer_end(b);
exception:
  JS_FreeValue(ctx, cooked);
  JS_FreeValue(ctx, raw);
  string_buffer_free(b);
  return JS_EXCEPTION;
}

// ---- toString / valueOf -------------------------------------------------------------------------

static JSValue js_string_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  // Serves valueOf as well. Only a string or a String object is accepted and nothing is converted,
  // so a number as receiver throws.
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_STRING) return JS_DupValue(ctx, this_val);
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    if (p->class_id == JS_CLASS_STRING && JS_VALUE_GET_TAG(p->u.object_data) == JS_TAG_STRING)
      return JS_DupValue(ctx, p->u.object_data);
  }
  return JS_ThrowTypeError(ctx, "not a string");
}

// ---- the String Iterator ------------------------------------------------------------------------

static JSValue js_string_iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int* pdone, int) {
  // A receiver of another class gives null with the exception already pending, which is why fail
  // only returns the marker.
  JSArrayIteratorData* it = static_cast<JSArrayIteratorData*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_STRING_ITERATOR));
  if (!it) goto fail;
  // An undefined iterated marks a finished iterator, so later calls keep reporting done.
  if (JS_IsUndefined(it->iterated)) goto done;
  {
    JSString* p = JS_VALUE_GET_STRING(it->iterated);
    int idx = static_cast<int>(it->index);
    if (idx >= static_cast<int>(p->len)) goto done;
    int start = idx;
    // Moves idx over one code point, so a surrogate pair comes out as one string of two units. For
    // "a" followed by such a pair, the calls return units 0 to 1, then 1 to 3, then done.
    js_string_next_code_point(p, &idx);
    it->index = idx;
    *pdone = false;
    return js_sub_string(ctx, p, start, idx);
  }
done:
  // Releases the string as soon as the end is reached, even if the iterator object lives on, and
  // sets the mark tested above.
  if (it) {
    JS_FreeValue(ctx, it->iterated);
    it->iterated = JS_UNDEFINED;
  }
  *pdone = true;
  return JS_UNDEFINED;
fail:
  *pdone = false;
  return JS_EXCEPTION;
}

// ---- tables and installers ----------------------------------------------------------------------

static const JSCFunctionListEntry js_string_funcs[] = {
    JS_CFUNC_DEF("fromCharCode", 1, js_string_fromCharCode),
    JS_CFUNC_DEF("fromCodePoint", 1, js_string_fromCodePoint),
    JS_CFUNC_DEF("raw", 1, js_string_raw),
};

// One function serves several names through its last number, so charAt and at differ only in
// is_at. The first number matters too: split, substring, substr, slice and replace read argv[1]
// without testing argc and are declared with 2, while indexOf and includes are declared with 1 and
// test argc first.
static const JSCFunctionListEntry js_string_proto_funcs[] = {
    JS_PROP_INT32_DEF("length", 0, JS_PROP_CONFIGURABLE),
    JS_CFUNC_MAGIC_DEF("at", 1, js_string_charAt, 1),
    JS_CFUNC_DEF("charCodeAt", 1, js_string_charCodeAt),
    JS_CFUNC_MAGIC_DEF("charAt", 1, js_string_charAt, 0),
    JS_CFUNC_DEF("concat", 1, js_string_concat),
    JS_CFUNC_DEF("codePointAt", 1, js_string_codePointAt),
    JS_CFUNC_MAGIC_DEF("indexOf", 1, js_string_indexOf, 0),
    JS_CFUNC_MAGIC_DEF("lastIndexOf", 1, js_string_indexOf, 1),
    JS_CFUNC_MAGIC_DEF("includes", 1, js_string_includes, 0),
    JS_CFUNC_MAGIC_DEF("endsWith", 1, js_string_includes, 2),
    JS_CFUNC_MAGIC_DEF("startsWith", 1, js_string_includes, 1),
    JS_CFUNC_MAGIC_DEF("match", 1, js_string_match, JS_ATOM_Symbol_match),
    JS_CFUNC_MAGIC_DEF("matchAll", 1, js_string_match, JS_ATOM_Symbol_matchAll),
    JS_CFUNC_MAGIC_DEF("search", 1, js_string_match, JS_ATOM_Symbol_search),
    JS_CFUNC_DEF("split", 2, js_string_split),
    JS_CFUNC_DEF("substring", 2, js_string_substring),
    JS_CFUNC_DEF("substr", 2, js_string_substr),
    JS_CFUNC_DEF("slice", 2, js_string_slice),
    JS_CFUNC_DEF("repeat", 1, js_string_repeat),
    JS_CFUNC_MAGIC_DEF("replace", 2, js_string_replace, 0),
    JS_CFUNC_MAGIC_DEF("replaceAll", 2, js_string_replace, 1),
    JS_CFUNC_MAGIC_DEF("padEnd", 1, js_string_pad, 1),
    JS_CFUNC_MAGIC_DEF("padStart", 1, js_string_pad, 0),
    JS_CFUNC_MAGIC_DEF("trim", 0, js_string_trim, 3),
    JS_CFUNC_MAGIC_DEF("trimEnd", 0, js_string_trim, 2),
    JS_ALIAS_DEF("trimRight", "trimEnd"),
    JS_CFUNC_MAGIC_DEF("trimStart", 0, js_string_trim, 1),
    JS_ALIAS_DEF("trimLeft", "trimStart"),
    JS_CFUNC_DEF("toString", 0, js_string_toString),
    JS_CFUNC_DEF("valueOf", 0, js_string_toString),
    JS_CFUNC_DEF("__quote", 1, js_string___quote),
    JS_CFUNC_DEF("localeCompare", 1, js_string_localeCompare),
    JS_CFUNC_MAGIC_DEF("toLowerCase", 0, js_string_toLowerCase, 1),
    JS_CFUNC_MAGIC_DEF("toUpperCase", 0, js_string_toLowerCase, 0),
    JS_CFUNC_MAGIC_DEF("toLocaleLowerCase", 0, js_string_toLowerCase, 1),
    JS_CFUNC_MAGIC_DEF("toLocaleUpperCase", 0, js_string_toLowerCase, 0),
    JS_CFUNC_MAGIC_DEF("[Symbol.iterator]", 0, js_create_array_iterator, 5),
    JS_CFUNC_MAGIC_DEF("anchor", 1, js_string_CreateHTML, 0),
    JS_CFUNC_MAGIC_DEF("big", 0, js_string_CreateHTML, 1),
    JS_CFUNC_MAGIC_DEF("blink", 0, js_string_CreateHTML, 2),
    JS_CFUNC_MAGIC_DEF("bold", 0, js_string_CreateHTML, 3),
    JS_CFUNC_MAGIC_DEF("fixed", 0, js_string_CreateHTML, 4),
    JS_CFUNC_MAGIC_DEF("fontcolor", 1, js_string_CreateHTML, 5),
    JS_CFUNC_MAGIC_DEF("fontsize", 1, js_string_CreateHTML, 6),
    JS_CFUNC_MAGIC_DEF("italics", 0, js_string_CreateHTML, 7),
    JS_CFUNC_MAGIC_DEF("link", 1, js_string_CreateHTML, 8),
    JS_CFUNC_MAGIC_DEF("small", 0, js_string_CreateHTML, 9),
    JS_CFUNC_MAGIC_DEF("strike", 0, js_string_CreateHTML, 10),
    JS_CFUNC_MAGIC_DEF("sub", 0, js_string_CreateHTML, 11),
    JS_CFUNC_MAGIC_DEF("sup", 0, js_string_CreateHTML, 12),
};

// js_string_iterator_next returns the bare value and reports its state through pdone, so it needs
// the iterator kind of entry and not a plain function entry.
static const JSCFunctionListEntry js_string_iterator_proto_funcs[] = {
    JS_ITERATOR_NEXT_DEF("next", 0, js_string_iterator_next, 0),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "String Iterator", JS_PROP_CONFIGURABLE),
};

// Kept out of the main table because JS_InitStringNormalize installs it separately; js_init_string
// alone adds no normalize method.
static const JSCFunctionListEntry js_string_proto_normalize[] = {
    JS_CFUNC_DEF("normalize", 0, js_string_normalize),
};

// String.prototype (a String object holding the empty string), the String
// constructor with its statics, and the String Iterator prototype.
void js_init_string(JSContext* ctx) {
  // Comes first because the constructor and the prototype's function list both refer to this
  // object.
  ctx->class_proto[JS_CLASS_STRING] = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_STRING);
  JS_SetObjectData(ctx, ctx->class_proto[JS_CLASS_STRING], JS_AtomToString(ctx, JS_ATOM_empty_string));
  JSValue string_obj =
      JS_NewGlobalCConstructor(ctx, "String", js_string_constructor, 1, ctx->class_proto[JS_CLASS_STRING]);
  JS_SetPropertyFunctionList(ctx, string_obj, js_string_funcs, countof(js_string_funcs));
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_STRING], js_string_proto_funcs,
                             countof(js_string_proto_funcs));

  // Inherits from the shared iterator prototype, so ctx->iterator_proto must be set before this
  // runs.
  ctx->class_proto[JS_CLASS_STRING_ITERATOR] = JS_NewObjectProto(ctx, ctx->iterator_proto);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_STRING_ITERATOR], js_string_iterator_proto_funcs,
                             countof(js_string_iterator_proto_funcs));
}

// Must run after js_init_string, which creates the prototype that receives the method.
void JS_InitStringNormalize(JSContext* ctx) {
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_STRING], js_string_proto_normalize,
                             countof(js_string_proto_normalize));
}
