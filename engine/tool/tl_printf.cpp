#include "engine/tool/tl_printf.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// --- sinks ----------------------------------------------------------------------------
void narrow_buffer_sink(void* d, uint32_t& count, uint32_t size, uint32_t c) {
  if (count < size) static_cast<char*>(d)[count] = char(c);
  ++count;
}
void wide_buffer_sink(void* d, uint32_t& count, uint32_t size, uint32_t c) {
  if (count < size) static_cast<char16_t*>(d)[count] = char16_t(c);
  ++count;
}
void narrow_stream_sink(void* d, uint32_t& count, uint32_t, uint32_t c) {
  if (static_cast<printf_output_stream*>(d)->put(int32_t(uint8_t(c)))) ++count;
}
void wide_stream_sink(void* d, uint32_t& count, uint32_t, uint32_t c) {
  if (static_cast<printf_output_stream*>(d)->put(int32_t(uint16_t(c)))) ++count;
}

struct output {
  format_sink sink;
  void* destination;
  uint32_t size;
  uint32_t count;
  void put(uint32_t c) { sink(destination, count, size, c); }
  void repeat(uint32_t c, int64_t n) {
    for (int64_t i = 0; i < n; ++i) put(c);
  }
};

// Flag bits of one conversion.
enum : unsigned {
  f_minus = 1,
  f_plus = 2,
  f_space = 4,
  f_hash = 8,
  f_zero = 16,
  f_upper = 32,
  f_unsigned = 64,
  f_g_form = 128,
};

enum length_mod { len_none, len_h, len_l, len_ll, len_L };

const char lower_digits[] = "0123456789abcdef";
const char upper_digits[] = "0123456789ABCDEF";

// --- integers --------------------------------------------------------------------------
void integer_out(output& o, uint64_t magnitude, bool negative, unsigned base, int32_t width, int32_t precision,
                 unsigned flags) {
  if (precision < 0) precision = 0;
  char sign = 0;
  if (!(flags & f_unsigned)) {
    if (negative)
      sign = '-';
    else if (flags & f_plus)
      sign = '+';
    else if (flags & f_space)
      sign = ' ';
  }
  // Least significant first; 22 places hold every 64-bit value in base 8.
  const char* table = (flags & f_upper) ? upper_digits : lower_digits;
  char digits[24];
  int n = 0;
  do {
    digits[n++] = table[magnitude % base];
    magnitude /= base;
  } while (magnitude);
  int64_t zeros = tool::max<int64_t>(int64_t(precision) - n, 0);
  int64_t padding = tool::max<int64_t>(int64_t(width) - tool::max<int64_t>(precision, n) - (sign ? 1 : 0), 0);
  if (flags & f_zero) {
    zeros = tool::max(zeros, padding);
    padding = 0;
  }
  if (!(flags & f_minus)) o.repeat(' ', padding);
  if (sign) o.put(uint32_t(sign));
  o.repeat('0', zeros);
  while (n) o.put(uint32_t(uint8_t(digits[--n])));
  if (flags & f_minus) o.repeat(' ', padding);
}

// --- floating point ----------------------------------------------------------------------
void float_out(output& o, double x, int32_t width, int32_t precision, unsigned flags) {
  if (std::isnan(x)) {
    for (const char* p = "#NAN"; *p; ++p) o.put(uint32_t(*p));
    return;
  }
  if (precision < 0) precision = 6;
  if (precision > 16) precision = 16;
  char sign = 0;
  if (x < 0)
    sign = '-';
  else if (flags & f_plus)
    sign = '+';
  else if (flags & f_space)
    sign = ' ';
  double ax = std::fabs(x);
  if (std::isinf(ax)) {
    if (x < 0) o.put('-');
    for (const char* p = "#INF"; *p; ++p) o.put(uint32_t(*p));
    return;
  }
  // Integer part and the fraction scaled by 10^precision, rounded half up.
  double ip = std::floor(ax);
  const double scale = std::pow(10.0, precision);
  // std::round is half up for these non-negative values, without the
  // error that adding 0.5 would make on fractions scaled beyond 2^52.
  double f = std::round((ax - ip) * scale);
  if (f >= scale) {
    ip += 1;
    f -= scale;
  }
  // The integer part's exact decimal digits (at most 309).
  char idigits[320];
  const std::to_chars_result r = std::to_chars(idigits, idigits + sizeof idigits, ip, std::chars_format::fixed, 0);
  const int ni = r.ec == std::errc() ? int(r.ptr - idigits) : 0;
  // The fraction's digits, with leading zeros up to the precision.
  char fdigits[20];
  uint64_t fv = uint64_t(f);
  for (int i = precision - 1; i >= 0; --i) {
    fdigits[i] = char('0' + fv % 10);
    fv /= 10;
  }
  int nf = precision;
  // The padding counts the point even when none is written, and is taken
  // before trailing zeros are dropped.
  int64_t padding = tool::max<int64_t>(int64_t(width) - ni - precision - 1 - (sign ? 1 : 0), 0);
  if (flags & f_g_form) {
    while (nf > 0 && fdigits[nf - 1] == '0') --nf;
  }
  bool sign_done = false;
  if (!(flags & f_minus)) {
    if (flags & f_zero) {
      if (sign) o.put(uint32_t(sign));
      sign_done = true;
      o.repeat('0', padding);
    } else {
      o.repeat(' ', padding);
    }
  }
  if (sign && !sign_done) o.put(uint32_t(sign));
  for (int i = 0; i < ni; ++i) o.put(uint32_t(uint8_t(idigits[i])));
  if (nf > 0) {
    o.put('.');
    for (int i = 0; i < nf; ++i) o.put(uint32_t(uint8_t(fdigits[i])));
  }
  if (flags & f_minus) o.repeat(' ', padding);
}

// --- strings -------------------------------------------------------------------------------
// Pads and writes `n` characters of a string of the output's width; the
// limit covers everything produced for the conversion, padding included.
template <class C>
void string_out(output& o, const C* s, uint32_t n, int32_t width, int32_t precision, unsigned flags) {
  int64_t limit = precision < 0 ? int64_t(n) : precision;
  if (width > 0 && width > limit) limit = width;
  const int64_t padding = tool::max<int64_t>(int64_t(width) - n, 0);
  int64_t produced = 0;
  if (!(flags & f_minus)) {
    for (int64_t i = 0; i < padding && produced < limit; ++i, ++produced) o.put(' ');
  }
  for (uint32_t i = 0; i < n && produced < limit; ++i, ++produced) {
    if constexpr (sizeof(C) == 1)
      o.put(uint32_t(uint8_t(s[i])));
    else
      o.put(uint32_t(uint16_t(s[i])));
  }
  if (flags & f_minus) {
    for (int64_t i = 0; i < padding && produced < limit; ++i, ++produced) o.put(' ');
  }
}

// A wide string into a narrow output: UTF-8, the bytes of one character
// always together (a character that would cross the limit is left out).
void wide_string_to_narrow(output& o, const char16_t* s, int32_t width, int32_t precision, unsigned flags) {
  const slice<char16_t> text = make_slice(s);
  const uint32_t n = detail::utf8_length(text);
  int64_t limit = precision < 0 ? int64_t(n) : precision;
  if (width > 0 && width > limit) limit = width;
  const int64_t padding = tool::max<int64_t>(int64_t(width) - n, 0);
  int64_t produced = 0;
  if (!(flags & f_minus)) {
    for (int64_t i = 0; i < padding && produced < limit; ++i, ++produced) o.put(' ');
  }
  for (uint32_t i = 0; i < text.length;) {
    const uint32_t step =
        (is_high_surrogate(text.start[i]) && i + 1 < text.length && is_low_surrogate(text.start[i + 1])) ? 2 : 1;
    char bytes[4];
    const char* e = detail::utf8_encode(slice<char16_t>(text.start + i, step), bytes);
    const int64_t k = e - bytes;
    if (produced + k > limit) {
      produced = limit;
      break;
    }
    for (const char* p = bytes; p < e; ++p) o.put(uint32_t(uint8_t(*p)));
    produced += k;
    i += step;
  }
  if (flags & f_minus) {
    for (int64_t i = 0; i < padding && produced < limit; ++i, ++produced) o.put(' ');
  }
}

template <class C> uint32_t text_length_of(const C* s) {
  uint32_t n = 0;
  while (s[n]) ++n;
  return n;
}

// --- the state machine -------------------------------------------------------------------
template <class C> uint32_t run(output& o, const C* f, va_list args) {
  enum { s_text, s_flags, s_width, s_dot, s_precision, s_length, s_conversion } state = s_text;
  unsigned flags = 0;
  int32_t width = 0;
  int32_t precision = -1;
  length_mod length = len_none;
  if (!f) f = reinterpret_cast<const C*>(u"");  // a null format is the empty one
  while (*f) {
    const uint32_t ch = uint32_t(sizeof(C) == 1 ? uint8_t(*f) : uint16_t(*f));
    switch (state) {
      case s_text:
        if (ch == '%')
          state = s_flags;
        else
          o.put(ch);
        ++f;
        break;
      case s_flags:
        switch (ch) {
          case ' ': flags |= f_space; break;
          case '#': flags |= f_hash; break;
          case '+': flags |= f_plus; break;
          case '-': flags |= f_minus; break;
          case '0': flags |= f_zero; break;
          default: state = s_width; continue;
        }
        ++f;
        break;
      case s_width:
        if (ch >= '0' && ch <= '9') {
          width = int32_t(uint32_t(width) * 10u + (ch - '0'));
          ++f;
        } else if (ch == '*') {
          width = va_arg(args, int);
          ++f;
          state = s_dot;
        } else {
          state = s_dot;
        }
        break;
      case s_dot:
        if (ch == '.') {
          ++f;
          state = s_precision;
        } else {
          state = s_length;
        }
        break;
      case s_precision:
        if (ch >= '0' && ch <= '9') {
          if (precision < 0) precision = 0;
          precision = int32_t(uint32_t(precision) * 10u + (ch - '0'));
          ++f;
        } else if (ch == '*') {
          precision = va_arg(args, int);
          ++f;
          state = s_length;
        } else {
          state = s_length;
        }
        break;
      case s_length:
        if (ch == 'L') {
          length = len_L;
          ++f;
        } else if (ch == 'h') {
          length = len_h;
          ++f;
        } else if (ch == 'l') {
          ++f;
          if (*f == 'l') {
            length = len_ll;
            ++f;
          } else {
            length = len_l;
          }
        }
        state = s_conversion;
        break;
      case s_conversion: {
        ++f;
        switch (ch) {
          case 'd':
          case 'i': {
            int64_t v;
            if (length == len_ll)
              v = va_arg(args, long long);
            else if (length == len_l)
              v = va_arg(args, long);
            else
              v = va_arg(args, int);
            const uint64_t m = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
            integer_out(o, m, v < 0, 10, width, precision, flags);
            break;
          }
          case 'u':
          case 'o':
          case 'x':
          case 'X': {
            uint64_t v;
            if (length == len_ll)
              v = va_arg(args, unsigned long long);
            else if (length == len_l)
              v = va_arg(args, unsigned long);
            else if (length == len_h)
              v = va_arg(args, unsigned) & 0xFFFFu;
            else
              v = va_arg(args, unsigned);
            const unsigned base = ch == 'u' ? 10 : ch == 'o' ? 8 : 16;
            integer_out(o, v, false, base, width, precision, flags | f_unsigned | (ch == 'X' ? unsigned(f_upper) : 0u));
            break;
          }
          case 'p':
            integer_out(o, uint64_t(uintptr_t(va_arg(args, void*))), false, 16, width, precision, flags | f_unsigned);
            break;
          case 'f':
          case 'e':
          case 'E': float_out(o, va_arg(args, double), width, precision, flags); break;
          case 'g':
          case 'G': float_out(o, va_arg(args, double), width, precision, flags | f_g_form); break;
          case 'c': {
            const unsigned v = unsigned(va_arg(args, int));
            o.put(sizeof(C) == 1 ? (v & 0xFF) : (v & 0xFFFF));
            break;
          }
          case 'C': {
            const unsigned v = unsigned(va_arg(args, int));
            if constexpr (sizeof(C) == 1) {
              const char16_t w = char16_t(v);
              if (w < 127) {
                o.put(w);
              } else {
                char bytes[4];
                const char* e = detail::utf8_encode(slice<char16_t>(&w, 1u), bytes);
                for (const char* p = bytes; p < e; ++p) o.put(uint32_t(uint8_t(*p)));
              }
            } else {
              const unsigned b = v & 0xFF;
              o.put(b < 127 ? b : '?');
            }
            break;
          }
          case 's': {
            const C* s = va_arg(args, const C*);
            if (!s)
              s = reinterpret_cast<const C*>(sizeof(C) == 1 ? static_cast<const void*>("<NULL>")
                                                            : static_cast<const void*>(u"<NULL>"));
            string_out(o, s, text_length_of(s), width, precision, flags);
            break;
          }
          case 'S': {
            if constexpr (sizeof(C) == 1) {
              const char16_t* s = va_arg(args, const char16_t*);
              wide_string_to_narrow(o, s ? s : u"<NULL>", width, precision, flags);
            } else {
              const char* s = va_arg(args, const char*);
              const ustring w(make_slice(s ? s : "<NULL>"));
              string_out(o, w.c_str(), uint32_t(w.length()), width, precision, flags);
            }
            break;
          }
          case 'n': {
            void* p = va_arg(args, void*);
            if (p) {
              if (length == len_h) {
                const uint16_t v = uint16_t(o.count);
                std::memcpy(p, &v, sizeof v);
              } else if (length == len_ll) {
                const uint64_t v = o.count;
                std::memcpy(p, &v, sizeof v);
              } else {
                const uint32_t v = o.count;
                std::memcpy(p, &v, sizeof v);
              }
            }
            break;
          }
          case '%': o.put('%'); break;
          case 'w':
            if (*f) ++f;  // "%ws" and the like: nothing at all
            break;
          default: break;
        }
        state = s_text;
        flags = 0;
        width = 0;
        precision = -1;
        length = len_none;
        break;
      }
    }
  }
  return o.count;
}

template <class C> void terminate(C* buffer, uint32_t size, uint32_t count) {
  if (size == 0 || !buffer) return;
  buffer[count < size - 1 ? count : size - 1] = 0;
}

template <class C> uint32_t buffer_format(C* buffer, uint32_t size, const C* fmt, va_list args) {
  if (!buffer) size = 0;
  output o{sizeof(C) == 1 ? narrow_buffer_sink : wide_buffer_sink, buffer, size, 0};
  va_list a;
  va_copy(a, args);
  const uint32_t n = run(o, fmt, a);
  va_end(a);
  terminate(buffer, size, n);
  return n;
}

template <class C> int allocating_format(C** out, const C* fmt, va_list args) {
  va_list a;
  va_copy(a, args);
  const uint32_t n = buffer_format<C>(nullptr, 0, fmt, a);
  va_end(a);
  if (n == 0) return 0;
  if (n > 0x7FFFFFFEu) return -1;
  C* mem = static_cast<C*>(std::malloc((size_t(n) + 1) * sizeof(C)));
  if (!mem) return -1;
  va_copy(a, args);
  buffer_format<C>(mem, n + 1, fmt, a);
  va_end(a);
  *out = mem;
  return int(n);
}

template <class C> uint32_t stream_format(printf_output_stream& s, const C* fmt, va_list args) {
  output o{sizeof(C) == 1 ? narrow_stream_sink : wide_stream_sink, &s, 0, 0};
  va_list a;
  va_copy(a, args);
  const uint32_t n = run(o, fmt, a);
  va_end(a);
  return n;
}

// The stream behind string formatting: appends every character.
template <class C> class collecting_stream : public printf_output_stream {
 public:
  bool put(int32_t c) override {
    chars.push(C(c));
    return true;
  }
  array<C> chars;
};

}  // namespace

// --- narrow ------------------------------------------------------------------------------------
uint32_t vsnprintf(char* buffer, uint32_t size, const char* fmt, va_list args) {
  return buffer_format(buffer, size, fmt, args);
}
uint32_t snprintf(char* buffer, uint32_t size, const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const uint32_t n = buffer_format(buffer, size, fmt, a);
  va_end(a);
  return n;
}
uint32_t sprintf(char* buffer, const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const uint32_t n = buffer_format(buffer, 0xFFFFFFFFu, fmt, a);
  va_end(a);
  return n;
}
int vasprintf(char** out, const char* fmt, va_list args) { return allocating_format(out, fmt, args); }
int asprintf(char** out, const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const int n = allocating_format(out, fmt, a);
  va_end(a);
  return n;
}
uint32_t vprintf_stream(printf_output_stream& out, const char* fmt, va_list args) {
  return stream_format(out, fmt, args);
}

// --- wide ----------------------------------------------------------------------------------------
uint32_t vsnwprintf(char16_t* buffer, uint32_t size, const char16_t* fmt, va_list args) {
  return buffer_format(buffer, size, fmt, args);
}
uint32_t snwprintf(char16_t* buffer, uint32_t size, const char16_t* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const uint32_t n = buffer_format(buffer, size, fmt, a);
  va_end(a);
  return n;
}
uint32_t swprintf(char16_t* buffer, const char16_t* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const uint32_t n = buffer_format(buffer, 0xFFFFFFFFu, fmt, a);
  va_end(a);
  return n;
}
int vaswprintf(char16_t** out, const char16_t* fmt, va_list args) { return allocating_format(out, fmt, args); }
int aswprintf(char16_t** out, const char16_t* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const int n = allocating_format(out, fmt, a);
  va_end(a);
  return n;
}
uint32_t vwprintf_stream(printf_output_stream& out, const char16_t* fmt, va_list args) {
  return stream_format(out, fmt, args);
}

// --- strings ---------------------------------------------------------------------------------------
namespace detail {

string format_string(const char* fmt, va_list args) {
  collecting_stream<char> s;
  stream_format(s, fmt, args);
  return string(slice<char>(s.chars));
}

ustring format_string(const char16_t* fmt, va_list args) {
  collecting_stream<char16_t> s;
  stream_format(s, fmt, args);
  return ustring(slice<char16_t>(s.chars));
}

}  // namespace detail

ustring print_fixed(double d, int precision, slice<char16_t> suffix) {
  const ustring tail(suffix);
  char16_t* out = nullptr;
  const int n = aswprintf(&out, u"%.*f%s", precision, d, tail.c_str());
  ustring text = n > 0 && out ? ustring(out, uint32_t(n)) : ustring();
  free(out);
  return text;
}

}  // namespace tool
