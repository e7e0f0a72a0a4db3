// Test support: reading a whole file.
#pragma once

#include <string>

namespace dravin_test {

// The bytes of the file at path, or an empty string when it cannot be read.
std::string read_text_file(const std::string& path);

}  // namespace dravin_test
