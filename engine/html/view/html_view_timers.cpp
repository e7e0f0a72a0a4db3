// Element timers of a view: arming, killing, firing with the re-arming
// rule, and the sweep that fires overdue timers when timer messages starve;
// the script timers' queue and its one platform timer.
//
// A timer keeps firing only while its handler answers true; the handler
// works on a copy taken out of the list, so it may arm and kill timers
// (its own included) freely. Records are searched from the end: the newest
// arming is the likeliest to be asked for.
#include <atomic>
#include <chrono>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

std::atomic<uint32_t> last_timer_uid{TIMER_UID_BASE};

}  // namespace

uint32_t next_timer_uid() {
  uint32_t cur = last_timer_uid.load(std::memory_order_relaxed);
  for (;;) {
    uint32_t next = cur + 1;
    if (next < TIMER_UID_BASE) next = TIMER_UID_BASE + 1;
    if (last_timer_uid.compare_exchange_weak(cur, next, std::memory_order_relaxed)) return next;
  }
}

void set_last_timer_uid(uint32_t last) { last_timer_uid.store(last, std::memory_order_relaxed); }

timer_def* view::set_element_timer(element* e, uint32_t ms, uint32_t id_lo, uint32_t id_hi, uint32_t kind) {
  kill_element_timer(e, id_lo, id_hi, kind);
  // a full table refuses: the caller hears of it through the null answer
  if (!has_room_for_timer()) return nullptr;
  TOOL_ASSERT(e || (kind == INTERNAL_TIMER));
  timer_def td;
  td.element = e;
  td.id = (uint64_t(id_hi) << 32) | id_lo;
  td.uid = next_timer_uid();
  TOOL_ASSERT(td.uid);
  td.period = ms;
  td.due = get_ticks() + ms;
  td.kind = kind;
  element_timers.push(td);
  timer_def& stored = element_timers.last();
  set_window_timer(stored.uid, ms, &stored.platform_state);
  return &element_timers.last();
}

void view::kill_element_timer(element* e, uint32_t id_lo, uint32_t id_hi, uint32_t kind) {
  const uint64_t id = (uint64_t(id_hi) << 32) | id_lo;
  for (int i = element_timers.size() - 1; i >= 0; --i) {
    timer_def& td = element_timers[i];
    if (td.element.ptr() == e && td.kind == kind && td.id == id) {
      set_window_timer(td.uid, 0, &td.platform_state);
      element_timers.remove(i);
      return;
    }
  }
}

void view::kill_element_timers_if(element* e, const std::function<bool(uint64_t, uint32_t)>& pred) {
  for (int i = element_timers.size() - 1; i >= 0; --i) {
    if (i >= element_timers.size()) continue;
    timer_def& td = element_timers[i];
    if (td.element.ptr() != e || !pred(td.id, td.kind)) continue;
    // Re-find the record: the predicate may have changed the list.
    if (i < element_timers.size() && element_timers[i].uid == td.uid) {
      set_window_timer(element_timers[i].uid, 0, &element_timers[i].platform_state);
      element_timers.remove(i);
    }
  }
}

void view::kill_all_element_timers() {
  if (script_timers_uid) set_window_timer(script_timers_uid, 0, &script_timers_state);
  // released once the queue is empty: a callback's release may run code
  tool::array<script_timer> scripts = script_timers.take_all();
  scripts.clear();
  while (element_timers.size()) {
    timer_def td = element_timers.last();
    element_timers.pop();
    set_window_timer(td.uid, 0, &td.platform_state);
  }
}

bool view::on_timer(uint32_t uid) {
  if (uid < TIMER_UID_BASE) return false;
  // kept: the platform timer comes again, and the records stay as they are
  if (held_by_script_wait()) return true;
  if (uid == script_timers_uid) return fire_script_timers();
  int at = -1;
  for (int i = element_timers.size() - 1; i >= 0; --i)
    if (element_timers[i].uid == uid) {
      at = i;
      break;
    }
  if (at < 0) return false;
  tool::handle<view> self(this);
  const tool::handle<element> e = element_timers[at].element;
  if (!e) {
    if (timer_dies_with_element(element_timers[at].kind)) {
      set_window_timer(uid, 0, &element_timers[at].platform_state);
      element_timers.remove(at);
      return false;
    }
    return on_internal_timer(element_timers[at].id, element_timers[at].kind);
  }
  if (!doc()) return false;
  event_scope scope(this, nullptr, false, true);
  timer_def td = element_timers[at];
  element_timers.remove(at);
  set_window_timer(uid, 0, &td.platform_state);
  if (e->get_view() != this) return false;
  if (!e->on_timer(this, td)) return false;
  td.due = get_ticks() + td.period;
  element_timers.push(td);
  timer_def& stored = element_timers.last();
  set_window_timer(stored.uid, stored.period, &stored.platform_state);
  return true;
}

void view::fire_overdue_timers() {
  if (held_by_script_wait()) return;
  tool::handle<view> self(this);
  {
    event_scope scope(this, nullptr, false, true);
    const uint64_t now = get_ticks();
    // Taken first: a re-armed record comes back with a later due time, and
    // every overdue timer fires once.
    tool::array<uint32_t> due;
    for (const timer_def& td : element_timers)
      if (td.due <= now) due.push(td.uid);
    for (uint32_t uid : due) on_timer(uid);
    if (script_timers.next_due() <= now) fire_script_timers();
  }
  process_idle();
}

void view::fire_overdue_timers_of_thread() {
  static thread_local uint32_t calls = 0;
  if (++calls % 16) return;
  const uv_thread_t self = uv_thread_self();
  for (const tool::handle<view>& v : live_views())
    if (uv_thread_equal(&self, &v->ui_thread)) v->fire_overdue_timers();
}

// --- script timers -----------------------------------------------------------------------

namespace {

// The platform timer's period for a due time: at least 1 ms, and within
// the 32 bits the window's timers take.
uint32_t ms_until(uint64_t due, uint64_t now) {
  if (due <= now) return 1;
  const uint64_t ms = due - now;
  return ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : uint32_t(ms);
}

}  // namespace

void view::set_script_timer(element* e, uint32_t ms, uint64_t id, uint32_t kind,
                            const tool::handle<tool::resource>& callback) {
  TOOL_ASSERT(e && (kind == SCRIPT_TIMEOUT || kind == SCRIPT_INTERVAL));
  if (!e) return;
  const uint64_t before = script_timers.next_due();
  script_timers.arm(e, id, kind, ms, get_ticks(), callback);
  if (!script_timers_uid) script_timers_uid = next_timer_uid();
  // the platform timer follows the earliest timer only
  if (script_timers.next_due() != before)
    set_window_timer(script_timers_uid, ms_until(script_timers.next_due(), get_ticks()), &script_timers_state);
}

void view::kill_script_timer(element* e, uint64_t id, uint32_t kind) {
  if (!script_timers.kill(e, id, kind)) return;
  // Armed for a timer that went, the platform timer fires into a turn with
  // nothing due, which arms it for the next; an empty queue stops it now.
  if (!script_timers.size()) set_window_timer(script_timers_uid, 0, &script_timers_state);
}

bool view::fire_script_timers() {
  tool::handle<view> self(this);
  if (!doc()) return false;
  {
    event_scope scope(this, nullptr, false, true);
    const uint64_t now = get_ticks();
    script_timer t;
    // every timer due at the turn's start once: a re-armed one, or one its
    // callbacks arm, is due at least 1 ms later. A turn ends after
    // script_timer_turn_ms of real time: what is still due then runs in
    // the next turn, after the window's messages (its close request, its
    // paint, other windows' timers) had theirs.
    const auto turn_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(script_timer_turn_ms);
    while (std::chrono::steady_clock::now() < turn_end && script_timers.take_due(now, t)) {
      const tool::handle<element> e = t.element;
      if (!e || e->get_view() != this) continue;
      timer_def td;
      td.element = e;
      td.uid = script_timers_uid;
      td.id = t.id;
      td.period = t.period;
      td.due = t.due;
      td.kind = t.kind;
      td.callback = t.callback;
      if (!e->on_timer(this, td)) continue;
      // kept: due a period after its handler returned, in the queue while
      // it is still a script timer, else (a behavior kept a timer whose
      // script ended it) as an element timer of its kind
      if (td.kind == SCRIPT_TIMEOUT || td.kind == SCRIPT_INTERVAL) {
        script_timers.arm(e, td.id, td.kind, td.period, get_ticks(), td.callback);
      } else if (timer_def* kept = set_element_timer(e, td.period, uint32_t(td.id), uint32_t(td.id >> 32), td.kind)) {
        kept->callback = td.callback;
      }
    }
  }
  if (script_timers.size())
    set_window_timer(script_timers_uid, ms_until(script_timers.next_due(), get_ticks()), &script_timers_state);
  else if (script_timers_uid)
    set_window_timer(script_timers_uid, 0, &script_timers_state);
  return true;
}

bool view::element_on_timer(element* e, timer_def& td) {
  if (!e) return false;
  tool::handle<element> hold(e);
  for (tool::handle<ctl> b = e->behaviors; b; b = b->next)
    if (b->is_subscribed(EVENT_GROUP_TIMER) &&
        b->on_timer(*this, e, uint32_t(td.id), uint32_t(td.id >> 32), int(td.kind)))
      return true;
  return false;
}

// The element's own timers come first: its scrollbars' and the delayed
// measurement; the rest belong to its behaviors.
bool element::on_timer(view* v, timer_def& td) {
  if (td.kind == INTERNAL_TIMER && (td.id >> 32) == 0) {
    switch (uint32_t(td.id)) {
      case 3:
      case 8:
      case 9: {
        // The scrollbars' own timers (the overlay indicator's widening
        // and shrinking): either of the element's scrollbars may take it.
        return forward_timer_to_scrollbars(v, uint32_t(td.id));
      }
      case 5:
        if (flags.bits & EF_DELAYED_MEASUREMENT) {
          flags.bits &= ~uint32_t(EF_DELAYED_MEASUREMENT);
          request_update(v, UPDATE_RESIZE);
        }
        return false;
      default: break;
    }
  }
  if ((td.kind == SCRIPT_TIMEOUT || td.kind == SCRIPT_INTERVAL || td.kind == SCRIPT_ELEMENT_TIMER) && td.callback) {
    // the record may go while the script runs
    const tool::handle<tool::resource> fn = td.callback;
    const bool element_timer = td.kind == SCRIPT_ELEMENT_TIMER;
    timer_def* const previous = v->current_timer;
    v->current_timer = &td;
    const bool keep = static_cast<timer_function*>(fn.ptr())->fire(v, this);
    v->current_timer = previous;
    if (keep || element_timer) return keep;
  }
  return v->element_on_timer(this, td);
}

}  // namespace html
