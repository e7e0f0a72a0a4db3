// The collector: freeing through the zero-count list, cycle collection
// with class finalizers and marks, weak-map entries, closure variable
// references and suspended frames.
#include <string.h>

#include <iterator>
#include <vector>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_mapset.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_dump.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::js_fixture;

// A native class whose objects hold one value and count their finalizers.
struct holder {
  JSValue held = JS_UNDEFINED;
  int* finalized = nullptr;        // counts this holder's finalizer, when set
  JSContext* allocates = nullptr;  // its finalizer makes an object there, when set
};
int holder_finalized = 0;
bool holder_saw_itself_live = true;
JSClassID holder_class_id = 0;

void holder_finalizer(JSRuntime* rt, JSValue val) {
  holder_finalized++;
  holder_saw_itself_live = JS_IsLiveObject(rt, val);
  auto* h = static_cast<holder*>(JS_GetOpaque(val, holder_class_id));
  if (!h) return;
  if (h->finalized) ++*h->finalized;
  if (h->allocates) JS_FreeValue(h->allocates, JS_NewObject(h->allocates));
  JS_FreeValueRT(rt, h->held);
  delete h;
}

void holder_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  auto* h = static_cast<holder*>(JS_GetOpaque(val, holder_class_id));
  if (h) JS_MarkValue(rt, h->held, mark_func);
}

class Collector : public js_fixture {
 protected:
  void SetUp() override {
    js_fixture::SetUp();
    JS_NewClassID(&holder_class_id);
    JSClassDef def = {"Holder", holder_finalizer, holder_mark, nullptr, nullptr};
    ASSERT_EQ(JS_NewClass(rt, holder_class_id, &def), 0);
    holder_finalized = 0;
  }
  JSValue new_holder(JSValue held = JS_UNDEFINED) {
    JSValue obj = JS_NewObjectClass(ctx, holder_class_id);
    auto* h = new holder;
    h->held = held;
    JS_SetOpaque(obj, h);
    return obj;
  }
  static holder* of(JSValueConst obj) { return static_cast<holder*>(JS_GetOpaque(obj, holder_class_id)); }
  bool on_gc_list(JSValueConst obj) {
    list_head* el;
    list_for_each(el, &rt->gc_obj_list) {
      if (list_entry(el, JSGCObjectHeader, link) == JS_VALUE_GET_PTR(obj)) return true;
    }
    return false;
  }
};

TEST_F(Collector, ACycleOfNativeObjectsIsReclaimed) {
  JSValue a = new_holder();
  JSValue b = new_holder(JS_DupValue(ctx, a));
  of(a)->held = JS_DupValue(ctx, b);
  JSGCObjectHeader* pa = static_cast<JSGCObjectHeader*>(JS_VALUE_GET_PTR(a));
  JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, b);
  EXPECT_EQ(holder_finalized, 0);  // counting alone cannot free a cycle
  EXPECT_EQ(pa->ref_count, 1);
  JS_RunGC(rt);
  EXPECT_EQ(holder_finalized, 2);
  EXPECT_FALSE(holder_saw_itself_live);  // finalizers see a dying object
  JS_RunGC(rt);
  EXPECT_EQ(holder_finalized, 2);  // once each
}

// Script structures that reach a native object (the global `h`) only
// through one kind of link each and hold themselves in a cycle. Released,
// the cycle dies in one collection with the object; held from native code,
// the structure survives collections and keeps the object until let go.
TEST_F(Collector, EachKindOfLinkIsFollowedThroughACycle) {
  struct row {
    const char* kind;
    const char* src;  // leaves the structure in `root`
  };
  const row rows[] = {
      {"object property", "var root = {h: h}; root.self = root;"},
      {"object with numbers beside",
       "var root = {a: 1.5, b: -0, c: NaN, d: -Infinity, e: 2 ** 60, f: -1e300, h: h}; root.self = root;"},
      {"object with deleted properties",
       "var root = {a: {}, h: h, b: [1]}; delete root.a; delete root.b; root.self = root;"},
      {"getter",
       "var root = (function (x) { var o = {}; Object.defineProperty(o, 'g', {get: function () { return [x, o]; }});"
       " return o; })(h);"},
      {"getter of a literal", "var root = (function (x) { var o = {get g() { return [x, o]; }}; return o; })(h);"},
      {"data property made a getter",
       "var root = (function (x) { var o = {a: 1, g: 2}; Object.defineProperty(o, 'g', {get: function () {"
       " return [x, o]; }}); return o; })(h);"},
      {"setter on one of two objects built alike",
       "var root = (function (x) { var twin = {a: 1, s: 2}; var o = {a: 1, s: 2};"
       " Object.defineProperty(o, 's', {set: function (v) { twin = [x, o, v]; }}); return o; })(h);"},
      {"getter beside a deleted property",
       "var root = (function (x) { var o = {a: {}}; Object.defineProperty(o, 'g', {get: function () {"
       " return [x, o]; }}); delete o.a; return o; })(h);"},
      {"array element", "var root = [h]; root.push(root);"},
      {"mapped arguments element", "var root = (function (a) { arguments[1] = arguments; return arguments; })(h);"},
      {"arguments element",
       "var root = (function () { 'use strict'; arguments[1] = arguments; return arguments; })(h);"},
      {"closure variable", "var root = (function (x) { var f = function () { return [x, f]; }; return f; })(h);"},
      {"bound function", "var o = {h: h}; var root = function () {}.bind(o); o.f = root;"},
      {"map entry", "var root = new Map([[1, h]]); root.set(2, root);"},
      {"shape prototype", "var proto = {h: h}; var root = Object.create(proto); proto.child = root;"},
      {"class and home object", "var root = (function (x) { return class { m() { return x; } }; })(h);"},
      {"suspended generator frame",
       "var root = (function* (k) { var me = yield; yield me; })(h); root.next(); root.next(root);"},
      {"closure over a suspended generator's variable",
       "var root = (function* (k) { var f = function () { return k; }; var me = yield; yield [me, f]; })(h);"
       " root.next(); root.next(root);"},
      {"suspended async frame",
       "var root = new Promise(function () {}); (async function (k, mine) { await mine; })(h, root);"},
  };
  // one count per trial, outliving the trial: a holder a faulty walk
  // leaves behind is finalized only with the runtime
  static int finalized[2 * std::size(rows)];
  int* count = finalized;
  for (const row& r : rows) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(std::string(r.kind) + (held ? ", held" : ", released"));
      JSValue global = JS_GetGlobalObject(ctx);
      JSValue h = new_holder();
      of(h)->finalized = count;
      JS_SetPropertyStr(ctx, global, "h", h);
      std::string src = std::string("(function () { ") + r.src + " return root; })()";
      JSValue root = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
      ASSERT_FALSE(JS_IsException(root)) << jstest::take_error(ctx);
      JS_SetPropertyStr(ctx, global, "h", JS_UNDEFINED);
      JS_FreeValue(ctx, global);
      if (!held) JS_FreeValue(ctx, root);
      EXPECT_EQ(*count, 0);  // counting alone frees no cycle
      JS_RunGC(rt);
      JS_RunGC(rt);
      EXPECT_EQ(*count, held ? 0 : 1);
      if (held) {
        JS_FreeValue(ctx, root);
        JS_RunGC(rt);
        EXPECT_EQ(*count, 1);
      }
      count++;
    }
  }
}

// Garbage in a cycle (holding the native object `h`) that reaches a live
// block through one kind of link, the block then held only by the test: the
// collection frees the garbage, and the block's count is the test's one
// reference again, whether the collector drops the link as the holder's end
// would or leaves the count as its scan found it. A count left too high
// leaks the block, one too low frees it while held.
TEST_F(Collector, ALiveBlockReachedFromGarbageKeepsItsTrueCount) {
  struct row {
    const char* kind;
    const char* src;                      // sets `live` and leaves the garbage in `root`
    enum { value, code, var_ref } block;  // `live`, its code or its first closure variable
  };
  const row rows[] = {
      {"object property", "live = {}; var root = {a: live, h: h}; root.self = root;", row::value},
      {"properties beside strings and numbers",
       "live = {}; var root = {s: 'x' + Math.random(), n: 1.5, a: live, b: live, h: h}; root.self = root;", row::value},
      {"array elements", "live = {}; var root = [live, 'y' + Math.random(), 2.5, live, h]; root.push(root);",
       row::value},
      {"arguments elements",
       "live = {}; var root = (function () { 'use strict'; arguments[3] = arguments; return arguments; })(live, h, "
       "live);",
       row::value},
      {"getter",
       "live = function () {}; var root = {h: h}; Object.defineProperty(root, 'g', {get: live}); root.self = root;",
       row::value},
      {"data property made a getter",
       "live = function () {}; var root = {h: h, g: 1}; Object.defineProperty(root, 'g', {get: live});"
       " root.self = root;",
       row::value},
      {"data property made a setter",
       "live = function () {}; var root = {g: 1, h: h}; Object.defineProperty(root, 'g', {set: live});"
       " root.self = root;",
       row::value},
      {"closure variable",
       "live = {}; var root = (function (x, k) { var f = function () { return [x, f, k]; }; return f; })(live, h);",
       row::value},
      {"closure variable holding a string",
       "live = {}; var root = (function (x, s, k) { var f = function () { return [x, f, s, k]; }; return f; })(live, "
       "'z' + Math.random(), h);",
       row::value},
      {"home object",
       "live = {m() { return super.x; }}; var root = live.m; delete live.m; root.h = h; root.self = root;", row::value},
      {"function code",
       "function mk() { return function () {}; } live = mk(); var root = mk(); root.h = h; root.self = root;",
       row::code},
      {"closure variable shared with a live closure",
       "var pair = (function () { var v = {}; return [function () { return v; }, function () { return v; }]; })();"
       " live = pair[0]; var root = pair[1]; root.h = h; root.self = root;",
       row::var_ref},
      {"shape prototype", "live = {}; var root = Object.create(live); root.h = h; root.self = root;", row::value},
      {"map entry", "live = {}; var root = new Map([[live, h]]); root.set(2, root);", row::value},
      {"bound function", "live = function () {}; var root = live.bind({h: h}); root.self = root;", row::value},
  };
  int finalized = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    JSValue global = JS_GetGlobalObject(ctx);
    JSValue h = new_holder();
    of(h)->finalized = &finalized;
    JS_SetPropertyStr(ctx, global, "h", h);
    std::string src = std::string("var live; (function () { ") + r.src + " return root; })()";
    JSValue root = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_FALSE(JS_IsException(root)) << jstest::take_error(ctx);
    JSValue live = JS_GetPropertyStr(ctx, global, "live");
    JS_SetPropertyStr(ctx, global, "h", JS_UNDEFINED);
    JS_SetPropertyStr(ctx, global, "live", JS_UNDEFINED);
    JS_FreeValue(ctx, global);
    JSObject* p = JS_VALUE_GET_OBJ(live);
    JSGCObjectHeader* block = r.block == row::code      ? &p->u.func.function_bytecode->header
                              : r.block == row::var_ref ? &p->u.func.var_refs[0]->header
                                                        : &p->header;
    JS_FreeValue(ctx, root);  // garbage now, held only by its own cycle
    EXPECT_GT(block->ref_count, 1);
    EXPECT_EQ(finalized, 0);
    JS_RunGC(rt);
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(block->ref_count, 1);
    JS_RunGC(rt);
    EXPECT_EQ(block->ref_count, 1);
    JS_FreeValue(ctx, live);
    finalized = 0;
  }
}

TEST_F(Collector, ObjectsHeldFromNativeCodeSurviveWithWhatTheyReach) {
  JSValue leaf = new_holder();
  JSValue root = new_holder(JS_DupValue(ctx, leaf));
  of(leaf)->held = JS_DupValue(ctx, root);  // a cycle, held from here
  JS_FreeValue(ctx, leaf);
  for (int i = 0; i < 3; i++) JS_RunGC(rt);
  EXPECT_EQ(holder_finalized, 0);
  EXPECT_TRUE(on_gc_list(root));
  EXPECT_TRUE(on_gc_list(of(root)->held));
  EXPECT_EQ(JS_VALUE_GET_OBJ(root)->header.ref_count, 2);  // the true counts are restored
  JS_FreeValue(ctx, root);
  JS_RunGC(rt);
  EXPECT_EQ(holder_finalized, 2);
}

// A chain made first-to-last and held only at its last link: the scan
// passes every other link (at zero once the links' own references are
// taken off) before it meets the held one, which must bring them all back.
TEST_F(Collector, LinksTheScanPassedAreBroughtBackByALaterLiveOne) {
  const int n = 50;
  std::vector<JSValue> links;
  links.push_back(new_holder());
  for (int i = 1; i < n; i++) links.push_back(new_holder(JS_DupValue(ctx, links.back())));
  for (int i = 0; i < n - 1; i++) JS_FreeValue(ctx, links[i]);
  JS_RunGC(rt);
  JS_RunGC(rt);
  EXPECT_EQ(holder_finalized, 0);
  for (int i = 0; i < n; i++) {
    EXPECT_TRUE(on_gc_list(links[i])) << i;
    EXPECT_EQ(JS_VALUE_GET_OBJ(links[i])->header.ref_count, 1) << i;  // each link's one holder
  }
  JS_FreeValue(ctx, links.back());
  EXPECT_EQ(holder_finalized, n);
}

// A block is freed by the release that takes its count to zero, whichever
// of the context and runtime forms takes or drops the references, and no
// release before that one frees it; what it held goes with it.
TEST_F(Collector, TheReleaseThatReachesZeroFreesTheBlock) {
  JSValue inner = new_holder();
  JSValue outer = new_holder(inner);
  JSValue refs[4];
  for (int i = 0; i < 4; i++) refs[i] = i % 2 ? JS_DupValue(ctx, outer) : JS_DupValueRT(rt, outer);
  EXPECT_EQ(JS_VALUE_GET_OBJ(outer)->header.ref_count, 5);
  for (int i = 0; i < 4; i++) {
    if (i % 2)
      JS_FreeValue(ctx, refs[i]);
    else
      JS_FreeValueRT(rt, refs[i]);
    EXPECT_EQ(holder_finalized, 0) << i;
    EXPECT_EQ(JS_VALUE_GET_OBJ(outer)->header.ref_count, 4 - i);
  }
  JS_FreeValue(ctx, outer);
  EXPECT_EQ(holder_finalized, 2);  // the inner one held only by the outer
}

TEST_F(Collector, ALongChainDiesWithoutRecursion) {
  const int n = 200000;
  JSValue head = new_holder();
  JSValue cur = JS_DupValue(ctx, head);
  for (int i = 0; i < n; i++) {
    JSValue next = new_holder();
    of(cur)->held = JS_DupValue(ctx, next);
    JS_FreeValue(ctx, cur);
    cur = next;
  }
  JS_FreeValue(ctx, cur);
  JS_FreeValue(ctx, head);
  EXPECT_EQ(holder_finalized, n + 1);
  EXPECT_TRUE(list_empty(&rt->gc_zero_ref_count_list));
}

// Every kind of holder that a release ends inline (plain slots, with texts
// and an atom's last holder beside, fast array and arguments elements) or
// through its class (a sparse array's slots, a Map's records, a native
// finalizer that releases in turn, a getter), alone and stacked deep in every order:
// what it held alone dies with it, nothing is left on the zero-count list
// and every block goes back.
TEST_F(Collector, AReleaseEndsWhatEachKindOfHolderHeldAlone) {
  JSValue args_of = JS_Eval(ctx, "(function () { return arguments; })", 35, "<t>", JS_EVAL_TYPE_GLOBAL);
  JSValue map_of = JS_Eval(ctx, "(v) => new Map([[1, v]])", 24, "<t>", JS_EVAL_TYPE_GLOBAL);
  // a getter beside plain values, on a data property made an accessor
  const char getter_src[] =
      "(v) => { var o = {a: 1, g: 2, s: 'x' + 1}; Object.defineProperty(o, 'g', {get: function () { return v; }});"
      " return o; }";
  JSValue getter_of = JS_Eval(ctx, getter_src, sizeof getter_src - 1, "<t>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_TRUE(JS_IsFunction(ctx, args_of) && JS_IsFunction(ctx, map_of) && JS_IsFunction(ctx, getter_of));
  auto call = [&](JSValueConst f, JSValue v) {
    JSValue r = JS_Call(ctx, f, JS_UNDEFINED, 1, &v);
    JS_FreeValue(ctx, v);
    return r;
  };
  enum kind { slot, element, arguments_element, sparse_element, map_record, native, getter, kind_count };
  // wraps v (taken) in a new holder of the kind
  auto wrap = [&](kind k, JSValue v) -> JSValue {
    switch (k) {
      case slot: {
        JSValue o = JS_NewObject(ctx);
        JS_SetPropertyStr(ctx, o, "a", JS_NewInt32(ctx, 1));
        JS_SetPropertyStr(ctx, o, "v", v);
        // a text of its own and one that is the last holder of its atom
        JS_SetPropertyStr(ctx, o, "s", JS_NewString(ctx, "a text no atom names"));
        JSAtom atom = JS_NewAtom(ctx, "an atom only a slot holds");
        JS_SetPropertyStr(ctx, o, "t", JS_AtomToString(ctx, atom));
        JS_FreeAtom(ctx, atom);
        return o;
      }
      case element: {
        JSValue items[3] = {JS_NewInt32(ctx, 1), v, JS_NewString(ctx, "s")};
        return JS_NewArrayFrom(ctx, 3, items);
      }
      case arguments_element: return call(args_of, v);
      case sparse_element: {
        JSValue a = JS_NewArray(ctx);
        JS_SetPropertyUint32(ctx, a, 100000, v);
        return a;
      }
      case map_record: return call(map_of, v);
      case native: return new_holder(v);
      case getter: return call(getter_of, v);
      default: return JS_UNDEFINED;
    }
  };
  struct row {
    const char* name;
    std::vector<kind> kinds;  // from the innermost holder out
  };
  std::vector<kind> deep;
  for (int i = 0; i < 3000; i++) deep.push_back(static_cast<kind>((i * 5 + i / kind_count) % kind_count));
  const row rows[] = {
      {"slot", {slot}},
      {"element", {element}},
      {"arguments element", {arguments_element}},
      {"sparse element", {sparse_element}},
      {"map record", {map_record}},
      {"native", {native}},
      {"getter", {getter}},
      {"getters of slots", {getter, slot, getter, element}},
      {"elements of slots", {slot, element, slot, element}},
      {"native between plain", {slot, native, element, native, arguments_element}},
      {"every order, deep", deep},
  };
  for (const row& r : rows) {
    auto build = [&]() {
      JSValue v = new_holder();
      for (kind k : r.kinds) v = wrap(k, v);
      return v;
    };
    JS_FreeValue(ctx, build());  // the shapes and atoms the kinds keep are made
    holder_finalized = 0;
    size_t blocks = rt->malloc_state.malloc_count;
    JSValue top = build();
    ASSERT_FALSE(JS_IsException(top)) << r.name;
    int holders = 1;
    for (kind k : r.kinds) holders += k == native;
    EXPECT_EQ(holder_finalized, 0) << r.name;
    JS_FreeValue(ctx, top);
    EXPECT_EQ(holder_finalized, holders) << r.name;
    EXPECT_TRUE(list_empty(&rt->gc_zero_ref_count_list)) << r.name;
    EXPECT_EQ(rt->malloc_state.malloc_count, blocks) << r.name;
  }
  JS_FreeValue(ctx, args_of);
  JS_FreeValue(ctx, map_of);
  JS_FreeValue(ctx, getter_of);
}

TEST_F(Collector, TheTriggerCollectsAndRaisesTheThreshold) {
  JSValue a = new_holder();
  of(a)->held = JS_DupValue(ctx, a);  // garbage once released
  JS_FreeValue(ctx, a);
  JS_SetGCThreshold(rt, 0);
  JSValue b = JS_NewObject(ctx);  // every creation asks the trigger
  EXPECT_EQ(holder_finalized, 1);
  JS_FreeValue(ctx, b);
  JS_SetGCThreshold(rt, 0);
  js_trigger_gc(rt, 0);
  size_t used = rt->malloc_state.malloc_size;
  size_t threshold = rt->malloc_gc_threshold;
  EXPECT_TRUE(threshold == 2 * used || threshold == 3 * used);  // (below)
  js_trigger_gc(rt, threshold - used);                          // up to the threshold: nothing changes
  EXPECT_EQ(rt->malloc_gc_threshold, threshold);
}

// The next collection waits for the heap to double after one that found
// garbage, or that left a small heap (under 8 MB); after one that found
// next to none (under an eighth of the heap) in a larger heap, for the heap
// to double and grow by as much again up to 16 MB more. Each row leaves its
// garbage (cycles, made with the trigger off) or what it keeps, collects,
// and reads the threshold the collection set.
TEST_F(Collector, TheNextCollectionWaitsLongerAfterOneThatFoundLittle) {
  enum class pace { doubles, triples, doubles_and_16_mb };
  struct row {
    const char* script;
    bool barren;  // the collection frees under an eighth of the heap
    pace next;
  };
  const row rows[] = {
      {"", true, pace::doubles},  // the heap of a bare context
      // cycles worth many times the heap of a bare context
      {"for (var i = 0; i < 20000; i++) { var c = { n: i }; c.self = c; } c = null;", false, pace::doubles},
      {"var kept = []; for (var i = 0; i < 20; i++) kept.push({ n: i });", true, pace::doubles},
      // about 10 MB kept
      {"var big = []; for (var i = 0; i < 100000; i++) big.push({ n: i });", true, pace::triples},
      // a few cycles among what the last rows kept
      {"for (var i = 0; i < 10; i++) { var d = { n: i }; d.self = d; } d = null;", true, pace::triples},
      // about 20 MB kept
      {"for (var i = 0; i < 100000; i++) big.push({ n: i });", true, pace::doubles_and_16_mb},
  };
  const size_t mb = size_t{1} << 20;
  for (const row& r : rows) {
    JS_SetGCThreshold(rt, SIZE_MAX);
    JS_FreeValue(ctx, JS_Eval(ctx, r.script, strlen(r.script), "<t>", JS_EVAL_TYPE_GLOBAL));
    size_t before = rt->malloc_state.malloc_size;
    JS_SetGCThreshold(rt, 0);
    js_trigger_gc(rt, 0);
    size_t after = rt->malloc_state.malloc_size;
    EXPECT_EQ(after >= before - before / 8, r.barren) << r.script;
    size_t expected = 2 * after;
    switch (r.next) {
      case pace::doubles: EXPECT_TRUE(!r.barren || after < 8 * mb) << r.script; break;
      case pace::triples:
        EXPECT_TRUE(after >= 8 * mb && after < 16 * mb) << r.script << " keeps " << after;
        expected = 3 * after;
        break;
      case pace::doubles_and_16_mb:
        EXPECT_GE(after, 16 * mb) << r.script;
        expected = 2 * after + 16 * mb;
        break;
    }
    EXPECT_EQ(rt->malloc_gc_threshold, expected) << r.script;
  }
}

// An allocation while blocks are freed (here, by a finalizer) starts no
// collection, however far past the threshold: the frees in progress hold
// counts and blocks a collection would misread. The next one after does.
TEST_F(Collector, NoCollectionStartsWhileBlocksAreFreed) {
  JSValue cycle = new_holder();
  of(cycle)->held = JS_DupValue(ctx, cycle);  // only a collection frees it
  JS_FreeValue(ctx, cycle);
  JSValue a = new_holder();
  of(a)->allocates = ctx;
  JS_SetGCThreshold(rt, 0);
  JS_FreeValue(ctx, a);
  EXPECT_EQ(holder_finalized, 1);  // a's own finalizer only
  JS_FreeValue(ctx, JS_NewObject(ctx));
  EXPECT_EQ(holder_finalized, 2);
}

// A weak map made as the Map built-ins make one.
JSValue new_weak_map(JSContext* ctx) {
  JSValue map = JS_NewObjectClass(ctx, JS_CLASS_WEAKMAP);
  auto* s = static_cast<JSMapState*>(js_mallocz(ctx, sizeof(JSMapState)));
  s->is_weak = 1;
  init_list_head(&s->records);
  s->bucket_count = 1;
  s->buckets = static_cast<list_head*>(js_malloc(ctx, sizeof(list_head)));
  init_list_head(&s->buckets[0]);
  s->resize_threshold = 4;
  JS_SetOpaque(map, s);
  return map;
}

TEST_F(Collector, AWeakMapEntryGoesWithItsKey) {
  JSValue map = new_weak_map(ctx);
  JSMapState* s = JS_VALUE_GET_OBJ(map)->u.map_state;
  JSValue key = JS_NewObject(ctx);
  JSValue kept_key = JS_NewObject(ctx);
  JSValue value = new_holder();
  JSMapRecord* mr = map_add_record(ctx, s, key);
  ASSERT_NE(mr, nullptr);
  mr->value = JS_DupValue(ctx, value);
  map_add_record(ctx, s, kept_key)->value = JS_NewInt32(ctx, 1);
  EXPECT_EQ(JS_VALUE_GET_OBJ(key)->header.ref_count, 1);  // the key is not counted
  EXPECT_EQ(JS_VALUE_GET_OBJ(key)->first_weak_ref, mr);
  EXPECT_EQ(s->record_count, 2u);
  JS_FreeValue(ctx, value);
  EXPECT_EQ(holder_finalized, 0);  // the map holds the value

  JS_FreeValue(ctx, key);
  EXPECT_EQ(holder_finalized, 1);  // the entry went, its value released
  EXPECT_EQ(s->record_count, 1u);
  int left = 0;
  list_head* el;
  list_for_each(el, &s->records) left++;
  EXPECT_EQ(left, 1);
  // the map keeps working for new keys
  JSValue key2 = JS_NewObject(ctx);
  map_add_record(ctx, s, key2)->value = JS_NewInt32(ctx, 2);
  EXPECT_EQ(s->record_count, 2u);
  JS_FreeValue(ctx, map);  // the map dies first: the keys' chains are cleared
  EXPECT_EQ(JS_VALUE_GET_OBJ(kept_key)->first_weak_ref, nullptr);
  EXPECT_EQ(JS_VALUE_GET_OBJ(key2)->first_weak_ref, nullptr);
  JS_FreeValue(ctx, kept_key);
  JS_FreeValue(ctx, key2);
}

// A ring of holders, its last one closing it through an array that also
// holds a live outside holder, and a weak-map entry keyed by one of its
// members, in lists of every parity (the walks go from both ends of the
// collector's lists and meet in the middle): held from native code at one
// member, every member survives with its one holder's count and the outside
// holder with its own; let go, the ring and the entry's key go in one
// collection, each finalizer once, while a dying member's finalizer makes an
// object, and the outside holder keeps its own count.
TEST_F(Collector, EveryBlockIsWalkedOnceWhateverTheListsLength) {
  struct row {
    int n;     // members of the ring
    int held;  // the member held from native code, -1 for none
  };
  const row rows[] = {{1, -1}, {2, -1}, {3, -1}, {40, -1}, {41, -1}, {1, 0}, {2, 1}, {5, 0}, {5, 2}, {5, 4}, {40, 39}};
  for (int extra = 0; extra < 4; extra++) {
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << "extra " << extra << " n " << r.n << " held " << r.held);
      std::vector<JSValue> padding;
      for (int i = 0; i < extra; i++) padding.push_back(JS_NewObject(ctx));
      int outside_ended = 0, value_ended = 0;
      std::vector<int> ended(r.n, 0);
      JSValue outside = new_holder();
      of(outside)->finalized = &outside_ended;
      std::vector<JSValue> ring;
      for (int i = 0; i < r.n; i++) {
        ring.push_back(new_holder());
        of(ring[i])->finalized = &ended[i];
      }
      for (int i = 0; i + 1 < r.n; i++) of(ring[i])->held = JS_DupValue(ctx, ring[i + 1]);
      JSValue closing = JS_NewArray(ctx);
      JS_SetPropertyUint32(ctx, closing, 0, JS_DupValue(ctx, ring[0]));
      JS_SetPropertyUint32(ctx, closing, 1, JS_DupValue(ctx, outside));
      of(ring[r.n - 1])->held = closing;
      of(ring[r.n / 2])->allocates = ctx;
      JSValue map = new_weak_map(ctx);
      JSMapState* s = JS_VALUE_GET_OBJ(map)->u.map_state;
      JSValue value = new_holder();
      of(value)->finalized = &value_ended;
      map_add_record(ctx, s, ring[r.n / 2])->value = value;
      for (int i = 0; i < r.n; i++)
        if (i != r.held) JS_FreeValue(ctx, ring[i]);
      if (r.held >= 0) {
        JS_RunGC(rt);
        JS_RunGC(rt);
        for (int i = 0; i < r.n; i++) {
          EXPECT_EQ(ended[i], 0) << i;
          EXPECT_TRUE(on_gc_list(ring[i])) << i;
          EXPECT_EQ(JS_VALUE_GET_OBJ(ring[i])->header.ref_count, i == r.held ? 2 : 1) << i;
        }
        EXPECT_EQ(JS_VALUE_GET_OBJ(outside)->header.ref_count, 2);
        EXPECT_EQ(s->record_count, 1u);
        JS_FreeValue(ctx, ring[r.held]);
      }
      JS_RunGC(rt);
      for (int i = 0; i < r.n; i++) EXPECT_EQ(ended[i], 1) << i;
      EXPECT_EQ(s->record_count, 0u);
      EXPECT_TRUE(list_empty(&rt->gc_zero_ref_count_list));
      EXPECT_EQ(outside_ended, 0);
      EXPECT_TRUE(on_gc_list(outside));
      EXPECT_EQ(JS_VALUE_GET_OBJ(outside)->header.ref_count, 1);
      JS_FreeValue(ctx, outside);
      EXPECT_EQ(outside_ended, 1);
      JS_FreeValue(ctx, map);
      for (JSValue v : padding) {
        EXPECT_EQ(JS_VALUE_GET_OBJ(v)->header.ref_count, 1);
        JS_FreeValue(ctx, v);
      }
      JS_RunGC(rt);
      EXPECT_EQ(value_ended, 1);
      for (int i = 0; i < r.n; i++) EXPECT_EQ(ended[i], 1) << i;
    }
  }
}

// A ring of plain objects, each holding the member made before or after it
// (the block that follows or precedes it on the collector's list, which the
// walks meet next), a hub holder (a class hook's child) named by every
// member and naming the first, and a holder of its own, at lengths on both
// sides of the updates the walks hold back and of the waypoints and cuts
// they spread along their lists: held from native code at one member, every
// member keeps its exact count through two collections, the hub its
// members' links, and a weak-map entry keyed by a member stays; let go, the
// whole ring dies in one collection, each holder once, the entry with its
// key, while the hub's finalizer makes an object.
TEST_F(Collector, ARingOfAnyLengthKeepsItsCountsAndDiesWhole) {
  struct row {
    int n;         // members
    bool forward;  // member i holds member i + 1, else member i - 1 (mod n)
    int held;      // the member held from native code, -1 for none
  };
  const row rows[] = {{1, true, 0},       {2, false, -1},    {15, true, 7},   {16, false, 0},     {17, true, -1},
                      {33, true, 32},     {64, false, 63},   {129, true, 64}, {1000, false, 999}, {1000, true, -1},
                      {5000, true, 2500}, {5000, false, -1}, {12000, true, 0}};
  JSValue global = JS_GetGlobalObject(ctx);
  const int global_count = JS_VALUE_GET_OBJ(global)->header.ref_count;
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "n " << r.n << (r.forward ? " forward" : " backward") << " held " << r.held);
    int hub_ended = 0, value_ended = 0;
    std::vector<int> ended(r.n, 0);
    std::vector<JSValue> ring;
    for (int i = 0; i < r.n; i++) {
      ring.push_back(JS_NewObject(ctx));
      JSValue own = new_holder();
      of(own)->finalized = &ended[i];
      JS_SetPropertyStr(ctx, ring[i], "own", own);
    }
    JSValue hub = new_holder(JS_DupValue(ctx, ring[0]));
    of(hub)->finalized = &hub_ended;
    of(hub)->allocates = ctx;
    for (int i = 0; i < r.n; i++) {
      int to = r.forward ? (i + 1) % r.n : (i + r.n - 1) % r.n;
      JS_SetPropertyStr(ctx, ring[i], "link", JS_DupValue(ctx, ring[to]));
      JS_SetPropertyStr(ctx, ring[i], "hub", JS_DupValue(ctx, hub));
    }
    JS_FreeValue(ctx, hub);
    JSValue map = new_weak_map(ctx);
    JSMapState* s = JS_VALUE_GET_OBJ(map)->u.map_state;
    JSValue value = new_holder();
    of(value)->finalized = &value_ended;
    map_add_record(ctx, s, ring[r.n / 2])->value = value;
    JSObject* hub_block = JS_VALUE_GET_OBJ(hub);
    for (int i = 0; i < r.n; i++)
      if (i != r.held) JS_FreeValue(ctx, ring[i]);
    if (r.held >= 0) {
      for (int round = 0; round < 2; round++) {
        JS_RunGC(rt);
        EXPECT_EQ(hub_ended, 0);
        EXPECT_EQ(hub_block->header.ref_count, r.n);
        int wrong = 0;
        for (int i = 0; i < r.n; i++) {
          // the member that links to it, the hub for the first, native code
          int expected = 1 + (i == 0) + (i == r.held);
          if (ended[i] != 0 || JS_VALUE_GET_OBJ(ring[i])->header.ref_count != expected) wrong++;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(s->record_count, 1u);
      }
      JS_FreeValue(ctx, ring[r.held]);
    }
    JS_RunGC(rt);
    int left = 0;
    for (int i = 0; i < r.n; i++) left += ended[i] != 1;
    EXPECT_EQ(left, 0);
    EXPECT_EQ(hub_ended, 1);
    EXPECT_EQ(s->record_count, 0u);
    EXPECT_TRUE(list_empty(&rt->gc_zero_ref_count_list));
    EXPECT_TRUE(list_empty(&rt->tmp_obj_list));
    JS_FreeValue(ctx, map);
    // the entry's value, let go by the collection, goes with the next; the
    // blocks that stay keep their counts
    JS_RunGC(rt);
    EXPECT_EQ(value_ended, 1);
    EXPECT_EQ(JS_VALUE_GET_OBJ(global)->header.ref_count, global_count);
  }
  JS_FreeValue(ctx, global);
}

// A tree of plain objects' slots or arrays' elements, narrower and wider
// than the values a release holds back at once, whose leaves are holders
// keyed in a weak map, one leaf also held from outside: the release of the
// root ends every leaf but that one before it returns, their entries with
// them, and leaves nothing on the zero-count list.
TEST_F(Collector, ADyingTreeEndsWhatItHeldAloneAtAnyWidth) {
  struct row {
    const char* name;
    int width, depth;
    bool arrays;  // interior nodes are arrays (elements), else objects (slots)
  };
  const row rows[] = {
      {"binary objects", 2, 8, false},
      {"wide objects", 17, 2, false},
      {"one wide array", 40, 1, true},
      {"arrays of three", 3, 5, true},
  };
  for (const row& r : rows) {
    holder_finalized = 0;
    JSValue map = new_weak_map(ctx);
    JSMapState* s = JS_VALUE_GET_OBJ(map)->u.map_state;
    std::vector<JSValue> leaves;
    // builds a subtree of the given depth, its leaves appended to `leaves`
    auto build = [&](auto& self, int depth) -> JSValue {
      if (depth == 0) {
        JSValue leaf = new_holder(JS_NewObject(ctx));
        map_add_record(ctx, s, leaf)->value = JS_NewInt32(ctx, static_cast<int>(leaves.size()));
        leaves.push_back(leaf);
        return JS_DupValue(ctx, leaf);
      }
      JSValue node = r.arrays ? JS_NewArray(ctx) : JS_NewObject(ctx);
      for (int i = 0; i < r.width; i++) {
        JSValue child = self(self, depth - 1);
        if (r.arrays) {
          EXPECT_EQ(JS_SetPropertyUint32(ctx, node, i, child), 1) << r.name;
        } else {
          char name[16];
          snprintf(name, sizeof(name), "k%d", i);
          EXPECT_EQ(JS_DefinePropertyValueStr(ctx, node, name, child, JS_PROP_C_W_E), 1) << r.name;
        }
      }
      return node;
    };
    JSValue root = build(build, r.depth);
    size_t kept = leaves.size() / 2;
    for (size_t i = 0; i < leaves.size(); i++)
      if (i != kept) JS_FreeValue(ctx, leaves[i]);
    EXPECT_EQ(s->record_count, leaves.size()) << r.name;
    EXPECT_EQ(holder_finalized, 0) << r.name;

    JS_FreeValue(ctx, root);
    EXPECT_EQ(holder_finalized, static_cast<int>(leaves.size()) - 1) << r.name;
    EXPECT_EQ(s->record_count, 1u) << r.name;  // the kept leaf's entry alone
    EXPECT_TRUE(JS_IsLiveObject(rt, leaves[kept])) << r.name;
    EXPECT_EQ(JS_VALUE_GET_OBJ(leaves[kept])->header.ref_count, 1) << r.name;
    EXPECT_TRUE(list_empty(&rt->gc_zero_ref_count_list)) << r.name;
    JS_FreeValue(ctx, leaves[kept]);
    EXPECT_EQ(s->record_count, 0u) << r.name;
    EXPECT_EQ(holder_finalized, static_cast<int>(leaves.size())) << r.name;
    JS_FreeValue(ctx, map);
  }
}

TEST_F(Collector, WeakMapBucketsGrowAndEveryNaNHashesAlike) {
  JSValue map = new_weak_map(ctx);
  JSMapState* s = JS_VALUE_GET_OBJ(map)->u.map_state;
  std::vector<JSValue> keys;
  for (int i = 0; i < 20; i++) {
    keys.push_back(JS_NewObject(ctx));
    map_add_record(ctx, s, keys.back());
  }
  EXPECT_GE(s->bucket_count, 8u);
  EXPECT_EQ(s->resize_threshold, s->bucket_count * 2);
  // every record is in the bucket of its key
  list_head* el;
  list_for_each(el, &s->records) {
    JSMapRecord* mr = list_entry(el, JSMapRecord, link);
    uint32_t h = map_bucket_index(s, map_hash_key(mr->key));
    bool found = false;
    list_head* el2;
    list_for_each(el2, &s->buckets[h]) found |= el2 == &mr->hash_link;
    EXPECT_TRUE(found);
  }
  for (JSValue k : keys) JS_FreeValue(ctx, k);
  EXPECT_EQ(s->record_count, 0u);
  JS_FreeValue(ctx, map);

  EXPECT_EQ(map_hash_key(JS_NewInt32(ctx, 1)), map_hash_key(__JS_NewFloat64(ctx, 1.0)));
  EXPECT_EQ(map_normalize_key(ctx, __JS_NewFloat64(ctx, -0.0)), JS_NewInt32(ctx, 0));
  EXPECT_NE(map_hash_key(JS_TRUE), map_hash_key(JS_NewInt32(ctx, 1)));
}

TEST_F(Collector, AMapIteratorKeepsADeletedRecordUntilItLetsGo) {
  JSValue map = JS_NewObjectClass(ctx, JS_CLASS_MAP);
  auto* s = static_cast<JSMapState*>(js_mallocz(ctx, sizeof(JSMapState)));
  init_list_head(&s->records);
  s->bucket_count = 1;
  s->buckets = static_cast<list_head*>(js_malloc(ctx, sizeof(list_head)));
  init_list_head(&s->buckets[0]);
  s->resize_threshold = 4;
  JS_SetOpaque(map, s);
  JSValue key = JS_NewObject(ctx);
  JSMapRecord* mr = map_add_record(ctx, s, key);
  mr->value = JS_NewString(ctx, "value");
  JS_FreeValue(ctx, key);  // the map counts its key

  JSValue it = JS_NewObjectClass(ctx, JS_CLASS_MAP_ITERATOR);
  auto* itd = static_cast<JSMapIteratorData*>(js_mallocz(ctx, sizeof(JSMapIteratorData)));
  itd->map = JS_DupValue(ctx, map);
  itd->current = mr;
  mr->ref_count++;
  JS_SetOpaque(it, itd);

  // delete the record while the iterator stands on it
  list_del(&mr->hash_link);
  JS_FreeValue(ctx, mr->key);
  JS_FreeValue(ctx, mr->value);
  mr->key = mr->value = JS_UNDEFINED;
  mr->empty = 1;
  s->record_count--;
  map_decref_record(rt, mr);              // the map's own hold
  EXPECT_FALSE(list_empty(&s->records));  // kept for the iterator
  JS_FreeValue(ctx, it);                  // the iterator's finalizer lets go
  EXPECT_TRUE(list_empty(&s->records));
  JS_FreeValue(ctx, map);
}

struct buffer_free_log {
  int calls = 0;
};
void count_buffer_free(JSRuntime* rt, void* opaque, void* ptr) {
  static_cast<buffer_free_log*>(opaque)->calls++;
  js_free_rt(rt, ptr);
}

TEST_F(Collector, ATypedArrayAndItsBufferDieInOneCollection) {
  buffer_free_log log;
  JSValue buffer = JS_NewObjectClass(ctx, JS_CLASS_ARRAY_BUFFER);
  auto* abuf = static_cast<JSArrayBuffer*>(js_mallocz(ctx, sizeof(JSArrayBuffer)));
  abuf->byte_length = 16;
  abuf->data = static_cast<uint8_t*>(js_mallocz(ctx, 16));
  init_list_head(&abuf->array_list);
  abuf->opaque = &log;
  abuf->free_func = count_buffer_free;
  JS_SetOpaque(buffer, abuf);

  JSValue view = JS_NewObjectClass(ctx, JS_CLASS_UINT8_ARRAY);
  auto* ta = static_cast<JSTypedArray*>(js_mallocz(ctx, sizeof(JSTypedArray)));
  ta->obj = JS_VALUE_GET_OBJ(view);
  ta->buffer = JS_VALUE_GET_OBJ(JS_DupValue(ctx, buffer));
  ta->length = 16;
  list_add_tail(&ta->link, &abuf->array_list);
  JSObject* pv = JS_VALUE_GET_OBJ(view);
  pv->u.array.u1.typed_array = ta;
  pv->u.array.u.uint8_ptr = abuf->data;
  pv->u.array.count = 16;

  size_t size;
  EXPECT_EQ(JS_GetArrayBuffer(ctx, &size, buffer), abuf->data);
  EXPECT_EQ(size, 16u);
  // the buffer points back at its view: a cycle
  ASSERT_EQ(JS_DefinePropertyValue(ctx, buffer, JS_ATOM_value, JS_DupValue(ctx, view), JS_PROP_C_W_E), 1);
  JS_FreeValue(ctx, view);
  JS_FreeValue(ctx, buffer);
  EXPECT_EQ(log.calls, 0);
  JS_RunGC(rt);
  EXPECT_EQ(log.calls, 1);

  // a detached buffer
  JSValue b2 = JS_NewObjectClass(ctx, JS_CLASS_SHARED_ARRAY_BUFFER);
  auto* a2 = static_cast<JSArrayBuffer*>(js_mallocz(ctx, sizeof(JSArrayBuffer)));
  a2->detached = 1;
  a2->shared = 1;
  init_list_head(&a2->array_list);
  JS_SetOpaque(b2, a2);
  size = 99;
  EXPECT_EQ(JS_GetArrayBuffer(ctx, &size, b2), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: ArrayBuffer is detached");
  EXPECT_EQ(JS_GetArrayBuffer(ctx, &size, JS_NewInt32(ctx, 1)), nullptr);
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: ArrayBuffer object expected");
  JS_FreeValue(ctx, b2);
}

// A compiled function made by hand: its code pushes an atom, so freeing
// the function must release that atom.
JSValue make_bytecode_function(JSContext* ctx, JSAtom atom, int arg_count, int var_count, int stack_size,
                               int closure_var_count = 0) {
  const int code_len = 6;
  size_t closure_bytes = sizeof(JSClosureVar) * closure_var_count;
  auto* b = static_cast<JSFunctionBytecode*>(js_mallocz(ctx, sizeof(JSFunctionBytecode) + closure_bytes + code_len));
  b->header.ref_count = 1;
  b->closure_var = reinterpret_cast<JSClosureVar*>(b + 1);
  b->closure_var_count = closure_var_count;
  b->byte_code_buf = reinterpret_cast<uint8_t*>(b + 1) + closure_bytes;
  b->byte_code_len = code_len;
  b->byte_code_buf[0] = OP_push_atom_value;
  memcpy(b->byte_code_buf + 1, &atom, 4);
  b->byte_code_buf[5] = OP_return;
  b->arg_count = arg_count;
  b->var_count = var_count;
  b->stack_size = stack_size;
  b->realm = JS_DupContext(ctx);
  b->func_name = JS_NewAtom(ctx, "generated");
  add_gc_object(ctx->rt, &b->header, JS_GC_OBJ_TYPE_FUNCTION_BYTECODE);
  JSValue func = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_BYTECODE_FUNCTION);
  JS_VALUE_GET_OBJ(func)->u.func.function_bytecode = b;
  return func;
}

TEST_F(Collector, FreeingACompiledFunctionReleasesTheAtomsOfItsCode) {
  JSAtom atom = JS_NewAtom(ctx, "only-in-the-code");
  int count_before = rt->atom_count;
  JSValue func = make_bytecode_function(ctx, atom, 0, 0, 1);  // the code owns the reference
  EXPECT_EQ(JS_GetFunctionRealm(ctx, func), ctx);
  JS_FreeValue(ctx, func);
  EXPECT_EQ(rt->atom_count, count_before - 1);  // the code's atom and the name are gone
}

TEST_F(Collector, ASuspendedGeneratorInACycleIsReclaimed) {
  JSValue func = make_bytecode_function(ctx, JS_ATOM_length, 1, 2, 3);
  JSValue gen = JS_NewObjectClass(ctx, JS_CLASS_GENERATOR);
  auto* s = static_cast<JSGeneratorRecord*>(js_mallocz(ctx, sizeof(JSGeneratorRecord)));
  JS_SetOpaque(gen, s);
  JSValue arg = JS_NewString(ctx, "argument");
  ASSERT_EQ(async_func_init(ctx, &s->func_state, func, JS_UNDEFINED, 1, &arg), 0);
  JS_FreeValue(ctx, arg);
  JSStackFrame* sf = &s->func_state.frame;
  EXPECT_EQ(sf->var_buf - sf->arg_buf, 1);  // room for the one argument
  EXPECT_EQ(sf->var_buf[0], JS_UNDEFINED);
  EXPECT_EQ(sf->cur_sp, sf->var_buf + 2);  // the operand stack starts empty
  EXPECT_EQ(sf->cur_pc, JS_VALUE_GET_OBJ(func)->u.func.function_bytecode->byte_code_buf);
  // the frame's local holds the generator itself
  sf->var_buf[1] = JS_DupValue(ctx, gen);
  JS_FreeValue(ctx, func);
  JS_FreeValue(ctx, gen);
  EXPECT_EQ(s->state, JS_GENERATOR_STATE_SUSPENDED_START);
  JS_RunGC(rt);
  // freed: the fixture's leak report would show what stayed
}

TEST_F(Collector, EndingACompletedGeneratorDoesNothing) {
  JSValue func = make_bytecode_function(ctx, JS_ATOM_length, 0, 0, 1);
  JSValue gen = JS_NewObjectClass(ctx, JS_CLASS_GENERATOR);
  auto* s = static_cast<JSGeneratorRecord*>(js_mallocz(ctx, sizeof(JSGeneratorRecord)));
  JS_SetOpaque(gen, s);
  ASSERT_EQ(async_func_init(ctx, &s->func_state, func, JS_UNDEFINED, 0, nullptr), 0);
  free_generator_stack(ctx, s);
  EXPECT_EQ(s->state, JS_GENERATOR_STATE_COMPLETED);
  free_generator_stack(ctx, s);  // harmless a second time
  JS_FreeValue(ctx, func);
  JS_FreeValue(ctx, gen);  // the finalizer only frees the state
}

TEST_F(Collector, ClosureReferencesDetachAndJoinTheCollector) {
  JSValue args[2] = {JS_NewInt32(ctx, 1), JS_NewInt32(ctx, 2)};
  JSValue vars[1] = {JS_NewString(ctx, "local")};
  JSStackFrame sf = {};
  sf.arg_buf = args;
  sf.var_buf = vars;
  init_list_head(&sf.var_ref_list);
  JSVarRef* r1 = get_var_ref(ctx, &sf, 0, false);
  JSVarRef* r2 = get_var_ref(ctx, &sf, 0, false);
  JSVarRef* r3 = get_var_ref(ctx, &sf, 1, true);
  EXPECT_EQ(r1, r2);  // one reference per variable
  EXPECT_EQ(r1->header.ref_count, 2);
  EXPECT_EQ(r1->pvalue, &vars[0]);
  EXPECT_EQ(r3->pvalue, &args[1]);
  close_lexical_var(ctx, &sf, 1, true);
  EXPECT_TRUE(r3->is_detached);
  EXPECT_EQ(r3->value, JS_NewInt32(ctx, 2));
  close_var_refs(rt, &sf);
  EXPECT_TRUE(r1->is_detached);
  EXPECT_EQ(r1->pvalue, &r1->value);
  JS_FreeValue(ctx, vars[0]);  // the frame ends; the reference keeps its copy
  EXPECT_EQ(jstest::utf8(ctx, r1->value), "local");

  // a function whose closure variable holds the function itself: a cycle
  // through a detached reference
  JSValue func = make_bytecode_function(ctx, JS_ATOM_length, 0, 0, 1, 1);
  JSObject* pf = JS_VALUE_GET_OBJ(func);
  pf->u.func.var_refs = static_cast<JSVarRef**>(js_malloc(ctx, sizeof(JSVarRef*)));
  pf->u.func.var_refs[0] = r1;
  set_value(ctx, &r1->value, JS_DupValue(ctx, func));
  free_var_ref(rt, r2);  // the function keeps r1's other reference
  free_var_ref(rt, r3);
  JS_FreeValue(ctx, func);
  JS_RunGC(rt);
}

TEST_F(Collector, GarbageHeldOnlyByTheContextDiesWithIt) {
  JSContext* c = JS_NewContext(rt);
  JSValue obj = JS_NewObject(c);
  JS_SetClassProto(c, JS_CLASS_DATE, JS_DupValue(c, obj));
  JSValue fn = JS_NewCFunction2(
      c, [](JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }, "g", 0, JS_CFUNC_generic, 0);
  // the context's own prototype array points at a function of the context
  ASSERT_EQ(JS_DefinePropertyValue(ctx, obj, JS_ATOM_value, fn, JS_PROP_C_W_E), 1);
  JS_FreeValue(c, obj);
  JS_FreeContext(c);
  JS_RunGC(rt);
  list_head* el;
  list_for_each(el, &rt->context_list) EXPECT_NE(list_entry(el, JSContext, link), c);
}

TEST_F(Collector, DumpedKindsOfCollectorRecords) {
  JSGCObjectHeader h = {};
  h.ref_count = 3;
  h.gc_obj_type = 9;
  output.text.clear();
  JS_DumpGCObject(rt, &h);
  char expected[64];
  snprintf(expected, sizeof(expected), "%14p %4d [unknown 9]\n", static_cast<void*>(&h), 3);
  EXPECT_EQ(output.text, expected);
  output.text.clear();
  h.gc_obj_type = JS_GC_OBJ_TYPE_SHAPE;
  JS_DumpGCObject(rt, &h);
  EXPECT_NE(output.text.find("[shape]"), std::string::npos);
  output.text.clear();
}

}  // namespace
