// Which documents the engine trusts with what can run programs, load native
// code or read and write arbitrary files.
//
// Trusted: local files ("file:", "home:", bare absolute paths), the application's own archive
// ("this://app/") and the engine's built-in resources ("dravin:"); a context
// without a document URL (the bootstrap context) is trusted as well.
// Everything else - documents fetched over the network, "data:" URLs and
// unknown schemes - is not.
#pragma once

#include "engine/tool/tl_slice.h"

namespace html {

bool is_trusted_url(tool::slice<char> url);

} // namespace html
