#include "engine/html/resources/html_url.h"

#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_web_url.h"

namespace html {

tool::string url_scheme(tool::slice<char> text) {
  uint32_t i = 0;
  while (i < text.length &&
         ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z') ||
          (i > 0 && ((text[i] >= '0' && text[i] <= '9') || text[i] == '+' || text[i] == '-' || text[i] == '.'))))
    ++i;
  // One letter before ':' is no scheme (a drive letter of a path written
  // for another system).
  if (i < 2 || i >= text.length || text[i] != ':') return tool::string();
  tool::string s(text(0, int(i)));
  return s.to_lower();
}

tool::string combine_url(tool::slice<char> base, tool::slice<char> reference) {
  // A data URL is its own content: never parsed, never combined.
  if (reference.starts_with(tool::make_slice("data:"))) return tool::string(reference);
  const tool::url b(base);
  tool::url r;
  // Network URLs, and references against a network base, are the URL
  // standard's serialization; what the standard fails stays a network URL
  // that fails again when it is loaded.
  if (r.parse_against(reference, b)) {
    if (!r.invalid) return r.src;
    if (tool::web_url_scheme(reference).length()) return tool::string(reference);
    return b.protocol + tool::make_slice(":") + reference;
  }
  r.parse(reference);
  if (r.is_network()) return r.invalid ? tool::string(reference) : r.src;
  if (r.is_absolute()) {
    // A scheme the parser supplied for a plain path: the path's file URL.
    if (r.protocol == "file" && !reference.starts_with(tool::make_slice("file")))
      return tool::url::path_to_url(reference);
    // Absolute references are used as written, byte for byte.
    return tool::string(reference);
  }
  if (!b.protocol.length() || b.protocol == "file") {
    // In file paths a backslash is a character of the name, not a
    // separator: it travels escaped so that the parser keeps it.
    bool has_backslash = false;
    for (char c : reference) has_backslash = has_backslash || c == '\\';
    if (has_backslash) {
      tool::string escaped;
      for (char c : reference) {
        if (c == '\\')
          escaped += tool::string("%5C");
        else
          escaped += c;
      }
      r = tool::url(escaped.chars());
    }
  }
  if (!r.protocol.length() && r.hostname.length()) {
    // A network-path reference ("//host/path") keeps its own host and
    // takes only the base's scheme.
    r.protocol = b.protocol;
    r.default_port = b.default_port;
    if (!r.port) r.port = b.default_port;
    return r.compose(false, false);
  }
  r.resolve(b);
  return r.compose(false, false);
}

tool::string combine_url(tool::slice<char> base, tool::slice<char16_t> reference) {
  const tool::string narrow = tool::to_utf8(reference);
  return html::combine_url(base, narrow.chars());
}

tool::string resolve_url(tool::slice<char> text, tool::slice<char> base) {
  if (!text.length) return tool::string();
  if (text[0] == '#') return tool::string(text);
  return html::combine_url(base, text);
}

}  // namespace html
