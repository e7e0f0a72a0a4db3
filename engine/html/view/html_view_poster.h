// html::view_poster: the one way a thread other than the view's own hands
// work to a view that may be going away at the same time (an audio
// device's thread telling that its sound ended, a worker delivering a
// picture). A plain weak handle cannot do this: reading it on another
// thread races with the view's destruction.
//
// The view makes its poster on first request (view::poster(), UI thread)
// and forgets it as its destruction begins, under the poster's lock; a
// post either reaches the view's queue of posted functions completely
// before that, or is refused (false) after it. The poster is reference
// counted, so a holder on any thread may keep it past the view.
//
// Costs: one lock per post, held while the function is queued (the view's
// own queue lock nests inside it). Misuse: a posted function runs on the
// UI thread later and must check what it touches is still there.
#pragma once

#include <functional>
#include <mutex>

#include "engine/tool/tl_handle.h"

namespace html {

class view;

class view_poster : public tool::resource {
 public:
  explicit view_poster(view* v) : _view(v) {}

  // Queues `f` on the view's UI thread; false, dropping it, once the view
  // is gone. Any thread.
  bool post(std::function<void()> f);
  // The view lets go of it (from its destruction); later posts are refused.
  void forget();

 private:
  std::mutex _lock;
  view* _view;
};

}  // namespace html
