/*
 * Routes a check report to the innermost live recorder, or turns it into a failure of the running
 * test. Recorders form a stack linked by previous_, so they must end in the reverse order of their
 * construction. One mutex guards both the top of that stack and the recorders' lists.
 */
#include "tests/support/report_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

namespace dravin_test {

namespace {

std::mutex guard;
report_recorder* active = nullptr;

bool is_dir(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void strict_hook(const char* expr, const char* file, unsigned line) {
  {
    // The inner block ends the lock before ADD_FAILURE runs: the mutex is not recursive, so a
    // report raised from there would otherwise deadlock.
    std::lock_guard<std::mutex> lock(guard);
    if (active) {
      active->reports_.push_back(report{expr, file, line});
      return;
    }
  }
  ADD_FAILURE() << "unexpected check report: \"" << expr << "\" at " << file << ":" << line;
}

report_recorder::report_recorder() {
  std::lock_guard<std::mutex> lock(guard);
  previous_ = active;
  active = this;
}

report_recorder::~report_recorder() {
  std::lock_guard<std::mutex> lock(guard);
  active = previous_;
}

std::vector<report> report_recorder::reports() const {
  std::lock_guard<std::mutex> lock(guard);
  return reports_;
}

size_t report_recorder::size() const {
  std::lock_guard<std::mutex> lock(guard);
  return reports_.size();
}

size_t report_recorder::count(std::string_view expr) const {
  std::lock_guard<std::mutex> lock(guard);
  size_t n = 0;
  for (auto& r : reports_)
    if (r.expr == expr) ++n;
  return n;
}

void report_recorder::clear() {
  std::lock_guard<std::mutex> lock(guard);
  reports_.clear();
}

std::string source_dir() {
  const char* s = std::getenv("DRAVIN_SOURCE_DIR");
  return s ? s : "";
}

std::string shared_dir() {
  // An override that is not an existing directory is ignored, and the search goes on to the source
  // tree.
  if (const char* s = std::getenv("DRAVIN_SHARED_DIR"); s && is_dir(s)) return s;
  std::string src = source_dir();
  if (!src.empty() && is_dir(src + "/../shared")) return src + "/../shared";
  return "";
}

}  // namespace dravin_test
