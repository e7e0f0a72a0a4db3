// dvjs_run: runs a script file or a text with the script engine, then the
// jobs it left pending. A test tool, not part of dvapp; `--help` lists the
// options.
//
// A file whose name ends in ".mjs", or any program with --module, runs as a
// module; its imports are read from the paths they name relative to the
// importing file (to the working folder for -e and standard input).
//
// print(...) writes to standard output; a write it cannot make (standard
// output is a pipe whose reader has gone) throws an Error, since SIGPIPE
// is ignored, as other script runners ignore it. An uncaught exception (in the
// script or in a job) and a promise rejected with no handler by the time
// every job has run are written with their backtrace to standard error, and
// the exit status is 1; a usage or file error gives 2.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/dvjs_run/dvjs_run_lib.h"

namespace {

const char help_text[] =
    "usage: dvjs_run [OPTION]... FILE\n"
    "       dvjs_run [OPTION]... -e TEXT\n"
    "       dvjs_run [OPTION]... -\n"
    "Runs a program with the script engine, then the jobs it leaves pending.\n"
    "  FILE        run the program in FILE (a module when its name ends in .mjs)\n"
    "  -           read the program from standard input\n"
    "  -e TEXT     run TEXT\n"
    "  --module    run the program as a module\n"
    "  --line N    number the first line of a script N (default 1)\n"
    "  --help      print this help and exit\n"
    "The program writes with print(...); a print standard output cannot take\n"
    "throws an Error. An uncaught error or an unhandled promise\n"
    "rejection exits with status 1, a usage or file error with status 2.\n";

// A backtrace longer than this many frames is cut: runaway recursion
// leaves thousands of identical lines.
const size_t max_frames = 24;
const size_t kept_at_each_end = 10;

int usage_error(const char* fmt, const char* what) {
  fprintf(stderr, "dvjs_run: ");
  fprintf(stderr, fmt, what);
  fprintf(stderr, "\nTry 'dvjs_run --help' for the options.\n");
  return 2;
}

// Reads a whole program from an open descriptor; false with errno set.
bool read_all(int fd, std::string* out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf, size_t(n));
  }
}

// Reads the program file; a message for the user when it cannot.
bool read_program(const char* path, std::string* text, std::string* message) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *message = std::string("cannot read ") + path + ": " + strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    *message = std::string("cannot read ") + path + ": it is a directory";
    return false;
  }
  bool ok = read_all(fd, text);
  if (!ok) *message = std::string("cannot read ") + path + ": " + strerror(errno);
  close(fd);
  return ok;
}

// A whole number for --line, with nothing after it.
bool parse_line_number(const char* s, int* out) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(s, &end, 10);
  if (!*s || *end || errno == ERANGE || v < 1 || v > 1000000000) return false;
  *out = int(v);
  return true;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// The line under a source line that puts a caret under its column-th
// character; tabs stay tabs so that the caret lines up.
std::string caret_line(const std::string& source_line, int column) {
  std::string r;
  int seen = 1;
  for (size_t i = 0; i < source_line.size() && seen < column; i++) {
    unsigned char c = static_cast<unsigned char>(source_line[i]);
    if ((c & 0xC0) == 0x80) continue;  // a character's continuation byte
    r += c == '\t' ? '\t' : ' ';
    seen++;
  }
  return r + "^";
}

// The runner's report of an uncaught error: the description with, for a
// syntax error in the program itself, the source line and a caret under
// the column, and an overlong backtrace cut to its ends.
std::string report(const std::string& description, const std::string& program, const std::string& name,
                   int first_line) {
  std::vector<std::string> lines = split_lines(description);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::vector<std::string> out;
  out.push_back(lines.empty() ? std::string() : lines[0]);
  // a syntax error's place: "    at NAME:LINE:COLUMN"
  const std::string place = "    at " + name + ":";
  if (lines.size() > 1 && lines[1].compare(0, place.size(), place) == 0) {
    int line = 0, column = 0;
    char tail = 0;
    if (sscanf(lines[1].c_str() + place.size(), "%d:%d%c", &line, &column, &tail) == 2 && line >= first_line) {
      std::vector<std::string> source = split_lines(program);
      size_t index = size_t(line - first_line);
      if (index < source.size()) {
        std::string text = source[index];
        if (!text.empty() && text.back() == '\r') text.pop_back();
        out.push_back(lines[1]);
        out.push_back("    " + text);
        out.push_back("    " + caret_line(text, column));
        lines.erase(lines.begin() + 1);
      }
    }
  }
  std::vector<std::string> frames(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
  if (frames.size() > max_frames) {
    size_t left_out = frames.size() - 2 * kept_at_each_end;
    frames.erase(frames.begin() + kept_at_each_end, frames.end() - kept_at_each_end);
    frames.insert(frames.begin() + kept_at_each_end, "    ... " + std::to_string(left_out) + " frames left out");
  }
  out.insert(out.end(), frames.begin(), frames.end());
  std::string r;
  for (const std::string& l : out) r += l + "\n";
  return r;
}

// Rejected promises that have no handler yet, in the order they were
// rejected; a handler added later takes its promise off the list.
struct unhandled_rejections {
  struct entry {
    JSValue promise;
    JSValue reason;
  };
  std::vector<entry> entries;

  static void track(JSContext* ctx, JSValueConst promise, JSValueConst reason, JS_BOOL is_handled, void* opaque) {
    auto* self = static_cast<unhandled_rejections*>(opaque);
    if (!is_handled) {
      self->entries.push_back({JS_DupValue(ctx, promise), JS_DupValue(ctx, reason)});
      return;
    }
    for (size_t i = 0; i < self->entries.size(); i++) {
      if (JS_VALUE_GET_PTR(self->entries[i].promise) != JS_VALUE_GET_PTR(promise)) continue;
      JS_FreeValue(ctx, self->entries[i].promise);
      JS_FreeValue(ctx, self->entries[i].reason);
      self->entries.erase(self->entries.begin() + long(i));
      return;
    }
  }

  void release(JSContext* ctx) {
    for (entry& e : entries) {
      JS_FreeValue(ctx, e.promise);
      JS_FreeValue(ctx, e.reason);
    }
    entries.clear();
  }
};

}  // namespace

int main(int argc, char** argv) {
  // a closed standard output is the script's error (print throws), not
  // the end of the process
  signal(SIGPIPE, SIG_IGN);
  std::string text, filename;
  int first_line = 1;
  bool have_program = false;
  bool as_module = false;
  bool file_given = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (strcmp(arg, "--help") == 0) {
      fputs(help_text, stdout);
      return 0;
    } else if (strcmp(arg, "--line") == 0) {
      if (i + 1 >= argc) return usage_error("%s needs a line number", arg);
      if (!parse_line_number(argv[++i], &first_line))
        return usage_error("--line needs a whole number from 1, not '%s'", argv[i]);
    } else if (strcmp(arg, "--module") == 0) {
      as_module = true;
    } else if (strcmp(arg, "-e") == 0) {
      if (i + 1 >= argc) return usage_error("%s needs the text of a program", arg);
      if (have_program) return usage_error("one program at a time: '%s' is a second", arg);
      text = argv[++i];
      filename = "<cmdline>";
      have_program = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      return usage_error("unknown option '%s'", arg);
    } else {
      if (have_program) return usage_error("one program at a time: '%s' is a second", arg);
      std::string message;
      if (strcmp(arg, "-") == 0) {
        filename = "<stdin>";
        if (!read_all(0, &text)) return usage_error("cannot read the standard input: %s", strerror(errno));
      } else {
        if (!read_program(arg, &text, &message)) {
          fprintf(stderr, "dvjs_run: %s\n", message.c_str());
          return 2;
        }
        filename = arg;
        file_given = true;
      }
      have_program = true;
    }
  }
  if (!have_program) return usage_error("%s", "no program given");

  JSRuntime* rt = JS_NewRuntime();
  if (rt) dvjs_run::use_thread_stack(rt);
  JSContext* ctx = rt ? JS_NewContext(rt) : nullptr;
  if (!ctx || dvjs_run::setup_context(ctx, nullptr) < 0) {
    fprintf(stderr, "dvjs_run: cannot create the script context\n");
    return 2;
  }
  unhandled_rejections rejections;
  JS_SetHostPromiseRejectionTracker(rt, unhandled_rejections::track, &rejections);

  std::string error;
  int status = 0;
  size_t n = filename.size();
  if (file_given && n > 4 && filename.compare(n - 4, 4, ".mjs") == 0) as_module = true;
  int ran;
  if (as_module) {
    dvjs_run::use_file_modules(rt);
    // the root's name is a path like the names of its imports, so that an
    // import of the root finds it loaded
    if (file_given && filename[0] != '/' && filename.compare(0, 2, "./") != 0 && filename.compare(0, 3, "../") != 0)
      filename = "./" + filename;
    first_line = 1;
    ran = dvjs_run::run_module_text(ctx, text, filename.c_str(), &error);
  } else {
    ran = dvjs_run::run_text(ctx, text, filename.c_str(), first_line, &error);
  }
  if (ran < 0 || dvjs_run::drain_jobs(rt, &error) < 0) {
    fprintf(stderr, "Uncaught %s", report(error, text, filename, first_line).c_str());
    status = 1;
  } else {
    for (const auto& e : rejections.entries) {
      std::string why = dvjs_run::describe_exception(ctx, e.reason);
      fprintf(stderr, "Uncaught (in promise) %s", report(why, text, filename, first_line).c_str());
      status = 1;
    }
  }
  rejections.release(ctx);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return status;
}
