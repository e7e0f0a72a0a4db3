// dravin_test::zone_scope: the process's time zone (TZ) set for the
// scope of a test and put back as it was, so that what depends on the
// local offset reads the same on every machine. A POSIX zone text without
// a daylight rule ("XYZ-2": two hours east of UTC) keeps one offset all
// year. Not for tests that run threads reading the zone meanwhile.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace dravin_test {

class zone_scope {
 public:
  explicit zone_scope(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~zone_scope() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  zone_scope(const zone_scope&) = delete;
  zone_scope& operator=(const zone_scope&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace dravin_test
