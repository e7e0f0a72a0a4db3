// The document's side of its requests: answering one at once, the cabinets
// mounted under URL prefixes, the cursor cache, and the completion that
// routes a finished request to its handler and completes the document when
// the last one is done.
#include "engine/gool/gool_application.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html {

bool document::load_now(html::request* rq, html::view* v, bool wait) {
  if (v) return v->request_now(rq, wait);
  if (!rq->url.like("dravin:*")) return false;
  gool::application* a = gool::app();
  if (!a) return false;
  // Skips the 7 characters of "dravin:", so "dravin:a.css" asks for "a.css".
  const tool::ustring name(rq->url.chars()(7, rq->url.length()));
  tool::array<uint8_t> bytes;
  // An empty resource counts as not found, and the request is left unchanged.
  if (!a->resource_data(bytes, name.c_str()).size()) return false;
  rq->data = bytes;
  rq->status = 200;
  rq->done = true;
  return true;
}

void document::mount_cabinet(const tool::string& url, tool::cabinet* c) {
  // The closing slash keeps a mount of "app" from claiming "apple/x".
  tool::string prefix = url;
  if (!prefix.chars().ends_with('/')) prefix += '/';
  c->url = prefix;
  cabinets[prefix] = c;
}

bool document::serve_from_cabinets(const tool::string& url, tool::array<uint8_t>& out) {
  // The first matching mount ends the search, and containing documents are asked only when none
  // matches. For a missing name or a folder, out is not written, so it must come in empty.
  for (const tool::handle<tool::cabinet>& c : cabinets.values()) {
    if (!c || !url.chars().starts_with(c->url.chars())) continue;
    // The prefix owns its names: a name it lacks is answered empty.
    const tool::string name(url.chars()(c->url.length(), url.length()));
    tool::handle<tool::cabinet::item> item;
    if (c->items.find(name, item) && item && !item->folder) out = item->data;
    return true;
  }
  document* host = containing_document();
  return host && host->serve_from_cabinets(url, out);
}

tool::string document::map_url_alias(const tool::string& url) const {
  // Goes from the last entry back, so a higher index wins when two prefixes match. The result is
  // not mapped again, and an empty prefix, which would match every URL, is skipped.
  for (int i = url_aliases.size() - 1; i >= 0; --i) {
    const tool::string& prefix = url_aliases.key(i);
    if (prefix.length() && url.chars().starts_with(prefix.chars()))
      return url_aliases.value(i) + url.chars()(prefix.length(), url.length());
  }
  return url;
}

document* document::containing_document() const {
  const element* frame = parent_element();
  return frame ? frame->get_document() : nullptr;
}

gool::cursor* document::get_cursor(const tool::string& url, const gool::geom::point_t<int>* hot_spot) {
  html::view* v = get_view();
  if (!v || !url.length()) return nullptr;
  tool::string key = html::combine_url(get_url().src.chars(), url.chars());
  const tool::string scheme = url_scheme(key.chars());
  if (scheme.length() && scheme != "file") key.replace('\\', '/');
  tool::handle<gool::cursor> known;
  // A hit may hold null from an earlier failed decode; null is then returned without a new load.
  if (cursors.find(key, known)) return known;
  tool::handle<html::request> rq = new html::request(key, hot_spot ? REQUEST_IMAGE : REQUEST_CURSOR);
  rq->doc = this;
  // A failed load returns before the cache is written, so the next call tries again.
  if (!load_now(rq, v, true)) return nullptr;
  tool::handle<gool::cursor> c;
  if (hot_spot) {
    tool::handle<gool::image> img = decode_for_document(this, v, rq->data, key);
    if (img && img->is_bitmap())
      c = gool::cursor::from_image(static_cast<gool::bitmap*>(img.ptr()), key, hot_spot->x, hot_spot->y);
  } else {
    c = gool::cursor::from_bytes(rq->data, key);
  }
  // A failure is kept too: the URL is not asked for again.
  cursors[key] = c;
  // The raw pointer stays valid after the local handle goes because the cache entry holds the
  // cursor too.
  return c;
}

void document::on_cursor_data(html::request* rq) { cursors[rq->url] = gool::cursor::from_bytes(rq->data, rq->url); }

bool document::on_data_arrived(html::view* v, html::request* rq) {
  // Relies on the order of the enum: a type added between REQUEST_IMAGE and REQUEST_CURSOR would
  // fall to on_cursor_data. The consumed flag keeps a request delivered twice from being counted
  // twice.
  if (!rq->consumed && rq->data_type >= REQUEST_IMAGE && rq->data_type <= REQUEST_CURSOR) {
    switch (rq->data_type) {
      case REQUEST_IMAGE: on_image_data(v, rq); break;
      case REQUEST_STYLE: on_style_arrived(v, rq); break;
      default: on_cursor_data(rq); break;
    }
    rq->consumed = true;
    // With 2 pending, the first arrival leaves 1 and the second reaches 0 and notifies the view.
    // Without a view the count still falls, but nobody is told.
    if (pending_requests.val() > 0) {
      pending_requests = pending_requests.val() - 1;
      if (pending_requests.val() == 0 && v) v->notify_document_complete(this);
    }
  }
  return element::on_data_arrived(v, rq);
}

}  // namespace html
