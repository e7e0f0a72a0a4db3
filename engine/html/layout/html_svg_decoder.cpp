#include "engine/html/layout/html_svg_decoder.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gool/gool_image_reader.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_image.h"
#include "engine/html/resources/html_decode_worker.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_poster.h"

namespace html {

namespace {

// The worker of SVG files: one thread, the files in the order they come.
decode_worker& worker() {
  static decode_worker* const w = new decode_worker(1);
  return *w;
}

// The view's thread: the document, bound to the view, becomes the record's
// image; a cancelled decode drops it.
void deliver(const tool::handle<image_decode>& decode, const tool::handle<svg_document>& d) {
  document* doc = nullptr;
  tool::handle<image_rec> rec;
  if (!decode->finish(doc, rec)) return;
  view* v = doc->get_view();
  tool::handle<gool::image> img;
  if (d && v) {
    bind_svg_document(v, d);
    img = new svg_image(d);
    img->url = rec->url;
    img->format = gool::IMAGE_SVG;
  }
  doc->image_decoded(v, rec, img);
}

// The signatures of the raster formats the reader chain tries before SVG.
bool raster_signature(tool::slice<uint8_t> data) {
  static const struct {
    const char* bytes;
    uint32_t length;
  } signatures[] = {{"BGRA", 4},     {"GIF8", 4}, {"\x89PNG", 4},  {"RIFF", 4},
                    {"\xFF\xD8", 2}, {"BM", 2},   {"\0\0\1\0", 4}, {"\0\0\2\0", 4}};
  for (const auto& s : signatures)
    if (data.length >= s.length && std::memcmp(data.start, s.bytes, s.length) == 0) return true;
  return false;
}

bool take_off_thread(document* d, view* v, image_rec* rec, tool::slice<uint8_t> data) {
  if (!d || !v || !rec || raster_signature(data) || !gool::svg_reader::recognizes(data, rec->url)) return false;
  tool::handle<image_decode> decode = image_decode::start(d, rec);
  // The worker's own copy of the data and the URL; it reads the document
  // and posts it to the view's thread (a view that is gone refuses the
  // post and what was made is dropped there).
  auto bytes = std::make_shared<std::vector<uint8_t>>(data.start, data.start + data.length);
  const std::string url = rec->url.c_str();
  const tool::handle<view_poster> poster = v->poster();
  // What the view's objects hold moves on to the view's thread: none of
  // them is let go of here.
  worker().push([bytes, url, poster, decode]() mutable {
    tool::handle<svg_document> doc;
    read_svg_markup(tool::slice<uint8_t>(bytes->data(), uint32_t(bytes->size())), tool::string(url.c_str()), doc);
    poster->post([decode = std::move(decode), doc = std::move(doc)] { deliver(decode, doc); });
  });
  return true;
}

}  // namespace

void install_svg_image_decoder() { set_image_decoder_hook(&take_off_thread); }

void wait_for_svg_decodes() { worker().wait_idle(); }

}  // namespace html
