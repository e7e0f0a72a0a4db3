// The image of an area layer: which image, its frame, its size, its place
// and how it repeats.
#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_resolution.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/paint/html_element_paint_style.h"
#include "engine/html/style/html_flow_values.h"
#include "engine/html/style/html_mapping_values.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_image_animator.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using rect = gool::geom::rect_t<int>;
using rectf = gool::geom::rect_t<float>;
using point = gool::geom::point_t<int>;
using sizef = gool::geom::size_t<float>;

enum : int { ATTACH_FIXED = 1, ATTACH_LOCAL = 2 };

// The null layout data counts as no record, so callers neither take geometry from it nor write a
// box into it.
bool has_record(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

rectf to_float(const rect& r) { return rectf(float(r.p1.x), float(r.p1.y), float(r.p2.x), float(r.p2.y)); }
// The casts truncate towards zero: 10.9 becomes 10 and -0.5 becomes 0.
rect whole(const rectf& r) { return rect(int(r.p1.x), int(r.p1.y), int(r.p2.x), int(r.p2.y)); }
rectf sized(float x, float y, sizef s) { return rectf(x, y, x + s.x, y + s.y); }

// The type test comes before the cast, so a null image or one of another type gives null.
gool::animated_image* as_animated(gool::image* img) {
  return img && img->is_of_type(gool::animated_image::class_id()) ? static_cast<gool::animated_image*>(img) : nullptr;
}

// A length of the layer's size that sets an axis: neither undefined, auto
// nor a share.
bool sets_axis(const length_v& l) { return l.is_defined() && !l.is_keyword(LK_AUTO) && l.unit != unit_type::sp; }
// Unlike sets_axis, this accepts a length in share units.
bool is_offset(const length_v& l) { return l.is_defined() && !l.is_keyword(LK_AUTO); }

// The offset of one axis and the far offset of a stretch, from the near
// and far position lengths against the positioning box's extent.
void axis_offsets(view* v, element* e, const length_v& near_len, const length_v& far_len, bool across,
                  gool::geom::size_t<int> box, gool::geom::size_t<int> image, float& near_off, float& far_off) {
  auto eval = [&](const length_v& l) {
    image_position_pixels px(v, e, l, box, image);
    return across ? px.eval_x() : px.eval_y();
  };
  // With neither length given both outputs keep the caller's values. A far length alone places the
  // image from the far side: extent 200, image 50 and far length 10 give 200 - 50 - 10 = 140.
  // far_off is written only when both are given, which is the case the stretch mode needs.
  const bool n = is_offset(near_len), f = is_offset(far_len);
  const float extent = float(across ? box.x : box.y), size = float(across ? image.x : image.y);
  if (n && !f) {
    near_off = eval(near_len);
  } else if (!n && f) {
    near_off = extent - size - eval(far_len);
  } else if (n && f) {
    near_off = eval(near_len);
    far_off = eval(far_len);
  }
}

}  // namespace

// The first source that has an image wins: the head of the animation list, then the behaviors in
// list order, then the used style. Later animations in the list are not asked here.
gool::image* element::get_fore_image(view* v) {
  if (animation* first = animations())
    if (gool::image* img = first->fore_image()) return img;
  // A behavior's content image (a file's icon) is drawn as the element's
  // foreground picture.
  if (v)
    for (ctl* b = behaviors; b; b = b->next)
      if (gool::image* img = b->get_content_image(*v, this)) return img;
  return used_style_of(v, this).foreground.image.image();
}

// Behaviors have no part in the background; only the first animation can override the style's
// image.
gool::image* element::get_back_image(view* v) {
  if (animation* first = animations())
    if (gool::image* img = first->back_image()) return img;
  return used_style_of(v, this).background.image.image();
}

namespace {

// The image in the form the style's mapping of its aspect asks for: its
// mirrored variant for "left-to-right", its transposed one for
// "top-to-right"; the image itself otherwise, or when it has no variant.
gool::image* mapped(gool::image* img, const style& s, int group) {
  if (!img) return nullptr;
  // Each group takes three bits of the mapping, so group 2 is read from bits 6 to 8.
  const uint32_t code = (uint32_t(s.mapping._v) >> (3 * group)) & 7u;
  gool::image* variant = code == mapping_v::LEFT_TO_RIGHT  ? img->mirrored()
                         : code == mapping_v::TOP_TO_RIGHT ? img->transposed()
                                                           : img;
  return variant ? variant : img;
}

}  // namespace

gool::image* element::get_animated_image(view* v) {
  return mapped(get_fore_image(v), used_style_of(v, this), mapping_v::FOREGROUND_IMAGE);
}

gool::image* element::get_animated_back_image(view* v) {
  return mapped(get_back_image(v), used_style_of(v, this), mapping_v::BACKGROUND_IMAGE);
}

// Picks the image, settles its frame, computes three boxes (positioning, destination, sizing),
// then size and offsets, and draws by repeat mode. The order matters: keep-ratio changes the size
// before the offsets are taken, since a far offset depends on the final size. Kind 1 is the
// foreground; any other kind is treated as the background.
void style::draw_image_layer(view* v, gool::graphics* gx, const image_layer& layer, const rect& area, int kind,
                             element* e) const {
  if (!gx) return;
  // 1. The image: the element's own for its own style, else the layer's.
  const bool own_style = e && e->c_style.ptr() == this;
  // The handle is reassigned below as the filter and the frame choice replace the image. A style
  // that is not the element's own, or an element that yields no image, falls back to the layer's.
  tool::handle<gool::image> img;
  if (own_style) img = kind == 1 ? e->get_fore_image(v) : e->get_back_image(v);
  if (!img) img = layer.image.image();
  if (!img) return;

  // 2. The drawing context names this style and the element.
  struct context_guard {
    gool::graphics* gx;
    const html::style* style;
    html::element* elem;
    ~context_guard() {
      gx->drawn_style = style;
      gx->current_element = elem;
    }
  } restore{gx, gx->drawn_style, gx->current_element};
  // The guard above has already saved the previous values, and its destructor puts them back on
  // every return below.
  gx->drawn_style = this;
  gx->current_element = e;
  // Vector images are stroked and filled by this style.
  const element_paint_style vector_style(v, e, *this, area);
  // Declared after vector_style, so it is destroyed first and never outlives the style it points
  // to.
  const element_paint_style::installed drawn_with(gx, &vector_style);

  // 3. The transformation.
  if (layer.transformation.filter) img = img->filtered(layer.transformation.filter.ptr());
  // Filtering may leave no image.
  if (!img) return;
  const int repeat = layer.repeat.is_defined() ? layer.repeat._v : REPEAT_NONE;

  // 5. Animated images, played per element.
  if (e) {
    if (v) gx->set_resolution_provider(v);
    // An animated image with a single frame skips this and is drawn as a still.
    if (gool::animated_image* anim = as_animated(img); anim && anim->frame_count() > 1) {
      // Frame 0 or an undefined frame means playing; other values pick one fixed frame and start
      // no animator.
      if (layer.frame.is_defined() && layer.frame._v != 0) {
        const int f = layer.frame._v;
        const int current = anim->client_state(e).index + 1;
        // -2 is the element's current frame, -1 the last one, and other values count from 1. The
        // limit brings strays into range: with 8 frames, 12 gives index 7 and -5 gives index 0.
        const int n = f == -2 ? current : f == -1 ? anim->frame_count() : f;
        img = anim->frame_image(tool::limit(n, 1, anim->frame_count()) - 1, e);
      } else {
        const tool::type_id_t tag = kind == 1 ? fore_image_animator::class_id() : back_image_animator::class_id();
        auto* driver = static_cast<image_animator*>(find_animation(e, tag));
        // An animator is created only when the element has none of this kind, so repeated painting
        // does not add another. It becomes the driver only if the view accepts it.
        if (!driver && v && anim->is_animating(e)) {
          tool::handle<image_animator> fresh = kind == 1 ? static_cast<image_animator*>(new fore_image_animator)
                                                         : static_cast<image_animator*>(new back_image_animator);
          fresh->image = anim;
          if (v->on_element_animation(e, fresh)) driver = fresh;
        }
        // An animator found from an earlier paint may hold another image, so it is pointed at the
        // current one.
        if (driver) driver->image = anim;
        img = anim->current_frame(e);
      }
      if (!img) return;
    }
  }

  // 6. The positioning box P, the destination base D and the sizing box S.
  const int attachment = style_code(layer.attachment);
  // Without a fixed attachment, or a local one on an element with a layout record, P and D both
  // stay the painted area.
  rect P = area;
  rectf D = to_float(area);
  const gool::geom::size_t<int> client = v ? v->get_client_size() : gool::geom::size_t<int>();
  if (attachment == ATTACH_FIXED) {
    // Only P moves to the view's client area; D remains the element's area.
    P = rect(point(), client);
  } else if (attachment == ATTACH_LOCAL && has_record(e)) {
    const point at = e->view_position(v);
    const gool::geom::size_t<int> box = e->client_rect(v).size();
    P = rect(at, box);
    scroll_geometry g;
    e->get_scroll_geometry(v, g);
    const int w = tool::max(box.x, g.extent.p2.x), h = tool::max(box.y, g.extent.p2.y);
    // D is the whole scrollable content shifted by the scroll position, while P stays the visible
    // box. For a box at 20, 100 wide, with content 300 wide scrolled by 50, D runs from -30 to
    // 270. The maximum above keeps D at least as large as the box.
    D = rectf(float(at.x - g.pos.x), float(at.y - g.pos.y), float(at.x - g.pos.x + w), float(at.y - g.pos.y + h));
  }
  rect S = whole(D);
  // The root and body size their images against the view's client area, not their own box.
  if (e && (e->tag.val() == tag::T_HTML || e->tag.val() == tag::T_BODY)) S = rect(point(), client);

  // 7. The size.
  const gool::geom::size_t<int> natural = img->dimension();
  sizef size(float(natural.x), float(natural.y));
  if (layer.width.is_defined() || layer.height.is_defined()) {
    // A zero height gives a ratio of 1 instead of a division by zero.
    const float ratio = natural.y != 0 ? float(natural.x) / float(natural.y) : 1.0f;
    const float area_ratio = S.height() != 0 ? float(S.width()) / float(S.height()) : 1.0f;
    // Cover is looked for in the width alone and then decides both axes. A 200 x 100 image over a
    // 100 x 100 box has ratio 2 against 1, so the height becomes 100 and the width 200.5; the half
    // rounds the later truncation to int.
    if (layer.width.is_keyword(LK_COVER)) {
      if (ratio > area_ratio) {
        size.y = float(S.height());
        size.x = size.y * ratio + 0.5f;
      } else {
        size.x = float(S.width());
        size.y = size.x / ratio + 0.5f;
      }
    } else if (layer.width.is_keyword(LK_CONTAIN)) {
      // The same image contained in the same box takes the full width, giving 100 x 50.
      if (ratio > area_ratio) {
        size.x = float(S.width());
        size.y = size.x / ratio;
      } else {
        size.y = float(S.height());
        size.x = size.y * ratio;
      }
    } else {
      // 96 pixels per inch is scale 1, so 144 gives 1.5. Without a view the scale is 1.
      const float ui_x = v ? float(v->get_ppi().x) / 96.0f : 1.0f, ui_y = v ? float(v->get_ppi().y) / 96.0f : 1.0f;
      if (layer.width.is_keyword(LK_UI_SCALE))
        size.x = float(natural.x) * ui_x;
      else if (sets_axis(layer.width))
        size.x = pixels(v, e, layer.width, area.size()).eval_x();
      if (layer.height.is_keyword(LK_UI_SCALE))
        size.y = float(natural.y) * ui_y;
      else if (sets_axis(layer.height))
        size.y = pixels(v, e, layer.height, area.size()).eval_y();
      // An open side follows the other through the natural ratio, taken
      // from the natural sides themselves: 190 x 210 / 190 is 210 where a
      // float ratio gives 209.99998, a tile a pixel short once truncated.
      const bool width_open = layer.width.is_undefined() || layer.width.is_keyword(LK_AUTO);
      const bool height_open = layer.height.is_undefined() || layer.height.is_keyword(LK_AUTO);
      // Two open sides keep the natural size. With one open, a 200 x 100 image given width 50 gets
      // height 25; if the natural side to divide by is zero, the open side copies the other.
      if (width_open && height_open)
        size = sizef(float(natural.x), float(natural.y));
      else if (width_open)
        size.x = natural.y != 0 ? float(double(size.y) * natural.x / natural.y) : size.y;
      else if (height_open)
        size.y = natural.x != 0 ? float(double(size.x) * natural.y / natural.x) : size.x;
    }
  }

  // 8. Keep-ratio fits the size into D.
  const bool keep_ratio = (repeat & KEEP_RATIO) != 0;
  // The smaller factor makes both sides fit, and it may enlarge as well as shrink: 200 x 100 in a
  // 100 x 100 box gives a factor of 0.5 and 100 x 50. The test for positive sides prevents a
  // division by zero.
  if (keep_ratio && size.x > 0 && size.y > 0) {
    const rect Dw = whole(D);
    const float k = tool::min(float(Dw.width()) / size.x, float(Dw.height()) / size.y);
    size.x *= k;
    size.y *= k;
  }

  // 9, 10. The offsets, in whole pixels for bitmaps.
  const gool::geom::size_t<int> isize(int(size.x), int(size.y));
  // An axis without a position keeps these zeros.
  float ox = 0, oy = 0, fx = 0, fy = 0;
  // Positions 0 and 2 are the left and right lengths, 1 and 3 the top and bottom. They are
  // evaluated against the size of P, although most modes add the result to the origin of D.
  axis_offsets(v, e, layer.position[0], layer.position[2], true, P.size(), isize, ox, fx);
  axis_offsets(v, e, layer.position[1], layer.position[3], false, P.size(), isize, oy, fy);
  if (!img->is_vector()) {
    ox = float(int(ox)), oy = float(int(oy)), fx = float(int(fx)), fy = float(int(fy));
  }

  // 11. The tile: the computed size (no kind here keeps its own when tiled).
  const gool::geom::size_t<int> tile = isize;
  const rect src(point(), natural);

  // 12. Drawing by mode.
  rectf drawn = D;
  // Modes that do not set `drawn` leave it at D, and that is what step 13 records.
  switch (repeat & REPEAT_MODE_MASK) {
    case REPEAT_NONE: {
      if (attachment == ATTACH_FIXED) {
        // P starts at the view's origin here, so the offsets are already final coordinates.
        drawn = sized(ox, oy, size);
        const gool::graphics::layer_guard clip(gx, S);
        img->draw(gx, drawn, src, 255);
        break;
      }
      drawn = sized(D.p1.x + ox, D.p1.y + oy, size);
      const rect dw = whole(drawn);
      // The clip is set only when the image reaches outside P; an image wholly inside is drawn
      // without one.
      if ((dw & P) != dw) {
        const gool::graphics::layer_guard clip(gx, area);
        img->draw(gx, drawn, src, 255);
      } else {
        img->draw(gx, drawn, src, 255);
      }
      break;
    }
    case REPEAT_BOTH: {
      const point offset{int(ox), int(oy)};
      if (attachment == ATTACH_FIXED) {
        // The tiles are laid over the view and merely shown through the element's area, so the
        // pattern does not move with the element.
        const gool::graphics::layer_guard clip(gx, whole(D));
        img->draw_tiled(gx, P, src, offset, tile);
      } else if (attachment == ATTACH_LOCAL) {
        // The tiles follow the scrolled content and the clip confines them to the visible box.
        const gool::graphics::layer_guard clip(gx, P);
        img->draw_tiled(gx, whole(D), src, offset, tile);
      } else {
        img->draw_tiled(gx, whole(D), src, offset, tile);
      }
      break;
    }
    case REPEAT_X: {
      const gool::graphics::layer_guard clip(gx, area);
      if (attachment == ATTACH_FIXED)
        drawn = rectf(float(P.p1.x), float(P.p1.y), float(P.p2.x), float(P.p1.y) + size.y);
      else
        drawn = rectf(D.p1.x, D.p1.y + oy, D.p2.x, D.p1.y + oy + size.y);
      // Outside the fixed case the band has already been moved down by oy, so only ox goes to the
      // tiling; passing oy again would shift the pattern twice.
      const point offset = attachment == ATTACH_FIXED ? point(int(ox), int(oy)) : point(int(ox), 0);
      img->draw_tiled(gx, whole(drawn), src, offset, tile);
      break;
    }
    case REPEAT_Y: {
      const gool::graphics::layer_guard clip(gx, area);
      // The band is as wide as the image, as repeat-x's is as high.
      if (attachment == ATTACH_FIXED)
        drawn = rectf(float(P.p1.x), float(P.p1.y), float(P.p1.x) + size.x, float(P.p2.y));
      else
        drawn = rectf(D.p1.x + ox, D.p1.y, D.p1.x + ox + size.x, D.p2.y);
      // As in repeat-x with the axes exchanged: the band already includes ox.
      const point offset = attachment == ATTACH_FIXED ? point(int(ox), int(oy)) : point(0, int(oy));
      img->draw_tiled(gx, whole(drawn), src, offset, tile);
      break;
    }
    case REPEAT_STRETCH: {
      if (keep_ratio)
        drawn = sized(D.p1.x + ox, D.p1.y + oy, size);
      else
        drawn = rectf(D.p1.x + ox, D.p1.y + oy, D.p2.x - fx, D.p2.y - fy);
      // Offsets that meet or cross leave nothing to draw: a width of 100 with 60 from the left and
      // 50 from the right gives -10.
      if (drawn.p2.x - drawn.p1.x <= 0 || drawn.p2.y - drawn.p1.y <= 0) break;
      img->draw(gx, drawn, src, 255);
      break;
    }
    case REPEAT_EXPAND: {
      gool::expansion ex;
      // Here the four positions are the insets of the expansion, evaluated afresh instead of
      // reusing the offsets above. One that is undefined or auto gives 0.
      auto inset = [&](const length_v& l) { return is_offset(l) ? pixels(v, e, l, area.size()).width() : 0; };
      ex.insets =
          rect(inset(layer.position[0]), inset(layer.position[1]), inset(layer.position[2]), inset(layer.position[3]));
      // The modes of the top and bottom edges, the left and right edges
      // and the middle: stretch where the layer says so, else tile.
      ex.horizontal_mode = (repeat & (STRETCH_TOP | STRETCH_BOTTOM)) ? gool::expansion::STRETCH : 1;
      // One mode serves both edges of a pair, so a stretch flag on either side applies to both.
      ex.vertical_mode = (repeat & (STRETCH_LEFT | STRETCH_RIGHT)) ? gool::expansion::STRETCH : 1;
      ex.center_mode = (repeat & STRETCH_MIDDLE) ? gool::expansion::STRETCH : 1;
      if (attachment == ATTACH_LOCAL) {
        const gool::graphics::layer_guard clip(gx, P);
        img->draw_expanded(gx, ex, src, whole(D));
      } else {
        img->draw_expanded(gx, ex, src, whole(D));
      }
      break;
    }
    // Returning here also skips recording the foreground box.
    default: TOOL_ASSERT(false); return;
  }

  // 13. Where a foreground image lies, for hit testing.
  if (e && kind == 1 && has_record(e)) {
    layout_data& d = *e->ldata;
    // Corner is where the painted area's top-left lies relative to the element's content box,
    // chosen by the foreground clip; case 3 is the content box itself and stays at zero.
    point corner;
    switch (style_code(foreground.clip)) {
      case 1: corner = point(-d.outer_padding.left, -d.outer_padding.top); break;
      case 2: corner = point(-d.outer_left(), -d.outer_top()); break;
      case 3: break;
      default: corner = point(-d.offset_x(), -d.offset_y()); break;
    }
    const rect r = whole(drawn);
    // The shift turns drawing coordinates into element ones. With the area at 100, a left padding
    // of 8 and an image drawn from 110, dx is -108 and the box's left is 2, whatever the element's
    // place in the view.
    const int dx = corner.x - area.p1.x, dy = corner.y - area.p1.y;
    frame4<int16_t> box;
    box.left = border16(r.p1.x + dx);
    box.top = border16(r.p1.y + dy);
    box.right = border16(r.p2.x + dx);
    box.bottom = border16(r.p2.y + dy);
    d.set_fore_box(box);
  }
}

}  // namespace html
