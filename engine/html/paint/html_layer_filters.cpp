#include "engine/html/paint/html_layer_filters.h"

#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

// A number, or a percentage read as its fraction; `def` when absent.
float amount(const tool::value& v, float def) {
  if (v.is_undefined()) return def;
  if (v.is_length() && v.units() == tool::value::pr) return float(v.get_double() / 100.0);
  return float(v.get_double(def));
}

float length_px(view* v, element* e, const tool::value& val, bool in_element) {
  if (val.is_number()) return float(val.get_double());
  length_v l;
  if (!length_from_value(l, val, 1) || !l.is_defined()) return 0;
  if (!in_element) return float(val.get_double());
  return pixels(v, e, l).eval_x();
}

bool apply_one(view* v, element* e, const tool::value& f, gool::filter_graph_builder* b, bool in_element) {
  tool::function_value* fv = f.get_function();
  if (!fv) return false;
  const int n = fv->params.size();
  auto arg = [&](int i) { return i < n ? fv->params.value(i) : tool::value(); };
  const tool::ustring& name = fv->name;
  auto is = [&](const char16_t* s) { return name == s; };
  if (is(u"blur")) return b->blur(length_px(v, e, arg(0), in_element));
  if (is(u"brightness")) return b->brightness(amount(arg(0), 1));
  if (is(u"contrast")) return b->contrast(amount(arg(0), 1));
  if (is(u"grayscale")) return b->grayscale(amount(arg(0), 1));
  if (is(u"opacity")) return b->opacity(amount(arg(0), 1));
  if (is(u"saturate")) return b->saturate(amount(arg(0), 1));
  if (is(u"sepia")) return b->sepia(amount(arg(0), 1));
  if (is(u"hue-rotate")) return b->hue_rotate(float(arg(0).get_double()));
  if (is(u"invert")) return amount(arg(0), 1) > 0 ? b->invert() : true;
  if (is(u"drop-shadow")) {
    float lengths[4] = {0, 0, 0, 0};
    int count = 0;
    gool::argb color(0, 0, 0, 255);
    for (int i = 0; i < n; ++i) {
      const tool::value a = arg(i);
      gool::color_v c;
      if (!a.is_number() && !a.is_length() && parse_color_value(c, a)) {
        color = c.to_argb();
        continue;
      }
      if (count < 4) lengths[count++] = length_px(v, e, a, in_element);
    }
    return b->drop_shadow(lengths[0], lengths[1], lengths[2], lengths[3], color);
  }
  return false;
}

} // namespace

bool build_filter_graph(view* v, element* e, tool::slice<tool::value> list, gool::filter_graph_builder* b,
                        bool in_element) {
  if (!b) return false;
  bool all = true;
  for (const tool::value& f : list) all = apply_one(v, e, f, b, in_element) && all;
  return all;
}

gool::graphics::filter_fn element_filter(view* v, element* e, const tool::handle<style>& used) {
  const tool::handle<element> keep(e);
  const tool::handle<style> s(used);
  return [v, keep, s](gool::filter_graph_builder* b) {
    if (!s || !s->filter) return true;
    return build_filter_graph(v, keep.ptr(), s->filter->items, b, true);
  };
}

gool::graphics::filter_fn backdrop_filter(view* v, element* e, const tool::handle<filter_list>& list) {
  const tool::handle<element> keep(e);
  const tool::handle<filter_list> l(list);
  return [v, keep, l](gool::filter_graph_builder* b) {
    if (!l) return true;
    return build_filter_graph(v, keep.ptr(), l->items, b, true);
  };
}

} // namespace html
