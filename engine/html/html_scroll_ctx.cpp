#include "engine/html/html_scroll_ctx.h"

namespace html {

bool scrollbar::set_position(view* v, int pos, bool flag) {
  if (pos == position) return false;
  position = pos;
  return true;
}

bool scrollbar::update(view* v, gool::geom::range_t<int> range, int visible_length, int new_mode) {
  if (range.start == content.start && range.end == content.end && visible_length == visible && new_mode == mode)
    return false;
  // Whether it takes room is what the client box and the layout depend on.
  content = range;
  visible = visible_length;
  mode = new_mode;
  return true;
}

namespace {

// Brings one axis's scrollbar in step: made for a mode, dropped for none.
// An external scrollbar belongs to another element and stays.
bool update_axis(view* v, tool::handle<scroll_internals>& internals, bool vertical, gool::geom::range_t<int> range,
                 int visible, int mode) {
  tool::handle<scrollbar>* slot = internals ? (vertical ? &internals->vsb : &internals->hsb) : nullptr;
  if (mode == 0) {
    if (!slot || !*slot || (*slot)->is_external()) return false;
    *slot = nullptr;
    return true;
  }
  if (!internals) internals = new scroll_internals;
  slot = vertical ? &internals->vsb : &internals->hsb;
  bool made = false;
  if (!*slot) {
    *slot = new scrollbar;
    made = true;
  }
  return (*slot)->update(v, range, visible, mode) || made;
}

} // namespace

bool scroll_ctx::update_h(view* v, gool::geom::range_t<int> range, int visible, int mode) {
  return update_axis(v, internals, false, range, visible, mode);
}

bool scroll_ctx::update_v(view* v, gool::geom::range_t<int> range, int visible, int mode) {
  return update_axis(v, internals, true, range, visible, mode);
}

bool scroll_ctx::set_scroll_x(view* v, element* e, int p, bool flag) {
  bool changed = pos.x != p;
  pos.x = p;
  if (scrollbar* sb = hsb()) changed = sb->set_position(v, p, flag) || changed;
  return changed;
}

bool scroll_ctx::set_scroll_y(view* v, element* e, int p, bool flag) {
  bool changed = pos.y != p;
  pos.y = p;
  if (scrollbar* sb = vsb()) changed = sb->set_position(v, p, flag) || changed;
  return changed;
}

} // namespace html
