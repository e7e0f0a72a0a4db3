// Request delivery: binding a request to the element it serves, loading a
// document from a finished request, the notices of documents created and
// ready, and handing finished requests to their documents and elements.
#include "engine/html/view/html_view.h"

#include <chrono>
#include <thread>

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_zip.h"

namespace html {

// --- request delivery ----------------------------------------------------------------------------

request* view::add_request_callback(request* rq, std::function<bool(request*)> fn) {
  rq->add_callback(std::move(fn));
  return rq;
}

int view::host_load_data(request* rq) {
  // Parent links never form a circle: a view's parent exists before it.
  for (tool::handle<view> v(this); v; v = v->get_parent())
    if (v->callback) {
      const tool::handle<view_callback> cb = v->callback;
      return cb->on_load_data(rq) ? 1 : 0;
    }
  return -1;
}

void view::bind_request(request* rq, element* e) {
  if (e) {
    for (const tool::weak_handle<element>& c : rq->consumers)
      if (c.ptr() == e) return;
    rq->consumers.push(tool::weak_handle<element>(e));
    return;
  }
  if (rq->bound_to_view) return;
  rq->bound_to_view = true;
  rq->consumers.push(tool::weak_handle<element>());
  script_on_request_response(nullptr, rq);
}

void view::bind_requester(request* rq, element* e) {
  if (!rq || !e) return;
  for (const tool::weak_handle<element>& c : rq->other_elements)
    if (c.ptr() == e) return;
  rq->other_elements.push(tool::weak_handle<element>(e));
}

void view::offer_request_to_destination(request* rq) {
  if (const tool::handle<element> dst = rq->dst.ptr()) dst->on_data_request(this, rq);
}

bool view::offer_data_request(element* e, request* rq) {
  const tool::handle<element> hold(e);
  for (tool::handle<ctl> b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (b->is_subscribed(EVENT_GROUP_DATA) && b->on_data_request(*this, e, rq)) return true;
  return false;
}

bool view::offer_data_arrived(element* e, request* rq) {
  const tool::handle<element> hold(e);
  for (tool::handle<ctl> b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (b->is_subscribed(EVENT_GROUP_DATA) && b->on_data_arrived(*this, e, rq)) return true;
  return false;
}

void view::add_request_consumer(element* e, request* rq) {
  for (const tool::weak_handle<element>& c : rq->consumers)
    if (c.ptr() == e) return;
  rq->consumers.push(tool::weak_handle<element>(e));
  script_on_request(e, rq);
}

bool view::is_svg_content(tool::slice<uint8_t> data) {
  istream in(data, tool::ustring());
  return is_svg_markup(in);
}

void view::parse_document_bytes(document* d, tool::slice<uint8_t> data, const tool::string& encoding,
                                bookmark* fragment_start, bookmark* fragment_end) {
  istream in(data, tool::ustring(d->get_url().src));
  if (encoding.length())
    in.set_charset(encoding.chars());
  else
    in.set_utf8();
  parse_document(this, in, d, fragment_start, fragment_end);
}

tool::array<uint8_t> view::content_markup(const element* e) {
  ostream_8 os;
  e->emit_content(os, nullptr);
  return os.bytes;
}

bool view::navigate_to(const tool::string& url) {
  if (!url.length()) return false;
  const tool::handle<view> hold(this);
  tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
  rq->doc = doc();
  if (!request_data(rq) || rq->consumed) return false;
  return load_document_from_request(rq) && rq->consumed;
}

namespace {

// Binds the request to the view with no element when the delivery ends,
// whichever way it ends.
class delivery_guard {
 public:
  delivery_guard(view* v, request* rq) : v(v), rq(rq) {}
  ~delivery_guard() {
    if (armed) v->bind_request(rq, nullptr);
  }
  delivery_guard(const delivery_guard&) = delete;
  delivery_guard& operator=(const delivery_guard&) = delete;
  bool armed = true;

 private:
  view* v;
  request* rq;
};

}  // namespace

bool view::deliver_request(tool::handle<request> rq) {
  if (!rq) return false;
  const tool::handle<view> self(this);
  delivery_guard guard(this, rq);

  rq->done.exchange(1);
  rq->unregister();
  if (rq->consumed) return true;
  // The view the request was made for delivers it: its destination view
  // when it names a live one, else the view whose pump ran it.
  tool::handle<view> target(rq->dest_view.ptr());
  if (!target) target = rq->view.ptr();
  if (target && target.ptr() != this) return target->deliver_request(rq);
  // A load that failed for what it received, or below HTTP for a reason
  // the loader could tell (a TLS refusal), says why on the page's output (a
  // document, a style sheet or a frame has no other way to tell).
  const char* why = request_failure_text(rq->status);
  if (!why && !rq->succeeded && rq->failure.length()) why = rq->failure.c_str();
  if (why) {
    const tool::string text = tool::string::format("failed to load \"%s\": %s\n", rq->url.c_str(), why);
    output_utf8(DEBUG_MARKUP, tool::DEBUG_ERROR, text.chars());
  }

  tool::handle<element> dst(rq->dst.ptr());
  if (dst) {
    const ui_state pending(STATE_BUSY | STATE_INCOMPLETE);
    if (rq->data_type == REQUEST_DOCUMENT || rq->data_type == REQUEST_DATA) {
      // An element that received nothing stays incomplete.
      dst->clear_state(this, rq->data.size() ? pending : ui_state(STATE_BUSY));
    } else if (dst->has_state(pending)) {
      // What the pump marked when the load began, it clears now.
      dst->clear_state(this, pending);
      if (rq->data_type == REQUEST_STYLE)
        if (document* d = dst->get_document())
          if (d->pending_style_requests.val() > 0) d->pending_style_requests = d->pending_style_requests.val() - 1;
    }
  }

  load_archive_resource(rq);
  if (handle_request(rq) || rq->delivery_stopped) return false;
  if (rq->wait) return false;

  if (dst) {
    // An element taken out of its tree receives nothing.
    if (!dst->is_connected()) return false;
    bind_request(rq, dst);
    dst->on_data_arrived(this, rq);
    return rq->consumed;
  }
  if (rq->data_type == REQUEST_DOCUMENT) return load_document_from_request(rq);
  if (document* d = doc()) d->on_data_arrived(this, rq);
  return false;
}

// --- requests and mounted archives ------------------------------------------------------------------

bool view::handle_request(request* rq) {
  rq->unregister();
  rq->done.store(1);
  bind_request(rq, nullptr);
  if (callback && callback->on_request(rq)) {
    rq->consumed = true;
    return true;
  }
  return rq->run_callbacks();
}

bool view::request_data(request* rq, bool wait) {
  if (!rq) return false;
  const tool::handle<view> hold(this);
  const tool::handle<request> keep(rq);
  rq->wait = wait;
  rq->view = this;
  if (rq->dst)
    offer_request_to_destination(rq);
  else if (document* d = doc())
    d->on_data_request(this, rq);
  if (rq->done.load()) return true;
  if (load_builtin_resource(rq)) return true;
  if (request_now(rq, wait) || rq->done.load()) return true;
  if (!wait) return false;
  // The completion comes through this thread's own dispatcher: sleeping
  // without running it could only time out.
  const uint64_t deadline = get_ticks() + REQUEST_WAIT_MS;
  while (!rq->done.load()) {
    if (get_ticks() > deadline) return false;
    run_request_turn();
  }
  return true;
}

void view::run_request_turn() {
  tool::async::dispatch* d = tool::async::dispatch::current();
  if (!d->drain()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool view::request_immediate(request* rq) {
  if (!request_data(rq, false)) return false;
  deliver(rq);
  return true;
}

bool view::load_builtin_resource(request* rq) {
  tool::array<unsigned char> bytes;
  if (!find_in_archives(rq->url, bytes)) return false;
  rq->data = bytes;
  rq->status = bytes.size() ? 200 : 404;
  rq->succeeded = bytes.size() > 0;
  rq->done.store(1);
  return true;
}

bool view::find_in_archives(const tool::string& url, tool::array<unsigned char>& out) {
  for (const tool::handle<tool::cabinet>& c : cabinets) {
    if (!c || !url.chars().starts_with(c->url.chars())) continue;
    const tool::string name(url.chars()(c->url.length(), url.length()));
    tool::handle<tool::cabinet::item> entry;
    out.clear();
    if (c->items.find(name, entry) && entry && !entry->folder)
      out.push(entry->data.head(), uint32_t(entry->data.size()));
    return true;
  }
  view* parent = get_parent();
  return parent && parent != this && parent->find_in_archives(url, out);
}

void view::mount_archive(tool::string prefix, tool::cabinet* archive) {
  if (!archive) return;
  if (!prefix.chars().ends_with('/')) prefix += '/';
  archive->url = prefix;
  mount_cabinet(archive);
}

}  // namespace html
