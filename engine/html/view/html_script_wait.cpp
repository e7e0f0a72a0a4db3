// The end of a script's own wait: what the view held goes back to its
// queue, and its timers and idle work wake.
#include "engine/html/view/html_script_wait.h"

#include "engine/html/view/html_view.h"

namespace html {

script_wait_scope::script_wait_scope(view* v) : v_(v) {
  if (v_) v_->begin_script_wait();
}

script_wait_scope::~script_wait_scope() {
  if (v_) v_->end_script_wait();
}

void view::on_request_done(request* rq) {
  if (held_by_script_wait() && !rq->wait) {
    script_wait.deliveries.push(rq);
    return;
  }
  pump::on_request_done(rq);
}

void view::end_script_wait() {
  if (script_wait.depth <= 0 || --script_wait.depth > 0) return;
  const tool::handle<view> self(this);
  tool::array<tool::handle<request>> held;
  held.swap(script_wait.deliveries);
  pump* p = this;
  for (const tool::handle<request>& rq : held)
    p->post([rq, self] { static_cast<pump*>(self.ptr())->on_request_done(rq); }, false);
  // Timers that came due meanwhile fire at the next turn.
  if (script_timers.size() && script_timers_uid) set_window_timer(script_timers_uid, 1, &script_timers_state);
  if (has_animations()) request_animation_frame();
  post_wakeup();
  on_script_wait_end();
}

}  // namespace html
