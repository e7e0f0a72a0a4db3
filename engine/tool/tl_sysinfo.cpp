/*
 * Answers questions about the host through Windows-style platform calls and turns their buffers
 * and status values into the library's strings, numbers and flags. A folder lookup takes two
 * steps, from name to index and from index to path, and a program-relative path is built by
 * finding the module's file, splitting off its folder and joining the rest. Besides the function
 * proxies, the state that outlives a call is the cached version code, the clock origin set by the
 * first uptime query, and the feature mask. Failures come back as empty strings, zero, false or
 * the unchanged input, so callers have to test for those values.
 */
#include "engine/tool/tl_sysinfo.h"

#include <fcntl.h>

#include <atomic>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_printf.h"
#include "platform/base/pl_memory.h"
#include "platform/shell/pl_shell.h"

namespace mswin::dl {
// These proxies are constant-initialised, so other start-up initialisers can already use them.
// Test is_available() before calling through get().
constinit func_proxy<BOOL (*)(COMPUTER_NAME_FORMAT, LPWSTR, DWORD*)> GetComputerNameExW(u"kernel32.dll",
                                                                                        "GetComputerNameExW");
constinit func_proxy<HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*)> SHGetKnownFolderPath(u"shell32.dll",
                                                                                                "SHGetKnownFolderPath");
constinit func_proxy<DWORD (*)(HANDLE, LPWSTR, DWORD, DWORD)> GetFinalPathNameByHandleW(u"kernel32.dll",
                                                                                        "GetFinalPathNameByHandleW");
}  // namespace mswin::dl

namespace tool {

// --- version -------------------------------------------------------------------------
namespace detail {

// Asks "at least" questions from the newest release down and takes the first yes. Version 6.1 with
// service pack 1 fails 6.3 and 6.2, then matches {6, 1, 1} and gives WIN_7_1; were {6, 1, 0}
// listed first, it would win and WIN_7_1 could never be returned.
int detect_os_version(const os_version_test& test) {
  if (!test.at_least(10, 0, 0)) {
    struct step {
      DWORD major, minor;
      WORD sp;
      int code;
    };
    static const step steps[] = {
        {6, 3, 0, WIN_8_1}, {6, 2, 0, WIN_8},     {6, 1, 1, WIN_7_1},
        {6, 1, 0, WIN_7},   {6, 0, 0, WIN_VISTA}, {5, 1, 0, WIN_XP},
    };
    for (const step& s : steps)
      if (test.at_least(s.major, s.minor, s.sp)) return s.code;
    return WIN_2000;
  }
  // From 10.0 on, only the build number tells releases apart. The thresholds must stay in
  // descending order: build 19045 fails 22621 and 22000, passes 18362 and gives WIN_10_2.
  if (test.build_at_least(22621)) return WIN_11_1;
  if (test.build_at_least(22000)) return WIN_11;
  if (test.build_at_least(18362)) return WIN_10_2;
  if (test.build_at_least(17134)) return WIN_10_1;
  return WIN_10;
}

}  // namespace detail

namespace {

// The platform's version test, with "greater or equal" conditions.
struct platform_version_test : detail::os_version_test {
  // The three fields count as one ordered version, not as three separate tests: 6.3 with service
  // pack 0 satisfies 6.1 with service pack 1, because the higher minor number settles it.
  bool at_least(DWORD major, DWORD minor, WORD service_pack) const override {
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.wServicePackMajor = service_pack;
    ULONGLONG mask = 0;
    // Each field named in the type mask of the call below needs its own condition here.
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
  }
  bool build_at_least(DWORD build) const override {
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwBuildNumber = build;
    const ULONGLONG mask = VerSetConditionMask(0, VER_BUILDNUMBER, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_BUILDNUMBER, mask) != FALSE;
  }
};

// Written without a lock: every thread computes the same value.
std::atomic<int> os_version{0};

}  // namespace

int detect_os_version() { return detail::detect_os_version(platform_version_test()); }

int get_os_version() {
  // Zero means "not detected yet", which is unambiguous because the version codes start at 274.
  // Relaxed order is enough, since the number stands alone and publishes no other data.
  int v = os_version.load(std::memory_order_relaxed);
  if (v == 0) {
    v = detect_os_version();
    os_version.store(v, std::memory_order_relaxed);
  }
  return v;
}

const char* os_version_name(int code) {
  switch (code) {
    case WIN_2000: return "Windows-2000";
    case WIN_XP: return "Windows-XP";
    case WIN_2003: return "Windows-2003";
    case WIN_VISTA: return "Windows-Vista";
    case WIN_7: return "Windows-7";
    case WIN_7_1: return "Windows-7.1";
    case WIN_8: return "Windows-8";
    case WIN_8_1: return "Windows-8.1";
    case WIN_10: return "Windows-10";
    case WIN_10_1: return "Windows-10.1";
    case WIN_10_2: return "Windows-10.2";
    case WIN_11: return "Windows-11";
    case WIN_11_1: return "Windows-11.1";
    default: return "Unknown";
  }
}

const char* get_os_name() { return "Linux"; }
const char* get_platform_name() { return "Linux"; }

// --- standard folders ----------------------------------------------------------------------
namespace {

struct folder_name {
  const char* name;
  // Position in folder_csidl, and the number that get_known_folder takes.
  int index;
};
// In the order the names are tried: home, appdata, desktop, applications,
// downloads, documents, music, videos, pictures, root.
const folder_name folder_names[] = {
    {"home", 3},           {"USER_HOME", 3},    {"appdata", 2},   {"appData", 2},   {"USER_APPDATA", 2},
    {"desktop", 4},        {"applications", 1}, {"downloads", 5}, {"DOWNLOADS", 5}, {"documents", 6},
    {"USER_DOCUMENTS", 6}, {"music", 7},        {"videos", 8},    {"pictures", 9},  {"root", 10},
};

// The folder code of each index (index 5 is reached through
// SHGetKnownFolderPath and has none).
const int folder_csidl[11] = {
    CSIDL_DESKTOP,  CSIDL_PROGRAM_FILES, CSIDL_APPDATA, CSIDL_PROFILE,    CSIDL_DESKTOPDIRECTORY, 0,
    CSIDL_PERSONAL, CSIDL_MYMUSIC,       CSIDL_MYVIDEO, CSIDL_MYPICTURES, CSIDL_DRIVES,
};

}  // namespace

int known_folder_id(slice<char> name) {
  for (const folder_name& f : folder_names)
    if (name == make_slice(f.name)) return f.index;
  // get_known_folder accepts 0 as well, so an unknown name passed straight on leads to the
  // CSIDL_DESKTOP entry.
  return 0;
}

ustring get_known_folder(int index) {
  if (index == 5) {
    ustring result;
    if (mswin::dl::SHGetKnownFolderPath.is_available()) {
      PWSTR path = nullptr;
      if (mswin::dl::SHGetKnownFolderPath.get()(FOLDERID_Downloads, 0, nullptr, &path) == S_OK && path)
        result = ustring(path);
      // The path string belongs to the caller once the call returns. Freeing it outside the test
      // also covers a failed call, as CoTaskMemFree accepts null.
      CoTaskMemFree(path);
    }
    return result;
  }
  // An index outside the table is treated as 0, which keeps the array access below in range.
  if (index < 0 || index > 10) index = 0;
  WCHAR buffer[MAX_PATH] = {};
  ustring result;
  if (SHGetSpecialFolderPathW(nullptr, buffer, folder_csidl[index], FALSE)) result = ustring(buffer);
  // An empty result also gets the slash, so a failed lookup yields "/" and not an empty string.
  if (!result.chars().ends_with(u'/')) result += u'/';
  return result;
}

// --- paths -------------------------------------------------------------------------------
namespace {

// The file name of a module, however long it is.
ustring module_file_name(HMODULE module) {
  array<WCHAR> buffer(static_cast<int>(MAX_PATH));
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buffer.head(), DWORD(buffer.size()));
    if (n == 0) return ustring();
    // The returned length leaves out the terminator, so a complete name is shorter than the
    // buffer. A length equal to the buffer size means the name was cut off, and the loop retries
    // with twice the room.
    if (n < DWORD(buffer.size())) return ustring(buffer.head(), n);
    buffer.size(buffer.size() * 2);
    if (buffer.size() == 0) return ustring();
  }
}

// Looks for the dot only behind the last slash, so a dot in a folder name is not taken for an
// extension. "/usr/lib/a.tar.gz" gives "/usr/lib/", "a.tar" and ".gz"; "/a.b/c" has no extension;
// ".profile" has an empty name and the extension ".profile". Since the slash stays with the folder
// and the dot with the extension, joining the parts restores the path.
template <class C, class S> void split_path_of(const C* path, S& drive, S& dir, S& name, S& ext) {
  const slice<C> p = make_slice(path);
  drive.clear();
  const int slash = p.last_index_of(C('/'));
  const slice<C> last = slash < 0 ? p : p(uint32_t(slash + 1));
  dir = slash < 0 ? S() : S(p.start, uint32_t(slash + 1));
  const int dot = last.last_index_of(C('.'));
  if (dot < 0) {
    name = S(last);
    ext.clear();
  } else {
    name = S(last.start, uint32_t(dot));
    ext = S(last(uint32_t(dot)));
  }
}

}  // namespace

ustring get_executable_path() { return module_file_name(nullptr); }

bool is_relative_path(const ustring& path) { return PathIsRelativeW(path.c_str()) != FALSE; }

ustring get_home_dir(const ustring& relative, HMODULE module) {
  if (!is_relative_path(relative)) return relative;
  ustring drive, dir, name, ext;
  split_path(module_file_name(module).c_str(), drive, dir, name, ext);
  // The folder already ends with "/", so no separator is added: "/opt/app/run" and "data/x" give
  // "/opt/app/data/x". If the module's file name is empty, the folder is too, and the relative
  // path comes back unjoined.
  return ustring::format(u"%s%s%s", drive.c_str(), dir.c_str(), relative.c_str());
}

string get_home_dir(const string& relative) { return string(get_home_dir(ustring(relative), nullptr)); }

ustring get_absolute_path(const ustring& path) {
  ustring result = path;
  // With no buffer the call returns the size it needs, terminator included.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed != 0) {
    array<WCHAR> buffer(static_cast<int>(needed));
    const DWORD n = GetFullPathNameW(path.c_str(), needed, buffer.head(), nullptr);
    // On success the length excludes the terminator and is therefore below the size asked for. A
    // larger value means the path outgrew the buffer between the two calls, for instance after a
    // change of working folder, and the input is kept.
    if (n != 0 && n < needed) result = ustring(buffer.head(), n);
  }
  if (path.chars().ends_with(u'/') && !result.chars().ends_with(u'/')) result += u'/';
  return result;
}

void split_path(const char* path, string& drive, string& dir, string& name, string& ext) {
  split_path_of(path, drive, dir, name, ext);
}
void split_path(const char16_t* path, ustring& drive, ustring& dir, ustring& name, ustring& ext) {
  split_path_of(path, drive, dir, name, ext);
}

// --- names -------------------------------------------------------------------------------
ustring get_computer_name(bool fully_qualified) {
  WCHAR buffer[1025] = {};
  // One less than the buffer holds, so that the terminator written at buffer[size] stays inside
  // even for a name of 1024 units.
  DWORD size = 1024;
  BOOL ok = FALSE;
  if (fully_qualified && mswin::dl::GetComputerNameExW.is_available())
    ok = mswin::dl::GetComputerNameExW.get()(ComputerNameDnsFullyQualified, buffer, &size);
  if (!ok) {
    // The failed call may have changed size, so it is set again before the short name is tried.
    size = 1024;
    ok = GetComputerNameW(buffer, &size);
  }
  if (!ok) return ustring();
  buffer[size] = 0;
  return ustring(buffer);
}

ustring get_user_name() {
  WCHAR buffer[1024] = {};
  DWORD size = 1023;
  if (!GetUserNameW(buffer, &size)) return ustring();
  return ustring(buffer);
}

// --- shell ------------------------------------------------------------------------------
bool shell_open(const ustring& path) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.lpVerb = u"open";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
  // hInstApp holds a status number here, not a usable handle: values up to 32 are error codes.
  return reinterpret_cast<uintptr_t>(info.hInstApp) > 32;
}

// --- files --------------------------------------------------------------------------------
int open_file(const ustring& path, int flags, int mode) { return ::open(string(path).c_str(), flags, mode); }

// The caller owns the stream and has to close it.
FILE* open_stream(const ustring& path, const ustring& mode) {
  return std::fopen(string(path).c_str(), string(mode).c_str());
}

// --- clock --------------------------------------------------------------------------------
namespace {
// count x 1,000,000 / frequency without overflowing: a monotonic count of
// nanoseconds passes 2^63 / 10^6 after some two and a half hours.
int64_t to_microseconds(int64_t count, int64_t frequency) {
  // Converts whole seconds first, then the remainder, which is smaller than the frequency and so
  // keeps the product small. At 1,000,000,000 counts per second, 2,500,000,000 becomes 2 x
  // 1,000,000 plus 500,000,000 x 1,000,000 / 1,000,000,000, or 2,500,000.
  return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}
}  // namespace

// The frequency of 1 remains if the query fails, so the conversion never divides by zero. Without
// start_now the origin is count 0 until start() is called.
stopwatch::stopwatch(bool start_now) : frequency(1), start_count(0), last_count(0) {
  LARGE_INTEGER f;
  if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) frequency = f.QuadPart;
  if (start_now) start();
}

void stopwatch::start() {
  LARGE_INTEGER c;
  if (QueryPerformanceCounter(&c)) start_count = c.QuadPart;
}

int64_t stopwatch::elapsed_us() {
  LARGE_INTEGER c;
  // A failed read leaves last_count alone, so the result repeats the previous reading.
  if (QueryPerformanceCounter(&c)) last_count = c.QuadPart;
  return elapsed_us_at(last_count);
}

int64_t stopwatch::elapsed_us_at(int64_t count) const {
  // Both counts are rounded down before subtracting, so the result can differ by one microsecond
  // from the converted difference: at 1,000,000,000 counts per second, 1,999 to 2,000 gives 2 - 1
  // = 1.
  return to_microseconds(count, frequency) - to_microseconds(start_count, frequency);
}

uint64_t uptime_us() {
  // Shared by every thread, so it is only read after it was made.
  static const stopwatch process_clock(true);
  // Read after process_clock has been built, so the first call does not measure from a later
  // origin. The count stays in a local because elapsed_us() would write last_count in the shared
  // object.
  LARGE_INTEGER c;
  if (!QueryPerformanceCounter(&c)) return 0;
  return uint64_t(process_clock.elapsed_us_at(c.QuadPart));
}
uint64_t uptime_ms() { return uptime_us() / 1000; }
uint64_t get_ticks() { return uptime_ms(); }

// --- runtime features ---------------------------------------------------------------------
uint32_t runtime_features = 0;

// One shared bit is enough: with a mask of 1, asking for 3 answers true. To require several
// features, test each one separately. Zero bits always answer false.
bool is_feature_allowed(uint32_t bits) { return (runtime_features & bits) != 0; }

}  // namespace tool
