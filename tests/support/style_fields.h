// Test support for the property values: every field of a computed style
// record as one line of text, and the fields in which two records differ.
#pragma once

#include <string>

#include "engine/html/style/html_style_record.h"

namespace dravin_test {

// "name=text" for every field of `after` whose text differs from
// `before`'s, in record order, joined by "; ". Lengths print as written
// ("12px", "50%"), keywords and integers as numbers, colours by name or
// rgb(), sides as "left top right bottom", undefined fields as "-".
std::string changed_fields(const html::style& before, const html::style& after);

}  // namespace dravin_test
