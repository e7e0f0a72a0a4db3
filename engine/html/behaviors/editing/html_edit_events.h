// The behavior events the editing code posts for an editor's element and
// the edit reasons they carry: "input" after every committed, folded,
// undone or redone step; "content-change" after a tag change;
// "content-modification" when the document's modified state flips (reason
// 1 modified, 0 not).
#pragma once

#include <cstdint>

namespace html {
namespace behavior {

enum edit_reason : int {
  EDIT_REASON_NONE = 0,
  EDIT_REASON_INSERT_TEXT = 1,
  EDIT_REASON_DELETE_CHAR = 2,
  EDIT_REASON_DELETE_RANGE = 3,
  EDIT_REASON_UNDO_REDO = 4,
  EDIT_REASON_TYPING_MERGED = 5,
  EDIT_REASON_DELETION_MERGED = 6,
  EDIT_REASON_OTHER = 7,
};

// The reason of a "content-change" that a tag change posts.
inline constexpr int content_change_tag_reason = 4;

}  // namespace behavior
}  // namespace html
