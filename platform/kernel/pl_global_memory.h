// Global memory blocks: what the clipboard takes and hands out. A block is
// a counted run of bytes behind an opaque handle; GlobalLock gives its
// first byte. Unlike the original platform the block never moves, so the
// lock count only tells whether someone still reads it.
//
// Handles are checked: every call on a handle this layer did not give (or
// one already freed) fails as it would for a bad handle (null, 0, FALSE),
// so a stale handle cannot reach freed memory. Blocks may be used from any
// thread; each call takes the table's lock. A block of 0 bytes is allowed
// (its lock answers a valid pointer to no bytes).
#pragma once

#include <cstddef>

#include "platform/base/pl_types.h"

typedef HANDLE HGLOBAL;

constexpr UINT GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040, GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of `bytes` bytes (zeroed with GMEM_ZEROINIT, else of unspecified
// content); null when memory runs out. Other flags are accepted and mean
// nothing here.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's first byte, the lock count raised; null for a bad handle.
void* GlobalLock(HGLOBAL block);
// Lowers the lock count; TRUE while the block is still locked afterwards,
// FALSE when it is no longer locked or the handle is bad.
BOOL GlobalUnlock(HGLOBAL block);
// The block's size in bytes; 0 for a bad handle.
size_t GlobalSize(HGLOBAL block);
// Frees the block: null on success, the handle itself when it is bad.
HGLOBAL GlobalFree(HGLOBAL block);
