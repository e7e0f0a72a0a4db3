// The process-wide registry of views by native window handle, and the
// thread's current view installed by current_view_guard.
#include "engine/html/view/html_view_registry.h"
#include "engine/html/view/html_view.h"

namespace html {

tool::thread_slot<view> current_view_slot;
tool::mutex view_registry_lock;

namespace {

// The registry of views by native window handle, and its mutex. Both live
// until the process ends, so that views released by exit-time destructors
// still find them.
struct view_registry {
  tool::mutex lock;
  tool::hash_table<uintptr_t, tool::handle<view>> views{32};
};

view_registry& registry() {
  static view_registry* r = new view_registry();
  return *r;
}

}  // namespace

// --- registry ------------------------------------------------------------------------------------

void view::on_attach(uintptr_t h) {
  {
    tool::mutex_guard g(&queue_lock);
    calls_closed = false;
  }
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  r.views[h] = this;
  iwindow::on_attach(h);
}

void view::on_detach(uintptr_t h) {
  {
    view_registry& r = registry();
    tool::mutex_guard g(&r.lock);
    r.views.remove(h);
  }
  // Calls other threads wait for would never run now, nor would the host
  // complete the requests it kept.
  close_waiting_calls();
  release_host_requests();
  if (paint_root) paint_abandoned = true;
  iwindow::on_detach(h);
}

tool::handle<view> view::find_view(uintptr_t h) {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  tool::handle<view> v;
  r.views.find(h, v);
  return v;
}

int view::registered_views() {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  return r.views.size();
}

tool::array<tool::handle<view>> view::live_views() {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  tool::array<tool::handle<view>> out;
  for (const tool::handle<view>& v : r.views.values()) out.push(v);
  return out;
}

view* view::current() { return current_view_slot.get(); }

current_view_guard::current_view_guard(view* v) : installed(v), previous(current_view_slot.get()) {
  current_view_slot.set(v);
}

current_view_guard::~current_view_guard() {
  // The slot holds no reference: a predecessor that only this guard keeps
  // would dangle once the guard lets it go.
  if (previous && previous->_ref_cntr > 1)
    current_view_slot.set(previous);
  else
    current_view_slot.set(nullptr);
  previous = nullptr;
  installed = nullptr;
}

}  // namespace html
