/*
 * Copies the text into a growing array one UTF-16 unit at a time, substituting references for
 * markup and control characters, then builds the string from it.
 */
#include "engine/tool/tl_html_escape.h"

#include "engine/tool/tl_array.h"

namespace tool {

ustring html_escape(slice<char16_t> text) {
  array<char16_t> out;
  auto put = [&out](const char* s) {
    while (*s) out.push(char16_t(*s++));
  };
  for (char16_t c : text) {
    switch (c) {
      case u'"': put("&quot;"); break;
      case u'&': put("&amp;"); break;
      case u'\'': put("&apos;"); break;
      case u'<': put("&lt;"); break;
      case u'>': put("&gt;"); break;
      default:
        if (c < 32) {
          char digits[8];
          int n = 0;
          unsigned v = c;
          // Digits are stored lowest first and pushed in reverse: 10 is held as '0', '1' and gives
          // "&#10;"; testing last lets 0 yield one digit.
          do digits[n++] = char('0' + v % 10);
          while ((v /= 10) != 0);
          put("&#");
          while (n) out.push(char16_t(digits[--n]));
          out.push(u';');
        } else {
          out.push(c);
        }
    }
  }
  return ustring(out.head(), uint32_t(out.length()));
}

}  // namespace tool
