// Formatted scanning in the style of the C library's scanf, over an abstract
// character input and delivering every converted value to an abstract sink
// (one virtual operation per value kind) instead of storing through
// pointers. Beside the C conversions it knows %b (a base-2 integer) and %N
// (an integer or a floating-point number, as its text says).
//
// Conversions: %e %E %f %g %G (floating), %N, %d %i %u %o %x %X %b
// (integers), %s, %c, %[set], %n; modifiers: '*' (convert, deliver
// nothing), a decimal width, one size letter L, h or l. Scanning ends at the
// first mismatch, failed conversion, unknown conversion or end of input;
// the result is the number of values delivered.
#pragma once

#include <cstdint>

namespace tool {

// A source of characters. get() stores the next character and answers true,
// or answers false at the end. One character can be pushed back; a
// character 0 always means the end of the input.
class scanf_input_stream {
 public:
  virtual ~scanf_input_stream() = default;
  virtual bool get(int& c) = 0;

  // The pushed-back character if there is one, else the next one from
  // get(); 0 at the end.
  int read_char() {
    if (_pushed) {
      const int c = _pushed;
      _pushed = 0;
      return c;
    }
    int c = 0;
    return get(c) ? c : 0;
  }
  // Pushing back 0 does nothing.
  void push_back(int c) {
    if (c) _pushed = c;
  }

 private:
  int _pushed = 0;
};

// The receiver of converted values. A sink implements at least put_str,
// put_wstr, put_double and put_long_count; the others forward as noted.
// The answers are not looked at.
class scanf_output_stream {
 public:
  virtual ~scanf_output_stream() = default;
  // %s, %c and %[ of the 8-bit form (the characters and their count).
  virtual bool put_str(const char* s, uint32_t length) = 0;
  // %s, %c and %[ of the UTF-16 form.
  virtual bool put_wstr(const char16_t* s, uint32_t length) = 0;
  // Floating conversions with l or L.
  virtual bool put_double(double v) = 0;
  // Floating conversions without l or L: put_double of the widened value.
  virtual bool put_float(float v) { return put_double(double(v)); }
  // Integer conversions with l: put_long_count.
  virtual bool put_long(int32_t v) { return put_long_count(v); }
  // %ln.
  virtual bool put_long_count(int32_t v) = 0;
  // Integer conversions without a size letter: put_long.
  virtual bool put_int(int32_t v) { return put_long(v); }
  // %n without a size letter, and %N of an integer text: put_long_count.
  virtual bool put_count(int32_t v) { return put_long_count(v); }
  // Integer conversions with h (the low 16 bits): put_long, zero-extended.
  virtual bool put_ushort(uint16_t v) { return put_long(int32_t(v)); }
  // %hn: put_long_count, sign-extended.
  virtual bool put_short_count(int16_t v) { return put_long_count(int32_t(v)); }
};

// Scans under a zero-terminated UTF-16 format (strings go to put_wstr) or an
// 8-bit format over 8-bit characters (strings go to put_str). Returns the
// number of values delivered.
int scanf(scanf_input_stream& in, scanf_output_stream& out, const char16_t* format);
int scanf(scanf_input_stream& in, scanf_output_stream& out, const char* format);

}  // namespace tool
