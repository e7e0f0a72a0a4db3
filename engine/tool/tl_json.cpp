#include "engine/tool/tl_json.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <new>

#include "engine/tool/tl_datetime.h"

namespace tool::xjson {

namespace {

// The scanner's character classes are ASCII ones; a character above 127
// belongs to none of them.
enum char_class : uint8_t {
  C_OTHER = 0,  // a punctuation character of its own
  C_SPACE,      // space, tab, line feed, vertical tab, form feed, return
  C_QUOTE,      // " and '
  C_HASH,
  C_PAREN,  // (
  C_SIGN,   // + and -
  C_SLASH,
  C_DIGIT,
  C_LETTER,  // A-Z, a-z and _
};
struct class_table {
  uint8_t c[128];
  constexpr class_table() : c() {
    for (int i = 0x09; i <= 0x0D; ++i) c[i] = C_SPACE;
    c[' '] = C_SPACE;
    c['"'] = c['\''] = C_QUOTE;
    c['#'] = C_HASH;
    c['('] = C_PAREN;
    c['+'] = c['-'] = C_SIGN;
    c['/'] = C_SLASH;
    for (int i = '0'; i <= '9'; ++i) c[i] = C_DIGIT;
    for (int i = 'a'; i <= 'z'; ++i) c[i] = c[i - 32] = C_LETTER;
    c['_'] = C_LETTER;
  }
};
constexpr class_table classes;
inline uint8_t class_of(char16_t c) { return c < 128 ? classes.c[c] : uint8_t(C_OTHER); }

inline bool is_ws(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }
inline bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool is_name_char(char16_t c) { return c < 128 && (classes.c[c] >= C_DIGIT || c == u'-'); }
inline bool is_hex(char16_t c) { return is_xdigit(c); }
inline bool is_date_char(char16_t c) {
  return is_digit(c) || c == u'-' || c == u'+' || c == u'T' || c == u'Z' || c == u't' || c == u'z' || c == u':';
}
inline int hex_value(char16_t c) {
  if (c <= u'9') return c - u'0';
  return (c | 0x20) - u'a' + 10;
}

// The first of `a` or `b` at or after p, or end; eight characters per step.
inline const char16_t* find_either(const char16_t* p, const char16_t* end, char16_t a, char16_t b) {
  const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b));
  while (end - p >= 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb)));
    if (m) return p + (__builtin_ctz(unsigned(m)) >> 1);
    p += 8;
  }
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

// Four digits, "-", two digits, "-", two digits at p.
bool starts_with_date(const char16_t* p, const char16_t* end) {
  if (end - p < 10) return false;
  for (int i = 0; i < 10; ++i) {
    const bool want_dash = i == 4 || i == 7;
    if (want_dash ? p[i] != u'-' : !is_digit(p[i])) return false;
  }
  return true;
}

}  // namespace

// --- errors ------------------------------------------------------------------------------------
parse_error::parse_error(const scanner& s) {
  int line = 0, position = 0;
  s.error_position(line, position);
  message = ustring::format(u"JSON parsing error in line %d at %d position", line, position);
}

// --- scanner -----------------------------------------------------------------------------------
scanner::scanner(slice<char16_t> text, bool plain)
    : start(text.start), end(text.start + text.length), pos(text.start), plain_punctuation(plain), pushed_back(0) {}

void scanner::error_position(int& line, int& position) const {
  line = 0;
  const char16_t* line_start = start;
  for (const char16_t* p = start; p < pos; ++p) {
    if (*p == u'\n') {
      ++line;
      line_start = p + 1;
    }
  }
  position = int(pos - line_start);
}

void scanner::finish_buffer() {
  const uint32_t n = uint32_t(token_buffer.size());
  token_buffer.push(char16_t(0));
  _token = slice<char16_t>(token_buffer.head(), n);
}

int scanner::next_token() {
  if (pushed_back) {
    const int t = pushed_back;
    pushed_back = 0;
    return t;
  }
  for (;;) {
    _token = slice<char16_t>();
    while (pos < end && is_ws(*pos)) ++pos;
    if (pos >= end) return T_END;
    const char16_t c = *pos;
    const uint8_t kind = class_of(c);
    // Punctuation (half of the tokens of a document), strings and numbers
    // first, through branches that follow the document's pattern better
    // than one jump through a table.
    if (kind == C_OTHER) {
      ++pos;
      return c;
    }
    if (kind == C_QUOTE) {
      ++pos;
      return read_string(c);
    }
    if (kind == C_DIGIT) return read_number();
    switch (kind) {
      case C_LETTER: {
        const char16_t* b = pos++;
        while (pos < end && is_name_char(*pos)) ++pos;
        _token = slice<char16_t>(b, pos);
        return T_NAME;
      }
      case C_HASH: {
        ++pos;
        if (plain_punctuation) return c;
        const char16_t* b = pos;
        while (pos < end && is_hex(*pos)) ++pos;
        _token = slice<char16_t>(b, pos);
        return T_COLOR;
      }
      case C_PAREN:
        ++pos;
        if (plain_punctuation) return c;
        return read_parenthesised();
      case C_SIGN:
        if (pos + 1 < end && is_digit(pos[1])) return read_number();
        ++pos;
        return c;
      case C_SLASH:
        if (pos + 1 < end && pos[1] == u'/') {
          pos += 2;
          while (pos < end && *pos != u'\n') ++pos;
          if (pos < end) ++pos;
          continue;
        }
        if (pos + 1 < end && pos[1] == u'*') {
          pos += 2;
          while (pos < end && !(*pos == u'*' && pos + 1 < end && pos[1] == u'/')) ++pos;
          pos = pos < end ? pos + 2 : end;
          continue;
        }
        ++pos;
        return c;
      default: ++pos; return c;
    }
  }
}

int scanner::read_number() {
  const char16_t* const b = pos;
  const char16_t* p = pos;
  if (*p == u'+' || *p == u'-') {
    ++p;
  } else if (*p == u'0' && end - p >= 3) {
    if ((p[1] == u'x' || p[1] == u'X') && is_hex(p[2])) {
      p += 2;
      while (p < end && is_hex(*p)) ++p;
      _token = slice<char16_t>(b, p);
      pos = p;
      return T_NUMBER;
    }
    if (!plain_punctuation && (p[1] == u'd' || p[1] == u'D') && is_digit(p[2])) {
      pos = p + 2;
      return read_date();
    }
  } else if (starts_with_date(p, end)) {
    return read_date();
  }
  bool point = false;
  for (; p < end; ++p) {
    if (is_digit(*p)) continue;
    if (*p == u'.' && !point) {
      point = true;
      continue;
    }
    break;
  }
  if (p < end && (*p == u'e' || *p == u'E')) {
    ++p;
    if (p + 1 < end && (*p == u'+' || *p == u'-') && is_digit(p[1])) ++p;
    while (p < end && is_digit(*p)) ++p;
  }
  int kind = T_NUMBER;
  if (p < end && is_letter(*p)) {
    while (p < end && is_letter(*p)) ++p;
    kind = T_NUMBER_UNIT;
  } else if (p < end && (*p == u'%' || *p == u'*')) {
    // The percent and share units ("50%", "50%%", "2*"), which the writer
    // produces for such lengths and parse_number reads with its percent flag.
    if (*p == u'%' && p + 1 < end && p[1] == u'%') ++p;
    ++p;
    kind = T_NUMBER_UNIT;
  }
  _token = slice<char16_t>(b, p);
  pos = p;
  return kind;
}

int scanner::read_date() {
  const char16_t* b = pos;
  while (pos < end && is_date_char(*pos)) ++pos;
  _token = slice<char16_t>(b, pos);
  return T_DATE;
}

const char16_t* scanner::read_escape(const char16_t* p) {
  if (p >= end) return p;  // a backslash at the very end ends the token
  const char16_t c = *p;
  switch (c) {
    case u'b': token_buffer.push(char16_t(0x08)); return p + 1;
    case u'f': token_buffer.push(char16_t(0x0C)); return p + 1;
    case u'n': token_buffer.push(char16_t(0x0A)); return p + 1;
    case u'r': token_buffer.push(char16_t(0x0D)); return p + 1;
    case u't': token_buffer.push(char16_t(0x09)); return p + 1;
    case u'u':
      if (end - p > 4 && is_hex(p[1]) && is_hex(p[2]) && is_hex(p[3]) && is_hex(p[4])) {
        token_buffer.push(
            char16_t((hex_value(p[1]) << 12) | (hex_value(p[2]) << 8) | (hex_value(p[3]) << 4) | hex_value(p[4])));
        return p + 5;
      }
      // Not four hexadecimal digits: the "u" is dropped and the character
      // after it taken as it is.
      if (p + 1 >= end) return p + 1;
      token_buffer.push(p[1]);
      return p + 2;
    default: token_buffer.push(c); return p + 1;
  }
}

int scanner::read_string(char16_t delimiter) {
  // Most strings hold no escape: they are viewed in place.
  const char16_t* p = find_either(pos, end, delimiter, u'\\');
  if (p >= end || *p == delimiter) {
    _token = slice<char16_t>(pos, p);
    pos = p < end ? p + 1 : end;
    return T_STRING;
  }
  token_buffer.clear();
  token_buffer.push(pos, uint32_t(p - pos));
  while (p < end) {
    const char16_t c = *p;
    if (c == delimiter) {
      ++p;
      break;
    }
    if (c == u'\\') {
      p = read_escape(p + 1);
      continue;
    }
    const char16_t* run = p;
    p = find_either(p, end, delimiter, u'\\');
    token_buffer.push(run, uint32_t(p - run));
  }
  pos = p;
  finish_buffer();
  return T_STRING;
}

int scanner::read_parenthesised() {
  while (pos < end && is_ws(*pos)) ++pos;
  if (pos >= end) return T_END;
  token_buffer.clear();
  const char16_t* p = pos;
  int depth = 0;
  while (p < end) {
    const char16_t c = *p;
    if (c == u')') {
      ++p;
      if (depth == 0) break;
      --depth;
      token_buffer.push(c);
    } else if (c == u'(') {
      ++depth;
      token_buffer.push(c);
      ++p;
    } else if (c == u'\\') {
      p = read_escape(p + 1);
    } else {
      token_buffer.push(c);
      ++p;
    }
  }
  pos = p;
  while (token_buffer.size() && is_ws(token_buffer.last())) token_buffer.pop(1);
  finish_buffer();
  return T_STRING;
}

int scanner::next_path_step(slice<char16_t>& out) {
  int t = next_token();
  if (t == u'.') {
    if (next_token() != T_NAME) return T_ERROR;
    out = token_text();
    return T_MEMBER_STEP;
  }
  if (t == u'[') {
    t = next_token();
    int kind;
    if (t == T_NUMBER)
      kind = T_INDEX_STEP;
    else if (t == T_STRING)
      kind = T_MEMBER_STEP;
    else
      return T_ERROR;
    const slice<char16_t> text = token_text();
    if (next_token() != u']') return T_ERROR;
    out = text;
    return kind;
  }
  if (t == T_NAME) out = token_text();
  return t;
}

// --- reader ------------------------------------------------------------------------------------
namespace {

// A number token: a decimal or hexadecimal integer, else a double.
value number_value(slice<char16_t> text) {
  text = trim(text);
  const bool hex = text.length >= 2 && text.start[0] == u'0' && (text.start[1] == u'x' || text.start[1] == u'X');
  slice<char16_t> t = text;
  bool any = false, out_of_range = false;
  const int64_t n = parse_int64(t, hex ? 16 : 10, any, out_of_range);
  if (!any) return value();
  // A decimal integer past 64 bits is the double it writes (a saturated
  // one would be another number); a hexadecimal one stays saturated.
  if (!t.length && !(out_of_range && !hex)) {
    if (n >= -2147483648LL && n <= 2147483647LL) return value(int(n));
    // 2^31 .. 2^32-1 keep their number as 64-bit integers (they do not wrap
    // to negative 32-bit ones).
    if (n > 2147483647LL && n <= 4294967295LL) return value::make_int64(n);
    return value(double(n));
  }
  slice<char16_t> d = text;
  bool read = false;
  return value(parse_double(d, read));
}

// A colour token's digits: #rgb, #rgba, #rrggbb or #rrggbbaa. The fourth
// component is the alpha: the packed word holds 255 - alpha as its
// transparency byte, as the colour text reader does.
value color_value(slice<char16_t> d) {
  int c[4] = {0, 0, 0, 255};
  switch (d.length) {
    case 3:
    case 4:
      for (uint32_t i = 0; i < d.length; ++i) c[i] = hex_value(d.start[i]) * 17;
      break;
    case 6:
    case 8:
      for (uint32_t i = 0; i < d.length / 2; ++i) c[i] = hex_value(d.start[2 * i]) * 16 + hex_value(d.start[2 * i + 1]);
      break;
    default: return value();
  }
  const uint32_t word = uint32_t(255 - c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[0]);
  return value::make_color(word);
}

// A record of the reader's stack: a value made right in it, whose payload
// reference moves with the record, never counted up or down on the way.
// Zero bytes are the undefined value.
struct raw_value {
  alignas(value) unsigned char bytes[sizeof(value)];
  value& get() { return *std::launder(reinterpret_cast<value*>(bytes)); }
};

// The reader's stack of the calling thread, kept from one reading to the
// next: it grows once to the widest container a thread reads instead of
// growing (and moving) afresh in every reading. A reading that starts while
// another one of the thread is under way (from an error callback) uses a
// stack of its own.
struct reader_stack {
  array<raw_value> records;
  bool in_use = false;
};
thread_local reader_stack thread_stack;

// The reader. Each read_* function leaves exactly one record more on the
// stack; containers gather the records of their items and replace them by
// their own. Values are made in their records, not moved there: a record
// copied right after its value was made would be read back in other pieces
// than it was written, which the processor cannot forward from its pending
// stores.
class reader {
 public:
  explicit reader(scanner& sc)
      : s(sc), borrowed(!thread_stack.in_use), stack(borrowed ? thread_stack.records : own_stack) {
    if (borrowed) thread_stack.in_use = true;
  }
  ~reader() {
    // After a syntax error: the items of the unfinished containers.
    release_from(0);
    for (cached_string& c : cache) drop(c);
    if (borrowed) {
      // A very wide container's stack is not kept.
      if (stack.get_block() && stack.get_block()->allocated > max_kept_records) stack = array<raw_value>();
      thread_stack.in_use = false;
    }
  }
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;

  // One value, or (map_body) the members of one map without its braces.
  value read(bool map_body) {
    const int base = stack.size();
    if (map_body)
      read_map(false);
    else
      read_value(s.next_token());
    value v(std::move(stack[base].get()));
    stack.size(base);
    return v;
  }

 private:
  void read_value(int tok) {
    switch (tok) {
      case u'[': read_array(); return;
      case u'{': read_map(true); return;
      case scanner::T_NUMBER: put([&] { return number_value(s.token_text()); }); return;
      case scanner::T_NUMBER_UNIT: put([&] { return parse_number(trim(s.token_text()), true); }); return;
      case scanner::T_DATE:
        put([&] {
          uint32_t flags = 0;
          const date_time dt = date_time::parse_iso(s.token_text(), flags);
          return value::make_date(dt.time(), flags);
        });
        return;
      case scanner::T_COLOR: put([&] { return color_value(s.token_text()); }); return;
      case scanner::T_STRING: put([&] { return string_value(s.token_text()); }); return;
      case scanner::T_NAME: put([&] { return name_value(s.token_text()); }); return;
      default: throw parse_error(s);
    }
  }

  // Values up to a separator or a closing bracket: none gives undefined, one
  // the value itself, more an array of them.
  void read_list(int tok) {
    const int base = stack.size();
    for (;;) {
      if (tok == scanner::T_END) break;
      if (tok == u',' || tok == u';' || tok == u']' || tok == u'}') {
        s.push_back(tok);
        break;
      }
      read_value(tok);
      // A separator or a closing bracket right after the value ends the
      // list; it is left for the caller, which takes it next.
      const char16_t c = next_char();
      if (c == u',' || c == u';' || c == u']' || c == u'}') break;
      tok = s.next_token();
    }
    const int count = stack.size() - base;
    if (count == 0)
      put([] { return value(); });
    else if (count > 1)
      finish_array(base);
  }

  void read_array() {
    enter();
    const int base = stack.size();
    int tok = s.next_token();
    while (tok != scanner::T_END && tok != u']') {
      read_list(tok);
      if (take(u',') || take(u';')) {
        tok = s.next_token();
        continue;
      }
      if (take(u']')) break;
      tok = s.next_token();
      if (tok == u',' || tok == u';') {
        tok = s.next_token();
        continue;
      }
      if (tok == u']') break;
      throw parse_error(s);
    }
    --depth;
    finish_array(base);
  }

  // After "{" (braced), or at the start of the text (map body).
  void read_map(bool braced) {
    enter();
    const int base = stack.size();
    int tok = s.next_token();
    for (;;) {
      if (tok == u'}') break;
      if (tok == scanner::T_END) {
        if (braced) throw parse_error(s);
        break;
      }
      read_key(tok);
      if (!take(u':') && s.next_token() != u':') throw parse_error(s);
      read_list(s.next_token());
      if (take(u',') || take(u';')) {
        tok = s.next_token();
        continue;
      }
      if (take(u'}')) break;
      tok = s.next_token();
      if (tok == u',' || tok == u';') {
        tok = s.next_token();
        continue;
      }
      if (tok == u'}') break;
      if (tok == scanner::T_END) {
        if (braced) throw parse_error(s);
        break;
      }
      throw parse_error(s);
    }
    --depth;
    finish_map(base);
  }

  void enter() {
    if (++depth > max_depth) throw parse_error(s);
  }

  // Colons and separators mostly follow the token before them directly:
  // the reader takes such a character itself, as next_token would return
  // it (nothing pushed back, no white space or comment first), and leaves
  // everything else to next_token.
  char16_t next_char() const { return !s.pushed_back && s.pos < s.end ? *s.pos : char16_t(0); }
  bool take(char16_t c) {
    if (next_char() != c) return false;
    ++s.pos;
    return true;
  }

  static bool is_keyword(slice<char16_t> n, value& out) {
    if (n.length < 4 || n.length > 9) return false;
    if (n == make_slice(u"true"))
      out = value(true);
    else if (n == make_slice(u"false"))
      out = value(false);
    else if (n == make_slice(u"null"))
      out = value::make_null();
    else if (n == make_slice(u"undefined"))
      out = value();
    else
      return false;
    return true;
  }

  // A quoted string. Short ones (flags, units, tags) tend to recur, and
  // share their blocks through the cache; longer ones are mostly unique.
  value string_value(slice<char16_t> t) {
    if (t.length <= max_shared_value) return shared_string(t, 0);
    return value(t, 0);
  }

  // A bare name: a keyword's value or a symbol.
  value name_value(slice<char16_t> n) {
    value keyword;
    if (is_keyword(n, keyword)) return keyword;
    return shared_string(n, value::string_symbol);
  }

  // A map key: as any value, but quoted keys share their string blocks
  // through the cache (the same keys recur in every record of a document).
  void read_key(int tok) {
    if (tok == scanner::T_STRING)
      put([&] { return shared_string(s.token_text(), 0); });
    else
      read_value(tok);
  }

  // A string value over a block shared with earlier strings of the same
  // text and the same units; only short texts are kept. Sharing is then
  // invisible: the block is never written while shared, and two values
  // over one block compare equal exactly when their units are equal, as
  // values over two blocks with one text and the same units do. (A block
  // shared across units would make a quoted key and a name of the same text
  // unequal, where separate blocks compare equal by their text.)
  //
  // The cache has two entries per hash, the one used last first, so that
  // two texts of one hash that alternate (keys of every record) both stay.
  value shared_string(slice<char16_t> t, uint32_t units) {
    if (t.length == 0 || t.length > 32) return value(t, units);
    uint32_t h = 2166136261u ^ units;
    for (char16_t c : t) h = (h ^ c) * 16777619u;
    cached_string* const pair = cache + 2 * ((h ^ (h >> 16)) & (cache_sets - 1));
    for (int way = 0; way < 2; ++way) {
      cached_string& c = pair[way];
      if (c.block && c.units == units && c.block->length == t.length &&
          std::memcmp(c.block->chars(), t.start, size_t(t.length) * sizeof(char16_t)) == 0) {
        if (way) std::swap(pair[0], pair[1]);
        return hand_out(pair[0]);
      }
    }
    value v(t, units);
    drop(pair[1]);
    pair[1] = pair[0];
    pair[0] = cached_string{v._str(), units, ref_batch};
    __atomic_add_fetch(&v._str()->ref_count, ref_batch, __ATOMIC_SEQ_CST);
    return v;
  }

  // Pushes the value that make() gives, made right in its new record.
  template <class F> void put(F make) {
    const int i = stack.push(raw_value{});
    if (i < 0) {
      value lost(make());  // no room for it: it is read and let go
      return;
    }
    ::new (static_cast<void*>(stack[i].bytes)) value(make());
  }
  void release_from(int base) {
    for (int i = stack.size(); i-- > base;) {
      value v(std::move(stack[i].get()));  // its destructor drops the reference
    }
    stack.size(base);
  }

  // Replaces the records from base on by an array of them, built at its
  // final size.
  void finish_array(int base) {
    const int n = stack.size() - base;
    array_value* av = new array_value();
    av->elements.size(n);
    if (av->elements.size() == n) {
      value* e = av->elements.head();
      for (int i = 0; i < n; ++i) e[i] = std::move(stack[base + i].get());
      stack.size(base);
    } else {
      release_from(base);
    }
    put([av] {
      value v;
      v._type = value::t_array;
      av->add_ref();
      v._ptr(av);
      return v;
    });
  }

  // Replaces the key and item records from base on by a map of them, stored
  // in order.
  void finish_map(int base) {
    const int n = (stack.size() - base) / 2;
    function_value* fv = new function_value(n);
    dictionary<value, value, 11>& items = fv->params;
    for (int i = 0; i < n; ++i) {
      value key(std::move(stack[base + 2 * i].get()));
      value item(std::move(stack[base + 2 * i + 1].get()));
      if (key.is_undefined())
        items.push(item);
      else
        items[std::move(key)] = std::move(item);
    }
    stack.size(base);
    put([fv] { return value::make_map(fv); });
  }

  // A cache entry holds `bank` references to its block, at least one, and
  // hands them to the values it makes, counting a batch of them in one
  // atomic addition rather than one per value (a document repeats its keys
  // thousands of times). The block's count never falls below the holders it
  // really has, so a value released meanwhile cannot free it.
  static constexpr uint32_t cache_sets = 64;
  static constexpr int32_t ref_batch = 1024;
  struct cached_string {
    ustring::block* block = nullptr;
    uint32_t units = 0;
    int32_t bank = 0;
  };
  // A value over the entry's block, with one of the entry's references.
  static value hand_out(cached_string& c) {
    if (c.bank == 1) {
      __atomic_add_fetch(&c.block->ref_count, ref_batch, __ATOMIC_SEQ_CST);
      c.bank += ref_batch;
    }
    --c.bank;
    value v = value::make_raw(value::t_string, c.units, 0);
    v._ptr(c.block);
    return v;
  }
  // Gives back the references the entry still holds.
  static void drop(cached_string& c) {
    if (!c.block) return;
    if (c.bank > 1) __atomic_sub_fetch(&c.block->ref_count, c.bank - 1, __ATOMIC_SEQ_CST);
    ustring::release(c.block, false);  // the last one, which may free the block
    c = cached_string{};
  }

  static constexpr uint32_t max_kept_records = 1u << 16;
  static constexpr uint32_t max_shared_value = 8;  // characters

  scanner& s;
  int depth = 0;
  const bool borrowed;  // stack is the thread's
  array<raw_value> own_stack;
  array<raw_value>& stack;
  cached_string cache[2 * cache_sets];
};

}  // namespace

value parse(slice<char16_t> text, bool map_body, error_sink on_error, void* ctx) {
  scanner s(text, false);
  reader r(s);
  try {
    return r.read(map_body);
  } catch (const parse_error& e) {
    if (on_error) {
      on_error(ctx, e.message.chars());
      return value();
    }
    return value::make_string(e.message);
  }
}

value parse(slice<char16_t> text, bool map_body) { return parse(text, map_body, nullptr, nullptr); }

value parse_front(slice<char16_t> text, bool map_body, uint32_t& consumed, bool& ok) {
  scanner s(text, false);
  reader r(s);
  try {
    value v = r.read(map_body);
    consumed = uint32_t(s.pos - s.start);
    ok = true;
    return v;
  } catch (const parse_error&) {
    consumed = 0;
    ok = false;
    return value();
  }
}

// --- writer ------------------------------------------------------------------------------------
namespace {

// Identifiers that the reader reads back as names: an ASCII letter or "_"
// first, then ASCII letters, digits, "_" and "-".
bool is_name_like(slice<char16_t> t) {
  if (!t.length) return false;
  if (!(is_letter(t.start[0]) || t.start[0] == u'_')) return false;
  for (char16_t c : t)
    if (!(is_letter(c) || is_digit(c) || c == u'_' || c == u'-')) return false;
  return true;
}

// The first character at or after p that a quoted string escapes (below
// U+0020, the double quote, the backslash), or e; eight per step.
inline const char16_t* find_escape(const char16_t* p, const char16_t* e) {
  const __m128i limit = _mm_set1_epi16(0x1F), quote = _mm_set1_epi16(u'"'), backslash = _mm_set1_epi16(u'\\');
  const __m128i zero = _mm_setzero_si128();
  while (e - p >= 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(x, limit), zero);  // x <= 0x1F, unsigned
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(x, quote), _mm_cmpeq_epi16(x, backslash));
    const int m = _mm_movemask_epi8(_mm_or_si128(control, special));
    if (m) return p + (__builtin_ctz(unsigned(m)) >> 1);
    p += 8;
  }
  while (p < e && *p >= 0x20 && *p != u'"' && *p != u'\\') ++p;
  return p;
}

}  // namespace

void emitter::write_integer(int64_t n) {
  char16_t digits[24];
  char16_t* p = digits + 24;
  uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
  do {
    *--p = char16_t(u'0' + m % 10);
    m /= 10;
  } while (m);
  if (n < 0) *--p = u'-';
  write(slice<char16_t>(p, digits + 24));
}

emitter::emitter(uint32_t m, array<char16_t>& o) : mode(m), out(o), level(0), _stream(o), _used(0) {}

void emitter::flush() {
  if (_used) _stream.write(_buffer, _used);
  _used = 0;
}

void emitter::write(slice<char16_t> s) {
  const uint32_t n = s.length;
  if (n > buffer_size - _used) {
    flush();
    if (n >= buffer_size) {
      _stream.write(s);
      return;
    }
  }
  // Most runs are short: two fixed-size (possibly overlapping) moves
  // instead of a call.
  char16_t* d = _buffer + _used;
  const char16_t* p = s.start;
  if (n >= 8 && n <= 16) {
    std::memcpy(d, p, 16);
    std::memcpy(d + n - 8, p + n - 8, 16);
  } else if (n >= 4 && n < 8) {
    std::memcpy(d, p, 8);
    std::memcpy(d + n - 4, p + n - 4, 8);
  } else if (n < 4) {
    for (uint32_t i = 0; i < n; ++i) d[i] = p[i];
  } else {
    std::memcpy(d, p, size_t(n) * sizeof(char16_t));
  }
  _used += n;
}

void emitter::write_quoted(slice<char16_t> s) {
  static const char16_t hex[] = u"0123456789abcdef";
  put(u'"');
  const char16_t* p = s.start;
  const char16_t* const e = s.start + s.length;
  while (p < e) {
    const char16_t* run = p;
    p = find_escape(p, e);
    if (p > run) write(slice<char16_t>(run, p));
    if (p >= e) break;
    const char16_t c = *p++;
    put(u'\\');
    switch (c) {
      case 0x08: put(u'b'); break;
      case 0x09: put(u't'); break;
      case 0x0A: put(u'n'); break;
      case 0x0C: put(u'f'); break;
      case 0x0D: put(u'r'); break;
      case u'"': put(u'"'); break;
      case u'\\': put(u'\\'); break;
      default:
        put(u'u');
        put(u'0');
        put(u'0');
        put(hex[(c >> 4) & 0xF]);
        put(hex[c & 0xF]);
        break;
    }
  }
  put(u'"');
}

// The text form written bare; a kind whose text is empty is written as null
// so that the output stays well-formed.
void emitter::write_bare_text(const value& v) {
  const ustring t = v.to_string();
  if (t.is_empty())
    write(u"null");
  else
    write(t.chars());
}

void emitter::write_string(const value& v) {
  ustring::block* b = v._str();
  const slice<char16_t> text(b->chars(), b->length);
  if (v._units == value::string_url || v._units == value::string_selector) {
    write_quoted(v.to_string().chars());
  } else if (mode == 1 && v._units == value::string_symbol && is_name_like(text)) {
    write(text);
  } else {
    write_quoted(text);
  }
}

void emitter::write_value(const value& v) {
  // Strings first (keys and most items): a branch that is mostly right
  // before the jump through the table for the other kinds.
  if (v._type == value::t_string) {
    write_string(v);
    return;
  }
  switch (v._type) {
    case value::t_undefined: write(mode ? u"undefined" : u"null"); return;
    case value::t_null: write(u"null"); return;
    case value::t_bool: write(v._data ? u"true" : u"false"); return;
    case value::t_int: write_integer(v._i()); return;
    case value::t_int64:
      write_integer(v._i64());
      if (mode) put(u'n');
      return;
    case value::t_float: {
      const double d = v._d();
      // Not-a-number and the infinities have no JSON form.
      if (!std::isfinite(d)) {
        write(u"null");
        return;
      }
      char16_t buf[float_text_size];
      write(slice<char16_t>(buf, format_float(d, buf)));
      return;
    }
    case value::t_string: write_string(v); return;
    case value::t_date: {
      const ustring t = v.to_string();
      if (mode) {
        write(u"0d");
        write(t.chars());
      } else {
        put(u'"');
        write(t.chars());
        put(u'"');
      }
      return;
    }
    case value::t_array: {
      if (_depth >= max_depth) {
        write(u"null");
        return;
      }
      ++_depth;
      const array<value>& items = v._ptr<array_value>()->elements;
      put(u'[');
      ++level;
      for (int i = 0; i < items.size(); ++i) {
        if (i) put(u',');
        write_value(items[i]);
      }
      --level;
      put(u']');
      --_depth;
      return;
    }
    case value::t_map: write_map(v._ptr<function_value>(), true); return;
    case value::t_function: write_function(v._ptr<function_value>()); return;
    case value::t_object_proxy: {
      value plain(v);
      plain.resolve_proxies();
      if (plain.is_object_proxy())
        write(u"null");
      else
        write_value(plain);
      return;
    }
    case value::t_length:
    case value::t_color:
    case value::t_enum: write_bare_text(v); return;
    default:
      // Bytes, objects, resources, ranges, durations, angles, assets: no
      // text of their own; null keeps the output well-formed.
      write(u"null");
      return;
  }
}

void emitter::write_map(const function_value* map, bool braces) {
  if (_depth >= max_depth) {
    write(u"null");
    return;
  }
  ++_depth;
  if (braces) put(u'{');
  ++level;
  bool first = true;
  const dictionary<value, value, 11>& items = map->params;
  for (int i = 0; i < items.size(); ++i) {
    const value& item = items.value(i);
    if (mode == 0 && item.is_undefined()) continue;
    // The separator, the line break and the indentation, in one piece
    // while the indentation fits the buffer.
    if (level < buffer_size - 3) {
      char16_t* b = room(level + 3);
      if (!first) *b++ = u',';
      *b++ = u'\r';
      *b++ = u'\n';
      for (uint32_t l = 0; l < level; ++l) *b++ = u'\t';
      _used = uint32_t(b - _buffer);
    } else {
      if (!first) put(u',');
      put(u'\r');
      put(u'\n');
      for (uint32_t l = 0; l < level; ++l) put(u'\t');
    }
    first = false;
    write_value(items.key(i));
    char16_t* b = room(2);
    b[0] = u'\t';
    b[1] = u':';
    _used += 2;
    write_value(item);
  }
  --level;
  if (braces) put(u'}');
  --_depth;
}

void emitter::write_function(const function_value* f) {
  if (_depth >= max_depth) {
    write(u"null");
    return;
  }
  ++_depth;
  write(f->name.chars());
  put(u'(');
  const uint32_t saved = mode;
  mode = 1;
  const dictionary<value, value, 11>& params = f->params;
  for (int i = 0; i < params.size(); ++i) {
    if (i) put(u',');
    const ustring key = params.key(i).to_string();
    if (!key.is_empty()) {
      write(key.chars());
      put(u':');
    }
    write_value(params.value(i));
  }
  mode = saved;
  put(u')');
  --_depth;
}

void emit(ustring& out, const value& v, uint32_t mode, bool map_body) {
  array<char16_t> text;
  {
    emitter e(mode, text);
    if (map_body && v.is_map())
      e.write_map(v._ptr<function_value>(), false);
    else
      e.write_value(v);
  }
  out = ustring(slice<char16_t>(text));
}

ustring function_text(const value& f) {
  array<char16_t> text;
  {
    emitter e(1, text);
    e.write_function(f._ptr<function_value>());
  }
  return ustring(slice<char16_t>(text));
}

}  // namespace tool::xjson
