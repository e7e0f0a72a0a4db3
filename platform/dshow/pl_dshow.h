// The media-playback graph the video behavior drives: a filter graph that
// renders a file into a video renderer of the caller's, with its run
// control, seeking in 100 ns units, volume and balance in hundredths of a
// decibel, and the renderer's quality counters. Only what the video
// behavior calls is here.
//
// RenderFile opens and probes the media on the calling thread, and may be
// called on any one thread while no other call is made (the video behavior runs
// it on a worker of its own); Abort, from any thread, ends an open or probe
// under way (RenderFile then fails) and every later one until the next
// RenderFile. Every open or read is ended after 10 s without progress. What the
// media may open besides itself follows its source: a local file (a path or
// "file:") may reach local files, the network and "data:"; a network source
// ("http:", "https:") reaches the network only, so that a playlist served from
// the network opens no local file and no "data:"; a "data:" source opens
// nothing else. A stream without a pixel format, or whose frames pass the
// picture limits (SetPictureLimits: a side or a count of pixels), is refused
// with VFW_E_CANNOT_RENDER. The video stream is connected to the renderer in
// the decoder's own format when the renderer accepts it, else converted to
// I420; a decoded frame whose size or pixel format differs from the connected
// one is dropped and counted (containers may say another size than their frames
// have). Run starts a streaming thread that demuxes and decodes, and hands each
// frame to the renderer's DoRenderSample at its time on the reference clock
// (monotonic from the run's start; with SetSyncSource(false), as tests run, at
// once); a frame later than one frame period is dropped and counted. Stop
// returns once the thread has left the renderer. Seeking decodes from the key
// frame before the target and delivers from the target on. The sound, when the
// media has any, plays on the platform's audio output with the volume and
// balance applied (pl_dshow_sound.h). A media without a video stream (or
// whose only picture is one attached to the sound, an album's cover) plays
// its sound alone: nothing reaches the renderer but the start and end of
// streaming, the sound keeps to the clock by its own times, and the
// position and duration are the sound's; without a sound that decodes
// either, RenderFile fails with VFW_E_CANNOT_RENDER.
// Thread-safety: the control calls are made on one thread (the UI thread); the
// renderer is called on the streaming thread between its OnStartStreaming and
// OnStopStreaming, which the control thread calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/pl_types.h"
#include "platform/dshow/pl_dshow_sound.h"
#include "platform/gdi/pl_gdi.h"

constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = HRESULT(0x8004022Au);
constexpr HRESULT VFW_E_NOT_CONNECTED = HRESULT(0x80040209u);
constexpr HRESULT VFW_E_CANNOT_RENDER = HRESULT(0x80040218u);
constexpr HRESULT VFW_E_WRONG_STATE = HRESULT(0x80040227u);
constexpr HRESULT S_FALSE = 1;

typedef LONGLONG REFERENCE_TIME;  // 100 ns units

enum class MEDIATYPE : int { None, Video, Stream, Audio };
// The video subtypes a renderer may be offered.
enum class MEDIASUBTYPE : int { None, YV12, I420, IYUV, NV12, YUY2, RGB8, RGB555, RGB565, RGB24, RGB32 };

struct DS_RECT {
  LONG left, top, right, bottom;
};

struct VIDEOINFOHEADER {
  DS_RECT rcSource;
  DS_RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};

struct VIDEOINFOHEADER2 {
  DS_RECT rcSource;
  DS_RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  DWORD dwInterlaceFlags, dwCopyProtectFlags, dwPictAspectRatioX, dwPictAspectRatioY, dwControlFlags, dwReserved2;
  BITMAPINFOHEADER bmiHeader;
};

static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);

enum class FORMAT_TYPE : int { None, VideoInfo, VideoInfo2 };

// The media type of a connection: major type, subtype, and the format
// block (a VIDEOINFOHEADER or VIDEOINFOHEADER2 as bytes; empty when the
// type carries none).
class CMediaType {
 public:
  MEDIATYPE majortype = MEDIATYPE::Video;
  MEDIASUBTYPE subtype = MEDIASUBTYPE::None;
  FORMAT_TYPE formattype = FORMAT_TYPE::VideoInfo;
  std::vector<BYTE> format;
  ULONG cbFormat() const { return ULONG(format.size()); }
  const BYTE* pbFormat() const { return format.empty() ? nullptr : format.data(); }
  template <class T> void set_format(const T& block) {
    format.assign(reinterpret_cast<const BYTE*>(&block), reinterpret_cast<const BYTE*>(&block) + sizeof(T));
  }
};

// One decoded frame: its buffer, the bytes of it that hold the frame, and
// its presentation times.
class IMediaSample {
 public:
  BYTE* pointer = nullptr;
  LONG size = 0;    // the buffer's size
  LONG actual = 0;  // the valid bytes
  REFERENCE_TIME start = 0, end = 0;
  HRESULT GetPointer(BYTE** out) {
    *out = pointer;
    return S_OK;
  }
  LONG GetSize() const { return size; }
  LONG GetActualDataLength() const { return actual; }
  HRESULT GetTime(REFERENCE_TIME* s, REFERENCE_TIME* e) const {
    *s = start;
    *e = end;
    return S_OK;
  }
};

class filter_graph;

// The base of a video renderer: the filter accepts or refuses types, is
// told the connected one, renders each sample, and hears the start and end
// of streaming. End of stream is flagged by the graph when the media ran
// out; StopStreaming ends a streaming that reached it.
class CBaseVideoRenderer {
 public:
  CBaseVideoRenderer() = default;
  virtual ~CBaseVideoRenderer() = default;
  CBaseVideoRenderer(const CBaseVideoRenderer&) = delete;
  CBaseVideoRenderer& operator=(const CBaseVideoRenderer&) = delete;

  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
  virtual HRESULT SetMediaType(const CMediaType* mt) { return S_OK; }
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  virtual HRESULT OnStartStreaming() { return S_OK; }
  virtual HRESULT OnStopStreaming() { return S_OK; }

  bool IsEndOfStream() const { return end_of_stream.load(); }
  // Ends a streaming that is on (once: later calls do nothing).
  HRESULT StopStreaming();

  // IQualProp
  HRESULT get_FramesDroppedInRenderer(int* n) const {
    *n = dropped.load();
    return S_OK;
  }
  HRESULT get_FramesDrawn(int* n) const {
    *n = drawn.load();
    return S_OK;
  }

 private:
  friend class filter_graph;
  std::atomic<bool> end_of_stream{false};
  std::atomic<bool> streaming{false};
  std::atomic<int> dropped{0};
  std::atomic<int> drawn{0};
  std::mutex streaming_lock;
};

enum AM_SEEKING_FLAGS : DWORD { AM_SEEKING_NoPositioning = 0, AM_SEEKING_AbsolutePositioning = 1 };
enum class TIME_FORMAT : int { MEDIA_TIME };

// The graph manager with its control, seeking and audio faces.
class filter_graph {
 public:
  filter_graph();
  ~filter_graph();
  filter_graph(const filter_graph&) = delete;
  filter_graph& operator=(const filter_graph&) = delete;

  // IFilterGraph2
  HRESULT AddFilter(CBaseVideoRenderer* renderer, const char16_t* name);
  // IMediaFilter: false runs without a reference clock (samples at once).
  HRESULT SetSyncSource(bool clock);
  // The largest frame RenderFile connects: each side at most max_side and
  // at most max_pixels pixels (by default 24000 and 2^27).
  HRESULT SetPictureLimits(uint32_t max_side, uint64_t max_pixels);
  // Ends the open or probe under way and refuses the reads after it; any
  // thread.
  void Abort() { _aborted = true; }
  // IMediaControl
  HRESULT RenderFile(const char16_t* name);
  HRESULT Run();
  HRESULT Stop();
  // IMediaSeeking (100 ns units; the one time format is media time)
  HRESULT GetDuration(LONGLONG* out);
  HRESULT GetCurrentPosition(LONGLONG* out);
  HRESULT ConvertTimeFormat(LONGLONG* target, const TIME_FORMAT* target_format, LONGLONG source,
                            const TIME_FORMAT* source_format);
  HRESULT SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop, DWORD stop_flags);
  // IBasicAudio (0 full, -10000 silent; -10000 left to 10000 right)
  HRESULT put_Volume(LONG v);
  HRESULT get_Volume(LONG* v);
  HRESULT put_Balance(LONG b);
  HRESULT get_Balance(LONG* b);

  struct media;  // the opened media and its decoders

 private:
  void stream();
  void end_thread();
  void open_sound(media& m);
  // A media without a video stream: its sound alone, or VFW_E_CANNOT_RENDER.
  HRESULT render_sound_only(std::unique_ptr<media> m);
  // Keeps the opened media with its sound's output (when it has a sound
  // that decodes), from its start; S_OK.
  HRESULT take_media(std::unique_ptr<media> m);
  HRESULT seek_to(LONGLONG t);

  CBaseVideoRenderer* _renderer = nullptr;
  std::unique_ptr<media> _media;
  std::unique_ptr<platform::dshow::sound_output> _sound;
  std::thread _thread;
  std::atomic<bool> _quit{false};
  std::atomic<bool> _aborted{false};
  uint32_t _max_side = 24000;
  uint64_t _max_pixels = uint64_t(1) << 27;
  bool _clock = true;
  bool _running = false;
  std::atomic<LONGLONG> _position{0};
  LONGLONG _skip_until = 0;  // frames before this time are decoded, not shown
  LONG _volume = 0, _balance = 0;
};
