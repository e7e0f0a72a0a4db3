// html::behavior::frame_set_ctl: the "frame-set" behavior, which sizes the
// child elements of its element side by side (a horizontal "flow": widths)
// or one above the other (heights) by writing their run-time "width" or
// "height"; the element's own flow layout does the rest. Sizes come from
// "cols" (which wins) or "rows": comma-separated items, each a length
// ("120" device pixels, "120px", "10em"), a share ("*", "2*") or a
// percentage, which becomes a share of a hundredth per whole percent
// ("30%" is 0.3*, "33.9%" 0.33*). An empty or unreadable item removes the
// frame's run-time size; frames beyond the items keep their computed size.
// Frames are the displayed, visible children that are neither HR nor
// SPLITTER, collected anew by every operation.
//
// When the frame-set becomes smaller than its content's least size, the
// frames of fixed size shrink in proportion; they are not enlarged again.
// The sizes are readable and writable as the "state" (the script
// interface "frameset", and the method "framesetState").
//
// Dragging a gap (the set's own area between frames) or an HR or SPLITTER
// child resizes the frames beside it: a press pins every frame but the
// largest at its laid-out size in "px" and makes the largest flexible;
// each drag step grows one neighbour of the gap by the pointer's travel,
// never past the set's spare room (its width less its min-content width)
// nor below the frame's least size, writes the other fixed frames in
// "ppx", lays the set out again, paints and posts "statechange" (one
// pending at a time). Horizontal drags are kept in `saved_sizes` and
// survive a content change. A release normalises the sizes again. Each
// step costs a re-measure of the set. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_value.h"

namespace html::behavior {

class frame_set_ctl : public ctl {
 public:
  frame_set_ctl() : ctl(ALL_GROUPS) {}
  ~frame_set_ctl() override = default;

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_FRAME_SET; }
  bool attach(view& v, element* e) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  void on_size(view& v, element* e) override;
  bool is_focusable(const element* e) const override;
  element* get_content_root(element* e) override { return e; }
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  static bool is_splitter(element* frame_set, element* e);
  bool collect_frames(view& v, element* frame_set, tool::array<tool::handle<element>>& out);
  // One array item a frame: its style's size (a percentage, shares, a
  // length) or, without one, its laid-out size in device pixels.
  tool::value state(view& v, element* frame_set);
  // From an array of one item a frame: each length item sets its frame's
  // size; `parse_strings` reads string items as "cols" items first. False,
  // nothing changed, for a wrong count or a non-array.
  bool set_state(view& v, element* frame_set, const tool::value& items, bool parse_strings);

  // The pointer is over the set's own area (not over a frame) or over one
  // of its HR or SPLITTER children.
  bool on_splitter(view& v, element* frame_set, event_mouse& evt);
  // The largest visible frame along the axis (the first of equals), the
  // last visible one when none is larger than 0; -1 without one.
  static int largest_frame(view& v, tool::slice<tool::handle<element>> frames, bool widths);
  // The largest frame becomes 1* and the others their laid-out size in
  // "px"; the cross axis becomes 1* for all.
  void normalize_sizes(view& v, element* frame_set);

  element* element_ = nullptr;
  // Pointer coordinate along the axis up to which the frames were resized.
  int drag_pos = 0;
  // The gap being dragged (between frame i and i + 1); undefined when idle.
  tool::int_v drag_index;
  // The frame resized in a step lies before the gap.
  bool resize_before = false;
  int last_extent = 0;
  tool::array<tool::value> saved_sizes;

 private:
  bool is_horizontal(view& v, element* frame_set);
  // A press of a horizontal set: the gap before the pointer, the pointer's
  // x and the capture.
  bool press_horizontal(view& v, element* frame_set, event_mouse& evt, tool::slice<tool::handle<element>> frames,
                        bool rtl);
  // The frame a step at gap `drag_index` resizes; sets `resize_before`.
  int pick_resized(view& v, tool::slice<tool::handle<element>> frames, bool widths);
  bool drag_horizontal(view& v, element* frame_set, event_mouse& evt, tool::slice<tool::handle<element>> frames);
  bool drag_horizontal_rtl(view& v, element* frame_set, event_mouse& evt, tool::slice<tool::handle<element>> frames);
  bool drag_vertical(view& v, element* frame_set, event_mouse& evt, tool::slice<tool::handle<element>> frames);
  // The growth `d` of `frame` held to the set's spare room and the frame's
  // least size; false when the frame would become negative.
  static bool limit_growth(view& v, element* frame_set, element* frame, bool widths, int& d, int& grown);
  void apply_sizes(view& v, tool::slice<tool::handle<element>> frames, const tool::ustring& list, bool widths);
};

}  // namespace html::behavior
