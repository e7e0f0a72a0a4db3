// Persistence (js_persistent.cpp): the record of a stored object and the
// rules that property operations apply before they read or change one.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSPersistentRecord {
  void* storage;
  void* handle;
  int status;
};

bool js_is_persistable(JSValueConst val);
int js_is_persistent(JSValueConst val, void** pstorage, void** phandle);
int js_load_persistent(JSContext* ctx, JSValueConst obj);
int js_release_persistent(JSRuntime* rt, JSObject* p, JSValueConst obj);
// The reading and modifying rules that the property operations and the
// modifying Array methods apply before they look at or change an object:
// a stored object not loaded yet is loaded first. 0, or -1 with the
// loader's exception pending (a record that cannot be read): the operation
// then fails with it, and a change is neither made nor marked.
int js_persistent_read_rule(JSContext* ctx, JSObject* p);
int js_persistent_modify_rule(JSContext* ctx, JSObject* p);
