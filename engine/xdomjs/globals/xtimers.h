// Script timers and animation frames of a document context: the natives
// behind "setTimeout", "setInterval", "post", "clearTimeout",
// "clearInterval", "requestAnimationFrame" and "cancelAnimationFrame".
//
// Timers wait in the view's script-timer queue (html_script_timers.h) on
// the document: SCRIPT_TIMEOUT for "setTimeout" (at least 1 ms) and "post"
// (1 ms), SCRIPT_INTERVAL for "setInterval" (at least 16 ms). Their ids
// come from the context's id counter (1, 2, 3 ... never reused); a timer's
// `timer_callback` calls the function with the Document as `this` and no
// arguments. A callback that throws is reported and ends its timer.
// Clearing matches the kind as well: "clearTimeout" never stops an
// interval. Without a document or a view the setters answer 0 and the
// clearers false. A document keeps at most max_pending_timers pending: a
// setter past them answers 0 and arms nothing, so timers that each arm two
// more level off instead of doubling. The memory of pending timers is
// charged to the script runtime as well, whose refusal (past a limit the
// host set on it) fails the setter with the out-of-memory error; the script
// of a closed context gets "script context closed".
//
// Animation frames go to the context's `script_frame_animator`: the first
// request starts it on the document (first step after 16 ms, then every
// 8 ms while callbacks keep coming). Frame ids come from the same counter;
// the same function object requested again before its frame keeps its id
// and runs once (another closure of the same code is another callback).
// A document keeps at most script_frame_animator::max_pending frames
// pending: a request past them answers 0 and nothing runs, so callbacks
// that each ask for two more cannot grow a step without end. Requests and
// cancels cost O(1) and O(log n) whatever is pending.
#pragma once

#include <unordered_map>

#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_timers.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

class context;

// The timeouts and intervals one document may keep pending.
inline constexpr int max_pending_timers = 10000;

// The function of one script timeout or interval, released with its
// record. It is allocated from the script runtime (`new (rt)`, null when
// the runtime refuses), charged with the size of the timer's entry in the
// view's queue as well: the runtime's memory accounting, and its limit
// when the host sets one, bound how many timers a script keeps pending.
class timer_callback : public html::timer_function {
 public:
  explicit timer_callback(const hvalue& f) : function(f) {}
  static void* operator new(size_t size, JSRuntime* rt) noexcept;
  static void operator delete(void* p);
  static void operator delete(void* p, JSRuntime* rt);
  // Runs the view's idle step, then the function (when the timer's
  // document belongs to this view); true while the record is still an
  // interval.
  bool fire(html::view* v, html::element* e) override;
  hvalue function;
};

// The per-document animator of animation-frame callbacks.
class script_frame_animator : public html::animation {
 public:
  struct frame {
    uint64_t id = 0;
    hvalue function;  // undefined once cancelled
  };
  static constexpr int max_pending = 10000;

  const char* name() const override { return "scriptFrameAnimation"; }
  uint32_t start(html::view* v, html::element* e, const html::style*, const html::style*) override { return 16; }
  // Runs the callbacks pending at the step's start, each with the clock;
  // 8 for the next step, 0 when none was pending.
  uint32_t step(html::view* v, html::element* e, uint64_t clock) override;
  // Drops every callback and detaches the animator from its context.
  void stop(html::view* v, html::element* e) override;

  // The pending frame of a function object, if any.
  uint64_t pending_id(const hvalue& fn) const;
  // Adds a frame for the next step; 0 when max_pending are waiting.
  uint64_t add(uint64_t id, const hvalue& fn);
  // Cancels the pending frame of the id; false when none is pending.
  bool cancel(uint64_t id);

  // Requested for the next step, in id order; the cancelled ones among
  // them never outnumber the pending ones (cancel sweeps them).
  tool::array<frame> frames;
  tool::array<frame> processing_frames;  // being called by the step that runs
  // The pending frames by function object, and how many there are.
  std::unordered_map<const void*, uint64_t> ids_by_function;
};

// The natives, entries of the document context's global table.
JSValue js_set_timeout(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue js_set_interval(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue js_post(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue js_clear_timeout(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue js_clear_interval(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue js_request_animation_frame(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);
JSValue js_cancel_animation_frame(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

}  // namespace dvjs
