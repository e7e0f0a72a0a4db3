// html::behavior::pending_spans: the inline formatting chosen at a
// collapsed caret, waiting for the next typed text - the tags to apply to
// it and the tag lists whose spans to remove from it.
//
// A tag is held at most once in tags_to_apply; no two equal lists (the
// same tags in the same order) in tag_lists_to_remove. Choosing the
// opposite of a pending choice cancels it instead of adding one. A new
// selection forgets both (clear). UI thread only.
#pragma once

#include "engine/html/base/html_names.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"

namespace html {
namespace behavior {

using tag_list = tool::array<tag_id>;

class pending_spans {
 public:
  tool::slice<tag_id> tags_to_apply() const { return apply_; }
  tool::slice<tag_list> tag_lists_to_remove() const { return remove_; }
  bool is_empty() const { return !apply_.size() && !remove_.size(); }

  // Preconditions (checked, reported): not yet held.
  void add_tag_to_apply(tag_id t);
  void add_tag_list_to_remove(tool::slice<tag_id> list);
  // Removes the first tag of the list that tags_to_apply holds.
  bool cancel_tag_to_apply(tool::slice<tag_id> list);
  // Removes the last pending removal whose list holds the tag.
  bool cancel_list_to_remove(tag_id t);
  // Whether any tag of the list is pending to be applied, or to be
  // removed.
  bool applies_any(tool::slice<tag_id> list) const;
  bool removes_any(tool::slice<tag_id> list) const;
  void clear();

 private:
  tool::array<tag_id> apply_;
  tool::array<tag_list> remove_;
};

}  // namespace behavior
}  // namespace html
