// The runner's small text helpers, over bytes (the suite's files are read
// as they are, whatever their encoding): ASCII case and white space only.
#pragma once

#include <string>
#include <vector>

namespace reftest {

// The parts between the separators ("a,,b" gives "a", "", "b").
std::vector<std::string> split(const std::string& s, char sep);
// Without the leading and trailing spaces, tabs, newlines and form feeds.
std::string trimmed(const std::string& s);
std::string lower_case(std::string s);
bool ends_with(const std::string& s, const std::string& tail);

}  // namespace reftest
