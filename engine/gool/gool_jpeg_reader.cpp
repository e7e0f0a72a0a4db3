// JPEG decoding through libjpeg (libjpeg-turbo): rows decode straight into
// the bitmap as blue, green, red, 255; CMYK pictures (stored inverted, as
// Adobe writes them) are converted here. A picture of more than
// max_jpeg_scans scans is refused as it reaches the next one.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "engine/gool/gool_codecs.h"

namespace gool {

namespace {

struct error_manager {
  jpeg_error_mgr pub;
  jmp_buf recovery;
};

// Errors return to the decoder's recovery point; messages are dropped.
void on_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<error_manager*>(cinfo->err)->recovery, 1); }
void on_message(j_common_ptr) {}
// Data that ends before the picture does is refused like any damage (the
// library would fill the rest with grey and go on).
void on_emit(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) on_error_exit(cinfo);
}

// Past the scan bound the decoding stops as at damage; the target hears
// why.
struct scan_watch {
  jpeg_progress_mgr pub;
  bool too_many = false;
};

void on_progress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (uint32_t(d->input_scan_number) <= max_jpeg_scans) return;
  reinterpret_cast<scan_watch*>(cinfo->progress)->too_many = true;
  on_error_exit(cinfo);
}

// Receives the decoded picture: its size first, then the row to write
// each scanline into (width pixels of 4 bytes). Called from inside the
// decoder, so it returns before any error unwinds.
class jpeg_target {
 public:
  virtual ~jpeg_target() = default;
  virtual bool begin(uint32_t width, uint32_t height) = 0;
  virtual uint8_t* row(uint32_t y) = 0;
  // The size the picture is drawn at, when known; the picture's own size
  // is written here once the header is read.
  uint32_t drawn_width = 0, drawn_height = 0;
  uint32_t picture_width = 0, picture_height = 0;
  bool too_many_scans = false;
};

// Scales the output by the smallest eighth that still covers the drawn
// size (libjpeg scales in the frequency domain, so a smaller output is
// also less work); a drawn size as large as the picture keeps it whole.
void scale_to_drawn(jpeg_decompress_struct& cinfo, const jpeg_target& target) {
  if (!target.drawn_width || !target.drawn_height) return;
  const uint64_t w = cinfo.image_width, h = cinfo.image_height;
  for (unsigned m = 1; m < 8; ++m) {
    if ((w * m + 7) / 8 >= target.drawn_width && (h * m + 7) / 8 >= target.drawn_height) {
      cinfo.scale_num = m;
      cinfo.scale_denom = 8;
      return;
    }
  }
}

// The part that runs under libjpeg's recovery point. Nothing in this frame
// needs destroying when an error jumps back to it; the CMYK row buffer is
// freed on both ways out.
bool run_libjpeg(const uint8_t* data, size_t size, size_t memory_limit, jpeg_target* target) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  error_manager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error_exit;
  err.pub.output_message = on_message;
  err.pub.emit_message = on_emit;
  uint8_t* volatile cmyk_row = nullptr;
  scan_watch scans;
  std::memset(&scans.pub, 0, sizeof scans.pub);
  scans.pub.progress_monitor = on_progress;
  if (setjmp(err.recovery)) {
    target->too_many_scans = scans.too_many;
    jpeg_destroy_decompress(&cinfo);
    std::free(cmyk_row);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &scans.pub;
  cinfo.mem->max_memory_to_use = long(memory_limit);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  target->picture_width = cinfo.image_width;
  target->picture_height = cinfo.image_height;
  scale_to_drawn(cinfo, *target);
  jpeg_calc_output_dimensions(&cinfo);
  if (!target->begin(cinfo.output_width, cinfo.output_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  const uint32_t width = cinfo.output_width;
  if (cmyk) {
    cmyk_row = static_cast<uint8_t*>(std::malloc(size_t(width) * 4));
    if (!cmyk_row) {
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    const uint32_t y = cinfo.output_scanline;
    uint8_t* out = target->row(y);
    JSAMPROW r = cmyk ? cmyk_row : out;
    if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) break;
    if (cmyk) {
      // Inverted CMYK: each channel times K, over 255.
      const uint8_t* s = cmyk_row;
      for (uint32_t x = 0; x < width; ++x, s += 4, out += 4) {
        const uint32_t k = s[3];
        out[0] = uint8_t((s[2] * k + 127) / 255);
        out[1] = uint8_t((s[1] * k + 127) / 255);
        out[2] = uint8_t((s[0] * k + 127) / 255);
        out[3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(cmyk_row);
  return true;
}

class bitmap_target : public jpeg_target {
 public:
  bitmap_target(pixel_budget& budget, bool alpha) : _budget(budget), _alpha(alpha) {}
  bool begin(uint32_t width, uint32_t height) override {
    if (!width || !height || !_budget.take(width, height)) return false;
    result = new bitmap(sizei(int(width), int(height)), _alpha, true);
    _pixels = result->writable_pixels();
    return uint64_t(_pixels.length) == uint64_t(width) * height * 4;
  }
  uint8_t* row(uint32_t y) override { return _pixels.start + size_t(y) * size_t(result->stride()); }
  tool::handle<bitmap> result;

 private:
  pixel_budget& _budget;
  bool _alpha;
  tool::writable_slice<uint8_t> _pixels;
};

}  // namespace

tool::handle<bitmap> decode_jpeg(tool::slice<uint8_t> data, pixel_budget& budget, bool alpha, decode_options* options) {
  if (data.length < 2 || data.start[0] != 0xFF || data.start[1] != 0xD8) return nullptr;
  bitmap_target t(budget, alpha);
  if (options && !options->drawn.empty()) {
    t.drawn_width = uint32_t(options->drawn.x);
    t.drawn_height = uint32_t(options->drawn.y);
  }
  // The library's own working memory (progressive pictures keep every
  // coefficient) is held to what the budget allows the pixels, and more.
  const size_t limit = size_t(tool::min<uint64_t>(budget.left() * 8 + (64u << 20), uint64_t(1) << 32));
  if (!run_libjpeg(data.start, data.length, limit, &t)) {
    if (options && t.too_many_scans) options->too_many_scans = true;
    return nullptr;
  }
  const sizei picture(int(t.picture_width), int(t.picture_height));
  if (options && t.result->dimension() != picture) options->reduced_from = picture;
  return t.result;
}

tool::handle<image> jpg_reader::read(void* context) {
  pixel_budget budget = new_budget();
  return decode_jpeg(data, budget, false, options).ptr();
}

}  // namespace gool
