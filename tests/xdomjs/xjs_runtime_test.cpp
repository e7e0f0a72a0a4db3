// The runtime holder and the owning handles: reference counts kept exact,
// the binding atoms and the name cache, the users' release steps, the JSX
// entity hook and the atom text reader.
#include "engine/xdomjs/xjs_runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "engine/tool/tl_debug_output.h"
#include "engine/xdomjs/xconv.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

int refs(JSValueConst v) { return static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(v))->ref_count; }

class Holder : public ::testing::Test {
 protected:
  dravin_test::test_host host;
};

TEST_F(Holder, ValueHandlesKeepExactlyOneReference) {
  // what counts as defined
  const struct {
    JSValue v;
    bool defined;
  } cases[] = {{JS_UNINITIALIZED, false}, {JS_UNDEFINED, false}, {JS_NULL, true}, {JS_NewInt32(nullptr, 0), true}};
  for (const auto& c : cases) {
    dvjs::hvalue h(c.v);
    EXPECT_EQ(h.is_defined(), c.defined);
    EXPECT_EQ(bool(h), c.defined);
  }
  EXPECT_TRUE(dvjs::hvalue().is_void());
  EXPECT_FALSE(dvjs::hvalue(JS_UNDEFINED).is_void());

  JSValue obj = JS_NewObject(host.context);
  {
    dvjs::hvalue a(host.context, obj);
    EXPECT_EQ(refs(obj), 2);
    dvjs::hvalue b = a;
    EXPECT_EQ(refs(obj), 3);
    b = a;  // the same value: nothing changes
    a = *&a;
    EXPECT_EQ(refs(obj), 3);
    dvjs::hvalue c(static_cast<dvjs::hvalue&&>(b));
    EXPECT_TRUE(b.is_void());
    EXPECT_EQ(refs(obj), 3);
    JSValue taken = c.detach();  // the caller owns this reference now
    EXPECT_EQ(refs(obj), 3);
    JS_FreeValue(host.context, taken);
  }
  EXPECT_EQ(refs(obj), 1);
  JS_FreeValue(host.context, obj);
}

TEST_F(Holder, ContextHandlesNeverFreeWhatTheyHold) {
  JSContext* c = JS_NewContext(dvjs::xruntime::current().rt);
  dvjs::hcontext h(c);
  JS_FreeContext(c);  // the handle holds the only reference
  h = h;
  dvjs::hcontext same(static_cast<JSContext*>(h));
  h = same;
  same.release();
  EXPECT_FALSE(h.is_empty());
  // still alive: it evaluates
  dvjs::hvalue r(JS_Eval(h, "1 + 1", 5, "<t>", 0));
  EXPECT_EQ(JS_VALUE_GET_INT(r), 2);
}

TEST_F(Holder, AtomsAreInternedOncePerRuntime) {
  dvjs::xruntime& x = dvjs::xruntime::current();
  EXPECT_EQ(&x, &dvjs::xruntime::of(host.context));
  const int before = x.atom_cache.size();
  const JSAtom a = x.atom_of(tool::slice<char>("someName", 8));
  EXPECT_EQ(x.atom_of(tool::slice<char16_t>(u"someName", 8)), a);
  EXPECT_EQ(x.atom_cache.size(), before + 1);
  EXPECT_EQ(x.atom_name(a), tool::string("someName"));
  EXPECT_EQ(x.atom_name(x.atoms.report_exception), tool::string("reportException"));
  EXPECT_EQ(x.atom_name(x.atoms.tag_head_end), tool::string("tag-head-end"));

  // the binding symbols are symbols no script can reach by their text
  dvjs::hvalue states(JS_AtomToValue(host.context, x.atoms.symbol_states));
  EXPECT_TRUE(JS_IsSymbol(states));
  dvjs::hvalue global = host.global_object();
  JS_SetPropertyStr(host.context, global, "states", JS_DupValue(host.context, states));
  EXPECT_EQ(host.eval("states === Symbol.for('Symbol.states') || states === Symbol.for('states')"), "false");
  EXPECT_EQ(host.eval("states.description"), "Symbol.states");
}

TEST_F(Holder, GlobalsAreReplacedByNameAndGoWithTheLastUser) {
  dvjs::xruntime& x = dvjs::xruntime::current();
  x.set_global(tool::slice<char>("g", 1), tool::value(1));
  x.set_global(tool::slice<char>("g", 1), tool::value(2));
  EXPECT_EQ(x.globals.size(), 1);
  *x.value_of_party(x.module_url_resolvers, html::application_party, true) = dvjs::hvalue(JS_NewObject(host.context));
  JSRuntime* rt = x.rt;
  const JSAtom render = x.atoms.render;
  x.add_user();
  x.add_user();
  x.release();  // one view left: only a collection
  EXPECT_EQ(x.globals.size(), 1);
  EXPECT_EQ(x.module_url_resolvers.size(), 1);
  x.release();  // the last view went
  EXPECT_EQ(x.globals.size(), 0);
  EXPECT_EQ(x.module_url_resolvers.size(), 0);
  EXPECT_EQ(x.users, 0);
  // the runtime and its atoms stay for the next view
  EXPECT_EQ(dvjs::xruntime::current().rt, rt);
  EXPECT_EQ(dvjs::xruntime::current().atoms.render, render);
}

TEST_F(Holder, JsxEntitiesComeFromTheTable) {
  const struct {
    const char* name;
    const char16_t* text;  // null: kept as written
  } cases[] = {{"nbsp", u"\u00a0"}, {"amp", u"&"}, {"x", u"?"}, {"no-such-entity", nullptr}};
  for (const auto& c : cases) {
    const char16_t* r = dvjs::jsx_entity_hook(host.context, c.name);
    if (!c.text)
      EXPECT_EQ(r, nullptr) << c.name;
    else
      EXPECT_EQ(std::u16string(r), std::u16string(c.text)) << c.name;
  }
}

TEST_F(Holder, AtomNamesAreWholeWhenAsciiAndCutOtherwise) {
  const std::string ascii(300, 'a');
  dvjs::hatom a(host.context, ascii.data(), ascii.size());
  dvjs::atom_name an(host.context, a);
  EXPECT_EQ(an.text.length, 300u);

  std::string wide = "\xc3\xa9" + std::string(298, 'b');  // one two-byte character
  dvjs::hatom w(host.context, wide.data(), wide.size());
  dvjs::atom_name wn(host.context, w);
  EXPECT_EQ(wn.text.length, 254u);  // characters that start before byte 254
  EXPECT_EQ(std::string(wn.text.start, 2), "\xc3\xa9");

  dvjs::hatom n(JS_NewAtomUInt32(host.context, 42));
  EXPECT_STREQ(dvjs::atom_name(host.context, n).c_str(), "42");
  EXPECT_STREQ(dvjs::atom_name(host.context, JS_ATOM_NULL).c_str(), "<null>");
}

// What a thread's runtime still holds when the thread ends (here an atom
// nobody released, which the teardown frees) is reported only when asked for: the engine's
// debug mode (its traces shown) or DRAVIN_LEAK_REPORT. The teardown goes
// on either way.
TEST(HolderEnd, TheLeakReportIsWrittenOnlyWhenAskedFor) {
  struct row {
    const char* name;
    bool traces;
    const char* variable;
    bool reported;
  } rows[] = {
      {"an ordinary run", false, nullptr, false},
      {"the variable set to 0", false, "0", false},
      {"debug mode", true, nullptr, true},
      {"the variable", false, "1", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string report;
    JS_SetDebugOutput([](void* opaque, const char* piece) { *static_cast<std::string*>(opaque) += piece; }, &report);
    const bool traces = tool::traces_shown();
    tool::show_traces(r.traces);
    if (r.variable)
      setenv("DRAVIN_LEAK_REPORT", r.variable, 1);
    else
      unsetenv("DRAVIN_LEAK_REPORT");
    std::thread([] {
      JSContext* c = JS_NewContext(dvjs::xruntime::current().rt);
      JS_NewAtom(c, "left-behind-atom");  // never released
      JS_FreeContext(c);
    }).join();
    tool::show_traces(traces);
    unsetenv("DRAVIN_LEAK_REPORT");
    JS_SetDebugOutput(nullptr, nullptr);
    EXPECT_EQ(report.find("Atom leaks:") != std::string::npos, r.reported) << report.substr(0, 500);
    EXPECT_EQ(report.find("left-behind-atom") != std::string::npos, r.reported) << report.substr(0, 500);
  }
}

}  // namespace
