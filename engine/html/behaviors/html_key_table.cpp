#include "engine/html/behaviors/html_key_table.h"

#include <cstring>

#include "platform/window/pl_window.h"

namespace html {

uint16_t key_table[KEY_CODE_TABLE_SIZE];

void clear_key_table() { std::memset(key_table, 0, sizeof(key_table)); }

void init_key_table() {
  clear_key_table();
  for (uint32_t vk = 0; vk < uint32_t(KEY_CODE_TABLE_SIZE); ++vk) key_table[vk] = uint16_t(key_code_of(vk));
}

int16_t key_table_code(uint32_t vk) { return vk < uint32_t(KEY_CODE_TABLE_SIZE) ? int16_t(key_table[vk]) : 0; }

uint32_t key_table_virtual_key(int16_t code) {
  if (code == 0) return 0;
  for (uint32_t vk = 0; vk < uint32_t(KEY_CODE_TABLE_SIZE); ++vk)
    if (key_table[vk] == uint16_t(code)) return vk;
  return 0;
}

bool key_table_state(int16_t code) {
  const uint32_t vk = key_table_virtual_key(code);
  if (!vk) return false;
  const short s = GetKeyState(int(vk));
  if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) return (s & 0x8001) != 0;
  return (s & 0x8000) != 0;
}

}  // namespace html
