#include "platform/kernel/pl_command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"

namespace {

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

// One argument quoted so that the splitting below gives it back.
void append_quoted(std::u16string& out, const std::u16string& arg) {
  bool plain = !arg.empty();
  for (char16_t c : arg)
    if (blank(c) || c == u'"' || c == u'\n' || c == u'\v') plain = false;
  if (plain) {
    out += arg;
    return;
  }
  out += u'"';
  size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"')
      out.append(backslashes * 2 + 1, u'\\');
    else
      out.append(backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');  // before the closing quote
  out += u'"';
}

std::u16string process_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string line;
  size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    std::u16string arg = platform::to_utf16(std::string_view(bytes).substr(at, end - at));
    if (!first) line += u' ';
    if (first) {
      // the program path has no escapes: quoted whole when it holds a blank
      bool quote = arg.empty() || arg.find_first_of(u" \t") != std::u16string::npos;
      line += quote ? u"\"" + arg + u"\"" : arg;
    } else {
      append_quoted(line, arg);
    }
    first = false;
    at = end + 1;
  }
  return line;
}

std::mutex line_lock;
std::u16string* current_line = nullptr;
// Every line ever answered stays: callers hold its pointer.
std::vector<std::u16string*>& kept_lines() {
  static auto* v = new std::vector<std::u16string*>;
  return *v;
}
void set_line(std::u16string text) {
  current_line = new std::u16string(std::move(text));
  kept_lines().push_back(current_line);
}

std::u16string program_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? platform::to_utf16(std::string_view(buf, size_t(n))) : std::u16string();
}

}  // namespace

LPWSTR GetCommandLineW() {
  std::lock_guard<std::mutex> g(line_lock);
  if (!current_line) set_line(process_line());
  return current_line->data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR line, int* count) {
  if (!count) return nullptr;
  std::vector<std::u16string> args;
  std::u16string_view s = line ? std::u16string_view(line) : std::u16string_view();
  size_t i = 0;
  if (s.empty()) {
    args.push_back(program_path());
  } else {
    // the program path: quoted up to the next quote, else up to a blank
    std::u16string first;
    if (s[0] == u'"') {
      size_t end = s.find(u'"', 1);
      if (end == std::u16string_view::npos) end = s.size();
      first = s.substr(1, end - 1);
      i = end < s.size() ? end + 1 : end;
    } else {
      while (i < s.size() && !blank(s[i])) first += s[i++];
    }
    args.push_back(first);
    for (;;) {
      while (i < s.size() && blank(s[i])) ++i;
      if (i >= s.size()) break;
      std::u16string arg;
      bool quoted = false;
      while (i < s.size() && (quoted || !blank(s[i]))) {
        if (s[i] == u'\\') {
          size_t n = 0;
          while (i < s.size() && s[i] == u'\\') ++n, ++i;
          if (i < s.size() && s[i] == u'"') {
            arg.append(n / 2, u'\\');
            if (n % 2) {
              arg += u'"';
              ++i;
            }
          } else {
            arg.append(n, u'\\');
          }
          continue;
        }
        if (s[i] == u'"') {
          if (quoted && i + 1 < s.size() && s[i + 1] == u'"') {
            arg += u'"';
            i += 2;
            continue;
          }
          quoted = !quoted;
          ++i;
          continue;
        }
        arg += s[i++];
      }
      args.push_back(arg);
    }
  }
  // one block: the pointer array, then the strings
  size_t chars = 0;
  for (auto& a : args) chars += a.size() + 1;
  size_t head = sizeof(LPWSTR) * args.size();
  char* block = static_cast<char*>(std::malloc(head + chars * sizeof(WCHAR)));
  if (!block) return nullptr;
  auto** table = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + head);
  for (size_t k = 0; k < args.size(); ++k) {
    table[k] = text;
    std::memcpy(text, args[k].data(), args[k].size() * sizeof(WCHAR));
    text[args[k].size()] = 0;
    text += args[k].size() + 1;
  }
  *count = int(args.size());
  return table;
}

HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}

namespace platform {

void set_command_line(const WCHAR* line) {
  std::lock_guard<std::mutex> g(line_lock);
  set_line(line ? std::u16string(line) : process_line());
}

}  // namespace platform
