#include "platform/kernel/pl_resource.h"

#include <atomic>

#include "platform/display/pl_display.h"
#include "platform/gdi/pl_gdi.h"
#include "platform/kernel/pl_exe_resources.h"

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
  // then the resources the program's own file carries
  if (IS_INTRESOURCE(type) && IS_INTRESOURCE(name))
    return platform::program_resource_entry(uint16_t(reinterpret_cast<uintptr_t>(type)),
                                            uint16_t(reinterpret_cast<uintptr_t>(name)));
  return nullptr;
}

bool own_module(HMODULE m) { return !m || m == program_module(); }

}  // namespace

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

namespace {

// The image of an icon group nearest the standard icon size: the size
// itself, else the smallest larger one, else the largest; its icon id, or 0.
WORD icon_of_group(const BYTE* group, DWORD size) {
  if (size < 6) return 0;
  const int count = group[4] | group[5] << 8;
  const int want = GetSystemMetrics(SM_CXICON);
  WORD best = 0;
  int best_size = 0;
  for (int i = 0; i < count && 6u + 14u * (i + 1) <= size; ++i) {
    const BYTE* e = group + 6 + 14 * i;
    const int side = e[0] ? e[0] : 256;
    const WORD id = WORD(e[12] | e[13] << 8);
    bool better;
    if (!best)
      better = true;
    else if (best_size == want)
      better = false;
    else if (side == want)
      better = true;
    else if (side > want)
      better = best_size < want || side < best_size;
    else
      better = best_size < want && side > best_size;
    if (better) {
      best = id;
      best_size = side;
    }
  }
  return best;
}

}  // namespace

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!instance) return nullptr;
  // An icon group names its images by id; the one nearest the standard
  // size is made.
  if (HRSRC g = FindResourceW(instance, name, RT_GROUP_ICON_BYTES)) {
    auto* group = static_cast<BYTE*>(LockResource(LoadResource(instance, g)));
    if (const WORD id = icon_of_group(group, SizeofResource(instance, g))) {
      HRSRC r = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_ICON_BYTES);
      if (!r) return nullptr;
      auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(instance, r)));
      return CreateIconFromResourceEx(bytes, SizeofResource(instance, r), TRUE, 0x30000, 0, 0, 0);
    }
  }
  HRSRC r = FindResourceW(instance, name, RT_ICON_BYTES);
  if (!r) return nullptr;
  auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(instance, r)));
  return CreateIconFromResourceEx(bytes, SizeofResource(instance, r), TRUE, 0x30000, 0, 0, 0);
}
