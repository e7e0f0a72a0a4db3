// The regular-expression compiler: a recursive-descent parser of ECMAScript
// patterns that emits the byte program while it reads, patches jump offsets
// afterwards and moves emitted code to put loops and forks in front of an
// atom. Also the escape reader shared with the tokenizer, the case
// canonicalization shared with the executor, and the header accessors.
#include "engine/jsengine/regexp/js_regexp.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/unicode/js_unicode.h"

const uint8_t regex_opcode_size[REOP_COUNT] = {
    1,   // invalid
    3,   // char16
    5,   // char32
    1,   // dot
    1,   // any
    1,   // line_start
    1,   // line_end
    5,   // goto
    5,   // fork_jump_first
    5,   // fork_next_first
    1,   // match
    2,   // capture_start
    2,   // capture_end
    3,   // capture_reset
    5,   // count_loop
    5,   // push_count
    1,   // pop
    1,   // word_boundary
    1,   // not_word_boundary
    2,   // backref
    2,   // backref_backward
    3,   // class16
    3,   // class32
    5,   // lookahead
    5,   // negative_lookahead
    1,   // push_position
    5,   // jump_if_advanced
    1,   // step_back
    17,  // greedy_simple_repeat
};

namespace {

constexpr int capture_count_max = 255;
constexpr int stack_size_max = 255;
constexpr int interval_count_max = 65534;  // the 16-bit count of a class, 65535 excluded
constexpr int32_t quant_inf = INT32_MAX;   // an unbounded maximum
// The largest program: every position and offset stays a positive 32-bit
// value, whatever nesting of copied atoms a pattern asks for.
constexpr size_t code_len_max = static_cast<size_t>(INT32_MAX) / 2;
// A class escape (\d, \p{...}, ...) answers this marker instead of a character.
constexpr int class_range_base = 0x40000000;

struct REParseState {
  DynBuf byte_code;
  const uint8_t* buf_ptr;
  const uint8_t* buf_end;
  const uint8_t* buf_start;
  int re_flags;
  bool is_unicode;
  bool ignore_case;
  bool dotall;
  int capture_count;        // groups opened so far, group 0 included
  int total_capture_count;  // groups of the whole pattern; -1 until the pre-scan ran
  int has_named_captures;   // -1 unknown, 0 no, 1 yes
  void* opaque;
  DynBuf group_names;
  // the error message, or the group name being read
  union {
    char error_msg[128];
    char tmp_buf[128];
  } u;
};

JS_PRINTF_FORMAT(2, 3) int re_parse_error(REParseState* s, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  format_to_buffer_va(s->u.error_msg, sizeof(s->u.error_msg), fmt, ap);
  va_end(ap);
  return -1;
}

int re_parse_out_of_memory(REParseState* s) { return re_parse_error(s, "out of memory"); }

// ---- emission ------------------------------------------------------------------------------

// Opens len bytes at pos, moving what follows.
int dbuf_insert(DynBuf* b, size_t pos, size_t len) {
  if (dbuf_realloc(b, b->size + len)) return -1;
  memmove(b->buf + pos + len, b->buf + pos, b->size - pos);
  b->size += len;
  return 0;
}

inline int code_pos(REParseState* s) { return static_cast<int>(s->byte_code.size); }

void re_emit_op(REParseState* s, int op) { dbuf_putc(&s->byte_code, static_cast<uint8_t>(op)); }

void re_emit_op_u8(REParseState* s, int op, uint32_t val) {
  dbuf_putc(&s->byte_code, static_cast<uint8_t>(op));
  dbuf_putc(&s->byte_code, static_cast<uint8_t>(val));
}

void re_emit_op_u16(REParseState* s, int op, uint32_t val) {
  dbuf_putc(&s->byte_code, static_cast<uint8_t>(op));
  dbuf_put_u16(&s->byte_code, val);
}

// Emits op and a 32-bit operand; answers the operand's position.
int re_emit_op_u32(REParseState* s, int op, uint32_t val) {
  dbuf_putc(&s->byte_code, static_cast<uint8_t>(op));
  int pos = code_pos(s);
  dbuf_put_u32(&s->byte_code, val);
  return pos;
}

// Emits a jump to the code position target.
void re_emit_goto(REParseState* s, int op, int target) {
  dbuf_putc(&s->byte_code, static_cast<uint8_t>(op));
  dbuf_put_u32(&s->byte_code, static_cast<uint32_t>(target - (code_pos(s) + 4)));
}

// Writes the operand of a jump emitted earlier so that it reaches the end of
// the code (nothing once the buffer failed).
void re_patch_to_end(REParseState* s, int operand_pos) {
  if (dbuf_error(&s->byte_code)) return;
  put_u32(s->byte_code.buf + operand_pos, static_cast<uint32_t>(code_pos(s) - (operand_pos + 4)));
}

// A decimal number at *pp: saturating at INT32_MAX, or (not saturating) -1
// when it overflows.
int parse_digits(const uint8_t** pp, bool allow_overflow) {
  const uint8_t* p = *pp;
  uint64_t v = 0;
  bool overflow = false;
  while (is_digit(*p)) {
    v = v * 10 + (*p++ - '0');
    if (v > static_cast<uint64_t>(INT32_MAX)) {
      overflow = true;
      v = INT32_MAX;
    }
  }
  *pp = p;
  if (overflow && !allow_overflow) return -1;
  return static_cast<int>(v);
}

int re_parse_expect(REParseState* s, const uint8_t** pp, int c) {
  if (**pp != c) return re_parse_error(s, "expecting '%c'", c);
  (*pp)++;
  return 0;
}

inline bool is_hi_surrogate(uint32_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool is_lo_surrogate(uint32_t c) { return c >= 0xDC00 && c < 0xE000; }
inline uint32_t from_surrogates(uint32_t hi, uint32_t lo) { return (((hi & 0x3FF) << 10) | (lo & 0x3FF)) + 0x10000; }

// ---- class sets ------------------------------------------------------------------------------
//
// While a class is read its members are appended as intervals in any order;
// normalize_set sorts and merges them once at the end.

int append_interval(RangeSet* cr, uint32_t c1, uint32_t c2_exclusive) {
  if (range_set_reserve(cr, cr->len + 2)) return -1;
  cr->points[cr->len++] = c1;
  cr->points[cr->len++] = c2_exclusive;
  return 0;
}

int append_set(RangeSet* cr, const RangeSet* a) {
  if (a->len == 0) return 0;
  if (range_set_reserve(cr, cr->len + a->len)) return -1;
  memcpy(cr->points + cr->len, a->points, sizeof(uint32_t) * static_cast<size_t>(a->len));
  cr->len += a->len;
  return 0;
}

int cmp_interval(const void* a, const void* b, void*) {
  uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
  return x < y ? -1 : x > y;
}

// Sorts the appended intervals and merges those that overlap or touch.
void normalize_set(RangeSet* cr) {
  if (cr->len < 4) return;
  rqsort(cr->points, static_cast<size_t>(cr->len / 2), 2 * sizeof(uint32_t), cmp_interval, nullptr);
  uint32_t* pt = cr->points;
  int j = 0;
  for (int i = 0; i < cr->len; i += 2) {
    uint32_t a = pt[i], b = pt[i + 1];
    if (a >= b) continue;
    if (j > 0 && a <= pt[j - 1]) {
      if (b > pt[j - 1]) pt[j - 1] = b;
    } else {
      pt[j++] = a;
      pt[j++] = b;
    }
  }
  cr->len = j;
}

// The built-in classes of \d, \s and \w (inclusive pairs).
const uint32_t char_range_d[] = {0x30, 0x39};
const uint32_t char_range_s[] = {0x09,   0x0D,   0x20,   0x20,   0xA0,   0xA0,   0x1680, 0x1680, 0x2000, 0x200A,
                                 0x2028, 0x2029, 0x202F, 0x202F, 0x205F, 0x205F, 0x3000, 0x3000, 0xFEFF, 0xFEFF};
const uint32_t char_range_w[] = {0x30, 0x39, 0x41, 0x5A, 0x5F, 0x5F, 0x61, 0x7A};
// Under the u and i flags the word characters also hold the two characters
// whose case folding is an ASCII word character (long s and the Kelvin sign),
// so that \w and \W stay complements after case closure.
const uint32_t char_range_w_iu[] = {0x30, 0x39, 0x41, 0x5A, 0x5F, 0x5F, 0x61, 0x7A, 0x17F, 0x17F, 0x212A, 0x212A};

int builtin_class(REParseState* s, RangeSet* cr, const uint32_t* ranges, int count, bool invert) {
  range_set_init(cr, s->opaque, lre_realloc);
  for (int i = 0; i < count; i += 2)
    if (range_set_add_interval(cr, ranges[i], ranges[i + 1] + 1)) goto fail;
  if (invert && range_set_invert(cr)) goto fail;
  return 0;
fail:
  range_set_free(cr);
  return re_parse_out_of_memory(s);
}

struct closure_state {
  RangeSet* extra;
  bool is_unicode;
};

int add_canonical(void* opaque, uint32_t c) {
  closure_state* st = static_cast<closure_state*>(opaque);
  uint32_t canon = regex_canonicalize_char(c, st->is_unicode);
  if (canon != c && append_interval(st->extra, canon, canon + 1)) return -1;
  return 0;
}

// Closes a normalized set under canonicalization: adds the canonical form of
// every member. Only the members of the case-conversion runs can have a
// canonical form other than themselves.
int regex_class_ignore_case(REParseState* s, RangeSet* cr) {
  RangeSet extra;
  range_set_init(&extra, s->opaque, lre_realloc);
  closure_state st{&extra, s->is_unicode};
  int ret = 0;
  for (int i = 0; i < cr->len && ret == 0; i += 2) {
    uint32_t a = cr->points[i], b = cr->points[i + 1];
    if (a > 0x10FFFF) break;
    if (b > 0x110000) b = 0x110000;
    ret = unicode_case_members(a, b, add_canonical, &st);
  }
  if (ret == 0) ret = append_set(cr, &extra);
  range_set_free(&extra);
  if (ret) return re_parse_out_of_memory(s);
  normalize_set(cr);
  return 0;
}

int regex_emit_class(REParseState* s, const RangeSet* cr) {
  int n = cr->len / 2;
  if (n > interval_count_max) return re_parse_error(s, "too many ranges");
  if (n == 0) {
    // an empty class never matches
    re_emit_op_u32(s, REOP_char32, 0xFFFFFFFF);
    return 0;
  }
  uint32_t high = cr->points[cr->len - 1];
  bool class16 = high <= 0xFFFF || (high == 0xFFFFFFFF && cr->points[cr->len - 2] <= 0xFFFF);
  re_emit_op_u16(s, class16 ? REOP_class16 : REOP_class32, static_cast<uint32_t>(n));
  uint8_t map[REGEX_CLASS_MAP_BYTES] = {};
  for (int i = 0; i < cr->len; i += 2) {
    uint32_t low = cr->points[i];
    uint32_t last = cr->points[i + 1] - 1;  // inclusive
    if (class16) {
      dbuf_put_u16(&s->byte_code, low);
      // an interval that runs beyond every code point is stored with 0xFFFF
      dbuf_put_u16(&s->byte_code, last > 0xFFFF ? 0xFFFF : last);
      for (uint32_t u = low; u <= last && u < 8 * REGEX_CLASS_MAP_BYTES; u++)
        map[u >> 3] = static_cast<uint8_t>(map[u >> 3] | 1u << (u & 7));
    } else {
      dbuf_put_u32(&s->byte_code, low);
      dbuf_put_u32(&s->byte_code, last);
    }
  }
  if (class16) dbuf_put(&s->byte_code, map, sizeof(map));
  return 0;
}

// ---- unicode properties ----------------------------------------------------------------------

inline bool is_prop_char(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// \p{...} or \P{...} (*pp after the letter) into cr.
int regex_parse_property(REParseState* s, RangeSet* cr, const uint8_t** pp, bool is_inv) {
  const uint8_t* p = *pp;
  char name[64], value[64];
  if (*p != '{') return re_parse_error(s, "expecting '{' after \\p");
  p++;
  size_t n = 0;
  while (is_prop_char(*p)) {
    if (n >= sizeof(name) - 1) return re_parse_error(s, "unknown unicode property name");
    name[n++] = static_cast<char>(*p++);
  }
  name[n] = 0;
  bool has_value = false;
  n = 0;
  if (*p == '=') {
    has_value = true;
    p++;
    while (is_prop_char(*p)) {
      if (n >= sizeof(value) - 1) return re_parse_error(s, "unknown unicode property value");
      value[n++] = static_cast<char>(*p++);
    }
  }
  value[n] = 0;
  if (*p != '}') return re_parse_error(s, "expecting '}'");
  p++;

  range_set_init(cr, s->opaque, lre_realloc);
  int ret;
  bool is_ext = false;
  if (has_value && (!strcmp(name, "Script") || !strcmp(name, "sc") ||
                    (is_ext = !strcmp(name, "Script_Extensions") || !strcmp(name, "scx")))) {
    ret = unicode_script_set(cr, value, is_ext);
    if (ret == -2) {
      range_set_free(cr);
      return re_parse_error(s, "unknown unicode script");
    }
  } else if (has_value && (!strcmp(name, "General_Category") || !strcmp(name, "gc"))) {
    ret = unicode_general_category_set(cr, value);
    if (ret == -2) {
      range_set_free(cr);
      return re_parse_error(s, "unknown unicode general category");
    }
  } else if (has_value) {
    range_set_free(cr);
    return re_parse_error(s, "unknown unicode property name");
  } else {
    // a lone name: a general category first, then a binary property
    ret = unicode_general_category_set(cr, name);
    if (ret == -2) ret = unicode_binary_property_set(cr, name);
    if (ret == -2) {
      range_set_free(cr);
      return re_parse_error(s, "unknown unicode property name");
    }
  }
  if (ret == 0 && is_inv) ret = range_set_invert(cr);
  if (ret) {
    range_set_free(cr);
    return re_parse_out_of_memory(s);
  }
  *pp = p;
  return 0;
}

// ---- class atoms -----------------------------------------------------------------------------

// Reads one character of the pattern text at *pp (UTF-8; CESU-8 outside
// unicode mode): the code point, or -1 after setting the error.
int read_pattern_char(REParseState* s, const uint8_t** pp) {
  const uint8_t* p = *pp;
  int c = *p;
  if (c < 128) {
    *pp = p + 1;
    return c;
  }
  const uint8_t* p_next;
  c = unicode_from_utf8(p, static_cast<int>(s->buf_end - p), &p_next);
  if (c < 0 || c > 0x10FFFF || (c > 0xFFFF && !s->is_unicode)) return re_parse_error(s, "malformed unicode char");
  *pp = p_next;
  return c;
}

// One class member or plain atom at *pp: a character, or class_range_base
// with the class escape's set in cr (to be freed by the caller); -1 after an
// error.
int regex_parse_class_atom(REParseState* s, RangeSet* cr, const uint8_t** pp, bool inclass) {
  const uint8_t* p = *pp;
  int c = *p;
  if (c == '\\') {
    p++;
    if (p >= s->buf_end) goto unexpected_end;
    c = *p++;
    switch (c) {
      case 'd':
      case 'D':
        if (builtin_class(s, cr, char_range_d, 2, c == 'D')) return -1;
        c = class_range_base;
        break;
      case 's':
      case 'S':
        if (builtin_class(s, cr, char_range_s, sizeof(char_range_s) / sizeof(uint32_t), c == 'S')) return -1;
        c = class_range_base;
        break;
      case 'w':
      case 'W':
        if (s->is_unicode && s->ignore_case) {
          if (builtin_class(s, cr, char_range_w_iu, sizeof(char_range_w_iu) / sizeof(uint32_t), c == 'W')) return -1;
        } else if (builtin_class(s, cr, char_range_w, sizeof(char_range_w) / sizeof(uint32_t), c == 'W')) {
          return -1;
        }
        c = class_range_base;
        break;
      case 'c':
        c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (((c >= '0' && c <= '9') || c == '_') && inclass && !s->is_unicode)) {
          c &= 0x1F;
          p++;
        } else if (s->is_unicode) {
          goto invalid_escape;
        } else {
          // a literal backslash; the c is read next
          p--;
          c = '\\';
        }
        break;
      case '-':
        // an escaped dash is a dash inside a class (in unicode mode too)
        if (!inclass && s->is_unicode) goto invalid_escape;
        break;
      case 'p':
      case 'P':
        if (s->is_unicode) {
          if (regex_parse_property(s, cr, &p, c == 'P')) return -1;
          c = class_range_base;
          break;
        }
        [[fallthrough]];
      default: {
        p--;
        int ret = lre_parse_escape(&p, s->is_unicode ? 2 : 0);
        if (ret >= 0) {
          c = ret;
        } else if ((ret == -2 && *p != 0 && strchr("^$\\.*+?()[]{}|/", *p)) || !s->is_unicode) {
          // the character after the backslash stands for itself
          if (p >= s->buf_end) goto unexpected_end;
          c = read_pattern_char(s, &p);
          if (c < 0) return -1;
        } else {
          goto invalid_escape;
        }
        break;
      }
    }
  } else if (c == 0 && p >= s->buf_end) {
    goto unexpected_end;
  } else {
    c = read_pattern_char(s, &p);
    if (c < 0) return -1;
  }
  *pp = p;
  return c;
unexpected_end:
  return re_parse_error(s, "unexpected end");
invalid_escape:
  return re_parse_error(s, "invalid escape sequence in regular expression");
}

int regex_parse_class(REParseState* s) {
  const uint8_t* p = s->buf_ptr + 1;  // after '['
  bool invert = false;
  RangeSet cr, cr1;
  range_set_init(&cr, s->opaque, lre_realloc);
  range_set_init(&cr1, s->opaque, lre_realloc);
  if (*p == '^') {
    p++;
    invert = true;
  }
  for (;;) {
    if (*p == ']') break;
    int c1 = regex_parse_class_atom(s, &cr1, &p, true);
    if (c1 < 0) goto fail;
    if (*p == '-' && p[1] != ']') {
      const uint8_t* p0 = p + 1;
      if (c1 >= class_range_base) {
        if (s->is_unicode) goto invalid_class_range;
        goto class_atom;  // the dash is a literal
      }
      RangeSet cr2;
      int c2 = regex_parse_class_atom(s, &cr2, &p0, true);
      if (c2 < 0) goto fail;
      if (c2 >= class_range_base) {
        range_set_free(&cr2);
        if (s->is_unicode) goto invalid_class_range;
        goto class_atom;  // the dash is a literal, the escape is read again
      }
      if (c2 < c1) goto invalid_class_range;
      p = p0;
      if (append_interval(&cr, static_cast<uint32_t>(c1), static_cast<uint32_t>(c2) + 1)) goto memory;
      continue;
    }
  class_atom:
    if (c1 >= class_range_base) {
      int r = append_set(&cr, &cr1);
      range_set_free(&cr1);
      if (r) goto memory;
    } else if (append_interval(&cr, static_cast<uint32_t>(c1), static_cast<uint32_t>(c1) + 1)) {
      goto memory;
    }
  }
  p++;  // ']'
  normalize_set(&cr);
  if (s->ignore_case && regex_class_ignore_case(s, &cr)) goto fail;
  if (invert && range_set_invert(&cr)) goto memory;
  if (regex_emit_class(s, &cr)) goto fail;
  range_set_free(&cr);
  s->buf_ptr = p;
  return 0;
invalid_class_range:
  re_parse_error(s, "invalid class range");
  goto fail;
memory:
  re_parse_out_of_memory(s);
fail:
  range_set_free(&cr1);
  range_set_free(&cr);
  return -1;
}

// ---- group names -----------------------------------------------------------------------------

// Reads a group name up to '>' (*pp after '<') into s->u.tmp_buf as UTF-8;
// -1 for an invalid name (nothing reported).
int regex_parse_group_name(REParseState* s, const uint8_t** pp) {
  const uint8_t* p = *pp;
  char* buf = s->u.tmp_buf;
  size_t len = 0;
  for (;;) {
    uint32_t c = *p;
    if (c == '\\') {
      p++;
      if (*p != 'u') return -1;
      int r = lre_parse_escape(&p, 2);
      if (r < 0) return -1;
      c = static_cast<uint32_t>(r);
    } else if (c == '>') {
      break;
    } else if (c >= 128) {
      const uint8_t* p_next;
      int r = unicode_from_utf8(p, static_cast<int>(s->buf_end - p), &p_next);
      if (r < 0) return -1;
      c = static_cast<uint32_t>(r);
      p = p_next;
      if (is_hi_surrogate(c) && p < s->buf_end) {
        // a pair encoded as two surrogates
        r = unicode_from_utf8(p, static_cast<int>(s->buf_end - p), &p_next);
        if (r >= 0 && is_lo_surrogate(static_cast<uint32_t>(r))) {
          c = from_surrogates(c, static_cast<uint32_t>(r));
          p = p_next;
        }
      }
    } else {
      p++;
    }
    if (c > 0x10FFFF) return -1;
    if (len == 0 ? !lre_is_id_start(c) : !lre_is_id_continue(c)) return -1;
    if (len + UTF8_CHAR_LEN_MAX + 1 > sizeof(s->u.tmp_buf)) return -1;
    len += unicode_to_utf8(reinterpret_cast<uint8_t*>(buf) + len, c);
  }
  if (len == 0) return -1;
  buf[len] = 0;
  *pp = p + 1;
  return 0;
}

// The number of the group named name among the groups parsed so far, or -1.
int find_group_name(REParseState* s, const char* name) {
  const char* p = reinterpret_cast<const char*>(s->group_names.buf);
  if (!p) return -1;
  const char* end = p + s->group_names.size;
  for (int n = 1; p < end; n++) {
    size_t len = strlen(p);
    if (len != 0 && !strcmp(p, name)) return n;
    p += len + 1;
  }
  return -1;
}

// The pre-scan of the whole pattern: counts the capture groups ('(' not
// followed by '?', and '(?<' not followed by '=' or '!'), up to 255, and
// notes whether any has a name. With a name, answers the number of the group
// of that name, or -1; otherwise the count, group 0 included.
int regex_scan_captures(REParseState* s, const char* name) {
  char wanted[128];
  if (name) pstrcpy(wanted, sizeof(wanted), name);
  int count = 1;
  s->has_named_captures = 0;
  for (const uint8_t* p = s->buf_start; p < s->buf_end; p++) {
    switch (*p) {
      case '\\': p++; break;
      case '[':
        // a bracketed class, to its unescaped ']'
        for (p++; p < s->buf_end && *p != ']'; p++)
          if (*p == '\\') p++;
        break;
      case '(':
        if (p[1] != '?') {
          if (count < capture_count_max) count++;
        } else if (p[2] == '<' && p[3] != '=' && p[3] != '!') {
          s->has_named_captures = 1;
          if (count < capture_count_max) count++;
          if (name) {
            const uint8_t* q = p + 3;
            if (!regex_parse_group_name(s, &q) && !strcmp(s->u.tmp_buf, wanted)) return count - 1;
          }
        }
        break;
    }
  }
  return name ? -1 : count;
}

bool has_named_captures(REParseState* s) {
  if (s->has_named_captures < 0) regex_scan_captures(s, nullptr);
  return s->has_named_captures > 0;
}

int total_capture_count(REParseState* s) {
  if (s->total_capture_count < 0) s->total_capture_count = regex_scan_captures(s, nullptr);
  return s->total_capture_count;
}

// ---- code analyses ---------------------------------------------------------------------------

inline int instruction_size(const uint8_t* bc, int pos) { return regex_instruction_size(bc, pos); }

// The characters one run of a simple atom consumes: an atom of character
// matchers and zero-width tests only; -1 for any other atom.
int simple_atom_chars(const uint8_t* bc, int len) {
  int count = 0;
  for (int pos = 0; pos < len; pos += instruction_size(bc, pos)) {
    switch (bc[pos]) {
      case REOP_char16:
      case REOP_char32:
      case REOP_dot:
      case REOP_any:
      case REOP_class16:
      case REOP_class32: count++; break;
      case REOP_line_start:
      case REOP_line_end:
      case REOP_word_boundary:
      case REOP_not_word_boundary: break;
      default: return -1;
    }
  }
  return count;
}

// Whether an atom always consumes input: 1 when its first deciding
// instruction is a character matcher, 0 when it may match empty, -1
// (undecided) when it refers back to a group it captures itself.
int regex_check_advance(const uint8_t* bc, int len) {
  int ret = -2;
  uint8_t captured[capture_count_max + 1] = {};
  uint8_t referenced[capture_count_max + 1] = {};
  for (int pos = 0; pos < len; pos += instruction_size(bc, pos)) {
    int op = bc[pos];
    switch (op) {
      case REOP_line_start:
      case REOP_line_end:
      case REOP_word_boundary:
      case REOP_not_word_boundary:
      case REOP_push_count:
      case REOP_push_position:
      case REOP_pop:
      case REOP_step_back:
      case REOP_capture_reset: break;
      case REOP_capture_start:
      case REOP_capture_end: captured[bc[pos + 1]] = 1; break;
      case REOP_backref:
      case REOP_backref_backward: referenced[bc[pos + 1]] = 1; break;
      case REOP_char16:
      case REOP_char32:
      case REOP_dot:
      case REOP_any:
      case REOP_class16:
      case REOP_class32:
        if (ret == -2) ret = 1;
        break;
      default:
        if (ret == -2) ret = 0;
        break;
    }
  }
  if (ret == -2) ret = 0;
  for (int i = 0; i <= capture_count_max; i++)
    if (captured[i] && referenced[i]) return -1;
  return ret;
}

// The deepest value-stack use of the program, or -1 above 255.
int regex_compute_stack_size(const uint8_t* bc_buf, int bc_buf_len) {
  int stack_size = 0, stack_size_max_seen = 0;
  int pos = 0;
  while (pos < bc_buf_len) {
    int opcode = bc_buf[pos];
    js_assert(opcode < REOP_COUNT);
    int len = instruction_size(bc_buf, pos);
    js_assert((pos + len) <= bc_buf_len);
    switch (opcode) {
      case REOP_push_count:
      case REOP_push_position:
        stack_size++;
        if (stack_size > stack_size_max_seen) {
          if (stack_size > stack_size_max) return -1;
          stack_size_max_seen = stack_size;
        }
        break;
      case REOP_pop:
      case REOP_jump_if_advanced:
        js_assert(stack_size > 0);
        stack_size--;
        break;
    }
    pos += len;
  }
  return stack_size_max_seen;
}

// ---- terms, alternatives, disjunctions ----------------------------------------------------

int regex_parse_disjunction(REParseState* s, bool is_backward_dir);

// The code of a quantifier over the atom emitted from last_atom_start (which
// opened the groups from last_capture_count on).
int regex_emit_quantifier(REParseState* s, int last_atom_start, int last_capture_count, int quant_min, int quant_max,
                          bool greedy) {
  DynBuf* bc = &s->byte_code;
  if (dbuf_error(bc)) return re_parse_out_of_memory(s);
  int len = code_pos(s) - last_atom_start;

  // a greedy repetition of one-character matchers: one state per run
  if (quant_max > 0 && greedy) {
    int n_chars = simple_atom_chars(bc->buf + last_atom_start, len);
    if (n_chars > 0) {
      re_emit_op(s, REOP_match);
      if (dbuf_insert(bc, static_cast<size_t>(last_atom_start), 17)) return re_parse_out_of_memory(s);
      uint8_t* q = bc->buf + last_atom_start;
      q[0] = REOP_greedy_simple_repeat;
      put_u32(q + 1, static_cast<uint32_t>(len + 1));
      put_u32(q + 5, static_cast<uint32_t>(quant_min));
      put_u32(q + 9, static_cast<uint32_t>(quant_max));
      put_u32(q + 13, static_cast<uint32_t>(n_chars));
      return 0;
    }
  }

  // An optional iteration that consumes nothing fails (and the repetition
  // ends with what it had before it), unless the atom is known to consume
  // input: a saved position before the atom, REOP_jump_if_advanced after it.
  int add_zero_advance_check = regex_check_advance(bc->buf + last_atom_start, len) == 1 ? 0 : 1;

  // The groups of the atom are cleared before each iteration.
  if (last_capture_count != s->capture_count && quant_max > 0) {
    if (dbuf_insert(bc, static_cast<size_t>(last_atom_start), 3)) return re_parse_out_of_memory(s);
    uint8_t* q = bc->buf + last_atom_start;
    q[0] = REOP_capture_reset;
    q[1] = static_cast<uint8_t>(last_capture_count);
    q[2] = static_cast<uint8_t>(s->capture_count - 1);
    len += 3;
  }

  int fork_op = greedy ? REOP_fork_next_first : REOP_fork_jump_first;
  if (quant_min == 0) {
    if (quant_max == 0) {
      bc->size = static_cast<size_t>(last_atom_start);  // the atom never runs
    } else if (quant_max == 1) {
      //   fork end; [push_position]; atom; [jump_if_advanced end]; end:
      int add = 5 + add_zero_advance_check;
      if (dbuf_insert(bc, static_cast<size_t>(last_atom_start), static_cast<size_t>(add)))
        return re_parse_out_of_memory(s);
      bc->buf[last_atom_start] = static_cast<uint8_t>(fork_op);
      put_u32(bc->buf + last_atom_start + 1, static_cast<uint32_t>(add_zero_advance_check * 6 + len));
      if (add_zero_advance_check) {
        bc->buf[last_atom_start + 5] = REOP_push_position;
        re_emit_op_u32(s, REOP_jump_if_advanced, 0);
      }
    } else if (quant_max == quant_inf) {
      //   L: fork end; [push_position]; atom; goto L (or jump_if_advanced L)
      int add = 5 + add_zero_advance_check;
      if (dbuf_insert(bc, static_cast<size_t>(last_atom_start), static_cast<size_t>(add)))
        return re_parse_out_of_memory(s);
      bc->buf[last_atom_start] = static_cast<uint8_t>(fork_op);
      put_u32(bc->buf + last_atom_start + 1, static_cast<uint32_t>(add_zero_advance_check + len + 5));
      if (add_zero_advance_check) bc->buf[last_atom_start + 5] = REOP_push_position;
      re_emit_goto(s, add_zero_advance_check ? REOP_jump_if_advanced : REOP_goto, last_atom_start);
    } else {
      //   push_count max; L: fork end; [push_position]; atom; [jump_if_advanced +0];
      //   count_loop L; end: pop
      int add = 10 + add_zero_advance_check;
      if (dbuf_insert(bc, static_cast<size_t>(last_atom_start), static_cast<size_t>(add)))
        return re_parse_out_of_memory(s);
      uint8_t* q = bc->buf + last_atom_start;
      q[0] = REOP_push_count;
      put_u32(q + 1, static_cast<uint32_t>(quant_max));
      q[5] = static_cast<uint8_t>(fork_op);
      put_u32(q + 6, static_cast<uint32_t>(add_zero_advance_check * 6 + len + 5));
      if (add_zero_advance_check) {
        q[10] = REOP_push_position;
        re_emit_op_u32(s, REOP_jump_if_advanced, 0);
      }
      re_emit_goto(s, REOP_count_loop, last_atom_start + 5);
      re_emit_op(s, REOP_pop);
    }
  } else if (quant_min == 1 && quant_max == quant_inf && !add_zero_advance_check) {
    //   L: atom; fork L
    re_emit_goto(s, greedy ? REOP_fork_jump_first : REOP_fork_next_first, last_atom_start);
  } else {
    int atom_start = last_atom_start;
    if (quant_min > 1) {
      //   push_count min; L: atom; count_loop L; pop
      if (dbuf_insert(bc, static_cast<size_t>(last_atom_start), 5)) return re_parse_out_of_memory(s);
      bc->buf[last_atom_start] = REOP_push_count;
      put_u32(bc->buf + last_atom_start + 1, static_cast<uint32_t>(quant_min));
      atom_start += 5;
      re_emit_goto(s, REOP_count_loop, atom_start);
      re_emit_op(s, REOP_pop);
    }
    if (quant_max > quant_min) {
      if (dbuf_error(bc)) return re_parse_out_of_memory(s);
      if (bc->size + static_cast<size_t>(len) > code_len_max) return re_parse_out_of_memory(s);
      if (quant_max == quant_inf) {
        //   L: fork end; [push_position]; copy of the atom; goto L (or jump_if_advanced L)
        int loop = code_pos(s);
        re_emit_op_u32(s, fork_op, static_cast<uint32_t>(add_zero_advance_check + len + 5));
        if (add_zero_advance_check) re_emit_op(s, REOP_push_position);
        dbuf_put_self(bc, static_cast<size_t>(atom_start), static_cast<size_t>(len));
        re_emit_goto(s, add_zero_advance_check ? REOP_jump_if_advanced : REOP_goto, loop);
      } else {
        //   push_count (max - min); L: fork end; [push_position]; copy of the atom;
        //   [jump_if_advanced +0]; count_loop L; end: pop
        re_emit_op_u32(s, REOP_push_count, static_cast<uint32_t>(quant_max - quant_min));
        int loop = code_pos(s);
        re_emit_op_u32(s, fork_op, static_cast<uint32_t>(add_zero_advance_check * 6 + len + 5));
        if (add_zero_advance_check) re_emit_op(s, REOP_push_position);
        dbuf_put_self(bc, static_cast<size_t>(atom_start), static_cast<size_t>(len));
        if (add_zero_advance_check) re_emit_op_u32(s, REOP_jump_if_advanced, 0);
        re_emit_goto(s, REOP_count_loop, loop);
        re_emit_op(s, REOP_pop);
      }
    }
  }
  return 0;
}

int regex_parse_term(REParseState* s, bool is_backward_dir) {
  const uint8_t* p = s->buf_ptr;
  int c = *p;
  int last_atom_start = -1;
  int last_capture_count = 0;
  int quant_min, quant_max;
  const uint8_t* q;
  RangeSet cr;

  switch (c) {
    case '^':
      p++;
      re_emit_op(s, REOP_line_start);
      break;
    case '$':
      p++;
      re_emit_op(s, REOP_line_end);
      break;
    case '.':
      p++;
      last_atom_start = code_pos(s);
      last_capture_count = s->capture_count;
      if (is_backward_dir) re_emit_op(s, REOP_step_back);
      re_emit_op(s, s->dotall ? REOP_any : REOP_dot);
      if (is_backward_dir) re_emit_op(s, REOP_step_back);
      break;
    case '{':
      if (s->is_unicode) return re_parse_error(s, "syntax error");
      if (is_digit(p[1])) {
        // a complete {n}, {n,} or {n,m} quantifies nothing
        const uint8_t* p1 = p + 1;
        parse_digits(&p1, true);
        if (*p1 == ',') {
          p1++;
          if (is_digit(*p1)) parse_digits(&p1, true);
        }
        if (*p1 == '}') return re_parse_error(s, "nothing to repeat");
      }
      goto parse_class_atom;
    case '*':
    case '+':
    case '?': return re_parse_error(s, "nothing to repeat");
    case '(':
      if (p[1] == '?') {
        bool is_neg, is_backward_lookahead;
        if (p[2] == ':') {
          p += 3;
          last_atom_start = code_pos(s);
          last_capture_count = s->capture_count;
          s->buf_ptr = p;
          if (regex_parse_disjunction(s, is_backward_dir)) return -1;
          p = s->buf_ptr;
          if (re_parse_expect(s, &p, ')')) return -1;
          break;
        } else if (p[2] == '=' || p[2] == '!') {
          is_neg = p[2] == '!';
          is_backward_lookahead = false;
          p += 3;
        } else if (p[2] == '<' && (p[3] == '=' || p[3] == '!')) {
          is_neg = p[3] == '!';
          is_backward_lookahead = true;
          p += 4;
        } else if (p[2] == '<') {
          p += 3;
          if (regex_parse_group_name(s, &p)) return re_parse_error(s, "invalid group name");
          if (find_group_name(s, s->u.tmp_buf) > 0) return re_parse_error(s, "duplicate group name");
          dbuf_put(&s->group_names, reinterpret_cast<const uint8_t*>(s->u.tmp_buf), strlen(s->u.tmp_buf) + 1);
          s->has_named_captures = 1;
          goto parse_capture;
        } else {
          return re_parse_error(s, "invalid group");
        }
        // lookahead or lookbehind; only forward lookaheads outside unicode
        // mode take a quantifier
        if (!is_backward_lookahead && !s->is_unicode) {
          last_atom_start = code_pos(s);
          last_capture_count = s->capture_count;
        }
        int pos = re_emit_op_u32(s, is_neg ? REOP_negative_lookahead : REOP_lookahead, 0);
        s->buf_ptr = p;
        if (regex_parse_disjunction(s, is_backward_lookahead)) return -1;
        p = s->buf_ptr;
        if (re_parse_expect(s, &p, ')')) return -1;
        re_emit_op(s, REOP_match);
        re_patch_to_end(s, pos);
      } else {
        p++;
        dbuf_putc(&s->group_names, 0);  // unnamed
      parse_capture:
        if (s->capture_count >= capture_count_max) return re_parse_error(s, "too many captures");
        last_atom_start = code_pos(s);
        last_capture_count = s->capture_count;
        int capture_index = s->capture_count++;
        re_emit_op_u8(s, is_backward_dir ? REOP_capture_end : REOP_capture_start, static_cast<uint32_t>(capture_index));
        s->buf_ptr = p;
        if (regex_parse_disjunction(s, is_backward_dir)) return -1;
        p = s->buf_ptr;
        re_emit_op_u8(s, is_backward_dir ? REOP_capture_start : REOP_capture_end, static_cast<uint32_t>(capture_index));
        if (re_parse_expect(s, &p, ')')) return -1;
      }
      break;
    case '\\':
      switch (p[1]) {
        case 'b':
        case 'B':
          re_emit_op(s, p[1] == 'b' ? REOP_word_boundary : REOP_not_word_boundary);
          p += 2;
          break;
        case 'k': {
          const uint8_t* p1 = p + 2;
          bool strict = s->is_unicode || has_named_captures(s);
          if (*p1 != '<') {
            if (strict) return re_parse_error(s, "expecting group name");
            goto parse_class_atom;  // the letter k
          }
          p1++;
          if (regex_parse_group_name(s, &p1)) {
            if (strict) return re_parse_error(s, "invalid group name");
            goto parse_class_atom;
          }
          c = find_group_name(s, s->u.tmp_buf);
          if (c < 0) {
            // a group further on
            c = regex_scan_captures(s, s->u.tmp_buf);
            if (c < 0) {
              if (strict) return re_parse_error(s, "group name not defined");
              goto parse_class_atom;
            }
          }
          p = p1;
          goto emit_back_reference;
        }
        case '0':
          p += 2;
          c = 0;
          if (s->is_unicode) {
            if (is_digit(*p)) return re_parse_error(s, "invalid decimal escape in regular expression");
          } else if (*p >= '0' && *p <= '7') {
            // legacy octal: up to two more digits
            c = *p++ - '0';
            if (*p >= '0' && *p <= '7') c = (c << 3) + *p++ - '0';
          }
          goto normal_char;
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
          q = p + 1;
          c = parse_digits(&q, false);
          if (c < 0 || (c >= s->capture_count && c >= total_capture_count(s))) {
            if (s->is_unicode) return re_parse_error(s, "back reference out of range in regular expression");
            // a legacy escape: 8 and 9 stand for themselves, other digits are
            // octal (three digits from 0-3, two from 4-7)
            q = p + 1;
            if (*q >= '8') {
              c = *q++;
            } else {
              c = *q++ - '0';
              if (*q >= '0' && *q <= '7') {
                c = (c << 3) + *q++ - '0';
                if (c < 32 && *q >= '0' && *q <= '7') c = (c << 3) + *q++ - '0';
              }
            }
            p = q;
            goto normal_char;
          }
          p = q;
        emit_back_reference:
          last_atom_start = code_pos(s);
          last_capture_count = s->capture_count;
          re_emit_op_u8(s, is_backward_dir ? REOP_backref_backward : REOP_backref, static_cast<uint32_t>(c));
          break;
        }
        default: goto parse_class_atom;
      }
      break;
    case '[':
      last_atom_start = code_pos(s);
      last_capture_count = s->capture_count;
      if (is_backward_dir) re_emit_op(s, REOP_step_back);
      s->buf_ptr = p;
      if (regex_parse_class(s)) return -1;
      p = s->buf_ptr;
      if (is_backward_dir) re_emit_op(s, REOP_step_back);
      break;
    case ']':
    case '}':
      if (s->is_unicode) return re_parse_error(s, "syntax error");
      goto parse_class_atom;
    default:
    parse_class_atom:
      c = regex_parse_class_atom(s, &cr, &p, false);
      if (c < 0) return -1;
    normal_char:
      last_atom_start = code_pos(s);
      last_capture_count = s->capture_count;
      if (is_backward_dir) re_emit_op(s, REOP_step_back);
      if (c >= class_range_base) {
        int ret = 0;
        if (s->ignore_case) ret = regex_class_ignore_case(s, &cr);
        if (!ret) ret = regex_emit_class(s, &cr);
        range_set_free(&cr);
        if (ret) return -1;
      } else {
        if (s->ignore_case) c = static_cast<int>(regex_canonicalize_char(static_cast<uint32_t>(c), s->is_unicode));
        if (c <= 0xFFFF)
          re_emit_op_u16(s, REOP_char16, static_cast<uint32_t>(c));
        else
          re_emit_op_u32(s, REOP_char32, static_cast<uint32_t>(c));
      }
      if (is_backward_dir) re_emit_op(s, REOP_step_back);
      break;
  }

  // quantifier
  if (last_atom_start >= 0) {
    c = *p;
    switch (c) {
      case '*':
        p++;
        quant_min = 0;
        quant_max = quant_inf;
        goto quantifier;
      case '+':
        p++;
        quant_min = 1;
        quant_max = quant_inf;
        goto quantifier;
      case '?':
        p++;
        quant_min = 0;
        quant_max = 1;
        goto quantifier;
      case '{': {
        const uint8_t* p1 = p;
        if (!is_digit(p[1])) {
          if (s->is_unicode) return re_parse_error(s, "invalid repetition count");
          break;  // a literal '{', read by the next term
        }
        p++;
        quant_min = parse_digits(&p, true);
        quant_max = quant_min;
        if (*p == ',') {
          p++;
          quant_max = is_digit(*p) ? parse_digits(&p, true) : quant_inf;
        }
        if (*p != '}') {
          if (s->is_unicode) return re_parse_error(s, "expecting '%c'", '}');
          p = p1;
          break;
        }
        p++;
        if (quant_max < quant_min) return re_parse_error(s, "invalid repetition count");
      }
      quantifier : {
        bool greedy = true;
        if (*p == '?') {
          p++;
          greedy = false;
        }
        if (regex_emit_quantifier(s, last_atom_start, last_capture_count, quant_min, quant_max, greedy)) return -1;
        break;
      }
      default: break;
    }
  }
  if (s->byte_code.size > code_len_max) return re_parse_out_of_memory(s);
  s->buf_ptr = p;
  return 0;
}

int regex_parse_alternative(REParseState* s, bool is_backward_dir) {
  int start = code_pos(s);
  for (;;) {
    const uint8_t* p = s->buf_ptr;
    if (p >= s->buf_end || *p == '|' || *p == ')') break;
    int term_start = code_pos(s);
    if (regex_parse_term(s, is_backward_dir)) return -1;
    if (is_backward_dir) {
      // the terms run right to left: put this term's code in front of the
      // code of the earlier ones
      DynBuf* bc = &s->byte_code;
      if (dbuf_error(bc)) return re_parse_out_of_memory(s);
      size_t end = bc->size;
      size_t n = end - static_cast<size_t>(term_start);
      if (dbuf_realloc(bc, end + n)) return re_parse_out_of_memory(s);
      memcpy(bc->buf + end, bc->buf + term_start, n);
      memmove(bc->buf + start + n, bc->buf + start, static_cast<size_t>(term_start - start));
      memcpy(bc->buf + start, bc->buf + end, n);
    }
  }
  return 0;
}

int regex_parse_disjunction(REParseState* s, bool is_backward_dir) {
  if (lre_check_stack_overflow(s->opaque, 0)) return re_parse_error(s, "stack overflow");
  int start = code_pos(s);
  if (regex_parse_alternative(s, is_backward_dir)) return -1;
  while (*s->buf_ptr == '|' && s->buf_ptr < s->buf_end) {
    s->buf_ptr++;
    // fork_next_first over everything before, which then jumps to the end
    int len = code_pos(s) - start;
    if (dbuf_insert(&s->byte_code, static_cast<size_t>(start), 5)) return re_parse_out_of_memory(s);
    s->byte_code.buf[start] = REOP_fork_next_first;
    put_u32(s->byte_code.buf + start + 1, static_cast<uint32_t>(len + 5));
    int pos = re_emit_op_u32(s, REOP_goto, 0);
    if (regex_parse_alternative(s, is_backward_dir)) return -1;
    re_patch_to_end(s, pos);
  }
  return 0;
}

}  // namespace

// ---- public entry points ---------------------------------------------------------------------

uint8_t* regex_compile(int* plen_out, char* error_msg, int error_msg_size, const char* pattern, size_t plen, int flags,
                       void* opaque) {
  REParseState s_s;
  REParseState* s = &s_s;
  memset(s, 0, sizeof(*s));
  s->opaque = opaque;
  s->buf_ptr = reinterpret_cast<const uint8_t*>(pattern);
  s->buf_start = s->buf_ptr;
  s->buf_end = s->buf_ptr + plen;
  s->re_flags = flags & 0xFF;
  s->is_unicode = (flags & REGEX_UNICODE) != 0;
  s->ignore_case = (flags & REGEX_IGNORE_CASE) != 0;
  s->dotall = (flags & REGEX_DOT_ALL) != 0;
  s->capture_count = 1;
  s->total_capture_count = -1;
  s->has_named_captures = -1;
  dbuf_init2(&s->byte_code, opaque, lre_realloc);
  dbuf_init2(&s->group_names, opaque, lre_realloc);

  // header: flags, capture count, stack size, bytecode length
  dbuf_putc(&s->byte_code, static_cast<uint8_t>(s->re_flags));
  dbuf_putc(&s->byte_code, 0);
  dbuf_putc(&s->byte_code, 0);
  dbuf_put_u32(&s->byte_code, 0);

  if (!(s->re_flags & REGEX_STICKY)) {
    // the search prelude: try here, else consume one character and loop
    re_emit_op_u32(s, REOP_fork_jump_first, 1 + 5);
    re_emit_op(s, REOP_any);
    re_emit_op_u32(s, REOP_goto, static_cast<uint32_t>(-(5 + 1 + 5)));
  }
  re_emit_op_u8(s, REOP_capture_start, 0);

  int stack_size;
  if (regex_parse_disjunction(s, false)) goto error;

  re_emit_op_u8(s, REOP_capture_end, 0);
  re_emit_op(s, REOP_match);

  if (s->buf_ptr < s->buf_end) {
    re_parse_error(s, "extraneous characters at the end");
    goto error;
  }
  if (dbuf_error(&s->byte_code) || dbuf_error(&s->group_names)) {
    re_parse_out_of_memory(s);
    goto error;
  }
  stack_size = regex_compute_stack_size(s->byte_code.buf + REGEX_HEADER_LEN,
                                        static_cast<int>(s->byte_code.size) - REGEX_HEADER_LEN);
  if (stack_size < 0) {
    re_parse_error(s, "too many imbricated quantifiers");
    goto error;
  }
  s->byte_code.buf[1] = static_cast<uint8_t>(s->capture_count);
  s->byte_code.buf[2] = static_cast<uint8_t>(stack_size);
  put_u32(s->byte_code.buf + 3, static_cast<uint32_t>(s->byte_code.size - REGEX_HEADER_LEN));

  // the group names follow when at least one group has a name
  if (s->group_names.size > static_cast<size_t>(s->capture_count - 1)) {
    dbuf_put(&s->byte_code, s->group_names.buf, s->group_names.size);
    s->byte_code.buf[0] |= REGEX_NAMED_GROUPS;
  }
  dbuf_free(&s->group_names);
  if (dbuf_error(&s->byte_code)) {
    re_parse_out_of_memory(s);
    goto error;
  }
  error_msg[0] = 0;
  *plen_out = static_cast<int>(s->byte_code.size);
  return s->byte_code.buf;

error:
  dbuf_free(&s->byte_code);
  dbuf_free(&s->group_names);
  pstrcpy(error_msg, error_msg_size, s->u.error_msg);
  *plen_out = 0;
  return nullptr;
}

int regex_instruction_size(const uint8_t* code, int pos) {
  int op = code[pos];
  int len = regex_opcode_size[op];
  if (op == REOP_class16)
    len += static_cast<int>(get_u16(code + pos + 1)) * 4 + REGEX_CLASS_MAP_BYTES;
  else if (op == REOP_class32)
    len += static_cast<int>(get_u16(code + pos + 1)) * 8;
  return len;
}

const char* regex_get_group_names(const uint8_t* bc_buf) {
  if (!(bc_buf[0] & REGEX_NAMED_GROUPS)) return nullptr;
  return reinterpret_cast<const char*>(bc_buf + REGEX_HEADER_LEN + get_u32(bc_buf + 3));
}

uint32_t regex_canonicalize_char(uint32_t c, bool is_unicode) {
  if (is_unicode) {
    if (c < 128) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    uint32_t res[LRE_CC_RES_LEN_MAX];
    lre_case_conv(res, c, UNICODE_CASE_FOLD);
    return res[0];
  }
  if (c < 128) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
  uint32_t res[LRE_CC_RES_LEN_MAX];
  int n = lre_case_conv(res, c, UNICODE_CASE_UPPER);
  // only a single upper-case character outside ASCII replaces it
  return n == 1 && res[0] >= 128 ? res[0] : c;
}

// ---- escapes ---------------------------------------------------------------------------------

namespace {
int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// n hexadecimal digits at p, or -1
int read_hex(const uint8_t* p, int n) {
  int v = 0;
  for (int i = 0; i < n; i++) {
    int h = hex_value(p[i]);
    if (h < 0) return -1;
    v = (v << 4) | h;
  }
  return v;
}
}  // namespace

int lre_parse_escape(const uint8_t** pp, int allow_utf16) {
  const uint8_t* p = *pp;
  int c = *p++;
  switch (c) {
    case 'b': c = '\b'; break;
    case 'f': c = '\f'; break;
    case 'n': c = '\n'; break;
    case 'r': c = '\r'; break;
    case 't': c = '\t'; break;
    case 'v': c = '\v'; break;
    case 'x':
    case 'u':
      if (*p == '{' && allow_utf16) {
        // \u{...} (and \x{...}): at least one digit, at most 0x10FFFF
        p++;
        c = 0;
        int digits = 0;
        for (;;) {
          int h = hex_value(*p);
          if (h < 0) break;
          c = (c << 4) | h;
          if (c > 0x10FFFF) return -1;
          p++;
          digits++;
        }
        if (digits == 0 || *p != '}') return -1;
        p++;
      } else if (c == 'x') {
        c = read_hex(p, 2);
        if (c < 0) return -1;
        p += 2;
      } else {
        c = read_hex(p, 4);
        if (c < 0) return -1;
        p += 4;
        if (allow_utf16 == 2 && is_hi_surrogate(static_cast<uint32_t>(c)) && p[0] == '\\' && p[1] == 'u') {
          // an escaped low surrogate completes the pair
          int c1 = read_hex(p + 2, 4);
          if (c1 >= 0 && is_lo_surrogate(static_cast<uint32_t>(c1))) {
            c = static_cast<int>(from_surrogates(static_cast<uint32_t>(c), static_cast<uint32_t>(c1)));
            p += 6;
          }
        }
      }
      break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      c -= '0';
      if (allow_utf16 == 2) {
        // only a lone \0
        if (c != 0 || is_digit(*p)) return -1;
      } else if (*p >= '0' && *p <= '7') {
        // legacy octal: a third digit only while the value is below 32
        c = (c << 3) | (*p++ - '0');
        if (c < 32 && *p >= '0' && *p <= '7') c = (c << 3) | (*p++ - '0');
      }
      break;
    default: return -2;
  }
  *pp = p;
  return c;
}
