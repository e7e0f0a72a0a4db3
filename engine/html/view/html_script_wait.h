// html::script_wait: a view whose document's script waits in a nested loop
// (a synchronous request) runs nothing else of its documents meanwhile.
// The wait's loop may go on serving the thread's other windows, but the
// waiting view's own timers (element, script and animation timers and the
// sweep of overdue ones), its posted tasks and idle work, its deliveries
// of other requests and its documents' promise jobs wait until the wait
// ends; so does what its window would run for input, paints and a close
// request (win_window.h holds those back). A script that waits therefore
// finds the page as it left it: no timer of the page takes its frame away
// or removes the element a paint hook is drawing.
//
// The record lives in the view (`view::script_wait`); a script_wait_scope
// opens a wait and closes it on every exit. Waits nest (a wait of another
// window inside this one, or a second wait of the same view): the view is
// held while any is open. When the last one closes, the held deliveries
// go back to the view's queue in their order, the timers and the idle work
// are woken, and the view hears of it (view::on_script_wait_end) to send
// its held window messages back.
//
// A close request that reaches a held window ends the waits (the request
// is answered as a failure) and is carried out once they have closed.
//
// UI thread only, as the view.
#pragma once

#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class view;

struct script_wait_state {
  // How many waits are open; the view is held while it is above 0.
  int depth = 0;
  // A close request came during the waits: they end at once, and a wait
  // that begins before the close request has been carried out ends at once
  // as well (the window clears it when it takes the request).
  bool close_asked = false;
  // Deliveries of the view's requests that came during the waits, in order.
  tool::array<tool::handle<request>> deliveries;

  bool holding() const { return depth > 0; }
};

class script_wait_scope {
 public:
  explicit script_wait_scope(view* v);
  ~script_wait_scope();
  script_wait_scope(const script_wait_scope&) = delete;
  script_wait_scope& operator=(const script_wait_scope&) = delete;

 private:
  tool::handle<view> v_;
};

}  // namespace html
