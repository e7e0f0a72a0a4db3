// Functions of every syntax (declarations, expressions, arrows, methods,
// accessors, class constructors) compiled into child definitions, the
// directive prologue ("use strict", "use strip", "use math"), and classes
// with their fields, private names and field-initializer functions.
#include "engine/jsengine/compiler/js_bracket_scan.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_module.h"

// ---- functions ---------------------------------------------------------------------------------------

int js_parse_function_decl(JSParseState* s, JSParseFunctionEnum func_type, JSFunctionKindEnum func_kind,
                           JSAtom func_name, const uint8_t* ptr, int function_line_num) {
  JSRuntime* rt = s->ctx->rt;
  // With no translate function set in the runtime the call goes straight through and the context
  // buffer is left alone.
  if (JS_IsUndefined(rt->jsx_translate_text))
    return js_parse_function_decl2(s, func_type, func_kind, func_name, ptr, function_line_num, JS_PARSE_EXPORT_NONE,
                                   nullptr);
  // a translation context set inside the function stays inside it
  char saved_context[sizeof(rt->translation_context)];
  // The whole fixed-size array is copied, whatever the length of the text in it, and the live one
  // is emptied so that the function does not start with the context of the code around it.
  memcpy(saved_context, rt->translation_context, sizeof(saved_context));
  rt->translation_context[0] = '\0';
  int ret = js_parse_function_decl2(s, func_type, func_kind, func_name, ptr, function_line_num, JS_PARSE_EXPORT_NONE,
                                    nullptr);
  // The restore comes before the result is looked at, so a failed compile puts the outer context
  // back as well.
  memcpy(rt->translation_context, saved_context, sizeof(saved_context));
  return ret;
}

static int js_parse_function_check_names(JSParseState* s, JSFunctionDef* fd, JSAtom func_name) {
  // A non-zero result means the error is already raised. The function body calls this once its
  // mode is settled; an arrow with an expression body has no directives, so it calls this before
  // the expression.
  if (fd->js_mode & JS_MODE_STRICT) {
    // has_use_strict is set by a directive in this function's own body. Strict mode that comes
    // from the surrounding code does not forbid defaults or patterns, so both flags are needed.
    if (!fd->has_simple_parameter_list && fd->has_use_strict)
      return js_parse_error(s, "\"use strict\" not allowed in function with default or destructuring parameter");
    if (func_name == JS_ATOM_eval || func_name == JS_ATOM_arguments)
      return js_parse_error(s, "invalid function name in strict code");
    for (int idx = 0; idx < fd->arg_count; idx++) {
      JSAtom name = fd->args[idx].var_name;
      if (name == JS_ATOM_eval || name == JS_ATOM_arguments)
        return js_parse_error(s, "invalid argument name in strict code");
    }
  }
  // Duplicates are let through for a sloppy function with a plain list that is neither an arrow
  // nor a method: function f(a, a) {} passes here, while (a, a) => 0 and function f(a, a, b = 1)
  // {} do not.
  if ((fd->js_mode & JS_MODE_STRICT) || !fd->has_simple_parameter_list || fd->func_type == JS_PARSE_FUNC_ARROW ||
      fd->func_type == JS_PARSE_FUNC_METHOD) {
    for (int idx = 0; idx < fd->arg_count; idx++) {
      JSAtom name = fd->args[idx].var_name;
      if (name == JS_ATOM_NULL) continue;  // a pattern
      // Comparing with earlier arguments alone covers each pair once. For (a, b, a) the clash is
      // found at idx 2 against i 0.
      for (int i = 0; i < idx; i++) {
        if (fd->args[i].var_name == name) goto duplicate;
      }
      // a name bound by a destructured parameter
      for (int i = 0; i < fd->var_count; i++) {
        if (fd->vars[i].var_name == name && fd->vars[i].scope_level == 0) goto duplicate;
      }
    }
  }
  return 0;
duplicate:
  return js_parse_error(s, "duplicate argument names not allowed in this context");
}

// Emits the copy of a parameter into its binding in the argument scope.
static void emit_put_var_init(JSParseState* s, JSAtom name, int scope) {
  emit_op(s, OP_scope_put_var_init);
  emit_atom(s, name);
  emit_u16(s, static_cast<uint16_t>(scope));
}

// Reads the parameter list into the new definition (current function).
static int js_parse_parameters(JSParseState* s, JSFunctionDef* fd, JSParseFunctionEnum func_type) {
  JSContext* ctx = s->ctx;
  bool has_opt_arg = false;
  fd->has_simple_parameter_list = true;
  fd->has_parameter_expressions = false;

  // Returns with the identifier still the current token. The caller's next_token then steps over
  // it exactly as it steps over the ")" of a bracketed list.
  if (func_type == JS_PARSE_FUNC_ARROW && s->token.val == TOK_IDENT) {
    // x => ...
    if (s->token.u.ident.is_reserved) return js_parse_error_reserved_identifier(s);
    if (add_arg(ctx, fd, s->token.u.ident.atom) < 0) return -1;
    fd->defined_arg_count = 1;
    return 0;
  }

  if (s->token.val == '(') {
    // an "=" anywhere in the list means parameter expressions; a list with
    // no "=" character at all, the usual one, has none, which a quick
    // reading of its text tells without the look-ahead's tokens
    JSBracketInside inside;
    // The quick reading counts when it succeeds and sees no "=". Little stack left, a failed
    // reading or an "=" of whatever meaning leads to the look-ahead, whose SKIP_HAS_ASSIGNMENT bit
    // decides. So (a, b) takes the short way and (a = 1) is read token by token.
    if (js_check_stack_overflow(s->ctx->rt, 4096) || !js_bracket_quick_inside(s->token.ptr, &inside) ||
        inside.equals_sign) {
      int skip_bits;
      if (js_parse_skip_parens_token(s, &skip_bits, false) == -1) return -1;
      if (skip_bits & SKIP_HAS_ASSIGNMENT) fd->has_parameter_expressions = true;
    } else {
      s->last_ptr = s->token.ptr;  // as the look-ahead's return to the bracket leaves it
    }
    if (next_token(s)) return -1;
  } else {
    if (js_parse_expect(s, '(')) return -1;
  }
  if (fd->has_parameter_expressions) {
    // the argument scope has no parent
    fd->scope_level = -1;
    // From here to the end of the list fd->scope_level is the argument scope, and it is the level
    // written into each parameter copy. It is set back to 0 by hand after the list.
    if (push_scope(s) < 0) return -1;
  }

  while (s->token.val != ')') {
    bool rest = false;
    if (s->token.val == TOK_ELLIPSIS) {
      fd->has_simple_parameter_list = false;
      rest = true;
      if (next_token(s)) return -1;
    }
    if (s->token.val == '[' || s->token.val == '{') {
      fd->has_simple_parameter_list = false;
      // Both branches leave the value to take apart on the stack. A rest pattern gets no argument
      // slot: in (a, ...[b]) one argument exists so far, so OP_rest collects from index 1.
      if (rest) {
        emit_op(s, OP_rest);
        emit_u16(s, static_cast<uint16_t>(fd->arg_count));
      } else {
        int idx = add_arg(ctx, fd, JS_ATOM_NULL);  // an unnamed argument
        if (idx < 0) return -1;
        emit_op(s, OP_get_arg);
        emit_u16(s, static_cast<uint16_t>(idx));
      }
      // The names of the pattern become lexical variables of the argument scope when there is one,
      // and plain variables otherwise. The result is negative on error and positive when a default
      // follows the pattern.
      int has_initializer =
          js_parse_destructuring_element(s, fd->has_parameter_expressions ? TOK_LET : TOK_VAR, true, true, -1, true);
      if (has_initializer < 0) return -1;
      if (has_initializer) has_opt_arg = true;
      // a rest parameter does not count into the declared length
      if (!has_opt_arg && !rest) fd->defined_arg_count++;
    } else if (s->token.val == TOK_IDENT) {
      if (s->token.u.ident.is_reserved) return js_parse_error_reserved_identifier(s);
      JSAtom name = s->token.u.ident.atom;
      if (name == JS_ATOM_yield && fd->func_kind == JS_FUNC_GENERATOR) return js_parse_error_reserved_identifier(s);
      if (fd->has_parameter_expressions) {
        // The name now has two homes, this lexical variable and the argument slot added next. The
        // emitted code fills the variable from the slot in parameter order, so a default can use
        // the parameters to its left.
        if (define_var(s, fd, name, JS_VAR_DEF_LET) < 0) return -1;
      }
      int idx = add_arg(ctx, fd, name);
      if (idx < 0) return -1;
      if (next_token(s)) return -1;
      if (rest) {
        emit_op(s, OP_rest);
        emit_u16(s, static_cast<uint16_t>(idx));
        if (fd->has_parameter_expressions) {
          // One copy of the rest array goes into the argument scope, the other into the argument
          // slot below.
          emit_op(s, OP_dup);
          emit_put_var_init(s, fd->args[idx].var_name, fd->scope_level);
        }
        emit_op(s, OP_put_arg);
        emit_u16(s, static_cast<uint16_t>(idx));
        fd->has_simple_parameter_list = false;
        has_opt_arg = true;
      } else if (s->token.val == '=') {
        fd->has_simple_parameter_list = false;
        has_opt_arg = true;
        if (next_token(s)) return -1;
        // Both paths reach the label with one value on the stack. For (x = 5) called with 3, the
        // comparison with undefined fails and the jump keeps the 3. Called without a value, the
        // undefined is dropped, 5 is computed and a copy is stored in the slot. The put after the
        // label then fills the argument scope, which is open because the list holds an "=".
        int label = new_label(s);
        emit_op(s, OP_get_arg);
        emit_u16(s, static_cast<uint16_t>(idx));
        emit_op(s, OP_dup);
        emit_op(s, OP_undefined);
        emit_op(s, OP_strict_eq);
        emit_goto(s, OP_if_false, label);
        emit_op(s, OP_drop);
        if (js_parse_assign_expr(s)) return -1;
        // An anonymous function used as a default takes the parameter's name, so in (f = () => 1)
        // the function is called f.
        set_object_name(s, fd->args[idx].var_name);
        emit_op(s, OP_dup);
        emit_op(s, OP_put_arg);
        emit_u16(s, static_cast<uint16_t>(idx));
        emit_label(s, label);
        emit_put_var_init(s, fd->args[idx].var_name, fd->scope_level);
      } else {
        // The declared length stops growing at the first default. For (a, b = 1, c) a is counted,
        // b sets has_opt_arg and c is passed over, which gives 1.
        if (!has_opt_arg) fd->defined_arg_count++;
        if (fd->has_parameter_expressions) {
          // the copy in the argument scope
          emit_op(s, OP_get_arg);
          emit_u16(s, static_cast<uint16_t>(idx));
          emit_put_var_init(s, fd->args[idx].var_name, fd->scope_level);
        }
      }
    } else {
      return js_parse_error(s, "missing formal parameter");
    }
    // A rest parameter has to be the last thing in the list; even a trailing comma after it is
    // refused.
    if (rest && s->token.val != ')') return js_parse_error(s, "expecting '%c'", ')');
    if (s->token.val == ')') break;
    // A comma before the closing bracket ends the loop through its condition, so (a, b,) is
    // accepted, while (,) fails as a missing parameter.
    if (js_parse_expect(s, ',')) return -1;
  }
  if ((func_type == JS_PARSE_FUNC_GETTER && fd->arg_count != 0) ||
      (func_type == JS_PARSE_FUNC_SETTER && fd->arg_count != 1))
    return js_parse_error(s, "invalid number of arguments for getter or setter");

  if (fd->has_parameter_expressions) {
    // names bound only in the argument scope also get a var-level binding
    int idx = fd->scopes[fd->scope_level].first;
    // The body is compiled outside the argument scope and could not reach a name that lives in it
    // alone. In ({b}, c = 1) the name b gets a variable at scope 0 and its value is copied there
    // once all parameters are evaluated.
    while (idx >= 0) {
      JSVarDef* vd = &fd->vars[idx];
      if (vd->scope_level != fd->scope_level) break;
      if (find_var(ctx, fd, vd->var_name) < 0) {
        if (add_var(ctx, fd, vd->var_name) < 0) return -1;
        vd = &fd->vars[idx];  // the array may have moved
        emit_op(s, OP_scope_get_var);
        emit_atom(s, vd->var_name);
        emit_u16(s, static_cast<uint16_t>(fd->scope_level));
        emit_op(s, OP_scope_put_var);
        emit_atom(s, vd->var_name);
        emit_u16(s, 0);
      }
      idx = vd->scope_next;
    }
    // the argument scope has no parent: no pop_scope
    emit_op(s, OP_leave_scope);
    emit_u16(s, static_cast<uint16_t>(fd->scope_level));
    // The body's push_scope comes after this, so level and first variable must describe scope 0 by
    // then; otherwise the body would hang below the argument scope just left.
    fd->scope_level = 0;
    fd->scope_first = fd->scopes[fd->scope_level].first;
  }
  return 0;
}

// Copies the function's source text [ptr, end).
static int keep_source(JSContext* ctx, JSFunctionDef* fd, const uint8_t* ptr, const uint8_t* end) {
  // The length is in bytes of source text, not in characters. On a failed copy the source stays
  // null and the caller gives up the function.
  fd->source_len = static_cast<int>(end - ptr);
  fd->source = js_strndup(ctx, reinterpret_cast<const char*>(ptr), static_cast<size_t>(fd->source_len));
  return fd->source ? 0 : -1;
}

// Compiles one function as a child of s->cur_func. For statements, block declarations and
// expressions the current token is "async" or "function" and the name is read here; other kinds
// start at their parameters and use the name passed in. When it returns, s->cur_func is the parent
// again on success and failure alike. On failure the child is freed and *pfd is null.
int js_parse_function_decl2(JSParseState* s, JSParseFunctionEnum func_type, JSFunctionKindEnum func_kind,
                            JSAtom func_name, const uint8_t* ptr, int function_line_num, JSParseExportEnum export_flag,
                            JSFunctionDef** pfd) {
  JSContext* ctx = s->ctx;
  JSFunctionDef* fd = s->cur_func;
  bool is_expr = func_type != JS_PARSE_FUNC_STATEMENT && func_type != JS_PARSE_FUNC_VAR;
  int lexical_func_idx = -1;
  bool create_func_var = false;

  if (pfd) *pfd = nullptr;
  if (func_type == JS_PARSE_FUNC_STATEMENT || func_type == JS_PARSE_FUNC_VAR || func_type == JS_PARSE_FUNC_EXPR) {
    // "async" followed by a line break is an ordinary identifier, so the two words count as a pair
    // when they stand on one line. The peek looks ahead without using up the token.
    if (func_kind == JS_FUNC_NORMAL && token_is_pseudo_keyword(s, JS_ATOM_async) && peek_token(s, true) != '\n') {
      if (next_token(s)) return -1;
      func_kind = JS_FUNC_ASYNC;
    }
    if (next_token(s)) return -1;  // "function"
    if (s->token.val == '*') {
      if (next_token(s)) return -1;
      // The kind is a set of bits: adding the generator bit to an async function gives an async
      // generator.
      func_kind = static_cast<JSFunctionKindEnum>(func_kind | JS_FUNC_GENERATOR);
    }
    if (s->token.val == TOK_IDENT) {
      // The name of a function expression is bound inside the function, where yield or await may
      // be an operator, so it is refused there. A declaration's name belongs to the code outside,
      // and the function's own kind does not matter for it.
      if (s->token.u.ident.is_reserved ||
          (s->token.u.ident.atom == JS_ATOM_yield && func_type == JS_PARSE_FUNC_EXPR &&
           (func_kind & JS_FUNC_GENERATOR)) ||
          (s->token.u.ident.atom == JS_ATOM_await && func_type == JS_PARSE_FUNC_EXPR && (func_kind & JS_FUNC_ASYNC)))
        return js_parse_error_reserved_identifier(s);
    }
    // yield and await can arrive as keyword tokens and still be the name of a function expression,
    // provided the enclosing code is sloppy or, for await, not a module. fd is still the enclosing
    // function at this point.
    if (s->token.val == TOK_IDENT || (((s->token.val == TOK_YIELD && !(fd->js_mode & JS_MODE_STRICT)) ||
                                       (s->token.val == TOK_AWAIT && !s->is_module)) &&
                                      func_type == JS_PARSE_FUNC_EXPR)) {
      // This reference is held here until it is stored in the child definition. Each error exit
      // before that has to free it, and those after it leave it to the child.
      func_name = JS_DupAtom(ctx, s->token.u.ident.atom);
      if (next_token(s)) {
        JS_FreeAtom(ctx, func_name);
        return -1;
      }
    } else {
      if (func_type != JS_PARSE_FUNC_EXPR && export_flag != JS_PARSE_EXPORT_DEFAULT)
        return js_parse_error(s, "function name expected");
    }
  } else if (func_type != JS_PARSE_FUNC_ARROW) {
    func_name = JS_DupAtom(ctx, func_name);
  }

  if (fd->is_eval && fd->eval_type == JS_EVAL_TYPE_MODULE &&
      (func_type == JS_PARSE_FUNC_STATEMENT || func_type == JS_PARSE_FUNC_VAR)) {
    // Just an entry at the same scope level is a clash. An entry of that name at another level
    // does not stop the declaration here.
    JSGlobalVar* hf = find_global_var(fd, func_name);
    if (hf && hf->scope_level == fd->scope_level) {
      js_parse_error(s, "invalid redefinition of global identifier in module code");
      JS_FreeAtom(ctx, func_name);
      return -1;
    }
  }

  // create_func_var has to be worked out before define_var adds a lexical variable of the same
  // name. { function f() {} } in sloppy code gets the extra binding; with a let f around the
  // block, or a parameter named f, it does not.
  if (func_type == JS_PARSE_FUNC_VAR) {
    // a function declared in a block also gets a var-level binding (legacy rule)
    if (!(fd->js_mode & JS_MODE_STRICT) && func_kind == JS_FUNC_NORMAL &&
        find_lexical_decl(ctx, fd, func_name, false) < 0 && find_arg(ctx, fd, func_name) < 0 &&
        !(func_name == JS_ATOM_arguments && fd->has_arguments_binding))
      create_func_var = true;
    if (fd->is_eval && (fd->eval_type == JS_EVAL_TYPE_GLOBAL || fd->eval_type == JS_EVAL_TYPE_MODULE) &&
        fd->scope_level == fd->body_scope) {
      // no lexical variable at the top of global code
      JSGlobalVar* hf = find_global_var(fd, func_name);
      if (hf && hf->scope_level == fd->scope_level) {
        js_parse_error(s, "invalid redefinition of global identifier");
        JS_FreeAtom(ctx, func_name);
        return -1;
      }
    } else {
      // The index is kept so that the compiled function can be attached to this variable at the
      // end. It stays -1 at the top of global or module code, where the name is stored by an
      // opcode instead.
      lexical_func_idx = define_var(
          s, fd, func_name, func_kind != JS_FUNC_NORMAL ? JS_VAR_DEF_NEW_FUNCTION_DECL : JS_VAR_DEF_FUNCTION_DECL);
      if (lexical_func_idx < 0) {
        JS_FreeAtom(ctx, func_name);
        return -1;
      }
    }
  }

  fd = js_new_function_def(ctx, fd, false, is_expr, s->filename, function_line_num);
  if (!fd) {
    JS_FreeAtom(ctx, func_name);
    return -1;
  }
  if (pfd) *pfd = fd;
  // From here fd is the child and the code emitted goes into it. An error has to leave through
  // fail, which makes the parent current again before the child is freed.
  s->cur_func = fd;
  fd->func_name = func_name;
  // Functions written with the "function" keyword qualify if they are neither async nor
  // generators. Arrows, methods, accessors and class constructors do not get the flag.
  fd->has_prototype =
      (func_type == JS_PARSE_FUNC_STATEMENT || func_type == JS_PARSE_FUNC_VAR || func_type == JS_PARSE_FUNC_EXPR) &&
      func_kind == JS_FUNC_NORMAL;
  fd->has_home_object = func_type == JS_PARSE_FUNC_METHOD || func_type == JS_PARSE_FUNC_GETTER ||
                        func_type == JS_PARSE_FUNC_SETTER || func_type == JS_PARSE_FUNC_CLASS_CONSTRUCTOR ||
                        func_type == JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR;
  fd->has_arguments_binding = func_type != JS_PARSE_FUNC_ARROW;
  fd->has_this_binding = fd->has_arguments_binding;
  fd->is_derived_class_constructor = func_type == JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR;
  // An arrow has no this, arguments or new.target of its own, so what it may use is what its
  // parent may use. That is how an arrow inside a derived constructor can call super().
  if (func_type == JS_PARSE_FUNC_ARROW) {
    fd->new_target_allowed = fd->parent->new_target_allowed;
    fd->super_call_allowed = fd->parent->super_call_allowed;
    fd->super_allowed = fd->parent->super_allowed;
    fd->arguments_allowed = fd->parent->arguments_allowed;
  } else {
    fd->new_target_allowed = true;
    fd->super_call_allowed = fd->is_derived_class_constructor;
    fd->super_allowed = fd->has_home_object;
    fd->arguments_allowed = true;
  }
  // in_function_body stays false while the parameters are read, so that
  // yield and await are not operators there
  fd->func_kind = static_cast<uint8_t>(func_kind);
  fd->func_type = static_cast<uint8_t>(func_type);

  if (func_type == JS_PARSE_FUNC_CLASS_CONSTRUCTOR || func_type == JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR)
    emit_op(s, OP_check_ctor);  // calling a class without new throws
  // A base class has its this on entry, so the field initializer runs ahead of the parameter code
  // and the body. In a derived class this is not bound until super() returns, so nothing is
  // emitted here for it.
  if (func_type == JS_PARSE_FUNC_CLASS_CONSTRUCTOR) emit_class_field_init(s);

  if (js_parse_parameters(s, fd, func_type)) goto fail;
  // The test on fd->parent->parent limits this to a function directly below the outermost
  // definition. Functions nested in its parameters or body are compiled while the same end
  // pointers are set and must not be measured against them.
  if (s->function_params_end && !fd->parent->parent && s->token.ptr != s->function_params_end) {
    // a constructor's parameter text closed the list early or reached past it
    js_parse_error(s, "invalid parameter list");
    goto fail;
  }
  if (next_token(s)) goto fail;  // ")" or the single arrow parameter

  // Placed after the parameter code, so defaults are evaluated when the generator is called, while
  // the body waits for the first next(). A plain async function has no such stop.
  if (func_kind == JS_FUNC_GENERATOR || func_kind == JS_FUNC_ASYNC_GENERATOR) emit_op(s, OP_initial_yield);
  fd->in_function_body = true;
  if (push_scope(s) < 0) goto fail;
  fd->body_scope = fd->scope_level;

  if (s->token.val == TOK_ARROW) {
    if (next_token(s)) goto fail;
    if (s->token.val != '{') {
      // an expression body
      if (js_parse_function_check_names(s, fd, func_name)) goto fail;
      if (js_parse_assign_expr(s)) goto fail;
      // Every kind but the normal one returns through OP_return_async.
      emit_op(s, func_kind != JS_FUNC_NORMAL ? OP_return_async : OP_return);
      // the text ends with the expression's last token
      if (!(fd->js_mode & JS_MODE_STRIP) && keep_source(ctx, fd, ptr, s->last_ptr)) goto fail;
      goto done;
    }
  }

  if (js_parse_expect(s, '{')) goto fail;
  if (js_parse_directives(s)) goto fail;
  // after the directives, so that "use strict" applies to the name and parameters
  if (js_parse_function_check_names(s, fd, func_name)) goto fail;
  while (s->token.val != '}') {
    if (js_parse_source_element(s)) goto fail;
  }
  // The token must be the very "}" at the expected end. The pointers are then cleared, so
  // functions compiled later are not measured against them.
  if (s->function_body_end && !fd->parent->parent) {
    if (s->token.ptr != s->function_body_end) {
      // a constructor's body text closed the function early
      js_parse_error(s, "invalid function body");
      goto fail;
    }
    s->function_params_end = nullptr;
    s->function_body_end = nullptr;
  }
  // This has to happen before next_token: buf_ptr now stands right behind the "}", and reading on
  // would move it past the following token. Testing the mode this late also lets a "use strip" in
  // the body itself take effect.
  if (!(fd->js_mode & JS_MODE_STRIP) && keep_source(ctx, fd, ptr, s->buf_ptr)) goto fail;
  if (next_token(s)) goto fail;  // the "}"
  // The closing return is left out when the end cannot be reached, as in function f() { return 1;
  // }.
  if (js_is_live_code(s)) emit_return(s, false);

done:
  // A failed growth of the code buffer is remembered in the buffer, so the many emit calls above
  // go unchecked and are judged once here.
  if (dbuf_error(&fd->byte_code)) {
    JS_ThrowOutOfMemory(ctx);
    goto fail;
  }
  // the code of a function that never outgrew its first room gives back
  // the rest; a larger one has at most a third of its room to spare
  if (fd->byte_code.allocated_size == JS_FUNC_CODE_FIRST_ROOM) js_dbuf_fit(&fd->byte_code);
  s->cur_func = fd->parent;
  {
    // the slot of the parent's constant pool that receives the compiled function
    int idx = cpool_add(s, JS_NULL);
    if (idx < 0) goto fail_in_parent;
    // js_parse_class reads this index from the constructor's definition and writes it into the
    // operand of its OP_push_const.
    fd->parent_cpool_idx = idx;
    JSFunctionDef* pfd1 = s->cur_func;
    if (is_expr) {
      // A constructor emits no closure of its own. The class code pushes its slot as a constant
      // and OP_define_class builds on that.
      if (func_type != JS_PARSE_FUNC_CLASS_CONSTRUCTOR && func_type != JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR) {
        emit_op(s, OP_fclosure);
        pfd1->last_closure_def = fd;
        // Recorded before the OP_set_name below is emitted, since that would move last_opcode_pos
        // away from the closure.
        pfd1->last_closure_pos = pfd1->last_opcode_pos;
        emit_u32(s, static_cast<uint32_t>(idx));
        if (func_name == JS_ATOM_NULL) {
          // named later by an enclosing assignment, if any
          emit_op(s, OP_set_name);
          emit_u32(s, JS_ATOM_NULL);
        }
      }
    } else if (func_type == JS_PARSE_FUNC_VAR) {
      // One closure is made where the declaration stands. If there is a var-level binding, a copy
      // goes to scope 0. The remaining one is dropped when a lexical variable already receives its
      // function on scope entry, and otherwise initializes the name in the current scope. Either
      // way the stack ends as it began.
      emit_op(s, OP_fclosure);
      emit_u32(s, static_cast<uint32_t>(idx));
      if (create_func_var) {
        if (pfd1->is_global_var) {
          JSGlobalVar* hf = add_global_var(ctx, pfd1, func_name);
          if (!hf) goto fail_in_parent;
          // declared at the top level
          hf->scope_level = 0;
          hf->force_init = (pfd1->js_mode & JS_MODE_STRICT) != 0;
        } else {
          if (find_var(ctx, pfd1, func_name) < 0 && add_var(ctx, pfd1, func_name) < 0) goto fail_in_parent;
        }
        // stored directly, past the lexical scopes
        emit_op(s, OP_dup);
        emit_op(s, OP_scope_put_var);
        emit_atom(s, func_name);
        emit_u16(s, 0);
      }
      if (lexical_func_idx >= 0) {
        // the function is made when its scope is entered
        pfd1->vars[lexical_func_idx].func_pool_idx = idx;
        emit_op(s, OP_drop);
      } else {
        emit_op(s, OP_scope_put_var_init);
        emit_atom(s, func_name);
        emit_u16(s, static_cast<uint16_t>(pfd1->scope_level));
      }
    } else {
      if (!pfd1->is_global_var) {
        // made at the start of the enclosing function
        int var_idx = define_var(s, pfd1, func_name, JS_VAR_DEF_VAR);
        if (var_idx < 0) goto fail_in_parent;
        // define_var marks the index with ARGUMENT_VAR_OFFSET when the name is a parameter. In
        // function f(a) { function a() {} } the function therefore lands in the argument and no
        // second variable is used.
        if (var_idx & ARGUMENT_VAR_OFFSET)
          pfd1->args[var_idx - ARGUMENT_VAR_OFFSET].func_pool_idx = idx;
        else
          pfd1->vars[var_idx].func_pool_idx = idx;
      } else {
        // An unnamed export default function still needs a variable to live in and gets
        // JS_ATOM__default_. The export entry below links that variable to the outside name
        // "default".
        JSAtom func_var_name = func_name == JS_ATOM_NULL ? JSAtom(JS_ATOM__default_) : func_name;
        JSGlobalVar* hf = add_global_var(ctx, pfd1, func_var_name);
        if (!hf) goto fail_in_parent;
        hf->cpool_idx = idx;
        if (export_flag != JS_PARSE_EXPORT_NONE) {
          if (!add_export_entry(s, pfd1->module, func_var_name,
                                export_flag == JS_PARSE_EXPORT_NAMED ? func_var_name : JSAtom(JS_ATOM_default),
                                JS_EXPORT_TYPE_LOCAL))
            goto fail_in_parent;
        }
      }
    }
  }
  return 0;

// The first label serves errors raised while the child is current, the second those after the
// switch back to the parent. Both free the child and clear the caller's pointer, so no freed
// definition is handed out.
fail:
  s->cur_func = fd->parent;
fail_in_parent:
  js_free_function_def(ctx, fd);
  if (pfd) *pfd = nullptr;
  return -1;
}

// ---- directives --------------------------------------------------------------------------------------

int js_parse_directives(JSParseState* s) {
  // This is a first pass that only sets mode flags and emits nothing. The flags must stand before
  // any statement of the body is compiled, which is why the strings are read ahead and the
  // position is restored afterwards.
  if (s->token.val != TOK_STRING) return 0;
  JSParsePos pos;
  js_parse_get_pos(s, &pos);
  while (s->token.val == TOK_STRING) {
    // the raw text between the quotes: escapes are not decoded
    char str[20];
    // The 2 taken off is the pair of quotes: "use strict" covers 12 bytes and leaves 10. The
    // buffer keeps 19 characters, so a longer string is cut, and a text cut at 19 cannot equal any
    // of the three directives.
    snprintf(str, sizeof(str), "%.*s", static_cast<int>(s->buf_ptr - s->token.ptr - 2),
             reinterpret_cast<const char*>(s->token.ptr + 1));
    // The token after the string decides whether it was a directive at all: "use strict" + x is an
    // ordinary expression.
    if (next_token(s)) return -1;
    bool has_semi = false;
    switch (s->token.val) {
      case ';':
        if (next_token(s)) return -1;
        has_semi = true;
        break;
      case '}':
      case TOK_EOF: has_semi = true; break;
      // In front of these tokens a line break ends the directive, and without one it does not
      // count. After a token outside the list, such as "+", the string belongs to a longer
      // expression and the prologue is over.
      case TOK_NUMBER:
      case TOK_STRING:
      case TOK_TEMPLATE:
      case TOK_IDENT:
      case TOK_REGEXP:
      case TOK_DEC:
      case TOK_INC:
      case TOK_NULL:
      case TOK_FALSE:
      case TOK_TRUE:
      case TOK_IF:
      case TOK_RETURN:
      case TOK_VAR:
      case TOK_THIS:
      case TOK_DELETE:
      case TOK_TYPEOF:
      case TOK_NEW:
      case TOK_DO:
      case TOK_WHILE:
      case TOK_FOR:
      case TOK_SWITCH:
      case TOK_THROW:
      case TOK_TRY:
      case TOK_FUNCTION:
      case TOK_DEBUGGER:
      case TOK_WITH:
      case TOK_CLASS:
      case TOK_CONST:
      case TOK_ENUM:
      case TOK_EXPORT:
      case TOK_IMPORT:
      case TOK_SUPER:
      case TOK_INTERFACE:
      case TOK_LET:
      case TOK_PACKAGE:
      case TOK_PRIVATE:
      case TOK_PROTECTED:
      case TOK_PUBLIC:
      case TOK_STATIC:
        // a semicolon inserted at a line break
        if (s->got_lf) has_semi = true;
        break;
      default: break;
    }
    if (!has_semi) break;
    if (!strcmp(str, "use strict")) {
      s->cur_func->has_use_strict = true;
      s->cur_func->js_mode |= JS_MODE_STRICT;
    } else if (!strcmp(str, "use strip")) {
      s->cur_func->js_mode |= JS_MODE_STRIP;
    } else if (!strcmp(str, "use math")) {
      if (s->ctx->bignum_ext) s->cur_func->js_mode |= JS_MODE_MATH;
    }
  }
  // the directives are compiled again as expression statements
  return js_parse_seek_token(s, &pos);
}

// ---- classes ------------------------------------------------------------------------------------------

namespace {
// One side of a class: 0 the instances, 1 the constructor itself.
struct ClassFieldsDef {
  // Null until this side of the class gets its first field, private method or private accessor.
  // From then on this one function collects the side's field initializers in source order.
  JSFunctionDef* fields_init_fd;
  // Numbers the hidden constants that hold computed keys, counted separately for each side.
  int computed_fields_count;
  // Set once the brand prologue of the initializer is switched on, so that further private methods
  // and accessors change nothing.
  bool need_brand;
  // Offset in the initializer's code of the one-byte push that add_brand rewrites.
  int brand_push_pos;
};
}  // namespace

// Looks in the one given scope and stops at the first variable of another level. A nested class
// can therefore declare a private name that the class around it also uses.
static int find_private_class_field(JSContext* ctx, JSFunctionDef* fd, JSAtom name, int scope_level) {
  int idx = fd->scopes[scope_level].first;
  while (idx >= 0) {
    if (fd->vars[idx].scope_level != scope_level) break;
    if (fd->vars[idx].var_name == name) return idx;
    idx = fd->vars[idx].scope_next;
  }
  return -1;
}

static int add_private_class_field(JSParseState* s, JSFunctionDef* fd, JSAtom name, JSVarKindEnum var_kind,
                                   bool is_static) {
  int idx = add_scope_var(s->ctx, fd, name, var_kind);
  if (idx < 0) return idx;
  JSVarDef* vd = &fd->vars[idx];
  vd->is_lexical = true;
  vd->is_const = true;
  // Remembered so that a private getter and setter are joined into a pair when both are static or
  // neither is.
  vd->is_static_private = is_static;
  return idx;
}

// Returns a new atom that the caller must free, or JS_ATOM_NULL when the text or the memory for it
// cannot be had.
static JSAtom js_atom_concat_str(JSContext* ctx, JSAtom name, const char* str1) {
  const char* cstr = JS_AtomToCString(ctx, name);
  if (!cstr) return JS_ATOM_NULL;
  size_t len = strlen(cstr), len1 = strlen(str1);
  char* cstr2 = static_cast<char*>(js_malloc(ctx, len + len1 + 1));
  JSAtom atom = JS_ATOM_NULL;
  if (cstr2) {
    memcpy(cstr2, cstr, len);
    memcpy(cstr2 + len, str1, len1 + 1);
    atom = JS_NewAtomLen(ctx, cstr2, len + len1);
    js_free(ctx, cstr2);
  }
  JS_FreeCString(ctx, cstr);
  return atom;
}

static JSAtom js_atom_concat_num(JSContext* ctx, JSAtom name, uint32_t n) {
  // The largest value, 4294967295, takes 10 digits and the end byte, so 16 is enough.
  char buf[16];
  snprintf(buf, sizeof(buf), "%u", n);
  return js_atom_concat_str(ctx, name, buf);
}

// The two halves of a private accessor need a variable each. The getter keeps the plain name p and
// the setter gets p<set>, which cannot clash with a name from the source because "<" is not
// allowed in an identifier.
JSAtom get_private_setter_name(JSContext* ctx, JSAtom name) { return js_atom_concat_str(ctx, name, "<set>"); }

// A new field-initializer function of the current function.
static JSFunctionDef* js_parse_function_class_fields_init(JSParseState* s) {
  JSFunctionDef* fd = js_new_function_def(s->ctx, s->cur_func, false, false, s->filename, 0);
  if (!fd) return nullptr;
  fd->func_name = JS_ATOM_NULL;
  fd->has_prototype = false;
  // The initializer behaves like a method without arguments: this and super.x work in a field's
  // value, while super() and arguments are refused there.
  fd->has_home_object = true;
  fd->has_arguments_binding = false;
  fd->has_this_binding = true;
  fd->is_derived_class_constructor = false;
  fd->new_target_allowed = true;
  fd->super_call_allowed = false;
  fd->super_allowed = fd->has_home_object;
  fd->arguments_allowed = false;
  fd->func_kind = JS_FUNC_NORMAL;
  fd->func_type = JS_PARSE_FUNC_METHOD;
  return fd;
}

static int emit_class_init_start(JSParseState* s, ClassFieldsDef* cf) {
  cf->fields_init_fd = js_parse_function_class_fields_init(s);
  if (!cf->fields_init_fd) return -1;
  // The function is only opened here. Fields add their code later by making it current for a
  // moment, and emit_class_init_end closes it.
  s->cur_func = cf->fields_init_fd;
  // the brand prologue, switched on by add_brand
  emit_op(s, OP_push_false);
  // Whether a brand is needed may become known after fields have been compiled. The brand code is
  // therefore laid down first with a false condition, and changing this one byte to OP_push_true
  // turns it on without moving any code.
  cf->brand_push_pos = cf->fields_init_fd->last_opcode_pos;
  int label_add_brand = emit_goto(s, OP_if_false, -1);
  emit_op(s, OP_scope_get_var);
  emit_atom(s, JS_ATOM_this);
  emit_u16(s, 0);
  emit_op(s, OP_scope_get_var);
  emit_atom(s, JS_ATOM_home_object);
  emit_u16(s, 0);
  emit_op(s, OP_add_brand);
  emit_label(s, label_add_brand);
  s->cur_func = s->cur_func->parent;
  return 0;
}

static int add_brand(JSParseState* s, ClassFieldsDef* cf) {
  // Private methods and accessors are kept in variables of the class scope, not on the object. The
  // brand marks the objects that may use them. A class with private methods and no fields gets its
  // initializer started here for that alone.
  if (!cf->need_brand) {
    if (!cf->fields_init_fd && emit_class_init_start(s, cf)) return -1;
    // After a failed allocation the byte may not exist. The write is skipped and
    // emit_class_init_end reports the error.
    if (!dbuf_error(&cf->fields_init_fd->byte_code))
      cf->fields_init_fd->byte_code.buf[cf->brand_push_pos] = OP_push_true;
    cf->need_brand = true;
  }
  return 0;
}

static int emit_class_init_end(JSParseState* s, ClassFieldsDef* cf) {
  // The return is the last code of the initializer; from there on code goes to the class's
  // function. The stack must have the home object on top when this is called, and it ends with the
  // closure above it.
  s->cur_func = cf->fields_init_fd;
  emit_op(s, OP_return_undef);
  s->cur_func = s->cur_func->parent;
  if (dbuf_error(&cf->fields_init_fd->byte_code)) {
    JS_ThrowOutOfMemory(s->ctx);
    return -1;
  }
  int cpool_idx = cpool_add(s, JS_NULL);
  if (cpool_idx < 0) return -1;
  cf->fields_init_fd->parent_cpool_idx = cpool_idx;
  emit_op(s, OP_fclosure);
  emit_u32(s, static_cast<uint32_t>(cpool_idx));
  // its home object is the object below it: the prototype or the constructor
  emit_op(s, OP_set_home_object);
  return 0;
}

void emit_class_field_init(JSParseState* s) {
  // The variable is named by atom, not by slot, so a constructor can be compiled before
  // js_parse_class defines it at the end of the class.
  emit_op(s, OP_scope_get_var);
  emit_atom(s, JS_ATOM_class_fields_init);
  emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
  // nothing to run when the class has no instance initializer
  emit_op(s, OP_dup);
  // With an initializer f on the stack, the code pushes this, swaps to this, f and calls with 0
  // arguments, which leaves a result. With undefined the jump keeps that value instead. One value
  // is left at the label in both cases, and the final drop removes it.
  int label_next = emit_goto(s, OP_if_false, -1);
  emit_op(s, OP_scope_get_var);
  emit_atom(s, JS_ATOM_this);
  emit_u16(s, 0);
  emit_op(s, OP_swap);
  emit_op(s, OP_call_method);
  emit_u16(s, 0);
  emit_label(s, label_next);
  emit_op(s, OP_drop);
}

// The implicit constructor, compiled from real source text.
static int js_parse_class_default_ctor(JSParseState* s, bool has_heritage, JSFunctionDef** pfd) {
  JSParsePos pos;
  js_parse_get_pos(s, &pos);
  const char* str = has_heritage ? "(){super(...arguments);}" : "(){}";
  JSParseFunctionEnum func_type =
      has_heritage ? JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR : JS_PARSE_FUNC_CLASS_CONSTRUCTOR;
  int line_num = s->token.line_num;
  const uint8_t* saved_buf_end = s->buf_end;
  // The tokenizer is pointed at the literal for the length of one function and then sent back.
  // buf_end is restored before the seek, which happens after a failure too, so the parser is back
  // on the class's own text.
  s->buf_ptr = reinterpret_cast<const uint8_t*>(str);
  s->buf_end = s->buf_ptr + strlen(str);
  int ret = next_token(s);
  if (!ret)
    ret = js_parse_function_decl2(s, func_type, JS_FUNC_NORMAL, JS_ATOM_NULL, reinterpret_cast<const uint8_t*>(str),
                                  line_num, JS_PARSE_EXPORT_NONE, pfd);
  s->buf_end = saved_buf_end;
  if (js_parse_seek_token(s, &pos)) ret = -1;
  return ret;
}

int js_parse_class(JSParseState* s, bool is_class_expr, JSParseExportEnum export_flag) {
  JSContext* ctx = s->ctx;
  JSFunctionDef* fd = s->cur_func;
  JSAtom name = JS_ATOM_NULL, class_name = JS_ATOM_NULL, class_var_name = JS_ATOM_NULL;
  JSAtom field_var_name = JS_ATOM_NULL;
  JSFunctionDef *method_fd, *ctor_fd = nullptr;
  int class_flags = 0;
  int ctor_cpool_offset, define_class_offset;
  const uint8_t* class_start_ptr = s->token.ptr;
  ClassFieldsDef class_fields[2];

  // a class body is strict code
  int saved_js_mode = fd->js_mode;
  // The flag is set on the enclosing function because class code is compiled right in it, so both
  // exits must put the saved mode back. It is set before the name and the extends expression are
  // read, so these are strict as well.
  fd->js_mode |= JS_MODE_STRICT;

  if (next_token(s)) goto fail;
  if (s->token.val == TOK_IDENT) {
    if (s->token.u.ident.is_reserved) {
      js_parse_error_reserved_identifier(s);
      goto fail;
    }
    class_name = JS_DupAtom(ctx, s->token.u.ident.atom);
    if (next_token(s)) goto fail;
  } else if (!is_class_expr && export_flag != JS_PARSE_EXPORT_DEFAULT) {
    js_parse_error(s, "class statement requires a name");
    goto fail;
  }
  // A class can have two bindings: class_name is seen inside the class, and class_var_name is what
  // a declaration binds outside. export default class {} has no inner one, and its outer one is
  // JS_ATOM__default_.
  if (!is_class_expr)
    class_var_name = JS_DupAtom(ctx, class_name == JS_ATOM_NULL ? JSAtom(JS_ATOM__default_) : class_name);

  if (push_scope(s) < 0) goto fail;  // the class scope
  // A value is pushed either way, so OP_define_class meets the same stack layout. The flag is what
  // tells a class without a parent from one whose extends expression gives undefined.
  if (s->token.val == TOK_EXTENDS) {
    class_flags = JS_DEFINE_CLASS_HAS_HERITAGE;
    if (next_token(s)) goto fail;
    if (js_parse_left_hand_side_expr(s)) goto fail;
  } else {
    emit_op(s, OP_undefined);
  }
  // the class's own immutable binding inside the class
  if (class_name != JS_ATOM_NULL && define_var(s, fd, class_name, JS_VAR_DEF_CONST) < 0) goto fail;

  if (js_parse_expect(s, '{')) goto fail;
  if (push_scope(s) < 0) goto fail;  // the private names
  emit_op(s, OP_push_const);
  // The constructor may stand anywhere in the body, so its slot is not known yet. The place is
  // kept as an offset, not a pointer, because the code buffer can move as it grows.
  ctor_cpool_offset = static_cast<int>(fd->byte_code.size);
  emit_u32(s, 0);  // the constructor's slot, set at the end
  {
    // An unnamed export default class is called "default". An anonymous expression gets an empty
    // name for now, which OP_set_class_name at the end of the class allows to be replaced.
    JSAtom class_name1 = class_name != JS_ATOM_NULL       ? class_name
                         : class_var_name != JS_ATOM_NULL ? JSAtom(JS_ATOM_default)
                                                          : JSAtom(JS_ATOM_empty_string);
    emit_op(s, OP_define_class);
    emit_atom(s, class_name1);
    emit_u8(s, static_cast<uint8_t>(class_flags));
    define_class_offset = fd->last_opcode_pos;
  }
  for (ClassFieldsDef& cf : class_fields) {
    cf.fields_init_fd = nullptr;
    cf.computed_fields_count = 0;
    cf.need_brand = false;
    cf.brand_push_pos = 0;
  }

  // Between members the stack holds the constructor with the prototype on top, and each branch
  // below has to leave it that way.
  while (s->token.val != '}') {
    bool is_static = false, is_private;
    int prop_type;
    const uint8_t* start_ptr = nullptr;
    if (s->token.val == ';') {
      if (next_token(s)) goto fail;
      continue;
    }
    if (s->token.val == TOK_STATIC) {
      if (next_token(s)) goto fail;
      // static = 1 is an instance field whose name is "static", so is_static stays false.
      // start_ptr stays null on this path, which is fine as the jump leads to the field branch,
      // where it is not used.
      if (s->token.val == ';' || s->token.val == '=') {
        // a field named "static"
        name = JS_DupAtom(ctx, JS_ATOM_static);
        prop_type = PROP_TYPE_IDENT;
        is_private = false;
        goto has_name;
      }
      is_static = true;
      emit_op(s, OP_swap);  // the constructor on top while it is defined
    }
    // Taken after "static", so the text kept for a method begins at its own name or at get, set,
    // async or "*".
    start_ptr = s->token.ptr;
    prop_type = js_parse_property_name(s, &name, true, false, true);
    if (prop_type < 0) goto fail;
    is_private = (prop_type & PROP_TYPE_PRIVATE) != 0;
    prop_type &= ~PROP_TYPE_PRIVATE;
  has_name:
    // Refuses get constructor(), *constructor() and async constructor(), any static member called
    // prototype, and the private name #constructor. A plain constructor() passes, and so does a
    // static one, which is an ordinary method.
    if ((name == JS_ATOM_constructor && !is_static && prop_type != PROP_TYPE_IDENT) ||
        (name == JS_ATOM_prototype && is_static) || name == JS_ATOM_hash_constructor) {
      js_parse_error(s, "invalid method name");
      goto fail;
    }
    if (prop_type == PROP_TYPE_GET || prop_type == PROP_TYPE_SET) {
      int is_set = prop_type == PROP_TYPE_SET;
      if (is_private) {
        int idx = find_private_class_field(ctx, fd, name, fd->scope_level);
        if (idx >= 0) {
          int var_kind = fd->vars[idx].var_kind;
          bool is_static1 = fd->vars[idx].is_static_private;
          // An existing entry is acceptable when it is the other half of the pair on the same
          // side. With get and then set of one name, the entry is a getter, the test compares it
          // with the setter kind and passes, and the entry becomes a pair, so a third accessor
          // fails. The sum relies on the setter kind following the getter kind directly.
          if (var_kind == JS_VAR_PRIVATE_FIELD || var_kind == JS_VAR_PRIVATE_METHOD ||
              var_kind == JS_VAR_PRIVATE_GETTER_SETTER || var_kind == JS_VAR_PRIVATE_GETTER + is_set ||
              is_static != is_static1)
            goto private_field_already_defined;
          fd->vars[idx].var_kind = JS_VAR_PRIVATE_GETTER_SETTER;
        } else {
          if (add_private_class_field(s, fd, name, static_cast<JSVarKindEnum>(JS_VAR_PRIVATE_GETTER + is_set),
                                      is_static) < 0)
            goto fail;
        }
        if (add_brand(s, &class_fields[is_static])) goto fail;
      }
      if (js_parse_function_decl2(s, static_cast<JSParseFunctionEnum>(JS_PARSE_FUNC_GETTER + is_set), JS_FUNC_NORMAL,
                                  JS_ATOM_NULL, start_ptr, s->token.line_num, JS_PARSE_EXPORT_NONE, &method_fd))
        goto fail;
      if (is_private) {
        method_fd->need_home_object = true;  // for the brand check
        emit_op(s, OP_set_home_object);
        emit_op(s, OP_scope_put_var_init);
        if (is_set) {
          // The setter goes into a second variable. The one under the plain name stays as the
          // entry that the duplicate checks look at.
          JSAtom setter_name = get_private_setter_name(ctx, name);
          if (setter_name == JS_ATOM_NULL) goto fail;
          emit_atom(s, setter_name);
          int ret = add_private_class_field(s, fd, setter_name, JS_VAR_PRIVATE_SETTER, is_static);
          JS_FreeAtom(ctx, setter_name);
          if (ret < 0) goto fail;
        } else {
          emit_atom(s, name);
        }
        emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
      } else {
        // JS_ATOM_NULL stands for a computed key. Its value is already on the stack below the
        // closure.
        if (name == JS_ATOM_NULL) {
          emit_op(s, OP_define_method_computed);
        } else {
          emit_op(s, OP_define_method);
          emit_atom(s, name);
        }
        emit_u8(s, static_cast<uint8_t>(OP_DEFINE_METHOD_GETTER + is_set));
      }
    } else if (prop_type == PROP_TYPE_IDENT && s->token.val != '(') {
      // a field
      ClassFieldsDef* cf = &class_fields[is_static];
      if (name == JS_ATOM_constructor || name == JS_ATOM_prototype) {
        js_parse_error(s, "invalid field name");
        goto fail;
      }
      if (is_private) {
        if (find_private_class_field(ctx, fd, name, fd->scope_level) >= 0) goto private_field_already_defined;
        if (add_private_class_field(s, fd, name, JS_VAR_PRIVATE_FIELD, is_static) < 0) goto fail;
        // a new symbol per class evaluation
        emit_op(s, OP_private_symbol);
        emit_atom(s, name);
        emit_op(s, OP_scope_put_var_init);
        emit_atom(s, name);
        emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
      }
      // The initializer is started by the first field that needs it, so a class without fields or
      // private members has none to call.
      if (!cf->fields_init_fd && emit_class_init_start(s, cf)) goto fail;
      if (name == JS_ATOM_NULL) {
        // the computed key is taken once, when the class is defined
        field_var_name = js_atom_concat_num(ctx, is_static ? JS_ATOM_static_computed_field : JS_ATOM_computed_field,
                                            static_cast<uint32_t>(cf->computed_fields_count));
        if (field_var_name == JS_ATOM_NULL) goto fail;
        // The key is kept in a hidden constant made of the prefix atom and the counter, 0 for the
        // first computed field of a side and 1 for the next. The initializer reads it for each new
        // object, so in [k()] = 1 the call to k happens once per class.
        if (define_var(s, fd, field_var_name, JS_VAR_DEF_CONST) < 0) goto fail;
        // The conversion to a property key can run user code, so it is done here as well and not
        // repeated for each instance.
        emit_op(s, OP_to_propkey);
        emit_op(s, OP_scope_put_var_init);
        emit_atom(s, field_var_name);
        emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
      }
      // The value after "=" is compiled into the initializer although the tokens come from the
      // class body. That gives this in the expression the meaning of the object being built.
      s->cur_func = cf->fields_init_fd;
      emit_op(s, OP_scope_get_var);
      emit_atom(s, JS_ATOM_this);
      emit_u16(s, 0);
      if (name == JS_ATOM_NULL) {
        emit_op(s, OP_scope_get_var);
        emit_atom(s, field_var_name);
        emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
        cf->computed_fields_count++;
        JS_FreeAtom(ctx, field_var_name);
        // Cleared after the release so that the shared error exit does not free the atom a second
        // time.
        field_var_name = JS_ATOM_NULL;
      } else if (is_private) {
        emit_op(s, OP_scope_get_var);
        emit_atom(s, name);
        emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
      }
      if (s->token.val == '=') {
        if (next_token(s)) goto fail;
        if (js_parse_assign_expr(s)) goto fail;
      } else {
        emit_op(s, OP_undefined);
      }
      // An anonymous function takes the field's name. For private and computed fields that name
      // comes from the key on the stack, as in [k] = () => 1; for a plain field it is already
      // known as an atom.
      if (is_private) {
        set_object_name_computed(s);
        emit_op(s, OP_define_private_field);
      } else if (name == JS_ATOM_NULL) {
        set_object_name_computed(s);
        emit_op(s, OP_define_array_el);
        emit_op(s, OP_drop);
      } else {
        set_object_name(s, name);
        emit_op(s, OP_define_field);
        emit_atom(s, name);
      }
      s->cur_func = s->cur_func->parent;
      if (js_parse_expect_semi(s)) goto fail;
    } else {
      // a method
      JSParseFunctionEnum func_type = JS_PARSE_FUNC_METHOD;
      JSFunctionKindEnum func_kind = JS_FUNC_NORMAL;
      if (prop_type == PROP_TYPE_STAR)
        func_kind = JS_FUNC_GENERATOR;
      else if (prop_type == PROP_TYPE_ASYNC)
        func_kind = JS_FUNC_ASYNC;
      else if (prop_type == PROP_TYPE_ASYNC_STAR)
        func_kind = JS_FUNC_ASYNC_GENERATOR;
      // ctor_fd doubles as the record that a constructor was seen. A static member of this name
      // skips the branch and stays a method.
      if (name == JS_ATOM_constructor && !is_static) {
        if (ctor_fd) {
          js_parse_error(s, "property constructor appears more than once");
          goto fail;
        }
        func_type = (class_flags & JS_DEFINE_CLASS_HAS_HERITAGE) ? JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR
                                                                 : JS_PARSE_FUNC_CLASS_CONSTRUCTOR;
      }
      if (is_private && add_brand(s, &class_fields[is_static])) goto fail;
      if (js_parse_function_decl2(s, func_type, func_kind, JS_ATOM_NULL, start_ptr, s->token.line_num,
                                  JS_PARSE_EXPORT_NONE, &method_fd))
        goto fail;
      if (func_type == JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR || func_type == JS_PARSE_FUNC_CLASS_CONSTRUCTOR) {
        ctor_fd = method_fd;  // only remembered
      } else if (is_private) {
        method_fd->need_home_object = true;  // for the brand check
        if (find_private_class_field(ctx, fd, name, fd->scope_level) >= 0) goto private_field_already_defined;
        if (add_private_class_field(s, fd, name, JS_VAR_PRIVATE_METHOD, is_static) < 0) goto fail;
        // The closure is not put on the prototype. It is stored once in a constant of the
        // private-name scope and shared by the instances, with its home object set for the brand
        // check.
        emit_op(s, OP_set_home_object);
        emit_op(s, OP_set_name);
        emit_atom(s, name);
        emit_op(s, OP_scope_put_var_init);
        emit_atom(s, name);
        emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
      } else {
        if (name == JS_ATOM_NULL) {
          emit_op(s, OP_define_method_computed);
        } else {
          emit_op(s, OP_define_method);
          emit_atom(s, name);
        }
        emit_u8(s, OP_DEFINE_METHOD_METHOD);
      }
    }
    // Undoes the swap made at "static", which puts the prototype back on top for the next member.
    if (is_static) emit_op(s, OP_swap);
    JS_FreeAtom(ctx, name);
    name = JS_ATOM_NULL;
  }

  if (s->token.val != '}') {
    js_parse_error(s, "expecting '%c'", '}');
    goto fail;
  }
  // Whether the class has a constructor is certain only after the last member, so the implicit one
  // is compiled here.
  if (!ctor_fd && js_parse_class_default_ctor(s, (class_flags & JS_DEFINE_CLASS_HAS_HERITAGE) != 0, &ctor_fd))
    goto fail;
  // With a failed buffer the offset may lie outside it, so the write is skipped. The failure is
  // caught when the enclosing function checks its own code.
  if (!dbuf_error(&fd->byte_code))
    put_u32(fd->byte_code.buf + ctor_cpool_offset, static_cast<uint32_t>(ctor_fd->parent_cpool_idx));
  // the class's text is the constructor's source
  if (!(fd->js_mode & JS_MODE_STRIP)) {
    // The constructor kept its own text when it was compiled, or the short literal if it is the
    // implicit one. That copy is released before the class text replaces it.
    js_free(ctx, ctor_fd->source);
    ctor_fd->source = nullptr;
    if (keep_source(ctx, ctor_fd, class_start_ptr, s->buf_ptr)) goto fail;
  }
  if (next_token(s)) goto fail;  // the "}"

  // the instance initializer, reached by the constructor through its binding
  if (define_var(s, fd, JS_ATOM_class_fields_init, JS_VAR_DEF_CONST) < 0) goto fail;
  // The variable is set in both cases, because each constructor reads it. An undefined makes
  // emit_class_field_init skip the call. The prototype is on top here and becomes the
  // initializer's home object.
  if (class_fields[0].fields_init_fd) {
    if (emit_class_init_end(s, &class_fields[0])) goto fail;
  } else {
    emit_op(s, OP_undefined);
  }
  emit_op(s, OP_scope_put_var_init);
  emit_atom(s, JS_ATOM_class_fields_init);
  emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));

  emit_op(s, OP_drop);  // the prototype

  if (class_fields[1].fields_init_fd) {
    // the static fields are defined on the constructor now
    emit_op(s, OP_dup);
    // The second copy of the constructor serves as home object of the closure and then as this of
    // the call. The call uses up both and its result is dropped, which leaves the first copy.
    if (emit_class_init_end(s, &class_fields[1])) goto fail;
    emit_op(s, OP_call_method);
    emit_u16(s, 0);
    emit_op(s, OP_drop);
  }

  if (class_name != JS_ATOM_NULL) {
    emit_op(s, OP_dup);
    emit_op(s, OP_scope_put_var_init);
    emit_atom(s, class_name);
    emit_u16(s, static_cast<uint16_t>(fd->scope_level));
  }
  // Closes the private-name scope and then the class scope, so that the name defined below belongs
  // to the enclosing block.
  pop_scope(s);
  pop_scope(s);

  // A declaration uses up the constructor by storing it. An expression leaves it on the stack as
  // its value.
  if (class_var_name != JS_ATOM_NULL) {
    // a declaration binds the class in the enclosing block
    if (define_var(s, fd, class_var_name, JS_VAR_DEF_LET) < 0) goto fail;
    emit_op(s, OP_scope_put_var_init);
    emit_atom(s, class_var_name);
    emit_u16(s, static_cast<uint16_t>(fd->scope_level));
    if (export_flag != JS_PARSE_EXPORT_NONE) {
      if (!add_export_entry(s, fd->module, class_var_name,
                            export_flag == JS_PARSE_EXPORT_NAMED ? class_var_name : JSAtom(JS_ATOM_default),
                            JS_EXPORT_TYPE_LOCAL))
        goto fail;
    }
  } else if (class_name == JS_ATOM_NULL) {
    // an anonymous class gets its name from the enclosing assignment,
    // written into its OP_define_class before static initializers run
    emit_op(s, OP_set_class_name);
    // The operand is the distance from itself back to OP_define_class. With that opcode at 100 and
    // OP_set_class_name at 180, the operand sits at 181 and holds 81.
    emit_u32(s, static_cast<uint32_t>(fd->last_opcode_pos + 1 - define_class_offset));
  }
  JS_FreeAtom(ctx, class_name);
  JS_FreeAtom(ctx, class_var_name);
  fd->js_mode = static_cast<uint8_t>(saved_js_mode);
  return 0;

private_field_already_defined:
  js_parse_error(s, "private class field is already defined");
fail:
  // An error can strike while an initializer function is current, so the class's function is made
  // current again. The atoms start as JS_ATOM_NULL, and name and field_var_name return to it when
  // released, so the same frees fit each point of failure.
  s->cur_func = fd;
  JS_FreeAtom(ctx, name);
  JS_FreeAtom(ctx, field_var_name);
  JS_FreeAtom(ctx, class_name);
  JS_FreeAtom(ctx, class_var_name);
  fd->js_mode = static_cast<uint8_t>(saved_js_mode);
  return -1;
}
