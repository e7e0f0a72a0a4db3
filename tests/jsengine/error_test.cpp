// Errors: the error objects of the native error classes, the pending
// exception, backtraces over interpreter frames and the line-number table.
#include <stdarg.h>

#include <algorithm>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::js_fixture;
using jstest::own_value;
using jstest::take_error;
using jstest::utf8;

using Errors = js_fixture;

// Exercises how errors are made, held and described. A throw function builds an error object and
// stores it as the runtime's one pending exception; JS_GetException takes it out, clears the slot
// and leaves the caller to free it. The backtrace and inspection tests run no script: they fill in
// function records and stack frames by hand, link them through prev_frame and point
// rt->current_stack_frame at the innermost one. That pointer must be null again before the
// functions and records are released. The remaining tests drive the engine into its memory and
// stack limits and expect an ordinary exception.
TEST_F(Errors, AnErrorObjectCarriesItsClassAndMessage) {
  EXPECT_EQ(JS_ThrowRangeError(ctx, "value %d out of %s", 7, "range"), JS_EXCEPTION);
  JSValue e = JS_GetException(ctx);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  JSObject* p = JS_VALUE_GET_OBJ(e);
  EXPECT_EQ(p->class_id, JS_CLASS_ERROR);
  // The class id is shared by the native errors, so it is the prototype that tells a RangeError
  // from the others.
  EXPECT_EQ(p->shape->proto, JS_VALUE_GET_OBJ(ctx->native_error_proto[JS_RANGE_ERROR]));
  EXPECT_EQ(utf8(ctx, own_value(e, JS_ATOM_message)), "value 7 out of range");
  // The message is writable and configurable but not enumerable.
  EXPECT_EQ(jstest::own_flags(e, JS_ATOM_message), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  // raised outside any script frame: the backtrace is added at once, empty
  EXPECT_EQ(utf8(ctx, own_value(e, JS_ATOM_stack)), "");
  JS_FreeValue(ctx, e);

  const struct {
    JSValue (*thrower)(JSContext*, const char*, ...);
    const char* name;
  } kinds[] = {{JS_ThrowSyntaxError, "SyntaxError"},
               {JS_ThrowTypeError, "TypeError"},
               {JS_ThrowReferenceError, "ReferenceError"},
               {JS_ThrowInternalError, "InternalError"},
               {JS_ThrowAssertionError, "Assertion failed"}};
  for (const auto& k : kinds) {
    k.thrower(ctx, "%s", "m");
    EXPECT_EQ(take_error(ctx), std::string(k.name) + ": m");
  }
  // This one returns an int, -1 for failure, instead of a JSValue, so it does not fit the table
  // above.
  EXPECT_EQ(js_throw_URIError(ctx, "u"), -1);
  EXPECT_EQ(take_error(ctx), "URIError: u");
  JS_ThrowStackOverflow(ctx);
  EXPECT_EQ(take_error(ctx), "InternalError: stack overflow");
}

TEST_F(Errors, MessagesAreCutAt255Bytes) {
  std::string long_text(300, 'x');
  JS_ThrowTypeError(ctx, "%s", long_text.c_str());
  // The limit applies to the formatted message alone. The class name is joined on when the error
  // is turned into text, so the result has 11 + 255 = 266 bytes.
  EXPECT_EQ(take_error(ctx), "TypeError: " + std::string(255, 'x'));
}

TEST_F(Errors, ThrowingReplacesThePendingValue) {
  JSValue first = JS_NewString(ctx, "first");
  // JS_Throw takes over the reference, so the test does not free the string itself.
  JS_Throw(ctx, first);
  JS_Throw(ctx, JS_NewInt32(ctx, 2));  // the first is released
  EXPECT_EQ(JS_GetException(ctx), JS_NewInt32(ctx, 2));
  // Taking the exception leaves null in its place, which is what a second call returns.
  EXPECT_EQ(JS_GetException(ctx), JS_NULL);
}

TEST_F(Errors, OnlyErrorObjectsBecomeUncatchable) {
  JSValue plain = JS_NewObject(ctx);
  // The call has no effect on an object that is not an error.
  JS_SetUncatchableError(ctx, plain, 1);
  EXPECT_FALSE(JS_VALUE_GET_OBJ(plain)->is_uncatchable_error);
  JS_ThrowInternalError(ctx, "x");
  JSValue e = JS_GetException(ctx);
  // The flag is stored as a truth value, so 3 works like 1.
  JS_SetUncatchableError(ctx, e, 3);
  EXPECT_TRUE(JS_VALUE_GET_OBJ(e)->is_uncatchable_error);
  // A value that is not an object has to be ignored, because there is no object behind it to mark.
  JS_SetUncatchableError(ctx, JS_NewInt32(ctx, 1), 1);
  JS_FreeValue(ctx, e);
  JS_FreeValue(ctx, plain);
}

// A compiled function with debug information whose line table says: from
// position 0 line `first`, from 10 first + 2, from 70 first + 40.
struct debug_function {
  // The record is part of this struct and not an engine allocation, so the engine must not get to
  // free it; release_function detaches it first.
  JSFunctionBytecode b = {};
  uint8_t code[100] = {};
  DynBuf table;

  debug_function(JSContext* ctx, const char* file, int first, int barrier = 0) {
    b.header.ref_count = 1;
    b.has_debug = 1;
    b.backtrace_barrier = barrier;
    b.byte_code_buf = code;
    b.byte_code_len = sizeof(code);
    b.debug.line_num = first;
    b.debug.filename = JS_NewAtom(ctx, file);
    dbuf_init(&table);
    // One byte holds both steps: (2 + 1) + 10 * 5 + 1 = 54. Reading it back, 54 - 1 = 53, 53 / 5 =
    // 10 positions, and the remainder 3 less 1 gives 2 lines. The final + 1 keeps short entries
    // clear of 0, which marks the long form.
    dbuf_putc(&table, static_cast<uint8_t>((2 + 1) + 10 * 5 + 1));  // +10 positions, +2 lines
    dbuf_putc(&table, 0);                                           // long form
    // The position step is unsigned because positions only grow, while the line step below is
    // signed. Here they lead from position 10 to 70 and from first + 2 to first + 40.
    dbuf_put_leb128(&table, 60);
    dbuf_put_sleb128(&table, 38);
    // Taken after the last write, since the buffer may move while it grows. The record only
    // borrows it.
    b.debug.pc2line_buf = table.buf;
    b.debug.pc2line_len = static_cast<int>(table.size);
  }
  // Frees the table through the DynBuf and not through the record, so a test may point pc2line_buf
  // somewhere else in the meantime.
  void release(JSContext* ctx) {
    JS_FreeAtom(ctx, b.debug.filename);
    dbuf_free(&table);
  }
};

TEST_F(Errors, LineNumbersFromTheTable) {
  debug_function f(ctx, "file.js", 5);
  EXPECT_EQ(find_line_num(ctx, &f.b, 0), 5);
  EXPECT_EQ(find_line_num(ctx, &f.b, 9), 5);  // before the first entry: the first line
  // An entry applies from its own position on: 10 to 69 give 5 + 2 = 7, and 70 and beyond give 5 +
  // 40 = 45, even past the end of the code.
  EXPECT_EQ(find_line_num(ctx, &f.b, 10), 7);
  EXPECT_EQ(find_line_num(ctx, &f.b, 69), 7);
  EXPECT_EQ(find_line_num(ctx, &f.b, 70), 45);
  EXPECT_EQ(find_line_num(ctx, &f.b, 5000), 45);
  // a malformed long entry gives the first line
  uint8_t broken[] = {0, 0x80};
  // The 0 opens a long entry, but 0x80 announces a further byte and the buffer ends there, so the
  // position step cannot be read.
  f.b.debug.pc2line_buf = broken;
  f.b.debug.pc2line_len = 2;
  EXPECT_EQ(find_line_num(ctx, &f.b, 50), 5);
  f.b.has_debug = 0;
  // Without debug information there is not even a first line to fall back on, so the answer is -1.
  EXPECT_EQ(find_line_num(ctx, &f.b, 50), -1);
  f.release(ctx);
}

// A function object over a compiled function record that the test owns.
JSValue function_over(JSContext* ctx, JSFunctionBytecode* b, const char* name) {
  JSValue fn = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_BYTECODE_FUNCTION);
  JS_DefinePropertyValue(ctx, fn, JS_ATOM_name, JS_NewString(ctx, name), JS_PROP_CONFIGURABLE);
  // Stores the bare pointer without taking a reference; pair each function made here with
  // release_function.
  JS_VALUE_GET_OBJ(fn)->u.func.function_bytecode = b;
  return fn;
}
// Clearing the pointer before the free keeps the object's cleanup away from a record that lives on
// the test's stack.
void release_function(JSContext* ctx, JSValue fn) {
  JS_VALUE_GET_OBJ(fn)->u.func.function_bytecode = nullptr;  // owned by the test
  JS_FreeValue(ctx, fn);
}

TEST_F(Errors, BacktracesListTheFramesOutwards) {
  // the records of this test live on the stack: no collection may walk them
  JS_SetGCThreshold(rt, SIZE_MAX);
  debug_function script(ctx, "app.js", 1);
  debug_function barrier(ctx, "eval.js", 3, 1);
  JSValue native = JS_NewCFunction2(
      ctx, [](JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }, "nativeFn", 0, JS_CFUNC_generic,
      0);
  JSValue scripted = function_over(ctx, &script.b, "main");
  JSValue guarded = function_over(ctx, &barrier.b, "");
  JSValue outermost = JS_NewCFunction2(
      ctx, [](JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }, "notListed", 0, JS_CFUNC_generic,
      0);
  // A plain object whose name is a number: a name that is not a string is listed as <anonymous>,
  // just like the empty name of the guarded function.
  JSValue numbered = JS_NewObject(ctx);
  JS_DefinePropertyValue(ctx, numbered, JS_ATOM_name, JS_NewInt32(ctx, 5), JS_PROP_C_W_E);

  JSStackFrame frames[5] = {};
  frames[0].cur_func = native;
  frames[1].cur_func = numbered;
  frames[2].cur_func = scripted;
  frames[2].cur_pc = script.code + 71;  // the instruction at 70
  frames[3].cur_func = guarded;
  frames[3].cur_pc = barrier.code + 1;
  frames[4].cur_func = outermost;
  // Links from the innermost frame outwards; the last frame keeps the null prev_frame from its
  // initialisation and ends the chain.
  for (int i = 0; i < 4; i++) frames[i].prev_frame = &frames[i + 1];
  rt->current_stack_frame = &frames[0];

  JSValue err = JS_NewError(ctx);
  build_backtrace(ctx, err, nullptr, 0, 0);
  EXPECT_EQ(utf8(ctx, own_value(err, JS_ATOM_stack)),
            "    at nativeFn (native)\n"
            "    at <anonymous> (native)\n"
            "    at main (app.js:41)\n"
            "    at <anonymous> (eval.js:3)\n");  // the barrier ends the walk
  JS_FreeValue(ctx, err);

  err = JS_NewError(ctx);
  // A given file name becomes the first entry and also sets fileName and lineNumber. The flag
  // drops the innermost frame, so nativeFn is missing from the list.
  build_backtrace(ctx, err, "input.js", 12, JS_BACKTRACE_FLAG_SKIP_FIRST_LEVEL);
  EXPECT_EQ(utf8(ctx, own_value(err, JS_ATOM_stack)),
            "    at input.js:12\n"
            "    at <anonymous> (native)\n"
            "    at main (app.js:41)\n"
            "    at <anonymous> (eval.js:3)\n");
  EXPECT_EQ(utf8(ctx, own_value(err, JS_ATOM_fileName)), "input.js");
  EXPECT_EQ(own_value(err, JS_ATOM_lineNumber), JS_NewInt32(ctx, 12));
  JS_FreeValue(ctx, err);

  err = JS_NewError(ctx);
  // A line of -1 leaves the number out of the entry, and the single-level flag stops before any
  // stack frame is listed.
  build_backtrace(ctx, err, "only.js", -1, JS_BACKTRACE_FLAG_SINGLE_LEVEL);
  EXPECT_EQ(utf8(ctx, own_value(err, JS_ATOM_stack)), "    at only.js\n");
  JS_FreeValue(ctx, err);

  // while a bytecode function runs, the interpreter adds the backtrace later
  rt->current_stack_frame = &frames[2];
  JS_ThrowTypeError(ctx, "inside");
  JSValue e = JS_GetException(ctx);
  // The error has no own stack property yet; own_value reports that as JS_UNINITIALIZED.
  EXPECT_EQ(own_value(e, JS_ATOM_stack), JS_UNINITIALIZED);
  JS_FreeValue(ctx, e);
  // without debug information a script frame shows only its name
  script.b.has_debug = 0;
  err = JS_NewError(ctx);
  build_backtrace(ctx, err, nullptr, 0, 0);
  EXPECT_EQ(utf8(ctx, own_value(err, JS_ATOM_stack)), "    at main\n    at <anonymous> (eval.js:3)\n");
  JS_FreeValue(ctx, err);
  // The frames are local to this test, so the runtime must stop pointing at them before anything
  // else is released.
  rt->current_stack_frame = nullptr;

  release_function(ctx, scripted);
  release_function(ctx, guarded);
  for (JSValue v : {native, outermost, numbered}) JS_FreeValue(ctx, v);
  script.release(ctx);
  barrier.release(ctx);
}

// The backtrace of the pending exception, which only the runtime holds,
// under every memory limit up to the one that lets it through: running out
// of memory on the way throws the out-of-memory error in its place (which
// releases it) and the backtrace still ends on a live object; every run
// ends with one of the two pending and nothing freed twice.
TEST_F(Errors, TheBacktraceOfThePendingErrorSurvivesItsReplacement) {
  bool whole = false;
  // Each round allows 8 bytes more than the last, so the failure moves step by step through the
  // allocations of the backtrace until one round completes.
  for (size_t extra = 0; extra < 4096 && !whole; extra += 8) {
    JS_Throw(ctx, JS_NewError(ctx));
    // The limit is set from the current use, after the error was created, so the shortage can hit
    // build_backtrace alone.
    JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + extra);
    // Passes the pending value without an extra reference. The runtime holds the only one, so an
    // out-of-memory throw inside the call releases the very object being worked on.
    build_backtrace(ctx, rt->current_exception, "input.js", 12, JS_BACKTRACE_FLAG_SINGLE_LEVEL);
    // Lifted before the checks, which allocate memory themselves.
    JS_SetMemoryLimit(rt, SIZE_MAX);
    JSValue e = JS_GetException(ctx);
    // Null is pending when there was not even room for the out-of-memory error.
    ASSERT_TRUE(JS_IsObject(e) || JS_IsNull(e)) << extra;
    whole = JS_IsObject(e) && JS_IsString(own_value(e, JS_ATOM_stack)) &&
            utf8(ctx, own_value(e, JS_ATOM_stack)) == "    at input.js:12\n";
    JS_FreeValue(ctx, e);
  }
  // Fails if no limit below 4096 extra bytes let the backtrace through, in which case the loop
  // would not have covered the whole path.
  EXPECT_TRUE(whole);
}

}  // namespace

namespace {

using jstest::cfunc;

TEST_F(Errors, EveryClassThroughTheGenericThrow) {
  // The index is cast to JSErrorEnum below, so the names must stay in the order of that enum.
  const char* names[JS_NATIVE_ERROR_COUNT] = {"EvalError",     "RangeError",     "ReferenceError",
                                              "SyntaxError",   "TypeError",      "URIError",
                                              "InternalError", "AggregateError", "Assertion failed"};
  for (int i = 0; i < JS_NATIVE_ERROR_COUNT; i++) {
    va_list ap;
    // JS_ThrowError takes a va_list, so a variadic lambda is needed to collect the arguments for
    // it.
    auto thrower = [&](const char* fmt, ...) {
      va_start(ap, fmt);
      JS_ThrowError(ctx, static_cast<JSErrorEnum>(i), fmt, ap);
      va_end(ap);
    };
    thrower("class %d", i);
    JSValue e = JS_GetException(ctx);
    EXPECT_TRUE(JS_IsError(ctx, e));
    // Error.prototype.toString joins the name and the message
    JSValue s = JS_ToString(ctx, e);
    EXPECT_EQ(utf8(ctx, s), std::string(names[i]) + ": class " + std::to_string(i));
    JS_FreeValue(ctx, s);
    JS_FreeValue(ctx, e);
  }
  // the atom forms and the fixed messages
  JS_ThrowSyntaxErrorVarRedeclaration(ctx, JS_ATOM_length);
  EXPECT_EQ(take_error(ctx), "SyntaxError: redeclaration of 'length'");
  JS_ThrowTypeErrorAtom(ctx, "'%s' oops", JS_ATOM_value);
  EXPECT_EQ(take_error(ctx), "TypeError: 'value' oops");
  // A null atom selects the message that names no variable.
  JS_ThrowReferenceErrorUninitialized(ctx, JS_ATOM_NULL);
  EXPECT_EQ(take_error(ctx), "ReferenceError: lexical variable is not initialized");
  JS_ThrowTypeErrorInvalidClass(ctx, JS_CLASS_DATE);
  EXPECT_EQ(take_error(ctx), "TypeError: Date object expected");
  JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  EXPECT_EQ(take_error(ctx), "TypeError: ArrayBuffer is detached");
  // Error.prototype.toString of odd objects
  JSValue o = JS_NewObjectProto(ctx, ctx->class_proto[JS_CLASS_ERROR]);
  // An empty name drops the separator as well, leaving the bare message; the undefined name
  // further down is replaced by "Error".
  JS_SetPropertyStr(ctx, o, "name", JS_AtomToString(ctx, JS_ATOM_empty_string));
  JS_SetPropertyStr(ctx, o, "message", JS_NewString(ctx, "m"));
  JSValue s = JS_ToString(ctx, o);
  EXPECT_EQ(utf8(ctx, s), "m");
  JS_FreeValue(ctx, s);
  JS_SetPropertyStr(ctx, o, "name", JS_UNDEFINED);
  s = JS_ToString(ctx, o);
  EXPECT_EQ(utf8(ctx, s), "Error: m");
  JS_FreeValue(ctx, s);
  JS_FreeValue(ctx, o);
}

TEST_F(Errors, OutOfMemoryIsReportedNotCrashed) {
  // Leaves 64 KiB of room: far too little for the 1 MiB string, but enough to build the error that
  // reports it.
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + 64 * 1024);
  std::string big(1 << 20, 'x');
  EXPECT_TRUE(JS_IsException(JS_NewStringLen(ctx, big.c_str(), big.size())));
  EXPECT_EQ(take_error(ctx), "InternalError: out of memory");
  // filling an array until memory runs out ends in the same error
  JSValue arr = JS_NewArray(ctx);
  int ret = 1;
  // Stops at the first result that is not positive. The bound on i ends the loop even if the limit
  // should not take hold.
  for (uint32_t i = 0; ret > 0 && i < 1000000; i++) ret = JS_SetPropertyUint32(ctx, arr, i, JS_NewFloat64(ctx, 0.5));
  EXPECT_EQ(ret, -1);
  JSValue e = JS_GetException(ctx);
  // the error object itself may not fit: then null is thrown
  if (!JS_IsNull(e)) {
    EXPECT_TRUE(JS_IsError(ctx, e));
  }
  JS_FreeValue(ctx, e);
  JS_FreeValue(ctx, arr);
  JS_SetMemoryLimit(rt, SIZE_MAX);
}

// Calls its first argument with the same arguments. When that argument is the function itself, it
// recurses without end until the engine's own stack check throws, with no script involved.
JSValue recurse(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return JS_Call(ctx, argv[0], this_val, argc, argv);
}

TEST_F(Errors, StackOverflowIsReportedNotCrashed) {
  JSValue f = JS_NewCFunction2(ctx, recurse, "recurse", 1, JS_CFUNC_generic, 0);
  // Passing &f as the argument list makes the function its own first argument.
  EXPECT_TRUE(JS_IsException(JS_Call(ctx, f, JS_UNDEFINED, 1, &f)));
  JSValue e = JS_GetException(ctx);
  JSValue msg = JS_GetPropertyStr(ctx, e, "message");
  EXPECT_EQ(utf8(ctx, msg), "stack overflow");
  // the backtrace lists every native frame
  JSValue stack = JS_GetPropertyStr(ctx, e, "stack");
  std::string text = utf8(ctx, stack);
  EXPECT_EQ(text.rfind("    at recurse (native)\n", 0), 0u);
  // The depth reached depends on the stack size, so just a lower bound is checked.
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 10);
  for (JSValue v : {msg, stack, e, f}) JS_FreeValue(ctx, v);
  // The exception passed through every level, and each one had to unlink its frame on the way out.
  EXPECT_EQ(rt->current_stack_frame, nullptr);
}

TEST_F(Errors, StackInspection) {
  // As in the backtrace test, the function records are on the stack, so a collection must not
  // reach them.
  JS_SetGCThreshold(rt, SIZE_MAX);
  debug_function script(ctx, "app.js", 5);
  debug_function barrier(ctx, "eval.js", 3, 1);
  // Arguments come first and locals after them, so arg_count and var_count split this array: index
  // 0 pairs with args[0] and index 1 with vars[0].
  JSVarDef vardefs[2] = {};
  vardefs[0].var_name = JS_ATOM_value;   // an argument
  vardefs[1].var_name = JS_ATOM_length;  // a local
  script.b.vardefs = vardefs;
  script.b.arg_count = 1;
  script.b.var_count = 1;
  script.b.func_name = JS_ATOM_name;
  JSValue scripted = function_over(ctx, &script.b, "main");
  JSValue guarded = function_over(ctx, &barrier.b, "");
  JSValue native = cfunc(
      ctx, [](JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }, "nat");
  JSValue args[1] = {JS_NewInt32(ctx, 11)};
  // Stands for a lexical variable that has not been initialised yet.
  JSValue vars[1] = {JS_UNINITIALIZED};
  JSValue this_val = JS_NewString(ctx, "me");
  JSInterpFrame frames[3] = {};  // the script function's frame is the interpreter's record
  frames[0].cur_func = native;
  frames[1].cur_func = scripted;
  frames[1].cur_pc = script.code + 11;
  frames[1].arg_buf = args;
  frames[1].var_buf = vars;
  frames[1].this_val = this_val;
  frames[2].cur_func = guarded;
  frames[2].cur_pc = barrier.code + 1;
  frames[0].prev_frame = &frames[1];
  frames[1].prev_frame = &frames[2];
  rt->current_stack_frame = &frames[0];

  JSStackFrameInfo info = {};
  // A marker value that shows whether a query for a native frame writes to this field.
  info.first_line = -7;
  EXPECT_EQ(JS_GetStackFrameInfo(ctx, 0, &info), 3);
  EXPECT_EQ(info.is_native, 1);
  EXPECT_EQ(utf8(ctx, info.function_name), "nat");
  EXPECT_EQ(info.first_line, -7);  // left as it was
  EXPECT_EQ(info.current_line, -1);
  // The caller owns the values that were filled in, so they are freed after each query; the native
  // level leaves just the name to free.
  JS_FreeValue(ctx, info.function_name);
  EXPECT_EQ(JS_GetStackFrameInfo(ctx, 1, &info), 3);
  EXPECT_EQ(info.is_native, 0);
  EXPECT_EQ(info.first_line, 5);
  EXPECT_EQ(info.current_line, 7);
  EXPECT_EQ(utf8(ctx, info.file_name), "app.js");
  JS_FreeValue(ctx, info.function_name);
  JS_FreeValue(ctx, info.file_name);
  EXPECT_EQ(JS_GetStackFrameInfo(ctx, 2, &info), 2);  // the barrier's level
  JS_FreeValue(ctx, info.function_name);
  JS_FreeValue(ctx, info.file_name);

  JSValue list = JS_BuildStackFrameList(ctx, nullptr);
  JSValue f1 = JS_GetPropertyUint32(ctx, list, 1);
  JSValue f0 = JS_GetPropertyUint32(ctx, list, 0);
  JSValue f2 = JS_GetPropertyUint32(ctx, list, 2);
  // Reads a property as text and frees the value, so numbers such as the id and the line are
  // compared as strings.
  auto prop = [&](JSValueConst o, const char* n) {
    JSValue v = JS_GetPropertyStr(ctx, o, n);
    std::string r = utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  };
  // The list shows a native function as "(native)", although the query above returned its own
  // name. The list index is the frame level, with 0 innermost.
  EXPECT_EQ(prop(f0, "name"), "(native)");
  EXPECT_EQ(prop(f1, "id"), "1");
  EXPECT_EQ(prop(f1, "name"), "main");
  EXPECT_EQ(prop(f1, "filename"), "app.js");
  EXPECT_EQ(prop(f1, "lineno"), "7");
  EXPECT_EQ(prop(f2, "name"), "<anonymous>");
  for (JSValue v : {f0, f1, f2, list}) JS_FreeValue(ctx, v);

  // Left pending on purpose, so that the variables of level 0 include it as <exception>.
  JS_ThrowTypeError(ctx, "pending");
  JSValue locals = JS_GetLocalVariables(ctx, 1);
  // The name comes from vardefs and the value from the frame's arg_buf; this is added from the
  // frame's this_val.
  EXPECT_EQ(prop(locals, "value"), "11");
  EXPECT_EQ(prop(locals, "this"), "me");
  JSAtom len = JS_ATOM_length;
  EXPECT_EQ(JS_HasProperty(ctx, locals, len), 0);  // uninitialised: skipped
  EXPECT_EQ(JS_HasProperty(ctx, locals, JS_ATOM_message), 0);
  JS_FreeValue(ctx, locals);
  locals = JS_GetLocalVariables(ctx, 0);
  JSValue ex = JS_GetPropertyStr(ctx, locals, "<exception>");
  EXPECT_TRUE(JS_IsError(ctx, ex));
  JS_FreeValue(ctx, ex);
  JS_FreeValue(ctx, locals);
  JS_FreeValue(ctx, JS_GetException(ctx));
  // Nothing was captured here, and the result is still an object.
  JSValue closure = JS_GetClosureVariables(ctx, 1);
  EXPECT_EQ(JS_IsObject(closure), 1);
  JS_FreeValue(ctx, closure);

  // the call site of the native function within its script caller
  int64_t key1 = JS_GetCallSiteKey(ctx);
  // The key holds the caller's func_name atom in the upper 32 bits and the code offset in the
  // lower ones. The offset is the saved position as it stands, 11, without the step back used for
  // line lookups.
  EXPECT_EQ(key1, (int64_t(JS_ATOM_name) << 32) + 11);
  frames[1].cur_pc = script.code + 20;
  // The same function at another position is a different call site.
  EXPECT_NE(JS_GetCallSiteKey(ctx), key1);
  JSAtom file = JS_GetScriptOrModuleName(ctx, 1);
  char buf[64];
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), file), "app.js");
  JS_FreeAtom(ctx, file);
  // A native function belongs to no script, so it gives the null atom, and so does level 5, which
  // lies beyond the three frames.
  EXPECT_EQ(JS_GetScriptOrModuleName(ctx, 0), JS_ATOM_NULL);
  EXPECT_EQ(JS_GetScriptOrModuleName(ctx, 5), JS_ATOM_NULL);
  rt->current_stack_frame = nullptr;
  // With no frame at all there is no call site and the key is 0.
  EXPECT_EQ(JS_GetCallSiteKey(ctx), 0);

  // The frame only borrowed this value, so the test still has to free its reference.
  JS_FreeValue(ctx, this_val);
  release_function(ctx, scripted);
  release_function(ctx, guarded);
  JS_FreeValue(ctx, native);
  script.release(ctx);
  barrier.release(ctx);
}

}  // namespace
