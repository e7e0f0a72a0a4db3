// The FFmpeg functions of the media-playback graph, loaded at first use
// rather than linked.
//
// A program that never plays a video then loads none of the five libraries
// and the codec libraries behind them (x264, x265, aom, the TLS stack, ...)
// when it starts. ffmpeg_lib() loads libavformat, libavcodec, libavutil,
// libswscale and libswresample of the major versions this file was built
// against (the headers' LIB*_VERSION_MAJOR: another major version has
// another binary interface), each once per process, and binds the functions
// below; null when a library or a function is missing, in which case the
// graph renders nothing. Safe to call from any thread; the first call loads.
// Each slot has the name and type of the function it holds.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// clang-format off
#define PL_AVFORMAT_FUNCTIONS(F)                                                                             \
  F(avformat_alloc_context) F(avformat_open_input) F(avformat_find_stream_info) F(avformat_close_input)    \
  F(av_find_best_stream) F(av_read_frame) F(av_seek_frame)
#define PL_AVCODEC_FUNCTIONS(F)                                                                              \
  F(avcodec_alloc_context3) F(avcodec_parameters_to_context) F(avcodec_open2) F(avcodec_free_context)      \
  F(avcodec_send_packet) F(avcodec_receive_frame) F(avcodec_flush_buffers) F(av_packet_alloc)              \
  F(av_packet_free) F(av_packet_unref)
#define PL_AVUTIL_FUNCTIONS(F)                                                                               \
  F(av_dict_set) F(av_dict_free) F(av_rescale_q) F(av_frame_alloc) F(av_frame_free) F(av_frame_unref)     \
  F(av_frame_make_writable) F(av_frame_get_buffer)
#define PL_SWSCALE_FUNCTIONS(F) F(sws_getContext) F(sws_scale) F(sws_freeContext)
#define PL_SWRESAMPLE_FUNCTIONS(F)                                                                           \
  F(swr_alloc_set_opts2) F(swr_init) F(swr_free) F(swr_get_out_samples) F(swr_convert)
// clang-format on

#define PL_FFMPEG_SLOT(name) decltype(&::name) name = nullptr;

namespace platform::dshow {

struct ffmpeg_library {
  PL_AVFORMAT_FUNCTIONS(PL_FFMPEG_SLOT)
  PL_AVCODEC_FUNCTIONS(PL_FFMPEG_SLOT)
  PL_AVUTIL_FUNCTIONS(PL_FFMPEG_SLOT)
  PL_SWSCALE_FUNCTIONS(PL_FFMPEG_SLOT)
  PL_SWRESAMPLE_FUNCTIONS(PL_FFMPEG_SLOT)
};

// The bound functions, or null.
const ffmpeg_library* ffmpeg_lib();

}  // namespace platform::dshow
