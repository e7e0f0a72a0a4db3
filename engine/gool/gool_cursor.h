// gool::cursor: a mouse cursor as a counted engine object. Documents cache
// the cursors their style sheets name, by URL.
#pragma once

#include "engine/tool/tl_handle.h"

namespace gool {

class cursor : public tool::resource {
 public:
  cursor() = default;
  ~cursor() override = default;
};

} // namespace gool
