// html::view: the object that shows a document in a window, as the document
// tree sees it. The tree asks its view to queue updates of elements, to
// absorb changes made inside a batch of edits, for the owner of a shown
// popup, for its media variables, its debug flag and the script host it
// shares with its documents, and to repaint areas.
//
// Only the operations the tree calls are declared here; the view's own
// class brings the window, the update queue, popups, events and painting.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;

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

class view : public virtual tool::resource, public tool::weakable, public media_var_provider {
 public:
  ~view() override = default;

  // Queues an update of a connected element.
  virtual void add_to_update(element* e, int kind) = 0;
  // ORs the kind into the element's pending update and queues the element
  // when nothing was pending.
  virtual void request_update(element* e, int kind) = 0;
  // Whether the caller must request the update of an edited element
  // itself: false when an open batch of edits absorbs the change (the
  // element is the batch's root or inside it, or not connected; the batch
  // records the mask and the element drops its layout).
  virtual bool absorb_change(element* e, uint32_t mask) = 0;
  // Records that the element's children changed.
  virtual void note_children_changed(element* e, uint32_t mask) = 0;
  // The element that owns the open popup whose root is `popup`, or null.
  virtual element* popup_owner_of(element* popup) = 0;
  virtual bool is_debug_mode() = 0;
  // The object the view shares with the script contexts of its documents.
  virtual tool::resource* script_host() = 0;
  // Repaints an area of an element (an empty area: its whole box).
  virtual void refresh_area(element* e, const gool::geom::rect_t<int>& area) = 0;
};

} // namespace html
