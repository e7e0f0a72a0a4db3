// The document's image cache: records by URL, the references that style
// values and elements hold, loading (vector schemes at once, fragments from
// their base image, everything else through a request), and the arrival of
// image data.
#include <mutex>

#include "engine/gool/gool_image_reader.h"
#include "engine/gool/gool_path_image.h"
#include "engine/gool/gool_stock_image.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/resources/html_image_map.h"
#include "engine/html/resources/html_picture_decoder.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

image_rec* empty_record() {
  // Made once and never freed: it stands for "no image" for the process.
  static image_rec* const rec = [] {
    image_rec* r = new image_rec;
    r->add_ref();
    return r;
  }();
  return rec;
}

// The part of an image a fragment names (an image without parts answers
// itself).
gool::image* part_of(gool::image* img, const tool::string& anchor) {
  return img ? img->get_fragment(anchor.chars()) : nullptr;
}

tool::string anchor_of(const tool::string& url) {
  const int at = url.chars().index_of('#');
  return at < 0 ? tool::string() : tool::string(url.chars()(at + 1, url.length()));
}

// The dictionary without one key (it has no removal of its own).
void remove_key(tool::dictionary<tool::string, tool::handle<image_rec>, 11>& images, const tool::string& key) {
  tool::dictionary<tool::string, tool::handle<image_rec>, 11> kept;
  for (int i = 0; i < images.size(); ++i)
    if (!(images.key(i) == key)) kept[images.key(i)] = images.value(i);
  images = kept;
}

tool::handle<image_rec> find_record(document* d, const tool::string& key) {
  tool::handle<image_rec> r;
  d->images.find(key, r);
  return r;
}

// The root document of a frame's document, whose cache it shares.
document* cache_root(document* d) {
  if (!d->parent_element()) return nullptr;
  html::view* v = d->get_view();
  document* root = v ? v->doc() : nullptr;
  return root == d ? nullptr : root;
}

// The view paints the document's whole area again.
void repaint(document* d, html::view* v) {
  if (v && !v->is_update_guarded()) v->refresh_area(d, gool::geom::rect_t<int>());
}

image_decoder_hook decoder_hook = nullptr;

// Decodes the record's picture from the bytes; one decoded smaller than it
// is keeps them, to be decoded whole when needed. Data the installed
// decoder takes off the view's thread leave the record pending.
void decode_into(image_rec* rec, document* d, html::view* v, const tool::array<uint8_t>& bytes) {
  if (v && v->decodes_images_off_thread() &&
      ((decoder_hook && decoder_hook(d, v, rec, bytes)) || decode_picture_off_thread(d, v, rec, bytes, false))) {
    rec->img = nullptr;
    rec->natural = gool::sizei();
    rec->encoded.clear();
    rec->pending = true;
    return;
  }
  gool::sizei natural;
  rec->img = decode_for_document(d, v, bytes, rec->url, rec->drawn, &natural);
  rec->natural = natural;
  if (natural.empty())
    rec->encoded.clear();
  else
    rec->encoded.share(bytes);
}

// From now on the record's picture is whole: decoded again from the bytes
// it kept when it was decoded smaller. Refused for the budget (reported),
// the smaller picture stays.
void make_whole(image_rec* rec, document* d, html::view* v) {
  rec->drawn = gool::sizei();
  if (!rec->img || rec->natural.empty()) return;
  if (v && v->decodes_images_off_thread() && decode_picture_off_thread(d, v, rec, rec->encoded, true)) {
    // Asked for once: the smaller picture stays until the whole one comes.
    rec->natural = gool::sizei();
    rec->encoded.clear();
    return;
  }
  tool::handle<gool::image> whole = decode_for_document(d, v, rec->encoded, rec->url);
  if (!whole) return;
  rec->img = whole;
  rec->natural = gool::sizei();
  rec->encoded.clear();
  repaint(d, v);
}

}  // namespace

void set_image_decoder_hook(image_decoder_hook hook) { decoder_hook = hook; }

tool::handle<image_decode> image_decode::start(document* d, image_rec* r) {
  tool::handle<image_decode> decode = new image_decode;
  decode->doc = d;
  decode->rec = r;
  d->image_decodes.push(decode);
  return decode;
}

bool image_decode::finish(document*& d, tool::handle<image_rec>& r) {
  const tool::handle<image_decode> keep(this);
  d = doc;
  r = rec;
  if (d) {
    const int at = d->image_decodes.get_index(this);
    if (at >= 0) d->image_decodes.remove(at);
  }
  cancel();
  return d && r;
}

// --- the budget of decoded pixels ------------------------------------------------------------------
gool::pixel_account* image_pixel_account(document* d) {
  if (!d) return nullptr;
  document* owner = cache_root(d);
  if (!owner) owner = d;
  if (!owner->image_pixels) owner->image_pixels = new gool::pixel_account(gool::decode_limits().max_view_pixels);
  return owner->image_pixels;
}

tool::handle<gool::image> decode_for_document(document* d, view* v, tool::slice<uint8_t> data, const tool::string& url,
                                              gool::sizei drawn, gool::sizei* natural) {
  gool::decode_options o;
  o.account = image_pixel_account(d);
  o.drawn = drawn;
  tool::handle<gool::image> img = gool::image::load(data, url, d, &o);
  if (natural) *natural = img ? o.reduced_from : gool::sizei();
  if (!img) say_not_decoded(v, url, o);
  return img;
}

void say_not_decoded(view* v, const tool::string& url, const gool::decode_options& answers) {
  tool::string text;
  if (answers.over_budget && answers.account)
    text = tool::string::format(
        "image \"%s\" is not decoded: the pictures of the document would keep more than %llu pixels decoded\n",
        url.c_str(), static_cast<unsigned long long>(answers.account->limit()));
  else if (answers.too_many_scans)
    text = tool::string::format("image \"%s\" is not decoded: it has more than %u scans\n", url.c_str(),
                                unsigned(gool::max_jpeg_scans));
  if (!text.length()) return;
  if (v)
    v->output_utf8(DEBUG_MARKUP, 1, text.chars());
  else
    tool::debug_output_printf(DEBUG_MARKUP, 1, "%s", text.c_str());
}

// --- references --------------------------------------------------------------------------------
const image_ref& null_image_ref() {
  static const image_ref null_ref(empty_record(), nullptr);
  return null_ref;
}

bool image_ref::is_empty() const { return !rec || rec.ptr() == empty_record(); }

void image_ref::set_image(gool::image* img) {
  if (!TOOL_ASSERT(rec)) return;
  rec->img = img;
  rec->state = 1;
}

bool image_ref::load(view* v, document* d, gool::sizei drawn) {
  // The shared empty record never loads: it stays unrequested, so the null
  // reference never reads as busy.
  if (is_empty()) return false;
  if (gool::image* img = rec->img) {
    if (img->is_of_type(image_map_fragment::class_id())) {
      image_map* map = static_cast<image_map_fragment*>(img)->map;
      image_ref* source = map ? map->source_for_resolution() : nullptr;
      return source && source->load(v, d);
    }
    if (img->is_of_type(image_map::class_id())) {
      image_ref* source = static_cast<image_map*>(img)->source_for_resolution();
      return source && source->load(v, d);
    }
  }
  if ((rec->state.is_defined() && rec->state.val() != 0) || rec->img) {
    if (!(drawn == rec->drawn)) make_whole(rec, d, v);
    return !rec->img;
  }
  rec->state = 1;
  // Only a record of a whole resource is decoded to a drawn size: a part
  // is cut from the whole picture.
  rec->drawn = base ? gool::sizei() : drawn;
  if (base) {
    base->state = 1;
    make_whole(base, d, v);
  }
  const tool::string key = rec->url;
  if (!key.length()) return false;
  tool::url parsed(key.chars());
  tool::string requested = key;
  const tool::string anchor = anchor_of(key);
  if (parsed.anchor.length()) requested = tool::string(key.chars()(0, key.chars().index_of('#')));
  if (parsed.protocol == "stock") {
    rec->img = gool::stock_image::get(parsed.path.chars());
    return false;
  }
  if (parsed.protocol == "icon") {
    rec->img = gool::boxed_path_image::from_spec(parsed.path.chars());
    return false;
  }
  if (parsed.protocol == "path") {
    rec->img = new gool::path_image(tool::to_utf8(tool::url::unescape(parsed.path.chars())));
    return false;
  }
  if (base && base->img) {
    rec->img = part_of(base->img, anchor);
    return true;
  }
  tool::handle<html::request> rq = new html::request(requested, REQUEST_IMAGE);
  rq->doc = d;
  const bool delivered = v ? v->request_data(rq) : d->load_now(rq, nullptr, false);
  if (delivered && rq->data.size()) {
    if (base) {
      decode_into(base, d, v, rq->data);
      if (base->img) rec->img = part_of(base->img, anchor);
    } else {
      decode_into(rec, d, v, rq->data);
    }
    // Taken here: the completion does no image work on it again.
    rq->done = true;
    rq->consumed = true;
    d->on_data_arrived(v, rq);
    if ((base ? base : rec)->pending) return true;
  }
  return rq->status == 0;
}

// --- the document's cache ----------------------------------------------------------------------
image_ref document::add_image_record(const tool::string& url, gool::image* img) {
  tool::handle<image_rec> base;
  const int hash = url.chars().index_of('#');
  if (hash >= 0) {
    if (img) TOOL_REPORT("pimg == nullptr");  // a ready image has no fragment
    const tool::string base_url(url.chars()(0, hash));
    base = find_record(this, base_url);
    if (!base) {
      base = new image_rec(base_url);
      images[base_url] = base;
    }
  }
  tool::handle<image_rec> rec = new image_rec(url);
  if (hash < 0) rec->img = img;
  images[url] = rec;
  return image_ref(rec, base);
}

image_ref document::image_by_url(tool::string& url) {
  if (!url.length()) return null_image_ref();
  tool::string key = html::combine_url(get_url().src.chars(), url.chars());
  // File paths keep their backslashes; in other URLs they are slashes.
  const tool::string scheme = url_scheme(key.chars());
  if (scheme.length() && scheme != "file") key.replace('\\', '/');
  url = key;
  if (document* root = cache_root(this))
    if (tool::handle<image_rec> r = find_record(root, key)) return image_ref(r, nullptr);
  if (tool::handle<image_rec> r = find_record(this, key)) return image_ref(r, nullptr);
  return add_image_record(key, nullptr);
}

namespace {

template <class Make> image_ref vector_image(document* d, const tool::string& text, Make make) {
  if (!text.length()) return null_image_ref();
  if (document* root = cache_root(d))
    if (tool::handle<image_rec> r = find_record(root, text)) return image_ref(r, nullptr);
  if (tool::handle<image_rec> r = find_record(d, text)) return image_ref(r, nullptr);
  tool::handle<gool::image> img = make();
  return d->add_image_record(text, img);
}

}  // namespace

image_ref document::image_by_path(const tool::string& text) {
  return vector_image(this, text, [&] { return tool::handle<gool::image>(new gool::path_image(text)); });
}

image_ref document::image_by_icon_path(const tool::string& text) {
  return vector_image(this, text,
                      [&] { return tool::handle<gool::image>(gool::boxed_path_image::from_spec(text.chars())); });
}

image_ref document::image_map_part(const tool::ustring& map, const tool::ustring& item) {
  const tool::string key = tool::string::format("%S(%S)", map.c_str(), item.c_str());
  if (document* root = cache_root(this))
    if (tool::handle<image_rec> r = find_record(root, key)) return image_ref(r, nullptr);
  if (tool::handle<image_rec> r = find_record(this, key)) return image_ref(r, nullptr);
  tool::handle<image_map> m;
  if (!image_maps.find(map, m)) {
    document* stock = stock_styles_doc();
    if (!stock || stock == this || !stock->image_maps.find(map, m)) return null_image_ref();
  }
  return add_image_record(key, new image_map_fragment(m, item, nullptr, image_map_kind::as_declared));
}

namespace {
// The calling thread's (html_master_styles.h).
thread_local document* stock_styles_document = nullptr;
}  // namespace

document* document::stock_styles_doc() { return stock_styles_document; }
void document::set_stock_styles_doc(document* d) { stock_styles_document = d; }

bool document::load_image_map(const image_map_definition& def) {
  tool::handle<image_map> m = image_map::from_definition(def);
  if (!m) return false;
  m->irefs.size(def.sources.size());
  for (int i = 0; i < def.sources.size(); ++i) {
    tool::string url = def.sources[i].url;
    m->irefs[i].image = image_by_url(url);
    m->irefs[i].resolution = def.sources[i].resolution ? def.sources[i].resolution : image_map::any_resolution;
  }
  m->sort_sources();
  image_maps[def.name] = m;
  return true;
}

void document::release_image(image_ref& ref) {
  if (!ref.rec) return;
  // Two holders are the cache and this reference.
  if (ref.rec.ptr() != empty_record() && int32_t(ref.rec->_ref_cntr) <= 2) remove_key(images, ref.rec->url);
  ref.reset();
}

namespace {

// The view repaints the document and its elements hear of the record.
void announce(document* d, html::view* v, image_rec* rec) {
  if (!v || v->is_update_guarded()) return;
  repaint(d, v);
  const image_ref ref(rec, nullptr);
  each_element walk(d);
  element* e;
  while (walk(e)) e->load_content(v, ref);
}

}  // namespace

void document::on_image_data(html::view* v, html::request* rq) {
  if (parent_element() && !find_record(this, rq->url)) {
    document* root = v ? v->doc() : nullptr;
    if (root && root != this) {
      root->on_image_data(v, rq);
      return;
    }
  }
  tool::handle<image_rec> rec = find_record(this, rq->url);
  if (!rec) {
    rec = new image_rec(rq->url);
    images[rq->url] = rec;
  }
  decode_into(rec, this, v, rq->data);
  rec->state = 1;
  // A decode off the thread announces the record when it is done.
  if (!rec->pending) image_decoded(v, rec, rec->img);
}

void document::image_decoded(html::view* v, image_rec* rec, gool::image* img) {
  const tool::handle<image_rec> keep(rec);
  rec->pending = false;
  rec->img = img;
  rec->state = 1;
  // The records of its fragments asked for this image and wait for their
  // parts: they get them now.
  const tool::string prefix = rec->url + tool::make_slice("#");
  for (int i = 0; img && i < images.size(); ++i) {
    image_rec* f = images.value(i);
    if (f && !f->img && f->url.chars().starts_with(prefix.chars())) {
      f->img = part_of(img, anchor_of(f->url));
      f->state = 1;
    }
  }
  announce(this, v, rec);
}

void document::put_image(html::view* v, gool::image* img) {
  if (!TOOL_ASSERT(img)) return;
  const tool::string key = img->url;
  tool::handle<image_rec> rec = find_record(this, key);
  if (!rec) {
    rec = new image_rec(key);
    images[key] = rec;
  }
  rec->img = img;
  announce(this, v, rec);
}

gool::image* document::cached_image(const tool::string& url) {
  tool::handle<image_rec> r = find_record(this, url);
  return r ? r->img.ptr() : nullptr;
}

bool document::forget_image(const tool::string& url) {
  if (!find_record(this, url)) return false;
  remove_key(images, url);
  return true;
}

}  // namespace html
