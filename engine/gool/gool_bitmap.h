// gool::bitmap: the engine's in-memory raster image.
//
// Pixels are gool::argb (blue, green, red, alpha in memory), rows top first,
// each row width * 4 bytes, kept in a tool::memory_blob. A bitmap with the
// alpha flag holds premultiplied colours; one without it holds alpha 255
// everywhere. Copies made by the copy constructor share the pixel blob, so a
// write through any of them is seen by all; every write access bumps the
// generation counter that back ends compare with what they uploaded.
//
// Mirrored, transposed and filtered copies are made once and cached until
// release_device_data. Every non-empty bitmap is linked into the list of
// live bitmaps that the application's anchor bitmap heads, so that a back
// end can drop the device data of all of them.
//
// Also here: the two derived kinds used by shadow painting, the DIB record
// bitmaps are made from, and gool::bitmap_list, a named cache of bitmaps.
#pragma once

#include <cstdint>

#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_filter.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_memory_blob.h"
#include "engine/tool/tl_util.h"
#include "engine/tool/tl_value.h"
#include "platform/gdi/pl_gdi.h"

namespace gool {

// A 32-bit top-down DIB section of the platform, selected into a memory
// device context of its own (so that platform drawing calls can write into
// it): width * height pixels, zeroed, row r starting at pixels + r * width.
// When it cannot be made it has no pixels and a size of 0 x 0.
class dib32 {
 public:
  dib32(int width, int height);
  ~dib32();
  dib32(const dib32&) = delete;
  dib32& operator=(const dib32&) = delete;

  int width() const { return _width; }
  int height() const { return _height; }
  sizei dim() const { return sizei(_width, _height); }
  argb* pixels() { return _pixels; }
  // Row r; a row at or beyond the height reports and is empty.
  tool::writable_slice<argb> row(int r);
  // Every byte of the pixels set to 0xFF.
  void fill_ff();

  HDC dc() const { return _dc; }
  HBITMAP handle() const { return _bitmap; }
  // The header it was made with (32 bits, negative height: top-down).
  const BITMAPINFO& info() const { return _info; }

 private:
  int _width, _height;
  argb* _pixels = nullptr;
  HDC _dc = nullptr;
  HBITMAP _bitmap = nullptr;
  HGDIOBJ _previous = nullptr;
  BITMAPINFO _info{};
};

class bitmap : public image, public tool::l2elem<bitmap> {
  TOOL_CLASS_ID("bitmap", image)

 public:
  // A view of the pixels: the first pixel and the size.
  struct pixel_view {
    argb* ptr = nullptr;
    sizei size;
  };
  // A surface of this bitmap made by a device back end, with the generation
  // it was uploaded at.
  class link : public tool::resource {
   public:
    uint32_t uploaded_generation = 0;
  };

  // allocate: make the pixels now, transparent black with alpha and opaque
  // black without; otherwise they are made on first access.
  bitmap(sizei size, bool alpha, bool allocate);
  // Shares the other's pixels; the caches start empty.
  bitmap(const bitmap& other);
  // The DIB's rows, then premultiplied (with the alpha flag) or made opaque.
  bitmap(dib32& dib, bool alpha);
  // Straight RGBA bytes of the record, premultiplied.
  explicit bitmap(const image_data& data);
  ~bitmap() override;
  bitmap& operator=(const bitmap&) = delete;

  static bitmap* make_bitmap_from_dib(dib32& dib, bool alpha);

  // --- image operations ---------------------------------------------------------------
  // A new bitmap of the size with the same alpha flag, its pixels made at
  // once; null when there is no memory for them.
  image* create_compatible(sizei size) override;
  bool is_valid() const override;
  bool has_alpha() const override { return _alpha; }
  // Marks the pixels as carrying alpha (an operation that made some of them
  // translucent) or as opaque.
  void set_alpha_flag(bool alpha) { _alpha = alpha; }
  tool::handle<image> get_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return this; }
  tool::handle<bitmap> render_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return this; }
  bool is_solid_color(const recti& area, argb& out) const override;
  sizei dimension() const override { return _size; }
  void release_device_data() override;
  // Releases what back ends made of the bitmap: the device links, the
  // raster form and the drawn mark. The destructor calls it first.
  void drop_links();
  // Every pixel set to the colour premultiplied. Nothing when the pixels
  // were never made; otherwise the generation moves twice, once when the
  // pixels are taken for writing and once when they are written.
  void fill(argb c) override;
  bool is_bitmap() const override { return true; }
  // The bitmap with the filter chain applied: a copy made on the first
  // request for a chain value and kept in a ring of the last eight (the
  // oldest gives way); the bitmap itself when no copy can be made.
  image* filtered(const image_filter* f) override;
  image* mirrored() override;
  image* transposed() override;
  uint32_t generation() const override { return uint32_t(int32_t(_generation)); }
  tool::slice<uint8_t> get_encoded_bytes() override;
  // The pixels (made when missing); null with size (0, 0) when the blob does
  // not hold exactly width * height pixels. Pixels adopted from an external
  // store (adopt_pixels) are for reading only.
  virtual pixel_view pixels();

  // --- pixel access -------------------------------------------------------------------------
  // Write access: the blob (made when missing, replaced by a copy when it may
  // not be written in place) as bytes; bumps the generation.
  tool::writable_slice<uint8_t> get_blob();
  // Read access: the blob (made when missing) as bytes.
  tool::slice<uint8_t> get_blob_or_create();
  // The pixel bytes for a decoder to fill; empty without pixels. Bumps the
  // generation.
  tool::writable_slice<uint8_t> writable_pixels() { return get_blob(); }
  bool has_pixels() const { return _pixels && !_pixels->is_empty(); }

  int stride() const { return _size.x * 4; }
  // Row y (no check beyond the blob's length).
  tool::slice<argb> row(int y);
  // Row y for writing; empty outside 0..height-1 or without pixels.
  tool::writable_slice<argb> row_for_write(int y);
  argb& pixel(int x, int y);
  // Replaces the pixels by a copy; false when the count is not
  // width * height.
  bool set_pixels(tool::slice<argb> px);
  // Takes the blob as the pixel store without copying (an external blob
  // stays read-only: a later write copies it first); false, the pixels
  // unchanged, unless it holds exactly width * height pixels.
  bool adopt_pixels(tool::handle<tool::memory_blob> blob);
  // Replaces the pixels of the area (clipped to the bitmap) by the area's
  // pixels, given row after row at the area's width. Returns the new
  // generation.
  uint32_t draw_pixels(const argb* px, const recti& area);

  // With the alpha flag every pixel becomes premultiplied; without it every
  // alpha becomes 255.
  void premultiply();
  // Every pixel back to straight alpha.
  void demultiply();
  // The area, clipped to the bitmap, set to the colour as given. Returns the
  // new generation.
  uint32_t fill_rect(const recti& area, argb c);
  // The source part of the image stored at the point (copy) or composed over
  // the pixels there (blend). Return the new generation.
  uint32_t copy(image* src, pointi dst, const recti& src_area);
  uint32_t blend(image* src, pointi dst, const recti& src_area);

  // In place: every row reversed; rows top to bottom; rows and columns
  // exchanged (width and height swap).
  void flip_x();
  void flip_y();
  void transpose();

  // The bitmap's identity among all bitmaps (the first one made is 1).
  uint32_t id() const { return _id; }

  // Device surfaces made by a back end (at most 4, oldest first), the
  // raster form a vector back end keeps of the pixels, and whether a back
  // end has drawn into the pixels. release_device_data drops the raster
  // form only.
  tool::array<tool::handle<link>> device_links;
  static constexpr int max_device_links = 4;
  // Adds a device surface; with max_device_links held, the oldest one is
  // released first, so a fifth device drops the first.
  void add_device_link(link* l);
  tool::handle<tool::resource> raster_cache;
  bool device_drawn = false;

 protected:
  tool::memory_blob* ensure_blob();
  void link_live();

  tool::handle<tool::memory_blob> _pixels;
  sizei _size;
  bool _alpha;
  uint32_t _id;
  tool::atomic_counter _generation;

 private:
  static constexpr int filter_cache_size = 8;
  struct filtered_entry {
    tool::handle<image_filter> filter;
    tool::handle<bitmap> result;
  };
  filtered_entry _filtered[filter_cache_size];
  int _filtered_next = 0;  // where the next entry goes; the newest is before it
  tool::handle<bitmap> _mirrored;
  tool::handle<bitmap> _transposed;
};

// A bitmap with the nine-part record by which shadow and glow painting
// draw it over a larger area.
class expandable_bitmap : public bitmap {
 public:
  expandable_bitmap(sizei size, bool alpha, bool allocate, const gool::expansion& ex)
      : bitmap(size, alpha, allocate), expansion(ex) {}
  gool::expansion expansion;
};

// A bitmap that a box shadow is rendered into: transparent pixels made at
// once, a zero nine-part record, and the two points by which the shadow's
// painter places it against the box: its top-left corner moves by
// `top_left_shift`, its bottom-right corner back by `bottom_right_shift`.
class shadow_bitmap : public expandable_bitmap {
  TOOL_CLASS_ID("shadow_bitmap", expandable_bitmap)

 public:
  explicit shadow_bitmap(sizei size) : expandable_bitmap(size, true, true, gool::expansion()) {}
  pointi top_left_shift;
  pointi bottom_right_shift;
};

// A cache of bitmaps by name; a derived list makes the missing ones.
class bitmap_list : public tool::resource {
 public:
  bitmap_list() : _table(32) {}
  // The bitmap of the name, made by `create` (under the list's lock) on the
  // first request only; a creation that failed is not tried again.
  bitmap* get(const tool::ustring& name, uint32_t flag);
  virtual tool::handle<bitmap> create(const tool::ustring& name, uint32_t flag) = 0;

 protected:
  // Recursive: `create` may take it again.
  tool::mutex _lock;

 private:
  tool::hash_table<tool::ustring, tool::handle<bitmap>> _table;
};

// The live-bitmap list: the number of bitmaps linked after the anchor.
int live_bitmap_count();
// Calls release_device_data on every live bitmap.
void release_all_device_data();

}  // namespace gool
