#include "engine/tool/tl_unicode.h"

#include <bit>

#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_util.h"

const uint32_t unicode_bit_masks[32] = {
    1u << 0,  1u << 1,  1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,  1u << 7,  1u << 8,  1u << 9,  1u << 10,
    1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15, 1u << 16, 1u << 17, 1u << 18, 1u << 19, 1u << 20, 1u << 21,
    1u << 22, 1u << 23, 1u << 24, 1u << 25, 1u << 26, 1u << 27, 1u << 28, 1u << 29, 1u << 30, 1u << 31,
};

// The groups the font fallback of the graphics back ends tells apart.
const unicode_script_range unicode_script_ranges[unicode_script_range_count] = {
    {unicode_script::cyrillic, 0x0400, 0x04FF}, {unicode_script::hebrew, 0x0590, 0x05FF},
    {unicode_script::arabic, 0x0600, 0x06FF},   {unicode_script::hangul, 0x1100, 0x11FF},
    {unicode_script::symbols, 0x25FB, 0x25FE},  {unicode_script::symbols, 0x2600, 0x27EF},
    {unicode_script::symbols, 0x2B00, 0x2BFF},  {unicode_script::kana, 0x3040, 0x309F},
    {unicode_script::kana, 0x30A0, 0x30FF},     {unicode_script::hangul, 0x3130, 0x318F},
    {unicode_script::kana, 0x31F0, 0x31FF},     {unicode_script::hangul, 0x3200, 0x32FF},
    {unicode_script::han, 0x3400, 0x4DFF},      {unicode_script::han, 0x4E00, 0x9FFF},
    {unicode_script::hangul, 0xA960, 0xA97F},   {unicode_script::hangul, 0xAC00, 0xD7AF},
    {unicode_script::hangul, 0xD7B0, 0xD7FF},   {unicode_script::han, 0xF900, 0xFAFF},
    {unicode_script::han, 0xFF00, 0xFF64},      {unicode_script::kana, 0xFF65, 0xFF9F},
    {unicode_script::hangul, 0xFFA0, 0xFFDC},   {unicode_script::han, 0xFFE0, 0xFFEE},
    {unicode_script::kana, 0x1B000, 0x1B001},   {unicode_script::symbols, 0x1F000, 0x1FFFF},
    {unicode_script::han, 0x20000, 0x2A6DF},    {unicode_script::han, 0x2F800, 0x2FA1F},
};

namespace {

// The letter classes the case mappings test. They ask the class ranges
// directly: one binary search over a single class is cheaper than the shared
// cache with its lock, and the answer is the same.
constexpr unsigned class_lu = 14;
constexpr unsigned class_ll = 15;
constexpr unsigned class_lt = 16;
bool is_lu(uint32_t code) { return unicode_class_lookup(code, class_lu); }
bool is_ll(uint32_t code) { return unicode_class_lookup(code, class_ll); }
bool is_lt(uint32_t code) { return unicode_class_lookup(code, class_lt); }

// All 51 class bits of one code point, answered once and then kept.
//
// Latin-1 answers live in a table built at first use and read without a
// lock, since nearly every query of running text falls there. Every other
// code point goes through the process-wide cache: a hash table of 8,037
// buckets keyed by code point, under a lock of its own; a record is filled
// with all classes the first time its code point is asked about, and records
// are never removed. The lock and the table are made on first use (the lock
// first) and are never destroyed, so that exit-time code may still ask.
char_table_rec all_classes(uint32_t code) {
  char_table_rec rec;
  unicode_classes_of(code, 0xFFFFFFFF, 0xFFFFFFFF, &rec.first, &rec.second);
  return rec;
}

struct latin1_table {
  char_table_rec rec[256];
  latin1_table() {
    for (uint32_t c = 0; c < 256; ++c) rec[c] = all_classes(c);
  }
};

char_table_rec class_bits(uint32_t code) {
  if (code < 256) {
    static const latin1_table latin1;
    return latin1.rec[code];
  }
  static tool::mutex* const lock = new tool::mutex();
  tool::mutex_guard guard(lock);
  static auto* const cache = new tool::hash_table<unsigned, char_table_rec>(8037);
  bool created = false;
  char_table_rec& rec = cache->get_or_create(code, created);
  if (created) rec = all_classes(code);
  return rec;
}

}  // namespace

bool unicode_class_lookup(uint32_t code, unsigned index) {
  if (index >= unicode_class_count) return false;
  int low = unicode_class_offsets[index];
  if (low == 0xFFFF) return false;
  // The class ends where the next class with ranges begins (or at the end
  // sentinel).
  unsigned next = index + 1;
  while (next < unicode_class_count && unicode_class_offsets[next] == 0xFFFF) ++next;
  int high = int(unicode_class_offsets[next]) - 1;
  const uint32_t* ranges = unicode_class_ranges;
  while (low <= high) {
    int mid = (low + high) >> 1;
    mid -= mid & 1;  // on the first word of a range
    if (code > ranges[mid + 1])
      low = mid + 2;
    else if (code < ranges[mid])
      high = mid - 2;
    else
      return true;
  }
  return false;
}

bool unicode_classes_of(uint32_t code, uint32_t mask1, uint32_t mask2, uint32_t* out1, uint32_t* out2) {
  if (mask1 == 0 && mask2 == 0) return false;
  // Every requested bit is evaluated; only the set bits of a mask are
  // visited, and the second mask has classes for its low 19 bits only.
  bool any = false;
  if (out1) {
    *out1 = 0;
    for (uint32_t m = mask1; m != 0; m &= m - 1) {
      unsigned i = unsigned(std::countr_zero(m));
      if (unicode_class_lookup(code, i)) {
        *out1 |= unicode_bit_masks[i];
        any = true;
      }
    }
  }
  if (out2) {
    *out2 = 0;
    for (uint32_t m = mask2 & ((1u << (unicode_class_count - 32)) - 1); m != 0; m &= m - 1) {
      unsigned i = unsigned(std::countr_zero(m));
      if (unicode_class_lookup(code, 32 + i)) {
        *out2 |= unicode_bit_masks[i];
        any = true;
      }
    }
  }
  return any;
}

bool unicode_is_ex(uint32_t code, uint32_t mask1, uint32_t mask2, uint32_t* out1, uint32_t* out2) {
  if (mask1 == 0 && mask2 == 0) return false;
  char_table_rec rec = class_bits(code);
  uint32_t r1 = mask1 & rec.first;
  uint32_t r2 = mask2 & rec.second;
  if (out1) *out1 = r1;
  if (out2) *out2 = r2;
  return r1 != 0 || r2 != 0;
}

bool unicode_is(uint32_t code, uint32_t mask1, uint32_t mask2) {
  return unicode_is_ex(code, mask1, mask2, nullptr, nullptr);
}

uint32_t unicode_case_lookup(uint32_t code, int first, int last, int column) {
  // Searches outside the map or columns outside a triple find nothing.
  if (first < 0 || last > int(unicode_case_map_size) - 3 || column < 0 || column > 2) return code;
  const uint32_t* map = unicode_case_map;
  while (first <= last) {
    int mid = (first + last) >> 1;
    mid -= mid % 3;  // on a triple: every segment starts on a multiple of 3
    if (code > map[mid])
      first = mid + 3;
    else if (code < map[mid])
      last = mid - 3;
    else
      return map[mid + column];
  }
  return code;
}

namespace {

// First word indices of the three segments' last triples.
int last_of_lower_segment() { return int(unicode_case_lengths[0]) - 3; }
int first_of_upper_segment() { return int(unicode_case_lengths[0]); }
int last_of_upper_segment() { return int(unicode_case_lengths[0]) + int(unicode_case_lengths[1]) - 3; }
int first_of_both_segment() { return int(unicode_case_lengths[0]) + int(unicode_case_lengths[1]); }
int last_of_both_segment() { return int(unicode_case_map_size) - 3; }

}  // namespace

uint32_t unicode_to_lower(uint32_t code) {
  if (is_lu(code)) return unicode_case_lookup(code, 0, last_of_lower_segment(), 1);
  if (is_lt(code)) {
    uint32_t lower = unicode_case_lookup(code, first_of_both_segment(), last_of_both_segment(), 2);
    // Titlecase letters without an uppercase mapping (the Greek ones with
    // prosgegrammeni) are keyed in the lowercase-only segment.
    if (lower == code) lower = unicode_case_lookup(code, 0, last_of_lower_segment(), 1);
    return lower;
  }
  return code;
}

uint32_t unicode_to_upper(uint32_t code) {
  if (is_ll(code)) return unicode_case_lookup(code, first_of_upper_segment(), last_of_upper_segment(), 1);
  if (is_lt(code)) return unicode_case_lookup(code, first_of_both_segment(), last_of_both_segment(), 1);
  return code;
}

uint32_t unicode_to_title(uint32_t code) {
  if (is_lu(code)) return unicode_case_lookup(code, 0, last_of_lower_segment(), 2);
  if (is_ll(code)) return unicode_case_lookup(code, first_of_upper_segment(), last_of_upper_segment(), 2);
  return code;
}

unicode_script unicode_script_of(uint32_t code) {
  int low = 0;
  int high = int(unicode_script_range_count) - 1;
  while (high >= low) {
    int mid = (low + high) / 2;
    const unicode_script_range& row = unicode_script_ranges[mid];
    if (code > row.last)
      low = mid + 1;
    else if (code >= row.first)
      return row.group;
    else
      high = mid - 1;
  }
  return unicode_script::none;
}

namespace tool {

// Simple mappings never leave the basic plane, so the result fits a unit.
char16_t to_lower_char(char16_t c) { return char16_t(unicode_to_lower(uint32_t(c))); }
char16_t to_upper_char(char16_t c) { return char16_t(unicode_to_upper(uint32_t(c))); }

}  // namespace tool
