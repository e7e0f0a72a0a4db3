// Test support: reading a whole file, a fresh folder for a test's files and
// the folder for pictures to look at.
#pragma once

#include <string>

namespace dravin_test {

// The bytes of the file at path, or an empty string when it cannot be read.
std::string read_text_file(const std::string& path);

// Writes the bytes as the whole file at path; false when it cannot.
bool write_text_file(const std::string& path, const std::string& bytes);

// A new empty folder under $TMPDIR (or /tmp) whose name starts with the
// prefix; its path. The folder and everything in it are removed when the
// test program ends normally, so runs leave nothing behind.
std::string temp_dir(const std::string& prefix);

// Where tests write the pictures to look at: $DRAVIN_TEST_PNG_DIR, else
// $TMPDIR, else /tmp.
std::string png_dir();

}  // namespace dravin_test
