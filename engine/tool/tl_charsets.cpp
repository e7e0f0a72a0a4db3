// Character sets, data URLs, the wildcard test and line and chunk cutting.
#include "engine/tool/tl_charsets.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "engine/tool/tl_base64.h"
#include "engine/tool/tl_charset_pages.h"
#include "engine/tool/tl_streams.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// Sorted by name (byte order) for the binary search.
const charset_def charsets[] = {
    {"asmo-708", 708},
    {"big5", 950},
    {"cp1026", 1026},
    {"cp866", 866},
    {"cp870", 870},
    {"csiso2022jp", 50221},
    {"dos-720", 720},
    {"dos-862", 862},
    {"ebcdic-cp-us", 37},
    {"euc-cn", 51936},
    {"euc-jp", 51932},
    {"euc-kr", 51949},
    {"gb2312", 936},
    {"gbk", 936},
    {"hz-gb-2312", 52936},
    {"ibm437", 437},
    {"ibm737", 737},
    {"ibm775", 775},
    {"ibm850", 850},
    {"ibm852", 852},
    {"ibm857", 857},
    {"ibm861", 861},
    {"ibm869", 869},
    {"iso-2022-jp", 50222},
    {"iso-2022-kr", 50225},
    {"iso-8859-1", 1252},
    {"iso-8859-15", 28605},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599},
    {"johab", 1361},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"ks_c_5601-1987", 949},
    {"macintosh", 10000},
    {"oem", 1},
    {"shift_jis", 932},
    {"system", 0},
    {"us-ascii", 1252},
    {"utf-16be", 1201},
    {"utf-16le", 1200},
    {"utf-7", 65000},
    {"utf-8", 65001},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"windows-874", 874},
    {"x-chinese-cns", 20000},
    {"x-chinese-eten", 20002},
    {"x-ebcdic-arabic", 20420},
    {"x-ebcdic-cp-us-euro", 1140},
    {"x-ebcdic-cyrillicrussian", 20880},
    {"x-ebcdic-cyrillicserbianbulgarian", 21025},
    {"x-ebcdic-denmarknorway", 20277},
    {"x-ebcdic-denmarknorway-euro", 1142},
    {"x-ebcdic-finlandsweden", 20278},
    {"x-ebcdic-finlandsweden-euro", 1143},
    {"x-ebcdic-france-euro", 1147},
    {"x-ebcdic-germany", 20273},
    {"x-ebcdic-germany-euro", 1141},
    {"x-ebcdic-greek", 20423},
    {"x-ebcdic-greekmodern", 875},
    {"x-ebcdic-hebrew", 20424},
    {"x-ebcdic-icelandic", 20871},
    {"x-ebcdic-icelandic-euro", 1149},
    {"x-ebcdic-international-euro", 1148},
    {"x-ebcdic-italy", 20280},
    {"x-ebcdic-italy-euro", 1144},
    {"x-ebcdic-japaneseandjapaneselatin", 50939},
    {"x-ebcdic-japaneseandkana", 50930},
    {"x-ebcdic-japaneseanduscanada", 50931},
    {"x-ebcdic-japanesekatakana", 20290},
    {"x-ebcdic-koreanandkoreanextended", 50933},
    {"x-ebcdic-koreanextended", 20833},
    {"x-ebcdic-simplifiedchinese", 50935},
    {"x-ebcdic-spain", 20284},
    {"x-ebcdic-spain-euro", 1145},
    {"x-ebcdic-thai", 20838},
    {"x-ebcdic-traditionalchinese", 50937},
    {"x-ebcdic-turkish", 20905},
    {"x-ebcdic-uk", 20285},
    {"x-ebcdic-uk-euro", 1146},
    {"x-europa", 29001},
    {"x-ia5", 20105},
    {"x-ia5-german", 20106},
    {"x-ia5-norwegian", 20108},
    {"x-ia5-swedish", 20107},
    {"x-iscii-as", 57006},
    {"x-iscii-be", 57003},
    {"x-iscii-de", 57002},
    {"x-iscii-gu", 57010},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-or", 57007},
    {"x-iscii-pa", 57011},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-mac-arabic", 10004},
    {"x-mac-ce", 10029},
    {"x-mac-chinesesimp", 10008},
    {"x-mac-chinesetrad", 10002},
    {"x-mac-cyrillic", 10007},
    {"x-mac-greek", 10006},
    {"x-mac-hebrew", 10005},
    {"x-mac-icelandic", 10079},
    {"x-mac-japanese", 10001},
    {"x-mac-korean", 10003},
    {"x-mac-turkish", 10081},
};
constexpr uint32_t charset_count = sizeof(charsets) / sizeof(charsets[0]);
// Adding or removing a name fails the build until this number changes with it. Nothing here checks
// the sorting, though, and the binary search would miss a name put out of its byte-order place.
static_assert(charset_count == 120);

// The iconv converter of each legacy page this platform has one for, sorted
// by page. 1200, 1201 and 65001 and the pages of tl_charset_pages.h are
// converted by the engine itself; 0 and 1 (the system's pages) are UTF-8.
struct page_converter {
  unsigned code_page;
  const char* name;
};
// Must stay sorted by code_page for converter_of. Pages may share a converter: 50221 and 50222
// both map to ISO-2022-JP, 28598 and 38598 both to ISO-8859-8.
const page_converter converters[] = {
    {37, "IBM037"},
    {437, "IBM437"},
    {708, "ASMO-708"},
    {737, "CP737"},
    {775, "IBM775"},
    {850, "IBM850"},
    {852, "IBM852"},
    {857, "IBM857"},
    {861, "IBM861"},
    {862, "IBM862"},
    {866, "IBM866"},
    {869, "IBM869"},
    {870, "IBM870"},
    {874, "WINDOWS-874"},
    {875, "IBM875"},
    {932, "WINDOWS-31J"},
    {936, "CP936"},
    {949, "CP949"},
    {950, "CP950"},
    {1026, "IBM1026"},
    {1140, "IBM1140"},
    {1141, "IBM1141"},
    {1142, "IBM1142"},
    {1143, "IBM1143"},
    {1144, "IBM1144"},
    {1145, "IBM1145"},
    {1146, "IBM1146"},
    {1147, "IBM1147"},
    {1148, "IBM1148"},
    {1149, "IBM1149"},
    {1250, "WINDOWS-1250"},
    {1251, "WINDOWS-1251"},
    {1252, "WINDOWS-1252"},
    {1253, "WINDOWS-1253"},
    {1254, "WINDOWS-1254"},
    {1255, "WINDOWS-1255"},
    {1256, "WINDOWS-1256"},
    {1257, "WINDOWS-1257"},
    {1258, "WINDOWS-1258"},
    {1361, "JOHAB"},
    {10000, "MACINTOSH"},
    {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"},
    {10079, "MACIS"},
    {20000, "EUC-TW"},
    {20002, "BIG5"},
    {20106, "ISO646-DE"},
    {20107, "ISO646-SE"},
    {20108, "ISO646-NO"},
    {20273, "IBM273"},
    {20277, "IBM277"},
    {20278, "IBM278"},
    {20280, "IBM280"},
    {20284, "IBM284"},
    {20285, "IBM285"},
    {20290, "IBM290"},
    {20420, "IBM420"},
    {20423, "IBM423"},
    {20424, "IBM424"},
    {20866, "KOI8-R"},
    {20871, "IBM871"},
    {20880, "IBM880"},
    {20905, "IBM905"},
    {21025, "IBM1025"},
    {21866, "KOI8-U"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},
    {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},
    {50930, "IBM930"},
    {50933, "IBM933"},
    {50935, "IBM935"},
    {50937, "IBM937"},
    {50939, "IBM939"},
    {51932, "EUC-JP"},
    {51936, "EUC-CN"},
    {51949, "EUC-KR"},
    {65000, "UTF-7"},
};

// Binary search over the half-open range lo..hi. Null tells decode_text and encode_text that iconv
// has no entry for the page, which they turn into false.
const char* converter_of(unsigned code_page) {
  uint32_t lo = 0, hi = sizeof(converters) / sizeof(converters[0]);
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (converters[mid].code_page == code_page) return converters[mid].name;
    if (converters[mid].code_page < code_page)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// Page 0 counts as UTF-8 here, which is what makes decode_text fall back to UTF-8 for a name that
// charset_to_codepage does not know.
bool is_utf8_page(unsigned cp) { return cp == 0 || cp == 1 || cp == 65001; }

// Runs one iconv conversion of a whole input into `out`. Input the
// converter rejects is replaced by `replacement` and skipped (`skip` bytes
// at a time); input cut short at the end is replaced and ends the run.
// False when the converter does not exist or fails otherwise.
template <class Skip> bool run_iconv(const char* to, const char* from, const char* in, size_t n, array<char>& out,
                                     slice<char> replacement, Skip skip) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* src = const_cast<char*>(in);
  size_t left = n;
  char chunk[1024];
  bool ok = true;
  // Two phases: convert until left is 0, then flush. Each round gets the whole chunk again, so
  // output longer than 1024 bytes arrives in several pushes.
  for (bool flushing = false;;) {
    char* dst = chunk;
    size_t room = sizeof chunk;
    // The last call with no input writes the shift sequence that returns a
    // stateful encoding to its initial state.
    const size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &room) : iconv(cd, &src, &left, &dst, &room);
    // Whatever was produced before an error is stored first, so a replacement pushed below lands
    // right after the characters that precede the bad input.
    out.push(chunk, uint32_t(dst - chunk));
    if (r != size_t(-1)) {
      if (flushing) break;
      if (left == 0) flushing = true;
      continue;
    }
    // A full chunk is not a failure: src and left already stand past what was converted, and the
    // next round resumes there.
    if (errno == E2BIG) continue;
    if (flushing) {
      ok = false;
      break;
    }
    // src stands at the start of the rejected sequence. skip must return from 1 to left: 0 would
    // repeat the same error forever, and more would wrap left around.
    if (errno == EILSEQ) {
      out.push(replacement);
      const size_t k = skip(src, left);
      src += k;
      left -= k;
      if (left == 0) flushing = true;
      continue;
    }
    if (errno == EINVAL) {  // a character cut short at the end
      // One replacement covers the whole tail, even when several bytes remain, and the flush still
      // runs so that a stateful target ends in its initial state.
      out.push(replacement);
      left = 0;
      flushing = true;
      continue;
    }
    ok = false;
    break;
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

// Names UTF-16LE as the target because plain UTF-16 may put a byte-order mark in front. The bytes
// are then copied unchanged into char16_t units, which fits a little-endian host.
bool iconv_decode(const char* converter, slice<unsigned char> bytes, ustring& out) {
  array<char> units;
  const char replacement[2] = {char(0xFD), char(0xFF)};  // U+FFFD, little-endian
  // Skipping one byte per error gives each rejected byte its own U+FFFD and lets decoding pick up
  // at the very next byte.
  if (!run_iconv("UTF-16LE", converter, reinterpret_cast<const char*>(bytes.start), bytes.length, units,
                 slice<char>(replacement, 2u), [](const char*, size_t) { return size_t(1); }))
    return false;
  ustring r;
  const uint32_t n = uint32_t(units.size()) / 2;
  if (n && r.allocate(n, false)) std::memcpy(r.target().start, units.head(), size_t(n) * 2);
  out = r;
  return true;
}

// Runs two conversions: the first turns "?" into the target page's bytes, the second encodes the
// text with those bytes as the replacement. Under IBM037, for instance, the replacement is the
// byte 0x6F instead of 0x3F.
bool iconv_encode(const char* converter, slice<char16_t> text, array<unsigned char>& bytes) {
  // The page's own form of "?" stands for characters it cannot hold.
  array<char> question;
  const char mark[2] = {'?', 0};
  // The replacement is empty here, so a page without "?" leaves question empty, and characters it
  // cannot hold are then dropped.
  if (!run_iconv(converter, "UTF-16LE", mark, 2, question, slice<char>(),
                 [](const char*, size_t) { return size_t(2); }))
    return false;
  array<char> out;
  // An unrepresentable surrogate pair is one character: skip both units.
  auto skip = [](const char* at, size_t left) -> size_t {
    // Fewer than four bytes cannot hold a pair. U+1F600 is D83D DE00, so both units are skipped
    // and one "?" is written; a lone surrogate skips two bytes. memcpy reads the units without
    // assuming that the char pointer is aligned.
    if (left >= 4) {
      char16_t u[2];
      std::memcpy(u, at, 4);
      if (is_high_surrogate(u[0]) && is_low_surrogate(u[1])) return 4;
    }
    return left >= 2 ? 2 : left;
  };
  if (!run_iconv(converter, "UTF-16LE", reinterpret_cast<const char*>(text.start), size_t(text.length) * 2, out,
                 slice<char>(question), skip))
    return false;
  bytes.size(out.size());
  if (out.size() > 0) std::memcpy(bytes.head(), out.head(), size_t(uint32_t(out.size())));
  return true;
}

slice<charset_def> charset_table() { return slice<charset_def>(charsets, charset_count); }

unsigned charset_to_codepage(slice<char> name) {
  // Also bounds the copy below: 33 characters and the terminating zero fill lower exactly. The
  // limits come from "oem" and "x-ebcdic-cyrillicserbianbulgarian", so a longer name in the table
  // needs both the limit and the buffer raised.
  if (name.length < 3 || name.length > 33) return 0;  // no name of the table is shorter or longer
  char lower[34];
  for (uint32_t i = 0; i < name.length; ++i) lower[i] = to_lower_char(name.start[i]);
  lower[name.length] = 0;
  uint32_t lo = 0, hi = charset_count;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    const int c = std::strcmp(charsets[mid].name, lower);
    if (c == 0) return charsets[mid].code_page;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return 0;
}

bool decode_text(slice<unsigned char> bytes, ustring& out, slice<char> charset) {
  const unsigned cp = charset_to_codepage(charset);
  if (is_utf8_page(cp)) {
    out = from_utf8(bytes);
    return true;
  }
  if (cp == 1200 || cp == 1201) {
    const uint32_t n = bytes.length / 2;  // a final odd byte is not decoded
    ustring r;
    if (n && r.allocate(n, false)) {
      char16_t* d = r.target().start;
      for (uint32_t i = 0; i < n; ++i) {
        const unsigned char a = bytes.start[2 * i], b = bytes.start[2 * i + 1];
        // The bytes 41 00 give 0x0041 under 1200 and 0x4100 under 1201. Combining them by hand
        // makes the result independent of the host's byte order.
        d[i] = cp == 1200 ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
      }
    }
    out = r;
    return true;
  }
  if (is_builtin_page(cp)) return builtin_decode(cp, bytes, out);
  const char* converter = converter_of(cp);
  return converter && iconv_decode(converter, bytes, out);
}

bool encode_text(slice<char16_t> text, array<unsigned char>& bytes, slice<char> charset) {
  const unsigned cp = charset_to_codepage(charset);
  // Unlike decode_text, an unknown name is refused here, so text is not silently written in a set
  // the caller did not ask for.
  if (cp == 0) return false;
  if (cp == 1 || cp == 65001) {
    const string u = to_utf8(text, false);
    bytes.push(reinterpret_cast<const unsigned char*>(u.c_str()), uint32_t(u.length()));
    return true;
  }
  if (cp == 1200 || cp == 1201) {
    // The array size is an int: 0x3FFFFFFF units make 0x7FFFFFFE bytes, the largest even count an
    // int holds.
    if (text.length > 0x3FFFFFFF) return false;  // the byte count would not fit
    bytes.size(int(text.length * 2));
    if (uint32_t(bytes.size()) != text.length * 2) return false;
    unsigned char* d = bytes.head();
    for (uint32_t i = 0; i < text.length; ++i) {
      const char16_t c = text.start[i];
      d[2 * i + (cp == 1200 ? 0 : 1)] = (unsigned char)(c & 0xFF);
      d[2 * i + (cp == 1200 ? 1 : 0)] = (unsigned char)(c >> 8);
    }
    return true;
  }
  if (is_builtin_page(cp)) return builtin_encode(cp, text, bytes);
  const char* converter = converter_of(cp);
  return converter && iconv_encode(converter, text, bytes);
}

bool base64_decode_to(slice<char> text, array<unsigned char>& bytes) {
  mem_stream_o<unsigned char> out(bytes);
  return base64_decode(text, out);
}

// For "data:text/plain;charset=utf-8;base64,QUJD" the type is "text/plain", the remaining
// "charset=utf-8;base64" selects base64, and QUJD decodes to "ABC".
bool parse_data_url(slice<char> url, string& mime_type, array<unsigned char>& bytes) {
  slice<char> head;
  const int comma = url.index_of(',');
  if (comma < 0) return false;  // not a data URL
  head = slice<char>(url.start, uint32_t(comma));
  const slice<char> data(url.start + comma + 1, url.length - uint32_t(comma) - 1);
  head.prune(5, 0);  // "data:"
  const slice<char> type = head.chop(';');
  mime_type = type;
  const string params(head);
  if (params.like("*base64*")) {
    // Decoded aside because base64_decode_to appends to its argument: malformed data leaves bytes
    // unchanged and good data replaces it. mime_type has been set by then in either case.
    array<unsigned char> decoded;
    if (!base64_decode_to(data, decoded)) return false;
    bytes = decoded;
    return true;
  }
  const string raw = url::unescape_bytes(data);
  bytes = slice<unsigned char>(raw);
  return true;
}

bool matches_pattern(const char* text, const char* pattern) { return make_slice(text).match(pattern ? pattern : ""); }

// lf is written only on a hit, so callers initialise it or look at it after a result of 0 or more.
int find_eol(const char16_t* text, int count, bool& lf) {
  for (int i = 0; i < count; ++i) {
    if (text[i] == 10 || text[i] == 13) {
      lf = text[i] == 10;
      return i;
    }
  }
  return -1;
}

namespace {
// Splits off the first line; `found` tells whether a break ended it.
void split_line(slice<char16_t>& text, slice<char16_t>& line, bool& found) {
  bool lf = false;
  const int i = find_eol(text.start, int(text.length), lf);
  found = i >= 0;
  if (!found) {
    line = text;
    text = slice<char16_t>(text.start + text.length, 0u);
    return;
  }
  line = slice<char16_t>(text.start, uint32_t(i));
  // For "a", CR, LF, "b" the break is at 1 and next ends at 3, leaving "b". LF followed by CR
  // counts as two breaks, with an empty line between them.
  uint32_t next = uint32_t(i) + 1;
  if (!lf && next < text.length && text.start[next] == 10) ++next;  // CR LF is one break
  text = slice<char16_t>(text.start + next, text.length - next);
}
}  // namespace

// A text ending in a break gives no extra empty line: "a" LF yields "a" and then false, while a
// lone LF yields one empty line.
bool next_line(slice<char16_t>& text, slice<char16_t>& line) {
  if (!text.length) return false;
  bool found;
  split_line(text, line, found);
  return true;
}

bool next_line_max(slice<char16_t>& text, slice<char16_t>& line, bool& found_break, uint32_t max_length) {
  if (!text.length) return false;
  // Kept because split_line moves text past the whole line and its break, while a cut line has to
  // resume inside it.
  const slice<char16_t> before = text;
  split_line(text, line, found_break);
  if (max_length && line.length > max_length) {
    // The rest of the long line comes with the next call.
    line.length = max_length;
    // With a maximum of 4, "abcdef" LF gives "abcd" and leaves "ef" LF; found_break is true for
    // both calls, since the break lies ahead. A line of exactly 4 is not cut and its break is
    // consumed at once.
    text = slice<char16_t>(before.start + max_length, before.length - max_length);
  }
  return true;
}

bool next_chunk(slice<char16_t>& text, slice<char16_t>& chunk, uint32_t max_length) {
  if (!text.length) return false;
  uint32_t n = max_length ? tool::min(max_length, text.length) : text.length;
  // The last dot inside the window wins: a maximum of 5 on "a.b.cd" looks at "a.b.c" and takes
  // "a.b.", leaving "cd". Without a dot the full window is taken, even in the middle of a word.
  const int dot = slice<char16_t>(text.start, n).last_index_of(u'.');
  // A dot at index 0 is ignored, so ".abc" is not reduced to a lone dot. n stays at least 1, which
  // guarantees that a loop over next_chunk ends.
  if (dot > 0) n = uint32_t(dot) + 1;
  chunk = slice<char16_t>(text.start, n);
  text = slice<char16_t>(text.start + n, text.length - n);
  return true;
}

}  // namespace tool
