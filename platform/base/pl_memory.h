// Task memory: blocks that the layer allocates and hands to the caller, who
// frees them with CoTaskMemFree (over malloc and free).
#pragma once

#include <cstddef>

void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* p);
