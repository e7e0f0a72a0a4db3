// The intrinsic styles of the built-in tags: one property list per tag,
// built once when the tags are registered and held by the tag registry
// until names shutdown. A list holds the entries of the tag's display model
// (html::tag TYPE_*), then the tag's own entries, all normal declarations;
// an element's style resolution applies it first, so that anything else
// overrides it.
#pragma once

#include <cstdint>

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
// Counts the changes of the tags' lists: a definition, the lists made and
// filled, the lists dropped. An answer worked out from a tag's list holds
// while the count stays; read without the names' lock.
uint32_t intrinsic_styles_generation();
// Counts one change: the registry at every definition and drop, the lists'
// maker once they are filled.
void note_intrinsic_styles_changed();

}  // namespace tag
}  // namespace html
