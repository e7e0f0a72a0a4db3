/*
 * Turns decibel volume and balance into gains and feeds queued samples to a miniaudio playback
 * device. queue appends to a deque under the lock and waits while it is full; on_data, run by the
 * device, takes samples from the front, scales them and signals the room it made. The playing flag
 * ties the two: start raises it, and stop, a failed start or the device's stop callback lowers it,
 * which ends queue's waiting.
 */
#include "platform/dshow/pl_dshow_sound.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/audio/pl_audio.h"

namespace platform::dshow {

float volume_gain(long v) {
  if (v >= 0) return 1.0f;
  if (v <= -10000) return 0.0f;
  return float(std::pow(10.0, double(v) / 2000.0));
}

// The weaker side takes the balance as a negative volume: b = 2000 gives left 10^(-2000 / 2000) =
// 0.1 and right 1.
void balance_gains(long b, float& left, float& right) {
  left = b > 0 ? volume_gain(-b) : 1.0f;
  right = b < 0 ? volume_gain(b) : 1.0f;
}

sound_output::sound_output(uint32_t rate) : _rate(rate) {}

sound_output::~sound_output() { stop(); }

void sound_output::set_balance(long b) {
  float l = 1, r = 1;
  balance_gains(b, l, r);
  _left = l;
  _right = r;
}

bool sound_output::start() {
  if (_playing) return true;
  auto d = std::make_unique<ma_device>();
  ma_device_config c = ma_device_config_init(ma_device_type_playback);
  c.sampleRate = _rate;
  c.playback.format = ma_format_s16;
  c.playback.channels = 2;
  c.dataCallback = &sound_output::on_data;
  c.stopCallback = &sound_output::on_stop;
  c.pUserData = this;
  if (ma_device_init(nullptr, &c, d.get()) != MA_SUCCESS) return false;
  _device = std::move(d);
  // Raised before the device starts, since on_stop may run before ma_device_start returns and its
  // false must not be overwritten.
  _playing = true;
  if (ma_device_start(_device.get()) != MA_SUCCESS) {
    _playing = false;
    ma_device_uninit(_device.get());
    _device.reset();
    return false;
  }
  return true;
}

void sound_output::stop() {
  _playing = false;
  _room.notify_all();
  if (_device) {
    ma_device_uninit(_device.get());
    _device.reset();
  }
  clear();
}

void sound_output::clear() {
  std::lock_guard<std::mutex> hold(_lock);
  _samples.clear();
  _room.notify_all();
}

void sound_output::queue(const int16_t* samples, size_t count, const std::atomic<bool>& quit) {
  const size_t limit = size_t(_rate) * 2;  // one second of stereo
  std::unique_lock<std::mutex> hold(_lock);
  // A block above the limit is still taken once the deque is empty, or it would wait forever.
  // Nothing here signals a change of quit, so the wait is timed to look at it again.
  while (_playing && !quit && _samples.size() + count > limit && !_samples.empty())
    _room.wait_for(hold, std::chrono::milliseconds(10));
  if (!_playing || quit) return;
  _samples.insert(_samples.end(), samples, samples + count);
}

void sound_output::on_data(ma_device* device, void* output, const void*, uint32_t frames) {
  auto* self = static_cast<sound_output*>(device->pUserData);
  int16_t* out = static_cast<int16_t*>(output);
  const float v = self->_volume, l = self->_left * v, r = self->_right * v;
  size_t n = 0;
  {
    std::lock_guard<std::mutex> hold(self->_lock);
    n = std::min(self->_samples.size(), size_t(frames) * 2);
    for (size_t i = 0; i < n; ++i) {
      const float g = (i & 1) ? r : l;
      out[i] = int16_t(std::lround(float(self->_samples[i]) * g));
    }
    self->_samples.erase(self->_samples.begin(), self->_samples.begin() + ptrdiff_t(n));
  }
  // With 512 frames asked and 600 samples queued, the last 424 samples become silence.
  std::memset(out + n, 0, (size_t(frames) * 2 - n) * sizeof(int16_t));
  self->_room.notify_all();
}

void sound_output::on_stop(ma_device* device) {
  auto* self = static_cast<sound_output*>(device->pUserData);
  self->_playing = false;
  self->_room.notify_all();
}

}  // namespace platform::dshow
