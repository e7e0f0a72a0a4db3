// tool::xjson: values to text and back.
//
// The reader accepts JSON and the engine's extended form of it:
//   - lengths, angles and durations with units (12px, 1.5em, 50%, 90deg, 200ms),
//     64-bit integers (123n), hexadecimal integers (0x1F);
//   - colours, "#" and 3, 4, 6 or 8 hexadecimal digits (#f00, #ff000080;
//     a fourth component is the alpha);
//   - dates, "0d" and an ISO 8601 date or time, or a bare ISO date
//     (2024-03-01T10:00:00Z);
//   - unquoted names (solid, no-repeat), read as identifiers; true, false,
//     null and undefined;
//   - strings in double quotes, apostrophes or parentheses ("(a (b) c)");
//   - // and /* */ comments;
//   - lists: values separated by spaces (1px solid red) form an array;
//     "," or ";" separate array items and map members, and a trailing
//     separator is allowed;
//   - map keys of any value kind.
// A syntax error stops the reading with the message "JSON parsing error in
// line %d at %d position" (line and position counted from 0). Nesting of
// arrays and maps deeper than max_depth is an error too.
//
// The writer produces JSON (mode 0) or the extended form (mode 1: names
// bare, dates as 0d..., 64-bit integers with "n", undefined as undefined).
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_streams.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace tool::xjson {

// The deepest nesting of arrays and maps that the reader accepts and the
// writer writes (deeper values are written as null).
inline constexpr int max_depth = 512;

class scanner;

// Thrown by the reader at the first syntax error and caught by parse; it
// never leaves parse.
struct parse_error {
  explicit parse_error(const scanner& s);
  ustring message;
};

// The tokenizer. Token kinds: 0 at the end of the text; a punctuation
// character as itself ("[", "]", "{", "}", ",", ";", ":", ...); or one of
// the kinds with text below, whose characters token_text() gives.
class scanner {
 public:
  enum token_kind : int {
    T_END = 0,
    T_NUMBER = 0x10001,
    T_NUMBER_UNIT,  // a number followed directly by letters, "%", "%%" or "*": 12px, 123n, 50%
    T_DATE,         // the characters of the date, without a "0d" prefix
    T_COLOR,        // the hexadecimal digits after "#"
    T_STRING,       // quoted or parenthesised, escapes decoded
    T_NAME,
    // Answers of next_path_step.
    T_MEMBER_STEP,
    T_INDEX_STEP,
    T_ERROR = -1,
  };

  // With `plain_punctuation`, "#" and "(" are plain characters and "0d"
  // starts no date.
  scanner(slice<char16_t> text, bool plain_punctuation);

  int next_token();
  // The next next_token() answers `token` without reading.
  void push_back(int token) { pushed_back = token; }
  slice<char16_t> token_text() const { return _token; }
  // Line (line feeds before the current position) and position in that line.
  void error_position(int& line, int& position) const;
  slice<char16_t> rest() const { return slice<char16_t>(pos, end); }
  // One step of a member path: ".name" (T_MEMBER_STEP), "[digits]"
  // (T_INDEX_STEP), "[string]" (T_MEMBER_STEP); a bare name answers T_NAME.
  // `out` receives the name, digits or string. A malformed step answers
  // T_ERROR; any other token is answered unchanged.
  int next_path_step(slice<char16_t>& out);

  const char16_t* start;
  const char16_t* end;
  const char16_t* pos;
  bool plain_punctuation;
  // Characters of the last token that could not be viewed in place (strings
  // with escapes, parenthesised strings), with a zero after the last one.
  array<char16_t> token_buffer;
  int pushed_back;

 private:
  int read_number();
  int read_date();
  int read_string(char16_t delimiter);
  int read_parenthesised();
  // Decodes the escape after a backslash at p (p is just past it) into the
  // buffer; returns where reading goes on.
  const char16_t* read_escape(const char16_t* p);
  void finish_buffer();

  slice<char16_t> _token;
};

// Reads one value from the text (with `map_body`: the members of one map,
// without its braces). On a syntax error the result is a string value with
// the message (units value::string_error).
value parse(slice<char16_t> text, bool map_body = false);
// As above; on a syntax error `on_error` receives the message and the
// result is undefined.
using error_sink = void (*)(void* ctx, slice<char16_t> message);
value parse(slice<char16_t> text, bool map_body, error_sink on_error, void* ctx);
template <class F> value parse(slice<char16_t> text, bool map_body, F&& on_error) {
  using FN = std::remove_reference_t<F>;
  return parse(
      text, map_body, [](void* ctx, slice<char16_t> m) { (*static_cast<FN*>(ctx))(m); },
      const_cast<void*>(static_cast<const void*>(&on_error)));
}

// Reads one value (or one map body) from the front of the text and leaves
// what follows it: `consumed` receives the number of characters the reader
// took. On a syntax error the answer is undefined, `ok` false and
// `consumed` 0.
value parse_front(slice<char16_t> text, bool map_body, uint32_t& consumed, bool& ok);

// Writes the value as JSON (mode 0) or extended JSON (mode 1) into `out`.
// With `map_body`, a map is written without its braces.
void emit(ustring& out, const value& v, uint32_t mode = 0, bool map_body = false);

// The writer. It collects characters in a small buffer and hands them to
// the output stream in runs.
class emitter {
 public:
  emitter(uint32_t mode, array<char16_t>& out);
  ~emitter() { flush(); }
  emitter(const emitter&) = delete;
  emitter& operator=(const emitter&) = delete;

  void write_value(const value& v);
  // The members of a map, with or without the braces.
  void write_map(const function_value* map, bool braces);
  // name(key:value,...) with the values in the extended form.
  void write_function(const function_value* f);
  void flush();

  uint32_t mode;
  array<char16_t>& out;
  uint32_t level;

 private:
  void put(char16_t c) {
    if (_used == buffer_size) flush();
    _buffer[_used++] = c;
  }
  // Room for n (at most buffer_size) characters in the buffer; the caller
  // writes them and advances _used.
  char16_t* room(uint32_t n) {
    if (buffer_size - _used < n) flush();
    return _buffer + _used;
  }
  void write(slice<char16_t> s);
  void write(const char16_t* s) { write(make_slice(s)); }
  void write_quoted(slice<char16_t> s);
  void write_string(const value& v);
  // Decimal digits, a "-" first when negative.
  void write_integer(int64_t n);
  void write_bare_text(const value& v);

  mem_stream_o<char16_t> _stream;
  int _depth = 0;  // nesting of arrays, maps and functions being written
  static constexpr uint32_t buffer_size = 1024;
  uint32_t _used;
  char16_t _buffer[buffer_size];
};

// The text form of a function value: its name and "(key:value,...)" with
// the values in the extended form.
ustring function_text(const value& f);

}  // namespace tool::xjson
