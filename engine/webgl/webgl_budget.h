// What the WebGL canvases of one document share of their bounds, so that a
// page cannot multiply them by making canvases: the shaders and programs
// alive at once, the time its shader compiles and program links take, and
// the contexts it lost. The document holds it (html::document::
// webgl_budget, made by the first canvas that attaches); every canvas and
// its deletion queue hold it too, so it outlives the document while a GL
// thread still counts.
//
// The bounds are the engine options (html_engine_options.h) read when the
// budget is made: `webgl_live_shaders` and `webgl_live_programs`;
// `webgl_build_ms`, the compile and link time of any ten seconds, kept as
// a bucket that fills at a tenth of it a second (a burst of the whole
// bound, then a tenth of the time); and `restore_limit` lost contexts
// after which none is restored. A refusal names the call, what is in use
// and the bound, as "GL_OUT_OF_MEMORY: ..." (a count) or in a shader's or
// program's log (build time).
//
// Threads: every member may be called from any canvas's GL thread or the
// UI thread (one lock).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/tool/tl_handle.h"

namespace html {
class document;
}

namespace webgl {

enum class object_kind : uint8_t;  // webgl_objects.h

class document_budget : public tool::resource {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr int restore_limit = 3;

  document_budget();
  // The document's budget, made on first use (null without a document).
  static document_budget* of(html::document* d);

  // One more live object of the kind (shaders and programs; others are
  // not counted): false, with the refusal's text, past the bound.
  bool take(object_kind kind, const char* call, std::string& refusal);
  // A live object of the kind was deleted.
  void give_back(object_kind kind, uint32_t count = 1);
  uint32_t live(object_kind kind) const;

  // Whether a compile or link may start now; else the log's text.
  bool may_build(std::string& refusal);
  // A compile or link took this long.
  void charge_build(clock::duration took);

  // A canvas of the document lost its context; true while the document may
  // still have it restored.
  bool count_loss();

  uint32_t shader_bound() const { return _shader_bound; }
  uint32_t program_bound() const { return _program_bound; }

 private:
  void refill(clock::time_point now);

  mutable std::mutex _lock;
  uint32_t _shaders = 0, _programs = 0, _losses = 0;
  uint32_t _shader_bound, _program_bound;
  // the bucket of build time, in microseconds
  double _bucket_us, _capacity_us;
  clock::time_point _filled;
};

}  // namespace webgl
