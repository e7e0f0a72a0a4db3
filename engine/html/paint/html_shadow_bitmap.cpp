#include "engine/html/paint/html_shadow_bitmap.h"

#include <new>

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
  int64_t x1, y1, x2, y2;
  pointi r[4];

  // The share of pixel (x, y), in sixteenths, that the shape covers. Whole
  // pixels inside the straight parts are exact; corner pixels are sampled
  // four by four.
  int coverage(int x, int y) const {
    if (x < x1 || y < y1 || x >= x2 || y >= y2) return 0;
    int hits = 0;
    bool in_corner = false;
    for (int c = 0; c < 4 && !in_corner; ++c) {
      const int64_t cx = c == 0 || c == 3 ? x1 + r[c].x : x2 - r[c].x;
      const int64_t cy = c < 2 ? y1 + r[c].y : y2 - r[c].y;
      const bool left = c == 0 || c == 3, top = c < 2;
      if (r[c].x > 0 && r[c].y > 0 && (left ? x < cx : x >= cx) && (top ? y < cy : y >= cy)) in_corner = true;
    }
    if (!in_corner) return 16;
    for (int sy = 0; sy < 4; ++sy)
      for (int sx = 0; sx < 4; ++sx)
        if (contains(double(x) + (sx + 0.5) / 4, double(y) + (sy + 0.5) / 4)) ++hits;
    return hits;
  }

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

bitmap_pixels writable(gool::bitmap* b) {
  return bitmap_pixels{reinterpret_cast<gool::argb*>(b->writable_pixels().start), b->dimension().x};
}

bool within_bounds(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= max_shadow_side && h <= max_shadow_side && w * h <= max_shadow_pixels;
}

// The colour premultiplied and scaled by a coverage in sixteenths.
gool::argb covered(gool::argb c, int sixteenths) {
  const gool::argb p = c.premultiplied();
  if (sixteenths >= 16) return p;
  auto k = [sixteenths](uint8_t v) { return uint8_t(uint32_t(v) * uint32_t(sixteenths) / 16u); };
  return gool::argb(k(p.r), k(p.g), k(p.b), k(p.a));
}

// Radii grown (or shrunk) by d, a radius of 0 staying square.
void grow_radii(const pointi in[4], int64_t d, pointi out[4]) {
  for (int i = 0; i < 4; ++i) {
    if (in[i].x <= 0 || in[i].y <= 0) {
      out[i] = pointi();
      continue;
    }
    out[i].x = int(tool::limit<int64_t>(in[i].x + d, 0, max_shadow_side));
    out[i].y = int(tool::limit<int64_t>(in[i].y + d, 0, max_shadow_side));
  }
}

// A nine-part band for one side: what the blurred edge and the corner need,
// and one pixel more, so that the seams of the stretched parts lie where the
// picture is already uniform; cut down so that at least one pixel stays
// between the two bands.
int band(int64_t need, int64_t length) {
  const int64_t room = (length - 1) / 2;
  return int(tool::limit<int64_t>(need, 0, room > 0 ? room : 0));
}

tool::handle<gool::shadow_bitmap> make_bitmap(int64_t w, int64_t h) {
  if (!within_bounds(w, h)) return nullptr;
  tool::handle<gool::shadow_bitmap> b = new (std::nothrow) gool::shadow_bitmap(sizei(int(w), int(h)));
  if (!b || !b->has_pixels()) return nullptr;
  return b;
}

void set_stretching(gool::expansion& ex) {
  ex.horizontal_mode = gool::expansion::STRETCH;
  ex.vertical_mode = gool::expansion::STRETCH;
  ex.center_mode = gool::expansion::STRETCH;
}

} // namespace

tool::handle<gool::expandable_bitmap> render_glow_bitmap(view* v, const recti& box, const glow_description& d,
                                                         bool rounded, bool nine_slice) {
  const int64_t blur = tool::max(d.blur, 0);
  const int64_t spread = d.spread;
  const int64_t total = blur + spread;
  const int64_t w = nine_slice ? int64_t(d.image_size.x) : int64_t(box.p2.x) - box.p1.x + 2 * total;
  const int64_t h = nine_slice ? int64_t(d.image_size.y) : int64_t(box.p2.y) - box.p1.y + 2 * total;
  tool::handle<gool::shadow_bitmap> b = make_bitmap(w, h);
  if (!b) return nullptr;

  rounded_shape shape{blur, blur, w - blur, h - blur, {}};
  if (rounded) grow_radii(d.radii, spread, shape.r);
  const bitmap_pixels px = writable(b);
  for (int y = 0; y < int(h); ++y)
    for (int x = 0; x < int(w); ++x) px.at(x, y) = covered(d.color, shape.coverage(x, y));
  gool::stack_blur(b, int(blur), int(blur));
  b->set_alpha_flag(true);

  b->top_left_shift = pointi(int(tool::limit<int64_t>(d.x - total, INT32_MIN, INT32_MAX)),
                             int(tool::limit<int64_t>(d.y - total, INT32_MIN, INT32_MAX)));
  b->bottom_right_shift = pointi(int(tool::limit<int64_t>(-(int64_t(d.x) + total), INT32_MIN, INT32_MAX)),
                                 int(tool::limit<int64_t>(-(int64_t(d.y) + total), INT32_MIN, INT32_MAX)));
  if (nine_slice) {
    gool::expansion& ex = b->expansion;
    ex.insets.p1.x = band(2 * blur + tool::max(shape.r[0].x, shape.r[3].x) + 1, w);
    ex.insets.p2.x = band(2 * blur + tool::max(shape.r[1].x, shape.r[2].x) + 1, w);
    ex.insets.p1.y = band(2 * blur + tool::max(shape.r[0].y, shape.r[1].y) + 1, h);
    ex.insets.p2.y = band(2 * blur + tool::max(shape.r[2].y, shape.r[3].y) + 1, h);
    set_stretching(ex);
  }
  return b.ptr();
}

tool::handle<gool::expandable_bitmap> render_shadow_bitmap(view* v, const recti& box, const recti& widths,
                                                           const glow_description& d, bool rounded, bool nine_slice) {
  if (!d.inset) return render_glow_bitmap(v, box, d, rounded, nine_slice);
  const int64_t blur = tool::max(d.blur, 0);
  const int64_t spread = d.spread;
  const int64_t pw = int64_t(box.p2.x) - box.p1.x - widths.p1.x - widths.p2.x;
  const int64_t ph = int64_t(box.p2.y) - box.p1.y - widths.p1.y - widths.p2.y;
  if (pw <= 0 || ph <= 0) return nullptr;
  const int64_t w = nine_slice ? int64_t(d.image_size.x) : pw;
  const int64_t h = nine_slice ? int64_t(d.image_size.y) : ph;
  tool::handle<gool::shadow_bitmap> b = make_bitmap(w, h);
  if (!b) return nullptr;

  // The padding box's corners: the box's radii less the borders that meet
  // there.
  rounded_shape pad{0, 0, w, h, {}};
  if (rounded) {
    const int bx[4] = {widths.p1.x, widths.p2.x, widths.p2.x, widths.p1.x};
    const int by[4] = {widths.p1.y, widths.p1.y, widths.p2.y, widths.p2.y};
    for (int i = 0; i < 4; ++i)
      if (d.radii[i].x > 0 && d.radii[i].y > 0)
        pad.r[i] = pointi(tool::max(d.radii[i].x - bx[i], 0), tool::max(d.radii[i].y - by[i], 0));
  }
  rounded_shape hole{spread + d.x, spread + d.y, w - spread + d.x, h - spread + d.y, {}};
  grow_radii(pad.r, -spread, hole.r);

  const bitmap_pixels px = writable(b);
  for (int y = 0; y < int(h); ++y)
    for (int x = 0; x < int(w); ++x) px.at(x, y) = covered(d.color, 16 - hole.coverage(x, y));
  gool::stack_blur(b, int(blur), int(blur));
  for (int y = 0; y < int(h); ++y)
    for (int x = 0; x < int(w); ++x) {
      const int k = pad.coverage(x, y);
      if (k >= 16) continue;
      gool::argb& p = px.at(x, y);
      p = gool::argb(uint8_t(p.r * k / 16), uint8_t(p.g * k / 16), uint8_t(p.b * k / 16), uint8_t(p.a * k / 16));
    }
  b->set_alpha_flag(true);

  b->top_left_shift = pointi(widths.p1.x, widths.p1.y);
  b->bottom_right_shift = pointi(widths.p2.x, widths.p2.y);
  if (nine_slice) {
    const int64_t ax = d.x < 0 ? -int64_t(d.x) : int64_t(d.x);
    const int64_t ay = d.y < 0 ? -int64_t(d.y) : int64_t(d.y);
    const int64_t sp = spread < 0 ? -spread : spread;
    gool::expansion& ex = b->expansion;
    auto need = [&](int64_t shift, int r_hole, int r_pad) {
      return sp + shift + 2 * blur + tool::max(r_hole, r_pad) + 1;
    };
    ex.insets.p1.x = band(need(ax, tool::max(hole.r[0].x, hole.r[3].x), tool::max(pad.r[0].x, pad.r[3].x)), w);
    ex.insets.p2.x = band(need(ax, tool::max(hole.r[1].x, hole.r[2].x), tool::max(pad.r[1].x, pad.r[2].x)), w);
    ex.insets.p1.y = band(need(ay, tool::max(hole.r[0].y, hole.r[1].y), tool::max(pad.r[0].y, pad.r[1].y)), h);
    ex.insets.p2.y = band(need(ay, tool::max(hole.r[2].y, hole.r[3].y), tool::max(pad.r[2].y, pad.r[3].y)), h);
    set_stretching(ex);
  }
  return b.ptr();
}

tool::handle<gool::expandable_bitmap> cached_shadow_bitmap(view* v, const recti& box, const recti& widths,
                                                           const glow_description& d, bool rounded, bool nine_slice) {
  tool::handle<gool::expandable_bitmap> img = v ? v->glow_images().find(d) : nullptr;
  if (img) return img;
  img = render_shadow_bitmap(v, box, widths, d, rounded, nine_slice);
  if (img && v) {
    if (v->glow_images().count() >= glow_cache::max_images) v->glow_images().clear();
    v->glow_images().add(d) = img;
  }
  return img;
}

bool push_outside_clip(gool::graphics* gx, const recti& box, const recti& reach, const pointi* radii) {
  tool::handle<gool::path> p = gx->create_path();
  if (!p) return false;
  p->set_even_odd(true);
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
  if (!nine_slice) return recti(box.p1 + lead, img->dimension());
  recti dst = box;
  dst.p1 += lead;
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

} // namespace html
