// Vector images drawn from path data.
//
// gool::path_image is the picture of a "path:" image URL: SVG path data
// with three additions - coordinates relative to the target size (a number
// followed by "*", "*x" or "*y" is a fraction of the box width or height),
// parenthesised sums of coordinates, and negative absolute coordinates
// measured from the far edge of the box. The image turns its text into a
// path of the back end on demand, keeps it (rebuilding it for another size
// when the text uses the target size) and draws it filled and stroked with
// the colours of the element being painted.
//
// gool::boxed_path_image is a built-in icon: path data drawn in a view box
// that is scaled into the destination, keeping its aspect ratio.
#pragma once

#include <cstdint>

#include "engine/gool/gool_image.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace gool {

class application;

// Fills the path (after resetting it) from path data for a target box of
// the size at the origin. Returns whether the result depends on the box
// size; false as well when a coordinate could not be read, the path then
// keeping what came before. Parenthesised sums nest at most 16 deep.
bool parse_path_data(path* p, tool::slice<char> text, sizef box, pointf origin);

class path_image : public image {
  TOOL_CLASS_ID("path_image", image)

 public:
  explicit path_image(const tool::string& text) : text(text) {}

  bool is_valid() const override { return true; }
  bool has_alpha() const override { return true; }
  bool is_vector() const override { return true; }
  tool::handle<image> get_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return this; }
  tool::handle<bitmap> render_bitmap(graphics* gfx, sizei size, uint32_t flags) override;
  bool draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) override;
  bool draw(graphics* gfx, const recti& dst, const recti& src, uint8_t opacity) override {
    return draw(gfx, rectf(dst), src, opacity);
  }
  bool draw_tiled(graphics* gfx, const recti& area, const recti& src, pointi origin, sizei tile) override;
  sizei dimension() const override { return natural_size(); }
  void release_device_data() override;

  // The path data; a boxed image answers "x y width height;data".
  virtual tool::value source() const;
  // Sets the box of kinds that draw into one; path images have none to set.
  virtual void set_box(int width, int height, int units);
  // The size drawn at when the layout gives none: (10, 10) for a path that
  // depends on the target size, else its bounds; (24, 24) for icons.
  virtual sizei natural_size() const;

  // The path for the target box, built by (and kept for) the application's
  // back end; null without one. A null builder is the process-wide
  // application.
  path* get_path(application* builder, sizei box, pointi origin);

  tool::string text;

 protected:
  tool::handle<path> _path;
  tool::weak_handle<application> _builder;
  sizei _box;
  pointi _origin;
  bool _size_dependent = false;
};

class boxed_path_image : public path_image {
  TOOL_CLASS_ID("stock_icon", path_image)

 public:
  boxed_path_image(const tool::string& text, pointi box_origin, sizei box_size)
      : path_image(text), view_box(box_origin, box_size) {}

  bool draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) override;
  using path_image::draw;
  tool::value source() const override;
  sizei natural_size() const override { return sizei(24, 24); }

  // The image of an "icon:" URL's text: "x y width height;path data" or the
  // name of a built-in icon; null when neither.
  static image* from_spec(tool::slice<char> spec);
  // A new image of the built-in icon of that name; null when there is none.
  static image* from_icon_list(tool::slice<char> name);

  recti view_box;
};

}  // namespace gool
