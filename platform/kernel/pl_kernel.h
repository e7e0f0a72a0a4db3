// The kernel area of the platform layer: module loading, the program's file
// name, computer and user names, full paths, the performance counter, the
// version test and task memory. Windows names and signatures, implemented
// over Linux (see platform/README.md).
#pragma once

#include "platform/base/pl_types.h"

// --- modules -------------------------------------------------------------------------
// The layer's modules are built in: each holds the functions of one Windows
// library that this platform implements (kernel32.dll: GetComputerNameExW
// and, from the national-language area, LocaleNameToLCID; shell32.dll:
// SHGetKnownFolderPath). They live in the system folder
// (platform::system_folder, what SHGetSpecialFolderPathW gives for
// CSIDL_SYSTEM): a path of that folder with a built-in module's file name
// (letter case aside) loads it, and every function name the module does not
// list answers null. A built-in module is never unloaded.
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
// Any other absolute path that names a file loads it as a shared object
// (dlopen with RTLD_NOW | RTLD_LOCAL); every successful load counts, and
// FreeLibrary undoes one. Every other path answers null.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags);
// The function of a module by its exported name, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Unloads a module loaded from a file once (built-in modules stay); FALSE
// for a handle this layer did not give.
BOOL FreeLibrary(HMODULE module);
// The file name of a module (null: the running program, read from
// /proc/self/exe). Returns the characters written without the terminator;
// when the buffer is too small the name is cut to size - 1 characters,
// terminated, and size is returned. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// --- names ---------------------------------------------------------------------------
enum COMPUTER_NAME_FORMAT : int {
  ComputerNameNetBIOS = 0,
  ComputerNameDnsHostname = 1,
  ComputerNameDnsDomain = 2,
  ComputerNameDnsFullyQualified = 3,
  ComputerNamePhysicalNetBIOS = 4,
  ComputerNamePhysicalDnsHostname = 5,
  ComputerNamePhysicalDnsDomain = 6,
  ComputerNamePhysicalDnsFullyQualified = 7,
};
// The host name up to its first "." (uname's node name). On success *size
// becomes the count without the terminator; when the buffer is too small
// the call fails and *size becomes the count needed with the terminator.
BOOL GetComputerNameW(LPWSTR buffer, DWORD* size);
// The host name in the asked form, from the local configuration only (the
// node name and the domain name of uname; no name service is asked): the
// host part, the domain part, or both joined by "."; same size rules.
BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, DWORD* size);
// The name of the effective user from the password database. On success
// *size becomes the count with the terminator; too small a buffer fails
// with *size the count needed.
BOOL GetUserNameW(LPWSTR buffer, DWORD* size);

// --- paths ---------------------------------------------------------------------------
// The absolute form of a path, made lexically: a relative path is joined to
// the working folder, "." and empty segments are dropped and ".." removes
// the segment before it (never above "/"); a trailing "/" stays. Nothing is
// looked up on disk. Returns the length without the terminator, or, when
// the buffer is too small, the size needed with the terminator (nothing
// written); 0 for an empty path. *file_part, when asked for, points at the
// last segment in the buffer (null when the result ends with "/").
DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* file_part);

// --- counters ------------------------------------------------------------------------
// The monotonic clock in nanoseconds; the frequency is 1,000,000,000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// --- arithmetic ----------------------------------------------------------------------
// number * numerator / denominator with a 64-bit intermediate product, rounded
// to the nearest integer with halves away from zero. -1 when the denominator
// is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);

// --- version test --------------------------------------------------------------------
// The version this platform reports: the newest the engine knows (10.0,
// build 22621, no service pack), so the engine takes its modern paths.
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
constexpr DWORD VER_MINORVERSION = 0x0000001;
constexpr DWORD VER_MAJORVERSION = 0x0000002;
constexpr DWORD VER_BUILDNUMBER = 0x0000004;
constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;
// Records `condition` for each field bit of `type_mask` (three bits per field).
ULONGLONG VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask, BYTE condition);
// Compares the reported version with the record's fields named by
// `type_mask`, each under its condition: major, minor and service-pack
// numbers as one ordered tuple, the build number on its own. False for an
// empty type mask, a field without a condition or a record of another size.
BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD type_mask, ULONGLONG condition_mask);

// --- last error ----------------------------------------------------------------------
// The calling thread's last-error code, as the layer's functions leave it.
DWORD GetLastError();
// The environment variable's value (UTF-16) into the buffer with its
// terminating zero: its length; the size needed (with the zero) when the
// buffer is too small; 0 when the variable is not set.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
void SetLastError(DWORD code);
