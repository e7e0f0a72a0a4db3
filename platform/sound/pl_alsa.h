// The ALSA functions the layer's sound players call (libasound.so.2,
// loaded at first use), with the values of the library's enumerations
// they pass. Both the in-memory WAVE player (PlaySoundW) and the audio
// area's playback devices play through it.
#pragma once

namespace platform::alsa {

constexpr int pcm_stream_playback = 0;
constexpr int pcm_access_rw_interleaved = 3;
constexpr int pcm_format_u8 = 1;
constexpr int pcm_format_s16_le = 2;
constexpr int pcm_format_s32_le = 10;
constexpr int pcm_format_float_le = 14;
constexpr int pcm_format_float64_le = 16;
constexpr int pcm_format_s24_3le = 32;

struct pcm;  // snd_pcm_t

struct library {
  int (*open)(pcm**, const char*, int, int);
  int (*set_params)(pcm*, int, int, unsigned, unsigned, int, unsigned);
  int (*get_params)(pcm*, unsigned long*, unsigned long*);
  long (*writei)(pcm*, const void*, unsigned long);
  int (*recover)(pcm*, int, int);
  int (*drain)(pcm*);
  int (*drop)(pcm*);
  int (*close)(pcm*);
};

// The library, bound once with the library's own error messages silenced
// (failures are answered through results); null when it or one of these
// functions is missing. Any thread.
const library* functions();

}  // namespace platform::alsa
