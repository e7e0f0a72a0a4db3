#include "engine/tool/tl_ustring.h"

#include <emmintrin.h>
#include <errno.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>

#include "platform/nls/nls_codepage.h"

namespace tool {

// ============================================================================
// UTF-16 -> UTF-8
// ============================================================================

namespace detail {

uint32_t utf8_length(slice<char16_t> text) {
  uint64_t n = 0;
  const char16_t* p = text.start;
  const char16_t* const end = p + text.length;
  while (p < end) {
    const uint32_t c = *p++;
    if (c < 0x80)
      n += 1;
    else if (c < 0x800)
      n += 2;
    else if (is_high_surrogate(c) && p < end && is_low_surrogate(*p)) {
      ++p;
      n += 4;
    } else {
      n += 3;  // also a lone surrogate, written as U+FFFD
    }
  }
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(n);
}

char* utf8_encode(slice<char16_t> text, char* out) {
  const char16_t* p = text.start;
  const char16_t* const end = p + text.length;
  unsigned char* w = reinterpret_cast<unsigned char*>(out);
  while (p < end) {
    uint32_t c = *p++;
    if (c < 0x80) {
      *w++ = uint8_t(c);
    } else if (c < 0x800) {
      *w++ = uint8_t(0xC0 | (c >> 6));
      *w++ = uint8_t(0x80 | (c & 0x3F));
    } else if (is_high_surrogate(c) && p < end && is_low_surrogate(*p)) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(*p++) - 0xDC00);
      *w++ = uint8_t(0xF0 | (c >> 18));
      *w++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
      *w++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
      *w++ = uint8_t(0x80 | (c & 0x3F));
    } else {
      if (is_high_surrogate(c) || is_low_surrogate(c)) c = 0xFFFD;  // no partner
      *w++ = uint8_t(0xE0 | (c >> 12));
      *w++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
      *w++ = uint8_t(0x80 | (c & 0x3F));
    }
  }
  return reinterpret_cast<char*>(w);
}

}  // namespace detail

string to_utf8(slice<char16_t> text, bool bom) {
  const uint64_t n = uint64_t(detail::utf8_length(text)) + (bom ? 3 : 0);
  string out;
  if (n == 0 || n > string::max_length || !out.allocate(uint32_t(n), false)) return string();
  char* w = out.target().start;
  if (bom) {
    *w++ = char(0xEF);
    *w++ = char(0xBB);
    *w++ = char(0xBF);
  }
  detail::utf8_encode(text, w);
  return out;
}

string to_utf8(const ustring& text, bool bom) { return to_utf8(text.chars(), bom); }

// ============================================================================
// UTF-8 -> UTF-16
// ============================================================================

namespace {

inline bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The decoder of whole texts. Writes to [out, out_end), which has room for
// one unit per input byte (the most that UTF-8 can produce), and returns the
// number of units written; `ok` is cleared on the first malformed
// character. `drop_bom`: a U+FEFF decoded while nothing has been written
// yet is dropped.
size_t decode_utf8(const uint8_t* p, const uint8_t* const end, char16_t* const out, char16_t* const out_end,
                   bool strict, bool drop_bom, bool& ok) {
  char16_t* w = out;
  ok = true;
  while (p < end) {
    const uint8_t b = *p;
    if (b < 0x80) {
      // A run of ASCII, sixteen bytes at a time: all sixteen are widened
      // and stored, then the output advances by the ASCII ones only.
      const __m128i zero = _mm_setzero_si128();
      while (end - p >= 16 && out_end - w >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(v, zero));
        const unsigned mask = unsigned(_mm_movemask_epi8(v));
        const unsigned k = mask ? unsigned(__builtin_ctz(mask)) : 16u;
        p += k;
        w += k;
        if (mask) break;
      }
      while (p < end && *p < 0x80) *w++ = char16_t(*p++);
      continue;
    }
    const size_t left = size_t(end - p);
    bool bad = false;
    if ((b & 0xE0) == 0xC0) {
      if (left >= 2 && is_continuation(p[1])) {
        const uint32_t c = (uint32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        if (c < 0x80)
          bad = true;  // overlong
        else
          *w++ = char16_t(c);
      } else {
        p += 1;  // the byte after the lead is read again as a lead
        bad = true;
      }
    } else if ((b & 0xF0) == 0xE0) {
      if (left >= 3 && is_continuation(p[1]) && is_continuation(p[2])) {
        const uint32_t c = (uint32_t(b & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        p += 3;
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
          bad = true;  // overlong or an encoded surrogate
        else if (!(c == 0xFEFF && drop_bom && w == out))
          *w++ = char16_t(c);  // a mark at the start goes
      } else {
        p += (left >= 2 && is_continuation(p[1])) ? 2 : 1;
        bad = true;
      }
    } else if ((b & 0xF8) == 0xF0) {
      if (left >= 4 && is_continuation(p[1]) && is_continuation(p[2]) && is_continuation(p[3])) {
        const uint32_t c =
            (uint32_t(b & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        p += 4;
        if (c < 0x10000 || c > 0x10FFFF) {
          bad = true;
        } else {
          *w++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
          *w++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
      } else {
        size_t k = 1;
        while (k < 4 && k < left && is_continuation(p[k])) ++k;
        p += k;
        bad = true;
      }
    } else {
      p += 1;  // a stray continuation byte, or 0xF8-0xFF
      bad = true;
    }
    if (bad) {
      ok = false;
      if (strict) break;
    }
  }
  return size_t(w - out);
}

// Decodes into a new wide string: into a working buffer with room for one
// unit per byte, then copied into an exact block.
ustring decode_to_string(slice<unsigned char> bytes, bool drop_bom) {
  if (!bytes.length) return ustring();
  char16_t local[512];
  char16_t* buf = local;
  if (bytes.length > 512) {
    buf = static_cast<char16_t*>(std::malloc(size_t(bytes.length) * sizeof(char16_t)));
    if (!buf) return ustring();
  }
  bool ok;
  const uint8_t* p = bytes.start;
  const size_t n = decode_utf8(p, p + bytes.length, buf, buf + bytes.length, false, drop_bom, ok);
  ustring out(buf, uint32_t(n));
  if (buf != local) std::free(buf);
  return out;
}

}  // namespace

ustring from_utf8(slice<unsigned char> bytes) { return decode_to_string(bytes, true); }

uint32_t utf8_complete_length(slice<unsigned char> bytes) {
  const uint32_t n = bytes.length;
  // The last lead byte among the last four bytes decides.
  for (uint32_t back = 1; back <= 4 && back <= n; ++back) {
    const unsigned char c = bytes.start[n - back];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const uint32_t need = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    return need > back ? n - back : n;
  }
  return n;
}

ustring utf8_to_ustring(slice<char> text) {
  return decode_to_string(slice<unsigned char>(reinterpret_cast<const unsigned char*>(text.start), text.length), true);
}

bool utf8_to_utf16(slice<unsigned char> bytes, array<char16_t>& out, bool strict, bool keep_bom) {
  if (!bytes.length) return true;
  const int old = out.size();
  const uint64_t room = uint64_t(old) + bytes.length;
  if (room > 0x7FFFFFFF) return false;
  out.size(int(room));
  if (out.size() != int(room)) return false;  // the array could not grow
  bool ok;
  char16_t* w = out.head() + old;
  const size_t n =
      decode_utf8(bytes.start, bytes.start + bytes.length, w, w + bytes.length, strict, old == 0 && !keep_bom, ok);
  out.size(old + int(n));
  return ok;
}

uint32_t utf8_to_buffer(const char* utf8, uint32_t count, char16_t* buffer, uint32_t size) {
  const ustring text = utf8_to_ustring(slice<char>(utf8, utf8 ? count : 0));
  const writable_slice<char16_t> target(buffer, size);
  target.copy(text.chars());
  return tool::min(uint32_t(text.length()), target.length);
}

namespace detail {

void convert_width(string& out, slice<char16_t> in) {
  if (!in.length) {
    out.clear();
    return;
  }
  const uint32_t n = utf8_length(in);
  if (n > string::max_length || !out.allocate(n, false)) {
    out.clear();
    return;
  }
  utf8_encode(in, out.target().start);
}

// A code-page conversion keeps a byte-order mark: it is a character of the
// text, not a mark of the file.
void convert_width(ustring& out, slice<char> in) {
  out = decode_to_string(slice<unsigned char>(reinterpret_cast<const unsigned char*>(in.start), in.length), false);
}

}  // namespace detail

// ============================================================================
// Explicit code pages
// ============================================================================

namespace detail {

// The table of pages lives in the platform layer's code-page area, which
// converts for the platform functions too. The system's pages are not
// pages of their own to the engine: it names UTF-8 as 65001.
const char* code_page_name(unsigned code_page) {
  if (code_page == CP_ACP || code_page == CP_OEMCP || code_page == CP_THREAD_ACP) return nullptr;
  return platform::code_page_converter_name(code_page);
}

}  // namespace detail

namespace {

// One iconv descriptor for the length of one conversion.
class converter {
 public:
  converter(const char* to, const char* from) : _cd(iconv_open(to, from)) {}
  ~converter() {
    if (ok()) iconv_close(_cd);
  }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;
  bool ok() const { return _cd != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input and appends the output to `out`. Input the
  // converter rejects is replaced: skip(at, left) bytes of it are passed
  // over and `replacement` (already in the output encoding) is written
  // instead. A truncated sequence at the end is replaced the same way.
  template <class Skip> void run(const char* in, size_t in_len, array<char>& out, Skip skip, slice<char> replacement) {
    char* src = const_cast<char*>(in);
    size_t left = in_len;
    bool flushing = !left;
    char chunk[4096];
    for (;;) {
      char* dst = chunk;
      size_t room = sizeof chunk;
      const size_t r = flushing ? iconv(_cd, nullptr, nullptr, &dst, &room) : iconv(_cd, &src, &left, &dst, &room);
      const int err = r == size_t(-1) ? errno : 0;
      out.push(chunk, uint32_t(dst - chunk));
      if (r != size_t(-1)) {
        if (flushing) break;  // the closing shift sequence is written
        flushing = true;      // all input is converted
        continue;
      }
      if (err == E2BIG) continue;
      if (!flushing && (err == EILSEQ || err == EINVAL)) {
        out.push(replacement);
        const size_t k = tool::min(tool::max<size_t>(skip(src, left), 1), left);
        src += k;
        left -= k;
        if (err == EINVAL) left = 0;  // an incomplete sequence ends the input
        if (!left) flushing = true;
        continue;
      }
      break;  // any other failure ends the conversion
    }
  }

 private:
  iconv_t _cd;
};

}  // namespace

string to_code_page(unsigned code_page, slice<char16_t> text) {
  if (code_page == 65001) return to_utf8(text, false);
  const char* name = detail::code_page_name(code_page);
  if (!name || !text.length) return string();
  // The page's own form of "?" stands for characters it cannot hold.
  array<char> question;
  {
    converter q(name, "UTF-16LE");
    if (!q.ok()) return string();
    const char16_t mark = u'?';
    char raw[2];
    std::memcpy(raw, &mark, 2);
    q.run(
        raw, 2, question, [](const char*, size_t) { return size_t(2); }, slice<char>());
  }
  converter c(name, "UTF-16LE");
  if (!c.ok()) return string();
  array<char> out;
  // An unrepresentable surrogate pair is one character: skip both units.
  auto skip = [](const char* at, size_t left) -> size_t {
    if (left >= 4) {
      char16_t u[2];
      std::memcpy(u, at, 4);
      if (is_high_surrogate(u[0]) && is_low_surrogate(u[1])) return 4;
    }
    return 2;
  };
  c.run(reinterpret_cast<const char*>(text.start), size_t(text.length) * 2, out, skip, question);
  return string(slice<char>(out));
}

ustring from_code_page(unsigned code_page, slice<unsigned char> bytes) {
  if (code_page == 65001) {
    return ustring(slice<char>(reinterpret_cast<const char*>(bytes.start), bytes.length));
  }
  const char* name = detail::code_page_name(code_page);
  if (!name || !bytes.length) return ustring();
  converter c("UTF-16LE", name);
  if (!c.ok()) return ustring();
  array<char> out;
  const char replacement[2] = {char(0xFD), char(0xFF)};  // U+FFFD, little-endian
  c.run(
      reinterpret_cast<const char*>(bytes.start), bytes.length, out, [](const char*, size_t) { return size_t(1); },
      slice<char>(replacement, 2u));
  const uint32_t n = uint32_t(out.size()) / 2;
  ustring r;
  if (n && r.allocate(n, false)) std::memcpy(r.target().start, out.head(), size_t(n) * 2);
  return r;
}

// ============================================================================
// Single code points
// ============================================================================

uint32_t utf16_decode(slice<char16_t>& text) {
  if (!text.length) return 0;
  const uint32_t u = text.pop_front();
  if (!is_high_surrogate(u)) return u;
  if (!text.length) {
    TOOL_ASSERT(false);
    return 0;
  }
  const uint32_t v = text.start[0];
  if (!is_low_surrogate(v)) return u;  // no partner: the next unit stays
  text.pop_front();
  return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
}

uint32_t utf16_encode(uint32_t U, char16_t out[2]) {
  if (U > 0x10FFFF) return 0;
  if (U < 0x10000) {
    out[0] = char16_t(U);
    return 1;
  }
  out[0] = char16_t(0xD800 + ((U - 0x10000) >> 10));
  out[1] = char16_t(0xDC00 + ((U - 0x10000) & 0x3FF));
  slice<char16_t> back(out, 2u);
  const uint32_t tr = utf16_decode(back);
  TOOL_ASSERT(tr == U);
  return 2;
}

// Pairs are crossed as one step only when both halves are there; a
// surrogate without its partner is one step of its own.
bool utf16_advance(slice<char16_t> text, int count, int& index) {
  const int len = int(tool::min<uint32_t>(text.length, 0x7FFFFFFF));
  if (count >= 0) {
    for (int i = 0; i < count; ++i) {
      if (index >= len) {
        index = len;
        return false;
      }
      const bool pair = index >= 0 && index + 1 < len && is_high_surrogate(text.start[index]) &&
                        is_low_surrogate(text.start[index + 1]);
      index = tool::min(index + (pair ? 2 : 1), len);
    }
    return true;
  }
  for (int64_t i = 0; i < -int64_t(count); ++i) {
    --index;
    if (index < 0) {
      index = 0;
      return false;
    }
    if (index < len && index > 0 && is_low_surrogate(text.start[index]) && is_high_surrogate(text.start[index - 1]))
      --index;
  }
  return true;
}

namespace {

// Reads a continuation byte of the slice decoders; a byte that fails is
// left where it is.
inline uint32_t continuation(const unsigned char* p, const unsigned char* end) {
  if (p >= end || !is_continuation(*p)) throw bad_utf8_sequence();
  return *p & 0x3Fu;
}

// The value of a sequence whose continuation bytes are all there, or
// `bad` for overlong forms, surrogates and values above U+10FFFF.
inline uint32_t checked(uint32_t c, uint32_t min, uint32_t bad) {
  if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return bad;
  return c;
}

}  // namespace

uint32_t utf8_decode(slice<unsigned char>& bytes) {
  if (!bytes.length) return 0;
  const unsigned char* p = bytes.start;
  const unsigned char* const end = p + bytes.length;
  const uint32_t b = *p++;
  uint32_t c = 0xFFFD;
  try {
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = (b & 0x1F) << 6;
      c |= continuation(p, end), ++p;
      c = checked(c, 0x80, 0xFFFD);
    } else if ((b & 0xF0) == 0xE0) {
      c = (b & 0x0F) << 12;
      c |= continuation(p, end) << 6, ++p;
      c |= continuation(p, end), ++p;
      c = checked(c, 0x800, 0xFFFD);
    } else if ((b & 0xF8) == 0xF0) {
      c = (b & 0x07) << 18;
      c |= continuation(p, end) << 12, ++p;
      c |= continuation(p, end) << 6, ++p;
      c |= continuation(p, end), ++p;
      c = checked(c, 0x10000, 0xFFFD);
    }
  } catch (const bad_utf8_sequence&) {
    c = 0xFFFD;
  }
  bytes = slice<unsigned char>(p, end);
  return c;
}

uint32_t utf8_decode(slice<unsigned char> bytes, uint32_t& index) {
  if (index >= bytes.length) return 0;
  const unsigned char* p = bytes.start + index;
  const unsigned char* const end = bytes.start + bytes.length;
  const uint32_t b = *p++;
  uint32_t c = '?';
  try {
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = (b & 0x1F) << 6;
      c |= continuation(p, end), ++p;
      c = checked(c, 0x80, '?');
    } else if ((b & 0xF0) == 0xE0) {
      c = (b & 0x0F) << 12;
      c |= continuation(p, end) << 6, ++p;
      c |= continuation(p, end), ++p;
      c = checked(c, 0x800, '?');
    }
  } catch (const bad_utf8_sequence&) {
    c = '?';
  }
  index = uint32_t(p - bytes.start);
  return c;
}

// ============================================================================
// Character references
// ============================================================================

namespace {

// Sorted by name in byte order, for the binary search of find_entity.
const entity entities[] = {
    {"AElig", 198},   {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},    {"Aring", 197},
    {"Atilde", 195},  {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},  {"Chi", 935},      {"Dagger", 8225},
    {"Delta", 916},   {"ETH", 208},     {"Eacute", 201},  {"Ecirc", 202},   {"Egrave", 200},   {"Epsilon", 917},
    {"Eta", 919},     {"Euml", 203},    {"Gamma", 915},   {"Iacute", 205},  {"Icirc", 206},    {"Igrave", 204},
    {"Iota", 921},    {"Iuml", 207},    {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},       {"Ntilde", 209},
    {"Nu", 925},      {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},   {"Omega", 937},
    {"Omicron", 927}, {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},    {"Phi", 934},      {"Pi", 928},
    {"Prime", 8243},  {"Psi", 936},     {"Rho", 929},     {"Scaron", 352},  {"Sigma", 931},    {"THORN", 222},
    {"Tau", 932},     {"Theta", 920},   {"Uacute", 218},  {"Ucirc", 219},   {"Ugrave", 217},   {"Upsilon", 933},
    {"Uuml", 220},    {"Xi", 926},      {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},     {"aacute", 225},
    {"acirc", 226},   {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501}, {"alpha", 945},
    {"amp", 38},      {"and", 8743},    {"ang", 8736},    {"apos", 39},     {"aring", 229},    {"asymp", 8776},
    {"atilde", 227},  {"auml", 228},    {"bdquo", 8222},  {"beta", 946},    {"brvbar", 166},   {"bull", 8226},
    {"cap", 8745},    {"ccedil", 231},  {"cedil", 184},   {"cent", 162},    {"chi", 967},      {"circ", 710},
    {"clubs", 9827},  {"cong", 8773},   {"copy", 169},    {"crarr", 8629},  {"cup", 8746},     {"curren", 164},
    {"dArr", 8659},   {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},    {"diams", 9830},
    {"divide", 247},  {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},  {"empty", 8709},   {"emsp", 8195},
    {"ensp", 8194},   {"epsi", 949},    {"epsilon", 949}, {"equiv", 8801},  {"eta", 951},      {"eth", 240},
    {"euml", 235},    {"euro", 8364},   {"exist", 8707},  {"fnof", 402},    {"forall", 8704},  {"frac12", 189},
    {"frac14", 188},  {"frac34", 190},  {"frasl", 8260},  {"gamma", 947},   {"ge", 8805},      {"gt", 62},
    {"hArr", 8660},   {"harr", 8596},   {"hearts", 9829}, {"hellip", 8230}, {"hyphen", 173},   {"iacute", 237},
    {"icirc", 238},   {"iexcl", 161},   {"igrave", 236},  {"image", 8465},  {"infin", 8734},   {"int", 8747},
    {"iota", 953},    {"iquest", 191},  {"isin", 8712},   {"iuml", 239},    {"kappa", 954},    {"lArr", 8656},
    {"lambda", 955},  {"lang", 9001},   {"laquo", 171},   {"larr", 8592},   {"lceil", 8968},   {"ldquo", 8220},
    {"le", 8804},     {"lfloor", 8970}, {"lowast", 8727}, {"loz", 9674},    {"lrm", 8206},     {"lsaquo", 8249},
    {"lsquo", 8216},  {"lt", 60},       {"macr", 175},    {"mdash", 8212},  {"micro", 181},    {"middot", 183},
    {"minus", 8722},  {"mu", 956},      {"nabla", 8711},  {"nbsp", 160},    {"ndash", 8211},   {"ne", 8800},
    {"ni", 8715},     {"not", 172},     {"notin", 8713},  {"nsub", 8836},   {"ntilde", 241},   {"nu", 957},
    {"oacute", 243},  {"ocirc", 244},   {"oelig", 339},   {"ograve", 242},  {"oline", 8254},   {"omega", 969},
    {"omicron", 959}, {"oplus", 8853},  {"or", 8744},     {"ordf", 170},    {"ordm", 186},     {"oslash", 248},
    {"otilde", 245},  {"otimes", 8855}, {"ouml", 246},    {"para", 182},    {"part", 8706},    {"permil", 8240},
    {"perp", 8869},   {"phi", 966},     {"phiv", 981},    {"pi", 960},      {"piv", 982},      {"plusmn", 177},
    {"pound", 163},   {"prime", 8242},  {"prod", 8719},   {"prop", 8733},   {"psi", 968},      {"quot", 34},
    {"rArr", 8658},   {"radic", 8730},  {"rang", 9002},   {"raquo", 187},   {"rarr", 8594},    {"rceil", 8969},
    {"rdquo", 8221},  {"real", 8476},   {"reg", 174},     {"rfloor", 8971}, {"rho", 961},      {"rlm", 8207},
    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},  {"scaron", 353},  {"sdot", 8901},    {"sect", 167},
    {"shy", 173},     {"sigma", 963},   {"sigmaf", 962},  {"sim", 8764},    {"spades", 9824},  {"sub", 8834},
    {"sube", 8838},   {"sum", 8721},    {"sup", 8835},    {"sup1", 185},    {"sup2", 178},     {"sup3", 179},
    {"supe", 8839},   {"szlig", 223},   {"tau", 964},     {"there4", 8756}, {"theta", 952},    {"thetasym", 977},
    {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},   {"times", 215},   {"trade", 8482},   {"uArr", 8657},
    {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},   {"ugrave", 249},  {"uml", 168},      {"upsih", 978},
    {"upsilon", 965}, {"uuml", 252},    {"weierp", 8472}, {"xi", 958},      {"yacute", 253},   {"yen", 165},
    {"yuml", 255},    {"zeta", 950},    {"zwj", 8205},    {"zwnj", 8204},
};
static_assert(sizeof(entities) / sizeof(entities[0]) == 256);

// The references 0x80-0x9F name the characters of the windows-1252 page at
// those bytes; 0 where that page has none.
const uint16_t remap_80_9f[32] = {
    0, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x0152, 0, 0, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0, 0x0178,
};

inline bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// A numeric reference's digits read the way a 32-bit C `long` conversion
// reads them (leading white space, a sign, a "0x" prefix in base 16, the
// value held at the limits of the type). True when the whole text was
// consumed.
bool parse_reference_number(const char* p, const char* end, int base, int32_t& out) {
  const char* const begin = p;
  while (p < end && is_c_space(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (base == 16 && end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) p += 2;
  const char* const digits = p;
  uint64_t v = 0;
  bool overflow = false;
  for (; p < end && digit_value(*p) < base; ++p) {
    v = v * uint64_t(base) + uint64_t(digit_value(*p));
    if (v > 0x80000000u) {
      overflow = true;
      v = 0x80000000u;
    }
  }
  if (p == digits) {
    // No digits: nothing was converted.
    out = 0;
    return begin == end;
  }
  if (negative)
    out = v >= 0x80000000u ? INT32_MIN : -int32_t(v);
  else
    out = (overflow || v > 0x7FFFFFFF) ? INT32_MAX : int32_t(v);
  return p == end;
}

}  // namespace

slice<entity> entity_table() { return slice<entity>(entities, uint32_t(sizeof(entities) / sizeof(entities[0]))); }

const entity* find_entity(const char* name, uint32_t length) {
  if (!name || length < 2 || length > 8) return nullptr;
  size_t lo = 0, hi = sizeof(entities) / sizeof(entities[0]);
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const char* e = entities[mid].name;
    // Byte-order comparison of the name (its `length` bytes) with the row.
    int cmp = 0;
    uint32_t i = 0;
    for (; i < length; ++i) {
      const unsigned char a = (unsigned char)name[i], b = (unsigned char)e[i];
      if (a != b || b == 0) {
        cmp = int(a) - int(b);
        if (cmp == 0) cmp = 1;  // the row ended, the name goes on
        break;
      }
    }
    if (i == length) cmp = e[length] ? -1 : 0;
    if (cmp == 0) return &entities[mid];
    if (cmp < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return nullptr;
}

uint32_t entity_value(const char* text, uint32_t length) {
  if (!text) length = 0;
  // The body ends at its length or at a zero character.
  const char* const end = text + (length ? strnlen(text, length) : 0);
  length = uint32_t(end - text);
  if (length < 2) return '?';
  if (text[0] == '#') {
    const bool hex = text[1] == 'x';
    int32_t v;
    if (!parse_reference_number(text + (hex ? 2 : 1), end, hex ? 16 : 10, v)) return 0;
    if (v >= 0x80 && v <= 0x9F) return remap_80_9f[v - 0x80];
    return uint32_t(v);
  }
  const entity* e = find_entity(text, length);
  return e ? e->code : 0;
}

}  // namespace tool
