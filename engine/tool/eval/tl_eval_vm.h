// tool::eval::vm: runs the bytecode of a conduit (tl_eval_bytecode.h).
//
// An accumulator machine: one value register (`acc`), a stack of values for
// operands and call arguments, and a stack of call frames. Functions are
// closures over the frame in which they were made, so variables captured by
// a function value outlive the call that made it. Names the code does not
// resolve itself go to the environment object (global names, variables,
// calls, length conversion) and to the objects held by values (attributes,
// state flags, properties, truth, enumeration); see tl_eval_names.h.
//
// Values the machine makes:
//   undefined   the result of `null`, of an unknown host name, of a division
//               by zero, of comparisons with undefined
//   cancel      a null with units 0xAFED: a function returns it to stop an
//               enumeration
//   function    a resource value with units 0xF000 holding a closure
//   lengths     results of length arithmetic are in ppx (pixels)
//   colours     0xTTBBGGRR, TT = 255 - alpha
// Integer arithmetic wraps around in 32 bits (INT_MIN / -1 is INT_MIN,
// INT_MIN % -1 is 0); floating results converted to integers saturate.
//
// Runtime errors throw tool::eval::eval_runtime_error and abandon the run.
// Calls nest at most max_frames deep, and walks from native code (the
// enumeration of objects) at most max_native_depth deep, so a function
// that calls itself ends in an error, not a stack overflow. An evaluation
// (a run, or a call from native code that is not inside one) executes at
// most max_steps instructions and then ends in RE_TOO_LONG: style sheets
// from anywhere compile programs to this machine, and a program whose work
// grows exponentially would otherwise hold the view.
//
// A machine is used by one thread at a time; a conduit may be run by
// several machines.
#pragma once

#include <cstdint>

#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/eval/tl_eval_errors.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_value.h"

namespace tool::eval {

// The units of the null that stops an enumeration.
inline constexpr uint32_t cancel_units = 0xAFED;
// The units of a resource value that holds a closure.
inline constexpr uint32_t function_units = 0xF000;

inline bool is_cancel(const value& v) { return v.is_null() && v.units() == cancel_units; }
inline value make_cancel() { return value::make_raw(value::t_null, cancel_units, 0); }
// A function value: a resource value with units 0xF000.
inline bool is_func_ref(const value& v) { return v.type() == value::t_resource && v.units() == function_units; }
// The truth the language gives a value (of conditions, of a media list):
// false for undefined, null, false and zero, an object's own answer, true
// for anything else.
bool truthy(const value& v);

class vm {
 public:
  static constexpr int max_frames = 512;
  static constexpr int max_native_depth = 64;
  static constexpr int64_t max_steps = 2000000;

  // A call frame: where the caller goes on, the function being run and its
  // variables.
  class frame;
  // A function: the entry of its code and the frame it was made in.
  class closure;

  // `env` and `self` may be null; BC_ENV and BC_SELF then give undefined.
  vm(conduit* code, object* env, object* self);
  ~vm();
  vm(const vm&) = delete;
  vm& operator=(const vm&) = delete;

  // Runs the conduit's code from its start; the result is in `acc`. False
  // for a conduit without code, or when the code ran out without returning.
  bool run();
  // Calls a function value from native code with `argc` arguments (which
  // must not lie in the machine's own stack); the result goes to `result`.
  value& call(value& result, const value& func, int argc, const value* argv);

  // The pixel view of a value: an int as it is, a float truncated, a length
  // converted by the environment (false when it cannot), anything else 0.
  bool pixels_of(const value& v, int& out);
  // Throws the runtime error `code` at the current line.
  [[noreturn]] void raise(int code, slice<char16_t> name = slice<char16_t>());

  object* env() const { return _env.ptr(); }
  object* self_object() const { return _self.ptr(); }
  int line() const { return _line; }
  int frame_count() const { return _frames.size(); }

  value acc;

 protected:
  bool _eval(int pc);

 private:
  void push(const value& v) { _stack.push(v); }
  void pop(value& v);
  frame* frame_at(int depth);
  void enter(int var_count, int pc);
  void call_dispatch(int id, int argc);
  void enumerate(const value& subject, const value& func);
  void arithmetic(uint8_t op);
  void compare(uint8_t op);
  void get_member(uint8_t op, int id);
  void set_member(uint8_t op, int id);
  void made_closure(frame* f);
  void collect_cycles();

  handle<conduit> _code;
  handle<object> _env;
  handle<object> _self;
  array<value> _stack;
  int _line = 0;
  array<handle<frame>> _frames;
  int _varg = -1;     // stack index of the current call's first value
  int _argn = 0;      // values of the current call, receiver included
  int _saved_pc = 0;  // where the caller goes on after the call being entered
  int _native_depth = 0;
  int64_t _steps = 0;  // instructions of the current evaluation
  // Frames in which closures were made: the only frames that can take part
  // in a reference cycle (frame -> variable -> closure -> frame).
  array<handle<frame>> _closure_frames;
  int _collect_at = 256;
};

}  // namespace tool::eval
