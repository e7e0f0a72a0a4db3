// html::selection_ctx: the selection a behavior keeps for its element (a
// selectable area, a plain-text or a rich-text editor). A behavior that
// lets the user select derives from it and hands it out through
// ctl::get_selection_ctx; script Selection objects hold one counted
// reference to it, so a selection outlives the element its behavior left.
//
// element::get_selection finds the selection an element stands in: that
// of the first behavior in its chain that keeps one, else its parent's,
// and so on up the tree.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

class selection_ctx : public virtual tool::resource {
 public:
  ~selection_ctx() override = default;
};

}  // namespace html
