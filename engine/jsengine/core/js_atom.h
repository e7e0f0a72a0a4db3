// Atoms: the predefined atoms (numbered as js_atom_list.h lists them), the
// atom kinds and types, the tagged-integer form of index atoms, and the atom
// table's routines (js_atom.cpp). An atom is a string block (JSAtomStruct) in
// the runtime's table; a free entry holds the next free index, tagged.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// ---- predefined atoms --------------------------------------------------------------

enum {
  __JS_ATOM_NULL = JS_ATOM_NULL,
#define DEF(name, str) JS_ATOM_##name,
#define DEF_PRIVATE(name, str) JS_ATOM_##name,
#define DEF_SYMBOL(name, str) JS_ATOM_##name,
#include "engine/jsengine/core/js_atom_list.h"
#undef DEF
#undef DEF_PRIVATE
#undef DEF_SYMBOL
  JS_ATOM_END,
};
static_assert(JS_ATOM_length == 52 && JS_ATOM_Private_brand == 216 && JS_ATOM_Symbol_toPrimitive == 217 &&
                  JS_ATOM_Symbol_tag == 231 && JS_ATOM_END == 232,
              "the predefined atoms keep their numbers");

#define JS_ATOM_TAG_INT (1U << 31)
#define JS_ATOM_MAX_INT (JS_ATOM_TAG_INT - 1)
#define JS_ATOM_MAX ((1U << 30) - 1)
#define JS_ATOM_HASH_MASK ((1U << 30) - 1)
#define JS_ATOM_HASH_SYMBOL 0
#define JS_ATOM_HASH_PRIVATE 1

enum JSAtomTypeEnum {
  JS_ATOM_TYPE_STRING = 1,
  JS_ATOM_TYPE_GLOBAL_SYMBOL,
  JS_ATOM_TYPE_SYMBOL,
  JS_ATOM_TYPE_PRIVATE,  // requested only; stored as a symbol with hash 1
};

enum JSAtomKindEnum {
  JS_ATOM_KIND_STRING,
  JS_ATOM_KIND_SYMBOL,
  JS_ATOM_KIND_PRIVATE,
};

struct JSString;
typedef JSString JSAtomStruct;

// ---- the atom table (js_atom.cpp) ------------------------------------------------------------

static inline bool __JS_AtomIsConst(JSAtom v) { return static_cast<int32_t>(v) < JS_ATOM_END; }
static inline bool __JS_AtomIsTaggedInt(JSAtom v) { return (v & JS_ATOM_TAG_INT) != 0; }
static inline JSAtom __JS_AtomFromUInt32(uint32_t v) { return v | JS_ATOM_TAG_INT; }
static inline uint32_t __JS_AtomToUInt32(JSAtom atom) { return atom & ~JS_ATOM_TAG_INT; }
static inline bool atom_is_free(const JSAtomStruct* p) { return (reinterpret_cast<uintptr_t>(p) & 1) != 0; }
static inline JSAtomStruct* atom_set_free(uint32_t v) {
  return reinterpret_cast<JSAtomStruct*>((static_cast<uintptr_t>(v) << 1) | 1);
}
static inline uint32_t atom_get_free(const JSAtomStruct* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 1);
}

int JS_InitAtoms(JSRuntime* rt);
JSAtom __JS_NewAtomInit(JSRuntime* rt, const char* str, int len, int atom_type);
JSAtom __JS_FindAtom(JSRuntime* rt, const char* str, size_t len, int atom_type);
// One step of the atom table's text hash; a text's hash starts from its atom
// type and takes each character in turn (then JS_ATOM_HASH_MASK).
static inline uint32_t js_atom_hash_step(uint32_t h, uint32_t c) { return h * 263 + c; }
// The string atom of an 8-bit text that is no array index, whose hash the
// caller took while reading it (js_atom_hash_step from JS_ATOM_TYPE_STRING,
// masked); JS_ATOM_NULL with the error pending when it cannot be made.
JSAtom js_new_atom_hashed(JSContext* ctx, const char* str, size_t len, uint32_t hash);
JSAtom JS_NewAtomStr(JSContext* ctx, JSString* p);
void JS_FreeAtomStruct(JSRuntime* rt, JSAtomStruct* p);
int js_get_atom_index(JSRuntime* rt, JSAtomStruct* p);
JSValue JS_NewSymbol(JSContext* ctx, JSString* p, int atom_type);
JSValue JS_NewSymbolFromAtom(JSContext* ctx, JSAtom descr, int atom_type);
JSAtom js_symbol_to_atom(JSContext* ctx, JSValue val);
const char* JS_AtomGetStrRT(JSRuntime* rt, char* buf, int buf_size, JSAtom atom);
const char* JS_AtomGetStr(JSContext* ctx, char* buf, int buf_size, JSAtom atom);
bool JS_AtomIsArrayIndex(JSContext* ctx, uint32_t* pval, JSAtom atom);
JSValue JS_AtomIsNumericIndex1(JSContext* ctx, JSAtom atom);
int JS_AtomIsNumericIndex(JSContext* ctx, JSAtom atom);
int JS_AtomGetKind(JSContext* ctx, JSAtom v);
bool JS_AtomSymbolHasDescription(JSContext* ctx, JSAtom v);
bool JS_AtomIsSymbolOrPrivate(JSContext* ctx, JSAtom v);
int num_keys_cmp(const void* p1, const void* p2, void* opaque);
uint32_t hash_string(const JSString* str, uint32_t h);
#define ATOM_GET_STR_BUF_SIZE 64
