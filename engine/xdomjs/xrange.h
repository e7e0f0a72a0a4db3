// dvjs::range: the native state of a script Range, two DOM positions. It is
// shared by strong handles: whoever moves its ends (a tokenizer following
// its tokens) and the script objects over it see the same positions.
#pragma once

#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_handle.h"

namespace dvjs {

class range : public tool::resource {
 public:
  html::bookmark start;
  html::bookmark end;
};

}  // namespace dvjs
