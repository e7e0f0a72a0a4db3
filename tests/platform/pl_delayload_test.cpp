/*
 * Checks how a delay-loaded function proxy binds: the first query finds the library in a
 * process-wide module table or loads it from the system folder, then looks the function up by name
 * and remembers the outcome. The fixture swaps in a loader that counts its calls, so the tests
 * prove what was cached by what was not asked again. The table outlives each test, so a library
 * name reused in another test would already have its entry and upset the counts. The last test
 * runs without the fixture, on the platform's own loader.
 */
#include "platform/delayload/pl_delayload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_sysinfo.h"
#include "platform/kernel/pl_kernel.h"
#include "tests/support/report_recorder.h"

namespace {

// --- a counting stand-in for the platform's module loader -----------------------------------
// Libraries "stub-*.dll" load (each gets a handle of its own); anything
// else fails. Each loaded library exports "Twice" and "Negate".
int twice(int x) { return 2 * x; }
int negate(int x) { return -x; }

struct fake_platform {
  // Atomic because the racing test reaches the loader from several threads at once.
  std::atomic<int> folder_calls{0}, load_calls{0}, proc_calls{0};
  std::atomic<bool> folder_fails{false};
  std::vector<std::u16string> loaded_paths;  // under the binding lock
  char handles[16] = {};
};
fake_platform fake;

// Copies the terminating null too, 13 units in all, so the caller gets a complete string. Any
// other folder number fails just as folder_fails does.
BOOL fake_folder(HWND, LPWSTR path, int csidl, BOOL) {
  ++fake.folder_calls;
  if (fake.folder_fails || csidl != 0x25) return FALSE;
  std::memcpy(path, u"/fake/system", sizeof(u"/fake/system"));
  return TRUE;
}
// The call and its path are recorded before any check, so a refused load counts as well; the
// missing-library test relies on that. Loading succeeds only with the altered search path flag and
// a path inside the fake system folder.
HMODULE fake_load(LPCWSTR path, HANDLE, DWORD flags) {
  ++fake.load_calls;
  fake.loaded_paths.push_back(path);
  if (flags != LOAD_WITH_ALTERED_SEARCH_PATH) return nullptr;
  const std::u16string p(path);
  if (p.rfind(u"/fake/system/stub-", 0) != 0) return nullptr;
  // The path's length picks the slot: "/fake/system/stub-one.dll" has 25 units, so it gets the
  // address of handles[9]. Paths of equal length share an address, and the handle is never read
  // through, only compared.
  return reinterpret_cast<HMODULE>(&fake.handles[p.size() % 16]);
}
FARPROC fake_proc(HMODULE, const char* name) {
  ++fake.proc_calls;
  if (std::strcmp(name, "Twice") == 0) return reinterpret_cast<FARPROC>(&twice);
  if (std::strcmp(name, "Negate") == 0) return reinterpret_cast<FARPROC>(&negate);
  return nullptr;
}
const mswin::detail::module_loader fake_loader = {&fake_folder, &fake_load, &fake_proc};

// Puts the stand-in in place for one test and zeroes its counters. Library
// names are unique per test: the module table lives for the whole process.
struct with_fake_loader : ::testing::Test {
  const mswin::detail::module_loader* previous;
  void SetUp() override {
    previous = mswin::detail::set_module_loader(&fake_loader);
    fake.folder_calls = fake.load_calls = fake.proc_calls = 0;
    fake.folder_fails = false;
    fake.loaded_paths.clear();
  }
  // Puts back the loader that SetUp replaced, so tests outside this fixture do not reach the fake.
  void TearDown() override { mswin::detail::set_module_loader(previous); }
};

using int_fn = int (*)(int);

// The result tells whether the table has an entry for the name; the handle tells whether the load
// worked. An entry with a null handle is a remembered failure.
bool has_entry(const char16_t* name, HINSTANCE__*& handle) { return mswin::loaded_modules().find(name, handle); }

TEST_F(with_fake_loader, BindsOnceAndCallsThrough) {
  mswin::func_proxy<int_fn> p(u"stub-one.dll", "Twice");
  // Constructing a proxy binds nothing; the first is_available does.
  EXPECT_FALSE(p.tried);
  EXPECT_TRUE(p.is_available());
  EXPECT_TRUE(p.tried);
  EXPECT_TRUE(p.is_available());
  const int_fn f = p.get();
  EXPECT_EQ(f, p.get());
  EXPECT_EQ(f(21), 42);
  EXPECT_NE(p.module, nullptr);
  // Two availability queries and two calls of get cost one load and one lookup between them.
  EXPECT_EQ(fake.load_calls, 1);
  EXPECT_EQ(fake.proc_calls, 1);
  // The library is taken from the system folder, by its own name.
  ASSERT_EQ(fake.loaded_paths.size(), 1u);
  EXPECT_EQ(fake.loaded_paths[0], u"/fake/system/stub-one.dll");
}

TEST_F(with_fake_loader, TwoFunctionsOfOneLibraryLoadItOnce) {
  mswin::func_proxy<int_fn> a(u"stub-two.dll", "Twice");
  mswin::func_proxy<int_fn> b(u"stub-two.dll", "Negate");
  ASSERT_TRUE(a.is_available());
  ASSERT_TRUE(b.is_available());
  EXPECT_EQ(b.get()(5), -5);
  EXPECT_EQ(a.module, b.module);
  EXPECT_EQ(fake.load_calls, 1);
  // The folder is asked for only on the way to a load, so the second proxy, served from the table,
  // does not ask again. The function lookup remains per proxy, hence two below.
  EXPECT_EQ(fake.folder_calls, 1);
  EXPECT_EQ(fake.proc_calls, 2);
}

TEST_F(with_fake_loader, AMissingFunctionIsAskedForOnce) {
  mswin::func_proxy<int_fn> p(u"stub-three.dll", "NotThere");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(p.is_available());
  // The failed lookup is remembered in the proxy, so the four later queries ask nothing.
  EXPECT_EQ(fake.proc_calls, 1);
  EXPECT_EQ(p.module, nullptr);  // forgotten, though the library stays loaded
  HINSTANCE__* h = nullptr;
  ASSERT_TRUE(has_entry(u"stub-three.dll", h));
  EXPECT_NE(h, nullptr);
  // Another function of the same library is not affected.
  mswin::func_proxy<int_fn> q(u"stub-three.dll", "Twice");
  EXPECT_TRUE(q.is_available());
  EXPECT_EQ(fake.load_calls, 1);
}

TEST_F(with_fake_loader, AMissingLibraryIsTriedOnceForAllItsProxies) {
  mswin::func_proxy<int_fn> a(u"absent.dll", "Twice");
  mswin::func_proxy<int_fn> b(u"absent.dll", "Negate");
  EXPECT_FALSE(a.is_available());
  EXPECT_FALSE(b.is_available());
  {
    mswin::func_proxy<int_fn> later(u"absent.dll", "Twice");
    EXPECT_FALSE(later.is_available());
  }
  // Three proxies, one of them made after the failure, share a single load attempt, because the
  // failed load is an entry in the table too.
  EXPECT_EQ(fake.load_calls, 1);
  EXPECT_EQ(fake.proc_calls, 0);
  // Starts as a non-null value, so the null seen below must have been written by find.
  HINSTANCE__* h = reinterpret_cast<HINSTANCE__*>(&fake);
  ASSERT_TRUE(has_entry(u"absent.dll", h));
  EXPECT_EQ(h, nullptr);  // the failure is what the table keeps
}

TEST_F(with_fake_loader, WithoutTheSystemFolderNothingIsRecorded) {
  fake.folder_fails = true;
  mswin::func_proxy<int_fn> a(u"stub-four.dll", "Twice");
  EXPECT_FALSE(a.is_available());
  EXPECT_FALSE(a.is_available());  // unavailable for good: tried is set
  EXPECT_EQ(fake.folder_calls, 1);
  EXPECT_EQ(fake.load_calls, 0);
  HINSTANCE__* h = nullptr;
  // Unlike a failed load, a failed folder query leaves no entry, which is what lets the next proxy
  // succeed.
  EXPECT_FALSE(has_entry(u"stub-four.dll", h));
  // A later proxy of the same library tries again.
  fake.folder_fails = false;
  mswin::func_proxy<int_fn> b(u"stub-four.dll", "Twice");
  EXPECT_TRUE(b.is_available());
  EXPECT_EQ(fake.load_calls, 1);
}

TEST_F(with_fake_loader, LibraryNamesAreKeptAsSpelled) {
  mswin::func_proxy<int_fn> a(u"stub-Case.dll", "Twice");
  mswin::func_proxy<int_fn> b(u"stub-case.dll", "Twice");
  EXPECT_TRUE(a.is_available());
  EXPECT_TRUE(b.is_available());
  // The table compares names by case, so two spellings are two entries and two loads.
  EXPECT_EQ(fake.load_calls, 2);
  HINSTANCE__* h = nullptr;
  EXPECT_TRUE(has_entry(u"stub-Case.dll", h));
  EXPECT_TRUE(has_entry(u"stub-case.dll", h));
}

// Calling get without a successful bind yields null and one report naming "pfunc", so callers have
// to ask is_available first.
TEST_F(with_fake_loader, GetOfAnUnavailableFunctionReports) {
  mswin::func_proxy<int_fn> p(u"absent-too.dll", "Twice");
  dravin_test::report_recorder rec;
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_TRUE(rec.only("pfunc"));
  EXPECT_EQ(rec.reports()[0].file, "platform/delayload/pl_delayload");
}

TEST_F(with_fake_loader, DestroyingAProxyLeavesTheLibraryLoaded) {
  {
    mswin::func_proxy<int_fn> p(u"stub-five.dll", "Twice");
    ASSERT_TRUE(p.is_available());
    // Clearing drops the function and the module from the proxy but leaves tried set; the table's
    // entry is not touched.
    p.clear(true);
    EXPECT_EQ(p.pfunc, nullptr);
    EXPECT_EQ(p.module, nullptr);
    EXPECT_TRUE(p.tried);
  }
  HINSTANCE__* h = nullptr;
  ASSERT_TRUE(has_entry(u"stub-five.dll", h));
  EXPECT_NE(h, nullptr);
  mswin::func_proxy<int_fn> again(u"stub-five.dll", "Negate");
  EXPECT_TRUE(again.is_available());
  // The new proxy takes the library from the table, so the count stays at the first proxy's load.
  EXPECT_EQ(fake.load_calls, 1);
}

TEST_F(with_fake_loader, RacingFirstUsesBindOnce) {
  mswin::func_proxy<int_fn> p(u"stub-six.dll", "Twice");
  std::atomic<int> ready{0};
  std::atomic<int> bound{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      ++ready;
      // Spins until all eight threads have started, so that their first queries fall as close
      // together as possible.
      while (ready < 8) {
      }
      // Counts a thread only if it got a working function: twice(1) is 2. A thread that saw tried
      // set before the function was stored would be missing from the eight.
      if (p.is_available() && p.get()(1) == 2) ++bound;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bound, 8);
  EXPECT_EQ(fake.load_calls, 1);
  EXPECT_EQ(fake.proc_calls, 1);
}

// --- through the platform layer ------------------------------------------------------------
TEST(DelayLoadPlatform, TheLayersFunctionsBindAndOthersAreMissing) {
  // The utility library's own proxies.
  ASSERT_TRUE(mswin::dl::GetComputerNameExW.is_available());
  WCHAR buffer[256];
  // Goes in as the buffer's capacity and comes back as the length of the name.
  DWORD size = 255;
  EXPECT_TRUE(mswin::dl::GetComputerNameExW.get()(ComputerNameDnsHostname, buffer, &size));
  EXPECT_GT(size, 0u);
  EXPECT_TRUE(mswin::dl::SHGetKnownFolderPath.is_available());
  // Functions this platform does not have in libraries it has, and one of
  // a library it does not have.
  mswin::func_proxy<int (*)(int)> pointer(u"user32.dll", "EnableMouseInPointer");
  EXPECT_FALSE(pointer.is_available());
  mswin::func_proxy<int (*)()> missing(u"kernel32.dll", "NoSuchFunction");
  EXPECT_FALSE(missing.is_available());
  mswin::func_proxy<int (*)()> absent(u"xpsprint.dll", "StartXpsPrintJob");
  EXPECT_FALSE(absent.is_available());
  HINSTANCE__* h = nullptr;
  ASSERT_TRUE(mswin::loaded_modules().find(u"kernel32.dll", h));
  EXPECT_NE(h, nullptr);
  ASSERT_TRUE(mswin::loaded_modules().find(u"user32.dll", h));
  EXPECT_NE(h, nullptr);
  // The handle still holds user32's value here, so null afterwards shows that the failed load has
  // an entry of its own.
  ASSERT_TRUE(mswin::loaded_modules().find(u"xpsprint.dll", h));
  EXPECT_EQ(h, nullptr);
}

}  // namespace
