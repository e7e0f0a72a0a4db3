// Test support: capturing the engine's check reports.
//
// The test runner installs a strict hook: a report that no recorder expects
// fails the running test. A report_recorder in scope captures reports
// instead, so a test can assert that a given check fired.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dravin_test {

struct report {
  std::string expr;
  std::string file;  // stem, "engine/tool/tl_array"
  unsigned line;
};

class report_recorder {
 public:
  report_recorder();
  ~report_recorder();
  report_recorder(const report_recorder&) = delete;
  report_recorder& operator=(const report_recorder&) = delete;

  std::vector<report> reports() const;
  size_t size() const;
  // How many reports carried exactly this expression text.
  size_t count(std::string_view expr) const;
  bool saw(std::string_view expr) const { return count(expr) > 0; }
  // True when exactly one report was made and it carried this text.
  bool only(std::string_view expr) const { return size() == 1 && saw(expr); }
  void clear();

 private:
  friend void strict_hook(const char*, const char*, unsigned);
  report_recorder* previous_;
  std::vector<report> reports_;
};

// The hook the test runner installs: it hands a report to the innermost
// recorder in scope, and fails the running test when there is none.
void strict_hook(const char* expr, const char* file, unsigned line);

// The folder of shared test data (the ../shared of the source tree), or an
// empty string when it is absent. DRAVIN_SHARED_DIR overrides the search.
std::string shared_dir();

// The project's source root (DRAVIN_SOURCE_DIR, set by CTest).
std::string source_dir();

}  // namespace dravin_test
