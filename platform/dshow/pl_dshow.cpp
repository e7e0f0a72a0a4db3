/*
 * Opens a media with the FFmpeg libraries, connects its picture to the caller's renderer and plays
 * it from a streaming thread that demuxes, decodes, paces and delivers. RenderFile builds the
 * media in a local object and take_media installs it at the end, so a failed open leaves the graph
 * without one. Run starts stream() on the thread; RenderFile and SetPositions join that thread
 * before they replace or move the media, since the demuxer and decoders have no lock. What both
 * threads touch while streaming, such as _position, _quit and the renderer's counters, is atomic.
 * A seek lands before its target and leaves _skip_until for the thread to discard what comes
 * earlier.
 */
#include "platform/dshow/pl_dshow.h"

#include "platform/base/pl_text.h"
#include "platform/base/pl_thread.h"

#include <cctype>
#include <chrono>
#include <cstring>

#include "platform/dshow/pl_ffmpeg_library.h"

namespace {

// Called only once RenderFile has found the libraries.
const platform::dshow::ffmpeg_library& av() { return *platform::dshow::ffmpeg_lib(); }

using clock_type = std::chrono::steady_clock;

// An open or read that makes no progress for this long is ended.
constexpr auto stall_limit = std::chrono::seconds(10);

// One tick is 100 ns, the unit of REFERENCE_TIME: 90000 ticks of a 1/90000 stream rescale to
// 10000000, one second.
constexpr AVRational media_time_base{1, 10000000};

// How far ahead of its time a media of sound alone hands its samples to
// the output.
constexpr auto sound_lead = std::chrono::milliseconds(150);

// Ties a decoder's pixel format to the subtype offered for it and to the bits per pixel that go
// into biBitCount.
struct format_pair {
  AVPixelFormat pix;
  MEDIASUBTYPE subtype;
  WORD bits;
};
// The decoder formats a renderer may take as they are.
constexpr format_pair direct_formats[] = {
    {AV_PIX_FMT_YUV420P, MEDIASUBTYPE::IYUV, 12},    {AV_PIX_FMT_NV12, MEDIASUBTYPE::NV12, 12},
    {AV_PIX_FMT_YUYV422, MEDIASUBTYPE::YUY2, 16},    {AV_PIX_FMT_BGR24, MEDIASUBTYPE::RGB24, 24},
    {AV_PIX_FMT_RGB555LE, MEDIASUBTYPE::RGB555, 16}, {AV_PIX_FMT_RGB565LE, MEDIASUBTYPE::RGB565, 16},
    {AV_PIX_FMT_BGR0, MEDIASUBTYPE::RGB32, 32},
};

// Relies on the enum's order: RGB555, RGB565, RGB24 and RGB32 come last, and RGB8 stands before
// them and does not count. A subtype added at the end of the enum would be taken for RGB here.
bool is_rgb(MEDIASUBTYPE s) { return s >= MEDIASUBTYPE::RGB555; }

// Answers 0 for the YUV subtypes, whose sizes frame_bytes and pack work out in cases of their own;
// a new packed RGB subtype needs its entry here or its frames come out as 0 bytes.
int pixel_bytes(MEDIASUBTYPE s) {
  switch (s) {
    case MEDIASUBTYPE::RGB24: return 3;
    case MEDIASUBTYPE::RGB555:
    case MEDIASUBTYPE::RGB565: return 2;
    case MEDIASUBTYPE::RGB32: return 4;
    default: return 0;
  }
}

// What a source may open besides itself (its playlist's segments, say): a
// local file reaches local files, the network and "data:"; a network
// source the network alone, so that what a server lists never reads the
// machine's files; a "data:" source nothing more.
const char* protocols_of(const std::string& url) {
  // The scheme must be given in lower case, as just the URL's letters are folded: "FILE:" matches
  // "file:".
  auto starts = [&](const char* scheme) {
    const size_t n = std::strlen(scheme);
    if (url.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  if (starts("data:")) return "data";
  // A name without a colon is a plain path. The leading slash is tested as well, so that a path
  // holding a colon, such as /clips/a:b.mp4, still counts as local.
  if (starts("file:") || url.find(':') == std::string::npos || (!url.empty() && url[0] == '/'))
    return "file,http,https,tcp,tls,data";
  return "http,https,tcp,tls";
}

}  // namespace

// Owns all that one opened source needs. The pointers start null so that it can be destroyed at
// any stage of an unfinished open. It lives on the heap and must keep its address, because the
// demuxer's interrupt callback holds a pointer to it; moving the unique_ptr is fine.
struct filter_graph::media {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* converted = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  AVRational time_base{1, 1};
  // The stream's first timestamp, in ticks of time_base; it is subtracted on delivery and added
  // back on a seek, so that media time begins at 0.
  int64_t start_pts = 0;
  // 40 ms, or 25 frames a second, which stays in force when the stream states no usable rate.
  REFERENCE_TIME frame_period = 400000;
  MEDIASUBTYPE subtype = MEDIASUBTYPE::None;
  int width = 0, height = 0;
  AVPixelFormat pix_fmt = AV_PIX_FMT_NONE;  // the decoder's, as connected
  // Reused from frame to frame and never shrunk. A sample's pointer leads in here, so its bytes
  // hold until the next pack.
  std::vector<BYTE> buffer;
  std::atomic<int64_t> deadline{0};            // steady-clock ticks
  const std::atomic<bool>* aborted = nullptr;  // the graph's Abort
  // The sound: its stream, decoder and resampler to 16-bit stereo.
  int audio_stream = -1;
  AVCodecContext* adec = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* aframe = nullptr;
  AVRational audio_time_base{1, 1};
  // Interleaved left and right values, two for each sample time.
  std::vector<int16_t> pcm;

  // Must precede each blocking demuxer call: the deadline starts at 0 and is not renewed by
  // progress inside a call, so an unarmed call would be interrupted at its first check.
  void arm() { deadline = (clock_type::now() + stall_limit).time_since_epoch().count(); }
  // The demuxer polls this while it blocks, and a result of 1 makes the pending call fail. _quit
  // is not looked at, so joining the thread may wait for a read until the deadline or Abort ends
  // it.
  static int interrupted(void* self) {
    const media& m = *static_cast<media*>(self);
    if (m.aborted && m.aborted->load()) return 1;
    return clock_type::now().time_since_epoch().count() > m.deadline.load() ? 1 : 0;
  }

  // FFmpeg's free functions accept null, so a partly opened media needs no checks. av() is usable
  // here because RenderFile makes a media only after finding the libraries.
  ~media() {
    av().av_frame_free(&aframe);
    av().swr_free(&swr);
    av().avcodec_free_context(&adec);
    av().av_frame_free(&frame);
    av().av_frame_free(&converted);
    av().av_packet_free(&packet);
    av().sws_freeContext(sws);
    av().avcodec_free_context(&dec);
    av().avformat_close_input(&fmt);
  }

  // The bytes of one frame laid out as the connected subtype: planes one
  // after the other, rows tightly packed, RGB rows at a stride of 4.
  size_t frame_bytes() const {
    // Chroma sizes round up so that odd pictures keep their last column and row: a 5x3 I420 frame
    // takes 15 + 2 * 3 * 2 = 27 bytes.
    const int w = width, h = height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    size_t need = 0;
    switch (subtype) {
      case MEDIASUBTYPE::I420:
      case MEDIASUBTYPE::IYUV: need = size_t(w) * h + 2 * size_t(cw) * ch; break;
      case MEDIASUBTYPE::NV12: need = size_t(w) * h + size_t(cw) * 2 * ch; break;
      // YUY2 stores two pixels in four bytes, so a row 5 pixels wide takes 3 * 4 = 12 bytes.
      case MEDIASUBTYPE::YUY2: need = size_t(cw) * 4 * h; break;
      // RGB rows are padded up to a multiple of 4: 5 pixels of RGB24 are 15 bytes, stored as 16.
      default: need = ((size_t(w) * pixel_bytes(subtype) + 3) & ~size_t(3)) * h; break;
    }
    return need;
  }

  // Copies the frame into buffer in the connected layout and returns its byte count without the
  // spare 64. The frame must already have the connected size and format, as the row and plane
  // sizes come from the media and not from the frame.
  LONG pack(const AVFrame* f) {
    const int w = width, h = height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Copies row by row because a decoder's line size may be wider than the row. The offset is
    // computed as ptrdiff_t so that a negative line size steps backwards.
    auto rows = [&](const uint8_t* src, int stride, int row_bytes, int n, size_t row_step, BYTE* dst) {
      for (int r = 0; r < n; ++r) std::memcpy(dst + size_t(r) * row_step, src + ptrdiff_t(r) * stride, row_bytes);
    };
    const size_t need = frame_bytes();
    // The buffer is a little larger than the frame: samples carry both.
    if (buffer.size() < need + 64) buffer.resize(need + 64);
    BYTE* d = buffer.data();
    switch (subtype) {
      case MEDIASUBTYPE::I420:
      case MEDIASUBTYPE::IYUV:
        rows(f->data[0], f->linesize[0], w, h, w, d);
        rows(f->data[1], f->linesize[1], cw, ch, cw, d + size_t(w) * h);
        // The third plane follows both others: for 5x3 the second starts at 15 and this one at 15
        // + 6 = 21.
        rows(f->data[2], f->linesize[2], cw, ch, cw, d + size_t(w) * h + size_t(cw) * ch);
        break;
      case MEDIASUBTYPE::NV12:
        rows(f->data[0], f->linesize[0], w, h, w, d);
        rows(f->data[1], f->linesize[1], cw * 2, ch, size_t(cw) * 2, d + size_t(w) * h);
        break;
      case MEDIASUBTYPE::YUY2: rows(f->data[0], f->linesize[0], cw * 4, h, size_t(cw) * 4, d); break;
      default: {
        const size_t stride = (size_t(w) * pixel_bytes(subtype) + 3) & ~size_t(3);
        rows(f->data[0], f->linesize[0], w * pixel_bytes(subtype), h, stride, d);  // top-down
        break;
      }
    }
    return LONG(need);
  }
};

// The exchange lets one caller through, so OnStopStreaming runs once per start. It runs under
// streaming_lock, which is not recursive, so the handler must not call StopStreaming itself.
HRESULT CBaseVideoRenderer::StopStreaming() {
  std::lock_guard<std::mutex> hold(streaming_lock);
  if (!streaming.exchange(false)) return S_FALSE;
  return OnStopStreaming();
}

filter_graph::filter_graph() = default;

// Joins the thread before the members it uses are destroyed. Stop also calls the renderer, which
// therefore has to outlive the graph.
filter_graph::~filter_graph() { Stop(); }

// Holds one renderer, without owning it; a later call replaces the earlier one. The name is
// unused.
HRESULT filter_graph::AddFilter(CBaseVideoRenderer* renderer, const char16_t*) {
  if (!renderer) return E_FAIL;
  _renderer = renderer;
  return S_OK;
}

HRESULT filter_graph::SetSyncSource(bool clock) {
  _clock = clock;
  return S_OK;
}

// Takes effect at the next RenderFile; a media already connected stays as it is.
HRESULT filter_graph::SetPictureLimits(uint32_t max_side, uint64_t max_pixels) {
  _max_side = max_side;
  _max_pixels = max_pixels;
  return S_OK;
}

HRESULT filter_graph::RenderFile(const char16_t* name) {
  // The streaming thread works on *_media by reference, so it has to be gone before the reset.
  // Clearing _aborted next means that an Abort made before this point does not affect the new
  // open.
  Stop();
  _media.reset();
  _aborted = false;
  if (!_renderer) return VFW_E_NOT_CONNECTED;
  // Without the media libraries nothing can be rendered.
  if (!platform::dshow::ffmpeg_lib()) return VFW_E_CANNOT_RENDER;
  auto m = std::make_unique<media>();
  m->fmt = av().avformat_alloc_context();
  if (!m->fmt) return E_FAIL;
  // Installed before the open, so that Abort and the deadline can end the open itself.
  m->fmt->interrupt_callback.callback = &media::interrupted;
  m->fmt->interrupt_callback.opaque = m.get();
  m->aborted = &_aborted;
  const std::string url = platform::to_utf8(std::u16string_view(name ? name : u""));
  AVDictionary* options = nullptr;
  av().av_dict_set(&options, "protocol_whitelist", protocols_of(url), 0);
  m->arm();
  const int opened = av().avformat_open_input(&m->fmt, url.c_str(), nullptr, &options);
  av().av_dict_free(&options);
  if (opened < 0) return VFW_E_CANNOT_RENDER;  // the context is freed on failure
  // The probe decodes a frame of each stream: past the limits its decoders
  // allocate nothing (a picture of a few KB may declare a gigabyte).
  const std::string max_pixels = std::to_string(_max_pixels < uint64_t(INT32_MAX) ? _max_pixels : INT32_MAX);
  // The probe expects one dictionary per stream known at this point, hence the size taken after
  // the open. With no streams the vector is empty and null is passed.
  std::vector<AVDictionary*> probe_options(m->fmt->nb_streams, nullptr);
  for (AVDictionary*& o : probe_options) av().av_dict_set(&o, "max_pixels", max_pixels.c_str(), 0);
  m->arm();
  const int probed = av().avformat_find_stream_info(m->fmt, probe_options.empty() ? nullptr : probe_options.data());
  for (AVDictionary*& o : probe_options) av().av_dict_free(&o);
  if (probed < 0) return VFW_E_CANNOT_RENDER;
  const AVCodec* codec = nullptr;
  m->stream = av().av_find_best_stream(m->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  // A picture attached to a sound (an album's cover) is no video: such a
  // file, and one without any picture stream, plays as a sound.
  if (m->stream >= 0 && (m->fmt->streams[m->stream]->disposition & AV_DISPOSITION_ATTACHED_PIC)) m->stream = -1;
  if (m->stream < 0 || !codec) return render_sound_only(std::move(m));
  AVStream* st = m->fmt->streams[m->stream];
  m->dec = av().avcodec_alloc_context3(codec);
  AVDictionary* decoding = nullptr;
  // The probe's options do not carry over to this decoder, so the pixel limit is set again.
  av().av_dict_set(&decoding, "max_pixels", max_pixels.c_str(), 0);
  const bool decodes = m->dec && av().avcodec_parameters_to_context(m->dec, st->codecpar) >= 0 &&
                       av().avcodec_open2(m->dec, codec, &decoding) >= 0;
  av().av_dict_free(&decoding);
  if (!decodes) return VFW_E_CANNOT_RENDER;
  m->width = m->dec->width;
  m->height = m->dec->height;
  // A stream the probe found no pixel format for cannot be converted, and
  // a frame past the limits is not decoded at all.
  if (m->dec->pix_fmt == AV_PIX_FMT_NONE || m->width <= 0 || m->height <= 0 || uint32_t(m->width) > _max_side ||
      uint32_t(m->height) > _max_side || uint64_t(m->width) * uint64_t(m->height) > _max_pixels)
    return VFW_E_CANNOT_RENDER;
  m->pix_fmt = m->dec->pix_fmt;
  m->time_base = st->time_base;
  m->start_pts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  // The period is the inverse of the rate: 30000/1001 frames a second gives 333667 units of 100
  // ns.
  if (rate.num > 0 && rate.den > 0) m->frame_period = av().av_rescale_q(1, av_inv_q(rate), media_time_base);
  m->packet = av().av_packet_alloc();
  m->frame = av().av_frame_alloc();
  if (!m->packet || !m->frame) return E_OUTOFMEMORY;

  // Offer the decoder's own format, else I420 made by the scaler.
  VIDEOINFOHEADER vih{};
  vih.AvgTimePerFrame = m->frame_period;
  vih.rcSource = {0, 0, m->width, m->height};
  vih.rcTarget = vih.rcSource;
  BITMAPINFOHEADER& h = vih.bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = m->width;
  h.biPlanes = 1;
  CMediaType mt;
  mt.majortype = MEDIATYPE::Video;
  mt.formattype = FORMAT_TYPE::VideoInfo;
  bool connected = false;
  for (const format_pair& p : direct_formats) {
    if (p.pix != m->dec->pix_fmt) continue;
    mt.subtype = p.subtype;
    h.biBitCount = p.bits;
    // The decoder's RGB rows run top-down: a negative height says so.
    h.biHeight = is_rgb(p.subtype) ? -m->height : m->height;
    // Set before frame_bytes, which sizes the picture by the media's subtype.
    m->subtype = p.subtype;
    h.biSizeImage = DWORD(m->frame_bytes());
    mt.set_format(vih);
    // S_OK exactly: S_FALSE counts as a refusal, although FAILED would let it pass.
    if (_renderer->CheckMediaType(&mt) == S_OK) connected = true;
    break;
  }
  // pix_fmt keeps the decoder's format even when frames are converted, because deliver checks the
  // frame before the scaler sees it.
  if (!connected) {
    mt.subtype = MEDIASUBTYPE::I420;
    h.biBitCount = 12;
    h.biHeight = m->height;
    m->subtype = MEDIASUBTYPE::I420;
    h.biSizeImage = DWORD(m->frame_bytes());
    mt.set_format(vih);
    if (_renderer->CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    m->sws = av().sws_getContext(m->width, m->height, m->dec->pix_fmt, m->width, m->height, AV_PIX_FMT_YUV420P,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    m->converted = av().av_frame_alloc();
    if (!m->sws || !m->converted) return VFW_E_CANNOT_RENDER;
    m->converted->format = AV_PIX_FMT_YUV420P;
    m->converted->width = m->width;
    m->converted->height = m->height;
    if (av().av_frame_get_buffer(m->converted, 0) < 0) return E_OUTOFMEMORY;
  }
  if (FAILED(_renderer->SetMediaType(&mt))) return VFW_E_TYPE_NOT_ACCEPTED;
  open_sound(*m);
  return take_media(std::move(m));
}

// Must run with the streaming thread ended, as it replaces _media and _sound. The output is opened
// at the decoder's rate, which the resampler leaves unchanged, and gets the stored volume and
// balance so that values set before the open still apply.
HRESULT filter_graph::take_media(std::unique_ptr<media> m) {
  _sound.reset(m->adec ? new platform::dshow::sound_output(uint32_t(m->adec->sample_rate)) : nullptr);
  if (_sound) {
    _sound->set_volume(_volume);
    _sound->set_balance(_balance);
  }
  _media = std::move(m);
  _position = 0;
  _skip_until = 0;
  _renderer->end_of_stream = false;
  return S_OK;
}

// Puts the sound's time base and start where the video's would be, so that seek_to and stream work
// unchanged. A stream of -1 marks this mode for them and for GetDuration.
HRESULT filter_graph::render_sound_only(std::unique_ptr<media> m) {
  m->stream = -1;
  open_sound(*m);
  if (!m->adec) return VFW_E_CANNOT_RENDER;
  const AVStream* st = m->fmt->streams[m->audio_stream];
  m->time_base = st->time_base;
  m->start_pts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  m->packet = av().av_packet_alloc();
  if (!m->packet) return E_OUTOFMEMORY;
  return take_media(std::move(m));
}

// The media's sound stream, when it has one that decodes; a media whose
// sound cannot be played plays without it.
void filter_graph::open_sound(media& m) {
  const AVCodec* codec = nullptr;
  // Passing the video stream makes the search favour sound that belongs to the same program.
  const int at = av().av_find_best_stream(m.fmt, AVMEDIA_TYPE_AUDIO, -1, m.stream >= 0 ? m.stream : -1, &codec, 0);
  if (at < 0 || !codec) return;
  AVStream* st = m.fmt->streams[at];
  AVCodecContext* dec = av().avcodec_alloc_context3(codec);
  if (!dec || av().avcodec_parameters_to_context(dec, st->codecpar) < 0 ||
      av().avcodec_open2(dec, codec, nullptr) < 0 || dec->sample_rate <= 0 || dec->sample_rate > 384000) {
    av().avcodec_free_context(&dec);
    return;
  }
  SwrContext* swr = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  // Input and output rates are equal; just the channel layout and the sample format change.
  if (av().swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, dec->sample_rate, &dec->ch_layout, dec->sample_fmt,
                               dec->sample_rate, 0, nullptr) < 0 ||
      av().swr_init(swr) < 0) {
    av().swr_free(&swr);
    av().avcodec_free_context(&dec);
    return;
  }
  m.aframe = av().av_frame_alloc();
  if (!m.aframe) {
    av().swr_free(&swr);
    av().avcodec_free_context(&dec);
    return;
  }
  // The decoder is stored after all steps have succeeded, so a non-null adec implies a working
  // resampler and frame, which drain_sound uses unchecked.
  m.audio_stream = at;
  m.adec = dec;
  m.swr = swr;
  m.audio_time_base = st->time_base;
}

// _running stays set when the media runs out, so calling Run again then does nothing; SetPositions
// is what restarts the thread in that state.
HRESULT filter_graph::Run() {
  if (!_media || !_renderer) return VFW_E_NOT_CONNECTED;
  if (_running) return S_OK;
  _running = true;
  {
    // The renderer hears the start before the thread exists, and so before its first sample. The
    // exchange avoids a second OnStartStreaming.
    std::lock_guard<std::mutex> hold(_renderer->streaming_lock);
    if (!_renderer->streaming.exchange(true)) _renderer->OnStartStreaming();
  }
  _quit = false;
  if (_sound) _sound->start();
  if (!platform::start_thread(_thread, [this] { stream(); })) {
    // the system refused the streaming thread: the graph stays stopped
    Stop();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Must not be called on the streaming thread, for instance from DoRenderSample, since it would
// join itself. _quit is cleared again so that the next thread does not end at once.
void filter_graph::end_thread() {
  _quit = true;
  if (_thread.joinable()) _thread.join();
  _quit = false;
}

// The thread is joined first, so that no sample reaches the renderer after OnStopStreaming and no
// sound is queued after the output stops. Media and read position are kept, so a later Run goes on
// from there; on a stopped graph the call is harmless.
HRESULT filter_graph::Stop() {
  end_thread();
  if (_sound) _sound->stop();
  _running = false;
  if (_renderer) _renderer->StopStreaming();
  return S_OK;
}

// The thread's body. The clock is anchored anew on each start: run_start is matched to the first
// item delivered, so after a seek to 60 s that frame is due at once and not a minute later.
void filter_graph::stream() {
  media& m = *_media;
  CBaseVideoRenderer& r = *_renderer;
  const auto run_start = clock_type::now();
  bool first = true;
  REFERENCE_TIME first_time = 0;
  // Returns false when streaming should end; a skipped or dropped frame returns true.
  auto deliver = [&](AVFrame* f) -> bool {
    const int64_t pts = f->best_effort_timestamp == AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
    // A frame without a timestamp takes the last position. Otherwise, with a 1/90000 base and a
    // start of 3000, timestamp 183000 gives 180000 ticks, or 20000000 (2 s).
    const REFERENCE_TIME t =
        pts == AV_NOPTS_VALUE ? _position.load() : av().av_rescale_q(pts - m.start_pts, m.time_base, media_time_base);
    if (t < _skip_until) return true;  // decoded on the way to a seek's target
    if (first) {
      first = false;
      first_time = t;
    }
    // Dividing by 10 turns 100 ns units into microseconds: a frame 400000 units after the first is
    // due 40 ms into the run. The wait sleeps in 2 ms steps so that _quit is noticed soon.
    if (_clock) {
      const auto due = run_start + std::chrono::microseconds((t - first_time) / 10);
      while (!_quit && clock_type::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (_quit) return false;
      // A frame more than one period late is dropped before conversion and copying, which gives
      // decoding a chance to catch up.
      if (clock_type::now() - due > std::chrono::microseconds(m.frame_period / 10)) {
        ++r.dropped;
        _position = t;
        return true;
      }
    }
    // Only frames of the connected size and format are read: a container
    // may say another size than its frames have.
    if (f->width != m.width || f->height != m.height || f->format != m.pix_fmt) {
      ++r.dropped;
      _position = t;
      return true;
    }
    AVFrame* shown = f;
    if (m.sws) {
      if (av().av_frame_make_writable(m.converted) < 0) return false;
      av().sws_scale(m.sws, f->data, f->linesize, 0, m.height, m.converted->data, m.converted->linesize);
      shown = m.converted;
    }
    IMediaSample sample;
    // pack comes before the pointer is taken, because it may grow the buffer and so move it.
    sample.actual = m.pack(shown);
    sample.pointer = m.buffer.data();
    sample.size = LONG(m.buffer.size());
    sample.start = t;
    sample.end = t + m.frame_period;
    _position = t;
    // Checked once more, as a stop may have been asked for during conversion and packing.
    if (_quit) return false;
    r.DoRenderSample(&sample);
    ++r.drawn;
    return true;
  };
  const bool sound_only = m.stream < 0;
  // The sound's frames, from the seek's target on, to the output. A media
  // of sound alone is kept to the clock by its own times (a little ahead,
  // so the output never runs dry), its position being the sound's.
  auto drain_sound = [&]() {
    while (av().avcodec_receive_frame(m.adec, m.aframe) == 0) {
      const int64_t pts =
          m.aframe->best_effort_timestamp == AV_NOPTS_VALUE ? m.aframe->pts : m.aframe->best_effort_timestamp;
      const REFERENCE_TIME t = pts == AV_NOPTS_VALUE ? 0
                                                     : av().av_rescale_q(pts - (sound_only ? m.start_pts : 0),
                                                                         m.audio_time_base, media_time_base);
      if (sound_only && t >= _skip_until) {
        if (first) {
          first = false;
          first_time = t;
        }
        if (_clock) {
          // With the lead of 150 ms, sound of time 1 s after the first is handed over 0.85 s into
          // the run.
          const auto due = run_start + std::chrono::microseconds((t - first_time) / 10) - sound_lead;
          while (!_quit && clock_type::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          if (_quit) return;
        }
        _position = t;
      }
      if (t >= _skip_until || pts == AV_NOPTS_VALUE) {
        // An upper bound per channel, including what the resampler still holds; the buffer needs
        // twice that for stereo.
        const int room = av().swr_get_out_samples(m.swr, m.aframe->nb_samples);
        if (room > 0) {
          m.pcm.resize(size_t(room) * 2);
          uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m.pcm.data())};
          const int got = av().swr_convert(m.swr, out, room, const_cast<const uint8_t**>(m.aframe->extended_data),
                                           m.aframe->nb_samples);
          if (got > 0) _sound->queue(m.pcm.data(), size_t(got) * 2, _quit);
        }
      }
      av().av_frame_unref(m.aframe);
      if (_quit) return;
    }
  };
  // One packet can yield no frame or several, so frames are taken until the decoder has none left.
  // False means that deliver ended the streaming.
  auto drain = [&]() -> bool {
    while (av().avcodec_receive_frame(m.dec, m.frame) == 0) {
      const bool go_on = deliver(m.frame);
      av().av_frame_unref(m.frame);
      if (!go_on) return false;
    }
    return true;
  };
  while (!_quit) {
    // Armed for each read, so the time spent waiting for frames to fall due does not count as a
    // stall.
    m.arm();
    const int got = av().av_read_frame(m.fmt, m.packet);
    // The end of the media, a read error, a stall and Abort all arrive here. The null packet makes
    // the decoder give up the frames it still holds, and the end is flagged unless _quit cut that
    // short.
    if (got < 0) {
      if (sound_only) {
        av().avcodec_send_packet(m.adec, nullptr);
        drain_sound();
        if (!_quit) r.end_of_stream = true;
        return;
      }
      av().avcodec_send_packet(m.dec, nullptr);
      if (drain()) r.end_of_stream = true;
      return;
    }
    // A packet the decoder refuses falls through to the last branch and is dropped, and streaming
    // goes on. The packet is released on each path before the next read.
    if (!sound_only && m.packet->stream_index == m.stream && av().avcodec_send_packet(m.dec, m.packet) >= 0) {
      av().av_packet_unref(m.packet);
      if (!drain()) return;
    } else if (_sound && m.packet->stream_index == m.audio_stream && av().avcodec_send_packet(m.adec, m.packet) >= 0) {
      av().av_packet_unref(m.packet);
      drain_sound();
    } else {
      av().av_packet_unref(m.packet);
    }
  }
}

// Needs a media and an ended thread.
HRESULT filter_graph::seek_to(LONGLONG t) {
  media& m = *_media;
  if (t < 0) t = 0;
  // The reverse of deliver's conversion: 20000000 at 1/90000 with a start of 3000 gives 183000.
  const int64_t ts = av().av_rescale_q(t, media_time_base, m.time_base) + m.start_pts;
  m.arm();
  // The backward flag lands at or before the target, from where decoding can start. On failure the
  // decoders, position and _skip_until stay as they were.
  if (av().av_seek_frame(m.fmt, m.stream >= 0 ? m.stream : m.audio_stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return E_FAIL;
  // Discards frames from the old place and lets a decoder that was drained at the end of the media
  // take packets again.
  if (m.dec) av().avcodec_flush_buffers(m.dec);
  if (m.adec) av().avcodec_flush_buffers(m.adec);
  if (_sound) _sound->clear();
  _skip_until = t;
  _position = t;
  _renderer->end_of_stream = false;
  return S_OK;
}

// The stop arguments are ignored, and without a current position to set the call succeeds and
// changes nothing. A failed seek still restarts a running graph, and its error is returned at the
// end.
HRESULT filter_graph::SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG*, DWORD) {
  if (!_media) return VFW_E_NOT_CONNECTED;
  if (!current || !(current_flags & AM_SEEKING_AbsolutePositioning)) return S_OK;
  const bool was_running = _running;
  end_thread();
  const HRESULT hr = seek_to(*current);
  if (was_running) {
    {
      // The renderer's streaming may have been ended through its own StopStreaming after the media
      // ran out; OnStartStreaming is then sent again, and otherwise not.
      std::lock_guard<std::mutex> hold(_renderer->streaming_lock);
      if (!_renderer->streaming.exchange(true)) _renderer->OnStartStreaming();
    }
    if (!platform::start_thread(_thread, [this] { stream(); })) {
      // the system refused the streaming thread: the graph stops where it is
      Stop();
      return E_OUTOFMEMORY;
    }
  }
  return hr;
}

// Prefers the container's duration, in microseconds, over the stream's own. When neither is known
// the result is 0 with S_OK.
HRESULT filter_graph::GetDuration(LONGLONG* out) {
  *out = 0;
  if (!_media) return VFW_E_NOT_CONNECTED;
  const AVStream* st = _media->fmt->streams[_media->stream >= 0 ? _media->stream : _media->audio_stream];
  if (_media->fmt->duration != AV_NOPTS_VALUE)
    *out = av().av_rescale_q(_media->fmt->duration, AVRational{1, AV_TIME_BASE}, media_time_base);
  else if (st->duration != AV_NOPTS_VALUE)
    *out = av().av_rescale_q(st->duration, st->time_base, media_time_base);
  return S_OK;
}

// The time of the last frame or sound handled, dropped frames included, or a seek's target; it
// does not advance between frames.
HRESULT filter_graph::GetCurrentPosition(LONGLONG* out) {
  *out = _position.load();
  return _media ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT filter_graph::ConvertTimeFormat(LONGLONG* target, const TIME_FORMAT*, LONGLONG source, const TIME_FORMAT*) {
  *target = source;  // media time is the one format
  return S_OK;
}

// The value is stored even without a sound, and take_media applies it to the next one; an
// out-of-range value changes nothing.
HRESULT filter_graph::put_Volume(LONG v) {
  if (v > 0 || v < -10000) return E_INVALIDARG;
  _volume = v;
  if (_sound) _sound->set_volume(v);
  return S_OK;
}
HRESULT filter_graph::get_Volume(LONG* v) {
  *v = _volume;
  return S_OK;
}
// Stored and applied like the volume, with 0 as the centre of the range.
HRESULT filter_graph::put_Balance(LONG b) {
  if (b > 10000 || b < -10000) return E_INVALIDARG;
  _balance = b;
  if (_sound) _sound->set_balance(b);
  return S_OK;
}
HRESULT filter_graph::get_Balance(LONG* b) {
  *b = _balance;
  return S_OK;
}
