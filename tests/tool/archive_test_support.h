// Test support for the archive tests: generated data, temporary folders and
// running the system's archive tools as peers.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace archive_test {

// A small deterministic generator (xorshift64*).
class rng {
 public:
  explicit rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
  }
  uint32_t below(uint32_t n) { return uint32_t(next() % n); }

 private:
  uint64_t s_;
};

inline std::vector<uint8_t> random_bytes(size_t n, uint64_t seed) {
  rng r(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(r.next() >> 56);
  return v;
}

// Text-like bytes: words from a small vocabulary, spaces and line breaks.
inline std::vector<uint8_t> text_bytes(size_t n, uint64_t seed) {
  static const char* words[] = {"the",    "element", "style", "of", "<div>",  "class=", "margin",   "0px", "function",
                                "return", "var",     "{",     "}",  "color:", "#fff;",  "document", "and", "width"};
  rng r(seed);
  std::vector<uint8_t> v;
  v.reserve(n);
  while (v.size() < n) {
    const char* w = words[r.below(sizeof(words) / sizeof(words[0]))];
    for (const char* p = w; *p && v.size() < n; ++p) v.push_back(uint8_t(*p));
    if (v.size() < n) v.push_back(r.below(10) == 0 ? '\n' : ' ');
  }
  return v;
}

// Mixed content: runs of repeats, text and noise.
inline std::vector<uint8_t> mixed_bytes(size_t n, uint64_t seed) {
  rng r(seed);
  std::vector<uint8_t> v;
  v.reserve(n);
  while (v.size() < n) {
    const uint32_t kind = r.below(3), len = 1 + r.below(600);
    for (uint32_t i = 0; i < len && v.size() < n; ++i) {
      if (kind == 0)
        v.push_back(uint8_t('a' + (i % 3)));
      else if (kind == 1)
        v.push_back(uint8_t(r.next() >> 60));
      else
        v.push_back(uint8_t(r.next() >> 56));
    }
  }
  return v;
}

// A folder under $TMPDIR (or /tmp), removed with its content at the end.
class temp_dir {
 public:
  temp_dir() {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/dravin-archive-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~temp_dir() {
    if (!path_.empty())
      nftw(
          path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
          FTW_DEPTH | FTW_PHYS);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Writes a file, creating its folders.
inline bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
inline bool write_file(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  return v;
}

// Runs a shell command; its exit status (-1 when it could not run).
inline int run(const std::string& cmd) {
  const int s = std::system(cmd.c_str());
  return s == -1 ? -1 : WEXITSTATUS(s);
}

// Whether a program is on the PATH.
inline bool has_program(const char* name) { return run(std::string("command -v ") + name + " >/dev/null 2>&1") == 0; }

}  // namespace archive_test
