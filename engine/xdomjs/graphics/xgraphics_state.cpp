// Graphics members that set and read the drawing state: paints, line
// settings, alignment, opacity, composite operation, save and restore, and
// the transforms.
#include <cmath>
#include <iterator>

#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/graphics/xbrush.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/values/xcolor.h"
#include "engine/xdomjs/values/xgeometry.h"
#include "engine/xdomjs/xclass.h"

namespace dvjs {

namespace {

struct enum_entry {
  int value;
  const char* name;
};

const enum_entry line_caps[] = {{0, "butt"}, {2, "round"}, {1, "square"}};
const enum_entry line_joins[] = {{0, "miter"}, {2, "round"}, {1, "bevel"}};
const enum_entry text_aligns[] = {{0, "auto"},    {1, "left"},  {3, "right"}, {2, "center"},
                                  {4, "justify"}, {5, "start"}, {6, "end"}};
const enum_entry vertical_aligns[] = {{0, "auto"},        {1, "top"},        {2, "middle"},   {3, "bottom"},
                                      {4, "sub"},         {5, "super"},      {6, "baseline"}, {7, "text-top"},
                                      {8, "text-bottom"}, {9, "text-middle"}};
const enum_entry composites[] = {{0, "normal"},       {1, "multiply"},
                                 {2, "screen"},       {3, "overlay"},
                                 {4, "darken"},       {5, "lighten"},
                                 {6, "color-dodge"},  {7, "color-burn"},
                                 {8, "hard-light"},   {9, "soft-light"},
                                 {10, "difference"},  {11, "exclusion"},
                                 {12, "hue"},         {13, "saturation"},
                                 {14, "color"},       {15, "luminosity"},
                                 {16, "clear"},       {17, "copy"},
                                 {18, "source-over"}, {19, "destination-over"},
                                 {20, "source-in"},   {21, "destination-in"},
                                 {22, "source-out"},  {23, "destination-out"},
                                 {24, "source-atop"}, {25, "destination-atop"},
                                 {26, "xor"}};

tool::slice<enum_entry> table_of(graphics_enum which) {
  switch (which) {
    case graphics_enum::line_cap: return tool::slice<enum_entry>(line_caps, uint32_t(std::size(line_caps)));
    case graphics_enum::line_join: return tool::slice<enum_entry>(line_joins, uint32_t(std::size(line_joins)));
    case graphics_enum::text_align: return tool::slice<enum_entry>(text_aligns, uint32_t(std::size(text_aligns)));
    case graphics_enum::vertical_align:
      return tool::slice<enum_entry>(vertical_aligns, uint32_t(std::size(vertical_aligns)));
    case graphics_enum::composite: return tool::slice<enum_entry>(composites, uint32_t(std::size(composites)));
  }
  return tool::slice<enum_entry>();
}

bool same_ignoring_case(const tool::string& a, const char* b) {
  const tool::slice<char> s = a.chars();
  uint32_t i = 0;
  for (; i < s.length && b[i]; ++i) {
    char x = s[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return i == s.length && !b[i];
}

JSValue text_js(xcontext& c, const tool::string& s) { return c.to_js<tool::string>(s); }

tool::int_v enum_of(xcontext& c, graphics_enum which, JSValueConst v) {
  return enum_value(which, c.from_js<tool::string>(v));
}

}  // namespace

tool::int_v enum_value(graphics_enum which, const tool::string& name) {
  if (same_ignoring_case(name, "inherit")) return tool::int_v(tool::int_v::inherit_value());
  for (const enum_entry& e : table_of(which))
    if (same_ignoring_case(name, e.name)) return tool::int_v(e.value);
  return tool::int_v();
}

tool::string enum_name(graphics_enum which, tool::int_v v) {
  if (v.is_undefined()) return tool::string();
  if (v.is_inherit()) return tool::string("inherit");
  for (const enum_entry& e : table_of(which))
    if (e.value == v._v) return tool::string(e.name);
  return tool::string("{unknown}");
}

JSValue chained(xcontext& c, xgraphics* g) { return g ? graphics_to_js(c, g) : JS_UNDEFINED; }

float float_arg(xcontext& c, int argc, JSValueConst* argv, int i) {
  return i < argc ? c.from_js<float>(argv[i]) : 0.0f;
}

point_f number_point(xcontext& c, int argc, JSValueConst* argv, int i) {
  const float y = float_arg(c, argc, argv, i + 1);
  const float x = float_arg(c, argc, argv, i);
  return point_f(x, y);
}

void register_graphics_class(JSContext* ctx, JSValueConst parent, JSClassID* id, const JSClassDef* def,
                             const JSCFunctionListEntry* proto, int proto_count, const JSCFunctionListEntry* statics,
                             int static_count, JSCFunction* ctor, const char* name) {
  class_spec spec{id, def};
  spec.proto_funcs = proto;
  spec.proto_count = proto_count;
  spec.static_funcs = statics;
  spec.static_count = static_count;
  spec.ctor = ctor;
  spec.ctor_length = 2;
  spec.publish_name = name;
  spec.flags = JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE;
  JSValue c = register_class(ctx, spec, parent);
  if (JS_IsException(c))
    JS_FreeValue(ctx, JS_GetException(ctx));
  else
    JS_FreeValue(ctx, c);
}

uint8_t opacity_byte(double v) {
  const double b = 255.0 * v;
  if (!(b > 0)) return 0;  // NaN too
  return b >= 255 ? 255 : uint8_t(b);
}

JSValue gx_get_empty_text(xcontext& c, xgraphics*) { return text_js(c, tool::string()); }
JSValue gx_get_zero(xcontext&, xgraphics*) { return JS_NewInt32(nullptr, 0); }

void gx_set_fill_style(xcontext& c, xgraphics* g, JSValueConst v) {
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return;
  gool::argb col;
  if (color_of_object(v, col) || JS_IsString(v))
    gx->set_fill_color(color_from_value(c, v));
  else if (gool::brush* b = brush_from_value(v))
    apply_brush_fill(b, gx);
  else
    gx->set_fill_color(gool::argb::transparent());
}

void gx_set_stroke_style(xcontext& c, xgraphics* g, JSValueConst v) {
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return;
  gool::argb col;
  if (color_of_object(v, col) || JS_IsString(v)) {
    gx->set_stroke_color(color_from_value(c, v));
    return;
  }
  if (gool::brush* b = brush_from_value(v)) {
    apply_brush_stroke(b, gx);
    return;
  }
  if (!JS_IsObject(v)) {
    gx->set_stroke_color(gool::argb::transparent());
    return;
  }
  // a description {width, color}: the colour is converted first, so a bad
  // colour changes nothing
  hvalue color(JS_GetPropertyStr(c, v, "color"));
  if (JS_IsException(color)) throw exec_exception();
  const bool has_color = !JS_IsUndefined(color);
  const gool::argb stroke = has_color ? color_from_value(c, color) : gool::argb();
  hvalue width_v(JS_GetPropertyStr(c, v, "width"));
  if (JS_IsException(width_v)) throw exec_exception();
  const float width = c.from_js<float>(width_v);
  if (g->style) g->style->stroke_width = html::length_v(double(width), html::unit_type::dip);
  gx->set_stroke_width(width);
  if (has_color) {
    if (g->style) g->style->stroke = gool::color_v(stroke);
    gx->set_stroke_color(stroke);
  }
}

void gx_set_line_width(xcontext& c, xgraphics* g, JSValueConst v) {
  const float w = c.from_js<float>(v);
  if (gool::graphics* gx = surface_of(c, g)) gx->set_stroke_width(w);
}

JSValue gx_set_line_dash(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const float offset = argc > 1 && JS_IsNumber(argv[1]) ? c.from_js<float>(argv[1]) : 0.0f;
  tool::array<float> dashes;
  if (argc > 0) {
    if (!JS_IsArray(c, argv[0])) throw om::type_error("Array expected");
    hvalue len_v(JS_GetPropertyStr(c, argv[0], "length"));
    const int n = c.from_js<int>(len_v);
    for (int i = 0; i < n; ++i) {
      hvalue item(JS_GetPropertyUint32(c, argv[0], uint32_t(i)));
      if (JS_IsException(item)) throw exec_exception();
      dashes.push(c.from_js<float>(item));
    }
  }
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return JS_FALSE;
  if (dashes.length())
    gx->set_dash_pattern(tool::slice<float>(dashes), offset);
  else
    gx->set_dash_style(gool::DASH_SOLID);
  return JS_TRUE;
}

JSValue gx_get_line_cap(xcontext& c, xgraphics* g) {
  gool::graphics* gx = surface_of(c, g);
  return text_js(c, gx ? enum_name(graphics_enum::line_cap, tool::int_v(int(gx->get_line_cap()))) : tool::string());
}
void gx_set_line_cap(xcontext& c, xgraphics* g, JSValueConst v) {
  const tool::int_v cap = enum_of(c, graphics_enum::line_cap, v);
  if (gool::graphics* gx = surface_of(c, g)) gx->set_line_cap(gool::line_cap(cap.val()));
}

JSValue gx_get_line_join(xcontext& c, xgraphics* g) {
  gool::graphics* gx = surface_of(c, g);
  return text_js(c, gx ? enum_name(graphics_enum::line_join, tool::int_v(int(gx->get_line_join()))) : tool::string());
}
void gx_set_line_join(xcontext& c, xgraphics* g, JSValueConst v) {
  const tool::int_v join = enum_of(c, graphics_enum::line_join, v);
  if (gool::graphics* gx = surface_of(c, g)) gx->set_line_join(gool::line_join(join.val()), 4.0f);
}

// The alignment and baseline live in the context and need no surface; a
// name out of the table stores 0.
JSValue gx_get_text_align(xcontext& c, xgraphics* g) {
  return text_js(c, g ? enum_name(graphics_enum::text_align, tool::int_v(g->text_align)) : tool::string());
}
void gx_set_text_align(xcontext& c, xgraphics* g, JSValueConst v) {
  const tool::int_v a = enum_of(c, graphics_enum::text_align, v);
  if (g) g->text_align = a.is_inherit() ? a._v : a.val();
}
JSValue gx_get_text_baseline(xcontext& c, xgraphics* g) {
  return text_js(c, g ? enum_name(graphics_enum::vertical_align, tool::int_v(g->text_baseline)) : tool::string());
}
void gx_set_text_baseline(xcontext& c, xgraphics* g, JSValueConst v) {
  const tool::int_v a = enum_of(c, graphics_enum::vertical_align, v);
  if (g) g->text_baseline = a.is_inherit() ? a._v : a.val();
}

JSValue gx_get_global_alpha(xcontext& c, xgraphics* g) {
  gool::graphics* gx = surface_of(c, g);
  return JS_NewFloat64(c, gx ? double(gx->registers().opacity) : 1.0);
}
void gx_set_global_alpha(xcontext& c, xgraphics* g, JSValueConst v) {
  const float a = c.from_js<float>(v);
  gool::graphics* gx = surface_of(c, g);
  if (gx && a >= 0 && a <= 1) gx->registers().opacity = a;
}

JSValue gx_get_composite(xcontext& c, xgraphics* g) {
  gool::graphics* gx = surface_of(c, g);
  return text_js(c, gx ? enum_name(graphics_enum::composite, gx->registers().composite) : tool::string("normal"));
}
void gx_set_composite(xcontext& c, xgraphics* g, JSValueConst v) {
  const tool::int_v op = enum_of(c, graphics_enum::composite, v);
  if (gool::graphics* gx = surface_of(c, g)) gx->registers().composite = op;
}

JSValue gx_save(xcontext& c, xgraphics* g, int, JSValueConst*) {
  if (gool::graphics* gx = surface_of(c, g)) {
    gx->save_state();
    gx->registers().layers = 0;
  }
  return chained(c, g);
}

JSValue gx_restore(xcontext& c, xgraphics* g, int, JSValueConst*) {
  if (gool::graphics* gx = surface_of(c, g)) {
    while (gx->registers().layers > 0)
      if (!gx->pop_counted_layer()) break;
    gx->restore_state();
  }
  return chained(c, g);
}

JSValue gx_scale(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const size_f s = argc ? size_from_args(c, argv, argc) : size_f(0, 0);
  if (gool::graphics* gx = surface_of(c, g)) gx->scale(s.x, s.y, 0, 0);
  return chained(c, g);
}

JSValue gx_translate(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const point_f p = argc ? point_from_args(c, argv, argc) : point_f(0, 0);
  if (gool::graphics* gx = surface_of(c, g)) gx->translate(p.x, p.y);
  return chained(c, g);
}

JSValue gx_rotate(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const bool has_y = argc > 2 && JS_IsNumber(argv[2]);
  const float y = has_y ? c.from_js<float>(argv[2]) : 0.0f;
  const float x = has_y && JS_IsNumber(argv[1]) ? c.from_js<float>(argv[1]) : 0.0f;
  const float angle = float_arg(c, argc, argv, 0);
  if (gool::graphics* gx = surface_of(c, g)) gx->rotate(angle, x, y);
  return chained(c, g);
}

namespace {

gool::affine_mtx matrix_args(xcontext& c, int argc, JSValueConst* argv) {
  float m[6];
  for (int i = 5; i >= 0; --i) m[i] = float_arg(c, argc, argv, i);
  return gool::affine_mtx(m[0], m[1], m[2], m[3], m[4], m[5]);
}

}  // namespace

JSValue gx_transform(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const gool::affine_mtx m = matrix_args(c, argc, argv);
  if (gool::graphics* gx = surface_of(c, g)) gx->apply_transform(m);
  return chained(c, g);
}

JSValue gx_set_transform(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  const gool::affine_mtx m = matrix_args(c, argc, argv);
  if (gool::graphics* gx = surface_of(c, g)) {
    g->transform = m;
    gx->set_transform(m);
  }
  return chained(c, g);
}

JSValue gx_create_linear_gradient(xcontext& c, xgraphics*, int argc, JSValueConst* argv) {
  return brush_linear(c, argc, argv);
}
JSValue gx_create_radial_gradient(xcontext& c, xgraphics*, int argc, JSValueConst* argv) {
  return brush_radial(c, argc, argv);
}

JSValue gx_reset_transform(xcontext& c, xgraphics* g, int, JSValueConst*) {
  if (gool::graphics* gx = surface_of(c, g)) gx->set_transform(gool::affine_mtx());
  return chained(c, g);
}

}  // namespace dvjs
