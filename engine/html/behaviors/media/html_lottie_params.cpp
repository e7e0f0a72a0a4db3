// The property overrides of the "lottie" player: update_property turns an
// engine value into the animation library's typed constant override, and
// apply_params applies the element's "PARAM" children after each load.
//
// A value's kind chooses the names that may follow it, each name bound to
// one library property:
//   colour        fillcolor, strokecolor (red, green and blue only)
//   number        fillopacity, strokeopacity, strokewidth, tropacity,
//                 trrotation (the number unchanged)
//   angle         trrotation (degrees)
//   pair [x, y]   tranchor, trposition (points), trscale (a size)
// Names compare lower-cased; anything else answers false and the library
// gets nothing. A key path that selects nothing is the library's business.
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/media/html_ctl_lottie.h"
#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_color_functions.h"
#include "engine/html/style/html_element_context.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

float number_of(const tool::value& v) { return float(setting_number(v)); }

}  // namespace

bool lottie_ctl::update_property(const tool::ustring& path, tool::ustring property, tool::value value) {
  if (!animation_) return false;
  // The library's objects change: no render may be reading them.
  wait_for_render();
  const std::string key_path(tool::to_utf8(path).c_str());
  property.to_lower();
  const std::string name(tool::to_utf8(property).c_str());
  value.resolve_proxies();
  element_context ctx(view_, element_, nullptr);
  value = eval_length_function(ctx, value);

  using P = rlottie::Property;
  if (value.is_color()) {
    const gool::argb c = ctx.get_color(value);
    const rlottie::Color color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
    if (name == "fillcolor")
      animation_->setValue<P::FillColor>(key_path, color);
    else if (name == "strokecolor")
      animation_->setValue<P::StrokeColor>(key_path, color);
    else
      return false;
    return true;
  }
  if (value.is_number()) {
    const float f = number_of(value);
    if (name == "fillopacity")
      animation_->setValue<P::FillOpacity>(key_path, f);
    else if (name == "strokeopacity")
      animation_->setValue<P::StrokeOpacity>(key_path, f);
    else if (name == "strokewidth")
      animation_->setValue<P::StrokeWidth>(key_path, f);
    else if (name == "tropacity")
      animation_->setValue<P::TrOpacity>(key_path, f);
    else if (name == "trrotation")
      animation_->setValue<P::TrRotation>(key_path, f);
    else
      return false;
    return true;
  }
  if (value.is_angle()) {
    // Held in radians; the library takes degrees.
    if (name != "trrotation") return false;
    animation_->setValue<P::TrRotation>(key_path, float(value.get_double()) * 57.2958f);
    return true;
  }
  if (value.is_array() && value.get_array() && value.get_array()->elements.size() == 2) {
    const float x = number_of(value.nth(0)), y = number_of(value.nth(1));
    if (name == "tranchor")
      animation_->setValue<P::TrAnchor>(key_path, rlottie::Point(x, y));
    else if (name == "trposition")
      animation_->setValue<P::TrPosition>(key_path, rlottie::Point(x, y));
    else if (name == "trscale")
      animation_->setValue<P::TrScale>(key_path, rlottie::Size(x, y));
    else
      return false;
    return true;
  }
  return false;
}

void lottie_ctl::apply_params() {
  if (!element_) return;
  document* d = element_->get_document();
  if (!d) return;
  const symbol_v path_name(gool::symbol_of(tool::string("path")).id());
  const symbol_v prop_name(gool::symbol_of(tool::string("prop")).id());
  for (node* n = element_->first_child(); n; n = n->next_sibling()) {
    if (!n->is_element()) continue;
    element* child = static_cast<element*>(n);
    if (child->tag.val() != tag::T_PARAM) continue;
    const tool::ustring path = child->attributes.get(path_name);
    const tool::ustring prop = child->attributes.get(prop_name);
    const tool::ustring text = child->attributes.get(symbol_v(ATTR_VALUE));
    if (!path.length() || !prop.length() || !text.length()) continue;
    selector_source source(text.chars(), url, 1);
    tool::value read;
    if (!read_statement_values(d, url, source, read)) continue;
    update_property(path, prop, read);
  }
}

}  // namespace html::behavior
