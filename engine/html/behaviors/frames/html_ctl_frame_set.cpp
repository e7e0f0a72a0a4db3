/*
 * Lets the children of an element stand as frames whose sizes the user changes by dragging the
 * gaps or splitters between them. Sizes start from the "cols" or "rows" list, live in each frame's
 * run-time style, and are rewritten by dragging, by shrinking and by the script's "state". The
 * frames are collected afresh for each operation, and drag_index and saved_sizes are positions in
 * that list. A drag runs through on_mouse: the press settles the sizes and picks a gap, each move
 * resizes one frame and lays the set out again, and the release settles the sizes and clears
 * drag_index.
 */
#include "engine/html/behaviors/frames/html_ctl_frame_set.h"

#include <mutex>
#include <stdexcept>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// Stock cursors: resizing east-west and north-south.
enum : int { CURSOR_EW_RESIZE = 7, CURSOR_NS_RESIZE = 8 };

// The extent a frame-set records when a lone frame is left, so that the
// next size change takes the shrink branch.
constexpr int lone_frame_extent = 100000;

int size_prop(bool widths) { return css_prop_find(widths ? "width" : "height").val(); }

// Sets the frame's run-time size (an undefined value removes it).
void set_runtime_size(element* frame, bool widths, const tool::value& size) {
  frame->own_runtime_style()->set(size_prop(widths), size, false);
}

// A "cols" or "rows" item: bare numbers are device pixels, a percentage a
// share of a hundredth per whole percent.
tool::value item_size(tool::slice<char16_t> item) {
  length_v l;
  l.parse(item, 1);
  if (l.unit == unit_type::pr) {
    // The parsed value counts thousandths of a percent, so 25000 gives whole 25 and a share of
    // 0.25. A fraction of a percent is cut off (12500 gives 0.12), and a negative percentage
    // becomes a share of 0.
    const int whole = tool::max(0, int(l.value / 1000));
    l.set_share(whole / 100.0);
  }
  return l.to_value();
}

// The result points into the same characters as the argument, so it is valid no longer than they
// are. A slice of nothing but blanks comes back empty.
tool::slice<char16_t> trimmed(tool::slice<char16_t> s) {
  while (s.length && (s[0] == u' ' || s[0] == u'\t' || s[0] == u'\r' || s[0] == u'\n')) s.prune(1, 0);
  while (s.length && (s.last() == u' ' || s.last() == u'\t' || s.last() == u'\r' || s.last() == u'\n')) --s.length;
  return s;
}

const length_v& computed_size(const style* s, bool widths) { return widths ? s->width : s->height; }

// A frame without a style counts as not flexible.
bool is_share(view& v, element* frame, bool widths) {
  const style* s = frame->used_style(&v);
  return s && computed_size(s, widths).unit == unit_type::sp;
}

tool::value share(double n) { return tool::value::make_length(n, uint32_t(unit_type::sp)); }
tool::value ppx(int n) { return tool::value::make_length(double(n), uint32_t(unit_type::ppx)); }

int extent_of(element* e, bool widths) {
  const gool::geom::size_t<int> d = e->dim();
  return widths ? d.x : d.y;
}

// The point is relative to the element. The left and top edges belong to the box, the right and
// bottom ones do not: in a box 100 wide, x = 99 is inside and x = 100 is outside.
bool in_box(element* e, gool::geom::point_t<int> p) {
  const gool::geom::size_t<int> d = e->dim();
  return p.x >= 0 && p.y >= 0 && p.x < d.x && p.y < d.y;
}

void set_resize_cursor(event_mouse& evt, bool widths) {
  evt.cursor = gool::cursor::stock(widths ? CURSOR_EW_RESIZE : CURSOR_NS_RESIZE);
}

// Restyles the frame now, as after any run-time size it was given.
void restyle_frame(view& v, element* frame) {
  frame->reset_style();
  frame->used_style(&v);
}

}  // namespace

tool::string frame_set_ctl::get_behavior_name() const { return frame_set_behavior_name(); }

bool frame_set_ctl::is_focusable(const element* e) const { return !e->get_state().is_disabled(); }

// A splitter is a direct child of the set; an hr deeper inside a frame is ordinary content.
bool frame_set_ctl::is_splitter(element* frame_set, element* e) {
  return e->parent_element() == frame_set && (e->tag.val() == tag::T_HR || e->tag.val() == tag::T_SPLITTER);
}

// Frames are the displayed and visible children that are not splitters. Showing or hiding a child
// therefore shifts the positions of the frames after it, and an index is good only while the same
// children are shown. Answers false when no frame is left.
bool frame_set_ctl::collect_frames(view& v, element* frame_set, tool::array<tool::handle<element>>& out) {
  out.clear();
  for (element* c = frame_set->first_element_child(); c; c = c->next_element_sibling())
    if (!is_splitter(frame_set, c) && c->used_style(&v) && c->is_displayed(&v) && c->is_visible_in(&v)) out.push(c);
  return out.size() > 0;
}

// A set without a style, or with an undefined or other flow, counts as vertical.
bool frame_set_ctl::is_horizontal(view& v, element* frame_set) {
  const style* s = frame_set->used_style(&v);
  return s && s->flow.code.is_defined() && s->flow.code.val() == flow_horizontal;
}

// Gives the frames their sizes from a comma-separated list, in order. With "200, 30%" and three
// frames, the first gets 200 device pixels, the second a share of 0.3, and the third has its
// present computed size written down. Items beyond the last frame are ignored, and an empty list
// pins every frame at its computed size.
void frame_set_ctl::apply_sizes(view& v, tool::slice<tool::handle<element>> frames, const tool::ustring& list,
                                bool widths) {
  tool::array<tool::slice<char16_t>> items;
  tool::slice<char16_t> rest = list.chars();
  while (rest.length) {
    const int comma = rest.index_of(u',');
    if (comma < 0) {
      items.push(trimmed(rest));
      break;
    }
    // An empty item between two commas is kept, so the items after it still meet their own frames.
    // Nothing is added after a trailing comma, because the loop ends once the rest is empty.
    items.push(trimmed(rest(0, comma)));
    rest = rest(comma + 1, int(rest.length));
  }
  for (uint32_t i = 0; i < frames.length; ++i) {
    element* f = frames[i];
    if (int(i) < items.size()) {
      set_runtime_size(f, widths, item_size(items[int(i)]));
      f->reset_style();
    } else {
      // Written as they are now, so that later items do not move them.
      const style* s = f->used_style(&v);
      set_runtime_size(f, widths, s ? computed_size(s, widths).to_value() : tool::value());
    }
  }
}

// Also run again by on_behavior_event when the set's content changes, so it must stand being
// repeated on the same element. "cols" wins: "rows" is read only when there is no "cols".
bool frame_set_ctl::attach(view& v, element* e) {
  element_ = e;
  ctl::attach(v, e);
  tool::ustring cols, rows;
  const bool has_cols = e->get_attr_or_style(tool::make_slice("cols"), cols);
  if (!has_cols && !e->get_attr_or_style(tool::make_slice("rows"), rows)) rows = tool::ustring();
  tool::array<tool::handle<element>> frames;
  collect_frames(v, e, frames);
  apply_sizes(v, tool::slice<tool::handle<element>>(frames), has_cols ? cols : rows, has_cols);
  e->reset_intrinsics();
  // Widths left by an earlier horizontal drag go over those just read from the list, so they must
  // be written after apply_sizes. An undefined entry marks a frame that was flexible in that drag
  // and keeps the size it has from the list.
  for (int i = 0; i < frames.size() && i < saved_sizes.size(); ++i)
    if (saved_sizes[i].is_defined()) set_runtime_size(frames[i], true, saved_sizes[i]);
  return true;
}

// Shrinks the frames in proportion when the set becomes smaller than its content can bear.
// last_extent is what tells shrinking from growing, so each path through the method records the
// new extent.
void frame_set_ctl::on_size(view& v, element* e) {
  const bool horizontal = is_horizontal(v, e);
  tool::array<tool::handle<element>> frames;
  collect_frames(v, e, frames);
  const gool::geom::size_t<int> box = e->dim();
  const int extent = horizontal ? box.x : box.y;
  // Growing only records the size; a vertical set also shrinks at an equal
  // size.
  if (horizontal ? extent >= last_extent : extent > last_extent) {
    last_extent = extent;
    return;
  }
  const int least = horizontal ? e->min_content_width(&v) : e->min_content_height(&v);
  // The test for 0 keeps the division below defined. When the set still has room for its least
  // content, no frame is rewritten.
  if (extent < least && least != 0) {
    for (const tool::handle<element>& f : frames) {
      const style* s = f->used_style(&v);
      if (s && computed_size(s, horizontal).unit != unit_type::sp) {
        const gool::geom::size_t<int> fb = f->dim();
        // With an extent of 300 and a least content of 400, a frame 200 wide becomes 200 * 300 /
        // 400 = 150 device pixels. The product is taken in 64 bits so that large extents do not
        // overflow it. Flexible frames are skipped, as they follow the space that remains.
        const int64_t scaled = int64_t(horizontal ? fb.x : fb.y) * extent / least;
        set_runtime_size(f, horizontal, tool::value::make_length(double(scaled), uint32_t(unit_type::ppx)));
        v.refresh(f, false);
      }
      f->reset_style();
      f->used_style(&v);
    }
  }
  last_extent = extent;
}

bool frame_set_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  element* t = evt.target.ptr();
  // A frame was shown or hidden, so the list of frames may have changed. A lone frame is made
  // flexible both ways to fill the set; with more frames a refresh is enough.
  if (evt.code_word == EVENT_VISUAL_STATE_CHANGE && t && t->parent_element() == e) {
    tool::array<tool::handle<element>> frames;
    collect_frames(v, e, frames);
    if (frames.size() == 1) {
      const tool::value one = tool::value::make_length(1.0, uint32_t(unit_type::sp));
      set_runtime_size(frames[0], true, one);
      set_runtime_size(frames[0], false, one);
      frames[0]->reset_style();
      // Must come before on_size: any extent below 100000 then counts as a shrink, so on_size does
      // not return early at an unchanged size.
      last_extent = lone_frame_extent;
      on_size(v, e);
    } else {
      v.refresh(e, true);
    }
  } else if (evt.code_word == EVENT_CONTENT_CHANGE && t == e) {
    attach(v, e);
  }
  return false;
}

// --- dragging the gaps ----------------------------------------------------------------------------

bool frame_set_ctl::on_splitter(view& v, element* frame_set, event_mouse& evt) {
  element* t = evt.target.ptr();
  if (t == frame_set) return v.find_element_at(evt.pos_view, false) == frame_set;
  for (element* e = t; e && e != frame_set; e = e->parent_element())
    if (is_splitter(frame_set, e)) return true;
  return false;
}

// On a tie the first frame wins: extents 100, 300, 300 give index 1. When every visible frame has
// extent 0 the last visible one is taken, and -1 means that none is visible.
int frame_set_ctl::largest_frame(view& v, tool::slice<tool::handle<element>> frames, bool widths) {
  int best = -1, best_extent = 0, last_visible = -1;
  for (uint32_t i = 0; i < frames.length; ++i) {
    if (!frames[i]->is_visible_in(&v)) continue;
    last_visible = int(i);
    if (extent_of(frames[i], widths) > best_extent) {
      best = int(i);
      best_extent = extent_of(frames[i], widths);
    }
  }
  return best >= 0 ? best : last_visible;
}

// Turns whatever sizes the frames have into one flexible frame, the largest, and fixed ones beside
// it, so that the largest takes up the space the others leave. Across the flow every frame is set
// to a full share. on_mouse runs this at the press, before a frame to resize is picked, and again
// at the release.
void frame_set_ctl::normalize_sizes(view& v, element* frame_set) {
  const bool horizontal = is_horizontal(v, frame_set);
  tool::array<tool::handle<element>> frames;
  collect_frames(v, frame_set, frames);
  const int b = largest_frame(v, tool::slice<tool::handle<element>>(frames), horizontal);
  if (b < 0) return;
  const gool::geom::size_t<int> ppi = v.get_ppi();
  // The lower bound of 1 guards the division by the resolution below.
  const int per_inch = tool::max(1, horizontal ? ppi.x : ppi.y);
  for (int i = 0; i < frames.size(); ++i) {
    element* f = frames[i];
    if (!f->is_visible_in(&v)) continue;
    // Device pixels are converted to CSS pixels, 96 to the inch: an extent of 150 at 144 pixels
    // per inch is pinned as 100px.
    const tool::value pinned =
        tool::value::make_length(double(extent_of(f, horizontal)) * 96 / per_inch, uint32_t(unit_type::px));
    set_runtime_size(f, horizontal, i == b ? share(1) : pinned);
    f->refresh(&v);
    set_runtime_size(f, !horizontal, share(1));
    restyle_frame(v, f);
  }
}

// Cuts the wanted change d down to what the layout allows and gives the frame's new extent in
// grown. The caller must use the d that comes back, since it also moves drag_pos by it. False
// means the new extent would be negative and nothing may be written.
bool frame_set_ctl::limit_growth(view& v, element* frame_set, element* frame, bool widths, int& d, int& grown) {
  const int set_extent = extent_of(frame_set, widths);
  const int least_content = widths ? frame_set->min_content_width(&v) : frame_set->min_content_height(&v);
  // In a set 500 wide whose least content is 450, a growth of 80 is cut to 50. If the least
  // content already exceeds the set, d turns negative here, which is why the lower limit is tested
  // after this one.
  if (d > 0 && least_content + d >= set_extent) d = set_extent - least_content;
  const int now = extent_of(frame, widths);
  if (d < 0) {
    const int least = widths ? frame->min_layout_width(&v, false) : frame->min_layout_height(&v, false);
    // A frame of 200 with a minimum of 150 that is asked to lose 80 loses 50.
    if (now + d < least) d = least - now;
  }
  grown = now + d;
  return grown >= 0;
}

// Picks the gap by position and starts the drag, changing no size. With frames starting at x = 0,
// 204 and 408, a press at 202 lies before 204 and gives index 0. A gap is named by the frame
// before it, so the press yields at most the last index less one.
bool frame_set_ctl::press_horizontal(view& v, element* frame_set, event_mouse& evt,
                                     tool::slice<tool::handle<element>> frames, bool rtl) {
  // Right to left the frames run leftwards: a gap lies right of the next
  // frame's origin.
  for (int i = 0; i + 1 < int(frames.length); ++i) {
    const int next = frames[i + 1]->position_in(frame_set).x;
    if (rtl ? evt.pos.x > next : evt.pos.x < next) {
      drag_index = i;
      break;
    }
  }
  drag_pos = evt.pos.x;
  element* t = evt.target.ptr();
  // Capturing the mouse keeps the moves coming after the pointer has left the narrow gap.
  v.set_strict_capture(t && is_splitter(frame_set, t) ? t : frame_set);
  return false;
}

// Needs a defined drag_index. It also sets resize_before, which the callers read to know which way
// the pointer's motion counts. A lone flexible frame gives -1, which they refuse.
int frame_set_ctl::pick_resized(view& v, tool::slice<tool::handle<element>> frames, bool widths) {
  // A fixed frame before the gap grows itself; a flexible one leaves the
  // change to the frame after the gap (before it, at the last gap).
  const int s = drag_index.val();
  resize_before = true;
  if (!is_share(v, frames[s], widths)) return s;
  if (s == int(frames.length) - 1) return s - 1;
  resize_before = false;
  return s + 1;
}

bool frame_set_ctl::drag_horizontal(view& v, element* frame_set, event_mouse& evt,
                                    tool::slice<tool::handle<element>> frames) {
  if (evt.target.ptr() == frame_set && in_box(frame_set, evt.pos)) set_resize_cursor(evt, true);
  if (!evt.is_first_button_only()) return false;
  const int last = int(frames.length) - 1;
  if (evt.cmd() == MOUSE_DOWN) return press_horizontal(v, frame_set, evt, frames, false);
  if (drag_index.is_undefined() || drag_index.val() < 0 || drag_index.val() > last) return false;
  const int resized = pick_resized(v, frames, true);
  if (resized < 0) return false;
  // With drag_pos at 200 and the pointer at 230, the frame before the gap gains 30, while a frame
  // after the gap loses 30.
  int d = resize_before ? evt.pos.x - drag_pos : drag_pos - evt.pos.x;
  int grown = 0;
  if (!limit_growth(v, frame_set, frames[resized], true, d, grown)) return false;
  // Moves by the allowed change, not to the pointer. If only 10 of 30 was allowed, drag_pos stands
  // at 210, and the frame begins to shrink only once the pointer comes back past that point.
  drag_pos += resize_before ? d : -d;
  saved_sizes.size(int(frames.length));
  for (int i = 0; i <= last; ++i) {
    element* f = frames[i];
    // Stays undefined for a flexible frame that is not being resized: its style is left alone, and
    // the undefined entry in saved_sizes tells attach to do the same. Other fixed frames are
    // pinned at their present extent so that they hold still.
    tool::value written;
    if (i == resized)
      written = ppx(grown);
    else if (!is_share(v, f, true))
      written = ppx(extent_of(f, true));
    if (written.is_defined()) set_runtime_size(f, true, written);
    saved_sizes[i] = written;
    f->refresh(&v);
    restyle_frame(v, f);
  }
  return true;
}

bool frame_set_ctl::drag_horizontal_rtl(view& v, element* frame_set, event_mouse& evt,
                                        tool::slice<tool::handle<element>> frames) {
  if (evt.target.ptr() == frame_set && in_box(frame_set, evt.pos)) set_resize_cursor(evt, true);
  if (!evt.is_first_button_only()) return false;
  const int last = int(frames.length) - 1;
  if (evt.cmd() == MOUSE_DOWN) return press_horizontal(v, frame_set, evt, frames, true);
  if (drag_index.is_undefined() || drag_index.val() < 0 || drag_index.val() > last) return false;
  // The largest frame is the one that gives way here. Each branch below picks a frame other than
  // it, so the resized frame and the flexible one are always two different frames.
  const int b = largest_frame(v, frames, true);
  if (b < 0) return false;
  set_resize_cursor(evt, true);
  const int s = drag_index.val();
  int resized;
  // At the last gap of three or more frames, drag_index is rewritten to the frame being resized.
  // Both values it can take still satisfy this test on the next move, so the drag stays in this
  // branch.
  if (frames.length > 2 && s >= last - 1) {
    if (b == last) {
      drag_index = last - 1;
      resized = last - 1;
      resize_before = true;
    } else {
      drag_index = last;
      resized = last;
      resize_before = false;
    }
  } else if (s == b) {
    resized = s + 1;
    resize_before = false;
  } else {
    resized = s;
    resize_before = true;
  }
  if (resized > last) return false;
  // The signs mirror those of drag_horizontal, because the frames run leftwards: with drag_pos at
  // 300 and the pointer at 270, the frame before the gap grows by 30.
  int d = resize_before ? drag_pos - evt.pos.x : evt.pos.x - drag_pos;
  int grown = 0;
  if (!limit_growth(v, frame_set, frames[resized], true, d, grown)) return false;
  drag_pos += resize_before ? -d : d;
  saved_sizes.size(int(frames.length));
  for (int i = 0; i <= last; ++i) {
    element* f = frames[i];
    const tool::value written = i == resized ? ppx(grown) : i == b ? share(1) : ppx(extent_of(f, true));
    set_runtime_size(f, true, written);
    // The flexible frame is saved as undefined, so that attach does not put a fixed width on it.
    saved_sizes[i] = i == b ? tool::value() : written;
    restyle_frame(v, f);
  }
  return true;
}

bool frame_set_ctl::drag_vertical(view& v, element* frame_set, event_mouse& evt,
                                  tool::slice<tool::handle<element>> frames) {
  if (evt.target.ptr() == frame_set && in_box(frame_set, evt.pos)) set_resize_cursor(evt, false);
  if (!evt.is_first_button_only()) return false;
  const int last = int(frames.length) - 1;
  if (evt.cmd() == MOUSE_DOWN) {
    // Here -1 means a press that found no gap. It is a defined value, so later moves pass the test
    // in on_mouse and are turned away by the range check below.
    drag_index = -1;
    element* t = evt.target.ptr();
    if (t && is_splitter(frame_set, t)) {
      // A splitter belongs to the frame right before it. If that sibling is hidden, missing or
      // another splitter, no frame matches and no drag starts. A splitter after the last frame
      // gives the last index, a case pick_resized provides for.
      element* before = t->prev_element_sibling();
      for (int i = 0; before && i <= last; ++i)
        if (frames[i].ptr() == before) drag_index = i;
    } else {
      for (int i = 0; i < last; ++i)
        if (evt.pos.y < frames[i + 1]->position_in(frame_set).y) {
          drag_index = i;
          break;
        }
    }
    if (drag_index.val() >= 0 && drag_index.val() <= last) {
      drag_pos = evt.pos.y;
      v.set_strict_capture(t && is_splitter(frame_set, t) ? t : frame_set);
    }
    return false;
  }
  if (drag_index.is_undefined() || drag_index.val() < 0 || drag_index.val() > last) return false;
  set_resize_cursor(evt, false);
  const int resized = pick_resized(v, frames, false);
  if (resized < 0) return false;
  int d = resize_before ? evt.pos.y - drag_pos : drag_pos - evt.pos.y;
  int grown = 0;
  if (!limit_growth(v, frame_set, frames[resized], false, d, grown)) return false;
  drag_pos += resize_before ? d : -d;
  // Heights go into the run-time styles alone; saved_sizes holds widths from horizontal drags.
  for (int i = 0; i <= last; ++i) {
    element* f = frames[i];
    if (i == resized)
      set_runtime_size(f, false, ppx(grown));
    else if (!is_share(v, f, false))
      set_runtime_size(f, false, ppx(extent_of(f, false)));
    restyle_frame(v, f);
  }
  return true;
}

bool frame_set_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const bool horizontal = is_horizontal(v, e);
  // With no drag under way, only events over a gap or splitter matter. Once drag_index is defined,
  // events from anywhere are taken until the release.
  if (drag_index.is_undefined() && !on_splitter(v, e, evt)) return false;
  switch (evt.cmd()) {
    case MOUSE_UP:
      if (evt.target.ptr() == e && in_box(e, evt.pos)) set_resize_cursor(evt, horizontal);
      v.set_capture(nullptr);
      normalize_sizes(v, e);
      // Ends the drag. It comes after the sizes are settled, and from here on the mouse must be
      // over a gap again to be noticed.
      drag_index = tool::int_v();
      return false;
    case MOUSE_CHECK:
      if (evt.target.ptr() != e) return false;
      if (in_box(e, evt.pos)) set_resize_cursor(evt, horizontal);
      return true;
    case MOUSE_DOWN:
      // Settled before the gap is picked, so that the drag starts from one flexible frame and
      // fixed ones.
      normalize_sizes(v, e);
      if (!in_box(e, evt.pos)) return false;
      break;
    case MOUSE_MOVE:
      // The button was pressed somewhere else, so this motion is not a drag of this set.
      if (evt.is_first_button_only() && drag_index.is_undefined()) return false;
      if (!evt.is_first_button_only() && !in_box(e, evt.pos)) return false;
      break;
    default: return false;
  }
  tool::array<tool::handle<element>> frames;
  if (!collect_frames(v, e, frames)) return false;
  // A single frame has no gap to drag, so it is made to fill the set both ways.
  if (frames.size() == 1) {
    set_runtime_size(frames[0], true, share(1));
    set_runtime_size(frames[0], false, share(1));
    return false;
  }
  const tool::slice<tool::handle<element>> all(frames);
  const style* s = e->used_style(&v);
  const bool rtl = s && s->direction.is_defined() && s->direction.val() == 1;
  const bool changed = !horizontal ? drag_vertical(v, e, evt, all)
                       : rtl       ? drag_horizontal_rtl(v, e, evt, all)
                                   : drag_horizontal(v, e, evt, all);
  if (changed && evt.cmd() == MOUSE_MOVE) {
    // The frames' measurements are dropped and the last size forgotten, so
    // that the set is laid out from scratch with the frames' new sizes.
    e->drop_layout_tree(&v, false);
    e->ensure_layout(&v);
    // The object from null_layout_data is left out, so that it is not written to.
    if (e->ldata && e->ldata.ptr() != element::null_layout_data()) e->ldata->dim = gool::geom::size_t<int>();
    e->remeasure(&v, false);
    v.refresh_area(e, gool::geom::rect_t<int>());
    v.update_window();
    v.post_event(event_behavior(e, e, EVENT_STATE_CHANGE, 0), true);
  }
  return true;
}

// Reports one length per frame along the flow, in a form set_state takes back. A size that is
// given as a length, percentage or share is reported as it stands; for an undefined, keyword or
// computed-by-expression size the laid-out extent is given, such as 240 device pixels.
tool::value frame_set_ctl::state(view& v, element* frame_set) {
  const bool horizontal = is_horizontal(v, frame_set);
  tool::array<tool::handle<element>> frames;
  collect_frames(v, frame_set, frames);
  tool::array<tool::value> items;
  for (const tool::handle<element>& f : frames) {
    const style* s = f->used_style(&v);
    length_v l = s ? computed_size(s, horizontal) : length_v();
    const bool specified = l.unit == unit_type::pr || l.unit == unit_type::sp ||
                           (l.is_defined() && !l.is_pr_width() && !l.is_pr_height() && l.unit != unit_type::keyword &&
                            l.unit != unit_type::expression);
    if (!specified) {
      const gool::geom::size_t<int> fb = f->dim();
      l = length_v();
      l.set_ppx(horizontal ? fb.x : fb.y);
    }
    items.push(l.to_value());
  }
  return tool::value::make_array(tool::slice<tool::value>(items));
}

// The value must hold exactly one item per frame, otherwise nothing is changed and the answer is
// false. Any value that is neither an array nor an object proxy leaves n at -1 and fails the same
// way.
bool frame_set_ctl::set_state(view& v, element* frame_set, const tool::value& given, bool parse_strings) {
  tool::array<tool::handle<element>> frames;
  collect_frames(v, frame_set, frames);
  int n = -1;
  if (given.is_array())
    n = given.get_array() ? given.get_array()->elements.size() : 0;
  else if (tool::object_proxy* p = given.is_object_proxy() ? given.get_object_proxy() : nullptr)
    n = p->size();
  if (n != frames.size()) return false;
  const bool horizontal = is_horizontal(v, frame_set);
  for (int i = 0; i < n; ++i) {
    tool::value item = given.nth(i);
    // The property setter passes true, so "25%" becomes a share of 0.25. "framesetState" passes
    // false, so there a string is no length and its frame is skipped. Skipped items do not make
    // the call fail.
    if (parse_strings && item.is_string()) item = item_size(item.get_string().chars());
    if (!item.is_length()) continue;
    set_runtime_size(frames[i], horizontal, item);
    frames[i]->reset_style();
    frames[i]->get_current_style(&v);
  }
  return true;
}

bool frame_set_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                                tool::value& result) {
  // "framesetState" reads without an argument and writes with one; more arguments, or any other
  // name, go to the base class.
  if (tool::make_slice(name) != tool::make_slice("framesetState") || argc > 1)
    return ctl::call_method(v, e, name, argv, argc, result);
  result = argc == 0 ? state(v, e) : tool::value(set_state(v, e, argv[0], false));
  return true;
}

// --- the passport -----------------------------------------------------------------------------------

namespace {

// The class pointer is compared before the asset is converted, because converting an asset of
// another class would give a wrong pointer. The dynamic_cast then sorts out other behaviors, which
// share the same asset class.
frame_set_ctl* frame_set_of_asset(vom_asset_t* a) {
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<frame_set_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

int32_t pp_get_state(vom_asset_t* a, dv_value* out) {
  tool::value& r = *reinterpret_cast<tool::value*>(out);
  frame_set_ctl* f = frame_set_of_asset(a);
  if (!f) return 0;
  // Holds the behavior while its state is read, since that works out styles and may run further
  // code.
  const tool::handle<ctl> hold(f);
  view* v = f->element_ ? f->element_->get_view() : nullptr;
  if (!v) {
    // A frame-set that is not in a view reads as undefined, which still counts as a successful
    // read.
    r = tool::value();
    return 1;
  }
  try {
    r = f->state(*v, f->element_);
  } catch (const std::runtime_error& err) {
    // The error is turned into a value, so that the exception does not leave the callback.
    r = tool::value(tool::ustring(tool::string(err.what())), 1);
  }
  return 1;
}

int32_t pp_set_state(vom_asset_t* a, dv_value* val) {
  // Copied first, so that the value stays the same while the sizes are being set.
  const tool::value given = *reinterpret_cast<const tool::value*>(val);
  frame_set_ctl* f = frame_set_of_asset(a);
  view* v = f && f->element_ ? f->element_->get_view() : nullptr;
  if (!v) return 0;
  const tool::handle<ctl> hold(f);
  try {
    return f->set_state(*v, f->element_, given, true) ? 1 : 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
}

}  // namespace

const dravin::om::passport* frame_set_ctl::asset_get_passport() {
  // One passport serves all frame-sets. It points at the properties array, so both must be static;
  // call_once fills them a single time, on first use.
  static vom_property_def_t properties[1];
  static dravin::om::passport p{};
  static std::once_flag once;
  std::call_once(once, [] {
    properties[0] = vom_property_def_t{};
    properties[0].kind = VOM_PROP_ACCESSOR;
    properties[0].name = dravin::om::atom_of("state");
    properties[0].u.accessor.getter = &pp_get_state;
    properties[0].u.accessor.setter = &pp_set_state;
    p.name = dravin::om::atom_of("frameset");
    p.methods = nullptr;
    p.n_methods = 0;
    p.properties = properties;
    p.n_properties = 1;
  });
  return &p;
}

}  // namespace html::behavior
