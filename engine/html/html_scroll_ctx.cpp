#include "engine/html/html_scroll_ctx.h"

namespace html {

bool scrollbar::set_position(view* v, int pos, bool flag) {
  if (pos == position) return false;
  position = pos;
  return true;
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
