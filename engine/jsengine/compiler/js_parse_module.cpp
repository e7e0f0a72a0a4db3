// Import and export declarations of module bodies: they fill the module
// record (requested modules, import, export and star-export entries) while
// the body compiles. Only a default export of an expression and exported
// declarations produce code; linking is the module system's (js_module.cpp).
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"

// A string used as an exported or imported name must be well-formed UTF-16.
static bool string_is_well_formed(JSValueConst v) {
  const JSString* p = JS_VALUE_GET_STRING(v);
  // Narrow strings hold 8-bit characters, so no surrogate can occur in them and the scan is
  // skipped.
  if (!p->is_wide_char) return true;
  const char16_t* c = js_str16(p);
  for (uint32_t i = 0; i < p->len; i++) {
    if (c[i] >= 0xD800 && c[i] <= 0xDBFF) {
      // The bound is tested before the next unit is read, so a high surrogate at the very end
      // counts as unpaired. D83D DE00 passes as one pair and i skips both units; D83D 0041 is
      // refused.
      if (i + 1 < p->len && c[i + 1] >= 0xDC00 && c[i + 1] <= 0xDFFF) {
        i++;
        continue;
      }
      return false;
    }
    if (c[i] >= 0xDC00 && c[i] <= 0xDFFF) return false;
  }
  return true;
}

// The name of an import or export specifier: an identifier, a keyword or a
// string; the current token is not read. JS_ATOM_NULL after an error.
static JSAtom js_parse_module_export_name(JSParseState* s, bool* is_string) {
  *is_string = false;
  // The atom returned is a reference the caller must free. The token stays current because callers
  // still need it: js_parse_import checks whether it was a plain identifier before moving on.
  // is_string lets callers refuse a string where a binding is required.
  if (s->token.val == TOK_STRING) {
    if (!string_is_well_formed(s->token.u.str.str)) {
      js_parse_error(s, "invalid module export name");
      return JS_ATOM_NULL;
    }
    *is_string = true;
    return JS_ValueToAtom(s->ctx, s->token.u.str.str);
  }
  if (!token_is_ident(s->token.val)) {
    js_parse_error(s, "identifier expected");
    return JS_ATOM_NULL;
  }
  return JS_DupAtom(s->ctx, s->token.u.ident.atom);
}

// Expects the word from as the current token and on success leaves the token after the module
// string current. The returned atom is the caller's to free; JS_ATOM_NULL means an error with
// nothing to free.
static JSAtom js_parse_from_clause(JSParseState* s) {
  if (!token_is_pseudo_keyword(s, JS_ATOM_from)) {
    js_parse_error(s, "from clause expected");
    return JS_ATOM_NULL;
  }
  if (next_token(s)) return JS_ATOM_NULL;
  if (s->token.val != TOK_STRING) {
    js_parse_error(s, "string expected");
    return JS_ATOM_NULL;
  }
  JSAtom module_name = JS_ValueToAtom(s->ctx, s->token.u.str.str);
  if (module_name == JS_ATOM_NULL) return JS_ATOM_NULL;
  if (next_token(s)) {
    JS_FreeAtom(s->ctx, module_name);
    return JS_ATOM_NULL;
  }
  return module_name;
}

// Import entries are added while the names are read, but the module they come from is named last,
// so req_module_idx is filled in at the end, from first_import on. Names are reset to JS_ATOM_NULL
// once released: the exit at fail then frees just what is still held, and a direct return -1 is
// right only where nothing is held.
int js_parse_import(JSParseState* s) {
  JSContext* ctx = s->ctx;
  JSModuleDef* m = s->cur_func->module;
  JSAtom local_name = JS_ATOM_NULL, import_name = JS_ATOM_NULL, module_name = JS_ATOM_NULL;
  int first_import = m->import_entries_count;

  if (next_token(s)) return -1;
  if (s->token.val == TOK_STRING) {
    // only for its evaluation
    module_name = JS_ValueToAtom(ctx, s->token.u.str.str);
    if (module_name == JS_ATOM_NULL) return -1;
    if (next_token(s)) goto fail;
  } else {
    if (s->token.val == TOK_IDENT) {
      if (s->token.u.ident.is_reserved) return js_parse_error_reserved_identifier(s);
      // the default import
      local_name = JS_DupAtom(ctx, s->token.u.ident.atom);
      if (next_token(s)) goto fail;
      if (add_import(s, m, local_name, JS_ATOM_default)) goto fail;
      JS_FreeAtom(ctx, local_name);
      local_name = JS_ATOM_NULL;
      if (s->token.val != ',') goto end_import_clause;
      if (next_token(s)) return -1;
    }

    if (s->token.val == '*') {
      // a namespace import
      if (next_token(s)) return -1;
      if (!token_is_pseudo_keyword(s, JS_ATOM_as)) return js_parse_error(s, "expecting 'as'");
      if (next_token(s)) return -1;
      if (!token_is_ident(s->token.val)) return js_parse_error(s, "identifier expected");
      if (s->token.val != TOK_IDENT || s->token.u.ident.is_reserved) return js_parse_error_reserved_identifier(s);
      local_name = JS_DupAtom(ctx, s->token.u.ident.atom);
      if (next_token(s)) goto fail;
      if (add_import(s, m, local_name, JS_ATOM__star_)) goto fail;
      JS_FreeAtom(ctx, local_name);
      local_name = JS_ATOM_NULL;
    } else if (s->token.val == '{') {
      if (next_token(s)) return -1;
      while (s->token.val != '}') {
        bool is_string;
        import_name = js_parse_module_export_name(s, &is_string);
        if (import_name == JS_ATOM_NULL) return -1;
        // Must be recorded before next_token replaces the token. Without as, the imported name
        // doubles as the local binding, so { default } and { "x" } are refused below while {
        // default as d } passes.
        bool plain_ident = s->token.val == TOK_IDENT && !s->token.u.ident.is_reserved;
        if (next_token(s)) goto fail;
        if (token_is_pseudo_keyword(s, JS_ATOM_as)) {
          if (next_token(s)) goto fail;
          if (!token_is_ident(s->token.val)) {
            js_parse_error(s, "identifier expected");
            goto fail;
          }
          if (s->token.val != TOK_IDENT || s->token.u.ident.is_reserved) {
            js_parse_error_reserved_identifier(s);
            goto fail;
          }
          local_name = JS_DupAtom(ctx, s->token.u.ident.atom);
          if (next_token(s)) goto fail;
        } else {
          // the imported name itself becomes the binding: it must be one
          if (is_string || !plain_ident) {
            js_parse_error(s, "expecting 'as'");
            goto fail;
          }
          local_name = JS_DupAtom(ctx, import_name);
        }
        if (add_import(s, m, local_name, import_name)) goto fail;
        JS_FreeAtom(ctx, local_name);
        JS_FreeAtom(ctx, import_name);
        local_name = JS_ATOM_NULL;
        import_name = JS_ATOM_NULL;
        // A trailing comma is accepted: in { a, } the token after the comma is the closing brace,
        // which ends the loop.
        if (s->token.val != ',') break;
        if (next_token(s)) return -1;
      }
      if (js_parse_expect(s, '}')) return -1;
    } else {
      return js_parse_error(s, "identifier expected");
    }
  end_import_clause:
    module_name = js_parse_from_clause(s);
    if (module_name == JS_ATOM_NULL) return -1;
  }
  {
    int idx = add_req_module_entry(ctx, m, module_name);
    JS_FreeAtom(ctx, module_name);
    module_name = JS_ATOM_NULL;
    if (idx < 0) return -1;
    // With two entries already in the record, import a, { b as c } from "m" adds entries 2 and 3;
    // if the module gets index 1, both receive 1. For import {} from "m" the loop does nothing,
    // yet the module is still requested.
    for (int i = first_import; i < m->import_entries_count; i++) m->import_entries[i].req_module_idx = idx;
  }
  return js_parse_expect_semi(s);

fail:
  JS_FreeAtom(ctx, local_name);
  JS_FreeAtom(ctx, import_name);
  JS_FreeAtom(ctx, module_name);
  return -1;
}

// Chooses the form by the token after export. Class and function declarations are handed over with
// their first token still current; the other forms keep that token in tok and read one further, so
// the cases of the switch start on the token behind it.
int js_parse_export(JSParseState* s) {
  JSContext* ctx = s->ctx;
  JSModuleDef* m = s->cur_func->module;
  JSAtom local_name = JS_ATOM_NULL, export_name = JS_ATOM_NULL;

  if (next_token(s)) return -1;
  int tok = s->token.val;
  if (tok == TOK_CLASS) return js_parse_class(s, false, JS_PARSE_EXPORT_NAMED);
  if (tok == TOK_FUNCTION || (token_is_pseudo_keyword(s, JS_ATOM_async) && peek_token(s, true) == TOK_FUNCTION)) {
    return js_parse_function_decl2(s, JS_PARSE_FUNC_STATEMENT, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr,
                                   s->token.line_num, JS_PARSE_EXPORT_NAMED, nullptr);
  }
  if (next_token(s)) return -1;

  switch (tok) {
    case '{': {
      // Whether the list exports local bindings or re-exports from another module is known only
      // after the closing brace. The entries are added as local ones, and this index marks where a
      // later from clause starts to rewrite them.
      int first_export = m->export_entries_count;
      bool has_string_local = false;
      while (s->token.val != '}') {
        bool is_string;
        local_name = js_parse_module_export_name(s, &is_string);
        if (local_name == JS_ATOM_NULL) return -1;
        // Kept apart from is_string, which the name after as overwrites. In { "x" as y } it must
        // still be known when no from clause follows.
        if (is_string) has_string_local = true;
        if (next_token(s)) goto fail;
        if (token_is_pseudo_keyword(s, JS_ATOM_as)) {
          if (next_token(s)) goto fail;
          export_name = js_parse_module_export_name(s, &is_string);
          if (export_name == JS_ATOM_NULL) goto fail;
          if (next_token(s)) goto fail;
        } else {
          export_name = JS_DupAtom(ctx, local_name);
        }
        if (!add_export_entry(s, m, local_name, export_name, JS_EXPORT_TYPE_LOCAL)) goto fail;
        JS_FreeAtom(ctx, local_name);
        JS_FreeAtom(ctx, export_name);
        local_name = JS_ATOM_NULL;
        export_name = JS_ATOM_NULL;
        if (s->token.val != ',') break;
        if (next_token(s)) return -1;
      }
      if (js_parse_expect(s, '}')) return -1;
      if (token_is_pseudo_keyword(s, JS_ATOM_from)) {
        JSAtom module_name = js_parse_from_clause(s);
        if (module_name == JS_ATOM_NULL) return -1;
        int idx = add_req_module_entry(ctx, m, module_name);
        JS_FreeAtom(ctx, module_name);
        if (idx < 0) return -1;
        // If the record held three exports before, export { a, b as c } from "m" rewrites entries
        // 3 and 4 and leaves 0 to 2 alone.
        for (int i = first_export; i < m->export_entries_count; i++) {
          JSExportEntry* me = &m->export_entries[i];
          me->export_type = JS_EXPORT_TYPE_INDIRECT;
          me->u.req_module_idx = idx;
        }
      } else if (has_string_local) {
        // a string names a binding only of another module
        return js_parse_error(s, "identifier expected");
      }
      return js_parse_expect_semi(s);
    }
    case '*':
      if (token_is_pseudo_keyword(s, JS_ATOM_as)) {
        // a namespace re-export
        if (next_token(s)) return -1;
        bool is_string;
        export_name = js_parse_module_export_name(s, &is_string);
        if (export_name == JS_ATOM_NULL) return -1;
        if (next_token(s)) goto fail;
        JSAtom module_name = js_parse_from_clause(s);
        if (module_name == JS_ATOM_NULL) goto fail;
        int idx = add_req_module_entry(ctx, m, module_name);
        JS_FreeAtom(ctx, module_name);
        if (idx < 0) goto fail;
        // The star as local name stands for the whole namespace instead of one binding.
        // export_name is released before the result is tested, so success and error both give it
        // back.
        JSExportEntry* me = add_export_entry(s, m, JS_ATOM__star_, export_name, JS_EXPORT_TYPE_INDIRECT);
        JS_FreeAtom(ctx, export_name);
        export_name = JS_ATOM_NULL;
        if (!me) return -1;
        me->u.req_module_idx = idx;
      } else {
        JSAtom module_name = js_parse_from_clause(s);
        if (module_name == JS_ATOM_NULL) return -1;
        int idx = add_req_module_entry(ctx, m, module_name);
        JS_FreeAtom(ctx, module_name);
        if (idx < 0) return -1;
        if (add_star_export_entry(ctx, m, idx) < 0) return -1;
      }
      return js_parse_expect_semi(s);
    case TOK_DEFAULT:
      if (s->token.val == TOK_CLASS) return js_parse_class(s, false, JS_PARSE_EXPORT_DEFAULT);
      if (s->token.val == TOK_FUNCTION ||
          (token_is_pseudo_keyword(s, JS_ATOM_async) && peek_token(s, true) == TOK_FUNCTION)) {
        return js_parse_function_decl2(s, JS_PARSE_FUNC_STATEMENT, JS_FUNC_NORMAL, JS_ATOM_NULL, s->token.ptr,
                                       s->token.line_num, JS_PARSE_EXPORT_DEFAULT, nullptr);
      }
      // The value has no binding of its own, so it goes into a lexical variable named
      // JS_ATOM__default_, which the entry exports as default. For export default 1 + 2 the code
      // computes 3 and initializes that variable with it.
      if (js_parse_assign_expr(s)) return -1;
      // an anonymous function or class is named "default"
      set_object_name(s, JS_ATOM_default);
      if (define_var(s, s->cur_func, JS_ATOM__default_, JS_VAR_DEF_LET) < 0) return -1;
      emit_op(s, OP_scope_put_var_init);
      emit_atom(s, JS_ATOM__default_);
      emit_u16(s, 0);
      if (!add_export_entry(s, m, JS_ATOM__default_, JS_ATOM_default, JS_EXPORT_TYPE_LOCAL)) return -1;
      return js_parse_expect_semi(s);
    // The keyword has been passed already, as js_parse_var expects, and tok still says which one
    // it was. The last argument makes js_define_var add an export entry for the declared names.
    case TOK_VAR:
    case TOK_LET:
    case TOK_CONST: return js_parse_var(s, PF_IN_ACCEPTED, tok, true);
    default: return js_parse_error(s, "invalid export syntax");
  }

fail:
  JS_FreeAtom(ctx, local_name);
  JS_FreeAtom(ctx, export_name);
  return -1;
}
