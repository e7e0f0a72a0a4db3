// Throwing errors: the pending exception, the error objects of the native
// error classes with their message, backtraces and the line-number table.
#include <stdio.h>

#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

// Raises script errors and walks the interpreter's frames for backtraces and debugging queries. A
// throw builds an error object, gives it a message and perhaps a stack text, then passes it to
// JS_Throw, which takes over the reference, releases the previous pending value and answers
// JS_EXCEPTION. The pending value sits in one slot of the runtime until JS_GetException moves it
// out. The backtrace and the frame queries share the chain from current_stack_frame outwards and
// find_line_num, which turns a bytecode position into a line.
JSValue JS_Throw(JSContext* ctx, JSValue obj) {
  JSRuntime* rt = ctx->rt;
  JS_FreeValue(ctx, rt->current_exception);
  rt->current_exception = obj;
  return JS_EXCEPTION;
}

// Moves the pending value to the caller, who must free it. The slot goes back to null, so a second
// call answers null, and a thrown null looks the same as no exception.
JSValue JS_GetException(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  JSValue val = rt->current_exception;
  rt->current_exception = JS_NULL;
  return val;
}

// Tells script functions from native ones: null means the value is not an object or its class
// carries no bytecode. The pointer is borrowed from the function object and no reference is added.
// The class test must come first, since u.func is meaningful only for those classes.
JSFunctionBytecode* JS_GetFunctionBytecode(JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  if (!js_class_has_bytecode(p->class_id)) return nullptr;
  return p->u.func.function_bytecode;
}

JSValue JS_ThrowError(JSContext* ctx, JSErrorEnum error_num, const char* fmt, va_list ap) {
  JSRuntime* rt = ctx->rt;
  // A backtrace is added now unless the error is raised inside a bytecode
  // function (the interpreter adds it when the exception leaves the frame)
  // or while the out-of-memory error is being built.
  JSStackFrame* sf = rt->current_stack_frame;
  bool add_backtrace = !rt->in_out_of_memory && (!sf || JS_GetFunctionBytecode(sf->cur_func) == nullptr);

  char buf[256];
  // Longer messages are cut to 255 characters plus the terminator.
  vsnprintf(buf, sizeof(buf), fmt, ap);
  // The prototype alone tells a TypeError from a RangeError here; the class id is the same for the
  // native errors.
  JSValue obj = JS_NewObjectProtoClass(ctx, ctx->native_error_proto[error_num], JS_CLASS_ERROR);
  if (JS_IsException(obj)) {
    obj = JS_NULL;  // no recursion into the out-of-memory handling
  } else {
    JSValue msg = JS_NewString(ctx, buf);
    if (JS_IsException(msg) ||
        JS_DefinePropertyValue(ctx, obj, JS_ATOM_message, msg, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
      // an error without its message is not thrown: null takes its place
      JS_FreeValue(ctx, obj);
      obj = JS_NULL;
    } else if (add_backtrace) {
      build_backtrace(ctx, obj, nullptr, 0, 0);
    }
  }
  return JS_Throw(ctx, obj);
}

static JSValue js_throw_error_fmt(JSContext* ctx, JSErrorEnum error_num, const char* fmt, va_list ap) {
  return JS_ThrowError(ctx, error_num, fmt, ap);
}

// Collects loose arguments into the va_list that JS_ThrowError expects, for callers in this code
// that have no va_list of their own.
static JSValue js_throw_error_printf(JSContext* ctx, JSErrorEnum error_num, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  JSValue val = JS_ThrowError(ctx, error_num, fmt, ap);
  va_end(ap);
  return val;
}

// Variadic arguments cannot be passed on as they are, so each generated function opens its own
// va_list and closes it after the message has been formatted.
#define DEFINE_THROW(name, error_num)                          \
  JSValue name(JSContext* ctx, const char* fmt, ...) {         \
    va_list ap;                                                \
    va_start(ap, fmt);                                         \
    JSValue val = js_throw_error_fmt(ctx, error_num, fmt, ap); \
    va_end(ap);                                                \
    return val;                                                \
  }

DEFINE_THROW(JS_ThrowSyntaxError, JS_SYNTAX_ERROR)
DEFINE_THROW(JS_ThrowTypeError, JS_TYPE_ERROR)
DEFINE_THROW(JS_ThrowReferenceError, JS_REFERENCE_ERROR)
DEFINE_THROW(JS_ThrowRangeError, JS_RANGE_ERROR)
DEFINE_THROW(JS_ThrowInternalError, JS_INTERNAL_ERROR)
DEFINE_THROW(JS_ThrowAssertionError, JS_ASSERTION_ERROR)

int js_throw_URIError(JSContext* ctx, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  JS_ThrowError(ctx, JS_URI_ERROR, fmt, ap);
  va_end(ap);
  // JS_ThrowError can only answer JS_EXCEPTION, so its result is dropped and the int convention of
  // -1 stands for it.
  return -1;
}

// The one place where exhausted memory is reported to scripts. The flag
// keeps the construction of the error from recursing: a failure inside it
// returns here and throws nothing, and null is thrown instead.
JSValue JS_ThrowOutOfMemory(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  // A nested call leaves the pending slot alone and just reports failure. The outer JS_ThrowError
  // then sees the failed object or message and throws null.
  if (!rt->in_out_of_memory) {
    rt->in_out_of_memory = 1;
    // With the flag set, JS_ThrowError also leaves out the backtrace, which would need more
    // memory.
    JS_ThrowInternalError(ctx, "out of memory");
    rt->in_out_of_memory = 0;
  }
  return JS_EXCEPTION;
}

JSValue JS_ThrowStackOverflow(JSContext* ctx) { return JS_ThrowInternalError(ctx, "stack overflow"); }

JSValue JS_ThrowTypeErrorInvalidClass(JSContext* ctx, int class_id) {
  JSRuntime* rt = ctx->rt;
  char buf[ATOM_GET_STR_BUF_SIZE];
  // The id is checked against the class table before indexing; an id outside it is reported with
  // the null atom as its name.
  JSAtom name = class_id >= 0 && class_id < rt->class_count ? rt->class_array[class_id].class_name : JS_ATOM_NULL;
  return JS_ThrowTypeError(ctx, "%s object expected", JS_AtomGetStr(ctx, buf, sizeof(buf), name));
}

JSValue JS_ThrowTypeErrorNotAnObject(JSContext* ctx) { return JS_ThrowTypeError(ctx, "not an object"); }

JSValue JS_ThrowTypeErrorDetachedArrayBuffer(JSContext* ctx) {
  return JS_ThrowTypeError(ctx, "ArrayBuffer is detached");
}

JSValue JS_ThrowTypeErrorRevokedProxy(JSContext* ctx) { return JS_ThrowTypeError(ctx, "revoked proxy"); }

JSValue JS_ThrowTypeErrorNotASymbol(JSContext* ctx) { return JS_ThrowTypeError(ctx, "not a symbol"); }

// Lets a failed property operation either throw or quietly answer false: -1 means a TypeError is
// pending, 0 means nothing was thrown. JS_PROP_THROW throws regardless of mode, while
// JS_PROP_THROW_STRICT throws only when is_strict_mode holds. With neither flag the arguments are
// not formatted.
int JS_ThrowTypeErrorOrFalse(JSContext* ctx, int flags, const char* fmt, ...) {
  if ((flags & JS_PROP_THROW) || ((flags & JS_PROP_THROW_STRICT) && is_strict_mode(ctx))) {
    va_list ap;
    va_start(ap, fmt);
    JS_ThrowError(ctx, JS_TYPE_ERROR, fmt, ap);
    va_end(ap);
    return -1;
  }
  return 0;
}

int JS_ThrowTypeErrorReadOnly(JSContext* ctx, int flags, JSAtom atom) {
  char buf[ATOM_GET_STR_BUF_SIZE];
  // The text may lie in buf, which is enough because the message is formatted before this call
  // returns.
  return JS_ThrowTypeErrorOrFalse(ctx, flags, "'%s' is read-only", JS_AtomGetStr(ctx, buf, sizeof(buf), atom));
}

// The atom's text fills the single %s of the format.
static JSValue throw_error_atom(JSContext* ctx, JSErrorEnum error_num, const char* fmt, JSAtom atom) {
  char buf[ATOM_GET_STR_BUF_SIZE];
  const char* text = JS_AtomGetStr(ctx, buf, sizeof(buf), atom);
  return js_throw_error_printf(ctx, error_num, fmt, text);
}

JSValue JS_ThrowTypeErrorAtom(JSContext* ctx, const char* fmt, JSAtom atom) {
  return throw_error_atom(ctx, JS_TYPE_ERROR, fmt, atom);
}

// Mind the parameter order: here the atom comes before the format, in JS_ThrowTypeErrorAtom after
// it.
JSValue JS_ThrowSyntaxErrorAtom(JSContext* ctx, JSAtom atom, const char* fmt) {
  return throw_error_atom(ctx, JS_SYNTAX_ERROR, fmt, atom);
}

JSValue JS_ThrowTypeErrorPrivateNotFound(JSContext* ctx, JSAtom atom) {
  return JS_ThrowTypeErrorAtom(ctx, "private class field '%s' does not exist", atom);
}

JSValue JS_ThrowSyntaxErrorVarRedeclaration(JSContext* ctx, JSAtom prop) {
  return JS_ThrowSyntaxErrorAtom(ctx, prop, "redeclaration of '%s'");
}

JSValue JS_ThrowReferenceErrorNotDefined(JSContext* ctx, JSAtom name) {
  return throw_error_atom(ctx, JS_REFERENCE_ERROR, "'%s' is not defined", name);
}

JSValue JS_ThrowReferenceErrorUninitialized(JSContext* ctx, JSAtom name) {
  // Without a name the message becomes "lexical variable is not initialized".
  if (name == JS_ATOM_NULL) return JS_ThrowReferenceError(ctx, "%s is not initialized", "lexical variable");
  return throw_error_atom(ctx, JS_REFERENCE_ERROR, "%s is not initialized", name);
}

// ---- argument checks -------------------------------------------------------------------------------

int lre_check_stack_overflow(void* opaque, size_t alloca_size) {
  // The opaque pointer handed to the regular-expression code must be the JSContext, here and in
  // lre_check_interrupt.
  return js_check_stack_overflow(static_cast<JSContext*>(opaque)->rt, alloca_size);
}

// The regular-expression executor's interrupt poll: the interpreter's
// counter and handler (a stop leaves the uncatchable "interrupted" pending).
int lre_check_interrupt(void* opaque, int steps) {
  JSContext* ctx = static_cast<JSContext*>(opaque);
  // Charges a batch of steps to the counter ahead of the poll: 100 steps lower it by 99 first, a
  // single step leaves it unchanged.
  ctx->interrupt_counter -= steps - 1;
  return js_poll_interrupts(ctx);
}

int check_function(JSContext* ctx, JSValueConst obj) {
  if (JS_IsFunction(ctx, obj)) return 0;
  JS_ThrowTypeError(ctx, "not a function");
  return -1;
}

// Answers 0 when the value may be used and -1 with an exception pending. A value that is not a
// regular expression passes, since the flag matters only for those.
int check_regexp_g_flag(JSContext* ctx, JSValueConst regexp) {
  int ret = js_is_regexp(ctx, regexp);
  if (ret < 0) return -1;
  if (ret) {
    JSValue flags = JS_GetProperty(ctx, regexp, JS_ATOM_flags);
    if (JS_IsException(flags)) return -1;
    // These must be refused before the conversion below, which would turn them into the ordinary
    // strings "undefined" and "null".
    if (JS_IsUndefined(flags) || JS_IsNull(flags)) {
      JS_ThrowTypeError(ctx, "cannot convert to object");
      return -1;
    }
    // The conversion consumes the old flags value, so from here on only the resulting string has
    // to be freed.
    flags = JS_ToStringFree(ctx, flags);
    if (JS_IsException(flags)) return -1;
    // Position 0 is a hit too: for "gi" the index is 0 and has_g is 1.
    int has_g = string_indexof_char(JS_VALUE_GET_STRING(flags), 'g', 0) >= 0;
    JS_FreeValue(ctx, flags);
    if (!has_g) {
      JS_ThrowTypeError(ctx, "regexp must have the 'g' flag");
      return -1;
    }
  }
  return 0;
}

// Accepts a symbol itself or an object wrapping one, and answers a new reference that the caller
// frees. Anything else throws a TypeError.
JSValue js_thisSymbolValue(JSContext* ctx, JSValueConst this_val) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_SYMBOL) return JS_DupValue(ctx, this_val);
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    if (p->class_id == JS_CLASS_SYMBOL && JS_VALUE_GET_TAG(p->u.object_data) == JS_TAG_SYMBOL)
      return JS_DupValue(ctx, p->u.object_data);
  }
  return JS_ThrowTypeErrorNotASymbol(ctx);
}

void JS_SetUncatchableError(JSContext*, JSValueConst val, JS_BOOL flag) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return;
  JSObject* p = JS_VALUE_GET_OBJ(val);
  // Only error objects carry this mark; other values are left as they are without a report.
  if (p->class_id == JS_CLASS_ERROR) p->is_uncatchable_error = flag & 1;
}

// ---- backtraces -------------------------------------------------------------------------------

// The own "name" of a function object when it is a plain string value: read
// from the slot, so no getter runs.
static JSValueConst js_own_name_slot(JSValueConst func) {
  if (JS_VALUE_GET_TAG(func) != JS_TAG_OBJECT) return JS_UNDEFINED;
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, JS_VALUE_GET_OBJ(func), JS_ATOM_name);
  // An accessor keeps functions in its slot rather than a value, so pr->value may be read only
  // after this test.
  if (!prs || (prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return JS_UNDEFINED;
  if (JS_VALUE_GET_TAG(pr->value) != JS_TAG_STRING) return JS_UNDEFINED;
  // The result is borrowed from the property slot; js_get_function_name adds a reference for
  // callers that keep it.
  return pr->value;
}

static JSValue js_get_function_name(JSContext* ctx, JSValueConst func) {
  return JS_DupValue(ctx, js_own_name_slot(func));
}

// The caller releases the text with JS_FreeCString. Null means there is no usable name or the
// conversion failed.
static const char* get_func_name(JSContext* ctx, JSValueConst func) {
  JSValueConst name = js_own_name_slot(func);
  if (JS_IsUndefined(name)) return nullptr;
  return JS_ToCString(ctx, name);
}

// Replays the table of position and line steps from the function's first line until an entry
// starts beyond pc_value. The answer is the line set by the last entry at or before that position.
// Without a table it is -1; a table that breaks off inside an entry gives the function's first
// line instead.
int find_line_num(JSContext*, JSFunctionBytecode* b, uint32_t pc_value) {
  if (!b->has_debug || !b->debug.pc2line_buf) return -1;
  int line_num = b->debug.line_num;
  const uint8_t* p = b->debug.pc2line_buf;
  const uint8_t* p_end = p + b->debug.pc2line_len;
  uint32_t pc = 0;
  while (p < p_end) {
    int new_line_num;
    int op = *p++;
    // A zero byte opens the long form: an unsigned LEB128 position step, then a signed LEB128 line
    // step, for distances one byte cannot hold.
    if (op == 0) {
      uint32_t val;
      int ret = get_leb128(&val, p, p_end);
      if (ret < 0) return b->debug.line_num;
      pc += val;
      p += ret;
      int32_t v;
      ret = get_sleb128(&v, p, p_end);
      if (ret < 0) return b->debug.line_num;
      p += ret;
      new_line_num = line_num + v;
    } else {
      // one byte: position + d / 5, line + (d mod 5) - 1
      int d = op - 1;
      // For op 14, d is 13: the position moves by 2 and the line by 3 - 1 = 2. One byte thus
      // covers line steps from -1 to 3 and position steps up to 50.
      pc += d / 5;
      new_line_num = line_num + (d % 5) - 1;
    }
    if (pc_value < pc) return line_num;
    line_num = new_line_num;
  }
  return line_num;
}

// Lets the dynamic buffer grow through the runtime's allocator; opaque is the runtime given to
// dbuf_init2.
static void* js_dbuf_realloc(void* opaque, void* ptr, size_t size) {
  return js_realloc_rt(static_cast<JSRuntime*>(opaque), ptr, size);
}

// Defines a property of an error object; a failure leaves the object as it
// is (the property is missing).
static void define_error_property(JSContext* ctx, JSValueConst obj, JSAtom atom, JSValue val) {
  if (JS_IsException(val)) return;
  JS_DefinePropertyValue(ctx, obj, atom, val, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

// Writes one text line per frame, innermost first, such as "    at foo (a.js:12)", and stores the
// whole as the error's stack property. A filename puts that source position at the top and also
// sets fileName and lineNumber. Values that are not objects are ignored.
void build_backtrace(JSContext* ctx, JSValueConst error_obj, const char* filename, int line_num, int backtrace_flags) {
  if (JS_VALUE_GET_TAG(error_obj) != JS_TAG_OBJECT) return;
  // held to the end: the error may be the pending exception alone, which
  // running out of memory on the way replaces (and releases)
  JSValue held = JS_DupValue(ctx, error_obj);
  DynBuf dbuf;
  dbuf_init2(&dbuf, ctx->rt, js_dbuf_realloc);
  if (filename) {
    dbuf_printf(&dbuf, "    at %s", filename);
    // An unknown line, -1, is left out of the text, though lineNumber still receives it.
    if (line_num != -1) dbuf_printf(&dbuf, ":%d", line_num);
    dbuf_putc(&dbuf, '\n');
    define_error_property(ctx, held, JS_ATOM_fileName, JS_NewString(ctx, filename));
    define_error_property(ctx, held, JS_ATOM_lineNumber, JS_NewInt32(ctx, line_num));
  }
  // The single-level flag counts only together with a filename; without one the frames are walked
  // anyway.
  if (!(filename && (backtrace_flags & JS_BACKTRACE_FLAG_SINGLE_LEVEL))) {
    for (JSStackFrame* sf = ctx->rt->current_stack_frame; sf; sf = sf->prev_frame) {
      if (backtrace_flags & JS_BACKTRACE_FLAG_SKIP_FIRST_LEVEL) {
        // Clearing the flag makes the skip apply to the innermost frame alone.
        backtrace_flags &= ~JS_BACKTRACE_FLAG_SKIP_FIRST_LEVEL;
        continue;
      }
      const char* func_name_str = get_func_name(ctx, sf->cur_func);
      dbuf_printf(&dbuf, "    at %s", !func_name_str || !func_name_str[0] ? "<anonymous>" : func_name_str);
      JS_FreeCString(ctx, func_name_str);
      bool backtrace_barrier = false;
      JSFunctionBytecode* b = JS_GetFunctionBytecode(sf->cur_func);
      if (b) {
        backtrace_barrier = b->backtrace_barrier;
        if (b->has_debug) {
          // The position looked up is the byte just before cur_pc: with cur_pc 5 bytes into the
          // code it is 4. A cur_pc already at the start of the next instruction therefore still
          // yields the line of the one before it.
          int line_num1 = find_line_num(ctx, b, static_cast<uint32_t>(sf->cur_pc - b->byte_code_buf - 1));
          const char* atom_str = b->debug.filename != JS_ATOM_NULL ? JS_AtomToCString(ctx, b->debug.filename) : nullptr;
          dbuf_printf(&dbuf, " (%s", atom_str ? atom_str : "<null>");
          JS_FreeCString(ctx, atom_str);
          if (line_num1 != -1) dbuf_printf(&dbuf, ":%d", line_num1);
          dbuf_putc(&dbuf, ')');
        }
      } else {
        dbuf_printf(&dbuf, " (native)");
      }
      dbuf_putc(&dbuf, '\n');
      // code evaluated with the backtrace barrier ends the walk
      if (backtrace_barrier) break;
    }
  }
  JSValue str;
  // The writes above are not checked one by one; the buffer remembers a failure and it is asked
  // for once here. The stack property is then null instead of a partial text.
  if (dbuf_error(&dbuf)) {
    str = JS_NULL;
  } else {
    str = JS_NewStringLen(ctx, reinterpret_cast<const char*>(dbuf.buf), dbuf.size);
    if (JS_IsException(str)) str = JS_NULL;
  }
  dbuf_free(&dbuf);
  define_error_property(ctx, held, JS_ATOM_stack, str);
  JS_FreeValue(ctx, held);
}

// ---- stack inspection -----------------------------------------------------------------------------------

// The frame that many levels out from the innermost, or null.
static JSStackFrame* frame_at_level(JSContext* ctx, int level) {
  JSStackFrame* sf = ctx->rt->current_stack_frame;
  // Level 0 is the innermost frame. Running off the outermost one ends with null.
  for (int i = 0; sf && i < level; i++) sf = sf->prev_frame;
  return level < 0 ? nullptr : sf;
}

// The line of a bytecode frame at its position, or -1.
static int frame_line(JSContext* ctx, JSFunctionBytecode* b, const uint8_t* pc) {
  if (!pc) return -1;
  return find_line_num(ctx, b, static_cast<uint32_t>(pc - b->byte_code_buf - 1));
}

// Answers a new atom reference for the caller to free, or JS_ATOM_NULL when the level does not
// exist, is native or has no debug information.
JSAtom JS_GetScriptOrModuleName(JSContext* ctx, int n_stack_levels) {
  JSStackFrame* sf = frame_at_level(ctx, n_stack_levels);
  if (!sf) return JS_ATOM_NULL;
  JSFunctionBytecode* b = JS_GetFunctionBytecode(sf->cur_func);
  if (!b || !b->has_debug) return JS_ATOM_NULL;
  return JS_DupAtom(ctx, b->debug.filename);
}

// Fills info for the frame at level and goes on counting, so the result is normally the stack's
// depth: with 3 frames, level 1 fills info and gives 3, while level 5 leaves info untouched and
// also gives 3. If the requested frame has a backtrace barrier, level itself is returned. The
// function and file names are references the caller owns.
int JS_GetStackFrameInfo(JSContext* ctx, int level, JSStackFrameInfo* info) {
  int depth = 0;
  for (JSStackFrame* sf = ctx->rt->current_stack_frame; sf; sf = sf->prev_frame, depth++) {
    if (depth != level) continue;
    JSFunctionBytecode* b = JS_GetFunctionBytecode(sf->cur_func);
    info->is_native = b == nullptr;
    info->function_name = js_get_function_name(ctx, sf->cur_func);
    info->file_name = JS_UNDEFINED;
    info->current_line = -1;
    if (b && b->has_debug) {
      info->first_line = b->debug.line_num;
      info->file_name = JS_AtomToString(ctx, b->debug.filename);
      info->current_line = frame_line(ctx, b, sf->cur_pc);
    }
    if (b && b->backtrace_barrier) return level;
  }
  return depth;
}

// Builds an array of plain objects, innermost frame first, with id and name, plus filename and
// lineno where debug information exists. A failure frees the partial list and leaves the exception
// pending.
JSValue JS_BuildStackFrameList(JSContext* ctx, const uint8_t* pc) {
  JSValue list = JS_NewArray(ctx);
  if (JS_IsException(list)) return list;
  int level = 0;
  for (JSStackFrame* sf = ctx->rt->current_stack_frame; sf; sf = sf->prev_frame, level++) {
    JSValue frame = JS_NewObject(ctx);
    if (JS_IsException(frame)) goto fail;
    // The list now owns the frame and keeps it alive while its properties are added, so the
    // failure path has to free only the list.
    if (JS_SetPropertyUint32(ctx, list, level, frame) < 0) goto fail;
    if (JS_SetPropertyStr(ctx, frame, "id", JS_NewInt32(ctx, level)) < 0) goto fail;
    JSFunctionBytecode* b = JS_GetFunctionBytecode(sf->cur_func);
    JSValue name;
    if (!b) {
      name = JS_NewString(ctx, "(native)");
    } else {
      name = js_get_function_name(ctx, sf->cur_func);
      if (JS_IsUndefined(name) || JS_IsEmptyString(name)) {
        JS_FreeValue(ctx, name);
        name = JS_NewString(ctx, "<anonymous>");
      }
    }
    if (JS_SetPropertyStr(ctx, frame, "name", name) < 0) goto fail;
    if (b && b->has_debug) {
      if (JS_SetPropertyStr(ctx, frame, "filename", JS_AtomToString(ctx, b->debug.filename)) < 0) goto fail;
      // A pc from the caller replaces the stored position for the innermost frame alone; outer
      // frames use their own cur_pc.
      int line = frame_line(ctx, b, level == 0 && pc ? pc : sf->cur_pc);
      // When the line is unknown, the lineno property is simply absent.
      if (line >= 0 && JS_SetPropertyStr(ctx, frame, "lineno", JS_NewInt32(ctx, line)) < 0) goto fail;
    }
  }
  return list;
fail:
  JS_FreeValue(ctx, list);
  return JS_EXCEPTION;
}

// Gathers the frame's variables as properties of a new object. A missing or native frame gives an
// object without variables, not an error.
JSValue JS_GetLocalVariables(JSContext* ctx, int level) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return obj;
  JSValue ex = ctx->rt->current_exception;
  if (level == 0 && !JS_IsNull(ex) && !JS_IsUndefined(ex)) {
    // The value is duplicated because the exception stays pending. The angle brackets keep the key
    // from matching an identifier in the script.
    if (JS_SetPropertyStr(ctx, obj, "<exception>", JS_DupValue(ctx, ex)) < 0) goto fail;
  }
  {
    // The enclosing block ends the scope of these variables before the fail label; C++ forbids a
    // goto from jumping past their initialisation while they are in scope.
    JSStackFrame* sf = frame_at_level(ctx, level);
    JSFunctionBytecode* b = sf ? JS_GetFunctionBytecode(sf->cur_func) : nullptr;
    if (!b) return obj;
    // a frame of a script function is the interpreter's record
    JSValueConst this_val = static_cast<JSInterpFrame*>(sf)->this_val;
    // The global object is left out as this.
    if (this_val != ctx->global_obj) {
      if (JS_SetProperty(ctx, obj, JS_ATOM_this, JS_DupValue(ctx, this_val)) < 0) goto fail;
    }
    if (b->vardefs) {
      // arguments first, then the locals
      for (int i = 0; i < b->arg_count + b->var_count; i++) {
        // vardefs is one sequence while the values lie in two buffers: with 2 arguments, index 3
        // reads var_buf[1].
        JSValue val = i < b->arg_count ? sf->arg_buf[i] : sf->var_buf[i - b->arg_count];
        // A variable still before its declaration holds an internal marker, which must not reach
        // script code as a value.
        if (JS_IsUninitialized(val)) continue;
        // Names are the only keys, so of two locals with the same name the one with the higher
        // index is shown.
        if (JS_SetProperty(ctx, obj, b->vardefs[i].var_name, JS_DupValue(ctx, val)) < 0) goto fail;
      }
    }
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

JSValue JS_GetClosureVariables(JSContext* ctx, int level) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return obj;
  JSStackFrame* sf = frame_at_level(ctx, level);
  JSFunctionBytecode* b = sf ? JS_GetFunctionBytecode(sf->cur_func) : nullptr;
  if (!b) return obj;
  // Reading the object directly is sound because a non-null b has already shown cur_func to be a
  // function object with bytecode.
  JSVarRef** var_refs = JS_VALUE_GET_OBJ(sf->cur_func)->u.func.var_refs;
  if (!var_refs) return obj;
  for (int i = 0; i < b->closure_var_count; i++) {
    JSVarRef* var_ref = var_refs[i];
    if (!var_ref) continue;  // not captured yet
    // The value is read through the pointer at the moment of the call, so it is the variable's
    // current one. var_refs and closure_var run in parallel, index for index.
    JSValue val = *var_ref->pvalue;
    if (JS_IsUninitialized(val)) continue;
    if (JS_SetProperty(ctx, obj, b->closure_var[i].var_name, JS_DupValue(ctx, val)) < 0) {
      JS_FreeValue(ctx, obj);
      return JS_EXCEPTION;
    }
  }
  return obj;
}

// Makes a number for the place in the caller, one level out, from which the current function was
// called. The function name's atom fills the upper 32 bits and the byte offset of cur_pc is added
// below: atom 7 at offset 20 gives 30064771092. Zero means that there is no such frame or that it
// is native.
int64_t JS_GetCallSiteKey(JSContext* ctx) {
  JSStackFrame* sf = frame_at_level(ctx, 1);
  if (!sf) return 0;
  JSFunctionBytecode* b = JS_GetFunctionBytecode(sf->cur_func);
  if (!b) return 0;
  return (static_cast<int64_t>(b->func_name) << 32) + (sf->cur_pc - b->byte_code_buf);
}
