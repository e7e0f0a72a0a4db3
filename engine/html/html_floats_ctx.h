// html::floats_ctx: the floats registered in one block formatting context,
// left and right, each with the vertical position it was placed at. Block
// layout places its floats through it and hit testing finds them again.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

class floats_ctx : public tool::resource {
 public:
  struct placed {
    int y;
    tool::weak_handle<element> e;
  };
  floats_ctx(view* v, element* owner);
  ~floats_ctx() override;

  // Holds no left and no right float.
  bool is_empty() const { return left.size() == 0 && right.size() == 0; }
  // Forgets every float and starts over at the owner's content width.
  void clear(view* v);
  void add_left(view* v, int y, element* e);
  void add_right(view* v, int y, element* e);

  tool::weak_handle<element> owner;
  tool::array<placed> left;
  tool::array<placed> right;
  // The width the floats leave on each side, from the owner's content width.
  int left_edge = 0;
  int right_edge = 0;
};

} // namespace html
