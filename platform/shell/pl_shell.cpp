#include "platform/shell/pl_shell.h"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/pl_child_signals.h"
#include "platform/base/pl_memory.h"
#include "platform/base/pl_text.h"
#include "platform/base/pl_thread.h"

extern char** environ;

const KNOWNFOLDERID FOLDERID_Downloads = {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};

namespace {

bool is_absolute(const char* p) { return p && p[0] == '/'; }

std::string without_trailing_slash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// $HOME when it is an absolute path, else the password database's home.
std::string home_dir() {
  const char* h = std::getenv("HOME");
  if (is_absolute(h)) return without_trailing_slash(h);
  long max = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(max > 0 ? size_t(max) : 16384);
  struct passwd pw, *found = nullptr;
  int err;
  while ((err = getpwuid_r(getuid(), &pw, scratch.data(), scratch.size(), &found)) == ERANGE)
    scratch.resize(scratch.size() * 2);
  if (err != 0 || !found || !is_absolute(found->pw_dir)) return std::string();
  return without_trailing_slash(found->pw_dir);
}

// An XDG base folder: the variable when it holds an absolute path, else
// the default under the home folder.
std::string base_dir(const std::string& home, const char* variable, const char* under_home) {
  const char* v = std::getenv(variable);
  if (is_absolute(v)) return without_trailing_slash(v);
  return home + "/" + under_home;
}

// The value of `key` (XDG_DOWNLOAD_DIR) in user-dirs.dirs, with "$HOME"
// expanded; empty when the file has no valid entry for it.
std::string user_dirs_entry(const std::string& home, const std::string& key) {
  std::ifstream in(base_dir(home, "XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string line, found;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] == '#') continue;
    if (line.compare(i, key.size() + 1, key + "=") != 0) continue;
    std::string raw = line.substr(i + key.size() + 1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r')) raw.pop_back();
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    std::string value;  // shell escapes: a backslash keeps the next character
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '\\' && k + 1 < raw.size()) ++k;
      value += raw[k];
    }
    if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
      found = home + value.substr(5);
    } else if (is_absolute(value.c_str())) {
      found = value;
    } else {
      continue;  // neither form the file may hold
    }
    found = without_trailing_slash(found);  // a later line of the same key wins, as in a shell
  }
  return found;
}

// An XDG user folder: XDG_<key>_DIR, else user-dirs.dirs, else ~/<name>.
std::string user_dir(const std::string& home, const char* key, const char* name) {
  const std::string variable = std::string("XDG_") + key + "_DIR";
  const char* v = std::getenv(variable.c_str());
  if (is_absolute(v)) return without_trailing_slash(v);
  const std::string entry = user_dirs_entry(home, variable);
  if (!entry.empty()) return entry;
  return home + "/" + name;
}

// The path of a folder code; false when it has none.
bool folder_of(int csidl, std::string& out) {
  switch (csidl) {
    case CSIDL_SYSTEM: out = platform::to_utf8(platform::system_folder); return true;
    case CSIDL_PROGRAM_FILES: out = "/usr/bin"; return true;
    case CSIDL_DRIVES: return false;
    default: break;
  }
  const std::string home = home_dir();
  if (home.empty()) return false;
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: out = user_dir(home, "DESKTOP", "Desktop"); return true;
    case CSIDL_PERSONAL: out = user_dir(home, "DOCUMENTS", "Documents"); return true;
    case CSIDL_MYMUSIC: out = user_dir(home, "MUSIC", "Music"); return true;
    case CSIDL_MYVIDEO: out = user_dir(home, "VIDEOS", "Videos"); return true;
    case CSIDL_MYPICTURES: out = user_dir(home, "PICTURES", "Pictures"); return true;
    case CSIDL_APPDATA: out = base_dir(home, "XDG_DATA_HOME", ".local/share"); return true;
    case CSIDL_PROFILE: out = home; return true;
    default: return false;
  }
}

}  // namespace

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create) {
  std::string folder;
  if (!path || !folder_of(csidl, folder)) return FALSE;
  return platform::copy_out(platform::to_utf16(folder), path, MAX_PATH) ? TRUE : FALSE;
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  if (!(id == FOLDERID_Downloads)) return E_INVALIDARG;
  const std::string home = home_dir();
  if (home.empty()) return E_FAIL;
  const std::u16string folder = platform::to_utf16(user_dir(home, "DOWNLOAD", "Downloads"));
  auto* out = static_cast<PWSTR>(CoTaskMemAlloc((folder.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  platform::copy_out(folder, out, DWORD(folder.size() + 1));
  *path = out;
  return S_OK;
}

BOOL PathIsRelativeW(LPCWSTR path) { return (path && path[0] == u'/') ? FALSE : TRUE; }

// --- opening with the associated application -------------------------------------------
namespace {

// The opener's own test for a URL: letters, digits, "+", "-" or "." up to
// a ":".
bool looks_like_url(const std::string& s) {
  auto scheme_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  };
  size_t i = 0;
  while (i < s.size() && scheme_char(s[i])) ++i;
  return i > 0 && i < s.size() && s[i] == ':';
}

// Starts the program with the argument vector (found on PATH when
// `search`), default signal handling and nothing blocked, and collects its
// exit status on a thread of its own, so that no zombie is left: 42 when it
// started, else an SE_ERR_* code.
uintptr_t spawn_detached(const char* program, char* const* argv, bool search) {
  posix_spawnattr_t attr;
  if (!platform::child_spawn_attributes(&attr)) return SE_ERR_OOM;
  pid_t pid = 0;
  const int err = search ? posix_spawnp(&pid, program, nullptr, &attr, argv, environ)
                         : posix_spawn(&pid, program, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (err == ENOENT) return SE_ERR_FNF;
  if (err == EACCES) return SE_ERR_ACCESSDENIED;
  if (err == ENOMEM) return SE_ERR_OOM;
  if (err != 0) return SE_ERR_NOASSOC;
  // Reaped by a thread of its own; when the system refuses one, the
  // program runs all the same and stays unreaped once it ends.
  platform::start_detached_thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  return 42;
}

BOOL fail(SHELLEXECUTEINFOW* info, uintptr_t code) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(code);
  return FALSE;
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) return FALSE;
  if (info->lpVerb && !platform::equal_ascii_nocase(info->lpVerb, u"open")) return fail(info, SE_ERR_NOASSOC);
  if ((info->lpParameters && info->lpParameters[0]) || (info->lpDirectory && info->lpDirectory[0]))
    return fail(info, SE_ERR_NOASSOC);
  const std::string file = platform::to_utf8(info->lpFile);
  if (file.empty()) return fail(info, SE_ERR_FNF);
  struct stat st;
  if (!looks_like_url(file) && stat(file.c_str(), &st) != 0) return fail(info, SE_ERR_FNF);

  char opener[] = "xdg-open";
  std::vector<char> arg(file.begin(), file.end());
  arg.push_back(0);
  char* argv[] = {opener, arg.data(), nullptr};
  const uintptr_t code = spawn_detached(opener, argv, true);
  if (code <= 32) return fail(info, code);
  info->hInstApp = reinterpret_cast<HINSTANCE>(code);
  return TRUE;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file_name, LPCWSTR parameters, LPCWSTR directory, int) {
  if (verb && verb[0] && !platform::equal_ascii_nocase(verb, u"open"))
    return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
  const std::string file = platform::to_utf8(file_name ? file_name : u"");
  if (file.empty()) return reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
  struct stat st;
  const bool local = !looks_like_url(file);
  if (local && stat(file.c_str(), &st) != 0) return reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
  if (local && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
    if (directory && directory[0]) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    // A program starts as an argument vector: its path, then the
    // parameters split at spaces; no shell sees any of it.
    std::vector<std::string> words{file};
    const std::string params = platform::to_utf8(parameters ? parameters : u"");
    size_t start = 0;
    while (start < params.size()) {
      const size_t end = std::min(params.find(' ', start), params.size());
      if (end > start) words.push_back(params.substr(start, end - start));
      start = end + 1;
    }
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const std::string& w : words) storage.emplace_back(w.begin(), w.end()), storage.back().push_back(0);
    for (auto& w : storage) argv.push_back(w.data());
    argv.push_back(nullptr);
    return reinterpret_cast<HINSTANCE>(spawn_detached(storage[0].data(), argv.data(), false));
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = file_name;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  ShellExecuteExW(&info);
  return info.hInstApp;
}
