// Test support: a private X server (Xvfb) for the tests that need a real
// display. The server runs as a child of the test on a free display number
// (found by Xvfb itself) and is stopped when the object goes.
#pragma once

#include <string>

namespace dravin_test {

class xvfb_server {
 public:
  // Starts Xvfb with one screen of the size (and, when `dpi` is given,
  // that resolution); display() is empty when it could not start (Xvfb
  // missing, or it failed).
  explicit xvfb_server(int width = 640, int height = 480, int dpi = 0);
  ~xvfb_server();
  xvfb_server(const xvfb_server&) = delete;
  xvfb_server& operator=(const xvfb_server&) = delete;

  // ":N", the value for $DISPLAY.
  const std::string& display() const { return _display; }

 private:
  int _pid = -1;
  std::string _display;
};

}  // namespace dravin_test
