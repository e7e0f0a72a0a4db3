// Stock images: the pictures of "stock:" image URLs - twenty small
// geometric shapes (arrows, chevrons, a check mark, a cross, a disk, a
// block), filled (ids 0-19) or hollow (100-119), drawn in the colours of the
// element being painted. One image per id, made on first request and kept
// for the process's life.
//
// The built-in icon list of "icon:" URLs lives in the engine's resources as
// "dravin-icons.txt": one icon a line, "name;x y width height;path data".
#pragma once

#include <cstdint>

#include "engine/gool/gool_image.h"
#include "engine/tool/tl_slice.h"

namespace gool {

class stock_image : public image {
  TOOL_CLASS_ID("stock_image", image)

 public:
  explicit stock_image(int id) : id(id) {}

  // The stock image of that name (exact, case-sensitive); null for other
  // names.
  static image* get(tool::slice<char> name);
  // The id of a stock name, or -1.
  static int id_of(tool::slice<char> name);

  bool is_valid() const override { return true; }
  bool has_alpha() const override { return true; }
  bool is_vector() const override { return true; }
  tool::handle<image> get_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return this; }
  tool::handle<bitmap> render_bitmap(graphics* gfx, sizei size, uint32_t flags) override;
  bool draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) override;
  bool draw(graphics* gfx, const recti& dst, const recti& src, uint8_t opacity) override {
    return draw(gfx, rectf(dst), src, opacity);
  }
  // Nine-part drawing does not apply to a shape: reports, draws nothing.
  void draw_expanded(graphics* gfx, const expansion& ex, const recti& src, const recti& area) override;
  // The shape's base size plus one, in DIPs, on the screen.
  sizei dimension() const override;
  // The arrow or chevron of the opposite direction; other shapes themselves.
  image* mirrored() override;

  int id;
};

// The name of the built-in icon list among the engine's resources.
inline constexpr char16_t icon_list_resource[] = u"dravin-icons.txt";

}  // namespace gool
