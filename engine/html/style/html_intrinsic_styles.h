// The intrinsic styles of the built-in tags: one property list per tag,
// built once at the start-up of names and styles (html_style_startup.h) for
// every tag registered then, and held here, by tag number, until their
// shutdown. A list holds the entries of the tag's display model
// (html::tag TYPE_*), then the tag's own entries, all normal declarations;
// an element's style resolution applies it first, so that anything else
// overrides it.
#pragma once

#include <cstdint>

#include "engine/html/base/html_names.h"
#include "engine/tool/tl_handle.h"

namespace html {

class style_prop_list;

namespace tag {

// Builds the list of every registered tag, replacing any list there.
void init_intrinsic_styles();
// The tag's intrinsic style list (the symbol clamped into the tag table);
// when the tag has none and `exact` is false, the list of tag 0. Null
// while no tag is registered.
tool::handle<style_prop_list> intrinsic_style_of(tag_id t, bool exact);
// Gives the tag its list (null: none), in place of any it had.
void set_intrinsic_style(tag_id t, style_prop_list* l);
// Adds a tag as the registry's define does, with its list; for a tag that
// exists only the list is replaced, and the answer is false.
bool define(const char* name, int type, int parse_model, int content_model, style_prop_list* intrinsic);
// Drops every tag's list.
void clear_intrinsic_styles();
// The lists are read and written under the utility library's global lock,
// as the tag registry is.
// Appends the entries of a display model (0-8) to a list; another model
// is reported and adds nothing.
void model_intrinsic_style(int model, style_prop_list* l);
// The style list of an anonymous table box of a display model (TYPE_TABLE,
// TYPE_ROW or TYPE_CELL): its display and what the table flows need of
// it, nothing of the tag's own list (no spacing, border or padding): the
// border model and (of the table) the spacing are the wrapped element's;
// null for another model. Made once, kept for the process.
style_prop_list* anonymous_box_style(int model);
// Appends the entries shared by the SVG shapes and groups.
void svg_element_intrinsic_style(style_prop_list* l);
// Counts the changes of the tags' lists: a list given or replaced, the
// lists made and filled, the lists dropped. An answer worked out from a
// tag's list holds while the count stays; read without the names' lock.
uint32_t intrinsic_styles_generation();
// Counts one change: every list given and every drop, the lists' maker
// once they are filled.
void note_intrinsic_styles_changed();

}  // namespace tag
}  // namespace html
