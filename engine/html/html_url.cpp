/*
 * A reference is sorted by how it begins: resolve_url settles empty text and fragments,
 * combine_url passes on what has a scheme, and the rest goes to the tool library with the base.
 */
#include "engine/html/html_url.h"

#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html {

tool::string url_scheme(tool::slice<char> text) {
  uint32_t i = 0;
  // Digits and "+-." count only after the first character. In "img/a:b" the scan stops at "/", so
  // the later ":" makes no scheme.
  while (i < text.length && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z') ||
                             (i > 0 && ((text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                                        text[i] == '-' || text[i] == '.'))))
    ++i;
  // One letter before ':' is no scheme (a drive letter of a path written
  // for another system).
  if (i < 2 || i >= text.length || text[i] != ':') return tool::string();
  tool::string s(text(0, int(i)));
  return s.to_lower();
}

tool::string combine_url(tool::slice<char> base, tool::slice<char> reference) {
  if (!base.length || url_scheme(reference).length()) return tool::string(reference);
  return ::tool::combine_url(base, reference);
}

tool::string combine_url(tool::slice<char> base, tool::slice<char16_t> reference) {
  const tool::string narrow = tool::to_utf8(reference);
  // The qualified name keeps argument-dependent lookup from also finding tool's combine_url
  // through the slice arguments.
  return html::combine_url(base, narrow.chars());
}

tool::string resolve_url(tool::slice<char> text, tool::slice<char> base) {
  if (!text.length) return tool::string();
  if (text[0] == '#') return tool::string(text);
  return html::combine_url(base, text);
}

} // namespace html
