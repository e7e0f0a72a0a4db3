#include "engine/tool/tl_basic.h"

#include "engine/tool/tl_unicode.h"

namespace tool {

// Letters and digits of 16-bit characters, from the engine's Unicode class
// tables: letters are the classes Lu, Ll, Lt, Lm and Lo, digits add Nd.
// ASCII is answered directly.
namespace {
constexpr uint32_t letter_classes = 0x7C000;
constexpr uint32_t decimal_digit_class = 0x8;
}  // namespace

bool is_alpha(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return unicode_is(c, letter_classes, 0);
}

bool is_alnum(char16_t c) {
  if (c < 0x80) return is_digit(c) || is_alpha(c);
  return unicode_is(c, letter_classes | decimal_digit_class, 0);
}

}  // namespace tool
