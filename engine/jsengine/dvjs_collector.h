// What the embedder may ask of the cycle collector beyond JS_RunGC: whether
// a collection is under way on the runtime, so that work a finalizer sets
// off (a context closing as its document goes) does not start another one
// inside it; that the memory a collection freed goes back to the system;
// and how much work the collector has done.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// True while JS_RunGC (or a collection the allocator triggered) runs on the
// runtime: between its first phase and the end of freeing the cycles.
JS_BOOL JS_IsCollecting(JSRuntime* rt);

// The collections run on the runtime since it was made (JS_RunGC and those
// the allocator triggered) and the blocks their walks visited, live and
// garbage alike: a collection's cost is about the blocks it visits, so
// this is the collector's work, for tests and benchmarks that weigh it
// against what a program did. Either pointer may be null.
void JS_GetCollectorWork(JSRuntime* rt, uint64_t* collections, uint64_t* blocks_visited);

// Gives the runtime's spare chunks back to the C heap, keeping the few the
// next allocations reuse, and the C heap's free pages back to the system
// (the step an allocation-triggered collection ends with). For the
// embedder's moments of much freed at once, such as a window's end.
void JS_GiveBackFreeMemory(JSRuntime* rt);

// Gives the C heap's free pages back to the system; safe on many threads
// at once (the C library readies its heap at the first such call, which
// two threads must not make together). What JS_GiveBackFreeMemory ends with.
void JS_GiveBackFreeHeapPages(void);
