// gool::gl_host: what a window's GL-backed drawing context offers WebGL
// canvases: GL contexts that share its objects (textures, buffers,
// renderbuffers), deleted and made current through it. Every operation may
// be called from any thread; a context is current on one thread at a time.
// The defaults answer for a context that offers none: no context, nothing
// to delete or make current.
#pragma once

namespace gool {

class gl_host {
 public:
  virtual ~gl_host() = default;
  // A new context sharing the window context's objects, or null.
  virtual void* create_shared_context() { return nullptr; }
  // Deletes a context made by create_shared_context (null is ignored).
  virtual void delete_shared_context(void* context) {}
  // Makes the context current on the calling thread (null: none).
  virtual void make_current(void* context) {}
};

}  // namespace gool
