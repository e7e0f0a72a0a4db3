/*
 * Wraps malloc and free, asking for one byte when given zero.
 */
#include "platform/base/pl_memory.h"

#include <cstdlib>

void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* p) { std::free(p); }
