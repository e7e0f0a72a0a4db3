// Unicode character classes, simple case mappings and writing-system groups.
//
// Every answer comes from constant tables compiled into the program (the
// class ranges and the case map in tl_unicode_data.cpp, generated from the
// Unicode character database), never from the C library, so nothing depends
// on the process locale. Code points are unsigned 32-bit values; a value that
// no table covers (U+110000 and above among them) has no class, maps to
// itself and belongs to no writing-system group.
//
// Classes are numbered 0-50. Index i is bit i of the first 32-bit mask for
// i < 32, and bit i - 32 of the second mask otherwise:
//
//   0 Mn   1 Mc   2 Me   3 Nd   4 Nl   5 No   6 Zs   7 Zl   8 Zp   9 Cc
//  10 Cf  11 supplementary code point (U+10000-U+10FFFF)  12 Co (private use)
//  13 unassigned: never set
//  14 Lu  15 Ll  16 Lt  17 Lm  18 Lo  19 Pc  20 Pd  21 Ps  22 Pe  23 Po
//  24 Sm  25 Sc  26 Sk  27 So
//  28 bidi L, private use included; outside the basic plane the ranges
//     U+10000-U+2A6D6, U+2F800-U+2FA1D, U+F0000-U+FFFFD and U+100000-U+10FFFD
//  29 bidi R   30 EN   31 ES   32 ET   33 AN   34 CS   35 B   36 S   37 WS
//  38 bidi ON, with BN, NSM, LRE, LRO, RLE, RLO and PDF folded into it
//  39 has a canonical decomposition mapping in the character database (the
//     Hangul syllables, which decompose by rule, are not in it)
//  40-45 never set
//  46 assigned code point, private use excluded
//  47 Pi  48 Pf  49 bidi AL
//  50 has a simple case mapping (keyed in the case map)
//
// Surrogate code points U+D800-U+DFFF belong to no class. Masks that callers
// build: 0x7C008 word characters (Nd, Lu, Ll, Lt, Lm, Lo), 0x2040 spaces,
// 0xF00000 with second mask 0x18000 punctuation, 0x20000000 with second mask
// 0x20000 right-to-left, 0x10000000 left-to-right.
#pragma once

#include <cstdint>

// ---- Class table ----------------------------------------------------------

inline constexpr unsigned unicode_class_count = 51;

// Word index in unicode_class_ranges of each class's first range, 0xFFFF for
// a class without ranges; entry 51 is the total number of words. Every class
// starts at an even word index.
extern const uint16_t unicode_class_offsets[unicode_class_count + 1];
// Inclusive ranges (first, last) stored class after class; within a class
// they ascend and do not overlap.
extern const uint32_t unicode_class_ranges[];
// Entry i is 1 << i.
extern const uint32_t unicode_bit_masks[32];

// ---- Case map --------------------------------------------------------------

// Triples in three segments, each ascending by its first word:
//   1. words [0, len1): a simple lowercase and no simple uppercase mapping;
//      columns (code point, lowercase, titlecase);
//   2. words [len1, len1 + len2): a simple uppercase and no simple lowercase
//      mapping; columns (code point, uppercase, titlecase);
//   3. words [len1 + len2, size): both; columns (code point, uppercase,
//      lowercase).
// len1 and len2 are unicode_case_lengths[0] and [1], size is
// unicode_case_map_size. A column without a mapping holds the code point.
extern const uint32_t unicode_case_map[];
extern const uint16_t unicode_case_lengths[2];
extern const uint32_t unicode_case_map_size;

// ---- Writing-system groups (for font fallback) -----------------------------

enum class unicode_script : uint32_t {
  none = 0,
  cyrillic = 1,
  han = 2,
  kana = 3,
  arabic = 4,
  hebrew = 5,
  hangul = 6,
  symbols = 7,  // symbols and pictographs
};

struct unicode_script_range {
  unicode_script group;
  uint32_t first;
  uint32_t last;
};

inline constexpr unsigned unicode_script_range_count = 26;
// Ascending and disjoint.
extern const unicode_script_range unicode_script_ranges[unicode_script_range_count];

// ---- Queries ---------------------------------------------------------------

// The class answer for one code point: the membership bits of the first and
// of the second mask.
struct char_table_rec {
  uint32_t first = 0;
  uint32_t second = 0;
};

// Whether `code` lies in one of the ranges of class `index` (false for an
// index of 51 or more).
bool unicode_class_lookup(uint32_t code, unsigned index);

// Membership of `code` in every class whose bit is set in the masks. `out1`
// receives the bits of the first mask, `out2` those of the second; a null
// output skips its mask. Returns whether any bit was set. With both masks 0
// returns false and writes nothing.
bool unicode_classes_of(uint32_t code, uint32_t mask1, uint32_t mask2, uint32_t* out1, uint32_t* out2);

// Whether `code` belongs to any class of the masks. `out1` / `out2`, when
// given, receive the membership bits restricted to the masks (also when 0).
bool unicode_is_ex(uint32_t code, uint32_t mask1, uint32_t mask2, uint32_t* out1, uint32_t* out2);
bool unicode_is(uint32_t code, uint32_t mask1, uint32_t mask2);

// Searches the triples whose first word index lies in [first, last] (both
// multiples of 3 inside the map) for `code`; returns column 1 or 2 of its
// triple, or `code` when it is not keyed there.
uint32_t unicode_case_lookup(uint32_t code, int first, int last, int column);

// Simple one-to-one case mappings of letters (Lu, Ll, Lt); everything else is
// returned unchanged.
uint32_t unicode_to_lower(uint32_t code);
uint32_t unicode_to_upper(uint32_t code);
uint32_t unicode_to_title(uint32_t code);

unicode_script unicode_script_of(uint32_t code);

namespace tool {

// One UTF-16 unit mapped as a code point; surrogate units come back unchanged.
char16_t to_lower_char(char16_t c);
char16_t to_upper_char(char16_t c);

}  // namespace tool
