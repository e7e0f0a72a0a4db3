// URL hosts: domains through IDNA, IPv4 numbers, IPv6 addresses, opaque
// hosts (the host parser of the WHATWG URL standard).
#include "engine/tool/tl_url_host.h"

#include <unicode/uidna.h>

#include <cstring>
#include <string>
#include <string_view>

namespace tool {

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked the character with is_hex: anything that is no digit and no 'a' to
// 'f' is taken as an upper-case letter.
inline int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Code points no host may hold (an opaque host may hold "%").
bool is_forbidden_host_char(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' || c == '<' ||
         c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}
// ... and none a domain may hold.
bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Decodes in a single pass, so the output is not decoded again: "%2541" gives "%41". A "%" without
// two hex digits after it is copied as it stands; on the domain path to_ascii then refuses it.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
      out += char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// --- IPv4 ----------------------------------------------------------------------------------

// A part of an IPv4 address in decimal, octal ("0" first) or hexadecimal
// ("0x" first); false for anything else (the empty part included). Values
// beyond 32 bits are held at 2^32 + 1: large enough to fail every check.
bool ipv4_number(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  int radix = 10;
  // A bare "0x" passes with no digits left and yields 0. A lone "0" stays decimal, since both
  // prefixes need at least two characters.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (radix == 16 && is_hex(c))
      d = hex_value(c);
    else if (is_digit(c) && c - '0' < radix)
      d = c - '0';
    else
      return false;
    v = v * uint64_t(radix) + uint64_t(d);
    // Holding the value on every digit keeps the 64-bit product from wrapping on long input;
    // multiplied by the radix, the held value stays above 2^32.
    if (v > (uint64_t(1) << 32)) v = (uint64_t(1) << 32) + 1;
  }
  out = v;
  return true;
}

// The dot-separated parts, the last empty one (a trailing dot) dropped
// when there are others.
void split_parts(std::string_view s, std::string_view* parts, size_t& n, size_t max) {
  n = 0;
  size_t from = 0;
  for (;;) {
    const size_t dot = s.find('.', from);
    const std::string_view part = s.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
    if (n < max) parts[n] = part;
    // Parts beyond max are counted but not stored, so the caller can tell from n that there were
    // too many.
    ++n;
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  // "1.2.3.4." splits into five parts and ends with n = 4, which is why parse_ipv4 passes room for
  // five. The n <= max test keeps the read inside the array.
  if (n > 1 && n <= max && parts[n - 1].empty()) --n;
}

// Whether the name is meant as an IPv4 address: its last part (after a
// trailing dot) is digits or a number in another spelling.
bool ends_in_a_number(std::string_view s) {
  if (!s.empty() && s.back() == '.') {
    s.remove_suffix(1);
    if (s.empty()) return false;
  }
  const size_t dot = s.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  // Only one trailing dot is forgiven: "1.." becomes "1.", whose last part is empty, so it stays a
  // domain.
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && is_digit(c);
  uint64_t ignored;
  // The plain digits test catches parts such as "09", which ipv4_number refuses as octal. The name
  // still counts as an address, so parse_ipv4 fails it and it does not pass as a domain.
  return digits || ipv4_number(last, ignored);
}

// Accepts one to four parts, where the last part fills all the bytes the earlier ones leave.
// "127.1" has n = 2: 127 goes to the top byte and 1 covers the lower 24 bits, giving 127.0.0.1.
// `out` is written only on success.
bool parse_ipv4(std::string_view s, std::string& out) {
  std::string_view parts[5];
  size_t n = 0;
  split_parts(s, parts, n, 5);
  if (n > 4) return false;
  uint64_t numbers[4];
  for (size_t i = 0; i < n; ++i)
    if (!ipv4_number(parts[i], numbers[i])) return false;
  for (size_t i = 0; i + 1 < n; ++i)
    if (numbers[i] > 255) return false;
  // The limit is 256 to the power of the bytes left: 2^32 for one part, 2^24 for two, 256 for
  // four. The shift needs a 64-bit operand for the one-part case.
  if (numbers[n - 1] >= (uint64_t(1) << (8 * (5 - n)))) return false;
  uint64_t address = numbers[n - 1];
  for (size_t i = 0; i + 1 < n; ++i) address += numbers[i] << (8 * (3 - i));
  char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24), unsigned((address >> 16) & 255),
           unsigned((address >> 8) & 255), unsigned(address & 255));
  out = text;
  return true;
}

// --- IPv6 ----------------------------------------------------------------------------------

bool parse_ipv6(std::string_view s, uint16_t (&address)[8]) {
  for (uint16_t& piece : address) piece = 0;
  int piece_index = 0;
  int compress = -1;
  size_t p = 0;
  if (!s.empty() && s[0] == ':') {
    if (s.size() < 2 || s[1] != ':') return false;
    p = 2;
    // The index steps past one piece, which stays zero, so "::" stands for at least one piece.
    compress = ++piece_index;
  }
  while (p < s.size()) {
    if (piece_index == 8) return false;
    if (s[p] == ':') {
      // A second "::" would leave the number of zeros in each gap undecided.
      if (compress >= 0) return false;
      ++p;
      compress = ++piece_index;
      continue;
    }
    uint32_t value = 0;
    int length = 0;
    while (length < 4 && p < s.size() && is_hex(s[p])) {
      value = value * 16 + uint32_t(hex_value(s[p]));
      ++p;
      ++length;
    }
    if (p < s.size() && s[p] == '.') {
      // an IPv4 address in the last two pieces
      if (length == 0) return false;
      // The digits just read as hex are the first decimal number, so they are read again. The
      // address needs two free pieces, hence the bound of 6 on the next line.
      p -= size_t(length);
      if (piece_index > 6) return false;
      int numbers_seen = 0;
      while (p < s.size()) {
        int piece = -1;
        if (numbers_seen > 0) {
          if (s[p] == '.' && numbers_seen < 4)
            ++p;
          else
            return false;
        }
        if (p >= s.size() || !is_digit(s[p])) return false;
        while (p < s.size() && is_digit(s[p])) {
          const int number = s[p] - '0';
          // The value -1 means no digit yet. A digit after a leading 0 is refused, so "0" passes
          // and "01" does not, unlike the octal form parse_ipv4 accepts.
          if (piece < 0)
            piece = number;
          else if (piece == 0)
            return false;
          else
            piece = piece * 10 + number;
          if (piece > 255) return false;
          ++p;
        }
        // Two numbers share a piece that starts at zero: 1 then 2 gives 0x0102. The index moves on
        // after the second and the fourth.
        address[piece_index] = uint16_t(address[piece_index] * 0x100 + piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return false;
      break;
    }
    if (p < s.size() && s[p] == ':') {
      ++p;
      // A single colon at the end has no piece after it. A closing "::" gets through, because its
      // second colon is taken at the top of the loop.
      if (p >= s.size()) return false;
    } else if (p < s.size()) {
      return false;
    }
    address[piece_index++] = uint16_t(value);
  }
  if (compress >= 0) {
    // Swaps the pieces after the gap to the end, last one first. "1::2:3" is read as 1,0,2,3 with
    // compress = 2 and piece_index = 4; two swaps exchange index 3 with 7 and 2 with 6, giving
    // 1,0,0,0,0,0,2,3.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      const uint16_t t = address[piece_index];
      address[piece_index] = address[compress + swaps - 1];
      address[compress + swaps - 1] = t;
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return false;
  }
  return true;
}

// Lower-case hexadecimal pieces; the first longest run of two or more zero
// pieces written as "::".
std::string serialize_ipv6(const uint16_t (&address)[8]) {
  // Starting the best length at 1 leaves a single zero piece written as "0", and the strict
  // comparison below keeps the earlier of two equal runs.
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out;
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // After a nonzero piece its own colon is already written, so one more completes the "::";
      // only a run at the start needs both.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char piece[8];
    snprintf(piece, sizeof piece, "%x", unsigned(address[i]));
    out += piece;
    if (i != 7) out += ':';
  }
  return out;
}

// --- domains -------------------------------------------------------------------------------

const UIDNA* uts46() {
  // Opened on first use, with the thread-safe initialisation of a local static, and kept for the
  // life of the process. If ICU cannot open it, the result is null and to_ascii fails the names
  // that need it.
  static const UIDNA* instance = [] {
    UErrorCode e = U_ZERO_ERROR;
    UIDNA* u = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &e);
    return U_SUCCESS(e) ? u : nullptr;
  }();
  return instance;
}

// Errors the URL standard does not count: it asks for no hyphen rules and
// no DNS lengths.
constexpr uint32_t ignored_idna_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Looks for a label starting with "xn--" in any case. Such a name is ASCII already but still has
// to go through ICU, which checks the punycode.
bool has_ace_label(std::string_view s) {
  size_t from = 0;
  for (;;) {
    if (s.size() - from >= 4 && lower(s[from]) == 'x' && lower(s[from + 1]) == 'n' && s[from + 2] == '-' &&
        s[from + 3] == '-')
      return true;
    const size_t dot = s.find('.', from);
    if (dot == std::string_view::npos) return false;
    from = dot + 1;
  }
}

bool to_ascii(std::string_view domain, std::string& out) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && (unsigned char)c < 0x80;
  if (ascii && !has_ace_label(domain)) {
    // the mapping of plain ASCII without punycode labels is lower-casing
    out.assign(domain);
    for (char& c : out) c = lower(c);
  } else {
    const UIDNA* idna = uts46();
    // The length bound keeps four times the size plus 64 within the int32_t capacity passed to
    // ICU.
    if (!idna || domain.size() > 0x7FFFFFF) return false;
    out.assign(domain.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode e = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      const int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), out.data(),
                                               int32_t(out.size()), &info, &e);
      if (e == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        // On overflow ICU returns the length it needs, so the second attempt has room; an overflow
        // there would count as a failure.
        out.assign(size_t(n) + 1, '\0');
        continue;
      }
      if (U_FAILURE(e) || (uint32_t(info.errors) & ~ignored_idna_errors) != 0) return false;
      out.resize(size_t(n));
      break;
    }
  }
  if (out.empty()) return false;
  // Checked after decoding and mapping, since both can bring forth characters the text did not
  // show: "a%2Fb" arrives here as "a/b" and is refused.
  for (char c : out)
    if (is_forbidden_domain_char((unsigned char)c)) return false;
  return true;
}

}  // namespace

// Percent escapes are not decoded here, so a "%" fails the name, and "127.1" comes back unchanged.
bool domain_to_ascii(slice<char> domain, string& out) {
  std::string ascii;
  if (!to_ascii(std::string_view(domain.start, domain.length), ascii)) return false;
  out = string(slice<char>(ascii.data(), uint32_t(ascii.size())));
  return true;
}

// Brackets are tested first, so an IPv6 address is accepted with or without `special`. The result
// is built in a local and `out` is assigned only at the end, which leaves it untouched on failure.
bool parse_url_host(slice<char> input, bool special, string& out) {
  const std::string_view s(input.start, input.length);
  std::string result;
  if (!s.empty() && s[0] == '[') {
    if (s.size() < 2 || s.back() != ']') return false;
    uint16_t address[8];
    if (!parse_ipv6(s.substr(1, s.size() - 2), address)) return false;
    result = "[" + serialize_ipv6(address) + "]";
  } else if (!special) {
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : s) {
      const unsigned char c = (unsigned char)ch;
      // A "%" is kept without checking what follows it, so existing escapes are not encoded twice.
      if (c != '%' && is_forbidden_host_char(c)) return false;
      if (c < 0x20 || c > 0x7E) {
        result += '%';
        result += hex[c >> 4];
        result += hex[c & 15];
      } else {
        result += ch;
      }
    }
  } else {
    if (!to_ascii(percent_decode(s), result)) return false;
    // The test runs on the mapped name, so full-width digits, which the mapping turns into ASCII
    // ones, are also recognised as an address.
    if (ends_in_a_number(result)) {
      std::string address;
      if (!parse_ipv4(result, address)) return false;
      result = address;
    }
  }
  out = string(slice<char>(result.data(), uint32_t(result.size())));
  return true;
}

}  // namespace tool
