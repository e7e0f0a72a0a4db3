/*
 * Lays out, paints and drives a scroll bar whose arrows, track pieces and slider take their styles
 * from a named set. layout() turns the range and position into part lengths; hit_test(),
 * drag_slider() and draw() work from those stored lengths, so a new box, range or position needs
 * layout() before they agree with it. Mouse input runs from on_mouse() through hit_test() to
 * notify(), which sends a scroll event to the element but stores no position: that takes a call to
 * set_position() or set_range(). hot_part and pressed hold the interaction state and also select
 * the part styles.
 */
#include "engine/html/layout/html_scrollbar.h"

#include "engine/gool/gool_cursor.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The style names of the parts, by part id.
const char* const part_names[8] = {"base", "next", "prev", "slider", "prev-page", "next-page", "corner", "back"};
// The order in which the parts are resolved.
constexpr int resolve_order[8] = {scrollbar::PART_BACK,      scrollbar::PART_BASE,   scrollbar::PART_PREV,
                                  scrollbar::PART_PREV_PAGE, scrollbar::PART_SLIDER, scrollbar::PART_NEXT_PAGE,
                                  scrollbar::PART_NEXT,      scrollbar::PART_CORNER};

// a / b rounded half up, 0 for a zero divisor, held within 32 bits.
int rdiv(int64_t a, int64_t b) {
  // slider_start_for() has a zero divisor when min is the only position, and the slider then sits
  // right after the "prev" button; position_for() has one when the slider fills the track, and
  // then answers min.
  if (b == 0) return 0;
  const int64_t q = a / b, r = a % b;
  const int64_t out = r < b / 2 ? q : q + 1;
  // The division runs in 64 bits because its callers multiply a pixel length by a position count;
  // the result is clamped before it is narrowed to int.
  return int(tool::limit<int64_t>(out, INT32_MIN, INT32_MAX));
}

// A part length: the style's value in pixels, `def` when it is unset or
// negative.
int length_or(view* v, element* e, const length_v& l, int def, bool horizontal) {
  if (!l.is_defined()) return def;
  // The axis matters because the two sides of the element may resolve a relative length
  // differently, so callers pass the direction that the length is measured in.
  pixels p(v, e, l);
  const int px = horizontal ? p.width() : p.height();
  return px < 0 ? def : px;
}

}  // namespace

scrollbar::~scrollbar() = default;

style* scrollbar::part_style(int part) const { return part >= 0 && part < 8 ? parts[part].ptr() : nullptr; }

// With min 0, max 99 and page 10 the last position is 90. A page larger than the range would give
// a value below min, so min is the floor.
int scrollbar::last_position() const { return tool::max(min, max + 1 - page); }

// --- position and range ----------------------------------------------------------------------------------
// A reversed bar stores its position counted from the far end: both ways
// mirror around the last position, so a value read back is the one set.
int scrollbar::get_position() const {
  // An unset position reads as min, or as the last position for a reversed bar, which is what a
  // stored value of min would mean there.
  if (!stored_position.is_defined()) return reversed ? last_position() : min;
  return reversed ? last_position() - stored_position.val() + min : stored_position.val();
}

bool scrollbar::set_position(view* v, int pos, bool unclamped) {
  if (!unclamped) pos = tool::limit(pos, min, last_position());
  // The comparison uses positions as callers see them, not the stored form, so the answer is right
  // for a reversed bar too.
  const int before = get_position();
  // Reversed with min 0 and last position 90, setting 80 stores 10, and get_position() gives back
  // 90 - 10 + 0 = 80. Because the distance from the far end is what is kept, a range that grows to
  // last position 100 makes the same bar read 90.
  stored_position = reversed ? last_position() - pos + min : pos;
  return get_position() != before;
}

void scrollbar::set_range(view* v, element* e, int lo, int hi, int pg, int st) {
  min = lo;
  max = hi;
  page = pg;
  step = st;
  // The new range must be in place first, since last_position() and the mirroring depend on it. A
  // normal bar can end up past the new end; a reversed one, whose distance from the end may exceed
  // the new range, can fall below min. Part lengths are not touched here; layout() does that.
  if (get_position() > last_position()) set_position(v, last_position(), false);
  if (get_position() < min) set_position(v, min, false);
}

// --- part styles ---------------------------------------------------------------------------------------
int scrollbar::part_state(int part) const {
  // With nothing to scroll, all parts but the corner are disabled, whatever the pointer does.
  // Otherwise just the hot part differs from normal, so one hot_part and one pressed flag describe
  // the whole bar.
  if (!slider_can_move() && part != PART_CORNER) return STATE_DISABLED_PART;
  if (part == hot_part) return pressed ? STATE_PRESSED : STATE_HOT;
  return STATE_NORMAL;
}

// Follows the same decisions as part_state(), but as state bits for style lookup; a pressed part
// carries hover and active together. Keep the two in step.
uint64_t scrollbar::part_state_flags(int part) const {
  if (!slider_can_move() && part != PART_CORNER) return STATE_DISABLED;
  if (part != hot_part) return 0;
  return pressed ? uint64_t(STATE_HOVER) | uint64_t(STATE_ACTIVE) : uint64_t(STATE_HOVER);
}

// Called at the start of layout, drawing and refreshing, so it must be cheap when nothing has
// changed. Without an element, document or style set it leaves the current styles and the
// remembered state alone, and the next call tries again.
void scrollbar::update_part_styles(view* v, element* e) {
  if (!e) return;
  const style& s = used_style_of(v, e);
  tool::string name = vertical ? s.vertical_scrollbar : s.horizontal_scrollbar;
  if (!name.length()) name = vertical ? "std-v-scrollbar" : "std-h-scrollbar";
  document* d = e->get_document();
  if (!d) return;
  const tool::handle<style_bag> set = d->find_style_set(name);
  if (!set) return;
  const bool slider_visible = slider_can_move();
  // These four values are the inputs remembered from the last resolution. A new input to the style
  // choice must be added here and to the assignments below, or parts would keep outdated styles.
  if (name == styled_set_name && slider_visible == styled_slider_visible && pressed == styled_pressed &&
      hot_part == styled_hot_part)
    return;
  styled_set_name = name;
  styled_slider_visible = slider_visible;
  styled_pressed = pressed;
  styled_hot_part = hot_part;
  // A part for which the set yields no style keeps the handle it already had; release_parts() is
  // what empties them.
  for (int part : resolve_order)
    if (tool::handle<style> ps = set->part_style(ui_state(part_state_flags(part)), part_names[part], e))
      parts[part] = ps;
}

// Clearing the remembered set name makes the comparison in update_part_styles() fail, which forces
// a new resolution even if the bar's state is unchanged.
void scrollbar::release_parts() {
  for (tool::handle<style>& p : parts) p = nullptr;
  styled_set_name = tool::string();
}

// --- thickness and part lengths ----------------------------------------------------------------------------
// The "back" part's width (height) for the thickness, else the "base"
// part's, else the view's metric.
int scrollbar::styled_thickness(view* v, element* e, bool across_x) {
  update_part_styles(v, e);
  const int def = v ? v->scrollbar_thickness(across_x) : 16;
  const style* s = part_style(PART_BACK);
  // "base" is consulted only when "back" has no style at all. A "back" style with an unset or
  // negative size goes straight to the default.
  if (!s) s = part_style(PART_BASE);
  if (!s) return def;
  return length_or(v, e, across_x ? s->width : s->height, def, across_x);
}

int scrollbar::bar_width(view* v, element* e) { return styled_thickness(v, e, true); }

int scrollbar::bar_height(view* v, element* e) { return styled_thickness(v, e, false); }

namespace {

// A button's length from its style: hidden parts take none.
int button_length(view* v, element* e, const style* s, bool vertical, int def) {
  if (!s) return def;
  if (s->display.is_defined() && (style_code(s->display) == 0 || s->is_collapsed())) return 0;
  // Measured along the bar, so a vertical bar reads the height and a horizontal one the width, the
  // opposite of the choice for thickness.
  return length_or(v, e, vertical ? s->height : s->width, def, !vertical);
}

}  // namespace

int scrollbar::prev_button_length(view* v, element* e, int def) {
  return button_length(v, e, part_style(PART_PREV), vertical, def);
}

int scrollbar::next_button_length(view* v, element* e, int def) {
  return button_length(v, e, part_style(PART_NEXT), vertical, def);
}

int scrollbar::min_slider_length(view* v, element* e, int def) {
  const style* s = part_style(PART_SLIDER);
  if (!s) return def;
  return length_or(v, e, vertical ? s->min_height : s->min_width, def, !vertical);
}

// --- layout and mapping ------------------------------------------------------------------------------------
void scrollbar::layout(view* v, element* e) {
  update_part_styles(v, e);
  const int t = thickness(), len = length();
  prev_length = prev_button_length(v, e, t);
  next_length = next_button_length(v, e, t);
  slider_length = 0;
  slider_start = 0;
  const int buttons = prev_length + next_length;
  if (min >= max) return;
  if (len < buttons) {
    // Too short for its buttons: they share the length, "prev" the smaller half.
    prev_length = len / 2;
    // The remainder goes to "next", so an odd length is fully used: 31 pixels become 15 and 16.
    next_length = len - prev_length;
    return;
  }
  // The slider takes the page's share of the track. With length 200, two 20 pixel buttons, min 0,
  // max 99 and page 10 it is 160 * 10 / 99 = 16 pixels. The next two lines raise a small slider to
  // its styled minimum (4 when unset) and to half the thickness, so it stays large enough to grab.
  slider_length = int(int64_t(len - buttons) * page / (max - min));
  slider_length = tool::max(slider_length, min_slider_length(v, e, 4));
  slider_length = tool::max(slider_length, t / 2);
  if (slider_length < len - buttons) {
    // slider_length must be final by now, since slider_start_for() subtracts it from the track to
    // find the room for movement.
    slider_start = slider_start_for(v, e, get_position(), t, len);
  } else {
    // A slider that would fill the track is dropped, and draw() then paints the "base" part
    // between the buttons instead.
    slider_length = 0;
    slider_start = t;
  }
}

// Both mappings run over the positions from min to the last one, so that a
// slider at the end of the track stands for the last position and back.
int scrollbar::slider_start_for(view* v, element* e, int position, int t, int len) {
  // In the example from layout() the slider can move 200 - 40 - 16 = 144 pixels over 90 positions,
  // so position 45 starts it at 20 + 144 * 45 / 90 = 92.
  const int p = prev_button_length(v, e, t), n = next_button_length(v, e, t);
  return p + rdiv(int64_t(len - p - n - slider_length) * (position - min), int64_t(last_position()) - min);
}

int scrollbar::position_for(view* v, element* e, int s, int t, int len) {
  const int p = prev_button_length(v, e, t), n = next_button_length(v, e, t);
  // The inverse of slider_start_for(): a start of 92 gives 90 * 72 / 144 = 45. The limit on the
  // next line is max, not the last position; notify() narrows it further before sending.
  const int pos = min + rdiv((int64_t(last_position()) - min) * (s - p), int64_t(len) - p - n - slider_length);
  return tool::limit(pos, min, max);
}

// The tests run from the start of the bar and each relies on the ones before it. A point before
// the box counts as "prev" and one past the end as "next". PART_BASE is never returned, which lets
// a hot_part of 0 mean that no part is hot.
int scrollbar::hit_test(gool::geom::point_t<int> at) const {
  const int d = offset_of(at);
  if (d < prev_length) return PART_PREV;
  if (d < slider_start) return PART_PREV_PAGE;
  if (d < slider_start + slider_length) return PART_SLIDER;
  if (d < length() - next_length) return PART_NEXT_PAGE;
  return PART_NEXT;
}

// --- commands --------------------------------------------------------------------------------------------
void scrollbar::refresh(view* v, element* e) {
  update_part_styles(v, e);
  // An empty box is replaced by a single pixel, so refresh_area() is never given an empty
  // rectangle from here.
  if (v && e) v->refresh_area(e, box.empty() ? rect(0, 0, 1, 1) : box);
}

void scrollbar::notify(view* v, element* e, uint32_t cmd, int position, int part) {
  if (!v || !e) return;
  // Callers may pass a position one step or page beyond the range; it is brought back here, so at
  // position 3 a page of 10 back is sent as min.
  position = tool::limit(position, min, last_position());
  // The handler may run code that drops the element, so a counted reference keeps it alive until
  // the call returns.
  const tool::handle<element> hold(e);
  event_scroll evt(e, cmd, vertical, position, SCROLL_SOURCE_SCROLLBAR, part);
  e->on_scroll(v, evt);
}

void scrollbar::drag_slider(view* v, element* e, int d) {
  const int t = thickness(), len = length();
  const int lo = prev_button_length(v, e, t);
  // hi is kept at lo or above, so that the limit below gets valid bounds even when the slider has
  // no room.
  const int hi = tool::max(lo, len - next_button_length(v, e, t) - slider_length);
  // The slider follows the pointer by pixels and is not snapped to a position. With the sizes
  // above, a press at 100 on a slider starting at 92 gives grip 8; moving to 110 puts the start at
  // 102, and the position sent is 51.
  slider_start = tool::limit(d - grip, lo, hi);
  const int pos = position_for(v, e, slider_start, t, len);
  refresh(v, e);
  notify(v, e, SCROLL_CODE_POS, pos, hot_part);
}

bool scrollbar::on_mouse(view* v, element* e, event_mouse& evt) {
  if (!v || !e) return false;
  const uint32_t cmd = evt.code_word & (EVENT_CODE_MASK | SINKING);
  // Outside the box an idle bar just loses its hot part. A pressed bar goes on, so that a drag
  // survives the pointer leaving the box.
  if (!pressed && !box.contains(evt.pos)) {
    if (hot_part != 0) {
      hot_part = 0;
      refresh(v, e);
    }
    return false;
  }
  element* target = evt.target.ptr();
  if (!target || (target != e && !target->is_inside(e, false))) return false;
  const int d = offset_of(evt.pos);
  evt.cursor = gool::cursor::stock(0);
  const bool main = (evt.button_state & MOUSE_BUTTON_MAIN) != 0;
  const uint32_t keys = evt.get_flags();
  auto press = [&](int part) {
    switch (part) {
      case PART_SLIDER:
        // The grip is taken before the handler is told, so that later moves keep the same point of
        // the slider under the pointer.
        grip = d - slider_start;
        notify(v, e, SCROLL_CODE_SLIDER_PRESS, get_position(), hot_part);
        break;
      case PART_PREV: notify(v, e, SCROLL_CODE_STEP_MINUS, get_position() - step, hot_part); break;
      case PART_PREV_PAGE: notify(v, e, SCROLL_CODE_PAGE_MINUS, get_position() - page, hot_part); break;
      case PART_NEXT: notify(v, e, SCROLL_CODE_STEP_PLUS, get_position() + step, hot_part); break;
      case PART_NEXT_PAGE: notify(v, e, SCROLL_CODE_PAGE_PLUS, get_position() + page, hot_part); break;
      case PART_CORNER: notify(v, e, SCROLL_CODE_CORNER_PRESS, 0, hot_part); break;
      default: break;
    }
  };
  switch (cmd) {
    case SINKING | MOUSE_UP: {
      v->release_capture(e);
      // While pressed, hot_part still names the part that was pressed, so the release is reported
      // for that part even if the pointer has moved away. Only the slider and the corner report
      // one.
      if (!pressed) hot_part = hit_test(evt.pos);
      if (main && pressed) {
        if (hot_part == PART_SLIDER)
          notify(v, e, SCROLL_CODE_SLIDER_RELEASE, get_position(), hot_part);
        else if (hot_part == PART_CORNER)
          notify(v, e, SCROLL_CODE_CORNER_RELEASE, 0, hot_part);
      }
      // Cleared before refresh(), because the part styles depend on it.
      pressed = false;
      refresh(v, e);
      return true;
    }
    case SINKING | MOUSE_TICK: {
      if (!main) return true;
      const int part = hit_test(evt.pos);
      // Only the pressed part repeats, and only while the pointer is on it;
      // the slider never does.
      if (!pressed || part != hot_part || hot_part == PART_SLIDER) return true;
      // A tick counts from the current get_position(), so a held button advances only as far as
      // the position has been stored since the last event.
      press(part);
      return true;
    }
    case SINKING | MOUSE_DOWN:
    case SINKING | MOUSE_DOUBLE_CLICK:
    case SINKING | MOUSE_TRIPLE_CLICK: {
      if (!main) return false;
      if (target != e) return false;
      // The second and third click of a quick series act as presses too, so fast clicking loses no
      // steps, but only the first takes the capture.
      if (cmd == (SINKING | MOUSE_DOWN)) v->set_capture_for_part(e);
      if (keys & KEY_STATE_SHIFT) {
        // Shift centres the slider on the pointer at once.
        drag_slider(v, e, d - slider_length / 2);
        return true;
      }
      const int part = hit_test(evt.pos);
      if (!pressed) {
        hot_part = part;
        pressed = true;
      }
      // The pressed look is resolved and its repaint requested before press() runs the element's
      // handler.
      refresh(v, e);
      press(part);
      return true;
    }
    case SINKING | MOUSE_MOVE:
      if (target != e) return false;
      if (pressed && hot_part == PART_SLIDER && main) {
        drag_slider(v, e, d);
        return true;
      }
      // With the main button down on a part other than the slider, hot_part stays put; ticks
      // compare against it to know whether the pointer is still on the pressed part.
      if (!main) {
        const int part = hit_test(evt.pos);
        if (part != hot_part) {
          hot_part = part;
          refresh(v, e);
        }
      }
      return true;
    case MOUSE_LEAVE:
      // A held button keeps its hot part, so that the press can go on outside. The event is
      // answered false either way.
      if (!main) {
        hot_part = 0;
        refresh(v, e);
      }
      return false;
    case MOUSE_CHECK: return true;
    default: return false;
  }
}

// --- drawing -----------------------------------------------------------------------------------------------
namespace {

// A part's style box: its background and its borders, in the rectangle.
void paint_part(view* v, gool::graphics* gx, element* e, const style* s, const scrollbar::rect& r) {
  if (!s || r.empty()) return;
  s->paint_background(v, gx, r, nullptr, r.p1);
  auto px = [&](int side, bool horizontal) { return length_or(v, e, s->border_width[side], 0, horizontal); };
  // The rectangle serves as four border widths here: left, top, right and bottom, with unset or
  // negative ones counted as 0.
  const scrollbar::rect widths(px(0, true), px(1, false), px(2, true), px(3, false));
  if (widths.p1.x > 0 || widths.p1.y > 0 || widths.p2.x > 0 || widths.p2.y > 0)
    s->draw_borders(v, gx, r, widths, r.p1, e);
}

scrollbar::rect intersect(const scrollbar::rect& a, const scrollbar::rect& b) {
  scrollbar::rect r(tool::max(a.p1.x, b.p1.x), tool::max(a.p1.y, b.p1.y), tool::min(a.p2.x, b.p2.x),
                    tool::min(a.p2.y, b.p2.y));
  // Areas that do not overlap give a rectangle of zero size, never an inverted one, so the empty()
  // tests in draw() work.
  if (r.p2.x < r.p1.x) r.p2.x = r.p1.x;
  if (r.p2.y < r.p1.y) r.p2.y = r.p1.y;
  return r;
}

}  // namespace

// Takes its extent from `bar` but the part lengths from the last layout(), so both must describe
// the same size. "back" goes first because the other parts lie over it.
void scrollbar::draw(view* v, gool::graphics* gx, element* e, const rect& bar, const rect& corner) {
  if (!gx) return;
  update_part_styles(v, e);
  const int x = bar.p1.x, y = bar.p1.y, w = bar.width(), h = bar.height();
  // Along the bar: a span [from, from + n) as a rectangle across its thickness.
  auto span = [&](int from, int n) {
    return vertical ? rect(x, y + from, x + w, y + from + n) : rect(x + from, y, x + from + n, y + h);
  };
  const int len = vertical ? h : w;
  paint_part(v, gx, e, part_style(PART_BACK), bar);
  paint_part(v, gx, e, part_style(PART_PREV), span(0, prev_length));
  if (slider_length > 0 && slider_can_move()) {
    const rect track = span(prev_length, len - prev_length - next_length);
    const rect track_parts[3] = {span(prev_length, slider_start - prev_length), span(slider_start, slider_length),
                                 span(slider_start + slider_length, len - slider_start - slider_length - next_length)};
    const int ids[3] = {PART_PREV_PAGE, PART_SLIDER, PART_NEXT_PAGE};
    for (int i = 0; i < 3; ++i) {
      // Clipping to the track keeps a slider start or length that no longer fits from painting
      // over the buttons.
      const rect r = intersect(track_parts[i], track);
      if (!r.empty()) paint_part(v, gx, e, part_style(ids[i]), r);
    }
  } else {
    paint_part(v, gx, e, part_style(PART_BASE), span(prev_length, len - next_length - prev_length));
  }
  paint_part(v, gx, e, part_style(PART_NEXT), span(len - next_length, next_length));
  // Only the vertical bar paints the corner, so it is not painted twice when both bars are
  // present.
  if (vertical && !corner.empty()) paint_part(v, gx, e, part_style(PART_CORNER), corner);
}

}  // namespace html
