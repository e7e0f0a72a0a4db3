// The tokenizer: UTF-8 source text to one current token at a time, with
// the readers of string literals, template parts and whole template
// literals, regular-expression literals, the keyword and reserved-word
// rules, line counting, the compiler's error reporter and the quick
// scanner behind the parser's look-ahead.
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

#include <math.h>

void js_parse_init(JSContext* ctx, JSParseState* s, const char* input, size_t input_len, const char* filename,
                   int first_line) {
  memset(s, 0, sizeof(*s));
  s->ctx = ctx;
  s->filename = filename;
  s->line_num = first_line;
  s->last_line_num = first_line;
  s->buf_ptr = reinterpret_cast<const uint8_t*>(input);
  s->buf_start = s->buf_ptr;
  s->buf_end = s->buf_ptr + input_len;
  s->source_end = s->buf_end;
  s->token.val = ' ';  // a character token: nothing to free on the first read
  s->token.line_num = first_line;
  js_skip_memo_init(&s->skip_memo, input_len);
}

void js_parse_end(JSParseState* s) { js_skip_memo_free(s->ctx, &s->skip_memo); }

void free_token(JSParseState* s, JSToken* token) {
  switch (token->val) {
    case TOK_NUMBER: JS_FreeValue(s->ctx, token->u.num.val); break;
    case TOK_STRING:
    case TOK_TEMPLATE: JS_FreeValue(s->ctx, token->u.str.str); break;
    case TOK_REGEXP:
      JS_FreeValue(s->ctx, token->u.regexp.body);
      JS_FreeValue(s->ctx, token->u.regexp.flags);
      break;
    case TOK_IDENT:
    case TOK_PRIVATE_NAME: JS_FreeAtom(s->ctx, token->u.ident.atom); break;
    default:
      if (token->val >= TOK_FIRST_KEYWORD && token->val <= TOK_LAST_KEYWORD) JS_FreeAtom(s->ctx, token->u.ident.atom);
      break;
  }
}

// free_token for the tokens the scanner passes most: punctuators hold
// nothing and a name holds one count of its atom, dropped here in line.
static inline void release_token(JSParseState* s, JSToken* token) {
  if (token->val >= 0) return;  // a character token
  if (token->val != TOK_IDENT) return free_token(s, token);
  js_drop_atom(s->ctx->rt, token->u.ident.atom);
}

// ---- errors ------------------------------------------------------------------------------------------

// The column (in characters, from 1) where the current token starts, or 0
// when it is not known: the token lies in text of the compiler's own, or
// the scanner has left the token's line.
static int token_column(const JSParseState* s) {
  const uint8_t* p = s->token.ptr;
  const auto at = reinterpret_cast<uintptr_t>(p);
  if (!p || s->token.line_num != s->line_num || at < reinterpret_cast<uintptr_t>(s->buf_start) ||
      at > reinterpret_cast<uintptr_t>(s->buf_end))
    return 0;
  const uint8_t* q = p;
  while (q > s->buf_start && q[-1] != '\n' && q[-1] != '\r') q--;
  int column = 1;
  for (; q < p; q++)
    if ((*q & 0xC0) != 0x80) column++;  // UTF-8 continuation bytes are not characters
  return column;
}

int js_parse_error(JSParseState* s, const char* fmt, ...) {
  JSContext* ctx = s->ctx;
  va_list ap;
  va_start(ap, fmt);
  JS_ThrowError(ctx, JS_SYNTAX_ERROR, fmt, ap);
  va_end(ap);
  int flags = 0;
  if (s->cur_func && s->cur_func->backtrace_barrier) flags = JS_BACKTRACE_FLAG_SINGLE_LEVEL;
  JSValueConst exc = ctx->rt->current_exception;
  build_backtrace(ctx, exc, s->filename, s->line_num, flags);
  // beside fileName and lineNumber, so that a host can point at the place
  const int column = token_column(s);
  if (column > 0 && JS_IsObject(exc))
    JS_DefinePropertyValueStr(ctx, exc, "columnNumber", JS_NewInt32(ctx, column),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  return -1;
}

int js_parse_expect(JSParseState* s, int tok) {
  if (s->token.val != tok) return js_parse_error(s, "expecting '%c'", tok);
  return next_token(s);
}

int js_parse_expect_semi(JSParseState* s) {
  if (s->token.val != ';') {
    // automatic semicolon insertion
    if (s->token.val == TOK_EOF || s->token.val == '}' || s->got_lf) return 0;
    return js_parse_error(s, "expecting '%c'", ';');
  }
  return next_token(s);
}

int js_parse_error_reserved_identifier(JSParseState* s) {
  char buf1[ATOM_GET_STR_BUF_SIZE];
  return js_parse_error(s, "'%s' is a reserved identifier",
                        JS_AtomGetStr(s->ctx, buf1, sizeof(buf1), s->token.u.ident.atom));
}

int js_unsupported_keyword(JSParseState* s, JSAtom atom) {
  char buf[ATOM_GET_STR_BUF_SIZE];
  return js_parse_error(s, "unsupported keyword: %s", JS_AtomGetStr(s->ctx, buf, sizeof(buf), atom));
}

// ---- identifiers ---------------------------------------------------------------------------------------

// Grows the name buffer by half; the first growth copies out of the fixed
// buffer on the caller's stack.
static int ident_realloc(JSContext* ctx, char** pbuf, size_t* psize, char* static_buf) {
  size_t size = *psize;
  size_t new_size;
  if (size >= (SIZE_MAX / 3) * 2)
    new_size = SIZE_MAX;
  else
    new_size = size + (size >> 1);
  char* buf = *pbuf;
  char* new_buf;
  if (buf == static_buf) {
    new_buf = static_cast<char*>(js_malloc(ctx, new_size));
    if (!new_buf) return -1;
    memcpy(new_buf, buf, size);
  } else {
    new_buf = static_cast<char*>(js_realloc(ctx, buf, new_size));
    if (!new_buf) return -1;
  }
  *pbuf = new_buf;
  *psize = new_size;
  return 0;
}

// The general way of reading a name: escapes, characters outside ASCII,
// private names and JSX's "-". Out of line, so that its buffer stays off
// the frame of the usual way.
[[gnu::noinline]] static JSAtom parse_ident_general(JSParseState* s, const uint8_t** pp, bool* pident_has_escape, int c,
                                                    bool is_private) {
  char ident_buf[128];
  char* buf = ident_buf;
  size_t ident_size = sizeof(ident_buf);
  size_t ident_pos = 0;
  JSAtom atom = JS_ATOM_NULL;
  const uint8_t* p = *pp;

  if (is_private) buf[ident_pos++] = '#';
  for (;;) {
    // room for a whole UTF-8 sequence before each character
    if (ident_pos >= ident_size - UTF8_CHAR_LEN_MAX) {
      if (ident_realloc(s->ctx, &buf, &ident_size, ident_buf)) goto done;
    }
    if (c < 128)
      buf[ident_pos++] = static_cast<char>(c);
    else
      ident_pos += unicode_to_utf8(reinterpret_cast<uint8_t*>(buf) + ident_pos, static_cast<uint32_t>(c));
    c = *p;
    const uint8_t* p_next = p + 1;
    bool escaped = false;
    if (c == '\\' && *p_next == 'u') {
      c = lre_parse_escape(&p_next, 1);
      escaped = true;
    } else if (c >= 128) {
      c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
    }
    if (!lre_js_is_ident_next(c) && !(s->jsx_mode && c == '-')) break;
    if (escaped) *pident_has_escape = true;
    p = p_next;
  }
  atom = JS_NewAtomLen(s->ctx, buf, ident_pos);
done:
  if (buf != ident_buf) js_free(s->ctx, buf);
  *pp = p;
  return atom;
}

static inline JSAtom parse_ident(JSParseState* s, const uint8_t** pp, bool* pident_has_escape, int c, bool is_private) {
  if (!is_private && !*pident_has_escape && c < 128) {
    // An identifier written in ASCII without escapes is its own source
    // text, just before *pp: its atom comes from there directly. Anything
    // else after it (an escape, a non-ASCII character, JSX's "-") takes
    // the general way from the start. The atom's hash is taken as the
    // characters are read.
    const uint8_t* start = *pp - 1;
    const uint8_t* q = *pp;
    uint32_t h = js_atom_hash_step(JS_ATOM_TYPE_STRING, *start);
    while (js_is_ascii_ident_char(*q)) h = js_atom_hash_step(h, *q++);
    if (*q != '\\' && *q < 128 && !(s->jsx_mode && *q == '-')) {
      *pp = q;
      return js_new_atom_hashed(s->ctx, reinterpret_cast<const char*>(start), static_cast<size_t>(q - start),
                                h & JS_ATOM_HASH_MASK);
    }
  }
  return parse_ident_general(s, pp, pident_has_escape, c, is_private);
}

static bool yield_is_reserved(const JSFunctionDef* fd) {
  return fd && ((fd->func_kind & JS_FUNC_GENERATOR) || (fd->func_type == JS_PARSE_FUNC_ARROW && !fd->in_function_body &&
                                                        fd->parent && (fd->parent->func_kind & JS_FUNC_GENERATOR)));
}

static bool await_is_reserved(const JSParseState* s, const JSFunctionDef* fd) {
  return s->is_module ||
         (fd && ((fd->func_kind & JS_FUNC_ASYNC) || (fd->func_type == JS_PARSE_FUNC_ARROW && !fd->in_function_body &&
                                                     fd->parent && (fd->parent->func_kind & JS_FUNC_ASYNC))));
}

uint32_t js_lexical_context(const JSParseState* s) {
  const JSFunctionDef* fd = s->cur_func;
  uint32_t c = 0;
  if (!fd) c |= 1u << 0;  // JSON text
  if (fd && (fd->js_mode & JS_MODE_STRICT)) c |= 1u << 1;
  if (fd && (fd->js_mode & JS_MODE_MATH)) c |= 1u << 2;
  if (yield_is_reserved(fd)) c |= 1u << 3;
  if (await_is_reserved(s, fd)) c |= 1u << 4;
  if (s->jsx_mode) c |= 1u << 5;
  if (s->allow_html_comments) c |= 1u << 6;
  if (s->ext_json) c |= 1u << 7;
  return c;
}

// Turns the identifier token into its keyword kind when the word is
// reserved where it stands.
static void update_token_ident(JSParseState* s) {
  JSAtom atom = s->token.u.ident.atom;
  if (atom > JS_ATOM_LAST_KEYWORD) return;
  JSFunctionDef* fd = s->cur_func;
  bool strict = fd && (fd->js_mode & JS_MODE_STRICT);
  bool reserved = false;
  if (atom <= JS_ATOM_super) {
    reserved = true;
  } else if (atom <= JS_ATOM_LAST_STRICT_KEYWORD && strict) {
    reserved = true;
  } else if (atom == JS_ATOM_yield) {
    reserved = yield_is_reserved(fd);
  } else if (atom == JS_ATOM_await) {
    reserved = await_is_reserved(s, fd);
  }
  if (!reserved) return;
  if (s->token.u.ident.has_escape) {
    s->token.u.ident.is_reserved = true;
    s->token.val = TOK_IDENT;
  } else {
    s->token.val = static_cast<int>(atom) - 84;
  }
}

// ---- string literals and templates --------------------------------------------------------------------

// Past the characters from p on that stand for themselves in a literal
// closed by sep: printable ASCII other than the quote, the backslash and,
// in a template, "$".
static const uint8_t* past_plain_chars(const JSParseState* s, const uint8_t* p, int sep) {
  while (p < s->buf_end) {
    const uint8_t c = *p;
    if (c < 0x20 || c >= 0x80 || c == sep || c == '\\' || (c == '$' && sep == '`')) break;
    p++;
  }
  return p;
}

int js_parse_string(JSParseState* s, int sep, bool do_throw, const uint8_t* p, JSToken* token, const uint8_t** pp) {
  StringBuffer b;
  int c;
  const uint8_t* run_end = past_plain_chars(s, p, sep);
  if (run_end < s->buf_end && *run_end == sep && run_end - p <= JS_STRING_LEN_MAX) {
    // the usual literal, plain up to its quote: its string is made at once
    JSValue str = js_new_string8_len(s->ctx, reinterpret_cast<const char*>(p), static_cast<int>(run_end - p));
    if (JS_IsException(str)) return -1;
    token->val = TOK_STRING;
    token->u.str.sep = sep;
    token->u.str.str = str;
    *pp = run_end + 1;
    return 0;
  }
  if (string_buffer_init(s->ctx, &b, 32)) goto fail;
  for (;;) {
    // a run of characters that stand for themselves goes in at once
    run_end = past_plain_chars(s, p, sep);
    if (run_end > p) {
      if (string_buffer_write8(&b, p, static_cast<int>(run_end - p))) goto fail;
      p = run_end;
    }
    if (p >= s->buf_end) goto invalid_char;
    c = *p;
    if (c < 0x20) {
      if (!s->cur_func) {
        if (do_throw) js_parse_error(s, "invalid character in a JSON string");
        goto fail;
      }
      if (sep == '`') {
        if (c == '\r') {
          if (p[1] == '\n') p++;
          c = '\n';
        }
        // the template part reader counts the lines
      } else if (c == '\n' || c == '\r') {
        goto invalid_char;
      }
    }
    p++;
    if (c == sep) break;
    if (c == '$' && *p == '{' && sep == '`') {
      p++;
      break;
    }
    if (c == '\\' && !s->cur_func && !s->ext_json) {
      // JSON text: only the escapes JSON has
      c = *p++;
      switch (c) {
        case '"':
        case '\\':
        case '/': break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'u': {
          c = 0;
          for (int i = 0; i < 4; i++) {
            const int h = to_digit(*p);
            if (h >= 16) goto invalid_escape;
            c = (c << 4) | h;
            p++;
          }
          break;
        }
        default: goto invalid_escape;
      }
    } else if (c == '\\') {
      c = *p;
      switch (c) {
        case '\0':
          if (p >= s->buf_end) goto invalid_char;
          p++;
          break;
        case '\'':
        case '"':
        case '\\': p++; break;
        case '\r':  // line continuation
          if (p[1] == '\n') p++;
          [[fallthrough]];
        case '\n':
          p++;
          if (sep != '`') s->line_num++;
          continue;
        default:
          if (c >= '0' && c <= '9') {
            if (!s->cur_func) goto invalid_escape;  // JSON
            if (!(s->cur_func->js_mode & JS_MODE_STRICT) && sep != '`') goto parse_escape;
            if (c == '0' && !(p[1] >= '0' && p[1] <= '9')) {
              p++;
              c = '\0';
            } else if (c >= '8' || sep == '`') {
              goto invalid_escape;
            } else {
              if (do_throw) js_parse_error(s, "octal escape sequences are not allowed in strict mode");
              goto fail;
            }
          } else if (c >= 0x80) {
            const uint8_t* p_next;
            c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
            if (c < 0 || c > 0x10FFFF) goto invalid_utf8;
            p = p_next;
            if (c == 0x2028 || c == 0x2029) continue;  // a line continuation
          } else {
          parse_escape:
            int ret = lre_parse_escape(&p, 1);
            if (ret == -1) goto invalid_escape;
            if (ret < 0)
              p++;  // not an escape: the character stands for itself
            else
              c = ret;
          }
          break;
      }
    } else if (c >= 0x80) {
      const uint8_t* p_next;
      c = unicode_from_utf8(p - 1, UTF8_CHAR_LEN_MAX, &p_next);
      if (c < 0 || c > 0x10FFFF) goto invalid_utf8;
      p = p_next;
    }
    if (string_buffer_putc(&b, static_cast<uint32_t>(c))) goto fail;
  }
  token->val = TOK_STRING;
  token->u.str.sep = c;
  token->u.str.str = string_buffer_end(&b);
  if (JS_IsException(token->u.str.str)) {
    token->u.str.str = JS_UNDEFINED;
    return -1;
  }
  *pp = p;
  return 0;

invalid_utf8:
  if (do_throw) js_parse_error(s, "invalid UTF-8 sequence");
  goto fail;
invalid_escape:
  if (do_throw) js_parse_error(s, "malformed escape sequence in string literal");
  goto fail;
invalid_char:
  if (do_throw) js_parse_error(s, "unexpected end of string");
fail:
  string_buffer_free(&b);
  return -1;
}

int js_parse_template_part(JSParseState* s, const uint8_t* p) {
  StringBuffer b;
  int c;
  if (string_buffer_init(s->ctx, &b, 32)) goto fail;
  for (;;) {
    if (p >= s->buf_end) goto unexpected_eof;
    c = *p++;
    if (c == '`') break;
    if (c == '$' && *p == '{') {
      p++;
      break;
    }
    if (c == '\\') {
      // the raw text keeps the backslash and the character after it
      if (string_buffer_putc8(&b, static_cast<uint32_t>(c))) goto fail;
      if (p >= s->buf_end) goto unexpected_eof;
      c = *p++;
    }
    if (c == '\r') {
      if (*p == '\n') p++;
      c = '\n';
    }
    if (c == '\n') {
      s->line_num++;
    } else if (c >= 0x80) {
      const uint8_t* p_next;
      c = unicode_from_utf8(p - 1, UTF8_CHAR_LEN_MAX, &p_next);
      if (c < 0 || c > 0x10FFFF) {
        js_parse_error(s, "invalid UTF-8 sequence");
        goto fail;
      }
      p = p_next;
    }
    if (string_buffer_putc(&b, static_cast<uint32_t>(c))) goto fail;
  }
  s->token.val = TOK_TEMPLATE;
  s->token.u.str.sep = c;
  s->token.u.str.str = string_buffer_end(&b);
  if (JS_IsException(s->token.u.str.str)) {
    s->token.val = TOK_ERROR;
    return -1;
  }
  s->buf_ptr = p;
  return 0;

unexpected_eof:
  js_parse_error(s, "unexpected end of string");
fail:
  string_buffer_free(&b);
  s->token.val = TOK_ERROR;
  return -1;
}

// Freezes the "length" of a template array and stops the array growing.
static int seal_template_obj(JSContext* ctx, JSValueConst obj) {
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, p, JS_ATOM_length);
  if (prs) {
    if (js_update_property_flags(ctx, p, &prs, prs->flags & ~(JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE))) return -1;
  }
  p->extensible = false;
  return 0;
}

int js_parse_template(JSParseState* s, int call, int* argc) {
  JSContext* ctx = s->ctx;
  JSValue raw_array = JS_UNDEFINED, template_object = JS_UNDEFINED;
  JSToken cooked;
  int depth = 0;       // untagged: operands pushed so far
  uint32_t part = 0;   // tagged: index of the part
  int expr_count = 0;  // tagged: substitutions pushed

  if (call) {
    template_object = JS_NewArray(ctx);
    if (JS_IsException(template_object)) return -1;
    raw_array = JS_NewArray(ctx);
    if (JS_IsException(raw_array)) goto fail;
    if (JS_DefinePropertyValue(ctx, template_object, JS_ATOM_raw, JS_DupValue(ctx, raw_array), JS_PROP_THROW) < 0)
      goto fail;
    if (emit_push_const(s, template_object, false)) goto fail;
  }

  while (s->token.val == TOK_TEMPLATE) {
    const uint8_t* p = s->token.ptr + 1;
    cooked.val = TOK_STRING;
    if (call) {
      if (JS_DefinePropertyValueUint32(ctx, raw_array, part, JS_DupValue(ctx, s->token.u.str.str),
                                       JS_PROP_ENUMERABLE | JS_PROP_THROW) < 0)
        goto fail;
      // an invalid escape only makes the cooked text undefined
      if (js_parse_string(s, '`', false, p, &cooked, &p)) cooked.u.str.str = JS_UNDEFINED;
      if (JS_DefinePropertyValueUint32(ctx, template_object, part, cooked.u.str.str,
                                       JS_PROP_ENUMERABLE | JS_PROP_THROW) < 0)
        goto fail;
      part++;
    } else {
      if (js_parse_string(s, '`', true, p, &cooked, &p)) goto fail;
      JSString* str = JS_VALUE_GET_STRING(cooked.u.str.str);
      if (str->len != 0 || depth == 0) {
        int ret = emit_push_const(s, cooked.u.str.str, true);
        JS_FreeValue(ctx, cooked.u.str.str);
        if (ret) goto fail;
        if (depth == 0) {
          if (s->token.u.str.sep == '`') goto done1;  // a single part: just the text
          emit_op(s, OP_get_field2);
          emit_atom(s, JS_ATOM_concat);
        }
        depth++;
      } else {
        JS_FreeValue(ctx, cooked.u.str.str);
      }
    }
    if (s->token.u.str.sep == '`') goto done;
    if (next_token(s)) goto fail;
    if (js_parse_expr(s)) goto fail;
    depth++;
    expr_count++;
    if (s->token.val != '}') {
      js_parse_error(s, "expected '}' after template expression");
      goto fail;
    }
    // resume the template after the "}" (its token position is kept)
    free_token(s, &s->token);
    s->got_lf = false;
    s->last_line_num = s->token.line_num;
    if (js_parse_template_part(s, s->buf_ptr)) goto fail;
  }
  js_parse_error(s, "unexpected end of string");
  goto fail;

done:
  if (call) {
    if (seal_template_obj(ctx, raw_array) || seal_template_obj(ctx, template_object)) goto fail;
    *argc = expr_count + 1;
    JS_FreeValue(ctx, raw_array);
    JS_FreeValue(ctx, template_object);
  } else {
    emit_op(s, OP_call_method);
    emit_u16(s, static_cast<uint16_t>(depth - 1));
  }
done1:
  return next_token(s);

fail:
  JS_FreeValue(ctx, raw_array);
  JS_FreeValue(ctx, template_object);
  return -1;
}

// ---- regular expressions ----------------------------------------------------------------------------------

int js_parse_regexp(JSParseState* s) {
  const uint8_t* p = s->buf_ptr + 1;  // after the "/"
  bool in_class = false;
  StringBuffer b, b2;
  int c;
  JSValue body, flags;
  if (string_buffer_init(s->ctx, &b, 32)) return -1;
  if (string_buffer_init(s->ctx, &b2, 1)) {
    string_buffer_free(&b);
    return -1;
  }
  for (;;) {
    if (p >= s->buf_end) goto eof_error;
    c = *p++;
    if (c == '\n' || c == '\r') {
      goto eol_error;
    } else if (c == '/') {
      if (!in_class) break;
    } else if (c == '[') {
      in_class = true;
    } else if (c == ']') {
      in_class = false;
    } else if (c == '\\') {
      if (string_buffer_putc8(&b, static_cast<uint32_t>(c))) goto fail;
      if (p >= s->buf_end) goto eof_error;
      c = *p++;
      if (c == '\n' || c == '\r') goto eol_error;
      if (c >= 0x80) {
        const uint8_t* p_next;
        c = unicode_from_utf8(p - 1, UTF8_CHAR_LEN_MAX, &p_next);
        if (c < 0 || c > 0x10FFFF) goto invalid_utf8;
        p = p_next;
        if (c == 0x2028 || c == 0x2029) goto eol_error;
      }
    } else if (c >= 0x80) {
      const uint8_t* p_next;
      c = unicode_from_utf8(p - 1, UTF8_CHAR_LEN_MAX, &p_next);
      if (c < 0 || c > 0x10FFFF) goto invalid_utf8;
      p = p_next;
      if (c == 0x2028 || c == 0x2029) goto eol_error;
    }
    if (string_buffer_putc(&b, static_cast<uint32_t>(c))) goto fail;
  }

  // the flags: identifier characters after the closing "/"
  for (;;) {
    const uint8_t* p_next = p + 1;
    c = *p;
    if (c >= 0x80) c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
    if (!lre_js_is_ident_next(c)) break;
    if (string_buffer_putc(&b2, static_cast<uint32_t>(c))) goto fail;
    p = p_next;
  }

  body = string_buffer_end(&b);
  flags = string_buffer_end(&b2);
  if (JS_IsException(body) || JS_IsException(flags)) {
    JS_FreeValue(s->ctx, body);
    JS_FreeValue(s->ctx, flags);
    s->token.val = TOK_ERROR;
    return -1;
  }
  s->token.val = TOK_REGEXP;
  s->token.u.regexp.body = body;
  s->token.u.regexp.flags = flags;
  s->buf_ptr = p;
  return 0;

eol_error:
  js_parse_error(s, "unexpected line terminator in regexp");
  goto fail;
eof_error:
  js_parse_error(s, "unexpected end of regexp");
  goto fail;
invalid_utf8:
  js_parse_error(s, "invalid UTF-8 sequence");
fail:
  string_buffer_free(&b);
  string_buffer_free(&b2);
  s->token.val = TOK_ERROR;
  return -1;
}

// ---- the token reader ------------------------------------------------------------------------------------------

static bool is_strict(JSParseState* s) { return s->cur_func && (s->cur_func->js_mode & JS_MODE_STRICT); }

static bool is_math_mode_parse(JSParseState* s) { return s->cur_func && (s->cur_func->js_mode & JS_MODE_MATH); }

// Keeps the text of a "/*@...*/" comment as the runtime's translation context.
static void set_translation_context(JSParseState* s, const uint8_t* start, const uint8_t* end) {
  JSRuntime* rt = s->ctx->rt;
  s->translation_comments++;
  size_t len = static_cast<size_t>(end - start);
  if (len > sizeof(rt->translation_context) - 1) len = sizeof(rt->translation_context) - 1;
  memcpy(rt->translation_context, start, len);
  rt->translation_context[len] = '\0';
}

// The reader of every kind of token; next_token reads the most common ones
// (plain names, brackets, separators) itself and leaves the rest here.
static int next_token_general(JSParseState* s) __attribute__((noinline));
static int next_token_general(JSParseState* s) {
  JSContext* ctx = s->ctx;
  const uint8_t *p, *p_next;
  int c;
  bool ident_has_escape;
  JSAtom atom;

  if (js_check_stack_overflow(ctx->rt, 0)) {
    js_parse_error(s, "stack overflow");
    free_token(s, &s->token);
    s->token.val = TOK_ERROR;
    return -1;
  }

  release_token(s, &s->token);

  p = s->last_ptr = s->buf_ptr;
  s->got_lf = false;
  s->last_line_num = s->token.line_num;
redo:
  s->token.line_num = s->line_num;
  s->token.ptr = p;
  c = *p;
  switch (c) {
    case 0:
      if (p >= s->buf_end) {
        s->token.val = TOK_EOF;
      } else {
        goto def_token;
      }
      break;
    case '`':
      if (js_parse_template_part(s, p + 1)) goto fail;
      p = s->buf_ptr;
      break;
    case '\'':
    case '\"':
      if (js_parse_string(s, c, true, p + 1, &s->token, &p)) goto fail;
      break;
    case '\r':  // accept DOS and MAC newline sequences
      if (p[1] == '\n') p++;
      [[fallthrough]];
    case '\n':
      p++;
    line_terminator:
      s->got_lf = true;
      s->line_num++;
      goto redo;
    case '\f':
    case '\v':
    case ' ':
    case '\t': p++; goto redo;
    case '/':
      if (p[1] == '*') {
        // block comment
        p += 2;
        const uint8_t* context_start = *p == '@' ? p + 1 : nullptr;
        for (;;) {
          if (*p == '\0' && p >= s->buf_end) {
            js_parse_error(s, "unexpected end of comment");
            goto fail;
          }
          if (p[0] == '*' && p[1] == '/') {
            if (context_start) set_translation_context(s, context_start, p);
            p += 2;
            break;
          }
          if (*p == '\n') {
            s->line_num++;
            s->got_lf = true;
            p++;
          } else if (*p == '\r') {
            s->got_lf = true;
            p++;
          } else if (*p >= 0x80) {
            c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
            if (c == 0x2028 || c == 0x2029) {
              s->got_lf = true;
            } else if (c == -1) {
              p++;  // invalid UTF-8 is stepped over
              continue;
            }
            p = p_next;
          } else {
            p++;
          }
        }
        goto redo;
      } else if (p[1] == '/') {
        // line comment
        p += 2;
      skip_line_comment:
        for (;;) {
          if (*p == '\0' && p >= s->buf_end) break;
          if (*p == '\r' || *p == '\n') break;
          if (*p >= 0x80) {
            c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
            if (c == 0x2028 || c == 0x2029) break;  // the terminator stays for the main loop
            if (c == -1) {
              p++;
              continue;
            }
            p = p_next;
          } else {
            p++;
          }
        }
        goto redo;
      } else if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_DIV_ASSIGN;
      } else {
        p++;
        s->token.val = c;
      }
      break;
    case '\\':
      if (p[1] == 'u') {
        const uint8_t* p1 = p + 1;
        int c1 = lre_parse_escape(&p1, 1);
        if (c1 >= 0 && lre_js_is_ident_first(c1)) {
          c = c1;
          p = p1;
          ident_has_escape = true;
          goto has_ident;
        }
      }
      goto def_token;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'h':
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 'o':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'u':
    case 'v':
    case 'w':
    case 'x':
    case 'y':
    case 'z':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'H':
    case 'I':
    case 'J':
    case 'K':
    case 'L':
    case 'M':
    case 'N':
    case 'O':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
    case 'T':
    case 'U':
    case 'V':
    case 'W':
    case 'X':
    case 'Y':
    case 'Z':
    case '_':
    case '$':
      p++;
      ident_has_escape = false;
    has_ident:
      atom = parse_ident(s, &p, &ident_has_escape, c, false);
      if (atom == JS_ATOM_NULL) goto fail;
      s->token.u.ident.atom = atom;
      s->token.u.ident.has_escape = ident_has_escape;
      s->token.u.ident.is_reserved = false;
      s->token.val = TOK_IDENT;
      update_token_ident(s);
      break;
    case '#':
      if (s->jsx_mode) {
        p++;
        s->token.val = c;
        break;
      } else {
        // a private name
        const uint8_t* p1 = p + 1;
        int c1 = *p1;
        bool has_escape = false;
        if (c1 == '\\' && p1[1] == 'u') {
          p_next = p1 + 1;
          c1 = lre_parse_escape(&p_next, 1);
          has_escape = true;
        } else if (c1 >= 128) {
          c1 = unicode_from_utf8(p1, UTF8_CHAR_LEN_MAX, &p_next);
        } else {
          p_next = p1 + 1;
        }
        if (!lre_js_is_ident_first(c1)) {
          js_parse_error(s, "invalid first character of private name");
          goto fail;
        }
        p = p_next;
        atom = parse_ident(s, &p, &has_escape, c1, true);
        if (atom == JS_ATOM_NULL) goto fail;
        s->token.u.ident.atom = atom;
        s->token.u.ident.has_escape = has_escape;
        s->token.u.ident.is_reserved = false;
        s->token.val = TOK_PRIVATE_NAME;
      }
      break;
    case '.':
      if (p[1] == '.' && p[2] == '.') {
        p += 3;
        s->token.val = TOK_ELLIPSIS;
        break;
      }
      if (p[1] >= '0' && p[1] <= '9') goto parse_number;
      goto def_token;
    case '0':
      // a leading zero followed by a digit is a legacy octal literal
      if (p[1] >= '0' && p[1] <= '9' && is_strict(s)) {
        js_parse_error(s, "octal literals are deprecated in strict mode");
        goto fail;
      }
      goto parse_number;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    parse_number : {
      // a plain decimal integer of up to nine digits, the commonest number
      // of a script, is read here to the value the conversion below gives
      // it; a legacy octal literal, any other form, and a number run into a
      // name (an error) take the conversion
      if (!is_math_mode_parse(s) && !(p[0] == '0' && p[1] >= '0' && p[1] <= '9')) {
        const uint8_t* q = p;
        int32_t v = 0;
        for (; q - p < 9 && *q >= '0' && *q <= '9'; q++) v = v * 10 + (*q - '0');
        if (q > p && !js_is_ascii_ident_char(*q) && *q != '.' && *q < 128) {
          p = q;
          s->token.val = TOK_NUMBER;
          s->token.u.num.val = JS_MKVAL(JS_TAG_INT, v);
          s->token.u.num.exponent = 0;
          break;
        }
      }
      int flags = ATOD_ACCEPT_BIN_OCT | ATOD_ACCEPT_LEGACY_OCTAL | ATOD_ACCEPT_UNDERSCORES | ATOD_ACCEPT_SUFFIX;
      if (is_math_mode_parse(s)) flags |= ATOD_MODE_BIGINT | ATOD_TYPE_BIG_FLOAT;
      slimb_t exponent = 0;
      const char* num_end = reinterpret_cast<const char*>(p);
      JSValue ret = js_atof2(ctx, num_end, &num_end, 0, flags, &exponent);
      if (JS_IsException(ret)) goto fail;
      p = reinterpret_cast<const uint8_t*>(num_end);
      // a literal must not run into an identifier (10instanceof, 3in x)
      int next_c = *p;
      if (next_c >= 128) next_c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
      if ((JS_VALUE_GET_TAG(ret) == JS_TAG_FLOAT64 && isnan(JS_VALUE_GET_FLOAT64(ret))) ||
          lre_js_is_ident_next(next_c)) {
        JS_FreeValue(ctx, ret);
        js_parse_error(s, "invalid number literal");
        goto fail;
      }
      s->token.val = TOK_NUMBER;
      s->token.u.num.val = ret;
      s->token.u.num.exponent = static_cast<int32_t>(exponent);
      break;
    }
    case '*':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_MUL_ASSIGN;
      } else if (p[1] == '*') {
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_POW_ASSIGN;
        } else {
          p += 2;
          s->token.val = TOK_POW;
        }
      } else {
        goto def_token;
      }
      break;
    case '%':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_MOD_ASSIGN;
      } else {
        goto def_token;
      }
      break;
    case '+':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_PLUS_ASSIGN;
      } else if (p[1] == '+') {
        p += 2;
        s->token.val = TOK_INC;
      } else {
        goto def_token;
      }
      break;
    case '-':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_MINUS_ASSIGN;
      } else if (p[1] == '-') {
        if (s->allow_html_comments && p[2] == '>' && s->last_line_num != s->line_num) {
          // "-->" at the start of a line is a comment
          p += 3;
          goto skip_line_comment;
        }
        p += 2;
        s->token.val = TOK_DEC;
      } else {
        goto def_token;
      }
      break;
    case '<':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_LTE;
      } else if (p[1] == '<') {
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_SHL_ASSIGN;
        } else {
          p += 2;
          s->token.val = TOK_SHL;
        }
      } else if (s->allow_html_comments && p[1] == '!' && p[2] == '-' && p[3] == '-') {
        p += 4;
        goto skip_line_comment;
      } else {
        goto def_token;
      }
      break;
    case '>':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_GTE;
      } else if (p[1] == '>') {
        if (p[2] == '>') {
          if (p[3] == '=') {
            p += 4;
            s->token.val = TOK_SHR_ASSIGN;
          } else {
            p += 3;
            s->token.val = TOK_SHR;
          }
        } else if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_SAR_ASSIGN;
        } else {
          p += 2;
          s->token.val = TOK_SAR;
        }
      } else {
        goto def_token;
      }
      break;
    case '=':
      if (p[1] == '=') {
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_STRICT_EQ;
        } else {
          p += 2;
          s->token.val = TOK_EQ;
        }
      } else if (p[1] == '>') {
        p += 2;
        s->token.val = TOK_ARROW;
      } else {
        goto def_token;
      }
      break;
    case '!':
      if (p[1] == '=') {
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_STRICT_NEQ;
        } else {
          p += 2;
          s->token.val = TOK_NEQ;
        }
      } else {
        goto def_token;
      }
      break;
    case '&':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_AND_ASSIGN;
      } else if (p[1] == '&') {
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_LAND_ASSIGN;
        } else {
          p += 2;
          s->token.val = TOK_LAND;
        }
      } else {
        goto def_token;
      }
      break;
    case '^':
      if (p[1] == '^') {
        // "^^" is the exclusive or in every mode
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_XOR_ASSIGN;
        } else {
          p += 2;
          s->token.val = '^';
        }
      } else if (p[1] == '=') {
        p += 2;
        s->token.val = is_math_mode_parse(s) ? TOK_MATH_POW_ASSIGN : TOK_XOR_ASSIGN;
      } else if (is_math_mode_parse(s)) {
        p++;
        s->token.val = TOK_MATH_POW;
      } else {
        goto def_token;
      }
      break;
    case '|':
      if (p[1] == '=') {
        p += 2;
        s->token.val = TOK_OR_ASSIGN;
      } else if (p[1] == '|') {
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_LOR_ASSIGN;
        } else {
          p += 2;
          s->token.val = TOK_LOR;
        }
      } else {
        goto def_token;
      }
      break;
    case '?':
      if (p[1] == '?') {
        if (p[2] == '=') {
          p += 3;
          s->token.val = TOK_DOUBLE_QUESTION_MARK_ASSIGN;
        } else {
          p += 2;
          s->token.val = TOK_DOUBLE_QUESTION_MARK;
        }
      } else if (p[1] == '.' && !(p[2] >= '0' && p[2] <= '9')) {
        // a?.5:1 is a conditional
        p += 2;
        s->token.val = TOK_QUESTION_MARK_DOT;
      } else {
        goto def_token;
      }
      break;
    default:
      if (c >= 128) {
        c = unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next);
        if (c == 0x2028 || c == 0x2029) {
          p = p_next;
          goto line_terminator;
        }
        if (c >= 0 && lre_is_space(c)) {
          p = p_next;
          goto redo;
        }
        if (lre_js_is_ident_first(c)) {
          p = p_next;
          ident_has_escape = false;
          goto has_ident;
        }
        js_parse_error(s, "unexpected character");
        goto fail;
      }
    def_token:
      s->token.val = c;
      p++;
      break;
  }
  s->buf_ptr = p;
  return 0;

fail:
  s->token.val = TOK_ERROR;
  return -1;
}

namespace {
// How the characters that can make a token of one character do so, in every
// mode of the scanner: always, or unless the next character goes on with
// them ("...", ".5"; "==", "=>").
enum class OneCharToken : uint8_t { never, always, dot, equals, name };
struct OneCharTokens {
  OneCharToken kind[256] = {};
  constexpr OneCharTokens() {
    const char always[] = "()[]{},;:~";
    for (size_t i = 0; i + 1 < sizeof(always); i++) kind[static_cast<uint8_t>(always[i])] = OneCharToken::always;
    kind[static_cast<uint8_t>('.')] = OneCharToken::dot;
    kind[static_cast<uint8_t>('=')] = OneCharToken::equals;
    for (int c = 0; c < 128; c++)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$') kind[c] = OneCharToken::name;
  }
};
constexpr OneCharTokens one_char_tokens;

// Whether the character after a one-character token's own does not go on
// with it (a name is never read here).
inline bool ends_one_char_token(OneCharToken kind, int next) {
  if (kind == OneCharToken::always) return true;
  if (kind == OneCharToken::name) return false;
  if (kind == OneCharToken::dot) return next != '.' && !(next >= '0' && next <= '9');
  return next != '=' && next != '>';
}

// Whether the token holds a value (a number, a string, a regular expression)
// or a private name: those are freed by the general reader.
inline bool token_holds_value(int val) {
  return (val >= TOK_NUMBER && val <= TOK_REGEXP && val != TOK_IDENT) || val == TOK_PRIVATE_NAME;
}
}  // namespace

// A name in ASCII without escapes, read with the few registers its atom's
// look-up needs: only the state lives across the calls. Any other name goes
// to the general reader. The same effects on the state as the general
// reader's.
[[gnu::noinline]] static int next_name_token(JSParseState* s) {
  if (js_check_stack_overflow(s->ctx->rt, 0)) return next_token_general(s);
  release_token(s, &s->token);
  s->token.val = ' ';  // released: a character token holds nothing
  const uint8_t* p = s->buf_ptr;
  const uint8_t* q = p + 1;
  uint32_t h = js_atom_hash_step(JS_ATOM_TYPE_STRING, *p);
  while (js_is_ascii_ident_char(*q)) h = js_atom_hash_step(h, *q++);
  if (*q == '\\' || *q >= 128 || (s->jsx_mode && *q == '-')) return next_token_general(s);
  s->last_ptr = p;
  s->got_lf = false;
  s->last_line_num = s->token.line_num;
  s->token.line_num = s->line_num;
  s->token.ptr = p;
  s->buf_ptr = q;
  const JSAtom atom =
      js_new_atom_hashed(s->ctx, reinterpret_cast<const char*>(p), static_cast<size_t>(q - p), h & JS_ATOM_HASH_MASK);
  if (atom == JS_ATOM_NULL) {
    s->buf_ptr = s->last_ptr;  // where the general reader leaves it on failure
    s->token.val = TOK_ERROR;
    return -1;
  }
  s->token.u.ident.atom = atom;
  s->token.u.ident.has_escape = false;
  s->token.u.ident.is_reserved = false;
  s->token.val = TOK_IDENT;
  // most names are no keyword: their atoms come after the keywords'
  if (atom <= JS_ATOM_LAST_KEYWORD) update_token_ident(s);
  return 0;
}

// Most tokens of a script are names, brackets, separators, dots and "=":
// names go to their own reader, the others are read here without the
// general reader's frame, with the same effects on the state. The token
// they replace holds at most a name's atom.
int next_token(JSParseState* s) {
  const uint8_t* p = s->buf_ptr;
  const int c = *p;
  const int old_val = s->token.val;
  const OneCharToken kind = one_char_tokens.kind[c];
  if (kind == OneCharToken::name) return next_name_token(s);
  if (kind == OneCharToken::never || token_holds_value(old_val) || !ends_one_char_token(kind, p[1]))
    return next_token_general(s);
  JSRuntime* rt = s->ctx->rt;
  if (js_check_stack_overflow(rt, 0)) return next_token_general(s);
  const JSAtom old_atom = s->token.u.ident.atom;
  s->last_ptr = p;
  s->got_lf = false;
  s->last_line_num = s->token.line_num;
  s->token.line_num = s->line_num;
  s->token.ptr = p;
  s->token.val = c;
  s->buf_ptr = p + 1;
  // the name's count goes last, so that nothing waits on its freeing
  if (token_is_ident(old_val)) js_drop_atom(rt, old_atom);
  return 0;
}

// ---- the quick scanner -------------------------------------------------------------------------------------------

// Whether the bytes at p spell the word and do not go on as an identifier.
static bool match_word(const uint8_t* p, const char* word) {
  size_t n = strlen(word);
  return strncmp(reinterpret_cast<const char*>(p), word, n) == 0 && !lre_js_is_ident_next(p[n]);
}

int simple_next_token(const uint8_t** pp, bool no_line_terminator) {
  const uint8_t* p = *pp;
  for (;;) {
    int c = *p++;
    switch (c) {
      case '\r':
      case '\n':
        if (no_line_terminator) return '\n';
        continue;
      case ' ':
      case '\t':
      case '\v':
      case '\f': continue;
      case '/':
        if (*p == '/') {
          if (no_line_terminator) return '\n';
          while (*p && *p != '\r' && *p != '\n') p++;
          continue;
        }
        if (*p == '*') {
          while (*++p) {
            if ((*p == '\r' || *p == '\n') && no_line_terminator) return '\n';
            if (*p == '*' && p[1] == '/') {
              p += 2;
              break;
            }
          }
          continue;
        }
        return c;
      case '=':
        if (*p == '>') return TOK_ARROW;
        return c;
      default:
        if (c >= 0x80) {
          // the spaces and line terminators outside ASCII separate tokens
          // as the ASCII ones do
          const uint8_t* p_next;
          int u = unicode_from_utf8(p - 1, UTF8_CHAR_LEN_MAX, &p_next);
          if (u == 0x2028 || u == 0x2029) {
            if (no_line_terminator) return '\n';
            p = p_next;
            continue;
          }
          if (u >= 0 && lre_is_space(u)) {
            p = p_next;
            continue;
          }
          return u >= 0 && lre_js_is_ident_first(u) ? TOK_IDENT : c;
        }
        if (lre_js_is_ident_first(c)) {
          if (c == 'i') {
            if (match_word(p, "n")) return TOK_IN;
            if (match_word(p, "mport")) {
              *pp = p + 5;
              return TOK_IMPORT;
            }
          } else if (c == 'o' && match_word(p, "f")) {
            return TOK_OF;
          } else if (c == 'e' && match_word(p, "xport")) {
            *pp = p + 5;
            return TOK_EXPORT;
          } else if (c == 'f' && match_word(p, "unction")) {
            return TOK_FUNCTION;
          }
          return TOK_IDENT;
        }
        return c;
    }
  }
}
