#include "engine/html/resources/html_picture_decoder.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/gool/gool_image_reader.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_decode_worker.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_poster.h"

namespace html {

namespace {

decode_worker& worker() {
  static decode_worker* const w = new decode_worker(2);
  return *w;
}

// What a decode made, for the view's thread.
struct decoded {
  tool::handle<gool::image> img;
  gool::sizei natural;
  // The answers of the load; their account is `account`, kept with them
  // so that the view's thread can say the account's limit.
  gool::decode_options answers;
  tool::handle<gool::pixel_account> account;
  // The bytes, kept when the picture came out smaller than it is.
  std::shared_ptr<std::vector<uint8_t>> bytes;
};

void deliver(const tool::handle<image_decode>& decode, const decoded& out, bool whole) {
  document* doc = nullptr;
  tool::handle<image_rec> rec;
  if (!decode->finish(doc, rec)) return;
  view* v = doc->get_view();
  if (!out.img) say_not_decoded(v, rec->url, out.answers);
  if (whole) {
    // The smaller picture stays unless the whole one came.
    if (!out.img) return;
    rec->img = out.img;
    rec->natural = gool::sizei();
    rec->encoded.clear();
    if (v && !v->is_update_guarded()) v->refresh_area(doc, gool::geom::rect_t<int>());
    return;
  }
  rec->natural = out.natural;
  rec->encoded.clear();
  if (!out.natural.empty() && out.bytes)
    rec->encoded.push(tool::slice<uint8_t>(out.bytes->data(), uint32_t(out.bytes->size())));
  // Asked for whole while this decode ran (there was no picture yet to
  // decode again): it is decoded again whole, the smaller one shown
  // meanwhile.
  const bool wanted_whole = !out.natural.empty() && !(rec->drawn == out.answers.drawn);
  doc->image_decoded(v, rec, out.img);
  if (wanted_whole && v && rec->img && !rec->natural.empty() &&
      decode_picture_off_thread(doc, v, rec, rec->encoded, true)) {
    rec->natural = gool::sizei();
    rec->encoded.clear();
  }
}

}  // namespace

bool decode_picture_off_thread(document* d, view* v, image_rec* rec, tool::slice<uint8_t> data, bool whole) {
  if (!d || !v || !rec || data.length <= 4) return false;
  tool::handle<image_decode> decode = image_decode::start(d, rec);
  auto bytes = std::make_shared<std::vector<uint8_t>>(data.start, data.start + data.length);
  const std::string url = rec->url.c_str();
  const tool::handle<gool::pixel_account> account = image_pixel_account(d);
  const gool::sizei drawn = whole ? gool::sizei() : rec->drawn;
  const tool::handle<view_poster> poster = v->poster();
  // What the view's objects hold moves on to the view's thread: none of
  // them is let go of here.
  worker().push([bytes, url, account, drawn, poster, decode, whole]() mutable {
    decoded out;
    out.account = account;
    out.answers.account = out.account;
    out.answers.drawn = drawn;
    out.img = gool::image::load(tool::slice<uint8_t>(bytes->data(), uint32_t(bytes->size())), tool::string(url.c_str()),
                                nullptr, &out.answers);
    if (out.img) out.natural = out.answers.reduced_from;
    if (!out.natural.empty()) out.bytes = bytes;
    poster->post([decode = std::move(decode), out = std::move(out), whole] { deliver(decode, out, whole); });
  });
  return true;
}

void wait_for_picture_decodes() { worker().wait_idle(); }

}  // namespace html
