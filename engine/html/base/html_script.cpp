/*
 * Defines the release hook, null until a script host installs one.
 */
#include "engine/html/base/html_script.h"

namespace html {

script_value::release_fn script_value::release_hook = nullptr;

}  // namespace html
