// The idle step: asynchronous work first, then a bounded batch of the
// runtime's pending script jobs in one first-in, first-out order across
// documents; the windowless run's exit code.
#include "engine/xdomjs/xidle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/tool/tl_async_io.h"
#include "tests/support/xdomjs_page.h"

namespace {

using dravin_test::page;

// What the jobs and the queued I/O functions did, in order.
std::vector<std::string> trail;

std::string joined() {
  std::string s;
  for (const std::string& t : trail) s += (s.empty() ? "" : " ") + t;
  return s;
}

JSValue note(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const char* s = argc ? JS_ToCString(ctx, argv[0]) : nullptr;
  trail.push_back(s ? s : "");
  JS_FreeCString(ctx, s);
  return JS_UNDEFINED;
}

// Queues a function on the thread's dispatcher, as an I/O completion does.
JSValue queue_io(JSContext*, JSValueConst, int, JSValueConst*) {
  tool::async::dispatch::current()->post([] { trail.push_back("io"); });
  return JS_UNDEFINED;
}

// The page's debug lines as "channel/severity:text|", each text cut at its
// first line end (a report's stack follows it).
std::string first_lines(page& p) {
  std::string s;
  for (const html::debug_message& m : p.v->debug_lines->lines) {
    const std::string text = dravin_test::utf8(m.text);
    s += std::to_string(m.subsystem) + "/" + std::to_string(m.severity) + ":" + text.substr(0, text.find('\n')) + "|";
  }
  return s;
}

// A job that calls its function: a function that throws makes a failing
// job (a promise reaction would only reject its promise).
JSValue call_job(JSContext* ctx, int, JSValueConst* argv) { return JS_Call(ctx, argv[0], JS_UNDEFINED, 0, nullptr); }

JSValue queue_job_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 1) return JS_UNDEFINED;
  JS_EnqueueJob(ctx, call_job, 1, argv);
  return JS_UNDEFINED;
}

void install(page& p) {
  JSContext* ctx = p.c->xcontext::context;
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, "note", JS_NewCFunction(ctx, note, "note", 1));
  JS_SetPropertyStr(ctx, global, "queueIo", JS_NewCFunction(ctx, queue_io, "queueIo", 0));
  JS_SetPropertyStr(ctx, global, "queueJob", JS_NewCFunction(ctx, queue_job_fn, "queueJob", 1));
  JS_FreeValue(ctx, global);
}

// Queues one job in the page's context: its body runs when the job does.
void queue_job(page& p, const std::string& body) { p.eval(("queueJob(() => { " + body + " }); 0").c_str()); }

TEST(IdleStep, RunsTenJobsPerStepInOneOrderAcrossDocuments) {
  page a("<html><body></body></html>");
  page b("<html><body></body></html>", "file:///app/other.htm");
  install(a);
  install(b);
  const struct {
    const char* why;
    int jobs;                        // queued alternately in a and b, job i notes "i"
    int throwing;                    // this job throws after its note (0: none)
    bool reporter_throws;            // a's console.reportException throws
    int io_from;                     // this job queues an I/O function (0: none)
    std::vector<std::string> steps;  // what each step did
    const char* reports;             // the debug lines of both pages, first lines only
  } cases[] = {
      {"25 jobs of two documents: 10, 10 and 5, oldest first",
       25,
       0,
       false,
       0,
       {"1 2 3 4 5 6 7 8 9 10", "11 12 13 14 15 16 17 18 19 20", "21 22 23 24 25", ""},
       ""},
      // a failing job is reported once and still counts toward the ten
      {"a throwing job counts", 12, 3, false, 0, {"1 2 3 4 5 6 7 8 9 10", "11 12", ""}, "3/2:Error: j3|"},
      // the reporter's own failure ends the step after the failing job
      {"a throwing reporter ends the step", 6, 3, true, 0, {"1 2 3", "4 5 6", ""}, ""},
      // work an I/O completion queues meanwhile waits for the next step, and
      // goes before that step's jobs
      {"I/O first in the next step", 12, 0, false, 2, {"1 2 3 4 5 6 7 8 9 10", "io 11 12", ""}, ""},
  };
  for (const auto& c : cases) {
    dvjs::idle_step();  // nothing left over from before
    a.eval(c.reporter_throws ? "console.reportException = () => { throw new Error('no') }; 0"
                             : "delete console.reportException; 0");
    a.v->debug_lines->lines.clear();
    b.v->debug_lines->lines.clear();
    trail.clear();
    for (int i = 1; i <= c.jobs; ++i) {
      std::string body = "note('" + std::to_string(i) + "');";
      if (i == c.io_from) body += " queueIo();";
      if (i == c.throwing) body += " throw new Error('j" + std::to_string(i) + "');";
      queue_job(i % 2 ? a : b, body);
    }
    for (const std::string& expected : c.steps) {
      trail.clear();
      dvjs::idle_step();
      EXPECT_EQ(joined(), expected) << c.why;
    }
    EXPECT_EQ(first_lines(a) + first_lines(b), c.reports) << c.why;
  }
  a.eval("delete console.reportException; 0");
}

TEST(WindowlessRun, AnswersTheLoopsExitCode) {
  const std::string file = ::testing::TempDir() + "/windowless_run.js";
  const struct {
    const char* script;
    int code;
  } cases[] = {
      {"application.quit(4); application.run();", 4},  // the code the loop ended with
      {"let x = 1;", 0},                               // the loop never ran
  };
  for (const auto& c : cases) {
    dvjs::application_services saved = dvjs::application_hooks();
    // a loop that ends with the code last posted
    static int posted;
    posted = 0;
    dvjs::application_hooks().run = [] { return posted; };
    dvjs::application_hooks().post_quit = [](int code) { posted = code; };
    dvjs::application_exit_code() = 0;
    FILE* out = fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    fputs(c.script, out);
    fclose(out);
    EXPECT_EQ(dvjs::exec_script_file(tool::slice<char>(file.c_str(), uint32_t(file.size())), nullptr), c.code)
        << c.script;
    dvjs::application_hooks() = saved;
  }
  remove(file.c_str());
}

}  // namespace
