// Engine objects that serve interfaces: QueryInterface over the list (and
// IUnknown), the resource's count as the reference count with the last
// Release freeing, the holder's reference rules, and failed results raised.
#include "engine/tool/tl_com.h"

#include <gtest/gtest.h>

#include "tests/support/report_recorder.h"

namespace {

// Each interface carries its own iid, distinct from the other's, so a query can tell the two faces
// of one object apart.
struct IFirst : IUnknown {
  static constexpr GUID iid = {0x11111111, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
  virtual int first() = 0;
};
struct ISecond : IUnknown {
  static constexpr GUID iid = {0x22222222, 2, 2, {2, 2, 2, 2, 2, 2, 2, 2}};
  virtual int second() = 0;
};

// Shared by the tests, so a test that reads it sets it to 0 first.
int freed = 0;

class served : public tool::resource, public com::base<served, com::list<IFirst, com::list<ISecond>>> {
 public:
  ~served() override { ++freed; }
  int first() override { return 1; }
  int second() override { return 2; }
};

TEST(ComBase, QueryInterfaceAndCounts) {
  freed = 0;
  served* s = new served;
  IFirst* f = s;
  // A new object starts with a count of 0, so this first AddRef gives 1.
  EXPECT_EQ(f->AddRef(), 1u);
  const struct row {
    const char* what;
    GUID iid;
    HRESULT hr;
  } rows[] = {
      {"IUnknown", IUnknown::iid, S_OK},
      {"the first", IFirst::iid, S_OK},
      {"the second", ISecond::iid, S_OK},
      {"another", GUID{3, 3, 3, {3, 3, 3, 3, 3, 3, 3, 3}}, E_NOINTERFACE},
  };
  for (const row& r : rows) {
    // Starts as a non-null value, so a refused query must store null itself to pass.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(f->QueryInterface(r.iid, &out), r.hr) << r.what;
    if (r.hr != S_OK) {
      EXPECT_EQ(out, nullptr) << r.what;
      continue;
    }
    ASSERT_NE(out, nullptr) << r.what;
    // Three is f's reference, the answer's and this probe's own, which the next line gives back.
    EXPECT_EQ(s->add_ref(), 3) << r.what << ": one reference added by the answer";
    s->release();
    static_cast<IUnknown*>(out)->Release();
  }
  void* second = nullptr;
  ASSERT_EQ(f->QueryInterface(ISecond::iid, &second), S_OK);
  EXPECT_EQ(static_cast<ISecond*>(second)->second(), 2) << "the second face calls the object";
  EXPECT_EQ(f->QueryInterface(IFirst::iid, nullptr), E_POINTER);
  // The count is back to 1, so the query with a null pointer added no reference.
  EXPECT_EQ(static_cast<ISecond*>(second)->Release(), 1u);
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(f->Release(), 0u);
  EXPECT_EQ(freed, 1) << "the last Release frees";
}

TEST(ComBase, AssetHoldsOneReference) {
  freed = 0;
  served* s = new served;
  // The test's own reference keeps the object alive after the holders below are gone.
  s->add_ref();
  {
    com::asset<IFirst> a(s);
    EXPECT_EQ(s->add_ref(), 3);
    s->release();
    com::asset<IFirst> b = a;
    // Drops the copy's reference alone; a must still reach the object.
    b = nullptr;
    EXPECT_EQ(a->first(), 1);
    // an out parameter: what was held goes first
    EXPECT_EQ(s->QueryInterface(IFirst::iid, a.out()), S_OK);
    EXPECT_EQ(s->add_ref(), 3) << "the caller's, the asset's new one";
    s->release();
  }
  EXPECT_EQ(s->release(), 0);
  EXPECT_EQ(freed, 1);
  dravin_test::report_recorder reports;
  com::asset<IFirst> empty;
  // Called by name, so the null result is compared and not dereferenced.
  EXPECT_EQ(empty.operator->(), nullptr);
  EXPECT_TRUE(reports.only("p != 0")) << "an empty holder is reported";
}

TEST(ComBase, FailedResultsRaise) {
  EXPECT_EQ(com::check(S_OK), S_OK);
  try {
    com::check(E_NOINTERFACE);
    FAIL() << "no exception";
  } catch (const com::exception& e) {
    EXPECT_EQ(e.hr, E_NOINTERFACE);
  }
}

}  // namespace
