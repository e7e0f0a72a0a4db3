// The host's process-wide signal handling: the abort signal's handler,
// SIGPIPE ignored, and the close signals (SIGTERM, SIGINT) turned into a
// close of every window.
#pragma once

namespace dravin {

// Does nothing: it takes the signal number, leaves every state untouched
// and returns. What follows an abort after it returned is the C run time's
// own behaviour.
void abort_signal_handler(int sig);

// Installs abort_signal_handler for SIGABRT, as the host's entry point does
// before it sets the first engine option.
void install_abort_signal_handler();

// Ignores SIGPIPE for the whole process, as other script runtimes do: a
// write to a pipe or socket whose reader has gone fails with EPIPE, which
// the engine hands to the script as the write's error, and the program goes
// on. The engine's own writes are guarded without it (tool::sigpipe_guard);
// this covers every other write of the process (standard output into a
// closed pipe, libraries' sockets). Children start with the default
// disposition again (libuv and platform::child_spawn_attributes reset it).
void ignore_broken_pipes();

// The close signals. The first SIGTERM (a desktop session's logout, a
// service manager's stop) or SIGINT (Ctrl+C in a terminal) closes the
// program as the window manager's close button closes each window: the
// handler writes one byte into a pipe (all a signal handler may safely
// do) and sets both signals back to their default disposition; a thread of
// the host reads the byte and calls platform::end_program for the thread
// that called this (the UI thread), whose windows are then asked to close,
// newest first. Their documents hear "closerequest", a refusal keeps no
// window, and the pages' close and unload handlers run and their
// "@storage" changes are committed as at any close; dvapp then exits with
// the status its loop ends with (0). A second signal, arriving while that
// close runs, ends the process at once by the default disposition (status
// 128 + the signal's number in a shell). Installed once; a second call does
// nothing.
void install_close_signals();

// The windowless road (an application script): the close signals also end
// the script's loop ("application.run" answers 0) once the windows it
// opened are closed, since no main window's end does; from then on the
// program's end waits on the script's thread, so a script that never
// yields is stopped by the watchdog once past its time limit
// (engine/xdomjs/xwatchdog.h) and the run ends with 0.
void close_signals_end_the_loop();

}  // namespace dravin
