// html::animation: an animator running on an element (a transition, a
// keyframe animation, an effect). The element keeps its running animators
// in a chain from its `animations` handle, each holding the next.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

class element;
class style;
class view;

class animation : public virtual tool::resource {
 public:
  animation() = default;
  ~animation() override = default;

  // Whether the animator changes the element's style (then the element's
  // used style is a private copy the animator writes into).
  virtual bool changes_style() const { return false; }
  // Writes the animated values into the element's private used style.
  virtual void apply_style(view* v, element* e, style* s) {}

  tool::handle<animation> next;
};

} // namespace html
