/*
 * Splits, trims, lowercases and compares byte strings through functions that share no state and
 * leave the caller's strings as they were.
 */
#include "tools/reftest/rt_text.h"

#include <cctype>

namespace reftest {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // The last part is pushed before returning, so "a," gives "a" and "", and an empty string
    // gives one empty part.
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n\f");
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(" \t\r\n\f") - a + 1);
}

std::string lower_case(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace reftest
