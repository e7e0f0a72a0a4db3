// The thread's current view and the lock beside the registry of views
// (html_view_registry.cpp): which view the calling thread serves, so that
// deep code without a view at hand (diagnostics, style and script services)
// reaches it through view::current(), and the guard that installs one for a
// scope. The registry itself (views by native window handle) is the view's
// static part (view::find_view, view::live_views).
#pragma once

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_thread_slot.h"
#include "engine/tool/tl_util.h"

namespace html {

class view;

// The view the calling thread is serving (view::current()), or null. The
// slot holds no reference; current_view_guard installs and restores it.
extern tool::thread_slot<view> current_view_slot;
// A process-wide recursive lock beside the registry of views. The
// registry's own operations lock inside the registry (which outlives the
// exit-time destructors) and do not take it.
extern tool::mutex view_registry_lock;

// Installs a view as the calling thread's current view for the guard's
// life. On release the previous view comes back only when something else
// still holds it; otherwise the thread is left without a current view.
class current_view_guard {
 public:
  explicit current_view_guard(view* v);
  ~current_view_guard();
  current_view_guard(const current_view_guard&) = delete;
  current_view_guard& operator=(const current_view_guard&) = delete;

 private:
  tool::handle<view> installed;
  tool::handle<view> previous;
};

}  // namespace html
