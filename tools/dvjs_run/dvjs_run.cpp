// dvjs_run: runs a script file or a text with the script engine, then the
// jobs it left pending. A test tool, not part of dvapp.
//
//   dvjs_run [--line N] [--module] FILE
//   dvjs_run [--line N] -e TEXT
//
// A file whose name ends in ".mjs", or any file with --module, runs as a
// module; its imports are read from the paths they name relative to the
// importing file.
//
// print(...) writes to standard output. An uncaught exception (in the
// script or in a job) is written with its backtrace to standard error and
// the exit status is 1; a usage or file error gives 2.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/dvjs_run/dvjs_run_lib.h"

static int usage() {
  fprintf(stderr, "usage: dvjs_run [--line N] [--module] FILE | dvjs_run [--line N] -e TEXT\n");
  return 2;
}

int main(int argc, char** argv) {
  std::string text, filename;
  int first_line = 1;
  bool have_text = false;
  bool as_module = false;
  bool file_given = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--line") == 0 && i + 1 < argc) {
      first_line = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--module") == 0) {
      as_module = true;
    } else if (strcmp(argv[i], "-e") == 0 && i + 1 < argc) {
      text = argv[++i];
      filename = "<cmdline>";
      have_text = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return usage();
    } else if (!have_text) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        fprintf(stderr, "dvjs_run: cannot read %s\n", argv[i]);
        return 2;
      }
      std::ostringstream ss;
      ss << in.rdbuf();
      text = ss.str();
      filename = argv[i];
      have_text = true;
      file_given = true;
    } else {
      return usage();
    }
  }
  if (!have_text) return usage();

  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = rt ? JS_NewContext(rt) : nullptr;
  if (!ctx || dvjs_run::setup_context(ctx, nullptr) < 0) {
    fprintf(stderr, "dvjs_run: cannot create the script context\n");
    return 2;
  }
  std::string error;
  int status = 0;
  size_t n = filename.size();
  if (file_given && n > 4 && filename.compare(n - 4, 4, ".mjs") == 0) as_module = true;
  int ran;
  if (as_module && file_given) {
    dvjs_run::use_file_modules(rt);
    // the root's name is a path like the names of its imports, so that an
    // import of the root finds it loaded
    if (filename[0] != '/' && filename.compare(0, 2, "./") != 0 && filename.compare(0, 3, "../") != 0)
      filename = "./" + filename;
    ran = dvjs_run::run_module_text(ctx, text, filename.c_str(), &error);
  } else {
    ran = dvjs_run::run_text(ctx, text, filename.c_str(), first_line, &error);
  }
  if (ran < 0 || dvjs_run::drain_jobs(rt, &error) < 0) {
    fprintf(stderr, "Uncaught %s\n", error.c_str());
    status = 1;
  }
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return status;
}
