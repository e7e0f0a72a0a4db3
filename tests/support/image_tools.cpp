/*
 * Runs outside programs through the shell and turns the bytes they produce into pictures that
 * tests can compare. The interpreter search and squeezed_output both go through run(), while
 * read_netpbm and split_frames work on bytes already in memory. Failures come back as values, not
 * exceptions: -1, an empty string or vector, or a picture whose ok() is false.
 */
#include "tests/support/image_tools.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace dravin_test {

std::string quote(const std::string& s) {
  std::string q = "'";
  // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
  // escaped quote and reopens: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string pillow_python() {
  // Searched once per process; the answer is kept even when it is empty.
  static const std::string found = [] {
    for (const char* py : {"python3", "/usr/bin/python3"})
      if (run(std::string(py) + " -c 'import PIL'") == 0) return std::string(py);
    return std::string();
  }();
  return found;
}

bool have_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current folder.
    const std::string p = (dir.empty() ? "." : dir) + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Output is appended, so text already in the caller's string stays in front.
int run(const std::string& command, std::string* out) {
  // The parentheses make the redirections cover the whole command, including lists such as "a; b",
  // not just its last part.
  const std::string line = "(" + command + ") 2>/dev/null" + (out ? "" : " >/dev/null");
  FILE* p = popen(line.c_str(), "r");
  if (!p) return -1;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    if (out) out->append(buf, n);
  const int status = pclose(p);
  // A shell that did not exit normally has no exit code, so it gives -1 too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string squeezed_output(const std::string& command) {
  std::string out, squeezed;
  // The exit status is dropped: a failed command yields whatever it printed. Line breaks and tabs
  // are kept.
  run(command, &out);
  for (char c : out)
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  return squeezed;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives the same empty result as an empty file.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

scratch_dir::scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in zero. On
  // failure the path stays empty.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (mkdtemp(buf.data())) _path = buf.data();
}

scratch_dir::~scratch_dir() {
  // everything under it: the folders a case (or a program it ran) made too
  std::error_code ec;
  // The empty check keeps a failed constructor from leading to a removal, and the error code form
  // reports trouble without throwing from a destructor.
  if (!_path.empty()) std::filesystem::remove_all(_path, ec);
}

namespace {

// The next header token of a Netpbm file (comments skipped).
std::string token(const std::vector<uint8_t>& b, size_t& at) {
  // Loops because white space and comment lines may alternate before a token. The token ends in
  // front of its white space, which is left unread; at the end of the data it is empty.
  for (;;) {
    while (at < b.size() && std::isspace(b[at])) ++at;
    if (at < b.size() && b[at] == '#') {
      while (at < b.size() && b[at] != '\n') ++at;
      continue;
    }
    break;
  }
  std::string t;
  while (at < b.size() && !std::isspace(b[at])) t += char(b[at++]);
  return t;
}

uint8_t scale(uint32_t v, uint32_t maxval) {
  if (maxval == 255) return uint8_t(v);
  if (maxval > 255) return uint8_t(v >> 8);  // the high byte, as 16-bit samples are stripped
  // Adding half of maxval rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, where plain
  // division would give 131.
  return uint8_t((v * 255 + maxval / 2) / maxval);
}

}  // namespace

rgba_image read_netpbm(const std::vector<uint8_t>& b) {
  rgba_image img;
  size_t at = 0;
  const std::string magic = token(b, at);
  int w = 0, h = 0, depth = 0;
  uint32_t maxval = 1;
  if (magic == "P7") {
    // Fields may come in any order. An empty token means the data ran out, which ends the loop on
    // a cut-off header.
    for (std::string t = token(b, at); !t.empty() && t != "ENDHDR"; t = token(b, at)) {
      if (t == "WIDTH")
        w = std::atoi(token(b, at).c_str());
      else if (t == "HEIGHT")
        h = std::atoi(token(b, at).c_str());
      else if (t == "DEPTH")
        depth = std::atoi(token(b, at).c_str());
      else if (t == "MAXVAL")
        maxval = uint32_t(std::atoi(token(b, at).c_str()));
      else if (t == "TUPLTYPE")
        token(b, at);
    }
  } else if (magic == "P5" || magic == "P6") {
    w = std::atoi(token(b, at).c_str());
    h = std::atoi(token(b, at).c_str());
    maxval = uint32_t(std::atoi(token(b, at).c_str()));
    depth = magic == "P5" ? 1 : 3;
  } else {
    return img;
  }
  // Exactly one is skipped, because the first sample may itself have the value of a space or line
  // break.
  ++at;  // the single white-space character after the header
  const size_t bytes_per = maxval > 255 ? 2 : 1;
  // Keeps the loop below inside the data and inside its four-sample array. Extra bytes at the end
  // are accepted and ignored; img still has zero size here, so ok() is false.
  if (w <= 0 || h <= 0 || depth < 1 || depth > 4 || b.size() < at + size_t(w) * h * depth * bytes_per) return img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    uint8_t s[4];
    for (int c = 0; c < depth; ++c) {
      // Samples are interleaved: with depth 3, pixel 2's second sample is number 7, at byte 7 or,
      // with two-byte samples, byte 14.
      const size_t o = at + (i * depth + c) * bytes_per;
      const uint32_t v = bytes_per == 2 ? (uint32_t(b[o]) << 8 | b[o + 1]) : b[o];
      s[c] = scale(v, maxval);
    }
    uint8_t* d = &img.rgba[i * 4];
    // One or two samples are grey with optional alpha, so grey fills all three colours; a missing
    // alpha becomes opaque.
    if (depth <= 2) {
      d[0] = d[1] = d[2] = s[0];
      d[3] = depth == 2 ? s[1] : 255;
    } else {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      d[3] = depth == 4 ? s[3] : 255;
    }
  }
  return img;
}

std::vector<rgba_image> split_frames(const std::vector<uint8_t>& raw, int width, int height) {
  std::vector<rgba_image> frames;
  const size_t n = size_t(width) * height * 4;
  // A zero frame size would never advance, so it gives no frames. An incomplete last frame is
  // dropped: 40 bytes of 2x2 frames, 16 bytes each, make two.
  for (size_t at = 0; n && at + n <= raw.size(); at += n) {
    rgba_image f;
    f.width = width;
    f.height = height;
    f.rgba.assign(raw.begin() + long(at), raw.begin() + long(at + n));
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace dravin_test
