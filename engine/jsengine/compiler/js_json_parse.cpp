// The JSON text parser: JSON text (UTF-8, followed by a zero byte) to
// script values. It shares the parse state, the token kinds and the string
// reader with the tokenizer; with no function being compiled the string
// reader applies the JSON rules. The extended mode accepts single-quoted
// strings, names without quotes, comments, a leading "+", the hexadecimal,
// octal and binary prefixes, vertical tab and form feed as white space and
// trailing commas.
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// Parses by recursive descent with one token of lookahead. JS_ParseJSON2 sets up the shared parse
// state and reads the first token; json_parse_value then builds the value and leaves the token
// after it current, so that its caller can test for a comma, a closing bracket or the end.
// json_next_token releases the current token before it reads the next, so whatever is kept from a
// token must be duplicated first. A failure travels up as -1 or JS_EXCEPTION, and each level frees
// what it has built so far.
static bool json_is_ident_char(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_';
}

// An identifier of ASCII letters, digits, "$" and "_" (no escapes), read
// into a buffer that grows by half.
static JSAtom json_parse_ident(JSParseState* s, const uint8_t** pp, int c) {
  // On entry c is the first character, already accepted by the caller, and *pp points just after
  // it. On return *pp is at the first byte that is not part of the name.
  char ident_buf[128];
  char* buf = ident_buf;
  size_t size = sizeof(ident_buf), ident_pos = 0;
  const uint8_t* p = *pp;
  JSAtom atom;
  for (;;) {
    buf[ident_pos++] = static_cast<char>(c);
    c = *p;
    if (!json_is_ident_char(c)) break;
    p++;
    // Growing before the next store keeps the write at the top of the loop inside the buffer. The
    // sizes go 128, 192, 288 and so on.
    if (ident_pos >= size - UTF8_CHAR_LEN_MAX) {
      size_t new_size = size + (size >> 1);
      char* new_buf = static_cast<char*>(js_malloc(s->ctx, new_size));
      // buf still names the old buffer here, so the common exit frees it if it came from the heap.
      if (!new_buf) {
        atom = JS_ATOM_NULL;
        goto done;
      }
      memcpy(new_buf, buf, ident_pos);
      if (buf != ident_buf) js_free(s->ctx, buf);
      buf = new_buf;
      size = new_size;
    }
  }
  atom = JS_NewAtomLen(s->ctx, buf, ident_pos);
done:
  if (buf != ident_buf) js_free(s->ctx, buf);
  *pp = p;
  return atom;
}

// Whether a JSON number starts at p: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
// and no further digit, point or exponent after it. The number reader
// alone also takes "1.", "1.e5" and "-01".
static bool json_number_syntax(const uint8_t* p) {
  auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
  // No end pointer is needed: the zero byte after the text matches none of the tests, so the scan
  // cannot run past it.
  if (*p == '-') p++;
  if (*p == '0') {
    p++;
  } else {
    if (!digit(*p)) return false;
    while (digit(*p)) p++;
  }
  if (*p == '.') {
    p++;
    if (!digit(*p)) return false;
    while (digit(*p)) p++;
  }
  if (*p == 'e' || *p == 'E') {
    p++;
    if (*p == '+' || *p == '-') p++;
    if (!digit(*p)) return false;
    while (digit(*p)) p++;
  }
  // "01" stops after the zero with a digit next, and "1.2.3" stops at the second point, so both
  // are refused. A letter is let through: "12a" gives the number 12 and leaves "a" for the next
  // token.
  return !digit(*p) && *p != '.';
}

static int json_next_token(JSParseState* s) {
  JSContext* ctx = s->ctx;
  // This also bounds the recursion of json_parse_value, which reads a token at every "{" or "["
  // before it goes deeper.
  if (js_check_stack_overflow(ctx->rt, 0)) {
    js_parse_error(s, "stack overflow");
    free_token(s, &s->token);
    // The kind must not stay that of the token just freed, because JS_ParseJSON2 calls free_token
    // once more after a failure.
    s->token.val = TOK_ERROR;
    return -1;
  }
  free_token(s, &s->token);
  const uint8_t* p = s->last_ptr = s->buf_ptr;
  s->last_line_num = s->token.line_num;
  int c;
redo:
  // Set again after each skipped stretch, so that the token's line and start are those of its
  // first character and not of the white space or comment before it.
  s->token.line_num = s->line_num;
  s->token.ptr = p;
  c = *p;
  switch (c) {
    case 0:
      // A zero byte is the end only at buf_end. One inside the text becomes a token of its own,
      // which no rule accepts.
      if (p >= s->buf_end)
        s->token.val = TOK_EOF;
      else
        goto def_token;
      break;
    case '\'':
      if (!s->ext_json) goto def_token;
      [[fallthrough]];
    case '\"':
      if (js_parse_string(s, c, true, p + 1, &s->token, &p)) goto fail;
      break;
    case '\r':
      // CR LF counts as one line: this steps onto the LF and the shared code below steps past it.
      if (p[1] == '\n') p++;
      [[fallthrough]];
    case '\n':
      p++;
      s->line_num++;
      goto redo;
    case '\f':
    case '\v':
      if (!s->ext_json) goto def_token;
      [[fallthrough]];
    case ' ':
    case '\t': p++; goto redo;
    case '/':
      if (!s->ext_json) goto def_token;
      if (p[1] == '*') {
        p += 2;
        for (;;) {
          if (*p == '\0' && p >= s->buf_end) {
            js_parse_error(s, "unexpected end of comment");
            goto fail;
          }
          if (p[0] == '*' && p[1] == '/') {
            p += 2;
            break;
          }
          if (*p == '\n') {
            s->line_num++;
          } else if (*p == '\r') {
            if (p[1] == '\n') p++;
            s->line_num++;
          }
          p++;
        }
        goto redo;
      }
      if (p[1] == '/') {
        p += 2;
        while (!(*p == '\0' && p >= s->buf_end) && *p != '\r' && *p != '\n') p++;
        // The line break itself is left unread, so that the cases above count it.
        goto redo;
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
    case '$': {
      p++;
      JSAtom atom = json_parse_ident(s, &p, c);
      if (atom == JS_ATOM_NULL) goto fail;
      s->token.u.ident.atom = atom;
      s->token.u.ident.has_escape = false;
      s->token.u.ident.is_reserved = false;
      s->token.val = TOK_IDENT;
      break;
    }
    case '+':
      if (!s->ext_json || !(p[1] >= '0' && p[1] <= '9')) goto def_token;
      goto parse_number;
    case '-':
      // A digit must follow the sign directly, so "-" alone and "-.5" are refused in both modes.
      if (!(p[1] >= '0' && p[1] <= '9')) goto def_token;
      goto parse_number;
    case '0':
      // a leading zero followed by a digit is refused as a token of its own
      if (p[1] >= '0' && p[1] <= '9') goto def_token;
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
      JSValue num;
      // In the extended mode radix 0 lets the prefix choose the base, so 0x10 reads as 16.
      // Otherwise the syntax is checked first and the radix is fixed at 10. In both cases the
      // number reader moves p past what it used.
      if (s->ext_json)
        num =
            js_atof(ctx, reinterpret_cast<const char*>(p), reinterpret_cast<const char**>(&p), 0, ATOD_ACCEPT_BIN_OCT);
      else if (!json_number_syntax(p))
        goto def_token;  // not a JSON number: refused as a character of its own
      else
        num = js_atof(ctx, reinterpret_cast<const char*>(p), reinterpret_cast<const char**>(&p), 10, 0);
      if (JS_IsException(num)) goto fail;
      s->token.val = TOK_NUMBER;
      s->token.u.num.val = num;
      s->token.u.num.exponent = 0;
      break;
    }
    default:
      // Character tokens are ASCII only; a byte of a UTF-8 sequence outside a string fails at
      // once.
      if (c >= 128) {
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

static int json_parse_expect(JSParseState* s, int tok) {
  // tok has to be a character token, since the message prints it with %c.
  if (s->token.val != tok) return js_parse_error(s, "expecting '%c'", tok);
  return json_next_token(s);
}

static int json_parse_error_token(JSParseState* s) {
  if (s->token.val == TOK_EOF) return js_parse_error(s, "unexpected end of input");
  // buf_ptr is just after the current token, so this range is the token's own source text, such as
  // a whole unknown name.
  return js_parse_error(s, "unexpected token: '%.*s'", static_cast<int>(s->buf_ptr - s->token.ptr),
                        reinterpret_cast<const char*>(s->token.ptr));
}

static JSValue json_parse_value(JSParseState* s) {
  JSContext* ctx = s->ctx;
  // A value that needs no freeing, so that the failure exit works before anything has been built.
  JSValue val = JS_NULL;
  switch (s->token.val) {
    case '{': {
      if (json_next_token(s)) goto fail;
      val = JS_NewObject(ctx);
      if (JS_IsException(val)) goto fail;
      if (s->token.val == '}') break;
      for (;;) {
        JSAtom prop_name;
        if (s->token.val == TOK_STRING) {
          prop_name = JS_ValueToAtom(ctx, s->token.u.str.str);
          if (prop_name == JS_ATOM_NULL) goto fail;
        } else if (s->ext_json && s->token.val == TOK_IDENT) {
          // The token's own reference goes away with the next read, so the name needs one of its
          // own. From here on each path has to free prop_name.
          prop_name = JS_DupAtom(ctx, s->token.u.ident.atom);
        } else {
          js_parse_error(s, "expecting property name");
          goto fail;
        }
        if (json_next_token(s) || json_parse_expect(s, ':')) {
          JS_FreeAtom(ctx, prop_name);
          goto fail;
        }
        JSValue prop_val = json_parse_value(s);
        if (JS_IsException(prop_val)) {
          JS_FreeAtom(ctx, prop_name);
          goto fail;
        }
        // The call takes over prop_val even when it fails, so only the name is freed afterwards. A
        // repeated name replaces the earlier value: {"a":1,"a":2} gives a = 2.
        int ret = JS_DefinePropertyValue(ctx, val, prop_name, prop_val, JS_PROP_C_W_E);
        JS_FreeAtom(ctx, prop_name);
        if (ret < 0) goto fail;
        if (s->token.val != ',') break;
        if (json_next_token(s)) goto fail;
        // Only a comma after a member leads here, so "{,}" is refused in both modes. Without the
        // extended mode the "}" goes on to the name check and fails there.
        if (s->ext_json && s->token.val == '}') break;
      }
      if (s->token.val != '}') {
        js_parse_error(s, "expecting '%c'", '}');
        goto fail;
      }
      break;
    }
    case '[': {
      if (json_next_token(s)) goto fail;
      val = JS_NewArray(ctx);
      if (JS_IsException(val)) goto fail;
      if (s->token.val == ']') break;
      for (uint32_t idx = 0;; idx++) {
        JSValue el = json_parse_value(s);
        if (JS_IsException(el)) goto fail;
        if (JS_DefinePropertyValueUint32(ctx, val, idx, el, JS_PROP_C_W_E) < 0) goto fail;
        if (s->token.val != ',') break;
        if (json_next_token(s)) goto fail;
        // Without the extended mode the "]" is handed to json_parse_value, which refuses it as the
        // start of a value. "[1,,2]" fails the same way in both modes.
        if (s->ext_json && s->token.val == ']') break;
      }
      if (s->token.val != ']') {
        js_parse_error(s, "expecting '%c'", ']');
        goto fail;
      }
      break;
    }
    case TOK_STRING: val = JS_DupValue(ctx, s->token.u.str.str); break;
    case TOK_NUMBER: val = JS_DupValue(ctx, s->token.u.num.val); break;
    case TOK_IDENT:
      // The literals arrive as ordinary names and are told apart by their atoms. Any other name is
      // an error as a value, even in the extended mode.
      if (s->token.u.ident.atom == JS_ATOM_false || s->token.u.ident.atom == JS_ATOM_true) {
        val = JS_NewBool(ctx, s->token.u.ident.atom == JS_ATOM_true);
      } else if (s->token.u.ident.atom == JS_ATOM_null) {
        val = JS_NULL;
      } else {
        json_parse_error_token(s);
        goto fail;
      }
      break;
    default: json_parse_error_token(s); goto fail;
  }
  // Steps past the scalar or the closing bracket, which the cases above leave current. If this
  // read fails, the finished value is freed as well.
  if (json_next_token(s)) goto fail;
  return val;
fail:
  JS_FreeValue(ctx, val);
  return JS_EXCEPTION;
}

JSValue JS_ParseJSON2(JSContext* ctx, const char* buf, size_t buf_len, const char* filename, int flags) {
  JSParseState s1, *s = &s1;
  // buf[buf_len] has to be the zero byte, because the scanning loops rely on it to stop.
  js_parse_init(ctx, s, buf, buf_len, filename, 1);
  s->ext_json = (flags & JS_PARSE_JSON_EXT) != 0;
  // Declared before the first goto, so that the failure exit can free it whichever step failed.
  JSValue obj = JS_UNDEFINED;
  if (json_next_token(s)) goto fail;
  obj = json_parse_value(s);
  if (JS_IsException(obj)) goto fail;
  // Only the end may follow the value: "1 2" fails here, and the value already built is freed.
  if (s->token.val != TOK_EOF) {
    js_parse_error(s, "unexpected data at the end");
    goto fail;
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  free_token(s, &s->token);
  return JS_EXCEPTION;
}

JSValue JS_ParseJSON(JSContext* ctx, const char* buf, size_t buf_len, const char* filename) {
  return JS_ParseJSON2(ctx, buf, buf_len, filename, 0);
}
