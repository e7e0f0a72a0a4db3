// xgl::offscreen_gl_host: the GL contexts of the WebGL canvases of windows
// whose context is not OpenGL (raster, and the kinds that draw through
// cairo in memory too). A canvas draws into framebuffers of its own and
// reads its frames back into its bitmap, so its context needs neither a
// surface nor to share objects with the window's.
//
// Contexts are made on Mesa's surfaceless platform, else on the X display
// with no surface, with the configuration of an offscreen context of the
// window kind (8 bits a channel, one sample). A software rasteriser is
// accepted: a page asked for GL and pays for it. Nothing is loaded before
// the first question, so a window that never shows a canvas loads neither
// EGL nor GL. The display and configuration are chosen once per process;
// `available` also makes and deletes one context once, and keeps the
// answer and, for a refusal, its reason in words (a later context the
// driver refuses is answered null and changes neither). Every operation may
// be called from any thread.
#pragma once

#include <EGL/egl.h>

#include <mutex>

#include "engine/xgl/xgl_window_context.h"

namespace xgl {

class offscreen_gl_host final : public gl_host {
 public:
  bool available(tool::string* why = nullptr) override;
  void* create_shared_context() override;
  void delete_shared_context(void* context) override;
  void make_current(void* context) override;

 private:
  // Chooses the display and configuration once; false (the reason kept)
  // when there is none.
  bool prepare();
  EGLContext make_context();

  std::mutex _lock;
  bool _prepared = false, _probed = false, _ok = false;
  EGLDisplay _display = EGL_NO_DISPLAY;
  EGLConfig _config = nullptr;
  tool::string _why;
};

// The process's host (made at the first call; it loads nothing itself).
offscreen_gl_host& offscreen_gl();

}  // namespace xgl
