// html::ctl: a behavior, the native control logic attached to an element by
// name. Attached behaviors form a chain from the element's `behaviors`
// handle, each holding the next; element operations that ask behaviors walk
// the chain in order, and the first behavior that answers decides.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

class element;

class ctl : public virtual tool::resource {
 public:
  ctl() = default;
  ~ctl() override = default;

  // Whether the element counts as holding no content, when this behavior
  // decides it: true with `empty` set when it answers, false to leave the
  // question to the next behavior.
  virtual bool is_empty(element* e, bool& empty) { return false; }
  // The element dropped its resolved style.
  virtual void on_style_reset(element* e) {}

  tool::handle<ctl> next;
};

} // namespace html
