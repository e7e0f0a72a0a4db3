// The playback device of the audio area: ALSA's "default" PCM, loaded at
// first use, with a thread per started device.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/audio/pl_audio.h"
#include "platform/base/pl_thread.h"
#include "platform/sound/pl_alsa.h"

namespace {

using namespace platform::alsa;
using alsa_library = platform::alsa::library;

// The latency asked of the output: a few periods of a tenth of a second.
constexpr unsigned latency_us = 100000;

const alsa_library* alsa() { return platform::alsa::functions(); }

// Gives -1 for anything but these five formats. ma_device_init refuses such a config, so an opened
// device holds one of the five.
int alsa_format(ma_format f) {
  switch (f) {
    case ma_format_u8: return pcm_format_u8;
    case ma_format_s16: return pcm_format_s16_le;
    case ma_format_s24: return pcm_format_s24_3le;
    case ma_format_s32: return pcm_format_s32_le;
    case ma_format_f32: return pcm_format_float_le;
    default: return -1;
  }
}

// `volume` and `running` are atomic because callers and the device's thread both use them while it
// runs. `frames` is the thread's one-period work buffer, and `thread` is handled by the callers
// alone.
struct device_state {
  const alsa_library* a;
  pcm* out = nullptr;
  ma_device_config config{};
  uint32_t frame_bytes = 0;
  unsigned long period = 0;  // frames per callback
  unsigned long buffer = 0;  // frames the output holds
  std::vector<uint8_t> frames;
  std::atomic<float> volume{1.0f};
  std::atomic<bool> running{false};
  std::thread thread;
};

template <class T> T clamp_to(double v, double lo, double hi) { return T(v < lo ? lo : v > hi ? hi : v); }

// Reads three little-endian bytes and extends the sign from bit 23: FF FF FF is 0xFFFFFF and
// becomes 0xFFFFFF - 0x1000000 = -1.
int32_t read_s24(const uint8_t* p) {
  int32_t v = int32_t(p[0]) | (int32_t(p[1]) << 8) | (int32_t(p[2]) << 16);
  return (v & 0x800000) ? v - 0x1000000 : v;
}

// Scales the period's samples by `gain`, rounding to the nearest value and
// saturating at the format's limits.
void apply_gain(uint8_t* p, size_t samples, ma_format f, float gain) {
  const double g = gain;
  switch (f) {
    case ma_format_u8:
      // Unsigned samples swing around 128, so the gain applies to the distance from it: 192 at
      // gain 0.5 gives 64 * 0.5 + 128 = 160, and at gain 3 the resulting 320 is held at 255.
      for (size_t i = 0; i < samples; ++i) p[i] = clamp_to<uint8_t>(std::lround((p[i] - 128) * g) + 128, 0, 255);
      break;
    case ma_format_s16: {
      int16_t* s = reinterpret_cast<int16_t*>(p);
      for (size_t i = 0; i < samples; ++i) s[i] = clamp_to<int16_t>(std::lround(s[i] * g), -32768, 32767);
      break;
    }
    case ma_format_s24:
      for (size_t i = 0; i < samples; ++i) {
        const int32_t v = clamp_to<int32_t>(std::lround(read_s24(p + 3 * i) * g), -8388608, 8388607);
        p[3 * i] = uint8_t(v);
        p[3 * i + 1] = uint8_t(v >> 8);
        p[3 * i + 2] = uint8_t(v >> 16);
      }
      break;
    case ma_format_s32: {
      int32_t* s = reinterpret_cast<int32_t*>(p);
      for (size_t i = 0; i < samples; ++i)
        s[i] = clamp_to<int32_t>(std::llround(s[i] * g), -2147483648.0, 2147483647.0);
      break;
    }
    case ma_format_f32: {
      float* s = reinterpret_cast<float*>(p);
      // Float samples are not clamped here; values beyond 1.0 go on to the output as they are.
      for (size_t i = 0; i < samples; ++i) s[i] = float(s[i] * g);
      break;
    }
    default: break;
  }
}

// The silence of a format: the middle value for unsigned 8-bit, else zeros.
void silence(uint8_t* p, size_t bytes, ma_format f) { std::memset(p, f == ma_format_u8 ? 0x80 : 0, bytes); }

// The device's thread: one period a pass until stopped or lost.
void run(ma_device* device, device_state* d) {
  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  uint64_t written = 0;
  bool lost = false;
  const ma_format f = d->config.playback.format;
  while (d->running.load(std::memory_order_acquire)) {
    // The callback may leave part of the buffer unwritten. Clearing it first keeps the previous
    // period from sounding again there.
    silence(d->frames.data(), d->frames.size(), f);
    d->config.dataCallback(device, d->frames.data(), nullptr, ma_uint32(d->period));
    // Read once a period, so a new volume never starts in the middle of one.
    const float gain = d->volume.load(std::memory_order_relaxed);
    if (gain != 1.0f) apply_gain(d->frames.data(), d->period * d->config.playback.channels, f, gain);
    const uint8_t* p = d->frames.data();
    unsigned long left = d->period;
    while (left && d->running.load(std::memory_order_acquire)) {
      // writei counts in frames while `p` moves in bytes. After a short write the rest goes out on
      // another pass.
      const long n = d->a->writei(d->out, p, left);
      if (n == -EAGAIN) continue;
      if (n < 0) {
        // A negative count is an error code. recover makes the output ready again after an
        // underrun or a suspend, and the same data is then offered again; when it cannot, the
        // device is lost.
        if (d->a->recover(d->out, int(n), 1) < 0) {
          lost = true;
          break;
        }
        continue;
      }
      p += size_t(n) * d->frame_bytes;
      left -= static_cast<unsigned long>(n);
      written += static_cast<unsigned long>(n);
    }
    if (lost) break;
    // An output that does not block (null, file) is held to the sample
    // rate: never more than its buffer ahead of real time.
    const uint64_t ahead = written > d->buffer ? written - d->buffer : 0;
    const clock::time_point due = start + std::chrono::microseconds(ahead * 1000000ull / d->config.sampleRate);
    // Slept in slices of at most 10 ms, so that ma_device_stop does not wait out a long delay.
    while (d->running.load(std::memory_order_acquire) && clock::now() < due)
      std::this_thread::sleep_for(std::min<clock::duration>(due - clock::now(), std::chrono::milliseconds(10)));
  }
  // The exchange settles a race with ma_device_stop: the callback runs only if nobody had asked
  // for a stop yet. It runs on this thread, which cannot join itself, so it must not call
  // ma_device_stop or ma_device_uninit.
  if (lost && d->running.exchange(false) && d->config.stopCallback) d->config.stopCallback(device);
}

device_state* state_of(ma_device* device) { return device ? static_cast<device_state*>(device->pBackend) : nullptr; }

}  // namespace

ma_device_config ma_device_config_init(ma_device_type type) {
  ma_device_config c;
  std::memset(&c, 0, sizeof c);
  c.deviceType = type;
  return c;
}

ma_result ma_device_init(ma_context*, const ma_device_config* config, ma_device* device) {
  if (!device) return MA_INVALID_ARGS;
  // Cleared before the config is looked at, so that pBackend is null after a failure and the other
  // calls see no device.
  std::memset(device, 0, sizeof *device);
  if (!config || config->deviceType != ma_device_type_playback || !config->dataCallback ||
      alsa_format(config->playback.format) < 0 || config->playback.channels < 1 || config->sampleRate < 1)
    return MA_INVALID_ARGS;
  const alsa_library* a = alsa();
  if (!a) return MA_NO_BACKEND;
  device_state* d = new (std::nothrow) device_state();
  if (!d) return MA_OUT_OF_MEMORY;
  d->a = a;
  d->config = *config;
  // Mode 0 opens a blocking output, and the 1 in set_params lets ALSA resample. get_params then
  // tells the buffer and period really in use, which size `frames` and pace the thread.
  if (a->open(&d->out, "default", pcm_stream_playback, 0) < 0 ||
      a->set_params(d->out, alsa_format(config->playback.format), pcm_access_rw_interleaved, config->playback.channels,
                    config->sampleRate, 1, latency_us) < 0 ||
      a->get_params(d->out, &d->buffer, &d->period) < 0 || d->period == 0) {
    if (d->out) a->close(d->out);
    delete d;
    return MA_FAILED_TO_OPEN_BACKEND_DEVICE;
  }
  // Bytes of one frame over all channels: 16-bit stereo gives 2 * 2 = 4.
  d->frame_bytes = config->playback.channels * ma_get_bytes_per_sample(config->playback.format);
  d->frames.resize(size_t(d->period) * d->frame_bytes);
  device->pUserData = config->pUserData;
  device->pBackend = d;
  return MA_SUCCESS;
}

ma_result ma_device_start(ma_device* device) {
  device_state* d = state_of(device);
  if (!d) return MA_INVALID_ARGS;
  // A thread that ended by itself on a lost output is still joinable, so the device counts as
  // started until ma_device_stop joins it.
  if (d->thread.joinable()) return MA_INVALID_OPERATION;
  // Set before the thread exists, because run leaves its loop at once when it finds false.
  d->running.store(true, std::memory_order_release);
  if (!platform::start_thread(d->thread, [device, d] { run(device, d); })) {
    d->running.store(false);
    return MA_FAILED_TO_START_BACKEND_DEVICE;
  }
  return MA_SUCCESS;
}

ma_result ma_device_stop(ma_device* device) {
  device_state* d = state_of(device);
  if (!d) return MA_INVALID_ARGS;
  if (!d->thread.joinable()) return MA_DEVICE_NOT_STARTED;
  d->running.store(false, std::memory_order_release);
  d->thread.join();
  // Only after the join, when no other thread uses the output any more. What is still queued is
  // discarded, not played out.
  d->a->drop(d->out);
  return MA_SUCCESS;
}

void ma_device_uninit(ma_device* device) {
  device_state* d = state_of(device);
  if (!d) return;
  // The thread uses both `d` and the output, so it has to be joined before either goes away.
  if (d->thread.joinable()) ma_device_stop(device);
  d->a->close(d->out);
  delete d;
  device->pBackend = nullptr;
}

ma_result ma_device_set_master_volume(ma_device* device, float volume) {
  device_state* d = state_of(device);
  // Written as a negation so that NaN is refused along with negative values. There is no upper
  // limit: above 1 the samples are amplified.
  if (!d || !(volume >= 0)) return MA_INVALID_ARGS;
  d->volume.store(volume, std::memory_order_relaxed);
  return MA_SUCCESS;
}

ma_result ma_device_get_master_volume(ma_device* device, float* volume) {
  device_state* d = state_of(device);
  if (!d || !volume) return MA_INVALID_ARGS;
  *volume = d->volume.load(std::memory_order_relaxed);
  return MA_SUCCESS;
}
