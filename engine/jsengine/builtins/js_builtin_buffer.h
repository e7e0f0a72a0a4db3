// ArrayBuffer, SharedArrayBuffer, typed arrays and DataView: the buffer record
// with the views that share it, the view record, and the services of their
// files (js_builtin_buffer.cpp, js_builtin_typed_array*.cpp,
// js_builtin_dataview.cpp). A detached buffer has no data; every view checks.
#pragma once

#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSArrayBuffer {
  int byte_length;
  uint8_t detached;
  uint8_t shared;
  uint8_t* data;
  list_head array_list;  // the typed arrays and DataViews on the buffer
  void* opaque;
  JSFreeArrayBufferDataFunc* free_func;
};

struct JSTypedArray {
  list_head link;  // in the buffer's array_list
  JSObject* obj;
  JSObject* buffer;
  uint32_t offset;
  uint32_t length;
};

void js_init_array_buffers(JSContext* ctx);
void js_init_dataview(JSContext* ctx);
// obj.constructor[Symbol.species], undefined when either is absent
JSValue js_buffer_species_constructor(JSContext* ctx, JSValueConst obj);
// the record of an ArrayBuffer or SharedArrayBuffer; null after "%s object expected"
JSArrayBuffer* js_array_buffer_record(JSContext* ctx, JSValueConst obj);
// The built-in getter of a typed array's length (its element count, 0 once
// detached); the interpreter's length read knows it by this address.
JSValue js_typed_array_get_length(JSContext* ctx, JSValueConst this_val);
// the view getters: magic 0 typed arrays, 1 DataView
JSValue js_typed_array_get_buffer(JSContext* ctx, JSValueConst this_val, int is_dataview);
JSValue js_typed_array_get_byteLength(JSContext* ctx, JSValueConst this_val, int is_dataview);
JSValue js_typed_array_get_byteOffset(JSContext* ctx, JSValueConst this_val, int is_dataview);
// 0, or -1 after "not a TypedArray" / "ArrayBuffer is detached"
int js_typed_array_require(JSContext* ctx, JSValueConst obj);
// links a view record (the buffer reference taken over) and sets count and data
int js_typed_array_attach(JSContext* ctx, JSValueConst obj, JSValue buffer, uint32_t offset, uint32_t len);
// a typed array from the species constructor of the exemplar
JSValue js_typed_array_species_create(JSContext* ctx, JSValueConst exemplar, int argc, JSValueConst* argv);
// the methods of %TypedArray%.prototype that work on the element storage
void js_typed_array_add_methods(JSContext* ctx, JSValueConst proto);
