#include "engine/html/paint/html_layer_filters.h"

#include <iterator>

#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_color_functions.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

// The ten filter functions, in the order names are tested.
enum filter_kind : int {
  FILTER_NONE = -1,
  FILTER_BLUR,
  FILTER_BRIGHTNESS,
  FILTER_CONTRAST,
  FILTER_GRAYSCALE,
  FILTER_HUE_ROTATE,
  FILTER_INVERT,
  FILTER_OPACITY,
  FILTER_SATURATE,
  FILTER_SEPIA,
  FILTER_DROP_SHADOW,
};

filter_kind kind_of(const tool::ustring& name) {
  static const char16_t* const names[] = {u"blur",   u"brightness", u"contrast", u"grayscale", u"hue-rotate",
                                          u"invert", u"opacity",    u"saturate", u"sepia",     u"drop-shadow"};
  for (int i = 0; i < int(std::size(names)); ++i)
    if (name == names[i]) return filter_kind(i);
  return FILTER_NONE;
}

// A percentage is its fraction, a plain number itself, anything else
// (a missing parameter included) 0; nothing is clamped.
float amount(const tool::value& v) {
  if (v.type() == tool::value::t_length && v.units() == tool::value::pr) return float(length_v(v).num() / 100000.0);
  if (v.is_number()) return float(v.get_double());
  return 0;
}

// An angle is stored in radians; a plain number counts as degrees.
float angle(const tool::value& v) {
  if (v.is_angle()) return float(v.get_double());
  if (v.is_number()) return float(v.get_double() * 0.0174533);
  return 0;
}

// The length in the layer's unit, against a 0 x 0 reference (so a
// percentage is 0); an undefined length is 0.
float to_unit(view* v, element* e, const length_v& l, bool device_pixels) {
  if (!l.is_defined()) return 0;
  // The reference box is empty: a share of it is nothing (the evaluator
  // would measure a percentage against the element's box instead).
  if (l.unit == unit_type::pr) return 0;
  return device_pixels ? pixels(v, e, l).eval_x() : dips(v, e, l).eval_x();
}

length_v eval_length(element_context& ctx, const tool::value& val) { return eval_size_value(ctx, val); }

bool is_length_argument(const tool::value& a) {
  // The reader lets a bare 0 stand for a length.
  if (a.type() == tool::value::t_length || (a.is_int() && a.get_int() == 0)) return true;
  tool::function_value* f = a.is_function() ? a.get_function() : nullptr;
  return f && f->name == u"length" && f->params.size() == 1 && f->params.value(0).is_string();
}

bool is_color_argument(const tool::value& a) { return a.is_color() || a.is_function(); }

}  // namespace

bool build_filter_graph(view* v, element* e, tool::slice<tool::value> list, gool::filter_graph_builder* b,
                        bool device_pixels) {
  if (!b) return false;
  element_context ctx(v, e, e ? e->get_style(v) : nullptr);
  for (const tool::value& f : list) {
    tool::function_value* fv = f.is_function() ? f.get_function() : nullptr;
    if (!fv) continue;
    const filter_kind kind = kind_of(fv->name);
    const int n = fv->params.size();
    const tool::value first = n > 0 ? fv->params.value(0) : tool::value();
    switch (kind) {
      case FILTER_NONE: break;
      case FILTER_BLUR: b->blur(to_unit(v, e, eval_length(ctx, first), device_pixels)); break;
      case FILTER_BRIGHTNESS: b->brightness(amount(first)); break;
      case FILTER_CONTRAST: b->contrast(amount(first)); break;
      case FILTER_GRAYSCALE: b->grayscale(amount(first)); break;
      case FILTER_OPACITY: b->opacity(amount(first)); break;
      case FILTER_SATURATE: b->saturate(amount(first)); break;
      case FILTER_SEPIA: b->sepia(n ? amount(first) : 1); break;
      case FILTER_HUE_ROTATE: b->hue_rotate(angle(first)); break;
      case FILTER_INVERT: b->invert(n ? amount(first) : 1); break;
      case FILTER_DROP_SHADOW: {
        length_v lengths[4];
        int count = 0;
        const style* s = e ? e->get_style(v) : nullptr;
        gool::argb color = s ? s->resolved_color(s->color) : gool::argb(0, 0, 0, 255);
        for (int i = 0; i < n; ++i) {
          const tool::value a = fv->params.value(i);
          if (is_length_argument(a)) {
            // A fifth length is a malformed shadow: the build stops there.
            if (count == 4) return false;
            lengths[count++] = eval_length(ctx, a);
          } else if (is_color_argument(a)) {
            color = ctx.get_color(a);
          } else {
            return false;
          }
        }
        b->drop_shadow(to_unit(v, e, lengths[0], device_pixels), to_unit(v, e, lengths[1], device_pixels),
                       to_unit(v, e, lengths[2], device_pixels), to_unit(v, e, lengths[3], device_pixels), color);
        break;
      }
    }
  }
  return true;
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

}  // namespace html
