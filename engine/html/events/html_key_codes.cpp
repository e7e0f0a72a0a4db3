/*
 * Maps platform virtual keys to the engine's key codes and back through one constant table. The
 * forward lookup indexes the table by virtual key; the reverse lookup scans it from the start.
 * Both use 0 for "none", the value that unset slots keep.
 */
#include "engine/html/events/html_key_codes.h"

namespace html {

namespace {

struct key_table {
  int16_t codes[KEY_CODE_TABLE_SIZE] = {};
  constexpr key_table() {
    for (int c = '0'; c <= '9'; ++c) codes[c] = int16_t(c);
    for (int c = 'A'; c <= 'Z'; ++c) codes[c] = int16_t(c);
    codes[0x20] = KEY_SPACE;
    codes[0x1B] = KEY_ESCAPE;
    codes[0x0D] = KEY_ENTER;
    codes[0x09] = KEY_TAB;
    codes[0x08] = KEY_BACKSPACE;
    codes[0x2D] = KEY_INSERT;
    codes[0x2E] = KEY_DELETE;
    codes[0x27] = KEY_ARROW_RIGHT;
    codes[0x25] = KEY_ARROW_LEFT;
    codes[0x28] = KEY_ARROW_DOWN;
    codes[0x26] = KEY_ARROW_UP;
    codes[0x21] = KEY_PAGE_UP;
    codes[0x22] = KEY_PAGE_DOWN;
    codes[0x24] = KEY_HOME;
    codes[0x23] = KEY_END;
    codes[0x14] = KEY_CAPS_LOCK;
    codes[0x91] = KEY_SCROLL_LOCK;
    codes[0x90] = KEY_NUM_LOCK;
    codes[0x2C] = KEY_PRINT_SCREEN;
    codes[0x13] = KEY_PAUSE;
    // Adding i relies on the named codes being consecutive: i = 23 stores 290 + 23 = 313, KEY_F24,
    // at 0x87.
    for (int i = 0; i < 24; ++i) codes[0x70 + i] = int16_t(KEY_F1 + i);  // F1..F24
    for (int i = 0; i < 10; ++i) codes[0x60 + i] = int16_t(KEY_NUMPAD_0 + i);
    codes[0x6E] = KEY_NUMPAD_DECIMAL;
    codes[0x6F] = KEY_NUMPAD_DIVIDE;
    codes[0x6A] = KEY_NUMPAD_MULTIPLY;
    codes[0x6D] = KEY_NUMPAD_SUBTRACT;
    codes[0x6B] = KEY_NUMPAD_ADD;
    codes[0xA0] = KEY_SHIFT_LEFT;
    codes[0xA2] = KEY_CONTROL_LEFT;
    codes[0xA4] = KEY_ALT_LEFT;
    codes[0x5B] = KEY_META_LEFT;
    codes[0xA1] = KEY_SHIFT_RIGHT;
    codes[0xA3] = KEY_CONTROL_RIGHT;
    codes[0xA5] = KEY_ALT_RIGHT;
    codes[0x5C] = KEY_META_RIGHT;
    // Alt without a side has its own slot beside 0xA4 and 0xA5, so virtual_key_of(KEY_ALT) gives
    // 0x12.
    codes[0x12] = KEY_ALT;
    codes[0x5D] = KEY_CONTEXT_MENU;
    codes[0xE5] = KEY_PROCESS;
    // punctuation: what the key types unshifted on the common layout
    codes[0xBA] = ';';
    codes[0xBB] = '=';
    codes[0xBC] = ',';
    codes[0xBD] = '-';
    codes[0xBE] = '.';
    codes[0xBF] = '/';
    codes[0xC0] = '`';
    codes[0xDB] = '[';
    codes[0xDC] = '\\';
    codes[0xDD] = ']';
    codes[0xDE] = '\'';
  }
};

constexpr key_table table;

}  // namespace

// The bound is tested before the index, so 512 and above give 0 without a table read.
int16_t key_code_of(uint32_t vk) { return vk < uint32_t(KEY_CODE_TABLE_SIZE) ? table.codes[vk] : 0; }

uint32_t virtual_key_of(int16_t code) {
  if (code == 0) return 0;
  // KEY_F25 and KEY_NUMPAD_ENTER are in no slot, so the scan runs out and gives 0 for them.
  for (uint32_t vk = 0; vk < uint32_t(KEY_CODE_TABLE_SIZE); ++vk)
    if (table.codes[vk] == code) return vk;
  return 0;
}

}  // namespace html
