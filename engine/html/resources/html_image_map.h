// html::image_map: a named image sliced into a regular grid of cells, with
// named areas of one or more cells; documents keep their maps by name.
// html::image_map_fragment is one named area of a map used as an image of
// its own, as an image cache record holds it.
//
// A map lists source images for display resolutions, ascending; the one it
// draws from is chosen on every call from the resolution of the current
// view (else the screen's): the first meant for at least that resolution,
// else the last. So a change of resolution shows at the next draw without
// rebuilding the map. Loading a record that holds either class loads that
// source instead.
//
// Areas are in cell units, end exclusive; the area "" always covers the
// whole grid. A fragment keeps its map alive and the map its source
// records. Copies (filtered, mirrored, transposed) of a fragment are new
// fragments that replace the kind rather than combine it; a map answers
// itself.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_filter.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_value.h"

namespace html {

// What an image-map statement declares: the map's name, its sources (a URL
// and the resolution it is meant for, 0 for none), the grid from "cells",
// and one list value per named area: a name alone (the next cell), a name
// and a cell number counted from 1, a name, a column and a row counted
// from 1, or a name, column, row, width and height in cells.
struct image_map_definition {
  struct source {
    tool::string url;
    int resolution = 0;
  };
  tool::ustring name;
  tool::array<source> sources;
  int cols = 1;
  int rows = 1;
  tool::array<tool::value> items;
};

// How a fragment shows its area.
enum class image_map_kind : int32_t { as_declared = 0, mirrored = 3, transposed = 4 };

class image_map : public gool::image {
  TOOL_CLASS_ID("html::image_map", gool::image)

 public:
  struct iref {
    image_ref image;
    // Pixels per inch the source is meant for; any_resolution when the
    // statement gave none.
    int32_t resolution = 0;
  };
  static constexpr int32_t any_resolution = 0x7FFFFFFF;

  image_map() = default;
  ~image_map() override = default;

  // The grid and the areas of a definition, with no sources yet (the
  // document fills irefs and calls sort_sources). Cells below 1 count as 1.
  // Null when an item is not a list of a string and integers, has another
  // number of elements, or names an area that is empty or leaves the grid;
  // that last is reported as a diagnostic with the condition that failed.
  static tool::handle<image_map> from_definition(const image_map_definition& def);
  // irefs ascending by resolution.
  void sort_sources();

  // The source entry for the current resolution; null without sources.
  image_ref* source_for_resolution();
  // The chosen source's image (null while it loads or without one): for
  // `kind` mirrored or transposed its such copy, then filtered by `f` when
  // one is given.
  gool::image* source_image(const gool::image_filter* f, image_map_kind kind);
  // The source's size divided by the grid (truncating), swapped for a
  // transposed kind; empty without a source.
  gool::sizei cell_size(image_map_kind kind);
  // The named area in source pixels for the kind; empty for a name the map
  // lacks or an empty cell size.
  gool::recti area_of(const tool::ustring& name, image_map_kind kind);

  // --- the image interface, answered by the chosen source -------------------------------
  bool is_valid() const override;
  bool has_alpha() const override;
  tool::handle<gool::image> get_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) override { return this; }
  tool::handle<gool::bitmap> render_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) override;
  bool draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) override;
  bool draw(gool::graphics* gfx, const gool::recti& dst, const gool::recti& src, uint8_t opacity) override;
  void draw_expanded(gool::graphics* gfx, const gool::expansion& ex, const gool::recti& src,
                     const gool::recti& area) override;
  bool is_solid_color(const gool::recti& area, gool::argb& out) const override;
  gool::sizei dimension() const override;
  void release_device_data() override;
  bool is_bitmap() const override;

  tool::array<iref> irefs;
  tool::hash_table<tool::ustring, gool::recti> areas{32};
  int32_t cols = 0;
  int32_t rows = 0;

 private:
  gool::image* source() const {
    return const_cast<image_map*>(this)->source_image(nullptr, image_map_kind::as_declared);
  }
};

class image_map_fragment : public gool::image {
  TOOL_CLASS_ID("html::image_map_fragment", gool::image)

 public:
  image_map_fragment() = default;
  image_map_fragment(image_map* m, const tool::ustring& n, const gool::image_filter* f, image_map_kind k)
      : map(m), name(n), filter(const_cast<gool::image_filter*>(f)), kind(k) {}
  ~image_map_fragment() override = default;

  // The fragment's area in the map's source pixels; empty without a map.
  gool::recti area() const;

  bool is_valid() const override;
  bool has_alpha() const override { return map && map->has_alpha(); }
  tool::handle<gool::image> get_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) override { return this; }
  // The map's whole source: a fragment has no bitmap of its own.
  tool::handle<gool::bitmap> render_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) override;
  // `src` is in the fragment's own coordinates; it is moved to the area's
  // origin in the source. An empty area draws nothing and answers true.
  bool draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) override;
  bool draw(gool::graphics* gfx, const gool::recti& dst, const gool::recti& src, uint8_t opacity) override;
  void draw_expanded(gool::graphics* gfx, const gool::expansion& ex, const gool::recti& src,
                     const gool::recti& area) override;
  bool is_solid_color(const gool::recti& area, gool::argb& out) const override;
  gool::sizei dimension() const override;
  void release_device_data() override {
    if (map) map->release_device_data();
  }
  bool is_bitmap() const override { return map && map->is_bitmap(); }
  gool::image* filtered(const gool::image_filter* f) override;
  gool::image* mirrored() override;
  gool::image* transposed() override;

  tool::handle<image_map> map;
  // The area's name in the map; empty for the whole grid.
  tool::ustring name;
  tool::handle<gool::image_filter> filter;
  image_map_kind kind = image_map_kind::as_declared;

 private:
  gool::image* copy_as(const gool::image_filter* f, image_map_kind k);
  template <class Rect> bool draw_area(gool::graphics* gfx, const Rect& dst, const gool::recti& src, uint8_t opacity);
};

}  // namespace html
