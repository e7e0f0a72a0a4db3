// The watchdog's rule, poll by poll: a script past the limit is stopped
// only while something waits in the queue, the count starts afresh after
// a stop and when the loop looks at its queue, and the queue is looked at
// no more than every peek interval; and the time of a run, counted from
// the poll where the engine's count of runs changed.
#include "engine/xdomjs/xwatchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dvjs::script_watchdog;

// One poll: the queue's unlooked time and what waits there ("" nothing,
// "i" input, "c" a close request of window 7, "e" the program's end). The
// run answers, poll by poll, whether the watchdog looked at the queue
// ('p') and what it said: 's' stop, 'c' stop for the close of window 7,
// 'e' stop noted as one for the program's end, '-' go on.
struct poll_row {
  int64_t unlooked;
  const char* waiting;
};

std::string run(const std::vector<poll_row>& rows, uint32_t limit = 1000) {
  script_watchdog w;
  std::string out;
  for (const poll_row& r : rows) {
    bool peeked = false;
    const std::string what = r.waiting;
    uintptr_t closing = 0;
    const bool stop = w.poll(
        r.unlooked, limit,
        [&] {
          peeked = true;
          return script_watchdog::waiting{what == "i", uintptr_t(what == "c" ? 7 : 0), what == "e"};
        },
        closing);
    const char said = !stop ? '-' : closing == 7 ? 'c' : w.stopped_for_end() ? 'e' : 's';
    out += std::string(peeked ? "p" : "") + said + " ";
  }
  return out;
}

TEST(ScriptWatchdog, StopsOnlyPastTheLimitWithSomethingWaiting) {
  const struct {
    std::vector<poll_row> rows;
    const char* expected;
    const char* why;
  } cases[] = {
      {{{500, "i"}, {1000, "i"}}, "- - ", "within the limit the queue is not even looked at"},
      {{{1001, ""}, {1500, ""}, {3000, ""}}, "p- p- p- ", "past it, nothing waits: the script runs on"},
      {{{1001, "i"}}, "ps ", "input waits: stopped"},
      {{{1001, "c"}}, "pc ", "a close request: stopped, and its window named"},
      {{{500, "e"}, {1001, "e"}}, "- pe ", "the program's end waits: stopped past the limit, and noted"},
      {{{1001, ""}, {1010, "i"}, {1021, "i"}}, "p- - ps ", "the queue is looked at every 20 ms at most"},
      {{{1001, "i"}, {1500, "i"}, {2001, "i"}, {2002, "i"}},
       "ps - - ps ",
       "after a stop a full limit again (the report of the stopped script runs meanwhile)"},
      {{{1001, "i"}, {10, "i"}, {1011, "i"}}, "ps - ps ", "the loop looked at its queue: counted from there"},
      {{{1500, ""}, {5, ""}, {1006, "i"}}, "p- - ps ", "the peek interval restarts with the loop too"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.rows), c.expected) << c.why;
}

// The run a poll belongs to: a count of runs that changed since the last
// poll begins a new run at that poll; the same count goes on timing the
// run it began.
TEST(ScriptWatchdog, ARunIsTimedFromItsFirstPoll) {
  const struct {
    uint64_t runs;
    int64_t now;
    int64_t expected;
    const char* why;
  } rows[] = {
      {7, 1000, 0, "the first poll begins a run"},
      {7, 1400, 400, "the same run goes on"},
      {7, 2600, 1600, "and on"},
      {8, 2610, 0, "another script: timed afresh"},
      {8, 2700, 90, "that one goes on"},
      {12, 2705, 0, "several short ones came and went: the poll's run begins"},
  };
  script_watchdog w;
  for (const auto& r : rows) EXPECT_EQ(w.run_time(r.runs, r.now), r.expected) << r.why;
}

TEST(ScriptWatchdog, ALimitOfZeroNeverStops) { EXPECT_EQ(run({{100000, "i"}, {200000, "c"}}, 0), "- - "); }

}  // namespace
