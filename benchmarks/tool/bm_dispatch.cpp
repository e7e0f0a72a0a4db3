// Dispatcher post-to-run latency across threads, and post throughput.
//
// An owner thread holds a dispatcher and drains it; the benchmark thread
// posts a function and measures the time from the post to the moment the
// function starts on the owner. The owner waits for work in one of three
// ways:
//   spin   drains in a tight loop (the floor: queue and lock costs only);
//   loop   blocks in poll() on the loop's descriptor, which a post wakes
//          through the loop's async handle, then drains;
//   hook   sleeps on a condition variable that the host's wake-up hook
//          signals, then drains (how a UI thread's idle pass is asked for).
// The reported time of the latency runs is the mean latency. The throughput
// runs post from 1 to 8 threads without waiting and report posts per second.
// There is no peer to compare with; the numbers are printed as they are.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "engine/tool/tl_async_io.h"

namespace {

using tool::async::dispatch;
using clock_type = std::chrono::steady_clock;

enum class wait_mode { spin, loop, hook };

std::mutex hook_mutex;
std::condition_variable hook_cv;
bool hook_signalled = false;

void hook_wake(dispatch*) {
  {
    std::lock_guard<std::mutex> lock(hook_mutex);
    hook_signalled = true;
  }
  hook_cv.notify_one();
}

// The owner thread: makes its dispatcher, hands it out, drains until told
// to stop.
class owner_thread {
 public:
  explicit owner_thread(wait_mode mode) : _mode(mode) {
    if (mode == wait_mode::hook) dispatch::set_notify_host(hook_wake);
    std::promise<dispatch*> made;
    std::future<dispatch*> got = made.get_future();
    _thread = std::thread([this, p = std::move(made)]() mutable { run(p); });
    _d = got.get();
  }
  ~owner_thread() {
    _stop = true;
    _d->post([] {});  // wakes it in every mode
    _thread.join();
    if (_mode == wait_mode::hook) dispatch::set_notify_host(nullptr);
  }
  dispatch* d() const { return _d; }

 private:
  void run(std::promise<dispatch*>& made) {
    tool::handle<dispatch> d(dispatch::current());
    const int fd = uv_backend_fd(d->loop());
    d->drain();
    made.set_value(d);
    while (!_stop.load(std::memory_order_acquire)) {
      switch (_mode) {
        case wait_mode::spin: break;
        case wait_mode::loop: {
          pollfd p{fd, POLLIN, 0};
          poll(&p, 1, 100);
          break;
        }
        case wait_mode::hook: {
          std::unique_lock<std::mutex> lock(hook_mutex);
          hook_cv.wait_for(lock, std::chrono::milliseconds(100), [] { return hook_signalled; });
          hook_signalled = false;
          break;
        }
      }
      d->drain();
    }
    d->drain();
  }

  wait_mode _mode;
  std::atomic<bool> _stop{false};
  dispatch* _d = nullptr;
  std::thread _thread;
};

void latency(benchmark::State& state, wait_mode mode) {
  owner_thread owner(mode);
  double total_ns = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    clock_type::time_point ran;
    const clock_type::time_point posted = clock_type::now();
    owner.d()->post([&] {
      ran = clock_type::now();
      done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) std::this_thread::yield();
    const double seconds = std::chrono::duration<double>(ran - posted).count();
    total_ns += seconds * 1e9;
    state.SetIterationTime(seconds);
  }
  state.counters["mean_latency_us"] = total_ns / 1000.0 / double(state.iterations());
}

void BM_post_to_run_latency_spin(benchmark::State& s) { latency(s, wait_mode::spin); }
void BM_post_to_run_latency_loop(benchmark::State& s) { latency(s, wait_mode::loop); }
void BM_post_to_run_latency_hook(benchmark::State& s) { latency(s, wait_mode::hook); }
BENCHMARK(BM_post_to_run_latency_spin)->UseManualTime()->MinTime(0.5);
BENCHMARK(BM_post_to_run_latency_loop)->UseManualTime()->MinTime(0.5);
BENCHMARK(BM_post_to_run_latency_hook)->UseManualTime()->MinTime(0.5);

// Posts from state.range(0) threads, 10,000 each, until the owner has run
// them all.
void BM_post_throughput(benchmark::State& state) {
  const int threads = int(state.range(0));
  constexpr int per_thread = 10000;
  owner_thread owner(wait_mode::loop);
  for (auto _ : state) {
    std::atomic<int> ran{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
      posters.emplace_back([&] {
        for (int i = 0; i < per_thread; ++i) owner.d()->post([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
      });
    for (auto& p : posters) p.join();
    while (ran.load(std::memory_order_relaxed) < threads * per_thread) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * threads * per_thread);
}
BENCHMARK(BM_post_throughput)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
