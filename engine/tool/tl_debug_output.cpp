// Debug output front ends and the byte-text searches.
#include "engine/tool/tl_debug_output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_printf.h"
#include "engine/tool/tl_sigpipe_guard.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// The two process-wide variables. They are read and written without a lock;
// atomics keep each single read and write whole.
std::atomic<debug_output_func> output_callback{&default_debug_output};
std::atomic<void*> output_param{nullptr};
std::atomic<bool> traces_on{false};

// The formatter's sink of tool::debug_output_printf: every byte is appended.
class byte_sink : public printf_output_stream {
 public:
  explicit byte_sink(array<char>& out) : _out(&out) {}
  bool put(int32_t c) override {
    _out->push(char(c));
    return true;
  }

 private:
  array<char>* _out;
};

}  // namespace

void output_debug_string(slice<char16_t> text) {
  if (!text.length) return;
  const string bytes = to_utf8(text);
  const char* p = bytes.c_str();
  size_t left = size_t(bytes.length());
  // standard error may be a pipe whose reader has gone: the text is lost,
  // the process is not
  const sigpipe_guard quiet;
  while (left) {
    const ssize_t n = ::write(2, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

void set_debug_output(void* param, debug_output_func callback) {
  output_param.store(param, std::memory_order_relaxed);
  output_callback.store(callback, std::memory_order_release);
}

debug_output_func get_debug_output(void** param) {
  if (param) *param = output_param.load(std::memory_order_relaxed);
  return output_callback.load(std::memory_order_acquire);
}

void debug_output(uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length) {
  const debug_output_func cb = output_callback.load(std::memory_order_acquire);
  if (cb) cb(output_param.load(std::memory_order_relaxed), subsystem, severity, text, length);
}

// Takes exactly `length` units: the text need not be terminated, so the unit
// at index `length` is never read.
void default_debug_output(void*, uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length) {
  if (!text || !length) return;
  if (subsystem == DEBUG_ENGINE && severity == DEBUG_INFO && !traces_shown()) return;
  output_debug_string(slice<char16_t>(text, length));
}

void show_traces(bool on) { traces_on.store(on, std::memory_order_relaxed); }
bool traces_shown() { return traces_on.load(std::memory_order_relaxed); }

void debug_output_printf(uint32_t subsystem, uint32_t severity, const char* fmt, ...) {
  array<char> bytes;
  byte_sink sink(bytes);
  va_list args;
  va_start(args, fmt);
  vprintf_stream(sink, fmt, args);
  va_end(args);
  const ustring text = utf8_to_ustring(slice<char>(bytes));
  debug_output(subsystem, severity, text.c_str(), uint32_t(text.length()));
}

// Bytes of the formatted text are read as UTF-8, so that text the engine
// formats (paths, names) reaches the output as the characters it stands for.
// A sequence cut by the 2047-byte limit is dropped.
void debug_printf(const char* fmt, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, fmt);
  tool::vsnprintf(buffer, sizeof(buffer), fmt, args);
  va_end(args);
  buffer[sizeof(buffer) - 1] = 0;
  char16_t wide[2048];
  const uint32_t n =
      utf8_to_buffer(buffer, uint32_t(std::strlen(buffer)), wide, uint32_t(sizeof(wide) / sizeof(wide[0])));
  debug_output(DEBUG_ENGINE, DEBUG_INFO, wide, n);
}

// --- searching ---------------------------------------------------------------------------
const char* find_bytes(const char* text, size_t text_length, const char* pattern, size_t pattern_length) {
  if (!text || !pattern) return nullptr;
  if (pattern_length == 0) return text;
  const size_t m = pattern_length, n = text_length;
  if (n < m) return nullptr;
  size_t skip[256];
  for (size_t& s : skip) s = m;
  const unsigned char* pat = reinterpret_cast<const unsigned char*>(pattern);
  for (size_t i = 0; i + 1 < m; ++i) skip[pat[i]] = m - 1 - i;
  const unsigned char last = pat[m - 1];
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  for (size_t p = 0; p <= n - m;) {
    const unsigned char x = t[p + m - 1];
    if (x == last && std::memcmp(t + p, pat, m - 1) == 0) return text + p;
    p += skip[x];
  }
  return nullptr;
}

const char* find_string(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  return find_bytes(text, std::strlen(text), pattern, std::strlen(pattern));
}

namespace {
// Reads a set that starts after '[' at p into `members`; returns the pattern
// position after the closing ']' (or at the pattern's end when unclosed).
const unsigned char* read_set(const unsigned char* p, bool members[256]) {
  bool negate = false;
  if (*p == '^') {
    negate = true;
    ++p;
  }
  for (int i = 0; i < 256; ++i) members[i] = negate;
  const bool add = !negate;
  if (*p == '-') {
    members['-'] = add;
    ++p;
  }
  while (*p && *p != ']') {
    if (p[1] == '-' && p[2] && p[2] != ']') {
      for (int c = p[0]; c <= p[2]; ++c) members[c] = add;
      p += 3;
    } else {
      members[*p] = add;
      ++p;
    }
  }
  return *p ? p + 1 : p;
}
}  // namespace

const char* wildcard_match(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
  const unsigned char* resume_t = nullptr;  // the resume point after the last '*'
  const unsigned char* resume_p = nullptr;
  const char* result = nullptr;
  while (*t) {
    if (*p == '*') {
      ++p;
      resume_t = t;
      resume_p = p;
      if (!result) result = text;
      continue;
    }
    if (*p == '[') {
      bool members[256];
      const unsigned char* after = read_set(p + 1, members);
      if (members[*t]) {
        if (!result) result = text;
        ++t;
        p = after;
        continue;
      }
      // A character outside the set is a mismatch like any other: the match
      // goes on from the last '*', so "a*[c]" matches "abc".
    } else if (*p && (*p == *t || *p == '?')) {
      if (!result) result = text;
      ++t;
      ++p;
      continue;
    }
    if (!resume_t) return nullptr;
    t = ++resume_t;
    p = resume_p;
  }
  return *p ? nullptr : result;
}

}  // namespace tool
