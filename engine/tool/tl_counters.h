// Number-to-text helpers of list markers ("lower-alpha", "upper-roman" ...)
// and random identifiers (multipart boundaries, generated names).
#pragma once

#include <cstdint>

#include "engine/tool/tl_string_t.h"

namespace tool {

// Bijective base 26: 1 "a", 26 "z", 27 "aa", 703 "aaa"; upper-cased with the
// flag. 0, which has no letter form, gives "0" (the decimal fallback of a
// list counter).
string to_alpha(unsigned n, bool upper);
// Roman numerals with "_" after a letter for a thousand times its value
// (4000 "mv_"); 4,000,000 and above give "???". Upper-cased with the flag
// (the "_" marks stay).
string to_roman(unsigned n, bool upper);
// Appends digit d (0-9) of one position written with its one, five and ten
// symbols; nothing for 0 or above 9.
void roman_digit(const char* one, const char* five, const char* ten, unsigned d, string& out);
// A new random identifier: the 16 bytes of a random (version 4) GUID read
// as four 32-bit words, each in base 36 without leading zeros, upper case,
// joined (4 to 28 characters).
string unique_id();

}  // namespace tool
