#include "engine/tool/tl_thread_waits.h"

#include <mutex>
#include <vector>

namespace tool {

namespace {

struct edge {
  uv_thread_t waiter;
  uv_thread_t target;
};

struct wait_table {
  std::mutex lock;
  std::vector<edge> edges;
};

// Lives to the process's end: threads ending at exit may still wait.
wait_table& table() {
  static wait_table* t = new wait_table();
  return *t;
}

bool same(const uv_thread_t& a, const uv_thread_t& b) { return uv_thread_equal(&a, &b) != 0; }

// The thread `t` waits for, when it waits.
const edge* wait_of(const std::vector<edge>& edges, const uv_thread_t& t) {
  for (const edge& e : edges)
    if (same(e.waiter, t)) return &e;
  return nullptr;
}

}  // namespace

thread_wait::thread_wait(uv_thread_t target) : self(uv_thread_self()) {
  wait_table& w = table();
  std::lock_guard<std::mutex> g(w.lock);
  // The chain from the target: a wait that leads back to the caller would
  // never end.
  uv_thread_t at = target;
  for (size_t steps = 0; steps <= w.edges.size(); ++steps) {
    if (same(at, self)) return;
    const edge* next = wait_of(w.edges, at);
    if (!next) break;
    at = next->target;
  }
  w.edges.push_back(edge{self, target});
  entered = true;
}

thread_wait::~thread_wait() {
  if (!entered) return;
  wait_table& w = table();
  std::lock_guard<std::mutex> g(w.lock);
  for (size_t i = 0; i < w.edges.size(); ++i)
    if (same(w.edges[i].waiter, self)) {
      w.edges.erase(w.edges.begin() + long(i));
      return;
    }
}

int thread_wait::waiting_threads() {
  wait_table& w = table();
  std::lock_guard<std::mutex> g(w.lock);
  return int(w.edges.size());
}

}  // namespace tool
