// Strings (js_string.cpp): the string block (8-bit or 16-bit, flat or read
// from a shared store of appended text), the string buffer under
// construction, creation, comparison, concatenation, and the helpers the URI
// functions and the String built-ins share. Strings never change once made.
#pragma once

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/dvjs_engine.h"

#define JS_STRING_LEN_MAX ((1 << 30) - 1)

// One heap block: the header, then `len` bytes and a zero byte (8-bit), or
// `len` 16-bit units (16-bit). An atom is a string block too.
//
// A string built by repeated appends is out of line instead: the header is
// followed by a pointer to a JSStringStore, and the string's characters are
// the first `len` characters of the store (with no zero byte after them).
// Strings never change: an append writes only past the store's used part, so
// every string reading from a store keeps the characters it had.
struct JSString {
  JSRefCountHeader header;
  uint32_t len : 30;
  uint32_t out_of_line : 1;  // the characters are in a JSStringStore
  uint32_t is_wide_char : 1;
  uint32_t hash : 30;      // atom hash; 0 for a plain string
  uint32_t atom_type : 2;  // 0 for a plain string, else JSAtomTypeEnum
  uint32_t hash_next;      // atom chain, or a symbol's own number; for a plain
                           // string 1 when it is the result of a concatenation
  list_head link;          // in rt->string_list
};
static_assert(sizeof(JSString) % 8 == 0, "characters follow the header");

// The shared characters of out-of-line strings: a string that reads the
// whole used part can be extended in the spare room at its end.
struct JSStringStore {
  int ref_count;  // one per string reading from it
  uint32_t capacity;
  uint32_t used;
  uint32_t is_wide_char;
  // followed by `capacity` characters of 8 or 16 bits
};

static inline JSStringStore* js_string_store(const JSString* p) {
  JSStringStore* store;
  memcpy(&store, p + 1, sizeof(store));
  return store;
}
static inline uint8_t* js_str8(JSString* p) {
  return p->out_of_line ? reinterpret_cast<uint8_t*>(js_string_store(p) + 1) : reinterpret_cast<uint8_t*>(p + 1);
}
static inline const uint8_t* js_str8(const JSString* p) { return js_str8(const_cast<JSString*>(p)); }
static inline char16_t* js_str16(JSString* p) { return reinterpret_cast<char16_t*>(js_str8(p)); }
static inline const char16_t* js_str16(const JSString* p) { return reinterpret_cast<const char16_t*>(js_str8(p)); }
// The header of a flat string's characters.
static inline JSString* js_string_from_chars(const void* chars) {
  return const_cast<JSString*>(reinterpret_cast<const JSString*>(chars)) - 1;
}
static inline size_t js_string_block_size(uint32_t len, int is_wide) {
  return sizeof(JSString) + (static_cast<size_t>(len) << is_wide) + 1 - is_wide;
}

#define JS_VALUE_GET_STRING(v) (static_cast<JSString*>(JS_VALUE_GET_PTR(v)))

// A string under construction; lives on the caller's stack.
struct StringBuffer {
  JSContext* ctx;
  JSString* str;  // its len field is set only at the end
  int len;
  int size;
  int is_wide_char;
  int error_status;
};

JSString* js_alloc_string_rt(JSRuntime* rt, int max_len, int is_wide_char);
JSString* js_alloc_string(JSContext* ctx, int max_len, int is_wide_char);
void js_free_string(JSRuntime* rt, JSString* str);
// Frees a plain string whose count reached zero.
void js_free_string_block(JSRuntime* rt, JSString* str);
// A string whose characters follow its header: str itself, or a copy that
// replaces it (str is consumed); null when the copy fails.
JSString* js_flat_string(JSRuntime* rt, JSString* str);
JSValue js_new_string8_len(JSContext* ctx, const char* buf, int len);
JSValue js_new_string16_len(JSContext* ctx, const char16_t* buf, int len);
JSValue js_new_string8(JSContext* ctx, const char* buf);
// The string of one code unit; below 256 it is the runtime's shared string
// of that character (never a block of its own: callers must not change it).
JSValue js_new_string_char(JSContext* ctx, uint16_t c);
// Drops the runtime's counts of its shared one-character strings (at its
// end, while the atom table still stands: one may have become an atom).
void js_free_char_strings(JSRuntime* rt);
JSValue js_sub_string(JSContext* ctx, JSString* p, int start, int end);
int64_t string_advance_index(JSString* p, int64_t index, bool unicode);
int js_string_memcmp(const JSString* p1, const JSString* p2, int len);
int js_string_compare(JSContext* ctx, const JSString* p1, const JSString* p2);
// Whether two strings hold the same characters (of either width). Two
// different string atoms never do: the atom table keeps one per text, so
// strings read from the code's constants and property names are told apart
// without reading their characters.
static inline bool js_string_equal(const JSString* p1, const JSString* p2) {
  if (p1 == p2) return true;
  if (p1->len != p2->len || (p1->atom_type == JS_ATOM_TYPE_STRING && p2->atom_type == JS_ATOM_TYPE_STRING))
    return false;
  return js_string_memcmp(p1, p2, p1->len) == 0;
}
int memcmp16(const char16_t* s1, const char16_t* s2, int len);
int memcmp16_8(const char16_t* s1, const uint8_t* s2, int len);
static inline int string_get(const JSString* p, int idx) {
  return p->is_wide_char ? js_str16(p)[idx] : js_str8(p)[idx];
}
int string_getc(const JSString* p, int* pidx);
int string_get_hex(const JSString* p, int k, int n);
int string_indexof_char(const JSString* p, int c, int from);
int to_digit(int c);
JSValue JS_ToStringFree(JSContext* ctx, JSValue val);
JSValue JS_ToStringCheckObject(JSContext* ctx, JSValueConst val);
JSValue JS_ConcatString1(JSContext* ctx, const JSString* p1, const JSString* p2);
// Takes both operands (either may be a non-string, converted first); a
// string nobody else holds is extended in place when it has room.
JSValue JS_ConcatStrings(JSContext* ctx, JSValue op1, JSValue op2);
// JS_ConcatStrings where `holders` is the count at which nobody but the
// caller can see op1: 1, or 2 when op1 is also in a variable slot that the
// caller overwrites with the result before anything else can read it. At
// that count nobody can see the old text any more, so the append may extend
// op1 in place; the caller must make that store even when the result is op1.
JSValue js_concat_strings_held(JSContext* ctx, JSValue op1, JSValue op2, int holders);
JSValue JS_ConcatString3(JSContext* ctx, const char* str1, JSValue str2, const char* str3);

int string_buffer_init2(JSContext* ctx, StringBuffer* s, int size, int is_wide);
int string_buffer_init(JSContext* ctx, StringBuffer* s, int size);
void string_buffer_free(StringBuffer* s);
int string_buffer_putc8(StringBuffer* s, uint32_t c);
int string_buffer_putc16(StringBuffer* s, uint32_t c);
int string_buffer_putc(StringBuffer* s, uint32_t c);
int string_buffer_write8(StringBuffer* s, const uint8_t* p, int len);
int string_buffer_write16(StringBuffer* s, const char16_t* p, int len);
int string_buffer_puts8(StringBuffer* s, const char* str);
int string_buffer_concat(StringBuffer* s, const JSString* p, uint32_t from, uint32_t to);
int string_buffer_concat_value(StringBuffer* s, JSValueConst v);
int string_buffer_concat_value_free(StringBuffer* s, JSValue v);
int string_buffer_fill(StringBuffer* s, int c, int count);
JSValue string_buffer_end(StringBuffer* s);

// URI helpers of the global functions
bool isURIReserved(int c);
bool isURIUnescaped(int c, bool isComponent);
bool isUnescaped(int c);
int encodeURI_hex(StringBuffer* b, int c);
int hex_decode(JSContext* ctx, JSString* p, int k);

JSValue js_string___GetSubstitution(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);
JSValue js_string_CodePointRange(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
