/*
 * Starts the on-screen keyboard from its registered command and closes it by posting a message to
 * its window. show_touch_keyboard passes the system version and hardware checks first, then fills
 * the process-wide stored command from the registry if it is still empty, and launches from a
 * local copy. The stored command is shared by three functions and guarded by path_lock; hiding
 * needs neither, since it finds the window by class name.
 */
#include "engine/win/win_touch_keyboard.h"

#include <mutex>

#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_globals.h"
#include "platform/display/pl_display.h"
#include "platform/kernel/pl_kernel.h"
#include "platform/registry/pl_registry.h"
#include "platform/setupapi/pl_setupapi.h"
#include "platform/shell/pl_shell.h"
#include "platform/window/pl_window.h"

namespace mswin {

namespace {

constexpr const char16_t* KEYBOARD_KEY =
    u"Software\\Classes\\CLSID\\{054AAE20-4BEA-4347-8A35-64A533254A9D}\\LocalServer32";
constexpr const char16_t* PLACEHOLDER = u"%CommonProgramFiles%";
// Must equal the character count of PLACEHOLDER: it sets both how much is searched for and how
// much is cut out of the command.
constexpr int PLACEHOLDER_LENGTH = 20;
constexpr const char16_t* MAIN_WINDOW_CLASS = u"IPTip_Main_Window";
constexpr int NID_INTEGRATED_TOUCH = 0x1;
constexpr int MIN_OS_VERSION = 320;

std::mutex path_lock;
// Allocated once and never freed, so no destructor runs at process exit while another thread may
// still read it. Callers hold path_lock for as long as they use the reference.
tool::ustring& stored_path() {
  static auto* p = new tool::ustring();
  return *p;
}

// Folds ASCII letters only, so "hid\vid_1" matches "HID\VID". An id that ends before the prefix
// does gives false.
bool starts_with_nocase(const char16_t* id, const char16_t* prefix) {
  for (; *prefix; ++id, ++prefix) {
    char16_t a = *id, b = *prefix;
    if (!a) return false;
    if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

tool::ustring read_touch_keyboard_path() {
  HKEY key = nullptr;
  // KEY_WOW64_64KEY selects the 64-bit registry view even when the process is 32-bit.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KEYBOARD_KEY, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return tool::ustring();
  char16_t buffer[260] = {};
  // The size is in bytes, 520 here. A longer value makes the query fail, and the result is then
  // empty rather than cut short.
  DWORD size = sizeof buffer;
  const LONG r = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return tool::ustring();
  // Registry strings need not be stored with a terminator; without this zero, a value filling the
  // buffer would send the loop below past its end.
  buffer[259] = 0;
  uint32_t n = 0;
  while (buffer[n]) ++n;
  return tool::ustring(tool::slice<char16_t>(buffer, n));
}

tool::ustring touch_keyboard_path() {
  std::lock_guard<std::mutex> g(path_lock);
  return stored_path();
}

void reset_touch_keyboard_path() {
  std::lock_guard<std::mutex> g(path_lock);
  stored_path() = tool::ustring();
}

bool physical_keyboard_present() {
  if (!(GetSystemMetrics(SM_DIGITIZER) & NID_INTEGRATED_TOUCH)) return true;
  if (!dl::SetupDiGetClassDevsW.is_available() || !dl::SetupDiEnumDeviceInfo.is_available() ||
      !dl::CM_Get_Device_IDW.is_available())
    return false;
  void* set = dl::SetupDiGetClassDevsW.get()(&GUID_DEVCLASS_KEYBOARD, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE_DEVINFO) return false;
  bool present = false;
  // Enumeration runs until the call fails past the last device. A match does not leave the loop,
  // so the device list is still released below.
  for (DWORD i = 0;; ++i) {
    SP_DEVINFO_DATA data{};
    // SetupAPI checks cbSize and rejects the structure when it is not set.
    data.cbSize = sizeof data;
    if (!dl::SetupDiEnumDeviceInfo.get()(set, i, &data)) break;
    char16_t id[200] = {};
    if (dl::CM_Get_Device_IDW.get()(data.DevInst, id, 200, 0) == CR_SUCCESS &&
        (starts_with_nocase(id, u"ACPI") || starts_with_nocase(id, u"HID\\VID")))
      present = true;
  }
  if (dl::SetupDiDestroyDeviceInfoList.is_available()) dl::SetupDiDestroyDeviceInfoList.get()(set);
  return present;
}

bool show_touch_keyboard() {
  if (tool::get_os_version() < MIN_OS_VERSION || physical_keyboard_present()) return false;
  tool::ustring path;
  {
    std::lock_guard<std::mutex> g(path_lock);
    // An empty string means "not read yet", so a failed registry read is tried again at the next
    // call.
    if (!stored_path().length()) {
      tool::ustring read = read_touch_keyboard_path();
      const int at =
          read.length()
              ? tool::slice<char16_t>(read).index_of(tool::slice<char16_t>(PLACEHOLDER, uint32_t(PLACEHOLDER_LENGTH)))
              : -1;
      if (at >= 0) {
        char16_t folder[260] = {};
        // The buffer starts zeroed, so an unset variable leaves n at 0 and selects the fixed
        // folder.
        GetEnvironmentVariableW(u"CommonProgramW6432", folder, 260);
        uint32_t n = 0;
        while (n < 259 && folder[n]) ++n;
        const tool::ustring value =
            n ? tool::ustring(tool::slice<char16_t>(folder, n)) : tool::ustring(u"C:\\Program Files\\Common Files");
        const tool::slice<char16_t> all(read);
        // With a leading quote, at is 1: the quote is kept by sub(0, 1), rest is 21, and the tail
        // from there follows the folder.
        const int rest = at + PLACEHOLDER_LENGTH;
        read = tool::ustring(all.sub(0, at)) + value + tool::ustring(all.sub(rest, int(all.length) - rest));
      }
      stored_path() = read;
    }
    // Copied so that the launch below runs without the lock.
    path = stored_path();
  }
  const HINSTANCE r = ShellExecuteW(nullptr, u"", path.c_str(), nullptr, nullptr, SW_SHOW);
  // ShellExecuteW reports success as a value above 32; smaller values are error codes.
  return uintptr_t(r) > 32;
}

void hide_touch_keyboard() {
  if (tool::get_os_version() < MIN_OS_VERSION) return;
  HWND h = FindWindowW(MAIN_WINDOW_CLASS, nullptr);
  // Posting returns at once, so a keyboard that does not respond cannot block the caller.
  if (h && IsWindow(h) && IsWindowEnabled(h)) PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace mswin
