// The outline of an element: drawn by the containers after each child,
// outside the child's border box and taking no room in the layout. A
// frame of four bars, a solid ring when a corner is rounded, a frame
// filled with a recoloured hatch picture, or a blurred glow; then the
// ::marker and ::shade boxes of the outline pass.
//
// The glow's sizes come from style lengths: they are counted in 64 bits,
// and the shared shadow renderer refuses images beyond its bounds, so a
// huge outline draws nothing rather than allocating without limit.
#include <cstdlib>

#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_filter.h"
#include "engine/gool/gool_resources.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/paint/html_box_shadow_params.h"
#include "engine/html/paint/html_shadow_bitmap.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using gool::pointf;
using gool::pointi;
using gool::rectf;
using gool::recti;
using gool::sizef;
using gool::sizei;

constexpr int STYLE_DOTTED = int(kw::border_style::dotted), STYLE_DASHED = int(kw::border_style::dashed);
constexpr int STYLE_GLOW = int(kw::border_style::glow);
constexpr int STYLE_NWSE_HATCH = int(kw::border_style::nwse_hatch),
              STYLE_NESW_HATCH = int(kw::border_style::nesw_hatch);

recti inflated(const recti& r, int d) { return recti(r.p1.x - d, r.p1.y - d, r.p2.x + d, r.p2.y + d); }

// The hatch pictures, decoded on first use and kept until the process
// ends.
gool::image* hatch_image(int style) {
  static tool::handle<gool::image>* held[2] = {new tool::handle<gool::image>, new tool::handle<gool::image>};
  const bool nwse = style == STYLE_NWSE_HATCH;
  tool::handle<gool::image>& h = *held[nwse ? 0 : 1];
  if (!h) {
    const char16_t* name = nwse ? u"nwse-hatch.png" : u"nesw-hatch.png";
    const tool::slice<uint8_t> data = gool::builtin_resource(name);
    if (!TOOL_ASSERT(data.length)) return nullptr;
    h = gool::image::load(data, tool::string(nwse ? "nwse-hatch.png" : "nesw-hatch.png"), nullptr);
  }
  return h.ptr();
}

void draw_frame(gool::graphics* gx, int style, gool::argb c, const recti& outer, int w) {
  const struct {
    recti bar;
    bool vertical;
  } bars[4] = {{recti(outer.p1.x, outer.p1.y, outer.p1.x + w, outer.p2.y), true},
               {recti(outer.p2.x - w, outer.p1.y, outer.p2.x, outer.p2.y), true},
               {recti(outer.p1.x, outer.p1.y, outer.p2.x, outer.p1.y + w), false},
               {recti(outer.p1.x, outer.p2.y - w, outer.p2.x, outer.p2.y), false}};
  int dash = 0, gap = 0;
  if (style == STYLE_DOTTED) dash = w, gap = 2 * w;
  if (style == STYLE_DASHED) dash = 3 * w, gap = 5 * w;
  for (const auto& b : bars) {
    if (!dash)
      gx->fill_rect(c, b.bar);
    else if (b.vertical)
      gx->draw_dashed_vline(b.bar, c, dash, dash + gap, tool::int_v());
    else
      gx->draw_dashed_hline(b.bar, c, dash, dash + gap, tool::int_v());
  }
}

void draw_ring(gool::graphics* gx, gool::argb c, const recti& inner, const recti& outer, const pointi r[4], int grow,
               int w) {
  sizef outer_r[4], inner_r[4];
  for (int i = 0; i < 4; ++i) {
    outer_r[i] = sizef(float(r[i].x + grow), float(r[i].y + grow));
    inner_r[i] = sizef(outer_r[i].x - float(w), outer_r[i].y - float(w));
  }
  rectf o(outer), in(inner);
  if (gx->wants_half_pixel_offset()) {
    o = rectf(o.p1.x + 0.5f, o.p1.y + 0.5f, o.p2.x + 0.5f, o.p2.y + 0.5f);
    in = rectf(in.p1.x + 0.5f, in.p1.y + 0.5f, in.p2.x + 0.5f, in.p2.y + 0.5f);
  }
  tool::handle<gool::path> p = gx->create_path();
  if (!p) return;
  p->add_rounded_rect(o.p1, sizef(o.p2.x - o.p1.x, o.p2.y - o.p1.y), outer_r);
  p->add_rounded_rect(in.p1, sizef(in.p2.x - in.p1.x, in.p2.y - in.p1.y), inner_r);
  p->set_even_odd(true);  // the inner contour cuts the hole
  gx->fill_path(c, p);
}

void draw_hatch(gool::graphics* gx, int style, gool::argb c, const recti& inner, const recti& outer) {
  gool::image* picture = hatch_image(style);
  if (!picture) return;
  const tool::handle<gool::image_filter_colorize> tint = new gool::image_filter_colorize(c);
  const tool::handle<gool::image> tinted = apply_image_filters(tint.ptr(), picture);
  const rectf o(outer), in(inner);
  const pointf outside[4] = {o.p1, pointf(o.p2.x, o.p1.y), o.p2, pointf(o.p1.x, o.p2.y)};
  const pointf hole[4] = {in.p1, pointf(in.p2.x, in.p1.y), in.p2, pointf(in.p1.x, in.p2.y)};
  tool::handle<gool::path> p = gx->create_path();
  if (!p || !tinted) return;
  p->add_polygons(tool::slice<pointf>(outside, 4), tool::slice<pointf>(hole, 4));
  gx->fill_path_with_brush(tinted, p);
}

void draw_glow(view* v, gool::graphics* gx, const style& s, element* e, gool::argb c, const recti& box, int w,
               int off) {
  box_shadow_params g;
  const bool rounded = s.box_radii(v, e, box.size(), g.radii);
  g.spread = off;
  g.blur = w < 0 ? 0 : w;
  if (int64_t(g.blur) + int64_t(g.spread) < 1) return;
  g.color = c;
  g.size = box.size();
  // The smallest image that still holds the glow's corners: its blur and
  // offsets on every side, grown by the corners; a box with room for it
  // and eight pixels more takes that image stretched in nine parts.
  const int64_t grow = 3 * int64_t(g.blur) / 2 + 1;
  const pointi* r = g.radii;
  const int64_t min_w = 2 * grow + tool::max(r[0].x, r[3].x) + tool::max(r[1].x, r[2].x) + 8;
  const int64_t min_h = 2 * grow + tool::max(r[0].y, r[1].y) + tool::max(r[3].y, r[2].y) + 8;
  const bool nine_slice = int64_t(box.width()) >= min_w && int64_t(box.height()) >= min_h;
  if (nine_slice) g.size = sizei(int(min_w), int(min_h));
  const tool::handle<gool::shadow_bitmap> img = cached_shadow_bitmap(v, e, recti(), g, rounded, nine_slice);
  if (!img) return;
  // The halo lies around the box: the element's content stays visible.
  const bool cut = push_outside_clip(gx, box, glow_image_rect(img, box, nine_slice), rounded ? g.radii : nullptr);
  draw_glow_image(gx, img, box, nine_slice);
  if (cut) gx->pop_clip();
}

}  // namespace

void element::draw_outline(view* v, gool::graphics* gx, pointi at) {
  if (!gx || !ldata || ldata.ptr() == null_layout_data()) return;
  if (v && v->exclude_from_paint(gx, this)) return;
  const style& s = used_style_of(v, this);
  if (style_code(s.outline_style) != 0) {
    // A popup's outline belongs to the popup's own pass.
    if (v && v->is_popup_owner_root(gx, this)) return;
    s.draw_outline(v, gx, ldata->border_box_at(at), this, at);
  }
  const css_content* pc = generated_content();
  if (pc && (pc->marker || pc->shade)) draw_pseudo_boxes(v, gx, at, 2);
}

void style::draw_outline(view* v, gool::graphics* gx, const recti& box, element* e, pointi origin) const {
  if (!gx || !outline_width.is_defined()) return;
  const int w = pixels(v, e, outline_width).width();
  if (w < 1) return;
  gool::argb c = resolved_color(outline_color);
  if (opacity.is_defined() && opacity.val() != 255) c.a = uint8_t((uint32_t(c.a) * uint32_t(opacity.val())) >> 8);
  if (c.a == 0) return;
  const int off = outline_offset.is_defined() ? pixels(v, e, outline_offset).width() : 0;
  const recti inner = inflated(box, off);
  const recti outer = inflated(inner, w);
  const int kind = style_code(outline_style);
  if (kind == STYLE_GLOW) return draw_glow(v, gx, *this, e, c, box, w, off);
  if (kind == STYLE_NWSE_HATCH || kind == STYLE_NESW_HATCH) return draw_hatch(gx, kind, c, inner, outer);
  pointi r[4];
  if (box_radii(v, e, box.size(), r)) return draw_ring(gx, c, inner, outer, r, off + w, w);
  draw_frame(gx, kind, c, outer, w);
}

}  // namespace html
