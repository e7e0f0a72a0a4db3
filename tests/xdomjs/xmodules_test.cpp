// Module names resolved over a fixture tree, loading (once per name, with
// the loader's errors), and calls of script functions by name for native
// callers.
#include "engine/xdomjs/xmodules.h"

#include <gtest/gtest.h>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xconv.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    host.files = {
        {"file:///app/modules/withmain/package.json", R"({"main": "lib/x.cjs"})"},
        {"file:///app/modules/dist/package.json", R"({"main": "dist/index"})"},
        {"file:///app/modules/esm/package.json", R"({"main": "m.mjs"})"},
        {"file:///app/modules/nomain/package.json", R"({"name": "nomain", "main": 7})"},
        {"file:///app/modules/broken/package.json", "{ this is not json"},
    };
  }
  std::string resolve(const char* base, const char* name) {
    return dvjs::resolve_module_name(host, tool::slice<char>(base, uint32_t(strlen(base))),
                                     tool::slice<char>(name, uint32_t(strlen(name))))
        .c_str();
  }
  dravin_test::test_host host;
};

TEST_F(Modules, NamesResolveOverTheTree) {
  const char* base = "file:///app/lib/main.js";
  const char* in_package = "file:///app/modules/pkg/lib/a.js";
  const struct {
    const char* base;
    const char* name;
    const char* expected;
  } cases[] = {
      {base, "@sys", "@sys"},  // built-ins as written
      {base, "@anything/at/all", "@anything/at/all"},
      {base, "path", "@path"},  // the three aliases and their prefixed forms
      {base, "node:path", "@path"},
      {base, "process", "@process"},
      {base, "node:process", "@process"},
      {base, "url", "@url"},
      {base, "node:url", "@url"},
      // packages: "main" with ".js" added unless it ends in .js or .mjs
      {base, "withmain", "file:///app/modules/withmain/lib/x.cjs.js"},
      {base, "dist", "file:///app/modules/dist/dist/index.js"},
      {base, "esm", "file:///app/modules/esm/m.mjs"},
      {base, "nomain", "file:///app/modules/nomain/index.js"},  // "main" is no string
      {base, "broken", "file:///app/modules/broken/index.js"},  // not JSON
      {base, "nopackage", "file:///app/lib/nopackage.js"},      // resolves like a relative name
      // inside a package, a path that does not start with "." starts at the
      // modules folder; "./" stays next to the importing file
      {in_package, "other/x", "file:///app/modules/other/x.js"},
      {in_package, "./y", "file:///app/modules/pkg/lib/y.js"},
      {base, "other/x", "file:///app/lib/other/x.js"},
      {base, "./a.mjs", "file:///app/lib/a.mjs"},  // an extension is kept
      {base, "../b", "file:///app/b.js"},
      {base, "data:text/javascript,export default 1", "data:text/javascript,export default 1"},
      {base, "res:lib/c", "res:lib/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.base, c.name), c.expected) << c.name;
}

TEST_F(Modules, TheScriptResolverAnswersBareNamesFirst) {
  dvjs::xruntime& x = dvjs::xruntime::current();
  auto function = [&](const char* code) { return dvjs::hvalue(JS_Eval(host.context, code, strlen(code), "<r>", 0)); };
  dvjs::hvalue& resolver = *x.value_of_party(x.module_url_resolvers, html::application_party, true);
  resolver = function("(n, doc, base) => n === 'mine' ? doc + '|' + base : 0");
  EXPECT_EQ(resolve("file:///app/lib/main.js", "mine"), "file:///app/|file:///app/lib/");
  EXPECT_EQ(resolve("file:///app/lib/main.js", "withmain"), "file:///app/modules/withmain/lib/x.cjs.js");
  resolver = function("(n) => { throw new Error('resolver') }");
  EXPECT_EQ(resolve("file:///app/lib/main.js", "nomain"), "file:///app/modules/nomain/index.js");
  ASSERT_EQ(host.reports.size(), 1u);  // the throw was reported, resolution went on
  EXPECT_EQ(host.reports[0].substr(0, 15), "Error: resolver");
  x.module_url_resolvers.clear();
}

TEST_F(Modules, AModuleLoadsOnceAndFailuresAreReferenceErrors) {
  host.files["file:///app/lib/counter.js"] = "globalThis.count = (globalThis.count || 0) + 1; export default 1;";
  host.files["file:///app/lib/a.js"] = "import c from './counter'; export const a = c;";
  host.files["file:///app/lib/b.js"] = "import c from './counter.js'; export const b = c;";
  host.files["file:///app/lib/bad.js"] = "export const = ;";
  EXPECT_EQ(host.eval_module("import {a} from './a'; import {b} from './b'; globalThis.sum = a + b;",
                             "file:///app/lib/main.js"),
            "ok");
  EXPECT_EQ(host.eval("count + ':' + sum"), "1:2");
  EXPECT_EQ(host.eval_module("import x from './missing';", "file:///app/lib/m2.js"),
            "throw: ReferenceError: Unknown module 'file:///app/lib/missing.js'");
  EXPECT_EQ(host.eval_module("import x from './bad';", "file:///app/lib/m3.js").substr(0, 6), "throw:");
  ASSERT_EQ(host.reports.size(), 1u);  // the compile error, reported once
  EXPECT_EQ(host.reports[0].substr(0, 11), "SyntaxError");
}

// A script context that is also the document's.
class doc_host : public dravin_test::test_host, public html::script_context {
 public:
  bool script_object_of(html::node*, html::script_value&) override { return false; }
  void release_from_document() override {}
};

TEST(CallByName, NamesAreReadNeverEvaluated) {
  dravin_test::dom_fixture dom;
  tool::handle<html::document> d = new html::document(tool::string("file:///app/index.htm"), html::tag::T_HTML);
  tool::handle<doc_host> host = new doc_host();
  d->script_context.set(host.ptr());
  host->eval(
      "var app = { n: 5, main(a, b) { return this === globalThis ? a + b + this.app.n : 'bad' } };"
      "function hit() { globalThis.hits = (globalThis.hits || 0) + 1; return 'hit' }"
      "var thrower = () => { throw new TypeError('no') };");
  const tool::value args[] = {tool::value(1), tool::value(2)};
  const struct {
    const char* name;
    bool found;
    const char* result;
  } cases[] = {
      {"app.main", true, "8"},  // a dotted path, called with the global object
      {"hit", true, "hit"},
      {"thrower", true, "no\n"},  // the call threw: its error text
      {"app.n", false, ""},       // not a function
      {"app.missing.deeper", false, ""},
      {"hit()", false, ""},  // outside text is a name, never code
      {"hit(),hit", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    tool::value out;
    EXPECT_EQ(dvjs::call_document_function(d, tool::slice<char>(c.name, uint32_t(strlen(c.name))), 2, args, &out),
              c.found)
        << c.name;
    EXPECT_EQ(std::string(tool::to_utf8(out.to_string()).c_str()).substr(0, strlen(c.result)), c.result) << c.name;
  }
  EXPECT_EQ(host->eval("hits"), "1");  // only the call by name ran it
  tool::value r;
  EXPECT_TRUE(dvjs::eval_in_document(d, tool::slice<char>("app.n * 2", 9), &r));
  EXPECT_EQ(r.get_int(), 10);
  d->script_context.set(nullptr);
}

}  // namespace
