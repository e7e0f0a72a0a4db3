// Test support: how much resident memory a piece of work took at its peak,
// from the kernel's high-water mark of the process (reset before the work
// through /proc/self/clear_refs), so that earlier tests of the same process
// do not hide it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace dravin_test {

// A "VmRSS:"-style field of /proc/self/status in KiB; -1 when absent.
inline int64_t status_kib(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size(), field) == 0) return std::stoll(line.substr(field.size()));
  return -1;
}

// The growth of the resident set over its size before `work`, at the
// peak, in KiB; -1 when the kernel keeps no resettable high-water mark.
template <class Work> int64_t peak_growth_kib(Work work) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    if (!reset || !(reset << "5" << std::flush)) return -1;
  }
  const int64_t before = status_kib("VmRSS:");
  work();
  const int64_t peak = status_kib("VmHWM:");
  if (before < 0 || peak < 0) return -1;
  return peak > before ? peak - before : 0;
}

}  // namespace dravin_test
