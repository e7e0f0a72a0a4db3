// Modules: import and export declarations, loading through the host's
// hooks, linking with cycles and re-exports, evaluation order, namespace
// objects, import.meta, dynamic import() and native modules. Module graphs
// are small tables of named sources served by an in-memory loader; the
// modules print what they do, so a case is its evaluation log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"
#include "tests/jsengine/js_test_support.h"
#include "tests/jsengine/script_support.h"
#include "tests/support/programs.h"

namespace {

class Modules : public jstest::script_fixture {
 protected:
  void SetUp() override {
    script_fixture::SetUp();
    JS_SetModuleLoaderFunc(rt, nullptr, load, this);
  }

  // The loader: the named source, compiled as a module; a name without a
  // source is not found.
  static JSModuleDef* load(JSContext* ctx, const char* name, void* opaque) {
    Modules* self = static_cast<Modules*>(opaque);
    self->loads += std::string(self->loads.empty() ? "" : ",") + name;
    auto it = self->sources.find(name);
    if (it == self->sources.end()) {
      JS_ThrowReferenceError(ctx, "could not load module '%s'", name);
      return nullptr;
    }
    JSValue m = JS_EvalWithLine(ctx, it->second.c_str(), it->second.size(), name,
                                JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY, 1);
    if (JS_IsException(m)) return nullptr;
    JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(m));
    JS_FreeValue(ctx, m);
    return def;
  }

  // Compiles, links and evaluates the root module, then runs the jobs:
  // what was printed, then "!Name: message" when something threw.
  std::string run_module(const std::string& name, int extra_flags = 0) {
    printed.clear();
    const std::string& src = sources[name];
    JSValue m = JS_EvalWithLine(ctx, src.c_str(), src.size(), name.c_str(),
                                JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY | extra_flags, 1);
    JSValue r = JS_IsException(m) ? m : JS_EvalFunction(ctx, m);
    if (JS_IsException(r)) return printed + "!" + jstest::take_error(ctx);
    JS_FreeValue(ctx, r);
    std::string error;
    if (dvjs_run::drain_jobs(rt, &error) < 0) return printed + "!" + error.substr(0, error.find('\n'));
    return printed;
  }

  std::map<std::string, std::string> sources;
  std::string loads;
};

struct graph_case {
  const char* what;
  std::map<std::string, std::string> sources;  // "main" is the root
  const char* expected;
};

TEST_F(Modules, graphs_link_and_evaluate_in_order) {
  const graph_case cases[] = {
      {"dependencies first, each once",
       {{"main", "import './a'; import './b'; print('main');"},
        {"a", "import './c'; print('a');"},
        {"b", "import './c'; print('b');"},
        {"c", "print('c');"}},
       "c\na\nb\nmain\n"},
      {"a cycle evaluates the dependency first, the importer's lexical bindings uninitialized",
       {{"main", "import { fa } from './a'; print('main', fa());"},
        {"a", "import { b } from './b'; export let a = 'A'; export function fa() { return a + b; } print('a');"},
        {"b",
         "import { a, fa } from './a'; export let b = 'B';\n"
         "try { a; } catch (e) { print('b sees', e.name); }\n"
         "print('b calls', typeof fa);"}},
       "b sees ReferenceError\nb calls function\na\nmain AB\n"},
      {"imported bindings are live",
       {{"main", "import { n, inc } from './a'; print(n); inc(); inc(); print(n);"},
        {"a", "export let n = 0; export function inc() { n++; }"}},
       "0\n2\n"},
      {"renames, defaults and re-exports",
       {{"main",
         "import d, { x as y, z, w, ns, fn } from './a';\n"
         "print(d, y, z, w, ns.q, typeof ns.default, fn.name);"},
        {"a",
         "export { q as x, q as z } from './b'; export * from './b'; export * as ns from './b';\n"
         "export default 'D'; export const fn = function() {};"},
        {"b", "export let q = 1, w = 2; export default 'bd';"}},
       "D 1 1 2 1 string fn\n"},
      {"star exports never carry default; anonymous defaults are named",
       {{"main",
         "import * as ns from './a'; import f from './f'; import C from './c';\n"
         "print(Object.keys(ns).join(), f.name, C.name, new C().k);"},
        {"a", "export * from './f'; export const own = 1;"},
        {"f", "export default function() {}; export const fx = 1;"},
        {"c", "export default class { k = 7 }"}},
       "fx,own default default 7\n"},
      {"one binding reached two ways is not ambiguous",
       {{"main", "import { v } from './a'; print(v);"},
        {"a", "export * from './b'; export * from './c';"},
        {"b", "export { v } from './d';"},
        {"c", "import { v } from './d'; export { v };"},
        {"d", "export const v = 'one';"}},
       "one\n"},
      {"an ambiguous star export is missing from the namespace",
       {{"main", "import * as ns from './a'; print('v' in ns, Object.keys(ns).join());"},
        {"a", "export * from './b'; export * from './c'; export const k = 1;"},
        {"b", "export const v = 1;"},
        {"c", "export const v = 2;"}},
       "false k\n"},
      {"importing an ambiguous name fails to link",
       {{"main", "import { v } from './a'; print('never');"},
        {"a", "export * from './b'; export * from './c';"},
        {"b", "export const v = 1;"},
        {"c", "export const v = 2;"}},
       "!SyntaxError: export 'v' in module 'a' is ambiguous"},
      {"an export nobody has",
       {{"main", "import { nope } from './a'; print('never');"}, {"a", "export const v = 1;"}},
       "!SyntaxError: Could not find export 'nope' in module 'a'"},
      {"a re-export that leads back to itself",
       {{"main", "import { x } from './a';"}, {"a", "export { x } from './b';"}, {"b", "export { x } from './a';"}},
       "!SyntaxError: circular reference when looking for export 'x' in module 'b'"},
      {"a module that cannot be loaded",
       {{"main", "import './gone'; print('never');"}},
       "!ReferenceError: could not load module 'gone'"},
      {"string export names",
       {{"main", "import { 'a b' as ab, 'c' as c } from './a'; print(ab, c);"},
        {"a", "const v = 5; export { v as 'a b' }; export { 'a b' as c } from './a';"}},
       "5 5\n"},
      {"a throwing module stops its importers",
       {{"main", "import './a'; print('never');"}, {"a", "print('a'); throw new TypeError('boom');"}},
       "a\n!TypeError: boom"},
  };
  for (const graph_case& c : cases) {
    js_free_modules(ctx, JS_FREE_MODULE_ALL);  // every case loads its own graph
    sources = c.sources;
    EXPECT_EQ(run_module("main"), c.expected) << c.what;
  }
}

TEST_F(Modules, compile_errors_of_declarations) {
  const struct {
    const char* src;
    const char* error;
  } cases[] = {
      {"export { a as b, c as b }; var a, c;", "SyntaxError: duplicate exported name 'b'"},
      {"export var x; export function x() {}", "SyntaxError: invalid redefinition of global identifier in module code"},
      {"export { nothere };", "SyntaxError: exported variable 'nothere' does not exist"},
      {"import { a as eval } from 'm';", "SyntaxError: invalid import binding"},
      {"import a from 'm'; import a from 'n';", "SyntaxError: duplicate import binding"},
      {"import * from 'm';", "SyntaxError: expecting 'as'"},
      {"import { a } 'm';", "SyntaxError: from clause expected"},
      {"import { a } from m;", "SyntaxError: string expected"},
      {"import { if } from 'm';", "SyntaxError: expecting 'as'"},
      {"export 42;", "SyntaxError: invalid export syntax"},
      {"export { 'x' };", "SyntaxError: identifier expected"},
      {"{ export var v; }", "SyntaxError: unsupported keyword: export"},
  };
  for (const auto& c : cases) {
    JSValue m = JS_Eval(ctx, c.src, strlen(c.src), "m.js", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_TRUE(JS_IsException(m)) << c.src;
    EXPECT_EQ(jstest::take_error(ctx), c.error) << c.src;
  }
  // a failed compilation leaves no record behind
  EXPECT_TRUE(list_empty(&ctx->loaded_modules));
}

TEST_F(Modules, records_hold_the_declared_entries) {
  const char src[] =
      "import a, * as ns from 'm'; import { default as d, if as i } from 'm'; import 'side';\n"
      "export { x as b, x as c }; export { y } from 'n'; export * as nsx from 'n'; export * from 'o';\n"
      "export default (1 + 2); let x;";
  JSValue v = JS_Eval(ctx, src, sizeof(src) - 1, "r.js", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  // every requested module is loaded at compile time: provide them
  ASSERT_TRUE(JS_IsException(v));
  EXPECT_EQ(jstest::take_error(ctx), "ReferenceError: could not load module 'm'");
  sources = {{"m", "export default 1; const v = 2; export { v as if };"},
             {"side", ""},
             {"n", "export const y = 1;"},
             {"o", "export const z = 1;"}};
  v = JS_Eval(ctx, src, sizeof(src) - 1, "r.js", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_MODULE) << jstest::take_error(ctx);
  JSModuleDef* m = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(v));
  ASSERT_EQ(m->req_module_entries_count, 4);  // m, side, n, o: m once
  ASSERT_EQ(m->import_entries_count, 4);
  EXPECT_EQ(m->import_entries[0].import_name, JSAtom(JS_ATOM_default));
  EXPECT_EQ(m->import_entries[1].import_name, JSAtom(JS_ATOM__star_));
  for (int i = 0; i < 4; i++) EXPECT_EQ(m->import_entries[i].req_module_idx, 0);
  ASSERT_EQ(m->export_entries_count, 5);
  EXPECT_EQ(m->export_entries[0].export_type, JS_EXPORT_TYPE_LOCAL);
  EXPECT_EQ(m->export_entries[1].export_type, JS_EXPORT_TYPE_LOCAL);
  EXPECT_EQ(m->export_entries[2].export_type, JS_EXPORT_TYPE_INDIRECT);
  EXPECT_EQ(m->export_entries[2].u.req_module_idx, 2);
  EXPECT_EQ(m->export_entries[3].local_name, JSAtom(JS_ATOM__star_));
  EXPECT_EQ(m->export_entries[4].local_name, JSAtom(JS_ATOM__default_));
  ASSERT_EQ(m->star_export_entries_count, 1);
  EXPECT_EQ(m->star_export_entries[0], 3);
  // the value runs once; a second value of the record gives undefined
  m->ref_count++;
  JSValue again = JS_MKPTR(JS_TAG_MODULE, m);
  JSValue ns = JS_EvalFunction(ctx, v);
  ASSERT_TRUE(JS_IsObject(ns)) << jstest::take_error(ctx);
  JSValue dflt = JS_GetPropertyStr(ctx, ns, "default");
  EXPECT_EQ(JS_VALUE_GET_INT(dflt), 3);
  JS_FreeValue(ctx, ns);
  JSValue r = JS_EvalFunction(ctx, again);
  EXPECT_TRUE(JS_IsUndefined(r));
}

TEST_F(Modules, namespace_objects_are_sealed_live_views) {
  sources = {{"main",
              "import * as ns from './a'; import { bump } from './a';\n"
              "print(Reflect.ownKeys(ns).map(String).join());\n"
              "print(protoOf(ns), Object.isExtensible(ns), ns[Symbol.toStringTag]);\n"
              "bump(); print(ns.a);\n"
              "print(Reflect.set(ns, 'a', 1), Reflect.deleteProperty(ns, 'a'), Reflect.deleteProperty(ns, 'zz'));\n"
              "print(Reflect.defineProperty(ns, 'a', {writable: false}), Reflect.defineProperty(ns, 'a', {}));\n"
              "try { ns.a = 2; } catch (e) { print(e.name); }\n"
              "print('late' in ns); try { ns.late; } catch (e) { print(e.name); }"},
             {"a",
              "import './main';\n"
              "export let b = 1, a = 10, B = 2; export function bump() { a++; } export let late = 1;"}};
  EXPECT_EQ(run_module("main"),
            "B,a,b,bump,late,Symbol(Symbol.toStringTag)\n"
            "null false Module\n"
            "11\n"
            "false false true\n"
            "false true\n"
            "TypeError\n"
            "true\n");
  // an export still in its temporal dead zone is present but not readable
  sources = {{"main2", "import * as ns from './c'; export let seen = 'x' in ns;"},
             {"c",
              "import * as m2 from './main2'; export let x = 1;\n"
              "print('seen' in m2 ? 'has seen' : 'no seen');\n"
              "try { m2.seen; } catch (e) { print(e.name); }"}};
  EXPECT_EQ(run_module("main2"), "has seen\nReferenceError\n");
}

// Chains of thousands of modules, each requesting the next: loading,
// linking, export resolution and evaluation keep their own paths, so the
// depth of a chain is not bounded by the native stack.
TEST_F(Modules, DeepChainsLoadLinkAndRun) {
  struct chain_case {
    const char* what;
    int depth;         // (a re-export resolves through the rest of the chain from every module: shorter)
    const char* link;  // module i of the chain; $ is the name of module i+1
    const char* last;  // the module at the end
    const char* main;  // imports from the chain's first module, "c0"
    const char* expected;
  };
  const chain_case cases[] = {
      {"each module imports the next: evaluated last first", 5000,
       "import { v as w } from './$'; export const v = w + 1;", "export const v = 1;",
       "import { v } from './c0'; print(v);", "5000\n"},
      {"a binding re-exported by name through every module", 2000, "export { v } from './$';", "export let v = 'end';",
       "import { v } from './c0'; print(v);", "end\n"},
      {"star exports nested through every module: binding and namespace", 1000, "export * from './$';",
       "export let v = 'deep';", "import * as ns from './c0'; import { v } from './c0'; print(v, Object.keys(ns));",
       "deep v\n"},
      {"an exception at the far end reaches the root; nothing above it runs", 5000, "import './$'; print('ran');",
       "throw new RangeError('far');", "import './c0'; print('main');", "!RangeError: far"},
      {"the chain closed into a cycle: each module once, the first module's importer last", 5000,
       "import './$'; globalThis.n = (globalThis.n || 0) + 1;", "import './c0'; globalThis.n = 1;",
       "import './c0'; print(n);", "5000\n"},
  };
  for (const chain_case& c : cases) {
    SCOPED_TRACE(c.what);
    // a fresh context for each chain: its records are not those of the last
    TearDown();
    SetUp();
    sources.clear();
    for (int i = 0; i < c.depth; i++) {
      std::string text = i + 1 < c.depth ? c.link : c.last;
      size_t at = text.find('$');
      if (at != std::string::npos) text.replace(at, 1, "c" + std::to_string(i + 1));
      sources["c" + std::to_string(i)] = text;
    }
    sources["main"] = c.main;
    EXPECT_EQ(run_module("main"), c.expected);
  }
}

// A module's top-level declarations are variables of its record, found by
// name among tens of thousands ("@" stands for 40,000 `let` declarations).
TEST_F(Modules, ManyTopLevelDeclarations) {
  std::string decls;
  for (int i = 0; i < 40000; i++) decls += "let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  auto expand = [&](std::string text) {
    size_t at = text.find('@');
    if (at != std::string::npos) text.replace(at, 1, decls);
    return text;
  };
  const graph_case cases[] = {
      {"read by the module and by a closure; an import after the run",
       {{"main", "@ import { w } from './a'; const f = () => v0 + v39999; print(f(), v20000, w);"},
        {"a", "export const w = 'w';"}},
       "39999 20000 w\n"},
      {"exported from the end of the run and imported",
       {{"main", "import { v39999 as last, v1 } from './a'; print(last + v1);"}, {"a", "@ export { v39999, v1 };"}},
       "40000\n"},
      {"an export of a name the run does not declare",
       {{"main", "@ export { v40000 };"}},
       "!SyntaxError: exported variable 'v40000' does not exist"},
      {"a lexical of the run declared twice",
       {{"main", "@ let v12;"}},
       "!SyntaxError: invalid redefinition of global identifier"},
  };
  for (const graph_case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    sources.clear();
    for (const auto& [name, text] : c.sources) sources[name] = expand(text);
    EXPECT_EQ(run_module("main"), c.expected);
  }
}

TEST_F(Modules, a_failed_evaluation_throws_the_same_value_again) {
  sources = {{"main", "import './bad';"},
             {"again", "import './bad';"},
             {"bad", "print('bad runs'); globalThis.first = new TypeError('once'); throw first;"}};
  EXPECT_EQ(run_module("main"), "bad runs\n!TypeError: once");
  // the failed record stays loaded as evaluated: its body does not run again
  EXPECT_EQ(run_module("again"), "!TypeError: once");
  const char src[] = "import('bad').catch(e => print(e === first))";
  JSValue r = JS_Eval(ctx, src, sizeof(src) - 1, "t.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(r)) << jstest::take_error(ctx);
  JS_FreeValue(ctx, r);
  printed.clear();
  ASSERT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  EXPECT_EQ(printed, "true\n");
}

TEST_F(Modules, dynamic_import) {
  sources = {{"dir/main",
              "import * as direct from './a';\n"
              "import('./a').then(ns => print('same', ns === direct, ns.v));\n"
              "import('./missing').catch(e => print(e.name, e.message));\n"
              "import('./main').then(ns => print('self', ns.late));\n"
              "print('sync end'); export let late = 'L';"},
             {"dir/a", "export const v = 1; print('a');"}};
  // resolved against the importer's folder; the promise settles in a job,
  // after the importer (still evaluating when it asked) has finished
  EXPECT_EQ(run_module("dir/main"),
            "a\nsync end\nsame true 1\nReferenceError could not load module 'dir/missing'\nself L\n");
  // code without a file name cannot import
  sources["strip"] = "import('./a').catch(e => print(e.message));";
  EXPECT_EQ(run_module("strip", JS_EVAL_FLAG_STRIP), "no function filename for import()\n");
  // a classic script imports relative to its own name; its import() of a
  // module that throws rejects
  sources["dir/t"] = "throw 7;";
  printed.clear();
  const char script[] = "import('./t').catch(e => print('rejected', e)); import('./a').then(n => print(n.v));";
  JSValue r = JS_Eval(ctx, script, sizeof(script) - 1, "dir/s.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(r)) << jstest::take_error(ctx);
  JS_FreeValue(ctx, r);
  ASSERT_EQ(dvjs_run::drain_jobs(rt, nullptr), 0);
  EXPECT_EQ(printed, "rejected 7\n1\n");
}

TEST_F(Modules, import_meta) {
  sources = {{"main",
              "import { meta as other } from './a';\n"
              "print(typeof import.meta, protoOf(import.meta), import.meta === import.meta, other === import.meta);\n"
              "import.meta.url = 'u'; print(import.meta.url);"},
             {"a", "export const meta = import.meta;"}};
  EXPECT_EQ(run_module("main"), "object null true false\nu\n");
  // without the module's file name there is no module to ask
  sources["s"] = "import.meta;";
  EXPECT_EQ(run_module("s", JS_EVAL_FLAG_STRIP), "!TypeError: import.meta not supported in this context");
  EXPECT_EQ(run("import.meta"), "!SyntaxError: import.meta only valid in module code");
}

// A native module with two exports, filled when it is evaluated.
int init_native(JSContext* ctx, JSModuleDef* m) {
  static const JSCFunctionListEntry list[] = {
      JS_PROP_INT32_DEF("answer", 42, 0),
      JS_PROP_STRING_DEF("label", "native", 0),
  };
  return JS_SetModuleExportList(ctx, m, list, 2);
}

TEST_F(Modules, native_modules) {
  JSModuleDef* m = JS_NewCModule(ctx, "@native", init_native);
  ASSERT_NE(m, nullptr);
  static const JSCFunctionListEntry list[] = {
      JS_PROP_INT32_DEF("answer", 0, 0),
      JS_PROP_STRING_DEF("label", "", 0),
  };
  ASSERT_EQ(JS_AddModuleExportList(ctx, m, list, 2), 0);
  EXPECT_EQ(JS_AddModuleExport(ctx, m, "answer"), -1);
  EXPECT_EQ(jstest::take_error(ctx), "SyntaxError: duplicate exported name 'answer'");
  JSAtom name = JS_GetModuleName(ctx, m);
  JSValue name_str = JS_AtomToString(ctx, name);
  EXPECT_EQ(jstest::utf8(ctx, name_str), "@native");
  JS_FreeValue(ctx, name_str);
  JS_FreeAtom(ctx, name);
  sources = {{"main",
              "import { answer, label } from '@native'; import * as ns from '@native';\n"
              "print(answer, label, Object.keys(ns).join());"}};
  EXPECT_EQ(run_module("main"), "42 native answer,label\n");
  EXPECT_EQ(loads, "");  // found among the loaded records, not asked of the loader
  EXPECT_EQ(JS_SetModuleExport(ctx, m, "nope", JS_NewInt32(ctx, 1)), -1);
  // exports of a native module have no local name
  JSValue v = JS_GetModuleExportValue(ctx, m, "answer");
  EXPECT_TRUE(JS_IsUndefined(v));
  // JS_ImportModule from native code with no script running: name unchanged
  JSValue ns = JS_ImportModule(ctx, "@native");
  ASSERT_TRUE(JS_IsObject(ns));
  JSValue a = JS_GetPropertyStr(ctx, ns, "answer");
  EXPECT_EQ(JS_VALUE_GET_INT(a), 42);
  JS_FreeValue(ctx, ns);
  ns = JS_ImportModule(ctx, "./nothing");
  EXPECT_TRUE(JS_IsUndefined(ns));
  EXPECT_EQ(jstest::take_error(ctx), "ReferenceError: could not load module './nothing'");
}

TEST_F(Modules, local_export_values_and_run_module) {
  sources = {{"lib", "export let counter = 3; let hidden = 1; export { hidden as shown };"}};
  JSModuleDef* m = JS_RunModule(ctx, nullptr, "lib");
  ASSERT_NE(m, nullptr) << jstest::take_error(ctx);
  JSValue v = JS_GetModuleExportValue(ctx, m, "counter");
  EXPECT_EQ(JS_VALUE_GET_INT(v), 3);
  v = JS_GetModuleExportValue(ctx, m, "hidden");  // by local name
  EXPECT_EQ(JS_VALUE_GET_INT(v), 1);
  EXPECT_TRUE(JS_IsUndefined(JS_GetModuleExportValue(ctx, m, "shown")));
  // the memory report counts a record and each of its entry arrays
  JSMemoryUsage before, after;
  JS_ComputeMemoryUsage(rt, &before);
  // (names that are atoms already, so that only the record is new)
  JSModuleDef* native = JS_NewCModule(ctx, "length", nullptr);
  ASSERT_EQ(JS_AddModuleExport(ctx, native, "name"), 0);
  JS_ComputeMemoryUsage(rt, &after);
  EXPECT_EQ(after.memory_used_count - before.memory_used_count, 2);
  EXPECT_EQ(after.memory_used_size - before.memory_used_size,
            static_cast<int64_t>(sizeof(JSModuleDef) + sizeof(JSExportEntry)));
  EXPECT_EQ(JS_RunModule(ctx, "x/base", "./lib2"), nullptr);
  EXPECT_EQ(jstest::take_error(ctx), "ReferenceError: could not load module 'x/lib2'");
}

// A failed load or run frees the records that did not finish; no record
// keeps a pointer to a freed one, and a record still evaluating stays.
TEST_F(Modules, failed_loads_and_runs_leave_no_dangling_records) {
  // A's load fails after B (which imports A back) was loaded
  sources = {{"A", "import './B'; import './C'; print('A');"}, {"B", "import './A'; print('B');"}};
  EXPECT_EQ(JS_RunModule(ctx, nullptr, "A"), nullptr);
  EXPECT_EQ(jstest::take_error(ctx), "ReferenceError: could not load module 'C'");
  sources["C"] = "print('C');";
  printed.clear();
  ASSERT_NE(JS_RunModule(ctx, nullptr, "A"), nullptr) << jstest::take_error(ctx);
  EXPECT_EQ(printed, "B\nC\nA\n");

  // native code imports while a module evaluates: the module itself (still
  // evaluating: its namespace, bindings not yet set) and a module that throws
  JSValue fn = JS_NewCFunction(
      ctx,
      [](JSContext* c, JSValueConst, int, JSValueConst* argv) -> JSValue {
        const char* name = JS_ToCString(c, argv[0]);
        JSValue ns = JS_ImportModule(c, name);
        JS_FreeCString(c, name);
        if (JS_IsUndefined(ns)) return JS_EXCEPTION;
        return ns;
      },
      "importNow", 1);
  JS_DefinePropertyValueStr(ctx, ctx->global_obj, "importNow", fn, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  sources = {{"main", "import './p'; print('main');"},
             {"p",
              "const me = importNow('./p'); print('self', 'v' in me);\n"
              "try { importNow('./q'); } catch (e) { print('q threw', e); }\n"
              "export let v = 1; print('p', me.v);"},
             {"q", "throw 'qq';"}};
  EXPECT_EQ(run_module("main"), "self true\nq threw qq\np 1\nmain\n");
}

// The runner runs ".mjs" files (or any file with --module) as modules and
// loads imports from the paths they name, relative to the importing file.
TEST(module_runner, runs_module_files_with_a_path_loader) {
  const char* tmp = getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/dvjs_modules_XXXXXX";
  std::vector<char> dir_buf(base.begin(), base.end());
  dir_buf.push_back('\0');
  ASSERT_NE(mkdtemp(dir_buf.data()), nullptr);
  std::string dir = dir_buf.data();
  ASSERT_EQ(mkdir((dir + "/lib").c_str(), 0700), 0);
  auto write = [&](const std::string& name, const std::string& text) {
    FILE* f = fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  };
  write("main.mjs",
        "import { twice } from './lib/a.mjs'; import('./lib/a.mjs').then(m => print(m.twice(4)));\n"
        "print(twice(2), import.meta !== undefined);");
  write("lib/a.mjs", "import { one } from '../one.js'; export const twice = x => 2 * x * one;");
  write("one.js", "export const one = 1;");
  write("bare.js", "import 'fs';");
  auto run = [&](const std::string& args, int* status, const char* program = DVJS_RUN_PATH) {
    std::string out;
    *status = dravin_test::program_output(std::string(program) + " " + args + " 2>&1", out);
    return out;
  };
  int status;
  EXPECT_EQ(run(dir + "/main.mjs", &status), "4 true\n8\n");
  EXPECT_EQ(status, 0);
  // a plain script cannot declare imports; --module makes it a module
  std::string out = run(dir + "/bare.js", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("SyntaxError"), std::string::npos) << out;
  out = run("--module " + dir + "/bare.js", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("ReferenceError: could not load module 'fs'"), std::string::npos) << out;
  // only regular files are read, and not beyond the size limit: a device
  // would be read without end, a directory is no module
  write("big.js", "");
  ASSERT_EQ(truncate((dir + "/big.js").c_str(), off_t(dvjs_run::max_module_bytes) + 1), 0);
  write("hostile.mjs",
        "for (const m of ['/dev/zero', './lib', './big.js'])\n"
        "  import(m).then(() => print('loaded', m),\n"
        "                 e => print(e.name + ': ' + e.message.split('" +
            dir + "/').join('')));\n");
  EXPECT_EQ(run(dir + "/hostile.mjs", &status),
            "ReferenceError: could not load module '/dev/zero'\n"
            "ReferenceError: could not load module 'lib'\n"
            "RangeError: module 'big.js' is too large\n");
  // a long chain of imports loads, also on a small native stack
  const int chain = 3000;
  for (int i = 0; i < chain; i++)
    write("c" + std::to_string(i) + ".mjs",
          i + 1 < chain ? "import { v as w } from './c" + std::to_string(i + 1) + ".mjs'; export const v = w + 1;"
                        : "export const v = 1;");
  write("chain.mjs", "import { v } from './c0.mjs'; print(v);");
  EXPECT_EQ(run(dir + "/chain.mjs", &status), std::to_string(chain) + "\n");
  out = run("-c 'ulimit -s 512; exec " + std::string(DVJS_RUN_PATH) + " " + dir + "/chain.mjs'", &status, "sh");
  EXPECT_EQ(out, std::to_string(chain) + "\n");
  EXPECT_EQ(status, 0);
  for (int i = 0; i < chain; i++) unlink((dir + "/c" + std::to_string(i) + ".mjs").c_str());
  for (const char* f : {"main.mjs", "lib/a.mjs", "one.js", "bare.js", "big.js", "hostile.mjs", "chain.mjs"})
    unlink((dir + "/" + f).c_str());
  rmdir((dir + "/lib").c_str());
  rmdir(dir.c_str());
}

TEST(module_names, default_normaliser_and_detection) {
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  const struct {
    const char* base;
    const char* name;
    const char* result;
  } names[] = {
      {"a/b/c.js", "../d.js", "a/d.js"}, {"c.js", "./d.js", "d.js"},    {"a/b.js", "../x.js", "x.js"},
      {"a/b.js", "bare", "bare"},        {"a/b/c.js", "./../e", "a/e"}, {"../x/y.js", "../../z", "../../z"},
  };
  for (const auto& n : names) {
    char* r = js_default_module_normalize_name(ctx, n.base, n.name);
    EXPECT_STREQ(r, n.result) << n.base << " + " << n.name;
    js_free(ctx, r);
  }
  const struct {
    const char* src;
    bool module;
  } detect[] = {
      {"/* c */\n// d\nexport const a = 1;", true},
      {"import x from 'y';", true},
      {"import('x');", false},
      {"import.meta", false},
      {"var export_ = 1;", false},
  };
  for (const auto& d : detect) EXPECT_EQ(JS_DetectModule(d.src, strlen(d.src)) != 0, d.module) << d.src;
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
}

}  // namespace
