/*
 * Finds executables, runs them and splits what they print into names and values. program_output
 * goes through a shell and reads standard output alone, while run_program forks, executes args[0]
 * directly and serves three pipes from one poll loop. named_numbers builds on named_lines, which
 * works on text already collected by either runner.
 */
#include "tests/support/programs.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <sys/wait.h>

namespace dravin_test {

std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current directory, so "::/bin" tries "./name" first.
    std::string p = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Output is appended, so text already in `out` stays. A command ended by a signal also gives -1.
int program_output(const std::string& command, std::string& out) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

program_run run_program(const std::vector<std::string>& args, const std::string& input) {
  program_run r;
  int in[2], out[2], err[2];
  // Close-on-exec keeps stray pipe ends out of the program, which would otherwise hold its own
  // input open and never see its end; the dup2 copies on 0 to 2 lose the flag.
  if (args.empty() || ::pipe2(in, O_CLOEXEC) != 0) return r;
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return r;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The fork comes before SIGPIPE is ignored, since an ignored signal stays ignored across exec. A
  // failed execv shows as status 127.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return r;
  }
  // feed and drain together: a program may write before it has read all
  auto* old_pipe = ::signal(SIGPIPE, SIG_IGN);
  size_t fed = 0;
  int to_child = in[1];
  if (input.empty()) {
    ::close(to_child);
    to_child = -1;
  }
  int from[2] = {out[0], err[0]};
  std::string* into[2] = {&r.out, &r.err};
  while (from[0] >= 0 || from[1] >= 0) {
    pollfd p[3];
    int n = 0;
    // Closed pipes are left out, so a slot in `p` does not tell which pipe it is; the descriptor
    // does.
    for (int i = 0; i < 2; i++)
      if (from[i] >= 0) p[n++] = {from[i], POLLIN, 0};
    if (to_child >= 0) p[n++] = {to_child, POLLOUT, 0};
    if (::poll(p, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < n; k++) {
      // Any event counts, not just POLLIN: a hangup must reach read, whose 0 closes the pipe and
      // lets the loop end.
      if (!p[k].revents) continue;
      if (p[k].fd == to_child) {
        const ssize_t w = ::write(to_child, input.data() + fed, input.size() - fed);
        if (w > 0) fed += size_t(w);
        // A program that stopped reading gives EPIPE; the rest of the input is dropped as if fed.
        if (w < 0 && errno != EINTR && errno != EAGAIN) fed = input.size();
        if (fed == input.size()) {
          ::close(to_child);
          to_child = -1;
        }
        continue;
      }
      const int i = p[k].fd == from[0] ? 0 : 1;
      char buf[1 << 16];
      const ssize_t got = ::read(from[i], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(from[i]);
        from[i] = -1;
      } else {
        into[i]->append(buf, size_t(got));
      }
    }
  }
  if (to_child >= 0) ::close(to_child);
  ::signal(SIGPIPE, old_pipe);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::map<std::string, std::string> named_lines(const std::string& out) {
  std::map<std::string, std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t eq = line.find('=');
    // Only the first "=" splits: "a=b=c" gives "a" the value "b=c".
    if (eq != std::string::npos) lines[line.substr(0, eq)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::map<std::string, long> named_numbers(const std::string& out) {
  std::map<std::string, long> numbers;
  // strtol takes leading digits, so "12px" gives 12 and "px" gives 0.
  for (const auto& [name, value] : named_lines(out)) numbers[name] = std::strtol(value.c_str(), nullptr, 10);
  return numbers;
}

}  // namespace dravin_test
