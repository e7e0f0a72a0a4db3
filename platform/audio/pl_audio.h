// The audio area of the platform layer: a decoder of encoded sounds held in
// memory and a playback device, in the shape the engine's audio object
// expects of them (ma_decoder_*, ma_device_*).
//
// Decoding: WAV, FLAC and OGG (Vorbis or Opus, delivered as floats) through
// libsndfile (read in place through a virtual file over the caller's
// bytes), MP3 through libmpg123 (read through a
// reader over the same bytes); every other format, and data these libraries
// cannot open, is refused with MA_INVALID_DATA. The decoder delivers the
// source's own sample format, channel count and rate; it never copies the
// encoded bytes, which must outlive it.
//
// Output: ALSA's "default" PCM (libasound.so.2, loaded at first use) with a
// thread per started device. Each period the thread silences the period's
// buffer, calls the data callback, applies the master volume as a gain and
// writes the buffer; an underrun is recovered, a device that cannot be
// recovered ends the thread and calls the stop callback. A PCM that does not
// block (the null or file plugins) is kept to the sample rate, so a device
// left running writes no faster than real time.
//
// Threads: the data and stop callbacks run on the device's thread;
// ma_device_stop and ma_device_uninit return only after that thread has left
// the callback. The master volume may be set from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

using ma_uint32 = uint32_t;
using ma_uint64 = uint64_t;

enum ma_result : int {
  MA_SUCCESS = 0,
  MA_ERROR = -1,
  MA_INVALID_ARGS = -2,
  MA_INVALID_OPERATION = -3,
  MA_OUT_OF_MEMORY = -4,
  MA_INVALID_DATA = -5,  // the bytes are no sound these decoders read
  MA_AT_END = -6,        // the decoder has no more frames
  MA_NO_BACKEND = -7,    // the sound library is not there
  MA_FAILED_TO_OPEN_BACKEND_DEVICE = -8,
  MA_FAILED_TO_START_BACKEND_DEVICE = -9,
  MA_DEVICE_NOT_STARTED = -10,
};

// Interleaved sample formats; s24 is three little-endian bytes a sample.
enum ma_format : int {
  ma_format_unknown = 0,
  ma_format_u8,
  ma_format_s16,
  ma_format_s24,
  ma_format_s32,
  ma_format_f32
};

enum ma_device_type : int { ma_device_type_playback = 1 };

// Bytes of one sample of `format` (0 for unknown).
ma_uint32 ma_get_bytes_per_sample(ma_format format);

// --- decoder ----------------------------------------------------------------------------------------

// Decoder settings; the decoder takes the source's own format whatever they
// hold (the engine passes none).
struct ma_decoder_config {
  ma_format format;
  ma_uint32 channels;
  ma_uint32 sampleRate;
};

struct ma_decoder {
  ma_format outputFormat;
  ma_uint32 outputChannels;
  ma_uint32 outputSampleRate;
  void* pBackend;  // the layer's own state; null while not initialised
};

// Opens a decoder over `size` bytes at `data` (kept, not copied). MA_SUCCESS,
// MA_INVALID_ARGS for a null decoder or data, MA_INVALID_DATA for bytes no
// decoder reads or a sound without frames, MA_OUT_OF_MEMORY.
ma_result ma_decoder_init_memory(const void* data, size_t size, const ma_decoder_config* config, ma_decoder* decoder);
// Releases the decoder; harmless on a zero-filled or released one.
ma_result ma_decoder_uninit(ma_decoder* decoder);
// Decodes up to `frame_count` frames into `out`, frames read into
// `*frames_read` (optional). MA_SUCCESS while frames came; MA_AT_END with
// the frames of the last call (possibly 0) once the data is exhausted;
// MA_ERROR for a read that failed. No allocation.
ma_result ma_decoder_read_pcm_frames(ma_decoder* decoder, void* out, ma_uint64 frame_count, ma_uint64* frames_read);
// The sound's length in frames into `*length`; 0 when it cannot be told.
ma_result ma_decoder_get_length_in_pcm_frames(ma_decoder* decoder, ma_uint64* length);

// --- device -----------------------------------------------------------------------------------------

struct ma_device;
using ma_device_data_proc = void (*)(ma_device* device, void* output, const void* input, ma_uint32 frame_count);
using ma_stop_proc = void (*)(ma_device* device);

struct ma_device_config {
  ma_device_type deviceType;
  ma_uint32 sampleRate;
  struct {
    ma_format format;
    ma_uint32 channels;
  } playback;
  ma_device_data_proc dataCallback;
  ma_stop_proc stopCallback;
  void* pUserData;
};

struct ma_device {
  void* pUserData;
  void* pBackend;  // the layer's own state; null while not initialised
};

// Any context pointer is ignored: each device opens its own connection.
struct ma_context;

ma_device_config ma_device_config_init(ma_device_type type);
// Opens the default output for the configuration's format, channels and
// rate. MA_INVALID_ARGS for a configuration without format, channels, rate
// or data callback; MA_NO_BACKEND without the sound library;
// MA_FAILED_TO_OPEN_BACKEND_DEVICE when the output does not open or refuses
// the format.
ma_result ma_device_init(ma_context* context, const ma_device_config* config, ma_device* device);
// Stops the device when started and closes it; harmless on a zero-filled one.
void ma_device_uninit(ma_device* device);
// Starts the device's thread. MA_INVALID_OPERATION when already started.
ma_result ma_device_start(ma_device* device);
// Ends the device's thread and returns once it has left the callback; the
// stop callback is not called. MA_DEVICE_NOT_STARTED when not started.
ma_result ma_device_stop(ma_device* device);
// The linear gain applied to the output (1 at first); a negative value is
// refused with MA_INVALID_ARGS.
ma_result ma_device_set_master_volume(ma_device* device, float volume);
ma_result ma_device_get_master_volume(ma_device* device, float* volume);
