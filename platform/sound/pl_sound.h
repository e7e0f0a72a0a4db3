// The sound area of the platform layer: playing a WAVE sound held in memory.
// Windows name and signature, implemented over ALSA, which the layer loads
// at first use (libasound.so.2); where the library or an output device is
// missing, playing answers FALSE.
#pragma once

#include <cstdint>

#include "platform/base/pl_types.h"

// Flags of PlaySoundW.
constexpr DWORD SND_SYNC = 0x0000;    // return when the sound has played
constexpr DWORD SND_ASYNC = 0x0001;   // return once the sound has started
constexpr DWORD SND_MEMORY = 0x0004;  // `sound` points at a whole WAVE file image
constexpr DWORD SND_NOWAIT = 0x2000;  // do not wait when the device is busy

// Plays the WAVE file image that `sound` points at (SND_MEMORY is required;
// sounds named by file or alias are not supported). The image must stay
// valid while it plays. One sound plays at a time: while one is playing,
// another request answers FALSE at once. Returns TRUE when the sound started
// (SND_ASYNC) or finished (SND_SYNC); FALSE for a null or unplayable image,
// without the library, or when no output device opens. `module` is unused.
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);

namespace platform::sound {

// What the player takes from a WAVE image.
struct wave_info {
  uint16_t format_tag;  // 1 integer PCM, 3 IEEE float (an extensible format's own tag)
  uint16_t channels;
  uint32_t rate;          // frames per second
  uint16_t block_align;   // bytes per frame
  uint16_t bits;          // bits per sample
  const uint8_t* frames;  // the "data" chunk's bytes
  uint32_t frame_count;   // whole frames in the "data" chunk
};

// The image's RIFF size is the only length there is (the caller hands a bare
// pointer): it bounds the chunk walk, and every chunk must lie inside it.
// False for anything that is not a playable WAVE image: a bad header, no
// "fmt " or "data" chunk, a format other than 8/16/24/32-bit integer PCM or
// 32/64-bit float, or a frame size that does not fit the channels.
bool parse_wave(const void* image, wave_info& out);

// Waits until no sound is playing (for tests and orderly shutdown).
void wait_until_idle();

}  // namespace platform::sound
