// The idle step of the UI thread and the windowless script run.
//
// `idle_step` is what the thread does whenever its message queue is empty:
// first the functions that asynchronous I/O queued for this thread (the
// thread's dispatcher drains: queued functions in order, up to 16 loop
// passes, the purge), then at most `idle_job_batch` pending script jobs of
// the thread's runtime (`run_pending_jobs`), oldest first across every
// window and document of the thread. A failing job is reported once and
// counts toward the batch; a reporter that throws ends the step, leaving
// the remaining jobs for the next one. Functions the jobs queue on the
// dispatcher run in the next step. Keeps nothing between calls; UI thread
// only.
//
// `exec_script_file` runs a script in a context with no window and no
// document (a `bootstrap_context` made with the loader), closes it and
// answers the application's exit code: the code the message loop ended with
// when the script ran it, else 0.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/xdomjs/xbootstrap.h"

namespace dvjs {

constexpr int idle_job_batch = 10;

void idle_step();

int exec_script_file(tool::slice<char> location, bootstrap_context::script_loader loader);

}  // namespace dvjs
