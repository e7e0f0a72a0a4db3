// Object proxies: every operation from another thread while the UI loop
// runs, a UI thread that does not answer in time (the late work writes
// nothing), detached proxies, and proxies of a context without a view.
#include "engine/xdomjs/xproxy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xconv.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

std::string text(const tool::value& v) { return tool::to_utf8(v.to_string()).c_str(); }

const tool::value args[] = {tool::value(4), tool::value(5)};
tool::value script_receiver() {
  tool::value m = tool::value::make_map();
  m.set_item(tool::value(tool::ustring(u"base")), tool::value(3));
  return m;
}

class Proxies : public ::testing::Test {
 protected:
  tool::value script(const char* code) {
    dvjs::hvalue v(JS_Eval(host.context, code, strlen(code), "<t>", 0));
    return dvjs::from_js<tool::value>(host.context, v);
  }
  // Runs `work` on a second thread while this thread is the UI loop.
  void from_worker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      work();
      done = true;
    });
    ui.pump_until([&] { return done.load(); });
    t.join();
    ui.pump();  // proxies released by the worker are let go here
  }
  // proxies released by the test are let go by the UI loop
  void TearDown() override { ui.pump(); }

  dravin_test::test_host host;
  dravin_test::ui_queue ui;
};

struct visit_log {
  std::string keys;
  int stop_after = 1000;
};
bool log_key(void* ctx, const tool::value& key, const tool::value& element) {
  visit_log* log = static_cast<visit_log*>(ctx);
  log->keys += text(key) + "=" + text(element) + ";";
  return --log->stop_after > 0;
}

TEST_F(Proxies, WorkFromAnotherThread) {
  host.ui = &ui;
  tool::value arr = script("var arr = [1, 'two', 3.5]; arr");
  tool::value obj = script("var obj = {b: 1, [Symbol('sym')]: 2, 7: 'seven'}; obj");
  tool::value fn = script("(function (a, b) { return this.base + a * b })");
  tool::value thrower = script("(function () { throw new TypeError('bad') })");
  tool::value floats = script("new Float32Array(new ArrayBuffer(16), 8, 2)");
  std::vector<std::string> got;
  from_worker([&] {
    tool::object_proxy* a = arr.get_object_proxy();
    got.push_back(std::to_string(a->size()));
    got.push_back(text(a->get_item(1)));
    got.push_back(a->get_item(5).is_undefined() ? "undefined" : "?");
    got.push_back(a->set_item(0, tool::value(10)) ? "set" : "refused");
    visit_log log;
    got.push_back(a->visit(log_key, &log) ? log.keys : "failed");
    visit_log first;
    first.stop_after = 1;  // the walk stops, and still succeeds
    got.push_back(a->visit(log_key, &first) ? first.keys : "failed");
    tool::value copy;
    got.push_back(a->isolate(copy) && copy.is_array() ? std::to_string(copy.get_array()->elements.size()) : "no");

    tool::object_proxy* o = obj.get_object_proxy();
    got.push_back(std::to_string(o->size()));  // no "length"
    visit_log keys;
    o->visit(log_key, &keys);
    got.push_back(keys.keys);
    got.push_back(o->set_by_key(tool::value(tool::ustring(u"c")), tool::value(3)) ? "set" : "refused");
    got.push_back(text(o->get_by_key(tool::value(tool::ustring(u"c")))));
    got.push_back(text(fn.get_object_proxy()->invoke(script_receiver(), 2, args)));
    tool::value failed = thrower.get_object_proxy()->invoke(tool::value(), 0, nullptr);
    got.push_back(std::to_string(failed.units()) + ":" + text(failed).substr(0, 14));
    got.push_back(o->invoke(tool::value(), 0, nullptr).is_undefined() ? "not called" : "called");

    tool::slice<unsigned char> bytes;
    int size = 0;
    bool is_signed = false, is_float = false;
    const bool have = floats.get_object_proxy()->get_typed_bytes(bytes, size, is_signed, is_float);
    got.push_back(std::to_string(have) + std::to_string(bytes.length) + std::to_string(size) +
                  std::to_string(is_signed) + std::to_string(is_float));
  });
  const std::vector<std::string> expected = {
      "3",
      "two",
      "undefined",
      "set",
      "0=10;1=two;2=3.5;",
      "0=10;",
      "3",
      "0",
      "7=seven;b=1;sym=2;",  // integer keys as digits, a symbol by its description
      "set",
      "3",
      "23",
      "1:TypeError: bad",
      "not called",
      "18411"};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(host.eval("arr[0] + ':' + obj.c"), "10:3");
  // no exception was left pending by the failed call
  EXPECT_EQ(JS_VALUE_GET_TAG(JS_GetException(host.context)), JS_TAG_NULL);
}

TEST_F(Proxies, LateWorkWritesNothing) {
  host.ui = &ui;
  host.call_limit_ms = 30;
  tool::value fn = script("var calls = 0; (function () { return ++calls })");
  tool::value arr = script("var late = [1]; late");
  std::vector<std::string> got;
  std::thread t([&] {
    got.push_back(fn.get_object_proxy()->invoke(tool::value(), 1, args).is_undefined() ? "default" : "ran");
    got.push_back(arr.get_object_proxy()->set_item(0, tool::value(2)) ? "ran" : "default");
    got.push_back(std::to_string(arr.get_object_proxy()->size()));
  });
  t.join();   // the UI thread did not pump: every wait ran out
  ui.pump();  // now the late work runs, and must do nothing
  EXPECT_EQ(got, (std::vector<std::string>{"default", "default", "0"}));
  EXPECT_EQ(host.eval("calls + ':' + late[0]"), "0:1");
}

TEST_F(Proxies, DetachedProxiesAnswerDefaults) {
  host.ui = &ui;
  tool::value arr = script("var kept = [1, 2]; kept");
  tool::value same = script("kept");
  EXPECT_TRUE(arr.get_object_proxy()->equals(same.get_object_proxy()));
  dravin_test::test_host other;
  dvjs::hvalue kept(JS_Eval(host.context, "kept", 4, "<t>", 0));
  tool::value foreign = dvjs::from_js<tool::value>(other.context, kept);
  EXPECT_FALSE(arr.get_object_proxy()->equals(foreign.get_object_proxy()));
  foreign.clear();

  EXPECT_EQ(host.proxy_count(), 2u);
  host.detach_proxies();
  tool::value copy;
  EXPECT_EQ(arr.get_object_proxy()->size(), 0);
  EXPECT_TRUE(arr.get_object_proxy()->get_item(0).is_undefined());
  EXPECT_FALSE(arr.get_object_proxy()->isolate(copy) && copy.is_defined());
  EXPECT_TRUE(dvjs::to_js<tool::value>(host.context, arr) == JS_UNDEFINED);
  arr.clear();
  same.clear();
  ui.pump();
  EXPECT_EQ(host.proxy_count(), 0u);  // gone from the ring
}

TEST_F(Proxies, WithoutAViewTheyWorkAtOnceAndFreeTheirObject) {
  host.ui = nullptr;
  dvjs::hvalue obj(JS_Eval(host.context, "({a: [1, {b: 2}]})", 18, "<t>", 0));
  tool::value v = dvjs::from_js<tool::value>(host.context, obj);
  EXPECT_EQ(static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(obj.value()))->ref_count, 2);
  tool::value copy;
  ASSERT_TRUE(v.get_object_proxy()->isolate(copy));
  // a plain deep copy, no proxies left
  const tool::value a = copy.get_item(tool::value(tool::ustring(u"a")));
  ASSERT_TRUE(a.is_array());
  EXPECT_TRUE(a.nth(1).is_map());
  EXPECT_EQ(a.nth(1).get_item(tool::value(tool::ustring(u"b"))).get_int(), 2);
  v.clear();
  EXPECT_EQ(static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(obj.value()))->ref_count, 1);
}

}  // namespace
