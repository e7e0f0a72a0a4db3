/*
 * Turns SVG bytes into a bound document and the document into bitmaps on demand. Loading runs in
 * two steps, reading the markup without a view and then binding it to one, and the image objects
 * wrap the result. A bitmap request checks the size, takes the view and the host, looks in the
 * ring, and only on a miss restyles, lays out and draws. The whole image and its fragments work on
 * one shared document, so its owner, styles and layout are whatever the last rendering left, and
 * each rendering sets them up again before drawing.
 */
#include "engine/html/layout/html_svg_image.h"

#include <climits>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_reader.h"
#include "engine/gool/gool_resolution.h"
#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_svg_decoder.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

// --- the ring ----------------------------------------------------------------------------
void svg_bitmap_ring::clear() {
  // Going through length zero discards the old entries, so the slots that come back hold no
  // bitmap.
  entries_.size(0);
  entries_.size(capacity);
  read_ = write_ = count_ = 0;
  full_ = false;
}

gool::image* svg_bitmap_ring::find(gool::sizei size, uint32_t stamp) const {
  for (int i = 0; i < count_; ++i) {
    // Adding capacity keeps the left side of % from going negative. With write_ at 2 and a full
    // ring, i = 0 gives slot 1, i = 1 slot 0 and i = 2 slot 7.
    const entry& e = entries_[(write_ - 1 - i + capacity) % capacity];
    if (e.bitmap && e.style_hash == stamp && e.bitmap->dimension() == size) return e.bitmap.ptr();
  }
  return nullptr;
}

void svg_bitmap_ring::push(gool::image* bitmap, uint32_t stamp) {
  entry& e = entries_[write_];
  e.bitmap = bitmap;
  e.style_hash = stamp;
  write_ = (write_ + 1) % capacity;
  // In a full ring the slot just written held the oldest entry, so read_ moves along and count_
  // stays at 8. The ninth push lands in slot 0 and leaves both indices at 1.
  if (full_)
    read_ = (read_ + 1) % capacity;
  else if (++count_ == capacity)
    full_ = true;
}

// --- shared helpers ----------------------------------------------------------------------
element* svg_image_host(gool::graphics* gfx) { return gfx ? gfx->current_element : element::current_drawing(); }

// The sign test comes first because a negative side would turn into a huge unsigned one. The
// product is taken in 64 bits, where two 32-bit sides cannot overflow.
bool svg_image_size_ok(gool::sizei size) {
  if (size.x <= 0 || size.y <= 0) return false;
  const gool::image_limits& l = gool::decode_limits();
  if (uint32_t(size.x) > l.max_side || uint32_t(size.y) > l.max_side) return false;
  return uint64_t(size.x) * uint64_t(size.y) <= l.max_pixels;
}

namespace {

// Without a host the stamp is 0, which is the key a fragment's hostless renderings are kept under.
uint32_t style_stamp(view* v, element* host) { return host ? used_style_of(v, host).hash() : 0; }

int saturated(float f) {
  // Written as a negation so that NaN gives 0 too, as a plain f <= 0 would let it through to the
  // cast.
  if (!(f > 0)) return 0;
  // float(INT_MAX) rounds up to 2147483648, so >= catches every value an int cannot hold. Smaller
  // ones are truncated: 10.9 gives 10.
  return f >= float(INT_MAX) ? INT_MAX : int(f);
}

}  // namespace

// --- the whole document ------------------------------------------------------------------
svg_image::svg_image(svg_document* d) : document(d) {}

svg_image::~svg_image() {
  // The view may hold the document (its update queue) while the document
  // holds the view: the last image of a document unbinds it.
  if (document && !is_fragment) document->set_view(nullptr);
}

// Each call makes a new fragment with an empty ring, so its renderings are reused only while the
// caller keeps that fragment.
gool::image* svg_image::get_fragment(tool::slice<char> name) { return new svg_image_fragment(this, name); }

gool::sizei svg_image::intrinsic_size() const {
  if (!document) return gool::sizei(10, 10);
  view* v = document_view();
  document->measure(v);
  const svg_root_data& d = document->svg_record;
  // Without a view the size is still answered, at the default resolution instead of the view's.
  gool::resolution_provider& rp = v ? static_cast<gool::resolution_provider&>(*v) : gool::default_resolution_provider();
  const gool::geom::size_t<float> px = rp.to_pixels(d.viewbox_size.x, d.viewbox_size.y);
  return gool::sizei(saturated(px.x), saturated(px.y));
}

// Needs a document and a host. The order counts: styles inherited from another host are dropped
// before the new owner is set, and the subtree is styled last, when owner and colours are both in
// place. Under the same host the old styles are kept.
void svg_image::prepare_for(view* v, element* host, bool colors) {
  if (document->owner.ptr() != host) document->reset_styles_deep();
  document->set_owner(host);
  if (colors) {
    const style& hs = used_style_of(v, host);
    // One defined colour is enough for both to be passed on.
    if (hs.fill.is_defined() || hs.stroke.is_defined())
      document->set_host_colors(v, hs.resolved_color(hs.fill), hs.resolved_color(hs.stroke));
  }
  document->ensure_subtree_styles(v);
}

tool::handle<gool::bitmap> svg_image::rasterise(view* v, gool::sizei size) {
  gool::application* app = v->get_app();
  if (!app) return nullptr;
  tool::handle<gool::bitmap> b = new gool::bitmap(size, true, true);
  if (!b->has_pixels()) return nullptr;
  tool::handle<gool::graphics> g = app->create_bitmap_graphics(b, gool::argb(0, 0, 0, 0));
  if (!g) return nullptr;
  document->layout_in_view(v, size);
  document->draw_content(v, g, gool::geom::point_t<int>(0, 0), draw_flag(0));
  g = nullptr;  // the drawing is in the bitmap once its graphics is gone
  return b;
}

tool::handle<gool::image> svg_image::get_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) {
  if (!svg_image_size_ok(size)) return nullptr;
  view* v = document_view();
  if (!v) return nullptr;
  element* host = svg_image_host(gfx);
  // Leaves before the ring is touched, so a hostless rendering is neither looked up nor stored.
  if (!host) return render_bitmap(gfx, size, flags).ptr();
  const uint32_t stamp = style_stamp(v, host);
  if (gool::image* kept = ring.find(size, stamp)) return kept;
  // Holds a reference during the rendering, in case the drawing releases the last other handle to
  // this image.
  const tool::handle<svg_image> self(this);
  prepare_for(v, host, true);
  tool::handle<gool::bitmap> b = rasterise(v, size);
  // A failed rendering is not stored, so the next request tries again.
  if (b) ring.push(b, stamp);
  // Runs after a failure as well, so the document does not stay hung off the host.
  document->drop_owner();
  return b.ptr();
}

tool::handle<gool::bitmap> svg_image::render_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) {
  if (!svg_image_size_ok(size)) return nullptr;
  view* v = document_view();
  if (!v) return nullptr;
  if (element* host = svg_image_host(gfx)) prepare_for(v, host, true);
  tool::handle<gool::bitmap> b = rasterise(v, size);
  document->drop_owner();
  return b;
}

bool svg_image::draw(gool::graphics* gfx, const gool::rectf& dst, const gool::recti& src, uint8_t opacity) {
  // Truncated, not rounded: a width of 20.7 is rendered 20 pixels wide and then stretched over the
  // full 20.7.
  const gool::sizei size(int(dst.p2.x - dst.p1.x), int(dst.p2.y - dst.p1.y));
  tool::handle<gool::image> b = get_bitmap(gfx, size, 0);
  // With no bitmap, as for an empty destination, nothing is drawn and the call still returns true.
  if (!b) return true;
  return b->draw(gfx, dst, gool::recti(gool::pointi(), b->dimension()), opacity);
}

bool svg_image::draw(gool::graphics* gfx, const gool::recti& dst, const gool::recti& src, uint8_t opacity) {
  return draw(gfx, gool::rectf(dst), src, opacity);
}

// --- fragments ---------------------------------------------------------------------------
svg_image_fragment::svg_image_fragment(svg_image* source, tool::slice<char> name) : source(source) {
  // Keeps the destructor from unbinding the shared document, which other images may still be
  // using.
  is_fragment = true;
  document = source->document;
  // These zeros stay when the document has no view, and the natural size is then 0 by 0.
  record.size = gool::sizef(0, 0);
  record.viewbox_size = gool::sizef(0, 0);
  if (view* v = document_view()) {
    record.dirty = 1;
    record.measure_fragment(v, document, tool::ustring(tool::string(name)).chars());
  }
}

gool::sizei svg_image_fragment::intrinsic_size() const {
  return gool::sizei(saturated(record.size.x), saturated(record.size.y));
}

tool::handle<gool::image> svg_image_fragment::get_bitmap(gool::graphics* gfx, gool::sizei size, uint32_t flags) {
  if (!svg_image_size_ok(size)) return nullptr;
  view* v = document_view();
  if (!v) return nullptr;
  element* host = svg_image_host(gfx);
  const uint32_t stamp = style_stamp(v, host);
  if (gool::image* kept = ring.find(size, stamp)) return kept;
  const tool::handle<svg_image> self(this);
  // The fragment passes no colours and stays on its last host.
  if (host) prepare_for(v, host, false);
  gool::application* app = v->get_app();
  if (!app) return nullptr;
  tool::handle<gool::bitmap> b = new gool::bitmap(size, true, true);
  if (!b->has_pixels()) return nullptr;
  if (tool::handle<gool::graphics> g = app->create_bitmap_graphics(b, gool::argb(175, 175, 175, 0))) {
    document->layout_in_view(v, size);
    document->measure(v);
    // The tree is the document's but the geometry is the fragment's own record, which is what
    // brings the named element's viewbox into the whole bitmap.
    svg_draw_root(v, g, document, record, size, gool::geom::point_t<int>(0, 0));
    g = nullptr;
    ring.push(b, stamp);
  }
  return b.ptr();
}

// --- the reader ----------------------------------------------------------------------------
namespace {

bool takes_sheet(const element* e) {
  const int t = e->tag.val();
  // The whole rel value must match, so "alternate stylesheet" is not taken.
  return t == tag::T_STYLE || (t == tag::T_LINK && e->attributes.get(ATTR_REL) == tool::ustring(u"stylesheet"));
}

}  // namespace

bool read_svg_markup(tool::slice<uint8_t> data, const tool::string& url, tool::handle<svg_document>& out) {
  istream in(data, tool::ustring(url));
  if (!is_svg_markup(in)) return false;
  in.set_utf8();
  tool::handle<svg_document> d = new svg_document(url);
  // An image is a picture: none of its markup runs as script.
  d->scripts_enabled = false;
  d->script_host = nullptr;
  // The reading keeps at most max_image_elements elements: the rest is
  // never built.
  parse_document(nullptr, in, d, nullptr, nullptr, svg_budget::max_image_elements);
  out = d;
  return true;
}

void bind_svg_document(view* v, svg_document* d) {
  d->set_view(v);
  // Set after set_view, so that scripts are off whatever the binding to the view does to these two
  // fields.
  d->scripts_enabled = false;
  d->script_host = nullptr;
  // The style elements, as a reading bound to the view takes them.
  element* e = d->first_element_child();
  // A pre-order walk without recursion: first child, else next sibling, else up to the nearest
  // ancestor that has one, ending at d. For an svg holding a g with a style in it and then a rect,
  // the order is svg, g, style, rect.
  while (e) {
    if (takes_sheet(e)) d->process_style_element(e);
    if (element* c = e->first_element_child()) {
      e = c;
      continue;
    }
    while (e && e != d && !e->next_element_sibling()) e = e->parent_element();
    e = e && e != d ? e->next_element_sibling() : nullptr;
  }
  // Measured only after the walk, since the style elements can change the sizes.
  d->measure(v);
  d->ensure_layout(v);
}

bool load_svg_document(node* context, tool::slice<uint8_t> data, const tool::string& url,
                       tool::handle<svg_document>& out) {
  if (!context) return false;
  view* v = context->get_view();
  if (!v) return false;
  tool::handle<svg_document> d;
  if (!read_svg_markup(data, url, d)) return false;
  bind_svg_document(v, d);
  out = d;
  return true;
}

tool::handle<gool::image> read_svg_image(tool::slice<uint8_t> data, const tool::string& url, void* context) {
  tool::handle<svg_document> d;
  // The context must be a node pointer passed as void*, as the cast cannot check it. A null one
  // gives no image.
  if (!load_svg_document(static_cast<node*>(context), data, url, d)) return nullptr;
  return new svg_image(d);
}

void install_svg_image_reader() {
  gool::svg_reader::parser = &read_svg_image;
  install_svg_image_decoder();
}

}  // namespace html
