// Graphics.Image: construction, pixels, composition, crops, and the byte
// forms (fromBytes, toBytes, createImageBitmap).
#include "engine/xdomjs/graphics/xgraphics_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_image_reader.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/graphics/xcanvas.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/io/xrequest.h"
#include "engine/xdomjs/values/xcolor.h"
#include "engine/xdomjs/values/xgeometry.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xdoc_context.h"

namespace dvjs {

// Doubles as the type test: JS_GetOpaque answers null for a value of another class, and before the
// class is registered its id is 0 and nothing matches.
gool::image* image_from_value(JSValueConst v) {
  return class_ids::image ? static_cast<gool::image*>(JS_GetOpaque(v, class_ids::image)) : nullptr;
}

JSValue image_to_value(JSContext* ctx, gool::image* img) {
  return img ? wrap_resource(ctx, class_ids::image, img) : JS_NULL;
}

void check_image_size(double w, double h) {
  // Written as negated comparisons so that NaN is refused too; 0.5 fails as well, since it would
  // truncate to a bitmap with no pixels.
  if (!(w >= 1) || !(h >= 1)) throw om::range_error("dimensions are less or equal to zero");
  const gool::image_limits& lim = gool::decode_limits();
  // The side test comes first, so the conversions to 64-bit integers and their product only see
  // bounded values.
  if (w > double(lim.max_side) || h > double(lim.max_side) || uint64_t(w) * uint64_t(h) > lim.max_pixels)
    throw om::range_error("image is too large");
}

// Runs a script painter over gx: wraps the surface in a temporary Graphics object, calls the
// painter with it, then cuts the object off. The constructor and update both draw through here,
// each creating and owning the surface it passes.
void run_image_painter(xcontext& c, gool::graphics* gx, JSValueConst painter, gool::sizef scale) {
  html::document* d = c.get_document();
  tool::handle<xgraphics> ctx(new xgraphics(c.get_view(), d, gx));
  // The two guards put back the surface's antialiasing and state on each way out, a throwing setup
  // included.
  gool::graphics::antialias_guard aa(gx);
  gool::graphics::state_guard state(gx);
  ctx->setup(c, scale);
  hvalue arg(graphics_to_js(c, ctx));
  // The painter's `this` is the document, or undefined when the context has none.
  hvalue self(d ? element_object(c, d) : JS_UNDEFINED);
  JSValue argv[1] = {arg.value()};
  hvalue r(JS_Call(c, painter, self, 1, argv));
  // the pass ends with the call: a Graphics object the painter kept draws
  // nothing more, and the bitmap gets its pixels when the graphics goes
  ctx->detach();
  c.schedule_pending_jobs();
  // Tested last, so a painter that threw has still been detached and its pending jobs scheduled
  // before the error travels on.
  if (JS_IsException(r)) throw exec_exception();
}

// --- composition -------------------------------------------------------------------------------

namespace {

// The position of a name is its operation code: it indexes compose_fns and is the Op of
// compose_pixel, so the three must keep one order.
const char* const compose_names[] = {"src-over", "dst-over", "src-in",   "dst-in", "src-out",
                                     "dst-out",  "src-atop", "dst-atop", "xor",    "copy"};

// A product of two bytes is at most 65025; the division truncates, and the faster forms below
// reproduce exactly that rounding.
inline uint32_t mul(uint32_t a, uint32_t b) { return a * b / 255; }

// One pixel of each operation; channels premultiplied, each term divided
// on its own, results kept modulo 256.
template <int Op> inline gool::argb compose_pixel(gool::argb d, gool::argb s) {
  // Op is a template constant, so each instance needs only one case. For src-over, an opaque
  // destination channel of 200 under a source channel of 100 with alpha 128 gives 100 + 200 * 127
  // / 255 = 100 + 99 = 199.
  auto ch = [&](uint32_t dc, uint32_t sc) -> uint8_t {
    switch (Op) {
      case 0: return uint8_t(sc + mul(dc, 255 - s.a));
      case 1: return uint8_t(dc + mul(sc, 255 - d.a));
      case 2: return uint8_t(mul(sc, d.a));
      case 3: return uint8_t(mul(dc, s.a));
      case 4: return uint8_t(mul(sc, 255 - d.a));
      case 5: return uint8_t(mul(dc, 255 - s.a));
      case 6: return uint8_t(mul(sc, d.a) + mul(dc, 255 - s.a));
      case 7: return uint8_t(mul(sc, 255 - d.a) + mul(dc, s.a));
      case 8: return uint8_t(mul(sc, 255 - d.a) + mul(dc, 255 - s.a));
      default: return uint8_t(sc);
    }
  };
  uint8_t a;
  // Alpha follows its own formulas. In case 7 the two terms are truncated separately: source alpha
  // 128 over destination alpha 100 gives 77 + 50 = 127, not 128.
  switch (Op) {
    case 0: a = uint8_t(s.a + d.a - mul(s.a, d.a)); break;
    case 1: a = uint8_t(d.a + s.a - mul(s.a, d.a)); break;
    case 2:
    case 3: a = uint8_t(mul(s.a, d.a)); break;
    case 4: a = uint8_t(mul(s.a, 255 - d.a)); break;
    case 5: a = uint8_t(mul(d.a, 255 - s.a)); break;
    case 6: a = d.a; break;
    case 7: a = uint8_t(mul(s.a, 255 - d.a) + mul(s.a, d.a)); break;
    case 8: a = uint8_t(s.a + d.a - 2 * mul(s.a, d.a)); break;
    default: a = s.a; break;
  }
  // Built apart from d and s, so no channel is computed from one already replaced.
  gool::argb out;
  out.r = ch(d.r, s.r);
  out.g = ch(d.g, s.g);
  out.b = ch(d.b, s.b);
  out.a = a;
  return out;
}

template <int Op> void compose_rows(gool::argb* dst, int dst_w, const gool::argb* src, int src_w, gool::recti area,
                                    gool::pointi src_origin) {
  // area is in destination pixels and src_origin is the source pixel that falls on area.p1.
  // Nothing is clipped here: compose_bitmaps must have cut both to their bitmaps.
  const int w = area.p2.x - area.p1.x;
  for (int y = area.p1.y; y < area.p2.y; ++y) {
    gool::argb* d = dst + size_t(y) * size_t(dst_w) + area.p1.x;
    const gool::argb* s = src + size_t(src_origin.y + y - area.p1.y) * size_t(src_w) + src_origin.x;
    for (int x = 0; x < w; ++x) d[x] = compose_pixel<Op>(d[x], s[x]);
  }
}

// x / 255 truncated in both 16-bit lanes of a word, exact for lanes up to
// 255 x 255.
inline uint32_t div255_lanes(uint32_t p) { return ((p + 0x00010001u + ((p >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu; }

#if defined(__SSE2__)
// x / 255 truncated in every 16-bit lane (lanes up to 255 x 255).
inline __m128i div255_epi16(__m128i x) {
  // Adding 1 and x / 256 before the shift replaces the division: 254 gives 255 >> 8 = 0, 255 gives
  // 256 >> 8 = 1, and 65025 gives 65280 >> 8 = 255. The largest sum still fits an unsigned 16-bit
  // lane.
  const __m128i t = _mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8));
  return _mm_srli_epi16(t, 8);
}

// Two pixels in 16-bit lanes (b, g, r, a each): the same as
// compose_pixel<0> lane by lane.
inline __m128i src_over_pair(__m128i d, __m128i s) {
  // each pixel's source alpha in all four of its lanes
  const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  // One minus the source alpha in byte terms, at most 255, which keeps the products below within
  // the range div255_epi16 is exact for.
  const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), sa);
  const __m128i colour = _mm_add_epi16(s, div255_epi16(_mm_mullo_epi16(d, ia)));
  // Meaningful in the alpha lanes only, where s and d hold the two alphas; the mask below drops
  // the other lanes.
  const __m128i alpha = _mm_sub_epi16(_mm_add_epi16(s, d), div255_epi16(_mm_mullo_epi16(d, sa)));
  // The intrinsic takes its lanes from high to low, so the -1 entries select lanes 7 and 3, the
  // alpha of each pixel.
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i out = _mm_or_si128(_mm_and_si128(alpha_lanes, alpha), _mm_andnot_si128(alpha_lanes, colour));
  // bytes kept modulo 256
  return _mm_and_si128(out, _mm_set1_epi16(0xFF));
}
#endif

#if defined(__x86_64__)
// The target attribute lets this function use AVX2 while the rest of the file is built for the
// base processor, so these helpers may run only after has_avx2 has said yes.
__attribute__((target("avx2"))) inline __m256i div255_epi16x(__m256i x) {
  const __m256i t = _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8));
  return _mm256_srli_epi16(t, 8);
}

// src_over_pair over four pixels (two in each half).
__attribute__((target("avx2"))) inline __m256i src_over_quad(__m256i d, __m256i s) {
  // These shuffles work inside each 128-bit half, which suits the layout: a half holds two whole
  // pixels, and each gets its own alpha spread over its lanes.
  const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), sa);
  const __m256i colour = _mm256_add_epi16(s, div255_epi16x(_mm256_mullo_epi16(d, ia)));
  const __m256i alpha = _mm256_sub_epi16(_mm256_add_epi16(s, d), div255_epi16x(_mm256_mullo_epi16(d, sa)));
  const __m256i alpha_lanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  // Picks by the top bit of each mask byte; a lane of -1 has it set in both bytes, so whole lanes
  // come from alpha.
  const __m256i out = _mm256_blendv_epi8(colour, alpha, alpha_lanes);
  // The pack that follows saturates, so the wrap to 8 bits must happen here: a sum of 300 has to
  // become 44, not 255.
  return _mm256_and_si256(out, _mm256_set1_epi16(0xFF));
}

// Eight pixels a step; answers how many it composed.
__attribute__((target("avx2"))) int src_over_avx2(unsigned char* d, const unsigned char* s, int w) {
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  // Stops before a step would pass the end of the row; up to seven pixels are left to the caller.
  // d and s are copies, so the caller must move its own pointers.
  for (; x + 8 <= w; x += 8, d += 32, s += 32) {
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    // Unpack and pack both work per 128-bit half, so the order survives: lo holds pixels 0, 1, 4,
    // 5 and hi 2, 3, 6, 7, and packing them gives 0 to 7 again.
    const __m256i lo = src_over_quad(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero));
    const __m256i hi = src_over_quad(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
  }
  return x;
}

bool has_avx2() {
  // The processor is asked once, on the first call; later rows only read the answer.
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

// "src-over", the same bytes as compose_pixel<0>: a pixel word is blue |
// green << 8 | red << 16 | alpha << 24; four pixels at a time where the
// processor has the lanes for them.
void src_over_rows(gool::argb* dst, int dst_w, const gool::argb* src, int src_w, gool::recti area,
                   gool::pointi src_origin) {
  const int w = area.p2.x - area.p1.x;
  for (int y = area.p1.y; y < area.p2.y; ++y) {
    // Rows are handled as bytes from here, so unaligned starts are fine for the loads, the stores
    // and memcpy.
    unsigned char* d = reinterpret_cast<unsigned char*>(dst + size_t(y) * size_t(dst_w) + area.p1.x);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(
        src + size_t(src_origin.y + y - area.p1.y) * size_t(src_w) + src_origin.x);
    int x = 0;
#if defined(__x86_64__)
    // Each stage takes up where the one before stopped: on a processor with AVX2 a row of 15
    // pixels goes as 8 here, 4 in the next loop and 3 one by one.
    if (has_avx2()) {
      x = src_over_avx2(d, s, w);
      // The callee moved only its copies of the pointers, so they are advanced here by the pixels
      // it composed, four bytes each.
      d += size_t(x) * 4;
      s += size_t(x) * 4;
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= w; x += 4, d += 16, s += 16) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i lo = src_over_pair(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
      const __m128i hi = src_over_pair(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
      // The lanes are already masked to 0-255, so the saturating pack only narrows them.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < w; ++x, d += 4, s += 4) {
      uint32_t dp, sp;
      std::memcpy(&dp, d, 4);
      std::memcpy(&sp, s, 4);
      const uint32_t sa = sp >> 24, da = dp >> 24, ia = 255 - sa;
      // Blue and red share one word with 8 spare bits above each. The products stay within 65025
      // and cannot carry into the next lane, and the carry of the final sum falls in the spare
      // bits, which the mask clears.
      const uint32_t rb = ((sp & 0x00FF00FFu) + div255_lanes((dp & 0x00FF00FFu) * ia)) & 0x00FF00FFu;
      // The shifted word carries alpha in its upper lane beside green; only the low byte is kept,
      // as alpha has its own formula.
      const uint32_t g = (((sp >> 8) & 0xFFu) + (div255_lanes(((dp >> 8) & 0x00FF00FFu) * ia) & 0xFFu)) & 0xFFu;
      // A single truncated division, as in case 0 of compose_pixel; using the colour formula here
      // could round differently.
      const uint32_t a = (sa + da - sa * da / 255) & 0xFFu;
      const uint32_t out = rb | g << 8 | a << 24;
      std::memcpy(d, &out, 4);
    }
  }
}

using compose_fn = void (*)(gool::argb*, int, const gool::argb*, int, gool::recti, gool::pointi);
// Indexed by the position in compose_names; entry 0 is the fast form of compose_rows<0>, and the
// array's length is the bound compose_bitmaps checks op against.
const compose_fn compose_fns[] = {src_over_rows,   compose_rows<1>, compose_rows<2>, compose_rows<3>, compose_rows<4>,
                                  compose_rows<5>, compose_rows<6>, compose_rows<7>, compose_rows<8>, compose_rows<9>};

// Rectangles that do not meet give one of zero width or height rather than a negative one, so
// callers can subtract corners freely.
gool::recti intersect(gool::recti a, gool::recti b) {
  gool::recti r(std::max(a.p1.x, b.p1.x), std::max(a.p1.y, b.p1.y), std::min(a.p2.x, b.p2.x), std::min(a.p2.y, b.p2.y));
  if (r.p2.x < r.p1.x) r.p2.x = r.p1.x;
  if (r.p2.y < r.p1.y) r.p2.y = r.p1.y;
  return r;
}

// Null unless the bitmap's bytes are exactly four per pixel without row padding, which the row
// arithmetic of the compose functions relies on.
gool::argb* pixels_of(gool::bitmap* b) {
  tool::writable_slice<uint8_t> blob = b->get_blob();
  const gool::sizei d = b->dimension();
  return uint64_t(blob.length) == uint64_t(d.x) * uint64_t(d.y) * 4 ? reinterpret_cast<gool::argb*>(blob.start)
                                                                    : nullptr;
}

}  // namespace

// The match is exact, case included; -1 for an unknown name, which i_compose turns into a type
// error.
int compose_op_of(tool::slice<char> name) {
  for (int i = 0; i < int(std::size(compose_names)); ++i)
    if (name == tool::make_slice(compose_names[i])) return i;
  return -1;
}

// Clips the source rectangle, places it at `at`, clips that to the destination and hands the rest
// to the function for op. An unknown op, an empty overlap or a bitmap without plain 32-bit pixels
// leaves dst as it was.
void compose_bitmaps(gool::bitmap* dst, gool::bitmap* src, int op, gool::pointi at, gool::recti from) {
  if (op < 0 || op >= int(std::size(compose_fns))) return;
  const gool::sizei ds = dst->dimension(), ss = src->dimension();
  // Cut before it is placed: the first source pixel that remains lands at `at`, even when the
  // rectangle asked for began left of or above the source.
  from = intersect(from, gool::recti(0, 0, ss.x, ss.y));
  gool::recti area(at.x, at.y, at.x + (from.p2.x - from.p1.x), at.y + (from.p2.y - from.p1.y));
  area = intersect(area, gool::recti(0, 0, ds.x, ds.y));
  if (area.p2.x <= area.p1.x || area.p2.y <= area.p1.y) return;
  // What the destination's edge cut off is skipped in the source too: 20 pixels placed at x -5
  // leave an area of 0 to 15, read from source x 5.
  const gool::pointi src_origin(from.p1.x + area.p1.x - at.x, from.p1.y + area.p1.y - at.y);
  tool::slice<uint8_t> sblob = src->get_blob_or_create();
  if (uint64_t(sblob.length) != uint64_t(ss.x) * uint64_t(ss.y) * 4) return;
  gool::argb* d = pixels_of(dst);
  if (!d) return;
  compose_fns[op](d, ds.x, reinterpret_cast<const gool::argb*>(sblob.start), ss.x, area, src_origin);
}

namespace {

// --- the constructor ---------------------------------------------------------------------------

struct image_args {
  // Entries 0 and 1 are the width and height, 2 and 3 the box the result must fit into.
  html::length_v lengths[4];
  // How many lengths were really given; the copies scan makes into the fit box are not counted.
  int taken = 0;
  gool::color_v fill;
  hvalue painter;
  tool::handle<html::element> element;
};

// Sorts the constructor's arguments by kind, not by position. Only the order of the lengths
// matters; of several colours, functions or elements the last one wins.
void scan(xcontext& c, int argc, JSValueConst* argv, image_args& a) {
  for (int i = 0; i < argc; ++i) {
    JSValueConst v = argv[i];
    html::length_v len;
    const bool is_len =
        (JS_IsNumber(v) || JS_IsString(v) || JS_IsObject(v)) && c.try_get_length(v, len) && !len.is_undefined();
    if (a.taken < 2 && is_len) {
      // The first two lengths also fill the fit box, so without a third and fourth it equals the
      // size. 100, 50 gives a box of 100 x 50, and a third length of 40 changes it to 40 x 50.
      a.lengths[a.taken] = len;
      a.lengths[a.taken + 2] = len;
      ++a.taken;
      continue;
    }
    if ((a.taken == 2 || a.taken == 3) && is_len) {
      a.lengths[a.taken] = len;
      ++a.taken;
      continue;
    }
    gool::color_v col;
    // Tried after the lengths, so a value that reads as both is a length while fewer than four
    // have been taken.
    if (c.try_get_color(v, col) && col.is_defined()) {
      a.fill = col;
      continue;
    }
    if (c.is_function(v)) {
      // The argument is only borrowed for the call, so the kept handle needs a reference of its
      // own.
      a.painter = hvalue(JS_DupValue(c, v));
      continue;
    }
    if (is_element_object(c, v))
      if (html::element* e = element_of(c, v)) a.element = e;
  }
}

float pixels_of_length(html::view* v, html::element* e, const html::length_v& l, bool horizontal) {
  html::pixels p(v, e, l);
  return horizontal ? p.eval_x() : p.eval_y();
}

bool is_auto(const html::length_v& l) { return l.is_undefined() || l.is_keyword(html::LK_AUTO); }

tool::handle<gool::bitmap> filled_bitmap(gool::sizef size, gool::argb fill) {
  // The size is truncated to whole pixels; callers run check_image_size first, so neither side
  // becomes 0.
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(int(size.x), int(size.y)), true, true));
  b->fill(fill);
  return b;
}

// Makes the bitmap in one of two ways: without an element the painter draws all of it, with one
// the element is drawn first and an optional painter goes over it. Bad sizes and a call with
// neither throw before a bitmap is made.
tool::handle<gool::image> construct_image(xcontext& c, int argc, JSValueConst* argv) {
  image_args a;
  scan(c, argc, argv, a);
  html::view* v = c.get_view();
  html::element* doc = c.get_document();
  html::element* e = a.element;
  gool::sizef size;
  // If either side is missing or auto, both come from the element's box in the view, which is
  // valid only after style and layout are brought up to date.
  if (e && v && (is_auto(a.lengths[0]) || is_auto(a.lengths[1]))) {
    e->ensure_style_for(v, nullptr);
    e->ensure_layout(v);
    const gool::recti box = e->box_pos_in(v, html::SPACE_VIEW);
    size = gool::sizef(float(box.width()), float(box.height()));
  } else {
    size = gool::sizef(pixels_of_length(v, doc, a.lengths[0], true), pixels_of_length(v, doc, a.lengths[1], false));
  }
  const gool::sizef fit(pixels_of_length(v, doc, a.lengths[2], true), pixels_of_length(v, doc, a.lengths[3], false));
  check_image_size(size.x, size.y);
  // An element alone or a painter alone is enough.
  if (!e && !c.is_function(a.painter)) throw om::type_error("no element and no painter callback provided");
  // Pixels per unit of the length, so a painter can work in the unit the size was given in: a
  // stored 2000 thousandths that came to 32 pixels gives 16. Undefined or zero gives 1, which
  // avoids dividing by zero.
  auto unit = [](const html::length_v& l, float px) {
    // the number in the length's own unit
    const double n = l.is_undefined() ? 0.0 : (l.unit == html::unit_type::number ? double(l.num()) : l.num() / 1000.0);
    return n != 0 ? float(px / n) : 1.0f;
  };
  const gool::sizef u(unit(a.lengths[0], size.x), unit(a.lengths[1], size.y));
  const gool::argb fill = a.fill.to_argb();
  gool::application* app = v ? v->get_app() : nullptr;
  if (!e) {
    tool::handle<gool::bitmap> b = filled_bitmap(size, fill);
    b->scale_x = u.x;
    b->scale_y = u.y;
    // Without a view or application there is no surface and the painter is not called; the filled
    // bitmap is returned. The surface lives only for this statement, so its pixels are in the
    // bitmap before the return.
    if (tool::handle<gool::graphics> w = app ? app->create_bitmap_graphics(b, fill) : nullptr)
      run_image_painter(c, w, a.painter, u);
    return b.ptr();
  }
  // a snapshot of the element laid out at the size asked for, fitted into
  // the fit box with its proportions kept
  if (v) {
    e->ensure_style_for(v, nullptr);
    e->ensure_layout(v);
  }
  // The size to go back to; it must be read before set_outer_width changes it.
  const gool::recti box0 = v ? e->box_pos_in(v, html::SPACE_VIEW) : gool::recti();
  const gool::sizei s0(box0.width(), box0.height()), ei(int(size.x), int(size.y));
  // Compared in whole pixels, so a fractional difference does not cause a new layout.
  const bool resized = v && s0 != ei;
  struct size_back {
    html::view* v;
    html::element* e;
    gool::sizei s0;
    bool on;
    // the element has its own size again however the snapshot ends
    ~size_back() {
      // Does nothing if the size was never changed. Otherwise it runs on return and also when the
      // size check or the painter below throws.
      if (!on) return;
      e->set_outer_width(v, s0.x);
      e->set_outer_height(v, s0.y);
    }
  } restore{v, e, s0, resized};
  if (resized) {
    e->set_outer_width(v, ei.x);
    e->set_outer_height(v, ei.y);
  } else if (v) {
    e->ensure_measured(v);
  }
  float k = 1;
  // Scales by the smaller ratio, so both sides fit: 400 x 200 into 100 x 100 gives k = 0.25 and
  // 100 x 50. A larger box enlarges, as k may exceed 1.
  if ((fit.x != size.x || fit.y != size.y) && fit.x > 0 && fit.y > 0) {
    k = std::fmin(fit.x / size.x, fit.y / size.y);
    size = gool::sizef(size.x * k, size.y * k);
    // Checked a second time because k can push a side below one pixel or over the limits.
    check_image_size(size.x, size.y);
  }
  tool::handle<gool::bitmap> b = filled_bitmap(size, fill);
  // Records how many bitmap pixels stand for one pixel of the element's layout.
  b->scale_x = b->scale_y = k;
  if (!v || !app) return b.ptr();
  if (tool::handle<gool::graphics> w = app->create_bitmap_graphics(b, fill)) {
    // Read again, since resizing may have moved the element.
    const gool::recti box = e->box_pos_in(v, html::SPACE_VIEW);
    {
      gool::graphics::state_guard state(w);
      // The element is drawn at its place in the view, so the shift brings its corner to 0, 0.
      // With the corner at x 40 and k 0.5 the shift is -20, and 40 * 0.5 - 20 = 0.
      w->translate(float(-box.p1.x) * k, float(-box.p1.y) * k);
      if (k != 1) w->scale(k, k, 0, 0);
      e->draw(v, w, box.p1, html::DRAW_APART);
    }
    // Outside the state guard's block, so the painter starts without the element's shift and scale
    // and draws on top of it.
    if (c.is_function(a.painter)) run_image_painter(c, w, a.painter, u);
  }
  return b.ptr();
}

JSValue js_image_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // The object is made first, from new_target, and is freed on both error paths below so that a
  // failed construction leaves nothing behind.
  JSValue obj = construct_object(ctx, new_target, class_ids::image);
  if (JS_IsException(obj)) return obj;
  xcontext c(ctx);
  try {
    tool::handle<gool::image> img = construct_image(c, argc, argv);
    // The script object needs its own reference: the handle gives up its one at the end of this
    // block.
    img->add_ref();
    JS_SetOpaque(obj, img.ptr());
    return obj;
  } catch (om::error& e) {
    JS_FreeValue(ctx, obj);
    return e.raise(ctx);
  } catch (exec_exception&) {
    // The script's exception is already pending in the context, so only the marker is returned; an
    // om::error has to be raised first.
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
}

// --- members -----------------------------------------------------------------------------------

using image_method = JSValue (*)(xcontext& c, gool::image* self, int argc, JSValueConst* argv);

// Turns an image_method into a QuickJS function: refuses a closed context, unwraps `this` and maps
// C++ exceptions to script ones. self is null when `this` is no Image, and each method decides
// what that means.
template <image_method F> JSValue js_image(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    return F(c, image_from_value(self), argc, argv);
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (exec_exception&) {
    return JS_EXCEPTION;
  }
}

gool::sizei dim_of(JSValueConst self) {
  gool::image* img = image_from_value(self);
  // The getters are not wrapped by js_image, so a foreign `this` is handled here.
  return img ? img->dimension() : gool::sizei();
}

JSValue i_width(JSContext* ctx, JSValueConst self) { return JS_NewInt32(ctx, dim_of(self).x); }
JSValue i_height(JSContext* ctx, JSValueConst self) { return JS_NewInt32(ctx, dim_of(self).y); }
JSValue i_size(JSContext* ctx, JSValueConst self) {
  const gool::sizei d = dim_of(self);
  return to_js<size_f>(ctx, size_f(float(d.x), float(d.y)));
}
JSValue i_src(JSContext* ctx, JSValueConst self) {
  gool::image* img = image_from_value(self);
  return to_js<tool::string>(ctx, img ? img->url : tool::string());
}
JSValue i_packaging(JSContext* ctx, JSValueConst self) {
  gool::image* img = image_from_value(self);
  const char* m = img ? gool::image::mime_type(img->format) : nullptr;
  // An image without a known mime type, or a `this` that is no Image, reads as an empty string.
  return JS_NewString(ctx, m ? m : "");
}

// The pixels of the region (inside the bitmap) as a new bitmap, rows
// copied unchanged; null when none can be made.
tool::handle<gool::bitmap> copy_region(gool::bitmap* src, gool::recti r) {
  const gool::sizei d = src->dimension();
  // Signed 64-bit, so that a reversed rectangle shows as negative below and the byte offsets are
  // computed without overflow.
  const int64_t w = r.p2.x - r.p1.x, h = r.p2.y - r.p1.y;
  if (w <= 0 || h <= 0) return nullptr;
  tool::handle<gool::bitmap> out(new gool::bitmap(gool::sizei(int(w), int(h)), src->has_alpha(), true));
  tool::slice<uint8_t> from = src->get_blob_or_create();
  tool::writable_slice<uint8_t> to = out->get_blob();
  // Both buffers must be plain four-byte pixels, since the copy addresses them by offset alone.
  if (uint64_t(from.length) != uint64_t(d.x) * uint64_t(d.y) * 4 || uint64_t(to.length) != uint64_t(w * h * 4))
    return nullptr;
  // In a bitmap 100 wide, a region starting at 10, 5 begins at byte (5 * 100 + 10) * 4 = 2040. The
  // region itself is not checked against the source, so callers clip it first.
  for (int64_t y = 0; y < h; ++y)
    std::memcpy(to.start + size_t(y * w * 4), from.start + size_t(((r.p1.y + y) * d.x + r.p1.x) * 4), size_t(w * 4));
  return out;
}

int int_at(xcontext& c, int argc, JSValueConst* argv, int i) { return i < argc ? c.from_js<int>(argv[i]) : 0; }

JSValue i_color_at(xcontext& c, gool::image* self, int argc, JSValueConst* argv) {
  const int y = int_at(c, argc, argv, 1), x = int_at(c, argc, argv, 0);
  if (!self) return JS_UNDEFINED;
  // Goes through a rendered bitmap, so images that are not bitmaps themselves can be read as well.
  tool::handle<gool::bitmap> b = self->render_bitmap(nullptr, gool::sizei(), 0);
  if (!b) return JS_UNDEFINED;
  const gool::sizei d = b->dimension();
  // outside the bitmap there is no pixel to read
  if (x < 0 || y < 0 || x >= d.x || y >= d.y) return JS_UNDEFINED;
  tool::slice<uint8_t> blob = b->get_blob_or_create();
  // In a bitmap 10 wide, x 3 and y 2 give (2 * 10 + 3) * 4 = 92.
  const size_t at = (size_t(y) * size_t(d.x) + size_t(x)) * 4;
  if (at + 4 > blob.length) return JS_UNDEFINED;
  gool::argb px;
  std::memcpy(&px, blob.start + at, 4);
  return new_color_object(c, px);
}

JSValue i_update(xcontext& c, gool::image* self, int argc, JSValueConst* argv) {
  gool::color_v col;
  // A second argument that is no colour is not an error; the default below is used.
  if (argc > 1) c.try_get_color(argv[1], col);
  if (!self) return JS_FALSE;
  if (argc < 1 || !c.is_function(argv[0])) throw om::type_error("painter is not a function");
  if (!self->is_bitmap()) throw om::type_error("image is not a bitmap");
  // Without a colour the surface is created with gray() as its clear value.
  const gool::argb clear = col.is_defined() && col.to_argb() != gool::argb::gray() ? col.to_argb() : gool::argb::gray();
  html::view* v = c.get_view();
  gool::application* app = v ? v->get_app() : nullptr;
  // The surface draws straight into this image, so each script value holding it sees the change.
  // With no view or application nothing is painted, yet the answer is still true.
  if (tool::handle<gool::graphics> w =
          app ? app->create_bitmap_graphics(static_cast<gool::bitmap*>(self), clear) : nullptr)
    run_image_painter(c, w, argv[0], gool::sizef(0, 0));
  return JS_TRUE;
}

// An optional int: undefined for what is missing or does not convert.
bool optional_int(xcontext& c, int argc, JSValueConst* argv, int i, int& out) {
  // out keeps the caller's value whenever false is returned, so a default set beforehand survives.
  if (i >= argc || JS_IsUndefined(argv[i])) return false;
  int32_t v = 0;
  if (JS_ToInt32(c, &v, argv[i]) < 0) {
    // The failed conversion left an exception pending; it is taken and freed so that the argument
    // simply counts as missing.
    JS_FreeValue(c, JS_GetException(c));
    return false;
  }
  out = v;
  return true;
}

// Arguments are the source, the operation, then x, y in this image and x, y, width, height in the
// source.
JSValue i_compose(xcontext& c, gool::image* self, int argc, JSValueConst* argv) {
  int n[6] = {0, 0, 0, 0, 0, 0};
  bool has[6];
  for (int i = 5; i >= 0; --i) has[i] = optional_int(c, argc, argv, i + 2, n[i]);
  const tool::string op = argc > 1 ? c.from_js<tool::string>(argv[1]) : tool::string();
  gool::image* src = argc > 0 ? image_from_value(argv[0]) : nullptr;
  if (!self || !src) throw om::type_error("not an image");
  if (!self->is_bitmap() || !src->is_bitmap()) throw om::type_error("not a bitmap");
  const int code = compose_op_of(op.chars());
  if (code < 0) throw om::type_error("unknown operation");
  // The position counts only when both numbers are there; a lone x is ignored.
  const gool::pointi at = has[0] && has[1] ? gool::pointi(n[0], n[1]) : gool::pointi(0, 0);
  const gool::sizei ss = src->dimension();
  gool::recti from(0, 0, ss.x, ss.y);
  // The last argument decides whether a source rectangle was given: 8, 8, 16, 16 takes 8, 8 to 24,
  // 24, and without it the whole source is used.
  if (has[5]) from = gool::recti(n[2], n[3], n[2] + n[4], n[3] + n[5]);
  compose_bitmaps(static_cast<gool::bitmap*>(self), static_cast<gool::bitmap*>(src), code, at, from);
  // Answers the image itself, so calls can be chained.
  return image_to_value(c, self);
}

JSValue i_crop(xcontext& c, gool::image* self, int argc, JSValueConst* argv) {
  int n[4];
  for (int i = 3; i >= 0; --i) n[i] = int_at(c, argc, argv, i);
  if (!self || !self->is_bitmap()) throw om::type_error("not a bitmap");
  // a crop of negative size has no pixels to take
  if (n[2] < 0 || n[3] < 0) return JS_NULL;
  const gool::sizei d = self->dimension();
  // Slides the rectangle back inside instead of cutting it: in an image 100 wide, x 80 with width
  // 50 becomes x 50, and x -10 becomes 0 with the width kept. The size is limited first, so the
  // slide cannot end below 0.
  int64_t x1 = n[0], y1 = n[1], w = std::min<int64_t>(n[2], d.x), h = std::min<int64_t>(n[3], d.y);
  if (x1 < 0)
    x1 = 0;
  else if (x1 + w > d.x)
    x1 = d.x - w;
  if (y1 < 0)
    y1 = 0;
  else if (y1 + h > d.y)
    y1 = d.y - h;
  // Zero width or height answers null, like the negative sizes above.
  if (w <= 0 || h <= 0) return JS_NULL;
  return image_to_value(
      c, copy_region(static_cast<gool::bitmap*>(self), gool::recti(int(x1), int(y1), int(x1 + w), int(y1 + h))));
}

JSValue i_to_bytes(xcontext& c, gool::image* self, int argc, JSValueConst* argv) {
  int quality = 75;
  // An unusable quality leaves the 75 in place.
  optional_int(c, argc, argv, 1, quality);
  const tool::string name = argc > 0 ? c.from_js<tool::string>(argv[0]) : tool::string();
  if (!self) return JS_NewArrayBufferCopy(c, nullptr, 0);
  int kind;
  if (!name.length() || name == tool::string("png"))
    kind = 1;
  else if (name == tool::string("jpeg"))
    kind = 2;
  else if (name == tool::string("webp"))
    kind = 7;
  else if (name == tool::string("raw") || name == tool::string("bgra"))
    kind = 0;
  else
    throw om::type_error("unknown packaging");
  tool::array<uint8_t> out;
  // Kind 0 stands for raw pixels and bypasses the encoder.
  if (kind) {
    // Only for webp is the quality held to 0-100 here, so 150 is passed as 100.
    gool::image::save(self, out, uint32_t(kind), kind == 7 ? std::max(0, std::min(100, quality)) : quality);
    return JS_NewArrayBufferCopy(c, out.head(), size_t(out.length()));
  }
  // Raw bytes are the bitmap's own: blue, green, red, alpha for each pixel, premultiplied, row
  // after row from the first.
  if (tool::handle<gool::bitmap> b = self->render_bitmap(nullptr, gool::sizei(), 0)) {
    tool::slice<uint8_t> px = b->get_blob_or_create();
    return JS_NewArrayBufferCopy(c, px.start, size_t(px.length));
  }
  // An image that cannot be rendered to a bitmap gives the bytes it was encoded in.
  tool::slice<uint8_t> enc = self->get_encoded_bytes();
  return JS_NewArrayBufferCopy(c, enc.start, size_t(enc.length));
}

tool::handle<gool::image> decode(xcontext& c, tool::slice<unsigned char> bytes, const tool::string& url) {
  // Four bytes or fewer are not offered to the decoder; the caller gets null as for an unknown
  // format.
  if (bytes.length <= 4) return nullptr;
  return gool::image::load(tool::slice<uint8_t>(bytes.start, bytes.length), url, c.get_document());
}

JSValue i_from_bytes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  tool::slice<unsigned char> bytes;
  if (argc < 1 || !bytes_of(ctx, argv[0], bytes)) return JS_NULL;
  // The slice points into the script's buffer; the decoder gets a copy that does not depend on it.
  tool::array<unsigned char> copy(bytes);
  return image_to_value(ctx, decode(c, tool::slice<unsigned char>(copy), tool::string()));
}

// What a failed load rejects with: "load failure" and the request's
// status, or the cause where it is known (a body past its bound, a TLS
// refusal: "load failure: certificate expired"; the engine's rules:
// "load refused: " and the rule).
tool::string load_failure(const html::request* rq) {
  // The first cause that applies wins, from the most specific to the bare status number.
  if (rq->refusal != html::net_refusal::none)
    return tool::string::format("load refused: %s", html::refusal_text(rq->refusal));
  if (const char* known = html::request_failure_text(rq->status))
    return tool::string::format("load failure: %s", known);
  if (rq->failure.length()) return tool::string::format("load failure: %s", rq->failure.c_str());
  return tool::string::format("load failure %d", rq->status);
}

// The bytes a finished request received, decoded with its URL.
tool::handle<gool::image> decode_response(xcontext& c, html::request* rq) {
  const tool::array<uint8_t>& data = rq->data;
  if (data.length() <= 4) return nullptr;
  tool::handle<gool::image> img = gool::image::from_bytes(data, rq->url, c.get_document());
  // Set after decoding, so `src` reports the request's address.
  if (img) img->url = rq->url;
  return img;
}

// Takes a URL or a request. With a true second argument it waits and returns the Image or throws;
// otherwise it returns a promise settled by the request's callback.
JSValue i_load(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    const bool sync = argc > 1 && JS_ToBool(ctx, argv[1]) > 0;
    tool::handle<html::request> rq;
    if (argc > 0 && JS_IsString(argv[0])) {
      // a script reads the pixels: another origin must allow it (html_cors.h)
      rq = new_script_request(ctx, c.from_js<tool::string>(argv[0]), html::REQUEST_DATA);
      // No request was made; the reason is already pending as the script's exception.
      if (!rq) return JS_EXCEPTION;
    } else if (html::request* given = argc > 0 ? request_of(argv[0]) : nullptr) {
      rq = given;
    } else {
      throw om::type_error("url or request expected");
    }
    html::view* v = c.get_view();
    html::document* d = c.get_document();
    if (!v) throw om::type_error("url or request expected");
    c.name_as_requester(rq);
    // Set for both ways of loading, before the request is sent.
    rq->dst = d;
    if (sync) {
      // The waiting form throws a type error with the text the promise form rejects with as a
      // plain string.
      if (!load_and_wait(v, rq) || !rq->succeeded) throw om::type_error(load_failure(rq).c_str());
      tool::handle<gool::image> img = decode_response(c, rq);
      if (!img) throw om::type_error("Image.load: unknown format");
      return image_to_value(ctx, img);
    }
    JSValue funcs[2];
    JSValue promise = JS_NewPromise(ctx, funcs);
    if (JS_IsException(promise)) return promise;
    // The handles own the two functions from here, so they are released on an early exit as well.
    hvalue resolve(funcs[0]), reject(funcs[1]);
    hcontext owner(ctx);
    // The lambda keeps its own copies of context and functions, since this call returns long
    // before the request ends; it is mutable so they can be moved out.
    rq->add_callback([owner, resolve, reject](html::request* done) mutable {
      // what the callback holds of the script goes with its one call
      const hcontext keep(std::move(owner));
      const hvalue on_success(std::move(resolve)), on_failure(std::move(reject));
      JSContext* cx = keep;
      // The script context has gone in the meantime, so there is nobody to tell.
      if (!cx) return false;
      xcontext cc(cx);
      hvalue arg;
      bool ok = false;
      if (done->succeeded) {
        tool::handle<gool::image> img = decode_response(cc, done);
        // A load that succeeded but did not decode still rejects, with the string made below.
        ok = bool(img);
        arg = hvalue(img ? image_to_value(cx, img) : JS_NewString(cx, "unknown image format"));
      } else if (done->status != 0 || done->failure.length()) {
        arg = hvalue(JS_NewString(cx, load_failure(done).c_str()));
      } else {
        // Neither a status nor a failure text means the request ended without an answer.
        arg = hvalue(JS_NewString(cx, "load aborted"));
      }
      // A borrowed copy for the call; arg keeps the reference until the callback ends.
      JSValue a = arg;
      hvalue r(JS_Call(cx, ok ? JSValueConst(on_success) : JSValueConst(on_failure), JS_UNDEFINED, 1, &a));
      // No script code is waiting on this call, so an exception is reported instead of being
      // passed up.
      if (JS_IsException(r)) cc.report_exception(hvalue(JS_GetException(cx)));
      // Promise reactions are queued as jobs; without this the script's `then` handlers might wait
      // for some later event.
      cc.schedule_pending_jobs();
      return true;
    });
    // Sent last, after the callback is attached, so even a request that finishes at once settles
    // the promise.
    v->load_request(rq);
    return promise;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// Image data (width, height, straight RGBA bytes) as a new bitmap; bytes
// beyond width x height x 4 are not read, missing ones stay transparent.
tool::handle<gool::image> bitmap_of_image_data(xcontext& c, JSValueConst v) {
  const int w = c.get<int>("width", v, 0), h = c.get<int>("height", v, 0);
  // Null here becomes the caller's "cannot get an image from source" error.
  if (w <= 0 || h <= 0) return nullptr;
  check_image_size(w, h);
  hvalue data(JS_GetPropertyStr(c, v, "data"));
  tool::slice<unsigned char> bytes;
  // Data that holds no bytes counts as empty and gives a fully transparent bitmap.
  if (!bytes_of(c, data, bytes)) bytes = tool::slice<unsigned char>();
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(w, h), true, true));
  tool::writable_slice<uint8_t> px = b->get_blob();
  const uint64_t need = uint64_t(w) * uint64_t(h) * 4;
  if (uint64_t(px.length) != need) return nullptr;
  std::memset(px.start, 0, px.length);
  // Whole pixels only: a 2 x 2 bitmap needs 16 bytes, and with 10 given the first two pixels are
  // set and the last two stay zero.
  const uint64_t n = std::min<uint64_t>(need, bytes.length) / 4;
  for (uint64_t i = 0; i < n; ++i) {
    const unsigned char* s = bytes.start + i * 4;
    gool::argb p;
    p.r = s[0], p.g = s[1], p.b = s[2], p.a = s[3];
    // Image data is straight while the bitmap's pixels are premultiplied, the form the compose
    // functions expect.
    p = p.premultiplied();
    std::memcpy(px.start + i * 4, &p, 4);
  }
  return b.ptr();
}

JSValue create_image_bitmap(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    // The rectangle form is recognised by a number as the third argument, so an options object in
    // second place does not trigger it.
    const bool rect_form = argc > 2 && JS_IsNumber(argv[2]);
    int r[4] = {0, 0, 0, 0};
    if (rect_form)
      for (int i = 3; i >= 0; --i) r[i] = int_at(c, argc, argv, i + 1);
    JSValueConst src = argc > 0 ? argv[0] : JS_UNDEFINED;
    tool::handle<gool::image> img;
    tool::slice<unsigned char> bytes;
    // The order of the tests matters: byte buffers and elements are objects too, so they must be
    // tried before the last branch reads the value as image data.
    if (gool::image* own = image_from_value(src)) {
      img = own;
    } else if (JS_IsObject(src) && bytes_of(ctx, src, bytes)) {
      tool::array<unsigned char> copy(bytes);
      // Decoded with the document's address, where fromBytes passes an empty one.
      img = decode(c, tool::slice<unsigned char>(copy), c.document_url());
    } else if (is_element_object(ctx, src)) {
      html::element* e = element_of(ctx, src);
      img = canvas::element_image(e);
      // a canvas is taken as it is now: what the script draws on it later
      // leaves the Image as it was, and writing into the Image leaves the
      // canvas alone
      if (img && img->is_bitmap()) {
        const gool::sizei d = img->dimension();
        img = copy_region(static_cast<gool::bitmap*>(img.ptr()), gool::recti(0, 0, d.x, d.y)).ptr();
      }
    } else if (JS_IsObject(src)) {
      img = bitmap_of_image_data(c, src);
    }
    if (!img) throw om::type_error("createImageBitmap: cannot get an image from source");
    tool::handle<gool::bitmap> b = img->render_bitmap(nullptr, gool::sizei(), 0);
    if (!b) throw om::type_error("createImageBitmap: cannot convert image to bitmap");
    // A rectangle without positive width and height is ignored, and the whole bitmap is returned.
    if (rect_form && r[2] > 0 && r[3] > 0) {
      const gool::sizei d = b->dimension();
      // Here the rectangle is cut at the edges, not slid as in crop: x -10 with width 30 gives 0
      // to 20. The sums are 64-bit so that large values do not wrap.
      const int64_t x2 = std::min<int64_t>(int64_t(r[0]) + r[2], d.x),
                    y2 = std::min<int64_t>(int64_t(r[1]) + r[3], d.y);
      const gool::recti cut(std::max(r[0], 0), std::max(r[1], 0), int(std::max<int64_t>(x2, 0)),
                            int(std::max<int64_t>(y2, 0)));
      b = copy_region(b, cut);
      // A rectangle wholly outside the bitmap leaves nothing to copy and ends here as an error.
      if (!b) throw om::type_error("createImageBitmap: cannot convert image to bitmap");
    }
    return image_to_value(ctx, b);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// The method is a template argument of js_image, so each entry gets its own wrapper with the
// shared checks.
#define DVJS_IMAGE_METHOD(n, len, f) JS_CFUNC_DEF(n, len, js_image<&f>)

const JSCFunctionListEntry image_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Image", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("width", i_width),
    DVJS_GETTER("height", i_height),
    DVJS_GETTER("size", i_size),
    DVJS_GETTER("src", i_src),
    DVJS_GETTER("packaging", i_packaging),
    DVJS_IMAGE_METHOD("colorAt", 2, i_color_at),
    DVJS_IMAGE_METHOD("update", 2, i_update),
    DVJS_IMAGE_METHOD("compose", 8, i_compose),
    DVJS_IMAGE_METHOD("crop", 4, i_crop),
    DVJS_IMAGE_METHOD("toBytes", 2, i_to_bytes),
};

// These have no `this` to unwrap, so they are registered directly and do their own context and
// error handling.
const JSCFunctionListEntry image_statics[] = {
    JS_CFUNC_DEF("fromBytes", 1, i_from_bytes),
    JS_CFUNC_DEF("load", 2, i_load),
};

}  // namespace

void init_image_class(JSContext* ctx, JSValueConst parent) {
  // Static because it is handed over by address; the finalizer runs when a script's Image object
  // is collected.
  static const JSClassDef def = {"Image", resource_finalizer, nullptr, nullptr, nullptr};
  // Passes the address of the class id, which image_from_value and image_to_value depend on; until
  // it is set no value is taken for an Image.
  register_graphics_class(ctx, parent, &class_ids::image, &def, image_proto, int(std::size(image_proto)), image_statics,
                          int(std::size(image_statics)), js_image_constructor, "Image");
}

// The entry point with external linkage, as the function doing the work is local to this file.
JSValue js_create_image_bitmap(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  return create_image_bitmap(ctx, self, argc, argv);
}

}  // namespace dvjs
