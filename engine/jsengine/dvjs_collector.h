// What the embedder may ask of the cycle collector beyond JS_RunGC: whether
// a collection is under way on the runtime, so that work a finalizer sets
// off (a context closing as its document goes) does not start another one
// inside it.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// True while JS_RunGC (or a collection the allocator triggered) runs on the
// runtime: between its first phase and the end of freeing the cycles.
JS_BOOL JS_IsCollecting(JSRuntime* rt);
