// The utility library's operating-system queries: the version code the
// engine branches on, the user's standard folders, paths relative to the
// program, the computer's and the user's names, opening a document with its
// associated application, a monotonic high-resolution clock, and the
// runtime-feature switch that gates script modules.
//
// Paths use "/" and are never rewritten: a backslash is an ordinary
// character of a Linux file name.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "platform/base/pl_types.h"
#include "platform/delayload/pl_delayload.h"
#include "platform/kernel/pl_kernel.h"

namespace tool {

// --- version -------------------------------------------------------------------------
// The version codes; they are ordered, so callers test "at least" by
// comparing numbers.
enum os_version_code : int {
  WIN_2000 = 274,
  WIN_XP = 275,
  WIN_2003 = 276,  // never produced by detection
  WIN_VISTA = 288,
  WIN_7 = 304,
  WIN_7_1 = 305,
  WIN_8 = 320,
  WIN_8_1 = 321,
  WIN_10 = 336,
  WIN_10_1 = 337,
  WIN_10_2 = 338,
  WIN_11 = 339,
  WIN_11_1 = 340,
};

// The code of the running system, detected once per process (the platform
// layer reports the newest version the engine knows, so this is WIN_11_1).
int get_os_version();
// Detection itself, through the platform's version test.
int detect_os_version();
// The name of the operating system ("Linux").
const char* get_os_name();
// The name of the platform ("Linux").
const char* get_platform_name();
// The name of a version code ("Windows-10.2"), "Unknown" for other codes.
const char* os_version_name(int code);

namespace detail {
// The version test that detection asks: "is the version at least
// (major, minor, service pack)" and "is the build at least build".
struct os_version_test {
  virtual ~os_version_test() = default;
  virtual bool at_least(DWORD major, DWORD minor, WORD service_pack) const = 0;
  virtual bool build_at_least(DWORD build) const = 0;
};
int detect_os_version(const os_version_test& test);
}  // namespace detail

// --- standard folders ----------------------------------------------------------------------
// The index of a folder name (exact, case-sensitive), 0 for any other name:
// 1 "applications"; 2 "appdata", "appData", "USER_APPDATA"; 3 "home",
// "USER_HOME"; 4 "desktop"; 5 "downloads", "DOWNLOADS"; 6 "documents",
// "USER_DOCUMENTS"; 7 "music"; 8 "videos"; 9 "pictures"; 10 "root".
int known_folder_id(slice<char> name);
// The folder's path. Every folder but the downloads folder ends with "/"; a
// folder without a file-system path (10, "root") gives "/". The downloads
// folder is handed out as the platform gives it, without a trailing "/"
// (empty when the platform cannot name it).
ustring get_known_folder(int index);

// --- paths -------------------------------------------------------------------------------
// An absolute path unchanged; a relative one joined to the folder of the
// module (null: the running program).
ustring get_home_dir(const ustring& relative, HMODULE module = nullptr);
string get_home_dir(const string& relative);
// The running program's file (from /proc/self/exe).
ustring get_executable_path();
// True unless the path starts with "/".
bool is_relative_path(const ustring& path);
// The lexically absolute form of the path (the working folder joined to a
// relative path, "." and ".." resolved); a trailing "/" stays. The input
// unchanged when the platform cannot make one.
ustring get_absolute_path(const ustring& path);
// Splits a path into drive (always empty here), folder (up to and with the
// last "/"), name and extension (from the last "." of the last segment).
void split_path(const char* path, string& drive, string& dir, string& name, string& ext);
void split_path(const char16_t* path, ustring& drive, ustring& dir, ustring& name, ustring& ext);

// --- names -------------------------------------------------------------------------------
// The computer's host name, or with the flag its fully qualified name when
// the platform has GetComputerNameExW; empty on failure.
ustring get_computer_name(bool fully_qualified);
// The effective user's name; empty on failure.
ustring get_user_name();

// --- shell ------------------------------------------------------------------------------
// Opens a file or URL with the application the desktop associates with it;
// true when the opener was started.
bool shell_open(const ustring& path);

// --- files --------------------------------------------------------------------------------
// open(2) and fopen(3) of a wide path (UTF-8 on disk); -1 / null on failure.
int open_file(const ustring& path, int flags, int mode);
FILE* open_stream(const ustring& path, const ustring& mode);

// --- clock --------------------------------------------------------------------------------
// A stopwatch over the platform's performance counter.
class stopwatch {
 public:
  explicit stopwatch(bool start_now = false);
  void start();
  // Reads the current count into last_count and returns the microseconds
  // since start().
  int64_t elapsed_us();
  // The microseconds from start() to a given count.
  int64_t elapsed_us_at(int64_t count) const;

  int64_t frequency;  // counts per second
  int64_t start_count;
  int64_t last_count;
};
// Microseconds since the first call in the process (which answers 0, or
// very nearly); never decreasing.
uint64_t uptime_us();
uint64_t uptime_ms();
uint64_t get_ticks();

// --- runtime features ---------------------------------------------------------------------
// The mask of what the script module loader may install; zero at start,
// set through the engine's option entry point.
enum runtime_feature : uint32_t {
  RUNTIME_FILE_IO = 1,    // the file-system module
  RUNTIME_SOCKET_IO = 2,  // name resolution, pipes, UDP
  RUNTIME_SYSINFO = 8,    // environment variables, working and home folders, timers, host information
};
extern uint32_t runtime_features;
// True when the mask and the bits have any bit in common.
bool is_feature_allowed(uint32_t bits);

}  // namespace tool

// The optional platform functions of the utility library: the system
// queries' two (the locale services bind LocaleNameToLCID in tl_locale.cpp)
// and the memory-mapped files' final-path query (which this platform does
// not have: it answers missing).
namespace mswin::dl {
extern func_proxy<BOOL (*)(COMPUTER_NAME_FORMAT, LPWSTR, DWORD*)> GetComputerNameExW;
extern func_proxy<HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*)> SHGetKnownFolderPath;
extern func_proxy<DWORD (*)(HANDLE, LPWSTR, DWORD, DWORD)> GetFinalPathNameByHandleW;
}  // namespace mswin::dl
