/*
 * Binds the ALSA calls on the first use of functions() and gives later callers the same answer, a
 * failed binding included, because a local static is initialised once even when threads race.
 */
#include "platform/sound/pl_alsa.h"

#include "platform/base/pl_system_library.h"

namespace platform::alsa {

namespace {

using error_handler = void (*)(const char*, int, const char*, int, const char*, ...);
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

const library* functions() {
  static const library* bound = []() -> const library* {
    platform::system_library lib("libasound.so.2");
    static library a;
    int (*set_error_handler)(error_handler) = nullptr;
    lib.bind(a.open, "snd_pcm_open");
    lib.bind(a.set_params, "snd_pcm_set_params");
    lib.bind(a.get_params, "snd_pcm_get_params");
    lib.bind(a.writei, "snd_pcm_writei");
    lib.bind(a.recover, "snd_pcm_recover");
    lib.bind(a.drain, "snd_pcm_drain");
    lib.bind(a.drop, "snd_pcm_drop");
    lib.bind(a.close, "snd_pcm_close");
    lib.bind(set_error_handler, "snd_lib_error_set_handler");
    if (!lib.ok()) return nullptr;
    // Set only after ok() has passed, since a missing symbol would leave this pointer null.
    set_error_handler(&quiet);
    return &a;
  }();
  return bound;
}

}  // namespace platform::alsa
