// The drawing interface of the graphics abstraction.
//
//   gool::path         a figure of the back end: move, line, quadratic and
//                      cubic curves, elliptic arcs, closed polygons; tests
//                      of points against it and boolean combinations.
//   gool::graphics     a drawing surface: the current fill and stroke, the
//                      transform, saved states, clips and layers, shapes,
//                      paths and images. The back ends implement it.
//   gool::paint_style  what drawing a vector image reads of the computed
//                      style of the element being painted; painting
//                      implements it over the element's style.
//
// Coordinates are device-independent floats after the current transform;
// every path and drawing call takes absolute coordinates unless its
// `relative` flag is set. Angles are radians. The shape calls take their
// flags in the order (stroke, fill): the outline is drawn with the current
// stroke, the inside with the current fill.
//
// Both classes have two kinds of operations. Primitives (pure virtual) are
// what a back end implements on its device. Composed operations are
// implemented here once, from the primitives only, so that every back end
// draws them the same way: tiled and nine-part images, lines with arrow and
// disc ends, arcs, stars and rounded rectangles, the unwinding of states and
// layers, the image family that lets an image draw itself, the length and
// rectangle mappings on the graphics; polygons, rectangles, rounded
// rectangles, horizontal and vertical lines, elliptic, tangent and endpoint
// arcs on the path. A back end may replace a virtual composed operation with
// a native one (its endpoint arc, say); the version here is the reference
// behaviour. Operations that only some back ends have answer "not done"
// here (false, nothing, null).
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_affine.h"
#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/shandles/tl_safe_handles.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"

namespace html {
class element;
class style;
}  // namespace html

namespace gool {

class application;
class brush;
class filter_graph_builder;
class resolution_provider;
class graphics;
class image;
class linear_brush;
class path;
class text_layout;
class radial_brush;

using pointf = geom::point_t<float>;
using sizef = geom::size_t<float>;
using rectf = geom::rect_t<float>;
using pointi = geom::point_t<int>;
using sizei = geom::size_t<int>;
using recti = geom::rect_t<int>;

enum line_cap : uint8_t { CAP_BUTT = 0, CAP_SQUARE = 1, CAP_ROUND = 2 };
enum line_join : uint8_t { JOIN_MITER = 0, JOIN_BEVEL = 1, JOIN_ROUND = 2, JOIN_MITER_OR_BEVEL = 3 };
// The dash styles of set_dash_style.
enum dash_style_code : int { DASH_SOLID = 0, DASH_DASH = 1, DASH_DOT = 2 };

// A three-state answer: true, false or undefined (-1).
using tristate_v = tool::t_value<int, 0, -1, -1>;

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
  // No figures; the fill rule is the back end's default after a reset.
  virtual void reset() = 0;
  // Finishes the figures for drawing (a back end that builds a device
  // geometry closes it here). Nothing here.
  virtual void seal() {}
  // Starts a new figure at the point.
  virtual void begin_figure(pointf p, bool filled) = 0;
  virtual void move_to(pointf p, bool relative = false) = 0;
  virtual void line_to(pointf p, bool relative = false) = 0;
  virtual void quadratic_to(pointf end, pointf control, bool relative = false) = 0;
  virtual void cubic_to(pointf end, pointf control1, pointf control2, bool relative = false) = 0;
  // A segment of the ellipse (center, radii) from the angle `start` through
  // `sweep` (radians, positive towards +y), joined to the current point by
  // a line (on a path without figures it starts one). A sweep of 0 adds the
  // joining line only.
  virtual void add_arc(pointf center, sizef radii, float start, float sweep) = 0;
  // Even-odd fill rule when true, non-zero when false.
  virtual void set_even_odd(bool even_odd) = 0;
  virtual void close_figure() = 0;
  virtual rectf bounds() const = 0;
  virtual bool is_empty() const = 0;
  // Where the last segment ended ((0, 0) on an empty path).
  virtual pointf last_point() const = 0;
  // Moves the end of the last segment (on an empty path: a move). Nothing
  // here.
  virtual void set_last_point(pointf p) {}
  // Whether the point lies inside by the path's fill rule. Here: false.
  virtual bool is_inside(pointf p) const { return false; }
  // Whether the point lies on the outline stroked with the width (butt
  // caps, miter joins). Here: undefined.
  virtual tristate_v is_on_stroke(pointf p, float width) const { return tristate_v(); }
  // A new path holding this path's area combined with the other's: mode 1
  // intersection, 2 exclusive-or, 3 difference (this minus the other), any
  // other value union. Here: null.
  virtual tool::handle<path> combine(int mode, path* other) { return nullptr; }

  // --- composed -------------------------------------------------------------------------------
  bool not_empty() const { return !is_empty(); }
  // A horizontal line to x (relative: by x) at the current y.
  virtual void h_line_to(float x, bool relative = false);
  // A vertical line to y (relative: by y) at the current x.
  virtual void v_line_to(float y, bool relative = false);
  // The points as one closed figure after setting the fill rule; nothing
  // for an empty list.
  virtual void add_polygon(tool::slice<pointf> points, bool even_odd = false);
  // A ring: the outer polygon as a closed figure and the inner one as
  // another, even-odd. Nothing when the outer one is empty.
  virtual void add_polygons(tool::slice<pointf> outer, tool::slice<pointf> inner);
  // The rectangle as a closed figure: top-left, top-right, bottom-right,
  // bottom-left.
  virtual void add_rect(const rectf& r);
  void add_rect(pointf origin, sizef size) {
    add_rect(rectf(origin.x, origin.y, origin.x + size.x, origin.y + size.y));
  }
  // A rectangle with elliptic corners as one closed figure, running down
  // the left edge first; the radii are (rx, ry) of the top-left, top-right,
  // bottom-right and bottom-left corners, used as given (not fitted). Each
  // corner is a cubic whose control points lie 0.44771522 x radius from the
  // corner along its two edges.
  virtual void add_rounded_rect(pointf origin, sizef size, const sizef radii[4]);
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
  // The miter limit of the stroke's joins (4 when the style sets none).
  virtual float stroke_miter_limit() const { return 4.0f; }
  // Where the dash pattern starts, in px.
  virtual float stroke_dash_offset() const { return 0.0f; }
};

class graphics : public tool::resource_x<graphics>, public tool::weakable, public sh::shandle<graphics> {
 public:
  // `transparent_target`: the target has no opaque background (a bitmap
  // cleared to a colour that is not opaque, a layered window).
  explicit graphics(bool transparent_target = false);
  ~graphics() override;
  graphics(const graphics&) = delete;
  graphics& operator=(const graphics&) = delete;

  // --- fill and stroke ----------------------------------------------------------------
  // A fully transparent colour (all four channels 0) clears the fill or stroke.
  virtual void set_fill_color(argb c) = 0;
  virtual void set_stroke_color(argb c) = 0;
  virtual void set_fill_linear(const linear_brush* b) = 0;
  virtual void set_stroke_linear(const linear_brush* b) = 0;
  virtual void set_fill_radial(const radial_brush* b) = 0;
  virtual void set_stroke_radial(const radial_brush* b) = 0;
  // Tiles of the image become the fill; there is no image stroke.
  virtual void set_fill_image(image* img) = 0;
  // The colour of the fill (of the stroke) when it is one colour, else the
  // fully transparent colour.
  virtual argb fill_color() const { return argb::transparent(); }
  virtual argb stroke_color() const { return argb::transparent(); }
  // With a brush: the brush installs itself as the fill (the stroke, then
  // the width, cap, join and a solid dash style are set); without one the
  // fill (stroke) is cleared.
  void set_fill(const brush* b);
  void set_stroke(const brush* b, float width, line_cap cap, line_join join, float miter_limit);

  virtual void set_stroke_width(float w) = 0;
  virtual void set_line_cap(line_cap cap) = 0;
  virtual line_cap get_line_cap() const { return CAP_BUTT; }
  virtual void set_line_join(line_join join, float miter_limit) = 0;
  virtual line_join get_line_join() const { return JOIN_MITER; }
  // Lengths of the dashes and gaps, from the offset on; empty: solid.
  virtual void set_dash_pattern(tool::slice<float> dashes, float offset) = 0;
  // A dash style of the stroke width (dash_style_code); nothing here.
  virtual void set_dash_style(int style) {}
  virtual int get_dash_style() const { return DASH_SOLID; }
  // Switches antialiasing of the shapes drawn with the current state;
  // answers whether the back end did. Here: false.
  virtual bool set_antialias(bool on) { return false; }
  // How images are sampled: 1 nearest neighbour, 2 high quality, anything
  // else smooth (linear). The base keeps nothing and answers 0.
  virtual void set_image_interpolation(int mode) {}
  virtual int image_interpolation() const { return 0; }

  // --- images (primitives) ------------------------------------------------------------
  // The source part of the image drawn into the destination with the
  // opacity (0-255) and the current blend mode; answers a status byte (0
  // when the back end could not draw it).
  virtual uint8_t draw_image_blended(image* img, const rectf& dst, const recti& src, uint8_t opacity) = 0;
  // The source part of the image repeated as a pattern over the destination
  // (clipped to it), from dst's corner moved by the offset, each tile of the
  // cell size (an empty cell: the source's size). Here: tile_image_part.
  virtual void draw_image_rect(image* img, const recti& dst, const recti& src, pointi offset, sizei cell) {
    tile_image_part(img, dst, src, offset, cell);
  }
  // The source part of the image scaled into the box. Here:
  // draw_image_blended; a back end may keep a faster path for whole-pixel
  // boxes.
  virtual void draw_image_in_box(image* img, const recti& dst, const recti& src, uint8_t opacity);
  // Draws the source part of one image into destination boxes, one call a
  // box (destination first, then source).
  using image_drawer_fn = std::function<void(const recti& dst, const recti& src)>;
  // A drawer of the image. Here: draw_image_blended at full opacity for
  // each box; a back end may prepare the image once for all the boxes of a
  // tiling.
  virtual image_drawer_fn image_drawer(image* img);
  // The path filled with the whole image repeated, the pattern's origin at
  // the top-left corner of the path's bounds. Nothing here.
  virtual void fill_path_with_brush(image* img, path* p) {}

  // --- images (composed) ------------------------------------------------------------
  // The whole image through draw_image_rect: the destination, the offset,
  // no cell size.
  bool draw_image(image* img, const recti& dst, pointi offset);
  // The image draws itself (gool::image::draw) at the point, at its pixel
  // size.
  bool draw_image_at_point(image* img, pointf at, uint8_t opacity);
  // The image draws itself into the rectangle, from its part of the size
  // that the image gives for the rectangle.
  bool draw_image_in_rect(image* img, const rectf& dst, uint8_t opacity);
  // A drawer that calls draw_image_in_box with full opacity.
  image_drawer_fn make_image_painter(image* img);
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

  // Whether shapes filled at whole-pixel edges should be moved by half a
  // pixel to land on pixel centres; neither back end asks for it.
  virtual bool wants_half_pixel_offset() const { return false; }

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

  // --- fixed-colour shapes ------------------------------------------------------------
  // These take their colour as an argument and ignore the current fill,
  // stroke and blend mode. Nothing here.
  // The rectangle with elliptic corners of the radii.
  virtual void fill_rounded_rect(argb c, const recti& r, sizei radii) {}
  virtual void fill_path(argb c, path* p) {}
  virtual void stroke_path(path* p, argb c, float width) {}
  // A one-pixel line.
  virtual void draw_solid_line(float x1, float y1, float x2, float y2, argb c) {}
  // A dashed or dotted border line through the middle of the box (the box's
  // height, or width, is the thickness): dashes of `dash`, one every
  // `period`, moved by the offset (undefined: 0). Nothing for a colour of
  // alpha 0.
  virtual void draw_dashed_hline(const recti& box, argb c, int dash, int period, tool::int_v offset) {}
  virtual void draw_dashed_vline(const recti& box, argb c, int dash, int period, tool::int_v offset) {}
  // The rectangle painted with the brush (solid, linear or radial; other
  // kinds draw nothing), the current fill and stroke left as they are.
  virtual void set_fill_brush(const brush* b, const recti& r) {}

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
  // saves and restores it. A back end's record begins with these fields.
  struct state_registers {
    // Counted layers pushed while this record was current (push_counted_*).
    int32_t layers = 0;
    // An object the code drawing now keeps with the state (the back end
    // defines what it holds).
    tool::handle<tool::resource> state_resource;
    // The global opacity of shapes, 0-1.
    float opacity = 1.0f;
    // The "blend-composite-operation" value (0-26) shapes are composed
    // with, kept as given; undefined and "inherit" read as 0, normal.
    tool::int_v composite;
  };
  virtual state_registers& registers() = 0;
  void set_state_resource(tool::resource* r) { registers().state_resource = r; }
  tool::resource* state_resource() { return registers().state_resource.ptr(); }
  // Turns antialiasing on for a scope and puts the previous setting back
  // at its end. A null graphics does nothing.
  class antialias_guard {
   public:
    explicit antialias_guard(graphics* g) : _g(g), _was(g ? g->set_antialias(true) : false) {}
    ~antialias_guard() {
      if (_g) _g->set_antialias(_was);
    }
    antialias_guard(const antialias_guard&) = delete;
    antialias_guard& operator=(const antialias_guard&) = delete;

   private:
    graphics* _g;
    bool _was;
  };
  // Drawing starts on a fresh target, and the whole target is about to be
  // cleared: a back end that keeps a recording of its target can start or
  // drop it there. Nothing here.
  virtual void on_first_draw() {}
  virtual void on_full_clear() {}

  // Whether the current transform scales, rotates or moves by a fraction of
  // a pixel, so that adjacent image parts could leave visible seams. Here:
  // false.
  virtual bool is_subpixel_transform() const { return false; }

  // Saves the transform, the clip and the registers; answers the number of
  // saved states before the call.
  virtual int save_state() = 0;
  // False, changing nothing, when no state is saved.
  virtual bool restore_state() = 0;
  // The number of saved states.
  virtual int saved_state_count() const = 0;
  // save_state with a fresh layer counter: answers the depth to give to
  // end_state_scope.
  int begin_state_scope();
  // Restores saved states while more than `depth` are saved.
  void end_state_scope(int depth);

  // --- clips and layers --------------------------------------------------------------
  // A clip that intersects the current one until pop_clip (not
  // antialiased); answers whether it was pushed.
  virtual bool push_clip_rect(const recti& r) = 0;
  virtual bool push_clip_path(path* p) { return false; }
  virtual void pop_clip() = 0;
  // The same clips without a push: they last until the enclosing restore.
  virtual void clip_to_rect(const rectf& r) {}
  virtual void clip_to_path(path* p) {}
  // The content function of a layer: it receives a builder and adds the
  // CSS filter of the element being painted to it.
  using filter_fn = std::function<bool(filter_graph_builder*)>;
  // A layer over the area: what is drawn until pop_layer is composed onto
  // what lies below with the opacity (0-255) and, when the back end can, the
  // filter. Answers whether it was pushed; here: false.
  virtual bool push_layer(const rectf& area, uint8_t opacity, const filter_fn& filter) { return false; }
  // A layer clipped to the path (antialiased).
  virtual bool push_clip_layer(path* p, uint8_t opacity) { return false; }
  // A layer kept where the mask image (a bitmap) is opaque when `mask_as_is`,
  // where it is transparent otherwise, in proportion to its alpha.
  virtual bool push_mask_layer(image* mask, bool mask_as_is, uint8_t opacity) { return false; }
  // False, changing nothing, when no layer is pushed.
  virtual bool pop_layer() { return false; }
  // The number of pushed layers.
  virtual int layer_depth() const { return 0; }
  bool has_layers() const { return layer_depth() > 0; }
  // The counted forms: the registers' layer counter follows the pushes and
  // pops that succeed.
  bool push_counted_clip_rect(const recti& r);
  bool push_counted_clip_path(path* p);
  bool push_counted_layer(const rectf& area, uint8_t opacity, const filter_fn& filter);
  bool pop_counted_layer();
  bool pop_counted_clip();
  int* layer_count() { return &registers().layers; }
  // Pops the counted layers of the current state, then restore_state.
  bool pop_all();
  // Brings the graphics back to balance: pop_all until no state is left,
  // then the layers still pushed.
  virtual void unwind();
  // Ready for a new drawing pass: the draw counter goes back to 0.
  virtual graphics* reset_state() {
    draw_counter = 0;
    return this;
  }
  // The rectangle cleared to transparent. Nothing here.
  virtual void clear_rect(const recti& r) {}
  // Sends pending work to the device. Nothing here.
  virtual void flush() {}

  // The drawing area, given by whoever made the graphics.
  void set_box(const recti& r) { _box = r; }
  const recti& box() const { return _box; }

  // --- document surfaces -------------------------------------------------------------
  // Makes the rectangle (in the current coordinates) a link to the URL on a
  // surface that keeps links (a page of a PDF job): a reader opens the URL
  // when the area is clicked. Surfaces that keep no links (windows,
  // bitmaps) ignore it.
  virtual void mark_link(const geom::rect_t<float>& area, tool::slice<char> url) {}

  // --- transform ---------------------------------------------------------------------
  // Each adds a step applied before the current transform; rotate, scale
  // and skew act about the centre point.
  virtual void translate(float x, float y) = 0;
  virtual void scale(float x, float y, float cx = 0, float cy = 0) = 0;
  virtual void rotate(float angle, float cx = 0, float cy = 0) {}
  virtual void skew(float kx, float ky, float cx = 0, float cy = 0) {}
  virtual void apply_transform(const affine_mtx& m) = 0;
  virtual void set_transform(const affine_mtx& m) = 0;
  virtual affine_mtx get_transform() const = 0;
  // Moves the drawing by the point (added to the current transform, so two
  // calls move twice) and moves the box the other way; answers the previous
  // offset.
  virtual pointi set_offset(pointi p) { return pointi(); }
  // The point through the current transform, or through its inverse (a
  // transform that cannot be inverted leaves the point as it is).
  virtual pointf map_point_to_device(pointf p) const { return get_transform().apply(p); }
  virtual pointf map_point_from_device(pointf p) const;
  // A length through the transform: the distance of the mapped (0, 0) and
  // (v, v) over the square root of 2, so a uniform scale s gives s v.
  virtual float length_to_device(float v) const;
  virtual float length_from_device(float v) const;
  // The rectangle through the transform: the origin mapped, the width and
  // height the lengths of the mapped top and left edges.
  void map_rect(pointf& origin, sizef& size) const;
  // The pixel scale of the output: stored, then applied as a scale about
  // (0, 0).
  void set_scale(float x, float y);
  sizef get_scale() const { return _scale; }

  // --- text antialiasing -------------------------------------------------------------
  // Text antialiasing that uses the sub-pixel layout of the screen, or gray
  // levels only. Without a preference, sub-pixel text is for opaque targets.
  virtual void use_cleartype_text() { _text_aa = 1u; }
  virtual void use_grayscale_text() { _text_aa = tool::byte_v(); }
  bool is_cleartype_text() const { return _text_aa.is_defined() ? _text_aa._v != 0 : !_transparent_target; }
  bool is_transparent_target() const { return _transparent_target; }

  // --- targets -------------------------------------------------------------------------
  // The graphics draws into a bitmap that its creator reads afterwards.
  virtual bool is_bitmap_target() const { return false; }
  // A recording target drops what it recorded, or draws it into the new
  // recording first. Nothing here.
  virtual void discard_recording() {}
  virtual void replay_recording() {}
  // The back end's native drawing object of a kind; null here.
  virtual void* native_interface(int kind) { return nullptr; }
  virtual void set_tag(uint32_t tag) {}
  virtual uint32_t tag() const { return 0; }
  // A caller asked for something this graphics cannot do: reports.
  void not_supported(const char* what, int arg);

  // The resolution of the output: the provider given to this graphics,
  // else the screen's (gool::default_resolution_provider).
  gool::resolution_provider* resolution_provider() const;
  void set_resolution_provider(gool::resolution_provider* rp) { _resolution_provider = rp; }
  // The provider given to this graphics; null when none was.
  gool::resolution_provider* given_resolution_provider() const { return _resolution_provider; }

  // Called when the last reference goes (and by this destructor) so that a
  // back end can drop its device objects; nothing here.
  virtual void release_resources() {}
  void before_finalize() override { release_resources(); }

  // The application object of this graphics' back end.
  virtual application* app() const = 0;
  // Draws the text object with its top-left corner at the point; a colour
  // that is not fully transparent becomes the text's default colour first.
  // Answers 0 when the object belongs to no view (nothing is drawn).
  int draw_text_layout(text_layout* t, pointf at, argb color);

  // The document a view paints through this graphics; kept from its paint
  // on (the graphics of the next frame gets it again).
  tool::handle<tool::resource> document;
  // The element and its computed style being painted; set by painting, null
  // outside element painting.
  html::element* current_element = nullptr;
  const paint_style* current_style = nullptr;
  // Element drawing counts here the elements whose style asks for it, or on
  // `counter_owner` when that is set; reset_state sets it back to 0.
  graphics* counter_owner = nullptr;
  int32_t draw_counter = 0;
  // Identifies the graphics object: the first one made in the process is 1.
  const uint32_t serial;

  // The drawing context that element painting keeps on the graphics while
  // it draws an element (set and restored around each element).
  // The used style of the element being drawn; null outside element drawing.
  const html::style* drawn_style = nullptr;
  // Set while an element's backdrop is being rendered.
  bool backdrop = false;
  // The element (normally a document) whose tree this graphics paints.
  html::element* painted_root = nullptr;
  // Element drawing met one more element with an outline.
  void count_outline() { ++(counter_owner ? counter_owner : this)->draw_counter; }

  // The clip rectangle kept by the clip frames of layer_guard (the box).
  recti clip_rect() const { return _box; }

  // Saves the drawing state for a scope with a fresh layer counter. On
  // destruction every state saved since (and the counted layers opened in
  // each) is closed in reverse order, so code that returns early leaves
  // nothing open. A null graphics does nothing.
  class state_guard {
   public:
    explicit state_guard(graphics* g) : _g(g) {
      if (!_g) return;
      _layers_before = _g->layer_depth();
      _depth = _g->begin_state_scope();
    }
    ~state_guard();
    state_guard(const state_guard&) = delete;
    state_guard& operator=(const state_guard&) = delete;
    int depth() const { return _depth; }

   private:
    int _depth = 0;
    int _layers_before = 0;
    graphics* _g;
  };

  // A clip frame for a scope: with `clip`, the back end clips to the
  // rectangle and the graphics' clip rectangle (its box) is narrowed to it
  // until the guard goes; frames nest as a stack. `grayscale_needed` false
  // says the drawing lies over an opaque background: sub-pixel text is
  // switched on for the scope unless it already is. Undefined or true
  // changes nothing.
  class layer_guard {
   public:
    layer_guard(graphics* g, const recti& clip_rect, bool clip = true, tristate_v grayscale_needed = tristate_v());
    ~layer_guard();
    layer_guard(const layer_guard&) = delete;
    layer_guard& operator=(const layer_guard&) = delete;

    graphics* gfx;
    recti saved_clip;
    tool::handle<tool::resource> saved_clip_shape;
    bool clip_pushed = false;
    bool clip_requested = false;
    bool cleartype_switched = false;
    layer_guard* next = nullptr;
  };

 private:
  static sizei image_size(image* img);
  gool::resolution_provider* _resolution_provider = nullptr;
  bool _transparent_target;
  tool::byte_v _text_aa;  // 1 after use_cleartype_text; undefined otherwise
  recti _box;
  sizef _scale = sizef(1, 1);
  // The innermost clip frame of a layer_guard.
  layer_guard* _clip_top = nullptr;
};

// Sets the graphics' stroke and fill from the style for drawing a vector
// image and returns the stroke width.
//   Stroke: the style's stroke colour, else its text colour; the width the
//   style gives times `scale`, else 0 when `filled` (solid) and 1 when not;
//   with a width above 0 the stroke is set with the style's cap, join and
//   miter limit, then its dash pattern when it has one (an odd count of
//   entries repeats the last one; the entries and the offset are not
//   scaled). A width of 0 clears the stroke.
//   Fill: the style's fill colour when its alpha is above 0 (else, when
//   `filled`, the stroke colour), else the style's fill brush, else none.
//   An opacity of 0-254 multiplies the alpha of both colours (not of a
//   brush); 255 or a negative opacity leaves them as they are.
float prepare_stroke_fill(graphics* gfx, const paint_style& style, const rectf& dst, bool filled, int opacity,
                          float scale);

}  // namespace gool

template <> struct sh::kind_for<gool::graphics> { static constexpr uint32_t value = sh::KIND_GRAPHICS; };
template <> struct sh::kind_for<gool::path> { static constexpr uint32_t value = sh::KIND_PATH; };
