// html::list_marker: the "::marker" element a list item shows, kept by the
// item's layout data and rebuilt only when the item's list-style type or
// ordinal changes; the text such a marker shows; and the line of its own
// an inside marker takes before a block.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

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

// The list-style-type codes the marker painting reads. Any other non-zero
// code is the character the marker shows.
enum list_style_code : int32_t {
  LIST_NONE = 0,
  LIST_DISC = 1,
  LIST_CIRCLE = 2,
  LIST_SQUARE = 3,
  LIST_DECIMAL = 4,
  LIST_LOWER_ROMAN = 5,
  LIST_UPPER_ROMAN = 6,
  LIST_LOWER_ALPHA = 7,
  LIST_UPPER_ALPHA = 8,
  LIST_INDEX = 9,
  LIST_TREE_LINE = 11,
};

// The marker type a list item's style asks for: its list-style-type, disc
// where none is given (the property's initial value, which the master
// style sheet gives only UL and OL a type other than): an element or a
// ::before or ::after displayed as a list item outside a list draws a disc.
int32_t used_list_style_type(const style& s);

// The text of a text marker of that type for the ordinal n: decimal "12.",
// roman "iv." / "IV.", alphabetic "b." / "AA.", index "3" (no full stop); a
// character code gives that one character. Bullets, tree lines and none
// have no text (an empty string).
tool::ustring list_marker_text(int32_t type, int32_t n);

// The line of its own an inside marker makes at the top of its item's
// content when that content starts with a block: the marker is the first
// inline box of the item, and the block that follows it closes the line
// it stands in. True, with the line's height and baseline below the
// content top, for a list item laid out as a block flow whose marker shows
// something, lies inside and is followed by no inline content (an item
// whose content starts with text keeps the marker in that text's first
// line). The item's block layout starts its children below the line.
bool inside_marker_line(view* v, element* item, int& height, int& baseline);

// The span of one paint of a tree, in which nothing changes the lists:
// element::list_item_number remembers the last ordinal it answered, so an
// item asked after its preceding sibling counts on from it instead of back
// to the start of the list. Passes nest (a popup painted from inside a
// paint has a memory of its own); outside every pass each item counts
// back. Not for spans in which the tree, attributes or styles may change.
class list_numbering_pass {
 public:
  list_numbering_pass();
  ~list_numbering_pass();
  list_numbering_pass(const list_numbering_pass&) = delete;
  list_numbering_pass& operator=(const list_numbering_pass&) = delete;

  // What the pass remembers (html_list_marker.cpp).
  struct memo;

 private:
  memo* outer;
};

}  // namespace html
