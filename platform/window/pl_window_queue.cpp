// The queue and loop of each thread: posted and sent messages, the order
// in which a message is taken (posted ones, X input, timers, the quit
// message, paint), the wait on the X connection, the queue's wake-up and
// the added descriptors, registered messages, message-filter hooks, timers
// and the loop of the user-interface thread.
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/base/pl_thread_end.h"
#include "platform/display/pl_display.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

struct queue_holder {
  thread_queue* q = nullptr;
  ~queue_holder() {
    if (!q) return;
    // What the engine has open on the thread ends while the queue is here,
    // and so do the layer's own windows left on it: nothing may use the
    // thread's connection once it closes.
    // (The process's first thread leaves them to the process's exit.)
    platform::thread_ending();
    std::vector<HWND> left;
    if (!platform::first_thread()) {
      std::lock_guard<std::mutex> g(reg().lock);
      for (auto& [h, w] : reg().windows)
        if (w->thread == q->id && !(w->style & WS_CHILD) && !w->destroying) left.push_back(h);
    }
    for (HWND h : left) DestroyWindow(h);
    {
      std::lock_guard<std::mutex> g(reg().lock);
      reg().queues.erase(q->id);
      // The process's connection waits for the next thread that makes a
      // window (thread_display).
      if (reg().x_owner == q->id) reg().x_owner = 0;
    }
    close_host_set(*q);
    close(q->wake_fd);
    if (q->display) close_input_method(q->display);
    if (q->own_display) platform::close_x_connection(q->display);
    delete q;
  }
};
thread_local queue_holder t_queue;

DWORD thread_id_now() { return DWORD(syscall(SYS_gettid)); }

}  // namespace

thread_queue& my_queue() {
  if (!t_queue.q) {
    auto* q = new thread_queue;
    q->id = thread_id_now();
    q->looked_at = now_ms();
    q->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::lock_guard<std::mutex> g(reg().lock);
    reg().queues[q->id] = q;
    t_queue.q = q;
  }
  return *t_queue.q;
}

Display* thread_display(thread_queue& q) {
  if (q.display) return q.display;
  Display* service = service_display();
  if (!service) return nullptr;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    if (!reg().x_owner || reg().x_owner == q.id) {
      reg().x_owner = q.id;
      q.display = service;
      return q.display;
    }
  }
  q.display = platform::open_x_connection();
  q.own_display = q.display != nullptr;
  return q.display;
}

void wake(thread_queue& q) {
  uint64_t one = 1;
  ssize_t r = write(q.wake_fd, &one, sizeof one);
  (void)r;
}

BOOL post_to(DWORD thread, HWND h, UINT m, WPARAM wp, LPARAM lp) {
  return post_to(thread, MSG{h, m, wp, lp, DWORD(now_ms()), {0, 0}});
}

BOOL post_to(DWORD thread, const MSG& msg) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto it = reg().queues.find(thread);
  if (it == reg().queues.end()) return FALSE;
  thread_queue& q = *it->second;
  {
    std::lock_guard<std::mutex> gq(q.lock);
    q.posted.push_back(msg);
  }
  wake(q);
  return TRUE;
}

namespace {

// Runs messages sent from other threads.
void run_sent(thread_queue& q) {
  for (;;) {
    std::shared_ptr<sent_rec> s;
    {
      std::lock_guard<std::mutex> g(q.lock);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    LRESULT r = 0;
    if (rec_ref w = find(s->msg.hwnd)) r = call_proc(s->msg.hwnd, w, s->msg.message, s->msg.wParam, s->msg.lParam);
    std::lock_guard<std::mutex> g(q.lock);
    s->result = r;
    s->done = true;
    q.sent_done.notify_all();
  }
}

bool matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (window && m.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// A taken input message brings the key state it was posted with; messages
// taken out of order leave the states of those before them waiting.
void take_key_state(thread_queue& q, const MSG& m) {
  for (auto it = q.key_snapshots.begin(); it != q.key_snapshots.end(); ++it) {
    if (it->message != m.message || it->wparam != m.wParam || it->lparam != m.lParam || it->time != m.time) continue;
    std::copy(it->keys.begin(), it->keys.end(), q.keys);
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP) {
      q.taken_key_message = m.message;
      q.taken_key_lparam = m.lParam;
      q.taken_key_time = m.time;
      q.taken_key = std::move(it->key);
    }
    q.key_snapshots.erase(it);
    return;
  }
}

bool take_posted(thread_queue& q, MSG* out, HWND window, UINT first, UINT last, bool remove) {
  std::lock_guard<std::mutex> g(q.lock);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!matches(*it, window, first, last)) continue;
    *out = *it;
    if (remove) {
      q.posted.erase(it);
      if (!q.key_snapshots.empty()) take_key_state(q, *out);
    }
    return true;
  }
  return false;
}

// The due timer that has waited longest: a timer that is due again at
// once (a busy window's) takes its turn after the others that are due, not
// before them every time.
bool take_timer(thread_queue& q, MSG* out, HWND window, UINT first, UINT last, bool remove) {
  int64_t now = now_ms();
  timer_rec* oldest = nullptr;
  for (auto& t : q.timers) {
    if (t.due > now) continue;
    MSG m{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), DWORD(now), {0, 0}};
    if (!matches(m, window, first, last)) continue;
    if (!oldest || t.due < oldest->due) oldest = &t;
  }
  if (!oldest) return false;
  *out = MSG{oldest->window, WM_TIMER, oldest->id, reinterpret_cast<LPARAM>(oldest->proc), DWORD(now), {0, 0}};
  if (remove) oldest->due = now + oldest->interval;
  return true;
}

// How long a paint waits behind timers that are due before it goes first.
constexpr int64_t paint_overdue_ms = 50;

bool take_paint(thread_queue& q, MSG* out, HWND window, UINT first, UINT last) {
  MSG m{nullptr, WM_PAINT, 0, 0, DWORD(now_ms()), {0, 0}};
  if (!matches(m, nullptr, first, last)) return false;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& [h, w] : reg().windows) {
    if (w->thread != q.id || !w->invalid || w->destroying) continue;
    if (window && h != window) continue;
    m.hwnd = h;
    *out = m;
    return true;  // stays until the window validates
  }
  return false;
}

bool has_paint(thread_queue& q) {
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& [h, w] : reg().windows)
    if (w->thread == q.id && w->invalid && !w->destroying) return true;
  return false;
}

}  // namespace

int64_t next_timer_due(thread_queue& q) {
  int64_t due = INT64_MAX;
  for (auto& t : q.timers) due = std::min(due, t.due);
  return due;
}

int64_t queue_wait_ms(thread_queue& q, int64_t limit) {
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (!q.posted.empty() || !q.sent.empty() || q.quit) return 0;
  }
  // XPending also sends what Xlib holds back, which the server must have
  // before the thread sleeps, and reads what came meanwhile.
  if (q.display && XPending(q.display)) return 0;
  if (has_paint(q)) return 0;
  apply_timer_edits(q);
  const int64_t now = now_ms(), due = next_timer_due(q);
  if (due <= now) return 0;
  if (due != INT64_MAX) limit = limit < 0 ? due - now : std::min(limit, due - now);
  return limit;
}

void drain_wake(thread_queue& q) {
  uint64_t drained;
  while (read(q.wake_fd, &drained, sizeof drained) > 0) {
  }
}

loop_turn take_turn(const loop_steps& steps, MSG& msg) {
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return loop_turn::empty;
  if (msg.message == WM_QUIT) return loop_turn::quit;
  if (!CallMsgFilterW(&msg, 0)) {
    if (!steps.pre_translate || !steps.pre_translate(&msg, steps.data)) TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return loop_turn::dispatched;
}

void run_idle_step(const loop_steps& steps) {
  if (!steps.idle) return;
  ++my_queue().idle_steps;
  steps.idle(steps.data);
}

}  // namespace platform::window_private

using namespace platform::window_private;

BOOL PostMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (!h) return post_to(platform::current_thread_id(), nullptr, m, wp, lp);
  if (platform::is_foreign_window(h)) return post_to_foreign_window(h, m, wp);
  rec_ref w = find(h);
  return w ? post_to(w->thread, h, m, wp, lp) : FALSE;
}

BOOL PostThreadMessageW(DWORD thread, UINT m, WPARAM wp, LPARAM lp) {
  if (thread == platform::current_thread_id()) my_queue();  // the caller's own queue exists from now on
  return post_to(thread, nullptr, m, wp, lp);
}

LRESULT SendMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  uintptr_t result = 0;
  SendMessageTimeoutW(h, m, wp, lp, SMTO_NORMAL, platform::send_message_wait_ms, &result);
  return LRESULT(result);
}

LRESULT SendMessageTimeoutW(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT, UINT timeout_ms, uintptr_t* result) {
  if (result) *result = 0;
  rec_ref w = find(h);
  if (!w) return 0;
  thread_queue& mine = my_queue();
  if (w->thread == mine.id) {
    LRESULT r = call_proc(h, w, m, wp, lp);
    if (result) *result = uintptr_t(r);
    return 1;
  }
  thread_queue* target = nullptr;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    auto it = reg().queues.find(w->thread);
    if (it != reg().queues.end()) target = it->second;
  }
  if (!target) return 0;
  auto s = std::make_shared<sent_rec>();
  s->msg = MSG{h, m, wp, lp, DWORD(now_ms()), {0, 0}};
  {
    std::lock_guard<std::mutex> g(target->lock);
    target->sent.push_back(s);
  }
  wake(*target);
  // The whole time-out is waited: a deadline in whole milliseconds could
  // give up to one early.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> g(target->lock);
  while (!s->done) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // Withdrawn when not taken yet; when it is running the answer is
      // dropped on arrival (the record is shared).
      auto it = std::find(target->sent.begin(), target->sent.end(), s);
      if (it != target->sent.end()) target->sent.erase(it);
      return 0;
    }
    // Messages sent to this thread meanwhile are answered, so that two
    // threads sending to each other do not wait on each other.
    g.unlock();
    run_sent(mine);
    g.lock();
    if (!s->done) target->sent_done.wait_for(g, std::chrono::milliseconds(5));
  }
  if (result) *result = uintptr_t(s->result);
  return 1;
}

void PostQuitMessage(int code) {
  thread_queue& q = my_queue();
  std::lock_guard<std::mutex> g(q.lock);
  q.quit = true;
  q.quit_code = code;
}

BOOL PeekMessageW(MSG* out, HWND window, UINT first, UINT last, UINT remove) {
  if (!out) return FALSE;
  thread_queue& q = my_queue();
  q.looked_at = now_ms();
  run_sent(q);
  apply_timer_edits(q);
  apply_foreign_invalidations(q);
  tell_spots(q);
  pump_x(q);
  bool rm = remove & PM_REMOVE;
  if (take_posted(q, out, window, first, last, rm)) return TRUE;
  // A paint that has waited paint_overdue_ms behind timers that are always
  // due comes before them.
  const int64_t now = now_ms();
  if (!has_paint(q))
    q.paint_waiting_since = 0;
  else if (!q.paint_waiting_since)
    q.paint_waiting_since = now;
  if (q.paint_waiting_since && now - q.paint_waiting_since >= paint_overdue_ms &&
      take_paint(q, out, window, first, last)) {
    if (rm) q.paint_waiting_since = 0;
    return TRUE;
  }
  if (take_timer(q, out, window, first, last, rm)) return TRUE;
  {
    // the quit message comes once nothing posted before it is left
    std::lock_guard<std::mutex> g(q.lock);
    if (q.quit && matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}}, nullptr, first, last)) {
      *out = MSG{nullptr, WM_QUIT, WPARAM(q.quit_code), 0, DWORD(now_ms()), {0, 0}};
      if (rm) q.quit = false;
      return TRUE;
    }
  }
  if (take_paint(q, out, window, first, last)) {
    if (rm) q.paint_waiting_since = 0;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageW(MSG* out, HWND window, UINT first, UINT last) {
  for (;;) {
    if (PeekMessageW(out, window, first, last, PM_REMOVE)) return out->message == WM_QUIT ? FALSE : TRUE;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLEVENTS);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  thread_queue& q = my_queue();
  u16 text;
  auto found = std::find_if(q.key_texts.begin(), q.key_texts.end(),
                            [&](auto& k) { return k.lparam == msg->lParam && k.time == msg->time; });
  if (found != q.key_texts.end()) {
    text = found->text;
    q.key_texts.erase(q.key_texts.begin(), found + 1);
  } else {
    // keys whose character does not depend on a keyboard layout
    UINT vk = UINT(msg->wParam);
    bool shift = q.keys[VK_SHIFT] & 0x80;
    // CONTROL with a letter types the letter's control character (1-26),
    // so that CONTROL+Z reaches the window as 0x1A, not as a "z"
    bool control = (q.keys[VK_CONTROL] & 0x80) && !(q.keys[VK_MENU] & 0x80);
    if (vk >= 'A' && vk <= 'Z' && control)
      text = char16_t(vk - 'A' + 1);
    else if (vk >= 'A' && vk <= 'Z')
      text = char16_t(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift)
      text = char16_t(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
      text = char16_t(vk);
  }
  if (text.empty()) return FALSE;
  UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  std::lock_guard<std::mutex> g(q.lock);
  size_t at = 0;
  for (char16_t c : text) {
    // right after the key, ahead of anything queued later
    q.posted.insert(q.posted.begin() + long(at++), MSG{msg->hwnd, m, WPARAM(c), msg->lParam, msg->time, msg->pt});
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  rec_ref w = find(msg->hwnd);
  if (!w) return 0;
  thread_queue& q = my_queue();
  q.last_time = msg->time;
  return call_proc(msg->hwnd, w, msg->message, msg->wParam, msg->lParam);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD) {
  if (count != 0) return DWORD(-1);
  thread_queue& q = my_queue();
  q.looked_at = now_ms();
  const int64_t wait = queue_wait_ms(q, ms == INFINITE ? -1 : int64_t(ms));
  if (wait == 0) return WAIT_OBJECT_0;
  std::vector<pollfd> fds;
  fds.push_back({q.wake_fd, POLLIN, 0});
  if (q.display) fds.push_back({ConnectionNumber(q.display), POLLIN, 0});
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (int fd : q.wait_fds) fds.push_back({fd, POLLIN, 0});
  }
  ++q.waits;
  int r = poll(fds.data(), fds.size(), int(std::min<int64_t>(wait, INT32_MAX)));
  drain_wake(q);
  if (r > 0) return WAIT_OBJECT_0;
  // a timer that fell due while waiting is input too
  return next_timer_due(q) <= now_ms() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !name[0]) return 0;
  std::lock_guard<std::mutex> g(reg().lock);
  auto& v = reg().registered;
  for (size_t i = 0; i < v.size(); ++i)
    if (platform::equal_ascii_nocase(v[i], name)) return UINT(0xC000 + i);
  if (v.size() >= 0x4000) return 0;
  v.emplace_back(name);
  return UINT(0xC000 + v.size() - 1);
}

DWORD GetMessageTime() { return my_queue().last_time; }

// --- hooks -------------------------------------------------------------------------------------------------
HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE, DWORD thread) {
  thread_queue& q = my_queue();
  if (id != WH_MSGFILTER || !proc || (thread != 0 && thread != q.id)) return nullptr;
  q.hooks.push_back(std::make_unique<hook_rec>(hook_rec{proc}));
  return reinterpret_cast<HHOOK>(q.hooks.back().get());
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  thread_queue& q = my_queue();
  for (auto it = q.hooks.begin(); it != q.hooks.end(); ++it)
    if (reinterpret_cast<HHOOK>(it->get()) == hook) {
      q.hooks.erase(it);
      return TRUE;
    }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
  thread_queue& q = my_queue();
  for (size_t i = q.hooks.size(); i-- > 0;)
    if (reinterpret_cast<HHOOK>(q.hooks[i].get()) == hook) return i > 0 ? q.hooks[i - 1]->proc(code, wp, lp) : 0;
  return 0;
}

BOOL CallMsgFilterW(MSG* msg, int code) {
  thread_queue& q = my_queue();
  if (q.hooks.empty()) return FALSE;
  return q.hooks.back()->proc(code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}

// --- timers --------------------------------------------------------------------------------------------------
namespace platform::window_private {

namespace {

// Sets a timer of the calling thread's own: an existing one of the same
// window and id is re-armed with the new interval and procedure.
void set_own_timer(thread_queue& q, const timer_rec& t) {
  for (auto& x : q.timers)
    if (x.window == t.window && x.id == t.id) {
      x = t;
      return;
    }
  q.timers.push_back(t);
}

bool kill_own_timer(thread_queue& q, HWND h, uintptr_t id) {
  auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](auto& t) { return t.window == h && t.id == id; });
  if (it == q.timers.end()) return false;
  q.timers.erase(it);
  return true;
}

// Hands a timer edit to the thread that owns the window and wakes it;
// false when that thread has no queue.
bool edit_foreign_timer(DWORD thread, const timer_edit& edit) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto it = reg().queues.find(thread);
  if (it == reg().queues.end()) return false;
  thread_queue& q = *it->second;
  {
    std::lock_guard<std::mutex> gq(q.lock);
    q.timer_edits.push_back(edit);
  }
  wake(q);
  return true;
}

}  // namespace

void apply_timer_edits(thread_queue& q) {
  std::vector<timer_edit> edits;
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (q.timer_edits.empty()) return;
    edits.swap(q.timer_edits);
  }
  for (const timer_edit& e : edits) {
    if (e.kill) {
      kill_own_timer(q, e.timer.window, e.timer.id);
      continue;
    }
    // a window destroyed since the edit was made keeps no timer
    rec_ref w = find(e.timer.window);
    if (w && w->thread == q.id && !w->destroying) set_own_timer(q, e.timer);
  }
}

}  // namespace platform::window_private

uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms, TIMERPROC proc) {
  thread_queue& q = my_queue();
  rec_ref w = h ? find(h) : nullptr;
  if (h && !w) return 0;
  int64_t interval = std::max<int64_t>(10, ms);
  const timer_rec wanted{h, id, interval, now_ms() + interval, proc};
  // A window's timer runs on the window's thread, whichever thread sets
  // it: on the caller's own queue no one would ever take it.
  if (h && w->thread != q.id) return edit_foreign_timer(w->thread, timer_edit{false, wanted}) ? 1 : 0;
  if (!h) {
    // a thread timer: a given id that exists is replaced, else a new id
    bool known = std::any_of(q.timers.begin(), q.timers.end(), [&](auto& t) { return !t.window && t.id == id; });
    if (!known) id = q.next_thread_timer++;
  }
  set_own_timer(q, timer_rec{h, id, interval, wanted.due, proc});
  return h ? 1 : id;
}

BOOL KillTimer(HWND h, uintptr_t id) {
  thread_queue& q = my_queue();
  if (rec_ref w = h ? find(h) : nullptr; w && w->thread != q.id)
    return edit_foreign_timer(w->thread, timer_edit{true, timer_rec{h, id, 0, 0, nullptr}}) ? TRUE : FALSE;
  return kill_own_timer(q, h, id) ? TRUE : FALSE;
}

namespace platform {

DWORD current_thread_id() { return my_queue().id; }

void add_wait_fd(int fd) {
  window_private::thread_queue& q = window_private::my_queue();
  std::lock_guard<std::mutex> g(window_private::reg().lock);
  q.wait_fds.push_back(fd);
  window_private::host_set_add(q, fd);
}

void remove_wait_fd(int fd) {
  window_private::thread_queue& q = window_private::my_queue();
  std::lock_guard<std::mutex> g(window_private::reg().lock);
  auto& v = q.wait_fds;
  // A descriptor added twice stays while one of its additions does.
  const auto it = std::find(v.begin(), v.end(), fd);
  if (it == v.end()) return;
  v.erase(it);
  if (std::find(v.begin(), v.end(), fd) == v.end()) window_private::host_set_remove(q, fd);
}

void wake_thread(DWORD thread) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto it = reg().queues.find(thread);
  if (it != reg().queues.end()) wake(*it->second);
}

int run_message_loop(const loop_steps& steps, bool* quit_seen) {
  MSG msg{};
  int64_t last_idle = now_ms();
  for (;;) {
    if (steps.running && !steps.running(steps.running_data)) return 0;
    const window_private::loop_turn turn = window_private::take_turn(steps, msg);
    if (turn == window_private::loop_turn::quit) {
      if (quit_seen) *quit_seen = true;
      if (steps.running) PostQuitMessage(int(msg.wParam));
      break;
    }
    if (turn == window_private::loop_turn::dispatched) {
      // A queue that never runs dry (a window whose timers are always
      // due) still gives the idle step its turn: what asynchronous I/O
      // delivered and the jobs of scripts wait at most loop_idle_every_ms.
      if (steps.idle && now_ms() - last_idle >= loop_idle_every_ms) {
        window_private::run_idle_step(steps);
        last_idle = now_ms();
      }
      continue;
    }
    window_private::run_idle_step(steps);
    last_idle = now_ms();
    const int wait = steps.wait_ms ? steps.wait_ms(steps.data) : 16;
    if (wait == 0) continue;  // the idle step has work left: the queue is looked at, then its next turn
    MsgWaitForMultipleObjects(0, nullptr, FALSE, wait < 0 ? INFINITE : DWORD(wait),
                              QS_ALLEVENTS | QS_TOUCH | QS_POINTER);
  }
  return int(msg.wParam);
}

loop_counters loop_counts() {
  const window_private::thread_queue& q = window_private::my_queue();
  return loop_counters{q.idle_steps, q.waits};
}

}  // namespace platform
