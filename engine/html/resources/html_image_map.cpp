/*
 * Turns an image-map definition into a grid of named cell rectangles and answers image calls for
 * the map or one of its areas by forwarding them to a source image. Areas stay in cells until they
 * are used; area_of scales them by the current cell size, so pixel positions follow whichever
 * source is chosen at that moment. A fragment holds no pixels: it asks its map for the area and
 * for the source image with the same kind, and the two must agree for the right part to be drawn.
 * Sources have to be sorted before the first choice among them.
 */
#include "engine/html/resources/html_image_map.h"

#include <algorithm>

#include "engine/gool/gool_resolution.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// Reports a failed check of an area as a diagnostic: the statement is
// rejected, the program goes on.
bool holds(bool condition, const char* text) {
  if (!condition) debug_printf(DEBUG_STYLES, 2, "engine/html/html-document: %s\n", text);
  return condition;
}

// The area of one item at the running cell `n`; false when the item is not
// well formed. Cell arithmetic is unsigned, as a cell number of 0 must land
// outside the grid rather than wrap into it.
bool item_area(const tool::value& item, int32_t cols, uint32_t& n, tool::ustring& name, gool::recti& out) {
  // `n` carries over between items, so a bare name depends on those before it. Nothing is reported
  // here; a malformed item makes the caller drop the whole map.
  const tool::array_value* list = item.is_array() ? item.get_array() : nullptr;
  if (!list || list->elements.size() == 0 || !list->elements[0].is_string()) return false;
  const tool::array<tool::value>& el = list->elements;
  for (int i = 1; i < el.size(); ++i)
    if (!el[i].is_int()) return false;
  name = el[0].get_string();
  const uint32_t c = uint32_t(cols);
  auto cell = [&](uint32_t at) { out = gool::recti(int(at % c), int(at / c), int(at % c) + 1, int(at / c) + 1); };
  switch (el.size()) {
    case 1: cell(n++); return true;
    case 2:
      // With 4 columns, cell 6 gives n = 5, which is column 1, row 1 counted from 0, and leaves n
      // at 6 for the next bare name. Cell 0 becomes 0xFFFFFFFF, whose row lies far below the grid,
      // so the bounds checks refuse it.
      n = uint32_t(el[1].get_int()) - 1;
      cell(n++);
      return true;
    case 3: {
      const int x = el[1].get_int() - 1, y = el[2].get_int() - 1;
      out = gool::recti(x, y, x + 1, y + 1);
      // The next bare name continues after this cell: with 4 columns, column 2 and row 3 give x =
      // 1, y = 2 and n = 10, the cell to the right.
      n = uint32_t(y) * c + uint32_t(x) + 1;
      return true;
    }
    // A block leaves `n` alone, so a bare name after it continues from the last item that was not
    // a block.
    case 5: {
      const int x = el[1].get_int() - 1, y = el[2].get_int() - 1;
      out = gool::recti(x, y, x + el[3].get_int(), y + el[4].get_int());
      return true;
    }
    default: return false;
  }
}

// The display resolution a source is chosen for: the current view's, else
// the screen's.
int current_resolution() {
  if (view* v = view::current()) return v->get_ppi().x;
  return gool::default_resolution_provider().get_ppi().x;
}

}  // namespace

tool::handle<image_map> image_map::from_definition(const image_map_definition& def) {
  tool::handle<image_map> im = new image_map;
  // At least 1 each, since item_area divides by the column count and cell_size by both.
  im->cols = tool::max(def.cols, 1);
  im->rows = tool::max(def.rows, 1);
  uint32_t n = 0;
  for (const tool::value& item : def.items) {
    tool::ustring name;
    gool::recti ar;
    if (!item_area(item, im->cols, n, name, ar)) return nullptr;
    const bool empty = ar.p1.x >= ar.p2.x || ar.p1.y >= ar.p2.y;
    // The checks stop at the first that fails, so one bad area yields one diagnostic. Ends may
    // equal the grid size because they are exclusive.
    if (!holds(!empty, "!ar.empty()") ||
        !holds(ar.p1.x >= 0 && ar.p1.x < im->cols, "ar.s.x >= 0 && ar.s.x < im->cols") ||
        !holds(ar.p1.y >= 0 && ar.p1.y < im->rows, "ar.s.y >= 0 && ar.s.y < im->rows") ||
        !holds(ar.p2.x >= 0 && ar.p2.x <= im->cols, "ar.e.x >= 0 && ar.e.x <= im->cols") ||
        !holds(ar.p2.y >= 0 && ar.p2.y <= im->rows, "ar.e.y >= 0 && ar.e.y <= im->rows"))
      return nullptr;
    im->areas[name] = ar;
  }
  // Set after the items, so an item declared with an empty name cannot take the place of the whole
  // grid.
  im->areas[tool::ustring()] = gool::recti(0, 0, im->cols, im->rows);
  return im;
}

void image_map::sort_sources() {
  // source_for_resolution takes the first match and relies on this order. any_resolution is the
  // largest int32_t, so a source without a resolution comes last; the order among equal
  // resolutions is unspecified.
  std::sort(irefs.begin(), irefs.end(), [](const iref& a, const iref& b) { return a.resolution < b.resolution; });
}

// With sources for 96 and 192, a view at 120 gets the one for 192, and a view at 300 falls back to
// that last one as well. The pointer leads into irefs, so it must not be kept across a resize or
// sort of that array.
image_ref* image_map::source_for_resolution() {
  if (!irefs.size()) return nullptr;
  const int r = current_resolution();
  for (iref& i : irefs)
    if (i.resolution >= r) return &i.image;
  return &irefs.last().image;
}

gool::image* image_map::source_image(const gool::image_filter* f, image_map_kind kind) {
  image_ref* ref = source_for_resolution();
  gool::image* img = ref ? ref->image() : nullptr;
  if (!img) return nullptr;
  if (kind == image_map_kind::mirrored)
    img = img->mirrored();
  else if (kind == image_map_kind::transposed)
    img = img->transposed();
  if (img && f) img = img->filtered(f);
  return img;
}

gool::sizei image_map::cell_size(image_map_kind kind) {
  gool::image* img = source_image(nullptr, image_map_kind::as_declared);
  // A map built by its default constructor has 0 columns and rows, which must not reach the
  // division.
  if (!img || cols < 1 || rows < 1) return gool::sizei();
  const gool::sizei d = img->dimension();
  // A 100 by 50 source in 3 columns and 2 rows gives cells of 33 by 25; the pixel column left over
  // belongs to no cell.
  gool::sizei cs(d.x / cols, d.y / rows);
  if (kind == image_map_kind::transposed) cs = gool::sizei(cs.y, cs.x);
  return cs;
}

// source_image flips the whole source, so the cell rectangle is flipped within the whole grid to
// match. In 4 columns, an area over column 0 spans 3 to 4 when mirrored. Transposing swaps the
// axes of the area, and cell_size has already swapped those of the cell.
gool::recti image_map::area_of(const tool::ustring& name, image_map_kind kind) {
  const gool::sizei cs = cell_size(kind);
  gool::recti a;
  if (cs.x <= 0 || cs.y <= 0 || !areas.find(name, a)) return gool::recti();
  if (kind == image_map_kind::mirrored)
    a = gool::recti(cols - a.p2.x, a.p1.y, cols - a.p1.x, a.p2.y);
  else if (kind == image_map_kind::transposed)
    a = gool::recti(a.p1.y, a.p1.x, a.p2.y, a.p2.x);
  return gool::recti(a.p1.x * cs.x, a.p1.y * cs.y, a.p2.x * cs.x, a.p2.y * cs.y);
}

bool image_map::is_valid() const {
  gool::image* s = source();
  return s && cols != 0 && rows != 0 && s->is_valid();
}

bool image_map::has_alpha() const {
  gool::image* s = source();
  return s && s->has_alpha();
}

tool::handle<gool::bitmap> image_map::render_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) {
  gool::image* s = source();
  return s ? s->render_bitmap(gfx, size, flags) : tool::handle<gool::bitmap>();
}

bool image_map::draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) {
  gool::image* s = source();
  return s && s->draw(gfx, dst, src, opacity);
}

bool image_map::draw(gool::graphics* gfx, const gool::recti& dst, const gool::recti& src, uint8_t opacity) {
  gool::image* s = source();
  return s && s->draw(gfx, dst, src, opacity);
}

void image_map::draw_expanded(gool::graphics* gfx, const gool::expansion& ex, const gool::recti& src,
                              const gool::recti& area) {
  if (gool::image* s = source()) s->draw_expanded(gfx, ex, src, area);
}

bool image_map::is_solid_color(const gool::recti& area, gool::argb& out) const {
  gool::image* s = source();
  return s && s->is_solid_color(area, out);
}

gool::sizei image_map::dimension() const {
  gool::image* s = source();
  return s ? s->dimension() : gool::sizei();
}

void image_map::release_device_data() {
  if (gool::image* s = source()) s->release_device_data();
}

bool image_map::is_bitmap() const {
  gool::image* s = source();
  return s && s->is_bitmap();
}

// --- fragments ---------------------------------------------------------------------------------

gool::recti image_map_fragment::area() const { return map ? map->area_of(name, kind) : gool::recti(); }

bool image_map_fragment::is_valid() const {
  const gool::recti a = area();
  // The area is also empty while the source has no image, so a fragment becomes valid only once
  // that image is there.
  return map && map->is_valid() && a.p1.x < a.p2.x && a.p1.y < a.p2.y;
}

tool::handle<gool::bitmap> image_map_fragment::render_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) {
  return map ? map->render_bitmap(gfx, size, flags) : tool::handle<gool::bitmap>();
}

template <class Rect>
bool image_map_fragment::draw_area(gool::graphics* gfx, const Rect& dst, const gool::recti& src, uint8_t opacity) {
  if (!map) return false;
  const gool::recti a = area();
  // This also covers a source not loaded yet: its cell size is empty, hence the area too, and the
  // answer is true although nothing was drawn.
  if (a.p1.x >= a.p2.x || a.p1.y >= a.p2.y) return true;
  gool::image* s = map->source_image(filter, kind);
  // With 16 by 16 cells, an area starting at column 2, row 1 has its origin at (32, 16), so a
  // `src` from (0, 0) to (16, 16) reads (32, 16) to (48, 32).
  return s && s->draw(gfx, dst, src + a.p1, opacity);
}

bool image_map_fragment::draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) {
  return draw_area(gfx, dst, src, opacity);
}

bool image_map_fragment::draw(gool::graphics* gfx, const gool::recti& dst, const gool::recti& src, uint8_t opacity) {
  return draw_area(gfx, dst, src, opacity);
}

void image_map_fragment::draw_expanded(gool::graphics* gfx, const gool::expansion& ex, const gool::recti& src,
                                       const gool::recti& area_in) {
  if (!map) return;
  const gool::recti a = area();
  if (gool::image* s = map->source_image(filter, kind)) s->draw_expanded(gfx, ex, a, area_in);
}

bool image_map_fragment::is_solid_color(const gool::recti& r, gool::argb& out) const {
  const gool::recti a = area();
  // Without a map the area is empty, so this return also guards the use of `map` below.
  if (a.p1.x >= a.p2.x || a.p1.y >= a.p2.y) return false;
  gool::image* s = map->source_image(filter, kind);
  return s && s->is_solid_color(r + a.p1, out);
}

gool::sizei image_map_fragment::dimension() const { return area().size(); }

// The copy shares the map and therefore its sources. It is returned as a bare pointer that no
// handle holds yet; when allocation fails, the fragment itself is returned, unchanged.
gool::image* image_map_fragment::copy_as(const gool::image_filter* f, image_map_kind k) {
  image_map_fragment* copy = new (std::nothrow) image_map_fragment(map, name, f, k);
  return copy ? copy : this;
}

// The new filter replaces the one held, while mirrored and transposed carry the held filter along.
gool::image* image_map_fragment::filtered(const gool::image_filter* f) { return copy_as(f, kind); }

gool::image* image_map_fragment::mirrored() { return copy_as(filter, image_map_kind::mirrored); }

gool::image* image_map_fragment::transposed() { return copy_as(filter, image_map_kind::transposed); }

}  // namespace html
