// Gradients of backgrounds, foregrounds, fills and strokes: the value
// objects a style holds (html::gradient and its kinds) and the reader of
// the "linear-gradient" and "radial-gradient" functions.
//
// A gradient is built once by its reader and then shared by style records
// without change; clone() gives a copy that may be changed. Gradients
// compare and hash by content (kind, geometry and stops), so the style pool
// keeps equal records once.
//
//   html::null_gradient     kind 0: "no gradient" (one shared per process,
//                           shared_null_gradient)
//   html::linear_gradient   kind 1: the start and end points of the
//                           gradient line and its angle, any of them
//                           undefined when not written
//   html::radial_gradient   kind 2: a shape code (0 explicit radii, 1 circle
//                           sized by keyword, 2 ellipse sized by keyword), a
//                           size keyword (0 closest-side, 1 closest-corner,
//                           2 farthest-side, 3 farthest-corner), the centre,
//                           the radii, and a third point no reader sets
#pragma once

#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

class view;
class element;

// A point or a pair of radii: x, then y.
struct length_pair_v {
  length_v x;
  length_v y;

  length_pair_v() = default;
  length_pair_v(const length_v& a, const length_v& b) : x(a), y(b) {}
  bool operator==(const length_pair_v& o) const { return x == o.x && y == o.y; }
  bool operator!=(const length_pair_v& o) const { return !(*this == o); }
};

// One colour stop; the position is a fraction of the gradient line,
// undefined when the stop has none.
struct gradient_stop {
  gool::color_v color;
  tool::float_v position;
};

class gradient : public tool::resource {
 public:
  gradient() = default;
  ~gradient() override = default;

  // 0 null, 1 linear, 2 radial.
  virtual int type() const = 0;
  // The kind, the stops and (in the kinds) the geometry.
  virtual uint32_t hash() const;
  // Same kind and number of stops; the kinds add that the same parts of
  // the geometry are defined (their values are not compared).
  virtual bool is_compatible(const gradient& other) const;
  // No stops, or a stop whose colour is not opaque.
  bool is_transparent() const;
  // Same kind, geometry and stops (positions compared as numbers, so no
  // position equals 0).
  virtual bool equal(const gradient& other) const;
  bool not_equal(const gradient& other) const { return !equal(other); }
  bool operator==(const gradient& other) const { return equal(other); }
  // A new gradient of the same kind with the same content.
  virtual tool::handle<gradient> clone() const = 0;
  // A function value named after the kind ("linear-gradient",
  // "radial-gradient"), without arguments; undefined for the null kind.
  virtual tool::value to_value() const = 0;

  // Appends a stop, keeping the declaration's order.
  void add_stop(tool::float_v position, gool::color_v color);
  // Fills in the positions the stops lack, so that every stop has one:
  // a position below the one before it is raised to it; a run without
  // positions is spread evenly between its defined neighbours, a missing
  // first neighbour counting 0 and a missing last one 1 (a lone stop
  // without a position lands at 1). False, nothing done, without stops.
  bool normalize_stops();

  // --- interpolation (html_style_interpolation.cpp) ------------------------------------
  // Gradients of a transition: this one is the working copy, `from` and
  // `to` its two ends, all of one kind with as many stops as this one
  // (the caller's promise; a missing stop reads as the array's spare one).
  // Each stop of this gradient moves to progress t: its position, when the
  // start's stop has one, by from + (to - from) * t (an unset end position
  // counts 0), else it keeps its own; its colour by gool::morph of the two
  // colours. Then the stops are normalized.
  void morph_stops(view* v, element* e, const gradient& from, const gradient& to, double t);
  // The stops, then the geometry (length_v::morph) of the kind.
  virtual void morph(view* v, element* e, const gradient& from, const gradient& to, double t);

  tool::array<gradient_stop> stops;

 protected:
  bool stops_equal(const gradient& other) const;
};

class null_gradient : public gradient {
  TOOL_CLASS_ID("null_gradient", gradient)

 public:
  int type() const override { return 0; }
  tool::handle<gradient> clone() const override;
  tool::value to_value() const override { return tool::value(); }
};

class linear_gradient : public gradient {
  TOOL_CLASS_ID("linear_gradient", gradient)

 public:
  int type() const override { return 1; }
  uint32_t hash() const override;
  bool is_compatible(const gradient& other) const override;
  bool equal(const gradient& other) const override;
  tool::handle<gradient> clone() const override;
  tool::value to_value() const override;
  // The four lengths, start x and y then end x and y; the angle moves when
  // the start gradient has one and becomes unset when it has none.
  void morph(view* v, element* e, const gradient& from, const gradient& to, double t) override;

  length_pair_v start;
  length_pair_v end;
  tool::float_v angle;  // radians
};

class radial_gradient : public gradient {
  TOOL_CLASS_ID("radial_gradient", gradient)

 public:
  radial_gradient(int shape_code, int size_code) : shape(shape_code), size(size_code) {}
  int type() const override { return 2; }
  uint32_t hash() const override;
  bool is_compatible(const gradient& other) const override;
  bool equal(const gradient& other) const override;
  tool::handle<gradient> clone() const override;
  tool::value to_value() const override;
  // The six lengths of the centre, the radii and the third point, x
  // before y; the shape and size codes stay.
  void morph(view* v, element* e, const gradient& from, const gradient& to, double t) override;

  int32_t shape;
  int32_t size;
  length_pair_v center;
  length_pair_v radii;
  length_pair_v third_point;
};

// The one null gradient of the process, made on first use.
gradient* shared_null_gradient();

// --- reading gradients ------------------------------------------------------------------------
// A gradient function into `out`: the none marker gives the shared null
// gradient. "linear-gradient" takes an optional start point, an optional
// end point and an optional angle, "radial-gradient" an optional shape
// (with an "at" centre) or a centre followed by an optional size; every
// parameter after them is a colour stop, a colour or a [colour,
// percentage] pair. A function needs two parameters at least. A stop that
// is neither ends the reading with false, the gradient with the stops
// before it already stored in `out`. Any other value: false, `out`
// unchanged.
bool parse_gradient(tool::handle<gradient>& out, const tool::value& v);

// A point parameter: one or two of "to", "left", "right", "top",
// "bottom", "center" and lengths; "to" (first only) mirrors the side
// keywords, since the point is where the gradient starts. Coordinates not
// given are 50%.
bool parse_gradient_point(const tool::value& param, length_pair_v& out);
// The ending shape and an optional "at" centre. Before "at", in any
// order: "circle" or "ellipse", a size keyword, or radii (one for a
// circle, two for an ellipse, either word may be left out); a shape word
// or a size keyword alone reaches with its keyword (the farthest corner
// when none is written), and the shape is an ellipse unless "circle" is
// written. After "at", one or two of "left", "right", "top", "bottom",
// "center" and lengths, read as a point without "to". A parameter that
// starts with "at" keeps the ellipse to the farthest corner. False when
// nothing of a shape was read (radii alone are the point form's centre)
// or an item fits none of these, the outputs then unchanged.
// At most two items: a shape keyword and a size keyword, or one or two
// radius lengths.
bool parse_radial_size(const tool::value& param, int& shape, int& size, length_pair_v& radii);
// "closest-side" and "contain" 0, "closest-corner" 1, "farthest-side" 2,
// "farthest-corner" and "cover" 3.
bool parse_radial_size_keyword(const tool::value& v, int& out);

}  // namespace html
