// Start-up globals of the HTTP pump (kept here until the network layer has a
// library of its own).
#pragma once

#include "engine/tool/tl_tvalue.h"

namespace http {

// Whether a request applied its own proxy to the shared session: undefined
// (255) at start, set when a request applies one, cleared when a later
// request without one restores direct access.
extern tool::byte_v session_proxy_set;

} // namespace http
