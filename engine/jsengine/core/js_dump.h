// Debug dumps (js_dump.cpp) written to the debug output sink, used by the
// leak report.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSString;

void JS_DumpValueShort(JSRuntime* rt, JSValueConst val);
void JS_DumpString(JSRuntime* rt, const JSString* p);
void JS_DumpObjectHeader(JSRuntime* rt);
void JS_DumpObject(JSRuntime* rt, JSObject* p);
void JS_DumpGCObject(JSRuntime* rt, JSGCObjectHeader* p);
