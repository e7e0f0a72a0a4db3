#include "engine/html/resources/html_exchange_pool.h"

#include <chrono>
#include <thread>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_url.h"

namespace html {

exchange_pool& exchange_pool::shared() {
  static exchange_pool* pool = new exchange_pool();
  return *pool;
}

void exchange_pool::submit(const tool::string& share, uint64_t id, std::function<void()> work) {
  std::unique_lock<std::mutex> g(lock);
  share_state& s = shares[std::string(share.c_str())];
  s.line.push_back(job{id, std::move(work)});
  if (!runnable(s)) return;  // its turn comes when one of its own ends
  if (!s.listed) {
    s.listed = true;
    ready.push_back(std::string(share.c_str()));
  }
  if (idle_workers > 0) {
    wake.notify_one();
  } else if (worker_count < max_workers) {
    ++worker_count;
    std::thread([this] { worker_loop(); }).detach();
  }
}

bool exchange_pool::cancel(uint64_t id) {
  if (!id) return false;
  std::unique_lock<std::mutex> g(lock);
  for (auto& [name, s] : shares)
    for (auto it = s.line.begin(); it != s.line.end(); ++it)
      if (it->id == id) {
        s.line.erase(it);
        return true;
      }
  return false;
}

bool exchange_pool::take(std::string& share, job& out) {
  while (!ready.empty()) {
    const std::string name = ready.front();
    ready.pop_front();
    share_state& s = shares[name];
    s.listed = false;
    if (!runnable(s)) continue;  // its line emptied by a cancel
    out = std::move(s.line.front());
    s.line.pop_front();
    ++s.running;
    // back at the end of the turn while it may run more
    if (runnable(s)) {
      s.listed = true;
      ready.push_back(name);
    }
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
      if (runnable(s) && !s.listed) {
        s.listed = true;
        ready.push_back(share);
      }
      if (s.line.empty() && s.running == 0) shares.erase(share);
      // this worker takes the next turn itself; another idle one may help
      if (ready.size() > 1 && idle_workers > 0) wake.notify_one();
      continue;
    }
    ++idle_workers;
    const bool woken = wake.wait_for(g, std::chrono::milliseconds(idle_ms), [this] { return !ready.empty(); });
    --idle_workers;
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

int exchange_pool::workers() {
  std::unique_lock<std::mutex> g(lock);
  return worker_count;
}

tool::string exchange_share_of(request* rq) {
  document* d = rq ? rq->doc.ptr() : nullptr;
  const tool::string from = d ? d->get_url().src : (rq ? rq->url : tool::string());
  const tool::url u(from.chars());
  const tool::string origin = u.origin();
  return origin.length() ? origin : from;
}

}  // namespace html
