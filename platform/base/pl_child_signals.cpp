/*
 * Prepares spawn attributes with an empty signal mask and default dispositions; the two flags are
 * what makes posix_spawn apply these sets.
 */
#include "platform/base/pl_child_signals.h"

#include <signal.h>

namespace platform {

bool child_spawn_attributes(posix_spawnattr_t* attr) {
  if (posix_spawnattr_init(attr) != 0) return false;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setsigdefault(attr, &all);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  return true;
}

}  // namespace platform
