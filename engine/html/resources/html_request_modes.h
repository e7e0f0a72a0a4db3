// The modes of a request's origin rules (html_cors.h says what each one
// means) and what the page reads of its answer.
#pragma once

#include <cstdint>

namespace html {

// Which origin rules a request follows.
enum class request_mode : uint8_t {
  plain,        // the engine's own loads: documents, frames, style sheets, pictures, scripts, fonts
  cors,         // a script's read of any origin that allows it (fetch's default)
  no_cors,      // a script's request whose answer from another origin is opaque
  same_origin,  // a script's request to its own origin only
};

// Whether an answer of another origin must allow credentials.
enum class credentials_mode : uint8_t { omit, same_origin, include };

// What the page reads of the answer: all of it (its own origin), the
// filtered answer of another origin that allowed it, or nothing.
enum class response_tainting : uint8_t { basic, cors, opaque };

}  // namespace html
