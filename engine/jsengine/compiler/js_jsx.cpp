// JSX elements as primary expressions: the element reader emits a call of
// the runtime's JSX builder with (tag, attributes object, children array).
// Also the compile-time translation of text through the runtime's hooks,
// the "@" string form, text chunks with their character entities, and the
// global accessors through which scripts reach the builder and the hooks.
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

static int jsx_next_token(JSParseState* s) {
  s->jsx_mode = true;
  int ret = next_token(s);
  s->jsx_mode = false;
  return ret;
}

static int jsx_text_trimmed_length(const uint8_t* first, const uint8_t* last) {
  while (first < last && lre_is_space(*first)) first++;
  while (last > first && lre_is_space(last[-1])) last--;
  return static_cast<int>(last - first);
}

// Appends raw source bytes as text: CR and CR LF become LF (counted as a
// line), UTF-8 sequences are decoded.
static int jsx_put_text(JSParseState* s, StringBuffer* b, const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    int c = *p++;
    if (c == '\r') {
      if (p < end && *p == '\n') p++;
      c = '\n';
    }
    if (c == '\n') {
      s->line_num++;
    } else if (c >= 0x80) {
      const uint8_t* p_next;
      c = unicode_from_utf8(p - 1, static_cast<int>(min_int64(end - p + 1, UTF8_CHAR_LEN_MAX)), &p_next);
      if (c < 0 || c > 0x10FFFF) return js_parse_error(s, "invalid UTF-8 sequence");
      p = p_next;
    }
    if (string_buffer_putc(b, static_cast<uint32_t>(c))) return -1;
  }
  return 0;
}

// The code point of a numeric entity name ("#65", "#x42"), or -1 when the
// name is not one: the whole rest must be the number, within Unicode.
static int jsx_numeric_entity(const char* name) {
  const char* p = name + 1;
  int radix = 10;
  if (*p == 'x' || *p == 'X') {
    radix = 16;
    p++;
  }
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    p++;
  }
  int64_t v = 0;
  int digits = 0;
  for (; *p; p++) {
    int d = to_digit(static_cast<uint8_t>(*p));
    if (d >= radix) return -1;
    v = v * radix + d;
    if (v > 0x10FFFF) return -1;
    digits++;
  }
  if (digits == 0 || neg) return -1;
  return static_cast<int>(v);
}

static int js_parse_jsx_text(JSParseState* s, const uint8_t* p, JSToken* token, const uint8_t** pp) {
  JSContext* ctx = s->ctx;
  StringBuffer b;
  int c;
  if (string_buffer_init(ctx, &b, 16)) return -1;
  for (;;) {
    if (p >= s->buf_end) {
      js_parse_error(s, "unexpected end of string");
      goto fail;
    }
    c = *p;
    if (c == '{' || c == '<') break;
    if (c == '&') {
      // a character entity: up to 255 bytes of name
      char name[256];
      int n = 0;
      bool has_semi = false;
      const uint8_t* name_start = ++p;
      while (n < 255 && p < s->buf_end) {
        int d = *p;
        if (d == ';') {
          has_semi = true;
          break;
        }
        if (d == '{' || d == '<') break;
        name[n++] = static_cast<char>(d);
        p++;
      }
      const uint8_t* name_end = p;
      if (has_semi) p++;
      name[n] = '\0';
      bool decoded = false;
      if (has_semi || n == 255) {
        if (name[0] == '#') {
          int cp = jsx_numeric_entity(name);
          if (cp >= 0) {
            if (string_buffer_putc(&b, static_cast<uint32_t>(cp))) goto fail;
            decoded = true;
          }
        } else if (ctx->rt->jsx_entity_resolver) {
          const char16_t* text = ctx->rt->jsx_entity_resolver(ctx, name);
          if (text) {
            for (; *text; text++) {
              if (string_buffer_putc16(&b, *text)) goto fail;
            }
            decoded = true;
          }
        }
      }
      if (!decoded) {
        // an entity that is not accepted stays as written
        if (string_buffer_putc8(&b, '&')) goto fail;
        if (jsx_put_text(s, &b, name_start, name_end)) goto fail;
        if (has_semi && string_buffer_putc8(&b, ';')) goto fail;
      }
      continue;
    }
    // one character (a line break or a UTF-8 sequence)
    const uint8_t* q = p + 1;
    if (c == '\r' && *q == '\n') q++;
    if (c >= 0x80) {
      const uint8_t* p_next;
      if (unicode_from_utf8(p, UTF8_CHAR_LEN_MAX, &p_next) < 0) {
        js_parse_error(s, "invalid UTF-8 sequence");
        goto fail;
      }
      q = p_next;
    }
    if (jsx_put_text(s, &b, p, q)) goto fail;
    p = q;
  }
  token->val = TOK_STRING;
  token->u.str.sep = c;
  token->u.str.str = string_buffer_end(&b);
  if (JS_IsException(token->u.str.str)) return -1;
  *pp = p;
  return 0;
fail:
  string_buffer_free(&b);
  return -1;
}

// Calls a translation hook while the source is compiled; the hooks can
// read the file and line through the global accessors.
static JSValue jsx_call_hook(JSParseState* s, JSValueConst func, int argc, JSValueConst* argv) {
  JSRuntime* rt = s->ctx->rt;
  rt->translation_file_name = s->filename;
  rt->translation_line_no = s->line_num;
  JSValue ret = JS_Call(s->ctx, func, JS_NULL, argc, argv);
  rt->translation_file_name = nullptr;
  return ret;
}

// translateText(text, name, kind) at compile time, or the text itself
// without the hook; the exception marker when the hook throws.
static JSValue jsx_translate_text(JSParseState* s, JSValueConst text, JSValueConst name, int kind) {
  JSContext* ctx = s->ctx;
  JSValueConst hook = ctx->rt->jsx_translate_text;
  if (!JS_IsFunction(ctx, hook)) return JS_DupValue(ctx, text);
  JSValueConst args[3] = {text, name, JS_NewInt32(ctx, kind)};
  return jsx_call_hook(s, hook, 3, args);
}

int js_parse_translated_string(JSParseState* s) {
  JSContext* ctx = s->ctx;
  if (s->token.val != TOK_STRING) return js_parse_error(s, "string literal expected");
  JSValue v = jsx_translate_text(s, s->token.u.str.str, JS_NULL, 2);
  if (JS_IsException(v)) return -1;
  int ret = emit_push_const(s, v, true);
  JS_FreeValue(ctx, v);
  if (ret) return -1;
  return next_token(s);
}

namespace {
// The text of one element's translation key, at most 2,047 bytes.
struct jsx_key_text {
  char buf[2048];
  size_t len = 0;
  void append(const void* p, size_t n) {
    if (n > sizeof(buf) - 1 - len) n = sizeof(buf) - 1 - len;
    memcpy(buf + len, p, n);
    len += n;
    buf[len] = '\0';
  }
  // "<>" and "{}" go in whole or not at all
  void append_pair(const char* pair) {
    if (len + 2 < sizeof(buf)) append(pair, 2);
  }
};
}  // namespace

// Defines one attribute whose value was pushed: names a nameless function
// or class after the attribute.
static void jsx_define_attribute(JSParseState* s, JSAtom attr) {
  set_object_name(s, attr);
  emit_op(s, OP_define_field);
  emit_atom(s, attr);
}

// Pushes a constant value and defines it as the attribute.
static int jsx_define_constant(JSParseState* s, JSAtom attr, JSValue val) {
  if (JS_IsException(val)) return -1;
  int ret = emit_push_const(s, val, true);
  JS_FreeValue(s->ctx, val);
  if (ret) return -1;
  jsx_define_attribute(s, attr);
  return 0;
}

// var={target}: the value is the arrow function __el__=>target=__el__,
// compiled from rewritten text; the source goes on after its own "}".
static int jsx_parse_var_binding(JSParseState* s) {
  JSContext* ctx = s->ctx;
  const uint8_t* text = s->buf_ptr;  // just after the "{"
  const uint8_t* close = static_cast<const uint8_t*>(memchr(text, '}', static_cast<size_t>(s->buf_end - text)));
  if (!close) {
    // no "}" at all: an ordinary expression
    if (next_token(s) || js_parse_assign_expr(s)) return -1;
    return s->token.val == '}' ? 0 : -1;
  }
  static const char prefix[] = "__el__=>";
  static const char suffix[] = "=__el__}";
  size_t text_len = static_cast<size_t>(close - text);
  size_t len = sizeof(prefix) - 1 + text_len + sizeof(suffix) - 1;
  char* buf = static_cast<char*>(js_malloc(ctx, len + 1));
  if (!buf) return -1;
  memcpy(buf, prefix, sizeof(prefix) - 1);
  memcpy(buf + sizeof(prefix) - 1, text, text_len);
  memcpy(buf + sizeof(prefix) - 1 + text_len, suffix, sizeof(suffix));  // with the zero byte

  const uint8_t* saved_end = s->buf_end;
  s->buf_ptr = reinterpret_cast<const uint8_t*>(buf);
  s->buf_end = s->buf_ptr + len;
  int ret = next_token(s);
  if (!ret) ret = js_parse_assign_expr(s);
  if (!ret && s->token.val != '}') ret = -1;
  // back to the source, after its "}"
  s->buf_end = saved_end;
  s->buf_ptr = close + 1;
  s->token.ptr = close;
  js_free(ctx, buf);
  return ret;
}

// The tag: a string for lower-case and fragment names, a variable for
// names starting with a capital, "_" or "$" (a dashed name is evaluated as
// a dotted path).
static int jsx_emit_tag(JSParseState* s, JSAtom tag_atom, bool is_fragment) {
  JSContext* ctx = s->ctx;
  bool is_var = false;
  const char* tag_text = nullptr;
  if (!is_fragment) {
    tag_text = JS_AtomToCString(ctx, tag_atom);
    if (!tag_text) return -1;
    int c = static_cast<uint8_t>(tag_text[0]);
    is_var = (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
  }
  int ret = 0;
  if (!is_var) {
    JSValue str = JS_AtomToString(ctx, tag_atom);
    ret = JS_IsException(str) ? -1 : emit_push_const(s, str, true);
    JS_FreeValue(ctx, str);
  } else if (!strchr(tag_text, '-')) {
    emit_op(s, OP_scope_get_var);
    emit_atom(s, tag_atom);
    emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
  } else {
    // Lib-Button: eval("Lib.Button") at run time
    size_t n = strlen(tag_text);
    char* dotted = static_cast<char*>(js_malloc(ctx, n + 1));
    if (!dotted) {
      ret = -1;
    } else {
      for (size_t i = 0; i <= n; i++) dotted[i] = tag_text[i] == '-' ? '.' : tag_text[i];
      emit_op(s, OP_scope_get_var);
      emit_atom(s, JS_ATOM_eval);
      emit_u16(s, static_cast<uint16_t>(s->cur_func->scope_level));
      JSValue str = JS_NewStringLen(ctx, dotted, n);
      js_free(ctx, dotted);
      ret = JS_IsException(str) ? -1 : emit_push_const(s, str, true);
      JS_FreeValue(ctx, str);
      emit_op(s, OP_call);
      emit_u16(s, 1);
    }
  }
  JS_FreeCString(ctx, tag_text);
  return ret;
}

// The first children wait on the stack and become the children array
// together; each later one is stored into that array as soon as it is made,
// so that an element's children never need more of the operand stack than
// these few, however many there are.
#define JSX_STACKED_CHILDREN 256

// Called after the count-th child was pushed.
static void jsx_child_pushed(JSParseState* s, int count) {
  if (count == JSX_STACKED_CHILDREN) {
    emit_op(s, OP_array_from);
    emit_u16(s, static_cast<uint16_t>(count));
  } else if (count > JSX_STACKED_CHILDREN) {
    emit_op(s, OP_define_field);
    emit_u32(s, __JS_AtomFromUInt32(static_cast<uint32_t>(count - 1)));
  }
}

int js_parse_jsx(JSParseState* s, int depth) {
  JSContext* ctx = s->ctx;
  JSRuntime* rt = ctx->rt;
  JSAtom tag_atom = JS_ATOM_NULL, attr = JS_ATOM_NULL;
  JSValue tag_str = JS_UNDEFINED;
  JSValue explicit_key = JS_UNDEFINED;
  bool is_fragment = false, self_closing = false, translate = false;
  char class_list[512];
  size_t class_len = 0;
  jsx_key_text* key = nullptr;
  int child_count = 0;
  const char* msg = "invalid JSX expression";
  char msg_buf[512];

  key = static_cast<jsx_key_text*>(js_malloc(ctx, sizeof(jsx_key_text)));
  if (!key) goto fail;
  key->len = 0;
  key->buf[0] = '\0';
  class_list[0] = '\0';

  // the head
  if (jsx_next_token(s)) goto fail;
  if (s->token.val == '@') {
    translate = true;
    if (jsx_next_token(s)) goto fail;
  }
  if (s->token.val == '>') {
    is_fragment = true;
    tag_atom = JS_ATOM_empty_string;
  } else if (token_is_ident(s->token.val)) {
    tag_atom = JS_DupAtom(ctx, s->token.u.ident.atom);
    if (jsx_next_token(s)) goto fail;
  } else {
    msg = "Expecting tag name";
    goto fail;
  }
  tag_str = JS_AtomToString(ctx, tag_atom);
  if (JS_IsException(tag_str)) goto fail;

  emit_op(s, OP_push_jsx);
  if (jsx_emit_tag(s, tag_atom, is_fragment)) goto fail;
  emit_op(s, OP_object);

  for (;;) {
    int t = s->token.val;
    if (t == '>') break;
    if (t == '@') {
      translate = true;
      if (jsx_next_token(s)) goto fail;
      if (s->token.val == '>') {
        JS_FreeValue(ctx, explicit_key);
        explicit_key = JS_UNDEFINED;
        break;
      }
      continue;
    }
    if (t == '/') {
      if (next_token(s)) goto fail;
      if (s->token.val != '>') {
        msg = "expecting '>'";
        goto fail;
      }
      self_closing = true;
      break;
    }
    if (t == '#' || t == '|' || t == '(' || t == '.') {
      // shorthands: #id, |type, (name), .class
      if (jsx_next_token(s)) goto fail;
      if (!token_is_ident(s->token.val)) {
        msg = "expecting identifier";
        goto fail;
      }
      JSValue name_str = JS_AtomToString(ctx, s->token.u.ident.atom);
      if (JS_IsException(name_str)) goto fail;
      if (t == '.') {
        size_t name_len;
        const char* name_text = JS_ToCStringLen(ctx, &name_len, name_str);
        JS_FreeValue(ctx, name_str);
        if (!name_text) goto fail;
        // names that would fill the list are dropped
        if (class_len + name_len + 2 < sizeof(class_list)) {
          if (class_len) class_list[class_len++] = ' ';
          memcpy(class_list + class_len, name_text, name_len);
          class_len += name_len;
          class_list[class_len] = '\0';
        }
        JS_FreeCString(ctx, name_text);
      } else {
        if (t == '(') {
          if (next_token(s)) {
            JS_FreeValue(ctx, name_str);
            goto fail;
          }
          if (s->token.val != ')') {
            JS_FreeValue(ctx, name_str);
            msg = "expecting identifier";
            goto fail;
          }
        }
        JSAtom shorthand_attr = t == '#'   ? JS_NewAtom(ctx, "id")
                                : t == '|' ? JS_NewAtom(ctx, "type")
                                           : JS_DupAtom(ctx, JS_ATOM_name);
        if (shorthand_attr == JS_ATOM_NULL) {
          JS_FreeValue(ctx, name_str);
          goto fail;
        }
        int ret = jsx_define_constant(s, shorthand_attr, name_str);
        JS_FreeAtom(ctx, shorthand_attr);
        if (ret) goto fail;
        translate = false;
      }
      if (jsx_next_token(s)) goto fail;
      continue;
    }
    if (t == '{') {
      // {...expression}: the expression's own properties
      if (next_token(s)) goto fail;
      if (s->token.val == TOK_ELLIPSIS && next_token(s)) goto fail;
      if (js_parse_assign_expr(s)) goto fail;
      if (s->token.val != '}') {
        msg = "expecting '}'";
        goto fail;
      }
      emit_op(s, OP_null);
      emit_op(s, OP_copy_data_properties);
      emit_u8(s, 2 | (1 << 2) | (0 << 5));
      emit_op(s, OP_drop);
      emit_op(s, OP_drop);
      if (jsx_next_token(s)) goto fail;
      continue;
    }
    if (!token_is_ident(t)) {
      msg = "unexpected token in JSX expression";
      goto fail;
    }
    attr = JS_DupAtom(ctx, s->token.u.ident.atom);
    if (jsx_next_token(s)) goto fail;
    if (s->token.val != '=') {
      if (translate) {
        // after the mark, a valueless name is the translation key
        JS_FreeValue(ctx, explicit_key);
        explicit_key = JS_AtomToString(ctx, attr);
        if (JS_IsException(explicit_key)) {
          explicit_key = JS_UNDEFINED;
          goto fail;
        }
      } else {
        if (jsx_define_constant(s, attr, JS_AtomToString(ctx, JS_ATOM_empty_string))) goto fail;
        translate = false;
      }
      JS_FreeAtom(ctx, attr);
      attr = JS_ATOM_NULL;
      continue;
    }
    // the value
    if (next_token(s)) goto fail;
    bool read_next = true;
    switch (s->token.val) {
      case TOK_STRING: {
        JSValue val;
        if (translate) {
          JSValue attr_str = JS_AtomToString(ctx, attr);
          if (JS_IsException(attr_str)) goto fail;
          val = jsx_translate_text(s, s->token.u.str.str, attr_str, 0);
          JS_FreeValue(ctx, attr_str);
        } else {
          val = JS_DupValue(ctx, s->token.u.str.str);
        }
        if (jsx_define_constant(s, attr, val)) goto fail;
        translate = false;
        break;
      }
      case TOK_NUMBER: {
        JSValue val = s->token.u.num.val;
        if (JS_VALUE_GET_TAG(val) == JS_TAG_INT) {
          emit_op(s, OP_push_i32);
          emit_u32(s, static_cast<uint32_t>(JS_VALUE_GET_INT(val)));
        } else if (emit_push_const(s, val, false)) {
          goto fail;
        }
        jsx_define_attribute(s, attr);
        translate = false;
        break;
      }
      case TOK_TEMPLATE:
        // the template reader reads the token after it
        if (js_parse_template(s, 0, nullptr)) goto fail;
        jsx_define_attribute(s, attr);
        read_next = false;
        break;
      case TOK_TRUE:
        emit_op(s, OP_push_true);
        jsx_define_attribute(s, attr);
        break;
      case TOK_FALSE:
        emit_op(s, OP_push_false);
        jsx_define_attribute(s, attr);
        break;
      case TOK_NULL:
        emit_op(s, OP_null);
        jsx_define_attribute(s, attr);
        break;
      case '{':
        if (attr == JS_ATOM_var) {
          if (jsx_parse_var_binding(s)) {
            msg = "expecting '}'";
            goto fail;
          }
        } else {
          if (next_token(s)) goto fail;
          if (js_parse_assign_expr(s)) goto fail;
          if (s->token.val != '}') {
            msg = "expecting '}'";
            goto fail;
          }
        }
        jsx_define_attribute(s, attr);
        break;
      default: msg = "bad attribute value"; goto fail;
    }
    JS_FreeAtom(ctx, attr);
    attr = JS_ATOM_NULL;
    if (read_next && jsx_next_token(s)) goto fail;
  }

  // the end of the head
  if (class_len) {
    // after every other item: it replaces a class attribute of the head
    if (jsx_define_constant(s, JS_ATOM_class, JS_NewStringLen(ctx, class_list, class_len))) goto fail;
  }
  if (!JS_IsUndefined(explicit_key)) translate = true;
  if (!translate && JS_IsObject(rt->jsx_translate_tags) && tag_atom != JS_ATOM_NULL) {
    JSValue v = JS_GetProperty(ctx, rt->jsx_translate_tags, tag_atom);
    if (JS_IsException(v)) {
      JS_FreeValue(ctx, JS_GetException(ctx));  // a throwing read counts as false
    } else {
      int b = JS_ToBoolFree(ctx, v);
      if (b < 0)
        JS_FreeValue(ctx, JS_GetException(ctx));
      else
        translate = b != 0;
    }
  }

  // the children
  if (!self_closing) {
    for (;;) {
      const uint8_t* chunk_start = s->buf_ptr;
      const uint8_t* chunk_end;
      JSToken text_tok;
      s->last_ptr = s->buf_ptr;
      s->last_line_num = s->token.line_num;
      if (js_parse_jsx_text(s, chunk_start, &text_tok, &chunk_end)) goto fail;
      JSValue text = text_tok.u.str.str;
      if (chunk_end > chunk_start && jsx_text_trimmed_length(chunk_start, chunk_end) != 0) {
        if (translate) {
          if (child_count == 0 && JS_IsFunction(ctx, rt->jsx_translate_text) && chunk_end[0] == '<' &&
              chunk_end[1] == '/') {
            // the element's only content: translated now
            JSValue translated = jsx_translate_text(s, text, tag_str, 1);
            JS_FreeValue(ctx, text);
            text = translated;
            if (JS_IsException(text)) goto fail;
          } else if (JS_IsUndefined(explicit_key)) {
            key->append(chunk_start, static_cast<size_t>(chunk_end - chunk_start));
          }
        }
        if (child_count >= 0xFFFF) {
          JS_FreeValue(ctx, text);
          msg = "too many JSX children";
          goto fail;
        }
        int ret = emit_push_const(s, text, true);
        JS_FreeValue(ctx, text);
        if (ret) goto fail;
        jsx_child_pushed(s, ++child_count);
      } else {
        JS_FreeValue(ctx, text);
      }
      s->buf_ptr = chunk_end;
      if (next_token(s)) goto fail;
      if (s->token.val == '<') {
        if (*s->buf_ptr == '/') {
          // the closing tag
          if (next_token(s)) goto fail;  // "/"
          if (jsx_next_token(s)) goto fail;
          if (s->token.val == '>') {
            if (is_fragment) break;
            continue;  // "</>" inside a named element has no effect
          }
          if (!token_is_ident(s->token.val)) continue;
          if (s->token.u.ident.atom != tag_atom) {
            char head[ATOM_GET_STR_BUF_SIZE], tail[ATOM_GET_STR_BUF_SIZE];
            snprintf(msg_buf, sizeof(msg_buf), "head <%s> and tail </%s> tags do not match",
                     JS_AtomGetStr(ctx, head, sizeof(head), tag_atom),
                     JS_AtomGetStr(ctx, tail, sizeof(tail), s->token.u.ident.atom));
            msg = msg_buf;
            goto fail;
          }
          if (jsx_next_token(s)) goto fail;
          if (s->token.val != '>') {
            msg = "expecting '>' in tail tag";
            goto fail;
          }
          break;
        }
        if (translate && JS_IsUndefined(explicit_key)) key->append_pair("<>");
        if (child_count >= 0xFFFF) {
          msg = "too many JSX children";
          goto fail;
        }
        if (js_parse_jsx(s, depth + 1)) goto fail;
        jsx_child_pushed(s, ++child_count);
      } else if (s->token.val == '{') {
        if (next_token(s)) goto fail;
        if (s->token.val == '}') continue;  // {} produces nothing
        if (child_count >= 0xFFFF) {
          msg = "too many JSX children";
          goto fail;
        }
        if (js_parse_assign_expr(s)) goto fail;
        if (s->token.val != '}') {
          msg = "expected '}'";
          goto fail;
        }
        jsx_child_pushed(s, ++child_count);
        if (translate && JS_IsUndefined(explicit_key)) key->append_pair("{}");
      }
      // any other token: the text goes on after it
    }
  }

  // builder(tag, attributes, children)
  if (child_count < JSX_STACKED_CHILDREN) {
    emit_op(s, OP_array_from);
    emit_u16(s, static_cast<uint16_t>(child_count));
  }
  emit_op(s, OP_call);
  emit_u16(s, 3);

  if (translate && JS_IsFunction(ctx, rt->jsx_translate_node) && child_count > 1) {
    // translateNode(element, key, file name, line); the hook in force now is kept
    if (emit_push_const(s, rt->jsx_translate_node, false)) goto fail;
    emit_op(s, OP_swap);
    JSValue key_str =
        JS_IsUndefined(explicit_key) ? JS_NewStringLen(ctx, key->buf, key->len) : JS_DupValue(ctx, explicit_key);
    if (JS_IsException(key_str)) goto fail;
    int ret = emit_push_const(s, key_str, true);
    JS_FreeValue(ctx, key_str);
    if (ret) goto fail;
    JSValue file_str = JS_NewString(ctx, s->filename ? s->filename : "");
    if (JS_IsException(file_str)) goto fail;
    ret = emit_push_const(s, file_str, true);
    JS_FreeValue(ctx, file_str);
    if (ret) goto fail;
    emit_op(s, OP_push_i32);
    emit_u32(s, static_cast<uint32_t>(s->last_line_num));
    emit_op(s, OP_call);
    emit_u16(s, 4);
  }

  JS_FreeAtom(ctx, tag_atom);
  JS_FreeValue(ctx, tag_str);
  JS_FreeValue(ctx, explicit_key);
  js_free(ctx, key);
  // the outermost element reads the token after it; a nested one leaves
  // its last ">" current and its parent reads on after it
  if (depth == 0) return next_token(s);
  return 0;

fail:
  // the element's own message replaces the error of the failing step
  JS_FreeValue(ctx, JS_GetException(ctx));
  js_parse_error(s, "%s", msg);
  JS_FreeAtom(ctx, attr);
  JS_FreeAtom(ctx, tag_atom);
  JS_FreeValue(ctx, tag_str);
  JS_FreeValue(ctx, explicit_key);
  js_free(ctx, key);
  return -1;
}

// ---- the builder and the global accessors ---------------------------------------------------------

JSValue JS_SetJSXFunction(JSContext* ctx, JSCFunction* func) {
  JSRuntime* rt = ctx->rt;
  JS_FreeValue(ctx, rt->jsx_func);
  rt->jsx_func = JS_UNDEFINED;
  JSValue f = JS_NewCFunction(ctx, func, "JSX", 3);
  if (JS_IsException(f)) return f;
  rt->jsx_func = f;  // the runtime keeps the only reference
  return f;
}

namespace {
enum jsx_hook_id { JSX_HOOK_FUNC, JSX_HOOK_TRANSLATE_TEXT, JSX_HOOK_TRANSLATE_NODE, JSX_HOOK_TRANSLATE_TAGS };

JSValue* jsx_hook_field(JSRuntime* rt, int id) {
  switch (id) {
    case JSX_HOOK_FUNC: return &rt->jsx_func;
    case JSX_HOOK_TRANSLATE_TEXT: return &rt->jsx_translate_text;
    case JSX_HOOK_TRANSLATE_NODE: return &rt->jsx_translate_node;
    default: return &rt->jsx_translate_tags;
  }
}

JSValue jsx_hook_get(JSContext* ctx, JSValueConst this_val, int magic) {
  return JS_DupValue(ctx, *jsx_hook_field(ctx->rt, magic));
}

// Stores an object (functions included); anything else leaves the hook
// undefined and fails with a TypeError.
JSValue jsx_hook_set(JSContext* ctx, JSValueConst this_val, JSValueConst val, int magic) {
  JSValue* field = jsx_hook_field(ctx->rt, magic);
  JSValue old = *field;
  *field = JS_UNDEFINED;
  JS_FreeValue(ctx, old);
  if (!JS_IsObject(val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  *field = JS_DupValue(ctx, val);
  return JS_UNDEFINED;
}

JSValue jsx_translation_context_get(JSContext* ctx, JSValueConst this_val) {
  return JS_NewString(ctx, ctx->rt->translation_context);
}

JSValue jsx_translation_file_name_get(JSContext* ctx, JSValueConst this_val) {
  const char* name = ctx->rt->translation_file_name;
  return JS_NewString(ctx, name ? name : "");
}

JSValue jsx_translation_line_no_get(JSContext* ctx, JSValueConst this_val) {
  return JS_NewUint32(ctx, static_cast<uint32_t>(ctx->rt->translation_line_no));
}

const JSCFunctionListEntry jsx_global_accessors[] = {
    JS_CGETSET_MAGIC_DEF("JSX", jsx_hook_get, jsx_hook_set, JSX_HOOK_FUNC),
    JS_CGETSET_MAGIC_DEF("JSX_translateText", jsx_hook_get, jsx_hook_set, JSX_HOOK_TRANSLATE_TEXT),
    JS_CGETSET_MAGIC_DEF("JSX_translateNode", jsx_hook_get, jsx_hook_set, JSX_HOOK_TRANSLATE_NODE),
    JS_CGETSET_MAGIC_DEF("JSX_translateTags", jsx_hook_get, jsx_hook_set, JSX_HOOK_TRANSLATE_TAGS),
    JS_CGETSET_DEF("JSX_translationContext", jsx_translation_context_get, nullptr),
    JS_CGETSET_DEF("JSX_translationFileName", jsx_translation_file_name_get, nullptr),
    JS_CGETSET_DEF("JSX_translationLineNo", jsx_translation_line_no_get, nullptr),
};
}  // namespace

int js_add_jsx_global_accessors(JSContext* ctx) {
  // the entries are configurable and not enumerable
  JS_SetPropertyFunctionList(ctx, ctx->global_obj, jsx_global_accessors,
                             static_cast<int>(sizeof(jsx_global_accessors) / sizeof(jsx_global_accessors[0])));
  return JS_IsNull(ctx->rt->current_exception) ? 0 : -1;
}
