#include "host/dvapp_signal.h"

#include <csignal>

namespace dravin {

void abort_signal_handler(int sig) { (void)sig; }

void install_abort_signal_handler() { std::signal(SIGABRT, abort_signal_handler); }

}  // namespace dravin
