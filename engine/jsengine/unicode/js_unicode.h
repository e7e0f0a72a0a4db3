// The script engine's Unicode services, from its own tables (generated from
// the Unicode 15.0.0 character database into js_unicode_tables.inc): case
// conversion and the case tests, the four normalization forms, code-point
// range sets with their operations, the general-category, script and
// binary-property sets behind the pattern classes \p{...}, and the
// identifier tests of the tokenizer and of pattern group names.
//
// Nothing here throws or keeps state; failures are return codes (0 success,
// -1 memory exhausted, -2 unknown name).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "engine/jsengine/core/js_cutils.h"

// ---- case conversion ------------------------------------------------------------------

// The conversions of lre_case_conv.
enum {
  UNICODE_CASE_UPPER = 0,
  UNICODE_CASE_LOWER = 1,
  UNICODE_CASE_FOLD = 2,  // simple case folding: always one code point
};
// The most code points one conversion yields.
#define LRE_CC_RES_LEN_MAX 3

// Writes the converted code point(s) of c to res and returns their count (1
// to 3). Upper and lower case include the unconditional special mappings
// (U+00DF upper-cases to "SS"); no language- or context-dependent mapping is
// applied. A code point without a mapping, and any value above U+10FFFF,
// maps to itself.
int lre_case_conv(uint32_t* res, uint32_t c, int conv_type);

// The two tests of the final-sigma rule.
bool unicode_is_cased(uint32_t c);
bool unicode_is_case_ignorable(uint32_t c);

// Calls f for every code point in [c1, c2) that some case conversion can
// change (the members of the case-conversion runs; every other code point is
// its own image under every conversion). Stops at, and returns, the first
// non-zero answer of f.
typedef int UnicodeCaseVisitor(void* opaque, uint32_t c);
int unicode_case_members(uint32_t c1, uint32_t c2, UnicodeCaseVisitor* f, void* opaque);

// ---- normalization --------------------------------------------------------------------

enum UnicodeNormalizationEnum {
  UNICODE_NFC = 0,
  UNICODE_NFD = 1,
  UNICODE_NFKC = 2,
  UNICODE_NFKD = 3,
};
// The longest decomposition of one code point (one level).
#define UNICODE_DECOMP_LEN_MAX 18

// Normalizes src_len code points into a new array (allocated with
// realloc_func and opaque; the C library's when realloc_func is null) stored
// in *pdst; returns its length, or -1 with *pdst null when memory runs out.
int unicode_normalize_text(uint32_t** pdst, const uint32_t* src, int src_len, UnicodeNormalizationEnum n_type,
                           void* opaque, DynBufReallocFunc* realloc_func);
// The primary composite of a pair, or 0.
uint32_t unicode_compose_pair(uint32_t c0, uint32_t c1);
int unicode_combining_class(uint32_t c);

// ---- range sets ---------------------------------------------------------------------------

// A set of code points as sorted boundary points p0 < p1 < ...: the set is
// [p0, p1) u [p2, p3) u ... A finished set has an even count. The point
// 0xFFFFFFFF stands for the end beyond every code point.
struct RangeSet {
  int len;   // points in use
  int size;  // points allocated
  uint32_t* points;
  void* mem_opaque;
  DynBufReallocFunc* realloc_func;  // (opaque, block, new size); size 0 frees
};

enum {
  RANGE_SET_OP_UNION = 0,
  RANGE_SET_OP_INTER = 1,
  RANGE_SET_OP_XOR = 2,
};

// A null realloc_func selects the C library's allocator.
void range_set_init(RangeSet* s, void* mem_opaque, DynBufReallocFunc* realloc_func);
void range_set_free(RangeSet* s);
int range_set_reserve(RangeSet* s, int size);
int range_set_copy(RangeSet* s, const RangeSet* a);
int range_set_add_point(RangeSet* s, uint32_t v);
// Appends [c1, c2) (c2 exclusive); callers append in increasing order.
int range_set_add_interval(RangeSet* s, uint32_t c1, uint32_t c2);
// The union with [c1, c2] (c2 inclusive), in place.
int range_set_union_interval(RangeSet* s, uint32_t c1, uint32_t c2);
int range_set_union_points(RangeSet* s, const uint32_t* points, int len);
// res (emptied first, and distinct from both operands) = A op B.
int range_set_op(RangeSet* res, const uint32_t* a_pt, int a_len, const uint32_t* b_pt, int b_len, int op);
int range_set_invert(RangeSet* s);
int range_set_compress(RangeSet* s);

// ---- property sets -----------------------------------------------------------------------

// Add the code points of a general category (or category union), a script
// (with is_ext: its Script_Extensions set) or a binary property, named
// exactly (case-sensitive) by one of their names, to the set: 0, -2 for an
// unknown name, -1 when memory runs out (the set is then incomplete).
int unicode_general_category_set(RangeSet* s, const char* name);
int unicode_script_set(RangeSet* s, const char* name, bool is_ext);
int unicode_binary_property_set(RangeSet* s, const char* name);

// ---- identifier tests -------------------------------------------------------------------

// Identifier start: $, A-Z, _ and a-z below 128, Unicode ID_Start above.
bool lre_is_id_start(uint32_t c);
// Identifier part: the start characters and 0-9 below 128; Unicode
// ID_Continue, U+200C and U+200D above.
bool lre_is_id_continue(uint32_t c);
