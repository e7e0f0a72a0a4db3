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
#pragma once

#include <cstdint>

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

class path : public tool::resource_x<path>, public sh::shandle<path> {
 public:
  virtual void reset() = 0;
  virtual void move_to(pointf p, bool relative = false) = 0;
  virtual void line_to(pointf p, bool relative = false) = 0;
  virtual void quadratic_to(pointf end, pointf control, bool relative = false) = 0;
  virtual void cubic_to(pointf end, pointf control1, pointf control2, bool relative = false) = 0;
  // An elliptic arc from the current point to `end`: radii, the x axis
  // rotation in radians, and the two choice flags of the path syntax.
  virtual void arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep,
                      bool relative = false) = 0;
  virtual void close() = 0;
  // Adds the points as one closed figure.
  virtual void add_polygon(tool::slice<pointf> points) = 0;
  virtual rectf bounds() const = 0;
  virtual bool is_empty() const = 0;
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

  // --- images -------------------------------------------------------------------------
  // The source part of the image drawn into the destination; answers a
  // status byte (0 when the back end could not draw it).
  virtual uint8_t draw_image(image* img, const rectf& dst, const recti& src, uint8_t opacity) = 0;
  // The whole image with its top-left corner at the point.
  virtual void draw_image(image* img, pointf at, uint8_t opacity) = 0;
  // Nine-part drawing of the source part of the image into the destination.
  virtual void draw_nine_part_image(image* img, const recti& dst, const expansion& ex, const recti& src) = 0;
  // The source part repeated over the destination from dst's corner moved
  // by the offset, each tile of the cell size (an empty cell: the source's
  // size).
  virtual void tile_image_part(image* img, const recti& dst, const recti& src, pointi offset, sizei cell) = 0;

  // --- shapes --------------------------------------------------------------------------
  // A new empty path of this graphics' back end.
  virtual tool::handle<path> create_path() = 0;
  virtual void draw_path(path* p, bool stroke, bool fill) = 0;
  virtual void draw_ellipse(pointf center, sizef radii, bool stroke, bool fill) = 0;
  virtual void draw_rect(pointf origin, sizef size, bool stroke, bool fill) = 0;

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
