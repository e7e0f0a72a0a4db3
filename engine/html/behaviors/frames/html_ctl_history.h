// html::behavior::history_ctl: the "history" behavior, a back and forward
// list of the frames inside its element. A frame about to replace its
// document, or to jump to an anchor, sends event 153 up the tree; the
// nearest history records the frame's state then (its element, its
// document object, the scroll position, the frame's size, the focus) and,
// by handling the event, takes the outgoing document over. Going back or
// forward hands a recorded state to its frame (method 254) and stores the
// state the frame leaves in its place, so the opposite step finds it:
// documents stay alive in the list, nothing is loaded again.
//
// Invariant: 0 <= position <= entries.size(); entries [0, position) lead
// back (the nearest last), [position, size) forward (the nearest first).
// A new record drops the forward part. Every change is announced by a
// posted "historystatechange" (157) on the history element.
//
// Moves: the script interface "history" (back, forward, go, length,
// forwardLength), Alt+ArrowLeft/ArrowRight (posted as 155/156, consumed
// even with nothing to move to), and events 155/156. A move that fails
// leaves the event to a history further up. Detaching releases the kept
// documents that no frame shows. UI thread only; costs are per step.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html::behavior {

struct frame_history_params;

struct history_entry {
  tool::handle<element> frame;
  tool::handle<html::document> document;
  gool::geom::point_t<int> scroll;
  gool::geom::size_t<int> size;
  tool::handle<element> focus;
};

class history_ctl : public ctl {
 public:
  history_ctl() = default;
  ~history_ctl() override;

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_NO_TYPE; }
  // The kept documents no frame shows, from the last entry to the first.
  void visit_nodes(element_visitor& visitor) override;
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;

  // Records the state a frame leaves (event 153).
  void push(view& v, element* h, event_behavior& evt);
  bool back(view& v, element* h);
  bool forward(view& v, element* h);
  // Moves by n single steps (back for n < 0) as far as the list goes;
  // false when no step was made. Announced once.
  bool go(view& v, element* h, int n);
  void notify(view& v, element* h);

  int length() const { return position; }
  int forward_length() const { return entries.size() - position; }
  element* owner() const { return owner_element.ptr(); }

 private:
  // Shows entries[index] in its frame and keeps what the frame left there.
  bool step(view& v, element* h, int index, bool announce);

  tool::handle<element> owner_element;
  tool::array<history_entry> entries;
  int position = 0;
};

}  // namespace html::behavior
