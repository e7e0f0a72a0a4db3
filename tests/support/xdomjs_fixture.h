// Test support of the script host: a script context object without a
// document (`test_host`, an xcontext over its own engine context in the
// thread's runtime) that serves module files from a table, records its
// reports, keeps its proxy ring and runs UI work through a `ui_queue`; and
// the queue itself, a UI loop that a test pumps on its own thread while
// other threads post work to it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xproxy.h"

namespace dravin_test {

// Work posted from other threads waits here until the owner thread pumps.
class ui_queue {
 public:
  ui_queue() : owner_(std::this_thread::get_id()) {}
  // At once on the owner thread; otherwise posted and waited for.
  bool run(const std::function<bool()>& work, uint32_t timeout_ms);
  // Posted, never waited for (also on the owner thread).
  void post(const std::function<bool()>& work);
  // Runs posted work on the owner thread until `stop` answers true.
  void pump_until(const std::function<bool()>& stop);
  // Runs what is posted now.
  void pump();
  size_t pending();

 private:
  struct item {
    std::function<bool()> work;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool answer = false;
  };
  std::thread::id owner_;
  std::mutex m_;
  std::deque<std::shared_ptr<item>> items_;
};

class test_host : public dvjs::xcontext {
 public:
  test_host();
  ~test_host() override;

  tool::string document_url() const override { return tool::string(url.c_str()); }
  // The trust of a document the host loads under the URL.
  html::trust trust_level() const override {
    return html::content_trust(tool::slice<char>(url.c_str(), uint32_t(url.size())), html::trust::trusted);
  }
  bool load_module_file(tool::slice<char> u, tool::array<unsigned char>& out) override;
  void report_exception(JSValueConst e) override;
  void report_unhandled_rejection(JSValueConst reason) override;
  bool run_on_ui_thread(std::function<bool()> task) override;
  void exec_on_ui_thread(std::function<bool()> task, bool wait) override;
  tool::l2elem<tool::object_proxy>* proxy_ring() override { return &ring; }
  uint64_t next_id() override { return ++ids; }

  // Evaluates global code; the result's text, or "throw: " and the
  // exception's text.
  std::string eval(const std::string& code);
  // Evaluates a module, running its jobs; "ok" or "throw: " and the text.
  std::string eval_module(const std::string& code, const std::string& file);
  // Detaches every proxy of the ring.
  void detach_proxies();
  size_t proxy_count();

  std::string url = "file:///app/index.htm";
  std::map<std::string, std::string> files;
  std::vector<std::string> loads;
  std::vector<std::string> reports;
  ui_queue* ui = nullptr;
  // How long a caller on another thread waits for the UI thread.
  uint32_t call_limit_ms = 20000;
  tool::l2elem<tool::object_proxy> ring;
  uint64_t ids = 0;
};

// A script value's text (UTF-8).
std::string text_of(JSContext* ctx, JSValueConst v);

// The elements of a script array expression, held, and as an argument list.
struct script_values {
  std::vector<dvjs::hvalue> held;
  std::vector<JSValue> argv;
  int argc() const { return int(argv.size()); }
};
script_values values_of(JSContext* ctx, const char* array_expression);

// What a script context's set-up gives every context: the BigFloat,
// BigDecimal and operator-set built-ins, Length, Angle and Duration, then
// operator overloading switched on; with `graphics`, also the Graphics
// constructor with Color, Rect, Point and Size.
void install_value_classes(JSContext* ctx, bool graphics);

// One script and the text test_host::eval gives for it.
struct script_case {
  const char* src;
  const char* expected;
};
// Evaluates every case in the host; a failure names the case's source.
template <size_t N> void run_script_cases(test_host& host, const script_case (&cases)[N]) {
  for (const script_case& c : cases) EXPECT_EQ(host.eval(c.src), c.expected) << c.src;
}

}  // namespace dravin_test
