// dvapp's test clock: with the argument "--test-clock=PATH" every view's
// clock reads the milliseconds written in the file at PATH (its leading
// decimal digits) instead of the system's, so a test harness decides what
// time the animations see and captures the window at exact moments.
//
// - The clock stands still between the harness's writes: animations,
//   element timers and script timers move only when the file says so.
//   A reading that is not a number (or one past 64 bits), a missing file
//   or a smaller number keeps the last value (the clock never goes back); before the first
//   good reading it is 0.
// - Why a page cannot reach it: the option is taken from the command line
//   once, before the first document loads, and only the host can install a
//   view clock. An environment variable would not do, for scripts may
//   change the environment.
// - Cost: the file is opened and read at each reading of the clock; it is
//   meant for test runs only.
#pragma once

namespace dravin {

// Installs the test clock when an argument asks for it; true when it did.
bool install_test_clock(int argc, char** argv);

}  // namespace dravin
