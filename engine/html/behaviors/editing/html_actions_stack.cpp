#include "engine/html/behaviors/editing/html_actions_stack.h"

namespace html {

const tool::int_v paragraph_tags[paragraph_tag_count] = {32, 53, 54, 55, 56, 57, 58, 46};
const tool::int_v list_tags[list_tag_count] = {38, 39, 42, 41};
const tool::int_v block_container_tags[block_container_tag_count] = {44, 70, 71, 46, 75, 59, 94, 95, 47, 48, 49};

namespace {
template <uint32_t N> bool contains(const tool::int_v (&set)[N], int tag_id) {
  for (const tool::int_v& t : set)
    if (t.is_defined() && t._v == tag_id) return true;
  return false;
}
}  // namespace

bool is_paragraph_tag(int tag_id) { return contains(paragraph_tags, tag_id); }
bool is_list_tag(int tag_id) { return contains(list_tags, tag_id); }
bool is_block_container_tag(int tag_id) { return contains(block_container_tags, tag_id); }

}  // namespace html
