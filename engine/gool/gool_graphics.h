// The drawing interface of the graphics abstraction.
//
//   gool::path         a figure of the back end: move, line, quadratic and
//                      cubic curves, elliptic arcs, closed polygons.
//   gool::graphics     a drawing surface: the current fill and stroke, the
//                      transform, saved states and clipped layers, shapes,
//                      paths and images. The back ends implement it.
//   gool::paint_style  what drawing a vector image reads of the computed
//                      style of the element being painted; painting
//                      implements it over the element's style.
//
// Coordinates are device-independent floats after the current transform;
// every path and drawing call takes absolute coordinates unless its
// `relative` flag is set. The shape calls take their flags in the order
// (stroke, fill): the outline is drawn with the current stroke, the inside
// with the current fill.
//
// Both classes have two kinds of operations. Primitives (pure virtual) are
// what a back end implements on its device. Composed operations are
// implemented here once, from the primitives only, so that every back end
// draws them the same way: tiled and nine-part images, lines with arrow and
// disc ends, arcs, stars and rounded rectangles on the graphics; elliptic,
// tangent and endpoint arcs on the path. A back end may replace a virtual
// composed operation with a native one (its endpoint arc, say); the version
// here is the reference behaviour.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_affine.h"
#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/shandles/tl_safe_handles.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {
class element;
}

namespace gool {

class application;
class brush;
class resolution_provider;
class graphics;
class image;
class linear_brush;
class path;
class radial_brush;

using pointf = geom::point_t<float>;
using sizef = geom::size_t<float>;
using rectf = geom::rect_t<float>;
using pointi = geom::point_t<int>;
using sizei = geom::size_t<int>;
using recti = geom::rect_t<int>;

enum line_cap : uint8_t { CAP_BUTT = 0, CAP_SQUARE = 1, CAP_ROUND = 2 };
enum line_join : uint8_t { JOIN_MITER = 0, JOIN_BEVEL = 1, JOIN_ROUND = 2, JOIN_MITER_OR_BEVEL = 3 };

// How a picture is cut into nine parts and drawn into a larger area: the
// widths of the left, top, right and bottom bands, then the modes of the
// top and bottom edges, of the left and right edges, two words of the style
// code that draws shadows, and the mode of the centre. Mode 2 stretches a
// part; any other mode repeats it.
struct expansion {
  recti insets;
  int horizontal_mode = 0;
  int vertical_mode = 0;
  int shadow_x = 0;
  int shadow_y = 0;
  int center_mode = 0;
  static constexpr int STRETCH = 2;
};

// How one end of a line drawn by graphics::draw_line_with_ends looks.
struct line_end_mark {
  enum kind_t : int32_t { NONE = 0, ARROW = 1, DISC = 2 };
  // Any kind other than ARROW and DISC draws no mark.
  int32_t kind = NONE;
  // ARROW: half the width of the head; DISC: its horizontal radius.
  float width = 0;
  // ARROW: the head's length along the line; DISC: its vertical radius.
  float length = 0;
};

class path : public tool::resource_x<path>, public sh::shandle<path> {
 public:
  // --- primitives -------------------------------------------------------------------------
  virtual void reset() = 0;
  // Ends the open figure, if any, and starts a new one at the point.
  virtual void start_figure(pointf p, bool filled) = 0;
  virtual void move_to(pointf p, bool relative = false) = 0;
  virtual void line_to(pointf p, bool relative = false) = 0;
  virtual void quadratic_to(pointf end, pointf control, bool relative = false) = 0;
  virtual void cubic_to(pointf end, pointf control1, pointf control2, bool relative = false) = 0;
  // A segment of the ellipse (center, radii) from the angle `start` through
  // `sweep` (radians, positive towards +y), joined to the current point by
  // a line. A sweep of 0 adds the joining line only.
  virtual void add_arc(pointf center, sizef radii, float start, float sweep) = 0;
  // A rectangle with elliptic corners as one closed figure; the radii are
  // (rx, ry) of the top-left, top-right, bottom-right and bottom-left
  // corners, already small enough to fit.
  virtual void add_rounded_rect(pointf origin, sizef size, const sizef radii[4]) = 0;
  virtual void close() = 0;
  // Adds the points as one closed figure.
  virtual void add_polygon(tool::slice<pointf> points) = 0;
  virtual rectf bounds() const = 0;
  virtual bool is_empty() const = 0;
  // Where the last segment ended ((0, 0) on an empty path).
  virtual pointf current_point() const = 0;

  // --- composed -------------------------------------------------------------------------------
  // An elliptic arc from the current point to `end` as the path syntax gives
  // it: radii, the x axis rotation in radians, and the two choice flags.
  // Here: the centre form computed from the end points, drawn as cubic
  // curves of at most a quarter turn each; radii too small for the chord
  // grow until the arc reaches `end`, a zero radius draws a line.
  virtual void arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep, bool relative = false);
  // The arc of the ellipse (center, radii) from `start` through `sweep`: a
  // line (or, on an empty path, a move) to its start point, then the arc in
  // quarter turns. A radius below 1e-5 reaches the centre instead. At most
  // four quarter turns are drawn, then what is left after all of them.
  void arc(pointf center, sizef radii, float start, float sweep, bool relative = false);
  // The corner of radius `radius` between the line from the current point
  // to p1 and the line from p1 to p2, as the canvas arcTo draws it: a line
  // to where the circle touches the first line, then the circle's arc to
  // where it touches the second. Points on one line, a zero radius or
  // coinciding points draw a straight line to p1. An empty path starts a
  // figure at (0, 0) first.
  void tangent_arc_to(pointf p1, pointf p2, float radius, bool relative = false);
};

// What drawing a vector image reads of the computed style of the element
// being painted. Undefined colours and widths mean "not set by the style".
class paint_style {
 public:
  virtual ~paint_style() = default;
  virtual color_v stroke_color() const = 0;
  // The text colour, the stroke's fall-back.
  virtual color_v text_color() const = 0;
  // In CSS px; undefined when the style sets no width.
  virtual tool::float_v stroke_width() const = 0;
  virtual line_cap stroke_line_cap() const = 0;
  virtual line_join stroke_line_join() const = 0;
  // The dash pattern in px; empty for a solid line.
  virtual tool::slice<float> stroke_dash_array() const = 0;
  virtual color_v fill_color() const = 0;
  // A brush (a gradient, say) that the style fills with; null for none.
  virtual brush* fill_brush() const = 0;
};

class graphics : public tool::resource_x<graphics>, public sh::shandle<graphics> {
 public:
  // --- fill and stroke ----------------------------------------------------------------
  // A fully transparent colour (all four channels 0) clears the fill or stroke.
  virtual void fill_color(argb c) = 0;
  virtual void stroke_color(argb c) = 0;
  virtual void fill_linear(const linear_brush* b) = 0;
  virtual void stroke_linear(const linear_brush* b) = 0;
  virtual void fill_radial(const radial_brush* b) = 0;
  virtual void stroke_radial(const radial_brush* b) = 0;
  // Tiles of the image become the fill; there is no image stroke.
  virtual void fill_image(image* img) = 0;
  virtual void set_stroke_width(float w) = 0;
  virtual void set_line_cap(line_cap cap) = 0;
  virtual void set_line_join(line_join join, float miter_limit) = 0;
  // Lengths of the dashes and gaps, from the offset on; empty: solid.
  virtual void set_dash_pattern(tool::slice<float> dashes, float offset) = 0;

  // --- images (primitives) ------------------------------------------------------------
  // The source part of the image drawn into the destination; answers a
  // status byte (0 when the back end could not draw it).
  virtual uint8_t draw_image(image* img, const rectf& dst, const recti& src, uint8_t opacity) = 0;
  // The whole image with its top-left corner at the point.
  virtual void draw_image(image* img, pointf at, uint8_t opacity) = 0;
  // The source part of the image scaled into the box. Here: draw_image; a
  // back end may keep a faster path for whole-pixel boxes.
  virtual void draw_image_in_box(image* img, const recti& dst, const recti& src, uint8_t opacity);
  // Draws the source part of one image into destination boxes, one call a
  // box (destination first, then source).
  using image_drawer_fn = std::function<void(const recti& dst, const recti& src)>;
  // A drawer of the image. Here: draw_image at full opacity for each box; a
  // back end may prepare the image once for all the boxes of a tiling.
  virtual image_drawer_fn image_drawer(image* img);

  // --- images (composed) ------------------------------------------------------------
  // The whole image repeated over the destination from dst's corner moved
  // by the offset.
  virtual void tile_image(image* img, const recti& dst, pointi offset) {
    tile_image_part(img, dst, recti(pointi(), image_size(img)), offset, sizei());
  }
  // The source part repeated over the destination (clipped to it) from
  // dst's corner moved by the offset, each tile of the cell size (an empty
  // cell: the source's size). A positive offset is first brought into
  // -tile..-1, so the first tile starts at or before the corner. A tile
  // smaller than 9 pixels whose source part is one colour is drawn as one
  // fill of the destination.
  virtual void tile_image_part(image* img, const recti& dst, const recti& src, pointi offset, sizei cell);
  // Nine-part drawing of the source part (the whole image when src is
  // empty) into the destination: the corners as they are, the edges and the
  // centre stretched or repeated as the expansion's modes say. Insets that
  // do not fit the destination are cut down. Under a transform that could
  // leave seams between the parts (is_subpixel_transform), the centre grows
  // by a pixel on every side and the edges by a pixel along their length.
  virtual void draw_nine_part_image(image* img, const recti& dst, const expansion& ex, const recti& src);

  // --- shapes (primitives) ------------------------------------------------------------
  // A new empty path of this graphics' back end.
  virtual tool::handle<path> create_path() = 0;
  virtual void draw_path(path* p, bool stroke, bool fill) = 0;
  virtual void draw_ellipse(pointf center, sizef radii, bool stroke, bool fill) = 0;
  virtual void draw_rect(pointf origin, sizef size, bool stroke, bool fill) = 0;
  // The points as one closed figure; nothing for an empty list.
  virtual void draw_polygon(tool::slice<pointf> points, bool stroke, bool fill) = 0;
  // A straight stroke with the current stroke.
  virtual void draw_line(float x1, float y1, float x2, float y2) = 0;
  // The rectangle filled with the colour, whatever the current fill.
  virtual void fill_rect(argb c, const recti& r) = 0;

  // --- shapes (composed) ------------------------------------------------------------
  // The line from p1 to p2 with a mark at each end. An arrow head is a
  // stroked triangle whose tip lies on the end point; a disc is a stroked
  // and filled ellipse centred on it. The line stops at the arrow's base,
  // or half the disc's vertical radius short of the end point. Equal end
  // points, or no marks, draw the plain line.
  virtual void draw_line_with_ends(pointf p1, pointf p2, const line_end_mark& start_mark,
                                   const line_end_mark& end_mark);
  // The arc of the ellipse as gool::path::arc draws it. Note the flags'
  // order: fill, then stroke.
  virtual void draw_arc(pointf center, sizef radii, float start, float sweep, bool fill, bool stroke);
  // A star of `rays` rays as one polygon of 2 x rays points, starting at the
  // angle `start` on the outer radii `r2` and alternating with the inner
  // radii `r1`. Nothing when rays is not positive; more than max_star_rays
  // draw as max_star_rays.
  virtual void draw_star(pointf center, sizef r1, sizef r2, float start, int rays, bool stroke, bool fill);
  static constexpr int max_star_rays = 1024;
  // A rectangle with elliptic corners (radii: top-left, top-right,
  // bottom-right, bottom-left). Radii that overlap along a side are all
  // scaled down by one factor, as CSS does for border radii.
  virtual void draw_rounded_rect(pointf origin, sizef size, const sizef radii[4], bool stroke, bool fill);

  // --- drawing state ----------------------------------------------------------------
  // The record of the current drawing state; saving and restoring the state
  // saves and restores it.
  struct state_registers {
    // An object the code drawing now keeps with the state (the back end
    // defines what it holds).
    tool::handle<tool::resource> state_resource;
  };
  virtual state_registers& registers() = 0;
  void set_state_resource(tool::resource* r) { registers().state_resource = r; }
  tool::resource* state_resource() { return registers().state_resource.ptr(); }
  // Whether the current transform scales, rotates or moves by a fraction of
  // a pixel, so that adjacent image parts could leave visible seams. Here:
  // false.
  virtual bool is_subpixel_transform() const { return false; }

  // The resolution of the output: the provider given to this graphics,
  // else the screen's (gool::default_resolution_provider).
  gool::resolution_provider* resolution_provider() const;
  void set_resolution_provider(gool::resolution_provider* rp) { _resolution_provider = rp; }

  // Called when the last reference goes (and by this destructor) so that a
  // back end can drop its device objects; nothing here.
  virtual void release_resources() {}
  void before_finalize() override { release_resources(); }
  ~graphics() override { graphics::release_resources(); }

  // --- transform ---------------------------------------------------------------------
  // Each adds a step applied before the current transform.
  virtual void translate(float x, float y) = 0;
  virtual void scale(float x, float y) = 0;
  virtual void transform(const affine_mtx& m) = 0;
  virtual void set_transform(const affine_mtx& m) = 0;
  virtual affine_mtx get_transform() const = 0;

  // --- state and layers ------------------------------------------------------------
  virtual void save_state() = 0;
  virtual void restore_state() = 0;
  virtual void push_layer(const recti& clip) = 0;
  virtual void pop_layer() = 0;

  // The application object of this graphics' back end.
  virtual application* app() const = 0;

  // The element and its computed style being painted; set by painting, null
  // outside element painting.
  html::element* current_element = nullptr;
  const paint_style* current_style = nullptr;

  // Saves the state for a scope.
  class state_guard {
   public:
    explicit state_guard(graphics* g) : _g(g) {
      if (_g) _g->save_state();
    }
    ~state_guard() {
      if (_g) _g->restore_state();
    }
    state_guard(const state_guard&) = delete;
    state_guard& operator=(const state_guard&) = delete;

   private:
    graphics* _g;
  };

  // A layer clipped to a rectangle for a scope.
  class layer_guard {
   public:
    layer_guard(graphics* g, const recti& clip) : _g(g) {
      if (TOOL_ASSERT(g)) _g->push_layer(clip);
    }
    ~layer_guard() {
      if (_g) _g->pop_layer();
    }
    layer_guard(const layer_guard&) = delete;
    layer_guard& operator=(const layer_guard&) = delete;

   private:
    graphics* _g;
  };

 private:
  static sizei image_size(image* img);
  gool::resolution_provider* _resolution_provider = nullptr;
};

// Sets the graphics' stroke and fill from the style for drawing a vector
// image and returns the stroke width.
//   Stroke: the style's stroke colour, else its text colour; the width the
//   style gives times `scale`, else 0 when `filled` and 1 when not; the
//   style's cap and join, miter limit 4, and its dash pattern when it has
//   one. A width of 0 draws no outline.
//   Fill: the style's fill brush, else its fill colour, else, when
//   `filled`, the stroke colour; otherwise no fill.
//   An opacity of 0-255 multiplies the alpha of both colours; a negative
//   opacity leaves them as they are.
float prepare_stroke_fill(graphics* gfx, const paint_style& style, const rectf& dst, bool filled, int opacity,
                          float scale);

} // namespace gool

template <> struct sh::kind_for<gool::graphics> {
  static constexpr uint32_t value = sh::KIND_GRAPHICS;
};
template <> struct sh::kind_for<gool::path> {
  static constexpr uint32_t value = sh::KIND_PATH;
};
