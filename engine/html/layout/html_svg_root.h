// The SVG root: an "svg" element standing in an HTML flow (flow 16) and the
// record its descendants and a standalone SVG document share.
//
// The root is an ordinary box of its parent's flow: its min-content width
// is 0, its max-content width the width of its "width" attribute (else its
// style's width) and its content height that height, whatever width it is
// given. Its content is drawn in the coordinate system of its "viewbox",
// mapped onto the box by "preserveaspectratio". A width or height of 0 or
// less is 100; without a usable viewbox the viewbox is the size.
//
// html::svg_root_data keeps what the last measure read; `dirty` is set by
// every attribute change or removal (any attribute, read or not) and the
// next measure reads all of them again; a new used style does the same.
// Unreadable viewbox numbers keep their earlier values. Nothing is
// reported.
//
// Cost: a measure that finds nothing changed publishes four sizes and
// returns; a full one parses five attributes.
#pragma once

#include <cstdint>

#include "engine/gool/gool_affine.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_svg_budget.h"

namespace html {

class document;

// The parsed "preserveaspectratio" as a bit set.
struct svg_aspect_flags {
  enum : uint32_t {
    X_MIN = 0x1,
    X_MAX = 0x2,
    X_MID = 0x4,
    Y_MIN = 0x8,
    Y_MAX = 0x10,
    Y_MID = 0x20,
    NONE = 0x40,   // no uniform scaling
    SLICE = 0x80,  // cover instead of fit
    AT_MOST_ONE = 0x100,
    AT_LEAST_ONE = 0x200,
  };
  uint32_t bits = X_MID | Y_MID;

  // The value's words found anywhere in it, case ignored: "none" alone
  // wins; else "slice", then xmin / xmax (else mid), ymin / ymax (else mid).
  static svg_aspect_flags parse(tool::slice<char16_t> text);
  // The viewbox mapped onto the viewport: identity for an empty viewbox;
  // a point p goes to ((p - viewbox.p1) * s + t).
  gool::affine_mtx viewport_transform(const gool::rectf& viewbox, const gool::rectf& viewport) const;
};

// What the root read from its attributes.
struct svg_root_data {
  uint8_t dirty = 1;
  gool::pointf position;
  gool::sizef size;
  gool::pointf viewbox_origin;
  gool::sizef viewbox_size;
  svg_aspect_flags aspect;
  // The used style the last full measure read (the change test).
  const void* measured_style = nullptr;
  // The bound on the work of the SVG below the root (html_svg_budget.h),
  // made when a shape is first built.
  tool::handle<svg_budget> budget;

  gool::rectf viewbox_rect() const {
    return gool::rectf(viewbox_origin.x, viewbox_origin.y, viewbox_origin.x + viewbox_size.x,
                       viewbox_origin.y + viewbox_size.y);
  }
  // Reads the element's attributes into the record (the full measure).
  void read_attributes(view* v, element* e);
  // The element's viewbox (and, when usable, its aspect); without one the
  // size stands in for it when it is not empty.
  void read_viewbox_of(const element* e);
  // The record of an image that shows one element (by id) of an SVG
  // document: the document's record, the element's viewbox and aspect
  // when it has a usable one, the size scaled from the document's. Runs
  // only when the document's style changed or this record is dirty.
  void measure_fragment(view* v, document* doc, tool::slice<char16_t> id);
};

// Reads "x y w h" (white space and commas between) into origin and size;
// a number that cannot be read leaves its field. True when all four were.
bool svg_read_viewbox(tool::slice<char16_t> text, gool::pointf& origin, gool::sizef& size);

class block_svg : public block {
  TOOL_CLASS_ID("block_svg", block)

 public:
  explicit block_svg(tag_id t) : block(t) {}
  block_svg(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  class layout_data : public block::layout_data, public svg_root_data {
    TOOL_CLASS_ID("html::block_svg::layout_data", block::layout_data)

   public:
    ~layout_data() override = default;
    bool is_valid() const override { return true; }
    int flow_code() const { return flow_svg; }
  };

  static element* setup(view* v, element* e);

  int layout_type() const override { return flow_svg; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  bool is_svg_root() const override { return true; }
  bool on_attr_changed(view* v, symbol_v name) override;
  bool on_attr_removed(view* v, symbol_v name) override;

  // Brings the record up to date (publishing the intrinsic sizes first).
  void measure(view* v);
  // The viewbox size in device pixels; undefined without a viewbox width
  // (height).
  tool::int_v get_intrinsic_width(view* v) override;
  tool::int_v get_intrinsic_height(view* v) override;
  void calc_intrinsic_widths(view* v) override { measure(v); }
  // Stores the width; the content height is always the measured height.
  int layout_width(view* v, int w) override;
  int layout_height(view* v, int h) override;
  // Clips to the box, maps the viewbox onto it and draws the SVG tree.
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  element* find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) override;

  // A point of the box into viewbox coordinates and back (truncated).
  gool::geom::point_t<int> svg_from_box(gool::geom::point_t<int> p);
  gool::geom::point_t<int> svg_to_box(gool::geom::point_t<int> p);

  layout_data& svg_data() const;
  // The viewbox onto (0, 0, dimension).
  gool::affine_mtx content_transform() const;
};

static_assert(sizeof(block_svg) == sizeof(element), "a layout class adds no fields to the element");

// The largest side, in pixels, an SVG root takes in layout: a width or
// height written larger (up to 1e38) is held to it, so no layout value
// overflows an int.
constexpr int svg_max_layout_side = 16384;
// A size as whole pixels within [0, svg_max_layout_side], truncated.
int svg_layout_side(float size);

// A size in DIPs as device pixels at the view's resolution, truncated and
// held to svg_max_layout_side; undefined when it is not above 0.
tool::int_v svg_natural_pixels(view* v, float dips, bool horizontal);

// The nearest element (the element itself included) that is an SVG root
// or an SVG document, with its record in `out` when asked (null when it
// has none); null when there is none.
element* find_svg_root(const element* e, svg_root_data** out = nullptr);

// The element of the id below the root (the root excluded), or null: the
// document's id index when it answers with an element of that id inside
// the root, else a walk down the root.
element* svg_element_by_id(element* root, tool::slice<char16_t> id);

// The setup routines of flows 16 and 17.
element* setup_svg_layout(view* v, element* e);
element* setup_svg_element_layout(view* v, element* e);

}  // namespace html
