// The state of a key as scripts ask for it, by the engine's key code
// (html_key_codes.h): the first virtual key with that code in the key
// table (html_key_table.h), then its state in the window layer. Caps Lock, Num Lock and Scroll Lock count as set
// while they are held or on (their lock's state); every other key while it
// is held. A code no virtual key has is never set. UI thread.
#pragma once

#include <cstdint>

namespace mswin {

bool key_state(int16_t key_code);

}  // namespace mswin
