// dvjs::script_watchdog: the interrupt handler of a thread's script runtime,
// which stops a script that keeps the UI thread away from its queue while
// the user waits on it.
//
// The rule. A script is stopped when it has run for longer than the limit
// (html::options().script_time_limit_ms, engine option
// DV_OPTION_SCRIPT_TIME_LIMIT, default 5 s; 0 turns the watchdog off)
// without the thread looking at its queue, and input (a key or a mouse
// button pressed in one of its windows) or a close request waits in that
// queue, or the program's end waits on the thread (a close signal ended
// the loop of an application script, which has no window to close). One
// script's run is judged, never the queue's: the time counted is the
// shorter of the time since the thread last looked at its queue and the
// time since the running script began (one entry of the host's into the
// engine, JS_GetHostRunCount: a handler, a job, an evaluation). Many
// short handlers run back to back keep the queue waiting without any of
// them being stopped; each turn of the loop delivers few enough of them
// (tool::async::dispatch's tasks). The engine then throws
// its uncatchable InternalError "interrupted": no script catches it, and
// the native caller of the script reports it to the document's error
// output as any script failure. A close request also ends the window: its
// view's stop flag goes up (the document's remaining script elements do
// not run) and its close is forced (`xview::close_forced`: the window
// closes without asking the document).
//
// A script that runs long while nobody waits on it is left alone, and so
// is one that lets the queue be looked at (a modal loop it runs). After a
// stop the count starts afresh: the report of the stopped script and the
// scripts that follow before the loop turns get a full limit of their own.
//
// Cost: the engine polls the handler every few thousand steps (and the
// regular-expression executor as it matches); a poll reads the clock and
// compares, and only past the limit looks at the queue, at most every
// `peek_interval_ms`.
//
// One watchdog per runtime, installed by the runtime holder (xruntime) on
// the runtime's own thread; not thread-safe.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

class script_watchdog {
 public:
  static constexpr int64_t peek_interval_ms = 20;

  // What waits in the queue (platform::peek_waiting_input): input, the
  // native handle of a window with a close request (0: none), and the
  // program's end.
  struct waiting {
    bool input = false;
    uintptr_t close_request = 0;
    bool program_end = false;
  };

  // One poll of a running script: true when it is to stop. `running` is
  // the time counted against the script (the shorter of the time since the
  // thread last looked at its queue and run_time()), `limit` the limit
  // (0: never), `peek` asks what waits in the queue. The window of a close
  // request that stops the script is handed out in `closing` (else 0), and
  // a stop for the program's end is noted (stopped_for_end).
  bool poll(int64_t running, uint32_t limit, const std::function<waiting()>& peek, uintptr_t& closing);

  // How long the running script has run at `now` (milliseconds of any
  // steady clock), given the engine's count of runs begun: a count that
  // changed since the last poll is a new run, which starts now (the first
  // poll of a run comes within a few thousand of its steps).
  int64_t run_time(uint64_t runs, int64_t now);

  // The engine's interrupt handler over the runtime's watchdog (the
  // opaque word): the option's limit, the thread's queue, and the view of
  // a close request marked.
  static int interrupt(JSRuntime* rt, void* opaque);

  // Whether a script was stopped because the program's end waited: an
  // application script's run that this stopped ends as the close signal's
  // end does (exec_script_file, xidle.h).
  bool stopped_for_end() const { return end_stop; }

 private:
  // Time not counted against the running script (the queue's unlooked
  // time at the last stop), and the unlooked time at the last look at the
  // queue (-1: none since the loop turned).
  int64_t stop_mark = 0;
  int64_t last_peek = -1;
  // The count of runs at the last poll (none seen yet: the first poll
  // starts a run), and when the running one began.
  uint64_t last_runs = 0;
  bool runs_seen = false;
  int64_t run_start = 0;
  bool end_stop = false;
};

}  // namespace dvjs
