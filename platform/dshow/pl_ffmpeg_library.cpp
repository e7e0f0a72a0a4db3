/*
 * Binds the FFmpeg functions into one static table, library by library. Each block loads a
 * library, binds its slots by name and folds the result into one flag, so the table is handed out
 * only when all five succeeded.
 */
#include "platform/dshow/pl_ffmpeg_library.h"

#include "platform/base/pl_system_library.h"

namespace platform::dshow {

namespace {

#define PL_FFMPEG_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)
#define PL_FFMPEG_BIND(name) lib.bind(t.name, #name);

}  // namespace

const ffmpeg_library* ffmpeg_lib() {
  // The initializer of a function's static runs once while other threads wait for it, so a failure
  // is remembered too and loading is not tried again.
  static const ffmpeg_library* bound = []() -> const ffmpeg_library* {
    static ffmpeg_library t;
    bool ok = true;
    {
      system_library lib(PL_FFMPEG_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR));
      PL_AVUTIL_FUNCTIONS(PL_FFMPEG_BIND)
      ok = ok && lib.ok();
    }
    {
      system_library lib(PL_FFMPEG_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR));
      PL_AVCODEC_FUNCTIONS(PL_FFMPEG_BIND)
      ok = ok && lib.ok();
    }
    {
      system_library lib(PL_FFMPEG_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR));
      PL_AVFORMAT_FUNCTIONS(PL_FFMPEG_BIND)
      ok = ok && lib.ok();
    }
    {
      system_library lib(PL_FFMPEG_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR));
      PL_SWSCALE_FUNCTIONS(PL_FFMPEG_BIND)
      ok = ok && lib.ok();
    }
    {
      system_library lib(PL_FFMPEG_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR));
      PL_SWRESAMPLE_FUNCTIONS(PL_FFMPEG_BIND)
      ok = ok && lib.ok();
    }
    return ok ? &t : nullptr;
  }();
  return bound;
}

}  // namespace platform::dshow
