// Objects by class id: the class table with its contexts, the answers for
// an unknown class, an outer object and a missing out-pointer, and the
// text form of class ids.
#include "platform/com/pl_com.h"
#include "platform/com/pl_stream.h"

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

// A memory stream: writes grow it at the position, a seek past the end
// leaves a gap that reads as zeros, reading stops at the end, and a seek
// before the start or from an unknown origin is refused where it stands.
TEST(Com, MemoryStreams) {
  IStream* s = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<HANDLE>(1), TRUE, &s), E_INVALIDARG) << "only its own memory";
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_POINTER);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ULONG done = 0;
  ASSERT_EQ(s->Write("abcdef", 6, &done), S_OK);
  EXPECT_EQ(done, 6u);
  struct row {
    const char* why;
    LONGLONG move;
    DWORD origin;
    HRESULT hr;
    ULONGLONG position;  // after the seek (unchanged when refused)
    const char* read;    // 4 bytes asked, what comes
  } rows[] = {
      {"from the start", 1, STREAM_SEEK_SET, S_OK, 1, "bcde"},
      {"back from the position", -2, STREAM_SEEK_CUR, S_OK, 3, "def"},
      {"from the end", -1, STREAM_SEEK_END, S_OK, 5, "f"},
      {"at the end", 0, STREAM_SEEK_END, S_OK, 6, ""},
      {"before the start", -7, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 6, ""},
      {"an unknown origin", 0, 3, STG_E_INVALIDFUNCTION, 6, ""},
  };
  for (const row& r : rows) {
    ULARGE_INTEGER at{99};
    EXPECT_EQ(s->Seek(LARGE_INTEGER{r.move}, r.origin, &at), r.hr) << r.why;
    ULARGE_INTEGER now{0};
    s->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &now);
    EXPECT_EQ(now.QuadPart, r.position) << r.why;
    char buffer[4] = {};
    EXPECT_EQ(s->Read(buffer, 4, &done), S_OK) << r.why;
    EXPECT_EQ(std::string(buffer, done), r.read) << r.why;
  }
  // A gap past the end reads as zeros.
  s->Seek(LARGE_INTEGER{8}, STREAM_SEEK_SET, nullptr);
  s->Write("z", 1, nullptr);
  std::string all;
  ASSERT_TRUE(platform::read_stream(s, all, 100));
  EXPECT_EQ(all, std::string("abcdef\0\0z", 9));
  EXPECT_FALSE(platform::read_stream(s, all, 8)) << "more than the limit";
  EXPECT_EQ(s->Read(nullptr, 1, &done), E_POINTER);
  IUnknown* u = nullptr;
  EXPECT_EQ(s->QueryInterface(ISequentialStream::iid, reinterpret_cast<void**>(&u)), S_OK);
  EXPECT_EQ(u->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
