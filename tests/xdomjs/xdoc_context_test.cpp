// The document script context on a headless view: script elements in
// document order, loading once per URL, reports, output, typed arrays,
// held nodes, ids and the shutdown that lets go of everything.
#include "engine/xdomjs/xdoc_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xdomjs/xproxy.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"
#include "tests/support/xdomjs_fixture.h"
#include "tests/support/xdomjs_page.h"

namespace {

using dravin_test::page;
using dravin_test::utf8;

// The scripts of an untrusted document hold at most untrusted_memory_budget
// of the thread's script heap: past it they get "out of memory" (or null,
// when not even the error fits), and a trusted document of the same thread
// goes on; a trusted document has no budget.
TEST(DocumentScripts, AnUntrustedDocumentsScriptsHaveABudget) {
  dravin_test::page remote("<html><body></body></html>", "http://127.0.0.1:9/page.htm");
  dravin_test::page local("<html><body></body></html>");
  JSContext* rc = remote.c->xcontext::context;
  JSContext* lc = local.c->xcontext::context;
  EXPECT_EQ(JS_GetContextMemoryCharged(lc), 0u) << "no budget for the application's own";
  EXPECT_EQ(remote.eval("globalThis.keep = []; for (let i = 0; i < 1000; ++i) keep.push({i}); keep.length"), "1000");
  EXPECT_GT(JS_GetContextMemoryCharged(rc), 0u);
  const std::string grown = remote.eval(
      "(() => { try { globalThis.big = []; for (;;) big.push(new Array(1 << 20).fill(0)); }"
      " catch (e) { return String(e) } })()");
  EXPECT_TRUE(grown == "InternalError: out of memory" || grown == "null") << grown;
  EXPECT_LE(JS_GetContextMemoryCharged(rc), dvjs::untrusted_memory_budget);
  EXPECT_GT(JS_GetContextMemoryCharged(rc), dvjs::untrusted_memory_budget / 2);
  EXPECT_EQ(local.eval("const a = new Array(1 << 22).fill(1); String(a.length)"), std::to_string(1 << 22))
      << "the trusted document beside it still grows";
  JSValue g = JS_GetGlobalObject(rc);
  JS_SetPropertyStr(rc, g, "big", JS_NULL);
  JS_FreeValue(rc, g);
  JS_RunGC(JS_GetRuntime(rc));
  EXPECT_LT(JS_GetContextMemoryCharged(rc), dvjs::untrusted_memory_budget / 4);
}

// What the scripts of an untrusted document make in its tree (nodes, text,
// attributes, markup) is charged to its document's budget: growth past it
// is refused with "out of memory" before anything changed, the tree keeps
// the last growth that fitted, and what shrinks or goes leaves the account.
// A trusted document has no budget. The budget is lowered here so that
// each growth reaches it in a few steps.
TEST(DocumentScripts, AnUntrustedDocumentsNodesHaveABudget) {
  dravin_test::page local("<html><body><div id=box></div></body></html>");
  ASSERT_TRUE(local.d->memory_budget.is_null()) << "no budget for the application's own";
  // Each growth answers the error it met and whether the tree kept the last
  // step that fitted, having been charged at least the budget's `share`th
  // part (markup is refused by a bound of what it may parse into, before it
  // is parsed); `undo` gives it all back.
  struct row {
    const char* what;
    const char* grow;
    const char* undo;
    size_t share = 4;
  };
  const row rows[] = {
      {"text doubled", R"((() => { globalThis.t = document.createTextNode('x'); let n = 1;
          try { for (;;) { t.data += t.data; n *= 2; } } catch (e) { return String(e) + ':' + (t.data.length === n) }
        })())",
       "t.data = ''"},
      {"nodes appended", R"((() => { const box = document.getElementById('box'); let n = 0;
          try { for (;;) { box.appendChild(document.createElement('p')); ++n; } }
          catch (e) { return String(e) + ':' + (box.childNodes.length === n) } })())",
       "document.getElementById('box').textContent = ''"},
      {"markup set", R"((() => { const box = document.getElementById('box'); let m = '<i>1</i>', kept = '';
          try { for (;;) { box.innerHTML = m; kept = m; m += m; } }
          catch (e) { return String(e) + ':' + (box.innerHTML === kept) } })())",
       "document.getElementById('box').innerHTML = ''", 16},
      {"markup inserted", R"((() => { const box = document.getElementById('box'); let n = 0;
          try { for (;;) { box.insertAdjacentHTML('beforeend', '<b>' + 'y'.repeat(4096) + '</b>'); ++n; } }
          catch (e) { return String(e) + ':' + (box.children.length === n) } })())",
       "document.getElementById('box').innerHTML = ''", 16},
      {"attribute doubled", R"((() => { const box = document.getElementById('box'); let v = 'z';
          try { for (;;) { box.setAttribute('title', v); v += v; } }
          catch (e) { return String(e) + ':' + (box.getAttribute('title').length * 2 === v.length) } })())",
       "document.getElementById('box').removeAttribute('title')"},
      {"value of an element", R"((() => { const box = document.getElementById('box'); let v = 'v';
          try { for (;;) { box.value = v; v += v; } }
          catch (e) { return String(e) + ':' + (box.textContent.length * 2 === v.length) } })())",
       "document.getElementById('box').value = ''"},
      {"value of an input", R"((() => { const box = document.getElementById('box');
          const i = document.createElement('input'); box.appendChild(i); let v = 'i';
          try { for (;;) { i.value = v; v += v; } }
          catch (e) { return String(e) + ':' + (i.value.length * 2 === v.length) } })())",
       "document.getElementById('box').innerHTML = ''"},
      {"source set", R"((() => { const box = document.getElementById('box'); let v = 's';
          try { for (;;) { box.src = v; v += v; } }
          catch (e) { return String(e) + ':' + (box.getAttribute('src').length * 2 === v.length) } })())",
       "document.getElementById('box').removeAttribute('src')"},
      {"attribute patched", R"((() => { const box = document.getElementById('box'); let v = 'p';
          try { for (;;) { box.patch(<div id="box" title={v} />); v += v; } }
          catch (e) { return String(e) + ':' + (box.getAttribute('title').length * 2 === v.length) } })())",
       "document.getElementById('box').removeAttribute('title')"},
      {"classes added", R"((() => { const box = document.getElementById('box'); let n = 0;
          try { for (;;) { box.classList.add('c' + n + 'x'.repeat(65536)); ++n; } }
          catch (e) { return String(e) + ':' + (box.classList.length === n) } })())",
       "document.getElementById('box').removeAttribute('class')"},
      {"elements rendered", R"((() => { const box = document.getElementById('box'); let n = 0;
          try { for (;;) { box.append(<p title={'t'.repeat(512)}>{'r'.repeat(2048)}</p>); ++n; } }
          catch (e) { return String(e) + ':' + (box.children.length === n) } })())",
       "document.getElementById('box').innerHTML = ''"},
      {"subtree cloned", R"((() => { const box = document.getElementById('box');
          box.innerHTML = '<p>' + 'c'.repeat(1 << 15) + '</p>'; let n = 0;
          try { for (;;) { box.appendChild(box.firstChild.cloneNode(true)); ++n; } }
          catch (e) { return String(e) + ':' + (box.childNodes.length === n + 1) } })())",
       "document.getElementById('box').innerHTML = ''"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    dravin_test::page remote("<html><body><div id=box></div></body></html>", "http://127.0.0.1:9/page.htm");
    tool::memory_account* account = remote.d->memory_budget.ptr();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->budget, dvjs::untrusted_document_budget);
    account->budget = size_t(8) << 20;  // reached in a few steps
    const size_t at_start = account->held();
    EXPECT_EQ(remote.eval(r.grow), "InternalError: out of memory:true");
    EXPECT_LE(account->held(), account->budget);
    EXPECT_GT(account->held(), account->budget / r.share) << "its growth is what it was charged";
    account->budget = account->held();  // not a byte to spare: taking away still works
    EXPECT_EQ(remote.eval(r.undo).find("out of memory"), std::string::npos) << r.undo;
    remote.eval("globalThis.t = null");
    JS_RunGC(JS_GetRuntime(remote.c->xcontext::context));
    remote.c->let_go_removed(true);
    EXPECT_LT(account->held(), at_start + (size_t(1) << 16)) << "given back, taken off its account";
  }
  {
    // a text is charged the room its lines will take, not only its
    // characters: the layout is made later, where nothing is refused
    dravin_test::page remote("<html><body></body></html>", "http://127.0.0.1:9/page.htm");
    remote.d->memory_budget->budget = size_t(8) << 20;
    EXPECT_EQ(remote.eval("(() => { try { document.body.textContent = 'w '.repeat(3 << 19); return 'set' }"
                          " catch (e) { return String(e) } })()"),
              "InternalError: out of memory")
        << "6 MiB of characters fit, their lines would not";
    EXPECT_EQ(remote.eval("document.body.textContent.length"), "0");
  }
  EXPECT_EQ(local.eval("(() => { const t = document.createTextNode('x');"
                       " for (let i = 0; i < 24; ++i) t.data += t.data; return t.data.length })()"),
            std::to_string(1 << 24))
      << "the trusted document beside it still grows";
}

TEST(DocumentScripts, ElementsRunInDocumentOrderOncePerSource) {
  page p(R"(<html><head>
<script>var log = ['inline'];</script>
<script src="lib/a.js"></script>
<script type="module">log.push('module:' + typeof this);</script>
<script media="print">log.push('print');</script>
<script media="screen">log.push('screen');</script>
<script src="./lib/a.js"></script>
<script type="text/plain">log.push('plain');</script>
<script type="Module">log.push('cased');</script>
<script>   
</script>
<script src="missing.js"></script>
<script src="lib/b.js" media="print"></script>
</head><body><script>log.push('body');</script></body></html>)");
  p.v->resources["file:///app/lib/a.js"] = "log.push('a');";
  p.v->resources["file:///app/lib/b.js"] = "log.push('b');";
  p.c->run_script_elements();
  // The classic scripts and the module in order; a non-matching media is
  // skipped; the same source resolved twice loads once; other types and
  // white space never run.
  EXPECT_EQ(p.eval("log.join()"), "inline,a,module:undefined,screen,body");
  EXPECT_EQ(p.loads_of("file:///app/lib/a.js"), 1u);
  EXPECT_EQ(p.loads_of("file:///app/missing.js"), 1u);  // tried, skipped silently
  EXPECT_EQ(p.loads_of("file:///app/lib/b.js"), 0u);    // never loaded: its media does not match
  EXPECT_EQ(p.lines(), "");
  html::element* first = html::find_first(nullptr, p.d, tool::ustring(u"script").chars(), false, true);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->has_state(html::STATE_VISITED));
}

TEST(DocumentScripts, ErrorsCarryDocumentLinesAndAreReportedOnce) {
  // The built-in console writes each report once: errors through "error"
  // (severity 2), rejections through "warn" (severity 1), channel 3.
  page p(
      "<html><body>\n<p>one</p>\n\n<script>\nvar x = 1;\nnull.boom;\n</script>\n"
      "<script src='e.js'></script>\n<script>Promise.reject(new Error('late'));</script></body></html>");
  p.v->resources["file:///app/e.js"] = "// first line\nundefined.f();\n";
  p.c->run_script_elements();
  ASSERT_EQ(p.v->debug_lines->lines.size(), 3u) << p.lines();
  const std::string inline_error = utf8(p.v->debug_lines->lines[0].text);
  const std::string file_error = utf8(p.v->debug_lines->lines[1].text);
  const std::string rejection = utf8(p.v->debug_lines->lines[2].text);
  EXPECT_NE(inline_error.find("TypeError"), std::string::npos) << inline_error;
  EXPECT_NE(inline_error.find("index.htm:6"), std::string::npos) << inline_error;  // the document's line
  EXPECT_NE(file_error.find("e.js:2"), std::string::npos) << file_error;           // the file's own line
  EXPECT_EQ(rejection.rfind("Unhandled promise rejection: Error: late", 0), 0u) << rejection;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.v->debug_lines->lines[i].subsystem, 3u);
    EXPECT_EQ(p.v->debug_lines->lines[i].severity, i == 2 ? 1u : 2u);
  }
}

TEST(DocumentScripts, ReportsGoThroughTheConsoleWhenItHasOne) {
  page p("<html><body></body></html>");
  p.eval(
      "var seen = []; globalThis.console = { reportException(e, rejection) {"
      "  seen.push(String(e.message || e) + ':' + rejection); return globalThis.answer } };"
      "var answer = '';");
  const struct {
    const char* script;
    const char* answer;
    const char* seen;
    const char* host;  // what reaches the view's host output
  } cases[] = {
      {"null.x", "", "cannot read property 'x' of null:false", ""},  // the console reported it itself
      {"Promise.reject('r')", "", "r:true", ""},
      {"throw 1", "told", "1:false", "3/2:told|"},  // a text answer goes to the host output
  };
  for (const auto& t : cases) {
    p.v->debug_lines->lines.clear();
    p.eval((std::string("seen = []; answer = '") + t.answer + "'").c_str());
    p.c->run_text(tool::slice<char>(t.script, uint32_t(strlen(t.script))), tool::slice<char>("t.js", 4), 1, false);
    EXPECT_EQ(p.eval("seen.join('|')"), t.seen) << t.script;
    EXPECT_EQ(p.lines(), t.host) << t.script;
  }
}

TEST(DocumentScripts, OnlyRejectionsStillUnhandledAfterTheirJobsAreReported) {
  page p("<html><body></body></html>");
  JSRuntime* rt = JS_GetRuntime(*p.c);
  const struct {
    const char* script;
    const char* reported;
  } cases[] = {
      {"Promise.reject(new Error('a')).catch(() => {})", ""},  // handled before the script ends
      {"async function f() { throw 2 } (async () => { try { await f() } catch (e) {} })()", ""},  // in a job
      {"Promise.reject(3)", "3/1:Unhandled promise rejection: 3\n|"},
      {"Promise.resolve().then(() => { throw 4 })", "3/1:Unhandled promise rejection: 4\n|"},  // made by a job
      {"Promise.reject(5); Promise.reject(6).then(() => {})",
       "3/1:Unhandled promise rejection: 5\n|3/1:Unhandled promise rejection: 6\n|"},
  };
  for (const auto& t : cases) {
    p.v->debug_lines->lines.clear();
    p.c->run_text(tool::slice<char>(t.script, uint32_t(strlen(t.script))), tool::slice<char>("r.js", 4), 1, false);
    while (dvjs::run_pending_jobs(rt) > 0) {
    }
    EXPECT_EQ(p.lines(), t.reported) << t.script;
  }
}

TEST(DocumentScripts, LoadScriptAndModulesOncePerUrl) {
  page p("<html><body></body></html>");
  p.v->resources["file:///app/s.js"] = "var runs = (globalThis.runs || 0) + 1;";
  p.v->resources["file:///app/m.js"] = "globalThis.evals = (globalThis.evals || 0) + 1; export const k = 7;";
  EXPECT_TRUE(p.c->load_script(tool::slice<char>("s.js", 4)));
  EXPECT_FALSE(p.c->load_script(tool::slice<char>("./s.js", 6)));  // same resolved URL
  EXPECT_EQ(p.eval("runs"), "1");
  // A missing file is a TypeError once, then an entry like any other.
  EXPECT_THROW(p.c->load_script(tool::slice<char>("gone.js", 7)), dvjs::om::type_error);
  EXPECT_FALSE(p.c->load_script(tool::slice<char>("gone.js", 7)));

  dvjs::hvalue a = p.c->load_script_module(tool::slice<char>("m.js", 4));
  dvjs::hvalue b = p.c->load_script_module(tool::slice<char>("m.js", 4));
  ASSERT_TRUE(JS_IsObject(a));
  EXPECT_EQ(a.value(), b.value());  // the same namespace object
  JSContext* c = *p.c;
  while (dvjs::run_pending_jobs(JS_GetRuntime(c)) > 0) {
  }
  EXPECT_EQ(p.eval("evals"), "1");
  EXPECT_EQ(p.loads_of("file:///app/m.js"), 1u);

  dvjs::hvalue missing = p.c->load_script_module(tool::slice<char>("nope.js", 7));
  EXPECT_TRUE(JS_IsException(missing));
  dvjs::hvalue e(JS_GetException(c));
  EXPECT_EQ(dravin_test::text_of(c, e), "ReferenceError: Unknown module 'file:///app/nope.js'");
}

TEST(DocumentScripts, JobsWakeTheViewAndIdsCount) {
  page p("<html><body></body></html>");
  const int before = p.v->wakeups;
  p.eval("1 + 1");
  EXPECT_EQ(p.v->wakeups, before);  // nothing pending: no wake-up
  p.eval("Promise.resolve().then(() => { globalThis.done = true }); undefined");
  EXPECT_EQ(p.v->wakeups, before + 1);
  // The idle step runs ten jobs at a time and wakes the view while more wait.
  p.eval("for (let i = 0; i < 15; ++i) Promise.resolve().then(() => {}); undefined");
  JSRuntime* rt = JS_GetRuntime(*p.c);
  const int woken = p.v->wakeups;
  EXPECT_EQ(dvjs::run_pending_jobs(rt), 10);
  EXPECT_EQ(p.v->wakeups, woken + 1);
  EXPECT_EQ(dvjs::run_pending_jobs(rt), 6);  // five, and the one left from above
  EXPECT_EQ(p.v->wakeups, woken + 1);
  EXPECT_EQ(p.eval("done"), "true");
  EXPECT_EQ(p.c->next_id(), 1u);
  EXPECT_EQ(p.c->next_id(), 2u);
  EXPECT_EQ(p.c->next_id(), 3u);
}

TEST(DocumentScripts, PerCallContextsReachTheDocumentContext) {
  // A wrapper's stack object over the same engine context answers with the
  // document context's own state.
  page p("<html><body></body></html>");
  dvjs::xcontext per(static_cast<JSContext*>(*p.c));
  EXPECT_EQ(per.get_document(), p.d.ptr());
  EXPECT_EQ(per.get_view(), p.v.ptr());
  EXPECT_EQ(per.next_id(), 1u);
  EXPECT_EQ(p.c->next_id(), 2u);
  int frame = 0;
  EXPECT_EQ(per.set_observer(&frame), nullptr);
  EXPECT_EQ(p.c->get_observer(), &frame);
  EXPECT_EQ(per.set_observer(nullptr), &frame);
  tool::handle<tool::resource> effect = new tool::resource();
  EXPECT_TRUE(per.set_signal(effect).is_null());
  EXPECT_EQ(p.c->get_signal().ptr(), effect.ptr());
  per.signal_queue().push(effect);
  EXPECT_EQ(p.c->signals.size(), 1);
  const unsigned char bytes[] = {7};
  dvjs::hvalue a(per.new_uint8_array(tool::slice<unsigned char>(bytes, 1)));
  EXPECT_EQ(dravin_test::text_of(per, a), "7");
  // calls from native code: converted arguments and result; a throw leaves
  // the script's exception pending for the caller to report
  p.eval("function join(a, b, c) { return a + '|' + b + '|' + c } function boom() { throw new RangeError('r') }");
  dvjs::hvalue global = per.global_object();
  dvjs::hvalue join = per.get_property("join", global);
  EXPECT_EQ(utf8(per.call<tool::ustring>(join, JS_UNDEFINED, 1, tool::ustring(u"x"), true)), "1|x|true");
  dvjs::hvalue boom = per.get_property("boom", global);
  EXPECT_THROW(per.call<void>(boom, JS_UNDEFINED), dvjs::exec_exception);
  dvjs::hvalue pending = p.c->pending_exception();
  EXPECT_EQ(dravin_test::text_of(per, pending), "RangeError: r");
}

TEST(DocumentScripts, DebuggerReferencesKeepTheNewest200) {
  page p("<html><body></body></html>");
  dravin_test::script_values objects = dravin_test::values_of(*p.c, "Array.from({length: 201}, () => ({}))");
  const uint64_t first = p.c->reference_of(objects.argv[0]);
  EXPECT_EQ(p.c->reference_of(objects.argv[0]), first);  // a value keeps its reference
  EXPECT_EQ(p.c->reference_table.size(), 1);
  for (int i = 1; i < 201; ++i) p.c->reference_of(objects.argv[size_t(i)]);
  ASSERT_EQ(p.c->reference_table.size(), dvjs::context::max_value_references);
  EXPECT_NE(p.c->reference_table[0].ref, first);  // the oldest went first
  EXPECT_EQ(p.c->reference_table[199].value.value(), objects.argv[200]);
  // properties read by atom
  dravin_test::script_values o = dravin_test::values_of(*p.c, "[{message: 'm', on: 1}]");
  dvjs::xruntime& x = dvjs::xruntime::of(*p.c);
  EXPECT_EQ(utf8(p.c->get_property_text(o.argv[0], x.atom_of(tool::slice<char>("message", 7)))), "m");
  EXPECT_TRUE(p.c->get_property_flag(o.argv[0], x.atom_of(tool::slice<char>("on", 2))));
  EXPECT_FALSE(p.c->get_property_flag(o.argv[0], x.atom_of(tool::slice<char>("off", 3))));
}

TEST(DocumentScripts, CallsByNameThroughTheView) {
  page p("<html><body></body></html>");
  p.eval("var app = { main(a) { return this === globalThis ? a * 2 : -1 } }");
  const tool::value args[] = {tool::value(21)};
  tool::value out;
  EXPECT_TRUE(dvjs::call_view_function(p.v, tool::slice<char>("app.main", 8), 1, args, &out));
  EXPECT_EQ(out.get_int(), 42);
  EXPECT_FALSE(dvjs::call_view_function(p.v, tool::slice<char>("app.main(1)", 11), 1, args, &out));
  tool::handle<dravin_test::test_view> empty = new dravin_test::test_view();
  EXPECT_FALSE(dvjs::eval_in_view(empty, tool::slice<char>("1", 1), &out));  // no document
}

TEST(DocumentScripts, TypedArraysUseTheFirstConstructor) {
  page p("<html><body></body></html>");
  JSContext* c = *p.c;
  const unsigned char bytes[] = {1, 2, 255};
  dvjs::hvalue a(p.c->new_uint8_array(tool::slice<unsigned char>(bytes, 3)));
  p.eval("globalThis.Uint8Array = function Fake() {}; globalThis.Uint8ClampedArray = null;");
  dvjs::hvalue b(p.c->new_uint8_array(tool::slice<unsigned char>(bytes, 2)));
  dvjs::hvalue k(p.c->new_uint8_clamped_array(tool::slice<unsigned char>(bytes, 3)));
  for (JSValue v : {a.value(), b.value()}) {
    ASSERT_TRUE(JS_IsObject(v));
    dvjs::hvalue name(JS_GetPropertyStr(c, v, "constructor"));
    dvjs::hvalue n(JS_GetPropertyStr(c, name, "name"));
    EXPECT_EQ(dravin_test::text_of(c, n), "Uint8Array");
  }
  dvjs::hvalue last(JS_GetPropertyUint32(c, a, 2));
  EXPECT_EQ(dravin_test::text_of(c, last), "255");
  // the clamped constructor is fetched at its own first use: it is gone now
  EXPECT_TRUE(JS_IsException(k));
  JS_FreeValue(c, JS_GetException(c));
}

TEST(DocumentScripts, OutputGoesThroughTheConsoleHandler) {
  page p("<html><body></body></html>");
  JSContext* c = *p.c;
  p.eval(
      "var got = []; var handler = (ch, sev, text) => { got.push(ch + '/' + sev + ':' + text); return text == 'mine' "
      "}");
  dvjs::hvalue global(JS_GetGlobalObject(c));
  dvjs::hvalue handler(JS_GetPropertyStr(c, global, "handler"));
  p.c->set_console_output_handler(handler);
  EXPECT_EQ(p.v->primary_debug_sink.ptr(), p.c->sink.ptr());
  // The view's output reaches the handler; a true answer keeps it there.
  p.v->output(3, 1, tool::ustring(u"mine").chars());
  p.v->output(2, 0, tool::ustring(u"passed").chars());
  EXPECT_EQ(p.eval("got.join('|')"), "3/1:mine|2/0:passed");
  EXPECT_EQ(p.lines(), "2/0:passed|");
  // A handler that throws has its exception reported; the text goes on.
  p.eval("handler2 = () => { throw new Error('in handler') }");
  dvjs::hvalue handler2(JS_GetPropertyStr(c, global, "handler2"));
  p.c->set_console_output_handler(handler2);
  p.v->debug_lines->lines.clear();
  p.v->output(3, 0, tool::ustring(u"text").chars());
  EXPECT_EQ(p.lines().substr(0, 29), "3/2:Error: in handler\n    at ") << p.lines();
  EXPECT_NE(p.lines().find("|3/0:text|"), std::string::npos) << p.lines();
  // A handler that is no function keeps the routing and passes every
  // message on.
  p.c->set_console_output_handler(JS_UNDEFINED);
  EXPECT_EQ(p.v->primary_debug_sink.ptr(), p.c->sink.ptr());
  p.v->debug_lines->lines.clear();
  p.v->output(3, 0, tool::ustring(u"on").chars());
  EXPECT_EQ(p.lines(), "3/0:on|");
}

TEST(DocumentScripts, PrintFormatsOrJoinsOneLine) {
  page p("<html><body></body></html>");
  JSContext* c = *p.c;
  const struct {
    const char* args;
    uint32_t severity;
    const char* line;
  } cases[] = {
      {"['%d items in %s', 3, 'box', 'extra']", 0, "3/0:3 items in box extra\n|"},  // a string first: the format
      {"[1, 'a', {}]", 2, "3/2:1 a [object Object]\n|"},                            // otherwise joined by spaces
      {"[]", 1, "3/1:\n|"},
  };
  for (const auto& t : cases) {
    p.v->debug_lines->lines.clear();
    dravin_test::script_values v = dravin_test::values_of(c, t.args);
    EXPECT_TRUE(p.c->print(t.severity, v.argc(), v.argv.data()));
    EXPECT_EQ(p.lines(), t.line) << t.args;
  }
}

TEST(DocumentScripts, ClosingLetsGoOfEverything) {
  // On a thread of its own, so that the runtime ends with the thread and
  // its leak report can be read.
  std::string leaks;
  JS_SetDebugOutput([](void* o, const char* piece) { *static_cast<std::string*>(o) += piece; }, &leaks);
  std::thread([&] {
    page p("<html><body><div id=kept></div></body></html>");
    p.eval("var obj = { a: 1 }; var arr = [1, 2]; var fn = () => 1;");
    JSContext* c = *p.c;
    dvjs::hvalue global(JS_GetGlobalObject(c));
    tool::value proxies[3];
    const char* names[] = {"obj", "arr", "fn"};
    for (int i = 0; i < 3; ++i) {
      dvjs::hvalue v(JS_GetPropertyStr(c, global, names[i]));
      proxies[i] = dvjs::from_js<tool::value>(c, v);
      ASSERT_TRUE(proxies[i].is_object_proxy()) << names[i];
    }
    EXPECT_EQ(proxies[0].get_object_proxy()->get_by_key(tool::value(tool::ustring(u"a"))).get_int(), 1);
    // a held node stays alive in the document's fragment
    tool::handle<html::element> held = new html::element(html::tag_id(html::tag::T_DIV));
    EXPECT_EQ(p.c->hold_detached(held.ptr()), 1);
    EXPECT_EQ(held->owning_document(), p.d.ptr());
    tool::handle<html::document_fragment> fragment = p.c->held_nodes;
    global.clear();
    p.d->script_context.release();
    EXPECT_FALSE(p.c->has_engine_context());
    EXPECT_EQ(proxies[0].get_object_proxy()->size(), 0);  // detached: answers as gone
    EXPECT_EQ(proxies[1].get_object_proxy()->get_item(0).is_undefined(), true);
    EXPECT_EQ(fragment->children.size(), 0);  // the fragment let go of it
    EXPECT_EQ(p.c->held_nodes.ptr(), nullptr);
    // the proxies' last references go on the UI thread, as its loop runs
    for (tool::value& v : proxies) v.clear();
    p.v->pump();
  }).join();
  JS_SetDebugOutput(nullptr, nullptr);
  EXPECT_EQ(leaks, "");
}

TEST(DocumentScripts, ContextWithoutViewWritesToTheFallback) {
  dravin_test::dom_fixture dom;
  tool::handle<html::document> d = dravin_test::new_document("file:///app/x.htm");
  dvjs::context* c = dvjs::create_context(nullptr, d);
  {
    dravin_test::report_recorder checks;
    EXPECT_EQ(dvjs::create_context(nullptr, d), c);  // the existing context, after the check's report
    EXPECT_TRUE(checks.only("d->script_context.is_empty() && \"!pd->ns\""));
  }
  dravin_test::diagnostics capture;
  for (const char* code : {"null.f", "Promise.reject(2)"})
    c->run_text(tool::slice<char>(code, uint32_t(strlen(code))), tool::slice<char>("x.js", 4), 1, false);
  EXPECT_NE(capture.text().find("TypeError"), std::string::npos) << capture.text();
  EXPECT_NE(capture.text().find("Unhandled promise rejection: 2"), std::string::npos) << capture.text();
  d->script_context.release();
}

// Script text reaches the context from file mappings and request bodies,
// which end where the text ends: the text is what the slice holds, and
// nothing is read past it (the sanitizer checks the heap copy's end).
TEST(DocumentScripts, TextEndsWhereItsSliceEnds) {
  dravin_test::dom_fixture dom;
  tool::handle<html::document> d = dravin_test::new_document("file:///app/x.htm");
  dvjs::context* c = dvjs::create_context(nullptr, d);
  const char code[] = "globalThis.ran = 6 * 7;throw 1";
  const uint32_t length = uint32_t(strlen("globalThis.ran = 6 * 7;"));
  tool::array<char> bytes;
  bytes.push(code, length);  // exactly the statement: no terminator after it
  EXPECT_TRUE(c->run_text(tool::slice<char>(bytes.head(), length), tool::slice<char>("x.js", 4), 1, false));
  const char probe[] = "if (globalThis.ran !== 42) throw 0";
  EXPECT_TRUE(c->run_text(tool::slice<char>(probe, uint32_t(strlen(probe))), tool::slice<char>("y.js", 4), 1, false));
  d->script_context.release();
}

TEST(DocumentScripts, ScriptUrlsResolveAgainstTheDocument) {
  const struct {
    const char* url;
    const char* resolved;
  } cases[] = {
      {"a/b.js", "file:///app/a/b.js"},
      {"../up.js", "file:///up.js"},
      {"data:text/javascript,1", "data:text/javascript,1"},  // data as written
      {"http://host/x.js", "http://host/x.js"},
      {"/abs/local.js", "file:///abs/local.js"},  // a local path becomes a file URL
  };
  const char* base = "file:///app/index.htm";
  for (const auto& t : cases)
    EXPECT_EQ(std::string(dvjs::resolve_script_url(tool::slice<char>(base, uint32_t(strlen(base))),
                                                   tool::slice<char>(t.url, uint32_t(strlen(t.url))))
                              .c_str()),
              t.resolved)
        << t.url;
  EXPECT_EQ(dvjs::engine_version(0) * 1000 + dvjs::engine_version(3) * 100 + dvjs::engine_version(4), 1200u);
  EXPECT_EQ(dvjs::engine_version(5), 0u);
}

}  // namespace
