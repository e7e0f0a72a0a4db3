// Which documents the engine trusts with what can run programs, load native
// code or read and write arbitrary files.
//
// Trusted: local files ("file:", "home:", bare absolute paths), the application's own archive
// ("this://app/") and the engine's built-in resources ("dravin:"); a context
// without a document URL (the bootstrap context) is trusted as well.
// Everything else - documents fetched over the network, "data:" URLs and
// unknown schemes - is not.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace html {

bool is_trusted_url(tool::slice<char> url);

// The script features (the mask the host set as option 8) that a document
// of this URL gets: all of them when the URL is trusted, none otherwise.
// Every facility behind the mask asks this one function.
uint32_t script_features_of(tool::slice<char> url);

} // namespace html
