// Text drawing and measuring on the drawing context, Graphics.Text and
// Graphics.TextMetrics.
#include "engine/xdomjs/graphics/xgraphics_text.h"

#include <cmath>
#include <iterator>

#include "engine/gool/gool_font.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

JSClassID text_class_id = 0;
JSClassID text_metrics_class_id = 0;

class xtext : public tool::resource {
 public:
  tool::handle<gool::text_layout> layout;
};

class xtext_metrics : public tool::resource {
 public:
  tool::handle<gool::text_layout> layout;
  gool::rectf box;
  float width = 0;
  float font_ascent = 0, font_descent = 0;
};

float pixel_ratio(html::view* v) {
  const float p = v ? float(v->get_ppi().y) / 96.0f : 1.0f;
  return p > 0 ? p : 1.0f;
}

// The text's alignment as left (1), center (2) or right (3): the start
// side of the element's direction for "auto", "start" and "justify", the
// end side for "end".
int horizontal_alignment(xgraphics* g) {
  switch (g->text_align) {
    case 1:
    case 2:
    case 3: return g->text_align;
    default: break;
  }
  html::element* e = g->element.ptr();
  html::view* v = g->view.ptr();
  const bool rtl = e && v && e->is_rtl(v);
  const bool end = g->text_align == 6;
  return end != rtl ? 3 : 1;
}

}  // namespace

gool::text_layout* text_layout_of(JSValueConst v) {
  xtext* t = text_class_id ? static_cast<xtext*>(JS_GetOpaque(v, text_class_id)) : nullptr;
  return t ? t->layout.ptr() : nullptr;
}

gool::rectf place_text(xgraphics* g, gool::text_layout* t, gool::pointf at) {
  const float p = pixel_ratio(g->view.ptr());
  t->prepare();
  const gool::sizef sz = t->box_size();
  const float w = sz.x / p, h = sz.y / p;
  float x = at.x, y = at.y;
  switch (horizontal_alignment(g)) {
    case 2: x -= w / 2; break;
    case 3: x -= w; break;
    default: break;
  }
  switch (g->text_baseline) {
    case 2:
    case 9: y -= h / 2; break;
    case 3:
    case 8: y -= h; break;
    case 6: y -= (t->line_count() > 0 ? float(t->line_info(0).baseline + t->line_info(0).y) : 0.0f) / p; break;
    default: break;
  }
  return gool::rectf(x, y, x + w, y + h);
}

// --- the context's text members ----------------------------------------------------------------

namespace {

tool::ustring font_of(gool::graphics* gx) {
  font_setting* f = gx ? dynamic_cast<font_setting*>(gx->state_resource()) : nullptr;
  return f ? f->font : tool::ustring();
}

// The text a drawing step lays out: every white-space character (tab, line
// feed, form feed, carriage return) becomes a space, and nothing collapses,
// so "a  b" is wider than "a b" and one line however the text breaks.
tool::ustring canvas_text_of(const tool::ustring& text) {
  tool::ustring out = text;
  for (const char16_t ch : {u'\t', u'\n', u'\f', u'\r'}) out.replace(ch, u' ');
  return out;
}

tool::handle<gool::text_layout> new_layout(html::view* v, html::element* owner, const tool::ustring& text,
                                           const tool::ustring& font) {
  const tool::ustring shown = canvas_text_of(text);
  tool::handle<gool::text_layout> t = v ? v->create_text_layout(shown.chars()) : nullptr;
  if (!t) return t;
  if (owner) t->set_owner(owner, tool::slice<char16_t>());
  // "pre" keeps the runs of spaces the author wrote; the font follows.
  tool::ustring css(tool::make_slice(u"white-space:pre;"));
  if (font.length()) {
    css += tool::make_slice(u"font:");
    css += font.chars();
  }
  t->set_style(css.chars());
  t->prepare();
  t->set_width(t->max_width());
  return t;
}

}  // namespace

tool::handle<gool::text_layout> xgraphics::layout_for(xcontext& c, const tool::ustring& text) {
  gool::graphics* gx = gfx;
  tool::resource* font = gx ? gx->state_resource() : nullptr;
  html::element* e = element.ptr();
  for (layout_entry& entry : layout_cache)
    if (entry.layout && entry.font.ptr() == font && entry.element.ptr() == e && entry.text == text) {
      entry.layout->set_width(entry.layout->max_width());
      return entry.layout;
    }
  tool::handle<gool::text_layout> t = new_layout(c.get_view(), e, text, font_of(gx));
  if (!t) return t;
  layout_entry made{text, e, font, t};
  if (layout_cache.length() < int(layout_cache_size)) {
    layout_cache.push(made);
  } else {
    layout_cache[int(cache_next)] = made;
    cache_next = (cache_next + 1) % layout_cache_size;
  }
  return t;
}

JSValue gx_get_font(xcontext& c, xgraphics*) { return c.to_js<tool::string>(tool::string()); }

void gx_set_font(xcontext& c, xgraphics* g, JSValueConst v) {
  const tool::ustring font = c.from_js<tool::ustring>(v);
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return;
  tool::handle<font_setting> f(new font_setting());
  f->font = font;
  gx->set_state_resource(f);
}

namespace {

JSValue draw_text_member(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  (void)float_arg(c, argc, argv, 3);
  const float y = float_arg(c, argc, argv, 2), x = float_arg(c, argc, argv, 1);
  const tool::ustring text = argc > 0 ? c.from_js<tool::ustring>(argv[0]) : tool::ustring();
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  tool::handle<gool::text_layout> t = g->layout_for(c, text);
  if (!t) return chained(c, g);
  g->on_draw();
  const gool::rectf box = place_text(g, t, gool::pointf(x, y));
  const float p = pixel_ratio(g->view.ptr());
  gool::graphics::state_guard state(gx);
  // the layout measures in device pixels: one drawing unit is one CSS pixel
  gx->translate(box.p1.x, box.p1.y);
  gx->scale(1 / p, 1 / p, 0, 0);
  gx->draw_text_layout(t, gool::pointf(0, 0), gx->fill_color());
  return chained(c, g);
}

}  // namespace

JSValue gx_fill_text(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  return draw_text_member(c, g, argc, argv);
}
JSValue gx_stroke_text(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  return draw_text_member(c, g, argc, argv);
}

JSValue gx_measure_text(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const tool::ustring text = argc > 0 ? c.from_js<tool::ustring>(argv[0]) : tool::ustring();
  tool::handle<xtext_metrics> m(new xtext_metrics());
  html::view* v = c.get_view();
  if (v && g) {
    gool::graphics* gx = g->get_graphics(c);
    m->layout = new_layout(v, c.get_document(), text, font_of(gx));
    if (m->layout) {
      const float p = pixel_ratio(v);
      m->box = place_text(g, m->layout, gool::pointf(0, 0));
      m->width = m->layout->box_size().x / p;
      if (gool::font* f = v->get_font(m->layout->used_style())) {
        m->font_ascent = float(f->ascent) / p;
        m->font_descent = float(f->descent) / p;
      }
    }
  }
  if (!text_metrics_class_id) return JS_NULL;
  return wrap_resource(c, text_metrics_class_id, m);
}

// --- Graphics.Text -----------------------------------------------------------------------------

namespace {

using text_method = JSValue (*)(xcontext& c, xtext* t, int argc, JSValueConst* argv);

xtext* xtext_of(JSValueConst v) {
  return text_class_id ? static_cast<xtext*>(JS_GetOpaque(v, text_class_id)) : nullptr;
}

template <text_method F> JSValue js_text(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    xtext* t = xtext_of(self);
    if (!t) throw om::type_error("Text expected");
    return F(c, t, argc, argv);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue ustring_js(xcontext& c, tool::slice<char16_t> s) { return c.to_js<tool::ustring>(tool::ustring(s)); }

JSValue t_lines(xcontext& c, xtext* t, int, JSValueConst*) {
  return JS_NewInt32(c, t->layout && t->layout->prepare() ? t->layout->line_count() : 0);
}
JSValue t_get_chars(xcontext& c, xtext* t, int, JSValueConst*) {
  return t->layout ? ustring_js(c, t->layout->get_text()) : ustring_js(c, tool::slice<char16_t>());
}
JSValue t_set_chars(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  const tool::ustring s = argc ? c.from_js<tool::ustring>(argv[0]) : tool::ustring();
  if (t->layout) t->layout->set_text(s.chars());
  return JS_UNDEFINED;
}
JSValue t_get_font(xcontext& c, xtext* t, int, JSValueConst*) {
  return c.to_js<tool::ustring>(t->layout ? t->layout->get_font() : tool::ustring());
}
JSValue t_set_font(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  const tool::ustring s = argc ? c.from_js<tool::ustring>(argv[0]) : tool::ustring();
  if (t->layout) t->layout->set_font(s.chars());
  return JS_UNDEFINED;
}
JSValue t_get_style(xcontext& c, xtext* t, int, JSValueConst*) {
  return c.to_js<tool::ustring>(t->layout ? t->layout->get_style() : tool::ustring());
}
JSValue t_set_style(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  const tool::ustring s = argc ? c.from_js<tool::ustring>(argv[0]) : tool::ustring();
  if (t->layout) t->layout->set_style(s.chars());
  return JS_UNDEFINED;
}
JSValue t_get_class(xcontext& c, xtext* t, int, JSValueConst*) {
  return c.to_js<tool::ustring>(t->layout ? t->layout->get_class() : tool::ustring());
}
JSValue t_set_class(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  const tool::ustring s = argc ? c.from_js<tool::ustring>(argv[0]) : tool::ustring();
  if (t->layout) t->layout->set_class(s.chars());
  return JS_UNDEFINED;
}

JSValue floats_js(xcontext& c, std::initializer_list<float> items) {
  tool::array<float> a;
  for (float f : items) a.push(f);
  return to_js<tool::slice<float>>(c, tool::slice<float>(a));
}

JSValue t_width(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  const float p = pixel_ratio(c.get_view());
  if (argc > 0 && JS_IsNumber(argv[0])) {
    const double w = c.from_js<double>(argv[0]) * p;
    if (t->layout && w >= 0 && w < 1e9) t->layout->set_width(float(int(w)));
    return wrap_resource(c, text_class_id, t);
  }
  if (!t->layout || !t->layout->prepare()) return floats_js(c, {0, 0, 0});
  return floats_js(c, {t->layout->min_width() / p, t->layout->max_width() / p, t->layout->box_size().x / p});
}

JSValue t_height(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  const float p = pixel_ratio(c.get_view());
  if (argc > 0 && JS_IsNumber(argv[0])) {
    const double h = c.from_js<double>(argv[0]) * p;
    if (t->layout && h >= 0 && h < 1e9) t->layout->set_height(float(int(h)));
    return wrap_resource(c, text_class_id, t);
  }
  if (!t->layout || !t->layout->prepare()) return floats_js(c, {0, 0});
  return floats_js(c, {t->layout->content_height() / p, t->layout->box_size().y / p});
}

bool line_of(xcontext& c, xtext* t, int argc, JSValueConst* argv, gool::text_line_info& out) {
  const int n = argc > 0 ? c.from_js<int>(argv[0]) : 0;
  if (!t->layout || !t->layout->prepare()) return false;
  if (uint32_t(n) >= uint32_t(t->layout->line_count())) return false;
  out = t->layout->line_info(n);
  return true;
}

JSValue t_line_metrics(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  gool::text_line_info li;
  if (!line_of(c, t, argc, argv, li)) return JS_NewArray(c);
  const float p = pixel_ratio(c.get_view());
  return floats_js(c, {float(li.y) / p, float(li.height) / p, float(li.baseline) / p});
}

JSValue t_line_chars(xcontext& c, xtext* t, int argc, JSValueConst* argv) {
  gool::text_line_info li;
  if (!line_of(c, t, argc, argv, li)) return ustring_js(c, tool::slice<char16_t>());
  const tool::slice<char16_t> all = t->layout->get_text();
  const uint32_t start = std::min(uint32_t(std::max(li.start, 0)), all.length);
  const uint32_t count = std::min(uint32_t(std::max(li.length, 0)), all.length - start);
  return ustring_js(c, tool::slice<char16_t>(all.start + start, count));
}

template <text_method F> JSValue js_text_get(JSContext* ctx, JSValueConst self) {
  return js_text<F>(ctx, self, 0, nullptr);
}
template <text_method F> JSValue js_text_set(JSContext* ctx, JSValueConst self, JSValueConst v) {
  JSValueConst argv[1] = {v};
  return js_text<F>(ctx, self, 1, argv);
}

#define DVJS_TEXT_ACCESSOR(n, g, s) DVJS_ACCESSOR(n, js_text_get<&g>, js_text_set<&s>)

const JSCFunctionListEntry text_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Graphics.Text", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("lines", js_text_get<&t_lines>),
    DVJS_TEXT_ACCESSOR("chars", t_get_chars, t_set_chars),
    DVJS_TEXT_ACCESSOR("font", t_get_font, t_set_font),
    DVJS_TEXT_ACCESSOR("style", t_get_style, t_set_style),
    DVJS_TEXT_ACCESSOR("class", t_get_class, t_set_class),
    JS_CFUNC_DEF("width", 1, js_text<&t_width>),
    JS_CFUNC_DEF("height", 1, js_text<&t_height>),
    JS_CFUNC_DEF("lineMetrics", 1, js_text<&t_line_metrics>),
    JS_CFUNC_DEF("lineChars", 1, js_text<&t_line_chars>),
};

JSValue js_text_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  const bool one = argc == 1 && JS_IsString(argv[0]);
  const bool two = argc == 2 && JS_IsString(argv[0]) && JS_IsString(argv[1]);
  if (!one && !two) return JS_ThrowTypeError(ctx, "wrong text initialization parameters");
  JSValue obj = construct_object(ctx, new_target, text_class_id);
  if (JS_IsException(obj)) return obj;
  xcontext c(ctx);
  tool::handle<xtext> t(new xtext());
  if (html::view* v = c.get_view()) {
    const tool::ustring text = c.from_js<tool::ustring>(argv[0]);
    t->layout = v->create_text_layout(text.chars());
    if (t->layout) {
      const tool::ustring cls = two ? c.from_js<tool::ustring>(argv[1]) : tool::ustring();
      t->layout->set_owner(c.get_document(), cls.chars());
    }
  }
  t->add_ref();
  JS_SetOpaque(obj, t.ptr());
  return obj;
}

// --- Graphics.TextMetrics ----------------------------------------------------------------------

xtext_metrics* metrics_of(JSValueConst v) {
  return text_metrics_class_id ? static_cast<xtext_metrics*>(JS_GetOpaque(v, text_metrics_class_id)) : nullptr;
}

template <float (*F)(const xtext_metrics&)> JSValue js_metric(JSContext* ctx, JSValueConst self) {
  xtext_metrics* m = metrics_of(self);
  if (!m) return JS_ThrowTypeError(ctx, "TextMetrics expected");
  return JS_NewFloat64(ctx, double(F(*m)));
}

float m_width(const xtext_metrics& m) { return m.width; }
float m_left(const xtext_metrics& m) { return m.box.p1.x; }
float m_right(const xtext_metrics& m) { return m.box.p2.x; }
float m_ascent(const xtext_metrics& m) { return std::fabs(m.box.p1.y); }
float m_descent(const xtext_metrics& m) { return std::fabs(m.box.p2.y); }
float m_font_ascent(const xtext_metrics& m) { return m.font_ascent; }
float m_font_descent(const xtext_metrics& m) { return m.font_descent; }
float m_zero(const xtext_metrics&) { return 0; }

const JSCFunctionListEntry metrics_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Graphics.TextMetrics", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("width", js_metric<&m_width>),
    DVJS_GETTER("actualBoundingBoxLeft", js_metric<&m_left>),
    DVJS_GETTER("actualBoundingBoxRight", js_metric<&m_right>),
    DVJS_GETTER("actualBoundingBoxAscent", js_metric<&m_ascent>),
    DVJS_GETTER("actualBoundingBoxDescent", js_metric<&m_descent>),
    DVJS_GETTER("emHeightAscent", js_metric<&m_ascent>),
    DVJS_GETTER("emHeightDescent", js_metric<&m_descent>),
    DVJS_GETTER("fontBoundingBoxAscent", js_metric<&m_font_ascent>),
    DVJS_GETTER("fontBoundingBoxDescent", js_metric<&m_font_descent>),
    DVJS_GETTER("alphabeticBaseline", js_metric<&m_zero>),
    DVJS_GETTER("hangingBaseline", js_metric<&m_zero>),
    DVJS_GETTER("ideographicBaseline", js_metric<&m_zero>),
};

JSValue js_metrics_constructor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  JSValue obj = construct_object(ctx, new_target, text_metrics_class_id);
  if (JS_IsException(obj)) return obj;
  xtext_metrics* m = new xtext_metrics();
  m->add_ref();
  JS_SetOpaque(obj, m);
  return obj;
}

}  // namespace

void init_text_class(JSContext* ctx, JSValueConst parent) {
  static const JSClassDef def = {"GraphicsText", resource_finalizer, nullptr, nullptr, nullptr};
  register_graphics_class(ctx, parent, &text_class_id, &def, text_proto, int(std::size(text_proto)), nullptr, 0,
                          js_text_constructor, "Text");
}

void init_text_metrics_class(JSContext* ctx, JSValueConst parent) {
  static const JSClassDef def = {"TextMetrics", resource_finalizer, nullptr, nullptr, nullptr};
  register_graphics_class(ctx, parent, &text_metrics_class_id, &def, metrics_proto, int(std::size(metrics_proto)),
                          nullptr, 0, js_metrics_constructor, "TextMetrics");
}

}  // namespace dvjs
