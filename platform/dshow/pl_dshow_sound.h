// The playback graph's audio renderer: the media's sound, decoded and
// resampled to 16-bit stereo at its own rate, played on the platform's
// audio output (platform/audio) with the graph's volume and balance applied
// as gains.
//
// Volume is in hundredths of a decibel (0 full, -10000 and below silent):
// the gain is 10^(v / 2000), so -600 about halves every sample. Balance runs
// from -10000 (right silent) to 10000 (left silent), attenuating the other
// side by the same rule.
//
// The streaming thread queues samples (queue bounded to one second: it
// waits for room, so the sound paces the thread when no clock does); the
// output's thread takes them, silence when none are queued. Without an
// output (no sound library, no device) samples are dropped and nothing
// waits. start/stop run on the control thread; stop returns once the
// output's thread has left its callback, with the queue emptied.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

struct ma_device;

namespace platform::dshow {

// The gain of a volume in hundredths of a decibel.
float volume_gain(long v);
// Left and right gains of a balance.
void balance_gains(long b, float& left, float& right);

class sound_output {
 public:
  explicit sound_output(uint32_t rate);
  ~sound_output();
  sound_output(const sound_output&) = delete;
  sound_output& operator=(const sound_output&) = delete;

  // Opens and starts the output; false when there is none (then queued
  // samples are dropped).
  bool start();
  void stop();
  // Interleaved stereo samples; waits for room while the output plays,
  // until `quit` turns true.
  void queue(const int16_t* samples, size_t count, const std::atomic<bool>& quit);
  void clear();
  void set_volume(long v) { _volume = volume_gain(v); }
  void set_balance(long b);
  uint32_t rate() const { return _rate; }

 private:
  static void on_data(::ma_device* device, void* output, const void* input, uint32_t frames);
  static void on_stop(::ma_device* device);

  uint32_t _rate;
  std::unique_ptr<::ma_device> _device;
  std::atomic<bool> _playing{false};
  std::atomic<float> _volume{1.0f}, _left{1.0f}, _right{1.0f};
  std::mutex _lock;
  std::condition_variable _room;
  std::deque<int16_t> _samples;
};

}  // namespace platform::dshow
