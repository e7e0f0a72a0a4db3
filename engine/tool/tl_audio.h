// tool::audio: plays one encoded sound (WAV, FLAC, OGG Vorbis or Opus, MP3) held in memory
// through the default audio output.
//
// The sound is decoded on the output device's own thread, period by period,
// straight into the buffer the device asks to have filled: there is no
// queue between decoder and device, and the audio thread allocates nothing.
// The device is opened in the sound's own format, channel count and rate.
//
// Invariant: the decoder and the device exist exactly while state() is
// playing or paused. Reaching the end of the data leaves the object playing
// with ended() set and its device open and silent, until stop() or
// destruction.
//
// Threads: play, stop, pause, resume, the getters and setters and the
// destructor belong to the owner's thread. on_progress and on_end run on the
// audio thread; a derived class that reaches anything of the owner's thread
// from them hands the work over. The state, the end flag and the frame count
// are shared with the audio thread as atomics; stop() returns only after
// the audio thread has left the callback, so the decoder is never released
// under it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "platform/audio/pl_audio.h"

namespace tool {

class audio : public resource {
 public:
  enum class play_state : uint32_t { stopped = 0, playing = 1, paused = 2 };
  // Results of play.
  enum play_result : int {
    started = 0,
    undecodable = -1,  // no decoder reads the bytes, or they are corrupt
    no_device = -2,    // the output did not open or refused the format
    device_not_started = -3,
  };

  audio();
  ~audio() override;
  audio(const audio&) = delete;
  audio& operator=(const audio&) = delete;

  // Audio thread, once per device period while playing, before the period
  // is decoded.
  virtual void on_progress() {}
  // Audio thread, once per playback: the end of the data (or a read
  // failure) was reached, or the device stopped on its own.
  virtual void on_end() {}
  // Ends playback and releases device and decoder; true, also when already
  // stopped. The counters and the end flag stay, so progress keeps the
  // last position.
  virtual bool stop();
  // Playing to paused (the device outputs silence; frames do not advance)
  // and back, from the next device period. Both answer false, changing
  // nothing, unless the object is in the state they leave.
  virtual bool pause();
  virtual bool resume();

  // Starts playing `bytes` from their beginning; a playback still open
  // (playing, paused, or ended and not stopped) is stopped first. A failed
  // play leaves the object stopped.
  play_result play(array<uint8_t> bytes);

  // False while the length is not known (before the first play, or when
  // the decoder cannot tell it); else frames played / frames total, which
  // reaches 1 at the end and may pass it by less than one device period.
  bool get_progress(float& out) const;
  // False while stopped (out untouched); else the device's gain.
  bool get_volume(float& out);
  // The gain the next start applies: the last one set that is 0 or more,
  // else 1 (the device's own).
  float volume_setting() const { return _volume >= 0 ? _volume : 1.0f; }
  // Stores the gain; applied now while a device exists (answering whether
  // the device took it: a negative gain is refused), else at the next
  // start when it is 0 or more.
  bool set_volume(float v);

  play_state state() const { return play_state(_state.load(std::memory_order_acquire)); }
  bool ended() const { return _ended.load(std::memory_order_acquire); }
  uint64_t frames_played() const { return _frames_played.load(std::memory_order_acquire); }
  uint64_t frames_total() const { return _frames_total; }

 private:
  static void data_callback(ma_device* device, void* output, const void* input, ma_uint32 frame_count);
  static void stop_callback(ma_device* device);
  void release_playback();

  std::atomic<uint32_t> _state{0};
  std::atomic<uint64_t> _frames_played{0};
  uint64_t _frames_total = 0;
  std::atomic<bool> _ended{false};
  float _volume = -1;
  array<uint8_t> _data;
  ma_decoder _decoder;
  ma_device _device;
};

}  // namespace tool
