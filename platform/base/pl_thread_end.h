// The end of a thread that the engine keeps state on (its windows, their
// documents and scripts): what is still open there ends on it while that
// state is whole, rather than being left to the threads that outlive it.
//
// A thread's engine state lives in several thread-local slots (the window
// layer's queue with the thread's X connection, the dispatcher of its I/O,
// its script runtime), which the thread's exit ends one after another in
// the reverse of the order they were made. Each of them calls
// thread_ending() first: the first such call of a thread runs the hook the
// engine installed, once, while every slot is still there. The process's
// first thread (the one that runs main) is left out: its slots end only as
// the process exits, when nothing waits for its windows any more.
//
// Costs: a thread-local flag and an atomic read per call.
#pragma once

namespace platform {

using thread_end_hook = void (*)();

// Installs the hook (null: none). Any thread.
void set_thread_end_hook(thread_end_hook hook);

// Runs the hook on the calling thread, the first time it is called there
// (and never on the process's first thread); the thread's slots call it.
void thread_ending();

// Whether the calling thread is the process's first (the one that runs
// main).
bool first_thread();

}  // namespace platform
