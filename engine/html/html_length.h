// html::length_v: a length of the style records, a number with a length unit
// of tool::value (in, mm, px, em, ...).
//
// This is the part of the style length that the start-up tables (paper
// sizes) and their readers need: construction from a number and a unit,
// the defined test, the two parts, and reading a length from text. The
// style records give it the rest of its forms.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace html {

class length_v {
 public:
  // The undefined length.
  length_v() : _number(0), _unit(0) {}
  // A number (an int is converted to double) with a length unit; unit 0
  // leaves the length undefined.
  length_v(double number, uint32_t unit) : _number(0), _unit(0) { set(number, unit); }
  length_v(int number, uint32_t unit) : _number(0), _unit(0) { set(double(number), unit); }
  length_v(const length_v&) = default;
  length_v& operator=(const length_v&) = default;
  ~length_v() { clear(); }

  void set(double number, uint32_t unit) {
    clear();
    if (unit == 0) return;
    _number = number;
    _unit = unit;
  }
  void clear() {
    _number = 0;
    _unit = 0;
  }

  bool is_defined() const { return _unit != 0; }
  double number() const { return _number; }
  uint32_t unit() const { return _unit; }

  bool operator==(const length_v& o) const { return _unit == o._unit && _number == o._number; }
  bool operator!=(const length_v& o) const { return !(*this == o); }

  // Reads a whole text as one number with a length unit ("210mm", "8.5in",
  // "12px"): the reader of numbers with units of tool::value. Anything else
  // (a plain number, a percentage, an angle, other text) gives the
  // undefined length.
  static length_v parse(tool::slice<char16_t> text);

 private:
  double _number;
  uint32_t _unit;  // a tool::value length unit; 0: undefined
};

} // namespace html
