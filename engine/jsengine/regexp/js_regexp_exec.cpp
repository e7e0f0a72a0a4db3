// The regular-expression executor: a backtracking interpreter of the byte
// programs of js_regexp.cpp. Forks save the position, the captures and the
// value stack as a state on a heap stack; a failure resumes the newest state.
// The machine's own recursion is one level, for the bodies of greedy simple
// repeats. Long runs poll the runtime's interrupt handler at every jump and
// every backtrack, as the interpreter polls at its jumps.
#include <emmintrin.h>
#include <string.h>

#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/regexp/js_regexp.h"
#include "engine/jsengine/unicode/js_unicode.h"

namespace {

enum {
  STATE_FORK = 0,
  STATE_LOOKAHEAD = 1,
  STATE_NEGATIVE_LOOKAHEAD = 2,
  STATE_GREEDY_REPEAT = 3,
};

// A saved state; 2 x capture count positions and the value stack follow it.
struct REExecState {
  uint8_t kind;
  uint8_t stack_len;    // live value-stack entries
  size_t count;         // greedy repeat: shorter tries left
  const uint8_t* cptr;  // position to resume at
  const uint8_t* pc;    // instruction to resume at
  const uint8_t* base;  // greedy repeat: where the repetition started
};

struct REExecContext {
  const uint8_t* cbuf;
  const uint8_t* cbuf_end;
  int cbuf_type;  // 0 8-bit, 1 16-bit, 2 16-bit read by code points
  int capture_count;
  int stack_size_max;
  bool multi_line;
  bool ignore_case;
  bool is_unicode;
  void* opaque;
  const RegexHints* hints;  // where matches can be, or null
  // A search: the body each try runs, and what the tries skip to (next_try)
  const uint8_t* search_body;  // null when the run is no search
  int search_first;            // the body's first character, or -1
  const RegexHints* search_units;
  // with the hints' tail: where the run the text ends with starts (null
  // when not known), or tail_none when no try it rules on can match
  const uint8_t* tail_from;
  bool tail_none;
  // with the hints' needle_leads: the first place of the needle at or after
  // the tries so far (null when it is nowhere there)
  bool needle_leads;
  const uint8_t* needle_next;
  size_t state_size;
  uint8_t* state_stack;  // the run's own buffer at first, then the heap
  uint8_t* local_stack;
  size_t state_stack_len;
  size_t state_stack_size;
  int polls_left;  // polls before the next call to the runtime
};

// The room for states on the native stack: most runs never need more.
constexpr size_t LOCAL_STATE_BYTES = 2048;

// The executor counts its polls itself and hands the runtime this many at
// once: a poll is a jump or a backtrack, as in the interpreter.
constexpr int POLL_BATCH = 256;

inline uint32_t unit16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

inline bool is_hi_surrogate(uint32_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool is_lo_surrogate(uint32_t c) { return c >= 0xDC00 && c < 0xE000; }

// The character at *pp (before end), moving *pp past it.
inline uint32_t read_char(const uint8_t** pp, const uint8_t* end, int type) {
  const uint8_t* p = *pp;
  uint32_t c;
  if (type == 0) {
    c = *p++;
  } else {
    c = unit16(p);
    p += 2;
    if (type == 2 && is_hi_surrogate(c) && p < end) {
      uint32_t c2 = unit16(p);
      if (is_lo_surrogate(c2)) {
        c = (((c & 0x3FF) << 10) | (c2 & 0x3FF)) + 0x10000;
        p += 2;
      }
    }
  }
  *pp = p;
  return c;
}

// The character before *pp (after start), moving *pp back over it; a pair
// is joined only when its high half is at or after start.
inline uint32_t read_prev_char(const uint8_t** pp, const uint8_t* start, int type) {
  const uint8_t* p = *pp;
  uint32_t c;
  if (type == 0) {
    c = *--p;
  } else {
    p -= 2;
    c = unit16(p);
    if (type == 2 && is_lo_surrogate(c) && p - 2 >= start) {
      uint32_t c1 = unit16(p - 2);
      if (is_hi_surrogate(c1)) {
        c = (((c1 & 0x3FF) << 10) | (c & 0x3FF)) + 0x10000;
        p -= 2;
      }
    }
  }
  *pp = p;
  return c;
}

// The unit just before or at a position, for the one-unit tests.
inline uint32_t unit_before(const uint8_t* p, int type) { return type == 0 ? p[-1] : unit16(p - 2); }
inline uint32_t unit_at(const uint8_t* p, int type) { return type == 0 ? p[0] : unit16(p); }

inline bool is_line_terminator(uint32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

inline bool is_word_char(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// (ASCII in line, as regex_canonicalize_char maps it)
inline uint32_t canonicalize(const REExecContext* s, uint32_t c) {
  if (!s->ignore_case) return c;
  if (c < 128) {
    if (s->is_unicode) return c - 'A' < 26 ? c + ('a' - 'A') : c;
    return c - 'a' < 26 ? c - ('a' - 'A') : c;
  }
  return regex_canonicalize_char(c, s->is_unicode);
}

// The bytes after a class instruction's interval count: its intervals, and
// a class16's map.
inline uint32_t class_operand_size(int opcode, const uint8_t* pc) {
  return opcode == REOP_class16 ? 2 + 4 * get_u16(pc) + REGEX_CLASS_MAP_BYTES : 2 + 8 * get_u16(pc);
}

// Whether the map of a class16 instruction (map) holds the unit u below 256.
inline bool class_map_has(const uint8_t* map, uint32_t u) { return (map[u >> 3] >> (u & 7)) & 1; }

// Class tests; pc points at the interval count.
inline __attribute__((always_inline)) bool class16_has(const uint8_t* pc, uint32_t c) {
  uint32_t n = get_u16(pc);
  const uint8_t* t = pc + 2;
  if (c < 8 * REGEX_CLASS_MAP_BYTES) return class_map_has(t + 4 * n, c);
  // a code point above the 16-bit range is in only when the last interval
  // runs to 0xFFFF, which stands for beyond every code point
  if (c > 0xFFFF) return n != 0 && get_u16(t + 4 * n - 2) == 0xFFFF;
  if (n <= 8) {
    // in order, which is cheaper than halving for few intervals
    for (const uint8_t* end = t + 4 * n; t < end; t += 4) {
      if (c < get_u16(t)) return false;
      if (c <= get_u16(t + 2)) return true;
    }
    return false;
  }
  if (c < get_u16(t) || c > get_u16(t + 4 * n - 2)) return false;
  uint32_t lo = 0, hi = n - 1;
  while (lo <= hi) {
    uint32_t mid = (lo + hi) / 2;
    if (c < get_u16(t + 4 * mid)) {
      if (mid == 0) return false;
      hi = mid - 1;
    } else if (c > get_u16(t + 4 * mid + 2)) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

bool class32_has(const uint8_t* pc, uint32_t c) {
  uint32_t n = get_u16(pc);
  const uint8_t* t = pc + 2;
  if (n == 0 || c < get_u32(t) || c > get_u32(t + 8 * n - 4)) return false;
  uint32_t lo = 0, hi = n - 1;
  while (lo <= hi) {
    uint32_t mid = (lo + hi) / 2;
    if (c < get_u32(t + 8 * mid)) {
      if (mid == 0) return false;
      hi = mid - 1;
    } else if (c > get_u32(t + 8 * mid + 4)) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

// Under the u and i flags the long s and the Kelvin sign are word
// characters too (their case folding is one), as they are members of \w.
inline bool is_word_char_at(const REExecContext* s, uint32_t c) {
  return is_word_char(c) || (s->is_unicode && s->ignore_case && (c == 0x017F || c == 0x212A));
}

bool word_boundary_at(const REExecContext* s, const uint8_t* cptr) {
  bool a = cptr != s->cbuf && is_word_char_at(s, unit_before(cptr, s->cbuf_type));
  bool b = cptr < s->cbuf_end && is_word_char_at(s, unit_at(cptr, s->cbuf_type));
  return a != b;
}

bool line_start_at(const REExecContext* s, const uint8_t* cptr) {
  if (cptr == s->cbuf) return true;
  return s->multi_line && is_line_terminator(unit_before(cptr, s->cbuf_type));
}

bool line_end_at(const REExecContext* s, const uint8_t* cptr) {
  if (cptr == s->cbuf_end) return true;
  return s->multi_line && is_line_terminator(unit_at(cptr, s->cbuf_type));
}

// Runs the body of a greedy simple repeat once from cptr: the position
// reached at its REOP_match, or null on failure. The body holds only
// character matchers and zero-width tests.
const uint8_t* exec_simple(const REExecContext* s, const uint8_t* pc, const uint8_t* cptr) {
  for (;;) {
    int opcode = *pc++;
    uint32_t c, val;
    switch (opcode) {
      case REOP_match: return cptr;
      case REOP_char16:
      case REOP_char32:
        if (opcode == REOP_char16) {
          val = get_u16(pc);
          pc += 2;
        } else {
          val = get_u32(pc);
          pc += 4;
        }
        if (cptr >= s->cbuf_end) return nullptr;
        c = canonicalize(s, read_char(&cptr, s->cbuf_end, s->cbuf_type));
        if (c != val) return nullptr;
        break;
      case REOP_dot:
        if (cptr >= s->cbuf_end) return nullptr;
        if (is_line_terminator(read_char(&cptr, s->cbuf_end, s->cbuf_type))) return nullptr;
        break;
      case REOP_any:
        if (cptr >= s->cbuf_end) return nullptr;
        read_char(&cptr, s->cbuf_end, s->cbuf_type);
        break;
      case REOP_class16:
      case REOP_class32:
        if (cptr >= s->cbuf_end) return nullptr;
        c = canonicalize(s, read_char(&cptr, s->cbuf_end, s->cbuf_type));
        if (!(opcode == REOP_class16 ? class16_has(pc, c) : class32_has(pc, c))) return nullptr;
        pc += class_operand_size(opcode, pc);
        break;
      case REOP_line_start:
        if (!line_start_at(s, cptr)) return nullptr;
        break;
      case REOP_line_end:
        if (!line_end_at(s, cptr)) return nullptr;
        break;
      case REOP_word_boundary:
      case REOP_not_word_boundary:
        if (word_boundary_at(s, cptr) != (opcode == REOP_word_boundary)) return nullptr;
        break;
      default: js_abort();  // the compiler puts nothing else in such a body
    }
  }
}

// A greedy body that is one character matcher then its REOP_match, run
// from cptr as many times as it matches, at most max: the position
// reached, with the count of runs in *count; null when the body has another
// form. Such bodies ([^"]*, \s+, .*, x*) are most of the repeats programs
// hold, and each run here is a character read and a test.
const uint8_t* repeat_one_matcher(const REExecContext* s, const uint8_t* body, uint32_t body_len, const uint8_t* cptr,
                                  size_t max, size_t* count) {
  const uint8_t* end = s->cbuf_end;
  const int type = s->cbuf_type;
  const uint8_t* p;
  size_t q = 0;
  switch (body[0]) {
    case REOP_char16: {
      if (body_len != 4 || body[3] != REOP_match) return nullptr;
      uint32_t val = get_u16(body + 1);
      for (; q < max && cptr < end; q++) {
        p = cptr;
        if (canonicalize(s, read_char(&p, end, type)) != val) break;
        cptr = p;
      }
      break;
    }
    case REOP_dot:
      if (body_len != 2 || body[1] != REOP_match) return nullptr;
      if (type == 0) {
        for (; q < max && cptr < end && *cptr != '\n' && *cptr != '\r'; q++) cptr++;
        break;
      }
      for (; q < max && cptr < end; q++) {
        p = cptr;
        if (is_line_terminator(read_char(&p, end, type))) break;
        cptr = p;
      }
      break;
    case REOP_any:
      if (body_len != 2 || body[1] != REOP_match) return nullptr;
      if (type != 2) {
        size_t left = static_cast<size_t>(end - cptr) >> type;
        q = left < max ? left : max;
        cptr += q << type;
        break;
      }
      for (; q < max && cptr < end; q++) read_char(&cptr, end, type);
      break;
    case REOP_class16: {
      const uint8_t* table = body + 1;
      if (body_len != 2 + class_operand_size(REOP_class16, table) || body[body_len - 1] != REOP_match) return nullptr;
      if (type == 0 && !s->ignore_case) {
        // every unit of 8-bit text is in the map
        const uint8_t* map = table + 2 + 4 * get_u16(table);
        for (; q < max && cptr < end && class_map_has(map, *cptr); q++) cptr++;
        break;
      }
      for (; q < max && cptr < end; q++) {
        p = cptr;
        if (!class16_has(table, canonicalize(s, read_char(&p, end, type)))) break;
        cptr = p;
      }
      break;
    }
    default: return nullptr;
  }
  *count = q;
  return cptr;
}

// Whether the program from pc fails at cptr before it consumes anything or
// changes what a failure would not restore: its first instruction after any
// capture marks, capture resets and saved positions (a failure restores the
// captures and the value stack) is a character, class or line test that the
// text at cptr fails, or a greedy repeat that must run once and whose body
// starts so.
// A fork does not save an alternative this holds for (resuming it would only
// fail again) and does not try one first.
inline __attribute__((always_inline)) bool fails_at_once(const REExecContext* s, const uint8_t* pc,
                                                         const uint8_t* cptr) {
  for (;;) {
    uint32_t c;
    const uint8_t* p = cptr;
    switch (*pc) {
      case REOP_capture_start:
      case REOP_capture_end: pc += 2; continue;
      case REOP_capture_reset: pc += 3; continue;
      case REOP_push_position: pc += 1; continue;
      case REOP_char16:
        if (cptr >= s->cbuf_end) return true;
        c = canonicalize(s, read_char(&p, s->cbuf_end, s->cbuf_type));
        return c != get_u16(pc + 1);
      case REOP_class16:
        if (cptr >= s->cbuf_end) return true;
        c = canonicalize(s, read_char(&p, s->cbuf_end, s->cbuf_type));
        return !class16_has(pc + 1, c);
      case REOP_dot: return cptr >= s->cbuf_end || is_line_terminator(read_char(&p, s->cbuf_end, s->cbuf_type));
      case REOP_line_start: return !line_start_at(s, cptr);
      case REOP_line_end: return !line_end_at(s, cptr);
      case REOP_greedy_simple_repeat:
        if (get_u32(pc + 5) == 0) return false;
        pc += 17;
        continue;
      default: return false;
    }
  }
}

// Copies of the pointer-sized words of captures and value stacks: a few
// are moved two at a time in place of a library call, more by the library.
inline void copy_words(void* to, const void* from, size_t n) {
  if (n > 8) {
    memcpy(to, from, n * 8);
    return;
  }
  uint8_t* d = static_cast<uint8_t*>(to);
  const uint8_t* f = static_cast<const uint8_t*>(from);
  for (; n >= 2; n -= 2, d += 16, f += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(f)));
  if (n) memcpy(d, f, 8);
}

// No group matched yet: both ends of each of the count groups are null.
// (The empty asm keeps the compiler from turning the few stores into a
// library call.)
inline void clear_captures(const uint8_t** capture, int count) {
  const __m128i zero = _mm_setzero_si128();
  for (const uint8_t** end = capture + 2 * count; capture < end; capture += 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(capture), zero);
    __asm__("" : "+r"(capture));
  }
}

inline const uint8_t** state_captures(REExecState* rs) {
  return reinterpret_cast<const uint8_t**>(reinterpret_cast<uint8_t*>(rs) + sizeof(REExecState));
}
inline intptr_t* state_stack(const REExecContext* s, REExecState* rs) {
  return reinterpret_cast<intptr_t*>(state_captures(rs) + 2 * s->capture_count);
}

// Saves a state; -1 when the state stack cannot grow.
int push_state(REExecContext* s, const uint8_t** capture, const intptr_t* stack, int stack_len, const uint8_t* pc,
               const uint8_t* cptr, int kind, size_t count, const uint8_t* base) {
  if (s->state_stack_len + 1 > s->state_stack_size) {
    size_t new_size = s->state_stack_size + s->state_stack_size / 2;
    if (new_size < 8) new_size = 8;
    void* p;
    if (s->state_stack == s->local_stack) {
      p = lre_realloc(s->opaque, nullptr, new_size * s->state_size);
      if (!p) return -1;
      memcpy(p, s->state_stack, s->state_stack_len * s->state_size);
    } else {
      p = lre_realloc(s->opaque, s->state_stack, new_size * s->state_size);
      if (!p) return -1;
    }
    s->state_stack = static_cast<uint8_t*>(p);
    s->state_stack_size = new_size;
  }
  REExecState* rs = reinterpret_cast<REExecState*>(s->state_stack + s->state_stack_len * s->state_size);
  s->state_stack_len++;
  rs->kind = static_cast<uint8_t>(kind);
  rs->stack_len = static_cast<uint8_t>(stack_len);
  rs->count = count;
  rs->cptr = cptr;
  rs->pc = pc;
  rs->base = base;
  copy_words(state_captures(rs), capture, 2 * static_cast<size_t>(s->capture_count));
  copy_words(state_stack(s, rs), stack, static_cast<size_t>(stack_len));
  return 0;
}

// One poll of the runtime's interrupt handler.
inline bool interrupted(REExecContext* s) {
  if (--s->polls_left > 0) return false;
  s->polls_left = POLL_BATCH;
  return s->opaque && lre_check_interrupt(s->opaque, POLL_BATCH);
}

// n polls at once (a run of a repeat taken in one loop), handed to the
// runtime with the count made since its last call.
inline bool interrupted_n(REExecContext* s, size_t n) {
  if (n < static_cast<size_t>(s->polls_left)) {
    s->polls_left -= static_cast<int>(n);
    return false;
  }
  size_t steps = POLL_BATCH - static_cast<size_t>(s->polls_left) + n;
  s->polls_left = POLL_BATCH;
  return s->opaque && lre_check_interrupt(s->opaque, steps > INT32_MAX ? INT32_MAX : static_cast<int>(steps));
}

// A byte or a 16-bit unit in every place of a vector, made from one 32-bit
// word: a vector made from a byte or unit stored alone would be read back
// wider than it was written, which stalls the read.
inline __m128i every_byte(uint32_t b) { return _mm_set1_epi32(static_cast<int>((b & 0xFF) * 0x01010101u)); }
inline __m128i every_unit(uint32_t u) { return _mm_set1_epi32(static_cast<int>((u & 0xFFFF) * 0x00010001u)); }

// The first position from p on (before end) that holds the 16-bit unit u,
// or end: eight units at a time, then one by one.
const uint8_t* find_unit16(const uint8_t* p, const uint8_t* end, uint32_t u) {
  const __m128i want = every_unit(u);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(v, want));
    if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));  // both bytes of a unit are set
    p += 16;
  }
  while (p < end && unit16(p) != u) p += 2;
  return p;
}

// The first position from p on (before end) of 8-bit text whose unit is in
// one of the hints' ranges, or end: sixteen units at a time (a unit u is in
// [lo, lo + span] when u - lo, wrapping, is at most span), then one by one.
inline __attribute__((always_inline)) const uint8_t* find_in_ranges(const uint8_t* p, const uint8_t* end,
                                                                    const RegexHints* h) {
  const int n = h->range_count;
  __m128i lo[REGEX_HINT_RANGES], span[REGEX_HINT_RANGES];
  for (int k = 0; k < n; k++) {
    lo[k] = every_byte(h->range_lo[k]);
    span[k] = every_byte(static_cast<uint32_t>(h->range_hi[k] - h->range_lo[k]));
  }
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = zero;
    for (int k = 0; k < n; k++)
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, lo[k]), span[k]), zero));
    int hits = _mm_movemask_epi8(hit);
    if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
  for (; p < end; p++)
    for (int k = 0; k < n; k++)
      if (*p >= h->range_lo[k] && *p <= h->range_hi[k]) return p;
  return p;
}

// The first place from p on where the needle of h starts in the text that
// ends at end, or null. Each block of places is tested at once for the
// needle's first and last units, which few places hold both of, and only
// those that do are compared whole.
const uint8_t* find_needle_from(const uint8_t* p, const uint8_t* end, int type, const RegexHints* h) {
  const size_t n = h->needle_len;
  const size_t unit = type == 0 ? 1 : 2;
  if (static_cast<size_t>(end - p) < n * unit) return nullptr;
  const uint8_t* last = end - n * unit;  // the last place the needle fits
  if (type == 0) {
    if (h->needle_high) return nullptr;
    const uint8_t* bytes = h->needle_bytes;
    if (n == 1) return static_cast<const uint8_t*>(memchr(p, bytes[0], static_cast<size_t>(last - p) + 1));
    const __m128i first = every_byte(bytes[0]);
    const __m128i final = every_byte(bytes[n - 1]);
    for (; last - p >= 15; p += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
      unsigned hits =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
      for (; hits; hits &= hits - 1) {
        const uint8_t* at = p + __builtin_ctz(hits);
        if (memcmp(at + 1, bytes + 1, n - 2) == 0) return at;
      }
    }
    for (; p <= last; p++)
      if (p[0] == bytes[0] && p[n - 1] == bytes[n - 1] && memcmp(p + 1, bytes + 1, n - 2) == 0) return p;
    return nullptr;
  }
  // the units are stored as the needle's are, so the middle compares as bytes
  if (n == 1) {
    const uint8_t* at = find_unit16(p, last + 2, h->needle[0]);
    return at <= last ? at : nullptr;
  }
  const __m128i first = every_unit(h->needle[0]);
  const __m128i final = every_unit(h->needle[n - 1]);
  for (; last - p >= 14; p += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * (n - 1)));
    // one bit of the two each unit sets
    unsigned hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, final)))) &
        0x5555u;
    for (; hits; hits &= hits - 1) {
      const uint8_t* at = p + __builtin_ctz(hits);
      if (memcmp(at + 2, h->needle + 1, 2 * (n - 2)) == 0) return at;
    }
  }
  for (; p <= last; p += 2)
    if (unit16(p) == h->needle[0] && unit16(p + 2 * (n - 1)) == h->needle[n - 1] &&
        memcmp(p + 2, h->needle + 1, 2 * (n - 2)) == 0)
      return p;
  return nullptr;
}

// Whether a match can start with the unit at cptr (before the end).
inline bool may_start_at(const RegexHints* first, const uint8_t* cptr, int type) {
  uint32_t u = unit_at(cptr, type);
  return u < 256 ? (first->units[u >> 3] >> (u & 7)) & 1 : first->high;
}

// Where the next try of a search starts, from cptr on (at most the end):
// the next unit the body's literal first character is (when case matters),
// else with the first units of the program known the next unit a match can
// start with; null when no match can start there or later. Skipped
// positions are stepped over as the prelude steps (by code points when
// reading them).
inline __attribute__((always_inline)) const uint8_t* next_try(REExecContext* s, const uint8_t* cptr) {
  if (s->tail_from && (cptr != s->cbuf || !s->hints->tail_past_start)) {
    if (s->tail_none) return nullptr;
    if (cptr < s->tail_from) cptr = s->tail_from;
  }
  if (s->needle_leads) {
    // (a place of the needle is never inside a pair: it holds no surrogate)
    if (s->needle_next && cptr > s->needle_next)
      s->needle_next = find_needle_from(cptr, s->cbuf_end, s->cbuf_type != 0, s->hints);
    return s->needle_next;
  }
  if (s->search_first >= 0) {
    if (cptr >= s->cbuf_end) return nullptr;  // every match holds that character
    if (s->cbuf_type == 0) return static_cast<const uint8_t*>(memchr(cptr, s->search_first, s->cbuf_end - cptr));
    cptr = find_unit16(cptr, s->cbuf_end, static_cast<uint32_t>(s->search_first));
    return cptr < s->cbuf_end ? cptr : nullptr;
  }
  if (const RegexHints* units = s->search_units) {
    if (s->cbuf_type == 0 && units->range_count) {
      cptr = find_in_ranges(cptr, s->cbuf_end, units);
    } else if (s->cbuf_type == 0) {
      while (cptr < s->cbuf_end && !may_start_at(units, cptr, 0)) cptr++;
    } else {
      while (cptr < s->cbuf_end && !may_start_at(units, cptr, 1)) read_char(&cptr, s->cbuf_end, s->cbuf_type);
    }
    if (cptr >= s->cbuf_end) return nullptr;  // every such match consumes a character
  }
  return cptr;
}

// Runs the program from pc at cptr; in a search (search_body set) a try
// that fails goes on with the next try, as the prelude's state would.
int exec_backtrack(REExecContext* s, const uint8_t** capture, intptr_t* stack, const uint8_t* pc, const uint8_t* cptr) {
  int stack_len = 0;
  const uint8_t* try_at = cptr;  // where the search's current try started
  int ret;
  const int type = s->cbuf_type;
  for (;;) {
    int opcode = *pc++;
    uint32_t c, val;
    switch (opcode) {
      case REOP_match: ret = REGEX_EXEC_MATCH; goto unwind;
      case REOP_char16:
      case REOP_char32:
        if (opcode == REOP_char16) {
          val = get_u16(pc);
          pc += 2;
        } else {
          val = get_u32(pc);
          pc += 4;
        }
        if (cptr >= s->cbuf_end) goto no_match;
        c = canonicalize(s, read_char(&cptr, s->cbuf_end, type));
        if (c != val) goto no_match;
        break;
      case REOP_dot:
        if (cptr >= s->cbuf_end) goto no_match;
        if (is_line_terminator(read_char(&cptr, s->cbuf_end, type))) goto no_match;
        break;
      case REOP_any:
        if (cptr >= s->cbuf_end) goto no_match;
        read_char(&cptr, s->cbuf_end, type);
        break;
      case REOP_line_start:
        if (!line_start_at(s, cptr)) goto no_match;
        break;
      case REOP_line_end:
        if (!line_end_at(s, cptr)) goto no_match;
        break;
      case REOP_goto:
        pc += 4 + static_cast<int32_t>(get_u32(pc));
        if (interrupted(s)) return REGEX_EXEC_INTERRUPTED;
        break;
      case REOP_fork_jump_first:
      case REOP_fork_next_first: {
        const uint8_t* target = pc + 4 + static_cast<int32_t>(get_u32(pc));
        pc += 4;
        const uint8_t* later = target;
        if (opcode == REOP_fork_jump_first) {
          later = pc;
          pc = target;
        }
        // an alternative that fails at once is neither saved nor tried
        if (fails_at_once(s, pc, cptr)) {
          pc = later;
        } else if (!fails_at_once(s, later, cptr)) {
          if (push_state(s, capture, stack, stack_len, later, cptr, STATE_FORK, 0, nullptr)) return REGEX_EXEC_MEMORY;
        }
        if (interrupted(s)) return REGEX_EXEC_INTERRUPTED;
        break;
      }
      case REOP_capture_start:
      case REOP_capture_end: {
        int val = *pc++;
        js_assert(val < s->capture_count);
        capture[2 * val + (opcode == REOP_capture_end ? 1 : 0)] = cptr;
        break;
      }
      case REOP_capture_reset: {
        int val = pc[0];
        int val2 = pc[1];
        pc += 2;
        js_assert(val2 < s->capture_count);
        for (int i = val; i <= val2; i++) capture[2 * i] = capture[2 * i + 1] = nullptr;
        break;
      }
      case REOP_push_count:
        stack[stack_len++] = static_cast<intptr_t>(get_u32(pc));
        pc += 4;
        break;
      case REOP_count_loop:
        val = get_u32(pc);
        pc += 4;
        if (--stack[stack_len - 1] != 0) {
          pc += static_cast<int32_t>(val);
          if (interrupted(s)) return REGEX_EXEC_INTERRUPTED;
        }
        break;
      case REOP_pop: stack_len--; break;
      case REOP_push_position: stack[stack_len++] = reinterpret_cast<intptr_t>(cptr); break;
      case REOP_jump_if_advanced:
        // An iteration of a loop that consumed nothing fails, as an
        // iteration matching the empty string does in ECMAScript: the loop
        // then ends through its fork with the captures it had before that
        // iteration, instead of keeping those of the empty one.
        val = get_u32(pc);
        pc += 4;
        if (stack[--stack_len] == reinterpret_cast<intptr_t>(cptr)) goto no_match;
        pc += static_cast<int32_t>(val);
        if (interrupted(s)) return REGEX_EXEC_INTERRUPTED;
        break;
      case REOP_word_boundary:
      case REOP_not_word_boundary:
        if (word_boundary_at(s, cptr) != (opcode == REOP_word_boundary)) goto no_match;
        break;
      case REOP_backref:
      case REOP_backref_backward: {
        val = *pc++;
        js_assert(val < static_cast<uint32_t>(s->capture_count));
        const uint8_t* start = capture[2 * val];
        const uint8_t* end = capture[2 * val + 1];
        if (!start || !end) break;  // a group that did not match matches empty
        if (opcode == REOP_backref) {
          const uint8_t* p = start;
          while (p < end) {
            if (cptr >= s->cbuf_end) goto no_match;
            uint32_t c1 = read_char(&p, end, type);
            uint32_t c2 = read_char(&cptr, s->cbuf_end, type);
            if (canonicalize(s, c1) != canonicalize(s, c2)) goto no_match;
          }
        } else {
          const uint8_t* p = end;
          while (p > start) {
            if (cptr <= s->cbuf) goto no_match;
            uint32_t c1 = read_prev_char(&p, start, type);
            uint32_t c2 = read_prev_char(&cptr, s->cbuf, type);
            if (canonicalize(s, c1) != canonicalize(s, c2)) goto no_match;
          }
        }
        break;
      }
      case REOP_class16:
      case REOP_class32:
        if (cptr >= s->cbuf_end) goto no_match;
        c = canonicalize(s, read_char(&cptr, s->cbuf_end, type));
        if (!(opcode == REOP_class16 ? class16_has(pc, c) : class32_has(pc, c))) goto no_match;
        pc += class_operand_size(opcode, pc);
        break;
      case REOP_lookahead:
      case REOP_negative_lookahead: {
        const uint8_t* after = pc + 4 + static_cast<int32_t>(get_u32(pc));
        pc += 4;
        if (push_state(s, capture, stack, stack_len, after, cptr,
                       opcode == REOP_lookahead ? STATE_LOOKAHEAD : STATE_NEGATIVE_LOOKAHEAD, 0, nullptr))
          return REGEX_EXEC_MEMORY;
        break;
      }
      case REOP_step_back:
        if (cptr <= s->cbuf) goto no_match;
        read_prev_char(&cptr, s->cbuf, type);
        break;
      case REOP_greedy_simple_repeat: {
        uint32_t body_len = get_u32(pc);
        uint32_t quant_min = get_u32(pc + 4);
        uint32_t quant_max = get_u32(pc + 8);
        const uint8_t* body = pc + 16;
        const uint8_t* after = body + body_len;
        const uint8_t* base = cptr;
        size_t q = 0;
        size_t max = quant_max == static_cast<uint32_t>(INT32_MAX) ? SIZE_MAX : quant_max;
        if (const uint8_t* reached = repeat_one_matcher(s, body, body_len, cptr, max, &q)) {
          cptr = reached;
          if (interrupted_n(s, q)) return REGEX_EXEC_INTERRUPTED;
        } else {
          for (; q < max; q++) {
            const uint8_t* next = exec_simple(s, body, cptr);
            if (!next) break;
            cptr = next;
            if (interrupted(s)) return REGEX_EXEC_INTERRUPTED;
          }
        }
        if (q < quant_min) goto no_match;
        if (q > quant_min) {
          // the state keeps the operand block, to hand iterations back
          if (push_state(s, capture, stack, stack_len, pc, cptr, STATE_GREEDY_REPEAT, q - quant_min, base))
            return REGEX_EXEC_MEMORY;
        }
        pc = after;
        break;
      }
      default: js_abort();  // compiled programs hold no other opcode
    }
    continue;

  no_match:
    ret = REGEX_EXEC_NO_MATCH;
  unwind:
    // resume the newest state, else try the search's next position, or finish
    for (;;) {
      if (s->state_stack_len == 0) {
        if (ret != REGEX_EXEC_NO_MATCH || !s->search_body || try_at >= s->cbuf_end) return ret;
        read_char(&try_at, s->cbuf_end, type);
        if (interrupted(s)) return REGEX_EXEC_INTERRUPTED;
        try_at = next_try(s, try_at);
        if (!try_at) return REGEX_EXEC_NO_MATCH;
        clear_captures(capture, s->capture_count);
        pc = s->search_body;
        cptr = try_at;
        stack_len = 0;
        break;
      }
      REExecState* rs = reinterpret_cast<REExecState*>(s->state_stack + (s->state_stack_len - 1) * s->state_size);
      bool resume = false;
      switch (rs->kind) {
        case STATE_FORK:
          if (ret == REGEX_EXEC_NO_MATCH) {
            pc = rs->pc;
            cptr = rs->cptr;
            copy_words(capture, state_captures(rs), 2 * static_cast<size_t>(s->capture_count));
            stack_len = rs->stack_len;
            copy_words(stack, state_stack(s, rs), static_cast<size_t>(stack_len));
            resume = true;
          }
          s->state_stack_len--;
          break;
        case STATE_GREEDY_REPEAT:
          if (ret == REGEX_EXEC_NO_MATCH) {
            // hand back one iteration: step back over its characters (never
            // below where the repetition started) and resume after the body
            const uint8_t* operands = rs->pc;
            uint32_t n_chars = get_u32(operands + 12);
            const uint8_t* p = rs->cptr;
            for (uint32_t i = 0; i < n_chars; i++) read_prev_char(&p, rs->base, type);
            rs->cptr = p;
            cptr = p;
            pc = operands + 16 + get_u32(operands);
            copy_words(capture, state_captures(rs), 2 * static_cast<size_t>(s->capture_count));
            stack_len = rs->stack_len;
            copy_words(stack, state_stack(s, rs), static_cast<size_t>(stack_len));
            if (--rs->count == 0) s->state_stack_len--;
            resume = true;
          } else {
            s->state_stack_len--;
          }
          break;
        default: {
          // a lookaround ends: it holds when a positive body matched or a
          // negative one did not
          bool holds = (rs->kind == STATE_LOOKAHEAD) == (ret == REGEX_EXEC_MATCH);
          if (holds) {
            pc = rs->pc;
            cptr = rs->cptr;
            if (rs->kind == STATE_NEGATIVE_LOOKAHEAD)
              copy_words(capture, state_captures(rs), 2 * static_cast<size_t>(s->capture_count));
            stack_len = rs->stack_len;
            copy_words(stack, state_stack(s, rs), static_cast<size_t>(stack_len));
            resume = true;
          }
          ret = REGEX_EXEC_NO_MATCH;
          s->state_stack_len--;
          break;
        }
      }
      if (resume) {
        if (interrupted(s)) return REGEX_EXEC_INTERRUPTED;
        break;
      }
    }
  }
}

// A program that searches (not sticky) starts with a prelude: fork to the
// body, else consume one character and loop.
constexpr int SEARCH_PRELUDE_LEN = 11;
bool is_search_prelude(const uint8_t* pc) {
  return pc[0] == REOP_fork_jump_first && get_u32(pc + 1) == 6 && pc[5] == REOP_any && pc[6] == REOP_goto &&
         get_u32(pc + 7) == static_cast<uint32_t>(-11);
}

// The prelude run directly: the body tried at each position in turn, each
// try from no captures and an empty state stack, as the prelude's state
// would restore them, skipping the positions where no match can start
// (next_try).
int exec_search(REExecContext* s, const uint8_t** capture, intptr_t* stack, const uint8_t* body, const uint8_t* cptr) {
  int first = -1;
  if (body[0] == REOP_capture_start && body[1] == 0 && body[2] == REOP_char16 && !s->ignore_case) {
    uint32_t c = get_u16(body + 3);
    if (s->cbuf_type == 0 ? c < 0x100 : !is_hi_surrogate(c) && !is_lo_surrogate(c)) first = static_cast<int>(c);
  }
  // a body that starts at the start of the text (^ without the m flag) can
  // only match there
  bool at_start_only = body[0] == REOP_capture_start && body[1] == 0 && body[2] == REOP_line_start && !s->multi_line;
  if (at_start_only) {
    if (cptr != s->cbuf) return REGEX_EXEC_NO_MATCH;
    clear_captures(capture, s->capture_count);
    return exec_backtrack(s, capture, stack, body, cptr);
  }
  s->search_first = first;
  s->search_units = first < 0 && s->hints && s->hints->units_known ? s->hints : nullptr;
  s->tail_from = nullptr;
  if (s->hints && s->hints->tail >= 0 && s->cbuf_type != 2) {
    // the run of characters the tail's matcher takes that the text ends with
    const uint8_t* m = body + s->hints->tail + 17;
    const uint8_t* run = s->cbuf_end;
    while (run > s->cbuf) {
      uint32_t c = canonicalize(s, unit_before(run, s->cbuf_type));
      if (m[0] == REOP_char16 ? c != get_u16(m + 1) : !class16_has(m + 1, c)) break;
      run -= 1 << s->cbuf_type;
    }
    s->tail_from = run;
    s->tail_none = (static_cast<size_t>(s->cbuf_end - run) >> s->cbuf_type) < s->hints->tail_min;
  }
  cptr = next_try(s, cptr);
  if (!cptr) return REGEX_EXEC_NO_MATCH;
  s->search_body = body;
  clear_captures(capture, s->capture_count);
  return exec_backtrack(s, capture, stack, body, cptr);
}

// ---- where matches can be ------------------------------------------------------------------

inline int instruction_size(const uint8_t* code, int pos) { return regex_instruction_size(code, pos); }

constexpr int HINT_CODE_MAX = 4096;        // longer programs get no hints
constexpr size_t HINT_LOCAL_BYTES = 2048;  // the scan's room on the native stack

struct HintScan {
  const uint8_t* code;  // the instructions (after a search prelude)
  int len;
  bool ignore_case;
  bool is_unicode;
  int budget;  // instructions the first-unit walk may look at
  // Tables of len entries each, in the scan's one block after this record.
  uint8_t* seen;      // positions the first-unit walk went through
  uint8_t* start;     // instruction starts
  uint8_t* target;    // instructions entered other than from the one before
  uint8_t* reached;   // is_required's work
  int16_t* body_end;  // the end of a greedy body, at the body's REOP_match; else -1
  int16_t* todo;
  int needle_pos;  // where find_needle found the needle
  RegexHints* out;
};

inline bool bit_of(const uint8_t* set, int pos) { return (set[pos >> 3] >> (pos & 7)) & 1; }
inline void set_bit(uint8_t* set, int pos) { set[pos >> 3] |= static_cast<uint8_t>(1u << (pos & 7)); }

inline void add_unit(RegexHints* out, uint32_t c) { set_bit(out->units, static_cast<int>(c)); }

// A character matcher of value val (canonical under the i flag).
void add_first_char(HintScan* w, uint32_t val) {
  if (!w->ignore_case) {
    if (val < 256)
      add_unit(w->out, val);
    else
      w->out->high = true;
    return;
  }
  // Canonical forms never take a character from outside ASCII into it;
  // from 256 up anything may fold anywhere, so those units all stay.
  w->out->high = true;
  if (val < 128) {
    for (uint32_t c = 0; c < 128; c++)
      if (regex_canonicalize_char(c, w->is_unicode) == val) add_unit(w->out, c);
  } else {
    for (uint32_t c = 128; c < 256; c++) add_unit(w->out, c);
  }
}

// A class matcher; pc points at its interval count.
void add_first_class(HintScan* w, const uint8_t* pc, bool wide) {
  uint32_t n = get_u16(pc);
  if (w->ignore_case) {
    w->out->high = true;
    for (uint32_t c = 0; c < 256; c++) {
      uint32_t k = regex_canonicalize_char(c, w->is_unicode);
      if (wide ? class32_has(pc, k) : class16_has(pc, k)) add_unit(w->out, c);
    }
    return;
  }
  for (uint32_t i = 0; i < n; i++) {
    uint32_t lo = wide ? get_u32(pc + 2 + 8 * i) : get_u16(pc + 2 + 4 * i);
    uint32_t hi = wide ? get_u32(pc + 6 + 8 * i) : get_u16(pc + 4 + 4 * i);
    for (uint32_t c = lo; c <= hi && c < 256; c++) add_unit(w->out, c);
    if (hi >= 256) w->out->high = true;
  }
}

// Walks every path from pos to its first character matcher, adding what it
// matches; false when a path reaches anything else that may start a match
// (the end of the program, a wildcard, a back reference, a step back) or
// the walk grows too long.
bool walk_first(HintScan* w, int pos) {
  for (;;) {
    if (pos < 0 || pos >= w->len || !bit_of(w->start, pos) || --w->budget < 0) return false;
    if (bit_of(w->seen, pos)) return true;
    set_bit(w->seen, pos);
    const uint8_t* pc = w->code + pos;
    int op = pc[0];
    int next = pos + instruction_size(w->code, pos);
    switch (op) {
      case REOP_char16: add_first_char(w, get_u16(pc + 1)); return true;
      case REOP_char32: add_first_char(w, get_u32(pc + 1)); return true;
      case REOP_class16:
      case REOP_class32: add_first_class(w, pc + 1, op == REOP_class32); return true;
      case REOP_line_start:
      case REOP_line_end:
      case REOP_word_boundary:
      case REOP_not_word_boundary:
      case REOP_capture_start:
      case REOP_capture_end:
      case REOP_capture_reset:
      case REOP_push_count:
      case REOP_pop:
      case REOP_push_position:
        // zero-width: what follows starts the match
        pos = next;
        break;
      case REOP_goto: pos = next + static_cast<int32_t>(get_u32(pc + 1)); break;
      case REOP_fork_jump_first:
      case REOP_fork_next_first:
      case REOP_count_loop:
      case REOP_jump_if_advanced:
        // both ways (the last two may also stop the match, which only
        // makes the set larger than needed)
        if (!walk_first(w, next + static_cast<int32_t>(get_u32(pc + 1)))) return false;
        pos = next;
        break;
      case REOP_lookahead:
      case REOP_negative_lookahead:
        // the assertion consumes nothing: the match goes on after it
        pos = next + static_cast<int32_t>(get_u32(pc + 1));
        break;
      case REOP_greedy_simple_repeat: {
        int body = pos + 17;
        if (!walk_first(w, body)) return false;
        if (get_u32(pc + 5) != 0) return true;  // at least one run of the body
        pos = body + static_cast<int>(get_u32(pc + 1));
        break;
      }
      case REOP_match:
        if (w->body_end[pos] < 0) return false;  // a match that may be empty
        pos = w->body_end[pos];
        break;
      default: return false;
    }
  }
}

// The instructions that may follow the one at pos, as far as where
// characters are consumed goes: lookaround bodies are stepped over, and -2
// stands for the end of a match. Returns their count (0 to 2).
int successors(const HintScan* w, int pos, int* succ) {
  const uint8_t* pc = w->code + pos;
  int next = pos + instruction_size(w->code, pos);
  int jump = next + (regex_opcode_size[pc[0]] == 5 ? static_cast<int32_t>(get_u32(pc + 1)) : 0);
  switch (pc[0]) {
    case REOP_goto:
    case REOP_jump_if_advanced:
    case REOP_lookahead:
    case REOP_negative_lookahead: succ[0] = jump; return 1;
    case REOP_fork_jump_first:
    case REOP_fork_next_first:
    case REOP_count_loop:
      succ[0] = next;
      succ[1] = jump;
      return 2;
    case REOP_greedy_simple_repeat:
      succ[0] = pos + 17;
      succ[1] = pos + 17 + static_cast<int>(get_u32(pc + 1));
      return 2;
    case REOP_match: succ[0] = w->body_end[pos] >= 0 ? w->body_end[pos] : -2; return 1;
    default: succ[0] = next; return 1;
  }
}

// Whether every way from the start to the end of a match goes through the
// instruction at blocked (which the start reaches).
bool is_required(HintScan* w, int blocked) {
  uint8_t* reached = w->reached;
  int16_t* todo = w->todo;
  memset(reached, 0, static_cast<size_t>(w->len + 7) / 8);
  int n = 0;
  bool blocked_reached = false;
  todo[n++] = 0;
  set_bit(reached, 0);
  while (n > 0) {
    int pos = todo[--n];
    if (pos == blocked) {
      blocked_reached = true;
      continue;
    }
    int succ[2];
    int k = successors(w, pos, succ);
    for (int i = 0; i < k; i++) {
      if (succ[i] == -2) return false;
      if (succ[i] < 0 || succ[i] >= w->len || !bit_of(w->start, succ[i])) return false;
      if (!bit_of(reached, succ[i])) {
        set_bit(reached, succ[i]);
        todo[n++] = static_cast<int16_t>(succ[i]);
      }
    }
  }
  return blocked_reached;
}

// The longest run of literal units that every match holds, into out.
void find_needle(HintScan* w) {
  if (w->ignore_case) return;
  int best_pos = -1, best_len = 0;
  for (int pos = 0; pos < w->len; pos += instruction_size(w->code, pos)) {
    int len = 0;
    for (int p = pos;
         p < w->len && w->code[p] == REOP_char16 && (p == pos || !bit_of(w->target, p)) && len < REGEX_NEEDLE_MAX;
         p += 3) {
      uint32_t c = get_u16(w->code + p + 1);
      if (w->is_unicode && c >= 0xD800 && c < 0xE000) break;  // may pair with its neighbour
      len++;
    }
    if (len > best_len && is_required(w, pos)) {
      best_pos = pos;
      best_len = len;
    }
  }
  for (int i = 0; i < best_len; i++) w->out->needle[i] = static_cast<uint16_t>(get_u16(w->code + best_pos + 3 * i + 1));
  w->out->needle_len = static_cast<uint8_t>(best_len);
  for (int i = 0; i < best_len; i++) {
    w->out->needle_bytes[i] = static_cast<uint8_t>(w->out->needle[i]);
    if (w->out->needle[i] > 0xFF) w->out->needle_high = true;
  }
  w->needle_pos = best_pos;
}

// Whether the needle found at needle_pos starts the body (right after the
// start of group 0), and whether the body is that and nothing else: see
// RegexHints::needle_leads and RegexHints::literal.
void find_needle_place(const HintScan* w) {
  const uint8_t* code = w->code;
  int n = w->out->needle_len;
  if (n == 0 || w->needle_pos != 2 || code[0] != REOP_capture_start || code[1] != 0) return;
  w->out->needle_leads = true;
  int after = 2 + 3 * n;
  w->out->literal =
      w->len == after + 3 && code[after] == REOP_capture_end && code[after + 1] == 0 && code[after + 2] == REOP_match;
}

// The units below 256 of out's first-unit set as byte ranges, when they
// are at least one and at most REGEX_HINT_RANGES.
void find_ranges(RegexHints* out) {
  int n = 0;
  for (int c = 0; c < 256;) {
    // whole bytes of the set at once where they are all out or all in
    if (!bit_of(out->units, c)) {
      c = (c & 7) == 0 && out->units[c >> 3] == 0 ? c + 8 : c + 1;
      continue;
    }
    int first = c;
    while (c < 256 && bit_of(out->units, c)) c = (c & 7) == 0 && out->units[c >> 3] == 0xFF ? c + 8 : c + 1;
    if (n == REGEX_HINT_RANGES) {
      n = 0;
      break;
    }
    out->range_lo[n] = static_cast<uint8_t>(first);
    out->range_hi[n] = static_cast<uint8_t>(c - 1);
    n++;
  }
  out->range_count = static_cast<uint8_t>(n);
}

// Whether code at pos is a greedy repeat of one character or class matcher
// without bound followed by $ and the end of the match (the end of group 0,
// then match): see RegexHints::tail.
bool is_tail_run(const uint8_t* code, int len, int pos) {
  if (pos < 0 || pos + 17 > len || code[pos] != REOP_greedy_simple_repeat) return false;
  uint32_t body_len = get_u32(code + pos + 1);
  if (get_u32(code + pos + 9) != static_cast<uint32_t>(INT32_MAX) || get_u32(code + pos + 13) != 1 ||
      body_len > static_cast<uint32_t>(len - pos - 17) || len - pos - 17 - static_cast<int>(body_len) < 4)
    return false;
  const uint8_t* body = code + pos + 17;
  bool one = (body[0] == REOP_char16 && body_len == 4) ||
             (body[0] == REOP_class16 && body_len == 2 + class_operand_size(REOP_class16, body + 1));
  const uint8_t* after = body + body_len;
  return one && body[body_len - 1] == REOP_match && after[0] == REOP_line_end && after[1] == REOP_capture_end &&
         after[2] == 0 && after[3] == REOP_match;
}

// The tail of a search's body (RegexHints::tail), into out: the body is the
// repeat, or two alternatives of which the first starts with ^ and the
// second is the repeat.
void find_tail(const uint8_t* code, int len, int flags, RegexHints* out) {
  if ((flags & REGEX_MULTILINE) || len < 3 || code[0] != REOP_capture_start || code[1] != 0) return;
  int pos = 2;
  bool past_start = false;
  if (code[2] == REOP_fork_next_first && len >= 13 && code[7] == REOP_line_start) {
    pos = 7 + static_cast<int32_t>(get_u32(code + 3));
    // the first alternative ends with a jump to the end of group 0
    if (pos < 13 || pos > len || code[pos - 5] != REOP_goto || !is_tail_run(code, len, pos) ||
        pos + static_cast<int32_t>(get_u32(code + pos - 4)) != pos + 17 + static_cast<int>(get_u32(code + pos + 1)) + 1)
      return;
    past_start = true;
  } else if (!is_tail_run(code, len, pos)) {
    return;
  }
  out->tail = static_cast<int16_t>(pos);
  out->tail_past_start = past_start;
  out->tail_min = get_u32(code + pos + 5);
}

}  // namespace

bool regex_scan_hints(const uint8_t* bc_buf, RegexHints* out, void* opaque) {
  memset(out, 0, sizeof(*out));
  out->tail = -1;
  const uint8_t* code = bc_buf + REGEX_HEADER_LEN;
  int len = static_cast<int>(get_u32(bc_buf + 3));
  bool search = len >= SEARCH_PRELUDE_LEN && is_search_prelude(code);
  if (search) {
    code += SEARCH_PRELUDE_LEN;
    len -= SEARCH_PRELUDE_LEN;
  }
  if (len <= 0 || len > HINT_CODE_MAX) return false;
  // the record, then its two tables of len 16-bit entries and its four
  // sets of len bits, sized by the program
  size_t bits = static_cast<size_t>(len + 7) / 8;
  size_t words = static_cast<size_t>(len) * sizeof(int16_t);
  // on the native stack for most programs, else from the heap
  size_t need = sizeof(HintScan) + 2 * words + 4 * bits;
  alignas(HintScan) uint8_t local[HINT_LOCAL_BYTES];
  HintScan* w = need <= sizeof(local) ? reinterpret_cast<HintScan*>(local)
                                      : static_cast<HintScan*>(lre_realloc(opaque, nullptr, need));
  if (!w) return false;
  uint8_t* tables = reinterpret_cast<uint8_t*>(w + 1);
  w->body_end = reinterpret_cast<int16_t*>(tables);
  w->todo = reinterpret_cast<int16_t*>(tables + words);
  w->seen = tables + 2 * words;
  w->start = w->seen + bits;
  w->target = w->start + bits;
  w->reached = w->target + bits;
  memset(w->seen, 0, 3 * bits);
  w->code = code;
  w->len = len;
  int flags = regex_get_flags(bc_buf);
  w->ignore_case = (flags & REGEX_IGNORE_CASE) != 0;
  w->is_unicode = (flags & REGEX_UNICODE) != 0;
  w->budget = 512;
  w->out = out;
  bool sound = true;
  for (int pos = 0; pos < len; pos++) w->body_end[pos] = -1;
  for (int pos = 0; pos < len && sound; pos += instruction_size(code, pos)) {
    if (code[pos] == REOP_invalid || code[pos] >= REOP_COUNT || pos + instruction_size(code, pos) > len) {
      sound = false;
      break;
    }
    set_bit(w->start, pos);
  }
  for (int pos = 0; pos < len && sound; pos += instruction_size(code, pos)) {
    if (code[pos] == REOP_greedy_simple_repeat) {
      int end = pos + 17 + static_cast<int>(get_u32(code + pos + 1));
      if (end < pos + 18 || end > len || code[end - 1] != REOP_match) {
        sound = false;
        break;
      }
      w->body_end[end - 1] = static_cast<int16_t>(end);
    }
  }
  for (int pos = 0; pos < len && sound; pos += instruction_size(code, pos)) {
    int succ[2];
    int k = successors(w, pos, succ);
    for (int i = 0; i < k; i++)
      if (succ[i] >= 0 && succ[i] < len && succ[i] != pos + instruction_size(code, pos)) set_bit(w->target, succ[i]);
  }
  if (sound) {
    if (search && walk_first(w, 0)) {
      out->units_known = true;
      find_ranges(out);
    } else {
      memset(out->units, 0, sizeof(out->units));
      out->high = false;
    }
    find_needle(w);
    if (search) find_needle_place(w);
  }
  if (reinterpret_cast<uint8_t*>(w) != local) lre_realloc(opaque, w, 0);
  if (search && sound) find_tail(code, len, flags, out);
  return out->units_known || out->needle_len > 0 || out->tail >= 0;
}

int regex_exec(uint8_t** capture, const uint8_t* bc_buf, const uint8_t* cbuf, int cindex, int clen, int cbuf_type,
               void* opaque, const RegexHints* hints) {
  REExecContext s_s;
  REExecContext* s = &s_s;
  int re_flags = regex_get_flags(bc_buf);
  s->multi_line = (re_flags & REGEX_MULTILINE) != 0;
  s->ignore_case = (re_flags & REGEX_IGNORE_CASE) != 0;
  s->is_unicode = (re_flags & REGEX_UNICODE) != 0;
  s->capture_count = regex_get_capture_count(bc_buf);
  s->stack_size_max = bc_buf[2];
  s->cbuf = cbuf;
  s->cbuf_end = cbuf + (static_cast<size_t>(clen) << cbuf_type);
  s->cbuf_type = cbuf_type;
  if (s->cbuf_type == 1 && s->is_unicode) s->cbuf_type = 2;
  s->opaque = opaque;
  s->hints = hints;
  s->search_body = nullptr;
  s->tail_from = nullptr;
  s->state_size =
      sizeof(REExecState) + sizeof(const uint8_t*) * 2 * s->capture_count + sizeof(intptr_t) * s->stack_size_max;
  alignas(REExecState) uint8_t local_stack[LOCAL_STATE_BYTES];
  s->local_stack = local_stack;
  s->state_stack = local_stack;
  s->state_stack_len = 0;
  s->state_stack_size = LOCAL_STATE_BYTES / s->state_size;

  if (cindex < 0 || cindex > clen) return REGEX_EXEC_NO_MATCH;
  // Read by code points, an index inside a surrogate pair stands for the
  // pair: the run starts at its first half.
  if (s->cbuf_type == 2 && cindex > 0 && cindex < clen &&
      is_lo_surrogate(unit16(cbuf + 2 * static_cast<size_t>(cindex))) &&
      is_hi_surrogate(unit16(cbuf + 2 * static_cast<size_t>(cindex) - 2)))
    cindex--;
  s->polls_left = POLL_BATCH;
  intptr_t stack[255];
  const uint8_t* pc = bc_buf + REGEX_HEADER_LEN;
  const uint8_t* cptr = cbuf + (static_cast<size_t>(cindex) << cbuf_type);
  int ret;
  const uint8_t* needle_at = nullptr;
  if (hints && hints->needle_len) needle_at = find_needle_from(cptr, s->cbuf_end, cbuf_type, hints);
  s->needle_leads = needle_at && hints->needle_leads;
  s->needle_next = needle_at;
  if (hints && hints->needle_len && !needle_at) {
    ret = REGEX_EXEC_NO_MATCH;
  } else if (hints && hints->literal) {
    // the match is the needle where it is first found
    capture[0] = const_cast<uint8_t*>(needle_at);
    capture[1] = const_cast<uint8_t*>(needle_at + (static_cast<size_t>(hints->needle_len) << cbuf_type));
    ret = REGEX_EXEC_MATCH;
  } else if (is_search_prelude(pc)) {
    ret = exec_search(s, const_cast<const uint8_t**>(capture), stack, pc + SEARCH_PRELUDE_LEN, cptr);
  } else {
    // (a search clears them at its first try)
    clear_captures(const_cast<const uint8_t**>(capture), s->capture_count);
    ret = exec_backtrack(s, const_cast<const uint8_t**>(capture), stack, pc, cptr);
  }
  if (s->state_stack != local_stack) lre_realloc(opaque, s->state_stack, 0);
  return ret;
}
