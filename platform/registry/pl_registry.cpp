/*
 * Answers registry reads for a small fixed set of keys from the live desktop, with a table of test
 * values consulted first. Opening checks that the key exists at that moment and hands out a heap
 * object with the lower-cased path; a query then works its value out afresh from that path, so
 * values can change or vanish while a key is open. The test table is shared by the whole process
 * behind one mutex, which the helpers that read it take for themselves. Each opened key must be
 * given to RegCloseKey.
 */
#include "platform/registry/pl_registry.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/display/pl_desktop.h"
#include "platform/display/pl_display.h"

struct HKEY__ {
  std::u16string path;  // lower-case ASCII
  // Set for the key under HKEY_LOCAL_MACHINE; RegQueryValueExW then answers with the keyboard
  // command and not with numbers.
  bool machine = false;
};

namespace {

// Both constants must stay in lower case: they are compared with paths that went through
// lower_ascii, so a capital here would match nothing.
const std::u16string personalize_key = u"software\\microsoft\\windows\\currentversion\\themes\\personalize";
const std::u16string touch_keyboard_key =
    u"software\\classes\\clsid\\{054aae20-4bea-4347-8a35-64a533254a9d}\\localserver32";

// Only A to Z change, by adding 32 ('A', 65, becomes 'a', 97); accented letters keep their case
// and so must match exactly.
std::u16string lower_ascii(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

struct test_value {
  std::u16string key, name;
  DWORD value;
};
// The lock guards the other three fields. It is not recursive, so code holding it must not call
// another helper that takes it.
struct test_table {
  std::mutex lock;
  std::vector<test_value> values;
  std::vector<std::u16string> hidden;
  std::u16string touch_keyboard_command;
};
test_table& tests() {
  static test_table t;
  return t;
}

bool hidden(const std::u16string& key) {
  test_table& t = tests();
  std::lock_guard<std::mutex> g(t.lock);
  for (const std::u16string& h : t.hidden)
    if (h == key) return true;
  return false;
}

// One value set by a test is enough to make its key openable under HKEY_CURRENT_USER.
bool has_test_values(const std::u16string& key) {
  test_table& t = tests();
  std::lock_guard<std::mutex> g(t.lock);
  for (const test_value& v : t.values)
    if (v.key == key) return true;
  return false;
}

bool test_dword(const std::u16string& key, const std::u16string& name, DWORD& out) {
  test_table& t = tests();
  std::lock_guard<std::mutex> g(t.lock);
  for (const test_value& v : t.values)
    if (v.key == key && v.name == name) {
      out = v.value;
      return true;
    }
  return false;
}

// The desktop's counterpart of a value; false when it has none.
bool desktop_dword(const std::u16string& key, const std::u16string& name, DWORD& out) {
  if (key != personalize_key) return false;
  if (name == u"appsuselighttheme") {
    const int dark = platform::desktop_prefers_dark();
    // A negative answer means the desktop does not tell, which makes the value absent and not 0.
    if (dark < 0) return false;
    out = dark ? 0 : 1;
    return true;
  }
  if (name == u"enabletransparency") {
    if (!platform::x_display()) return false;
    out = platform::desktop_composited() ? 1 : 0;
    return true;
  }
  return false;
}

// The on-screen keyboard program: the test entry's command, else the first
// executable "onboard" of PATH; empty when there is none.
std::u16string touch_keyboard_command() {
  {
    // The inner block drops the lock before PATH is searched, so the file checks below do not hold
    // up other readers.
    test_table& t = tests();
    std::lock_guard<std::mutex> g(t.lock);
    if (!t.touch_keyboard_command.empty()) return t.touch_keyboard_command;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  // The last piece ends at the size of the text, and the step past it ends the loop. For
  // "/usr/bin:/bin" (13 characters) the pieces start at 0 and 9, and the next start, 14, stops it.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    // An empty entry is skipped and not taken as the current directory.
    if (!dir.empty()) {
      const std::string candidate = dir + "/onboard";
      if (access(candidate.c_str(), X_OK) == 0) return platform::to_utf16(candidate);
    }
    start = end + 1;
  }
  return std::u16string();
}

}  // namespace

LONG RegOpenKeyExW(HKEY root, LPCWSTR sub_key, DWORD, REGSAM access, HKEY* out) {
  if (out) *out = nullptr;
  if ((root != HKEY_CURRENT_USER && root != HKEY_LOCAL_MACHINE) || !out) return ERROR_INVALID_HANDLE;
  // Tested before the key is looked up, so asking for write access to a key that does not exist
  // gives ERROR_ACCESS_DENIED.
  if (access & ~(KEY_READ | KEY_WOW64_64KEY | REGSAM(0x0200))) return ERROR_ACCESS_DENIED;
  const std::u16string path = lower_ascii(sub_key ? std::u16string_view(sub_key) : std::u16string_view());
  if (root == HKEY_LOCAL_MACHINE) {
    // The command is searched for already at opening, because the key exists only while there is
    // one.
    if (path != touch_keyboard_key || hidden(path) || touch_keyboard_command().empty()) return ERROR_FILE_NOT_FOUND;
    *out = new HKEY__{path, true};
    return ERROR_SUCCESS;
  }
  // Hiding wins over both the desktop's key and the values set by tests.
  if (hidden(path) || (path != personalize_key && !has_test_values(path))) return ERROR_FILE_NOT_FOUND;
  *out = new HKEY__{path};
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (!key) return ERROR_INVALID_HANDLE;
  const std::u16string n = lower_ascii(name ? std::u16string_view(name) : std::u16string_view());
  if (key->machine) {
    // The default value: the command as text with its terminating zero.
    if (!n.empty()) return ERROR_FILE_NOT_FOUND;
    // Searched for again, so a program that went away after the key was opened is reported as not
    // found.
    const std::u16string text = touch_keyboard_command();
    if (text.empty()) return ERROR_FILE_NOT_FOUND;
    // The size is in bytes and includes the terminator: "/usr/bin/onboard" has 16 characters and
    // needs 34.
    const DWORD bytes = DWORD((text.size() + 1) * sizeof(char16_t));
    if (type) *type = REG_SZ;
    if (data) {
      // Nothing is copied when the room is too small, but the needed size comes back so that the
      // caller can try again. Null data just asks for the type and size.
      if (!size || *size < bytes) {
        if (size) *size = bytes;
        return ERROR_MORE_DATA;
      }
      std::memcpy(data, text.c_str(), bytes);
    }
    if (size) *size = bytes;
    return ERROR_SUCCESS;
  }
  DWORD v = 0;
  // The test value comes first and hides the desktop's answer for the same name.
  if (!test_dword(key->path, n, v) && !desktop_dword(key->path, n, v)) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_DWORD;
  if (data) {
    if (!size || *size < 4) {
      if (size) *size = 4;
      return ERROR_MORE_DATA;
    }
    // Lowest byte first whatever the host's order: 1 is stored as 01 00 00 00.
    for (int i = 0; i < 4; ++i) data[i] = BYTE(v >> (8 * i));
  }
  if (size) *size = 4;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (!key) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

namespace platform::registry_test {

void set_dword(std::u16string_view key, std::u16string_view name, DWORD value) {
  test_table& t = tests();
  const std::u16string k = lower_ascii(key), n = lower_ascii(name);
  std::lock_guard<std::mutex> g(t.lock);
  // Overwriting keeps one entry for a key and name, which matters because test_dword stops at the
  // first match.
  for (test_value& v : t.values)
    if (v.key == k && v.name == n) {
      v.value = value;
      return;
    }
  t.values.push_back({k, n, value});
}

void set_touch_keyboard_command(std::u16string_view command) {
  test_table& t = tests();
  std::lock_guard<std::mutex> g(t.lock);
  t.touch_keyboard_command = std::u16string(command);
}

void hide_key(std::u16string_view key) {
  test_table& t = tests();
  std::lock_guard<std::mutex> g(t.lock);
  t.hidden.push_back(lower_ascii(key));
}

// Keys already open stay usable, but from here on they see the desktop's values alone.
void reset() {
  test_table& t = tests();
  std::lock_guard<std::mutex> g(t.lock);
  t.values.clear();
  t.hidden.clear();
  t.touch_keyboard_command.clear();
}

}  // namespace platform::registry_test
