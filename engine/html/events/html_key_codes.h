// The engine's key codes and the key-state word of input events.
//
// Key codes are the engine's own, the same on every platform: a digit or a
// letter key has the code of its (upper-case) character, a punctuation key
// the ASCII character it types unshifted, Space 32, and every other key a
// named code from 256 upward (below). A key without a code has 0. The
// platform's virtual keys map to them through key_code_of; script sees them
// by the names of html_key_names.h.
#pragma once

#include <cstdint>

namespace html {

// The keys with a code of their own.
enum named_key : uint32_t {
  KEY_SPACE = 32,
  KEY_ESCAPE = 256,
  KEY_ENTER = 257,
  KEY_TAB = 258,
  KEY_BACKSPACE = 259,
  KEY_INSERT = 260,
  KEY_DELETE = 261,
  KEY_ARROW_RIGHT = 262,
  KEY_ARROW_LEFT = 263,
  KEY_ARROW_DOWN = 264,
  KEY_ARROW_UP = 265,
  KEY_PAGE_UP = 266,
  KEY_PAGE_DOWN = 267,
  KEY_HOME = 268,
  KEY_END = 269,
  KEY_CAPS_LOCK = 280,
  KEY_SCROLL_LOCK = 281,
  KEY_NUM_LOCK = 282,
  KEY_PRINT_SCREEN = 283,
  KEY_PAUSE = 284,
  // The function keys F1 to F25 have consecutive codes.
  KEY_F1 = 290,
  KEY_F2 = 291,
  KEY_F3 = 292,
  KEY_F4 = 293,
  KEY_F5 = 294,
  KEY_F6 = 295,
  KEY_F7 = 296,
  KEY_F8 = 297,
  KEY_F9 = 298,
  KEY_F10 = 299,
  KEY_F11 = 300,
  KEY_F12 = 301,
  KEY_F13 = 302,
  KEY_F14 = 303,
  KEY_F15 = 304,
  KEY_F16 = 305,
  KEY_F17 = 306,
  KEY_F18 = 307,
  KEY_F19 = 308,
  KEY_F20 = 309,
  KEY_F21 = 310,
  KEY_F22 = 311,
  KEY_F23 = 312,
  KEY_F24 = 313,
  KEY_F25 = 314,
  // The keypad's digits have consecutive codes.
  KEY_NUMPAD_0 = 320,
  KEY_NUMPAD_1 = 321,
  KEY_NUMPAD_2 = 322,
  KEY_NUMPAD_3 = 323,
  KEY_NUMPAD_4 = 324,
  KEY_NUMPAD_5 = 325,
  KEY_NUMPAD_6 = 326,
  KEY_NUMPAD_7 = 327,
  KEY_NUMPAD_8 = 328,
  KEY_NUMPAD_9 = 329,
  KEY_NUMPAD_DECIMAL = 330,
  KEY_NUMPAD_DIVIDE = 331,
  KEY_NUMPAD_MULTIPLY = 332,
  KEY_NUMPAD_SUBTRACT = 333,
  KEY_NUMPAD_ADD = 334,
  KEY_NUMPAD_ENTER = 335,
  KEY_SHIFT_LEFT = 340,
  KEY_CONTROL_LEFT = 341,
  KEY_ALT_LEFT = 342,
  KEY_META_LEFT = 343,
  KEY_SHIFT_RIGHT = 344,
  KEY_CONTROL_RIGHT = 345,
  KEY_ALT_RIGHT = 346,
  KEY_META_RIGHT = 347,
  // Alt as one key, neither left nor right: key events never carry it (the
  // window layer resolves the side first); only the reverse lookup finds it.
  KEY_ALT = 348,
  KEY_CONTEXT_MENU = 349,
  // A key the input method took for its composition: the code web pages
  // know such a key by, below the named range as no character key has it.
  KEY_PROCESS = 229,
};

// Bits of the key-state word every input event carries: the modifier keys
// held when it was made, and how the input came.
enum key_state_flag : uint32_t {
  KEY_STATE_CONTROL = 1,
  KEY_STATE_SHIFT = 2,
  KEY_STATE_ALT = 4,
  // The right Shift key, beside KEY_STATE_SHIFT.
  KEY_STATE_RIGHT_SHIFT = 8,
  KEY_STATE_COMMAND = 0x10,
  // The key is one of the keyboard's extended keys (the keypad's Enter).
  KEY_STATE_EXTENDED = 0x20,
  // Set by the platform layer on input that it synthesised (a pen or a
  // touch acting as the mouse).
  KEY_STATE_PLATFORM = 0x40,
  // The bits of the modifier keys.
  KEY_STATE_MODIFIERS = KEY_STATE_CONTROL | KEY_STATE_SHIFT | KEY_STATE_ALT | KEY_STATE_RIGHT_SHIFT | KEY_STATE_COMMAND,
};

constexpr int KEY_CODE_TABLE_SIZE = 512;
// The code of a virtual key; 0 for one without a code or out of range.
int16_t key_code_of(uint32_t vk);
// The first virtual key whose code is `code`; 0 when none has it.
uint32_t virtual_key_of(int16_t code);

}  // namespace html
