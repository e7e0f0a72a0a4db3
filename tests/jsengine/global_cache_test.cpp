// The contexts' remembered global bindings: names that share a set, one
// name bound differently in two realms, and the table forgotten when the
// shape identities wrap around. The rules every binding change follows
// (deletion, accessors, read-only, lexical bindings) are the global rows of
// prop_cache_test.cpp.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_global_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "tests/jsengine/script_support.h"

namespace {

class GlobalCache : public jstest::script_fixture {
 protected:
  // Names whose atoms all fall in one set of ctx's table.
  std::vector<std::string> names_of_one_set(size_t count) {
    std::vector<std::string> names;
    uint32_t set = UINT32_MAX;
    for (int i = 0; names.size() < count && i < 100000; i++) {
      std::string name = "gcName" + std::to_string(i);
      JSAtom atom = JS_NewAtom(ctx, name.c_str());
      held.push_back(atom);
      if (set == UINT32_MAX) set = atom % JS_GLOBAL_CACHE_SETS;
      if (atom % JS_GLOBAL_CACHE_SETS == set) names.push_back(name);
    }
    return names;
  }
  // The keys (name, scope identity) of the set of name, free entries left out.
  std::vector<uint64_t> keys_of_set(JSContext* c, const std::string& name) {
    JSAtom atom = JS_NewAtom(c, name.c_str());
    const JSGlobalCacheEntry* set = global_cache_set(c, atom);
    JS_FreeAtom(c, atom);
    std::vector<uint64_t> keys;
    for (int k = 0; k < JS_GLOBAL_CACHE_WAYS; k++)
      if (set[k].atom != JS_ATOM_NULL) keys.push_back(global_cache_key(&set[k]));
    return keys;
  }
  void TearDown() override {
    for (JSAtom a : held) JS_FreeAtom(ctx, a);
    jstest::script_fixture::TearDown();
  }
  std::vector<JSAtom> held;
};

// Four globals of one set read in turn (more than the set holds), written,
// deleted, made read-only and hidden by a lexical binding: each read gives
// the value the general routine gives, and the set never holds one key
// twice (a binding found again replaces its own entry).
TEST_F(GlobalCache, NamesOfOneSetKeepTheirOwnBindings) {
  std::vector<std::string> n = names_of_one_set(4);
  ASSERT_EQ(n.size(), 4u);
  std::string src = "var " + n[0] + " = 'a', " + n[1] + " = 'b', " + n[2] + " = 'c';\n" + "globalThis." + n[3] +
                    " = 'd';\n" + "function rd() { return [" + n[0] + ", " + n[1] + ", " + n[2] + ", " + n[3] +
                    "].join(''); }\n" + "function wr(v) { " + n[1] + " = v; " + n[3] + " = v + v; }\n" +
                    "var r = [rd(), rd()];\n" + "wr('x'); r.push(rd());\n" + "delete globalThis." + n[3] +
                    "; try { rd(); } catch (e) { r.push(e.name); }\n" + "globalThis." + n[3] +
                    " = 'e'; r.push(rd());\n" + "Object.defineProperty(globalThis, '" + n[0] +
                    "', { writable: false });\n" + "function w0(v) { " + n[0] +
                    " = v; } w0('z'); w0('z'); r.push(rd());\n" + "print(r.join());";
  EXPECT_EQ(run(src), "abcd,abcd,axcxx,ReferenceError,axce,axce\n");
  // a property made by assignment may be hidden by a lexical binding
  EXPECT_EQ(run("let " + n[3] + " = 'L'; print(rd(), rd()); wr('y'); print(rd(), globalThis." + n[3] + ");"),
            "axcL axcL\naycyy e\n");
  // a binding found again after the global object changed replaces its
  // own entry, leaving the other in place
  EXPECT_EQ(run("function r0() { return " + n[0] + "; } r0(); globalThis.gcExtra = 1; print(r0());"), "a\n");
  std::vector<uint64_t> keys = keys_of_set(ctx, n[0]);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_NE(keys[0], keys[1]);
}

// Two realms with the same names: a global object property, a lexical
// binding initialised in one realm and still in its dead zone in the
// other (their lexical scopes have the same shape), each function reading
// its own realm's bindings however the calls alternate.
TEST_F(GlobalCache, EachRealmReadsItsOwnBindings) {
  JSContext* other = JS_NewContext(rt);
  ASSERT_NE(other, nullptr);
  auto eval_in = [](JSContext* c, const char* src) {
    JSValue v = JS_Eval(c, src, strlen(src), "realm.js", JS_EVAL_TYPE_GLOBAL);
    std::string out;
    if (JS_IsException(v)) {
      JSValue e = JS_GetException(c);
      const char* s = JS_ToCString(c, e);
      out = std::string("!") + (s ? s : "");
      JS_FreeCString(c, s);
      JS_FreeValue(c, e);
    } else {
      const char* s = JS_ToCString(c, v);
      out = s ? s : "";
      JS_FreeCString(c, s);
      JS_FreeValue(c, v);
    }
    return out;
  };
  const char* decl =
      "var gv = REALM; let lx = REALM; function rd() { try { return gv + lx; } catch (e) { return e.name; } }"
      "function wr(v) { gv = v; }";
  std::string mine = std::string(decl);
  std::string theirs = std::string(decl);
  mine.replace(mine.find("REALM"), 5, "'A'");
  mine.replace(mine.find("REALM"), 5, "'a'");
  theirs.replace(theirs.find("REALM"), 5, "'B'");
  // the other realm's lexical binding is declared but not yet initialised
  // when the first reads run
  theirs.replace(theirs.find("let lx = REALM;"), 15, "");
  theirs = "var early = rd(); let lx = 'b';" + theirs + "var late = rd();";
  EXPECT_EQ(eval_in(ctx, mine.c_str()), "undefined");
  EXPECT_EQ(eval_in(ctx, "rd() + rd()"), "AaAa");
  EXPECT_EQ(eval_in(other, theirs.c_str()), "undefined");
  EXPECT_EQ(eval_in(other, "early + ',' + late"), "ReferenceError,Bb");
  JSValue their_rd = JS_GetPropertyStr(other, other->global_obj, "rd");
  JSValue their_wr = JS_GetPropertyStr(other, other->global_obj, "wr");
  JS_SetPropertyStr(ctx, ctx->global_obj, "theirRd", their_rd);
  JS_SetPropertyStr(ctx, ctx->global_obj, "theirWr", their_wr);
  EXPECT_EQ(eval_in(ctx, "var r = []; for (var i = 0; i < 3; i++) r.push(rd(), theirRd()); r.join()"),
            "Aa,Bb,Aa,Bb,Aa,Bb");
  EXPECT_EQ(eval_in(ctx, "theirWr('C'); wr('D'); [rd(), theirRd(), gv].join()"), "Da,Cb,D");
  EXPECT_EQ(eval_in(other, "gv"), "C");
  JS_FreeContext(other);
}

// When the shape identities wrap around, every context's table is
// forgotten: the renumbered shapes reuse the identities its entries name.
TEST_F(GlobalCache, AWrapAroundForgetsEveryContextsBindings) {
  JSContext* other = JS_NewContext(rt);
  ASSERT_NE(other, nullptr);
  const char* src = "var wv = 1; function rd() { return wv; } rd(); rd();";
  EXPECT_EQ(run(src), "");
  JSValue v = JS_Eval(other, src, strlen(src), "other.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(v));
  JS_FreeValue(other, v);
  ASSERT_FALSE(keys_of_set(ctx, "wv").empty());
  ASSERT_FALSE(keys_of_set(other, "wv").empty());
  rt->shape_id_last = JS_SHAPE_ID_LIMIT - 1;
  JSValue o = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, o, "wrapsTheIdentities", JS_NewInt32(ctx, 1));
  JS_FreeValue(ctx, o);
  EXPECT_LT(rt->shape_id_last, 1000000u);
  EXPECT_TRUE(keys_of_set(ctx, "wv").empty());
  EXPECT_TRUE(keys_of_set(other, "wv").empty());
  EXPECT_EQ(run("delete globalThis.wv; globalThis.other = 2; globalThis.wv = 3; print(rd(), rd());"), "3 3\n");
  JS_FreeContext(other);
}

// An entry keeps the address of its binding's value: each row reads (and
// writes) globals through their entries, then moves or changes what they
// name, and reads them again, with the new value set where the entry is
// not involved (a property write on globalThis, eval).
const struct {
  const char* src;
  const char* expected;
} moved_binding_cases[] = {
    // the global object's slots grow many times (var declarations and
    // properties), the first globals read between
    {"var ga = 'a'; globalThis.gb = 'b'; function rd() { return ga + gb; } function wr(v) { ga = v; } var r = [rd()];"
     "for (var i = 0; i < 300; i++) { globalThis['gm' + i] = i; if (i % 50 == 0) r.push(rd()); }"
     "globalThis.ga = 'A'; globalThis.gb = 'B'; r.push(rd()); wr('w'); r.push(rd(), globalThis.ga); r.join()",
     "ab,ab,ab,ab,ab,ab,ab,AB,wB,w"},
    // eval adding vars (one, then many), deleting one, and making it again
    {"function re() { try { return ge; } catch (e) { return e.name; } } var r = [re(), re()]; eval('var ge = 1');"
     "r.push(re(), re()); eval('for (var i = 0; i < 100; i++) eval(\"var ge\" + i + \" = i\")'); eval('ge = 2');"
     "r.push(re()); delete globalThis.ge; r.push(re()); eval('var ge = 3'); r.push(re(), ge99); r.join()",
     "ReferenceError,ReferenceError,1,1,2,ReferenceError,3,99"},
    // redefined as an accessor, made read-only, deleted: each after the
    // slots grew
    {"var g1 = 1, g2 = 2, g4 = 4; function rd() { try { return [g1, g2, g4].join('/'); } catch (e) {"
     "return e.name; } } function wr(v) { g2 = v; } var r = [rd()];"
     "for (var i = 0; i < 100; i++) globalThis['gn' + i] = i; r.push(rd());"
     "Object.defineProperty(globalThis, 'g1', { get() { return 'get'; } }); r.push(rd());"
     "Object.defineProperty(globalThis, 'g2', { writable: false }); wr(5); r.push(rd());"
     "delete globalThis.g4; r.push(rd()); r.join()",
     "1/2/4,1/2/4,get/2/4,get/2/4,ReferenceError"},
};

TEST_F(GlobalCache, EntriesFollowTheirBindingsWhereverTheValuesGo) {
  for (auto& c : moved_binding_cases) {
    JSValue text = JS_NewString(ctx, c.src);
    JS_SetPropertyStr(ctx, ctx->global_obj, "caseText", text);
    EXPECT_EQ(value("(0, eval)(caseText)"), c.expected) << c.src;
  }
  // the lexical scope grows with each script's declarations, and one of
  // them hides a global property read and written before
  EXPECT_EQ(run("let la = 'a'; globalThis.hd = 'object'; function rl() { return la + ' ' + hd; }"
                "function wh(v) { hd = v; } rl(); wh('written'); var seen = [rl()];"),
            "");
  for (int i = 0; i < 100; i++) ASSERT_EQ(run("let lm" + std::to_string(i) + " = " + std::to_string(i) + ";"), "");
  EXPECT_EQ(run("la = 'A'; seen.push(rl());"), "");
  EXPECT_EQ(run("let hd = 'lexical'; seen.push(rl()); wh('w2'); print(seen.concat(rl(), globalThis.hd, lm99).join());"),
            "a written,A written,A lexical,A w2,written,99\n");
}

// Global properties added under a memory limit that rises by a few bytes
// at a time: some growths of the global object's slots or of its shape
// fail, and each failure leaves the slots where the remembered bindings
// point (a read through them, and one beside them, give the value last
// set without the global variable instructions).
TEST_F(GlobalCache, AGrowthThatFailsLeavesTheBindingsValues) {
  ASSERT_EQ(
      run("var keep = 'kept', names = {}; function rd() { return keep; } function wr(v) { keep = v; } rd(); wr('kept');"
          "for (var i = 0; i < 3000; i++) names['gf' + i] = 0; var keys = Object.keys(names), n = 0;"
          "function grow() { for (; n < keys.length; n++) globalThis[keys[n]] = n; }"),
      "");
  JSValue grow = JS_GetPropertyStr(ctx, ctx->global_obj, "grow");
  JSValue rd = JS_GetPropertyStr(ctx, ctx->global_obj, "rd");
  int failures = 0;
  for (size_t extra = 0; extra < 200000; extra += 16) {
    JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + extra);
    JSValue r = JS_Call(ctx, grow, JS_UNDEFINED, 0, nullptr);
    JS_SetMemoryLimit(rt, SIZE_MAX);
    bool failed = JS_IsException(r);
    JS_FreeValue(ctx, r);
    if (!failed) break;
    JS_FreeValue(ctx, JS_GetException(ctx));
    failures++;
    std::string now = "v" + std::to_string(extra);
    JS_SetPropertyStr(ctx, ctx->global_obj, "keep", JS_NewString(ctx, now.c_str()));
    JSValue v = JS_Call(ctx, rd, JS_UNDEFINED, 0, nullptr);
    const char* got = JS_ToCString(ctx, v);
    EXPECT_STREQ(got, now.c_str()) << "after " << failures << " failures";
    JS_FreeCString(ctx, got);
    JS_FreeValue(ctx, v);
  }
  JS_FreeValue(ctx, rd);
  JS_FreeValue(ctx, grow);
  EXPECT_GT(failures, 0);
  EXPECT_EQ(value("n == keys.length && rd() + globalThis[keys[2999]]"),
            "v" + std::to_string((failures - 1) * 16) + "2999");
}

// A context made without its intrinsic objects has its lexical scope all
// the same, which global lookups rely on.
TEST_F(GlobalCache, EveryContextHasItsLexicalScope) {
  JSContext* raw = JS_NewContextRaw(rt);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(JS_VALUE_GET_TAG(raw->global_var_obj), JS_TAG_OBJECT);
  JS_FreeContext(raw);
}

}  // namespace
