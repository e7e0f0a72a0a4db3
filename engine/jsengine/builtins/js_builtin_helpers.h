// Helpers of the built-ins (js_builtin_helpers.cpp): iterator kinds and
// results, the JSON reviver walk and value filter with the serialisation
// state, the unscopables and regexp tests, the promise-combinator counter.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct StringBuffer;

enum JSIteratorKindEnum {
  JS_ITERATOR_KIND_KEY,
  JS_ITERATOR_KIND_VALUE,
  JS_ITERATOR_KIND_KEY_AND_VALUE,
};

JSValue js_create_iterator_result(JSContext* ctx, JSValue val, bool done);
JSValue JS_IteratorGetCompleteValue(JSContext* ctx, JSValueConst obj, bool* pdone);
JSValue internalize_json_property(JSContext* ctx, JSValueConst holder, JSAtom name, JSValueConst reviver);
// the state of one JSON serialisation
struct JSONStringifyContext {
  JSValueConst replacer_func;
  JSValue stack;
  JSValue property_list;
  JSValue gap;
  JSValue empty;
  StringBuffer* b;
};
JSValue js_json_check(JSContext* ctx, JSONStringifyContext* jsc, JSValueConst holder, JSValue val, JSValueConst key);
int js_has_unscopable(JSContext* ctx, JSValueConst obj, JSAtom atom);
int js_is_regexp(JSContext* ctx, JSValueConst obj);
int remainingElementsCount_add(JSContext* ctx, JSValueConst resolve_element_env, int addend);

// a string between double quotes with the JSON escapes
JSValue js_string_quote_json(JSContext* ctx, JSValueConst val);
