// URL helpers of documents: resolving what markup and style sheets write
// against the document's URL.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// The reference resolved against the base: a reference with a scheme of its
// own ("data:", "http:", "dravin:", "stock:" ...) comes back unchanged, and
// so does every reference when the base is empty; a relative one is
// resolved.
tool::string combine_url(tool::slice<char> base, tool::slice<char> reference);
// The same for a reference in UTF-16 (encoded as UTF-8 first).
tool::string combine_url(tool::slice<char> base, tool::slice<char16_t> reference);
// An attribute's URL text resolved: empty text stays empty, text that
// starts with "#" comes back unchanged, anything else is combined with the
// base.
tool::string resolve_url(tool::slice<char> text, tool::slice<char> base);
// The scheme of a URL text, lower-cased, without ':' ("" when it has none).
tool::string url_scheme(tool::slice<char> text);

} // namespace html
