// The intrinsic styles of the built-in tags: one property list per tag,
// built once when the tags are registered and held by the tag registry
// until names shutdown. A list holds the entries of the tag's display model
// (html::tag TYPE_*), then the tag's own entries, all normal declarations;
// an element's style resolution applies it first, so that anything else
// overrides it.
#pragma once

namespace html {

class style_prop_list;

namespace tag {

// Builds the list of every registered tag, replacing any list there.
void init_intrinsic_styles();
// Appends the entries of a display model (0-8) to a list; another model
// is reported and adds nothing.
void model_intrinsic_style(int model, style_prop_list* l);
// Appends the entries shared by the SVG shapes and groups.
void svg_element_intrinsic_style(style_prop_list* l);

} // namespace tag
} // namespace html
