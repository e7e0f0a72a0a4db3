#include "tests/support/files.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace dravin_test {

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool write_text_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return bool(out.flush());
}

namespace {

// The folders made by temp_dir, removed at exit by the process that made
// them: a forked child (a death test, a spawned helper) that exits normally
// inherits the list and must not take the folders from its parent.
std::mutex made_lock;
std::vector<std::string>* made = nullptr;
pid_t made_by = 0;

void remove_made() {
  const std::lock_guard<std::mutex> hold(made_lock);
  if (!made || getpid() != made_by) return;
  for (const std::string& dir : *made) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  made->clear();
}

}  // namespace

std::string temp_dir(const std::string& prefix) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "_XXXXXX";
  if (!mkdtemp(pattern.data())) return std::string();
  const std::lock_guard<std::mutex> hold(made_lock);
  if (!made) {
    made = new std::vector<std::string>();
    made_by = getpid();
    atexit(remove_made);
  }
  made->push_back(pattern);
  return pattern;
}

std::string png_dir() {
  const char* d = getenv("DRAVIN_TEST_PNG_DIR");
  if (!d || !*d) d = getenv("TMPDIR");
  return d && *d ? d : "/tmp";
}

}  // namespace dravin_test
