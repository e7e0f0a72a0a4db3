#include "engine/html/events/html_key_codes.h"

namespace html {

namespace {

struct key_table {
  int16_t codes[KEY_CODE_TABLE_SIZE] = {};
  constexpr key_table() {
    for (int c = '0'; c <= '9'; ++c) codes[c] = int16_t(c);
    for (int c = 'A'; c <= 'Z'; ++c) codes[c] = int16_t(c);
    codes[0x20] = 32;
    codes[0x1B] = 256;                                                // Escape
    codes[0x0D] = 257;                                                // Enter
    codes[0x09] = 258;                                                // Tab
    codes[0x08] = 259;                                                // Backspace
    codes[0x2D] = 260;                                                // Insert
    codes[0x2E] = 261;                                                // Delete
    codes[0x27] = 262;                                                // Right
    codes[0x25] = 263;                                                // Left
    codes[0x28] = 264;                                                // Down
    codes[0x26] = 265;                                                // Up
    codes[0x21] = 266;                                                // Page Up
    codes[0x22] = 267;                                                // Page Down
    codes[0x24] = 268;                                                // Home
    codes[0x23] = 269;                                                // End
    codes[0x14] = 280;                                                // Caps Lock
    codes[0x91] = 281;                                                // Scroll Lock
    codes[0x90] = 282;                                                // Num Lock
    codes[0x2C] = 283;                                                // Print Screen
    codes[0x13] = 284;                                                // Pause
    for (int i = 0; i < 24; ++i) codes[0x70 + i] = int16_t(290 + i);  // F1..F24
    for (int i = 0; i < 10; ++i) codes[0x60 + i] = int16_t(320 + i);  // keypad digits
    codes[0x6E] = 330;                                                // decimal
    codes[0x6F] = 331;                                                // divide
    codes[0x6A] = 332;                                                // multiply
    codes[0x6D] = 333;                                                // subtract
    codes[0x6B] = 334;                                                // add
    codes[0xA0] = 340;                                                // left Shift, Control, Alt, Windows
    codes[0xA2] = 341;
    codes[0xA4] = 342;
    codes[0x5B] = 343;
    codes[0xA1] = 344;  // the right ones
    codes[0xA3] = 345;
    codes[0xA5] = 346;
    codes[0x5C] = 347;
    codes[0x12] = 348;  // Alt
    codes[0x5D] = 349;  // Applications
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

int16_t key_code_of(uint32_t vk) { return vk < uint32_t(KEY_CODE_TABLE_SIZE) ? table.codes[vk] : 0; }

uint32_t virtual_key_of(int16_t code) {
  if (code == 0) return 0;
  for (uint32_t vk = 0; vk < uint32_t(KEY_CODE_TABLE_SIZE); ++vk)
    if (table.codes[vk] == code) return vk;
  return 0;
}

}  // namespace html
