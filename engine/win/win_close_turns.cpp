#include "engine/win/win_close_turns.h"

#include <chrono>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/win/win_heap_return.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xclose_batch.h"
#include "platform/window/pl_window.h"

namespace mswin {

namespace {

using clock_type = std::chrono::steady_clock;

// The period of the thread timers below: the shortest the queue keeps, so
// that a turn comes as soon as the other due timers had theirs.
constexpr UINT turn_period_ms = 10;

struct close_state {
  // the time the closes destroyed at once took since the loop's last turn
  clock_type::duration spent{};
  tool::array<tool::weak_handle<window>> waiting;
  uintptr_t turn_timer = 0;
  uintptr_t sweep_timer = 0;
  uintptr_t heap_timer = 0;
  bool sweep_owed = false;
  bool sweep_posted = false;
  bool sweeping = false;
  close_counts counts;
};

thread_local close_state state;

const clock_type::duration turn_budget = std::chrono::microseconds(close_turn_us);

void destroy_timed(window* w, clock_type::duration& spent) {
  const tool::handle<window> hold(w);
  const clock_type::time_point start = clock_type::now();
  w->destroy_window();
  spent += clock_type::now() - start;
}

void stop_timer(uintptr_t& id) {
  if (id) KillTimer(nullptr, id);
  id = 0;
}

// Windows destroyed by another road while they waited (their owner's end)
// leave the queue.
bool closes_wait() {
  for (int i = state.waiting.size() - 1; i >= 0; --i) {
    window* w = state.waiting[i].ptr();
    if (!w || !w->handle()) state.waiting.remove(i);
  }
  if (!state.waiting.size()) stop_timer(state.turn_timer);
  return state.waiting.size() != 0;
}

void heap_turn(HWND, UINT, uintptr_t, DWORD) {
  stop_timer(state.heap_timer);
  give_back_window_memory();
}

void run_sweep() {
  state.sweep_owed = false;
  state.sweeping = true;
  // The collection first: the documents and views it frees give their
  // styles back in the same step.
  dvjs::pay_owed_collections();
  give_back_window_styles();
  state.sweeping = false;
  ++state.counts.sweeps;
  // The heaps in a turn of their own: the timers and paints come between.
  if (!state.heap_timer) state.heap_timer = SetTimer(nullptr, 0, turn_period_ms, &heap_turn);
  if (!state.heap_timer) give_back_window_memory();
}

// The posted sweep message, or the timer that stands in for it.
void sweep_turn(HWND, UINT, uintptr_t, DWORD) {
  state.sweep_posted = false;
  // Everything posted before the message has run: the timers and paints
  // come next, and the closes after them have a turn of their own.
  state.spent = {};
  // the last close turn owes the sweep again
  if (closes_wait()) return;
  stop_timer(state.sweep_timer);
  if (state.sweep_owed) run_sweep();
}

void post_sweep() {
  // A loop that takes the message without dispatching it (a filter, a
  // nested loop that looks for one message) loses it: the timer comes then.
  if (!state.sweep_timer) state.sweep_timer = SetTimer(nullptr, 0, turn_period_ms, &sweep_turn);
  if (state.sweep_posted) return;
  // The queue calls a timer message's procedure: this one runs behind what
  // is posted now, ahead of the due timers.
  state.sweep_posted = PostThreadMessageW(platform::current_thread_id(), WM_TIMER, 0,
                                          reinterpret_cast<LPARAM>(static_cast<TIMERPROC>(&sweep_turn))) != FALSE;
  if (!state.sweep_posted && !state.sweep_timer) run_sweep();
}

void close_turn(HWND, UINT, uintptr_t, DWORD) {
  ++state.counts.turns;
  clock_type::duration spent{};
  while (state.waiting.size()) {
    const tool::weak_handle<window> next = state.waiting.remove(0);
    // one destroyed by another road meanwhile (its owner's end) is gone
    if (window* w = next.ptr(); w && w->handle()) destroy_timed(w, spent);
    if (spent >= turn_budget) break;
  }
  if (state.waiting.size()) return;
  stop_timer(state.turn_timer);
  if (state.sweep_owed) post_sweep();
}

}  // namespace

void close_in_turn(window* w) {
  if (!w || !w->handle() || w->close_waits) return;
  const bool now = !closes_wait() && state.spent < turn_budget;
  if (!now && !state.turn_timer) state.turn_timer = SetTimer(nullptr, 0, turn_period_ms, &close_turn);
  // without a timer to wait for, a close cannot wait
  if (now || !state.turn_timer) {
    ++state.counts.at_once;
    destroy_timed(w, state.spent);
    return;
  }
  ++state.counts.waited;
  w->wait_for_close_turn();
  state.waiting.push(tool::weak_handle<window>(w));
}

void owe_sweep() {
  // a window that ends inside the sweep's collection is covered by it
  if (state.sweeping) return;
  state.sweep_owed = true;
  if (!closes_wait()) post_sweep();
}

void finish_closes() {
  stop_timer(state.turn_timer);
  stop_timer(state.sweep_timer);
  while (state.waiting.size()) {
    const tool::weak_handle<window> next = state.waiting.remove(0);
    if (window* w = next.ptr(); w && w->handle()) w->destroy_window();
  }
  if (state.sweep_owed) run_sweep();
  if (state.heap_timer) heap_turn(nullptr, 0, 0, 0);
}

close_counts closes_so_far() { return state.counts; }

}  // namespace mswin
