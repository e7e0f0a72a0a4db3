// `new Event(name, init)` and `new CustomEvent(name, init)`: a mouse, key or
// behavior event (custom names make behavior events) that belongs to the
// script, with no target, held by a proxy that owns it.
//
// A mouse event's "clientX"/"clientY" set its positions (relative to the
// element and to the view; there is no target, so both are one), converted
// from the view's logical units to device pixels. "screenX"/"screenY" set
// them only when no client pair is given, as the screen position less the
// screen position of the view's client area, so that the event reads back
// the pair it was given.
#include <cmath>

#include "engine/html/events/html_key_codes.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/events/html_subscription.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/events/xevent.h"

namespace dvjs {

namespace {

// Reads a property of the init object: false (and `out` unchanged) when it
// is undefined, else its conversion to T.
template <class T> bool get_prop(xcontext& c, const char* name, JSValueConst obj, T& out) {
  hvalue v(JS_GetPropertyStr(c, obj, name));
  if (JS_IsException(v)) throw exec_exception();
  if (JS_IsUndefined(v)) return false;
  if constexpr (std::is_same_v<T, bool>)
    out = JS_ToBool(c, v) > 0;
  else
    out = from_js<T>(c, v);
  return true;
}

bool get_bool(xcontext& c, const char* name, JSValueConst obj, bool def) {
  bool b = def;
  get_prop(c, name, obj, b);
  return b;
}

uint32_t init_modifiers(xcontext& c, JSValueConst init, uint32_t word) {
  static const struct {
    const char* name;
    uint32_t bit;
  } keys[] = {{"ctrlKey", 0x01}, {"shiftKey", 0x02}, {"altKey", 0x04}, {"metaKey", 0x10}};
  for (const auto& k : keys)
    if (get_bool(c, k.name, init, false)) word |= k.bit;
  return word;
}

// Device pixels of a pair given in the view's logical units.
gool::geom::point_t<int> to_device(html::view* v, double x, double y) {
  if (!v || !v->px_in_dips()) return gool::geom::point_t<int>(int(std::lround(x)), int(std::lround(y)));
  const gool::geom::size_t<int> p = v->dips_to_px(int(std::lround(x)), int(std::lround(y)));
  return gool::geom::point_t<int>(p.x, p.y);
}

tool::handle<html::event> make_mouse(xcontext& c, const html::subscription& s, JSValueConst init) {
  tool::handle<html::event_mouse> m = new html::event_mouse();
  m->code_word = uint32_t(s.event_code.val());
  m->ns = s.event_namespace;
  m->set_bubbles(false);
  m->set_cancelable(false);
  if (JS_IsUndefined(init)) return m.ptr();
  m->key_state = init_modifiers(c, init, m->key_state);
  double sx = 0, sy = 0, cx = 0, cy = 0;
  const bool screen = get_prop(c, "screenX", init, sx) | get_prop(c, "screenY", init, sy);
  const bool client = get_prop(c, "clientX", init, cx) | get_prop(c, "clientY", init, cy);
  html::view* v = c.get_view();
  if (client) {
    m->pos = m->pos_view = to_device(v, cx, cy);
  } else if (screen) {
    const gool::geom::point_t<int> origin = v ? v->get_client_position() : gool::geom::point_t<int>();
    const gool::geom::point_t<int> at(int(std::lround(sx)) - origin.x, int(std::lround(sy)) - origin.y);
    m->pos_view = at;
    m->pos = at;
  }
  int button = 0;
  if (get_prop(c, "button", init, button)) m->button_state = 1u << (uint32_t(button) & 31);
  int buttons = 0;
  if (get_prop(c, "buttons", init, buttons)) m->button_state = uint32_t(buttons);
  return m.ptr();
}

// The UTF-8 text's first code point: 0 for empty text, U+FFFD for a
// malformed sequence.
uint32_t first_utf8_code_point(const tool::string& t) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(t.c_str());
  const size_t n = size_t(t.length());
  if (!n) return 0;
  const unsigned c0 = p[0];
  if (c0 < 0x80) return c0;
  int extra = c0 >= 0xF0 && c0 < 0xF5 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC2 ? 1 : -1;
  if (c0 >= 0xF5) extra = -1;
  if (extra < 0 || n < size_t(extra) + 1) return 0xFFFD;
  uint32_t cp = c0 & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0xFFFD;
  return cp;
}

tool::handle<html::event> make_key(xcontext& c, const html::subscription& s, JSValueConst init) {
  tool::handle<html::event_key> k =
      new html::event_key(nullptr, uint32_t(s.event_code.val()), 0, html::current_key_state);
  k->ns = s.event_namespace;
  if (JS_IsUndefined(init)) return k.ptr();
  k->key_state = init_modifiers(c, init, k->key_state);
  tool::string text;
  const uint32_t code = k->event_code();
  if (get_prop(c, "key", init, text) && code == html::KEY_CHAR) {
    k->key_code = first_utf8_code_point(text);
  } else if (get_prop(c, "code", init, text) && code <= html::KEY_UP && text.length()) {
    for (const html::key_code_def& d : html::key_code_defs)
      if (d.code >= 1 && d.code <= int32_t(html::KEY_CONTEXT_MENU) && d.code != int32_t(html::KEY_ALT) &&
          d.name == text.chars()) {
        k->key_code = uint32_t(d.code);
        break;
      }
  }
  return k.ptr();
}

tool::handle<html::event> make_behavior(const html::subscription& s) {
  tool::handle<html::event_behavior> b = new html::event_behavior(nullptr, nullptr, uint32_t(s.event_code.val()), 0);
  b->name = s.event_name;
  b->ns = s.event_namespace;
  b->set_bubbles(false);
  b->set_cancelable(false);
  return b.ptr();
}

}  // namespace

JSValue event_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    if (argc < 1 || !JS_IsString(argv[0])) throw om::type_error("expecting event type name");
    hvalue proto(JS_GetPropertyStr(ctx, new_target, "prototype"));
    if (JS_IsException(proto)) return JS_EXCEPTION;
    hvalue obj(JS_NewObjectProtoClass(ctx, proto, class_ids::event));
    if (JS_IsException(obj)) return JS_EXCEPTION;
    const JSValueConst init = argc >= 2 && JS_IsObject(argv[1]) ? argv[1] : JS_UNDEFINED;

    const tool::ustring name = from_js<tool::ustring>(ctx, argv[0]);
    html::subscription s;
    s.parse(name.chars());
    tool::handle<html::event> e;
    switch (s.event_group.is_defined() ? uint32_t(s.event_group.val()) : 0u) {
      case html::EVENT_GROUP_MOUSE: e = make_mouse(c, s, init); break;
      case html::EVENT_GROUP_KEY: e = make_key(c, s, init); break;
      case html::EVENT_GROUP_BEHAVIOR: e = make_behavior(s); break;
      default: throw om::type_error("unsupported event type");
    }
    tool::handle<html::event_proxy> p = new html::event_proxy(e);
    if (!JS_IsUndefined(init)) {
      p->set_bubbles(get_bool(c, "bubbles", init, false));
      p->set_cancelable(get_bool(c, "cancelable", init, false));
      tool::value data;
      if (get_prop(c, "detail", init, data) || get_prop(c, "data", init, data)) p->set_data(data);
    }
    p->add_ref();
    JS_SetOpaque(obj, p.ptr());
    return obj.detach();
  } catch (om::error& err) {
    return err.raise(ctx);
  } catch (exec_exception&) {
    return JS_EXCEPTION;
  }
}

}  // namespace dvjs
