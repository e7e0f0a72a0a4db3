// The host's command-line arguments, as the engine's scripts see them.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_value.h"

namespace dravin {

// Empty at start; the host's entry function appends each command-line
// argument as a string value, and a script method of the host hands the
// list out as an array value.
extern tool::array<tool::value> host_arguments;

}  // namespace dravin
