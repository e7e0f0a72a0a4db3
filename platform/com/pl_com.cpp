/*
 * Keeps one process-wide list of class ids and their creation functions, edited by registration
 * and searched by object creation under the same mutex; formatting a class id as text uses none of
 * it.
 */
#include "platform/com/pl_com.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct class_entry {
  GUID clsid;
  DWORD contexts;
  platform::com_class_factory make;
};

std::mutex table_lock;
// Never destroyed: classes may be asked for while other statics go.
std::vector<class_entry>& table() {
  static std::vector<class_entry>* t = new std::vector<class_entry>();
  return *t;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  platform::com_class_factory make = nullptr;
  {
    // The lock covers only the lookup: the pointer is copied out, so a creation function can
    // itself create or register classes without deadlocking on this non-recursive mutex.
    std::lock_guard<std::mutex> g(table_lock);
    // One shared context bit is enough: a class registered with 0x1 matches a request of 0x17, but
    // not 0x4 or 0.
    for (const class_entry& e : table())
      if (e.clsid == clsid && (e.contexts & context)) make = e.make;
  }
  if (!make) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = make(riid, out);
  if (FAILED(hr)) *out = nullptr;
  return hr;
}

HRESULT StringFromCLSID(REFCLSID id, LPOLESTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  char text[40];
  snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1),
           unsigned(id.Data2), unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4],
           id.Data4[5], id.Data4[6], id.Data4[7]);
  // 38 characters plus the terminating zero, which the loop below copies too.
  auto* w = static_cast<char16_t*>(CoTaskMemAlloc(39 * sizeof(char16_t)));
  if (!w) return E_OUTOFMEMORY;
  for (int i = 0; i < 39; ++i) w[i] = char16_t(static_cast<unsigned char>(text[i]));
  *out = w;
  return S_OK;
}

namespace platform {

void register_com_class(REFCLSID clsid, DWORD contexts, com_class_factory make) {
  std::lock_guard<std::mutex> g(table_lock);
  std::vector<class_entry>& t = table();
  // Replacing a match in place, and appending only without one, keeps each id unique.
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].clsid == clsid) {
      if (make)
        t[i] = class_entry{clsid, contexts, make};
      else
        t.erase(t.begin() + long(i));
      return;
    }
  if (make) t.push_back(class_entry{clsid, contexts, make});
}

}  // namespace platform
