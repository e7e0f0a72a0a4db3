// Control type codes: the small numbers that say what kind of control an
// element is to the accessibility layer, the writers and the editors. The
// behaviors define them (html::ctl::get_ctl_type); the ones the element and
// its services rely on are named here. CTL_NO_TYPE is what a behavior
// without a type of its own answers: the element goes on asking the
// behaviors after it.
#pragma once

namespace html {

enum ctl_type_code : int {
  CTL_NONE = 0,
  CTL_NO_TYPE = 1,
  CTL_HYPERLINK = 26,
  CTL_TOOLTIP = 33,       // a popup element whose "role" is "tooltip"
  CTL_HIDDEN_INPUT = 34,  // an INPUT or WIDGET of type "hidden"
  CTL_LABEL = 38,
  CTL_IMAGE = 39,  // pictures, canvases, video, WebGL
};

}  // namespace html
