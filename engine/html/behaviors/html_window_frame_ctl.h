// html::behavior::window_frame_ctl ("window-frame"): the frame of a window
// that draws its own caption, borders and buttons in the document. The view
// keeps one in its chain of window-level behaviors while its frame type is
// not the standard one (view::set_frame_type); the platform window derives
// its frame controls from it.
//
// Frame parts are elements by role: the "role" attribute, else the role
// the element's style gives. The hit test answers the native non-client
// codes (html_frame_parts.h):
//   - a resizable window that is not full screen: the resize edges around
//     the inner area (the root's box within the client area less the border
//     size), with 10-pixel corner bands measured from that inner area, so a
//     point just inside a corner still resizes by the corner;
//   - "window-icon" 3, "window-corner" 17, "window-maximize" 9 (only where
//     the system draws snap layouts for it, OS code 339 and later),
//     "window-caption" 2, anything else 1. The role is looked for from the
//     element under the point up to the root, but an element carrying a
//     behavior that handles the mouse stops the walk: a button inside the
//     caption stays client.
// Commands, on the click behavior event of an element with a role:
// "window-min*" minimises, "window-max*" maximises (restores a maximised
// window), "window-close" asks the window to close. A double click on the
// caption of a maximisable window toggles maximised and shown.
//
// Window-level behaviors hear each event twice (before and after the tree);
// the frame acts on the second pass only, once per event.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/dom/html_behavior.h"

namespace html {
class event_mouse;
class event_behavior;
}  // namespace html

namespace html::behavior {

class window_frame_ctl : public ctl {
 public:
  window_frame_ctl();
  tool::string get_behavior_name() const override { return tool::string("window-frame"); }
  int get_ctl_type() const override;
  // The window attaches the frame, not a style: restyling keeps it.
  bool is_persistent() const override { return true; }
  element* get_content_root(element* e) override { return e; }
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  // The non-client code of a point (client coordinates) of the view;
  // `under` is the element there, or null to look it up.
  virtual int hit_test(view& v, element* e, gool::geom::point_t<int> at, element* under);
  // The resize border: the element's "window-resizable" as a CSS length in
  // device pixels, else the system's frame metrics.
  virtual gool::geom::size_t<int> get_border_size(view& v, element* e);

  // The element's frame role: its "role" attribute, else its style's role.
  static tool::ustring role_of(view& v, element* e);
  // Whether the walk from `from` to the root finds `role` before an
  // element whose behaviors take mouse events.
  static bool has_role_on_walk(view& v, element* from, tool::slice<char16_t> role);
};

}  // namespace html::behavior
