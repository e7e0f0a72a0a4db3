// Arrays (js_builtin_array*.cpp): the Array Iterator's record, the element
// helpers and the Array.prototype methods other built-ins share.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSArrayIteratorData {
  JSValue iterated;
  int kind;
  uint32_t index;
};

// The array iterator: Array.prototype.values (magic 1) and its next.
JSValue js_create_array_iterator(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_array_iterator_next(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int* pdone,
                               int magic);

// An object of class Array with its fast flag set: its element vector and
// count (count is not compared with length).
bool js_get_fast_array(JSContext* ctx, JSValueConst obj, JSValue** arrpp, uint32_t* countp);
// The [Symbol.species] getter of the built-in constructors: `this` itself.
JSValue js_get_this(JSContext* ctx, JSValueConst this_val);
JSValue js_array_species_create(JSContext* ctx, JSValueConst obj, JSValueConst len_val);
// Methods the typed arrays share: magic 8 to 12 (every, some, forEach, map,
// filter) and 8 to 9 (reduce, reduceRight) select their typed-array form.
JSValue js_array_every(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_array_reduce(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_array_find(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int mode);
JSValue js_array_includes(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_array_indexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_array_lastIndexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_array_join(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int to_locale);
JSValue js_array_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

JSValue js_array_flatten(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int map);
JSValue js_array_sort(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
