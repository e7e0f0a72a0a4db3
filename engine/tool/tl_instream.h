// tool::instream: a source of characters read one at a time, with the URL
// of what it reads and the number of the line it is on, for diagnostics.
// Readers (the markup scanner, the script markup tokenizer) pull characters
// with get_char until it answers 0, the end of the input.
#pragma once

#include <cstdint>

#include "engine/tool/tl_string_t.h"

namespace tool {

template <class C> class instream {
 public:
  explicit instream(const ustring& source_url) : url(source_url), line(1) {}
  virtual ~instream() = default;
  instream(const instream&) = delete;
  instream& operator=(const instream&) = delete;

  // The next character; 0 at the end of the input.
  virtual C get_char() = 0;

  // The URL of the input being read now.
  ustring url;
  // The line being read, 1 for the first.
  int32_t line;
};

}  // namespace tool
