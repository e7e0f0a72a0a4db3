// The String built-ins' shared pieces: the String.prototype methods of the
// three js_builtin_string*.cpp files (the property table lives in
// js_builtin_string.cpp) and the code-unit helpers they use.
#pragma once

#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- helpers (js_builtin_string.cpp) ------------------------------------------------------------

int js_string_unit_at(const JSString* p, int idx);
// the code point at *pidx; *pidx advances past it (1 or 2 units)
int js_string_next_code_point(const JSString* p, int* pidx);
// 0 when the count units from the two offsets are equal, else the difference of the first pair
int js_string_units_equal(const JSString* a, int off_a, const JSString* b, int off_b, int count);
// the first position >= from where needle occurs in haystack, or -1
int js_string_find(const JSString* haystack, const JSString* needle, int from);
// whether the capital sigma at idx ends a word (lower-cases to the final sigma)
bool js_string_is_final_sigma(const JSString* p, int idx);
// String.fromCharCode: the string of the arguments' code units
JSValue js_string_fromCharCode(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// this converted to a string; null and undefined throw "null or undefined are forbidden"
JSValue js_this_to_string(JSContext* ctx, JSValueConst this_val);

// ---- searching, slicing, splitting and replacing (js_builtin_string_search.cpp) ----------------

JSValue js_string_charAt(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int is_at);
JSValue js_string_charCodeAt(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_codePointAt(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_concat(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_indexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int last);
JSValue js_string_includes(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_string_match(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int atom);
JSValue js_string_replace(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int is_all);
JSValue js_string_split(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_substring(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_substr(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_slice(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

// ---- repeat, pad, trim, case, normalization and markup (js_builtin_string_transform.cpp) -------

JSValue js_string_repeat(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_pad(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int is_end);
JSValue js_string_trim(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_string_toLowerCase(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int to_lower);
JSValue js_string_normalize(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_localeCompare(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string___quote(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_CreateHTML(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);

// ---- String objects (js_builtin_string.cpp) ---------------------------------------------------

// The exotic behaviour of class 5 (String objects), installed by JS_NewRuntime2.
extern const JSClassExoticMethods js_string_exotic_methods;
