// Windows opened by scripts: `new Window(params)` reads its parameter object
// into a creation record and asks the application for the window.
#include <cstring>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_length.h"
#include "engine/html/view/html_application.h"
#include "engine/html/view/html_monitor.h"
#include "engine/html/view/html_window.h"
#include "engine/html/view/html_window_params.h"
#include "engine/tool/tl_url.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xlength.h"
#include "engine/xdomjs/xreactor.h"
#include "engine/xdomjs/xview.h"
#include "engine/xdomjs/xwindow.h"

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

html::recti work_area_of(int index) {
  html::monitor_info m;
  auto* a = dynamic_cast<html::application*>(gool::app());
  if (!a) return html::recti();
  if (!a->get_monitor_info(index, m) && !a->get_monitor_info(0, m)) return html::recti();
  return m.work;
}

// The work area of the monitor that holds the point (monitor 0 for none).
html::recti work_area_at(int x, int y) {
  auto* a = dynamic_cast<html::application*>(gool::app());
  const int n = a ? a->monitor_count() : 0;
  for (int i = 0; i < n; ++i) {
    html::monitor_info m;
    if (a->get_monitor_info(i, m) && x >= m.monitor.left() && x < m.monitor.right() && y >= m.monitor.top() &&
        y < m.monitor.bottom())
      return m.work;
  }
  return work_area_of(0);
}

// The point of a rectangle that a keypad digit names (7 8 9 top, 4 5 6
// middle, 1 2 3 bottom).
html::pointi keypad_point(const html::recti& r, int digit) {
  const int col = (digit - 1) % 3, row = 2 - (digit - 1) / 3;
  return html::pointi(r.left() + r.width() * col / 2, r.top() + r.height() * row / 2);
}

// A length the document's root declares for the window ("window-width",
// "window-height"; a bare number counts in dip) in device pixels, its
// percentages of the box's side; undefined when it declares none.
tool::int_v declared_window_length(html::view* v, html::document* d, const char* name, const html::recti& box,
                                   bool vertical) {
  const html::symbol_v sym(gool::symbol_of(tool::string(name)).id());
  if (!d->attributes.exists(sym)) return tool::int_v();
  html::length_v l;
  l.parse(d->attributes.get(sym).chars(), 2);
  if (l.is_undefined()) return tool::int_v();
  return tool::int_v(l.pixels_int(html::length_v(16.0, html::unit_type::px), box.width(), box.height(), vertical, v));
}

// Where a new window goes: in the box (the monitor asked for, the monitor
// at (x, y), the parent's or its own screen box), at the size given (half
// the box's for a side not given). Without a width, a window that has a
// document takes its size from it: the width its root declares, else its
// content width, and the height it declares, else the height given, else
// its content height at that width. 0 becomes 300 x 150. Then at (x, y)
// or centred, by its alignment (1-9 on the box's keypad point or on (x,
// y); -1..-9 on the parent's), and moved into the box.
html::recti placement(const html::window_params& p, html::view* parent, html::view* self) {
  html::recti box;
  if (p.screen.is_defined()) box = work_area_of(p.screen.val());
  else if (p.x.is_defined()) box = work_area_at(p.x.val(), p.y.val());
  else if (parent) box = parent->get_screen_box();
  else box = self->get_screen_box();
  int w = p.width.is_defined() ? p.width.val() : box.width() / 2;
  int h = p.height.is_defined() ? p.height.val() : box.height() / 2;
  if (html::document* d = self->doc(); d && !p.width.is_defined()) {
    const tool::int_v dw = declared_window_length(self, d, "window-width", box, false);
    w = dw.is_defined() ? dw.val() : d->max_content_width(self);
    const tool::int_v dh = declared_window_length(self, d, "window-height", box, true);
    h = dh.is_defined() ? dh.val() : p.height.is_defined() ? p.height.val() : d->set_width(self, w);
  }
  if (w == 0) w = 300;
  if (h == 0) h = 150;
  html::recti r(html::pointi(p.x.val(), p.y.val()), html::sizei(w, h));
  if (!p.x.is_defined()) r = html::recti(html::pointi(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2),
                                          html::sizei(w, h));
  auto put = [&](html::pointi target, int digit) {
    const html::pointi own = keypad_point(r, digit);
    r += html::pointi(target.x - own.x, target.y - own.y);
  };
  if (p.alignment >= 1 && p.alignment <= 9) {
    const bool at_point = p.x.is_defined() && p.y.is_defined();
    put(at_point ? html::pointi(p.x.val(), p.y.val()) : keypad_point(box, p.alignment), p.alignment);
  } else if (p.alignment <= -1 && p.alignment >= -9) {
    html::view* around = parent ? parent : self->get_parent();
    if (around) put(keypad_point(around->get_window_box(), -p.alignment), -p.alignment);
  }
  // into the box
  if (r.right() > box.right()) r += html::pointi(box.right() - r.right(), 0);
  if (r.left() < box.left()) r += html::pointi(box.left() - r.left(), 0);
  if (r.bottom() > box.bottom()) r += html::pointi(0, box.bottom() - r.bottom());
  if (r.top() < box.top()) r += html::pointi(0, box.top() - r.top());
  return r;
}

} // namespace

tool::handle<html::view> xview::create_window(xcontext& c, JSValueConst params, JSValueConst script,
                                              html::view* parent, int type) {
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
  if (JS_IsObject(script)) bind_window_object(c, script, w, c.trust_level());
  w->parameters = parameters;
  w->parameters_trust = c.trust_level();
  rq->attach(v);
  if (tree.is_defined()) {
    w->load_vnode_document(tree, parent, c.trust_level());
  } else if (rq->data.size()) {
    v->bind_request(rq, nullptr);
    rq->succeeded = true;
    v->load_document_from_request(rq);
  } else if (!url.is_empty()) {
    w->load_document_by_request(rq);
  }
  rq->unregister();
  w->move_window(placement(p, parent, w), p.client);
  v->show_window(p.state);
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

} // namespace dvjs
