// Script timers and animation frames on the test view's clock.
#include "engine/xdomjs/globals/xtimers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/view/html_timers.h"
#include "tests/support/xdomjs_page.h"

namespace {

using dravin_test::page;

const char* const blank = "<html><body></body></html>";

// A script run on a fresh page, the clock moved on, and what the script's
// callbacks pushed onto globalThis.log by then.
struct clock_case {
  const char* setup;
  int ms;
  const char* expected;
};
template <size_t N> void run_clock_cases(const clock_case (&cases)[N]) {
  for (const clock_case& c : cases) {
    page p(blank);
    p.eval("globalThis.log = []");
    p.eval(c.setup);
    p.advance(c.ms);
    EXPECT_EQ(p.eval("log.join()"), c.expected) << c.setup;
  }
}

TEST(ScriptTimers, IdsAndArgumentChecks) {
  const struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // one counter for all three setters, from 1
      {"[setTimeout(()=>0), post(()=>0), setInterval(()=>0)].join()", "1,2,3"},
      // strings are never evaluated
      {"try { setTimeout('x=1') } catch (e) { e.name + ': ' + e.message }", "TypeError: setTimeout: not a function"},
      {"try { setInterval(5) } catch (e) { e.message }", "setInterval: not a function"},
      {"try { post({}) } catch (e) { e.message }", "post: not a function"},
      {"try { requestAnimationFrame(1) } catch (e) { e.message }", "requestAnimationFrame: not a function"},
      // a refused callback consumes no id
      {"try { setTimeout(1) } catch (e) {} setTimeout(()=>0)", "1"},
      // only numbers and BigInts name timers
      {"clearTimeout('1') + ':' + clearTimeout(99) + ':' + clearInterval(99n)", "false:true:true"},
      {"try { cancelAnimationFrame('x') } catch (e) { e.message }", "int64 expected"},
  };
  for (const auto& c : cases) {
    page p(blank);
    EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
  }
}

TEST(ScriptTimers, DelaysRepetitionAndClearing) {
  const clock_case cases[] = {
      // 0, negative and non-numeric delays all become 1 ms (the test window's 10 ms tick)
      {"setTimeout(()=>log.push('a'), 0); setTimeout(()=>log.push('b'), -5); setTimeout(()=>log.push('c'), 'x')", 12,
       "a,b,c"},
      // an interval of 5 runs every 16 ms
      {"setInterval(()=>log.push('i'), 5)", 40, "i,i"},
      // extra arguments do not reach the callback
      {"setTimeout((...a)=>log.push(a.length), 1, 'x', 'y')", 12, "0"},
      // this is the Document's script object (strict code sees it unchanged)
      {"setTimeout(function() { 'use strict'; log.push(this === document) }, 1)", 12, "true"},
      // clearInterval inside its own callback: no second run
      {"const id = setInterval(()=>{ log.push('r'); clearInterval(id) }, 16)", 80, "r"},
      // clearTimeout does not stop an interval
      {"const id = setInterval(()=>log.push('r'), 16); log.push(clearTimeout(id))", 40, "true,r,r"},
      // a cleared timeout never runs
      {"const id = setTimeout(()=>log.push('t'), 20); clearTimeout(id)", 40, ""},
      // a throwing interval ends after one report
      {"setInterval(()=>{ log.push('x'); throw new Error('boom') }, 16)", 80, "x"},
  };
  run_clock_cases(cases);
}

TEST(ScriptTimers, ThrowingCallbackIsReportedOnce) {
  page p(blank);
  p.eval("setInterval(()=>{ throw new Error('boom') }, 16)");
  p.advance(80);
  const std::string lines = p.lines();
  const size_t first = lines.find("boom");
  ASSERT_NE(first, std::string::npos) << lines;
  EXPECT_EQ(lines.find("boom", first + 1), std::string::npos) << lines;
  EXPECT_EQ(lines.substr(0, 4), "3/2:");  // through the console's "error"
}

// Script timers wait in a queue of their own: far more than the view's
// element-timer limit can be pending, they fire in the order of their due
// times, and they leave the element timers (animations among them) alone.
TEST(ScriptTimers, ManyPendingTimersAndTheElementTimersBeside) {
  page p(blank);
  const int before = p.v->element_timers.size();
  // due from 500 ms down to 1 ms, armed in the opposite order
  EXPECT_EQ(p.eval("globalThis.log = []; for (let i = 500; i >= 1; --i) setTimeout(() => log.push(i), i);"
                   " const c = []; for (let i = 0; i < 300; ++i) c.push(setInterval(() => 0, 100000));"
                   " for (const id of c) clearInterval(id); 'armed'"),
            "armed");
  EXPECT_EQ(p.v->element_timers.size(), before) << "none of them is an element timer";
  EXPECT_EQ(p.v->script_timers.size(), 500) << "the cleared intervals are gone";
  // an animation runs in the view's animation loop, on no element timer
  p.eval("requestAnimationFrame(() => log.push('frame'))");
  EXPECT_EQ(p.v->element_timers.size(), before);
  EXPECT_TRUE(p.v->has_animations());
  p.advance(520);
  EXPECT_EQ(p.eval("log.length + ':' + log.includes('frame') + ':' +"
                   " log.filter(x => x !== 'frame').every((x, i, a) => i === 0 || a[i - 1] < x)"),
            "501:true:true");
  EXPECT_EQ(p.v->script_timers.size(), 0);
}

// The memory a pending timer takes is the script runtime's: with a limit
// set on the runtime, a script that keeps arming meets the engine's
// out-of-memory error at that limit, not at a count.
TEST(ScriptTimers, PendingTimersAreBoundedByTheRuntimesMemory) {
  page p(blank);
  JSRuntime* rt = JS_GetRuntime(p.c->xcontext::context);
  p.eval("globalThis.f = () => 0; globalThis.n = 0");
  JSMemoryUsage use;
  JS_ComputeMemoryUsage(rt, &use);
  JS_SetMemoryLimit(rt, size_t(use.malloc_size) + 256 * 1024);
  // At the limit nothing more can be made, the error object perhaps not
  // either: the engine then throws null. The error is looked at after.
  p.eval("globalThis.err = 'none'; try { for (;;) { setTimeout(f, 100000); ++n } } catch (x) { err = x }");
  JS_SetMemoryLimit(rt, size_t(-1));
  EXPECT_EQ(p.eval("err === null || (err.name === 'InternalError' && err.message === 'out of memory')"), "true");
  const int n = std::stoi(p.eval("n"));
  EXPECT_GT(n, 500) << "far past the element timers' limit";
  EXPECT_LT(n, 256 * 1024 / 64) << "each one is charged";
  EXPECT_EQ(p.v->script_timers.size(), n) << "a refused timer is not armed";
  // what the runtime charged goes back when the timers go
  JS_ComputeMemoryUsage(rt, &use);
  const int64_t charged = use.malloc_size;
  p.v->kill_all_element_timers();
  JS_ComputeMemoryUsage(rt, &use);
  EXPECT_GE(charged - use.malloc_size, int64_t(n) * 64);
}

// A document keeps at most max_pending_timers timeouts pending: a setter
// past them answers 0, so a storm of timeouts that each arm two more
// levels off instead of doubling (and every one that runs is still one of
// those pending).
TEST(ScriptTimers, TimersThatEachArmTwoMoreLevelOff) {
  page p(blank);
  p.eval(
      "globalThis.runs = 0; globalThis.refused = 0;"
      " globalThis.f = () => { ++runs; for (let i = 0; i < 2; ++i) if (setTimeout(f, 0) === 0) ++refused };"
      " f()");
  // a generation per tick of the test window's 10 ms timer: 2^14 passes
  // the limit
  p.advance(300);
  EXPECT_EQ(p.v->script_timers.pending_for(p.d.ptr()), dvjs::max_pending_timers);
  EXPECT_GT(std::stoi(p.eval("refused")), 0);
  EXPECT_GT(std::stoi(p.eval("runs")), dvjs::max_pending_timers);
  // still a document's own limit: clearing makes room again
  EXPECT_EQ(p.eval("setTimeout(() => 0, 5)"), "0");
  p.v->kill_all_element_timers();
  EXPECT_EQ(p.v->script_timers.pending_for(p.d.ptr()), 0);
  EXPECT_NE(p.eval("setTimeout(() => 0, 5)"), "0");
}

// A turn of the timer queue runs for script_timer_turn_ms at most: what is
// still due then runs at the next turn, after the window's own messages.
TEST(ScriptTimers, ATurnGivesWayToTheWindow) {
  page p(blank);
  p.eval(
      "globalThis.ran = 0; for (let i = 0; i < 400; ++i)"
      " setTimeout(() => { ++ran; const end = Date.now() + 1; while (Date.now() < end); }, 5)");
  p.v->clock->advance(10);
  p.v->fire_script_timers();
  const int first = std::stoi(p.eval("ran"));
  EXPECT_GE(first, 1);
  EXPECT_LT(first, 400) << "a turn of 400 ms of callbacks was cut";
  for (int turn = 0; turn < 400 && std::stoi(p.eval("ran")) < 400; ++turn) p.v->fire_script_timers();
  EXPECT_EQ(p.eval("ran"), "400") << "the rest ran in the turns after";
}

TEST(AnimationFrames, RequestsRunOncePerStep) {
  const clock_case cases[] = {
      // the same function twice: one id, one run with one integer argument
      {"const f = (...a) => log.push(a.length + ':' + Number.isInteger(a[0]));"
       "log.push(requestAnimationFrame(f) === requestAnimationFrame(f))",
       30, "true,1:true"},
      // closures of the same code are different functions: each runs, each has its own id
      {"const ids = []; for (let i = 0; i < 3; i++) ids.push(requestAnimationFrame(() => log.push(i)));"
       "log.push(new Set(ids).size)",
       30, "3,0,1,2"},
      // so are two functions of one source text, and a function and its bound form
      {"const make = () => () => log.push('m'); requestAnimationFrame(make()); requestAnimationFrame(make());"
       "const g = () => log.push('g'); requestAnimationFrame(g); requestAnimationFrame(g.bind(null))",
       30, "m,m,g,g"},
      // ids are small counters, not addresses
      {"log.push(requestAnimationFrame(()=>0), setTimeout(()=>0), requestAnimationFrame(()=>0))", 0, "1,2,3"},
      // cancel answers true, then false; the callback never runs
      {"const id = requestAnimationFrame(()=>log.push('ran')); log.push(cancelAnimationFrame(id), "
       "cancelAnimationFrame(id))",
       30, "true,false"},
      // a throwing callback does not stop the others of the step
      {"requestAnimationFrame(()=>{ throw 1 }); requestAnimationFrame(()=>log.push('second'))", 30, "second"},
      // a callback requesting itself runs once per step
      {"let n = 0; const f = () => { log.push(++n); if (n < 3) requestAnimationFrame(f) }; requestAnimationFrame(f)",
       100, "1,2,3"},
      // the first step is due 16 ms after the first request; due within 8 ms
      // of a tick, it runs at the first 10 ms tick and not before
      {"requestAnimationFrame(()=>log.push('f'))", 9, ""},
      {"requestAnimationFrame(()=>log.push('f'))", 10, "f"},
  };
  run_clock_cases(cases);
}

// A document keeps at most max_pending animation frames: past them a
// request answers 0, so callbacks that each ask for two more (which froze
// a window at 65,535) level off; cancels find their frame among any number.
TEST(AnimationFrames, PendingFramesAreBounded) {
  page p(blank);
  const int max = dvjs::script_frame_animator::max_pending;
  const std::string fill = "globalThis.ids = []; for (let i = 0; i < " + std::to_string(max + 10) +
                           "; ++i) ids.push(requestAnimationFrame(() => 0));"
                           " [ids.filter(x => x === 0).length, new Set(ids.filter(x => x)).size].join()";
  EXPECT_EQ(p.eval(fill.c_str()), "10," + std::to_string(max));
  EXPECT_EQ(p.eval("ids.filter(x => x).every(id => cancelAnimationFrame(id)) && !cancelAnimationFrame(ids[0])"),
            "true");
  EXPECT_NE(p.eval("requestAnimationFrame(() => 0)"), "0") << "room again";
  p.eval(
      "globalThis.runs = 0; globalThis.f = () => { ++runs; requestAnimationFrame(() => f()); requestAnimationFrame(() "
      "=> f()) };"
      " requestAnimationFrame(f)");
  p.advance(16 + 8 * 20);
  auto* a = dynamic_cast<dvjs::script_frame_animator*>(p.c->animator.ptr());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(int(a->ids_by_function.size()), max);
  EXPECT_LE(a->frames.size(), max);
  EXPECT_GT(std::stoi(p.eval("runs")), max);
}

// Frames requested and cancelled with no step between leave the list as
// they are cancelled: it holds what is pending, not every request (it kept
// each cancelled frame until the next step), and what stays pending runs.
TEST(AnimationFrames, CancelledFramesLeaveTheList) {
  page p(blank);
  p.eval(
      "globalThis.ran = []; requestAnimationFrame(() => ran.push('kept'));"
      " globalThis.ok = true;"
      " for (let i = 0; i < 100000; ++i) { const id = requestAnimationFrame(() => ran.push(i));"
      "   ok = ok && cancelAnimationFrame(id); }"
      " const a = requestAnimationFrame(() => ran.push('a')), b = requestAnimationFrame(() => ran.push('b'));"
      " for (let i = 0; i < 1000; ++i) cancelAnimationFrame(requestAnimationFrame(() => ran.push(-i)));"
      " ok = ok && cancelAnimationFrame(a)");
  EXPECT_EQ(p.eval("ok"), "true");
  auto* a = dynamic_cast<dvjs::script_frame_animator*>(p.c->animator.ptr());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(int(a->ids_by_function.size()), 2);
  EXPECT_LE(a->frames.size(), 4) << "the cancelled frames left";
  p.advance(30);
  EXPECT_EQ(p.eval("ran.join()"), "kept,b");
}

TEST(AnimationFrames, AnimatorEndsAndStartsAgain) {
  page p(blank);
  p.eval("globalThis.log = []; requestAnimationFrame(()=>log.push('a'))");
  EXPECT_NE(p.c->animator.ptr(), nullptr);
  p.advance(60);  // the step after the one that ran finds nothing and ends it
  EXPECT_EQ(p.c->animator.ptr(), nullptr);
  p.eval("requestAnimationFrame(()=>log.push('b'))");
  EXPECT_NE(p.c->animator.ptr(), nullptr);
  p.advance(30);
  EXPECT_EQ(p.eval("log.join()"), "a,b");
}

}  // namespace
