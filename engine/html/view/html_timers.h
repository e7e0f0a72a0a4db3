// Element timers: the record a view keeps for each timer armed on one of
// its elements (or on the view itself), and the process-wide numbering of
// the platform timers that back them.
//
// Every record is backed by one periodic timer of the view's window, named
// by the record's uid. Uids are unique in the process and never below 1001:
// lower numbers belong to the platform layer's own timers. Views may run on
// several UI threads, so the numbering is atomic.
//
// Times are the view's 64-bit monotonic milliseconds: a 32-bit "due" would
// wrap after about 49.7 days and make the overdue sweep fire early or never.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

// Who armed a timer. Script timers die with their element; the others are
// offered to the view's own handler when their element is gone.
enum TIMER_KIND : uint32_t {
  DEFAULT_TIMER = 0,
  INTERNAL_TIMER = 1,       // the engine's own timers, of elements and of the view
  API_TIMER = 2,            // set through the engine's C interface
  SCRIPT_TIMEOUT = 4,       // script setTimeout and posted script calls
  SCRIPT_INTERVAL = 5,      // script setInterval
  SCRIPT_ELEMENT_TIMER = 6  // script element timers with a callback function
};

// Whether timers of the kind die with their element.
inline bool timer_dies_with_element(uint32_t kind) {
  return kind == SCRIPT_TIMEOUT || kind == SCRIPT_INTERVAL || kind == SCRIPT_ELEMENT_TIMER;
}

struct timer_def {
  // Null only for the view's own internal timers (or once the element has
  // gone).
  tool::weak_handle<html::element> element;
  // The platform timer's id.
  uint32_t uid = 0;
  // The owner's id for the timer.
  uint64_t id = 0;
  // Milliseconds between firings.
  uint32_t period = 0;
  // The view's clock at the last arming plus the period.
  uint64_t due = 0;
  uint32_t kind = DEFAULT_TIMER;
  // Kept for the window's timer implementation.
  uint32_t platform_state = 0;
  // An object the timer owns (a script callback); released with the record.
  tool::handle<tool::resource> callback;
};

// The function a script timer (SCRIPT_TIMEOUT, SCRIPT_INTERVAL,
// SCRIPT_ELEMENT_TIMER) runs, kept as the timer's callback: called with the
// element when the timer fires, while the view's `current_timer` is the
// record; true keeps the timer armed. A script timeout or interval whose
// function answers false is still offered to the element's behaviors.
class timer_function : public tool::resource {
 public:
  virtual bool fire(view* v, element* e) = 0;
};

// The most element timers a view keeps at a time. Arming one more is
// refused (`view::set_element_timer` answers null, nothing is armed);
// callers that must know beforehand ask `view::has_room_for_timer`. Script
// timeouts and intervals are not element timers and do not count.
inline constexpr int ELEMENT_TIMER_LIMIT = 99;

// The first uid ever given out is this plus one.
inline constexpr uint32_t TIMER_UID_BASE = 1000;

// The next platform timer uid: 1001, 1002 ... up to the largest 32-bit
// value, then 1001 again. Safe from any thread.
uint32_t next_timer_uid();
// Sets the last uid given out (the next one is `last` + 1, or 1001 after
// wrapping); for programs that need reproducible uids.
void set_last_timer_uid(uint32_t last);

// The platform id of a view's idle timer (the 32-bit form of -84).
inline constexpr uint32_t IDLE_TIMER_ID = uint32_t(-84);

}  // namespace html
