// html::win_inet_client: the default HTTP client of the request pump. Each
// request runs as one blocking exchange through the platform's WinINet
// calls on a worker thread of the asynchronous layer's pool; the client
// follows 301, 302 and 303 redirects itself (up to five), fills the request
// record and ends it with complete or fail, which post back to the view's
// thread. One root handle serves the whole process.
#pragma once

#include "engine/html/resources/html_pump.h"
#include "engine/tool/tl_async_task.h"

namespace html {

class win_inet_client : public inet_client {
 public:
  // Opens the process's root handle on first use and gives the pump a
  // client when it has none. Without a root handle nothing happens (the
  // pump then fails the request with -1).
  static void ensure(pump* p);
  void send(pump* p, request* rq) override;
};

// One request's exchange; the request handle keeps the request alive until
// the task has finished.
class win_inet_task : public tool::async::task {
 public:
  win_inet_task(tool::async::dispatch* owner, request* rq) : tool::async::task(owner), rq(rq) {}
  ~win_inet_task() override;
  void stop() override;
  void run() override;

  tool::handle<request> rq;
  void* connection = nullptr;  // HINTERNET

 private:
  void set_connection(void* c);
};

}  // namespace html
