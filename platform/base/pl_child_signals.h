// How the platform layer's children start: with every signal at its
// default disposition and none blocked, whatever the program that starts
// them ignores or blocks. A host commonly ignores SIGPIPE (dvapp does), and
// an ignored signal stays ignored across exec: a child that inherited it
// would go on writing into a pipe whose reader has gone instead of ending.
//
// Contract: `attr` is initialised here and destroyed by the caller with
// posix_spawnattr_destroy once the spawn is done; false (and nothing to
// destroy) when it cannot be initialised. Cost: a few library calls, no
// system call.
#pragma once

#include <spawn.h>

namespace platform {

bool child_spawn_attributes(posix_spawnattr_t* attr);

}  // namespace platform
