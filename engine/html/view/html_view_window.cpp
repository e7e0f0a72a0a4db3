// The view's part in its window's operations: animations that follow the
// window's visibility, the frame and what hosts keep with a window.
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"

namespace html {

void view::on_visibility_change(bool shown) {
  if (shown)
    on_animation_timer();
  else
    stop_finite_animations();
}

void view::step_animations() {
  if (has_animations()) on_animation_timer();
}

void view::refresh_frame() {
  request_media_update();
  on_size(get_client_size());
}

recti view::client_to_window_rect(const recti& client) {
  const recti m = window_rect_from_client();
  return recti(client.p1.x - m.p1.x, client.p1.y - m.p1.y, client.p2.x + m.p2.x, client.p2.y + m.p2.y);
}

bool view::set_window_rect(const recti& r, bool client) {
  placed_explicitly = true;
  return false;
}

}  // namespace html
