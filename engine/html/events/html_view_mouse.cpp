// The view's mouse: the platform entry with its pointer tracking and view
// timers, the dispatch that turns one input into engine events, and the
// element's default mouse handling.
//
// Hover changes only in one place, so enter and leave always come in
// matched pairs along the chains below the common ancestor; over and out
// run through the whole chains. A press with the first button alone
// remembers the element, and the release makes a click on the nearest
// element both share. Platforms do not report the pointer's leaving
// reliably, so the entry polls for it while the pointer is inside.
#include <cmath>
#include <optional>

#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_frame_parts.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_user_activation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_functor.h"

namespace html {

namespace {

// The view's own timers.
enum : uint32_t {
  LEAVE_POLL_TIMER = 11,
  MOUSE_IDLE_TIMER = 12,
  FIRST_TICK_TIMER = 13,
  TICK_TIMER = 14,
  GESTURE_PRESS_TIMER = 15,
};
inline constexpr uint32_t LEAVE_POLL_MS = 40;
inline constexpr uint32_t FIRST_TICK_MS = 408;
inline constexpr uint32_t TICK_MS = 51;
inline constexpr int DRAG_THRESHOLD_DIPS = 3;
inline constexpr int TOOLTIP_OFFSET_DIPS = 24;

// The integer square root of a squared distance.
int distance(pointi a, pointi b) {
  const int64_t dx = a.x - b.x, dy = a.y - b.y;
  return int(std::sqrt(double(dx * dx + dy * dy)));
}

bool is_whole_notch(const event_mouse& e) {
  const int dx = int16_t(e.button_state >> 16), dy = int16_t(e.button_state & 0xFFFF);
  if (e.key_state & KEY_STATE_PLATFORM) return true;
  return (std::abs(dy) == 120 && dx == 0) || (std::abs(dx) == 120 && dy == 0);
}

// The click of a release that a behavior took (a button's press): the
// host's native handlers (the secondary behaviors that asked for the
// mouse) along the click target's chain and the window's are offered it,
// root first and back up, marked handled. They know the click only by its
// mouse code; the behaviors and scripts have the release and the
// behavior's own click event, and see no second click.
void offer_click_to_native_handlers(view* v, element* target, event_mouse& click) {
  tool::array<tool::handle<element>> chain;
  for (element* e = target; e && e->get_view() == v; e = e->event_parent()) chain.push(e);
  auto offer = [&](element* e, tool::handle<ctl> first) {
    for (tool::handle<ctl> b = first; b; b = b->next)
      if (b->is_secondary() && b->is_subscribed(EVENT_GROUP_MOUSE)) b->on_mouse(*v, e, click);
  };
  auto along = [&](bool down) {
    if (element* root = v->doc()) offer(root, v->window_behaviors);
    for (int n = chain.size(), k = 0; k < n; ++k) {
      element* e = chain[down ? n - 1 - k : k].ptr();
      if (e->get_view() != v) continue;
      click.pos = e->event_point_in(v, click.pos_view);
      offer(e, e->behaviors);
    }
  };
  click.target = target;
  click.code_word = MOUSE_CLICK | HANDLED | SINKING;
  along(true);
  click.code_word = MOUSE_CLICK | HANDLED;
  along(false);
}

}  // namespace

// Wheel inputs become mouse events only for whole notches.
bool wheel_whole_notches_only = true;

// --- the platform entry ---------------------------------------------------------------------------

bool view::on_mouse(uint32_t cmd, uint32_t buttons, uint32_t key_state, pointi pos, uint32_t device) {
  tool::handle<view> self(this);
  // Alt held for a click is no menu key when it is let go.
  if (cmd == MOUSE_DOWN) alt_pressed_alone = false;
  if (cmd == MOUSE_MOVE) {
    set_element_timer(nullptr, platform_double_click_time() + 2, MOUSE_IDLE_TIMER, 0, INTERNAL_TIMER);
    if (!mouse_inside.is_defined() || !mouse_inside.val()) {
      mouse_inside = 1;
      set_element_timer(nullptr, LEAVE_POLL_MS, LEAVE_POLL_TIMER, 0, INTERNAL_TIMER);
      dispatch_mouse(MOUSE_ENTER, buttons, key_state, pos, device);
    }
  }
  const bool handled = dispatch_mouse(cmd, buttons, key_state, pos, device);
  if (cmd == MOUSE_UP) {
    kill_element_timer(nullptr, FIRST_TICK_TIMER, 0, INTERNAL_TIMER);
    kill_element_timer(nullptr, TICK_TIMER, 0, INTERNAL_TIMER);
    if (key_state & KEY_STATE_PLATFORM) {  // a lifted finger leaves the view
      touch_gesture_active = 0;
      dispatch_mouse(MOUSE_LEAVE, 0, key_state, pos, device);
      mouse_inside = 0;
    }
  } else if (cmd == MOUSE_DOWN) {
    kill_element_timer(nullptr, TICK_TIMER, 0, INTERNAL_TIMER);
    set_element_timer(nullptr, FIRST_TICK_MS, FIRST_TICK_TIMER, 0, INTERNAL_TIMER);
  }
  return handled;
}

bool view::on_internal_timer(uint64_t id, uint32_t kind) {
  if (kind != INTERNAL_TIMER || id < LEAVE_POLL_TIMER || id > GESTURE_PRESS_TIMER) return false;
  tool::handle<view> self(this);
  const bool inside = mouse_inside.is_defined() && mouse_inside.val();
  switch (uint32_t(id)) {
    case LEAVE_POLL_TIMER:
      if (inside) {
        const pointi c = get_cursor_position();
        const pointi o = get_client_position();
        if (!is_point_over_view(pointi(c.x + o.x, c.y + o.y))) {
          dispatch_mouse(MOUSE_LEAVE, last_buttons, 0, c, 4);
          mouse_inside = 0;
          kill_element_timer(nullptr, LEAVE_POLL_TIMER, 0, INTERNAL_TIMER);
          kill_element_timer(nullptr, MOUSE_IDLE_TIMER, 0, INTERNAL_TIMER);
        }
      }
      break;
    case MOUSE_IDLE_TIMER:
      if (inside) {
        kill_element_timer(nullptr, MOUSE_IDLE_TIMER, 0, INTERNAL_TIMER);
        dispatch_mouse(MOUSE_IDLE, 0, 0, last_mouse_pos, 4);
      }
      break;
    case FIRST_TICK_TIMER:
      kill_element_timer(nullptr, FIRST_TICK_TIMER, 0, INTERNAL_TIMER);
      if (dispatch_mouse(MOUSE_TICK, last_buttons, 0, last_mouse_pos, 4))
        set_element_timer(nullptr, TICK_MS, TICK_TIMER, 0, INTERNAL_TIMER);
      break;
    case TICK_TIMER:
      // An unhandled tick leaves the timer running; the release kills it.
      if (dispatch_mouse(MOUSE_TICK, last_buttons, 0, last_mouse_pos, 4))
        set_element_timer(nullptr, TICK_MS, TICK_TIMER, 0, INTERNAL_TIMER);
      break;
    case GESTURE_PRESS_TIMER:
      kill_element_timer(nullptr, GESTURE_PRESS_TIMER, 0, INTERNAL_TIMER);
      send_gesture_press();
      break;
  }
  return true;
}

void view::check_hover(bool force) {
  if (touch_gesture_active.is_defined() && touch_gesture_active.val()) return;
  // Before the pointer entered the view, and once it left, the last
  // position is no place the user points at (at start it is the corner).
  if (!mouse_inside.is_defined() || !mouse_inside.val()) return;
  if (hover_check_locked) return;
  if (!force && (last_mouse_cmd == MOUSE_MOVE || last_mouse_cmd == MOUSE_CHECK)) return;
  dispatch_mouse(MOUSE_CHECK, last_buttons, current_key_state, last_mouse_pos, 4);
}

void view::refresh_cursor(bool force) {
  if (!mouse_inside.is_defined() || !mouse_inside.val()) return;
  check_hover(force);
}

void view::check_hover_later(bool force) {
  if (touch_gesture_active.is_defined() && touch_gesture_active.val() == 0) return;
  if (!mouse_inside.is_defined() || !mouse_inside.val() || hover_check_locked) return;
  if (!force && (last_mouse_cmd == MOUSE_MOVE || last_mouse_cmd == MOUSE_CHECK)) return;
  tool::weak_handle<view> weak(this);
  post_task(new tool::function_functor([weak] {
              if (tool::handle<view> v = weak)
                v->dispatch_mouse(MOUSE_CHECK, v->last_buttons, current_key_state, v->last_mouse_pos, 4);
              return true;
            }),
            false);
}

element* view::animated_scroller_of(element* e) {
  if (!accepts_input()) return nullptr;
  // While a scroll animation runs, input goes to the element it moves.
  for (element* p = e; p; p = p->layout_parent())
    if (find_scroll_animator(p)) return p;
  return e;
}

// --- the dispatch ---------------------------------------------------------------------------------

bool view::dispatch_mouse(uint32_t cmd, uint32_t buttons, uint32_t key_state, pointi pos, uint32_t device) {
  if (is_input_blocked()) return false;
  if (cmd != MOUSE_CHECK) current_key_state = key_state;
  tool::handle<document> d = doc();
  if (!d || d->get_view() != this) return false;
  tool::handle<view> self(this);

  const bool real_input = cmd <= MOUSE_DOUBLE_CLICK;
  if (real_input) {
    if (cmd == MOUSE_DOUBLE_CLICK) last_dblclick_time = get_ticks();
    last_mouse_pos = pos;
    last_buttons = buttons;
  }
  last_mouse_cmd = cmd;

  event_mouse evt(nullptr, 0, pos, buttons, key_state, device);
  evt.cursor = gool::cursor::stock(0);

  tool::handle<element> hover = hover_element;
  tool::handle<element> capture = capture_element;
  if (!capture) capture = event_owner;
  tool::handle<element> target;
  if (capture) {
    const style* cs = capture->c_style.ptr();
    if (strict_capture || (cs && cs->display.is_defined() && cs->display.val() == 1)) {
      hover = capture;
      target = capture;
    } else {
      target = find_element_at(pos, true);
      if (target && target.ptr() != capture.ptr() && !target->is_inside(capture, true)) target = nullptr;
    }
    if (!target) target = capture;
    if (target) evt.cursor = target->c_style ? target->c_style->cursor : tool::handle<gool::cursor>();
  } else {
    if (cmd != MOUSE_LEAVE) target = find_element_at(pos, true);
    // Which part of the window is under the pointer: outside the client
    // part the frame's own cursor shows.
    event_mouse probe(d, MOUSE_HIT_TEST, pos, 0, key_state, device);
    if (send_mouse_event(d, probe) && frame_part_of(probe.data) != FRAME_CLIENT) evt.cursor = nullptr;
  }
  if (cmd == MOUSE_UP) set_capture(nullptr);
  target = animated_scroller_of(target);
  evt.target = target;
  // a button pressed, released or double-clicked is the person acting on
  // the document under the pointer; moves, the wheel and the view's own
  // ticks and checks are not
  std::optional<user_activation_scope> acting;
  if (cmd == MOUSE_DOWN || cmd == MOUSE_UP || cmd == MOUSE_DOUBLE_CLICK)
    acting.emplace(this, target ? target.ptr() : d.ptr());

  bool handled = false;
  {
    event_scope scope(this, target, !real_input, real_input);

    if (target.ptr() != hover.ptr() || (target && !target->state.is_hover())) {
      hover_element = target.ptr();
      element* boundary = common_layout_parent(target, hover);
      if (!evt.target) evt.target = d.ptr();
      // Sinking down to `e`, then bubbling back, both stopping below `stop`.
      auto both_phases = [this](element* e, element* stop, event_mouse& m, uint32_t code) {
        m.code_word = SINKING | code;
        sink_mouse_event(e, stop, m);
        m.code_word = code;
        bubble_mouse_event(e, stop, m);
      };
      if (hover) {
        event_mouse leave(evt);
        leave.target = hover;
        both_phases(hover, boundary, leave, MOUSE_LEAVE);
        if (target.ptr() != hover.ptr()) both_phases(hover, nullptr, leave, MOUSE_OUT);
      }
      if (cmd != MOUSE_LEAVE && target) {
        both_phases(target, boundary, evt, MOUSE_ENTER);
        if (target.ptr() != hover.ptr()) both_phases(target, nullptr, evt, MOUSE_OVER);
        evt.code_word = 0;
      }
      hover = cmd == MOUSE_LEAVE ? tool::handle<element>() : target;
    }

    evt.code_word = cmd;
    auto send = [&](uint32_t code) {
      evt.code_word = code;
      return hover ? send_mouse_event(hover, evt) : false;
    };
    if (cmd == MOUSE_CHECK) {
      if (hover) {
        evt.cursor = nullptr;
        evt.button_state = 0;
        send_mouse_event(hover, evt);
        set_cursor(evt.cursor);
      }
      return true;
    }
    if (cmd == MOUSE_SET_CURSOR) {
      set_cursor(evt.cursor);
      return true;
    }

    switch (cmd) {
      case MOUSE_LEAVE:
        send(MOUSE_LEAVE);
        for (tool::handle<ctl> b = window_behaviors; b; b = b->next)
          if (b->is_subscribed(EVENT_GROUP_MOUSE) && b->on_mouse(*this, target, evt)) evt.set_handled();
        handled = evt.is_handled();
        break;
      case MOUSE_MOVE: {
        if (element* tip = tooltip_owner.ptr()) {
          element* under = find_element_at(pos, false);
          if (!under || !under->is_inside(tip, true)) {
            tooltip_owner = nullptr;
            destroy_transient_popups();
          }
        }
        const bool detect = buttons == 1 && (!drag_detected.is_defined() || drag_detected.val() == 0);
        if (detect && distance(down_pos, pos) > dips_to_pixels(DRAG_THRESHOLD_DIPS)) {
          drag_detected = 1;
          event_mouse drag(evt);
          drag.code_word = MOUSE_DRAG_REQUEST;
          handled = hover ? send_mouse_event(hover, drag) : false;
          if (!handled) handled = send(MOUSE_MOVE);
        } else {
          handled = send(MOUSE_MOVE);
        }
        if (buttons == 1) request_idle();
        break;
      }
      case MOUSE_UP: {
        handled = send(MOUSE_UP);
        tool::handle<element> pressed = pressed_element;
        pressed_element = nullptr;
        element* h = hover_element.ptr();
        element* common =
            pressed && buttons == 1 && h ? (pressed.ptr() == h ? h : common_parent_element(pressed, h)) : nullptr;
        if (handled) {
          if (common) {
            event_mouse click(evt);
            offer_click_to_native_handlers(this, common, click);
          }
          set_cursor(evt.cursor);
          return true;
        }
        if (common) {
          event_mouse click(evt);
          click.target = common;
          click.code_word = MOUSE_CLICK;
          handled = send_mouse_event(common, click);
        }
        break;
      }
      case MOUSE_DOWN: {
        pressed_element = buttons == 1 ? hover.ptr() : nullptr;
        const pointi previous_down = down_pos;
        down_pos = pos;
        drag_detected = 0;
        tool::handle<element> focus_before = focus_element;
        focus_redirected = 0;
        mouse_down_keeps_focus = false;
        if (popup_window_count() > 0) {
          element* from = find_element_at(pos, true);
          if (!from) from = d;
          element* top = from;
          for (element* x = from; x; x = x->parent_element()) {
            top = x;
            if (popup_window_root_of(x) == x) break;
          }
          event_behavior close(top, top, EVENT_CLOSE_POPUPS, 0);
          send_event(close);
        }
        const bool triple = get_ticks() - last_dblclick_time < get_double_click_time() &&
                            distance(previous_down, pos) <= dips_to_pixels(DRAG_THRESHOLD_DIPS);
        if (triple) {
          last_dblclick_time = 0;
          handled = send(MOUSE_TRIPLE_CLICK);
          if (!handled) handled = send(MOUSE_DOWN);
        } else {
          handled = send(MOUSE_DOWN);
        }
        if (focus_redirected.val() == 0 && focus_element.ptr() != focus_before.ptr() && !mouse_down_keeps_focus)
          set_focus_element(hover, FOCUS_BY_CLICK, false);
        break;
      }
      case MOUSE_DOUBLE_CLICK: {
        tool::handle<element> focus_before = focus_element;
        handled = send(MOUSE_DOUBLE_CLICK);
        if (focus_element.ptr() == focus_before.ptr() && !handled) set_focus_element(hover, FOCUS_BY_CLICK, false);
        break;
      }
      case MOUSE_WHEEL:
        last_buttons = 0;
        last_wheel_time = get_ticks();
        if (!wheel_whole_notches_only || is_whole_notch(evt)) handled = send(MOUSE_WHEEL);
        break;
      case MOUSE_TICK:
      case MOUSE_TRIPLE_CLICK: handled = send(cmd); break;
      case MOUSE_IDLE:
        handled = send(MOUSE_IDLE);
        if (!handled && !tooltip_owner.ptr() && buttons == 0) {
          tool::handle<element> tip, anchor;
          int placement = 0;
          if (get_tooltip(pos, tip, anchor, placement)) {
            tooltip_owner = anchor.ptr();
            const popup_request rq(POPUP_MODE_TOOLTIP, uint32_t(placement),
                                   pointi(pos.x, pos.y + dips_to_pixels(TOOLTIP_OFFSET_DIPS)), POPUP_KIND_ORDINARY);
            handled = show_popup(tip, anchor, rq);
            if (!handled) tooltip_owner = nullptr;
          }
        }
        break;
      default: break;
    }
    if (evt.cursor && !in_drag_drop) set_cursor(evt.cursor);
  }
  return handled;
}

// --- the element's default ---------------------------------------------------------------------

// The element's mouse handling: its scrollbars first, the cursor its
// style asks for, the hover, active and pressed states, the behaviors,
// and the focus for a press that nobody took. A behavior that takes the press or the release still sees
// "pressed" set and cleared.
bool element::on_mouse(view* v, event_mouse& evt) {
  tool::handle<element> hold(this);
  tool::handle<element> focus_before = v->focus_element;
  const uint32_t code = evt.event_code();
  const bool here = evt.target.ptr() == this;
  // The scrollbars come first. A press they take focuses the element and
  // keeps the mouse with it until the release; it sets no "active" state.
  if (ldata && ldata.ptr() != null_layout_data() && ldata->sb().internals) {
    if (!ldata->sb().internals->bars_placed) place_scrollbars(v);
    if (scrollbars::on_mouse(ldata->kept_sb(), v, this, evt)) {
      if (here && code == MOUSE_DOWN && !evt.is_handled()) {
        v->set_focus_element(this, FOCUS_BY_CLICK, false);
        v->set_capture_for_part(this);
      }
      return true;
    }
  }
  if ((evt.is_sinking() || here) &&
      (code == MOUSE_CHECK || (code <= 10 && code != MOUSE_LEAVE && code != MOUSE_WHEEL && code != 9))) {
    // Over the element's own scrollbar the arrow shows; elsewhere the
    // style's cursor.
    if (is_over_scrollbar(v, evt.pos)) {
      evt.cursor = gool::cursor::stock(0);
    } else {
      const style& s = used_style_of(v, this);
      if (s.cursor) evt.cursor = s.cursor;
      // Over a list item's marker or the element's icon (its foreground
      // picture, such as an option's check mark): the icon's cursor, and
      // the event remembers the element ("isOnIcon"). Sinking goes down, so
      // the innermost element with an icon there wins.
      if (is_over_marker(v, evt.pos) || hit_icon_box(v, evt.pos)) {
        if (s.foreground_image_cursor) evt.cursor = s.foreground_image_cursor;
        evt.icon_element = this;
      }
    }
  }
  const bool main_button = (evt.button_state & MOUSE_BUTTON_MAIN) != 0;
  switch (evt.cmd()) {
    case MOUSE_ENTER:
    case HANDLED | MOUSE_ENTER:
      set_state(v, STATE_HOVER | ((evt.key_state & KEY_STATE_PLATFORM) ? uint64_t(STATE_ACTIVE) : uint64_t(0)));
      break;
    case MOUSE_LEAVE:
    case HANDLED | MOUSE_LEAVE:
      clear_state(v, STATE_HOVER | STATE_ACTIVE);
      state &= ~uint64_t(STATE_PRESSED);
      break;
    case MOUSE_UP:
      if (main_button) {
        clear_state(v, STATE_ACTIVE);
        tool::handle<style> held = c_style;
        const bool answer = v->element_on_mouse(this, evt);
        if (get_document()) state &= ~uint64_t(STATE_PRESSED);
        return answer;
      }
      break;
    case HANDLED | MOUSE_UP:
      if (main_button) state &= ~uint64_t(STATE_PRESSED);
      break;
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK:
      if (main_button) {
        tool::handle<style> held = c_style;
        set_state(v, STATE_ACTIVE);
        state |= STATE_PRESSED;
        if (state.is_popup()) v->close_owned_popups(this);
      }
      break;
    case HANDLED | MOUSE_DOWN:
      if (main_button) state |= STATE_PRESSED;
      break;
    case MOUSE_WHEEL:
      // Behaviors first; Ctrl with the wheel never scrolls, and an element
      // without scrollbars lets the wheel go on to its ancestors.
      return on_wheel(v, evt);
    case 10:
      if (here) set_state(v, STATE_DRAG_OVER);
      break;
    case 11:
      if (here) clear_state(v, STATE_DRAG_OVER);
      break;
    default: break;
  }
  const bool answer = v->element_on_mouse(this, evt);
  if (!answer && evt.code_word == MOUSE_DOWN && here && v->focus_element.ptr() == focus_before.ptr() &&
      !v->mouse_down_keeps_focus)
    v->set_focus_element(this, FOCUS_BY_CLICK, false);
  return answer;
}

}  // namespace html
