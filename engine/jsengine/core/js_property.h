// Properties (js_property_read.cpp, js_property_write.cpp,
// js_property_define.cpp): the general reads, writes, definitions, deletions,
// private fields and own keys that the fast paths fall back on.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSShapeProperty;
union JSProperty;

JSValue JS_GetPrototypePrimitive(JSContext* ctx, JSValueConst val);
JSValue JS_GetPropertyValue(JSContext* ctx, JSValueConst this_obj, JSValue prop);
int JS_GetOwnPropertyInternal(JSContext* ctx, JSPropertyDescriptor* desc, JSObject* p, JSAtom prop);
void js_free_desc(JSContext* ctx, JSPropertyDescriptor* desc);
int JS_AutoInitProperty(JSContext* ctx, JSObject* p, JSAtom prop, JSProperty* pr, JSShapeProperty* prs);

int JS_SetPropertyValue(JSContext* ctx, JSValueConst this_obj, JSValue prop, JSValue val, int flags);
int JS_SetGlobalVar(JSContext* ctx, JSAtom prop, JSValue val, int flag);

bool check_define_prop_flags(int prop_flags, int flags);
int JS_CreateProperty(JSContext* ctx, JSObject* p, JSAtom prop, JSValueConst val, JSValueConst getter,
                      JSValueConst setter, int flags);
int JS_DefinePropertyValueValue(JSContext* ctx, JSValueConst this_obj, JSValue prop, JSValue val, int flags);
// A field of an object literal or a class instance: the enumerable,
// configurable, writable data property prop of obj with the value val
// (consumed), as JS_DefinePropertyValue with JS_PROP_THROW makes it; a plain
// extensible object without that own property takes it directly. 1, or -1
// with an exception.
int js_define_field(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValue val);
int JS_CreateDataPropertyIndex(JSContext* ctx, JSValueConst this_obj, int64_t idx, JSValue val, int flags);
int js_obj_to_desc(JSContext* ctx, JSPropertyDescriptor* d, JSValueConst desc);
int delete_property(JSContext* ctx, JSObject* p, JSAtom atom);
int JS_DeletePropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx, int flags);
int JS_DefinePrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name, JSValue val);
JSValue JS_GetPrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name);
int JS_SetPrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name, JSValue val);
int JS_GetOwnPropertyNamesInternal(JSContext* ctx, JSPropertyEnum** ptab, uint32_t* plen, JSObject* p, int flags);
JSValue JS_GetOwnPropertyNames2(JSContext* ctx, JSValueConst obj1, int flags, int kind);
