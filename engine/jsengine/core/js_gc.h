// The collector's block header and phases, the registration of collectable
// blocks, the collection trigger (js_gc.cpp), and the finalizers and marks of
// the built-in classes that the runtime registers. Every collectable block
// starts with JSGCObjectHeader; its ref_count is the value references to it.
#pragma once

#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/dvjs_engine.h"

enum JSGCObjectTypeEnum {
  JS_GC_OBJ_TYPE_JS_OBJECT,
  JS_GC_OBJ_TYPE_FUNCTION_BYTECODE,
  JS_GC_OBJ_TYPE_SHAPE,
  JS_GC_OBJ_TYPE_VAR_REF,
  JS_GC_OBJ_TYPE_ASYNC_FUNCTION,
  JS_GC_OBJ_TYPE_JS_CONTEXT,
};

enum JSGCPhaseEnum {
  JS_GC_PHASE_NONE,
  JS_GC_PHASE_DECREF,
  JS_GC_PHASE_REMOVE_CYCLES,
};

// The start of every collectable block.
struct JSGCObjectHeader {
  int ref_count;
  uint8_t gc_obj_type;  // JSGCObjectTypeEnum
  uint8_t mark;         // used by the collector only
  list_head link;
};

void add_gc_object(JSRuntime* rt, JSGCObjectHeader* h, JSGCObjectTypeEnum type);
// Takes h off the collector's list it is on (inline: every freed block goes through it).
static inline void remove_gc_object(JSGCObjectHeader* h) { list_del(&h->link); }
void js_trigger_gc(JSRuntime* rt, size_t size);
void gc_decref(JSRuntime* rt);

// finalizers and mark functions of the built-in classes 1 to 47
struct JSClassShortDef {
  JSAtom class_name;
  JSClassFinalizer* finalizer;
  JSClassGCMark* gc_mark;
};
extern const JSClassShortDef js_std_class_def[];
void js_bytecode_function_finalizer(JSRuntime* rt, JSValue val);
void js_bytecode_function_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
// finalizers and marks of the classes that the intrinsic installers register
void js_proxy_finalizer(JSRuntime* rt, JSValue val);
void js_proxy_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
void js_async_function_resumer_finalizer(JSRuntime* rt, JSValue val);
void js_async_function_resumer_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
