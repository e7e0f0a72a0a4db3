// The global scope of a document context: the names and attributes of its
// globals, the registrations in their fixed order, the runtime-wide globals
// a context takes when it is made and the console's routes.
#include "engine/xdomjs/xglobal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/html/events/html_event_target.h"
#include "engine/xdomjs/globals/xconsole.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/xbootstrap.h"
#include "engine/xdomjs/xidle.h"
#include "engine/xdomjs/xregistry.h"
#include "tests/support/files.h"
#include "tests/support/xdomjs_fixture.h"
#include "tests/support/xdomjs_page.h"

namespace {

using dravin_test::page;
using dvjs::registration_slot;

TEST(GlobalScope, DocumentGlobalsHaveTheirKindsAndAttributes) {
  page p("<html><body></body></html>");
  const struct {
    const char* name;
    const char* shape;  // kind, length and the flags: w(ritable) e(numerable) c(onfigurable)
  } cases[] = {
      {"fetch", "function/2/w-c"},
      {"setTimeout", "function/2/w-c"},
      {"post", "function/1/w-c"},
      {"clearTimeout", "function/1/w-c"},
      {"setInterval", "function/2/w-c"},
      {"clearInterval", "function/1/w-c"},
      {"requestAnimationFrame", "function/1/w-c"},
      {"cancelAnimationFrame", "function/1/w-c"},
      {"window", "getter/wec"},  // accessors carry all three flags
      {"document", "getter/wec"},
      {"devicePixelRatio", "getter/wec"},
      {"self", "getter/wec"},
      {"scrollTo", "function/2/w-c"},
      {"printf", "function/2/w-c"},
      {"scanf", "function/2/w-c"},
      {"addEventListener", "function/3/w-c"},
      {"removeEventListener", "function/3/w-c"},
      {"evalModule", "function/2/w-c"},
      {"loadScript", "function/1/w-c"},
      {"loadScriptModule", "function/1/w-c"},
      {"createImageBitmap", "function/6/w-c"},
      {"test", "function/1/w-c"},
      {"console", "object/wec"},  // value globals are plain data properties
      {"data", "object/wec"},
      {"location", "object/wec"},
      {"URL", "function/2/--c"},  // fixed: the module hands out the same constructor
      {"NativeFunctor", "function/2/--c"},
  };
  p.eval(
      "function shape(n) { const d = Object.getOwnPropertyDescriptor(globalThis, n); if (!d) return 'none';"
      " const f = (d.writable !== false ? 'w' : '-') + (d.enumerable ? 'e' : '-') + (d.configurable ? 'c' : '-');"
      " if (d.get) return 'getter/' + f; const v = d.value;"
      " return typeof v == 'function' ? 'function/' + v.length + '/' + f : typeof v + '/' + f }");
  for (const auto& c : cases) EXPECT_EQ(p.eval((std::string("shape('") + c.name + "')").c_str()), c.shape) << c.name;
  // the table's names come in table order
  EXPECT_EQ(p.eval("Object.getOwnPropertyNames(globalThis).filter(n => ['fetch','setTimeout','cancelAnimationFrame',"
                   "'window','self','addEventListener','test'].includes(n)).join()"),
            "fetch,setTimeout,cancelAnimationFrame,window,self,addEventListener,test");
}

TEST(GlobalScope, DocumentGlobalsAnswer) {
  page p("<html><body></body></html>");
  const dravin_test::script_case cases[] = {
      {"window === globalThis && self === globalThis", "true"},
      {"typeof document + ':' + (document === document)", "object:true"},  // one object, made once
      // the document's own class, an Element kind; a constructed Document carries no document
      {"Object.prototype.toString.call(document) + ':' + (document instanceof Element) + ':' + typeof Document",
       "[object Document]:true:function"},
      {"document.ready = 1; document.ready", "1"},  // it keeps what scripts put on it
      {"JSON.stringify(data)", "{}"},               // no startup data: an empty object
      {"devicePixelRatio", "1"},                    // the test view's 96 dpi
      {"scrollTo(10, 20)", "true"},
      {"test(true)", "false"},
      // the request binding's slot brings the real fetch in place of the stand-in
      {"typeof fetch + ':' + typeof Request + ':' + typeof Response", "function:function:function"},
      // the image service answers a call without a source
      {"try { createImageBitmap() } catch (e) { e.message }", "createImageBitmap: cannot get an image from source"},
      {"evalModule('globalThis.m = 5', 'file:///app/m.js'), m", "5"},
      {"typeof evalModule('throw 1')", "undefined"},  // reported, not thrown
      {"loadScript('missing.js')", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
}

// Records the slots it runs in, in order.
std::vector<std::string> ran;
void record_zip(JSContext*) { ran.push_back("Zip"); }
void record_audio(JSContext*) { ran.push_back("Audio"); }
void failing_clipboard(JSContext* ctx) {
  ran.push_back("Clipboard");
  JS_ThrowTypeError(ctx, "clipboard refused");
}

TEST(GlobalScope, RegistrationsRunInTheFixedOrderAndEmptySlotsAreSkipped) {
  // slots of bindings this build does not have are filled for the test
  const registration_slot filled[] = {registration_slot::zip, registration_slot::clipboard, registration_slot::audio};
  dvjs::register_routine saved[3];
  for (int i = 0; i < 3; ++i) saved[i] = dvjs::registration(filled[i]);
  dvjs::set_registration(registration_slot::audio, &record_audio);
  dvjs::set_registration(registration_slot::clipboard, &failing_clipboard);
  dvjs::set_registration(registration_slot::zip, &record_zip);
  ran.clear();
  {
    page p("<html><body></body></html>");
    std::string log;
    for (const char* n : p.c->registrations) log += std::string(n) + ",";
    // the node and element part classes, the value classes, the console, Window and the
    // requests and WebSocket come before, Zip, Clipboard and Audio in their places, whatever order they
    // were filled in, and the modules after them
    EXPECT_EQ(log,
              "Node,Element,Iterator,NodeIterator,NodeList,ElementList,Style,ElementState,Document,Event,Graphics,"
              "Length,Angle,"
              "Duration,"
              "Asset,Tokenizer,Range,Selection,Console,Window,Request,Response,WebSocket,@dravin,@path,@url,@process,"
              "@env,URL,Zip,@debug,BJSON,NativeFunctor,navigator,Reactor,CSS,"
              "Clipboard,Audio,@sys,"
              "@storage,")
        << log;
    EXPECT_EQ(ran, (std::vector<std::string>{"Zip", "Clipboard", "Audio"}));
    // a failing registration is reported and the construction goes on
    EXPECT_NE(p.lines().find("clipboard refused"), std::string::npos) << p.lines();
    EXPECT_EQ(p.eval("typeof console.log"), "function");
  }
  for (int i = 0; i < 3; ++i) dvjs::set_registration(filled[i], saved[i]);
}

// A local document keeps objects in a storage file across openings; a
// document from the network gets the module but may not open files.
TEST(GlobalScope, StorageFilesAreForTrustedDocuments) {
  const std::string dir = dravin_test::temp_dir("xglobal_storage");
  const std::string db = dir + "/notes.db";
  const std::string use =
      "import('@storage').then(({open}) => {"
      " try { const s = open('" +
      db +
      "'); if (!s.root) s.root = {notes: []}; s.root.notes.push('n');"
      " globalThis.got = s.root.notes.length + ''; s.close(); }"
      " catch (e) { globalThis.got = e.message; } }, (e) => { globalThis.got = 'import: ' + e; });";
  for (const char* want : {"1", "2"}) {
    page p("<html><body></body></html>");
    p.eval(use.c_str());
    while (dvjs::run_pending_jobs(JS_GetRuntime(*p.c)) > 0) {
    }
    EXPECT_EQ(p.eval("globalThis.got"), want) << "the second document finds the first one's note";
  }
  page remote("<html><body></body></html>", "https://example.invalid/index.htm");
  remote.eval(use.c_str());
  while (dvjs::run_pending_jobs(JS_GetRuntime(*remote.c)) > 0) {
  }
  EXPECT_EQ(remote.eval("globalThis.got"), "storage files are not available to an untrusted document");
  std::remove(db.c_str());
  ::rmdir(dir.c_str());
}

TEST(GlobalScope, RuntimeGlobalsReachContextsMadeAfterThem) {
  dvjs::xruntime& rt = dvjs::xruntime::current();
  rt.set_global(tool::slice<char>("earlyGlobal", 11), tool::value(7));
  page p("<html><body></body></html>");
  rt.set_global(tool::slice<char>("lateGlobal", 10), tool::value(8));
  EXPECT_EQ(p.eval("earlyGlobal"), "7");
  EXPECT_EQ(p.eval("typeof lateGlobal"), "undefined");  // set after the context was made
  page q("<html><body></body></html>");
  EXPECT_EQ(q.eval("lateGlobal"), "8");
}

TEST(Console, MethodsWriteTheirLines) {
  page p("<html><body></body></html>");
  const struct {
    const char* script;
    const char* lines;  // "channel/severity:text|" of every line written
  } cases[] = {
      {"console.log('a', 1)", "3/0:a 1\n|"},
      {"console.info('%d items', 3)", "3/0:3 items\n|"},
      {"console.warn('w')", "3/1:w\n|"},
      {"console.error('e')", "3/2:e\n|"},
      // print joins with commas, one only after a non-empty text
      {"console.print('', 'a', 'b')", "3/0:a,b\n|"},
      {"console.print('a', '', 'b')", "3/0:a,,b\n|"},
      // out formats only when values follow the format in its Array
      {"console.out(7, 1, ['%d!', 5])", "7/1:5!\n|"},
      {"console.out(7, 1, ['%d!'])", "7/1:%d!\n|"},
      {"console.out(2, 0, [1, 'x'])", "2/0:1 x\n|"},
      {"console.out(3, 1, ['x'])", "3/1:x\n|"},
      {"console.out(3, 1, ['', 'x'])", "3/1:x\n|"},  // a space only after some text
      {"console.out(3, 0, [])", "3/0:\n|"},
      {"console.log()", "3/0:\n|"},  // the line end alone
      {"console.log(1, 'a')", "3/0:1 a\n|"},
      {"console.log('%d', 5)", "3/0:5\n|"},
      {"console.log(Symbol('s'), 1)", "3/0:[object] 1\n|"},  // no text of its own
      {"console.print('', 'b')", "3/0:b\n|"},
      {"console.assert(false)", ""},  // a false condition alone says nothing
      {"console.assert(true, 'never')", ""},
      // the members ignore their receiver
      {"const f = console.log; f('free')", "3/0:free\n|"},
      {"new console.constructor().warn('made')", "3/1:made\n|"},
  };
  for (const auto& c : cases) {
    p.v->debug_lines->lines.clear();
    p.eval(c.script);
    EXPECT_EQ(p.lines(), c.lines) << c.script;
  }
  const struct {
    const char* call;
    const char* outcome;  // the class and message thrown, or what came back
  } asserts[] = {
      {"console.assert(0, 'bad %d', 2)", "Error:bad 2"},
      {"console.assert(false, {a: 1})", "Error:{a: 1 }"},
      {"console.assert(false, {a: 1, b: 'x'}, 'ignored')", "Error:{a: 1, b: x }"},
      {"console.assert(false, {})", "Error:{ }"},
      {"console.assert(false, {[Symbol('k')]: 2})", "Error:{k: 2 }"},  // symbol keys too
      {"console.assert(0, 1, 2)", "Error:1, 2"},
      {"console.assert(0, '100%s', '!')", "Error:100!"},
      {"console.assert(false, 5 > 4)", "Error:true"},
      {"console.assert(true, {a: 1})", "undefined"},
      {"console.assert()", "undefined"},
  };
  for (const auto& a : asserts) {
    const std::string script =
        std::string("try { String(") + a.call + ") } catch (e) { e.constructor.name + ':' + e.message }";
    EXPECT_EQ(p.eval(script.c_str()), a.outcome) << a.call;
  }
  // "out" needs its values as an Array and its codes as integers
  const struct {
    const char* call;
    const char* error;
  } failures[] = {
      {"console.out(3, 1)", "TypeError:Array expected"},
      {"console.out(3, 1, 'x')", "TypeError:Array expected"},
      {"console.out(Symbol(), 1, [])", "TypeError:int expected"},
  };
  for (const auto& f : failures) {
    const std::string script = std::string("try { ") + f.call + " } catch (e) { e.constructor.name + ':' + e.message }";
    EXPECT_EQ(p.eval(script.c_str()), f.error) << f.call;
  }
  // the constructor is reached only through a Console object
  EXPECT_EQ(p.eval("typeof Console + ':' + console.constructor.name + ':' + console.constructor.length"),
            "undefined:Console:2");
}

TEST(Console, ReportsGoOnceThroughErrorAndWarn) {
  page p("<html><body></body></html>");
  const struct {
    const char* script;
    const char* lines;
  } cases[] = {
      {"throw 'boom'", "3/2:boom\n|"},
      {"Promise.reject('late')", "3/1:Unhandled promise rejection: late\n|"},
      // an "error" answering false has the text sent to the host output too
      {"console.error = (t) => false; throw 'again'", "3/2:again|"},
  };
  for (const auto& c : cases) {
    p.v->debug_lines->lines.clear();
    p.c->run_text(tool::slice<char>(c.script, uint32_t(strlen(c.script))), tool::slice<char>("t.js", 4), 1, false);
    while (dvjs::run_pending_jobs(JS_GetRuntime(*p.c)) > 0) {
    }
    EXPECT_EQ(p.lines(), c.lines) << c.script;
  }
}

TEST(Console, EveryContextWrapsTheOneConsole) {
  page a("<html><body></body></html>");
  page b("<html><body></body></html>");
  dvjs::xconsole* one = dvjs::console_instance();
  // what earlier contexts left for the collector goes first, so that no
  // collection while c is made finalizes one of their Console objects
  JS_RunGC(JS_GetRuntime(*a.c));
  // each Console object holds one reference of its own
  const int32_t before = one->add_ref() - 1;
  one->release();
  page c("<html><body></body></html>");
  JS_RunGC(JS_GetRuntime(*a.c));
  EXPECT_EQ(one->add_ref() - 1, before + 1);
  one->release();
  EXPECT_EQ(one, dvjs::console_instance());
}

TEST(GlobalScope, LocationListenersAndVirtualNodes) {
  page p("<html><body></body></html>", "http://example.org:8080/app/index.htm?q=1#top");
  const dravin_test::script_case cases[] = {
      // a URL object over the document's URL
      {"location instanceof URL", "true"},
      {"[location.protocol, location.host, location.hostname, location.port].join()",
       "http:,example.org:8080,example.org,8080"},
      {"[location.pathname, location.search, location.hash].join()", "/app/index.htm,?q=1,#top"},
      {"new URL('b.htm', 'http://example.org/a/').href", "http://example.org/a/b.htm"},
      // listeners go on the document, and the answer is the Document
      {"globalThis.h = () => 0; addEventListener('custom', h) === document", "true"},
      // JSX builds marked virtual nodes
      {"const v = <div id='a'>text</div>; [v.length, v[0], v[1].id, v[2][0]].join()", "3,div,a,text"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
  const struct {
    const char* src;
    int subscriptions;  // on the document afterwards
  } listeners[] = {
      {"addEventListener('a', h, true); addEventListener('b', h, {once: true})", 3},
      // removal matches the capture flag the listener was added with
      {"removeEventListener('a', h)", 3},
      {"removeEventListener('a', h, true); removeEventListener('custom', h)", 1},
  };
  for (const auto& l : listeners) {
    p.eval(l.src);
    const html::event_handler_list* list = p.d->handlers.ptr();
    EXPECT_EQ(list ? list->subscriptions.size() : 0, l.subscriptions) << l.src;
  }
  JSContext* ctx = p.c->xcontext::context;
  JSValue v = JS_Eval(ctx, "<p/>", 4, "t.js", JS_EVAL_TYPE_GLOBAL);
  EXPECT_TRUE(dvjs::is_vnode(ctx, v));  // the engine's marker, not an opaque pointer
  JS_FreeValue(ctx, v);
  JSValue plain = JS_Eval(ctx, "['p', {}, []]", 13, "t.js", JS_EVAL_TYPE_GLOBAL);
  EXPECT_FALSE(dvjs::is_vnode(ctx, plain));
  JS_FreeValue(ctx, plain);
}

TEST(GlobalScope, LocaleMethodsFormatNumbersAndDates) {
  page p("<html><body></body></html>");
  const dravin_test::script_case cases[] = {
      // the digits are printed with six decimals, so the locale's decimals show
      {"(1234567).toLocaleString('en-US')", "1,234,567.00"},
      {"(1234.5).toLocaleString('de-DE')", "1.234,50"},
      {"NaN.toLocaleString('en-US')", "NaN"},  // nothing for the platform to format
      {"new Date(NaN).toLocaleString()", ""},  // nothing the platform can format
      {"typeof new Date(0).toLocaleDateString('en-US') + typeof new Date(0).toLocaleTimeString('en-US')",
       "stringstring"},
      // any this that reads as a number is a moment; {} reads as NaN
      {"try { Date.prototype.toLocaleString.call({}) } catch (e) { e.message }", ""},
      {"try { Date.prototype.toLocaleString.call(Symbol()) } catch (e) { e.message }", "number expected"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
}

// The application loop of the tests: "run" answers the code the last
// "quit" posted.
int posted_quit = -1;
int selected_backend = 0;
int test_run() { return posted_quit; }
void test_quit(int code) { posted_quit = code; }
void test_select(int code) { selected_backend = code; }

std::string text_of(JSContext* ctx, const char* code) {
  JSValue v = JS_Eval(ctx, code, strlen(code), "<test>", JS_EVAL_TYPE_GLOBAL);
  if (JS_IsException(v)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return "<exception>";
  }
  const char* s = JS_ToCString(ctx, v);
  std::string r = s ? s : "";
  JS_FreeCString(ctx, s);
  JS_FreeValue(ctx, v);
  return r;
}

struct bootstrap_fixture {
  bootstrap_fixture() {
    saved = dvjs::application_hooks();
    dvjs::application_hooks() = dvjs::application_services{&test_run, &test_quit, &test_select};
    posted_quit = -1;
    selected_backend = 0;
    dvjs::application_exit_code() = 0;
  }
  ~bootstrap_fixture() { dvjs::application_hooks() = saved; }
  dvjs::application_services saved;
};

TEST(BootstrapContext, GlobalsAndApplication) {
  bootstrap_fixture f;
  tool::handle<dvjs::bootstrap_context> c(new dvjs::bootstrap_context(nullptr));
  JSContext* ctx = c->xcontext::context;
  const struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"['application','console','devicePixelRatio','printf','scanf','evalModule','loadScript','loadScriptModule']"
       ".every(n => n in globalThis)",
       "true"},
      // nothing of a document
      {"['document','window','setTimeout','location','data','requestAnimationFrame'].some(n => n in globalThis)",
       "false"},
      {"Object.getOwnPropertyNames(application).join()", "start,run,quit"},
      // whole, case-sensitive names
      {"application.start('Direct2D')", "false"},
      {"application.start('direct2d')", "true"},
      {"application.quit() + ':' + application.run()", "true:0"},
      {"application.quit(7); application.run()", "7"},
      {"printf('%d-%s', 4, 'x')", "4-x"},
      // without a view the report is only answered, never written
      {"console.reportException('boom', true)", "Unhandled promise rejection: boom"},
      {"typeof Length + typeof URL + typeof NativeFunctor", "functionfunctionfunction"},
  };
  for (const auto& tc : cases) EXPECT_EQ(text_of(ctx, tc.src), tc.expected) << tc.src;
  EXPECT_EQ(selected_backend, 3);
  EXPECT_TRUE(c->is_bootstrap());
  EXPECT_EQ(c->get_document(), nullptr);
  c->close();
}

TEST(BootstrapContext, LoadsScriptsFromTheLoaderElseTheFile) {
  bootstrap_fixture f;
  const std::string dir = ::testing::TempDir();
  // the process id keeps two runs of this test on one machine apart
  const std::string file = dir + "/bootstrap_app_" + std::to_string(getpid()) + ".js";
  FILE* out = fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  fputs("application.quit(5); globalThis.code = application.run();", out);
  fclose(out);
  const struct {
    const char* loader_text;  // null: a loader that gives nothing
    std::string url;
    int exit_code;
    bool loaded;
  } cases[] = {
      // the loader's bytes win; the file is not read
      {"application.quit(3); application.run()", "file://" + file, 3, true},
      // a loader that gives nothing falls back to the file
      {nullptr, "file://" + file, 5, true},
      {nullptr, file, 5, true},  // a bare path names the file too
      // a script that throws at top level is reported and loads false
      {"application.quit(9); application.run(); throw new Error('top')", "x.js", 9, false},
      {nullptr, "file:///no/such/file.js", 0, false},
  };
  for (const auto& tc : cases) {
    dvjs::application_exit_code() = 0;
    const char* text = tc.loader_text;
    bool asked = false;
    tool::handle<dvjs::bootstrap_context> c(
        new dvjs::bootstrap_context([&](tool::array<unsigned char>& bytes, tool::slice<char>) {
          asked = true;
          if (text) bytes.push(reinterpret_cast<const unsigned char*>(text), uint32_t(strlen(text)));
        }));
    EXPECT_EQ(c->load_script(tool::slice<char>(tc.url.c_str(), uint32_t(tc.url.size()))), tc.loaded) << tc.url;
    EXPECT_TRUE(asked);
    EXPECT_EQ(dvjs::application_exit_code(), tc.exit_code) << tc.url;
    c->close();
  }
  // the runner answers the exit code of the script's loop
  posted_quit = -1;
  const std::string url = "file://" + file;
  EXPECT_EQ(dvjs::exec_script_file(tool::slice<char>(url.c_str(), uint32_t(url.size())), nullptr), 5);
  remove(file.c_str());
}

}  // namespace
