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

  const lottie_library* lib = lottie_lib();
  Lottie_Animation* a = animation_.get();
  const char* keys = key_path.c_str();
  // The library reads its values as doubles, as many as the property has.
  if (value.is_color()) {
    const gool::argb c = ctx.get_color(value);
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    if (name == "fillcolor")
      lib->lottie_animation_property_override(a, LOTTIE_ANIMATION_PROPERTY_FILLCOLOR, keys, r, g, b);
    else if (name == "strokecolor")
      lib->lottie_animation_property_override(a, LOTTIE_ANIMATION_PROPERTY_STROKECOLOR, keys, r, g, b);
    else
      return false;
    return true;
  }
  if (value.is_number()) {
    const double f = number_of(value);
    Lottie_Animation_Property p;
    if (name == "fillopacity")
      p = LOTTIE_ANIMATION_PROPERTY_FILLOPACITY;
    else if (name == "strokeopacity")
      p = LOTTIE_ANIMATION_PROPERTY_STROKEOPACITY;
    else if (name == "strokewidth")
      p = LOTTIE_ANIMATION_PROPERTY_STROKEWIDTH;
    else if (name == "tropacity")
      p = LOTTIE_ANIMATION_PROPERTY_TR_OPACITY;
    else if (name == "trrotation")
      p = LOTTIE_ANIMATION_PROPERTY_TR_ROTATION;
    else
      return false;
    lib->lottie_animation_property_override(a, p, keys, f);
    return true;
  }
  if (value.is_angle()) {
    // Held in radians; the library takes degrees.
    if (name != "trrotation") return false;
    lib->lottie_animation_property_override(a, LOTTIE_ANIMATION_PROPERTY_TR_ROTATION, keys,
                                            double(float(value.get_double()) * 57.2958f));
    return true;
  }
  if (value.is_array() && value.get_array() && value.get_array()->elements.size() == 2) {
    const double x = number_of(value.nth(0)), y = number_of(value.nth(1));
    Lottie_Animation_Property p;
    if (name == "tranchor")
      p = LOTTIE_ANIMATION_PROPERTY_TR_ANCHOR;
    else if (name == "trposition")
      p = LOTTIE_ANIMATION_PROPERTY_TR_POSITION;
    else if (name == "trscale")
      p = LOTTIE_ANIMATION_PROPERTY_TR_SCALE;
    else
      return false;
    lib->lottie_animation_property_override(a, p, keys, x, y);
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
