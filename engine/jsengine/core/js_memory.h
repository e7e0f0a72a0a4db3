// The runtime's memory: the default allocator with its accounting and limit,
// and array growth (js_memory.cpp). A runtime on the default allocator takes
// its small blocks from its chunks of blocks by size class (js_size_class.h),
// each charged with its block size; the C allocator's blocks are charged
// with their usable size and MALLOC_OVERHEAD.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

#define MALLOC_OVERHEAD 8
extern const JSMallocFunctions js_def_malloc_funcs;
void* js_bf_realloc(void* opaque, void* ptr, size_t size);
void* lre_realloc(void* opaque, void* ptr, size_t size);
int js_realloc_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
int js_resize_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
size_t js_malloc_usable_size_unknown(const void* ptr);
