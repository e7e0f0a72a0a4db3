// Proxies (js_builtin_proxy.cpp): the proxy record and the handlers that the
// generic object services call. A revoked proxy keeps its record with
// is_revoked set.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSProxyData {
  JSValue target;
  JSValue handler;
  uint8_t is_func;
  uint8_t is_revoked;
};

// the proxy handlers that the generic object services call
JSValue js_proxy_get_prototype(JSContext* ctx, JSValueConst obj);
int js_proxy_set_prototype(JSContext* ctx, JSValueConst obj, JSValueConst proto_val, bool throw_flag);
int js_proxy_is_extensible(JSContext* ctx, JSValueConst obj);
int js_proxy_prevent_extensions(JSContext* ctx, JSValueConst obj);
