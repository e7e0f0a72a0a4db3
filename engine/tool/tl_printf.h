// The engine's printf-style formatter: one state machine for narrow (8-bit)
// and wide (16-bit) formats, locale-free, writing through a per-character
// sink into a caller's buffer, new memory or an output stream. The strings'
// format()/format_args() (tl_string_t.h) go through it as well.
//
// The dialect is small and fixed:
//   %[flags][width][.precision][length]conversion
//   flags      "-" left-align, "+" sign, " " space for a sign, "0" zero-fill
//              (wins over "-"), "#" accepted without effect
//   width      digits or "*" (an int argument; a negative one is not
//              left alignment)
//   precision  digits or "*"
//   length     "h", "l", "ll", "L" (no effect, doubles only)
//   d i        int; "l": long (64 bits here); "ll": long long
//   u o x X    unsigned, "h": the low 16 bits of an int; "l": unsigned long;
//              "ll": unsigned long long
//   p          a pointer in lower-case hexadecimal, no prefix
//   f e E      a double in fixed-point notation (the exponent forms too):
//              precision 6 by default, 16 at most, the scaled fraction
//              rounded half up; "#NAN" for not-a-number (no sign, no
//              padding), "#INF" and "-#INF" for the infinities
//   g G        as "f" with the trailing zeros of the fraction removed
//   c          an int: its low byte (narrow formats) or low 16 bits (wide)
//   C          narrow formats: a wide character (an int), UTF-8 encoded;
//              wide formats: a narrow character, "?" from 127 up
//   s          a zero-terminated string of the format's width; "<NULL>" for
//              a null pointer. The precision limits everything produced for
//              the conversion, padding included, and a wider width raises it
//   S          a zero-terminated string of the other width, converted
//              (UTF-16 <-> UTF-8); a UTF-8 sequence is never split
//   n          stores the count so far: "h" 16 bits, "ll" 64 bits, else 32
//   %          "%"
//   w          nothing; the character after it is skipped too
// Any other conversion character produces nothing and takes no argument.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/tool/tl_string_t.h"

namespace tool {

// The destination of the stream forms: one operation that takes one
// character (a byte value for narrow formats, a 16-bit unit for wide ones)
// and answers whether it was accepted. Refused characters are not counted
// and not retried.
class printf_output_stream {
 public:
  virtual ~printf_output_stream() = default;
  virtual bool put(int32_t c) = 0;
};

// How a produced character leaves the formatter: (destination, running
// count, size, character). The buffer sinks store the character at
// [count] while count < size and always count it; the stream sinks count it
// when the stream accepts it.
using format_sink = void (*)(void* destination, uint32_t& count, uint32_t size, uint32_t c);

// --- narrow formats ------------------------------------------------------------------
// Formats into a buffer of `size` bytes: never writes beyond it, ends the
// text with a zero (cut at size - 1; nothing at all for size 0) and returns
// the length the whole output has.
uint32_t vsnprintf(char* buffer, uint32_t size, const char* fmt, va_list args);
uint32_t snprintf(char* buffer, uint32_t size, const char* fmt, ...);
// As snprintf without a size limit.
uint32_t sprintf(char* buffer, const char* fmt, ...);
// Formats into new memory (malloc, count + 1 bytes, free() it) stored to
// *out and returns the count; -1 when the memory could not be had. An empty
// output allocates nothing, leaves *out alone and returns 0.
int vasprintf(char** out, const char* fmt, va_list args);
int asprintf(char** out, const char* fmt, ...);
// Formats into a stream; returns the number of accepted characters.
uint32_t vprintf_stream(printf_output_stream& out, const char* fmt, va_list args);

// --- wide formats (16-bit buffers, sizes in units) -----------------------------------------
uint32_t vsnwprintf(char16_t* buffer, uint32_t size, const char16_t* fmt, va_list args);
uint32_t snwprintf(char16_t* buffer, uint32_t size, const char16_t* fmt, ...);
uint32_t swprintf(char16_t* buffer, const char16_t* fmt, ...);
int vaswprintf(char16_t** out, const char16_t* fmt, va_list args);
int aswprintf(char16_t** out, const char16_t* fmt, ...);
uint32_t vwprintf_stream(printf_output_stream& out, const char16_t* fmt, va_list args);

// "%.*f%s": the number with `precision` fractional digits (at most 16),
// then the suffix, written whole however long the number is (1e300 gives
// its 301 digits).
ustring print_fixed(double d, int precision, slice<char16_t> suffix);

}  // namespace tool
