// URL helpers of documents: resolving what markup and style sheets write
// against the document's URL.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// The URL a reference written in a resource at `base` loads: a "data:" URL
// byte for byte; a network URL (http, https, ws, wss, ftp) and any
// reference against a network base as the WHATWG URL standard parses and
// resolves it, serialized (tl_url.h; text the standard fails comes back
// as a network URL that fails to load); any other absolute URL as written
// (never normalised), except that a plain path the parser read as a file
// becomes its "file://" URL; anything else resolved against the base
// (scheme, host and port from the base, the path joined to the base's
// folder and normalised, the reference's own query and anchor kept).
tool::string combine_url(tool::slice<char> base, tool::slice<char> reference);
// The same for a reference in UTF-16 (encoded as UTF-8 first).
tool::string combine_url(tool::slice<char> base, tool::slice<char16_t> reference);
// An attribute's URL text resolved: empty text stays empty, text that
// starts with "#" comes back unchanged, anything else is combined with the
// base.
tool::string resolve_url(tool::slice<char> text, tool::slice<char> base);
// The scheme of a URL text, lower-cased, without ':' ("" when it has none).
tool::string url_scheme(tool::slice<char> text);

}  // namespace html
