// The engine's key codes of the platform's virtual keys: digits and
// letters are their characters, punctuation keys the ASCII character they
// type unshifted, space 32, and named keys codes from 256 (Escape 256,
// Enter 257, Tab 258, Backspace 259, Insert 260, Delete 261, the arrows
// 262-265, Page Up/Down 266-267, Home 268, End 269, the lock keys 280-282,
// Print Screen 283, Pause 284, F1-F24 290-313, the keypad 320-334, the left
// modifiers 340-343, the right ones 344-347, Alt 348, Applications 349).
// A key without a code has 0.
#pragma once

#include <cstdint>

namespace html {

constexpr int KEY_CODE_TABLE_SIZE = 512;
// The code of a virtual key; 0 for one without a code or out of range.
int16_t key_code_of(uint32_t vk);
// The first virtual key whose code is `code`; 0 when none has it.
uint32_t virtual_key_of(int16_t code);

}  // namespace html
