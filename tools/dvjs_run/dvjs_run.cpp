// dvjs_run: runs a script file or a text with the script engine, then the
// jobs it left pending. A test tool, not part of dvapp.
//
//   dvjs_run [--line N] FILE
//   dvjs_run [--line N] -e TEXT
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
  fprintf(stderr, "usage: dvjs_run [--line N] FILE | dvjs_run [--line N] -e TEXT\n");
  return 2;
}

int main(int argc, char** argv) {
  std::string text, filename;
  int first_line = 1;
  bool have_text = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--line") == 0 && i + 1 < argc) {
      first_line = atoi(argv[++i]);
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
  if (dvjs_run::run_text(ctx, text, filename.c_str(), first_line, &error) < 0 ||
      dvjs_run::drain_jobs(rt, &error) < 0) {
    fprintf(stderr, "Uncaught %s\n", error.c_str());
    status = 1;
  }
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return status;
}
