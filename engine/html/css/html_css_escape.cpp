// Text as a CSS string value.
#include "engine/html/css/html_css_escape.h"

namespace html {

// The result carries its own quotation marks, and a quote of either kind inside the text is
// escaped, whichever kind surrounds it.
tool::ustring css_string(tool::slice<char16_t> text) {
  static const char16_t hex[] = u"0123456789abcdef";
  tool::ustring out;
  out += u'\'';
  for (char16_t c : text) {
    if (c == u'\'' || c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c == 0) {
      out += tool::make_slice(u"\\fffd ");
    } else if (c < 0x20 || c == 0x7F) {
      out += u'\\';
      // The high digit is written only from 0x10 up: a line feed gives "\a " and U+001F gives "\1f
      // ".
      if (c >= 0x10) out += hex[c >> 4];
      out += hex[c & 0xF];
      out += u' ';
    } else {
      out += c;
    }
  }
  out += u'\'';
  return out;
}

tool::ustring css_selector_with(const char16_t* pattern, tool::slice<char16_t> text) {
  // The quotation marks come with the quoted text, so a pattern writes its placeholder bare:
  // "[id=%s]" with a'b becomes [id='a\'b'].
  const tool::ustring quoted = css_string(text);
  tool::ustring out;
  for (const char16_t* p = pattern; *p; ++p) {
    if (p[0] == u'%' && p[1] == u's') {
      out += quoted.chars();
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace html
