// Where a popup goes beside its anchor: the geometric choice of the
// rectangle a popup window takes, in screen coordinates, from a placement
// code, a reference point of the popup, the popup's own style or an
// explicit point, checked against the monitor's work area.
//
// Points of a rectangle are keypad codes (gool point_of: 7 top-left, 5
// centre, 3 bottom-right). A placement pair (a, b) puts the popup's point a
// on the anchor's point b.
//
// Placement code: low 16 bits an anchor point (1-9) or a position code (2,
// 4, 6, 8, 18, 20, 22, 23, 24, 25 beside the anchor by side and direction,
// 32 at the explicit point); bits 16-19 the popup's reference point (0
// automatic, 1-9 a keypad point, 10-15 the explicit point).
//
// Attachments (the "popup-attachment" names): 1 top-left, 2 top-center, 3
// top-right, 4 right-top, 5 right-middle, 6 right-bottom, 7 bottom-right, 8
// bottom-center, 9 bottom-left, 10 left-bottom, 11 left-middle, 12
// left-top; 0 none. Recording one sets the attachment side (1-3 top, 4-6
// right, 7-9 bottom, 10-12 left) and starts the candidate again from the
// popup's own rectangle.
//
// A try places the candidate and pushes it into the work area. With fit
// mode 1 or 2 the popup's margins take part and the try fits when the push
// left its extent along the try's axis (or, for the explicit point, its
// position) unchanged; another fit mode always fits. A side that does not
// fit is given up for the opposite one; when that fails too the last try
// stands, pushed into the work area.
//
// Pure computation: no element, no view; cost a few rectangle operations.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/html/view/html_window.h"

namespace html {

// The attachment sides.
enum popup_side : int { POPUP_SIDE_LEFT = 0, POPUP_SIDE_TOP = 1, POPUP_SIDE_RIGHT = 2, POPUP_SIDE_BOTTOM = 3 };

// The name of an attachment 1-12 ("top-left" ... "left-top"); null for 0
// and other numbers.
const char16_t* popup_attachment_name(int attachment);

// What the placement reads.
struct popup_geometry {
  recti anchor;      // the anchor's box
  recti work_area;   // the work area of the anchor's monitor
  sizei popup;       // the popup's border-box size
  recti margins;     // left (p1.x), top (p1.y), right (p2.x) and bottom (p2.y) widths
  bool rtl = false;  // the anchor's direction is right to left
  pointi point;      // the explicit point
  uint8_t fit_mode = 1;
  // The work area of the monitor holding a rectangle (the explicit point's
  // tries ask it for a 1x1 rectangle); none: the anchor's work area.
  std::function<recti(const recti&)> work_area_of;
};

// What the placement chose.
struct popup_choice {
  recti candidate;                 // the popup's border box; empty for an unknown code
  int attachment = 0;              // the last attachment recorded
  const char16_t* hpos = nullptr;  // "at-left"/"at-right", set by the automatic road only
  const char16_t* vpos = nullptr;  // "at-top", "at-bottom", "at-center", "at-middle"
  bool known = true;               // false: the placement code is none the automatic road has
};

// Chooses the popup's rectangle. `placement` is read and written (the
// automatic road leaves the fallback a failed pass took); `side` keeps its
// value unless an attachment 1-12 is recorded. `style_attachment` is the
// popup's "popup-attachment" (0 none); `style_code` and `style_reference`
// its "popup-position" code and reference point (0 none).
popup_choice choose_popup_rect(const popup_geometry& g, uint32_t& placement, int& side, int style_attachment,
                               int style_code, int style_reference);

}  // namespace html
