// html::animation: an animator running on an element (a transition, a
// keyframe animation, an effect). The element keeps its running animators
// in a chain from its `animations` handle, each holding the next.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

class animation : public virtual tool::resource {
 public:
  animation() = default;
  ~animation() override = default;

  tool::handle<animation> next;
};

} // namespace html
