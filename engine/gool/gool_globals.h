// Start-up globals of the graphics abstraction's image and graphics modules:
// the id counters of bitmaps and graphics contexts, the name table of the
// built-in icon set and the application lock. Each is made before the entry
// function, in its initial state, and destroyed at exit.
#pragma once

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_util.h"

namespace gool {

// Each new bitmap takes the counter's value after an atomic increment as
// its id; 0 at start.
extern tool::atomic_counter bitmap_id_counter;
// The same for graphics contexts.
extern tool::atomic_counter graphics_id_counter;
// Names of the built-in icon set, filled on first use from the icon list.
extern tool::ternary_tree<char, int> icon_names;
// Guards the global application object and its back-end state.
extern tool::mutex application_lock;

}  // namespace gool
