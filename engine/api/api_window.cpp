// The window entries a host needs to run a window: loading documents from
// files, URLs and memory, answering the engine's data requests, style
// sheets and media, measuring, script calls, repainting, the host
// callback, and the fixed answers of the entries this platform does not
// provide.
//
// Script calls name a global function (or a dotted path to one from the
// global object): the name is looked up, never evaluated, so a name that
// reaches a host from outside can only ever name a function.
#include <uv.h>

#include <cstring>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/api/api_value_record.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/view/html_media_vars.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"
#include "platform/window/pl_window.h"

namespace dravin::api {

namespace {

const char16_t child_class_name[] = u"N-CORAL-CHILD";

// The version table: version parts 1, 0, 0, 1, then the revision.
constexpr uint32_t version_table[5] = {1, 0, 0, 1, 100};

// Gives a document that got no script context one, and runs its scripts.
void start_scripts(html::view* v) {
  html::document* d = v->doc();
  if (!d || !d->script_context.is_empty()) return;
  if (dvjs::context* c = dvjs::create_context(v, d)) c->run_script_elements();
}

// Loads the request as the view's document through the view's loader,
// which offers it to the host first and reports its arrival (once each),
// without waiting for data that would come later.
bool load_document(html::view* v, html::request* rq) {
  rq->attach(v);
  const bool have = v->request_now(rq, false) && !rq->delivery_stopped;
  if (!have && !rq->delayed && !rq->done.load()) {
    // Pending on the network: the document loads, and its scripts start,
    // when it arrives.
    const tool::handle<html::view> keep(v);
    v->add_request_callback(rq, [keep](html::request* r) {
      if (r->succeeded && r->data.size() && keep->load_document_from_request(r)) start_scripts(keep);
      return true;
    });
    return false;
  }
  if (!have || !rq->data.size()) {
    rq->unregister();
    return false;
  }
  rq->succeeded = true;
  // The loader delivered already (the host was told); what is left is to
  // show it.
  if (!v->load_document_from_request(rq)) return false;
  start_scripts(v);
  return true;
}

// The resource kind a file name suggests.
int kind_of_name(tool::slice<char> url) {
  const tool::string name(url);
  for (const char* p : {"*.png", "*.gif", "*.jpg", "*.jpeg"})
    if (name.chars().match(p)) return html::REQUEST_IMAGE;
  if (name.chars().match("*.css")) return html::REQUEST_STYLE;
  if (name.chars().match("*.zez") || name.chars().match("*.js")) return html::REQUEST_SCRIPT;
  return html::REQUEST_DOCUMENT;
}

// The live request of the view that the host names; null when the pointer
// is no request of this view (or the request has gone).
tool::handle<html::request> live_request(html::view* v, DV_HREQUEST ptr) {
  if (!ptr) return tool::handle<html::request>();
  tool::mutex_guard guard(&v->lock);
  for (const tool::weak_handle<html::request>& w : v->requests) {
    tool::handle<html::request> rq(w);
    if (rq && static_cast<void*>(rq.ptr()) == ptr) return rq;
  }
  return tool::handle<html::request>();
}

// Sets the view's media type: the type's media variable is true, the
// previous type's false.
void set_media_type(html::view* v, tool::slice<char16_t> type, bool refresh) {
  html::media_var_table& vars = v->get_media_vars();
  const tool::ustring key(u"media-type");
  tool::value previous;
  if (vars.find(key, previous) && previous.is_string()) vars[previous.get_string()] = tool::value(false);
  vars[key] = tool::value(tool::ustring(type));
  // The named types become true; the refresh forces a restyle.
  v->set_media_var_list(type, false, refresh);
}

}  // namespace

const dv_wchar* api_class_name(void) {
  // Child windows are there once the application object is.
  return mswin::app() ? child_class_name : nullptr;
}

uint32_t api_get_version(uint32_t index) {
  if (index < 5) return version_table[index];
  // The table's own version word and its number of slots.
  if (index == DV_VERSION_TABLE) return DV_API_VERSION;
  if (index == DV_VERSION_SLOTS) return DV_API_SLOTS;
  return 0;
}

int32_t api_data_ready_current(DV_HWINDOW w, const dv_wchar*, const uint8_t* data, uint32_t count) {
  const tool::handle<html::view> v = view_of_window(w);
  // The request on offer is the window thread's, during its callback.
  if (!v || !data || !v->is_ui_thread()) return 0;
  html::view_callback* cb = v->get_callback();
  html::request* rq = cb ? cb->offered_request() : nullptr;
  if (!rq) return 0;
  rq->data = tool::array<unsigned char>(tool::slice<unsigned char>(data, count));
  if (!count) cb->served_empty = rq;
  return 1;
}

int32_t api_data_ready(DV_HWINDOW w, const dv_wchar* url, const uint8_t* data, uint32_t count, DV_HREQUEST request) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return 0;
  const tool::array<unsigned char> bytes(tool::slice<unsigned char>(data, data ? count : 0));
  const tool::string u = tool::to_utf8(wide_slice(url));
  // The request is the window thread's: found, filled and completed there.
  return run_on_view<int32_t>(
      v, 1,
      [v, request, bytes, u]() {
        tool::handle<html::request> rq = live_request(v, request);
        if (rq) {
          rq->data = bytes;
          // The reference the host kept the request with comes back here.
          if (rq->host_reference) {
            rq->host_reference = false;
            rq->release();
          }
        } else {
          if (!bytes.size()) return int32_t(0);
          rq = new html::request(u, kind_of_name(u.chars()));
          rq->data = bytes;
          rq->attach(v);
        }
        rq->delayed = false;
        rq->complete(200);
        return int32_t(1);
      },
      int32_t(0));
}

intptr_t api_proc(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  int32_t handled = 0;
  const intptr_t r = api_proc_nd(w, msg, wparam, lparam, &handled);
  return handled ? r : DefWindowProcW(static_cast<HWND>(w), msg, wparam, lparam);
}

intptr_t api_proc_nd(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t* handled) {
  if (!handled) return 0;
  *handled = 0;
  // An engine window's messages are its own thread's: from another thread
  // nothing is done.
  if (const tool::handle<html::view> v = view_of_window(w))
    if (!v->is_ui_thread()) return 0;
  // The engine's window procedure, for a native window of the host's own
  // class as for the engine's.
  bool took = false;
  const LRESULT r = mswin::window::process_message(static_cast<HWND>(w), msg, wparam, lparam, &took);
  if (const tool::handle<mswin::window> ew = mswin::window_from_hwnd(static_cast<HWND>(w)))
    if (ew->close_requested) ew->destroy_window();
  *handled = took ? 1 : 0;
  return r;
}

int32_t api_load_file(DV_HWINDOW w, const dv_wchar* path_or_url) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v || !path_or_url) return 0;
  const tool::string url = url_of_load_name(wide_slice(path_or_url));
  // An empty name, or a current directory that cannot be read, gives no URL.
  if (!url.length()) return 0;
  return run_on_view<int32_t>(v, 0, [v, url]() {
    tool::handle<html::request> rq(new html::request(url, html::REQUEST_DOCUMENT));
    return int32_t(load_document(v, rq) ? 1 : 0);
  });
}

tool::string url_of_load_name(tool::slice<char16_t> name) {
  // A name beginning "/" is an absolute path, whatever characters follow
  // (a ":" in a file name does not make it a URL).
  if (name.length && name.start[0] == u'/') return tool::url::path_to_url(name);
  tool::ustring text(name);
  if (name.starts_with(tool::make_slice(u"../"))) {
    tool::array<char16_t> prefixed(tool::make_slice(u"./"));
    prefixed.push(name);
    text = tool::ustring(tool::slice<char16_t>(prefixed));
  }
  const tool::slice<char16_t> t = text.chars();
  if (t.starts_with(tool::make_slice(u"./"))) {
    char cwd[1024];
    size_t size = sizeof cwd;
    if (uv_cwd(cwd, &size) != 0) return tool::string();
    tool::string path(tool::slice<char>(cwd, uint32_t(size)));
    if (path.length() > 1 && path.chars().ends_with('/')) path = tool::string(path.chars()(0, path.length() - 1));
    // "./x" contributes "/x".
    path = path + tool::to_utf8(t(1, int(t.length)));
    return tool::url::path_to_url(path.chars());
  }
  if (t.match(u"*://*") || (t.match(u"*:*") && !t.contains(u'\\'))) return tool::url::escape(t, false, true);
  return tool::url::path_to_url(t);
}

int32_t api_load_html(DV_HWINDOW w, const uint8_t* html, uint32_t count, const dv_wchar* base_url) {
  const tool::handle<html::view> v = view_of_window(w);
  // No bytes for a count that promises some: nothing to load, and the
  // document shown stays.
  if (!v || (!html && count)) return 0;
  const tool::string base = tool::to_utf8(wide_slice(base_url));
  tool::array<unsigned char> bytes(tool::slice<unsigned char>(html, html ? count : 0));
  return run_on_view<int32_t>(
      v, 1,
      [v, base, bytes]() {
        tool::handle<html::request> rq(new html::request(base, html::REQUEST_DOCUMENT));
        rq->attach(v);
        v->bind_request(rq, nullptr);
        rq->method = tool::string("-push-");
        rq->data = bytes;
        rq->succeeded = true;
        const bool ok = v->load_document_from_request(rq);
        rq->unregister();
        if (ok) start_scripts(v);
        return int32_t(ok ? 1 : 0);
      },
      int32_t(0));
}

void api_set_callback(DV_HWINDOW w, dv_host_callback callback, void* param) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return;
  // Replaced on the window's thread: never while that thread calls the
  // callback it replaces.
  run_on_view<int32_t>(v, 0, [v, callback, param]() {
    tool::mutex_guard guard(&v->lock);
    v->set_callback(new html::window_callback(v, callback, param));
    return int32_t(1);
  });
}

void* api_get_callback_param(DV_HWINDOW w) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return nullptr;
  tool::mutex_guard guard(&v->lock);
  html::view_callback* cb = v->get_callback();
  return cb ? cb->param : nullptr;
}

int32_t api_set_master_css(const uint8_t* utf8, uint32_t count) {
  if (!utf8 || !count) return 0;
  html::set_master_css(tool::slice<uint8_t>(utf8, count), false);
  return 1;
}

int32_t api_append_master_css(const uint8_t* utf8, uint32_t count) {
  if (!utf8 || !count) return 0;
  html::set_master_css(tool::slice<uint8_t>(utf8, count), true);
  return 1;
}

int32_t api_set_css(DV_HWINDOW w, const uint8_t* utf8, uint32_t count, const dv_wchar* base_url,
                    const dv_wchar* media_type) {
  if (!utf8 || !count) return 0;
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return 0;
  tool::slice<char> bytes(reinterpret_cast<const char*>(utf8), count);
  // A leading byte-order mark is not part of the sheet.
  if (bytes.length >= 3 && std::memcmp(bytes.start, "\xEF\xBB\xBF", 3) == 0) bytes = bytes(3, int(bytes.length));
  const tool::ustring text = tool::utf8_to_ustring(bytes);
  const tool::string base = tool::to_utf8(wide_slice(base_url));
  const bool has_media = media_type != nullptr;
  const tool::ustring media(wide_slice(media_type));
  return run_on_view<int32_t>(
      v, 1,
      [v, text, base, has_media, media]() {
        html::document* d = v->doc();
        if (!d) return int32_t(0);
        if (has_media) set_media_type(v, media.chars(), false);
        html::parse_style_sheet_text(tool::string(), text.chars(), d, base, tool::slice<char16_t>());
        d->reset_styles_deep();
        v->add_to_update(d, html::UPDATE_RELAYOUT);
        v->update(false);
        v->invalidate(html::recti(html::pointi(0, 0), v->get_client_size()));
        return int32_t(1);
      },
      int32_t(0));
}

int32_t api_set_media_type(DV_HWINDOW w, const dv_wchar* media_type) {
  if (!media_type) return 0;
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return 0;
  const tool::ustring type(wide_slice(media_type));
  return run_on_view<int32_t>(
      v, 1,
      [v, type]() {
        set_media_type(v, type.chars(), true);
        return int32_t(1);
      },
      int32_t(0));
}

int32_t api_set_media_vars(DV_HWINDOW w, const dv_value* media) {
  if (!media || !is_known(media)) return 0;
  const tool::value m = as_value(media);
  const tool::handle<html::view> v = view_of_window(w);
  // What the host hands over is checked here: only a map (or a script
  // object) carries variables.
  if (!m.is_map() && !m.is_proxy_of_object()) return 1;
  if (!v) {
    // No window: the process-wide dictionary, merged.
    html::set_global_media_vars(m, false);
    return 1;
  }
  return run_on_view<int32_t>(
      v, 1,
      [v, m]() {
        v->set_media_vars(m, false, true);
        return int32_t(1);
      },
      int32_t(0));
}

uint32_t api_get_min_width(DV_HWINDOW w) {
  const tool::handle<html::view> v = view_of_window(w);
  // The document is read on the view's thread alone: it may end there now.
  if (!v) return 0;
  return uint32_t(run_on_view<int32_t>(v, 0, [v]() {
    html::document* d = v->doc();
    if (!d) return int32_t(0);
    v->update(false);
    const int width = d->min_content_width(v);
    return int32_t(width > 0 ? width : 0);
  }));
}

uint32_t api_get_min_height(DV_HWINDOW w, uint32_t width) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return 0;
  return uint32_t(run_on_view<int32_t>(v, 0, [v, width]() {
    html::document* d = v->doc();
    if (!d) return int32_t(0);
    const int height = d->set_width(v, int(width));
    v->update(false);
    return int32_t(height > 0 ? height : 0);
  }));
}

int32_t api_call_function(DV_HWINDOW w, const char* name, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v || !name || (argc && !argv) || (argv && !all_known(argv, argc)) || (result && !is_known(result))) return 0;
  const tool::string fn(name);
  const tool::array<tool::value> args(as_values(argv, argc));
  tool::value* out = result ? &as_value(result) : nullptr;
  return run_on_view<int32_t>(v, 0, [v, fn, args, out]() {
    tool::value r;
    bool threw = false;
    if (!dvjs::call_view_function(v, fn.chars(), args.size(), args.head(), &r, &threw)) return int32_t(0);
    // A thrown error is a failure; the value still carries its message.
    if (out) *out = r;
    return int32_t(threw ? 0 : 1);
  });
}

int32_t api_eval(DV_HWINDOW w, const dv_wchar* script, uint32_t length, dv_value* result) {
  const tool::handle<html::view> v = view_of_window(w);
  // A count without its text is refused, as every entry that takes a text
  // refuses it; a null text of length 0 is the empty script.
  if (!v || (!script && length) || (result && !is_known(result))) return 0;
  const tool::string text = tool::to_utf8(tool::slice<char16_t>(script, script ? length : 0));
  tool::value* out = result ? &as_value(result) : nullptr;
  return run_on_view<int32_t>(v, 0, [v, text, out]() {
    if (!v->doc()) return int32_t(0);
    tool::value r;
    bool threw = false;
    if (!dvjs::eval_in_view(v, text.chars(), &r, &threw)) return int32_t(0);
    if (out) *out = r;
    return int32_t(threw ? 0 : 1);
  });
}

void api_update_window(DV_HWINDOW w) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return;
  run_on_view<int32_t>(v, 0, [v]() {
    v->update(true);
    v->update_window();
    return int32_t(1);
  });
}

int32_t api_stub_19(uintptr_t) { return 0; }
int32_t api_stub_22(uintptr_t, uintptr_t) { return 0; }
intptr_t api_window_message(uintptr_t, uintptr_t) { return 0; }

void api_get_ppi(DV_HWINDOW w, uint32_t* px, uint32_t* py) {
  if (!px || !py) return;
  const tool::handle<html::view> v = view_of_window(w);
  gool::geom::size_t<int> r(96, 96);
  if (v)
    run_on_view<int32_t>(v, 0, [v, &r]() {
      r = v->get_ppi();
      return int32_t(1);
    });
  *px = uint32_t(r.x);
  *py = uint32_t(r.y);
}

int32_t api_get_d2d_factory(void** cell) {
  // The vector back end has no Direct2D factory: the cell stays null.
  if (!cell || *cell) return 0;
  return 1;
}

int32_t api_get_dwrite_factory(void** cell) {
  if (!cell || *cell) return 0;
  return 1;
}

int32_t api_graphics_caps(uint32_t* caps) {
  if (!caps) return 0;
  // The vector back end is this platform's only one.
  *caps = mswin::app() ? 1 : 0;
  return 1;
}

int32_t api_set_home_url(DV_HWINDOW w, const dv_wchar* url) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return 0;
  const tool::string text = tool::to_utf8(wide_slice(url));
  return run_on_view<int32_t>(
      v, 1,
      [v, text]() {
        v->home_url = text;
        return int32_t(1);
      },
      0);
}

}  // namespace dravin::api
