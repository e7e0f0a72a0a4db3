#include "engine/html/behaviors/media/html_lottie_library.h"

#include "platform/base/pl_system_library.h"

namespace html::behavior {

namespace {

#define HTML_LOTTIE_BIND(name) lib.bind(t.name, #name);

// The library's file names: Debian's, then the upstream one.
constexpr const char* lottie_file_names[] = {"librlottie.so.0-1", "librlottie.so.0"};

}  // namespace

const lottie_library* lottie_lib() {
  static const lottie_library* bound = []() -> const lottie_library* {
    for (const char* file : lottie_file_names) {
      static lottie_library t;
      platform::system_library lib(file);
      HTML_LOTTIE_FUNCTIONS(HTML_LOTTIE_BIND)
      if (lib.ok()) return &t;
    }
    return nullptr;
  }();
  return bound;
}

void lottie_animation_deleter::operator()(Lottie_Animation* a) const {
  // An animation exists only once the library was bound.
  if (a) lottie_lib()->lottie_animation_destroy(a);
}

}  // namespace html::behavior
