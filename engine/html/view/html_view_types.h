// The small types that the view's callers name without needing the view:
// update kinds and change masks of the update queue and the edit batches,
// the insertion modes of markup, media-variable tables and their
// providers, the receivers and the ring of the view's diagnostics, and the
// event codes the view raises itself.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

// Kinds of element updates, in increasing strength: a queued request for an
// element keeps the strongest kind asked for.
enum update_kind : int {
  UPDATE_NONE = 0,
  UPDATE_RESTYLE = 1,
  UPDATE_REPAINT = 2,
  UPDATE_REPOSITION = 3,
  UPDATE_RESIZE = 4,
  UPDATE_RELAYOUT = 5,  // a structural change that concerns the parent too
};

// Where markup goes relative to an element (insert_markup,
// html_tree_builder.h, and view::set_element_html).
enum insert_mode : int {
  replace_content = 0,  // the element's children are replaced
  insert_at = 1,        // at a child index of the element (0 when none is given)
  append = 2,           // after the element's children
  replace_element = 3,  // in place of the element, which is detached
  insert_before = 4,
  insert_after = 5,
};

// What a batch of edits recorded about an element.
enum change_mask : uint32_t {
  CHANGE_CHILDREN_ADDED = 1,
  CHANGE_CHILDREN_REMOVED = 2,
  CHANGE_ATTRIBUTES = 4,
  CHANGE_CONTENT = 8,
};

// Media-query variables by name.
using media_var_table = tool::dictionary<tool::ustring, tool::value, 11>;

// Something that keeps media variables: a view, or an object a document
// consults before its view.
class media_var_provider {
 public:
  virtual ~media_var_provider() = default;
  virtual media_var_table& get_media_vars() = 0;
};

// A receiver of a view's diagnostics (a script console, a host callback).
class view_debug_output : public tool::resource {
 public:
  virtual void output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) = 0;
};

// One buffered diagnostic.
struct debug_message {
  uint32_t subsystem = 0;
  uint32_t severity = 0;
  tool::ustring text;
};

// A ring of the newest messages: once full, each push drops the oldest. A
// ring of capacity 0 drops every push.
class debug_ring {
 public:
  explicit debug_ring(int capacity) : cap(capacity > 0 ? capacity : 0) { items.size(cap); }
  void push(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text);
  int size() const { return count; }
  // The i-th message held, oldest first.
  const debug_message& at(int i) const { return items[(read + i) % cap]; }
  void clear() { read = write = count = 0; }

 private:
  tool::array<debug_message> items;
  int cap;
  int read = 0;
  int write = 0;
  int count = 0;
};

}  // namespace html
