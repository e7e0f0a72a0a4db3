// Text made safe to stand inside HTML markup and attribute values.
#pragma once

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// The text with '"', '&', '\'', '<' and '>' written as "&quot;", "&amp;",
// "&apos;", "&lt;" and "&gt;", and every character below 32 as "&#" and
// its decimal code and ";".
ustring html_escape(slice<char16_t> text);

}  // namespace tool
