// test262_run: runs the ECMAScript conformance suite against the script
// engine and compares the results with the committed baseline of expected
// failures.
//
//   test262_run [--root DIR] [--jobs N] [--timeout SECONDS] [--baseline FILE]
//               [--reasons FILE] [--skip-features FILE] [--run-once FILE]
//               [--every N] [--update-baseline] [--verbose] [PATH...]
//
// Without --root the suite archive of the shared test data is unpacked into
// the build tree (and the run is skipped, exit status 77, when the archive
// is absent). PATHs are files or directories below the root ("test/..." or
// relative to test/); the default is the whole of test/. --every N runs the
// first test file and every Nth after it, in the sorted order of the files
// under the PATHs: a fixed sample of every directory, as the sanitizer build
// runs it (a sample cannot rewrite the baseline, which lists the whole).
//
// Every test runs in its own child process, forked from a worker process
// that has already evaluated the default harness (assert.js and sta.js);
// there is one worker per job. A test may use --timeout seconds of CPU time
// (more by default in a sanitizer build), so a busy machine slows the run
// but fails no test; a test that stops using the CPU without ending is
// stopped after ten times that long. The tests of the run-once list, whose
// strictness plays no part, run in one mode. The exit status is 1 when a
// test fails that the baseline does not list, 0 otherwise;
// --update-baseline rewrites the baseline from the run, keeping the reasons
// it had.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/suite_archive/suite_archive.h"
#include "tools/test262/t262_baseline.h"
#include "tools/test262/t262_host.h"
#include "tools/test262/t262_meta.h"

namespace fs = std::filesystem;
using namespace t262;

namespace {

// The CPU seconds a test may use. The sanitizers make the engine several
// times slower; the heaviest tests (tens of thousands of evaluations) take
// about 20 s of CPU under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const double default_timeout = 120;
#else
const double default_timeout = 30;
#endif
// A test that uses no CPU (it waits for something that never comes) is
// stopped after this many times its CPU limit on the clock.
const double idle_factor = 10;

struct options {
  std::string root;
  int jobs = 0;
  int every = 1;
  double timeout = default_timeout;
  std::string baseline_file = T262_SOURCE_DIR "/baseline.txt";
  std::string reasons_file = T262_SOURCE_DIR "/baseline_reasons.txt";
  std::string skip_file = T262_SOURCE_DIR "/features_skip.txt";
  std::string once_file = T262_SOURCE_DIR "/run_once.txt";
  bool update = false;
  bool verbose = false;
  std::vector<std::string> paths;
};

// Test runs need room for deep recursion tests but must not take the machine.
const size_t memory_limit = size_t(1) << 30;
const size_t max_child_output = 64 * 1024;
const char result_marker[] = "\n@@t262-result ";

bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

bool write_all(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    ssize_t n = write(fd, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += n;
  }
  return true;
}

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int usage() {
  fprintf(stderr,
          "usage: test262_run [--root DIR] [--jobs N] [--timeout SECONDS] [--baseline FILE] [--reasons FILE]\n"
          "                   [--skip-features FILE] [--run-once FILE] [--every N] [--update-baseline] [--verbose]\n"
          "                   [PATH...]\n");
  return 2;
}

// ---- the suite's location ---------------------------------------------------------------------------

// Unpacks the suite archive of the shared test data into the build tree
// (tools/suite_archive); the root, or an empty string after a message
// (*skip set when the archive is absent).
std::string unpack_suite(bool* skip) {
  const suite_archive::unpacked u =
      suite_archive::unpack(suite_archive::shared_path(T262_REPO_DIR, "test262/test262-dev.tar.xz"),
                            T262_BUILD_DIR "/suite", "test262", "harness");
  if (u.absent) {
    printf("test262: skipped: %s\n", u.message.c_str());
    *skip = true;
  } else if (u.root.empty()) {
    fprintf(stderr, "test262_run: %s\n", u.message.c_str());
  }
  return u.root;
}

// The test files under the given paths ("test/..." relative to the root),
// sorted; module fixtures are not tests.
bool collect_tests(const std::string& root, const std::vector<std::string>& paths, std::vector<std::string>* out) {
  for (const std::string& p : paths) {
    fs::path full = fs::path(root) / p;
    std::error_code ec;
    if (fs::is_regular_file(full, ec)) {
      out->push_back(p);
      continue;
    }
    if (!fs::is_directory(full, ec)) {
      fprintf(stderr, "test262_run: no such test or directory: %s\n", full.c_str());
      return false;
    }
    for (auto it = fs::recursive_directory_iterator(full, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (ec) break;
      if (!it->is_regular_file()) continue;
      std::string name = it->path().filename().string();
      if (name.size() < 3 || name.compare(name.size() - 3, 3, ".js") != 0) continue;
      if (name.find("_FIXTURE") != std::string::npos) continue;
      out->push_back(fs::relative(it->path(), root).string());
    }
  }
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
  return true;
}

// ---- running tests in child processes --------------------------------------------------------------
//
// The coordinator forks the workers right after the default harness has been
// evaluated, while its memory is small; every worker then forks one child per
// test run from that warm state and watches it (result, crash, time limit).
// The coordinator itself never forks again: its own memory grows with the
// results, and a fork copies the page tables of everything the parent holds.

struct runner {
  options opt;
  std::string root;
  test_realm warm;  // the realm every child starts from
  std::string child_output;

  // Runs in the child: the test's own harness files, then the test.
  mode_result child_run(const std::string& path, run_mode mode) {
    mode_result r;
    r.mode = mode;
    r.result = outcome::fail;
    std::string source, error;
    test_meta meta;
    if (!read_file(root + "/" + path, &source)) {
      r.message = "cannot read the test";
      return r;
    }
    if (!parse_meta(source, &meta, &error)) {
      r.message = "metadata: " + error;
      return r;
    }
    test_realm fresh;
    test_realm* realm = &warm;
    if (meta.has(flag_raw) || meta.has(flag_module)) {
      // raw tests and modules get a realm without the harness
      if (!new_realm(&fresh, memory_limit, &error)) {
        r.message = error;
        return r;
      }
      realm = &fresh;
    }
    JS_UpdateStackTop(realm->rt);
    for (const std::string& name : harness_files(meta)) {
      // the warm realm already has the default pair
      if (realm == &warm && (name == "assert.js" || name == "sta.js")) continue;
      std::string text;
      if (!read_file(root + "/harness/" + name, &text)) {
        r.message = "missing harness file " + name;
        return r;
      }
      if (!eval_harness(realm, text, name, &error)) {
        r.message = "harness error: " + error;
        return r;
      }
    }
    return run_test(realm, meta, source, root + "/" + path, mode);
  }

  [[noreturn]] void child_main(const std::string& path, run_mode mode, int fd) {
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
    // the test's CPU time is its limit (SIGXCPU, then SIGKILL a second
    // later); a killed test leaves no core file
    const rlim_t seconds = rlim_t(ceil(opt.timeout));
    const rlimit cpu = {seconds, seconds + 1}, core = {0, 0};
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &core);
    mode_result r = child_run(path, mode);
    std::string line = result_marker + std::string(outcome_mark(r.result)) + " " + r.message + "\n";
    fflush(stdout);
    write_all(1, line);
    _exit(0);
  }

  // Runs one test in a child process and waits for its result, its end or
  // the time limit.
  mode_result supervise(const std::string& path, run_mode mode) {
    mode_result m;
    m.mode = mode;
    m.result = outcome::crash;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
      m.message = std::string("pipe: ") + strerror(errno);
      return m;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      m.message = std::string("fork: ") + strerror(errno);
      return m;
    }
    if (pid == 0) {
      close(fds[0]);
      child_main(path, mode, fds[1]);
    }
    close(fds[1]);
    // one buffer for every run: a worker that freed one per test would fill
    // the sanitizer's quarantine, and every later fork would copy it
    std::string& output = child_output;
    if (output.capacity() < max_child_output + 8192) output.reserve(max_child_output + 8192);
    output.clear();
    bool timed_out = false;
    const double deadline = now_seconds() + opt.timeout * idle_factor;
    for (;;) {
      double left = deadline - now_seconds();
      if (left <= 0) {
        kill(pid, SIGKILL);
        timed_out = true;
        break;
      }
      pollfd p = {fds[0], POLLIN, 0};
      int n = poll(&p, 1, (int)(left * 1000) + 1);
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) continue;
      char buf[8192];
      ssize_t got = read(fds[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      output.append(buf, got);
      if (output.size() > max_child_output) output.erase(0, output.size() - max_child_output);
    }
    close(fds[0]);
    int status = 0;
    rusage usage = {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    mode_result r = finish(mode, output, status, timed_out, opt.timeout, cpu);
    r.cpu_seconds = cpu;
    return r;
  }

  // The worker's loop: "id mode path" lines in, "id MARK CPU-SECONDS message"
  // lines out.
  [[noreturn]] void worker_main(int cmd_fd, int result_fd) {
    FILE* in = fdopen(cmd_fd, "r");
    char* line = nullptr;
    size_t cap = 0;
    ssize_t len;
    while (in && (len = getline(&line, &cap, in)) > 0) {
      std::string l(line, len);
      while (!l.empty() && l.back() == '\n') l.pop_back();
      size_t a = l.find(' '), b = a == std::string::npos ? a : l.find(' ', a + 1);
      if (b == std::string::npos) continue;
      run_mode mode = l.substr(a + 1, b - a - 1) == "1" ? run_mode::strict : run_mode::non_strict;
      mode_result r = supervise(l.substr(b + 1), mode);
      std::string msg = r.message;
      for (char& c : msg)
        if (c == '\n' || c == '\r') c = ' ';
      char cpu[32];
      snprintf(cpu, sizeof cpu, "%.2f", r.cpu_seconds);
      if (!write_all(result_fd, l.substr(0, a) + " " + outcome_mark(r.result) + " " + cpu + " " + msg + "\n")) break;
    }
    _exit(0);
  }

  // What a finished child left: its result line, or the mark of a crash or
  // a timeout with the end of what it printed.
  static mode_result finish(run_mode mode, const std::string& output, int status, bool timed_out, double limit,
                            double cpu) {
    mode_result m;
    m.mode = mode;
    char seconds[32];
    if (timed_out) {
      snprintf(seconds, sizeof seconds, "%.0f", limit * idle_factor);
      m.result = outcome::timeout;
      m.message = std::string("no result within ") + seconds + " s while hardly using the CPU";
      return m;
    }
    // the soft limit's SIGXCPU, or the hard limit's SIGKILL when the test
    // ignored the first
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpu >= limit))) {
      snprintf(seconds, sizeof seconds, "%.0f", limit);
      m.result = outcome::timeout;
      m.message = std::string("no result within the time limit (") + seconds + " s of CPU)";
      return m;
    }
    size_t at = output.rfind(result_marker);
    if (at != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      std::string line = output.substr(at + strlen(result_marker));
      while (!line.empty() && line.back() == '\n') line.pop_back();
      size_t sp = line.find(' ');
      m.result = line.substr(0, sp) == "PASS" ? outcome::pass : outcome::fail;
      m.message = sp == std::string::npos ? std::string() : line.substr(sp + 1);
      return m;
    }
    m.result = outcome::crash;
    if (WIFSIGNALED(status))
      m.message = std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                  strsignal(WTERMSIG(status)) + ")";
    else
      m.message = "exit status " + std::to_string(WEXITSTATUS(status));
    // the sanitizers end with a summary line; otherwise the last line printed
    std::string out = output;
    size_t summary = out.rfind("SUMMARY:");
    std::string tail;
    if (summary != std::string::npos) {
      tail = out.substr(summary, out.find('\n', summary) - summary);
    } else {
      while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
      size_t nl = out.rfind('\n');
      tail = nl == std::string::npos ? out : out.substr(nl + 1);
    }
    if (!tail.empty()) m.message += ": " + tail.substr(0, 300);
    return m;
  }
};

struct worker {
  pid_t pid = -1;
  int cmd_fd = -1;
  int result_fd = -1;
  bool busy = false;
  size_t job = 0;
  std::string input;
};

void stop_workers(std::vector<worker>& workers) {
  for (worker& w : workers)
    if (w.pid >= 0) {
      close(w.cmd_fd);
      close(w.result_fd);
      waitpid(w.pid, nullptr, 0);
      w.pid = -1;
    }
}

std::string dir_key(const std::string& path) {
  // test/<group>/<dir>/...: two levels under test/
  size_t a = path.find('/');
  if (a == std::string::npos) return path;
  size_t b = path.find('/', a + 1);
  if (b == std::string::npos) return path.substr(a + 1);
  size_t c = path.find('/', b + 1);
  if (c == std::string::npos) return path.substr(a + 1, b - a - 1);
  return path.substr(a + 1, c - a - 1);
}

}  // namespace

int main(int argc, char** argv) {
  options opt;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--root") {
      if (!value(&opt.root)) return usage();
    } else if (a == "--jobs" || a == "-j") {
      if (!value(&v) || (opt.jobs = atoi(v.c_str())) <= 0) return usage();
    } else if (a == "--timeout") {
      if (!value(&v) || (opt.timeout = atof(v.c_str())) <= 0) return usage();
    } else if (a == "--baseline") {
      if (!value(&opt.baseline_file)) return usage();
    } else if (a == "--reasons") {
      if (!value(&opt.reasons_file)) return usage();
    } else if (a == "--skip-features") {
      if (!value(&opt.skip_file)) return usage();
    } else if (a == "--run-once") {
      if (!value(&opt.once_file)) return usage();
    } else if (a == "--every") {
      if (!value(&v) || (opt.every = atoi(v.c_str())) <= 0) return usage();
    } else if (a == "--update-baseline") {
      opt.update = true;
    } else if (a == "--verbose") {
      opt.verbose = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      opt.paths.push_back(a);
    }
  }
  if (opt.every > 1 && opt.update) return usage();
  if (opt.jobs <= 0) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    opt.jobs = n > 0 ? (int)n : 2;
  }

  runner run;
  run.opt = opt;
  if (opt.root.empty()) {
    bool skip = false;
    run.root = unpack_suite(&skip);
    if (run.root.empty()) return skip ? 77 : 2;
  } else {
    run.root = opt.root;
  }
  while (run.root.size() > 1 && run.root.back() == '/') run.root.pop_back();

  // the warm realm: the default harness evaluated once for every child
  std::string error;
  if (!new_realm(&run.warm, memory_limit, &error)) {
    fprintf(stderr, "test262_run: %s\n", error.c_str());
    return 2;
  }
  for (const char* name : {"assert.js", "sta.js"}) {
    std::string h;
    bool read = read_file(run.root + "/harness/" + name, &h);
    if (!read || !eval_harness(&run.warm, h, name, &error)) {
      fprintf(stderr, "test262_run: harness %s: %s\n", name, read ? error.c_str() : "cannot read");
      free_realm(&run.warm);
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  fflush(stdout);
  fflush(stderr);

  // the workers, forked before the coordinator reads the suite: every
  // allocation it has made by then is copied by each fork of a worker
  std::vector<worker> workers(opt.jobs);
  for (worker& w : workers) {
    int cmd[2], res[2];
    if (pipe2(cmd, O_CLOEXEC) < 0 || pipe2(res, O_CLOEXEC) < 0) {
      perror("test262_run: pipe");
      return 2;
    }
    pid_t pid = fork();
    if (pid < 0) {
      perror("test262_run: fork");
      return 2;
    }
    if (pid == 0) {
      // a worker keeps its own two ends only
      for (worker& o : workers) {
        if (o.cmd_fd >= 0) close(o.cmd_fd);
        if (o.result_fd >= 0) close(o.result_fd);
      }
      close(cmd[1]);
      close(res[0]);
      run.worker_main(cmd[0], res[1]);
    }
    close(cmd[0]);
    close(res[1]);
    w.pid = pid;
    w.cmd_fd = cmd[1];
    w.result_fd = res[0];
  }
  free_realm(&run.warm);

  // the skip list, the baseline and its directory reasons
  std::string text;
  feature_skips skips, run_once;
  baseline base;
  reason_table reasons;
  if (!read_file(opt.skip_file, &text) || !parse_feature_skips(text, &skips, &error)) {
    fprintf(stderr, "test262_run: %s: %s\n", opt.skip_file.c_str(), error.empty() ? "cannot read" : error.c_str());
    return 2;
  }
  text.clear();
  error.clear();
  if (read_file(opt.once_file, &text) && !parse_feature_skips(text, &run_once, &error)) {
    fprintf(stderr, "test262_run: %s: %s\n", opt.once_file.c_str(), error.c_str());
    return 2;
  }
  text.clear();
  error.clear();
  if ((read_file(opt.baseline_file, &text) || opt.update) && !parse_baseline(text, &base, &error)) {
    fprintf(stderr, "test262_run: %s: %s\n", opt.baseline_file.c_str(), error.c_str());
    return 2;
  }
  text.clear();
  if (read_file(opt.reasons_file, &text) && !parse_reasons(text, &reasons, &error)) {
    fprintf(stderr, "test262_run: %s: %s\n", opt.reasons_file.c_str(), error.c_str());
    return 2;
  }

  // the paths, relative to the root and beginning with "test"
  std::vector<std::string> prefixes;
  for (std::string p : opt.paths) {
    if (p.compare(0, run.root.size() + 1, run.root + "/") == 0) p = p.substr(run.root.size() + 1);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p != "test" && p.compare(0, 5, "test/") != 0) p = "test/" + p;
    prefixes.push_back(p);
  }

  std::vector<std::string> files;
  if (!collect_tests(run.root, prefixes.empty() ? std::vector<std::string>{"test"} : prefixes, &files)) {
    stop_workers(workers);
    return 2;
  }
  if (opt.every > 1) {
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); i += opt.every) files[kept++] = files[i];
    files.resize(kept);
  }

  struct job {
    size_t file;
    run_mode mode;
  };
  std::vector<file_result> results(files.size());
  std::vector<job> jobs;
  std::deque<job> pending;
  size_t next_file = 0;
  const double started = now_seconds();

  // the next job, reading and classifying test files as needed
  auto next_job = [&](job* out) {
    while (pending.empty() && next_file < files.size()) {
      size_t idx = next_file++;
      file_result& fr = results[idx];
      fr.path = files[idx];
      std::string src, err;
      test_meta meta;
      if (!read_file(run.root + "/" + fr.path, &src)) {
        fr.runs.push_back({run_mode::non_strict, outcome::fail, "cannot read the test"});
        continue;
      }
      if (!parse_meta(src, &meta, &err)) {
        fr.runs.push_back({run_mode::non_strict, outcome::fail, "metadata: " + err});
        continue;
      }
      for (const std::string& f : meta.features) {
        auto s = skips.find(f);
        if (s != skips.end()) {
          fr.skipped = true;
          fr.skip_reason = f + ": " + s->second;
          break;
        }
      }
      if (!fr.skipped && meta.has(flag_can_block_is_false)) {
        fr.skipped = true;
        fr.skip_reason = "CanBlockIsFalse: the runner's agent can block";
      }
      if (fr.skipped) continue;
      bool strict_only = meta.has(flag_only_strict);
      bool once = meta.has(flag_no_strict) || meta.has(flag_raw) || meta.has(flag_module) || run_once.count(fr.path);
      if (!strict_only) pending.push_back({idx, run_mode::non_strict});
      if (strict_only || !once) pending.push_back({idx, run_mode::strict});
    }
    if (pending.empty()) return false;
    *out = pending.front();
    pending.pop_front();
    return true;
  };

  bool more = true;
  for (;;) {
    for (worker& w : workers) {
      if (!more || w.busy || w.pid < 0) continue;
      job j;
      if (!next_job(&j)) {
        more = false;
        break;
      }
      w.job = jobs.size();
      jobs.push_back(j);
      std::string line =
          std::to_string(w.job) + " " + (j.mode == run_mode::strict ? "1" : "0") + " " + results[j.file].path + "\n";
      if (!write_all(w.cmd_fd, line)) {
        results[j.file].runs.push_back({j.mode, outcome::crash, "the worker process is gone"});
        close(w.cmd_fd);
        close(w.result_fd);
        w.pid = -1;
        continue;
      }
      w.busy = true;
    }
    std::vector<pollfd> pfds;
    std::vector<worker*> polled;
    for (worker& w : workers)
      if (w.busy) {
        pfds.push_back({w.result_fd, POLLIN, 0});
        polled.push_back(&w);
      }
    if (pfds.empty()) {
      bool alive = false;
      for (worker& w : workers) alive = alive || w.pid >= 0;
      if (more && !alive) {
        fprintf(stderr, "test262_run: every worker process ended\n");
        return 2;
      }
      if (!more) break;
      continue;
    }
    if (poll(pfds.data(), pfds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      perror("test262_run: poll");
      return 2;
    }
    for (size_t i = 0; i < pfds.size(); i++) {
      if (!(pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      worker& w = *polled[i];
      char buf[4096];
      ssize_t n = read(w.result_fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // a worker that ends by itself lost its test
        const job& j = jobs[w.job];
        results[j.file].runs.push_back({j.mode, outcome::crash, "the worker process ended"});
        close(w.cmd_fd);
        close(w.result_fd);
        waitpid(w.pid, nullptr, 0);
        w.pid = -1;
        w.busy = false;
        continue;
      }
      w.input.append(buf, n);
      size_t nl;
      while ((nl = w.input.find('\n')) != std::string::npos) {
        std::string line = w.input.substr(0, nl);
        w.input.erase(0, nl + 1);
        size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
        size_t id = strtoul(line.c_str(), nullptr, 10);
        if (c == std::string::npos || id >= jobs.size()) continue;
        std::string mark = line.substr(a + 1, b - a - 1);
        mode_result r;
        r.mode = jobs[id].mode;
        r.result = mark == "PASS"      ? outcome::pass
                   : mark == "CRASH"   ? outcome::crash
                   : mark == "TIMEOUT" ? outcome::timeout
                                       : outcome::fail;
        r.cpu_seconds = atof(line.c_str() + b + 1);
        r.message = line.substr(c + 1);
        results[jobs[id].file].runs.push_back(r);
        w.busy = false;
      }
    }
  }
  stop_workers(workers);
  const double elapsed = now_seconds() - started;

  // modes in a fixed order, whatever order the children ended in
  for (auto& f : results)
    std::sort(f.runs.begin(), f.runs.end(), [](const mode_result& a, const mode_result& b) { return a.mode < b.mode; });

  comparison cmp = compare(results, base);
  auto show = [&](const comparison::failure& f) {
    printf("%s %s%s%s: %s\n", outcome_mark(f.run.result), f.path.c_str(), f.two_modes ? ":" : "",
           f.two_modes ? mode_name(f.run.mode) : "", f.run.message.c_str());
  };
  if (opt.verbose) {
    for (auto& f : cmp.expected_failures) show(f);
    for (auto& f : results)
      if (f.skipped) printf("SKIP %s: %s\n", f.path.c_str(), f.skip_reason.c_str());
  }
  if (!cmp.new_failures.empty()) {
    printf("\nNew failures (not in the baseline):\n");
    for (auto& f : cmp.new_failures) show(f);
  }
  if (!cmp.newly_passing.empty()) {
    printf("\nNewly passing (listed in the baseline):\n");
    for (auto& p : cmp.newly_passing) printf("PASS %s\n", p.c_str());
  }
  // the baseline the next run compares with: the rewritten one after an update
  std::string new_baseline;
  baseline next;
  if (opt.update) {
    new_baseline = rewrite_baseline(base, results, prefixes);
    parse_baseline(new_baseline, &next, &error);
  }
  size_t unexplained = 0;
  for (auto& e : (opt.update ? next : base).entries)
    if (e.reason.empty() && reasons.reason_for(e.path).empty()) unexplained++;
  if (unexplained) printf("\n%zu baseline entries have no reason\n", unexplained);

  // the per-directory table
  struct counts {
    size_t pass = 0, fail = 0, skip = 0;
  };
  std::map<std::string, counts> table;
  counts total;
  for (auto& f : results) {
    counts& c = table[dir_key(f.path)];
    if (f.skipped) {
      c.skip++;
      total.skip++;
    } else if (f.failed()) {
      c.fail++;
      total.fail++;
    } else {
      c.pass++;
      total.pass++;
    }
  }
  // the heaviest runs: candidates for the run-once list
  std::vector<std::pair<double, std::string>> heavy;
  for (auto& f : results)
    for (auto& r : f.runs) heavy.push_back({r.cpu_seconds, f.path + ":" + mode_name(r.mode)});
  std::sort(heavy.begin(), heavy.end(), std::greater<>());
  if (heavy.size() > 5) heavy.resize(5);
  printf("\nHeaviest runs (CPU seconds):\n");
  for (auto& [cpu, label] : heavy) printf("%8.1f  %s\n", cpu, label.c_str());

  printf("\n%-44s %7s %7s %7s\n", "directory", "passed", "failed", "skipped");
  for (auto& [dir, c] : table) printf("%-44s %7zu %7zu %7zu\n", dir.c_str(), c.pass, c.fail, c.skip);
  printf("\n%zu new failures, %zu expected failures, %zu newly passing; %zu files in %.0f s with %d jobs\n",
         cmp.new_failures.size(), cmp.expected_failures.size(), cmp.newly_passing.size(), results.size(), elapsed,
         opt.jobs);

  int status = cmp.new_failures.empty() ? 0 : 1;
  if (opt.update) {
    std::ofstream out(opt.baseline_file, std::ios::binary | std::ios::trunc);
    out << new_baseline;
    if (!out) {
      fprintf(stderr, "test262_run: cannot write %s\n", opt.baseline_file.c_str());
      status = 2;
    } else {
      printf("baseline rewritten: %s\n", opt.baseline_file.c_str());
      status = 0;
    }
  }
  printf("%zu passed, %zu failed, %zu skipped\n", total.pass, total.fail, total.skip);
  return status;
}
