#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace dravin_test {

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace dravin_test
