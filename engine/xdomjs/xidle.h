// The idle step of the UI thread and the windowless script run.
//
// `idle_step` is what the thread does whenever its message queue is empty:
// first the functions that asynchronous I/O queued for this thread (the
// thread's dispatcher drains: queued functions in order, the loop passes
// due, the purge), then at most `idle_job_batch` pending script jobs of
// the thread's runtime (`run_pending_jobs`), oldest first across every
// window and document of the thread; then, unless the batch ran full, the
// oldest task of the dispatcher (a WebSocket message, say) and at most
// `idle_job_batch` of the jobs it made, and so on with the next task for
// `idle_task_slice_ms` (a frame's time; while a burst goes on, as long as
// the rest of the loop's turn took since the last step, at most
// `idle_task_slice_max_ms`) or until a press or a close request waits.
// So a task runs after the jobs (microtasks) of the one before, each is a
// run of its own for the watchdog, and the thread takes its input and
// paints at least once a slice, however many tasks a burst brought. A
// failing job is reported once and counts toward the batch; a reporter
// that throws ends the step, leaving the remaining jobs for the next one.
// Functions the jobs queue on the dispatcher run in the next step. True
// when work is left that is due at once (a task, a full batch of jobs, I/O
// callbacks): the loop then looks at its queue and comes back without
// sleeping. Keeps only whether it left tasks and when; UI thread only.
//
// `exec_script_file` runs a script in a context with no window and no
// document (a `bootstrap_context` made with the loader; the modules it
// imports are read as it is), destroys the windows of the thread it left
// open (their documents close as at any close, unasked: "beforeunload",
// "unload", the windows' "close"), closes it and answers the application's exit
// code: the code the message loop ended with when the script ran it, else
// 0 - or 1 for a script that could not be read or threw uncaught at its
// start (reported on the debug output) when its loop gave no code, unless
// the watchdog stopped it because the program's end waited on it
// (xwatchdog.h), which answers 0 as the ended loop does.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/xdomjs/xbootstrap.h"

namespace dvjs {

constexpr int idle_job_batch = 10;
constexpr int idle_task_slice_ms = 16;
constexpr int idle_task_slice_max_ms = 50;

bool idle_step();

int exec_script_file(tool::slice<char> location, bootstrap_context::script_loader loader);

}  // namespace dvjs
