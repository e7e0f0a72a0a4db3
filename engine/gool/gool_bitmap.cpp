/*
 * Keeps raster images as 32-bit pixels in a reference-counted blob that is made lazily, and edits,
 * combines and caches them. Reads pass through ensure_blob; get_blob is the write path that first
 * replaces external memory by a private copy and then moves the generation, which back ends
 * compare with what they uploaded. Bitmaps of non-zero size sit in a ring headed by the
 * application's anchor bitmap, guarded by live_list_lock, so their derived data can be dropped
 * together. Filtered, mirrored and transposed versions start as copies sharing the blob and get a
 * blob of their own before being changed.
 */
#include "engine/gool/gool_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_globals.h"
#include "engine/gool/gool_image_convertor.h"

namespace gool {

namespace {

// The fill of new pixels: transparent black with alpha, opaque black
// without (as a little-endian word of blue, green, red, alpha).
inline uint32_t initial_fill(bool alpha) { return alpha ? 0u : 0xFF000000u; }

inline uint32_t pixel_count(sizei s) {
  // A result of 0 means "no storage": ensure_blob then makes no blob, so an oversized bitmap
  // behaves like one whose allocation failed. For example 40000 x 30000 is 1,200,000,000 pixels,
  // above the limit of 1,073,741,823, and gives 0.
  if (s.empty()) return 0;
  const uint64_t n = uint64_t(uint32_t(s.x)) * uint32_t(s.y);
  return n > 0x3FFFFFFFu ? 0 : uint32_t(n);  // the blob's bytes must fit 32 bits
}

// s over d, both premultiplied, rounded to the nearest.
inline argb over(argb s, argb d) {
  // With source alpha 128 and a channel of 100 over 200, k is 127 and the result is 100 + (200 *
  // 127 + 127) / 255 = 200. The sum stays within 255 only because a premultiplied channel never
  // exceeds its alpha; straight colours could wrap around in the uint8_t.
  const uint32_t k = 255u - s.a;
  auto mix = [k](uint32_t sc, uint32_t dc) { return uint8_t(sc + (dc * k + 127) / 255); };
  return argb(mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), mix(s.a, d.a));
}

}  // namespace

// --- dib32 ----------------------------------------------------------------------------------
dib32::dib32(int width, int height) : _width(width > 0 ? width : 0), _height(height > 0 ? height : 0) {
  _info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  _info.bmiHeader.biWidth = _width;
  _info.bmiHeader.biHeight = -_height;
  _info.bmiHeader.biPlanes = 1;
  _info.bmiHeader.biBitCount = 32;
  _info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  if (_width && _height) _bitmap = CreateDIBSection(nullptr, &_info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (_bitmap) _dc = CreateCompatibleDC(nullptr);
  if (_dc) _previous = SelectObject(_dc, _bitmap);
  // SelectObject is reached only when the section and the device context both exist, so this
  // single test covers a failure at each step as well as an empty size. Nothing is selected at
  // this point, so both objects can be deleted directly.
  if (!_previous) {  // not made: no pixels
    if (_dc) DeleteDC(_dc);
    if (_bitmap) DeleteObject(_bitmap);
    _dc = nullptr;
    _bitmap = nullptr;
    _width = _height = 0;
    return;
  }
  _pixels = static_cast<argb*>(bits);
}

dib32::~dib32() {
  if (!_dc) return;
  // GDI does not delete a bitmap while it is selected into a device context, so the earlier object
  // goes back in first.
  SelectObject(_dc, _previous);
  DeleteDC(_dc);
  DeleteObject(_bitmap);
}

tool::writable_slice<argb> dib32::row(int r) {
  if (!TOOL_ASSERT(r < int(_height)) || r < 0) return tool::writable_slice<argb>();
  return tool::writable_slice<argb>(_pixels + size_t(r) * size_t(_width), uint32_t(_width));
}

void dib32::fill_ff() {
  if (_pixels) std::memset(static_cast<void*>(_pixels), 0xFF, size_t(_width) * size_t(_height) * sizeof(argb));
}

// --- bitmap: life -------------------------------------------------------------------------
bitmap::bitmap(sizei size, bool alpha, bool allocate)
    : _size(size), _alpha(alpha), _id(uint32_t(++bitmap_id_counter)), _generation(0) {
  // A failed allocation is not reported here: the bitmap exists without pixels, has_pixels answers
  // false, and the next access tries again.
  if (allocate) ensure_blob();
  link_live();
}

// The copy gets its own id, a generation starting at 0 and its own place in the ring. Device
// links, encoded bytes and derived copies are not taken over.
bitmap::bitmap(const bitmap& other)
    : image(),
      tool::l2elem<bitmap>(),
      _pixels(other._pixels),
      _size(other._size),
      _alpha(other._alpha),
      _id(uint32_t(++bitmap_id_counter)),
      _generation(0) {
  link_live();
}

// The delegated constructor makes the pixels first, so the rows have somewhere to go. If that
// failed, row_for_write gives empty rows and premultiply has nothing to walk.
bitmap::bitmap(dib32& dib, bool alpha) : bitmap(dib.dim(), alpha, true) {
  for (int r = 0; r < dib.height(); ++r) row_for_write(r).copy(tool::slice<argb>(dib.row(r).start, dib.row(r).length));
  premultiply();
}

bitmap::bitmap(const image_data& data) : bitmap(data.size, true, true) {
  // The converter must finish before premultiply runs, because it leaves straight colours in the
  // blob.
  BGR32_space_converter(data.size, data.bytes).convert_into(this);
  premultiply();
}

// Null means the object itself could not be allocated. A bitmap without memory for its pixels
// still comes back non-null, so callers should look at has_pixels too.
bitmap* bitmap::make_bitmap_from_dib(dib32& dib, bool alpha) { return new (std::nothrow) bitmap(dib, alpha); }

bitmap::~bitmap() {
  // Device surfaces go first, outside the lock; the lock covers only the unlinking. The later
  // release_device_data call runs this class's own version, as virtual calls in a destructor do
  // not reach derived classes.
  drop_links();
  {
    tool::mutex_guard g(&live_list_lock());
    tool::l2elem<bitmap>::unlink();
  }
  release_device_data();
}

void bitmap::link_live() {
  // Empty bitmaps stay out of the ring, which also keeps the anchor from linking to itself. A
  // bitmap made while there is no application stays unlinked too and is not reached by the walk
  // over live bitmaps.
  if (_size.empty()) return;
  tool::mutex_guard g(&live_list_lock());
  application* a = app();
  bitmap* head = a ? a->anchor_bitmap.ptr() : nullptr;
  if (!head || head == this) return;
  if (!TOOL_ASSERT(is_empty())) tool::l2elem<bitmap>::unlink();
  tool::l2elem<bitmap>* h = head;
  // Inserted directly after the anchor, so the newest bitmap comes first. The old first element is
  // reached through h->next, so its prev must be set before h->next is overwritten.
  next = h->next;
  prev = h;
  h->next->prev = this;
  h->next = this;
}

int live_bitmap_count() {
  tool::mutex_guard g(&live_list_lock());
  application* a = app();
  if (!a || !a->anchor_bitmap) return 0;
  int n = 0;
  const tool::l2elem<bitmap>* head = a->anchor_bitmap.ptr();
  for (const tool::l2elem<bitmap>* p = head->next; p != head; p = p->next) ++n;
  return n;
}

void release_all_device_data() {
  if (application* a = app()) a->drop_image_caches();
}

// --- bitmap: pixel storage ------------------------------------------------------------------
tool::memory_blob* bitmap::ensure_blob() {
  // The pointer returned is borrowed from _pixels and holds only until the blob is replaced. On
  // failure _pixels stays null, so a later call tries again.
  if (!_pixels) {
    const uint32_t n = pixel_count(_size);
    if (!n) return nullptr;
    tool::handle<tool::memory_blob> b = new (std::nothrow) tool::memory_blob(n, initial_fill(_alpha));
    if (!b || b->is_empty()) return nullptr;
    _pixels = b;
  }
  return _pixels;
}

tool::writable_slice<uint8_t> bitmap::get_blob() {
  // Bytes the bitmap may not write in place (memory of another owner) are
  // replaced by a copy of their own first.
  if (_pixels && (!_pixels->is_writable() || _pixels->is_external())) _pixels = _pixels->copy();
  // A blob that is merely shared with another bitmap is not copied, so the write shows there as
  // well, while only this bitmap's generation moves. The counter moves even when there are no
  // bytes to return.
  tool::memory_blob* b = ensure_blob();
  ++_generation;
  return b ? b->writable_bytes() : tool::writable_slice<uint8_t>();
}

tool::slice<uint8_t> bitmap::get_blob_or_create() {
  tool::memory_blob* b = ensure_blob();
  return b ? b->bytes() : tool::slice<uint8_t>();
}

bitmap::pixel_view bitmap::pixels() {
  pixel_view v;
  tool::memory_blob* b = ensure_blob();
  // The length check protects callers that index by width and height: on a mismatch the view stays
  // null with size 0 x 0.
  if (b && uint64_t(b->length()) == uint64_t(pixel_count(_size)) * 4 && b->length()) {
    // An adopted external store is read in place (writers go through
    // get_blob, which copies it first).
    v.ptr = reinterpret_cast<argb*>(const_cast<uint8_t*>(b->bytes().start));
    v.size = _size;
  }
  return v;
}

bool bitmap::is_valid() const { return !_size.empty() && has_pixels(); }

tool::slice<argb> bitmap::row(int y) {
  const pixel_view v = pixels();
  if (!v.ptr || y < 0 || y >= _size.y) return tool::slice<argb>();
  return tool::slice<argb>(v.ptr + size_t(y) * size_t(_size.x), uint32_t(_size.x));
}

tool::writable_slice<argb> bitmap::row_for_write(int y) {
  if (y < 0 || y >= _size.y) return tool::writable_slice<argb>();
  // Each call moves the generation through get_blob, so writing 100 rows this way advances it by
  // 100 steps.
  tool::writable_slice<uint8_t> bytes = get_blob();
  if (uint64_t(bytes.length) < uint64_t(pixel_count(_size)) * 4 || !bytes.length) return tool::writable_slice<argb>();
  return tool::writable_slice<argb>(reinterpret_cast<argb*>(bytes.start) + size_t(y) * size_t(_size.x),
                                    uint32_t(_size.x));
}

argb& bitmap::pixel(int x, int y) {
  const pixel_view v = pixels();
  // A position outside the bitmap is reported and answered with a spare element, so the caller
  // still holds a valid reference.
  if (!TOOL_ASSERT(v.ptr && x >= 0 && y >= 0 && x < _size.x && y < _size.y)) return tool::spare_element<argb>();
  return v.ptr[size_t(y) * size_t(_size.x) + size_t(x)];
}

bool bitmap::set_pixels(tool::slice<argb> px) {
  // The count must match exactly: a 4 x 3 bitmap takes 12 pixels. A non-empty bitmap too large for
  // pixel_count refuses an empty list, although both counts are 0.
  if (uint64_t(px.length) != uint64_t(pixel_count(_size)) || (px.length == 0 && !_size.empty())) {
    // An empty bitmap (a side of 0) takes an empty list.
    if (!(px.length == 0 && _size.empty())) return false;
  }
  if (px.length == 0) {
    _pixels = nullptr;
  } else {
    // The copy is complete before the old blob is let go, so a failure leaves the pixels as they
    // were. The colours are stored as given; the caller supplies them premultiplied, or opaque for
    // a bitmap without alpha.
    tool::handle<tool::memory_blob> b = new (std::nothrow)
        tool::memory_blob(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(px.start), px.length * 4));
    if (!b || b->is_empty()) return false;
    _pixels = b;
  }
  ++_generation;
  return true;
}

bool bitmap::adopt_pixels(tool::handle<tool::memory_blob> blob) {
  // Only the size is checked. The bytes must already follow the alpha flag's rule, since nothing
  // here converts them.
  if (!blob || _size.empty() || uint64_t(blob->bytes().length) != uint64_t(pixel_count(_size)) * 4) return false;
  _pixels = blob;
  ++_generation;
  return true;
}

uint32_t bitmap::draw_pixels(const argb* px, const recti& area) {
  const int w = area.width(), h = area.height();
  if (!px || w <= 0 || h <= 0) return generation();
  for (int y = std::max(0, area.p1.y); y < std::min(_size.y, area.p1.y + h); ++y) {
    tool::writable_slice<argb> dst = row_for_write(y);
    if (!dst.length) break;
    // Source rows keep the unclipped width w as their stride. With area.p1.x = -2, w = 5 and a
    // bitmap 10 wide, x0 is 0 and x1 is 3, so three pixels are copied starting at source column 2.
    const int x0 = std::max(0, area.p1.x), x1 = std::min(_size.x, area.p1.x + w);
    if (x0 < x1)
      std::memcpy(static_cast<void*>(dst.start + x0), px + size_t(y - area.p1.y) * size_t(w) + size_t(x0 - area.p1.x),
                  size_t(x1 - x0) * sizeof(argb));
  }
  return generation();
}

// --- bitmap: pixel operations -------------------------------------------------------------------
void bitmap::premultiply() {
  // Meant to run once on straight colours. A second run darkens translucent pixels again: 200 at
  // alpha 128 becomes about 100, then about 50.
  tool::writable_slice<uint8_t> bytes = get_blob();
  argb* p = reinterpret_cast<argb*>(bytes.start);
  const uint32_t n = bytes.length / 4;
  if (_alpha) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t a = p[i].a;
      if (a == 255) continue;
      if (a == 0)
        p[i] = argb::transparent();
      else
        p[i] = p[i].premultiplied();
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) p[i].a = 255;
  }
}

void bitmap::demultiply() {
  // The alpha flag is left alone, so until premultiply is called again the bitmap holds straight
  // colours that blend and the back ends must not be given.
  tool::writable_slice<uint8_t> bytes = get_blob();
  argb* p = reinterpret_cast<argb*>(bytes.start);
  const uint32_t n = bytes.length / 4;
  for (uint32_t i = 0; i < n; ++i)
    if (p[i].a != 255) p[i] = p[i].demultiplied();
}

void bitmap::fill(argb c) {
  if (!_pixels) return;
  const argb pc = c.premultiplied();
  tool::writable_slice<uint8_t> bytes = get_blob();
  argb* p = reinterpret_cast<argb*>(bytes.start);
  for (uint32_t i = 0, n = bytes.length / 4; i < n; ++i) p[i] = pc;
  ++_generation;  // the write is done: a back end that read during it sees a newer generation
}

uint32_t bitmap::fill_rect(const recti& area, argb c) {
  // The colour is not premultiplied here, unlike in fill, so for a bitmap with alpha the caller
  // passes it premultiplied. The generation moves even when clipping leaves nothing.
  const recti r = area & recti(_size);
  if (!r.empty()) {
    const pixel_view v = pixels();
    if (v.ptr)
      for (int y = r.p1.y; y < r.p2.y; ++y) {
        argb* p = v.ptr + size_t(y) * size_t(_size.x);
        for (int x = r.p1.x; x < r.p2.x; ++x) p[x] = c;
      }
  }
  return uint32_t(++_generation);
}

namespace {

// The rows copy and blend walk: the source part clipped to the source,
// placed at the point and clipped to the destination; the source start
// moves with whatever the destination's clipping cut off. `op` takes each
// pair of rows (destination, source, pixel count).
template <class OP> void blit(bitmap* dst, image* src, pointi at, const recti& src_area, OP op) {
  if (!src || !src->is_bitmap()) return;
  bitmap* sb = static_cast<bitmap*>(src);
  const recti s = src_area & recti(sb->dimension());
  if (s.empty()) return;
  const recti placed(at, s.size());
  const recti d = placed & recti(dst->dimension());
  if (d.empty()) return;
  // Example: a 10 x 10 source placed at (-3, 2) on an 8 x 8 destination. The placed area is (-3,
  // 2) to (7, 12), d is (0, 2) to (7, 8), and from becomes (3, 0), so six rows of seven pixels are
  // walked.
  const pointi from(s.p1.x + (d.p1.x - placed.p1.x), s.p1.y + (d.p1.y - placed.p1.y));
  const bitmap::pixel_view sv = sb->pixels();
  const bitmap::pixel_view dv = dst->pixels();
  if (!sv.ptr || !dv.ptr) return;
  for (int y = 0; y < d.height(); ++y)
    op(dv.ptr + size_t(d.p1.y + y) * size_t(dv.size.x) + d.p1.x,
       sv.ptr + size_t(from.y + y) * size_t(sv.size.x) + from.x, d.width());
}

}  // namespace

uint32_t bitmap::copy(image* src, pointi dst, const recti& src_area) {
  // memmove, because source and destination may be the same bitmap with spans overlapping within a
  // row.
  blit(this, src, dst, src_area, [](argb* d, const argb* s, int n) { std::memmove(d, s, size_t(n) * sizeof(argb)); });
  return uint32_t(++_generation);
}

uint32_t bitmap::blend(image* src, pointi dst, const recti& src_area) {
  blit(this, src, dst, src_area, [](argb* d, const argb* s, int n) {
    for (int x = 0; x < n; ++x) {
      // Opaque source pixels replace and fully transparent ones are skipped; both match what the
      // full formula gives for premultiplied colours while avoiding its divisions.
      if (s[x].a == 255)
        d[x] = s[x];
      else if (s[x].a != 0)
        d[x] = over(s[x], d[x]);
    }
  });
  return uint32_t(++_generation);
}

bool bitmap::is_solid_color(const recti& area, argb& out) const {
  const recti r = area & recti(_size);
  // An area wholly outside the bitmap counts as solid transparent. False therefore means either
  // differing pixels or no pixels at all, and `out` is then untouched.
  if (r.empty()) {
    out = argb::transparent();
    return true;
  }
  // pixels() may create the blob on first access and so is not const, which is why constness is
  // cast away.
  bitmap* self = const_cast<bitmap*>(this);
  const pixel_view v = self->pixels();
  if (!v.ptr) return false;
  const uint32_t* base = reinterpret_cast<const uint32_t*>(v.ptr);
  const uint32_t ref = base[size_t(r.p1.y) * size_t(_size.x) + size_t(r.p1.x)];
  for (int y = r.p1.y; y < r.p2.y; ++y) {
    const uint32_t* p = base + size_t(y) * size_t(_size.x);
    for (int x = r.p1.x; x < r.p2.x; ++x)
      if (p[x] != ref) return false;
  }
  out = v.ptr[size_t(r.p1.y) * size_t(_size.x) + size_t(r.p1.x)];
  return true;
}

void bitmap::flip_x() {
  const pixel_view v = pixels();
  if (!v.ptr) return;
  ++_generation;
  // Swapping inwards from both ends leaves the middle pixel of an odd width in place: width 5
  // swaps 0 with 4 and 1 with 3.
  for (int y = 0; y < _size.y; ++y) {
    argb* p = v.ptr + size_t(y) * size_t(_size.x);
    for (int i = 0, j = _size.x - 1; i < j; ++i, --j) std::swap(p[i], p[j]);
  }
}

void bitmap::flip_y() {
  const pixel_view v = pixels();
  if (!v.ptr) return;
  ++_generation;
  tool::array<argb> tmp(_size.x);
  const size_t row_bytes = size_t(_size.x) * sizeof(argb);
  for (int i = 0, j = _size.y - 1; i < j; ++i, --j) {
    argb* a = v.ptr + size_t(i) * size_t(_size.x);
    argb* b = v.ptr + size_t(j) * size_t(_size.x);
    std::memcpy(tmp.head(), a, row_bytes);
    std::memcpy(a, b, row_bytes);
    std::memcpy(b, tmp.head(), row_bytes);
  }
}

void bitmap::transpose() {
  const pixel_view v = pixels();
  if (!v.ptr) return;
  // Written into a new blob, since a non-square exchange cannot be done by simple swaps. When it
  // cannot be made, the pixels and size both stay as they were.
  tool::handle<tool::memory_blob> t = new (std::nothrow) tool::memory_blob(pixel_count(_size), 0);
  if (!t || t->is_empty()) return;
  argb* d = t->writable_view<argb>().start;
  const int w = _size.x, h = _size.y;
  // New row x, column y holds old pixel (x, y).
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) *d++ = v.ptr[size_t(y) * size_t(w) + size_t(x)];
  // For w = 3 and h = 2 the old indices are written in the order 0, 3, 1, 4, 2, 5, read back as
  // three rows of two. Bitmaps sharing the old blob keep it with their own size.
  _pixels = t;
  _size = sizei(h, w);
  ++_generation;
}

// --- bitmap: derived copies -----------------------------------------------------------------
image* bitmap::create_compatible(sizei size) {
  bitmap* b = new (std::nothrow) bitmap(size, _alpha, true);
  // The constructor cannot report missing pixels, so that is tested here. An empty size is no
  // failure and gives a bitmap without pixels.
  if (b && !size.empty() && !b->has_pixels()) {  // no memory for the pixels
    delete b;
    return nullptr;
  }
  return b;
}

void bitmap::add_device_link(link* l) {
  if (!l) return;
  while (device_links.size() >= max_device_links) device_links.remove(0);
  device_links.push(l);
}

void bitmap::drop_links() {
  device_links.clear();
  raster_cache = nullptr;
  device_drawn = false;
}

void bitmap::release_device_data() {
  // The cached copies are kept alive by these handles, so pointers earlier returned by filtered,
  // mirrored or transposed must not be used afterwards unless the caller holds its own reference.
  for (filtered_entry& e : _filtered) {
    e.filter = nullptr;
    e.result = nullptr;
  }
  _filtered_next = 0;
  _mirrored = nullptr;
  _transposed = nullptr;
  raster_cache = nullptr;
}

image* bitmap::filtered(const image_filter* f) {
  if (!f) return this;
  for (int i = 0; i < filter_cache_size; ++i) {
    // Searches from the newest entry backwards; adding twice the ring size keeps the index
    // non-negative. With _filtered_next at 2 the order is 1, 0, 7, 6 and so on. Chains match by
    // value, so an equal filter in another object also hits.
    filtered_entry& e = _filtered[(_filtered_next - 1 - i + 2 * filter_cache_size) % filter_cache_size];
    if (e.filter && e.filter->equal(*f)) return e.result;
  }
  tool::handle<bitmap> c = new (std::nothrow) bitmap(*this);
  if (!c) return this;
  // The copy constructor shares the blob, so without this step the filter would write into this
  // bitmap's own pixels.
  if (_pixels) {
    c->_pixels = _pixels->copy();
    if (!c->_pixels) return this;
  }
  f->apply(c);
  filtered_entry& slot = _filtered[_filtered_next];
  // The slot holds the caller's filter object rather than a copy, so the chain must not be altered
  // after this call or the entry would match the wrong request.
  slot.filter = const_cast<image_filter*>(f);
  slot.result = c;
  _filtered_next = (_filtered_next + 1) % filter_cache_size;
  return c;
}

image* bitmap::mirrored() {
  // Made once and then returned until release_device_data, whatever is written to this bitmap in
  // between. The blob is copied first because flip_x works in place and would otherwise mirror the
  // original too.
  if (!_mirrored) {
    tool::handle<bitmap> c = new bitmap(*this);
    if (_pixels) c->_pixels = _pixels->copy();
    c->flip_x();
    _mirrored = c;
  }
  return _mirrored;
}

image* bitmap::transposed() {
  if (!_transposed) {
    tool::handle<bitmap> c = new bitmap(*this);
    // Gives the cached copy a blob apart from this bitmap's; its dimension then has width and
    // height exchanged.
    if (_pixels) c->_pixels = _pixels->copy();
    c->transpose();
    _transposed = c;
  }
  return _transposed;
}

tool::slice<uint8_t> bitmap::get_encoded_bytes() {
  // Bytes already present in a known format are returned untouched; otherwise the pixels are
  // encoded as PNG and kept. If encoding fails nothing is stored, so the next call tries again.
  if (encoded_bytes.size() == 0 || format == IMAGE_UNKNOWN) {
    tool::array<uint8_t> png;
    if (save(this, png, IMAGE_PNG, 0) > 0) {
      encoded_bytes = std::move(png);
      format = IMAGE_PNG;
    }
  }
  return encoded_bytes;
}

// --- bitmap_list ----------------------------------------------------------------------------
bitmap* bitmap_list::get(const tool::ustring& name, uint32_t flag) {
  tool::mutex_guard g(&_lock);
  bool created = false;
  // The empty entry goes in before `create` runs. A failed creation thus remains as a null entry,
  // and a nested request for the same name from inside `create` gets null instead of recursing.
  // `flag` counts only on the first request for a name.
  _table.get_or_create(name, created);
  if (created) {
    tool::handle<bitmap> b = create(name, flag);
    // Looked up again: `create` may have added entries, moving the values.
    if (tool::handle<bitmap>* s = _table.get(name, false)) *s = b;
  }
  tool::handle<bitmap>* s = _table.get(name, false);
  return s ? s->ptr() : nullptr;
}

}  // namespace gool
