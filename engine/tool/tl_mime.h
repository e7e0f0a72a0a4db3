// The extension-to-MIME-type table and its lookups.
//
// 563 rows of (extension, MIME list), scanned in order; a list holds one
// MIME type or several joined by ",", the first being the extension's type.
// Extensions compare exactly ("c" and "C" are two rows, "HTML" has none).
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

struct mime_def {
  const char* extension;
  const char* mime_types;  // "image/jpeg,image/pjpeg"
};
slice<mime_def> mime_table();

// The first MIME type of the first row with the extension; empty when none.
slice<char> mime_type_of_extension(slice<char> extension);
// The MIME type of the text after the path's last "."; empty without one.
string mime_type_of_path(slice<char> path);
// The extensions of every row that lists a type matching the wildcard
// pattern ("image/*"); a row comes once per matching type.
array<string> extensions_of_mime_type(const char* pattern);

}  // namespace tool
