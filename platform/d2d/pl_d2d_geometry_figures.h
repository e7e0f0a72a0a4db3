// The figures a geometry holds, and what is computed from them without a
// device: tight bounds, flattening into polygons, the fill hit test, and the
// conversion of endpoint arcs to their centre form and to cubic curves.
//
// A figure starts at a point and runs through its segments; it is filled or
// hollow (hollow figures are stroked only) and open or closed (filling closes
// an open figure with a straight edge all the same). Segments keep the form
// they were added in, so a geometry streamed into a sink gives back the same
// calls: lines, quadratic and cubic curves, and arcs in the endpoint form the
// sinks take (size, rotation in degrees, sweep direction, large or small).
//
// Coordinates are floats as the sinks give them; computations run in double.
// A transform is the 3 x 2 row-vector matrix of the layer:
//   x' = x m11 + y m21 + dx,  y' = x m12 + y m22 + dy.
//
// Costs: bounds and the hit test are linear in the segments (curves flattened
// on the way for the hit test: a cubic of control-polygon bend b becomes
// about sqrt(0.75 b / tolerance) lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::d2d {

struct dpoint {
  double x = 0, y = 0;
  friend bool operator==(const dpoint&, const dpoint&) = default;
};

struct affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  dpoint apply(dpoint p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  // This transform followed by `then`.
  affine then(const affine& t) const;
  bool is_identity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
};

// The tolerance the layer flattens with when a caller gives 0 or less.
inline constexpr double default_flattening_tolerance = 0.25;

struct arc_form {
  double rx = 0, ry = 0;
  double rotation_degrees = 0;
  bool clockwise = false;  // on screen (y down): towards growing angles
  bool large = false;
};

struct segment {
  enum kind_t : uint8_t { LINE, QUADRATIC, CUBIC, ARC };
  kind_t kind = LINE;
  // LINE: p[0] the end. QUADRATIC: p[0] control, p[1] end. CUBIC: p[0],
  // p[1] controls, p[2] end. ARC: p[0] the end.
  dpoint p[3];
  arc_form arc;        // ARC only
  uint32_t flags = 0;  // the segment flags the sink had when it was added
  dpoint end() const { return kind == CUBIC ? p[2] : kind == QUADRATIC ? p[1] : p[0]; }
};

inline segment line_segment(dpoint end) {
  segment s;
  s.p[0] = end;
  return s;
}
inline segment quadratic_segment(dpoint control, dpoint end) {
  segment s;
  s.kind = segment::QUADRATIC;
  s.p[0] = control;
  s.p[1] = end;
  return s;
}
inline segment cubic_segment(dpoint c1, dpoint c2, dpoint end) {
  segment s;
  s.kind = segment::CUBIC;
  s.p[0] = c1;
  s.p[1] = c2;
  s.p[2] = end;
  return s;
}
inline segment arc_segment(dpoint end, const arc_form& a) {
  segment s;
  s.kind = segment::ARC;
  s.p[0] = end;
  s.arc = a;
  return s;
}

struct figure {
  dpoint start;
  bool filled = true;
  bool closed = false;
  std::vector<segment> segments;
};

enum class fill_rule : uint8_t { EVEN_ODD, NON_ZERO };

struct figure_set {
  std::vector<figure> figures;
  fill_rule rule = fill_rule::EVEN_ODD;
  size_t segment_count() const;
};

// One closed polygon of a flattened figure (the closing edge implied).
using polygon = std::vector<dpoint>;

// A cubic piece of a figure in its own (or a transformed) space.
struct cubic_piece {
  dpoint p0, c1, c2, p3;
};

// The centre form of an endpoint arc from `from` to `to`: radii (grown as
// needed for the chord, as the path syntax grows them), start angle and
// sweep in radians (positive clockwise on screen) of the unrotated ellipse.
// False when the arc is a straight line (equal ends are no arc at all: the
// caller adds nothing; a zero radius: a line to `to`).
struct arc_centre {
  dpoint centre;
  double rx = 0, ry = 0, phi = 0;  // phi: the ellipse's rotation, radians
  double start = 0, sweep = 0;
};
bool arc_to_centre(dpoint from, dpoint to, const arc_form& a, arc_centre& out);

// The arc as cubic curves of at most a quarter turn each, the last one
// ending exactly at `to`. A degenerate arc (see above) appends one line's
// cubic (or nothing for equal ends).
void arc_to_cubics(dpoint from, dpoint to, const arc_form& a, std::vector<cubic_piece>& out);

// Lines and curves of every figure, in the given space, as cubics (lines
// become cubics with controls on the line). Hollow figures are included
// when `with_hollow`; each figure starts with `begin` at its start point.
struct figure_walk {
  virtual ~figure_walk() = default;
  virtual void begin(dpoint start, const figure& f) = 0;
  // Before the lines and cubics of each segment of the figure.
  virtual void segment_start(const segment&) {}
  virtual void line(dpoint to) = 0;
  virtual void cubic(dpoint c1, dpoint c2, dpoint to) = 0;
  virtual void end(const figure& f) = 0;
};
void walk_figures(const figure_set& s, const affine& m, bool with_hollow, figure_walk& w);

// The smallest rectangle holding every point of every figure (curves by
// their extremes, not their control points) under the transform; false for
// a set without figures (the rectangle is then left as it is).
bool tight_bounds(const figure_set& s, const affine& m, double& left, double& top, double& right, double& bottom);

// The filled figures as polygons, curves flattened so that no point of the
// curve lies further than `tolerance` from its polygon.
std::vector<polygon> flatten(const figure_set& s, const affine& m, double tolerance, bool with_hollow = false);
// One curve's points after its start, appended to `out`.
void flatten_cubic(const cubic_piece& c, double tolerance, polygon& out);

// Whether the point lies inside the polygons by the rule (boundary points
// may fall either way).
bool polygons_contain(const std::vector<polygon>& polys, fill_rule rule, dpoint p);

}  // namespace platform::d2d
