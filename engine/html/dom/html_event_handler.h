// html::event_handler: the interface through which views and behaviors
// receive events, one operation per event group. Each takes the view, the
// element the event is being offered at and the event, and answers true
// for "handled". Every default declines and touches nothing, so that a
// caller can offer any event to any handler and fall back on its own
// default when the handler declines.
#pragma once

namespace html {

class view;
class element;
class event_gesture;
class event_exchange;
class event_behavior;
class event_scroll;
class event_command;
class event_focus;
class event_key;
class event_mouse;

class event_handler {
 public:
  virtual ~event_handler() = default;

  virtual bool on_gesture(view& v, element* e, event_gesture& evt) { return false; }
  virtual bool on_exchange(view& v, element* e, event_exchange& evt) { return false; }
  virtual bool on_behavior_event(view& v, element* e, event_behavior& evt) { return false; }
  virtual bool on_scroll(view& v, element* e, event_scroll& evt) { return false; }
  virtual bool on_command(view& v, element* e, event_command& evt) { return false; }
  virtual bool on_focus(view& v, element* e, event_focus& evt) { return false; }
  virtual bool on_key(view& v, element* e, event_key& evt) { return false; }
  virtual bool on_mouse(view& v, element* e, event_mouse& evt) { return false; }
};

}  // namespace html
