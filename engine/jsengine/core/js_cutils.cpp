// The script engine's C utility layer: byte buffers, UTF-8, sorting,
// C-string helpers, LEB128 and the wall clock.
#include "engine/jsengine/core/js_cutils.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// ---- growable byte buffers -------------------------------------------------

static void* dbuf_default_realloc(void* opaque, void* ptr, size_t size) {
  (void)opaque;
  // A size of zero has to free the block, because dbuf_free releases its buffer by calling the
  // realloc function with size 0. The C standard does not promise that realloc itself does this.
  if (size == 0) {
    free(ptr);
    return nullptr;
  }
  return realloc(ptr, size);
}

// Nothing is allocated here; the first write that needs room does it. The opaque pointer is handed
// unchanged to every call of realloc_func.
void dbuf_init2(DynBuf* s, void* opaque, DynBufReallocFunc* realloc_func) {
  memset(s, 0, sizeof(*s));
  s->opaque = opaque;
  s->realloc_func = realloc_func ? realloc_func : dbuf_default_realloc;
}

void dbuf_init(DynBuf* s) { dbuf_init2(s, nullptr, nullptr); }

// Only grows, and returns 0 at once when the room is already there, even after an earlier failure.
// A failed growth sets error, and from then on each request for more room fails. With 64 bytes
// allocated, a request for 65 gives 96, and a request for 200 gives exactly 200.
int dbuf_realloc(DynBuf* s, size_t new_size) {
  if (new_size <= s->allocated_size) return 0;
  if (s->error) return -1;
  // Capacities grow by half, at least to the requested size; a first
  // capacity is at least 64 bytes, so that the many small buffers of a
  // compilation are not grown a few bytes at a time.
  size_t grown = s->allocated_size + s->allocated_size / 2;
  if (grown < 64) grown = 64;
  // The second test drops a grown capacity that wrapped around, leaving the size that was asked
  // for.
  if (grown > new_size && grown >= s->allocated_size) new_size = grown;
  uint8_t* new_buf = static_cast<uint8_t*>(s->realloc_func(s->opaque, s->buf, new_size));
  if (!new_buf) {
    // The old block stays in s->buf with its contents, so the caller must still call dbuf_free.
    s->error = 1;
    return -1;
  }
  s->buf = new_buf;
  s->allocated_size = new_size;
  return 0;
}

// The room needed for `len` more bytes at `at`, refusing sizes that wrap.
static int dbuf_reserve(DynBuf* s, size_t at, size_t len) {
  if (len > SIZE_MAX - at) {
    s->error = 1;
    return -1;
  }
  return dbuf_realloc(s, at + len);
}

// Writes at any offset, so earlier bytes can be patched; size moves only when the write ends
// beyond it.
int dbuf_write(DynBuf* s, size_t offset, const uint8_t* data, size_t len) {
  if (dbuf_reserve(s, offset, len)) return -1;
  if (len) memcpy(s->buf + offset, data, len);
  if (offset + len > s->size) s->size = offset + len;
  return 0;
}

// The data must not lie inside the buffer of s, since growing may move that buffer before the
// copy. dbuf_put_self serves that case.
int dbuf_put_grow(DynBuf* s, const uint8_t* data, size_t len) {
  if (dbuf_reserve(s, s->size, len)) return -1;
  if (len) memcpy(s->buf + s->size, data, len);
  s->size += len;
  return 0;
}

// Takes the source as an offset because a pointer into the buffer could dangle once the buffer has
// grown.
int dbuf_put_self(DynBuf* s, size_t offset, size_t len) {
  if (dbuf_reserve(s, s->size, len)) return -1;
  // The source is read after the growth, so it is still valid.
  if (len) memmove(s->buf + s->size, s->buf + offset, len);
  s->size += len;
  return 0;
}

int dbuf_putstr(DynBuf* s, const char* str) { return dbuf_put(s, reinterpret_cast<const uint8_t*>(str), strlen(str)); }

int dbuf_printf(DynBuf* s, const char* fmt, ...) {
  va_list ap;
  char buf[128];
  va_start(ap, fmt);
  int len = vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  if (len < 0) return -1;
  // vsnprintf returns the length without the terminating zero, so 127 characters still fit in buf
  // while 128 need the second pass.
  if (len < static_cast<int>(sizeof(buf))) {
    // Short results are formatted once.
    return dbuf_put(s, reinterpret_cast<uint8_t*>(buf), len);
  }
  // Long results are formatted a second time straight into the buffer; the
  // terminating zero lands behind `size`.
  if (dbuf_reserve(s, s->size, static_cast<size_t>(len) + 1)) return -1;
  // The first vsnprintf used up ap, so the argument list has to be started again.
  va_start(ap, fmt);
  vsnprintf(reinterpret_cast<char*>(s->buf + s->size), s->allocated_size - s->size, fmt, ap);
  va_end(ap);
  s->size += len;
  return 0;
}

// With size 0 nothing is written and buf may be anything. The result is the full length of the
// text, so a value of size or more means it was cut.
int format_to_buffer_va(char* buf, size_t size, const char* fmt, va_list ap) {
  return vsnprintf(size ? buf : nullptr, size, fmt, ap);
}

int format_to_buffer(char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = format_to_buffer_va(buf, size, fmt, ap);
  va_end(ap);
  return n;
}

// Clears the realloc function along with the rest, so the buffer needs dbuf_init or dbuf_init2
// before it can grow again.
void dbuf_free(DynBuf* s) {
  if (s->buf) s->realloc_func(s->opaque, s->buf, 0);
  memset(s, 0, sizeof(*s));
}

// ---- LEB128 ---------------------------------------------------------------------

int dbuf_put_leb128(DynBuf* s, uint32_t v) {
  // Seven bits go out per byte, lowest first, and the top bit says that more follow. 300 becomes
  // 0xAC 0x02, and 0 still takes one byte.
  for (;;) {
    uint32_t a = v & 0x7f;
    v >>= 7;
    if (v != 0) {
      if (dbuf_putc(s, static_cast<uint8_t>(a | 0x80))) return -1;
    } else {
      return dbuf_putc(s, static_cast<uint8_t>(a));
    }
  }
}

// Moves the sign into bit 0 so that small negative numbers stay short: 0, -1, 1, -2 become 0, 1,
// 2, 3. The shift by 31 yields all ones for a negative value, which inverts the doubled bits.
int dbuf_put_sleb128(DynBuf* s, int32_t v1) {
  uint32_t v = static_cast<uint32_t>(v1);
  return dbuf_put_leb128(s, (v << 1) ^ static_cast<uint32_t>(v1 >> 31));
}

// Returns the number of bytes read, or -1 with *pval set to 0 when the input ends early or a fifth
// byte still announces another.
int get_leb128(uint32_t* pval, const uint8_t* buf, const uint8_t* buf_end) {
  const uint8_t* ptr = buf;
  uint32_t v = 0;
  for (int i = 0; i < 5; i++) {
    if (ptr >= buf_end) break;
    uint32_t a = *ptr++;
    v |= (a & 0x7f) << (i * 7);
    if (!(a & 0x80)) {
      *pval = v;
      return static_cast<int>(ptr - buf);
    }
  }
  *pval = 0;
  return -1;
}

// Undoes the mapping of dbuf_put_sleb128: bit 0 selects whether the remaining bits are inverted,
// so 3 gives 1 with all bits flipped, which is -2.
int get_sleb128(int32_t* pval, const uint8_t* buf, const uint8_t* buf_end) {
  uint32_t val;
  int ret = get_leb128(&val, buf, buf_end);
  if (ret < 0) {
    *pval = 0;
    return -1;
  }
  *pval = static_cast<int32_t>((val >> 1) ^ (0u - (val & 1)));
  return ret;
}

// ---- UTF-8 ----------------------------------------------------------------------

int unicode_to_utf8(uint8_t* buf, uint32_t c) {
  // The nesting picks the lead byte by range, then falls out through the shared lines that add the
  // continuation bytes. 0x20AC gives 0xE2 0x82 0xAC. Values up to 0x7fffffff are accepted and take
  // up to six bytes, so buf needs that much room.
  uint8_t* q = buf;
  if (c < 0x80) {
    *q++ = static_cast<uint8_t>(c);
  } else {
    if (c < 0x800) {
      *q++ = static_cast<uint8_t>((c >> 6) | 0xc0);
    } else {
      if (c < 0x10000) {
        *q++ = static_cast<uint8_t>((c >> 12) | 0xe0);
      } else {
        if (c < 0x00200000) {
          *q++ = static_cast<uint8_t>((c >> 18) | 0xf0);
        } else {
          if (c < 0x04000000) {
            *q++ = static_cast<uint8_t>((c >> 24) | 0xf8);
          } else if (c < 0x80000000) {
            *q++ = static_cast<uint8_t>((c >> 30) | 0xfc);
            *q++ = static_cast<uint8_t>(((c >> 24) & 0x3f) | 0x80);
          } else {
            return 0;
          }
          *q++ = static_cast<uint8_t>(((c >> 18) & 0x3f) | 0x80);
        }
        *q++ = static_cast<uint8_t>(((c >> 12) & 0x3f) | 0x80);
      }
      *q++ = static_cast<uint8_t>(((c >> 6) & 0x3f) | 0x80);
    }
    *q++ = static_cast<uint8_t>((c & 0x3f) | 0x80);
  }
  return static_cast<int>(q - buf);
}

// Both tables are indexed by the number of continuation bytes less one: the smallest code that
// needs that length, and the payload bits of its lead byte.
static const unsigned int utf8_min_code[5] = {0x80, 0x800, 0x10000, 0x00200000, 0x04000000};
static const unsigned char utf8_first_code_mask[5] = {0x1f, 0xf, 0x7, 0x3, 0x1};

// On failure returns -1 and leaves *pp alone, so the caller must choose how far to skip. On
// success *pp points behind the sequence.
int unicode_from_utf8(const uint8_t* p, int max_len, const uint8_t** pp) {
  if (max_len < 1) return -1;
  int c = *p++;
  if (c < 0x80) {
    *pp = p;
    return c;
  }
  int l;
  switch (c) {
    case 0xc0 ... 0xdf: l = 1; break;
    case 0xe0 ... 0xef: l = 2; break;
    case 0xf0 ... 0xf7: l = 3; break;
    case 0xf8 ... 0xfb: l = 4; break;
    case 0xfc ... 0xfd: l = 5; break;
    default: return -1;
  }
  // The continuation bytes must be available.
  if (l > max_len - 1) return -1;
  c &= utf8_first_code_mask[l - 1];
  for (int i = 0; i < l; i++) {
    int b = *p++;
    if (b < 0x80 || b >= 0xc0) return -1;
    c = (c << 6) | (b & 0x3f);
  }
  // For example 0xC0 0x80 decodes to 0, which is below 0x80 and so is refused.
  if (static_cast<unsigned>(c) < utf8_min_code[l - 1]) return -1;  // overlong form
  *pp = p;
  return c;
}

// ---- sorting ----------------------------------------------------------------------

typedef void (*exchange_f)(void* a, void* b, size_t size);

// Copies through a local, with memmove between the two places because rqsort may swap an element
// with itself. The size must be a multiple of the unit, as a remainder would not be moved.
template <typename T> static void exchange_units(void* a, void* b, size_t size) {
  uint8_t* ap = static_cast<uint8_t*>(a);
  uint8_t* bp = static_cast<uint8_t*>(b);
  for (size_t n = size / sizeof(T); n-- != 0; ap += sizeof(T), bp += sizeof(T)) {
    T t;
    memcpy(&t, ap, sizeof(T));
    memmove(ap, bp, sizeof(T));
    memcpy(bp, &t, sizeof(T));
  }
}

template <typename T> static void exchange_one(void* a, void* b, size_t) {
  T t;
  memcpy(&t, a, sizeof(T));
  memmove(a, b, sizeof(T));
  memcpy(b, &t, sizeof(T));
}

struct unit128 {
  uint64_t lo, hi;
};

// The widest unit that the alignment of the base and the size both allow;
// a one-unit routine when the size is exactly that unit.
static exchange_f exchange_func(const void* base, size_t size) {
  // A low bit of the combined value is clear only when it is clear in both, so each element is
  // aligned like the first. Size 24 on a 16-byte aligned base gives 8 and is swapped as three
  // 64-bit units.
  switch ((reinterpret_cast<uintptr_t>(base) | static_cast<uintptr_t>(size)) & 15) {
    case 0: return size == sizeof(unit128) ? exchange_one<unit128> : exchange_units<unit128>;
    case 8: return size == sizeof(uint64_t) ? exchange_one<uint64_t> : exchange_units<uint64_t>;
    case 4:
    case 12: return size == sizeof(uint32_t) ? exchange_one<uint32_t> : exchange_units<uint32_t>;
    case 2:
    case 6:
    case 10:
    case 14: return size == sizeof(uint16_t) ? exchange_one<uint16_t> : exchange_units<uint16_t>;
    default: return size == 1 ? exchange_one<uint8_t> : exchange_units<uint8_t>;
  }
}

typedef int (*cmp_f)(const void*, const void*, void*);

// Positions are byte offsets, so the left child of c is at c * 2 + size. With 8-byte elements,
// element 3 at 24 has its children at 56 and 64.
static void heapsort_segment(uint8_t* base, size_t nmemb, size_t size, cmp_f cmp, void* opaque, exchange_f swap) {
  if (nmemb <= 1) return;
  size_t n = nmemb * size;
  // Build the max-heap by sifting down from the middle.
  for (size_t i = (nmemb / 2) * size; i > 0;) {
    i -= size;
    for (size_t c = i, c2; (c2 = c * 2 + size) < n; c = c2) {
      if (c2 < n - size && cmp(base + c2, base + c2 + size, opaque) <= 0) c2 += size;
      if (cmp(base + c, base + c2, opaque) > 0) break;
      swap(base + c, base + c2, size);
    }
  }
  // The largest element moves behind the shrinking heap, and the one that took its place at the
  // root is sifted down.
  for (size_t i = n - size; i > 0; i -= size) {
    swap(base, base + i, size);
    for (size_t c = 0, c2; (c2 = c * 2 + size) < i; c = c2) {
      if (c2 < i - size && cmp(base + c2, base + c2 + size, opaque) <= 0) c2 += size;
      if (cmp(base + c, base + c2, opaque) > 0) break;
      swap(base + c, base + c2, size);
    }
  }
}

static uint8_t* med3(uint8_t* a, uint8_t* b, uint8_t* c, cmp_f cmp, void* opaque) {
  return cmp(a, b, opaque) < 0 ? (cmp(b, c, opaque) < 0 ? b : (cmp(a, c, opaque) < 0 ? c : a))
                               : (cmp(b, c, opaque) > 0 ? b : (cmp(a, c, opaque) < 0 ? a : c));
}

// Sorts in place without recursion, by quicksort with heap sort and insertion sort as helpers.
// Equal elements may change their order.
void rqsort(void* base, size_t nmemb, size_t size, cmp_f cmp, void* opaque) {
  struct segment {
    uint8_t* base;
    size_t count;
    int depth;
  } stack[50], *sp = stack;

  if (nmemb < 2 || size == 0) return;
  exchange_f swap = exchange_func(base, size);
  // Setting bit 7 leaves the alignment bits unchanged but keeps the size from equalling a single
  // unit. This selects a routine that honours its size argument, as the block swaps below pass
  // whole runs.
  exchange_f swap_block = exchange_func(base, size | 128);

  sp->base = static_cast<uint8_t*>(base);
  sp->count = nmemb;
  sp->depth = 0;
  sp++;

  while (sp > stack) {
    sp--;
    uint8_t* ptr = sp->base;
    nmemb = sp->count;
    int depth = sp->depth;

    while (nmemb > 6) {
      if (++depth > 50) {
        // Too many partition steps: finish this segment by heap sort.
        heapsort_segment(ptr, nmemb, size, cmp, opaque, swap);
        // An empty segment also makes the insertion sort below do nothing.
        nmemb = 0;
        break;
      }
      // The median of three becomes the pivot at the front.
      size_t m4 = (nmemb >> 2) * size;
      uint8_t* m = med3(ptr + m4, ptr + 2 * m4, ptr + 3 * m4, cmp, opaque);
      // The pivot stays at ptr during the whole pass, so every comparison can use that address.
      swap(ptr, m, size);

      // One pass into four runs: equal to the pivot at the front, smaller,
      // greater, equal at the back.
      size_t i = 1, lt = 1, j = nmemb, gt = nmemb;
      uint8_t* pi = ptr + size;
      uint8_t* plt = pi;
      uint8_t* top = ptr + nmemb * size;
      uint8_t* pj = top;
      uint8_t* pgt = top;
      int c;
      // At the start of each round the runs are: equal from ptr to plt, smaller from plt to pi,
      // unread from pi to pj, greater from pj to pgt, equal from pgt to top.
      for (;;) {
        while (pi < pj && (c = cmp(ptr, pi, opaque)) >= 0) {
          if (c == 0) {
            swap(plt, pi, size);
            lt++;
            plt += size;
          }
          i++;
          pi += size;
        }
        while (pi < (pj -= size) && (c = cmp(ptr, pj, opaque)) <= 0) {
          if (c == 0) {
            gt--;
            pgt -= size;
            swap(pgt, pj, size);
          }
          j--;
        }
        if (pi >= pj) break;
        swap(pi, pj, size);
        i++;
        pi += size;
      }
      (void)j;
      // Move both runs of equal elements into the middle, swapping the
      // shorter of each pair of adjacent runs.
      size_t span = plt - ptr, span2 = pi - plt;
      // Swapping only the shorter length is enough because order within a run does not matter.
      // With 2 equal and 5 smaller elements, the first two trade places with the last two.
      if (span > span2) span = span2;
      swap_block(ptr, pi - span, span);
      span = top - pgt;
      span2 = pgt - pi;
      if (span > span2) span = span2;
      swap_block(pi, top - span, span);

      // The equal elements now in the middle are final and belong to neither part. With 10
      // elements, lt 3, i 6 and gt 9, both parts hold 3 and the 4 equal ones are done.
      size_t n1 = i - lt;  // smaller part, at the front
      size_t n2 = gt - i;  // greater part, at the back
      // Push the larger part and continue with the other.
      if (n1 > n2) {
        // The part worked on next is at most half of the segment, so the stack holds no more than
        // about log2 of the element count.
        sp->base = ptr;
        sp->count = n1;
        sp->depth = depth;
        sp++;
        ptr = top - n2 * size;
        nmemb = n2;
      } else {
        sp->base = top - n2 * size;
        sp->count = n2;
        sp->depth = depth;
        sp++;
        nmemb = n1;
      }
    }
    // Short segments: insertion sort.
    for (uint8_t *pi = ptr + size, *top = ptr + nmemb * size; pi < top; pi += size) {
      for (uint8_t* pj = pi; pj > ptr && cmp(pj - size, pj, opaque) > 0; pj -= size) swap(pj, pj - size, size);
    }
  }
}

// ---- C strings ---------------------------------------------------------------------

void pstrcpy(char* buf, int buf_size, const char* str) {
  // A positive buf_size always yields a terminated string, cut to buf_size - 1 characters: "hello"
  // into 4 bytes gives "hel".
  if (buf_size <= 0) return;
  char* q = buf;
  for (;;) {
    char c = *str++;
    if (c == 0 || q >= buf + buf_size - 1) break;
    *q++ = c;
  }
  *q = '\0';
}

// buf_size is the size of the whole buffer, not the room left. The text is cut when it does not
// fit.
char* pstrcat(char* buf, int buf_size, const char* s) {
  int len = static_cast<int>(strlen(buf));
  if (len < buf_size) pstrcpy(buf + len, buf_size - len, s);
  return buf;
}

// *ptr is set to the rest of str only on a match, and ptr may be null.
int strstart(const char* str, const char* val, const char** ptr) {
  const char* p = str;
  const char* q = val;
  while (*q != '\0') {
    if (*p != *q) return 0;
    p++;
    q++;
  }
  if (ptr) *ptr = p;
  return 1;
}

int has_suffix(const char* str, const char* suffix) {
  size_t len = strlen(str);
  size_t slen = strlen(suffix);
  // The length test must come first, or the compared address could lie before str. An empty suffix
  // matches any string.
  return len >= slen && !memcmp(suffix, str + len - slen, slen);
}

// ---- wall clock ------------------------------------------------------------------

int js_gettimeofday(js_timeval* tv, void* tz) {
  (void)tz;
  struct timespec ts;
  // This clock follows changes of the system time and can step backwards. A remainder of 123456789
  // ns is stored as 123000 microseconds.
  clock_gettime(CLOCK_REALTIME, &ts);
  tv->tv_sec = static_cast<int64_t>(ts.tv_sec);
  // Millisecond resolution, as the engine's clock has always had.
  tv->tv_usec = static_cast<int32_t>(ts.tv_nsec / 1000000) * 1000;
  return 0;
}
