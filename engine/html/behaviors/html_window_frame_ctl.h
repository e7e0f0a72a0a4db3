// html::behavior::window_frame_ctl: the frame of a window that draws its
// own caption and buttons in the document. It is attached to the document
// (the root element) while the window has a custom frame; the platform
// layer derives its frame controls from it.
//
// Frame parts are elements with a "role" attribute. The element an event
// hits, or the nearest of its ancestors with a frame role, names the part:
//
//   role                                   hit code          a left click
//   "window-caption"                       HTCAPTION 2       (a press moves the window)
//   "window-icon"                          HTSYSMENU 3
//   "window-minimize", "window-min"        HTMINBUTTON 8     minimizes
//   "window-maximize", "window-max"        HTMAXBUTTON 9     maximizes, or restores a maximized window
//   "window-close"                         HTCLOSE 20        asks the document to close (it may refuse)
//   "window-border-left" ... "-bottom-right"  HTLEFT 10 .. HTBOTTOMRIGHT 17
//   "window-body"                          HTCLIENT 1
//
// The window's probe of its frame (the mouse event "mousehittest") gets the
// part's hit code (html_frame_parts.h) as its data and counts as handled;
// a point over no part is left to the window (client area). Buttons act on the click (press and
// release over the same part), so a press that slides off does nothing.
// Events are taken on their way back up to the root, after the elements
// had their chance: an element that handles a click itself keeps it.
#pragma once

#include <cstdint>

#include "engine/html/behaviors/html_behavior.h"

namespace html {
class event_mouse;
}

namespace html::behavior {

// The hit code of a frame role; 0 for a role that names no frame part.
int frame_hit_code(tool::slice<char16_t> role);

class window_frame_ctl : public ctl {
 public:
  window_frame_ctl();
  tool::string get_behavior_name() const override { return tool::string("window-frame"); }
  // The window attaches the frame, not a style: restyling keeps it.
  bool is_persistent() const override { return true; }
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // The frame part at the element: the hit code of the element or of its
  // nearest ancestor (up to and including `root`) with a frame role; 0
  // when there is none.
  static int part_at(element* target, element* root);
};

}  // namespace html::behavior
