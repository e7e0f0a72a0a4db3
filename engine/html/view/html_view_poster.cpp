/*
 * Passes functions to a view until it is forgotten, with one lock ordering the two.
 */
#include "engine/html/view/html_view_poster.h"

#include "engine/html/view/html_view.h"

namespace html {

bool view_poster::post(std::function<void()> f) {
  std::lock_guard<std::mutex> g(_lock);
  if (!_view) return false;
  _view->post_function(std::move(f));
  return true;
}

void view_poster::forget() {
  // Waits out a post still using the pointer.
  std::lock_guard<std::mutex> g(_lock);
  _view = nullptr;
}

}  // namespace html
