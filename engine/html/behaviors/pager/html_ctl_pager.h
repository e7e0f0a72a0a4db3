// The pager behavior's named paper sizes.
#pragma once

#include <cstdint>

#include "engine/html/style/html_length.h"
#include "engine/tool/tl_slice.h"

namespace html {

struct paper_size {
  tool::slice<char> name;  // lower case
  length_v width;
  length_v height;
};

inline constexpr uint32_t paper_size_count = 39;
// "letter", "legal", ... "fanfold-lgl-german", in a fixed order; built
// before the entry function, destroyed at exit last record first.
extern const paper_size paper_sizes[paper_size_count];

// The sheet size of a paper name (ASCII letters of any case): the first
// record with that name. Otherwise the text split at spaces and commas
// (runs of them count as one) must give exactly two lengths, the width and
// the height ("210mm 297mm", "8in,10in"); the answer is whether both are
// defined. The outputs are written only on success.
bool paper_size_by_name(tool::slice<char16_t> name, length_v& width, length_v& height);

}  // namespace html
