// The eval entry: every source text the engine runs comes in here. The
// public entries choose the eval type and flags; the context's compile hook
// leads to the compilation driver, which parses the text into a definition
// tree, turns it into a bytecode function and, unless only compilation was
// asked for, runs it. Direct eval compiles against the variables visible
// where the calling function called it.
#include "engine/jsengine/compiler/js_eval.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_closure.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_module.h"

// ---- the "#!" line ------------------------------------------------------------------------------

// Moves the scan position past a "#!" first line, leaving its line break to
// the tokenizer.
static void js_skip_shebang(JSParseState* s) {
  const uint8_t* p = s->buf_ptr;
  const uint8_t* end = s->buf_end;
  if (end - p < 2 || p[0] != '#' || p[1] != '!') return;
  p += 2;
  while (p < end) {
    if (*p == '\n' || *p == '\r') break;
    if (*p < 0x80) {
      p++;
      continue;
    }
    const uint8_t* p_next;
    int c = unicode_from_utf8(p, static_cast<int>(min_int64(UTF8_CHAR_LEN_MAX, end - p)), &p_next);
    if (c < 0) {
      p++;  // an invalid sequence is stepped over a byte at a time
      continue;
    }
    // a line separator ends the line like LF: the tokenizer counts it
    if (c == 0x2028 || c == 0x2029) break;
    p = p_next;
  }
  s->buf_ptr = p;
}

// ---- the closure of direct eval code ----------------------------------------------------------------

static void set_closure_from_var(JSContext* ctx, JSClosureVar* cv, const JSVarDef* vd, int var_idx) {
  cv->is_local = true;
  cv->is_arg = false;
  cv->is_const = vd->is_const;
  cv->is_lexical = vd->is_lexical;
  cv->var_kind = vd->var_kind;
  cv->var_idx = static_cast<uint16_t>(var_idx);
  cv->var_name = JS_DupAtom(ctx, vd->var_name);
}

// The variables visible at the call's scope become the closure of the eval
// code, innermost first: the lexical variables of the scope chain, then the
// parameters and var-level locals (or, in the argument scope, only what
// lives there), then the caller's own closure. Variable resolution takes
// the first of a name, so inner bindings shadow outer ones.
static int add_closure_variables(JSContext* ctx, JSFunctionDef* s, JSFunctionBytecode* b, int scope_idx) {
  int count = b->arg_count + b->var_count + b->closure_var_count;
  s->closure_var = nullptr;
  s->closure_var_count = 0;
  s->closure_var_size = count;
  if (count == 0) return 0;
  s->closure_var = static_cast<JSClosureVar*>(js_malloc(ctx, sizeof(s->closure_var[0]) * count));
  if (!s->closure_var) return -1;
  const JSVarDef* vars = b->vardefs ? b->vardefs + b->arg_count : nullptr;
  int var_count = b->vardefs ? b->var_count : 0;

  int i = scope_idx < var_count ? scope_idx : -1;
  while (i >= 0 && i < var_count && s->closure_var_count < count) {
    const JSVarDef* vd = &vars[i];
    if (vd->scope_level > 0) set_closure_from_var(ctx, &s->closure_var[s->closure_var_count++], vd, i);
    i = vd->scope_next;
  }
  if (i != ARGUMENT_LEVEL_END) {
    for (int k = 0; k < b->arg_count && b->vardefs; k++) {
      JSClosureVar* cv = &s->closure_var[s->closure_var_count++];
      cv->is_local = true;
      cv->is_arg = true;
      cv->is_const = false;
      cv->is_lexical = false;
      cv->var_kind = JS_VAR_NORMAL;
      cv->var_idx = static_cast<uint16_t>(k);
      cv->var_name = JS_DupAtom(ctx, b->vardefs[k].var_name);
    }
    for (int k = 0; k < var_count; k++) {
      const JSVarDef* vd = &vars[k];
      // the completion value of the caller is not the eval's business
      if (vd->scope_level == 0 && vd->var_name != JS_ATOM__ret_)
        set_closure_from_var(ctx, &s->closure_var[s->closure_var_count++], vd, k);
    }
  } else {
    for (int k = 0; k < var_count; k++) {
      const JSVarDef* vd = &vars[k];
      if (vd->scope_level == 0 && is_var_in_arg_scope(vd))
        set_closure_from_var(ctx, &s->closure_var[s->closure_var_count++], vd, k);
    }
  }
  for (int k = 0; k < b->closure_var_count; k++) {
    const JSClosureVar* cv0 = &b->closure_var[k];
    JSClosureVar* cv = &s->closure_var[s->closure_var_count++];
    cv->is_local = false;
    cv->is_arg = cv0->is_arg;
    cv->is_const = cv0->is_const;
    cv->is_lexical = cv0->is_lexical;
    cv->var_kind = cv0->var_kind;
    cv->var_idx = static_cast<uint16_t>(k);
    cv->var_name = JS_DupAtom(ctx, cv0->var_name);
  }
  return 0;
}

// ---- running compiled code ---------------------------------------------------------------------------

// Runs a compiled function with the variable references and frame of the
// caller of a direct eval (null otherwise); takes over fun_obj.
static JSValue JS_EvalFunctionInternal(JSContext* ctx, JSValue fun_obj, JSValueConst this_obj, JSVarRef** var_refs,
                                       JSStackFrame* sf) {
  uint32_t tag = JS_VALUE_GET_TAG(fun_obj);
  if (tag == JS_TAG_FUNCTION_BYTECODE) {
    fun_obj = js_closure(ctx, fun_obj, var_refs, sf);
    if (JS_IsException(fun_obj)) return fun_obj;
    return JS_CallFree(ctx, fun_obj, this_obj, 0, nullptr);
  }
  // a module graph is created, linked and evaluated
  if (tag == JS_TAG_MODULE) return js_evaluate_module_value(ctx, fun_obj);
  JS_FreeValue(ctx, fun_obj);
  return JS_ThrowTypeError(ctx, "bytecode function expected");
}

JSValue JS_EvalFunction(JSContext* ctx, JSValue fun_obj) {
  return js_charged_to(ctx, [&] { return JS_EvalFunctionInternal(ctx, fun_obj, ctx->global_obj, nullptr, nullptr); });
}

// ---- the compilation driver ------------------------------------------------------------------------

static JSValue __JS_EvalInternal(JSContext* ctx, JSValueConst this_obj, const char* input, size_t input_len,
                                 const char* filename, int flags, int scope_idx, int first_line) {
  int eval_type = flags & JS_EVAL_TYPE_MASK;
  JSParseState s1, *s = &s1;
  js_parse_init(ctx, s, input, input_len, filename, first_line);
  if (ctx->function_body_end) {
    // taken here, so that an evaluation started while this text compiles
    // (a compile-time hook) does not see them
    s->function_params_end = s->buf_ptr + ctx->function_params_end;
    s->function_body_end = s->buf_ptr + ctx->function_body_end;
    ctx->function_params_end = 0;
    ctx->function_body_end = 0;
  }
  js_skip_shebang(s);

  JSStackFrame* sf = nullptr;
  JSFunctionBytecode* b = nullptr;
  JSVarRef** var_refs = nullptr;
  int js_mode = 0;
  if (eval_type == JS_EVAL_TYPE_DIRECT) {
    // the function that called eval
    sf = ctx->rt->current_stack_frame;
    js_assert(sf != NULL);
    js_assert(JS_VALUE_GET_TAG(sf->cur_func) == JS_TAG_OBJECT);
    JSObject* p = JS_VALUE_GET_OBJ(sf->cur_func);
    js_assert(js_class_has_bytecode(p->class_id));
    b = p->u.func.function_bytecode;
    var_refs = p->u.func.var_refs;
    js_mode = b->js_mode;
  } else {
    if (flags & JS_EVAL_FLAG_STRICT) js_mode |= JS_MODE_STRICT;
    if (flags & JS_EVAL_FLAG_STRIP) js_mode |= JS_MODE_STRIP;
  }
  // a module gets its record, named after the file, and strict code
  JSModuleDef* m = nullptr;
  if (eval_type == JS_EVAL_TYPE_MODULE) {
    JSAtom module_name = JS_NewAtom(ctx, filename);
    if (module_name == JS_ATOM_NULL) return JS_EXCEPTION;
    m = js_new_module_def(ctx, module_name);
    if (!m) return JS_EXCEPTION;
    js_mode |= JS_MODE_STRICT;
  }

  JSFunctionDef* fd = js_new_function_def(ctx, nullptr, true, false, filename, 1);
  if (!fd) {
    if (m) js_free_module_def(ctx, m);
    return JS_EXCEPTION;
  }
  s->cur_func = fd;
  fd->eval_type = eval_type;
  fd->has_this_binding = eval_type != JS_EVAL_TYPE_DIRECT;
  fd->backtrace_barrier = (flags & JS_EVAL_FLAG_BACKTRACE_BARRIER) != 0;
  if (b) {
    fd->new_target_allowed = b->new_target_allowed;
    fd->super_call_allowed = b->super_call_allowed;
    fd->super_allowed = b->super_allowed;
    fd->arguments_allowed = b->arguments_allowed;
  } else {
    fd->new_target_allowed = false;
    fd->super_call_allowed = false;
    fd->super_allowed = false;
    fd->arguments_allowed = true;
  }
  fd->js_mode = static_cast<uint8_t>(js_mode);
  fd->func_name = eval_type == JS_EVAL_TYPE_MODULE   ? JS_ATOM__module_
                  : eval_type == JS_EVAL_TYPE_GLOBAL ? JS_ATOM__script_
                                                     : JS_ATOM__eval_;
  fd->module = m;
  s->is_module = m != nullptr;
  s->allow_html_comments = m == nullptr;

  int err = 0;
  if (b && add_closure_variables(ctx, fd, b, scope_idx)) err = -1;
  if (!err && push_scope(s) < 0) err = -1;
  if (!err) {
    fd->body_scope = fd->scope_level;
    err = js_parse_program(s);
  }
  if (!err && dbuf_error(&fd->byte_code)) {
    JS_ThrowOutOfMemory(ctx);
    err = -1;
  }
  free_token(s, &s->token);
  js_parse_end(s);
  if (err) {
    js_free_function_def(ctx, fd);
    if (m) js_free_module_def(ctx, m);
    return JS_EXCEPTION;
  }

  JSValue fun_obj = js_create_function(ctx, fd);
  if (JS_IsException(fun_obj)) {
    if (m) js_free_module_def(ctx, m);
    return JS_EXCEPTION;
  }
  if (m) {
    // the record holds the function; its requested modules are loaded now,
    // or by the walk that asked the loader for this module
    m->func_obj = fun_obj;
    if (!ctx->module_resolve_walks && js_resolve_module(ctx, m) < 0) {
      js_free_module_def(ctx, m);
      return JS_EXCEPTION;
    }
    m->ref_count++;
    fun_obj = JS_MKPTR(JS_TAG_MODULE, m);
  }
  if (flags & JS_EVAL_FLAG_COMPILE_ONLY) return fun_obj;
  return JS_EvalFunctionInternal(ctx, fun_obj, this_obj, var_refs, sf);
}

// ---- the public entries --------------------------------------------------------------------------

void JS_AddIntrinsicEval(JSContext* ctx) { ctx->eval_internal = __JS_EvalInternal; }

// Compiles and runs a text through the context's evaluator; TypeError "eval
// is not supported" without one. scope_idx is the scope of a direct eval's
// call, -1 otherwise.
static JSValue JS_EvalInternal(JSContext* ctx, JSValueConst this_obj, const char* input, size_t input_len,
                               const char* filename, int flags, int scope_idx, int first_line) {
  if (!ctx->eval_internal) return JS_ThrowTypeError(ctx, "eval is not supported");
  return ctx->eval_internal(ctx, this_obj, input, input_len, filename, flags, scope_idx, first_line);
}

JSValue JS_EvalObject(JSContext* ctx, JSValueConst this_obj, JSValueConst val, int flags, int scope_idx) {
  if (!JS_IsString(val)) return JS_DupValue(ctx, val);
  size_t len;
  const char* str = JS_ToCStringLen(ctx, &len, val);
  if (!str) return JS_EXCEPTION;
  JSValue ret = JS_EvalInternal(ctx, this_obj, str, len, "<input>", flags, scope_idx, 1);
  JS_FreeCString(ctx, str);
  return ret;
}

JSValue js_eval_function_text(JSContext* ctx, const char* input, size_t input_len, size_t params_end, size_t body_end) {
  ctx->function_params_end = params_end;
  ctx->function_body_end = body_end;
  JSValue ret = JS_EvalInternal(ctx, ctx->global_obj, input, input_len, "<input>", JS_EVAL_TYPE_INDIRECT, -1, 1);
  ctx->function_params_end = 0;
  ctx->function_body_end = 0;
  return ret;
}

JSValue JS_EvalThis(JSContext* ctx, JSValueConst this_obj, const char* input, size_t input_len, const char* filename,
                    int eval_flags) {
  int eval_type = eval_flags & JS_EVAL_TYPE_MASK;
  js_assert(eval_type == JS_EVAL_TYPE_GLOBAL || eval_type == JS_EVAL_TYPE_MODULE);
  return js_charged_to(ctx,
                       [&] { return JS_EvalInternal(ctx, this_obj, input, input_len, filename, eval_flags, -1, 1); });
}

JSValue JS_Eval(JSContext* ctx, const char* input, size_t input_len, const char* filename, int eval_flags) {
  return JS_EvalThis(ctx, ctx->global_obj, input, input_len, filename, eval_flags);
}

JSValue JS_EvalWithLine(JSContext* ctx, const char* input, size_t input_len, const char* filename, int eval_flags,
                        int first_line) {
  int eval_type = eval_flags & JS_EVAL_TYPE_MASK;
  js_assert(eval_type == JS_EVAL_TYPE_GLOBAL || eval_type == JS_EVAL_TYPE_MODULE);
  return js_charged_to(ctx, [&] {
    return JS_EvalInternal(ctx, ctx->global_obj, input, input_len, filename, eval_flags, -1, first_line);
  });
}

JSValue js_global_eval(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return JS_EvalObject(ctx, ctx->global_obj, argc > 0 ? argv[0] : JS_UNDEFINED, JS_EVAL_TYPE_INDIRECT, -1);
}
