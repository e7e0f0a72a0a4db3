// html::ctl: a behavior, the native control logic attached to an element by
// name. Attached behaviors form a chain from the element's `behaviors`
// handle, each holding the next; element operations that ask behaviors walk
// the chain in order, and the first behavior that answers decides.
#pragma once

#include "engine/gool/gool_names.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;
class view;

class ctl : public virtual tool::resource {
 public:
  ctl() = default;
  ~ctl() override = default;

  // Whether the element counts as holding no content, when this behavior
  // decides it: true with `empty` set when it answers, false to leave the
  // question to the next behavior.
  virtual bool is_empty(element* e, bool& empty) { return false; }
  // Whether a change of the attribute affects the element's style, when
  // this behavior decides it: true with `affects` set when it answers,
  // false to leave the question to the next behavior.
  virtual bool style_depends_on(element* e, gool::symbol attribute, bool& affects) { return false; }
  // The element dropped its resolved style.
  virtual void on_style_reset(element* e) {}
  // A style variable the behavior defines for the element; false to leave
  // it to the next behavior and the element.
  virtual bool get_var(view* v, element* e, gool::symbol name, tool::value& out) { return false; }

  tool::handle<ctl> next;
};

} // namespace html
