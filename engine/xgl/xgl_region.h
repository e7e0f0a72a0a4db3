// xgl::region: an area made of whole pixels, over pixman's regions. Paths
// become regions for their boolean combination (xgl::path::combine): a
// pixel belongs to a path's region when its centre lies inside the path by
// its fill rule; the result goes back to a path as the region's outline.
#pragma once

#include <pixman.h>

namespace xgl {

class path;

class region {
 public:
  enum op_t { UNION, INTERSECT, XOR, DIFFERENCE };

  region();
  ~region();
  region(const region&) = delete;
  region& operator=(const region&) = delete;

  // The pixels whose centres the path encloses. A path whose bounds hold
  // more than 2^26 pixels is refused (the region stays empty).
  bool set_path(const path& p);
  // This region combined with the other: for DIFFERENCE, this minus the
  // other.
  void op(const region& other, op_t mode);
  bool is_empty() const;
  // The rectangles of the region, in bands from the top.
  const pixman_box32_t* boxes(int& count) const;
  // Appends the region's outline to the path: one closed figure per
  // boundary loop, with axis-aligned edges at whole-pixel coordinates (outer
  // loops clockwise on screen, holes the other way), so that it fills the
  // region with either fill rule.
  void boundary_path(path& out) const;

 private:
  pixman_region32_t _r;
};

}  // namespace xgl
