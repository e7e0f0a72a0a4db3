// The script engine's small C utility layer: growable byte buffers with a
// sticky error, UTF-8 code points, the in-place sort, bounded C-string
// helpers, LEB128 numbers and the wall clock. Nothing here depends on the
// rest of the engine; nothing throws: failures are return codes.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__GNUC__)
#define JS_PRINTF_FORMAT(a, b) __attribute__((format(printf, a, b)))
#else
#define JS_PRINTF_FORMAT(a, b)
#endif

// The largest number of bytes one code point takes in the engine's UTF-8
// (values up to 0x7FFFFFFF, six bytes).
#define UTF8_CHAR_LEN_MAX 6

typedef void* DynBufReallocFunc(void* opaque, void* ptr, size_t size);

// Growable byte array owned by whoever embeds it. Once `error` is set every
// operation that needs more room fails at once, so a caller may append a
// whole sequence and test the error once at the end.
struct DynBuf {
  uint8_t* buf;                     // storage, null while nothing was allocated
  size_t size;                      // bytes in use
  size_t allocated_size;            // bytes allocated
  int error;                        // set once a reallocation failed; sticky
  DynBufReallocFunc* realloc_func;  // new size 0 frees
  void* opaque;                     // passed to realloc_func
};

void dbuf_init(DynBuf* s);
void dbuf_init2(DynBuf* s, void* opaque, DynBufReallocFunc* realloc_func);
int dbuf_realloc(DynBuf* s, size_t new_size);
int dbuf_write(DynBuf* s, size_t offset, const uint8_t* data, size_t len);
// dbuf_put when the bytes do not fit the room left.
int dbuf_put_grow(DynBuf* s, const uint8_t* data, size_t len);
// Copies len bytes, at most 16, as two loads and two stores of one size
// that may overlap in the middle: the few bytes of an instruction without
// a call and without a loop over each byte.
static inline void copy_short_bytes(uint8_t* d, const uint8_t* data, size_t len) {
  if (len >= 8) {
    uint64_t head, tail;
    memcpy(&head, data, 8), memcpy(&tail, data + len - 8, 8);
    memcpy(d, &head, 8), memcpy(d + len - 8, &tail, 8);
  } else if (len >= 4) {
    uint32_t head, tail;
    memcpy(&head, data, 4), memcpy(&tail, data + len - 4, 4);
    memcpy(d, &head, 4), memcpy(d + len - 4, &tail, 4);
  } else if (len >= 2) {
    uint16_t head, tail;
    memcpy(&head, data, 2), memcpy(&tail, data + len - 2, 2);
    memcpy(d, &head, 2), memcpy(d + len - 2, &tail, 2);
  } else if (len == 1) {
    d[0] = data[0];
  }
}
// Appends len bytes; the few bytes of an instruction are copied in line.
static inline int dbuf_put(DynBuf* s, const uint8_t* data, size_t len) {
  if (len > s->allocated_size - s->size) return dbuf_put_grow(s, data, len);
  if (len > 16)
    memcpy(s->buf + s->size, data, len);
  else
    copy_short_bytes(s->buf + s->size, data, len);
  s->size += len;
  return 0;
}
int dbuf_put_self(DynBuf* s, size_t offset, size_t len);
static inline int dbuf_putc(DynBuf* s, uint8_t c) {
  if (s->size < s->allocated_size) {
    s->buf[s->size++] = c;
    return 0;
  }
  return dbuf_put_grow(s, &c, 1);
}
int dbuf_putstr(DynBuf* s, const char* str);
int dbuf_printf(DynBuf* s, const char* fmt, ...) JS_PRINTF_FORMAT(2, 3);
void dbuf_free(DynBuf* s);
static inline int dbuf_error(const DynBuf* s) { return s->error; }

// Shortest unsigned LEB128 of a 32-bit value; the signed form writes
// (v << 1) ^ (v >> 31) with it.
int dbuf_put_leb128(DynBuf* s, uint32_t v);
int dbuf_put_sleb128(DynBuf* s, int32_t v);

// Little-endian fields of byte code and byte programs, at any alignment.
static inline uint32_t get_u32(const uint8_t* ptr) {
  return static_cast<uint32_t>(ptr[0]) | (static_cast<uint32_t>(ptr[1]) << 8) | (static_cast<uint32_t>(ptr[2]) << 16) |
         (static_cast<uint32_t>(ptr[3]) << 24);
}
static inline int32_t get_i32(const uint8_t* ptr) { return static_cast<int32_t>(get_u32(ptr)); }
static inline uint32_t get_u16(const uint8_t* ptr) {
  return static_cast<uint32_t>(ptr[0]) | (static_cast<uint32_t>(ptr[1]) << 8);
}
static inline int32_t get_i16(const uint8_t* ptr) { return static_cast<int16_t>(get_u16(ptr)); }
static inline uint32_t get_u8(const uint8_t* ptr) { return *ptr; }
static inline int32_t get_i8(const uint8_t* ptr) { return static_cast<int8_t>(*ptr); }
static inline void put_u32(uint8_t* ptr, uint32_t v) {
  ptr[0] = static_cast<uint8_t>(v);
  ptr[1] = static_cast<uint8_t>(v >> 8);
  ptr[2] = static_cast<uint8_t>(v >> 16);
  ptr[3] = static_cast<uint8_t>(v >> 24);
}
static inline void put_u16(uint8_t* ptr, uint32_t v) {
  ptr[0] = static_cast<uint8_t>(v);
  ptr[1] = static_cast<uint8_t>(v >> 8);
}
static inline void put_u8(uint8_t* ptr, uint32_t v) { *ptr = static_cast<uint8_t>(v); }
static inline int dbuf_put_u16(DynBuf* s, uint16_t v) {
  uint8_t b[2];
  put_u16(b, v);
  return dbuf_put(s, b, 2);
}
static inline int dbuf_put_u32(DynBuf* s, uint32_t v) {
  uint8_t b[4];
  put_u32(b, v);
  return dbuf_put(s, b, 4);
}
// Reads an unsigned LEB128 of at most five bytes between buf and buf_end:
// the bytes used, or -1 (value 0) when the end comes first or five bytes
// all continue.
int get_leb128(uint32_t* pval, const uint8_t* buf, const uint8_t* buf_end);
int get_sleb128(int32_t* pval, const uint8_t* buf, const uint8_t* buf_end);

// UTF-8 of one value below 0x80000000 (surrogates encoded like any other
// value): the bytes written, 1 to 6; 0 and nothing written above that.
int unicode_to_utf8(uint8_t* buf, uint32_t c);
// Decodes one sequence of at most max_len bytes (the lead byte included):
// the value, or -1 for an invalid sequence; *pp moves past the sequence
// only on success.
int unicode_from_utf8(const uint8_t* p, int max_len, const uint8_t** pp);

// In-place sort (introspective three-way quicksort, not stable).
void rqsort(void* base, size_t nmemb, size_t size, int (*cmp)(const void*, const void*, void*), void* arg);

// Bounded printf-style formatting into a caller's buffer, with the C99
// snprintf rules: at most size - 1 characters and a terminating zero are
// written (nothing at all for a size of 0, where buf may be null); the result
// is the length of the whole formatted text, which may exceed what was
// written, or -1 on an encoding error. Number text is produced without regard
// to the process locale (the engine never switches LC_NUMERIC).
int format_to_buffer_va(char* buf, size_t size, const char* fmt, va_list ap);
int format_to_buffer(char* buf, size_t size, const char* fmt, ...) JS_PRINTF_FORMAT(3, 4);

// Copies at most buf_size - 1 bytes and always terminates; nothing for a
// size of 0 or below.
void pstrcpy(char* buf, int buf_size, const char* str);
char* pstrcat(char* buf, int buf_size, const char* s);
int strstart(const char* str, const char* val, const char** ptr);
int has_suffix(const char* str, const char* suffix);

// Leading zero bits of a non-zero value (0 to 31).
static inline int clz32(uint32_t a) { return __builtin_clz(a); }

// Wall-clock time with millisecond resolution; seconds are 64-bit.
struct js_timeval {
  int64_t tv_sec;
  int32_t tv_usec;
};
int js_gettimeofday(js_timeval* tv, void* tz);

static inline int max_int(int a, int b) { return a > b ? a : b; }
static inline int min_int(int a, int b) { return a < b ? a : b; }
static inline uint32_t max_uint32(uint32_t a, uint32_t b) { return a > b ? a : b; }
static inline uint32_t min_uint32(uint32_t a, uint32_t b) { return a < b ? a : b; }
static inline int64_t min_int64(int64_t a, int64_t b) { return a < b ? a : b; }
