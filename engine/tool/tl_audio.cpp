/*
 * Plays encoded bytes by joining a miniaudio decoder to a playback device whose callback pulls
 * frames from it. play builds the decoder, then the device, then starts it; release_playback
 * undoes this and is shared by stop, the destructor and the next play. The atomic state decides
 * whether the callback decodes or leaves the period silent.
 */
#include "engine/tool/tl_audio.h"

#include <cstring>

namespace tool {

audio::audio() {
  std::memset(&_decoder, 0, sizeof _decoder);
  std::memset(&_device, 0, sizeof _device);
}

audio::~audio() { release_playback(); }

void audio::release_playback() {
  // The state is the only record that decoder and device are initialised, so a repeated call does
  // not uninitialise them twice.
  if (state() == play_state::stopped) return;
  // The device's thread is gone once stop returns: only then may the
  // decoder it reads from be released.
  ma_device_stop(&_device);
  ma_decoder_uninit(&_decoder);
  ma_device_uninit(&_device);
  _state.store(uint32_t(play_state::stopped), std::memory_order_release);
}

bool audio::stop() {
  release_playback();
  return true;
}

bool audio::pause() {
  uint32_t from = uint32_t(play_state::playing);
  // The exchange succeeds only from playing, so pausing a stopped object cannot make it look open
  // to release_playback.
  return _state.compare_exchange_strong(from, uint32_t(play_state::paused), std::memory_order_acq_rel);
}

bool audio::resume() {
  uint32_t from = uint32_t(play_state::paused);
  return _state.compare_exchange_strong(from, uint32_t(play_state::playing), std::memory_order_acq_rel);
}

audio::play_result audio::play(array<uint8_t> bytes) {
  // One decoder and one device: an open playback ends before they are
  // made again.
  release_playback();
  // The decoder reads from this memory without copying it, so the bytes must stay in the member as
  // long as the decoder is open.
  _data = std::move(bytes);
  if (ma_decoder_init_memory(_data.head(), size_t(_data.size()), nullptr, &_decoder) != MA_SUCCESS) return undecodable;
  _frames_played.store(0, std::memory_order_relaxed);
  _ended.store(false, std::memory_order_relaxed);
  if (_frames_total == 0) {
    ma_uint64 length = 0;
    if (ma_decoder_get_length_in_pcm_frames(&_decoder, &length) == MA_SUCCESS) _frames_total = length;
  }
  ma_device_config config = ma_device_config_init(ma_device_type_playback);
  config.playback.format = _decoder.outputFormat;
  config.playback.channels = _decoder.outputChannels;
  config.sampleRate = _decoder.outputSampleRate;
  config.dataCallback = &data_callback;
  config.stopCallback = &stop_callback;
  config.pUserData = this;
  if (ma_device_init(nullptr, &config, &_device) != MA_SUCCESS) {
    ma_decoder_uninit(&_decoder);
    return no_device;
  }
  if (_volume >= 0) ma_device_set_master_volume(&_device, _volume);
  // Set before the start because the first callback may come before ma_device_start returns, and
  // would leave its period silent on seeing stopped.
  _state.store(uint32_t(play_state::playing), std::memory_order_release);
  if (ma_device_start(&_device) != MA_SUCCESS) {
    ma_device_uninit(&_device);
    ma_decoder_uninit(&_decoder);
    _state.store(uint32_t(play_state::stopped), std::memory_order_release);
    return device_not_started;
  }
  return started;
}

bool audio::get_progress(float& out) const {
  if (_frames_total == 0) return false;
  out = float(double(frames_played()) / double(_frames_total));
  return true;
}

bool audio::get_volume(float& out) {
  if (state() == play_state::stopped) return false;
  float v = 0;
  if (ma_device_get_master_volume(&_device, &v) != MA_SUCCESS) return false;
  // Kept so that the next play applies the same gain to its new device.
  _volume = v;
  out = v;
  return true;
}

bool audio::set_volume(float v) {
  _volume = v;
  if (state() == play_state::stopped) return true;
  return ma_device_set_master_volume(&_device, v) == MA_SUCCESS;
}

void audio::data_callback(ma_device* device, void* output, const void*, ma_uint32 frame_count) {
  audio* self = static_cast<audio*>(device->pUserData);
  if (!self) return;
  // Paused or ended: the period stays as the device silenced it.
  if (self->state() != play_state::playing || self->ended()) return;
  // The whole requested period counts, even if the decoder delivers less: 1000 frames in periods
  // of 480 count as 480, 960, 1440, so progress can read 1.44.
  self->_frames_played.fetch_add(frame_count, std::memory_order_acq_rel);
  self->on_progress();
  ma_uint64 read = 0;
  if (ma_decoder_read_pcm_frames(&self->_decoder, output, frame_count, &read) != MA_SUCCESS) {
    self->_ended.store(true, std::memory_order_release);
    self->on_end();
  }
}

void audio::stop_callback(ma_device* device) {
  audio* self = static_cast<audio*>(device->pUserData);
  if (self && !self->ended()) self->on_end();
}

}  // namespace tool
