// Errors (js_error.cpp): throwing the native errors and the common messages,
// the throw-or-false helpers of the property operations, backtraces and the
// line table, and the argument checks the built-ins share. A throw leaves the
// exception pending in the runtime and answers JS_EXCEPTION (or -1).
#pragma once

#include <stdarg.h>
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSFunctionBytecode;

JSValue JS_ThrowError(JSContext* ctx, JSErrorEnum error_num, const char* fmt, va_list ap);
JSValue JS_ThrowStackOverflow(JSContext* ctx);
JSValue JS_ThrowTypeErrorInvalidClass(JSContext* ctx, int class_id);
JSValue JS_ThrowTypeErrorNotAnObject(JSContext* ctx);
JSValue JS_ThrowTypeErrorDetachedArrayBuffer(JSContext* ctx);
JSValue JS_ThrowTypeErrorRevokedProxy(JSContext* ctx);
int js_throw_URIError(JSContext* ctx, const char* fmt, ...) JS_PRINTF_FORMAT(2, 3);
void build_backtrace(JSContext* ctx, JSValueConst error_obj, const char* filename, int line_num, int backtrace_flags);
#define JS_BACKTRACE_FLAG_SKIP_FIRST_LEVEL (1 << 0)
#define JS_BACKTRACE_FLAG_SINGLE_LEVEL (1 << 1)
int find_line_num(JSContext* ctx, JSFunctionBytecode* b, uint32_t pc_value);
JSFunctionBytecode* JS_GetFunctionBytecode(JSValueConst val);

// throw-or-false helpers of the property operations
int JS_ThrowTypeErrorOrFalse(JSContext* ctx, int flags, const char* fmt, ...) JS_PRINTF_FORMAT(3, 4);
int JS_ThrowTypeErrorReadOnly(JSContext* ctx, int flags, JSAtom atom);
JSValue JS_ThrowTypeErrorAtom(JSContext* ctx, const char* fmt, JSAtom atom);
JSValue JS_ThrowSyntaxErrorAtom(JSContext* ctx, JSAtom atom, const char* fmt);
JSValue JS_ThrowTypeErrorPrivateNotFound(JSContext* ctx, JSAtom atom);
JSValue JS_ThrowTypeErrorNotASymbol(JSContext* ctx);
JSValue JS_ThrowSyntaxErrorVarRedeclaration(JSContext* ctx, JSAtom prop);
JSValue JS_ThrowReferenceErrorNotDefined(JSContext* ctx, JSAtom name);
JSValue JS_ThrowReferenceErrorUninitialized(JSContext* ctx, JSAtom name);

int lre_check_stack_overflow(void* opaque, size_t alloca_size);
int lre_check_interrupt(void* opaque, int steps);
int check_function(JSContext* ctx, JSValueConst obj);
int check_regexp_g_flag(JSContext* ctx, JSValueConst regexp);
JSValue js_thisSymbolValue(JSContext* ctx, JSValueConst this_val);
