// Named definitions of a style sheet besides its rules: mixins (@mixin) and
// keyframe sets (@keyframes). A style bag keeps them by name
// (html_style_bag.h), together with its constants (@const).
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

// A mixin: formal parameters and a body of declarations, applied by
// "@name(arguments)" inside a declaration block. Its declarations never
// carry the important mark.
class mixin : public tool::resource {
 public:
  struct declaration {
    tool::string name;  // the property name as written
    tool::array<tool::value> values;
  };

  mixin() = default;
  ~mixin() override = default;

  tool::ustring name;
  tool::array<tool::ustring> parameters;
  tool::array<declaration> declarations;
};

// A set of keyframes: frames in source order, each a position between 0
// and 1 with its property values.
class keyframes : public tool::resource {
 public:
  struct property {
    int32_t id;  // the property's id in the CSS property registry
    tool::array<tool::value> values;
  };
  struct frame {
    float position;
    tool::array<property> properties;
  };

  keyframes() = default;
  ~keyframes() override = default;

  tool::ustring name;
  tool::array<frame> frames;
};

}  // namespace html
