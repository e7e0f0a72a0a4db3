// The tags of a suite page as the runner reads them to judge and rewrite
// it: start and end tags with their attributes, in document order. The
// scan passes over comments, doctypes and processing instructions, and
// over the raw text of script and style elements (a "<" inside them starts
// no tag). Names are lower-cased; attribute values are kept as written
// (no character references decoded), with where they stand in the text so
// that a rewrite can replace them.
//
// Costs: one pass over the text. Misuse: the offsets are the text's that
// was scanned; a rewrite that edits the text must scan it again (or edit
// from the last tag to the first).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/reftest/rt_text.h"

namespace reftest {

struct markup_attribute {
  std::string name;   // lower case
  std::string value;  // as written, quotes taken off
  size_t start = 0;   // where the attribute's name starts
  size_t end = 0;     // past its value (and closing quote)
};

struct markup_tag {
  std::string name;  // lower case, prefix included ("svg:rect")
  bool closing = false;
  size_t start = 0;     // the "<"
  size_t name_end = 0;  // past the name
  size_t end = 0;       // past the ">"
  std::vector<markup_attribute> attributes;

  const markup_attribute* attribute(const std::string& name) const;
};

// Calls `each` for every tag; stops when it answers false.
void each_tag(const std::string& markup, const std::function<bool(const markup_tag&)>& each);

}  // namespace reftest
