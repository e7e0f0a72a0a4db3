#include "engine/tool/tl_sound.h"

#include "platform/sound/pl_sound.h"

namespace tool {

bool play_sound(const void* image) {
  // In memory, asynchronously, without waiting for a busy device (0x2005).
  return PlaySoundW(static_cast<LPCWSTR>(image), nullptr, SND_MEMORY | SND_ASYNC | SND_NOWAIT) != FALSE;
}

}  // namespace tool
