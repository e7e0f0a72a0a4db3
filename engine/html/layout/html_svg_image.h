// SVG files used as images: the document stays parsed and is rasterised at
// the size it is drawn.
//
// html::svg_image wraps an html::svg_document. Its natural size is the
// document's (device pixels at the view's resolution); get_bitmap renders
// the document into a transparent bitmap of the asked size and keeps the
// last eight renderings, keyed by exact size and by the hash of the used
// style of the element drawing it (the host), so that two elements of
// different colours hold two entries and a ninth key replaces the oldest.
// While it renders for a host the document hangs off the host (its owner
// link), so its styles inherit from the host; the host's fill and stroke
// reach the document as its own colours. A rendering outside element
// painting (no host) is made every time and never kept.
//
// html::svg_image_fragment is one element of the same document, by id: it
// shares the document, takes the element's viewbox (and aspect) and has a
// ring of its own. An id that matches nothing shows the whole document.
//
// Bounds: an empty size (either side at or below 0) and a size beyond
// gool::decode_limits (a side above max_side, more than max_pixels) give
// no bitmap; natural sizes saturate at the largest int.
//
// load_svg_document builds the document from bytes for a requesting node:
// the first markup must be an <svg> tag or an SVG doctype, the node must
// be shown in a view. The markup is read into a document of no view
// (read_svg_markup: no include, style sheet or request is loaded while it
// is read, so the same reading serves the decoder thread of
// html_svg_decoder.h), which keeps at most svg_budget::max_image_elements
// elements (the rest is cut, with a diagnostic naming the file); then it is
// bound to the view with scripts off and without the view's script host,
// so an image never runs script, and its style elements are taken in
// document order (bind_svg_document). install_svg_image_reader puts the
// loader behind gool::svg_reader and the decoder behind the image cache.
//
// Costs: a hit in the ring is a walk of at most eight entries; a miss lays
// the document out and draws it once (its work bounded by the SVG's
// html::svg_budget). UI thread only, but for read_svg_markup, which touches
// nothing but the document it makes.
#pragma once

#include <cstdint>

#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class view;

// The last eight renderings, newest last; searched from the newest.
class svg_bitmap_ring {
 public:
  static constexpr int capacity = 8;
  svg_bitmap_ring() { clear(); }
  // The rendering of that size and stamp, or null.
  gool::image* find(gool::sizei size, uint32_t stamp) const;
  // Adds one; with eight held, the oldest goes.
  void push(gool::image* bitmap, uint32_t stamp);
  void clear();
  int count() const { return count_; }

 private:
  struct entry {
    tool::handle<gool::image> bitmap;
    uint32_t style_hash = 0;
  };
  tool::array<entry> entries_;
  int read_ = 0, write_ = 0, count_ = 0;
  bool full_ = false;
};

class svg_image : public gool::image {
 public:
  explicit svg_image(svg_document* d);
  ~svg_image() override;

  bool is_valid() const override { return document != nullptr; }
  bool has_alpha() const override { return true; }
  bool is_vector() const override { return true; }
  gool::image* get_fragment(tool::slice<char> name) override;
  tool::handle<gool::image> get_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) override;
  tool::handle<gool::bitmap> render_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) override;
  // The whole document rendered at the destination's truncated size; the
  // source rectangle is not used.
  bool draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) override;
  bool draw(gool::graphics* gfx, const gool::recti& dst, const gool::recti& src, uint8_t opacity) override;
  gool::sizei dimension() const override { return intrinsic_size(); }
  void drop_cache() override { ring.clear(); }
  virtual gool::sizei intrinsic_size() const;

  tool::handle<svg_document> document;
  svg_bitmap_ring ring;

 protected:
  bool is_fragment = false;
  svg_image() = default;
  view* document_view() const { return document ? document->get_view() : nullptr; }
  // Hangs the document off the host and brings its styles up to date;
  // with `colors`, the host's fill and stroke become the document's.
  void prepare_for(view* v, element* host, bool colors);
  // Lays the document out at the size and draws it into a new transparent
  // bitmap; null when no graphics can be made for it.
  tool::handle<gool::bitmap> rasterise(view* v, gool::sizei size);
};

class svg_image_fragment : public svg_image {
 public:
  svg_image_fragment(svg_image* source, tool::slice<char> name);

  gool::image* get_fragment(tool::slice<char> name) override { return this; }
  tool::handle<gool::image> get_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) override;
  gool::sizei intrinsic_size() const override;

  // The root's geometry with the named element's viewbox and aspect.
  svg_root_data record;
  // The whole image, which unbinds the shared document when it goes.
  tool::handle<gool::image> source;
};

// The element drawing the image: the graphics' current element, else the
// element this thread is painting; may be null.
element* svg_image_host(gool::graphics* gfx);
// Whether a size may be rendered: not empty, within gool::decode_limits.
bool svg_image_size_ok(gool::sizei size);

// Builds the SVG document of the bytes for the requesting node (see above);
// false, with `out` untouched or null, when the bytes are not SVG or the
// node has no view.
bool load_svg_document(node* context, tool::slice<uint8_t> data, const tool::string& url,
                       tool::handle<svg_document>& out);
// The document of SVG markup, belonging to no view; false (with `out`
// untouched) when the first markup is not SVG. Any thread.
bool read_svg_markup(tool::slice<uint8_t> data, const tool::string& url, tool::handle<svg_document>& out);
// Binds a document read_svg_markup made to the view (scripts off, its
// style elements taken) and measures it.
void bind_svg_document(view* v, svg_document* d);
// The image of the bytes for the requesting node, or null.
tool::handle<gool::image> read_svg_image(tool::slice<uint8_t> data, const tool::string& url, void* context);
void install_svg_image_reader();

}  // namespace html
