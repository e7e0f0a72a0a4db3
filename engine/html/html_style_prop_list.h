// Style property lists: html::style_prop_list, an ordered list of style
// declarations (property id and value) as a tag's intrinsic style or a
// rule's body holds it; html::style_prop_map, the properties set on an
// element at run time; and html::css_content, the record of an element's
// generated content. The registries and elements hold them by handle; the
// declarations and their operations belong to the style-sheet reader.
#pragma once

#include "engine/tool/tl_handle.h"

namespace html {

class style_prop_list : public tool::resource {
 public:
  style_prop_list() = default;
  ~style_prop_list() override = default;
};

class style_prop_map : public tool::resource {
 public:
  style_prop_map() = default;
  ~style_prop_map() override = default;
};

class css_content : public tool::resource {
 public:
  css_content() = default;
  ~css_content() override = default;
};

} // namespace html
