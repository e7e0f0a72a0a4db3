/*
 * Checks the platform layer's Win32-style kernel calls, taking the expected answers from the host
 * where it can supply them (/proc/self/exe, uname, the password database, the working directory)
 * and from literals where the layer's answer is fixed. Module tests load a handle by full path and
 * pass it on to the export and file-name lookups. Version tests build a condition mask field by
 * field and hand it over with a filled structure. The calls that fill a buffer disagree on whether
 * a returned length counts the terminator, so the tests pin that down call by call. There is no
 * shared fixture; a test loads the handles it needs itself.
 */
#include "platform/kernel/pl_kernel.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/base/pl_text.h"
#include "platform/nls/nls.h"
#include "platform/shell/pl_shell.h"

namespace {

std::u16string u16(const std::string& s) { return platform::to_utf16(s); }

std::u16string system_path(const char16_t* name) { return std::u16string(platform::system_folder) + u"/" + name; }

TEST(PlatformModules, BuiltInModulesLoadOnlyFromTheSystemFolder) {
  // The flag plays no part in the result: the differently cased load below passes 0 and must still
  // give this same handle.
  const HMODULE k = LoadLibraryExW(system_path(u"kernel32.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(k, nullptr);
  // File names compare without regard to letter case, as the loader of the
  // original platform does; the module is the same one.
  EXPECT_EQ(LoadLibraryExW(system_path(u"KERNEL32.DLL").c_str(), nullptr, 0), k);
  EXPECT_NE(LoadLibraryExW(system_path(u"shell32.dll").c_str(), nullptr, 0), nullptr);
  // Not in the system folder, not a built-in module, or no folder at all.
  EXPECT_EQ(LoadLibraryExW(u"/tmp/kernel32.dll", nullptr, 0), nullptr);
  EXPECT_EQ(LoadLibraryExW(u"kernel32.dll", nullptr, 0), nullptr);
  // The right folder is not enough, the name must be a known module too. The next case shows that
  // the whole file name has to match, not just its beginning.
  EXPECT_EQ(LoadLibraryExW(system_path(u"xpsprint.dll").c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(LoadLibraryExW(system_path(u"kernel32.dll.so").c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(LoadLibraryExW(nullptr, nullptr, 0), nullptr);
}

TEST(PlatformModules, ExportsAreTheLayersOwnFunctions) {
  const HMODULE k = LoadLibraryExW(system_path(u"kernel32.dll").c_str(), nullptr, 0);
  const HMODULE s = LoadLibraryExW(system_path(u"shell32.dll").c_str(), nullptr, 0);
  // Comparing addresses proves that the lookup hands out the layer's function itself, not a
  // wrapper around it.
  EXPECT_EQ(GetProcAddress(k, "GetComputerNameExW"), reinterpret_cast<FARPROC>(&GetComputerNameExW));
  EXPECT_EQ(GetProcAddress(k, "LocaleNameToLCID"), reinterpret_cast<FARPROC>(&LocaleNameToLCID));
  EXPECT_EQ(GetProcAddress(s, "SHGetKnownFolderPath"), reinterpret_cast<FARPROC>(&SHGetKnownFolderPath));
  // Everything else answers missing: other names, other modules' names,
  // exact case only, and handles that are no module.
  EXPECT_EQ(GetProcAddress(k, "SHGetKnownFolderPath"), nullptr);
  EXPECT_EQ(GetProcAddress(k, "getcomputernameexw"), nullptr);
  EXPECT_EQ(GetProcAddress(k, "EnableMouseInPointer"), nullptr);
  EXPECT_EQ(GetProcAddress(k, nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "GetComputerNameExW"), nullptr);
  // A local's address serves as a non-null handle that LoadLibraryExW never returned, so the
  // lookup has to recognise its own handles rather than just test for null.
  int not_a_module = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&not_a_module), "GetComputerNameExW"), nullptr);
}

TEST(PlatformModules, ModuleFileNames) {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(n, 0);
  // readlink writes no terminator, so the string must be built from the returned byte count.
  const std::u16string expected = u16(std::string(exe, size_t(n)));

  WCHAR buffer[MAX_PATH];
  // Success answers the length without the terminator. The test binary's own path must therefore
  // be shorter than MAX_PATH, or this check fails.
  ASSERT_EQ(GetModuleFileNameW(nullptr, buffer, MAX_PATH), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);

  const HMODULE k = LoadLibraryExW(system_path(u"kernel32.dll").c_str(), nullptr, 0);
  // "/usr/lib" is 8 characters, the slash 1 and "kernel32.dll" 12, so 21 in all.
  ASSERT_EQ(GetModuleFileNameW(k, buffer, MAX_PATH), 8 + 1 + 12u);
  EXPECT_EQ(std::u16string(buffer), u"/usr/lib/kernel32.dll");

  // Too small: cut to size - 1, terminated, and the size comes back.
  WCHAR small[5];
  // "/usr" and its terminator fill the 5 elements. A name that fits answers less than the size, so
  // getting the size itself back is how a caller notices the cut.
  EXPECT_EQ(GetModuleFileNameW(k, small, 5), 5u);
  EXPECT_EQ(std::u16string(small), u"/usr");
  EXPECT_EQ(GetModuleFileNameW(k, small, 0), 0u);
  int not_a_module = 0;
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&not_a_module), buffer, MAX_PATH), 0u);
}

// --- names ---------------------------------------------------------------------------
struct host_parts {
  // The domain stays empty when uname gives none; the tests then expect an empty domain and a full
  // name without a dot.
  std::string host, domain;
};
// Splits the node name at its first dot: "box.example.org" gives host "box" and domain
// "example.org". Without a dot the whole name is the host, and the domain comes from the kernel's
// domainname field, where Linux puts "(none)" if it is unset.
host_parts uname_parts() {
  struct utsname u;
  uname(&u);
  std::string node(u.nodename);
  host_parts r;
  const size_t dot = node.find('.');
  r.host = node.substr(0, dot);
  if (dot != std::string::npos)
    r.domain = node.substr(dot + 1);
  else if (std::string(u.domainname) != "(none)")
    r.domain = u.domainname;
  return r;
}

TEST(PlatformNames, ComputerNamesFollowUname) {
  const host_parts expected = uname_parts();
  WCHAR buffer[1025];
  DWORD size = 1024;
  ASSERT_TRUE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(size, expected.host.size());
  EXPECT_EQ(std::u16string(buffer), u16(expected.host));

  const std::string fqdn = expected.domain.empty() ? expected.host : expected.host + "." + expected.domain;
  struct {
    COMPUTER_NAME_FORMAT format;
    std::string text;
  } cases[] = {{ComputerNameDnsHostname, expected.host},
               {ComputerNameNetBIOS, expected.host},
               {ComputerNameDnsDomain, expected.domain},
               {ComputerNameDnsFullyQualified, fqdn}};
  for (const auto& c : cases) {
    // The size is read as room and overwritten with the length, so it must be reset for each case;
    // otherwise a short name would leave too little room for the next one.
    size = 1024;
    ASSERT_TRUE(GetComputerNameExW(c.format, buffer, &size)) << c.format;
    // Building the text from the returned size also proves that the size leaves out the
    // terminator. An empty domain must succeed with size 0.
    EXPECT_EQ(std::u16string(buffer, size), u16(c.text)) << c.format;
  }
  size = 1024;
  EXPECT_FALSE(GetComputerNameExW(COMPUTER_NAME_FORMAT(99), buffer, &size));
}

TEST(PlatformNames, TooSmallABufferAsksForTheSizeWithTheTerminator) {
  const host_parts expected = uname_parts();
  WCHAR buffer[1025];
  DWORD size = DWORD(expected.host.size());  // no room for the terminator
  EXPECT_FALSE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(size, expected.host.size() + 1);
  EXPECT_FALSE(GetComputerNameW(buffer, nullptr));
}

TEST(PlatformNames, UserNameFromThePasswordDatabase) {
  const struct passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  // Copied at once, because getpwuid returns a static record that a later password lookup may
  // overwrite.
  const std::u16string expected = u16(pw->pw_name);
  WCHAR buffer[1024];
  DWORD size = 1023;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_EQ(size, expected.size() + 1);  // this one counts the terminator
  size = DWORD(expected.size());
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(size, expected.size() + 1);
}

// --- paths ---------------------------------------------------------------------------
TEST(PlatformPaths, FullPathsAreMadeLexically) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The relative cases are resolved against this directory, so it must not change before the loop
  // ends.
  const std::u16string here = u16(cwd);
  struct {
    const char16_t* in;
    std::u16string out;
  } cases[] = {
      {u"/a/b/../c", u"/a/c"},
      {u"/a/./b//c/", u"/a/b/c/"},
      {u"/..", u"/"},
      {u"/../../x", u"/x"},
      {u"/", u"/"},
      {u"/a\\b", u"/a\\b"},  // a backslash is a file-name character
      {u"x/y", here + u"/x/y"},
      {u".", here},
      {u"./", here + u"/"},
  };
  for (const auto& c : cases) {
    WCHAR buffer[MAX_PATH];
    const DWORD n = GetFullPathNameW(c.in, MAX_PATH, buffer, nullptr);
    EXPECT_EQ(n, c.out.size()) << platform::to_utf8(c.in);
    EXPECT_EQ(std::u16string(buffer), c.out) << platform::to_utf8(c.in);
  }
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(GetFullPathNameW(u"", MAX_PATH, buffer, nullptr), 0u);
  EXPECT_EQ(GetFullPathNameW(nullptr, MAX_PATH, buffer, nullptr), 0u);
}

TEST(PlatformPaths, FullPathSizeQueryAndFilePart) {
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  // The 8 characters need 9 elements. Success answers 8 and failure 9, so a caller compares the
  // answer with its buffer size to tell them apart.
  EXPECT_EQ(GetFullPathNameW(u"/abc/def", 4, small, nullptr), 9u);  // the size needed, terminator included
  EXPECT_EQ(small[0], u'x');                                        // nothing written
  EXPECT_EQ(GetFullPathNameW(u"/abc/def", 0, nullptr, nullptr), 9u);
  WCHAR buffer[16];
  LPWSTR part = nullptr;
  EXPECT_EQ(GetFullPathNameW(u"/abc/def", 16, buffer, &part), 8u);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::u16string(part), u"def");
  // The part pointer still holds the address from the previous call, so the null check below
  // proves that a path ending in a slash clears it.
  EXPECT_EQ(GetFullPathNameW(u"/abc/", 16, buffer, &part), 5u);
  EXPECT_EQ(part, nullptr);
}

// --- counters ------------------------------------------------------------------------
TEST(PlatformCounters, MonotonicNanoseconds) {
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 1000000000);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  usleep(2000);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  // At 10^9 ticks a second a tick is one nanosecond, and 2000 microseconds make 2,000,000 ticks.
  // Only the lower bound is checked, since a sleep may run longer than asked.
  EXPECT_GE(b.QuadPart - a.QuadPart, 2000000);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

// --- version test --------------------------------------------------------------------
// The layer reports version 10.0, build 22621, service pack 0.
BOOL at_least(DWORD major, DWORD minor, WORD sp, BYTE condition = VER_GREATER_EQUAL) {
  // One condition is applied to all three fields, which are compared as a tuple. For 6.3 sp 9 the
  // reported 10 beats 6, so the smaller minor number and service pack no longer matter.
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  info.wServicePackMajor = sp;
  ULONGLONG mask = 0;
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, condition);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, condition);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, condition);
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
}
// Asks about the build number alone; the fields left at zero are not named in the type mask and
// take no part.
BOOL build_at(DWORD build, BYTE condition) {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwBuildNumber = build;
  return VerifyVersionInfoW(&info, VER_BUILDNUMBER, VerSetConditionMask(0, VER_BUILDNUMBER, condition));
}

TEST(PlatformVersion, ReportsTheNewestVersionTheEngineKnows) {
  struct {
    DWORD major, minor;
    WORD sp;
    BOOL expected;
  } tuple_cases[] = {
      {10, 0, 0, TRUE},  {10, 0, 1, FALSE}, {11, 0, 0, FALSE},
      {10, 1, 0, FALSE}, {6, 3, 9, TRUE},  // the major number decides before the service pack
      {5, 1, 0, TRUE},   {0, 0, 0, TRUE},
  };
  for (const auto& c : tuple_cases)
    EXPECT_EQ(at_least(c.major, c.minor, c.sp), c.expected) << c.major << "." << c.minor << " sp" << c.sp;
  EXPECT_TRUE(build_at(22621, VER_GREATER_EQUAL));
  EXPECT_FALSE(build_at(22622, VER_GREATER_EQUAL));
  EXPECT_TRUE(build_at(22621, VER_EQUAL));
  // The reported version is the left side of the comparison: 22621 < 22622 holds.
  EXPECT_TRUE(build_at(22622, VER_LESS));
  EXPECT_FALSE(build_at(22621, VER_GREATER));
  EXPECT_TRUE(at_least(11, 0, 0, VER_LESS));
  EXPECT_TRUE(at_least(10, 0, 0, VER_LESS_EQUAL));
}

TEST(PlatformVersion, MalformedRequestsFail) {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  const ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  // The well-formed request passes first, so each failure below comes from the one thing changed
  // in it.
  EXPECT_TRUE(VerifyVersionInfoW(&info, VER_MAJORVERSION, mask));
  EXPECT_FALSE(VerifyVersionInfoW(&info, 0, mask));                                    // nothing asked
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask));  // no condition for minor
  EXPECT_FALSE(VerifyVersionInfoW(&info, 0x80, mask));                                 // a field not known here
  info.dwOSVersionInfoSize = 284 - 1;
  EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION, mask));
  EXPECT_FALSE(VerifyVersionInfoW(nullptr, VER_MAJORVERSION, mask));
  // Five 4-byte fields, 128 two-byte characters, three 2-byte and two 1-byte fields make 20 + 256
  // + 6 + 2 = 284. A wider WCHAR would break this layout and the size check above.
  EXPECT_EQ(sizeof(OSVERSIONINFOEXW), 284u);
}

TEST(PlatformVersion, ConditionMaskHoldsThreeBitsPerField) {
  ULONGLONG m = VerSetConditionMask(0, VER_MINORVERSION, VER_GREATER_EQUAL);
  EXPECT_EQ(m, 3u);
  m = VerSetConditionMask(m, VER_MAJORVERSION, VER_LESS);
  EXPECT_EQ(m, 3u | (4u << 3));
  m = VerSetConditionMask(m, VER_MINORVERSION, VER_EQUAL);  // replaces the field's condition
  // The old condition must be cleared before the new one goes in: merely or-ing 1 into 3 would
  // leave 3. The major field's bits stay as they were.
  EXPECT_EQ(m, 1u | (4u << 3));
  EXPECT_EQ(VerSetConditionMask(0, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL), ULONGLONG(3) << 15);
}

TEST(PlatformArithmetic, MulDivRoundsHalvesAwayFromZero) {
  struct {
    int n, num, den, result;
    const char* why;
  } cases[] = {
      {10, 144, 96, 15, "exact"},
      {1, 144, 96, 2, "1.5 up"},
      {-1, 144, 96, -2, "-1.5 away from zero"},
      {1, -144, 96, -2, "a negative factor"},
      {5, 1, -2, -3, "a negative divisor: -2.5"},
      {7, 1, 3, 2, "2.33 down"},
      {0x40000000, 4, 2, -1, "2^31 does not fit"},
      {-0x40000000, 4, 2, int(0x80000000u), "-2^31 fits"},
      {1000000, 1000000, 1000000, 1000000, "the product needs 64 bits"},
      {3, 4, 0, -1, "no divisor"},
  };
  // The halves show the rounding: 5 * 1 / -2 is -2.5 and gives -3. The failure value -1 is also a
  // possible true quotient, so the result alone cannot tell an overflow or zero divisor from a
  // real -1.
  for (auto& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.result) << c.why;
}

}  // namespace
