// Windows opened by scripts: `new Window(params)` reads its parameter object
// into a creation record and asks the application for the window.
#include <cstring>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_length.h"
#include "engine/html/view/html_application.h"
#include "engine/html/view/html_window.h"
#include "engine/html/view/html_window_params.h"
#include "engine/tool/tl_url.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/values/xlength.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

hvalue key(xcontext& c, JSValueConst obj, const char* name) {
  hvalue v(JS_GetPropertyStr(c, obj, name));
  if (JS_IsException(v)) throw exec_exception();
  return v;
}

bool missing(JSValueConst v) { return JS_IsUndefined(v) || JS_IsUninitialized(v); }

// One length key in device pixels (a number is one already; CSS texts and
// Length objects are converted): percentages of the parent window's
// screen box (its width for "x" and "width", its height for "y" and
// "height"); undefined stays undefined.
tool::int_v window_length_reader(xcontext& c, JSValueConst params, const char* name, html::view* parent,
                                 bool horizontal) {
  const hvalue v = key(c, params, name);
  if (missing(v)) return tool::int_v();
  // a number counts in device pixels, whatever the resolution
  if (JS_IsNumber(v)) return tool::int_v(from_js<int>(c, v));
  const html::length_v l = length_from_value(c, v);
  const html::recti box = parent ? parent->get_screen_box() : html::recti();
  const float reference = float(horizontal ? box.width() : box.height());
  return tool::int_v(int(length_pixels(c, nullptr, l, reference, horizontal)));
}

// A URL as a script wrote it, made safe to resolve: backslashes become "/",
// every byte outside the URL-safe set becomes %XX, spaces stay.
tool::string escape_keeping_spaces(const tool::string& url) {
  tool::string out;
  const char* p = url.c_str();
  const char* end = p + url.length();
  while (p < end) {
    const char* sp = static_cast<const char*>(memchr(p, ' ', size_t(end - p)));
    const char* stop = sp ? sp : end;
    out += tool::url::escape(tool::slice<char>(p, uint32_t(stop - p)), false, true).chars();
    if (sp) out += ' ';
    p = sp ? sp + 1 : end;
  }
  return out;
}

xview* window_parent_of(xcontext& c, JSValueConst v) {
  if (missing(v)) return nullptr;
  return window_from_js(c, v);  // "Window was deleted" for anything but a live Window
}

}  // namespace

tool::handle<html::view> xview::create_window(xcontext& c, JSValueConst params, JSValueConst script, html::view* parent,
                                              int type) {
  html::window_params p;
  p.type = uint16_t(type);
  if (type) p.set_type(type);
  {
    const hvalue t = key(c, params, "type");
    if (!missing(t)) p.set_type(from_js<int>(c, t));
  }
  if (!parent) parent = window_parent_of(c, key(c, params, "parent"));
  if (!parent) {
    parent = c.get_view();
    p.parent_implied = true;
  }
  html::document* caller_doc = c.get_document();
  p.debug = (caller_doc ? caller_doc->is_debug_mode() : html::view::debug_mode_default) ? 1 : 0;
  p.parent = parent;

  const hvalue url_value = key(c, params, "url");
  tool::string url = missing(url_value) ? tool::string() : from_js<tool::string>(c, url_value);
  tool::handle<html::request> rq(new html::request(url, html::REQUEST_DOCUMENT));
  // The window's document never has more trust than the caller, and what it
  // loads is loaded for the caller.
  c.name_as_requester(rq);
  const hvalue markup = key(c, params, "html");
  hvalue tree;  // a virtual node the window's document is built from
  if (JS_IsString(markup)) {
    const tool::string text = from_js<tool::string>(c, markup);
    rq->data = tool::array<unsigned char>(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(text.c_str()), uint32_t(text.length())));
    p.data = rq->data;
  } else if (is_vnode(c, markup)) {
    tree = markup;
  } else {
    if (url.is_empty()) throw om::type_error("either url or html are required");
    if (parent && parent->doc()) {
      url = html::combine_url(parent->doc()->get_url().src.chars(), escape_keeping_spaces(url).chars());
      rq->url = url;
    }
  }
  p.url = url;

  const hvalue caption = key(c, params, "caption");
  p.caption = missing(caption) ? tool::ustring(u"(no caption)") : from_js<tool::ustring>(c, caption);
  const hvalue alignment = key(c, params, "alignment");
  p.alignment = missing(alignment) ? 5 : from_js<int>(c, alignment);
  const hvalue screen = key(c, params, "screen");
  if (!missing(screen)) p.screen = from_js<int>(c, screen);
  p.width = window_length_reader(c, params, "width", parent, true);
  p.height = window_length_reader(c, params, "height", parent, false);
  p.x = window_length_reader(c, params, "x", parent, true);
  p.y = window_length_reader(c, params, "y", parent, false);
  p.client = from_js<bool>(c, key(c, params, "client"));
  const optional_bool direct = from_js<optional_bool>(c, key(c, params, "direct"));
  if (direct.is_defined()) p.direct = int(direct.val());
  const hvalue type_again = key(c, params, "type");
  p.set_type_only(missing(type_again) ? 5 : from_js<int>(c, type_again));
  const hvalue state = key(c, params, "state");
  p.state = missing(state) ? html::WINDOW_SHOWN : from_js<int>(c, state);
  const hvalue parameters = key(c, params, "parameters");

  auto* app = dynamic_cast<html::application*>(gool::app());
  tool::handle<html::view> v = app ? app->create_window(p) : tool::handle<html::view>();
  auto* w = dynamic_cast<xview*>(v.ptr());
  if (!w) {
    if (v) v->destroy_window();
    return nullptr;
  }
  // what the window shows has no more trust than its maker, while it has
  // no document too
  w->maker_trust = c.trust_level();
  // the window's scripts find these from their first line on
  if (JS_IsObject(script)) bind_window_object(c, script, w);
  w->parameters = parameters;
  w->parameters_party = c.party();
  rq->attach(v);
  if (tree.is_defined()) {
    w->load_vnode_document(tree, parent, c.trust_level(), c.origin());
  } else if (rq->data.size()) {
    v->bind_request(rq, nullptr);
    rq->succeeded = true;
    v->load_document_from_request(rq);
  } else if (!url.is_empty()) {
    w->load_document_by_request(rq);
  }
  rq->unregister();
  // The rectangle is the window's: the view grew a client-sized one by the
  // frame already.
  w->move_window(v->initial_window_rect(p), false);
  v->show_window(p.state);
  // A state the document asks for wins over the one the script gave.
  if (html::document* d = v->doc()) v->apply_window_state_attribute(d);
  return v;
}

JSValue window_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  if (argc < 1 || !JS_IsObject(argv[0])) return JS_ThrowTypeError(ctx, "invalid window creation parameters");
  hvalue proto(JS_GetPropertyStr(ctx, new_target, "prototype"));
  if (JS_IsException(proto)) return JS_EXCEPTION;
  hvalue obj(JS_NewObjectProtoClass(ctx, proto, window_class_id));
  if (JS_IsException(obj)) return JS_EXCEPTION;
  xcontext c(ctx);
  try {
    tool::handle<html::view> v = xview::create_window(c, argv[0], obj, nullptr, html::WINDOW_FRAME);
    if (!v) return JS_ThrowTypeError(ctx, "the window could not be created");
    return view_to_js(ctx, v);
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (exec_exception&) {
    return JS_EXCEPTION;
  }
}

}  // namespace dvjs
