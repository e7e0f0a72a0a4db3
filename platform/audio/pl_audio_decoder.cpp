// The decoder of the audio area: WAV, FLAC and OGG (Vorbis, Opus) over libsndfile, MP3 over
// libmpg123, both reading the caller's bytes in place. Both libraries are
// loaded when the first sound of their kind is decoded, not linked: a
// program that plays no sound loads neither (nor the codec libraries behind
// libsndfile), and one without them refuses those sounds.
#include <mpg123.h>
#include <sndfile.h>
#include <sys/types.h>

#include <cstring>
#include <mutex>
#include <new>

#include "platform/audio/pl_audio.h"
#include "platform/base/pl_system_library.h"

ma_uint32 ma_get_bytes_per_sample(ma_format format) {
  switch (format) {
    case ma_format_u8: return 1;
    case ma_format_s16: return 2;
    case ma_format_s24: return 3;
    case ma_format_s32: return 4;
    case ma_format_f32: return 4;
    default: return 0;
  }
}

namespace {

// clang-format off
#define PL_SNDFILE_FUNCTIONS(F)                                                                              \
  F(sf_open_virtual) F(sf_close) F(sf_readf_short) F(sf_readf_int) F(sf_readf_float) F(sf_error)
#define PL_MPG123_FUNCTIONS(F)                                                                               \
  F(mpg123_init) F(mpg123_new) F(mpg123_param) F(mpg123_replace_reader_handle) F(mpg123_open_handle)       \
  F(mpg123_getformat) F(mpg123_format_none) F(mpg123_format) F(mpg123_scan) F(mpg123_length)              \
  F(mpg123_read) F(mpg123_close) F(mpg123_delete)
// clang-format on
#define PL_AUDIO_SLOT(name) decltype(&::name) name = nullptr;
// Expands inside a function that has a `lib` and a `t`. The slot's type comes from the header
// through decltype, which is not evaluated, so naming the function here needs no link to the
// library.
#define PL_AUDIO_BIND(name) lib.bind(t.name, #name);

struct sndfile_library {
  PL_SNDFILE_FUNCTIONS(PL_AUDIO_SLOT)
};
struct mpg123_library {
  PL_MPG123_FUNCTIONS(PL_AUDIO_SLOT)
};

// Each library's functions, bound at the first call; null when the library
// or one of its functions is missing.
const sndfile_library* sndfile() {
  // The static's initialiser runs once even when threads race for it, and a null result is kept
  // too: a library that failed to bind is not tried again. The table is static so that the pointer
  // outlives the lambda.
  static const sndfile_library* bound = []() -> const sndfile_library* {
    static sndfile_library t;
    platform::system_library lib("libsndfile.so.1");
    PL_SNDFILE_FUNCTIONS(PL_AUDIO_BIND)
    return lib.ok() ? &t : nullptr;
  }();
  return bound;
}
const mpg123_library* mpg123() {
  static const mpg123_library* bound = []() -> const mpg123_library* {
    static mpg123_library t;
    platform::system_library lib("libmpg123.so.0");
    PL_MPG123_FUNCTIONS(PL_AUDIO_BIND)
    return lib.ok() ? &t : nullptr;
  }();
  return bound;
}

// The encoded bytes and the read position, for both libraries' readers.
struct memory_source {
  const uint8_t* data;
  int64_t size;
  int64_t at;

  // Answers the new position, or -1 with the position unchanged when the target lies outside the
  // data. The end itself is allowed: with 100 bytes, an offset of -10 from the end gives 90, 0
  // gives 100, and 1 is refused.
  int64_t seek(int64_t offset, int whence) {
    int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? at + offset : size + offset;
    if (to < 0 || to > size) return -1;
    at = to;
    return at;
  }
  // Clips the request to what is left: at position 96 of 100, a request for 10 bytes copies 4, and
  // the next answers 0, which both libraries take as the end of the data.
  int64_t read(void* out, int64_t count) {
    const int64_t n = count < size - at ? count : size - at;
    if (n <= 0) return 0;
    std::memcpy(out, data + at, size_t(n));
    at += n;
    return n;
  }
};

// --- libsndfile's virtual file -------------------------------------------------------------------
sf_count_t vio_length(void* user) { return static_cast<memory_source*>(user)->size; }
sf_count_t vio_seek(sf_count_t offset, int whence, void* user) {
  return static_cast<memory_source*>(user)->seek(offset, whence);
}
sf_count_t vio_read(void* out, sf_count_t count, void* user) {
  return static_cast<memory_source*>(user)->read(out, count);
}
// Fills the callback table's write slot; the sound is opened with SFM_READ and the caller's bytes
// are const.
sf_count_t vio_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t vio_tell(void* user) { return static_cast<memory_source*>(user)->at; }

// --- libmpg123's reader --------------------------------------------------------------------------
ssize_t mpg_read(void* user, void* out, size_t count) {
  return ssize_t(static_cast<memory_source*>(user)->read(out, int64_t(count)));
}
off_t mpg_seek(void* user, off_t offset, int whence) {
  return off_t(static_cast<memory_source*>(user)->seek(int64_t(offset), whence));
}

// Runs the library's global initialisation once, before the first handle is made; a missing
// library stops at the first test.
bool mpg123_ready() {
  static const bool ready = mpg123() && mpg123()->mpg123_init() == MPG123_OK;
  return ready;
}

// Frames converted per pass where the library's sample type is not the
// output's (8- and 24-bit sources), so reading allocates nothing.
constexpr int scratch_frames = 1024;
// Sizes the scratch buffer and is enforced when a sound is opened, so a full pass of 1024 frames
// by 32 channels (32768 ints) just fits.
constexpr int max_channels = 32;

enum class library { sndfile, mpg123 };

// Both libraries are given the address of `source`, so a state must not be copied or moved once
// opening has begun; it lives on the heap until the decoder is released.
struct decoder_state {
  library lib;
  memory_source source;
  SNDFILE* sf = nullptr;
  SF_INFO info{};
  mpg123_handle* mh = nullptr;
  ma_format format = ma_format_unknown;
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint64_t length = 0;  // frames; 0 unknown
  // Stays set once the end is met: later reads answer MA_AT_END without calling the library again.
  bool at_end = false;
  int scratch[scratch_frames * max_channels];

  // Also cleans up after an opening that failed halfway, so either handle may be null. The handles
  // are closed while `source` still exists.
  ~decoder_state() {
    if (sf) sndfile()->sf_close(sf);
    if (mh) {
      mpg123()->mpg123_close(mh);
      mpg123()->mpg123_delete(mh);
    }
  }
};

// The output format of a libsndfile source: its own sample width.
ma_format sndfile_format(int subformat) {
  switch (subformat) {
    // Signed and unsigned 8-bit sources share one output format, since pack() re-centres the
    // samples to unsigned. Doubles are delivered as floats, and an encoding not named here makes
    // the opening fail.
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return ma_format_u8;
    case SF_FORMAT_PCM_16: return ma_format_s16;
    case SF_FORMAT_PCM_24: return ma_format_s24;
    case SF_FORMAT_PCM_32: return ma_format_s32;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS: return ma_format_f32;
    default: return ma_format_unknown;
  }
}

// On false `d.sf` may still be open, when the file was readable but its format is not accepted;
// the caller closes it before trying the other library.
bool open_sndfile(decoder_state& d) {
  if (!sndfile()) return false;
  SF_VIRTUAL_IO io{&vio_length, &vio_seek, &vio_read, &vio_write, &vio_tell};
  d.sf = sndfile()->sf_open_virtual(&io, SFM_READ, &d.info, &d.source);
  if (!d.sf) return false;
  const int major = d.info.format & SF_FORMAT_TYPEMASK;
  // The library reads more than the formats that play here; OGG plays as
  // Vorbis or Opus, decoded to floats.
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_FLAC && major != SF_FORMAT_OGG)
    return false;
  d.format = sndfile_format(d.info.format & SF_FORMAT_SUBMASK);
  // The channel limit protects the scratch buffer, and a sound without frames is refused here so
  // that an opened decoder has a positive length.
  if (d.format == ma_format_unknown || d.info.channels < 1 || d.info.channels > max_channels || d.info.samplerate < 1 ||
      d.info.frames <= 0)
    return false;
  d.lib = library::sndfile;
  d.channels = uint32_t(d.info.channels);
  d.rate = uint32_t(d.info.samplerate);
  d.length = uint64_t(d.info.frames);
  return true;
}

bool open_mpg123(decoder_state& d) {
  if (!mpg123_ready()) return false;
  int error = 0;
  d.mh = mpg123()->mpg123_new(nullptr, &error);
  if (!d.mh) return false;
  mpg123()->mpg123_param(d.mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Junk before the first frame is not searched far: bytes that are no
  // MP3 at all are refused rather than scanned for chance frame headers.
  mpg123()->mpg123_param(d.mh, MPG123_RESYNC_LIMIT, 0, 0);
  // The reader has to be in place before the handle is opened through it. No cleanup function is
  // passed, because `source` belongs to the decoder state.
  if (mpg123()->mpg123_replace_reader_handle(d.mh, &mpg_read, &mpg_seek, nullptr) != MPG123_OK) return false;
  if (mpg123()->mpg123_open_handle(d.mh, &d.source) != MPG123_OK) return false;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123()->mpg123_getformat(d.mh, &rate, &channels, &encoding) != MPG123_OK) return false;
  if (rate < 1 || channels < 1 || channels > 2) return false;
  // Clears every output format and then allows just one: the source's own rate and channels as
  // signed 16-bit. read_mpg123() relies on this when it counts two bytes a sample.
  mpg123()->mpg123_format_none(d.mh);
  if (mpg123()->mpg123_format(d.mh, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
  // Walks the whole stream so that the length asked for next is counted from its frames rather
  // than estimated; this needs the seeking reader.
  if (mpg123()->mpg123_scan(d.mh) != MPG123_OK) return false;
  const off_t length = mpg123()->mpg123_length(d.mh);
  if (length <= 0) return false;
  d.lib = library::mpg123;
  d.format = ma_format_s16;
  d.channels = uint32_t(channels);
  d.rate = uint32_t(rate);
  d.length = uint64_t(length);
  return true;
}

// libsndfile's int samples carry the source's bits at the top.
void pack(const int* in, uint8_t* out, size_t samples, ma_format format) {
  // The arithmetic shift leaves the top byte as -128 to 127, and adding 128 moves it to 0 to 255:
  // silence (0) becomes 128 and the lowest sample becomes 0.
  if (format == ma_format_u8) {
    for (size_t i = 0; i < samples; ++i) out[i] = uint8_t((in[i] >> 24) + 128);
  } else {
    for (size_t i = 0; i < samples; ++i) {
      // Drops the empty low byte and writes the other three, lowest first: 0x12345600 becomes
      // 0x123456, stored as 56 34 12. The sign bit survives as the top bit of the third byte.
      const uint32_t v = uint32_t(in[i]) >> 8;
      out[3 * i] = uint8_t(v);
      out[3 * i + 1] = uint8_t(v >> 8);
      out[3 * i + 2] = uint8_t(v >> 16);
    }
  }
}

// Repeats until `count` frames are written, since one call may deliver fewer. `done` counts the
// frames already in `out` and is valid whatever the result.
ma_result read_sndfile(decoder_state& d, uint8_t* out, uint64_t count, uint64_t& done) {
  const size_t frame_bytes = size_t(d.channels) * ma_get_bytes_per_sample(d.format);
  while (done < count) {
    const uint64_t want = count - done;
    sf_count_t got = 0;
    uint8_t* at = out + done * frame_bytes;
    switch (d.format) {
      case ma_format_s16: got = sndfile()->sf_readf_short(d.sf, reinterpret_cast<short*>(at), sf_count_t(want)); break;
      case ma_format_s32: got = sndfile()->sf_readf_int(d.sf, reinterpret_cast<int*>(at), sf_count_t(want)); break;
      case ma_format_f32: got = sndfile()->sf_readf_float(d.sf, reinterpret_cast<float*>(at), sf_count_t(want)); break;
      default: {
        // 8- and 24-bit sources go through the scratch buffer in bounded passes: a request for
        // 2500 frames is read as 1024, 1024 and 452.
        const sf_count_t pass = sf_count_t(want < uint64_t(scratch_frames) ? want : uint64_t(scratch_frames));
        got = sndfile()->sf_readf_int(d.sf, d.scratch, pass);
        if (got > 0) pack(d.scratch, at, size_t(got) * d.channels, d.format);
        break;
      }
    }
    if (got < 0) return MA_ERROR;
    if (got == 0) {
      // Zero frames can mean the end or a failure, and the library's error state tells them apart;
      // without this test a damaged sound would seem to end normally.
      if (sndfile()->sf_error(d.sf) != SF_ERR_NO_ERROR) return MA_ERROR;
      d.at_end = true;
      return MA_AT_END;
    }
    done += uint64_t(got);
  }
  return MA_SUCCESS;
}

ma_result read_mpg123(decoder_state& d, uint8_t* out, uint64_t count, uint64_t& done) {
  const size_t frame_bytes = size_t(d.channels) * 2;
  while (done < count) {
    size_t got = 0;
    const int r = mpg123()->mpg123_read(d.mh, out + done * frame_bytes, size_t(count - done) * frame_bytes, &got);
    // Counted before the status is examined, because the library can deliver bytes together with a
    // status other than MPG123_OK. For stereo a frame is 4 bytes, so 4608 bytes add 1152 frames.
    done += got / frame_bytes;
    if (r == MPG123_DONE) {
      d.at_end = true;
      return MA_AT_END;
    }
    if (r == MPG123_NEW_FORMAT) continue;  // the format was fixed at opening
    if (r != MPG123_OK) return MA_ERROR;
    // Success without any bytes is taken as the end; otherwise the loop could turn forever without
    // progress.
    if (got == 0) {
      d.at_end = true;
      return MA_AT_END;
    }
  }
  return MA_SUCCESS;
}

}  // namespace

ma_result ma_decoder_init_memory(const void* data, size_t size, const ma_decoder_config*, ma_decoder* decoder) {
  if (!decoder) return MA_INVALID_ARGS;
  // Zeroed before anything can fail, so after an error `pBackend` is null and ma_decoder_uninit()
  // does nothing harmful.
  std::memset(decoder, 0, sizeof *decoder);
  if (!data || !size) return MA_INVALID_ARGS;
  decoder_state* d = new (std::nothrow) decoder_state();
  if (!d) return MA_OUT_OF_MEMORY;
  d->source = memory_source{static_cast<const uint8_t*>(data), int64_t(size), 0};
  bool opened = open_sndfile(*d);
  if (!opened) {
    // The first attempt may have moved the read position, so its handle is closed and the source
    // rewound before libmpg123 reads from the first byte. Clearing `sf` keeps the destructor from
    // closing it a second time.
    if (d->sf) sndfile()->sf_close(d->sf);
    d->sf = nullptr;
    d->source.at = 0;
    opened = open_mpg123(*d);
  }
  if (!opened) {
    delete d;
    return MA_INVALID_DATA;
  }
  decoder->outputFormat = d->format;
  decoder->outputChannels = d->channels;
  decoder->outputSampleRate = d->rate;
  decoder->pBackend = d;
  return MA_SUCCESS;
}

ma_result ma_decoder_uninit(ma_decoder* decoder) {
  if (!decoder) return MA_INVALID_ARGS;
  // Deleting null does nothing, and the pointer is cleared afterwards, so a second release is
  // harmless.
  delete static_cast<decoder_state*>(decoder->pBackend);
  decoder->pBackend = nullptr;
  return MA_SUCCESS;
}

// `out` must hold `frame_count` frames in the decoder's own format: 480 stereo frames of s24 take
// 480 * 2 * 3 = 2880 bytes.
ma_result ma_decoder_read_pcm_frames(ma_decoder* decoder, void* out, ma_uint64 frame_count, ma_uint64* frames_read) {
  if (frames_read) *frames_read = 0;
  if (!decoder || !decoder->pBackend || (!out && frame_count)) return MA_INVALID_ARGS;
  decoder_state& d = *static_cast<decoder_state*>(decoder->pBackend);
  if (d.at_end) return MA_AT_END;
  uint64_t done = 0;
  const ma_result r = d.lib == library::sndfile ? read_sndfile(d, static_cast<uint8_t*>(out), frame_count, done)
                                                : read_mpg123(d, static_cast<uint8_t*>(out), frame_count, done);
  // Reported for every result of the read: with 300 frames left, a request for 1000 answers
  // MA_AT_END and 300, and the caller must still use those frames. A request for exactly 300
  // answers MA_SUCCESS, and the next one MA_AT_END with 0.
  if (frames_read) *frames_read = done;
  return r;
}

ma_result ma_decoder_get_length_in_pcm_frames(ma_decoder* decoder, ma_uint64* length) {
  if (!length) return MA_INVALID_ARGS;
  *length = 0;
  // A decoder that is not open answers an error with the length already set to 0.
  if (!decoder || !decoder->pBackend) return MA_INVALID_ARGS;
  *length = static_cast<decoder_state*>(decoder->pBackend)->length;
  return MA_SUCCESS;
}
