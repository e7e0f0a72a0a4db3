// html::layout_data: the layout record of an element, as the element holds
// it. Every element starts with the shared "none" record; the layout
// services replace it with a record of the element's own when the element
// gets a layout, and fill it while they lay the element out.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

class element;

class layout_data : public tool::resource {
 public:
  layout_data() = default;
  ~layout_data() override = default;
  // The element lets go of the record (it is destroyed, or drops its
  // layout): the record drops what it holds for the element.
  virtual void on_element_release(element* e) {}
  // Empties the record in place, for an owner that keeps one record for
  // its whole life.
  virtual void reset() {}
};

} // namespace html
