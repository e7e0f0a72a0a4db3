// html::win_inet_client: the default HTTP client of the request pump. Each
// request runs as one blocking exchange through the platform's WinINet
// calls on a worker of the exchange pool (html_exchange_pool.h), in the
// share of the document that asked; the client follows redirects itself
// by the rules of html_redirects.h, checks every response's headers by
// those of html_cors.h before it reads a body, fills the request record and
// ends it with complete, fail or refuse, which post back to the view's
// thread. One root handle serves the whole process.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/html/resources/html_pump.h"
#include "engine/tool/tl_async_io.h"

namespace html {

class win_inet_client : public inet_client {
 public:
  // Opens the process's root handle on first use and gives the pump a
  // client when it has none. Without a root handle nothing happens (the
  // pump then fails the request with -1).
  static void ensure(pump* p);
  void send(pump* p, request* rq) override;
};

// One request's exchange, an entity of the dispatcher of the thread that
// sent it; the request handle keeps the request alive until the task has
// finished. It holds itself from queue() until its end comes back to that
// thread.
class win_inet_task : public tool::async::entity {
 public:
  win_inet_task(tool::async::dispatch* owner, request* rq) : tool::async::entity(owner), rq(rq) {}
  ~win_inet_task() override;
  // Submits the exchange to the pool under the request's share.
  void queue();
  // Takes a waiting exchange out of the pool (it never runs); closes the
  // connection of a running one.
  void stop() override;
  bool is_active() override { return !finished.load(); }
  bool is_dead() override { return finished.load(); }
  // The exchange (a worker thread).
  void run();

  tool::handle<request> rq;
  void* connection = nullptr;  // HINTERNET
  std::atomic<bool> finished{false};

 private:
  void set_connection(void* c);
  // Back on the sending thread: out of the ring, the queue's hold let go.
  void finish();
  uint64_t pool_id = 0;
};

}  // namespace html
