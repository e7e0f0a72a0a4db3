// The animation library of the "lottie" player, loaded at first use rather
// than linked: a program that shows no Lottie animation never loads it (nor
// the C++ runtime parts it brings), and one without it shows none.
//
// lottie_lib() loads the library once per process through the platform's
// system-library loader, by its C interface, and binds the functions below;
// null when the library or a function is missing. Safe to call from any
// thread; the first call loads. Each slot has the name and type of the
// function it holds. lottie_animation_ptr owns one parsed animation and
// destroys it through the bound library.
#pragma once

#include <rlottie_capi.h>

#include <memory>

// clang-format off
#define HTML_LOTTIE_FUNCTIONS(F)                                                                             \
  F(lottie_animation_from_data) F(lottie_animation_destroy) F(lottie_animation_get_size)                   \
  F(lottie_animation_get_duration) F(lottie_animation_get_totalframe) F(lottie_animation_get_framerate)    \
  F(lottie_animation_get_frame_at_pos) F(lottie_animation_render) F(lottie_animation_property_override)    \
  F(lottie_animation_get_markerlist)
// clang-format on

#define HTML_LOTTIE_SLOT(name) decltype(&::name) name = nullptr;

namespace html::behavior {

struct lottie_library {
  HTML_LOTTIE_FUNCTIONS(HTML_LOTTIE_SLOT)
};

// The bound functions, or null.
const lottie_library* lottie_lib();

struct lottie_animation_deleter {
  void operator()(Lottie_Animation* a) const;
};
using lottie_animation_ptr = std::unique_ptr<Lottie_Animation, lottie_animation_deleter>;

}  // namespace html::behavior
