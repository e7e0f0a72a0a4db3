// The tag sets of the editing actions. Items are tag ids, the positions of
// the tags in the tag table of the HTML names module (32 P, 38 UL, 39 OL,
// 41 DIR, 42 MENU, 44 DIV, 46 BLOCKQUOTE, 47 DD, 48 DT, 49 LI, 53-58 H1-H6,
// 59 ADDRESS, 70 TD, 71 TH, 75 CAPTION, 94 FIELDSET, 95 LEGEND).
#pragma once

#include <cstdint>

#include "engine/tool/tl_tvalue.h"

namespace html {

inline constexpr uint32_t paragraph_tag_count = 8;
inline constexpr uint32_t list_tag_count = 4;
inline constexpr uint32_t block_container_tag_count = 11;

// P, H1-H6, BLOCKQUOTE: paragraph-like blocks.
extern const tool::int_v paragraph_tags[paragraph_tag_count];
// UL, OL, MENU, DIR: the lists the list actions work on.
extern const tool::int_v list_tags[list_tag_count];
// DIV, TD, TH, BLOCKQUOTE, CAPTION, ADDRESS, FIELDSET, LEGEND, DD, DT, LI.
extern const tool::int_v block_container_tags[block_container_tag_count];

// The tag model of the tag registry (tag::type_of), by which the editing
// code classes elements; a tag the registry does not hold is inline.
enum tag_model : int {
  TAG_MODEL_INLINE_BLOCK = 1,  // replaced elements and controls
  TAG_MODEL_BLOCK = 2,
  TAG_MODEL_INLINE = 3,
  TAG_MODEL_TABLE = 4,
  TAG_MODEL_SECTION = 5,
  TAG_MODEL_ROW = 6,
  TAG_MODEL_CELL = 7,
  TAG_MODEL_HIDDEN = 8,  // not rendered
};

// The content kind of the tag registry (tag::content_model_of).
enum tag_content : int {
  TAG_CONTENT_FLOW = 0,
  TAG_CONTENT_INLINE = 1,
};

bool is_paragraph_tag(int tag_id);
bool is_list_tag(int tag_id);
bool is_block_container_tag(int tag_id);

}  // namespace html
