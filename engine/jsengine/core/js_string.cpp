// Strings: blocks, the UTF-8 bridges to C text, conversion of values to
// strings, quoting, comparison, concatenation, the string buffer and the
// character helpers of the URI functions.
#include <stdio.h>
#include <string.h>

#include <charconv>

#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- blocks ---------------------------------------------------------------------------------------

static JSString* js_alloc_string_unlinked(JSRuntime* rt, int max_len, int is_wide_char) {
  // The block starts with one reference, owned by the caller, and with len already at its full
  // value. The characters and, for 8-bit text, the closing zero byte are still unset, so the
  // caller must fill both before anything reads the string.
  JSString* str = static_cast<JSString*>(js_malloc_rt(rt, js_string_block_size(max_len, is_wide_char)));
  if (!str) return nullptr;
  str->header.ref_count = 1;
  str->is_wide_char = is_wide_char;
  str->out_of_line = 0;
  str->len = max_len;
  str->atom_type = 0;
  str->hash = 0;
  str->hash_next = 0;
  return str;
}

// Joins the new block to the runtime's string list, which js_free_string_block later takes it off
// again. Returns null without throwing, so a caller that holds a context uses js_alloc_string to
// get the exception raised.
JSString* js_alloc_string_rt(JSRuntime* rt, int max_len, int is_wide_char) {
  JSString* str = js_alloc_string_unlinked(rt, max_len, is_wide_char);
  if (str) list_add_tail(&str->link, &rt->string_list);
  return str;
}

JSString* js_alloc_string(JSContext* ctx, int max_len, int is_wide_char) {
  JSString* str = js_alloc_string_rt(ctx->rt, max_len, is_wide_char);
  if (!str) JS_ThrowOutOfMemory(ctx);
  return str;
}

// Drops one reference. At zero, a block with an atom_type goes through JS_FreeAtomStruct, while a
// plain string's block is returned directly.
void js_free_string(JSRuntime* rt, JSString* str) {
  if (--str->header.ref_count == 0) {
    if (str->atom_type)
      JS_FreeAtomStruct(rt, str);
    else
      js_free_string_block(rt, str);
  }
}

// Expects a string that is on the runtime's list, since list_del rewrites its neighbours' links.
// That is why a string buffer, whose block has not joined the list yet, releases it with js_free
// instead.
void js_free_string_block(JSRuntime* rt, JSString* str) {
  list_del(&str->link);
  // An out-of-line string holds one count on its store, which several strings may read. The store
  // goes with the last of them, and it has to be looked up before the string's own block, which
  // carries the pointer to it, is freed.
  if (str->out_of_line) {
    JSStringStore* store = js_string_store(str);
    if (--store->ref_count == 0) js_free_rt(rt, store);
  }
  js_free_rt(rt, str);
}

// A new string reading the first len characters of a store (one more
// reference to the store).
static JSString* js_new_store_string(JSContext* ctx, JSStringStore* store, uint32_t len) {
  // The string's own block is just the header followed by a pointer to the store. It has no room
  // for characters or for a closing zero byte.
  JSString* str = static_cast<JSString*>(js_malloc(ctx, sizeof(JSString) + sizeof(JSStringStore*)));
  if (!str) return nullptr;
  str->header.ref_count = 1;
  str->len = len;
  str->out_of_line = 1;
  str->is_wide_char = store->is_wide_char;
  str->atom_type = 0;
  str->hash = 0;
  // On a string that is no atom, hash_next 1 marks the result of a concatenation. concat_strings
  // reads the mark to decide whether the next long append deserves a store.
  str->hash_next = 1;
  memcpy(str + 1, &store, sizeof(store));
  // The store is counted once the string surely exists. A failed allocation above leaves the count
  // as it was, so js_new_string_store can still free a fresh store whose count is 0.
  store->ref_count++;
  list_add_tail(&str->link, &ctx->rt->string_list);
  return str;
}

// Takes over the caller's reference to str and hands back a reference to a string whose characters
// follow its header. One that is already so comes back unchanged; otherwise str is released
// whether or not the copy succeeds, so the caller must not use it after a null result.
JSString* js_flat_string(JSRuntime* rt, JSString* str) {
  if (!str->out_of_line) return str;
  JSString* flat = js_alloc_string_rt(rt, str->len, str->is_wide_char);
  if (!flat) {
    js_free_string(rt, str);
    return nullptr;
  }
  // The length is in characters, so the shift doubles it for 16-bit text: 300 wide characters copy
  // 600 bytes.
  memcpy(js_str8(flat), js_str8(str), static_cast<size_t>(str->len) << str->is_wide_char);
  if (!str->is_wide_char) js_str8(flat)[str->len] = '\0';
  js_free_string(rt, str);
  return flat;
}

// The bytes are taken as Latin-1, one character each, with no UTF-8 decoding; JS_NewStringLen does
// that. A length of zero or less gives the shared empty string, so buf is not read then.
JSValue js_new_string8_len(JSContext* ctx, const char* buf, int len) {
  if (len <= 0) return JS_AtomToString(ctx, JS_ATOM_empty_string);
  JSString* str = js_alloc_string(ctx, len, 0);
  if (!str) return JS_EXCEPTION;
  memcpy(js_str8(str), buf, len);
  js_str8(str)[len] = '\0';
  return JS_MKPTR(JS_TAG_STRING, str);
}

// Keeps the 16-bit form even when every unit would fit in 8 bits; js_sub_string narrows before it
// gets here. No closing zero is written, as wide text is not handed out as C text.
JSValue js_new_string16_len(JSContext* ctx, const char16_t* buf, int len) {
  JSString* str = js_alloc_string(ctx, len, 1);
  if (!str) return JS_EXCEPTION;
  if (len > 0) memcpy(js_str16(str), buf, static_cast<size_t>(len) * 2);
  return JS_MKPTR(JS_TAG_STRING, str);
}

JSValue js_new_string8(JSContext* ctx, const char* buf) {
  return js_new_string8_len(ctx, buf, static_cast<int>(strlen(buf)));
}

// The shared string of a character below 256, made at its first use.
static JSValue __attribute__((noinline)) new_char_string(JSContext* ctx, uint8_t c) {
  JSString* p = js_alloc_string(ctx, 1, 0);
  if (!p) return JS_EXCEPTION;
  js_str8(p)[0] = c;
  js_str8(p)[1] = '\0';
  // The count is now 2: one for the caller and one for the table, so the string outlives its users
  // until js_free_char_strings drops the table's count.
  p->header.ref_count++;  // the runtime's own count
  ctx->rt->char_strings[c] = p;
  return JS_MKPTR(JS_TAG_STRING, p);
}

// Texts taken apart or built one character at a time (indexing, charAt,
// fromCharCode, one-character slices) would otherwise make and free a block
// for every character: the Latin-1 ones are shared.
JSValue js_new_string_char(JSContext* ctx, uint16_t c) {
  // Characters from 0x100 up get a fresh one-unit wide string at each call, as the table covers
  // the 8-bit range.
  if (c < 0x100) {
    JSString* p = ctx->rt->char_strings[c];
    if (__builtin_expect(p != nullptr, 1)) {
      p->header.ref_count++;
      return JS_MKPTR(JS_TAG_STRING, p);
    }
    return new_char_string(ctx, static_cast<uint8_t>(c));
  }
  char16_t ch16 = c;
  return js_new_string16_len(ctx, &ch16, 1);
}

// Drops the runtime's own count on each shared character string and clears the slot. A string that
// a value still holds lives on until that value is released.
void js_free_char_strings(JSRuntime* rt) {
  for (JSString*& p : rt->char_strings) {
    if (p) js_free_string(rt, p);
    p = nullptr;
  }
}

// Takes the characters from start up to but not including end; the caller has already brought both
// within the string. The whole string is returned as one more reference and a single character as
// the shared string, so neither of these copies a long text.
JSValue js_sub_string(JSContext* ctx, JSString* p, int start, int end) {
  int len = end - start;
  if (start == 0 && end == static_cast<int>(p->len)) return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, p));
  if (len == 1) return js_new_string_char(ctx, static_cast<uint16_t>(string_get(p, start)));
  if (p->is_wide_char && len > 0) {
    const char16_t* src = js_str16(p) + start;
    uint32_t c = 0;
    // The OR of the units passes 0xFF exactly when at least one unit does, so one test after the
    // loop settles the width. A Latin-1 stretch of a wide text thus becomes an 8-bit string at
    // half the size.
    for (int i = 0; i < len; i++) c |= src[i];
    if (c > 0xFF) return js_new_string16_len(ctx, src, len);
    // every character fits in 8 bits
    JSString* str = js_alloc_string(ctx, len, 0);
    if (!str) return JS_EXCEPTION;
    for (int i = 0; i < len; i++) js_str8(str)[i] = static_cast<uint8_t>(src[i]);
    js_str8(str)[len] = '\0';
    return JS_MKPTR(JS_TAG_STRING, str);
  }
  // An empty range of a wide string also comes here. That is harmless to the width, since
  // js_new_string8_len returns the empty string for a length of zero without looking at the
  // pointer.
  return js_new_string8_len(ctx, reinterpret_cast<const char*>(js_str8(p) + start), len);
}

// Copies len characters into 16-bit room, zero-extending 8-bit ones. Latin-1 codes equal their
// Unicode values, so no table is needed.
static void copy_str16(char16_t* dst, const JSString* p, int offset, int len) {
  if (p->is_wide_char) {
    memcpy(dst, js_str16(p) + offset, static_cast<size_t>(len) * 2);
  } else {
    const uint8_t* src1 = js_str8(p) + offset;
    for (int i = 0; i < len; i++) dst[i] = src1[i];
  }
}

// ---- character helpers ------------------------------------------------------------------------

int string_getc(const JSString* p, int* pidx) {
  // Reads the code point at *pidx and moves the index past it, by two units for a surrogate pair.
  // The caller makes sure that *pidx is below the length.
  int idx = *pidx;
  int c;
  if (p->is_wide_char) {
    c = js_str16(p)[idx++];
    // A high surrogate is joined when a low one follows inside the string; otherwise it is
    // returned alone with its own value. For D83D DE00 the low ten bits are 0x3D and 0x200, giving
    // 0xF400 + 0x200 + 0x10000 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && idx < static_cast<int>(p->len)) {
      int c1 = js_str16(p)[idx];
      if (c1 >= 0xDC00 && c1 < 0xE000) {
        c = (((c & 0x3ff) << 10) | (c1 & 0x3ff)) + 0x10000;
        idx++;
      }
    }
  } else {
    c = js_str8(p)[idx++];
  }
  *pidx = idx;
  return c;
}

// Gives the index after the character at index: one further, or two in unicode mode over a
// surrogate pair. Past the end it still moves by one, and the test before the cast keeps a 64-bit
// index beyond the string from being cut to an int.
int64_t string_advance_index(JSString* p, int64_t index, bool unicode) {
  if (!unicode || index >= p->len || !p->is_wide_char) return index + 1;
  int index32 = static_cast<int>(index);
  string_getc(p, &index32);
  return index32;
}

static int from_hex(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads n hex digits from position k, or gives -1 at the first other character. The length is not
// tested here, so k + n must lie within the string; hex_decode checks that before calling.
int string_get_hex(const JSString* p, int k, int n) {
  int c = 0;
  while (n-- > 0) {
    int h = from_hex(string_get(p, k++));
    if (h < 0) return -1;
    c = (c << 4) | h;
  }
  return c;
}

// The index of the first unit equal to c at or after from, or -1. It compares 16-bit units, so a
// character beyond U+FFFF is not found by its code point.
int string_indexof_char(const JSString* p, int c, int from) {
  int len = p->len;
  if (p->is_wide_char) {
    for (int i = from; i < len; i++) {
      if (js_str16(p)[i] == c) return i;
    }
  } else if ((c & ~0xff) == 0 && from < len) {
    // the C library's search takes a word or a vector at a time
    const uint8_t* s = js_str8(p);
    const void* hit = memchr(s + from, c, static_cast<size_t>(len - from));
    if (hit) return static_cast<int>(static_cast<const uint8_t*>(hit) - s);
  }
  return -1;
}

// A character that is no digit gives 36, which is above the highest digit of radix 36 (z is 35). A
// caller can reject it with the same `digit >= radix` test that rejects digits too large for its
// radix.
int to_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 36;
}

// ---- comparison ---------------------------------------------------------------------------------

int memcmp16(const char16_t* s1, const char16_t* s2, int len) {
  for (int i = 0; i < len; i++) {
    int c = static_cast<int>(s1[i]) - static_cast<int>(s2[i]);
    if (c != 0) return c;
  }
  return 0;
}

// Compares wide text with Latin-1 text unit by unit. The sign of the result is from the wide
// side's view, so js_string_memcmp negates it when the 8-bit string comes first.
int memcmp16_8(const char16_t* s1, const uint8_t* s2, int len) {
  for (int i = 0; i < len; i++) {
    int c = static_cast<int>(s1[i]) - static_cast<int>(s2[i]);
    if (c != 0) return c;
  }
  return 0;
}

// Compares the first len characters of both strings whatever their widths; both must have that
// many. Just the sign and zero carry meaning, as memcmp promises no particular magnitude.
int js_string_memcmp(const JSString* p1, const JSString* p2, int len) {
  if (!p1->is_wide_char) {
    if (!p2->is_wide_char) return memcmp(js_str8(p1), js_str8(p2), len);
    return -memcmp16_8(js_str16(p2), js_str8(p1), len);
  }
  if (!p2->is_wide_char) return memcmp16_8(js_str16(p1), js_str8(p2), len);
  return memcmp16(js_str16(p1), js_str16(p2), len);
}

// Orders by 16-bit unit, not by code point, so a surrogate pair (from 0xD800) sorts before U+FFFD.
// When one string begins with the other, the shorter comes first: "ab" against "abc" gives -1.
int js_string_compare(JSContext*, const JSString* p1, const JSString* p2) {
  int len1 = p1->len, len2 = p2->len;
  int res = js_string_memcmp(p1, p2, min_int(len1, len2));
  if (res == 0) {
    if (len1 == len2) return 0;
    return len1 < len2 ? -1 : 1;
  }
  return res;
}

// ---- string buffer ------------------------------------------------------------------------------

static int string_buffer_set_error(StringBuffer* s) {
  // The error is sticky: the block is released, and with size and len at 0 a later write finds no
  // room, reaches string_buffer_realloc and fails there. Callers may therefore ignore the result
  // of single writes and let string_buffer_end report the failure.
  js_free(s->ctx, s->str);
  s->str = nullptr;
  s->size = 0;
  s->len = 0;
  s->error_status = -1;
  return -1;
}

// size is a first guess in characters, not a limit; zero is allowed, and the first write then
// grows the buffer. On failure the exception is already thrown and the buffer is in its error
// state, so further writes and string_buffer_end remain valid calls.
int string_buffer_init2(JSContext* ctx, StringBuffer* s, int size, int is_wide) {
  s->ctx = ctx;
  s->size = size;
  s->len = 0;
  s->is_wide_char = is_wide;
  s->error_status = 0;
  // The block joins the runtime's string list only when the buffer ends.
  s->str = js_alloc_string_unlinked(ctx->rt, size, is_wide);
  if (!s->str) {
    JS_ThrowOutOfMemory(ctx);
    s->size = 0;
    s->error_status = -1;
    return -1;
  }
  return 0;
}

int string_buffer_init(JSContext* ctx, StringBuffer* s, int size) { return string_buffer_init2(ctx, s, size, 0); }

// Drops a buffer that will not be ended. After an error or after string_buffer_end the pointer is
// null, so the exit paths of callers can call this without knowing how far the buffer got.
void string_buffer_free(StringBuffer* s) {
  js_free(s->ctx, s->str);
  s->str = nullptr;
}

static int string_buffer_widen(StringBuffer* s, int size) {
  if (s->error_status) return -1;
  size_t slack;
  JSString* str =
      static_cast<JSString*>(js_realloc2(s->ctx, s->str, sizeof(JSString) + (static_cast<size_t>(size) << 1), &slack));
  // A failed reallocation leaves the old block in s->str, and string_buffer_set_error releases it.
  if (!str) return string_buffer_set_error(s);
  size += static_cast<int>(slack >> 1);
  // bytes become 16-bit units in place, from the last to the first
  for (int i = s->len; i-- > 0;) js_str16(str)[i] = js_str8(str)[i];
  s->is_wide_char = 1;
  s->size = size;
  s->str = str;
  return 0;
}

// Makes room for new_len characters in all, and widens in the same step when c does not fit in 8
// bits. For a run of characters, c may be the OR of them all.
static int string_buffer_realloc(StringBuffer* s, int new_len, int c) {
  if (s->error_status) return -1;
  if (new_len > JS_STRING_LEN_MAX) {
    JS_ThrowInternalError(s->ctx, "string too long");
    return string_buffer_set_error(s);
  }
  // Growing by half keeps a long run of single puts linear in total: a full buffer of 100 asked
  // for 101 goes to 150. A larger request wins over that, and the 64-bit sum keeps the product
  // from overflowing.
  int64_t grown = static_cast<int64_t>(s->size) * 3 / 2;
  int64_t new_size = new_len > grown ? new_len : grown;
  if (new_size > JS_STRING_LEN_MAX) new_size = JS_STRING_LEN_MAX;
  if (!s->is_wide_char && c >= 0x100) return string_buffer_widen(s, static_cast<int>(new_size));
  size_t slack;
  JSString* new_str = static_cast<JSString*>(
      js_realloc2(s->ctx, s->str, js_string_block_size(static_cast<uint32_t>(new_size), s->is_wide_char), &slack));
  if (!new_str) return string_buffer_set_error(s);
  // The slack is in bytes the allocator gave beyond the request. Counting it as room (halved for
  // wide text) puts off the next reallocation.
  new_size += static_cast<int64_t>(slack >> s->is_wide_char);
  if (new_size > JS_STRING_LEN_MAX) new_size = JS_STRING_LEN_MAX;
  s->size = static_cast<int>(new_size);
  s->str = new_str;
  return 0;
}

// Handles the two cases the inline test in string_buffer_putc16 leaves over: a full buffer, and a
// character from 0x100 up going into an 8-bit one. Growing may already have widened the buffer,
// hence the width test after it.
static int string_buffer_putc_slow(StringBuffer* s, uint32_t c) {
  if (s->len >= s->size) {
    if (string_buffer_realloc(s, s->len + 1, c)) return -1;
  }
  if (s->is_wide_char) {
    js_str16(s->str)[s->len++] = static_cast<char16_t>(c);
  } else if (c < 0x100) {
    js_str8(s->str)[s->len++] = static_cast<uint8_t>(c);
  } else {
    // There is room for one more character but not in this width; passing the present size keeps
    // the capacity in characters and doubles the bytes.
    if (string_buffer_widen(s, s->size)) return -1;
    js_str16(s->str)[s->len++] = static_cast<char16_t>(c);
  }
  return 0;
}

int string_buffer_putc16(StringBuffer* s, uint32_t c) {
  if (s->len < s->size) {
    if (s->is_wide_char) {
      js_str16(s->str)[s->len++] = static_cast<char16_t>(c);
      return 0;
    }
    if (c < 0x100) {
      js_str8(s->str)[s->len++] = static_cast<uint8_t>(c);
      return 0;
    }
  }
  return string_buffer_putc_slow(s, c);
}

// For c below 0x100: an 8-bit buffer stores it without a width test, and growth with such a value
// does not widen.
int string_buffer_putc8(StringBuffer* s, uint32_t c) {
  if (s->len >= s->size) {
    if (string_buffer_realloc(s, s->len + 1, c)) return -1;
  }
  if (s->is_wide_char)
    js_str16(s->str)[s->len++] = static_cast<char16_t>(c);
  else
    js_str8(s->str)[s->len++] = static_cast<uint8_t>(c);
  return 0;
}

// Takes a full code point. For 0x1F600, c becomes 0xF600, so the units written are 0xF600 >> 10 =
// 0x3D plus 0xD800, then 0x200 plus 0xDC00: D83D DE00.
int string_buffer_putc(StringBuffer* s, uint32_t c) {
  if (c >= 0x10000) {
    // a surrogate pair
    c -= 0x10000;
    if (string_buffer_putc16(s, (c >> 10) + 0xd800)) return -1;
    c = (c & 0x3ff) + 0xdc00;
  }
  return string_buffer_putc16(s, c);
}

// Appends Latin-1 characters, zero-extended when the buffer is already wide. The 0 passed for
// growth says that no character here asks for widening.
int string_buffer_write8(StringBuffer* s, const uint8_t* p, int len) {
  if (s->error_status) return -1;
  if (static_cast<int64_t>(s->len) + len > s->size) {
    if (string_buffer_realloc(s, s->len + len, 0)) return -1;
  }
  if (s->is_wide_char) {
    for (int i = 0; i < len; i++) js_str16(s->str)[s->len + i] = p[i];
  } else if (len > 0) {
    memcpy(js_str8(s->str) + s->len, p, len);
  }
  s->len += len;
  return 0;
}

int string_buffer_write16(StringBuffer* s, const char16_t* p, int len) {
  if (s->error_status) return -1;
  uint32_t c = 0;
  // The OR reaches 0x100 exactly when some unit does, so wide source text made up of Latin-1
  // characters leaves the buffer 8-bit.
  for (int i = 0; i < len; i++) c |= p[i];
  if (static_cast<int64_t>(s->len) + len > s->size) {
    // one growth also widens when a unit needs it
    if (string_buffer_realloc(s, s->len + len, c)) return -1;
  } else if (!s->is_wide_char && c >= 0x100) {
    if (string_buffer_widen(s, s->size)) return -1;
  }
  if (s->is_wide_char) {
    if (len > 0) memcpy(js_str16(s->str) + s->len, p, static_cast<size_t>(len) * 2);
  } else {
    for (int i = 0; i < len; i++) js_str8(s->str)[s->len + i] = static_cast<uint8_t>(p[i]);
  }
  s->len += len;
  return 0;
}

int string_buffer_puts8(StringBuffer* s, const char* str) {
  return string_buffer_write8(s, reinterpret_cast<const uint8_t*>(str), static_cast<int>(strlen(str)));
}

// Appends the characters from `from` up to but not including `to`; an empty or reversed range adds
// nothing and reports success, even on a buffer in error.
int string_buffer_concat(StringBuffer* s, const JSString* p, uint32_t from, uint32_t to) {
  if (to <= from) return 0;
  if (p->is_wide_char) return string_buffer_write16(s, js_str16(p) + from, to - from);
  return string_buffer_write8(s, js_str8(p) + from, to - from);
}

// Borrows v. A failed conversion puts the buffer in its error state while the exception of
// JS_ToString stays pending, so string_buffer_end later returns JS_EXCEPTION for the same cause.
int string_buffer_concat_value(StringBuffer* s, JSValueConst v) {
  if (s->error_status) return -1;
  if (JS_VALUE_GET_TAG(v) == JS_TAG_STRING) {
    JSString* p = JS_VALUE_GET_STRING(v);
    return string_buffer_concat(s, p, 0, p->len);
  }
  JSValue v1 = JS_ToString(s->ctx, v);
  if (JS_IsException(v1)) return string_buffer_set_error(s);
  JSString* p = JS_VALUE_GET_STRING(v1);
  int res = string_buffer_concat(s, p, 0, p->len);
  JS_FreeValue(s->ctx, v1);
  return res;
}

// Takes over v and releases it on every path, also when the buffer had already failed. The caller
// must not free it again after a -1.
int string_buffer_concat_value_free(StringBuffer* s, JSValue v) {
  if (s->error_status) {
    JS_FreeValue(s->ctx, v);
    return -1;
  }
  if (JS_VALUE_GET_TAG(v) != JS_TAG_STRING) {
    v = JS_ToStringFree(s->ctx, v);
    if (JS_IsException(v)) return string_buffer_set_error(s);
  }
  JSString* p = JS_VALUE_GET_STRING(v);
  int res = string_buffer_concat(s, p, 0, p->len);
  JS_FreeValue(s->ctx, v);
  return res;
}

// Room for the whole run is made at once, so the loop does not reallocate for length. When there
// was room already but c needs 16 bits, the first put widens the buffer and the rest follow the
// fast path.
int string_buffer_fill(StringBuffer* s, int c, int count) {
  if (s->error_status) return -1;
  if (static_cast<int64_t>(s->len) + count > s->size) {
    if (string_buffer_realloc(s, s->len + count, c)) return -1;
  }
  while (count-- > 0) {
    if (string_buffer_putc16(s, c)) return -1;
  }
  return 0;
}

// Turns the buffer into a string value with one reference, or gives JS_EXCEPTION if any earlier
// step failed. Either way the buffer no longer owns a block afterwards, so no string_buffer_free
// is needed.
JSValue string_buffer_end(StringBuffer* s) {
  JSString* str = s->str;
  if (s->error_status) return JS_EXCEPTION;
  if (s->len == 0) {
    js_free(s->ctx, str);
    s->str = nullptr;
    return JS_AtomToString(s->ctx, JS_ATOM_empty_string);
  }
  if (s->len < s->size) {
    // shrink to fit; a failed shrink keeps the larger block
    JSString* shrunk =
        static_cast<JSString*>(js_realloc_rt(s->ctx->rt, str, js_string_block_size(s->len, s->is_wide_char)));
    if (shrunk) str = shrunk;
    s->str = str;
  }
  // Written after the shrink, at the final length, as the puts do not keep the text terminated.
  if (!s->is_wide_char) js_str8(str)[s->len] = '\0';
  // Linking waits until here because reallocation may move the block, which would leave its
  // neighbours in the list pointing at the old address.
  list_add_tail(&str->link, &s->ctx->rt->string_list);
  // The block's own header still holds the width and length it was first allocated with; while
  // building, the buffer's fields were the true ones.
  str->is_wide_char = s->is_wide_char;
  str->len = s->len;
  s->str = nullptr;
  return JS_MKPTR(JS_TAG_STRING, str);
}

// ---- C text ------------------------------------------------------------------------------------------

JSValue JS_NewStringLen(JSContext* ctx, const char* buf, size_t buf_len) {
  // Decodes UTF-8 text of buf_len bytes, which may contain zero bytes. The leading ASCII run is
  // measured first, since it needs no decoding and is often the whole text.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(buf);
  const uint8_t* p_end = p + buf_len;
  while (p < p_end && *p < 0x80) p++;
  size_t len1 = p - reinterpret_cast<const uint8_t*>(buf);
  if (len1 > JS_STRING_LEN_MAX) return JS_ThrowInternalError(ctx, "string too long");
  // pure ASCII goes straight into an 8-bit block
  if (p == p_end) return js_new_string8_len(ctx, buf, static_cast<int>(buf_len));

  StringBuffer b_s, *b = &b_s;
  // The byte count is enough room in units: a sequence of up to three bytes gives one unit, one of
  // four gives a pair, and each U+FFFD uses up at least one byte. The buffer starts 8-bit, so "é"
  // (C3 A9) becomes the single 8-bit character E9. A failed start is reported by
  // string_buffer_end.
  string_buffer_init(ctx, b, buf_len > JS_STRING_LEN_MAX ? JS_STRING_LEN_MAX : static_cast<int>(buf_len));
  string_buffer_write8(b, reinterpret_cast<const uint8_t*>(buf), static_cast<int>(len1));
  while (p < p_end) {
    if (*p < 0x80) {
      string_buffer_putc8(b, *p++);
      continue;
    }
    const uint8_t* p_next;
    // The decoder is told how many bytes are left, so a sequence cut off by the end of the text is
    // not read past it.
    int c = unicode_from_utf8(p, static_cast<int>(min_int64(p_end - p, UTF8_CHAR_LEN_MAX)), &p_next);
    if (c >= 0 && c < 0x10000) {
      p = p_next;  // surrogate values included
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
      p = p_next;
      c -= 0x10000;
      string_buffer_putc16(b, (c >> 10) + 0xd800);
      c = (c & 0x3ff) + 0xdc00;
    } else {
      // An invalid sequence, or a value beyond U+10FFFF: one U+FFFD, then
      // the continuation bytes here, then one more byte and the
      // continuation bytes after it.
      c = 0xfffd;
      while (p < p_end && *p >= 0x80 && *p < 0xc0) p++;
      if (p < p_end) {
        p++;
        while (p < p_end && *p >= 0x80 && *p < 0xc0) p++;
      }
    }
    string_buffer_putc16(b, c);
  }
  return string_buffer_end(b);
}

JSValue JS_NewString(JSContext* ctx, const char* str) { return JS_NewStringLen(ctx, str, strlen(str)); }

// Sources and other long texts are mostly below 0x80, so 8-bit characters
// are counted and copied eight at a time: a word without a top bit set is
// copied as it stands.
static constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The characters of s[0..n) above 0x7F: each takes two bytes in UTF-8. The
// top bits of a word, moved to the bottom of their bytes, are summed by one
// multiply into its top byte (eight at most, so no byte carries).
static uint32_t count_high_bytes(const uint8_t* s, uint32_t n) {
  uint32_t count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, s + i, 8);
    // For a word with high bytes at two places, the shift leaves two bytes holding 1 and the rest
    // 0. The multiply adds every byte into the top one, which the last shift brings down as 2.
    count += static_cast<uint32_t>((((w & kHighBits) >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < n; i++) count += s[i] >> 7;
  return count;
}

// Writes s[0..n) as UTF-8 at q and returns the end. q has room for n bytes
// plus one per character above 0x7F, so a whole word may be stored where
// only its first characters below 0x80 count: what follows is written over.
static uint8_t* latin1_to_utf8(uint8_t* q, const uint8_t* s, uint32_t n) {
  uint32_t i = 0;
  while (i + 8 <= n) {
    uint64_t w;
    memcpy(&w, s + i, 8);
    // At least 8 characters are left, so q has room for 8 bytes even when fewer of them will
    // count.
    memcpy(q, &w, 8);
    uint64_t high = w & kHighBits;
    if (!high) {
      q += 8;
      i += 8;
      continue;
    }
    // The lowest set bit belongs to the first high byte in memory, as on a little-endian machine.
    // With "caf" then E9, that bit is 31, so plain is 31 >> 3 = 3: three bytes stand as copied, E9
    // becomes C3 A9, and i moves on by 4.
    uint32_t plain = static_cast<uint32_t>(__builtin_ctzll(high)) >> 3;
    q += plain;
    uint8_t c = s[i + plain];
    *q++ = static_cast<uint8_t>((c >> 6) | 0xc0);
    *q++ = static_cast<uint8_t>((c & 0x3f) | 0x80);
    i += plain + 1;
  }
  for (; i < n; i++) {
    uint8_t c = s[i];
    if (c < 0x80) {
      *q++ = c;
    } else {
      *q++ = static_cast<uint8_t>((c >> 6) | 0xc0);
      *q++ = static_cast<uint8_t>((c & 0x3f) | 0x80);
    }
  }
  return q;
}

// The returned text lies inside a string block whose reference passes to the caller, to be given
// back through JS_FreeCString. It ends in a zero byte, but may hold others, so plen gives the true
// length. With cesu8 set, each half of a surrogate pair is written as three bytes of its own
// instead of four for the pair.
const char* JS_ToCStringLen2(JSContext* ctx, size_t* plen, JSValueConst val1, JS_BOOL cesu8) {
  JSValue val;
  JSString* str_new;
  uint8_t* q;
  if (JS_VALUE_GET_TAG(val1) != JS_TAG_STRING) {
    val = JS_ToString(ctx, val1);
    if (JS_IsException(val)) goto fail;
  } else {
    val = JS_DupValue(ctx, val1);
  }
  {
    JSString* str = JS_VALUE_GET_STRING(val);
    uint32_t len = str->len;
    if (!str->is_wide_char) {
      const uint8_t* src = js_str8(str);
      uint32_t count = count_high_bytes(src, len);
      // An out-of-line string is copied even when it is pure ASCII: its characters lie in the
      // store without a closing zero, and JS_FreeCString could not find the string's header from
      // their address.
      if (count == 0 && !str->out_of_line) {
        // ASCII: the string's own characters, kept until JS_FreeCString
        if (plen) *plen = len;
        return reinterpret_cast<const char*>(src);
      }
      // One extra byte per character above 0x7F makes this size exact: "é" alone gives len 1 +
      // count 1 = 2.
      str_new = js_alloc_string(ctx, len + count, 0);
      if (!str_new) goto fail;
      q = latin1_to_utf8(js_str8(str_new), src, len);
    } else {
      const char16_t* src = js_str16(str);
      // three bytes per unit at most (a pair gives four bytes for two units)
      if (len > 0x7FFFFFFF / 3) {
        JS_ThrowInternalError(ctx, "string too long");
        goto fail;
      }
      str_new = js_alloc_string(ctx, len * 3, 0);
      if (!str_new) goto fail;
      q = js_str8(str_new);
      uint32_t pos = 0;
      while (pos < len) {
        uint32_t c = src[pos++];
        if (c < 0x80) {
          *q++ = static_cast<uint8_t>(c);
          continue;
        }
        if (c >= 0xd800 && c < 0xdc00 && pos < len && !cesu8) {
          uint32_t c1 = src[pos];
          if (c1 >= 0xdc00 && c1 < 0xe000) {
            pos++;
            c = (((c & 0x3ff) << 10) | (c1 & 0x3ff)) + 0x10000;
          }
        }
        // unpaired surrogates keep their own three bytes
        q += unicode_to_utf8(q, c);
      }
    }
    *q = '\0';
    // The length drops from the worst case to the bytes really written; the block itself keeps its
    // size. Both widths meet here, and the source string is released now that nothing points into
    // it.
    str_new->len = static_cast<uint32_t>(q - js_str8(str_new));
    JS_FreeValue(ctx, val);
    if (plen) *plen = str_new->len;
    return reinterpret_cast<const char*>(js_str8(str_new));
  }
fail:
  if (plen) *plen = 0;
  JS_FreeValue(ctx, val);
  return nullptr;
}

const char* JS_ToCStringLen(JSContext* ctx, size_t* plen, JSValueConst val) {
  return JS_ToCStringLen2(ctx, plen, val, 0);
}

const char* JS_ToCString(JSContext* ctx, JSValueConst val) { return JS_ToCStringLen2(ctx, nullptr, val, 0); }

// Steps back from the characters to the header of their string and drops the reference that
// JS_ToCStringLen2 left with the caller. The pointer must therefore be the one returned, not one
// moved along the text.
void JS_FreeCString(JSContext* ctx, const char* ptr) {
  if (!ptr) return;
  JS_FreeValue(ctx, JS_MKPTR(JS_TAG_STRING, js_string_from_chars(ptr)));
}

// ---- values to strings ----------------------------------------------------------------------------

static JSValue JS_ToStringInternal(JSContext* ctx, JSValueConst val, bool is_ToPropertyKey) {
  // Both entries share this switch and differ on symbols alone: a property key may be a symbol and
  // is returned as it is, while an ordinary string conversion throws. Apart from those symbol keys
  // and exceptions, the results are new references to strings.
  int tag = JS_VALUE_GET_TAG(val);
  switch (tag) {
    case JS_TAG_STRING: return JS_DupValue(ctx, val);
    case JS_TAG_INT: {
      // the commonest conversion of all ("id" + i): no formatted printing
      char buf[16];
      const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), JS_VALUE_GET_INT(val));
      return js_new_string8_len(ctx, buf, static_cast<int>(r.ptr - buf));
    }
    case JS_TAG_BOOL: return JS_AtomToString(ctx, JS_VALUE_GET_BOOL(val) ? JS_ATOM_true : JS_ATOM_false);
    case JS_TAG_NULL: return JS_AtomToString(ctx, JS_ATOM_null);
    case JS_TAG_UNDEFINED: return JS_AtomToString(ctx, JS_ATOM_undefined);
    case JS_TAG_EXCEPTION: return JS_EXCEPTION;
    case JS_TAG_OBJECT: {
      // through the object's conversion methods, preferring toString
      JSValue val1 = JS_ToPrimitive(ctx, val, HINT_STRING);
      if (JS_IsException(val1)) return val1;
      // A second pass converts the primitive, which may be a number or a symbol as well as a
      // string. Passing the flag on lets an object whose conversion yields a symbol serve as a
      // symbol key.
      JSValue ret = JS_ToStringInternal(ctx, val1, is_ToPropertyKey);
      JS_FreeValue(ctx, val1);
      return ret;
    }
    case JS_TAG_FUNCTION_BYTECODE: return js_new_string8(ctx, "[function bytecode]");
    case JS_TAG_SYMBOL:
      if (is_ToPropertyKey) return JS_DupValue(ctx, val);
      return JS_ThrowTypeError(ctx, "cannot convert symbol to string");
    case JS_TAG_FLOAT64: return js_dtoa(ctx, JS_VALUE_GET_FLOAT64(val), 10, 0, JS_DTOA_VAR_FORMAT);
    case JS_TAG_BIG_INT: return ctx->rt->bigint_ops.to_string(ctx, val);
    case JS_TAG_BIG_FLOAT: return ctx->rt->bigfloat_ops.to_string(ctx, val);
    case JS_TAG_BIG_DECIMAL: return ctx->rt->bigdecimal_ops.to_string(ctx, val);
    default: return js_new_string8(ctx, "[unsupported type]");
  }
}

JSValue JS_ToString(JSContext* ctx, JSValueConst val) { return JS_ToStringInternal(ctx, val, false); }

// The variant for callers that own val: it is released whether or not the conversion throws.
JSValue JS_ToStringFree(JSContext* ctx, JSValue val) {
  JSValue ret = JS_ToString(ctx, val);
  JS_FreeValue(ctx, val);
  return ret;
}

JSValue JS_ToPropertyKey(JSContext* ctx, JSValueConst val) { return JS_ToStringInternal(ctx, val, true); }

// For operations that refuse null and undefined as their subject; without the check those would
// become the texts "null" and "undefined".
JSValue JS_ToStringCheckObject(JSContext* ctx, JSValueConst val) {
  int tag = JS_VALUE_GET_TAG(val);
  if (tag == JS_TAG_NULL || tag == JS_TAG_UNDEFINED) return JS_ThrowTypeError(ctx, "null or undefined are forbidden");
  return JS_ToString(ctx, val);
}

// Gives the text in double quotes with JSON-style escapes. The two extra characters of room are
// for the quotes; each escape makes the buffer grow as needed.
JSValue JS_ToQuotedString(JSContext* ctx, JSValueConst val1) {
  JSValue val = JS_ToStringCheckObject(ctx, val1);
  if (JS_IsException(val)) return val;
  JSString* p = JS_VALUE_GET_STRING(val);
  StringBuffer b_s, *b = &b_s;
  char buf[16];
  if (string_buffer_init(ctx, b, p->len + 2)) goto fail;
  if (string_buffer_putc8(b, '\"')) goto fail;
  for (int i = 0; i < static_cast<int>(p->len);) {
    int c = string_getc(p, &i);
    switch (c) {
      // Control characters with a short escape are replaced by its letter and join the case for
      // quote and backslash, which writes a backslash and then c.
      case '\t': c = 't'; goto quote;
      case '\r': c = 'r'; goto quote;
      case '\n': c = 'n'; goto quote;
      case '\b': c = 'b'; goto quote;
      case '\f': c = 'f'; goto quote;
      case '\"':
      case '\\':
      quote:
        if (string_buffer_putc8(b, '\\')) goto fail;
        if (string_buffer_putc8(b, c)) goto fail;
        break;
      default:
        if (c < 32 || (c >= 0xd800 && c < 0xe000)) {
          snprintf(buf, sizeof(buf), "\\u%04x", c);
          if (string_buffer_puts8(b, buf)) goto fail;
        } else {
          if (string_buffer_putc(b, c)) goto fail;
        }
        break;
    }
  }
  if (string_buffer_putc8(b, '\"')) goto fail;
  JS_FreeValue(ctx, val);
  return string_buffer_end(b);
fail:
  JS_FreeValue(ctx, val);
  string_buffer_free(b);
  return JS_EXCEPTION;
}

// ---- concatenation --------------------------------------------------------------------------------

JSValue JS_ConcatString1(JSContext* ctx, const JSString* p1, const JSString* p2) {
  // Always builds a new block and leaves both operands with their owners, unlike JS_ConcatStrings.
  // The result is wide as soon as one side is.
  uint32_t len = p1->len + p2->len;
  if (len > JS_STRING_LEN_MAX) return JS_ThrowInternalError(ctx, "string too long");
  int is_wide_char = p1->is_wide_char | p2->is_wide_char;
  JSString* p = js_alloc_string(ctx, len, is_wide_char);
  if (!p) return JS_EXCEPTION;
  if (!is_wide_char) {
    memcpy(js_str8(p), js_str8(p1), p1->len);
    memcpy(js_str8(p) + p1->len, js_str8(p2), p2->len);
    js_str8(p)[len] = '\0';
  } else {
    copy_str16(js_str16(p), p1, 0, p1->len);
    copy_str16(js_str16(p) + p1->len, p2, 0, p2->len);
  }
  p->hash_next = 1;  // a concatenation: the next append starts a store
  return JS_MKPTR(JS_TAG_STRING, p);
}

// Below this length a concatenation copies both strings into a block of its
// own; an append to a longer concatenation goes into a store with room to
// grow, so that building a text by appends costs linear time.
#define JS_STRING_STORE_MIN 256

// The characters of p appended at position `at` of a store.
// Appends are mostly one character: that one is stored without a copy call.
static inline void js_string_store_write(JSStringStore* store, uint32_t at, const JSString* p) {
  // Writes characters without touching store->used, so the caller sets that itself. The store must
  // be wide if p is, and must have room up to at + p->len.
  uint8_t* chars = reinterpret_cast<uint8_t*>(store + 1);
  if (!store->is_wide_char) {
    if (p->len == 1)
      chars[at] = js_str8(p)[0];
    else
      memcpy(chars + at, js_str8(p), p->len);
  } else if (p->len == 1) {
    reinterpret_cast<char16_t*>(chars)[at] = static_cast<char16_t>(string_get(p, 0));
  } else {
    copy_str16(reinterpret_cast<char16_t*>(chars) + at, p, 0, p->len);
  }
}

// A store holding p1 then p2 with room for half as much again, and the
// string reading it; null after throwing.
static JSString* js_new_string_store(JSContext* ctx, const JSString* p1, const JSString* p2) {
  uint32_t len = p1->len + p2->len;
  uint32_t is_wide_char = p1->is_wide_char | p2->is_wide_char;
  // With a length of 302 the capacity is 302 + 151 = 453 characters, so 151 one-character appends
  // follow before the text is copied again.
  uint64_t capacity = static_cast<uint64_t>(len) + len / 2;
  if (capacity > JS_STRING_LEN_MAX) capacity = JS_STRING_LEN_MAX;
  JSStringStore* store =
      static_cast<JSStringStore*>(js_malloc(ctx, sizeof(JSStringStore) + (capacity << is_wide_char)));
  if (!store) return nullptr;
  // The count starts at 0 because js_new_store_string adds the one for the string it makes; should
  // that fail, no string refers to the store and it is freed here.
  store->ref_count = 0;
  store->capacity = static_cast<uint32_t>(capacity);
  store->used = len;
  store->is_wide_char = is_wide_char;
  js_string_store_write(store, 0, p1);
  js_string_store_write(store, p1->len, p2);
  JSString* p = js_new_store_string(ctx, store, len);
  if (!p) js_free(ctx, store);
  return p;
}

// Both entries have the whole body: the plain one keeps its count test a
// constant.
static inline __attribute__((always_inline)) JSValue concat_strings(JSContext* ctx, JSValue op1, JSValue op2,
                                                                    int holders) {
  // Takes over both operands and releases or returns them on every path. `holders` is the
  // reference count of op1 at which nobody but the caller's own holders can see it, which allows
  // changing it in place. The operands are converted left first, so a left conversion that throws
  // keeps the right one from running.
  if (JS_VALUE_GET_TAG(op1) != JS_TAG_STRING) {
    op1 = JS_ToStringFree(ctx, op1);
    if (JS_IsException(op1)) {
      JS_FreeValue(ctx, op2);
      return JS_EXCEPTION;
    }
  }
  if (JS_VALUE_GET_TAG(op2) != JS_TAG_STRING) {
    op2 = JS_ToStringFree(ctx, op2);
    if (JS_IsException(op2)) {
      JS_FreeValue(ctx, op1);
      return JS_EXCEPTION;
    }
  }
  JSString* p1 = JS_VALUE_GET_STRING(op1);
  JSString* p2 = JS_VALUE_GET_STRING(op2);
  // Appending nothing gives op1 itself, without a copy and without marking it as a concatenation.
  if (p2->len == 0) {
    JS_FreeValue(ctx, op2);
    return op1;
  }
  uint32_t new_len = p1->len + p2->len;
  if (new_len > JS_STRING_LEN_MAX) {
    JS_FreeValue(ctx, op1);
    JS_FreeValue(ctx, op2);
    return JS_ThrowInternalError(ctx, "string too long");
  }
  if (p1->out_of_line) {
    // p1 reads the whole used part of its store: the append goes into the
    // spare room, and only p1 and the result ever see those characters
    JSStringStore* store = js_string_store(p1);
    // The first test finds whether p1 still ends where the store's text ends. If s reads 300
    // characters and s + "x" has made used 301, then s + "y" fails it and gets a store of its own,
    // so the "x" is not overwritten. A wide append cannot go into an 8-bit store and takes the
    // copying path too.
    if (p1->len == store->used && new_len <= store->capacity && store->is_wide_char >= p2->is_wide_char) {
      js_string_store_write(store, store->used, p2);
      store->used = new_len;
      // op2 is released after its characters are in the store and before the count is tested. For
      // x + x with no other holder the count thus drops to the caller's own, and the text doubles
      // in place.
      JS_FreeValue(ctx, op2);
      if (p1->header.ref_count == holders) {
        p1->len = new_len;  // nobody else sees p1
        return op1;
      }
      // Others still hold p1, so it keeps its length and a second string reads the longer stretch
      // of the same store.
      JSString* p = js_new_store_string(ctx, store, new_len);
      JS_FreeValue(ctx, op1);
      return p ? JS_MKPTR(JS_TAG_STRING, p) : JS_EXCEPTION;
    }
  } else if (p1->header.ref_count == holders && p1->atom_type == 0 && p1->is_wide_char == p2->is_wide_char &&
             js_malloc_usable_size(ctx, p1) >= js_string_block_size(new_len, p1->is_wide_char)) {
    // Append in place into the allocator's spare room of a string nobody
    // else holds. An atom block is never changed: the atom table hashes its
    // text.
    if (p1->is_wide_char) {
      memcpy(js_str16(p1) + p1->len, js_str16(p2), static_cast<size_t>(p2->len) << 1);
      p1->len = new_len;
    } else {
      memcpy(js_str8(p1) + p1->len, js_str8(p2), p2->len);
      p1->len = new_len;
      js_str8(p1)[p1->len] = '\0';
    }
    // A later append that finds no spare room in the block will then go to a store if the text is
    // long enough.
    p1->hash_next = 1;
    JS_FreeValue(ctx, op2);
    return op1;
  }
  JSValue ret;
  // The mark limits stores to texts that are being built up. A 300-character text not made by
  // appending is simply copied by its first append; the copy is marked, and a next append that
  // does not fit in its block starts a store.
  if (new_len >= JS_STRING_STORE_MIN && p1->atom_type == 0 && p1->hash_next == 1) {
    JSString* p = js_new_string_store(ctx, p1, p2);
    ret = p ? JS_MKPTR(JS_TAG_STRING, p) : JS_EXCEPTION;
  } else {
    ret = JS_ConcatString1(ctx, p1, p2);
  }
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  return ret;
}

JSValue JS_ConcatStrings(JSContext* ctx, JSValue op1, JSValue op2) { return concat_strings(ctx, op1, op2, 1); }

// For a caller that holds op1 in more places than the operand itself and counts them in holders.
// An append in place changes the string for all of those holders, so each must be about to take
// the result or be dropped.
JSValue js_concat_strings_held(JSContext* ctx, JSValue op1, JSValue op2, int holders) {
  return concat_strings(ctx, op1, op2, holders);
}

// Takes over str2 but only reads the two C texts, whose bytes are taken as Latin-1. The buffer
// starts with the exact length and str2's width, so the three writes need no growth.
JSValue JS_ConcatString3(JSContext* ctx, const char* str1, JSValue str2, const char* str3) {
  StringBuffer b_s, *b = &b_s;
  if (JS_VALUE_GET_TAG(str2) != JS_TAG_STRING) {
    str2 = JS_ToStringFree(ctx, str2);
    if (JS_IsException(str2)) return JS_EXCEPTION;
  }
  JSString* p = JS_VALUE_GET_STRING(str2);
  int len1 = static_cast<int>(strlen(str1));
  int len3 = static_cast<int>(strlen(str3));
  if (string_buffer_init2(ctx, b, len1 + p->len + len3, p->is_wide_char)) {
    JS_FreeValue(ctx, str2);
    return JS_EXCEPTION;
  }
  string_buffer_write8(b, reinterpret_cast<const uint8_t*>(str1), len1);
  string_buffer_concat(b, p, 0, p->len);
  string_buffer_write8(b, reinterpret_cast<const uint8_t*>(str3), len3);
  JS_FreeValue(ctx, str2);
  return string_buffer_end(b);
}

// ---- URI helpers ------------------------------------------------------------------------------------

static bool is_ascii_alnum(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The scan stops at the closing zero of the set, so a c of 0 is not found. The cast keeps set
// characters non-negative for the comparison.
static bool in_set(int c, const char* set) {
  for (; *set; set++) {
    if (c == static_cast<unsigned char>(*set)) return true;
  }
  return false;
}

bool isURIReserved(int c) { return c < 0x100 && in_set(c, ";/?:@&=+$,#"); }

// Tells which characters stay as they are when a URI is encoded. The reserved ones stay for a
// whole URI and are encoded for a component: '/' passes with isComponent false and not with it
// true.
bool isURIUnescaped(int c, bool isComponent) {
  return c < 0x100 && (is_ascii_alnum(c) || in_set(c, "-_.!~*'()") || (!isComponent && isURIReserved(c)));
}

bool isUnescaped(int c) { return c < 0x100 && (is_ascii_alnum(c) || in_set(c, "@*_+-./")); }

// Writes a value below 256 as %XX and a larger 16-bit unit as %uXXXX: 0xE9 gives %E9 and 0x20AC
// gives %u20AC. The longer form fills the six bytes of buf exactly.
int encodeURI_hex(StringBuffer* b, int c) {
  static const char hex[] = "0123456789ABCDEF";
  uint8_t buf[6];
  int n = 0;
  buf[n++] = '%';
  if (c >= 256) {
    buf[n++] = 'u';
    buf[n++] = hex[(c >> 12) & 15];
    buf[n++] = hex[(c >> 8) & 15];
  }
  buf[n++] = hex[(c >> 4) & 15];
  buf[n++] = hex[c & 15];
  return string_buffer_write8(b, buf, n);
}

// Decodes the %XX at position k and gives its value, 65 for "%41". Both digits must lie inside the
// string: for "%4" at k = 0, k + 2 equals the length 2 and the error is thrown before any digit is
// read.
int hex_decode(JSContext* ctx, JSString* p, int k) {
  if (k >= static_cast<int>(p->len) || string_get(p, k) != '%') return js_throw_URIError(ctx, "expecting %%");
  int c;
  if (k + 2 >= static_cast<int>(p->len) || (c = string_get_hex(p, k + 1, 2)) < 0)
    return js_throw_URIError(ctx, "expecting hex digit");
  return c;
}

// ---- string routines that read properties ------------------------------------------------------------

JSValue js_string___GetSubstitution(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // Expands the $ patterns of a replacement text. argv holds the matched text, the subject, the
  // match position, the captures, the named captures and the replacement. Writes whose result is
  // not tested rely on the buffer's sticky error, which string_buffer_end reports.
  JSValueConst matched = argv[0], str = argv[1], captures = argv[3], namedCaptures = argv[4], rep = argv[5];
  if (!JS_IsString(rep) || !JS_IsString(str)) return JS_ThrowTypeError(ctx, "not a string");
  JSString* sp = JS_VALUE_GET_STRING(str);
  JSString* rp = JS_VALUE_GET_STRING(rep);
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, 0);
  uint32_t captures_len = 0;
  uint32_t len = rp->len;
  uint32_t position, i = 0;
  int64_t matched_len;
  if (!JS_IsUndefined(captures)) {
    if (js_get_length32(ctx, &captures_len, captures)) goto exception;
  }
  if (js_get_length64(ctx, &matched_len, matched)) goto exception;
  if (JS_ToUint32(ctx, &position, argv[2]) < 0) goto exception;
  for (;;) {
    int j = string_indexof_char(rp, '$', i);
    // A '$' that is the last character starts no pattern; the loop ends, and the final concat
    // copies it with the rest.
    if (j < 0 || static_cast<uint32_t>(j) + 1 >= len) break;
    string_buffer_concat(b, rp, i, j);
    // j0 keeps the place of the '$', so that a sequence with no meaning can be copied as written
    // from there.
    uint32_t j0 = j++;
    int c = string_get(rp, j++);
    if (c == '$') {
      string_buffer_putc8(b, '$');
    } else if (c == '&') {
      if (string_buffer_concat_value(b, matched)) goto exception;
    } else if (c == '`') {
      string_buffer_concat(b, sp, 0, min_uint32(position, sp->len));
    } else if (c == '\'') {
      // The 64-bit sum cannot wrap as a 32-bit one could. A match that reaches the end of the
      // subject leaves nothing to add.
      uint64_t end = position + static_cast<uint64_t>(matched_len);
      if (end < sp->len) string_buffer_concat(b, sp, static_cast<uint32_t>(end), sp->len);
    } else if (c >= '0' && c <= '9') {
      uint32_t k = c - '0';
      if (static_cast<uint32_t>(j) < len) {
        int c1 = string_get(rp, j);
        if (c1 >= '0' && c1 <= '9') {
          // two digits are preferred when they name a capture
          uint32_t k1 = k * 10 + c1 - '0';
          // Entry 0 of captures is not a numbered group, so valid numbers run from 1 to
          // captures_len - 1. With a captures_len of 3, "$12" is not group 12 but group 1 followed
          // by a literal '2', while "$01" names group 1.
          if (k1 >= 1 && k1 < captures_len) {
            k = k1;
            j++;
          }
        }
      }
      if (k >= 1 && k < captures_len) {
        JSValue s1 = JS_GetPropertyInt64(ctx, captures, k);
        if (JS_IsException(s1)) goto exception;
        // A group that took no part in the match is undefined and adds nothing, rather than the
        // text "undefined".
        if (!JS_IsUndefined(s1)) {
          if (string_buffer_concat_value_free(b, s1)) goto exception;
        }
      } else {
        goto norep;
      }
    } else if (c == '<' && !JS_IsUndefined(namedCaptures)) {
      int k = string_indexof_char(rp, '>', j);
      // Without a closing '>' the "$<" is copied as it stands, and scanning goes on right after
      // it.
      if (k < 0) goto norep;
      JSValue name = js_sub_string(ctx, rp, j, k);
      if (JS_IsException(name)) goto exception;
      JSValue capture = JS_GetPropertyValue(ctx, namedCaptures, name);
      if (JS_IsException(capture)) goto exception;
      if (!JS_IsUndefined(capture)) {
        if (string_buffer_concat_value_free(b, capture)) goto exception;
      }
      j = k + 1;
    } else {
    norep:
      string_buffer_concat(b, rp, j0, j);
    }
    i = j;
  }
  string_buffer_concat(b, rp, i, rp->len);
  return string_buffer_end(b);
exception:
  string_buffer_free(b);
  return JS_EXCEPTION;
}

JSValue js_string_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  JSValue val;
  if (argc == 0) {
    val = JS_AtomToString(ctx, JS_ATOM_empty_string);
  } else if (JS_IsUndefined(new_target) && JS_IsSymbol(argv[0])) {
    JSAtomStruct* p = static_cast<JSAtomStruct*>(JS_VALUE_GET_PTR(argv[0]));
    val = JS_ConcatString3(ctx, "Symbol(", JS_AtomToString(ctx, js_get_atom_index(ctx->rt, p)), ")");
  } else {
    val = JS_ToString(ctx, argv[0]);
  }
  if (JS_IsException(val)) return val;
  // A plain call ends here with the primitive string. With new, an object is made that holds the
  // string as its data and gets a length property defined with no flags, so that it is neither
  // writable, enumerable nor configurable.
  if (JS_IsUndefined(new_target)) return val;
  JSValue obj = js_create_from_ctor(ctx, new_target, JS_CLASS_STRING);
  if (JS_IsException(obj)) {
    JS_FreeValue(ctx, val);
    return obj;
  }
  JS_DefinePropertyValue(ctx, obj, JS_ATOM_length, JS_NewInt32(ctx, JS_VALUE_GET_STRING(val)->len), 0);
  JS_SetObjectData(ctx, obj, val);
  return obj;
}

// Builds the text of all code points from start up to but not including end, surrogate values
// among them. end is cut to one past U+10FFFF, and a start beyond it gives the empty string.
JSValue js_string_CodePointRange(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  uint32_t start, end;
  if (JS_ToUint32(ctx, &start, argv[0]) || JS_ToUint32(ctx, &end, argv[1])) return JS_EXCEPTION;
  end = min_uint32(end, 0x10ffff + 1);
  if (start > end) start = end;
  int len = static_cast<int>(end - start);
  // From 0xFFFF to 0x10002 there are 3 code points, and end - 0x10000 = 2 of them need a pair, so
  // len is 5 units. An end of 0x100 or more starts the buffer wide, which saves widening it
  // midway.
  if (end > 0x10000) len += static_cast<int>(end - max_uint32(start, 0x10000));  // second units of the pairs
  StringBuffer b_s, *b = &b_s;
  if (string_buffer_init2(ctx, b, len, end >= 0x100)) return JS_EXCEPTION;
  for (uint32_t i = start; i < end; i++) string_buffer_putc(b, i);
  return string_buffer_end(b);
}
