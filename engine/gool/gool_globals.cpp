/*
 * Gives the header's extern globals their single definition, shared by every includer.
 */
#include "engine/gool/gool_globals.h"

namespace gool {

tool::atomic_counter bitmap_id_counter(0);
tool::atomic_counter graphics_id_counter(0);
tool::ternary_tree<char, int> icon_names;
tool::mutex application_lock;

}  // namespace gool
