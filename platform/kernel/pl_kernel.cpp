#include "platform/kernel/pl_kernel.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_text.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dcomp.h"
#include "platform/d2d/pl_dwrite.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/display/pl_desktop.h"
#include "platform/dwm/pl_dwm.h"
#include "platform/nls/nls.h"
#include "platform/setupapi/pl_setupapi.h"
#include "platform/shell/pl_shell.h"
#include "platform/touch/pl_touch.h"
#include "platform/uia/pl_uia.h"

// The window area's monitors (platform/window/pl_monitor.h, whose window
// header names the show commands the shell's header names too).
HRESULT GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE kind, UINT* dpi_x, UINT* dpi_y);
// The display area's metrics at a resolution (platform/display/pl_display.h).
int GetSystemMetricsForDpi(int index, UINT dpi);
// The print area's spooler list (platform/print/pl_print.h).
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
// The print area's ticket functions (platform/print/pl_print_ticket.h).
struct HPTPROVIDER__;
struct DEVMODEW;
enum EPrintTicketScope : int32_t;
HRESULT PTOpenProvider(const WCHAR* printer, DWORD version, HPTPROVIDER__** provider);
HRESULT PTCloseProvider(HPTPROVIDER__* provider);
HRESULT PTConvertDevModeToPrintTicket(HPTPROVIDER__* provider, ULONG size, DEVMODEW* devmode, EPrintTicketScope scope,
                                      IStream* ticket);

// --- modules -------------------------------------------------------------------------
using platform::system_folder;

namespace {

struct module_export {
  const char* name;
  FARPROC address;
};

struct builtin_module {
  const WCHAR* file_name;
  const module_export* exports;
  size_t count;
};

template <class F> FARPROC as_farproc(F* f) { return reinterpret_cast<FARPROC>(f); }

const module_export kernel32_exports[] = {
    {"GetComputerNameExW", as_farproc(&GetComputerNameExW)},
    {"LocaleNameToLCID", as_farproc(&LocaleNameToLCID)},
};
const module_export shell32_exports[] = {
    {"SHGetKnownFolderPath", as_farproc(&SHGetKnownFolderPath)},
};

const module_export shcore_exports[] = {
    {"GetDpiForMonitor", as_farproc(&GetDpiForMonitor)},
};

const module_export user32_exports[] = {
    {"GetPointerType", as_farproc(&GetPointerType)},
    {"GetSystemMetricsForDpi", as_farproc(&GetSystemMetricsForDpi)},
    {"SetWindowCompositionAttribute", as_farproc(&SetWindowCompositionAttribute)},
};

// Desktop composition (dwm area): the frame margins and window attributes.
const module_export dwmapi_exports[] = {
    {"DwmExtendFrameIntoClientArea", as_farproc(&DwmExtendFrameIntoClientArea)},
    {"DwmGetWindowAttribute", as_farproc(&DwmGetWindowAttribute)},
    {"DwmSetWindowAttribute", as_farproc(&DwmSetWindowAttribute)},
};

const module_export winspool_exports[] = {
    {"EnumPrintersW", as_farproc(&EnumPrintersW)},
};

const module_export prntvpt_exports[] = {
    {"PTCloseProvider", as_farproc(&PTCloseProvider)},
    {"PTConvertDevModeToPrintTicket", as_farproc(&PTConvertDevModeToPrintTicket)},
    {"PTOpenProvider", as_farproc(&PTOpenProvider)},
};

const module_export uxtheme_exports[] = {
    {"IsCompositionActive", as_farproc(&IsCompositionActive)},
};

// UI Automation (uia area): the provider side's calls.
const module_export uiautomationcore_exports[] = {
    {"UiaClientsAreListening", as_farproc(&UiaClientsAreListening)},
    {"UiaHostProviderFromHwnd", as_farproc(&UiaHostProviderFromHwnd)},
    {"UiaRaiseAutomationEvent", as_farproc(&UiaRaiseAutomationEvent)},
    {"UiaReturnRawElementProvider", as_farproc(&UiaReturnRawElementProvider)},
};

// Direct2D, Direct3D 11, DXGI and DirectComposition (d2d area).
const module_export d2d1_exports[] = {
    {"D2D1CreateFactory", as_farproc(&D2D1CreateFactory)},
    {"D2D1InvertMatrix", as_farproc(&D2D1InvertMatrix)},
    {"D2D1IsMatrixInvertible", as_farproc(&D2D1IsMatrixInvertible)},
    {"D2D1MakeRotateMatrix", as_farproc(&D2D1MakeRotateMatrix)},
    {"D2D1MakeSkewMatrix", as_farproc(&D2D1MakeSkewMatrix)},
};
const module_export d3d11_exports[] = {
    {"D3D11CreateDevice", as_farproc(&D3D11CreateDevice)},
};
const module_export dxgi_exports[] = {
    {"CreateDXGIFactory1", as_farproc(&CreateDXGIFactory1)},
};
const module_export dcomp_exports[] = {
    {"DCompositionCreateDevice2", as_farproc(&DCompositionCreateDevice2)},
};
// DirectWrite (d2d area): fontconfig's fonts through FreeType.
const module_export dwrite_exports[] = {
    {"DWriteCreateFactory", as_farproc(&DWriteCreateFactory)},
};

// Device setup (setupapi area): the attached keyboards.
const module_export setupapi_exports[] = {
    {"CM_Get_Device_IDW", as_farproc(&CM_Get_Device_IDW)},
    {"SetupDiDestroyDeviceInfoList", as_farproc(&SetupDiDestroyDeviceInfoList)},
    {"SetupDiEnumDeviceInfo", as_farproc(&SetupDiEnumDeviceInfo)},
    {"SetupDiGetClassDevsW", as_farproc(&SetupDiGetClassDevsW)},
};

const builtin_module builtin_modules[] = {
    {u"SetupAPI.dll", setupapi_exports, sizeof setupapi_exports / sizeof setupapi_exports[0]},
    {u"d2d1.dll", d2d1_exports, sizeof d2d1_exports / sizeof d2d1_exports[0]},
    {u"d3d11.dll", d3d11_exports, sizeof d3d11_exports / sizeof d3d11_exports[0]},
    {u"dcomp.dll", dcomp_exports, sizeof dcomp_exports / sizeof dcomp_exports[0]},
    {u"dxgi.dll", dxgi_exports, sizeof dxgi_exports / sizeof dxgi_exports[0]},
    {u"dwmapi.dll", dwmapi_exports, sizeof dwmapi_exports / sizeof dwmapi_exports[0]},
    {u"dwrite.dll", dwrite_exports, sizeof dwrite_exports / sizeof dwrite_exports[0]},
    {u"kernel32.dll", kernel32_exports, sizeof kernel32_exports / sizeof kernel32_exports[0]},
    {u"prntvpt.dll", prntvpt_exports, sizeof prntvpt_exports / sizeof prntvpt_exports[0]},
    {u"shell32.dll", shell32_exports, sizeof shell32_exports / sizeof shell32_exports[0]},
    {u"shcore.dll", shcore_exports, sizeof shcore_exports / sizeof shcore_exports[0]},
    {u"user32.dll", user32_exports, sizeof user32_exports / sizeof user32_exports[0]},
    {u"uiautomationcore.dll", uiautomationcore_exports,
     sizeof uiautomationcore_exports / sizeof uiautomationcore_exports[0]},
    {u"uxtheme.dll", uxtheme_exports, sizeof uxtheme_exports / sizeof uxtheme_exports[0]},
    {u"winspool.drv", winspool_exports, sizeof winspool_exports / sizeof winspool_exports[0]},
};
constexpr size_t builtin_module_count = sizeof builtin_modules / sizeof builtin_modules[0];

const builtin_module* as_builtin(HMODULE h) {
  for (size_t i = 0; i < builtin_module_count; ++i)
    if (reinterpret_cast<HMODULE>(const_cast<builtin_module*>(&builtin_modules[i])) == h) return &builtin_modules[i];
  return nullptr;
}

}  // namespace

namespace {

// The libraries loaded from files, each once per load (dlopen counts).
std::mutex loaded_lock;
std::vector<void*> loaded_libraries;

bool is_loaded_library(HMODULE h) {
  std::lock_guard<std::mutex> g(loaded_lock);
  for (void* l : loaded_libraries)
    if (l == h) return true;
  return false;
}

}  // namespace

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
  if (!path) return nullptr;
  const std::u16string_view p(path);
  const size_t slash = p.rfind(u'/');
  if (slash == std::u16string_view::npos) return nullptr;
  if (p.substr(0, slash) == std::u16string_view(system_folder)) {
    const std::u16string_view name = p.substr(slash + 1);
    for (size_t i = 0; i < builtin_module_count; ++i)
      if (platform::equal_ascii_nocase(name, builtin_modules[i].file_name))
        return reinterpret_cast<HMODULE>(const_cast<builtin_module*>(&builtin_modules[i]));
  }
  // an absolute path naming a shared object file
  if (p.empty() || p[0] != u'/') return nullptr;
  const std::string utf8 = platform::to_utf8(p);
  struct stat st;
  if (stat(utf8.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  void* h = dlopen(utf8.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
  std::lock_guard<std::mutex> g(loaded_lock);
  loaded_libraries.push_back(h);
  return reinterpret_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!name) return nullptr;
  if (is_loaded_library(module)) return reinterpret_cast<FARPROC>(dlsym(module, name));
  const builtin_module* m = as_builtin(module);
  if (!m) return nullptr;
  for (size_t i = 0; i < m->count; ++i)
    if (std::string_view(m->exports[i].name) == name) return m->exports[i].address;
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  if (as_builtin(module)) return TRUE;
  {
    std::lock_guard<std::mutex> g(loaded_lock);
    bool found = false;
    for (size_t i = 0; i < loaded_libraries.size(); ++i)
      if (loaded_libraries[i] == module) {
        loaded_libraries.erase(loaded_libraries.begin() + long(i));
        found = true;
        break;
      }
    if (!found) return FALSE;
  }
  return dlclose(module) == 0 ? TRUE : FALSE;
}

namespace {
std::u16string module_path(HMODULE module) {
  if (!module) {
    std::vector<char> buf(256);
    for (;;) {
      const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
      if (n < 0) return std::u16string();
      if (size_t(n) < buf.size()) return platform::to_utf16(std::string_view(buf.data(), size_t(n)));
      buf.resize(buf.size() * 2);
    }
  }
  const builtin_module* m = as_builtin(module);
  if (!m) return std::u16string();
  return std::u16string(system_folder) + u"/" + m->file_name;
}
}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  const std::u16string path = module_path(module);
  if (path.empty() || !buffer || size == 0) return 0;
  if (path.size() < size) {
    platform::copy_out(path, buffer, size);
    return DWORD(path.size());
  }
  platform::copy_out(std::u16string_view(path).substr(0, size - 1), buffer, size);
  return size;
}

// --- names ---------------------------------------------------------------------------
namespace {

// Windows' rule for names handed out with the size excluding the terminator.
BOOL hand_out(const std::u16string& text, LPWSTR buffer, DWORD* size) {
  if (!size) return FALSE;
  if (!buffer || text.size() >= *size) {
    *size = DWORD(text.size() + 1);
    return FALSE;
  }
  platform::copy_out(text, buffer, *size);
  *size = DWORD(text.size());
  return TRUE;
}

bool host_names(std::string& host, std::string& domain) {
  struct utsname u;
  if (uname(&u) != 0) return false;
  const std::string node(u.nodename);
  const size_t dot = node.find('.');
  host = node.substr(0, dot);
  if (dot != std::string::npos) {
    domain = node.substr(dot + 1);
  } else {
    const std::string d(u.domainname);
    domain = (d == "(none)") ? std::string() : d;
  }
  return !host.empty();
}

}  // namespace

BOOL GetComputerNameW(LPWSTR buffer, DWORD* size) {
  std::string host, domain;
  if (!host_names(host, domain)) return FALSE;
  return hand_out(platform::to_utf16(host), buffer, size);
}

BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, DWORD* size) {
  std::string host, domain;
  if (!host_names(host, domain)) return FALSE;
  std::string text;
  switch (format) {
    case ComputerNameNetBIOS:
    case ComputerNameDnsHostname:
    case ComputerNamePhysicalNetBIOS:
    case ComputerNamePhysicalDnsHostname: text = host; break;
    case ComputerNameDnsDomain:
    case ComputerNamePhysicalDnsDomain: text = domain; break;
    case ComputerNameDnsFullyQualified:
    case ComputerNamePhysicalDnsFullyQualified: text = domain.empty() ? host : host + "." + domain; break;
    default: return FALSE;
  }
  return hand_out(platform::to_utf16(text), buffer, size);
}

BOOL GetUserNameW(LPWSTR buffer, DWORD* size) {
  if (!size) return FALSE;
  long max = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(max > 0 ? size_t(max) : 16384);
  struct passwd pw, *found = nullptr;
  int err;
  while ((err = getpwuid_r(geteuid(), &pw, scratch.data(), scratch.size(), &found)) == ERANGE)
    scratch.resize(scratch.size() * 2);
  if (err != 0 || !found || !found->pw_name) return FALSE;
  const std::u16string name = platform::to_utf16(found->pw_name);
  if (!buffer || name.size() >= *size) {
    *size = DWORD(name.size() + 1);
    return FALSE;
  }
  platform::copy_out(name, buffer, *size);
  *size = DWORD(name.size() + 1);
  return TRUE;
}

// --- paths ---------------------------------------------------------------------------
DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* file_part) {
  if (file_part) *file_part = nullptr;
  if (!path || !*path) return 0;
  std::u16string in(path);
  if (in[0] != u'/') {
    std::vector<char> cwd(256);
    while (!getcwd(cwd.data(), cwd.size())) {
      if (errno != ERANGE) return 0;
      cwd.resize(cwd.size() * 2);
    }
    in = platform::to_utf16(cwd.data()) + u"/" + in;
  }
  const bool trailing = in.back() == u'/';
  std::vector<std::u16string> parts;
  size_t i = 0;
  while (i < in.size()) {
    size_t j = in.find(u'/', i);
    if (j == std::u16string::npos) j = in.size();
    const std::u16string seg = in.substr(i, j - i);
    if (seg == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != u".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::u16string out;
  for (const std::u16string& s : parts) out += u"/" + s;
  if (out.empty() || trailing) out += u"/";
  if (out.size() >= size || !buffer) return DWORD(out.size() + 1);
  platform::copy_out(out, buffer, size);
  if (file_part && out.back() != u'/') *file_part = buffer + out.rfind(u'/') + 1;
  return DWORD(out.size());
}

// --- counters ------------------------------------------------------------------------
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  struct timespec ts;
  if (!count || clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return FALSE;
  count->QuadPart = LONGLONG(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000;
  return TRUE;
}

// --- version test --------------------------------------------------------------------
namespace {

constexpr DWORD reported_major = 10, reported_minor = 0, reported_build = 22621;
constexpr WORD reported_sp_major = 0, reported_sp_minor = 0;

BYTE condition_of(ULONGLONG mask, DWORD field_bit) {
  const int index = __builtin_ctz(field_bit);
  return BYTE((mask >> (3 * index)) & 7);
}

// -1, 0 or 1 for reported against asked, under the condition.
bool holds(int order, BYTE condition) {
  switch (condition) {
    case VER_EQUAL: return order == 0;
    case VER_GREATER: return order > 0;
    case VER_GREATER_EQUAL: return order >= 0;
    case VER_LESS: return order < 0;
    case VER_LESS_EQUAL: return order <= 0;
    default: return false;
  }
}

int order_of(uint64_t reported, uint64_t asked) { return reported < asked ? -1 : reported > asked ? 1 : 0; }

}  // namespace

ULONGLONG VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask, BYTE condition) {
  for (int bit = 0; bit < 32; ++bit) {
    if (!(type_mask & (DWORD(1) << bit))) continue;
    if (3 * bit + 3 > 64) break;
    condition_mask &= ~(ULONGLONG(7) << (3 * bit));
    condition_mask |= ULONGLONG(condition & 7) << (3 * bit);
  }
  return condition_mask;
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* info, DWORD type_mask, ULONGLONG condition_mask) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) return FALSE;
  const DWORD known =
      VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR | VER_BUILDNUMBER;
  if (type_mask == 0 || (type_mask & ~known)) return FALSE;
  // Major, minor and service-pack numbers compare as one tuple, in that
  // order of weight, under the condition of the weightiest field asked.
  const DWORD tuple_fields[4] = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR};
  const uint64_t reported[4] = {reported_major, reported_minor, reported_sp_major, reported_sp_minor};
  const uint64_t asked[4] = {info->dwMajorVersion, info->dwMinorVersion, info->wServicePackMajor,
                             info->wServicePackMinor};
  BYTE tuple_condition = 0;
  int order = 0;
  for (int k = 0; k < 4; ++k) {
    if (!(type_mask & tuple_fields[k])) continue;
    const BYTE c = condition_of(condition_mask, tuple_fields[k]);
    if (c == 0) return FALSE;
    if (!tuple_condition) tuple_condition = c;
    if (order == 0) order = order_of(reported[k], asked[k]);
  }
  if (tuple_condition && !holds(order, tuple_condition)) return FALSE;
  if (type_mask & VER_BUILDNUMBER) {
    const BYTE c = condition_of(condition_mask, VER_BUILDNUMBER);
    if (c == 0 || !holds(order_of(reported_build, info->dwBuildNumber), c)) return FALSE;
  }
  return TRUE;
}

// --- arithmetic ----------------------------------------------------------------------
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = int64_t(number) * int64_t(numerator);
  const bool negative = (product < 0) != (denominator < 0);
  const uint64_t a = product < 0 ? uint64_t(-product) : uint64_t(product);
  const uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
  const uint64_t q = (a + d / 2) / d;  // halves away from zero on the magnitude
  if (q > (negative ? uint64_t(0x80000000u) : uint64_t(0x7FFFFFFFu))) return -1;
  return negative ? int(-int64_t(q)) : int(q);
}

namespace {
thread_local DWORD last_error_code = 0;
}  // namespace

DWORD GetLastError() { return last_error_code; }
void SetLastError(DWORD code) { last_error_code = code; }

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name) return 0;
  const char* value = std::getenv(platform::to_utf8(name).c_str());
  if (!value) return 0;
  const std::u16string text = platform::to_utf16(value);
  if (!buffer || size < text.size() + 1) return DWORD(text.size() + 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return DWORD(text.size());
}
