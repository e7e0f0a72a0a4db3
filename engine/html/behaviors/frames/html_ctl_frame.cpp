#include "engine/html/behaviors/frames/html_ctl_frame.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/forms/html_ctl_form.h"
#include "engine/html/behaviors/frames/html_content_style.h"
#include "engine/html/behaviors/frames/html_ctl_frame_set.h"
#include "engine/html/behaviors/frames/html_ctl_history.h"
#include "engine/html/behaviors/frames/html_ctl_style_bag.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/css/html_css_escape.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

tool::handle<ctl_factory> the_frame_factory;
tool::handle<ctl_factory> the_history_factory;
tool::handle<ctl_factory> the_frame_set_factory;
tool::handle<ctl_factory> the_form_factory;
tool::handle<ctl_factory> the_style_bag_factory;

constexpr char blank_markup[] = "<html><body></body></html>";

tool::slice<uint8_t> blank_bytes() {
  return tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(blank_markup), sizeof blank_markup - 1);
}

// A "debug-mode" attribute present and not "false", "no" or "off".
bool debug_attribute_on(const element* e) {
  const int i = e->attributes.find(symbol_v(gool::symbol_of(tool::make_slice("debug-mode")).val()));
  if (i < 0) return false;
  const tool::ustring v = e->attributes.get(symbol_v(gool::symbol_of(tool::make_slice("debug-mode")).val()));
  return !(v == u"false" || v == u"no" || v == u"off");
}

// URL text of a script: escaped as a whole URL, a backslash made "/".
tool::string escaped_url_text(const tool::ustring& text) { return tool::url::escape(text.chars(), false, true); }

// The text of a string value as UTF-8 bytes without a byte-order mark;
// bytes as they are; false for any other kind.
bool bytes_of(const tool::value& data, tool::array<uint8_t>& out) {
  if (data.is_string()) {
    const tool::string u8 = tool::to_utf8(data.get_string());
    out = tool::array<uint8_t>(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(u8.c_str()), u8.length()));
    return true;
  }
  if (data.type() == tool::value::t_bytes) {
    out = data.get_bytes();
    return true;
  }
  return false;
}

tool::value error_value(const char* message) { return tool::value(tool::ustring(tool::string(message)), 1); }

// The census a frame of the holder counts in: the one its holder counts
// in when the holder is a frame document itself (in its frame or taken out
// of it), else the holder's own as a top-level document, made now.
frame_census* census_for(document* holder) {
  if (holder->census_place) return holder->census_place->census.ptr();
  if (!holder->census) holder->census = new frame_census();
  return holder->census.ptr();
}

// The document and every frame document below it give their places in
// the census back: what leaves with an unloaded document, or with a frame
// element that leaves the view, runs no more script of the page, and may
// live on for a while in handles nobody lets go of yet.
void give_back_places(document* d) {
  if (!d) return;
  tool::array<element*> pending;
  pending.push(d);
  while (pending.size()) {
    element* e = pending.pop();
    if (e->is_document()) static_cast<document*>(e)->census_place = nullptr;
    for (int i = 0; i < e->children.size(); ++i)
      if (node* c = e->children[i]; c && c->is_element()) pending.push(static_cast<element*>(c));
  }
}

}  // namespace

tool::string page_form(const tool::string& url) {
  const tool::slice<char> s = url.chars();
  const int hash = s.index_of('#');
  const tool::slice<char> page = hash < 0 ? s : s(0, hash);
  const tool::url u(page);
  // Without a host there is no spelling to even out (a file, a data: URL).
  return u.hostname.length() ? u.compose(false, true) : tool::string(page);
}

frame_nesting check_frame_nesting(document* holder, const tool::string& url, bool by_url, const document* replaced) {
  if (!holder) return frame_nesting::allowed;
  const tool::string page = by_url ? page_form(url) : tool::string();
  int depth = 0;
  for (document* d = holder; d;) {
    if (by_url && page_form(d->get_url().src) == page) return frame_nesting::repeats_ancestor;
    if (++depth > max_frame_nesting) return frame_nesting::too_deep;
    element* host = d->parent_element();
    d = host ? host->get_document() : nullptr;
  }
  // A document that takes the place of one counted in the same census
  // adds nothing to it.
  frame_census* census = census_for(holder);
  const bool frees_a_place = replaced && replaced->census_place && replaced->census_place->census.ptr() == census;
  if (!census->has_room() && !frees_a_place) return frame_nesting::too_many;
  return frame_nesting::allowed;
}

namespace {

// Says why a frame stays without the document (the page goes on).
bool refuse_nesting(frame_nesting verdict, const tool::string& url) {
  if (verdict == frame_nesting::allowed) return false;
  const char* why = verdict == frame_nesting::too_deep   ? "frames nested too deep"
                    : verdict == frame_nesting::too_many ? "too many frames in the page"
                                                         : "a page inside itself";
  tool::debug_output_printf(tool::DEBUG_ENGINE, tool::DEBUG_WARNING, "frame not loaded (%s): %s\n", why, url.c_str());
  return true;
}

// Writes the bytes to the path: true when every byte was written.
bool write_file(const tool::ustring& path, tool::slice<uint8_t> bytes) {
  FILE* f = tool::open_stream(path, tool::ustring(u"wb"));
  if (!f) return false;
  const size_t n = bytes.length ? fwrite(bytes.start, 1, bytes.length, f) : 0;
  const bool closed = fclose(f) == 0;
  return n == bytes.length && closed;
}

}  // namespace

tool::string frame_behavior_name() { return factory_name(the_frame_factory, "frame"); }
tool::string history_behavior_name() { return factory_name(the_history_factory, "history"); }
tool::string frame_set_behavior_name() { return factory_name(the_frame_set_factory, "frame-set"); }
tool::string form_behavior_name() { return factory_name(the_form_factory, "form"); }
tool::string style_bag_behavior_name() { return factory_name(the_style_bag_factory, "style-bag"); }

bool has_behavior_named(const element* e, const tool::string& name) {
  for (ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (b->get_behavior_name() == name) return true;
  return false;
}

// --- the object -------------------------------------------------------------------------------------

frame_ctl::frame_ctl() : ctl(ALL_GROUPS) {}

frame_ctl::~frame_ctl() {
  frame_element_ = nullptr;
  source_request = nullptr;
  pending_request = nullptr;
  media_vars.clear();
}

tool::string frame_ctl::get_behavior_name() const { return frame_behavior_name(); }

bool frame_ctl::attach(view& v, element* e) {
  frame_element_ = e;
  if (!e->get_document()) return false;
  if (e->attributes.exists(symbol_v(ATTR_SRC))) {
    const tool::handle<frame_ctl> self(this);
    const tool::handle<view> hold(&v);
    v.post_functor([self, hold]() { self->load_src(*hold); });
  }
  return true;
}

void frame_ctl::detach(view& v, element* e) {
  stop_loading();
  // Requests name their documents: kept past the element's release they
  // would keep the page and its frame alive for good.
  pending_request = nullptr;
  source_request = nullptr;
  if (document* d = current_document(v, e)) {
    d->request = nullptr;
    give_back_places(d);
  }
}

void frame_ctl::forget_element(view&, element* e) {
  if (frame_element_.ptr() == e) frame_element_ = nullptr;
}

document* frame_ctl::holding_document() const {
  element* e = frame_element_.ptr();
  return e ? e->get_document() : nullptr;
}

document* frame_ctl::current_document(view&, element* e) const {
  if (!e) return nullptr;
  element* first = e->first_element_child();
  return first && first->is_document() ? static_cast<document*>(first) : nullptr;
}

tool::string frame_ctl::content_style_url(element* e) { return behavior::content_style_url(e); }

bool frame_ctl::is_focusable(const element* e) const { return !e->get_state().is_disabled(); }

// --- requests ---------------------------------------------------------------------------------------

void send_document_request(view& v, request* rq) {
  const tool::handle<request> hold(rq);
  // The view's entry offers the request to the destination's behaviors
  // first (a frame claims it there).
  if (!v.request_data(rq) || rq->consumed) return;
  if (element* dst = rq->dst.ptr()) {
    const tool::handle<element> target(dst);
    target->on_data_arrived(&v, rq);
  } else {
    v.load_document_from_request(rq);
  }
}

bool frame_ctl::load_src(view& v) {
  element* e = frame_element_.ptr();
  document* holder = e ? e->get_document() : nullptr;
  if (!holder) return false;
  const tool::string src(e->attributes.get(symbol_v(ATTR_SRC)));
  const tool::string url = resolve_url(src.chars(), holder->get_url().src.chars());
  if (!url.length()) return true;
  tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
  rq->dst = e;
  rq->doc = holder;
  pending_request = rq;
  send_document_request(v, rq);
  return true;
}

void frame_ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  if (name == gool::symbol(ATTR_SRC)) load_src(v);
}

bool frame_ctl::on_data_request(view& v, element* e, request* rq) {
  if (rq->data_type == REQUEST_DOCUMENT && rq->dst.ptr() == e) {
    // A page inside itself, or one frame too many, is never fetched: its
    // request fails at once and the frame keeps what it shows.
    if (refuse_nesting(check_frame_nesting(e->get_document(), rq->url, true, current_document(v, e)), rq->url)) {
      rq->fail(0);
      return false;
    }
    pending_request = rq;
  } else if (rq->dst.ptr() && rq->dst.ptr() == e->first_element_child() &&
             rq->url.chars().starts_with(tool::make_slice("parent:"))) {
    // The sub-document's own sheets and scripts may name files beside the
    // document holding the frame.
    document* holder = e->get_document();
    const tool::string rest(rq->url.chars()(7, rq->url.length()));
    rq->url = html::combine_url(holder ? holder->get_url().src.chars() : tool::slice<char>(),
                                tool::slice<char>(rest.chars()));
  }
  v.add_request_consumer(e, rq);
  return false;
}

bool frame_ctl::on_data_arrived(view& v, element* e, request* rq) {
  v.bind_request(rq, e);
  if (rq->data_type != REQUEST_DOCUMENT || rq->consumed) return false;
  if (rq != pending_request.ptr()) {
    // A load asked for before the latest one: its document is dropped, not
    // taken as markup for the frame element.
    if (rq->dst.ptr() == e) rq->consumed = true;
    return false;
  }
  rq->consumed = true;
  const tool::string final_url = rq->content_url.length() ? rq->content_url : rq->url;
  // where a redirect led counts as the page asked for
  if (refuse_nesting(check_frame_nesting(e->get_document(), final_url, true, current_document(v, e)), final_url))
    return false;
  source_request = rq;
  load_document(v, e, final_url, tool::slice<uint8_t>(rq->data), rq->charset);
  return false;
}

bool frame_ctl::set_value(view& v, element* e, const tool::value& val) {
  document* holder = e->get_document();
  const tool::string base = holder ? holder->get_url().src : tool::string();
  if (val.is_string()) {
    tool::handle<request> rq = new request(html::combine_url(base.chars(), val.get_string().chars()), REQUEST_DOCUMENT);
    rq->dst = e;
    rq->doc = holder;
    send_document_request(v, rq);
  } else if (val.type() == tool::value::t_bytes) {
    const tool::array<uint8_t> bytes = val.get_bytes();
    load_document(v, e, base, tool::slice<uint8_t>(bytes), "utf-8");
  }
  return true;
}

bool frame_ctl::get_value(view& v, element* e, tool::value& out) {
  if (document* d = current_document(v, e))
    out = tool::value(tool::ustring(d->get_url().src), 3);
  else
    out = tool::value();
  return true;
}

// --- the pipeline -----------------------------------------------------------------------------------

bool frame_ctl::load_document(view& v, element* e, const tool::string& url, tool::slice<uint8_t> data,
                              const tool::string& encoding) {
  // The replacement always runs before the call returns: inside the
  // element's own update, through the view's direct updates, or as the
  // step of an animated update, which runs it at once as well.
  const tool::handle<frame_ctl> self(this);
  const tool::handle<element> hold(e);
  return replace_document(v, e, url, data, encoding);
}

void frame_ctl::stop_loading() {
  if (tool::handle<sliced_load> load = loading) {
    loading = nullptr;
    load->cancel();
  }
}

bool frame_ctl::replace_document(view& v, element* e, const tool::string& url, tool::slice<uint8_t> data,
                                 const tool::string& encoding) {
  if (!data.length) return false;
  // Markup a script gives may name any URL (its holder's among them): only
  // the depth bounds it.
  if (refuse_nesting(check_frame_nesting(e->get_document(), url, false, current_document(v, e)), url)) return false;
  tool::handle<document> old(current_document(v, e));
  element* focus = v.get_focus_element();
  const bool focus_inside = focus && focus->is_inside(e, true);
  if (old && !v.request_document_close(old, 2)) return false;
  pending_request = nullptr;
  // A document still being read in slices goes as it is.
  stop_loading();
  event_scope batch(&v, e, false, true);

  if (old) {
    event_behavior leaving(e, old, EVENT_FRAME_LEAVING, 0);
    if (v.send_event(leaving)) {
      // A history took the old document over: it leaves without unloading.
      e->remove_children(&v);
      old->parent = nullptr;
    } else {
      e->remove_children(&v);
      old->parent = nullptr;
      unload_document(v, old);
    }
    old = nullptr;
  }

  document* holder = e->get_document();
  const bool svg = view::is_svg_content(data);
  tool::handle<document> d = svg ? tool::handle<document>(new svg_document(url))
                                 : tool::handle<document>(new document(url, tag_id(tag::T_HTML)));
  // Never more than the document holding the frame, nor than whoever
  // requested the content.
  trust t = content_trust(url.chars(), document_trust(holder));
  if (source_request && source_request->done.load()) t = lowest(t, requester_trust(source_request));
  d->trust_level = t;
  d->origin = content_origin(url.chars(), holder ? holder->origin : no_origin);
  // counted before its markup runs: its own frames find it counted
  if (holder) d->census_place = new frame_census_place(census_for(holder));
  d->media_vars = this;
  if (debug_mode || debug_attribute_on(e)) d->debug_mode = true;
  const tool::ustring dir = e->attributes.get(symbol_v(ATTR_DIR));
  if (dir.length()) d->attributes.set(symbol_v(ATTR_DIR), dir);
  d->set_view(&v);
  e->append_child(d, &v);
  tool::handle<request> from = source_request;
  source_request = d->request;
  d->request = from;
  v.notify_document_created(d);

  if (sliced_load::wanted(&v, d, data.length)) {
    // A large page from the network is read and styled in slices while
    // the thread goes on (html_sliced_load.h); the rest of the pipeline
    // runs when it is done, unless another document took its place.
    tool::handle<sliced_load> load = new sliced_load(&v, d, data, encoding, sliced_load::unnamed_encoding::utf8, from);
    loading = load;
    const tool::handle<frame_ctl> self(this);
    const tool::handle<view> in_view(&v);
    const tool::handle<element> frame(e);
    const tool::weak_handle<document> loaded(d);
    // compared only: the load is alive while its slices run
    const sliced_load* which = load.ptr();
    load->start(
        [self, in_view, frame, loaded, which] {
          return self->loading.ptr() == which && loaded.ptr() && frame->first_element_child() == loaded.ptr() &&
                 loaded.ptr()->get_view() == in_view.ptr() &&
                 !(in_view->closing.is_defined() && in_view->closing.val());
        },
        [self, in_view, frame, loaded, focus_inside] {
          self->loading = nullptr;
          const tool::handle<document> d(loaded.ptr());
          if (!d) return;
          event_scope batch(in_view, frame, false, true);
          // The parse's own notice, as a whole parse gives it.
          in_view->notify_document_parsed(d);
          self->take_parsed_document(*in_view, frame, d, focus_inside, true);
        });
    return true;
  }
  v.parse_document_bytes(d, data, encoding);
  return take_parsed_document(v, e, d, focus_inside, false);
}

bool frame_ctl::take_parsed_document(view& v, element* e, document* d, bool focus_inside, bool sliced) {
  if (!d->children.size()) return false;
  if (!takes_document(v, e, d)) {
    e->remove_children(&v);
    d->parent = nullptr;
    unload_document(v, d);
    return false;
  }
  apply_content_style(v, e, d);
  if (!e->is_styled()) e->used_style(&v);
  if (sliced) {
    // Released from its load, the document is laid out at the frame's size
    // before its scripts run (the frame, whose size did not change, would
    // not lay it out again), so that what they measure is that layout.
    d->layout_in_view(&v, e->dim());
    v.refresh_area(e, gool::geom::rect_t<int>());
  }
  v.notify_document_ready(d, true);
  v.notify_document_parsed(d);
  d->ensure_layout(&v);
  if (d->pending_requests.val() == 0) {
    const tool::value doc_url(tool::ustring(d->get_url().src));
    event_behavior complete(d, d, EVENT_DOCUMENT_COMPLETE, 0);
    complete.data = doc_url;
    v.post_event(complete, true);
    event_behavior load(d, d, EVENT_IMAGE_LOAD, 0);
    load.data = doc_url;
    v.post_event(load, true);
  }
  if (focus_inside) v.set_focus_element(d, 0, false);
  d->loaded = 1;
  return true;
}

void frame_ctl::apply_content_style(view& v, element* e, document* d) { add_content_style(v, d, content_style_url(e)); }

bool frame_ctl::unload_document(view& v, document* d) {
  if (!d) return false;
  const tool::handle<document> hold(d);
  // Each notice goes once to the document, then once to the frame element
  // showing it, and no further: bubbling, a framed document's unload would
  // reach the holding document's handlers and the window's as if they were
  // the ones to end.
  const auto send = [&v](document* from, element* target, uint32_t code) {
    event_behavior evt(from, target, code, 0);
    evt.set_bubbles(false);
    v.send_event(evt);
  };
  send(d, d, EVENT_DOCUMENT_BEFORE_UNLOAD);
  if (element* owner = d->parent_element()) send(d, owner, EVENT_DOCUMENT_BEFORE_UNLOAD);
  {
    view_stack_guard guard(&v, d);
    d->state.set_ready(false);
    send(d, d, EVENT_DOCUMENT_CLOSE);
    if (element* owner = d->parent_element()) send(d, owner, EVENT_DOCUMENT_CLOSE);
    d->release_view_context(&v);
  }
  d->media_vars = nullptr;
  give_back_places(d);
  // The request the document came from names the holding document: let
  // go of it, or the two would keep each other.
  d->request = nullptr;
  if (d->parent_element()) {
    // Asked by the document itself (code 200): it stays the frame's child,
    // bound to no view.
    const tool::handle<element> host(d->parent_element());
    const int32_t at = d->index();
    d->parent = nullptr;
    d->set_view(nullptr);
    d->attach(host.ptr(), at);
  } else {
    d->set_view(nullptr);
  }
  return true;
}

void frame_ctl::on_size(view& v, element* e) {
  document* d = current_document(v, e);
  if (!d) return;
  d->layout_in_view(&v, e->dim());
}

// --- media variables --------------------------------------------------------------------------------

void frame_ctl::set_media_vars(view& v, element* e, const tool::value& map, bool reset, bool apply) {
  if (!(map.is_map() || map.is_proxy_of_object())) {
    TOOL_REPORT("map.is_map() || map.is_proxy_of_object()");
    return;
  }
  if (reset) media_vars.clear();
  if (map.is_map()) {
    if (tool::function_value* f = map.get_map())
      for (int i = 0; i < f->params.size(); ++i) media_vars[f->params.key(i).to_string()] = f->params.value(i);
  } else if (tool::object_proxy* p = map.get_object_proxy()) {
    p->visit(
        [](void* ctx, const tool::value& key, const tool::value& item) {
          (*static_cast<media_var_table*>(ctx))[key.to_string()] = item;
          return true;
        },
        &media_vars);
  }
  apply_media_vars(v, e, apply);
}

void frame_ctl::apply_media_vars(view& v, element* e, bool refresh) {
  document* d = current_document(v, e);
  if (!d) return;
  d->media_changed();
  if (refresh) v.refresh(d, true);
}

tool::value frame_ctl::media_vars_map() const {
  tool::value out = tool::value::make_map();
  for (int i = 0; i < media_vars.size(); ++i) out.set_item(tool::value(media_vars.key(i)), media_vars.value(i));
  return out;
}

// --- navigation -------------------------------------------------------------------------------------

element* frame_ctl::search_root(view& v, element* e) {
  const tool::string history = history_behavior_name(), frame = frame_behavior_name();
  for (element* p = e; p; p = p->parent_element())
    if (has_behavior_named(p, history)) return p;
  for (element* p = e; p; p = p->parent_element())
    if (has_behavior_named(p, frame)) return p;
  return v.doc();
}

bool frame_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  document* current = current_document(v, e);
  if (!current) return false;
  switch (evt.code_word) {
    case EVENT_DOCUMENT_UNLOADING: unload_document(v, current); return true;
    case EVENT_NAVIGATE: return navigate(v, e, current, evt);
    default: return false;
  }
}

bool frame_ctl::navigate(view& v, element* e, document* current, event_behavior& evt) {
  const tool::string url(evt.data.get_item(tool::value(tool::ustring(u"url"))).to_string());
  const tool::ustring target = evt.data.get_item(tool::value(tool::ustring(u"target"))).to_string();
  if (!url.length() || url == "#") return false;
  tool::url parsed;
  parsed.parse(url.chars());
  if (parsed.anchor.length() && !parsed.hostname.length() && !parsed.port && !parsed.path.length()) {
    const tool::ustring name(tool::url::unescape(parsed.anchor.chars()));
    const tool::ustring sel = css_selector_with(u"[id=%s],[name=%s]", name.chars());
    if (element* found = find_first(&v, current, sel.chars(), false, false)) {
      const tool::handle<element> hold(found);
      // the document's location.hash reads the name from now on
      current->set_fragment(name.chars());
      event_behavior leaving(e, current, EVENT_FRAME_LEAVING, 1);
      v.send_event(leaving);
      if (!v.scroll_to_view(found, true, 0)) {
        event_behavior not_scrolled(e, found, EVENT_FRAME_NOT_SCROLLED, 1);
        v.send_event(not_scrolled);
      }
      return true;
    }
  }
  if (target.length()) {
    if (target[0] == u'_') return false;
    const tool::ustring sel = css_selector_with(u"frame[id=%s],frame[name=%s]", target.chars());
    if (element* frame = find_first(&v, search_root(v, e), sel.chars(), false, true)) {
      tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
      rq->dst = frame;
      rq->source_element = evt.source.ptr() ? evt.source.ptr() : evt.target.ptr();
      rq->doc = current;
      send_document_request(v, rq);
      return true;
    }
  }
  if (!e->parent_element()) return false;
  tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
  rq->dst = e;
  rq->doc = current;
  send_document_request(v, rq);
  return true;
}

bool frame_ctl::on_method_call(view& v, element* e, method_params& params) {
  if (params.method != EXCHANGE_DOCUMENT_METHOD) return false;
  return exchange_document(v, e, static_cast<frame_history_params&>(params));
}

bool frame_ctl::exchange_document(view& v, element* e, frame_history_params& p) {
  if (p.method != EXCHANGE_DOCUMENT_METHOD) return false;
  tool::handle<document> c(current_document(v, e));
  tool::handle<element> out_focus;
  gool::geom::point_t<int> out_scroll;
  if (c) {
    out_scroll = c->scroll_pos();
    element* f = v.get_focus_element();
    if (f && f->is_inside(c, true)) out_focus = f;
  }
  const gool::geom::size_t<int> out_size = e->dim();
  tool::handle<document> incoming;
  if (p.document.ptr() == c.ptr()) {
    if (c) c->set_scroll_pos(&v, p.scroll_pos, true, true);
    incoming = c;
  } else {
    // A document being read in slices leaves as far as it was read.
    stop_loading();
    e->remove_children(&v);
    if (c) c->parent = nullptr;
    tool::handle<document> d = p.document;
    if (d) {
      d->parent = nullptr;
      d->drop_layout(&v);
      e->append_child(d, &v);
      const gool::geom::size_t<int> now = e->dim();
      if (p.frame_size.x != now.x || p.frame_size.y != now.y) d->layout_in_view(&v, now);
      d->set_scroll_pos(&v, p.scroll_pos, true, true);
    }
    incoming = d;
    p.document = c;
    v.refresh_area(e, gool::geom::rect_t<int>());
  }
  if (p.focus && p.focus->get_view())
    v.set_focus_element(p.focus, 0, false);
  else if (incoming)
    v.set_focus_element(incoming, 0, false);
  else
    v.set_focus_element(e, 0, false);
  p.focus = out_focus;
  p.scroll_pos = out_scroll;
  p.frame_size = out_size;
  return true;
}

// --- the script interface ---------------------------------------------------------------------------

bool frame_ctl::may_use_url(const tool::string& url) const {
  document* holder = holding_document();
  if (document_trust(holder) == trust::trusted) return true;
  return !is_trusted_url(url.chars());
}

bool frame_ctl::may_write_files() const { return document_trust(holding_document()) == trust::trusted; }

bool frame_ctl::load_html(view& v, const tool::value& html, const tool::ustring& url_text) {
  element* e = frame_element_.ptr();
  document* holder = holding_document();
  if (!e || !holder || e->get_view() != &v) return false;
  const tool::string url = html::combine_url(holder->get_url().src.chars(), escaped_url_text(url_text).chars());
  if (!may_use_url(url)) return false;
  tool::array<uint8_t> bytes;
  if (!bytes_of(html, bytes)) return false;
  return load_document(v, e, url, tool::slice<uint8_t>(bytes), tool::string());
}

bool frame_ctl::load_file(view& v, const tool::ustring& url_text) {
  element* e = frame_element_.ptr();
  document* holder = holding_document();
  if (!e || !holder || !e->get_view()) return false;
  tool::handle<request> rq =
      new request(html::combine_url(holder->get_url().src.chars(), url_text.chars()), REQUEST_DOCUMENT);
  rq->dst = e;
  rq->doc = holder;
  send_document_request(v, rq);
  return true;
}

bool frame_ctl::load_empty(view& v) {
  element* e = frame_element_.ptr();
  if (!e || !e->get_view()) return false;
  return load_document(v, e, "about:blank", blank_bytes(), "utf-8");
}

tool::array<uint8_t> frame_ctl::save_bytes() {
  tool::array<uint8_t> out;
  out.push(0xEF);
  out.push(0xBB);
  out.push(0xBF);
  if (element* e = frame_element_.ptr()) out.push(tool::slice<uint8_t>(view::content_markup(e)));
  return out;
}

tool::value frame_ctl::save_file(const tool::ustring& path) {
  if (!may_write_files()) return tool::value(false);
  const tool::array<uint8_t> bytes = save_bytes();
  if (!write_file(tool::url::file_url_to_path(path.chars()), tool::slice<uint8_t>(bytes)))
    return error_value("file I/O error");
  return tool::value(true);
}

tool::ustring frame_ctl::url() const {
  element* e = frame_element_.ptr();
  element* first = e ? e->first_element_child() : nullptr;
  if (!first || !first->is_document()) return tool::ustring();
  return tool::ustring(static_cast<document*>(first)->get_url().src);
}

bool frame_ctl::set_url(const tool::ustring& text) {
  element* e = frame_element_.ptr();
  element* first = e ? e->first_element_child() : nullptr;
  if (!first || !first->is_document()) return false;
  const tool::string narrow(text);
  if (!may_use_url(narrow)) return false;
  tool::url parsed;
  parsed.parse(narrow.chars());
  // The record only: the URL text the getter reads stays, nothing reloads.
  const tool::string kept = static_cast<document*>(first)->url.src;
  static_cast<document*>(first)->set_url(parsed);
  static_cast<document*>(first)->url.src = kept;
  return true;
}

bool frame_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                            tool::value& result) {
  const tool::slice<char> n = tool::make_slice(name);
  document* holder = e->get_document();
  const tool::string base = holder ? holder->get_url().src : tool::string();
  if (n == tool::make_slice("loadDocument") && argc == 1) {
    if (argv[0].is_string()) {
      tool::handle<request> rq =
          new request(html::combine_url(base.chars(), argv[0].get_string().chars()), REQUEST_DOCUMENT);
      rq->dst = e;
      rq->doc = holder;
      send_document_request(v, rq);
      result = tool::value(true);
    } else if (argv[0].type() == tool::value::t_bytes) {
      const tool::array<uint8_t> bytes = argv[0].get_bytes();
      result = tool::value(load_document(v, e, base, tool::slice<uint8_t>(bytes), "utf-8"));
    } else {
      result = error_value("string or bytes expected");
    }
    return true;
  }
  if (n == tool::make_slice("loadDocument") && argc == 2) {
    if (!argv[1].is_string()) return ctl::call_method(v, e, name, argv, argc, result);
    tool::array<uint8_t> bytes;
    if (!bytes_of(argv[0], bytes)) {
      result = error_value("string or bytes expected");
      return true;
    }
    const tool::string url = html::combine_url(base.chars(), escaped_url_text(argv[1].get_string()).chars());
    result = tool::value(may_use_url(url) && load_document(v, e, url, tool::slice<uint8_t>(bytes), tool::string()));
    return true;
  }
  if (n == tool::make_slice("clearDocument") && argc == 0) {
    load_document(v, e, "about:blank", blank_bytes(), "utf-8");
    return true;
  }
  if (n == tool::make_slice("saveDocument") && argc == 1) {
    if (!argv[0].is_string()) {
      result = error_value("path is not a string");
      return true;
    }
    if (!may_write_files()) {
      result = tool::value(false);
      return true;
    }
    tool::ustring path = argv[0].get_string();
    if (path.chars().starts_with(tool::make_slice(u"file://"))) path = tool::ustring(path.chars()(7, path.length()));
    const tool::array<uint8_t> bytes = save_bytes();
    result = tool::value(write_file(path, tool::slice<uint8_t>(bytes)));
    return true;
  }
  if (n == tool::make_slice("saveDocument") && argc == 0) {
    const tool::array<uint8_t> bytes = save_bytes();
    result = tool::value::make_bytes(tool::slice<uint8_t>(bytes));
    return true;
  }
  if (n == tool::make_slice("mediaVars") && argc == 0) {
    result = media_vars_map();
    return true;
  }
  if (n == tool::make_slice("mediaVars") && (argc == 1 || argc == 2)) {
    if (argv[0].is_map() || argv[0].is_proxy_of_object())
      set_media_vars(v, e, argv[0], argc == 2 && argv[1].is_bool() && argv[1].get_bool(), true);
    return true;
  }
  return ctl::call_method(v, e, name, argv, argc, result);
}

// --- the passport -----------------------------------------------------------------------------------

namespace {

tool::value& value_of(dv_value* r) { return *reinterpret_cast<tool::value*>(r); }
const tool::value* values_of(const dv_value* r) { return reinterpret_cast<const tool::value*>(r); }

frame_ctl* frame_of_asset(vom_asset_t* a) {
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<frame_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

tool::value arg(uint32_t argc, const dv_value* argv, uint32_t i) {
  return i < argc && argv ? values_of(argv)[i] : tool::value();
}

// Runs a member of the asset's frame; a runtime error's message comes back
// as an error value.
template <class F> int32_t run_member(vom_asset_t* a, dv_value* result, F&& member) {
  tool::value& out = value_of(result);
  frame_ctl* f = frame_of_asset(a);
  if (!f) return 0;
  const tool::handle<ctl> hold(f);
  element* e = f->frame_element();
  view* v = e ? e->get_view() : nullptr;
  try {
    member(*f, v, out);
  } catch (const std::runtime_error& err) {
    out = error_value(err.what());
  }
  return 1;
}

int32_t pp_load_html(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value html = arg(argc, argv, 0), url = arg(argc, argv, 1);
  return run_member(a, result, [&](frame_ctl& f, view* v, tool::value& out) {
    out = tool::value(v && f.load_html(*v, html, url.to_string()));
  });
}

int32_t pp_load_file(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value url = arg(argc, argv, 0);
  return run_member(a, result, [&](frame_ctl& f, view* v, tool::value& out) {
    out = tool::value(v && f.load_file(*v, url.to_string()));
  });
}

int32_t pp_load_empty(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result,
                    [&](frame_ctl& f, view* v, tool::value& out) { out = tool::value(v && f.load_empty(*v)); });
}

int32_t pp_save_file(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value path = arg(argc, argv, 0);
  return run_member(a, result, [&](frame_ctl& f, view*, tool::value& out) { out = f.save_file(path.to_string()); });
}

int32_t pp_save_bytes(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, [&](frame_ctl& f, view*, tool::value& out) {
    const tool::array<uint8_t> bytes = f.save_bytes();
    out = tool::value::make_bytes(tool::slice<uint8_t>(bytes));
  });
}

int32_t pp_get_media_vars(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, [](frame_ctl& f, view*, tool::value& r) { r = f.media_vars_map(); });
}

int32_t pp_set_media_vars(vom_asset_t* a, dv_value* val) {
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  frame_ctl* f = frame_of_asset(a);
  element* e = f ? f->frame_element() : nullptr;
  view* v = e ? e->get_view() : nullptr;
  if (!v || !(given.is_map() || given.is_proxy_of_object())) return 0;
  f->set_media_vars(*v, e, given, false, true);
  return 1;
}

int32_t pp_get_url(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, [](frame_ctl& f, view*, tool::value& r) { r = tool::value(f.url()); });
}

int32_t pp_set_url(vom_asset_t* a, dv_value* val) {
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  frame_ctl* f = frame_of_asset(a);
  return f && f->set_url(given.to_string()) ? 1 : 0;
}

int32_t pp_get_debug_mode(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, [](frame_ctl& f, view*, tool::value& r) { r = tool::value(f.debug_mode); });
}

int32_t pp_set_debug_mode(vom_asset_t* a, dv_value* val) {
  frame_ctl* f = frame_of_asset(a);
  if (!f) return 0;
  f->debug_mode = reinterpret_cast<const tool::value*>(val)->get_bool(false);
  return 1;
}

int32_t pp_get_document(vom_asset_t* a, dv_value* out) {
  return run_member(a, out, [](frame_ctl& f, view*, tool::value& r) {
    r = tool::value::make_null();
    element* e = f.frame_element();
    element* first = e ? e->first_element_child() : nullptr;
    if (first && first->is_document()) r.set_resource(first);
  });
}

vom_property_def_t accessor(const char* name, int32_t (*getter)(vom_asset_t*, dv_value*),
                            int32_t (*setter)(vom_asset_t*, dv_value*)) {
  vom_property_def_t p{};
  p.kind = VOM_PROP_ACCESSOR;
  p.name = dravin::om::atom_of(name);
  p.u.accessor.getter = getter;
  p.u.accessor.setter = setter;
  return p;
}

}  // namespace

const dravin::om::passport* frame_ctl::asset_get_passport() {
  static vom_method_def_t methods[5];
  static vom_property_def_t properties[4];
  static dravin::om::passport p{};
  static std::once_flag once;
  std::call_once(once, [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("loadHtml"), 2, &pp_load_html};
    methods[1] = {nullptr, atom_of("loadFile"), 1, &pp_load_file};
    methods[2] = {nullptr, atom_of("loadEmpty"), 0, &pp_load_empty};
    methods[3] = {nullptr, atom_of("saveFile"), 1, &pp_save_file};
    methods[4] = {nullptr, atom_of("saveBytes"), 0, &pp_save_bytes};
    properties[0] = accessor("mediaVars", &pp_get_media_vars, &pp_set_media_vars);
    properties[1] = accessor("url", &pp_get_url, &pp_set_url);
    properties[2] = accessor("debugMode", &pp_get_debug_mode, &pp_set_debug_mode);
    properties[3] = accessor("document", &pp_get_document, nullptr);
    p.name = atom_of("frame");
    p.methods = methods;
    p.n_methods = 5;
    p.properties = properties;
    p.n_properties = 4;
  });
  return &p;
}

// --- registration -----------------------------------------------------------------------------------

void init_frame_behaviors() {
  struct entry {
    tool::handle<ctl_factory>& slot;
    ctl_factory* factory;
  } entries[] = {
      {the_frame_factory, new list_factory<frame_ctl>("frame")},
      {the_history_factory, new list_factory<history_ctl>("history")},
      {the_frame_set_factory, new list_factory<frame_set_ctl>("frame-set")},
      {the_form_factory, new list_factory<form_ctl>("form")},
      {the_style_bag_factory, new list_factory<style_bag_ctl>("style-bag")},
  };
  for (entry& e : entries) {
    e.slot = e.factory;
    ctl_factory::add(e.factory);
  }
}

}  // namespace html::behavior
