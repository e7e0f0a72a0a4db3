// The character sets converted by the engine itself.
#include "engine/tool/tl_charset_pages.h"

#include <algorithm>
#include <mutex>

#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// A byte indexes codes directly. Bytes without a character hold the undefined mark, which decoding
// passes on and the reverse map leaves out.
struct single_byte_page {
  unsigned code_page;
  char16_t codes[256];
};
// single answers a lone byte, or holds lead_byte when a trail byte must follow. The page's rows
// are the row_count entries of double_byte_rows from first_row on; that array is shared by the
// double-byte pages.
struct double_byte_page {
  unsigned code_page;
  char16_t single[256];
  uint16_t first_row, row_count;
};
// Covers count consecutive trail bytes from first_trail, with their characters at
// double_byte_codes[offset] onwards. Gaps inside a row hold undefined.
struct double_byte_row {
  uint8_t lead, first_trail;
  uint16_t count;
  uint32_t offset;
};
// The character that byte stands for when the nukta byte follows it.
struct iscii_pair {
  uint8_t byte;
  char16_t code;
};
// Only the first pair_count entries of pairs are in use. base is the first code point of the
// script's block of 0x80 characters.
struct iscii_page {
  unsigned code_page;
  char16_t base;
  uint8_t script;  // the byte after ATR that selects this script
  char16_t codes[256];
  iscii_pair pairs[16];
  uint8_t pair_count;
};

#include "engine/tool/tl_charset_tables.inc"

// U+FFFD, the Unicode replacement character. It marks empty table slots and is also the decoders'
// output for bytes they cannot read, so it never gets a reverse entry.
constexpr char16_t undefined = 0xFFFD;
// U+FFFF is a Unicode noncharacter, so this mark cannot be confused with a real entry of a table.
constexpr char16_t lead_byte = 0xFFFF;
constexpr unsigned char iscii_atr = 0xEF, iscii_nukta = 0xE9, iscii_virama = 0xE8, iscii_inv = 0xD9;
constexpr char16_t zwnj = 0x200C, zwj = 0x200D;
constexpr unsigned hz_page = 52936, ebcdic_japanese_us_page = 50931;
constexpr unsigned char shift_out = 0x0E, shift_in = 0x0F;

constexpr uint32_t single_count = sizeof(single_byte_pages) / sizeof(single_byte_pages[0]);
constexpr uint32_t double_count = sizeof(double_byte_pages) / sizeof(double_byte_pages[0]);
constexpr uint32_t iscii_count = sizeof(iscii_pages) / sizeof(iscii_pages[0]);

// Linear search by code page number; the first match wins and an unknown number gives nullptr.
template <class Page> const Page* find_page(const Page* pages, uint32_t count, unsigned code_page) {
  for (uint32_t i = 0; i < count; ++i)
    if (pages[i].code_page == code_page) return pages + i;
  return nullptr;
}

// --- reverse maps ---------------------------------------------------------------------------

// A page's encoder: (code point << 16 | the page's code) sorted, so that the
// lowest code of a code point that several codes share comes first. A code
// above 0xFF is a double-byte code or, on the ISCII pages, a byte followed by
// the nukta byte.
using reverse_map = array<uint32_t>;

// Needs a sorted map. The search key has a zero code part, so it lands on the lowest code of c:
// for U+0041 the key is 0x00410000 and an entry 0x00410041 yields 0x41. A missing character lands
// on a later one or on the end, hence both checks. Real codes stay within 16 bits, so 0xFFFFFFFF
// can mean "not found".
uint32_t reverse_find(const reverse_map& map, char16_t c) {
  const uint32_t* begin = map.head();
  const uint32_t* end = begin + map.size();
  const uint32_t* at = std::lower_bound(begin, end, uint32_t(c) << 16);
  return at != end && (*at >> 16) == c ? (*at & 0xFFFF) : 0xFFFFFFFFu;
}

void sort_map(reverse_map& map) { std::sort(map.head(), map.head() + map.size()); }

// Lead bytes are skipped too, because alone they stand for no character. The map is unsorted
// afterwards; the caller runs sort_map once everything is added.
void add_codes(reverse_map& map, const char16_t* codes) {
  for (uint32_t b = 0; b < 256; ++b)
    if (codes[b] != undefined && codes[b] != lead_byte) map.push((uint32_t(codes[b]) << 16) | b);
}

// Built once per page, on the first encoding.
const reverse_map& reverse_of(const void* page) {
  // One slot per page in the order single-byte, double-byte, ISCII. With 10 single-byte and 3
  // double-byte pages, say, the second double-byte page has index 11 and the first ISCII page 13.
  // The page pointer must point into one of the three tables, as the last branch takes whatever is
  // left for an ISCII page.
  constexpr uint32_t total = single_count + double_count + iscii_count;
  static std::once_flag once[total];
  static reverse_map maps[total];
  uint32_t index;
  if (page >= single_byte_pages && page < single_byte_pages + single_count)
    index = uint32_t(static_cast<const single_byte_page*>(page) - single_byte_pages);
  else if (page >= double_byte_pages && page < double_byte_pages + double_count)
    index = single_count + uint32_t(static_cast<const double_byte_page*>(page) - double_byte_pages);
  else
    index = single_count + double_count + uint32_t(static_cast<const iscii_page*>(page) - iscii_pages);
  // One flag per page: threads encoding the same page wait for its map, while other pages are not
  // held up. The map is not changed after this, so it is read without a lock.
  std::call_once(once[index], [&] {
    reverse_map& map = maps[index];
    if (index < single_count) {
      add_codes(map, single_byte_pages[index].codes);
    } else if (index < single_count + double_count) {
      const double_byte_page& p = double_byte_pages[index - single_count];
      add_codes(map, p.single);
      for (uint32_t r = p.first_row; r < uint32_t(p.first_row) + p.row_count; ++r) {
        const double_byte_row& row = double_byte_rows[r];
        for (uint32_t t = 0; t < row.count; ++t) {
          const char16_t c = double_byte_codes[row.offset + t];
          // Lead byte in the high half, trail byte in the low half: lead 0x81, first_trail 0x40
          // and t = 2 give the code 0x8142. The lead byte is never zero in effect for the encoder,
          // which tells two-byte codes by their being above 0xFF.
          if (c != undefined) map.push((uint32_t(c) << 16) | (uint32_t(row.lead) << 8) | (row.first_trail + t));
        }
      }
    } else {
      const iscii_page& p = iscii_pages[index - single_count - double_count];
      add_codes(map, p.codes);
      for (uint32_t i = 0; i < p.pair_count; ++i)
        map.push((uint32_t(p.pairs[i].code) << 16) | (uint32_t(p.pairs[i].byte) << 8) | iscii_nukta);
    }
    sort_map(map);
  });
  return maps[index];
}

// The page's "?", for characters it cannot hold.
void push_question(const reverse_map& map, array<unsigned char>& out) {
  // The map is asked first because "?" need not have its ASCII value, as on the EBCDIC page.
  const uint32_t q = reverse_find(map, u'?');
  out.push((unsigned char)(q == 0xFFFFFFFFu ? '?' : q));
}

// Reads one character of `text` at `i`: a surrogate pair is one character,
// which no table here holds.
bool is_pair_at(slice<char16_t> text, uint32_t i) {
  // A surrogate without its partner is no pair; it goes on to the ordinary lookup as a single
  // unit.
  return i + 1 < text.length && is_high_surrogate(text.start[i]) && is_low_surrogate(text.start[i + 1]);
}

ustring to_ustring(const array<char16_t>& units) { return ustring(units.head(), uint32_t(units.size())); }

// --- tables ---------------------------------------------------------------------------------

void decode_single(const single_byte_page& p, slice<unsigned char> bytes, array<char16_t>& out) {
  for (uint32_t i = 0; i < bytes.length; ++i) out.push(p.codes[bytes.start[i]]);
}

// Each turn writes one character and consumes one byte, or two when a lead byte and its trail byte
// name a character. A lead byte at the very end gives undefined.
void decode_double(const double_byte_page& p, slice<unsigned char> bytes, array<char16_t>& out) {
  for (uint32_t i = 0; i < bytes.length; ++i) {
    const unsigned char b = bytes.start[i];
    const char16_t c = p.single[b];
    if (c != lead_byte) {
      out.push(c);
      continue;
    }
    char16_t d = undefined;
    if (i + 1 < bytes.length) {
      const unsigned char t = bytes.start[i + 1];
      for (uint32_t r = p.first_row; r < uint32_t(p.first_row) + p.row_count; ++r) {
        const double_byte_row& row = double_byte_rows[r];
        if (row.lead != b) continue;
        // The upper bound is exclusive: first_trail 0x40 with count 0x3F accepts 0x40 to 0x7E.
        if (t >= row.first_trail && t < row.first_trail + row.count)
          d = double_byte_codes[row.offset + t - row.first_trail];
        // The first row with this lead byte decides, so a page needs all trail bytes of a lead
        // byte in one row.
        break;
      }
    }
    out.push(d);
    // So a broken lead byte before an ASCII "A" gives U+FFFD and then "A", and the letter is not
    // lost.
    if (d != undefined) ++i;  // a foreign trail byte is read again
  }
}

// Serves single-byte and double-byte pages alike, since the size of the code tells how many bytes
// to write. A surrogate pair becomes one question mark, not two.
void encode_tables(const reverse_map& map, slice<char16_t> text, array<unsigned char>& out) {
  for (uint32_t i = 0; i < text.length; ++i) {
    if (is_pair_at(text, i)) {
      push_question(map, out);
      ++i;
      continue;
    }
    const uint32_t code = reverse_find(map, text.start[i]);
    if (code == 0xFFFFFFFFu)
      push_question(map, out);
    else if (code > 0xFF) {
      out.push((unsigned char)(code >> 8));
      out.push((unsigned char)(code & 0xFF));
    } else
      out.push((unsigned char)code);
  }
}

// --- ISCII ----------------------------------------------------------------------------------

const iscii_page* iscii_by_script(unsigned char script) {
  for (const iscii_page& p : iscii_pages)
    if (p.script == script) return &p;
  return nullptr;
}

// page is the script in force and changes as the text is read; it starts as the script of the
// requested code page.
void decode_iscii(const iscii_page* page, slice<unsigned char> bytes, array<char16_t>& out) {
  for (uint32_t i = 0; i < bytes.length; ++i) {
    const unsigned char b = bytes.start[i];
    const bool has_next = i + 1 < bytes.length;
    const unsigned char next = has_next ? bytes.start[i + 1] : 0;
    if (b < 0x80) {
      out.push(char16_t(b));
      continue;
    }
    if (b == iscii_atr) {
      // ATR with a script code switches the script of what follows.
      const iscii_page* p = has_next ? iscii_by_script(next) : nullptr;
      // Without a known script code only the ATR byte is replaced; the byte after it is then
      // decoded on its own.
      if (p) {
        page = p;
        ++i;
      } else
        out.push(undefined);
      continue;
    }
    const char16_t c = page->codes[b];
    // Tried before the plain character, so that the nukta is taken together with its letter. If
    // the page has no such pair, the letter is written alone and the nukta is decoded on the next
    // turn.
    if (c != undefined && next == iscii_nukta && has_next) {
      const iscii_pair* pair = nullptr;
      for (uint32_t k = 0; k < page->pair_count; ++k)
        if (page->pairs[k].byte == b) pair = &page->pairs[k];
      if (pair) {
        out.push(pair->code);
        ++i;
        continue;
      }
    }
    if (b == iscii_virama && has_next && (next == iscii_virama || next == iscii_nukta) && c != undefined) {
      // Explicit half forms: virama with a zero-width (non-)joiner.
      out.push(char16_t(page->base + 0x4D));
      out.push(next == iscii_virama ? zwnj : zwj);
      ++i;
      continue;
    }
    out.push(c);
  }
}

// The current page is tried first, so pages that share a block cause no needless switch. A
// character outside all blocks also keeps the current page and is left to the lookup.
const iscii_page* iscii_of_char(const iscii_page* current, char16_t c) {
  if (c >= current->base && c < current->base + 0x80) return current;
  for (const iscii_page& p : iscii_pages)
    if (c >= p.base && c < p.base + 0x80) return &p;
  return current;
}

// The inverse of decode_iscii, starting from the same page, so both sides agree on the script
// before the first ATR.
void encode_iscii(const iscii_page* page, slice<char16_t> text, array<unsigned char>& out) {
  for (uint32_t i = 0; i < text.length; ++i) {
    const char16_t c = text.start[i];
    if (is_pair_at(text, i)) {
      out.push('?');
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.push((unsigned char)c);
      continue;
    }
    const iscii_page* p = iscii_of_char(page, c);
    // The switch stays in force for the following characters; going back to the earlier script
    // takes another ATR.
    if (p != page) {
      out.push(iscii_atr);
      out.push(p->script);
      page = p;
    }
    // Virama with ZWNJ is written as two virama bytes, virama with ZWJ as virama and nukta. This
    // must come before the lookup, which would write the virama alone and treat the joiner as a
    // separate character.
    if (c == page->base + 0x4D && i + 1 < text.length && (text.start[i + 1] == zwnj || text.start[i + 1] == zwj)) {
      out.push(iscii_virama);
      out.push(text.start[i + 1] == zwnj ? iscii_virama : iscii_nukta);
      ++i;
      continue;
    }
    const uint32_t code = reverse_find(reverse_of(page), c);
    if (code == 0xFFFFFFFFu)
      out.push('?');
    else if (code > 0xFF) {
      out.push((unsigned char)(code >> 8));
      out.push((unsigned char)(code & 0xFF));
    } else
      out.push((unsigned char)code);
  }
}

// --- HZ ---------------------------------------------------------------------------------------

// GB 2312 codes in EUC-CN, decoded in one piece before anything else is
// written after them.
struct gb_run {
  array<unsigned char> bytes;
  // Must succeed before other text is appended to out, otherwise the collected characters would
  // land behind it. An empty run succeeds at once; false means that iconv failed.
  bool flush(array<char16_t>& out) {
    if (!bytes.size()) return true;
    ustring text;
    if (!iconv_decode("EUC-CN", slice<unsigned char>(bytes.head(), uint32_t(bytes.size())), text)) return false;
    out.push(text.chars());
    bytes.clear();
    return true;
  }
};

bool decode_hz(slice<unsigned char> bytes, array<char16_t>& out) {
  gb_run run;
  bool gb = false;
  for (uint32_t i = 0; i < bytes.length; ++i) {
    const unsigned char b = bytes.start[i];
    const bool has_next = i + 1 < bytes.length;
    const unsigned char next = has_next ? bytes.start[i + 1] : 0;
    // "~{" and "~}" are recognised in both modes, "~~" and "~" with a line break only outside GB
    // mode.
    if (b == '~' && has_next && (next == '{' || next == '}' || (!gb && (next == '~' || next == '\n')))) {
      ++i;
      if (next == '~' || next == '\n') {
        // No flush is needed here: bytes are collected only in GB mode, and the run is flushed
        // whenever that mode ends.
        if (next == '~') out.push(u'~');
        continue;  // "~" and a line break: the line goes on
      }
      if (!run.flush(out)) return false;
      gb = next == '{';
      continue;
    }
    // HZ carries the GB codes in seven bits, EUC-CN with the high bits set: 0x30 0x21 becomes 0xB0
    // 0xA1. At the end of input next is 0, so a lone last byte fails the range test.
    if (gb && b >= 0x21 && b <= 0x7E && b != '~' && next >= 0x21 && next <= 0x7E) {
      run.bytes.push((unsigned char)(b | 0x80));
      run.bytes.push((unsigned char)(next | 0x80));
      ++i;
      continue;
    }
    if (!run.flush(out)) return false;
    out.push(gb || b >= 0x80 || b == '~' ? undefined : char16_t(b));
  }
  return run.flush(out);
}

// ASCII is written directly; each stretch of other characters goes through EUC-CN in one iconv
// call. The mode is switched lazily, so neighbouring GB codes share one pair of escapes.
bool encode_hz(slice<char16_t> text, array<unsigned char>& out) {
  bool gb = false;
  auto leave_gb = [&] {
    if (gb) {
      out.push('~');
      out.push('}');
      gb = false;
    }
  };
  for (uint32_t i = 0; i < text.length;) {
    const char16_t c = text.start[i];
    if (c < 0x80) {
      leave_gb();
      // A tilde opens an escape in HZ, so a literal one is written twice.
      if (c == u'~') out.push('~');
      out.push((unsigned char)c);
      ++i;
      continue;
    }
    uint32_t end = i;
    while (end < text.length && text.start[end] >= 0x80) ++end;
    array<unsigned char> euc;
    if (!iconv_encode("EUC-CN", slice<char16_t>(text.start + i, end - i), euc)) return false;
    for (uint32_t k = 0; k < uint32_t(euc.size());) {
      const unsigned char b = euc[k];
      // A two-byte EUC-CN code loses its high bits, the reverse of decode_hz: 0xB0 0xA1 becomes
      // 0x30 0x21.
      if (b >= 0xA1 && k + 1 < uint32_t(euc.size())) {
        if (!gb) {
          out.push('~');
          out.push('{');
          gb = true;
        }
        out.push((unsigned char)(b & 0x7F));
        out.push((unsigned char)(euc[k + 1] & 0x7F));
        k += 2;
      } else {
        leave_gb();  // the "?" of a character GB 2312 cannot hold
        out.push(b);
        ++k;
      }
    }
    i = end;
  }
  // Text that ends in GB codes still needs the closing "~}".
  leave_gb();
  return true;
}

// --- EBCDIC Japanese with US-Canada ------------------------------------------------------

// US EBCDIC for single bytes; the double-byte codes between the shift bytes
// are those of the other Japanese EBCDIC pages.
const char* const ebcdic_us = "IBM037";
const char* const ebcdic_japanese = "IBM939";

// Cuts the input at the shift bytes and converts each piece separately. A single byte, then
// shift-out, one double-byte code, shift-in and another single byte make three pieces: US,
// Japanese, US.
bool decode_ebcdic_japanese_us(slice<unsigned char> bytes, array<char16_t>& out) {
  for (uint32_t i = 0; i < bytes.length;) {
    uint32_t end = i;
    const char* converter;
    if (bytes.start[i] == shift_out) {
      while (end < bytes.length && bytes.start[end] != shift_in) ++end;
      // The Japanese converter gets the shift bytes as well, since they tell it to read
      // double-byte codes. Without a shift-in the piece runs to the end of the input.
      if (end < bytes.length) ++end;  // with the shift-in byte
      converter = ebcdic_japanese;
    } else {
      while (end < bytes.length && bytes.start[end] != shift_out) ++end;
      converter = ebcdic_us;
    }
    ustring part;
    if (!iconv_decode(converter, slice<unsigned char>(bytes.start + i, end - i), part)) return false;
    out.push(part.chars());
    i = end;
  }
  return true;
}

// The single-byte page as a reverse map, made once through iconv.
const reverse_map* ebcdic_us_map() {
  static reverse_map map;
  static bool ok = false;
  static std::once_flag once;
  // Runs once even if it fails: ok then stays false and later calls get nullptr as well.
  std::call_once(once, [] {
    unsigned char all[256];
    for (int b = 0; b < 256; ++b) all[b] = (unsigned char)b;
    ustring text;
    // The length must be exactly 256, because the position of a character in text is taken as its
    // byte value below.
    if (!iconv_decode(ebcdic_us, slice<unsigned char>(all, 256u), text) || text.length() != 256) return;
    for (uint32_t b = 0; b < 256; ++b)
      if (text[b] != undefined) map.push((uint32_t(text[b]) << 16) | b);
    sort_map(map);
    ok = true;
  });
  return ok ? &map : nullptr;
}

// Characters of the US page are written as single bytes; stretches of others go through the
// Japanese converter and are filtered. dbcs is the shift state of out, kept apart from inside, the
// shift state of the converter's own output.
bool encode_ebcdic_japanese_us(slice<char16_t> text, array<unsigned char>& out) {
  const reverse_map* us = ebcdic_us_map();
  if (!us) return false;
  bool dbcs = false;
  // Writes a shift byte only when the state changes, so double-byte codes in a row share one
  // shift-out and one shift-in.
  auto shift = [&](bool to_dbcs) {
    if (dbcs != to_dbcs) out.push(to_dbcs ? shift_out : shift_in);
    dbcs = to_dbcs;
  };
  for (uint32_t i = 0; i < text.length;) {
    const uint32_t code = reverse_find(*us, text.start[i]);
    if (code != 0xFFFFFFFFu) {
      shift(false);
      out.push((unsigned char)code);
      ++i;
      continue;
    }
    uint32_t end = i + 1;
    while (end < text.length && reverse_find(*us, text.start[end]) == 0xFFFFFFFFu) ++end;
    array<unsigned char> mixed;
    if (!iconv_encode(ebcdic_japanese, slice<char16_t>(text.start + i, end - i), mixed)) return false;
    // Keep the double-byte codes; a single byte here is a character of the
    // other page's single-byte set, which this page does not have.
    bool inside = false;
    for (uint32_t k = 0; k < uint32_t(mixed.size());) {
      const unsigned char b = mixed[k];
      // The converter's shift bytes are not copied; shift() writes those that out needs.
      if (b == shift_out || b == shift_in) {
        inside = b == shift_out;
        ++k;
      } else if (inside && k + 1 < uint32_t(mixed.size())) {
        shift(true);
        out.push(b);
        out.push(mixed[k + 1]);
        k += 2;
      } else {
        // The question mark is a single-byte code, so out must leave the double-byte state first.
        shift(false);
        push_question(*us, out);
        ++k;
      }
    }
    i = end;
  }
  // Ends the output in the single-byte state; nothing is written if it is there already.
  shift(false);
  return true;
}

}  // namespace

// Accepts the same pages as builtin_decode and builtin_encode, so a new kind of page has to be
// added to all three. True does not promise success, as HZ and the Japanese EBCDIC page also
// depend on iconv.
bool is_builtin_page(unsigned cp) {
  return cp == hz_page || cp == ebcdic_japanese_us_page || find_page(single_byte_pages, single_count, cp) ||
         find_page(double_byte_pages, double_count, cp) || find_page(iscii_pages, iscii_count, cp);
}

bool builtin_decode(unsigned cp, slice<unsigned char> bytes, ustring& out) {
  // Characters are collected here first, so out keeps its old value when the page is unknown or
  // iconv fails.
  array<char16_t> units;
  if (const single_byte_page* p = find_page(single_byte_pages, single_count, cp))
    decode_single(*p, bytes, units);
  else if (const double_byte_page* d = find_page(double_byte_pages, double_count, cp))
    decode_double(*d, bytes, units);
  else if (const iscii_page* s = find_page(iscii_pages, iscii_count, cp))
    decode_iscii(s, bytes, units);
  else if (cp == hz_page) {
    if (!decode_hz(bytes, units)) return false;
  } else if (cp == ebcdic_japanese_us_page) {
    if (!decode_ebcdic_japanese_us(bytes, units)) return false;
  } else
    return false;
  out = to_ustring(units);
  return true;
}

// Characters the page cannot hold become question marks and are no failure. False means an unknown
// page or a failed iconv conversion, and bytes is then left as it was.
bool builtin_encode(unsigned cp, slice<char16_t> text, array<unsigned char>& bytes) {
  array<unsigned char> out;
  if (const single_byte_page* p = find_page(single_byte_pages, single_count, cp))
    encode_tables(reverse_of(p), text, out);
  else if (const double_byte_page* d = find_page(double_byte_pages, double_count, cp))
    encode_tables(reverse_of(d), text, out);
  else if (const iscii_page* s = find_page(iscii_pages, iscii_count, cp))
    encode_iscii(s, text, out);
  else if (cp == hz_page) {
    if (!encode_hz(text, out)) return false;
  } else if (cp == ebcdic_japanese_us_page) {
    if (!encode_ebcdic_japanese_us(text, out)) return false;
  } else
    return false;
  bytes = out;
  return true;
}

}  // namespace tool
