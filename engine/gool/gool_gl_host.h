// gool::gl_host: what a window's drawing context offers WebGL canvases: GL
// contexts, deleted and made current through it. A GL-backed window
// context makes contexts that share its objects (textures, buffers,
// renderbuffers); a host over a display without a window makes standalone
// ones, whose frames the canvas reads back. Every operation may be called
// from any thread; a context is current on one thread at a time. The
// defaults answer for a host that offers none: no context, nothing to
// delete or make current, and `available` false with its reason.
#pragma once

#include "engine/tool/tl_string_t.h"

namespace gool {

class gl_host {
 public:
  virtual ~gl_host() = default;
  // Whether contexts can be made; when not, `why` (if given) receives the
  // reason in words, for the debug output. May load the GL libraries: it is
  // asked only for a page that wants GL.
  virtual bool available(tool::string* why = nullptr) {
    if (why) *why = "the window's graphics back end makes no GL contexts";
    return false;
  }
  // A new context, or null (`available` then says why).
  virtual void* create_shared_context() { return nullptr; }
  // Deletes a context made by create_shared_context (null is ignored).
  virtual void delete_shared_context(void* context) {}
  // Makes the context current on the calling thread (null: none).
  virtual void make_current(void* context) {}
};

}  // namespace gool
