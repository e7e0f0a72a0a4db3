#include "engine/html/resources/html_exchange_pool.h"

#include <chrono>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_url.h"
#include "platform/base/pl_thread.h"

namespace html {

exchange_pool& exchange_pool::shared() {
  static exchange_pool* pool = new exchange_pool();
  return *pool;
}

void exchange_pool::list(const std::string& name, share_state& s) {
  if (s.listed || !runnable(s)) return;
  s.listed = true;
  ready.push_back(name);
}

bool exchange_pool::submit(const tool::string& share, const tool::string& window, uint64_t id,
                           std::function<void()> work) {
  std::unique_lock<std::mutex> g(lock);
  const std::string name(share.c_str());
  const auto [at, fresh] = shares.try_emplace(name);
  share_state& s = at->second;
  if (fresh) {
    s.window = window.c_str();
    ++windows[s.window].shares;
  }
  s.line.push_back(job{id, std::move(work)});
  const bool indexed = id && by_id.try_emplace(id, waiting_at{&s, std::prev(s.line.end())}).second;
  // its turn comes when one of its own, or of its window, ends: a worker
  // runs the running one
  if (!runnable(s)) return true;
  const bool was_listed = s.listed;
  list(name, s);
  if (add_hand()) return true;
  // No worker at all, and the system refuses one: the work is taken back
  // (nobody would ever run it) and the caller answers its request.
  if (indexed) by_id.erase(id);
  s.line.pop_back();
  if (!was_listed && s.listed) {
    ready.pop_back();
    s.listed = false;
  }
  if (s.line.empty() && s.running == 0) {
    const std::string w = s.window;
    shares.erase(name);
    if (--windows[w].shares == 0) windows.erase(w);
  }
  return false;
}

bool exchange_pool::add_hand() {
  // An idle worker already woken for earlier work does not count: a burst
  // of submits wakes one idle worker each and makes the rest.
  if (idle_workers > waking) {
    ++waking;
    wake.notify_one();
    return true;
  }
  // A thread the process cannot make (its address space or its threads at
  // their limit) leaves the work in its line for the workers there are,
  // and the next submit tries again. The new worker waits for the lock
  // held here, so it is counted before it runs.
  if (worker_count < max_workers && platform::start_detached_thread([this] { worker_loop(); })) ++worker_count;
  return worker_count > 0;
}

bool exchange_pool::cancel(uint64_t id) {
  if (!id) return false;
  std::unique_lock<std::mutex> g(lock);
  const auto found = by_id.find(id);
  if (found == by_id.end()) return false;
  ++cancel_steps;
  // the share stays listed; its turn finds the line empty and passes
  found->second.share->line.erase(found->second.at);
  by_id.erase(found);
  return true;
}

bool exchange_pool::take(std::string& share, job& out) {
  while (!ready.empty()) {
    const std::string name = ready.front();
    ready.pop_front();
    share_state& s = shares[name];
    s.listed = false;
    if (!runnable(s)) continue;  // its line emptied by a cancel
    const auto first = s.line.begin();
    if (first->id) {
      // only the indexed work of its id leaves the index
      const auto found = by_id.find(first->id);
      if (found != by_id.end() && found->second.share == &s && found->second.at == first) by_id.erase(found);
    }
    out = std::move(*first);
    s.line.pop_front();
    ++s.running;
    ++windows[s.window].running;
    // back at the end of the turn while it may run more
    list(name, s);
    share = name;
    return true;
  }
  return false;
}

void exchange_pool::worker_loop() {
  std::unique_lock<std::mutex> g(lock);
  for (;;) {
    std::string share;
    job j;
    if (take(share, j)) {
      g.unlock();
      j.work();
      j.work = nullptr;  // what it held goes outside the lock
      g.lock();
      share_state& s = shares[share];
      --s.running;
      const std::string window = s.window;
      window_state& w = windows[window];
      // a window back under its bound lets its other shares run again
      if (w.running-- == max_per_window)
        for (auto& [name, other] : shares)
          if (other.window == window) list(name, other);
      list(share, s);
      if (s.line.empty() && s.running == 0) {
        shares.erase(share);
        if (--w.shares == 0) windows.erase(window);
      }
      // this worker takes the next turn itself; another may help
      if (ready.size() > 1) add_hand();
      continue;
    }
    ++idle_workers;
    const bool woken = wake.wait_for(g, std::chrono::milliseconds(idle_ms), [this] { return !ready.empty(); });
    --idle_workers;
    if (woken && waking > 0) --waking;
    if (waking > idle_workers) waking = idle_workers;
    if (!woken) {
      --worker_count;
      return;
    }
  }
}

int exchange_pool::waiting(const tool::string& share) {
  std::unique_lock<std::mutex> g(lock);
  const auto it = shares.find(std::string(share.c_str()));
  return it == shares.end() ? 0 : int(it->second.line.size());
}

int exchange_pool::running(const tool::string& share) {
  std::unique_lock<std::mutex> g(lock);
  const auto it = shares.find(std::string(share.c_str()));
  return it == shares.end() ? 0 : it->second.running;
}

int exchange_pool::running_in_window(const tool::string& window) {
  std::unique_lock<std::mutex> g(lock);
  const auto it = windows.find(std::string(window.c_str()));
  return it == windows.end() ? 0 : it->second.running;
}

int exchange_pool::workers() {
  std::unique_lock<std::mutex> g(lock);
  return worker_count;
}

namespace {

tool::string origin_of(const tool::string& from) {
  const tool::url u(from.chars());
  const tool::string origin = u.origin();
  return origin.length() ? origin : from;
}

tool::string requester_origin(request* rq) {
  document* d = rq ? rq->doc.ptr() : nullptr;
  return origin_of(d ? d->get_url().src : (rq ? rq->url : tool::string()));
}

}  // namespace

tool::string exchange_window_of(request* rq) {
  document* d = rq ? rq->doc.ptr() : nullptr;
  if (!d) return requester_origin(rq);
  for (;;) {
    element* host = d->parent_element();
    document* above = host ? host->get_document() : nullptr;
    if (!above || above == d) break;
    d = above;
  }
  return origin_of(d->get_url().src);
}

tool::string exchange_share_of(request* rq) {
  const tool::string own = requester_origin(rq);
  const tool::string window = exchange_window_of(rq);
  if (window == own) return own;
  return window + tool::string(" ") + own;
}

}  // namespace html
