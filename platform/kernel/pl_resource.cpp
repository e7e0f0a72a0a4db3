#include "platform/kernel/pl_resource.h"

#include <atomic>

#include "platform/gdi/pl_gdi.h"

namespace {

std::atomic<const platform::resource_entry*> table{nullptr};
std::atomic<size_t> table_count{0};

// The program's module handle: a fixed address of this file.
char program_module_marker;
HMODULE program_module() { return reinterpret_cast<HMODULE>(&program_module_marker); }

bool same_id(LPCWSTR a, LPCWSTR b) {
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  for (;; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

const platform::resource_entry* find(LPCWSTR name, LPCWSTR type) {
  if (!name || !type) return nullptr;
  const platform::resource_entry* t = table.load();
  const size_t n = table_count.load();
  for (size_t i = 0; t && i < n; ++i)
    if (same_id(t[i].type, type) && same_id(t[i].name, name)) return &t[i];
  return nullptr;
}

bool own_module(HMODULE m) { return !m || m == program_module(); }

} // namespace

namespace platform {

void set_resource_table(const resource_entry* entries, size_t count) {
  table_count.store(entries ? count : 0);
  table.store(entries);
}

const uint8_t* find_named_resource(LPCWSTR name, const LPCWSTR* types, size_t* size) {
  for (; types && *types; ++types)
    if (const resource_entry* e = find(name, *types)) {
      if (size) *size = e->size;
      return e->data;
    }
  if (size) *size = 0;
  return nullptr;
}

}  // namespace platform

HMODULE GetModuleHandleW(LPCWSTR name) { return name ? nullptr : program_module(); }

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!own_module(module)) return nullptr;
  return reinterpret_cast<HRSRC>(const_cast<platform::resource_entry*>(find(name, type)));
}

HGLOBAL LoadResource(HMODULE module, HRSRC r) {
  if (!own_module(module) || !r) return nullptr;
  return const_cast<uint8_t*>(reinterpret_cast<const platform::resource_entry*>(r)->data);
}

void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC r) {
  if (!own_module(module) || !r) return 0;
  return DWORD(reinterpret_cast<const platform::resource_entry*>(r)->size);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!instance) return nullptr;
  HRSRC r = FindResourceW(instance, name, RT_ICON_BYTES);
  if (!r) return nullptr;
  auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(instance, r)));
  return CreateIconFromResourceEx(bytes, SizeofResource(instance, r), TRUE, 0x30000, 0, 0, 0);
}
