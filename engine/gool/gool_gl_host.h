// gool::gl_host: what a window's drawing context offers WebGL canvases: GL
// contexts, deleted and made current through it. A GL-backed window
// context makes contexts that share its objects (textures, buffers,
// renderbuffers); a host over a display without a window makes standalone
// ones, whose frames the canvas reads back. Every operation may be called
// from any thread; a context is current on one thread at a time. The
// defaults answer for a host that offers none: no context, nothing to
// delete or make current, and `available` false with its reason.
//
// A host may go (its window closes) while a thread that was left to end
// alone (a lost WebGL context's, stuck in the driver) still holds one of
// its contexts. Such a thread keeps the host's life record
// (gl_host_life) and lets go of its context through the host only while
// the host stands; a host that makes contexts retires its record first
// thing in its destructor (retire_host), waiting for a release that is
// under way, so that no release reaches a host being taken down.
#pragma once

#include <memory>
#include <mutex>

#include "engine/tool/tl_string_t.h"

namespace gool {

// Whether a GL host still stands. Shared by the host and whoever must
// outlive it; any thread.
class gl_host_life {
 public:
  // Runs `release` while the host stands, keeping it from retiring until
  // done; false, with nothing run, once it retired.
  template <class F> bool while_standing(F&& release) {
    std::lock_guard<std::mutex> g(_lock);
    if (_retired) return false;
    release();
    return true;
  }
  void retire() {
    std::lock_guard<std::mutex> g(_lock);
    _retired = true;
  }

 private:
  std::mutex _lock;
  bool _retired = false;
};

class gl_host {
 public:
  virtual ~gl_host() { retire_host(); }
  // The host's life record, for a thread that may outlive the host.
  std::shared_ptr<gl_host_life> life() const { return _life; }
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

 protected:
  // Marks the host gone, after a release under way; the destructor of a
  // host that makes contexts calls it before it takes anything down.
  void retire_host() { _life->retire(); }

 private:
  const std::shared_ptr<gl_host_life> _life = std::make_shared<gl_host_life>();
};

}  // namespace gool
