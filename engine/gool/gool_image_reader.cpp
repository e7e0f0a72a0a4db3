/*
 * Turns encoded bytes into an image by offering them to one reader after another until one
 * answers. Readers draw on a pixel budget made from the process limits and the caller's account;
 * load then turns a bitmap upright, charges the pixels really held and stamps the URL and format.
 * Results for the caller travel back through decode_options, whose drawn size is changed only
 * while the readers run.
 */
#include "engine/gool/gool_image_reader.h"

#include <cstring>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_exif_reader.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_endian.h"
#include "engine/tool/tl_url.h"

namespace gool {

image_limits& decode_limits() {
  // One object serves the whole process, made on first use; it is handed out by reference, so a
  // change applies to budgets already in use where take reads it.
  static image_limits limits;
  return limits;
}

pixel_budget::pixel_budget(decode_options* options) : pixel_budget() {
  _options = options;
  // This is a snapshot of the account, not a charge. Without an account the default set by the
  // delegated constructor stays.
  if (options && options->account) _account_left = options->account->available();
}

// Successive takes add up, and a refused one changes neither remainder: with 100 pixels left, 8 by
// 8 leaves 36 and a second 8 by 8 fails. Only a shortage in the account sets over_budget; breaking
// the general limits does not.
bool pixel_budget::take(uint64_t w, uint64_t h) {
  const image_limits& l = decode_limits();
  if (w > l.max_side || h > l.max_side) return false;
  const uint64_t n = w * h;  // both below 2^32: no overflow
  if (n > _left) return false;
  if (n > _account_left) {
    if (_options) _options->over_budget = true;
    return false;
  }
  _left -= n;
  _account_left -= n;
  return true;
}

uint64_t held_pixels(const image* img) {
  // The sign test comes first because a negative side would become a huge unsigned number.
  auto area = [](sizei s) { return s.x > 0 && s.y > 0 ? uint64_t(s.x) * uint64_t(s.y) : 0; };
  if (!img) return 0;
  if (img->is_bitmap()) return area(img->dimension());
  if (!tool::is_of_class<animated_image>(img)) return 0;
  const animated_image* a = static_cast<const animated_image*>(img);
  // An animation counts its screen as well as its frames: a 100 by 50 screen with frames of 100 by
  // 50 and 20 by 10 gives 5000 + 5000 + 200 = 10200.
  uint64_t n = area(a->dimension());
  for (int i = 0; i < a->frame_count(); ++i)
    if (const bitmap* f = a->frame_at(i).img) n += area(f->dimension());
  return n;
}

// --- the chain ---------------------------------------------------------------------------
namespace {

template <class R> tool::handle<image> try_reader(tool::slice<uint8_t> data, const tool::string& url, void* context,
                                                  decode_options* options) {
  // The reader works on its own copy of the slice, so bytes it consumes before giving up are still
  // there for the next one.
  R reader(data, url);
  reader.options = options;
  return reader.read(context);
}

sizei swapped(sizei s) { return sizei(s.y, s.x); }

}  // namespace

tool::handle<image> image::load(tool::slice<uint8_t> data, const tool::string& url, void* context) {
  return load(data, url, context, nullptr);
}

tool::handle<image> image::load(tool::slice<uint8_t> data, const tool::string& url, void* context,
                                decode_options* options) {
  if (data.length <= 4) return nullptr;
  decode_options none;
  decode_options& o = options ? *options : none;
  // Cleared first, so that options used for several loads do not carry an earlier result over.
  o.over_budget = false;
  o.too_many_scans = false;
  o.reduced_from = sizei();
  // Readers see the picture as it is stored: one that is turned upright
  // by a quarter is drawn with its sides swapped.
  int orientation = 0;
  // Orientation 1 needs no turning and is treated like a missing or invalid one.
  if (!exif_reader().orientation(data, orientation) || orientation < 2 || orientation > 8) orientation = 0;
  const bool quarter_turn = orientation >= 5;
  const sizei drawn = o.drawn;
  if (quarter_turn) o.drawn = swapped(drawn);

  tool::handle<image> img;
  uint32_t fmt = IMAGE_UNKNOWN;
  // The first reader to answer decides the format, so the order matters. Images from the last one
  // are stamped IMAGE_UNKNOWN, whatever the bytes were.
  if ((img = try_reader<bgra_reader>(data, url, context, &o)))
    fmt = IMAGE_BMP;
  else if ((img = try_reader<gif_reader>(data, url, context, &o)))
    fmt = IMAGE_GIF;
  else if ((img = try_reader<png_reader>(data, url, context, &o)))
    fmt = IMAGE_PNG;
  else if ((img = try_reader<svg_reader>(data, url, context, &o)))
    fmt = IMAGE_SVG;
  else if ((img = try_reader<webp_reader>(data, url, context, &o)))
    fmt = IMAGE_WEBP;
  else if ((img = try_reader<wic_reader>(data, url, context, &o)))
    fmt = IMAGE_UNKNOWN;
  // The options belong to the caller, so the drawn size is put back even when no reader succeeded.
  o.drawn = drawn;
  if (!img) return nullptr;

  if (orientation && img->is_bitmap()) apply_orientation(static_cast<bitmap*>(img.ptr()), orientation);
  // Back to upright terms: a picture stored as 4000 by 3000 with orientation 6 is reported as
  // reduced from 3000 by 4000.
  if (quarter_turn) o.reduced_from = swapped(o.reduced_from);
  // The readers kept within what the account had left when they began;
  // the charge itself is what the image holds, taken now as a whole.
  if (o.account && !img->charge.take(o.account, held_pixels(img))) {
    o.over_budget = true;
    return nullptr;
  }

  img->set_url(url);
  img->format = fmt;
  return img;
}

tool::handle<image> image::from_bytes(const tool::array<uint8_t>& bytes, const tool::string& url, void* context,
                                      decode_options* options) {
  tool::handle<image> img = load(bytes, url, context, options);
  // Sharing happens only after a successful load.
  if (img) img->encoded_bytes.share(bytes);
  return img;
}

// For 5 to 8 the transpose comes first, so the flips act on the swapped sides. With 6, the top
// left pixel of a 4 by 3 picture stays at (0,0) through the transpose, and flip_x then moves it to
// (2,0), the top right of the 3 by 4 result: a quarter turn clockwise.
void apply_orientation(bitmap* b, int orientation) {
  switch (orientation) {
    case 2: b->flip_x(); break;
    case 3:
      b->flip_y();
      b->flip_x();
      break;
    case 4: b->flip_y(); break;
    case 5: b->transpose(); break;
    case 6:
      b->transpose();
      b->flip_x();
      break;
    case 7:
      b->transpose();
      b->flip_x();
      b->flip_y();
      break;
    case 8:
      b->transpose();
      b->flip_y();
      break;
    default: break;
  }
}

// --- raw BGRA -----------------------------------------------------------------------------
tool::handle<image> bgra_reader::read(void* context) {
  static const char tag[4] = {'B', 'G', 'R', 'A'};
  for (char c : tag)
    if (!data.length || data.pop_front() != uint8_t(c)) return nullptr;
  if (data.length < 8) return nullptr;
  const uint32_t w = tool::get_be32(data.start);
  const uint32_t h = tool::get_be32(data.start + 4);
  data = tool::slice<uint8_t>(data.start + 8, data.length - 8);
  // The length must match exactly: 2 by 3 pixels need 24 bytes after the two sizes.
  if (uint64_t(w) * uint64_t(h) * 4 != data.length) return nullptr;
  pixel_budget budget = new_budget();
  // Taken before the bitmap is made, so sizes beyond the limits never reach the allocation or the
  // casts to int.
  if (!budget.take(w, h)) return nullptr;
  tool::handle<bitmap> b = new bitmap(sizei(int(w), int(h)), true, false);
  if (!b->set_pixels(tool::slice<argb>(reinterpret_cast<const argb*>(data.start), data.length / 4))) return nullptr;
  // The stored colours are straight, so they are multiplied by alpha once the bitmap has them.
  b->premultiply();
  return b.ptr();
}

// --- GIF ---------------------------------------------------------------------------------
tool::handle<image> gif_reader::read(void* context) {
  tool::handle<image> out;
  if (!read_gif(data.start, data.length, out, new_budget())) {
    TOOL_ASSERT(!out);
    return nullptr;
  }
  if (!out) return nullptr;
  if (tool::is_of_class<animated_image>(out)) {
    animated_image* a = static_cast<animated_image*>(out.ptr());
    if (a->frame_count() == 1) {
      // One picture is a still image of the logical screen: the picture
      // itself when it covers the screen, else placed on a transparent one.
      const animated_image::frame& f = a->frame_at(0);
      // The returned handle takes its hold on the picture before the animation around it is
      // released.
      if (f.offset == pointi() && f.img->dimension() == a->dimension()) return f.img.ptr();
      // A 10 by 10 picture at (5,5) on a 32 by 32 screen becomes a 32 by 32 bitmap.
      tool::handle<bitmap> screen = new bitmap(a->dimension(), true, true);
      if (!screen->has_pixels()) return nullptr;
      screen->blend(f.img, f.offset, recti(f.img->dimension()));
      return screen.ptr();
    }
  }
  return out;
}

// --- SVG -----------------------------------------------------------------------------------
namespace {

// Fetched bytes as a line of the debug output: printable ASCII as it is,
// anything else (NUL and escapes included) as \xHH, a backslash doubled.
tool::string printable_preamble(tool::slice<uint8_t> data, uint32_t within) {
  static const char digits[] = "0123456789abcdef";
  tool::array<char> out;
  for (uint32_t i = 0; i < tool::min(within, data.length); ++i) {
    const uint8_t c = data.start[i];
    // Doubling keeps a backslash in the data apart from the escapes written below, such as \x1b
    // for byte 0x1b.
    if (c == '\\') {
      out.push('\\');
      out.push('\\');
    } else if (c >= 0x20 && c < 0x7f) {
      out.push(char(c));
    } else {
      const char esc[4] = {'\\', 'x', digits[c >> 4], digits[c & 15]};
      for (char e : esc) out.push(e);
    }
  }
  return tool::string(tool::slice<char>(out));
}

}  // namespace

bool svg_reader::recognizes(tool::slice<uint8_t> data, const tool::string& url) {
  auto find_svg = [data](uint32_t within) {
    const uint32_t n = tool::min(within, data.length);
    // The search is bounded by length, as the bytes need not end in a NUL.
    return tool::find_bytes(reinterpret_cast<const char*>(data.start), n, "<svg", 4) != nullptr;
  };
  bool found = find_svg(256);
  if (!found) {
    // The name counts only as written: "a.svg?v=2" is SVG, "A.SVG" is not.
    if (tool::url(url.chars()).extension() != tool::string("svg")) return false;
    tool::debug_output_printf(0, 1,
                              "svg file <%s> does not contain '<svg ' in first 256 bytes\nfile preambula(256):%s\n",
                              url.c_str(), printable_preamble(data, 256).c_str());
    // The wider search is for URLs ending in svg only: a tag at byte 600, after a long leading
    // comment, is found for "a.svg" but not for "a.png".
    found = find_svg(1024);
  }
  return found;
}

tool::handle<image> svg_reader::read(void* context) {
  // The context is tested first, so without a document nothing is searched or printed.
  if (!context || !recognizes(data, url) || !parser) return nullptr;
  return parser(data, url, context);
}

}  // namespace gool
