// PlaySoundW over ALSA, loaded at first use.
#include "platform/sound/pl_sound.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/base/pl_thread.h"
#include "platform/sound/pl_alsa.h"

namespace platform::sound {

namespace {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, as p[3] << 24 on a plain int could reach the sign bit;
// the bytes 24 08 00 00 (hex) read as 0x824, or 2084.
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

using namespace platform::alsa;
using alsa_library = platform::alsa::library;

const alsa_library* alsa() { return platform::alsa::functions(); }

// The -1 is what makes parse_wave refuse an image, so PlaySoundW can pass the result to set_params
// unchecked.
int alsa_format(const wave_info& w) {
  if (w.format_tag == 1) {
    switch (w.bits) {
      case 8: return pcm_format_u8;
      case 16: return pcm_format_s16_le;
      case 24: return pcm_format_s24_3le;
      case 32: return pcm_format_s32_le;
    }
  } else if (w.format_tag == 3) {
    if (w.bits == 32) return pcm_format_float_le;
    if (w.bits == 64) return pcm_format_float64_le;
  }
  return -1;
}

// --- the one player ------------------------------------------------------------------------------
std::mutex player_lock;
std::condition_variable player_idle;
// Guarded by player_lock. PlaySoundW claims it before opening the device, and each way out after
// that must clear it and notify, or later sounds are refused and wait_until_idle never returns.
bool player_busy = false;

void play_frames(const alsa_library* a, pcm* device, wave_info w) {
  const uint8_t* p = w.frames;
  unsigned long left = w.frame_count;
  while (left) {
    const unsigned long chunk = left < 4096 ? left : 4096;
    long n = a->writei(device, p, chunk);
    if (n == -EAGAIN) continue;
    if (n < 0) {
      // An underrun or a suspend is repaired and the same chunk written again, as p and left have
      // not moved; an error that cannot be repaired ends the sound early.
      if (a->recover(device, int(n), 1) < 0) break;
      continue;
    }
    // writei counts frames, not bytes, and may take fewer than asked: 1000 frames of 16-bit stereo
    // move p by 4000 bytes.
    p += size_t(n) * w.block_align;
    left -= static_cast<unsigned long>(n);
  }
  // Blocks until the queued frames have been heard; the device is closed before the flag clears,
  // so the next sound does not find it still held.
  a->drain(device);
  a->close(device);
  std::lock_guard<std::mutex> g(player_lock);
  player_busy = false;
  player_idle.notify_all();
}

}  // namespace

bool parse_wave(const void* image, wave_info& out) {
  if (!image) return false;
  const uint8_t* b = static_cast<const uint8_t*>(image);
  if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;
  const uint64_t end = uint64_t(le32(b + 4)) + 8;  // the image's length as its header gives it
  bool have_format = false;
  wave_info w{};
  uint64_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* chunk = b + at;
    const uint64_t size = le32(chunk + 4);
    // The sum is made in 64 bits, so a chunk size near 4 GiB cannot wrap round and pass.
    if (at + 8 + size > end) return false;
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return false;
      w.format_tag = le16(body);
      w.channels = le16(body + 2);
      w.rate = le32(body + 4);
      w.block_align = le16(body + 12);
      w.bits = le16(body + 14);
      // The extensible format names the real one in its sub-format.
      if (w.format_tag == 0xFFFE) {
        if (size < 40) return false;
        w.format_tag = le16(body + 24);
      }
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return false;
      if (w.channels == 0 || w.rate == 0 || alsa_format(w) < 0) return false;
      // 16-bit stereo needs 2 * 2 = 4 bytes a frame. The checks above rule out zero channels and
      // zero bits, so the division below has a nonzero divisor.
      if (w.block_align != uint32_t(w.channels) * (w.bits / 8)) return false;
      w.frames = body;
      w.frame_count = uint32_t(size / w.block_align);
      out = w;
      return true;
    }
    // A chunk of 5 bytes advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);  // chunks are padded to an even size
  }
  return false;
}

void wait_until_idle() {
  std::unique_lock<std::mutex> g(player_lock);
  player_idle.wait(g, [] { return !player_busy; });
}

}  // namespace platform::sound

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) {
  using namespace platform::sound;
  if (!(flags & SND_MEMORY) || !sound) return FALSE;
  wave_info w;
  if (!parse_wave(sound, w)) return FALSE;
  const alsa_library* a = alsa();
  if (!a) return FALSE;
  {
    std::lock_guard<std::mutex> g(player_lock);
    if (player_busy) return FALSE;
    player_busy = true;
  }
  pcm* device = nullptr;
  if (a->open(&device, "default", pcm_stream_playback, 0) < 0 ||
      a->set_params(device, alsa_format(w), pcm_access_rw_interleaved, w.channels, w.rate, 1, 500000) < 0) {
    // A null device means that open failed; otherwise set_params refused the format and the open
    // device must be closed.
    if (device) a->close(device);
    std::lock_guard<std::mutex> g(player_lock);
    player_busy = false;
    player_idle.notify_all();
    return FALSE;
  }
  if (!(flags & SND_ASYNC)) {
    play_frames(a, device, w);
    return TRUE;
  }
  if (platform::start_detached_thread([a, device, w] { play_frames(a, device, w); })) return TRUE;
  // the system refused the player's thread: nothing plays
  a->close(device);
  std::lock_guard<std::mutex> g(player_lock);
  player_busy = false;
  player_idle.notify_all();
  return FALSE;
}
