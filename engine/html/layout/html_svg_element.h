// The elements below an SVG root (flow 17): none takes part in the box
// flow. Each one's "layout" is a vector shape built from its attributes in
// the user coordinates of the nearest root, kept in its record with its
// transform, bounds and paint.
//
// Shapes by tag: CIRCLE, ELLIPSE (two arcs), RECT (plain or rounded: a
// missing rx or ry takes the other's value), LINE (an unfilled figure),
// PATH (the path data reader; its errors keep the segments before them),
// POLYLINE and POLYGON ("points"; a polyline whose last point is its first
// is closed) and USE (the shape of the element "#id" names, the use
// element's attributes under the referenced ones: the referenced values
// win). G and SWITCH have no shape of their own. Lengths without a unit
// are user units; percentages refer to the root's viewbox size.
//
// The record is rebuilt when it is dirty (every attribute change or
// removal, a reset, creation) or the used style changed; the paint
// (html_svg_paint.cpp) is resolved after each build.
//
// Walks over a subtree (bounds, drawing, hit testing) never recurse: deep
// markup costs heap, not stack. Every build takes its bytes from the SVG's
// budget (html_svg_budget.h): the element's, its shape's commands or
// points (a USE's too) and the gradient stops its paint takes; an element
// that finds no room gets no shape and no paint, and a shape that does not
// fit whole is left out whole.
#pragma once

#include <cstdint>

#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_svg_root.h"

namespace html {

class document;

// Reads the points of a "points" text: each coordinate a length (a number,
// an optional unit; bare numbers are user units) against the reference
// size, x horizontally, y vertically; white space and commas between.
struct svg_points_reader {
  tool::slice<char16_t> text;
  view* v;
  element* e;
  gool::geom::size_t<int> ref;
  // False when no further pair can be read.
  bool next(gool::pointf& out);
};

struct svg_gradient_stop {
  tool::float_v offset;
  gool::argb color = gool::argb(0, 0, 0, 255);
};

class block_svg_element : public block {
  TOOL_CLASS_ID("block_svg_element", block)

 public:
  explicit block_svg_element(tag_id t) : block(t) {}
  block_svg_element(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  class layout_data : public block::layout_data {
    TOOL_CLASS_ID("html::block_svg_element::layout_data", block::layout_data)

   public:
    ~layout_data() override { give_back(); }
    void reset() override;
    bool is_valid() const override { return true; }
    int flow_code() const { return flow_svg_element; }
    // Returns the units the last build took to the budget they came from.
    void give_back();

    uint8_t dirty = 1;
    gool::rectf bounds;
    tool::handle<gool::path> path;
    gool::affine_mtx transform;
    tool::handle<gool::brush> fill;
    tool::handle<gool::brush> stroke;
    float stroke_width = 1;
    int line_join = 0;
    float miter_limit = 4;
    int line_cap = 0;
    tool::array<float> dashes;
    float dash_offset = 0;
    // The used style the last build read (the change test).
    const void* built_style = nullptr;
    // What the last build took of its SVG's budget.
    tool::handle<svg_budget> charged;
    uint64_t charge = 0;
  };

  static element* setup(view* v, element* e);

  int layout_type() const override { return flow_svg_element; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  bool is_svg_child() const override { return true; }
  void release_context(void* reason) override;
  bool on_attr_changed(view* v, symbol_v name) override;
  bool on_attr_removed(view* v, symbol_v name) override;
  // Not part of any flow: no size of its own.
  void calc_intrinsic_widths(view* v) override {}
  int layout_width(view* v, int w) override { return 0; }
  int layout_height(view* v, int h) override { return 0; }
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override {}
  // The point (in the parent's user coordinates) through the inverse of
  // the element's transform; the element when its filled area holds it.
  element* find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) override;

  // Builds the shape (when dirty or restyled) and resolves the paint.
  void build_geometry(view* v);
  gool::rectf get_bounds(view* v);
  // Draws the element and its descendants in its parent's user space.
  void draw_svg(view* v, gool::graphics* gx, bool flag);
  // Bounds, transform, fill and stroke from the used style.
  void resolve_paint(view* v, document* d);
  // The gradient brush that url(#id) names; null when there is none.
  tool::handle<gool::brush> reference_brush(view* v, tool::slice<char16_t> id);

  layout_data& svg_data() const;
  // The point into the element's own user coordinates (inverse transform).
  gool::pointf from_parent(gool::pointf p) const { return svg_data().transform.inverse_apply(p); }
  gool::pointf to_parent(gool::pointf p) const { return svg_data().transform.apply(p); }
};

static_assert(sizeof(block_svg_element) == sizeof(element), "a layout class adds no fields to the element");

// The transform list of the element's used style applied to the identity
// (last function first); the identity without one.
gool::affine_mtx svg_style_transform(view* v, element* e);

// A gradient's stop children in document order, at most `limit` of them;
// true when some offset was a percentage. `more` (when given) tells whether
// a stop was left for the limit.
bool svg_collect_stops(view* v, tool::array<svg_gradient_stop>& out, element* gradient, uint32_t limit = UINT32_MAX,
                       bool* more = nullptr);
// The offset of a stop: a leading number, "%" dividing it by 100, held in
// [0, 1]; undefined when no number leads.
tool::float_v svg_stop_offset(const element* stop);

// The colour with its alpha scaled by an opacity byte (above 254: as it is).
gool::argb svg_with_opacity(gool::argb c, int opacity);

// Draws what lies below an SVG root or element.
void svg_draw_children(view* v, gool::graphics* gx, element* e, bool flag);
// The root's content: clipped to the box at `at`, viewbox mapped, tree
// drawn antialiased.
void svg_draw_root(view* v, gool::graphics* gx, element* root, const svg_root_data& d, gool::geom::size_t<int> dim,
                   gool::geom::point_t<int> at);
// The children of an SVG root or element under a point of its user
// coordinates, topmost first; null when none answers.
element* svg_find_child_at(view* v, element* e, gool::pointf at, hit_mode mode, hit_flag flag);
// From an element's top to its alignment line (by its vertical-align).
int svg_baseline_offset(view* v, element* e);
// The used direction is right to left.
bool svg_is_rtl(view* v, element* e);

}  // namespace html
