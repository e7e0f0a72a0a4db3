// html::applied_style_list: the property bags that apply to one element, in
// cascade order, and what the style resolution gathers from them on the
// way (style-set names, content isolation, appearance, the count of bags
// with important declarations, the pseudo-elements the element needs).
//
// Entries apply in order, so a later bag overrides an earlier one property
// by property. An entry from an enclosing style set is marked outer: it
// contributes only in the important pass. Rules that carry span-class
// marks wait in a list of their own until a text run's marks are known.
#pragma once

#include <cstdint>

#include "engine/html/css/html_style_def.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class applied_style_list {
 public:
  struct entry {
    tool::handle<style_prop_bag> bag;
    uint32_t parts;  // style_part_flags
    bool outer;
    uint32_t word = 0;
  };

  // Appends a bag and gathers from it, in this order, its style-set name,
  // style-set base name, content isolation and appearance (each replacing
  // an earlier one when the bag declares it); counts it when it has
  // important declarations; a private computed record sets has_unshared.
  void add(style_prop_bag* bag, uint32_t parts, bool outer);
  // The parent's style as an entry; its `unshared` flag is or-ed in.
  void add_parent(style* parent, uint32_t parts, bool outer);
  // A rule with span-class marks, applied per text run.
  void add_state_entry(style_prop_bag* bag, uint32_t parts);
  // Appends another list's entries and what it gathered.
  void merge(const applied_style_list& other);

  // Applies every entry in order (entries of outer sets only in the
  // important pass) with its part flags; true when a bag reported
  // important declarations. Copies the pseudo-element mask into the target.
  bool apply_all(element_context* ctx, style* target, bool important);
  // The entries from `from` on, as apply_all applies them.
  bool apply_from(element_context* ctx, style* target, bool important, int from);
  // Every entry's variables into the target.
  void apply_variables(style* target);
  // The marked rules whose marks the text run carries.
  void apply_for_states(element_context* ctx, style* target, uint32_t parts, const mark_set& marks);

  bool has_unshared = false;
  // The element's presentational attributes gave a list.
  bool presentational = false;
  tool::string style_set;
  tool::string style_set_base;
  tool::int_v content_isolate;
  int appearance = 0;  // 0: not declared
  uint8_t flags = 0;
  int important_count = 0;
  // The first entry a document gave (its sheets and style sets, the style
  // attribute, a script's style); the entries before it are the engine's
  // own (the tag's, the attributes', the master sheet's). -1: none.
  int author_from = -1;
  uint32_t pseudo_elements = 0;
  tool::array<entry> entries;
  tool::array<entry> state_entries;
};

}  // namespace html
