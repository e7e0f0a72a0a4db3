/*
 * Gives tests a hand-pumped UI loop and a script context without a document. Work from another
 * thread goes into the queue as a shared item; the owner thread's pump runs it and wakes the
 * caller, who gets the answer or gives up after a time limit. The host sends its UI calls through
 * that queue when one is set and runs them in place otherwise. Evaluation turns results and
 * exceptions into text that tests can compare.
 */
#include "tests/support/xdomjs_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/values/xangle.h"
#include "engine/xdomjs/values/xduration.h"
#include "engine/xdomjs/values/xlength.h"
#include "engine/xdomjs/xconv.h"

namespace dravin_test {

bool ui_queue::run(const std::function<bool()>& work, uint32_t timeout_ms) {
  // The owner runs the work directly: queued, it would wait for a pump that only this thread
  // makes, until the timeout.
  if (std::this_thread::get_id() == owner_) return work();
  auto it = std::make_shared<item>();
  it->work = work;
  {
    std::lock_guard<std::mutex> g(m_);
    items_.push_back(it);
  }
  std::unique_lock<std::mutex> l(it->m);
  // The predicate covers a pump that finished before the wait began. On timeout the item stays
  // queued, so a later pump still runs the work after the caller has left.
  if (!it->cv.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return it->done; })) return false;
  return it->answer;
}

void ui_queue::post(const std::function<bool()>& work) {
  auto it = std::make_shared<item>();
  it->work = work;
  std::lock_guard<std::mutex> g(m_);
  items_.push_back(it);
}

void ui_queue::pump() {
  for (;;) {
    std::shared_ptr<item> it;
    {
      // The lock covers only the pop, so work may itself call post() or pending() without
      // deadlock; what it posts runs in this same pump.
      std::lock_guard<std::mutex> g(m_);
      if (items_.empty()) return;
      it = items_.front();
      items_.pop_front();
    }
    const bool answer = it->work();
    std::lock_guard<std::mutex> g(it->m);
    it->answer = answer;
    it->done = true;
    it->cv.notify_all();
  }
}

void ui_queue::pump_until(const std::function<bool()>& stop) {
  while (!stop()) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Picks up work posted between the last pump and the moment stop() turned true.
  pump();
}

// An item being run is already off the queue and not counted.
size_t ui_queue::pending() {
  std::lock_guard<std::mutex> g(m_);
  return items_.size();
}

test_host::test_host() : xcontext(JS_NewContext(dvjs::xruntime::current().rt)) {
  JS_SetContextOpaque(context, static_cast<dvjs::xcontext*>(this));
}

test_host::~test_host() {
  detach_proxies();
  // Clearing the opaque pointer matters because the context can outlive this object while proxies
  // hold it.
  JS_SetContextOpaque(context, nullptr);
  // proxies still held elsewhere keep the context; they leave the ring now
  while (!ring.is_empty()) ring.next->unlink();
  JS_FreeContext(context);
}

bool test_host::load_module_file(tool::slice<char> u, tool::array<unsigned char>& out) {
  const std::string key(u.start, u.length);
  // Recorded before the lookup, so failed requests are listed too.
  loads.push_back(key);
  auto it = files.find(key);
  if (it == files.end()) return false;
  out.push(reinterpret_cast<const unsigned char*>(it->second.data()), uint32_t(it->second.size()));
  return true;
}

void test_host::report_exception(JSValueConst e) { reports.push_back(exception_text(e).c_str()); }

void test_host::report_unhandled_rejection(JSValueConst reason) {
  reports.push_back(std::string("rejection: ") + exception_text(reason).c_str());
}

bool test_host::run_on_ui_thread(std::function<bool()> task) { return ui ? ui->run(task, call_limit_ms) : task(); }

void test_host::exec_on_ui_thread(std::function<bool()> task, bool wait) {
  if (!ui)
    task();
  else if (wait)
    ui->run(task, call_limit_ms);
  else
    ui->post(task);
}

std::string text_of(JSContext* ctx, JSValueConst v) { return dvjs::from_js<tool::string>(ctx, v).c_str(); }

std::string test_host::eval(const std::string& code) {
  JSValue r = JS_Eval(context, code.c_str(), code.size(), "<test>", JS_EVAL_TYPE_GLOBAL);
  std::string out;
  if (JS_IsException(r)) {
    // JS_GetException hands over the pending exception and clears it, so the next eval starts
    // without it.
    dvjs::hvalue e(JS_GetException(context));
    out = "throw: " + text_of(context, e);
  } else {
    out = text_of(context, r);
    JS_FreeValue(context, r);
  }
  return out;
}

std::string test_host::eval_module(const std::string& code, const std::string& file) {
  JSValue r = JS_Eval(context, code.c_str(), code.size(), file.c_str(), JS_EVAL_TYPE_MODULE);
  std::string out = "ok";
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(context));
    out = "throw: " + text_of(context, e);
  } else {
    JS_FreeValue(context, r);
  }
  JSContext* c = nullptr;
  // Stops at 0, when no job is left, or below 0, when a job threw; neither changes the returned
  // text.
  while (JS_ExecutePendingJob(JS_GetRuntime(context), &c) > 0) {
  }
  return out;
}

void test_host::detach_proxies() {
  for (tool::l2elem<tool::object_proxy>* p = ring.next; p != &ring; p = p->next)
    static_cast<tool::object_proxy*>(p)->detach();
}

size_t test_host::proxy_count() {
  size_t n = 0;
  for (tool::l2elem<tool::object_proxy>* p = ring.next; p != &ring; p = p->next) ++n;
  return n;
}

script_values values_of(JSContext* ctx, const char* array_expression) {
  script_values v;
  dvjs::hvalue arr(JS_Eval(ctx, array_expression, strlen(array_expression), "<values>", JS_EVAL_TYPE_GLOBAL));
  EXPECT_TRUE(JS_IsArray(ctx, arr) > 0) << array_expression;
  dvjs::hvalue len(JS_GetPropertyStr(ctx, arr, "length"));
  // A length that is not an integer gives an empty list; "[4, 5]" gives n = 2 and argc() 2.
  const int n = JS_VALUE_GET_TAG(len) == JS_TAG_INT ? JS_VALUE_GET_INT(len) : 0;
  v.held.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    v.held.emplace_back(JS_GetPropertyUint32(ctx, arr, uint32_t(i)));
    v.argv.push_back(v.held.back());
  }
  return v;
}

void install_value_classes(JSContext* ctx, bool graphics) {
  JS_InitBigFloat(ctx);
  JS_InitBigDecimal(ctx);
  JS_InitOperators(ctx);
  dvjs::init_length_class(ctx);
  dvjs::init_angle_class(ctx);
  dvjs::init_duration_class(ctx);
  if (graphics) dvjs::init_graphics_class(ctx);
  JS_EnableBignumExt(ctx, 1);
}

}  // namespace dravin_test
