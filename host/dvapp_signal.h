// The host's process-wide handler for the abort signal.
#pragma once

namespace dravin {

// Does nothing: it takes the signal number, leaves every state untouched
// and returns. What follows an abort after it returned is the C run time's
// own behaviour.
void abort_signal_handler(int sig);

// Installs abort_signal_handler for SIGABRT, as the host's entry point does
// before it sets the first engine option.
void install_abort_signal_handler();

}  // namespace dravin
