#include "platform/kernel/pl_global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct block_rec {
  unsigned char* bytes;
  size_t size;
  unsigned locks;
};

std::mutex table_lock;
std::unordered_map<HGLOBAL, block_rec>& table() {
  static auto* t = new std::unordered_map<HGLOBAL, block_rec>();
  return *t;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  // one byte at least, so that every block has an address of its own
  unsigned char* p =
      static_cast<unsigned char*>((flags & GMEM_ZEROINIT) ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1));
  if (!p) return nullptr;
  std::lock_guard<std::mutex> g(table_lock);
  HGLOBAL h = p;
  table()[h] = block_rec{p, bytes, 0};
  return h;
}

void* GlobalLock(HGLOBAL block) {
  std::lock_guard<std::mutex> g(table_lock);
  auto it = table().find(block);
  if (it == table().end()) return nullptr;
  ++it->second.locks;
  return it->second.bytes;
}

BOOL GlobalUnlock(HGLOBAL block) {
  std::lock_guard<std::mutex> g(table_lock);
  auto it = table().find(block);
  if (it == table().end() || it->second.locks == 0) return FALSE;
  return --it->second.locks ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL block) {
  std::lock_guard<std::mutex> g(table_lock);
  auto it = table().find(block);
  return it == table().end() ? 0 : it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  std::lock_guard<std::mutex> g(table_lock);
  auto it = table().find(block);
  if (it == table().end()) return block;
  free(it->second.bytes);
  table().erase(it);
  return nullptr;
}
