// Objects by class id: the class table with its contexts, the answers for
// an unknown class, an outer object and a missing out-pointer, and the
// text form of class ids.
#include "platform/com/pl_com.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr GUID clsid_thing = {0x275C23E2, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};

struct thing : IUnknown {
  int refs = 1;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (!(riid == IUnknown::iid)) return E_NOINTERFACE;
    *out = this;
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override {
    const int n = --refs;
    if (!n) delete this;
    return ULONG(n);
  }
};

HRESULT make_thing(REFIID riid, void** out) {
  thing* t = new thing;
  const HRESULT hr = t->QueryInterface(riid, out);
  t->Release();
  return hr;
}

std::string text_of(const GUID& id) {
  LPOLESTR w = nullptr;
  EXPECT_EQ(StringFromCLSID(id, &w), S_OK);
  std::string s;
  for (const char16_t* p = w; p && *p; ++p) s += char(*p);
  CoTaskMemFree(w);
  return s;
}

TEST(Com, ClassTable) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(clsid_thing, nullptr, CLSCTX_ALL, IUnknown::iid, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  platform::register_com_class(clsid_thing, CLSCTX_INPROC_SERVER, &make_thing);
  ASSERT_EQ(CoCreateInstance(clsid_thing, nullptr, CLSCTX_ALL, IUnknown::iid, &out), S_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u) << "one reference for the caller";
  EXPECT_EQ(CoCreateInstance(clsid_thing, nullptr, CLSCTX_LOCAL_SERVER, IUnknown::iid, &out), REGDB_E_CLASSNOTREG)
      << "a context the class is not served in";
  const GUID other_iid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(CoCreateInstance(clsid_thing, nullptr, CLSCTX_ALL, other_iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  thing outer;
  EXPECT_EQ(CoCreateInstance(clsid_thing, &outer, CLSCTX_ALL, IUnknown::iid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(clsid_thing, nullptr, CLSCTX_ALL, IUnknown::iid, nullptr), E_POINTER);
  platform::register_com_class(clsid_thing, CLSCTX_ALL, nullptr);
  EXPECT_EQ(CoCreateInstance(clsid_thing, nullptr, CLSCTX_ALL, IUnknown::iid, &out), REGDB_E_CLASSNOTREG);
}

TEST(Com, TextOfClassIds) {
  EXPECT_EQ(text_of(clsid_thing), "{275C23E2-3747-11D0-9FEA-00AA003F8646}");
  EXPECT_EQ(text_of(GUID{2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}), "{00000002-0000-0000-0000-000000000000}");
  EXPECT_EQ(text_of(IUnknown::iid), "{00000000-0000-0000-C000-000000000046}");
  EXPECT_EQ(StringFromCLSID(clsid_thing, nullptr), E_POINTER);
}

}  // namespace
