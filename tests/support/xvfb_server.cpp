#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/image_tools.h"

namespace dravin_test {

xvfb_server::xvfb_server(int width, int height, int dpi) {
  if (!have_tool("Xvfb")) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string resolution = std::to_string(dpi > 0 ? dpi : 96);
    if (dpi > 0)
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi", resolution.c_str(),
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    else
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  _pid = pid;
  // Xvfb writes the display number it took, then a line feed, once ready.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) _display = ":" + number;
}

xvfb_server::~xvfb_server() {
  if (_pid <= 0) return;
  kill(_pid, SIGTERM);
  // A server now and then sleeps on past its SIGTERM (seen after GL
  // clients): after five seconds it is killed, so that no test hangs at
  // its end.
  int status;
  for (int i = 0; i < 500; ++i) {
    if (waitpid(_pid, &status, WNOHANG) == _pid) return;
    usleep(10000);
  }
  kill(_pid, SIGKILL);
  waitpid(_pid, &status, 0);
}

}  // namespace dravin_test
