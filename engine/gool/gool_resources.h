// The engine's built-in resources: one Vok archive, packed at build time
// from the files under engine/builtin and linked into the engine (the
// dravin_builtin library). Items are found by their relative path,
// compared without regard to letter case ("dravin-icons.txt",
// "cursors/drag-copy.cur").
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace gool {

// The bytes of the built-in resource of that name; empty when absent. The
// bytes stay valid until the process ends. Safe to call from any thread.
tool::slice<uint8_t> builtin_resource(const char16_t* name);

}  // namespace gool
