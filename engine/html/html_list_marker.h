// html::list_marker: the "::marker" element a list item shows, kept by the
// item's layout data and rebuilt only when the item's list-style type or
// ordinal changes.
#pragma once

#include <cstdint>

#include "engine/html/html_element.h"
#include "engine/tool/tl_handle.h"

namespace html {

class list_marker : public tool::resource {
 public:
  list_marker() = default;

  // The cached marker serves an item of that type and ordinal.
  bool is_valid_for(int32_t item_type, int32_t item_number) const {
    return element && type == item_type && number == item_number;
  }

  // The list-style-type code and the ordinal the marker was made for; the
  // marker painter sets both whenever it rebuilds `element`.
  int32_t type = 0;
  int32_t number = 0;
  // The element holding the marker text; null until made.
  tool::handle<html::element> element;
};

} // namespace html
