// Atoms: interned names and symbols, the predefined atoms, the hash table
// with its free list, and the conversions between atoms and values.
#include <charconv>

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- hashing -----------------------------------------------------------------------------------

static uint32_t hash_string8(const uint8_t* str, size_t len, uint32_t h) {
  for (size_t i = 0; i < len; i++) h = js_atom_hash_step(h, str[i]);
  return h;
}

static uint32_t hash_string16(const char16_t* str, size_t len, uint32_t h) {
  for (size_t i = 0; i < len; i++) h = js_atom_hash_step(h, str[i]);
  return h;
}

uint32_t hash_string(const JSString* str, uint32_t h) {
  if (str->is_wide_char) return hash_string16(js_str16(str), str->len, h);
  return hash_string8(js_str8(str), str->len, h);
}

// ---- the table --------------------------------------------------------------------------------

static int JS_ResizeAtomHash(JSRuntime* rt, int new_hash_size) {
  js_assert((new_hash_size & (new_hash_size - 1)) == 0);
  uint32_t* new_hash = static_cast<uint32_t*>(js_mallocz_rt(rt, sizeof(uint32_t) * new_hash_size));
  if (!new_hash) return -1;
  uint32_t new_hash_mask = new_hash_size - 1;
  for (int i = 0; i < rt->atom_hash_size; i++) {
    uint32_t h = rt->atom_hash[i];
    while (h != 0) {
      JSAtomStruct* p = rt->atom_array[h];
      uint32_t hash_next1 = p->hash_next;
      uint32_t j = p->hash & new_hash_mask;
      p->hash_next = new_hash[j];
      new_hash[j] = h;
      h = hash_next1;
    }
  }
  js_free_rt(rt, rt->atom_hash);
  rt->atom_hash = new_hash;
  rt->atom_hash_size = new_hash_size;
  // at most one atom in two buckets: lookups by name (every identifier the
  // parser reads) walk chains of about one atom, and a name not there yet
  // most often ends at an empty bucket
  rt->atom_count_resize = new_hash_size / 2;
  return 0;
}

static const struct {
  const char* str;
  uint8_t type;
} js_atom_init[JS_ATOM_END - 1] = {
#define DEF(name, str) {str, JS_ATOM_TYPE_STRING},
#define DEF_PRIVATE(name, str) {str, JS_ATOM_TYPE_PRIVATE},
#define DEF_SYMBOL(name, str) {str, JS_ATOM_TYPE_SYMBOL},
#include "engine/jsengine/core/js_atom_list.h"
#undef DEF
#undef DEF_PRIVATE
#undef DEF_SYMBOL
};

int JS_InitAtoms(JSRuntime* rt) {
  rt->atom_hash_size = 0;
  rt->atom_hash = nullptr;
  rt->atom_count = 0;
  rt->atom_size = 0;
  rt->atom_free_index = 0;
  if (JS_ResizeAtomHash(rt, 256)) return -1;
  // The first growth gives 211 entries and the free list is taken in
  // ascending order, so atom n gets number n.
  for (int i = 1; i < JS_ATOM_END; i++) {
    const char* str = js_atom_init[i - 1].str;
    JSAtom atom = __JS_NewAtomInit(rt, str, static_cast<int>(strlen(str)), js_atom_init[i - 1].type);
    if (atom == JS_ATOM_NULL) return -1;
    js_assert(atom == static_cast<JSAtom>(i));
  }
  return 0;
}

int js_get_atom_index(JSRuntime* rt, JSAtomStruct* p) {
  uint32_t i = p->hash_next;  // a symbol keeps its own number there
  if (p->atom_type != JS_ATOM_TYPE_SYMBOL) {
    i = rt->atom_hash[p->hash & (rt->atom_hash_size - 1)];
    JSAtomStruct* p1 = rt->atom_array[i];
    while (p1 != p) {
      js_assert(i != 0);
      i = p1->hash_next;
      p1 = rt->atom_array[i];
    }
  }
  return static_cast<int>(i);
}

// The core of atom creation; the block's reference is consumed.
static JSAtom __JS_NewAtom(JSRuntime* rt, JSString* str, int atom_type) {
  uint32_t h, h1 = 0, i;
  JSAtomStruct* p;

  if (atom_type < JS_ATOM_TYPE_SYMBOL) {
    // strings and global symbols are found again by their text
    if (str->atom_type == atom_type) {
      i = js_get_atom_index(rt, str);
      // constant atoms keep no count
      if (__JS_AtomIsConst(i)) str->header.ref_count--;
      return i;
    }
    uint32_t len = str->len;
    h = hash_string(str, atom_type) & JS_ATOM_HASH_MASK;
    h1 = h & (rt->atom_hash_size - 1);
    i = rt->atom_hash[h1];
    while (i != 0) {
      p = rt->atom_array[i];
      if (p->hash == h && p->atom_type == static_cast<uint32_t>(atom_type) && p->len == len &&
          js_string_memcmp(p, str, len) == 0) {
        if (!__JS_AtomIsConst(i)) p->header.ref_count++;
        js_free_string(rt, str);
        return i;
      }
      i = p->hash_next;
    }
  } else {
    if (atom_type == JS_ATOM_TYPE_SYMBOL) {
      h = JS_ATOM_HASH_SYMBOL;
    } else {
      h = JS_ATOM_HASH_PRIVATE;
      atom_type = JS_ATOM_TYPE_SYMBOL;
    }
  }

  if (rt->atom_free_index == 0) {
    // Grow the array by half (211 entries at first) and thread the new
    // entries into the free list in ascending order.
    uint32_t new_size = max_int(211, rt->atom_size * 3 / 2);
    if (new_size > JS_ATOM_MAX) goto fail;
    JSAtomStruct** new_array =
        static_cast<JSAtomStruct**>(js_realloc_rt(rt, rt->atom_array, sizeof(*new_array) * new_size));
    if (!new_array) goto fail;
    uint32_t start = rt->atom_size;
    if (start == 0) {
      // entry 0: a placeholder that is never hashed nor freed
      JSAtomStruct* p0 = js_alloc_string_rt(rt, 0, 0);
      if (!p0) {
        js_free_rt(rt, new_array);
        goto fail;
      }
      p0->atom_type = JS_ATOM_TYPE_SYMBOL;
      new_array[0] = p0;
      rt->atom_count++;
      start = 1;
    }
    rt->atom_size = new_size;
    rt->atom_array = new_array;
    rt->atom_free_index = start;
    for (i = start; i < new_size; i++) rt->atom_array[i] = atom_set_free(i == new_size - 1 ? 0 : i + 1);
  }

  if (str) {
    if (str->atom_type == 0) {
      // the block becomes the atom in place (an out-of-line string is
      // copied out first: the atom table reads its characters)
      p = js_flat_string(rt, str);
      if (!p) return JS_ATOM_NULL;
    } else {
      // already an atom of another kind: copy it
      size_t size = js_string_block_size(str->len, str->is_wide_char);
      p = static_cast<JSAtomStruct*>(js_malloc_rt(rt, size));
      if (!p) goto fail;
      memcpy(p, str, size);
      p->header.ref_count = 1;
      list_add_tail(&p->link, &rt->string_list);
      js_free_string(rt, str);
    }
  } else {
    // no description: an empty wide text stands for undefined
    p = js_alloc_string_rt(rt, 0, 0);
    if (!p) return JS_ATOM_NULL;
    p->is_wide_char = 1;
  }

  i = rt->atom_free_index;
  rt->atom_free_index = atom_get_free(rt->atom_array[i]);
  rt->atom_array[i] = p;
  p->hash = h;
  p->hash_next = i;
  p->atom_type = atom_type;
  rt->atom_count++;

  if (atom_type != JS_ATOM_TYPE_SYMBOL) {
    p->hash_next = rt->atom_hash[h1];
    rt->atom_hash[h1] = i;
    // a failed doubling is ignored: the next insertion tries again
    if (rt->atom_count >= rt->atom_count_resize) JS_ResizeAtomHash(rt, rt->atom_hash_size * 2);
  }
  return i;

fail:
  if (str) js_free_string(rt, str);
  return JS_ATOM_NULL;
}

JSAtom __JS_NewAtomInit(JSRuntime* rt, const char* str, int len, int atom_type) {
  JSString* p = js_alloc_string_rt(rt, len, 0);
  if (!p) return JS_ATOM_NULL;
  memcpy(js_str8(p), str, len);
  js_str8(p)[len] = '\0';
  return __JS_NewAtom(rt, p, atom_type);
}

// The length, kind and hash of a string atom of 8-bit characters, as the
// eight bytes after the count of its header read them: one compare tells
// an entry of the chain that may hold the text from one that cannot. An
// atom's characters are always its own (the table copies out-of-line
// strings out first), so the out-of-line bit of a match is clear and its
// characters follow its header.
static_assert(offsetof(JSString, hash_next) == sizeof(JSRefCountHeader) + 8, "the key words follow the count");
static inline uint64_t atom_key(const JSString* p) {
  uint64_t key;
  memcpy(&key, reinterpret_cast<const uint8_t*>(p) + sizeof(JSRefCountHeader), sizeof(key));
  return key;
}
// The key of a string atom of len 8-bit characters and hash h: the fields
// are laid out from the low bits up (the x86-64 and AArch64 rule for bit
// fields, little-endian), the out-of-line and wide bits clear.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the key reads the fields as little-endian words");
static inline uint64_t string_atom_key(size_t len, uint32_t h) {
  const uint32_t kind_and_hash = h | (static_cast<uint32_t>(JS_ATOM_TYPE_STRING) << 30);
  return static_cast<uint64_t>(len) | (static_cast<uint64_t>(kind_and_hash) << 32);
}

// Whether len bytes at a and b are the same; names are mostly short, and
// two overlapping loads of a fixed size compare them without a call. A
// longer name is compared a word at a time, with no call either: the
// look-up then keeps nothing in the registers a call would make it save.
static inline bool same_chars(const uint8_t* a, const uint8_t* b, size_t len) {
  if (len > 16) {
    for (size_t k = 0; k < len - 8; k += 8) {
      uint64_t a0, b0;
      memcpy(&a0, a + k, 8), memcpy(&b0, b + k, 8);
      if (a0 != b0) return false;
    }
    uint64_t a1, b1;
    memcpy(&a1, a + len - 8, 8), memcpy(&b1, b + len - 8, 8);
    return a1 == b1;
  }
  if (len >= 8) {
    uint64_t a0, a1, b0, b1;
    memcpy(&a0, a, 8), memcpy(&b0, b, 8), memcpy(&a1, a + len - 8, 8), memcpy(&b1, b + len - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (len >= 4) {
    uint32_t a0, a1, b0, b1;
    memcpy(&a0, a, 4), memcpy(&b0, b, 4), memcpy(&a1, a + len - 4, 4), memcpy(&b1, b + len - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (len >= 2) {
    uint16_t a0, a1, b0, b1;
    memcpy(&a0, a, 2), memcpy(&b0, b, 2), memcpy(&a1, a + len - 2, 2), memcpy(&b1, b + len - 2, 2);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  return len == 0 || a[0] == b[0];
}

static inline JSAtom find_atom_hashed(JSRuntime* rt, const char* str, size_t len, uint32_t h) {
  const uint64_t key = string_atom_key(len, h);
  uint32_t i = rt->atom_hash[h & (rt->atom_hash_size - 1)];
  while (i != 0) {
    JSAtomStruct* p = rt->atom_array[i];
    if (atom_key(p) == key &&
        same_chars(reinterpret_cast<const uint8_t*>(p + 1), reinterpret_cast<const uint8_t*>(str), len)) {
      if (!__JS_AtomIsConst(i)) p->header.ref_count++;
      return i;
    }
    i = p->hash_next;
  }
  return JS_ATOM_NULL;
}

JSAtom __JS_FindAtom(JSRuntime* rt, const char* str, size_t len, int atom_type) {
  (void)atom_type;  // only string atoms are found
  uint32_t h = hash_string8(reinterpret_cast<const uint8_t*>(str), len, JS_ATOM_TYPE_STRING) & JS_ATOM_HASH_MASK;
  return find_atom_hashed(rt, str, len, h);
}

void JS_FreeAtomStruct(JSRuntime* rt, JSAtomStruct* p) {
  uint32_t i = p->hash_next;  // a symbol's own number
  if (p->atom_type != JS_ATOM_TYPE_SYMBOL) {
    uint32_t h0 = p->hash & (rt->atom_hash_size - 1);
    i = rt->atom_hash[h0];
    JSAtomStruct* p1 = rt->atom_array[i];
    if (p1 == p) {
      rt->atom_hash[h0] = p1->hash_next;
    } else {
      for (;;) {
        js_assert(i != 0);
        JSAtomStruct* p0 = p1;
        i = p1->hash_next;
        p1 = rt->atom_array[i];
        if (p1 == p) {
          p0->hash_next = p1->hash_next;
          break;
        }
      }
    }
  }
  // the number goes to the head of the free list
  rt->atom_array[i] = atom_set_free(rt->atom_free_index);
  rt->atom_free_index = i;
  list_del(&p->link);
  js_free_rt(rt, p);
  rt->atom_count--;
  js_assert(rt->atom_count >= 0);
}

static void __JS_FreeAtom(JSRuntime* rt, uint32_t i) {
  JSAtomStruct* p = rt->atom_array[i];
  if (--p->header.ref_count > 0) return;
  JS_FreeAtomStruct(rt, p);
}

JSAtom JS_DupAtomRT(JSRuntime* rt, JSAtom v) {
  if (!__JS_AtomIsConst(v)) rt->atom_array[v]->header.ref_count++;
  return v;
}

JSAtom JS_DupAtom(JSContext* ctx, JSAtom v) { return JS_DupAtomRT(ctx->rt, v); }

void JS_FreeAtomRT(JSRuntime* rt, JSAtom v) {
  if (!__JS_AtomIsConst(v)) __JS_FreeAtom(rt, v);
}

void JS_FreeAtom(JSContext* ctx, JSAtom v) { JS_FreeAtomRT(ctx->rt, v); }

// ---- creation through a context ---------------------------------------------------------------

static bool is_num_string(uint32_t* pval, const JSString* p) {
  uint32_t len = p->len;
  if (len == 0 || len > 10) return false;
  int c = string_get(p, 0);
  if (c < '0' || c > '9') return false;
  uint32_t n;
  if (c == '0') {
    if (len != 1) return false;  // no leading zero
    n = 0;
  } else {
    n = c - '0';
    for (uint32_t i = 1; i < len; i++) {
      c = string_get(p, i);
      if (c < '0' || c > '9') return false;
      uint64_t n64 = static_cast<uint64_t>(n) * 10 + (c - '0');
      if ((n64 >> 32) != 0) return false;
      n = static_cast<uint32_t>(n64);
    }
  }
  *pval = n;
  return true;
}

JSAtom JS_NewAtomStr(JSContext* ctx, JSString* p) {
  JSRuntime* rt = ctx->rt;
  uint32_t n;
  if (is_num_string(&n, p) && n <= JS_ATOM_MAX_INT) {
    js_free_string(rt, p);
    return __JS_AtomFromUInt32(n);
  }
  JSAtom atom = __JS_NewAtom(rt, p, JS_ATOM_TYPE_STRING);
  if (atom == JS_ATOM_NULL) JS_ThrowOutOfMemory(ctx);
  return atom;
}

JSAtom JS_NewAtomLen(JSContext* ctx, const char* str, size_t len) {
  // Existing 8-bit atoms are found without making a string; texts that
  // start with a digit may be array indexes and take the long road.
  if (len == 0 || !(str[0] >= '0' && str[0] <= '9')) {
    JSAtom atom = __JS_FindAtom(ctx->rt, str, len, JS_ATOM_TYPE_STRING);
    if (atom) return atom;
  }
  JSValue val = JS_NewStringLen(ctx, str, len);
  if (JS_IsException(val)) return JS_ATOM_NULL;
  return JS_NewAtomStr(ctx, JS_VALUE_GET_STRING(val));
}

// A name not in the table yet. Out of line, for the reason same_chars
// makes no call: the look-up before it is a leaf that saves no register.
[[gnu::noinline]] static JSAtom new_atom_from_chars(JSContext* ctx, const char* str, size_t len) {
  JSValue val = JS_NewStringLen(ctx, str, len);
  if (JS_IsException(val)) return JS_ATOM_NULL;
  return JS_NewAtomStr(ctx, JS_VALUE_GET_STRING(val));
}

JSAtom js_new_atom_hashed(JSContext* ctx, const char* str, size_t len, uint32_t hash) {
  JSAtom atom = find_atom_hashed(ctx->rt, str, len, hash);
  if (atom) return atom;
  return new_atom_from_chars(ctx, str, len);
}

JSAtom JS_NewAtom(JSContext* ctx, const char* str) { return JS_NewAtomLen(ctx, str, strlen(str)); }

JSAtom JS_NewAtomUInt32(JSContext* ctx, uint32_t n) {
  if (n <= JS_ATOM_MAX_INT) return __JS_AtomFromUInt32(n);
  char buf[16];
  snprintf(buf, sizeof(buf), "%u", n);
  JSValue val = JS_NewString(ctx, buf);
  if (JS_IsException(val)) return JS_ATOM_NULL;
  return JS_NewAtomStr(ctx, JS_VALUE_GET_STRING(val));
}

JSAtom JS_NewAtomInt64(JSContext* ctx, int64_t n) {
  if (n >= 0 && static_cast<uint64_t>(n) <= JS_ATOM_MAX_INT) return __JS_AtomFromUInt32(static_cast<uint32_t>(n));
  char buf[24];
  snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(n));
  JSValue val = JS_NewString(ctx, buf);
  if (JS_IsException(val)) return JS_ATOM_NULL;
  return JS_NewAtomStr(ctx, JS_VALUE_GET_STRING(val));
}

JSValue JS_NewAtomString(JSContext* ctx, const char* str) {
  JSAtom atom = JS_NewAtom(ctx, str);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue val = JS_AtomToString(ctx, atom);
  JS_FreeAtom(ctx, atom);
  return val;
}

JSAtom JS_NewStringAtomRT(JSRuntime* rt, const char* str, int len) {
  return __JS_NewAtomInit(rt, str, len, JS_ATOM_TYPE_STRING);
}

JSAtom JS_NewSymbolAtomRT(JSRuntime* rt, const char* str, int len) {
  return __JS_NewAtomInit(rt, str, len, JS_ATOM_TYPE_SYMBOL);
}

JSValue JS_NewSymbol(JSContext* ctx, JSString* p, int atom_type) {
  JSRuntime* rt = ctx->rt;
  JSAtom atom = __JS_NewAtom(rt, p, atom_type);
  if (atom == JS_ATOM_NULL) return JS_ThrowOutOfMemory(ctx);
  return JS_MKPTR(JS_TAG_SYMBOL, rt->atom_array[atom]);
}

JSValue JS_NewSymbolFromAtom(JSContext* ctx, JSAtom descr, int atom_type) {
  JSRuntime* rt = ctx->rt;
  js_assert(!__JS_AtomIsTaggedInt(descr));
  js_assert(descr < static_cast<JSAtom>(rt->atom_size));
  JSString* p = rt->atom_array[descr];
  JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, p));
  return JS_NewSymbol(ctx, p, atom_type);
}

JSAtom js_symbol_to_atom(JSContext* ctx, JSValue val) {
  return js_get_atom_index(ctx->rt, static_cast<JSAtomStruct*>(JS_VALUE_GET_PTR(val)));
}

// ---- queries and conversions ------------------------------------------------------------------

const char* JS_AtomGetStrRT(JSRuntime* rt, char* buf, int buf_size, JSAtom atom) {
  if (__JS_AtomIsTaggedInt(atom)) {
    snprintf(buf, buf_size, "%u", __JS_AtomToUInt32(atom));
  } else if (atom == JS_ATOM_NULL) {
    snprintf(buf, buf_size, "<null>");
  } else {
    js_assert(atom < static_cast<JSAtom>(rt->atom_size));
    JSAtomStruct* p = rt->atom_array[atom];
    js_assert(!atom_is_free(p));
    if (!p->is_wide_char) {
      // an ASCII text is handed out as it is
      const uint8_t* c = js_str8(p);
      bool ascii = true;
      for (uint32_t i = 0; i < p->len; i++) {
        if (c[i] >= 0x80) {
          ascii = false;
          break;
        }
      }
      if (ascii) return reinterpret_cast<const char*>(c);
    }
    char* q = buf;
    for (uint32_t i = 0; i < p->len; i++) {
      if (q - buf >= buf_size - UTF8_CHAR_LEN_MAX) break;
      int c = string_get(p, i);
      if (c < 0x80)
        *q++ = static_cast<char>(c);
      else
        q += unicode_to_utf8(reinterpret_cast<uint8_t*>(q), c);
    }
    *q = '\0';
  }
  return buf;
}

const char* JS_AtomGetStr(JSContext* ctx, char* buf, int buf_size, JSAtom atom) {
  return JS_AtomGetStrRT(ctx->rt, buf, buf_size, atom);
}

static __attribute__((noinline)) JSValue __JS_AtomToValue(JSContext* ctx, JSAtom atom, bool force_string) {
  if (__JS_AtomIsTaggedInt(atom)) {
    char buf[16];
    snprintf(buf, sizeof(buf), "%u", __JS_AtomToUInt32(atom));
    return JS_NewString(ctx, buf);
  }
  JSRuntime* rt = ctx->rt;
  js_assert(atom < static_cast<JSAtom>(rt->atom_size));
  JSAtomStruct* p = rt->atom_array[atom];
  if (p->atom_type == JS_ATOM_TYPE_STRING) return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, p));
  if (force_string) {
    // a symbol gives its description; an undefined one the empty string
    if (p->len == 0 && p->is_wide_char != 0) p = rt->atom_array[JS_ATOM_empty_string];
    return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, p));
  }
  return JS_DupValue(ctx, JS_MKPTR(JS_TAG_SYMBOL, p));
}

// A string atom is its own value: the code's string constants and property
// names take this short way, with no frame, on every use.
static inline JSAtomStruct* string_atom(JSRuntime* rt, JSAtom atom) {
  if (__JS_AtomIsTaggedInt(atom)) return nullptr;
  JSAtomStruct* p = rt->atom_array[atom];
  return p->atom_type == JS_ATOM_TYPE_STRING ? p : nullptr;
}

JSValue JS_AtomToValue(JSContext* ctx, JSAtom atom) {
  if (JSAtomStruct* p = string_atom(ctx->rt, atom)) return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, p));
  return __JS_AtomToValue(ctx, atom, false);
}

JSValue JS_AtomToString(JSContext* ctx, JSAtom atom) {
  if (JSAtomStruct* p = string_atom(ctx->rt, atom)) return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, p));
  return __JS_AtomToValue(ctx, atom, true);
}

const char* JS_AtomToCString(JSContext* ctx, JSAtom atom) {
  JSValue str = JS_AtomToString(ctx, atom);
  if (JS_IsException(str)) return nullptr;
  const char* cstr = JS_ToCString(ctx, str);
  JS_FreeValue(ctx, str);
  return cstr;
}

bool JS_AtomIsArrayIndex(JSContext* ctx, uint32_t* pval, JSAtom atom) {
  if (__JS_AtomIsTaggedInt(atom)) {
    *pval = __JS_AtomToUInt32(atom);
    return true;
  }
  JSAtomStruct* p = ctx->rt->atom_array[atom];
  uint32_t val;
  if (p->atom_type == JS_ATOM_TYPE_STRING && is_num_string(&val, p) && val != 0xffffffff) {
    *pval = val;
    return true;
  }
  *pval = 0;
  return false;
}

// The number of a canonical numeric text: the text read as a number must
// print back to the same text. No number prints in more than 25
// characters, so a longer text cannot be canonical.
JSValue JS_AtomIsNumericIndex1(JSContext* ctx, JSAtom atom) {
  if (__JS_AtomIsTaggedInt(atom)) return JS_NewInt32(ctx, static_cast<int32_t>(__JS_AtomToUInt32(atom)));
  JSAtomStruct* p = ctx->rt->atom_array[atom];
  if (p->atom_type != JS_ATOM_TYPE_STRING) return JS_UNDEFINED;
  uint32_t len = p->len;
  if (len == 0) return JS_UNDEFINED;
  uint32_t r = 0;
  int c = string_get(p, 0);
  if (c == '-') {
    if (len == 1) return JS_UNDEFINED;
    if (len == 2 && string_get(p, 1) == '0') return __JS_NewFloat64(ctx, -0.0);
    r = 1;
  }
  c = string_get(p, r);
  static const char infinity[] = "Infinity";
  bool is_inf = len - r >= 8;
  for (uint32_t k = 0; is_inf && k < 8; k++) is_inf = string_get(p, r + k) == infinity[k];
  if (!(c >= '0' && c <= '9') && !is_inf) return JS_UNDEFINED;

  char buf[64];
  if (len >= sizeof(buf)) return JS_UNDEFINED;
  for (uint32_t k = 0; k < len; k++) {
    int ch = string_get(p, k);
    if (ch >= 0x80) return JS_UNDEFINED;
    buf[k] = static_cast<char>(ch);
  }
  double d;
  auto res = std::from_chars(buf, buf + len, d, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != buf + len) return JS_UNDEFINED;  // not a number: NaN prints differently

  char out[JS_DTOA_BUF_SIZE];
  js_dtoa1(out, d, 10, 0, JS_DTOA_VAR_FORMAT);
  if (strlen(out) != len || memcmp(out, buf, len) != 0) return JS_UNDEFINED;
  return JS_NewFloat64(ctx, d);
}

int JS_AtomIsNumericIndex(JSContext* ctx, JSAtom atom) {
  JSValue num = JS_AtomIsNumericIndex1(ctx, atom);
  if (JS_IsUndefined(num)) return 0;
  if (JS_IsException(num)) return -1;
  JS_FreeValue(ctx, num);
  return 1;
}

int JS_AtomGetKind(JSContext* ctx, JSAtom v) {
  if (__JS_AtomIsTaggedInt(v)) return JS_ATOM_KIND_STRING;
  JSAtomStruct* p = ctx->rt->atom_array[v];
  switch (p->atom_type) {
    case JS_ATOM_TYPE_STRING: return JS_ATOM_KIND_STRING;
    case JS_ATOM_TYPE_GLOBAL_SYMBOL: return JS_ATOM_KIND_SYMBOL;
    case JS_ATOM_TYPE_SYMBOL:
      switch (p->hash) {
        case JS_ATOM_HASH_SYMBOL: return JS_ATOM_KIND_SYMBOL;
        case JS_ATOM_HASH_PRIVATE: return JS_ATOM_KIND_PRIVATE;
        default: js_abort();
      }
    default: js_abort();
  }
}

bool JS_AtomSymbolHasDescription(JSContext* ctx, JSAtom v) {
  if (__JS_AtomIsTaggedInt(v)) return false;
  JSAtomStruct* p = ctx->rt->atom_array[v];
  return ((p->atom_type == JS_ATOM_TYPE_SYMBOL && p->hash == JS_ATOM_HASH_SYMBOL) ||
          p->atom_type == JS_ATOM_TYPE_GLOBAL_SYMBOL) &&
         !(p->len == 0 && p->is_wide_char != 0);
}

bool JS_AtomIsSymbolOrPrivate(JSContext* ctx, JSAtom v) {
  if (__JS_AtomIsTaggedInt(v)) return false;
  js_assert(v < static_cast<JSAtom>(ctx->rt->atom_size));
  return ctx->rt->atom_array[v]->atom_type != JS_ATOM_TYPE_STRING;
}

int num_keys_cmp(const void* p1, const void* p2, void* opaque) {
  JSContext* ctx = static_cast<JSContext*>(opaque);
  uint32_t v1, v2;
  bool atom1_is_integer = JS_AtomIsArrayIndex(ctx, &v1, static_cast<const JSPropertyEnum*>(p1)->atom);
  bool atom2_is_integer = JS_AtomIsArrayIndex(ctx, &v2, static_cast<const JSPropertyEnum*>(p2)->atom);
  js_assert(atom1_is_integer && atom2_is_integer);
  if (v1 < v2) return -1;
  if (v1 == v2) return 0;
  return 1;
}
