// The machine of the expression language (tl_eval_vm.h).
#include "engine/tool/eval/tl_eval_vm.h"

#include <cmath>
#include <cstdio>

#include "engine/tool/eval/tl_eval_builtins.h"
#include "engine/tool/eval/tl_eval_bytecode.h"
#include "engine/tool/eval/tl_eval_names.h"

namespace tool::eval {

// One activation of a function. enter creates it, moves the arguments from the stack into vars and
// pushes it on _frames; BC_RETURN pops it. Closures made during the call hold it through their
// outer handle, so it can outlive its place on the frame stack, and that link back is what makes
// reference cycles possible. The gc fields are scratch space of collect_cycles.
class vm::frame : public resource {
 public:
  int return_offset = 0;  // code offset at which the caller goes on
  value clos;             // the function being run
  array<value> vars;      // its variables, parameters first
  // Cycle collection (collect_cycles).
  int gc_refs = 0;
  // Set when the marking phase reaches the frame; frames left without it are emptied.
  bool gc_live = false;
  // Set when the frame enters _closure_frames. It keeps the frame from being listed twice, which
  // would upset the single count collect_cycles grants to the tracking handle.
  bool tracked = false;
};

// A function value's payload. It has no captured values of its own: variables of enclosing
// functions are found by following outer, so closures made in the same frame share its variables
// and see each other's assignments.
class vm::closure : public resource {
  TOOL_CLASS_ID("tool::eval::vm::closure", resource)

 public:
  closure(int e, frame* o) : entry(e), outer(o) {}
  int entry;            // code offset of the function's BC_ENTER
  handle<frame> outer;  // the frame the function was made in; null for the root
  int gc_refs = 0;
  bool gc_live = false;
  // Set while a running collection has this closure in its list, so that a closure held by several
  // variables is listed once but counted for each of them.
  bool gc_seen = false;
};

namespace {

// Null for anything that is not one of the machine's functions. The units alone are not enough:
// the class of the resource is checked as well before the cast.
vm::closure* closure_of(const value& v) {
  if (!is_func_ref(v)) return nullptr;
  resource* r = v.get_resource();
  return is_of_class<vm::closure>(r) ? static_cast<vm::closure*>(r) : nullptr;
}

value function_value(vm::closure* c) {
  value v;
  v.set_resource(c, function_units);
  return v;
}

// Integer arithmetic wraps around in 32 bits.
int wrap(int64_t v) { return int(int32_t(uint32_t(uint64_t(v)))); }

value pixels_value(int64_t px) { return value::make_length(double(px), value::ppx); }

bool is_length(const value& v) { return v.type() == value::t_length; }
bool either(const value& a, const value& b, uint32_t type) { return a.type() == type || b.type() == type; }

// The `!` operator. An empty string gives true; types without a case of their own are read through
// get_bool with false as the fallback.
bool logical_not(const value& v) {
  switch (v.type()) {
    case value::t_bool: return v._data == 0;
    case value::t_float: return v._d() == 0;
    case value::t_int: return v._i() == 0;
    case value::t_string: return v.get_string().is_empty();
    default: return !v.get_bool(false);
  }
}

// Callers pass only the six comparison opcodes, so the default stands for BC_NE. With a NaN
// operand every relation is false except !=, which is true.
template <class T> bool relation(uint8_t op, T a, T b) {
  switch (op) {
    case BC_LT: return a < b;
    case BC_LE: return a <= b;
    case BC_GT: return a > b;
    case BC_GE: return a >= b;
    case BC_EQ: return a == b;
    default: return a != b;
  }
}

// Keeps the nesting of _eval (through calls from native code) bounded.
struct native_guard {
  // When the limit is hit the constructor takes back its own increment before raising, because the
  // destructor does not run for an object whose constructor throws. Without that, _native_depth
  // would stay one too high after the error.
  explicit native_guard(vm& m, int& depth) : _depth(depth) {
    if (++_depth > vm::max_native_depth) {
      --_depth;
      m.raise(RE_TOO_DEEP);
    }
  }
  ~native_guard() { --_depth; }
  int& _depth;
};

}  // namespace

vm::vm(conduit* code, object* env, object* self) : _code(code), _env(env), _self(self) {}

// The accumulator, stack and frames are released first, so that the collection no longer counts
// them as outside holders. What remains held only by its own cycles is then freed; functions kept
// by a host survive with the frames they reach.
vm::~vm() {
  acc.clear();
  _stack.clear();
  _frames.clear();
  collect_cycles();
  _closure_frames.clear();
}

void vm::raise(int code, slice<char16_t> name) {
  throw eval_runtime_error(code, _code ? _code->source_url : string(), _line + 1, name);
}

// On an empty stack v keeps its former value.
void vm::pop(value& v) {
  if (!TOOL_ASSERT(_stack.size() > 0)) return;
  v = _stack.pop();
}

// A length without an environment fails, which arithmetic turns into RE_BAD_LENGTH. Types that
// have no pixel view succeed with 0 and so never cause that error.
bool vm::pixels_of(const value& v, int& out) {
  switch (v.type()) {
    case value::t_int: out = v._i(); return true;
    case value::t_float: out = truncate_to_int32(v._d()); return true;
    case value::t_length: return _env && _env->length_to_pixels(v, out);
    default: out = 0; return true;
  }
}

// --- running ------------------------------------------------------------------------------------
bool vm::run() {
  // Clearing the stack discards pending operands, so run must not be called from native code while
  // this machine is inside an evaluation; vm::call is the way in there.
  _stack.clear();
  _stack.reserve(128);
  acc.clear();
  if (!_code || !_code->code.size()) return false;
  // The whole program is run as a function with entry 0 and no outer frame. It has to be in acc
  // because enter takes the closure of the new frame from there.
  acc = function_value(new closure(0, nullptr));
  // No call values are waiting, so enter finds zero arguments for the root frame.
  _varg = -1;
  _argn = 0;
  _saved_pc = _code->code.size();
  return _eval(0);
}

// Builds the same stack layout as BC_CALL, the receiver followed by the arguments, and runs a
// nested _eval that ends when this function returns. The result is also left in acc, so native
// code called by the machine must expect acc to have changed.
value& vm::call(value& result, const value& func, int argc, const value* argv) {
  const value fn = func;  // `func` may be the accumulator, which the call overwrites
  // The pushes below can move the stack's storage, which would leave an argv that points into it
  // dangling.
  TOOL_ASSERT(argc == 0 || argv + argc <= _stack.head() || argv >= _stack.end());
  closure* c = closure_of(fn);
  if (!TOOL_ASSERT(c) || !_code) {
    result.clear();
    return result;
  }
  // The function's variable count is the operand of the BC_ENTER at its
  // entry; only that many arguments find a place.
  const array<unsigned char>& code = _code->code;
  int varc = 0;
  // Five bytes are the opcode and its one four-byte operand; the test keeps the read inside the
  // code.
  if (c->entry >= 0 && c->entry + 5 <= code.size() && code[c->entry] == BC_ENTER)
    varc = read_operand(code.head() + c->entry + 1);
  // With two variables and five arguments, n is 2 and the other three are not pushed.
  const int n = tool::max(0, tool::min(argc, varc));
  acc = fn;
  // Slot 0 is the receiver. enter skips it when it fills the variables, but it must be there, or
  // the first argument would be lost.
  push(_env ? value::make_object(_env) : value());
  for (int i = 0; i < n; ++i) push(argv[i]);
  _argn = n + 1;
  _varg = _stack.size() - _argn;
  const bool r = _eval(c->entry);
  TOOL_ASSERT(r);
  result = acc;
  return result;
}

// Follows the chain of enclosing functions, not the chain of callers: from the running frame to
// the frame its closure was made in, and so on. Depth 0 is the running function itself; null means
// the chain was shorter than depth.
vm::frame* vm::frame_at(int depth) {
  frame* f = _frames.size() ? _frames.last().ptr() : nullptr;
  for (int i = 0; i < depth && f; ++i) {
    closure* c = closure_of(f->clos);
    f = c ? c->outer.ptr() : nullptr;
  }
  return f;
}

// Expects the function in acc, the call values on top of the stack from _varg, and the caller's
// resume offset in _saved_pc. All are set by BC_CALL or by run; vm::call leaves _saved_pc alone,
// since its _eval ends on the return instead of resuming there.
void vm::enter(int var_count, int pc) {
  if (_frames.size() >= max_frames) raise(RE_TOO_DEEP);
  handle<frame> f(new frame);
  f->return_offset = _saved_pc;
  TOOL_ASSERT(is_func_ref(acc));
  f->clos = acc;
  // The number of call values, receiver included, limited to what the stack really holds. For the
  // root, _argn is 0 and so is this.
  const int available = tool::max(0, tool::min(_argn, _stack.size() - tool::max(_varg, 0)));
  if (var_count > 0) {
    // With var_count 3 and a call of two arguments, available is 3: vars gets three slots, the
    // arguments fill 0 and 1, and slot 2 starts undefined. Arguments beyond var_count get extra
    // slots, but a function with no variables drops them all.
    f->vars.size(tool::max(var_count, available - 1));
    for (int i = 1; i < available; ++i) f->vars[i - 1] = _stack[_varg + i];
  }
  // The callee removes the call values, so the stack is back at the caller's level before the body
  // runs.
  _stack.pop(available);
  _argn = 0;
  _varg = -1;
  _frames.push(f);
}

// The instruction loop. Calls between functions of the program stay in this loop and only push
// frames; it recurses only through vm::call. The result is true when the function it was entered
// for returns, false when pc leaves the code or an instruction is cut short.
bool vm::_eval(int pc) {
  // Nested evaluations keep counting on the outer budget. If each callback started afresh, a walk
  // could multiply max_steps by its number of items.
  if (_native_depth == 0) _steps = 0;  // a new evaluation
  native_guard guard(*this, _native_depth);
  // Marks where this _eval ends. For run it is 0, and the root's return brings the frame count
  // from 1 to 0. A callback entered with 3 frames ends when the count falls back to 3, while
  // returns from 5 to 4 continue in the loop.
  const int entry_frames = _frames.size();
  const uint8_t* code = _code->code.head();
  const int end = _code->code.size();
  while (pc >= 0 && pc < end) {
    if (++_steps > max_steps) raise(RE_TOO_LONG);
    const uint8_t op = code[pc++];
    const int operands = operand_count(op);
    if (pc + 4 * operands > end) return false;
    const int a = operands > 0 ? read_operand(code + pc) : 0;
    const int b = operands > 1 ? read_operand(code + pc + 4) : 0;
    // pc moves past the operands before the instruction runs, so jumps can simply overwrite it and
    // a call can save it as the return offset.
    pc += 4 * operands;
    switch (op) {
      case BC_LINE: _line = a; break;
      case BC_PUSH: push(acc); break;
      case BC_POP: pop(acc); break;
      case BC_ADD:
      case BC_SUB:
      case BC_MUL:
      case BC_DIV:
      case BC_MOD:
      case BC_POW: arithmetic(op); break;
      case BC_NEG: {
        int px = 0;
        if (acc.is_float())
          acc = value(-acc._d());
        else if (acc.is_int())
          acc = value(wrap(-int64_t(acc._i())));
        else if (is_length(acc)) {
          // The length becomes pixels first, so the negated value is in ppx whatever unit it had.
          if (!pixels_of(acc, px)) raise(RE_BAD_LENGTH);
          acc = pixels_value(-int64_t(px));
        } else
          acc.clear();
        break;
      }
      case BC_NOT: acc = value(logical_not(acc)); break;
      case BC_CONST: acc = _code->constants.get(a); break;
      case BC_TRUE: acc = value(true); break;
      case BC_FALSE: acc = value(false); break;
      case BC_UNDEFINED: acc.clear(); break;
      case BC_CANCEL: acc = make_cancel(); break;
      case BC_ENV: acc = _env ? value::make_object(_env) : value(); break;
      case BC_SELF: acc = _self ? value::make_object(_self) : value(); break;
      case BC_GET_NAME:
      case BC_GET_CONST: {
        const ustring name = name_of(a);
        value out;
        // Both opcodes ask the environment; they differ only on failure. An unknown plain name
        // gives undefined, an unknown constant ends the run.
        if (_env && _env->get_constant(name, out))
          acc = out;
        else if (op == BC_GET_CONST)
          raise(RE_CONSTANT_NOT_FOUND, name);
        else
          acc.clear();
        break;
      }
      case BC_GET_ATTR:
      case BC_GET_STATE:
      case BC_GET_PROP: get_member(op, a); break;
      case BC_SET_ATTR:
      case BC_SET_STATE:
      case BC_SET_PROP: set_member(op, a); break;
      case BC_GET_VAR:
      case BC_SET_VAR: {
        // The operand packs two numbers: 0x00010002 is variable 2 of the frame one function
        // further out.
        frame* f = frame_at(a >> 16);
        const int index = a & 0xFFFF;
        if (!TOOL_ASSERT(f && index < f->vars.size())) {
          if (op == BC_GET_VAR) acc.clear();
        } else if (op == BC_GET_VAR) {
          acc = f->vars[index];
        } else {
          f->vars[index] = acc;
        }
        break;
      }
      case BC_CALL: {
        // b counts the receiver, so even a call without arguments has b = 1.
        if (!TOOL_ASSERT(b >= 1 && b <= _stack.size())) return false;
        _argn = b;
        _varg = _stack.size() - b;
        acc = value::make_null();
        // When the receiver itself is a function it is run and the name in a is not used. Its
        // closure goes to acc for enter, and its BC_ENTER is the next instruction of this same
        // loop.
        if (closure* c = closure_of(_stack[_varg])) {
          _saved_pc = pc;
          acc = _stack[_varg];
          pc = c->entry;
        } else {
          call_dispatch(a, b);
        }
        break;
      }
      case BC_ENTER: enter(a, pc); break;
      case BC_RETURN: {
        if (_frames.size()) pc = _frames.pop()->return_offset;
        // Tested after the pop. When it holds, the new pc is irrelevant, because the caller is
        // native code.
        if (_frames.size() <= entry_frames) return true;
        break;
      }
      case BC_ENUM: {
        value subject;
        // The subject lies on the stack and the function is in acc.
        pop(subject);
        enumerate(subject, acc);
        break;
      }
      case BC_JUMP: pc = a; break;
      case BC_JUMP_IF_FALSE:
        if (!truthy(acc)) pc = a;
        break;
      case BC_JUMP_IF_TRUE:
        if (truthy(acc)) pc = a;
        break;
      case BC_LT:
      case BC_LE:
      case BC_GT:
      case BC_GE:
      case BC_EQ:
      case BC_NE: compare(op); break;
      case BC_BIT_OR:
      case BC_BIT_AND: {
        value left;
        pop(left);
        acc = value(op == BC_BIT_OR ? (left.get_int() | acc.get_int()) : (left.get_int() & acc.get_int()));
        break;
      }
      case BC_CLOSURE: {
        frame* f = _frames.size() ? _frames.last().ptr() : nullptr;
        // The function is in acc before made_closure runs, since that call may start a collection
        // and the new closure must already have a holder.
        acc = function_value(new closure(a, f));
        if (f) made_closure(f);
        break;
      }
      case BC_RANGE: {
        value left;
        pop(left);
        acc = value::make_range(left.get_int(), acc.get_int());
        break;
      }
      case BC_LIKE: {
        value left;
        pop(left);
        const ustring pattern = text_of(acc);
        acc = value(text_of(left).chars().match(pattern.c_str()));
        break;
      }
      default: std::printf("unknown bytecode=%d\n", int(op)); break;
    }
  }
  return false;
}

// --- operators ------------------------------------------------------------------------------------
void vm::arithmetic(uint8_t op) {
  value l;
  pop(l);
  // r is acc itself, not a copy: each branch must finish reading r before it assigns or clears
  // acc.
  const value& r = acc;
  int lp = 0, rp = 0;
  auto length_operands = [&] {
    if (!pixels_of(l, lp) || !pixels_of(r, rp)) raise(RE_BAD_LENGTH);
  };
  switch (op) {
    case BC_ADD:
      // A string on either side makes + a concatenation, and so do two operands of which neither
      // is a number or a length.
      if (either(l, r, value::t_string))
        acc = value(text_of(l) + text_of(r));
      else if (either(l, r, value::t_float))
        acc = value(double_view(l) + double_view(r));
      else if (is_length(l) || is_length(r)) {
        length_operands();
        acc = pixels_value(int64_t(lp) + rp);
      } else if (either(l, r, value::t_int))
        acc = value(wrap(int64_t(l.get_int()) + r.get_int()));
      else
        acc = value(text_of(l) + text_of(r));
      return;
    case BC_SUB:
    case BC_MUL:
      if (is_length(l) || is_length(r)) {
        length_operands();
        // Computed in 64 bits, so the product of two 32-bit pixel counts cannot overflow. Lengths
        // of 10 and 3 pixels multiply to 30 ppx.
        acc = pixels_value(op == BC_SUB ? int64_t(lp) - rp : int64_t(lp) * rp);
      } else if (either(l, r, value::t_float)) {
        acc = value(op == BC_SUB ? double_view(l) - double_view(r) : double_view(l) * double_view(r));
      } else if (either(l, r, value::t_int)) {
        const int64_t a = l.get_int(), b = r.get_int();
        acc = value(wrap(op == BC_SUB ? a - b : a * b));
      } else {
        raise(RE_NOT_A_NUMBER);
      }
      return;
    case BC_DIV:
      if (is_length(l)) {
        if (!pixels_of(l, lp)) raise(RE_BAD_LENGTH);
        // The divisor is taken as a double, so 10 pixels / 4 gives 2.5 ppx, not 2.
        const double d = double_view(r);
        if (d == 0)
          acc.clear();
        else
          acc = value::make_length(lp / d, value::ppx);
      } else if (either(l, r, value::t_float)) {
        const double d = double_view(r);
        if (d == 0)
          acc.clear();
        else
          acc = value(double_view(l) / d);
      } else if (either(l, r, value::t_int)) {
        // The 64-bit divisor makes INT_MIN / -1 an ordinary division; in 32 bits it would
        // overflow. Quotients truncate toward zero: 7 / 2 is 3 and -7 / 2 is -3.
        const int64_t d = r.get_int();
        if (d == 0)
          acc.clear();
        else
          acc = value(wrap(int64_t(l.get_int()) / d));  // INT_MIN / -1 wraps to INT_MIN
      } else {
        raise(RE_NOT_A_NUMBER);
      }
      return;
    case BC_MOD:
      if (is_length(l)) {
        if (!pixels_of(l, lp)) raise(RE_BAD_LENGTH);
        const int64_t d = r.get_int();
        if (d == 0)
          acc.clear();
        else
          acc = pixels_value(lp % d);
      } else if (either(l, r, value::t_float)) {
        const double d = double_view(r);
        if (d == 0)
          acc.clear();
        else
          acc = value(std::fmod(double_view(l), d));
      } else if (either(l, r, value::t_int)) {
        // The remainder takes the sign of the left operand: -7 % 2 is -1.
        const int64_t d = r.get_int();
        if (d == 0)
          acc.clear();
        else
          acc = value(wrap(int64_t(l.get_int()) % d));  // INT_MIN % -1 is 0
      } else {
        raise(RE_NOT_A_NUMBER);
      }
      return;
    default:  // BC_POW
      // Integer powers are computed as doubles and truncated, so 2 ^ -1 gives 0, and a result too
      // large for 32 bits saturates instead of wrapping.
      if (either(l, r, value::t_float))
        acc = value(std::pow(double_view(l), double_view(r)));
      else if (either(l, r, value::t_int))
        acc = value(truncate_to_int32(std::pow(double(l.get_int()), double(r.get_int()))));
      else
        raise(RE_NOT_A_NUMBER);
      return;
  }
}

void vm::compare(uint8_t op) {
  value l;
  pop(l);
  const value& r = acc;
  // Even == and != give undefined here, and truthy counts that as false. A branch on either
  // comparison with undefined therefore takes the false side.
  if (l.is_undefined() || r.is_undefined()) {
    acc.clear();
    return;
  }
  bool result;
  if (either(l, r, value::t_float))
    result = relation(op, double_view(l), double_view(r));
  else if (either(l, r, value::t_int))
    result = relation(op, l.get_int(), r.get_int());
  else if (either(l, r, value::t_string))
    result = relation(op, compare_texts(text_of(l), text_of(r)), 0);
  else if (op == BC_EQ || op == BC_NE)
    result = (l == r) == (op == BC_EQ);
  else
    result = relation(op, l.get_int(), r.get_int());
  acc = value(result);
}

// --- members and calls ------------------------------------------------------------------------------
void vm::get_member(uint8_t op, int id) {
  const ustring name = name_of(id);
  if (acc.is_undefined() || acc.is_null())
    raise(op == BC_GET_ATTR ? RE_ATTRIBUTE_ON_NULL : op == BC_GET_PROP ? RE_PROPERTY_ON_NULL : RE_STATE_ON_NULL, name);
  value out;
  bool ok = false;
  if (acc.is_string()) {
    if (op != BC_GET_STATE) ok = string_attribute(id, acc.get_string(), out);
  } else if (object* o = acc.get_object()) {
    // The object's code may call back into the machine and overwrite acc, which could be the last
    // holder of the object.
    const handle<object> keep(o);
    ok = op == BC_GET_ATTR   ? o->get_attribute(name, out)
         : op == BC_GET_PROP ? o->get_property(name, out)
                             : o->get_state(name, out);
  }
  if (!ok) raise(op == BC_GET_STATE ? RE_STATE_NOT_FOUND : RE_ATTRIBUTE_NOT_FOUND, name);
  acc = out;
}

// The target was pushed before the value was computed, so it is popped here while acc holds the
// value. acc is not assigned, which leaves the assigned value as the result of the assignment
// expression.
void vm::set_member(uint8_t op, int id) {
  const ustring name = name_of(id);
  value target;
  pop(target);
  if (target.is_undefined() || target.is_null())
    raise(op == BC_SET_ATTR ? RE_ATTRIBUTE_ON_NULL : op == BC_SET_PROP ? RE_PROPERTY_ON_NULL : RE_STATE_ON_NULL, name);
  bool ok = false;
  if (object* o = target.get_object()) {
    ok = op == BC_SET_ATTR   ? o->set_attribute(name, acc)
         : op == BC_SET_PROP ? o->set_property(name, acc)
                             : o->set_state(name, acc);
  }
  if (!ok) raise(op == BC_SET_STATE ? RE_STATE_READ_ONLY : RE_ATTRIBUTE_READ_ONLY, name);
}

void vm::call_dispatch(int id, int argc) {
  // The call values are copied out of the stack: a host function may run
  // code of this machine, which grows the stack and moves its values.
  array<value> values(_stack(_varg, _varg + argc));
  // values[0] is the receiver and the arguments follow, hence argc - 1 below.
  const value& receiver = values[0];
  const value* args = values.head() + 1;
  value result = value::make_null();
  bool handled = true;
  // A receiver that is neither a string nor an object, such as the undefined that stands for a
  // null environment, leaves handled true, and the call yields null without an error.
  if (receiver.is_string()) {
    handled = call_string_method(id, receiver.get_string(), argc - 1, args, result);
  } else if (receiver.type() == value::t_object) {
    object* o = receiver.get_object();
    // Built-in functions apply only when the receiver is the environment, and they are tried
    // before its own functions, so a built-in hides a host function of the same name.
    handled = o && o == _env.ptr() && call_builtin(*this, id, argc - 1, args, result);
    if (!handled && o) handled = o->call(name_of(id), argc - 1, args, result);
  }
  if (!handled) raise(RE_FUNCTION_NOT_FOUND, name_of(id));
  // Assigned only now, because the host function may have run code of this machine and changed
  // acc.
  acc = result;
  _stack.pop(argc);
}

// Calls func once for each item until it returns cancel. func is the accumulator, which the first
// call overwrites, hence the copy in fn.
void vm::enumerate(const value& subject, const value& func) {
  const value fn = func;
  if (!closure_of(fn)) raise(RE_NOT_A_FUNCTION);
  value arg, result;
  switch (subject.type()) {
    case value::t_object: {
      // Adapts the callback to the object's enumeration. item returns false once the function has
      // returned cancel.
      struct walker : enumerator {
        vm& m;
        const value& fn;
        walker(vm& machine, const value& f) : m(machine), fn(f) {}
        bool item(const value& v) override {
          const value copy = v;
          value r;
          m.call(r, fn, 1, &copy);
          return !is_cancel(r);
        }
      } w(*this, fn);
      if (object* o = subject.get_object()) {
        const handle<object> keep(o);
        o->enumerate(w);
      }
      // Walking an object gives true, also after a cancel; the results of the calls are not kept.
      acc = value(true);
      return;
    }
    case value::t_string: {
      const ustring s = subject.get_string();
      for (int i = 0; i < s.length(); ++i) {
        // Items are character codes, not one-character strings: "ab" calls the function with 97
        // and then 98.
        arg = value(int(s[i]));
        acc = call(result, fn, 1, &arg);
        if (is_cancel(result)) break;
      }
      return;
    }
    case value::t_range: {
      // 64-bit counting: a walk up to INT_MAX ends.
      const int64_t from = int32_t(hi_dword(subject._data)), to = int32_t(lo_dword(subject._data));
      // Both ends are included: 1 .. 3 calls with 1, 2 and 3, and 5 .. 1 makes no call.
      for (int64_t i = from; i <= to; ++i) {
        arg = value(int(i));
        acc = call(result, fn, 1, &arg);
        if (is_cancel(result)) break;
      }
      return;
    }
    default: raise(RE_NOT_ENUMERABLE);
  }
}

// --- cycles -------------------------------------------------------------------------------------------
// A frame whose variable holds a closure made in that frame (a function
// that refers to itself, or to a sibling) is a reference cycle. Among the
// frames in which closures were made, those that nothing outside the cycles
// holds are emptied, which breaks the cycles and frees them. Frames still
// held from outside (the frame stack, the accumulator, a host that kept a
// function value) and everything they reach stay as they are.
void vm::made_closure(frame* f) {
  if (f->tracked) return;
  f->tracked = true;
  _closure_frames.push(handle<frame>(f));
  if (_closure_frames.size() >= _collect_at) {
    collect_cycles();
    // The threshold follows the survivors, so a program that keeps many live closures does not
    // collect again and again: 300 survivors move the next collection to 600, 100 leave it at 256.
    _collect_at = tool::max(256, 2 * _closure_frames.size());
  }
}

// Counts the references the tracked objects hold on each other and compares them with the real
// counts; a surplus means an outside holder. Take a finished call whose variable holds its own
// closure: the frame has 2 references, the tracking list and the closure's outer, and the closure
// has 1, the variable. Both are fully explained, so the frame is emptied. If a host also keeps the
// function, its count is 2 against 1, and it keeps the frame alive through outer.
void vm::collect_cycles() {
  if (!_closure_frames.size()) return;
  // Raw pointers, valid only as long as no frame is emptied.
  array<closure*> closures;
  auto each_value = [](frame* f, auto&& fn) {
    fn(f->clos);
    for (const value& v : f->vars) fn(v);
  };
  // Internal references: the tracking handle of each frame, the values of
  // the tracked frames, and the outer link of each closure they hold.
  for (const handle<frame>& f : _closure_frames) {
    f->gc_refs = 1;
    f->gc_live = false;
  }
  for (const handle<frame>& f : _closure_frames)
    each_value(f.ptr(), [&](const value& v) {
      if (closure* c = closure_of(v)) {
        if (!c->gc_seen) {
          c->gc_seen = true;
          c->gc_refs = 0;
          c->gc_live = false;
          closures.push(c);
        }
        // Counted for every variable that holds the closure, while the outer link is counted once
        // for each closure, matching the one handle it has.
        ++c->gc_refs;
      }
    });
  for (closure* c : closures)
    if (c->outer && c->outer->tracked) ++c->outer->gc_refs;

  // Whatever is held from outside is live, and so is all it reaches.
  array<frame*> frames_to_visit;
  array<closure*> closures_to_visit;
  auto mark_frame = [&](frame* f) {
    if (!f->gc_live) {
      f->gc_live = true;
      frames_to_visit.push(f);
    }
  };
  auto mark_closure = [&](closure* c) {
    if (!c->gc_live) {
      c->gc_live = true;
      closures_to_visit.push(c);
    }
  };
  for (const handle<frame>& f : _closure_frames)
    if (f->_ref_cntr > f->gc_refs) mark_frame(f.ptr());
  for (closure* c : closures)
    if (c->_ref_cntr > c->gc_refs) mark_closure(c);
  // the lists are worked through in order (each entry is marked once, so
  // they never hold more than every tracked object)
  for (int next_frame = 0, next_closure = 0;
       next_frame < frames_to_visit.size() || next_closure < closures_to_visit.size();) {
    if (next_frame < frames_to_visit.size()) {
      // Closures found here were all listed by the counting pass; marking them leads on to the
      // frames they were made in.
      each_value(frames_to_visit[next_frame++], [&](const value& v) {
        if (closure* c = closure_of(v))
          if (c->gc_seen) mark_closure(c);
      });
    } else {
      closure* c = closures_to_visit[next_closure++];
      if (c->outer && c->outer->tracked) mark_frame(c->outer.ptr());
    }
  }

  // Empty the unreachable frames one by one (no release cascades deeper
  // than one closure, since every frame is still held by the tracking
  // list), then let them go.
  for (closure* c : closures) c->gc_seen = false;
  // Emptying a frame can free closures, so the raw pointers gathered above must not be used from
  // here on. That is why gc_seen is reset before this loop.
  array<handle<frame>> keep;
  for (const handle<frame>& f : _closure_frames) {
    if (f->gc_live) {
      keep.push(f);
    } else {
      f->tracked = false;
      f->vars.clear();
      f->clos.clear();
    }
  }
  // Replacing the list drops the last handles of the emptied frames and keeps the survivors
  // tracked for the next collection.
  _closure_frames = keep;
}

// Decides the conditional jumps. Strings and lengths fall under the default, so an empty string
// and a zero length both count as true, and an object value without an object counts as false.
bool truthy(const value& v) {
  switch (v.type()) {
    case value::t_undefined:
    case value::t_null: return false;
    case value::t_float: return v._d() != 0;
    case value::t_int: return v._i() != 0;
    case value::t_bool: return v._data != 0;
    case value::t_object: {
      object* o = v.get_object();
      return o && o->is_true();
    }
    default: return true;
  }
}

}  // namespace tool::eval
