/*
 * Rasterizes box shadows and glows on the CPU and places the finished bitmaps. A shape is drawn as
 * white coverage, copied as a sharp mask, blurred in place, cut with the mask and only then
 * tinted, so the order of these passes matters. The bitmap carries its shifts against the box and,
 * when stretchable, its nine-part insets; glow_image_rect and draw_glow_image read them back.
 * Finished bitmaps are kept in the view's shadow cache, and a null handle means that no image
 * could be made.
 */
#include "engine/html/paint/html_shadow_bitmap.h"

#include <new>
#include <vector>

#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_stack_blur.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;
using sizei = gool::geom::size_t<int>;

// A rounded rectangle in image pixels, by its edges and corner radii
// (top-left, top-right, bottom-right, bottom-left).
struct rounded_shape {
  // The edges are half-open: x1 and y1 belong to the shape, x2 and y2 do not. A corner counts as
  // round only when both its radii are above 0.
  int64_t x1, y1, x2, y2;
  pointi r[4];

  // The share of pixel (x, y), in sixteenths, that the shape covers. Whole
  // pixels inside the straight parts are exact; corner pixels are sampled
  // four by four.
  int coverage(int x, int y) const {
    if (x < x1 || y < y1 || x >= x2 || y >= y2) return 0;
    int hits = 0;
    bool in_corner = false;
    // A pixel needs sampling only inside the rectangle between a corner and the centre of its
    // ellipse; elsewhere the shape's edges fall on whole pixels.
    for (int c = 0; c < 4 && !in_corner; ++c) {
      const int64_t cx = c == 0 || c == 3 ? x1 + r[c].x : x2 - r[c].x;
      const int64_t cy = c < 2 ? y1 + r[c].y : y2 - r[c].y;
      const bool left = c == 0 || c == 3, top = c < 2;
      if (r[c].x > 0 && r[c].y > 0 && (left ? x < cx : x >= cx) && (top ? y < cy : y >= cy)) in_corner = true;
    }
    if (!in_corner) return 16;
    // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis. With radii of 4 at a
    // corner at (0, 0), pixel (1, 1) loses only its outermost sample and scores 15.
    for (int sy = 0; sy < 4; ++sy)
      for (int sx = 0; sx < 4; ++sx)
        if (contains(double(x) + (sx + 0.5) / 4, double(y) + (sy + 0.5) / 4)) ++hits;
    return hits;
  }

  // Tests one point. The first corner rectangle that holds it decides by the ellipse equation; a
  // point in none of them is inside, as the edges were tested before.
  bool contains(double px, double py) const {
    if (px < double(x1) || py < double(y1) || px >= double(x2) || py >= double(y2)) return false;
    for (int c = 0; c < 4; ++c) {
      if (r[c].x <= 0 || r[c].y <= 0) continue;
      const bool left = c == 0 || c == 3, top = c < 2;
      const double cx = left ? double(x1 + r[c].x) : double(x2 - r[c].x);
      const double cy = top ? double(y1 + r[c].y) : double(y2 - r[c].y);
      if ((left ? px >= cx : px <= cx) || (top ? py >= cy : py <= cy)) continue;
      const double dx = (px - cx) / r[c].x, dy = (py - cy) / r[c].y;
      return dx * dx + dy * dy <= 1.0;
    }
    return true;
  }
};

// The pixels of a bitmap taken for writing, rows of `stride` pixels.
struct bitmap_pixels {
  gool::argb* first;
  int stride;
  gool::argb& at(int x, int y) const { return first[size_t(y) * size_t(stride) + size_t(x)]; }
};

// The rows are taken as tightly packed: the stride is the bitmap's width in pixels.
bitmap_pixels writable(gool::bitmap* b) {
  return bitmap_pixels{reinterpret_cast<gool::argb*>(b->writable_pixels().start), b->dimension().x};
}

// The sides are tested before the product, so the multiplication is reached only with sides
// already within their limit.
bool within_bounds(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= max_shadow_side && h <= max_shadow_side && w * h <= max_shadow_pixels;
}

// Null when the size is out of bounds, the object cannot be allocated or it has no pixels; callers
// must check before writing.
tool::handle<gool::shadow_bitmap> make_bitmap(int64_t w, int64_t h) {
  if (!within_bounds(w, h)) return nullptr;
  tool::handle<gool::shadow_bitmap> b = new (std::nothrow) gool::shadow_bitmap(sizei(int(w), int(h)));
  if (!b || !b->has_pixels()) return nullptr;
  return b;
}

// Sixteenths become a byte, rounded down: 8 gives 127, 15 gives 239 and 16 gives 255.
uint8_t coverage_byte(int sixteenths) { return uint8_t(sixteenths >= 16 ? 255 : sixteenths * 255 / 16); }

// The pixel of a white shape at that coverage, premultiplied.
gool::argb white(uint8_t c) { return gool::argb(c, c, c, c); }

// Clamping comes before the conversion because the gain may be well above 1: coverage 100 at gain
// 1.5 gives 150, while 200 gives 255 instead of 300.
uint32_t gained(uint8_t coverage, float gain) {
  const float v = float(coverage) * gain;
  return v >= 255.0f ? 255u : uint32_t(v);
}

// Opposite sides share one inset, so callers pass the larger of the two. Each is limited to
// 0..max_shadow_side before it is narrowed to int.
void stretch_sides(gool::expansion& ex, int64_t mx, int64_t my) {
  ex.insets =
      recti(int(tool::limit<int64_t>(mx, 0, max_shadow_side)), int(tool::limit<int64_t>(my, 0, max_shadow_side)),
            int(tool::limit<int64_t>(mx, 0, max_shadow_side)), int(tool::limit<int64_t>(my, 0, max_shadow_side)));
  ex.horizontal_mode = gool::expansion::STRETCH;
  ex.vertical_mode = gool::expansion::STRETCH;
  // The middle is uniform (the cut-out box, or the clear padding box), so
  // stretching it gives the picture tiling would, in one draw.
  ex.center_mode = gool::expansion::STRETCH;
}

}  // namespace

gool::argb shadow_tint(gool::argb color, uint32_t a) {
  gool::argb c = color;
  // Full coverage skips the scaling, since a shift by 8 divides by 256 and would turn an opaque
  // 255 into 254.
  if (a != 255) c.a = uint8_t((a * uint32_t(color.a)) >> 8);
  return c.premultiplied();
}

float shadow_gain(int blur, int spread) {
  if (spread == 0) return 1.0f;
  // The floor of 0.25 keeps the division defined for a zero blur: blur 0 with spread 4 gives a
  // gain of 16. A negative spread weakens the shadow instead: blur 10 with spread -5 gives 10 /
  // 15.
  const float b = float(blur) > 0.25f ? float(blur) : 0.25f;
  if (spread > 0) return (float(blur) + float(spread)) / b;
  return b / (float(blur) - float(spread));
}

tool::handle<gool::shadow_bitmap> make_outset_shadow_bitmap(view* v, const box_shadow_params& p, bool rounded,
                                                            bool stretchable) {
  const int64_t e = int64_t(p.blur) + p.spread;
  const int64_t E = e > 0 ? e : 0;
  const int64_t w = p.size.x, h = p.size.y;
  // The area: the shape (the box moved by the offset) and the box, each
  // grown by E.
  const int64_t ax1 = tool::min<int64_t>(0, p.dx) - E, ay1 = tool::min<int64_t>(0, p.dy) - E;
  // With w 100, dx 5, blur 4 and spread 2, E is 6 and the area runs from -6 to 111, so the image
  // is 117 wide and the shape covers its columns 11 to 110.
  const int64_t ax2 = tool::max<int64_t>(w, w + p.dx) + E, ay2 = tool::max<int64_t>(h, h + p.dy) + E;
  tool::handle<gool::shadow_bitmap> b = make_bitmap(ax2 - ax1, ay2 - ay1);
  if (!b) return nullptr;
  const int bw = int(ax2 - ax1), bh = int(ay2 - ay1);

  rounded_shape shape{p.dx - ax1, p.dy - ay1, p.dx - ax1 + w, p.dy - ay1 + h, {}};
  if (rounded)
    for (int i = 0; i < 4; ++i) shape.r[i] = p.radii[i];
  const bitmap_pixels px = writable(b);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) px.at(x, y) = white(coverage_byte(shape.coverage(x, y)));

  if (stretchable) {
    const corner_margins c(p.radii);
    const offset_magnitude m(p.dx, p.dy);
    // An inset spans the outer margin E, the offset, the corner and another E for the blur's reach
    // inwards, which keeps corners and fade out of the stretched middle.
    const int64_t left = c.left + m.x + 2 * E, right = c.right + m.x + 2 * E;
    const int64_t top = c.top + m.y + 2 * E, bottom = c.bottom + m.y + 2 * E;
    stretch_sides(b->expansion, tool::max(left, right), tool::max(top, bottom));
  }

  // The copy must be taken before the blur, which overwrites the bitmap; the cut below needs the
  // sharp shape.
  std::vector<gool::argb> mask(size_t(bw) * size_t(bh));
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) mask[y * bw + x] = px.at(x, y);
  gool::stack_blur(b, int(E), int(E));

  // The element's own box is cut out: the mask holds the box shape at the
  // offset, so the pixel p is under the box where the mask at p + offset is.
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      // In the example above the box's left edge is image column 6, and 6 + 5 finds the shape's
      // left edge at mask column 11. Pixels whose lookup falls outside the mask are not cut.
      const int64_t mx = int64_t(x) + p.dx, my = int64_t(y) + p.dy;
      if (mx < 0 || my < 0 || mx >= bw || my >= bh) continue;
      const uint8_t c = mask[int(my) * bw + int(mx)].a;
      gool::argb& q = px.at(x, y);
      if (c == 255)
        q = gool::argb(0, 0, 0, 0);
      else if (c != 0) {
        // A partly covered edge pixel keeps the uncovered share: alpha 200 under mask 127 becomes
        // 200 * 128 >> 8 = 100.
        const uint8_t a = uint8_t((uint32_t(q.a) * (255u - c)) >> 8);
        q = gool::argb(a, a, a, a);
      }
    }
  const float gain = shadow_gain(p.blur, p.spread);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      gool::argb& q = px.at(x, y);
      // Until here the pixels are grey with four equal channels, so red serves as the coverage.
      q = shadow_tint(p.color, gained(q.r, gain));
    }
  b->set_alpha_flag(true);
  // Both shifts are zero or negative, as the area always contains the box: -6 and 100 - 111 = -11
  // in the example.
  b->top_left_shift = pointi(int(ax1), int(ay1));
  b->bottom_right_shift = pointi(int(w - ax2), int(h - ay2));
  return b;
}

tool::handle<gool::shadow_bitmap> make_inset_shadow_bitmap(view* v, const recti& widths, const box_shadow_params& p,
                                                           bool rounded, bool stretchable) {
  const int64_t e = int64_t(p.blur) + p.spread;
  const int64_t E = e > 0 ? e : 0;
  const int64_t w = p.size.x, h = p.size.y;
  const offset_magnitude magnitude(p.dx, p.dy);
  const int64_t mx = magnitude.x, my = magnitude.y;
  // outer = the box grown by m; inner = the padding box.
  const int64_t ow = w + 2 * mx, oh = h + 2 * my;
  // The box is tested on its own because the offset margins could make the outer size positive
  // even for an empty box.
  if (w <= 0 || h <= 0) return nullptr;
  tool::handle<gool::shadow_bitmap> b = make_bitmap(ow, oh);
  if (!b) return nullptr;
  const int bw = int(ow), bh = int(oh);

  rounded_shape inner{mx + widths.p1.x, my + widths.p1.y, mx + w - widths.p2.x, my + h - widths.p2.y, {}};
  if (rounded) {
    const int bx[4] = {widths.p1.x, widths.p2.x, widths.p2.x, widths.p1.x};
    const int by[4] = {widths.p1.y, widths.p1.y, widths.p2.y, widths.p2.y};
    // The padding box's radius is the border's less the width of the adjoining side, never below
    // 0: radius 10 with a border of 4 leaves 6.
    for (int i = 0; i < 4; ++i)
      inner.r[i] = pointi(tool::max(p.radii[i].x - bx[i], 0), tool::max(p.radii[i].y - by[i], 0));
    // Corners that would overlap are reduced together to fit the box.
    const int64_t iw = inner.x2 - inner.x1, ih = inner.y2 - inner.y1;
    // One factor serves all corners, so their proportions hold. Two radii of 60 on a side of 100
    // give 100 / 120, and both shrink to about 50.
    double f = 1.0;
    auto fit = [&](int64_t a, int64_t b2, int64_t room) {
      if (a + b2 > room && a + b2 > 0) f = tool::min(f, double(tool::max<int64_t>(room, 0)) / double(a + b2));
    };
    fit(inner.r[0].x, inner.r[1].x, iw);
    fit(inner.r[3].x, inner.r[2].x, iw);
    fit(inner.r[0].y, inner.r[3].y, ih);
    fit(inner.r[1].y, inner.r[2].y, ih);
    if (f < 1.0)
      for (pointi& r : inner.r) r = pointi(int(r.x * f), int(r.y * f));
  }
  const bitmap_pixels px = writable(b);
  // The coverage is inverted: the ring outside the padding box is white and casts the shadow
  // inwards.
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) px.at(x, y) = white(coverage_byte(16 - inner.coverage(x, y)));

  if (stretchable) {
    const corner_margins c(p.radii);
    const int64_t left = c.left + widths.p1.x + 2 * mx + 2 * E;
    const int64_t right = c.right + widths.p2.x + 2 * mx + 2 * E;
    const int64_t top = c.top + widths.p1.y + 2 * my + 2 * E;
    const int64_t bottom = c.bottom + widths.p2.y + 2 * my + 2 * E;
    stretch_sides(b->expansion, tool::max(left, right), tool::max(top, bottom));
  }

  // Two copies are needed: the sharp mask for the cut, and the blurred picture because the last
  // loop reads it at shifted positions while overwriting the bitmap.
  std::vector<gool::argb> mask(size_t(bw) * size_t(bh)), blurred(size_t(bw) * size_t(bh));
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) mask[y * bw + x] = px.at(x, y);
  gool::stack_blur(b, int(E), int(E));
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) blurred[y * bw + x] = px.at(x, y);
  const float gain = shadow_gain(p.blur, p.spread);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const int64_t sx = int64_t(x) - p.dx, sy = int64_t(y) - p.dy;
      // A source position beyond the image counts as full shadow, since everything outside the
      // padding box belongs to the casting ring.
      const uint8_t cov = sx >= 0 && sy >= 0 && sx < bw && sy < bh ? blurred[int(sy) * bw + int(sx)].r : 255;
      const gool::argb m = mask[y * bw + x];
      gool::argb& q = px.at(x, y);
      // Pixels wholly outside the padding box stay clear, so the shadow does not cover the border.
      if (m.r == 255 && m.g == 255) {
        q = gool::argb(0, 0, 0, 0);
        continue;
      }
      const uint32_t a = gained(cov, gain);
      // An edge pixel gets only its share inside the padding box: mask 127 with strength 200 gives
      // 128 * 200 / 255 = 100.
      q = shadow_tint(p.color, ((255u - m.a) * a) / 255u);
    }
  b->set_alpha_flag(true);
  // The image is larger than the box by mx and my on every side, hence equal negative shifts at
  // both corners.
  b->top_left_shift = pointi(int(-mx), int(-my));
  b->bottom_right_shift = pointi(int(-mx), int(-my));
  return b;
}

tool::handle<gool::shadow_bitmap> make_shadow_bitmap(view* v, element* e, const recti& border_widths,
                                                     const box_shadow_params& p, bool rounded, bool stretchable) {
  return p.inset ? make_inset_shadow_bitmap(v, border_widths, p, rounded, stretchable)
                 : make_outset_shadow_bitmap(v, p, rounded, stretchable);
}

tool::handle<gool::shadow_bitmap> cached_shadow_bitmap(view* v, element* e, const recti& border_widths,
                                                       const box_shadow_params& p, bool rounded, bool stretchable) {
  tool::handle<gool::shadow_bitmap> img;
  if (v && v->shadow_cache().find(p, img)) return img;
  img = make_shadow_bitmap(v, e, border_widths, p, rounded, stretchable);
  // A failed bitmap is not stored, so the next call tries again.
  if (img && v) {
    // The cache is emptied as a whole, and before get_index, so the index used belongs to the
    // emptied cache.
    if (v->shadow_cache().size() > shadow_cache::max_items) v->shadow_cache().clear();
    v->shadow_cache().value(v->shadow_cache().get_index(p, true)) = img;
  }
  return img;
}

// Clips to the area around the box with an even-odd path. The caller pops the clip only when this
// returns true.
bool push_outside_clip(gool::graphics* gx, const recti& box, const recti& reach, const pointi* radii) {
  tool::handle<gool::path> p = gx->create_path();
  if (!p) return false;
  p->set_even_odd(true);
  // The outer rectangle must enclose the box as well as the reach; otherwise even-odd filling
  // would let through the parts of the box that stick out.
  const recti all(tool::min(box.p1.x, reach.p1.x), tool::min(box.p1.y, reach.p1.y), tool::max(box.p2.x, reach.p2.x),
                  tool::max(box.p2.y, reach.p2.y));
  p->add_rect(gool::rectf(all));
  if (radii) {
    gool::sizef r[4];
    for (int i = 0; i < 4; ++i) r[i] = gool::sizef(float(radii[i].x), float(radii[i].y));
    p->add_rounded_rect(gool::pointf(float(box.p1.x), float(box.p1.y)),
                        gool::sizef(float(box.width()), float(box.height())), r);
  } else {
    p->add_rect(gool::rectf(box));
  }
  return gx->push_clip_path(p);
}

recti glow_image_rect(const gool::expandable_bitmap* img, const recti& box, bool nine_slice) {
  if (!img) return recti();
  pointi lead, trail;
  if (img->is_of_type(gool::shadow_bitmap::class_id())) {
    const gool::shadow_bitmap* sb = static_cast<const gool::shadow_bitmap*>(img);
    lead = sb->top_left_shift;
    trail = sb->bottom_right_shift;
  }
  // Unstretched, the image keeps its own size and only its top-left corner is shifted from the
  // box.
  if (!nine_slice) return recti(box.p1 + lead, img->dimension());
  recti dst = box;
  dst.p1 += lead;
  // Subtracting a negative shift moves the edge outwards: a box ending at 100 with a shift of -11
  // ends at 111.
  dst.p2 -= trail;
  return dst;
}

void draw_glow_image(gool::graphics* gx, gool::expandable_bitmap* img, const recti& box, bool nine_slice) {
  if (!gx || !img) return;
  const recti dst = glow_image_rect(img, box, nine_slice);
  if (nine_slice)
    gx->draw_nine_part_image(img, dst, img->expansion, recti());
  else
    gx->draw_image_blended(img, gool::geom::rect_t<float>(dst), recti(img->dimension()), 255);
}

}  // namespace html
