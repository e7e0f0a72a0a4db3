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
  CTL_EDIT = 2,  // "edit", "masked-edit"
  CTL_NUMBER = 3,
  CTL_CLICKABLE = 4,
  CTL_BUTTON = 5,
  CTL_CHECK = 6,
  CTL_RADIO = 7,
  CTL_SELECT = 8,
  CTL_SELECT_MULTIPLE = 9,
  CTL_DROPDOWN_SELECT = 10,
  CTL_TEXTAREA = 11,
  CTL_SELECTABLE = 12,
  CTL_PASSWORD = 13,
  CTL_PROGRESS = 14,
  CTL_SLIDER = 15,
  CTL_SCROLLBAR = 18,
  CTL_EXPANDABLE = 19,  // details, lists that fold, swipes, the virtual list
  CTL_RICHTEXT = 20,
  CTL_DATE = 22,
  CTL_TIME = 23,
  CTL_FILE_INPUT = 24,  // no behavior answers it; the form reads its values as file paths
  CTL_HYPERLINK = 26,
  CTL_TOOLTIP = 33,       // a popup element whose "role" is "tooltip"
  CTL_HIDDEN_INPUT = 34,  // an INPUT or WIDGET of type "hidden"
  CTL_FORM = 27,
  CTL_MENU_BAR = 28,
  CTL_MENU = 29,
  CTL_POPUP_MENU = 30,
  CTL_FRAME = 31,
  CTL_PAGER = 31,  // a pager is typed as the frame its pages are shown in
  CTL_FRAME_SET = 32,
  CTL_WINDOWED = 37,
  CTL_LABEL = 38,
  CTL_OUTPUT = 38,  // an output field is typed as a label
  CTL_IMAGE = 39,   // pictures, canvases, video, WebGL, animations
  CTL_PLAINTEXT = 40,
  CTL_TERMINAL = 40,  // a terminal is typed as a plain-text editor
  CTL_TREE_VIEW = 41,
};

// The controls whose text the person types: the one-line and password
// fields, the text area and the editors (a terminal is typed as one).
// Each key changes the text, which they scroll to keep the caret in sight.
inline bool edits_typed_text(int type) {
  switch (type) {
    case CTL_EDIT:
    case CTL_PASSWORD:
    case CTL_TEXTAREA:
    case CTL_PLAINTEXT:
    case CTL_RICHTEXT: return true;
    default: return false;
  }
}

}  // namespace html
