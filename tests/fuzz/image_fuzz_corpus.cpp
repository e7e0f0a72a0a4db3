// A short, deterministic fuzzing run of the image chain: valid pictures of
// every format the chain reads (made here by the engine's own writers and
// by hand), then the same cut short, with bytes flipped and with headers
// grown, then random mutations of them. Files or folders named on the
// command line are run as well (to replay what a run found).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "tests/support/exif_builder.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/gif_builder.h"

namespace {

dravin_test::corpus_random rng(0x9E3779B97F4A7C15ull);

using bytes = std::vector<uint8_t>;

void put32be(bytes& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}
void put32le(bytes& v, uint32_t x) {
  for (int s = 0; s < 32; s += 8) v.push_back(uint8_t(x >> s));
}
void chunk(bytes& png, const char* type, const bytes& body) {
  put32be(png, uint32_t(body.size()));
  bytes tb(type, type + 4);
  tb.insert(tb.end(), body.begin(), body.end());
  png.insert(png.end(), tb.begin(), tb.end());
  put32be(png, uint32_t(crc32(0, tb.data(), uInt(tb.size()))));
}

bytes encoded(int w, int h, uint32_t format, int param) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(w, h), true, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b->pixel(x, y) = gool::argb(uint8_t(x * 17), uint8_t(y * 29), uint8_t(x ^ y), uint8_t(x * 40)).premultiplied();
  tool::array<uint8_t> out;
  gool::image::save(b, out, format, param);
  return bytes(out.begin(), out.end());
}

// A two-frame animated PNG whose second frame is offset and blended.
bytes apng() {
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bytes png(sig, sig + 8);
  bytes ihdr;
  put32be(ihdr, 6), put32be(ihdr, 5);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  bytes actl;
  put32be(actl, 2), put32be(actl, 0);
  chunk(png, "acTL", actl);
  for (uint32_t i = 0, seq = 0; i < 2; ++i) {
    const uint32_t w = i ? 3 : 6, h = i ? 2 : 5;
    bytes fctl;
    put32be(fctl, seq++), put32be(fctl, w), put32be(fctl, h), put32be(fctl, i), put32be(fctl, i);
    fctl.insert(fctl.end(), {0, 1, 0, 10, uint8_t(i ? 2 : 1), uint8_t(i)});
    chunk(png, "fcTL", fctl);
    bytes raw;
    for (uint32_t y = 0; y < h; ++y) {
      raw.push_back(0);
      for (uint32_t x = 0; x < w * 4; ++x) raw.push_back(uint8_t(x * 31 + y));
    }
    uLongf n = compressBound(uLong(raw.size()));
    bytes z(n);
    compress(z.data(), &n, raw.data(), uLong(raw.size()));
    z.resize(n);
    if (i == 0) {
      chunk(png, "IDAT", z);
    } else {
      bytes fd;
      put32be(fd, seq++);
      fd.insert(fd.end(), z.begin(), z.end());
      chunk(png, "fdAT", fd);
    }
  }
  chunk(png, "IEND", {});
  return png;
}

// A DIB of the bit depth (with a palette for depths to 8), as a BMP file
// or as the single image of an icon or cursor file.
bytes dib(int bits, int w, int h, bool icon) {
  bytes d;
  put32le(d, 40), put32le(d, uint32_t(w)), put32le(d, uint32_t(icon ? 2 * h : h));
  d.insert(d.end(), {1, 0, uint8_t(bits), 0});
  for (int i = 0; i < 6; ++i) put32le(d, 0);
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); ++i) d.insert(d.end(), {uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 7), 0});
  const int stride = (w * bits + 31) / 32 * 4;
  for (int i = 0; i < stride * h; ++i) d.push_back(uint8_t(i * 13));
  if (icon)
    for (int i = 0; i < (w + 31) / 32 * 4 * h; ++i) d.push_back(uint8_t(i * 5));
  return d;
}
bytes bmp(int bits) {
  const bytes d = dib(bits, 7, 5, false);
  bytes f = {'B', 'M'};
  put32le(f, uint32_t(14 + d.size()));
  put32le(f, 0);
  put32le(f, uint32_t(14 + 40 + (bits <= 8 ? 4 << bits : 0)));
  f.insert(f.end(), d.begin(), d.end());
  return f;
}
bytes icon(int type, int bits) {
  const bytes d = dib(bits, 8, 6, true);
  bytes f = {0, 0, uint8_t(type), 0, 1, 0, 8, 6, 0, 0, 2, 0, 3, 0};
  put32le(f, uint32_t(d.size()));
  put32le(f, 22);
  f.insert(f.end(), d.begin(), d.end());
  return f;
}
bytes bgra() {
  bytes v = {'B', 'G', 'R', 'A'};
  put32be(v, 3), put32be(v, 2);
  for (int i = 0; i < 24; ++i) v.push_back(uint8_t(i * 11));
  return v;
}

// GIFs: an animation with offsets, disposals, a transparent index, a local
// table and an interlaced picture; a picture without any colour table.
bytes gif_animation() {
  const bytes rgb = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 200, 200};
  bytes px;
  for (int i = 0; i < 9 * 7; ++i) px.push_back(uint8_t(i % 5 ? i % 4 : 0));
  return dravin_test::gif_builder(9, 7, rgb)
      .loop(3)
      .control(2, 4, 0)
      .image(0, 0, 9, 7, px)
      .control(3, 0)
      .image(2, 1, 4, 3, bytes(12, 2), true, {9, 9, 9, 1, 2, 3})
      .extension(0xFE, "comment")
      .image(1, 1, 2, 2, {3, 3, 3, 3})
      .bytes();
}
bytes gif_plain() {
  return dravin_test::gif_builder(4, 3, {}, 1).image(0, 0, 4, 3, bytes(12, 3), false, {}, 2).bytes();
}

// A JPEG with an EXIF orientation (the chain turns it upright).
bytes jpeg_with_exif() {
  const bytes j = encoded(9, 7, gool::IMAGE_JPG, 80);
  bytes out(j.begin(), j.begin() + 2);
  dravin_test::exif_builder::append(out, dravin_test::exif_builder(false).orientation(1, 6).app1());
  out.insert(out.end(), j.begin() + 2, j.end());
  return out;
}

std::vector<bytes> seeds() {
  std::vector<bytes> s = {gif_animation(),
                          gif_plain(),
                          jpeg_with_exif(),
                          encoded(9, 7, gool::IMAGE_PNG, 0),
                          encoded(9, 7, gool::IMAGE_JPG, 80),
                          encoded(9, 7, gool::IMAGE_WEBP, 0),
                          encoded(9, 7, gool::IMAGE_WEBP, 60),
                          apng(),
                          bgra(),
                          bmp(1),
                          bmp(4),
                          bmp(8),
                          bmp(24),
                          bmp(32),
                          icon(1, 32),
                          icon(2, 4),
                          icon(1, 8)};
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::printf("%d inputs replayed\n", dravin_test::replay_arguments(argc, argv));
    return 0;
  }
  const int count = dravin_test::run_byte_corpus(seeds(), rng, 20000);
  std::printf("%d inputs run\n", count);
  return 0;
}
