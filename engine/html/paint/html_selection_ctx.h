// html::selection_ctx: a selection as painting and scripts read it: two
// positions (the anchor where the selection started and the caret where it
// ends, in either order), the element that owns the selection, and the
// three colours the text painting draws a selection with.
//
// A behavior that lets the user select (a selectable area, a plain-text or
// a rich-text editor) derives from it and hands it out through
// ctl::get_selection_ctx; script Selection objects hold one counted
// reference to it, so a selection outlives the element its behavior left.
// element::get_selection finds the selection an element stands in: that of
// the first behavior in its chain that keeps one, else its parent's, and so
// on up the tree.
//
// The base colours are those of a plain selection (an opaque black fill,
// opaque black selected text, an opaque white mark over selected
// elements); the editing behaviors answer the colours their styles give.
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

class selection_ctx : public virtual tool::resource {
 public:
  // Either position is valid.
  bool is_active() const { return anchor.valid() || caret.valid(); }
  // Both positions are valid and differ: there is something to paint.
  bool is_empty() const { return !anchor.valid() || !caret.valid() || anchor == caret; }
  // The two positions in document order.
  const bookmark& start() const { return caret < anchor ? caret : anchor; }
  const bookmark& end() const { return caret < anchor ? anchor : caret; }

  // The fill behind selected glyphs.
  virtual gool::argb background_color(view* v) { return gool::argb(0, 0, 0, 255); }
  // The fill laid over a wholly selected inline box.
  virtual gool::argb highlight_color(view* v) { return gool::argb(255, 255, 255, 255); }
  // The colour of selected glyphs; a zero alpha keeps their own colour.
  virtual gool::argb text_color(view* v) { return gool::argb(0, 0, 0, 255); }

  bookmark anchor;
  bookmark caret;
  // The element the selection belongs to (an editor); the view stops
  // answering the selection once it is gone.
  void set_owner(element* e) {
    owner = e;
    owned = e != nullptr;
  }
  tool::weak_handle<element> owner;
  bool owned = false;
};

} // namespace html
