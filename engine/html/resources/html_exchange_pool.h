// html::exchange_pool: the worker threads the default HTTP client runs its
// blocking exchanges on, fairly among the documents that ask.
//
// An exchange may block for as long as its server keeps silent (up to the
// response time-out). Run on libuv's pool, which file reads and name
// lookups share and which has four threads, a few requests to a silent
// server held every worker and every later request of the process waited
// behind them. Here each exchange belongs to a share (the origin of the
// document that asked, html::exchange_share_of): at most max_per_share
// exchanges of one share run at once, the rest wait in their share's own
// line, and a worker that comes free takes the next share in turn. A
// document whose requests hang holds its own share only; another
// document's requests start at once.
//
// Shares belong to a window (the origin of the topmost document above the
// requester, html::exchange_window_of): the shares of one window run at
// most max_per_window exchanges together, so a page whose frames come from
// many origins, each with requests that hang, holds that many workers and
// never every worker of the process.
//
// Workers are made when work waits and none is free, up to max_workers (or
// as many as the process can make), and leave after idle_ms without work. Any thread may submit; the work runs on
// a worker, which never runs two at once.
//
// Costs: submitting and taking work are O(1) plus the shares waiting
// (round robin over a list of shares with work); cancelling is O(1) (an
// index of the waiting work by id, however many requests a page starts and
// takes back); memory is the work waiting.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/tool/tl_string_t.h"

namespace html {

class request;

class exchange_pool {
 public:
  static constexpr int max_per_share = 6;
  static constexpr int max_per_window = 18;
  static constexpr int max_workers = 64;
  static constexpr int idle_ms = 30000;

  // The process's pool (never destroyed: workers may outlive static
  // destruction at exit).
  static exchange_pool& shared();

  // Runs `work` on a worker in its share's turn. `id`, when not 0, names
  // the work for cancel(); the ids of waiting work are distinct (a second
  // work of an id that waits is not indexed, and cancel() never finds it). A share keeps the window it was first
  // submitted under while it has work; without a window the share is its own.
  // False, with the work dropped unrun, when the pool has no worker and
  // the system refuses a thread for one: the caller fails what it asked.
  bool submit(const tool::string& share, const tool::string& window, uint64_t id, std::function<void()> work);
  bool submit(const tool::string& share, uint64_t id, std::function<void()> work) {
    return submit(share, share, id, static_cast<std::function<void()>&&>(work));
  }
  // Takes work that has not started out of its line; false when it has
  // started (or finished, or was never submitted).
  bool cancel(uint64_t id);

  // What waits and what runs, for the tests.
  int waiting(const tool::string& share);
  int running(const tool::string& share);
  int running_in_window(const tool::string& window);
  int workers();
  // The waiting jobs cancel() has looked at, for the tests.
  uint64_t cancel_steps = 0;

 private:
  struct job {
    uint64_t id;
    std::function<void()> work;
  };
  struct share_state {
    std::list<job> line;
    int running = 0;
    bool listed = false;  // in `ready`
    std::string window;
  };
  struct window_state {
    int running = 0;
    int shares = 0;  // shares of the map that name it
  };
  // A share whose line has work and which may run more, its window too.
  bool runnable(const share_state& s) const {
    if (s.line.empty() || s.running >= max_per_share) return false;
    const auto w = windows.find(s.window);
    return w == windows.end() || w->second.running < max_per_window;
  }
  // Puts the share in the turn order when it may run and is not there.
  void list(const std::string& name, share_state& s);
  // The next work in turn, taken out of its line; false when none may run.
  bool take(std::string& share, job& out);
  void worker_loop();
  // Wakes an idle worker not yet woken, else makes one (within
  // max_workers); the lock is held. False when there is no worker at all
  // (none could be made).
  bool add_hand();

  std::mutex lock;
  std::condition_variable wake;
  std::map<std::string, share_state> shares;
  std::map<std::string, window_state> windows;
  std::list<std::string> ready;  // shares with runnable work, in turn order
  // The waiting work that has an id: its share (whose state stays in the
  // map while it has work) and its place in the share's line.
  struct waiting_at {
    share_state* share;
    std::list<job>::iterator at;
  };
  std::unordered_map<uint64_t, waiting_at> by_id;
  int worker_count = 0;
  int idle_workers = 0;
  int waking = 0;  // idle workers woken that have not yet woken up
};

// The share of a request: the origin (scheme, host and port) of the
// document that asked, else of the request's own URL; a document in a
// frame of a window of another origin has a share of its own in that
// window ("<window> <origin>").
tool::string exchange_share_of(request* rq);
// The window of a request's share: the origin of the topmost document
// above the one that asked (frames climb to their window's document).
tool::string exchange_window_of(request* rq);

}  // namespace html
