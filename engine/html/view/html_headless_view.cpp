#include "engine/html/view/html_headless_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html {

headless_clock::~headless_clock() {
  if (wall_time_set) tool::date_time::release_now();
}

void headless_clock::advance(uint64_t ms) {
  now_ms += ms;
  if (wall_time_set) {
    wall_ticks += int64_t(ms) * 10000;
    tool::date_time::fix_now(wall_ticks);
  }
}

void headless_clock::set_wall_time(int64_t utc_ticks) {
  wall_time_set = true;
  wall_ticks = utc_ticks;
  tool::date_time::fix_now(utc_ticks);
}

namespace {

// Handles of headless windows: unique in the process and far from anything
// a display server would give out.
uintptr_t next_headless_handle() {
  static std::atomic<uintptr_t> next{uintptr_t(0x7E000000)};
  return ++next;
}

// A file's bytes; false when it is not a regular file or cannot be read.
bool read_whole_file(const tool::string& path, tool::array<unsigned char>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x7FFFFFFF) {
    ::close(fd);
    return false;
  }
  out.size(int(st.st_size));
  size_t got = 0;
  while (got < size_t(st.st_size)) {
    const ssize_t n = ::read(fd, out.head() + got, size_t(st.st_size) - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  out.size(int(got));
  return got == size_t(st.st_size);
}

// The path below the folder a URL names, or empty when the URL leaves it:
// a name relative to the folder, or a file: URL of a path inside it. A ".."
// segment never passes, so nothing outside the folder can be read.
tool::string path_in_folder(const tool::string& folder, const tool::string& url_text) {
  if (!folder.length()) return tool::string();
  tool::string rel;
  const tool::string prefix = tool::url::path_to_url(folder.chars());
  if (url_text.chars().starts_with(prefix.chars())) {
    rel = tool::string(url_text.chars()(int(prefix.length()), int(url_text.length())));
  } else {
    const tool::url u(url_text.chars());
    if (u.protocol.length()) return tool::string();
    rel = url_text;
  }
  // The query and anchor name no file.
  for (int i = 0; i < rel.length(); ++i)
    if (rel[i] == '?' || rel[i] == '#') {
      rel = tool::string(rel.chars()(0, i));
      break;
    }
  const tool::string name = tool::url::unescape_bytes(rel.chars());
  tool::slice<char> rest = name.chars();
  while (rest.length && rest[0] == '/') rest = rest(1, int(rest.length));
  if (!rest.length) return tool::string();
  int seg_start = 0;
  for (int i = 0; i <= int(rest.length); ++i) {
    if (i == int(rest.length) || rest[i] == '/') {
      const int n = i - seg_start;
      if (n == 2 && rest[seg_start] == '.' && rest[seg_start + 1] == '.') return tool::string();
      seg_start = i + 1;
    }
  }
  tool::string out = folder;
  if (!out.length() || out[out.length() - 1] != '/') out += '/';
  out += tool::string(rest);
  return out;
}

}  // namespace

tool::string debug_capture::text() const {
  tool::ustring all;
  for (const debug_message& m : lines) all += m.text;
  return tool::to_utf8(all);
}

headless_view::headless_view(sizei size)
    : clock(new headless_clock()), debug_lines(new debug_capture()), host(new tool::resource()) {
  client_size = size;
  set_window_type(WINDOW_FRAME);
  set_ppi(gool::geom::size_t<int>(96, 96));
  secondary_debug_sink = debug_lines.ptr();
}

uintptr_t headless_view::attach_window() {
  if (!get_hwnd()) attach(next_headless_handle());
  return get_hwnd();
}

headless_view::~headless_view() = default;

void headless_view::invalidate(const recti& r) {
  view::invalidate(r);
  invalidations.push(r.empty() ? recti(pointi(), client_size) : r);
}

bool headless_view::show_window(int state) {
  shown = state != WINDOW_HIDDEN && state != WINDOW_MINIMIZED;
  update_visibility(shown ? 1 : 0);
  return true;
}

bool headless_view::destroy_window() {
  if (destroyed) return false;
  destroyed = true;
  attach(0);
  return true;
}

void headless_view::on_focus_changed(element* e, bool entered) {
  focus_notices.push(focus_notice{e, entered});
  view::on_focus_changed(e, entered);
}

// --- time ------------------------------------------------------------------------------------------

void headless_view::set_timer(uint64_t id, uint32_t ms) {
  kill_timer(id);
  timers.push(window_timer{id, clock->now() + ms, ms});
}

bool headless_view::request_animation_frame() {
  if (!has_timer(0)) set_timer(0, 10);
  animation_frame_pending = true;
  return true;
}

void headless_view::kill_timer(uint64_t id) {
  for (int i = timers.size() - 1; i >= 0; --i)
    if (timers[i].id == id) timers.remove(i);
}

bool headless_view::has_timer(uint64_t id) const {
  for (const window_timer& t : timers)
    if (t.id == id) return true;
  return false;
}

void headless_view::on_window_timer(uint64_t id) {
  fired_timers.push(id);
  if (id == 0) {
    // A headless tick stands for the frame a window would draw.
    animation_frame_pending = false;
    on_animation_timer();
    if (!has_animations() && !animation_frame_pending) kill_timer(0);
  } else if (id == IDLE_TIMER_ID) {
    // The idle timer runs until no idle work is left.
    if (process_idle()) {
      tool::mutex_guard g(&posted_lock);
      if (pending_idle_count() == 0 || (closing.is_defined() && closing.val() != 0)) kill_timer(IDLE_TIMER_ID);
    }
  } else if (id <= 0xFFFFFFFFu) {
    on_timer(uint32_t(id));
  }
}

void headless_view::set_window_timer(uint32_t uid, uint32_t ms, uint32_t* platform_state) {
  if (ms)
    set_timer(uid, ms < 10 ? 10 : ms);
  else
    kill_timer(uid);
}

void headless_view::schedule_idle() {
  ++idle_requests;
  if (check_idle_pileup()) {
    idle_message_posted = true;
    post_wakeup();
    return;
  }
  // Restarting would put the turn off while requests keep coming: a
  // running idle timer already covers this one.
  if (!has_timer(IDLE_TIMER_ID)) set_timer(IDLE_TIMER_ID, 10);
}

// --- work ------------------------------------------------------------------------------------------

void headless_view::add_idle_task(std::function<bool()> task) {
  if (task) idle_tasks.push(std::move(task));
}

int headless_view::pump() {
  const tool::handle<view> self(this);
  current_view_guard current(this);
  int ran = run_posted_functors();
  if (idle_message_posted) {
    idle_message_posted = false;
    process_idle();
    ++ran;
  }

  // Due timers, earliest first; each fires once per pump and is due again
  // one period later.
  const uint64_t now = clock->now();
  for (;;) {
    int pick = -1;
    for (int i = 0; i < timers.size(); ++i)
      if (timers[i].due <= now && (pick < 0 || timers[i].due < timers[pick].due)) pick = i;
    if (pick < 0) break;
    const uint64_t id = timers[pick].id;
    timers[pick].due = now + (timers[pick].period ? timers[pick].period : 1);
    on_window_timer(id);
    ++ran;
  }

  tool::array<std::function<bool()>> tasks;
  tasks.swap(idle_tasks);
  for (std::function<bool()>& t : tasks) {
    ++ran;
    if (t()) idle_tasks.push(std::move(t));
  }
  run_pending_async_work();
  // a turn of the loop delivers one task of the dispatcher (a socket's
  // message, say)
  if (async_dispatch && async_dispatch->run_task()) ++ran;
  return ran;
}

// --- loading ---------------------------------------------------------------------------------------

tool::string headless_view::url_of(const tool::string& name) const {
  tool::string folder = tool::to_utf8(fixture_folder);
  if (!folder.length() || folder[folder.length() - 1] != '/') folder += '/';
  return tool::url::path_to_url((folder + name).chars());
}

bool headless_view::serve(request* rq) {
  rq->view = this;
  const tool::string path = path_in_folder(tool::to_utf8(fixture_folder), rq->url);
  rq->data.clear();
  if (!path.length() || !read_whole_file(path, rq->data)) {
    rq->data.clear();
    rq->status = 404;
    rq->done.store(1);
    return false;
  }
  rq->status = 200;
  rq->done.store(1);
  return true;
}

bool headless_view::load_data(request* rq, bool synchronous) {
  rq->wait = synchronous;
  return serve(rq);
}

bool headless_view::request_now(request* rq, bool wait) {
  rq->wait = wait;
  offer_request_to_destination(rq);
  return serve(rq);
}

// Answered at once: the caller takes the data (a true answer says they are
// there), so nothing is left to deliver later.
bool headless_view::request_data(request* rq) { return request_now(rq, false); }

void headless_view::run_request_turn() {
  pump();
  if (request_turn)
    request_turn();
  else
    clock->advance(1);
}

bool headless_view::start_platform_drag(clipboard::data* d, uint32_t& mode, element* source, gool::image* img,
                                        pointi offset) {
  drag_record r;
  r.data = d;
  r.mode = mode;
  r.source = source;
  r.image = img;
  r.offset = offset;
  r.in_drag_drop = in_drag_drop;
  drags.push(r);
  if (during_drag) during_drag();
  if (drag_mode_result) mode = drag_mode_result;
  return drag_answer;
}

bool headless_view::load_file(const tool::string& name) {
  tool::handle<request> rq(new request(url_of(name), REQUEST_DOCUMENT));
  rq->attach(this);
  if (!serve(rq)) {
    rq->unregister();
    return false;
  }
  return deliver_request(rq);
}

// --- updates ---------------------------------------------------------------------------------------

void headless_view::request_update(element* e, update_kind kind) {
  if (!e) return;
  // The elements a script edit asks for again are mostly among the last
  // few queued (the two parents of a move): those are found without the
  // index. An entry holding the element is its own, as the index's is.
  const int recent = tool::max(0, updates.size() - 4);
  for (int i = updates.size() - 1; i >= recent; --i)
    if (updates[i].e.ptr() == e) {
      if (kind > updates[i].kind) updates[i].kind = kind;
      return;
    }
  // The index keeps a request constant-time however many elements wait; a
  // slot whose element died (its address reused) is no longer its own.
  bool created = false;
  int& slot = update_slots.get_or_create(uintptr_t(e), created);
  if (!created && slot < updates.size() && updates[slot].e.ptr() == e) {
    if (kind > updates[slot].kind) updates[slot].kind = kind;
    return;
  }
  slot = updates.size();
  updates.push(queued_update{e, kind});
  post_wakeup();
}

tool::array<headless_view::pending_update> headless_view::take_updates() {
  tool::array<pending_update> out;
  for (const queued_update& u : updates)
    if (element* e = u.e.ptr()) out.push(pending_update{e, u.kind});
  updates.clear();
  update_slots.clear();
  return out;
}

int headless_view::queued_updates() const {
  int n = 0;
  for (const queued_update& u : updates) n += u.e.ptr() ? 1 : 0;
  return n;
}

iwindow* headless_view::create_popup_window(element* e, element* anchor, std::function<recti()> place,
                                            const popup_request& rq) {
  if (!e || refuse_popups) return nullptr;
  tool::handle<popup> w = new popup(rq.mode == POPUP_MODE_TOOLTIP ? WINDOW_TYPE_ONE : WINDOW_POPUP);
  w->set_root_element(e);
  w->set_anchor_element(anchor);
  w->set_owner(anchor);
  {
    std::lock_guard<std::recursive_mutex> hold(pump_lock);
    popups.push(tool::handle<iwindow>(w.ptr()));
  }
  ++popup_windows_made;
  if (place) w->placement = place();
  return w;
}

}  // namespace html
