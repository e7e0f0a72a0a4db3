/*
 * Tags are compared by value in linear scans, and each add or cancel changes at most one entry.
 * The add methods look only at their own list, so the caller tries the cancel methods first when a
 * choice undoes a pending one.
 */
#include "engine/html/behaviors/editing/html_pending_spans.h"

#include "engine/tool/tl_assert.h"

namespace html {
namespace behavior {

namespace {

bool holds(tool::slice<tag_id> list, tag_id t) {
  for (const tag_id& x : list)
    if (x.val() == t.val()) return true;
  return false;
}

// Order counts: {b, strong} and {strong, b} differ, so both may be pending at once.
bool same_list(tool::slice<tag_id> a, tool::slice<tag_id> b) {
  if (a.length != b.length) return false;
  for (uint32_t i = 0; i < a.length; ++i)
    if (a[i].val() != b[i].val()) return false;
  return true;
}

}  // namespace

void pending_spans::add_tag_to_apply(tag_id t) {
  // A duplicate is reported and dropped, so a single cancel is enough to take a tag out.
  if (!TOOL_ASSERT(!holds(apply_, t))) return;
  apply_.push(t);
}

void pending_spans::add_tag_list_to_remove(tool::slice<tag_id> list) {
  for (const tag_list& l : remove_)
    if (!TOOL_ASSERT(!same_list(l, list))) return;
  remove_.push(tag_list(list));
}

bool pending_spans::cancel_tag_to_apply(tool::slice<tag_id> list) {
  for (const tag_id& t : list)
    for (int i = 0; i < apply_.size(); ++i)
      if (apply_[i].val() == t.val()) {
        apply_.remove(i);
        return true;
      }
  return false;
}

bool pending_spans::cancel_list_to_remove(tag_id t) {
  // Backwards, so the latest choice goes first: with {b, strong} and then {b} pending, cancelling
  // b leaves {b, strong}.
  for (int i = remove_.size() - 1; i >= 0; --i)
    if (holds(remove_[i], t)) {
      remove_.remove(i);
      return true;
    }
  return false;
}

bool pending_spans::applies_any(tool::slice<tag_id> list) const {
  for (const tag_id& t : list)
    if (holds(apply_, t)) return true;
  return false;
}

bool pending_spans::removes_any(tool::slice<tag_id> list) const {
  for (int i = remove_.size() - 1; i >= 0; --i)
    for (const tag_id& t : list)
      if (holds(remove_[i], t)) return true;
  return false;
}

void pending_spans::clear() {
  apply_.clear();
  remove_.clear();
}

}  // namespace behavior
}  // namespace html
