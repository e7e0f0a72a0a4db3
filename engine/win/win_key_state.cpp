#include "engine/win/win_key_state.h"

#include "engine/html/events/html_key_codes.h"
#include "platform/window/pl_window.h"

namespace mswin {

bool key_state(int16_t key_code) {
  if (!key_code) return false;
  const uint32_t vk = html::virtual_key_of(key_code);
  if (!vk) return false;
  const short s = GetKeyState(int(vk));
  if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) return (s & 0x8001) != 0;
  return (s & 0x8000) != 0;
}

}  // namespace mswin
