// Test support for the image codec tests: the outside tools that make and
// read test images (ImageMagick, netpbm, the WebP and JPEG tools, ffmpeg),
// a scratch folder, files, and Netpbm images read back for comparison.
//
// Tests that need a tool ask have_tool first and skip, saying which tool is
// missing, when it is not installed (tools/setup.sh installs them all).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dravin_test {

// Whether a program of that name is on PATH.
bool have_tool(const std::string& name);

// Runs a shell command line; returns its exit status (-1 when it could not
// run). Standard output goes to `out` when given, else it is dropped;
// standard error is dropped.
int run(const std::string& command, std::string* out = nullptr);

// A command's standard output with every run of spaces made one space
// (for tools that align their columns, such as pdfinfo).
std::string squeezed_output(const std::string& command);

std::vector<uint8_t> read_file(const std::string& path);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it
// when the object goes.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  std::string path(const std::string& name) const { return _path + "/" + name; }
  const std::string& root() const { return _path; }

 private:
  std::string _path;
};

// A Netpbm image (PBM, PGM, PPM in binary form, or PAM) with its samples
// scaled to 8 bits (16-bit samples keep their high byte; lower maxvals are
// stretched to 0-255) and expanded to red, green, blue, alpha.
struct rgba_image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // straight alpha
  bool ok() const { return width > 0 && height > 0; }
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};
rgba_image read_netpbm(const std::vector<uint8_t>& bytes);
// The frames of a raw RGBA stream (as ffmpeg writes it), each w x h.
std::vector<rgba_image> split_frames(const std::vector<uint8_t>& raw, int width, int height);

// A quoted argument for a shell command line.
std::string quote(const std::string& s);

// A Python 3 interpreter that can import Pillow (the one on PATH, else the
// system's /usr/bin/python3); empty when there is none.
std::string pillow_python();

}  // namespace dravin_test
