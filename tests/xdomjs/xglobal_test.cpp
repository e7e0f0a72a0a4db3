// The global scope of a document context: the names and attributes of its
// globals, the registrations in their fixed order, the runtime-wide globals
// a context takes when it is made and the console's routes.
#include "engine/xdomjs/xglobal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/xdomjs/xconsole.h"
#include "engine/xdomjs/xregistry.h"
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
      {"window", "getter/wec"},  // accessors carry all three flags
      {"document", "getter/wec"},
      {"devicePixelRatio", "getter/wec"},
      {"self", "getter/wec"},
      {"scrollTo", "function/2/w-c"},
      {"evalModule", "function/2/w-c"},
      {"loadScript", "function/1/w-c"},
      {"loadScriptModule", "function/1/w-c"},
      {"createImageBitmap", "function/6/w-c"},
      {"test", "function/1/w-c"},
      {"console", "object/wec"},  // value globals are plain data properties
      {"data", "object/wec"},
  };
  p.eval("function shape(n) { const d = Object.getOwnPropertyDescriptor(globalThis, n); if (!d) return 'none';"
         " const f = (d.writable !== false ? 'w' : '-') + (d.enumerable ? 'e' : '-') + (d.configurable ? 'c' : '-');"
         " if (d.get) return 'getter/' + f; const v = d.value;"
         " return typeof v == 'function' ? 'function/' + v.length + '/' + f : typeof v + '/' + f }");
  for (const auto& c : cases) EXPECT_EQ(p.eval((std::string("shape('") + c.name + "')").c_str()), c.shape) << c.name;
  // the table's names come in table order
  EXPECT_EQ(p.eval("Object.getOwnPropertyNames(globalThis).filter(n => ['fetch','window','self','test'].includes(n)).join()"),
            "fetch,window,self,test");
}

TEST(GlobalScope, DocumentGlobalsAnswer) {
  page p("<html><body></body></html>");
  const dravin_test::script_case cases[] = {
      {"window === globalThis && self === globalThis", "true"},
      {"typeof document + ':' + (document === document)", "object:true"},  // one object, made once
      {"JSON.stringify(data)", "{}"},  // no startup data: an empty object
      {"devicePixelRatio", "1"},       // the test view's 96 dpi
      {"scrollTo(10, 20)", "true"},
      {"test(true)", "false"},
      // the request binding's slot brings the real fetch in place of the stand-in
      {"typeof fetch + ':' + typeof Request + ':' + typeof Response", "function:function:function"},
      // services this build lacks fail with an error naming them
      {"try { createImageBitmap() } catch (e) { e.message }",
       "createImageBitmap: the service is not available in this build"},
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
    // the node and element part classes, the value classes, the console and the requests come
    // before, Zip, Clipboard and Audio in their places, whatever order they
    // were filled in, and the modules after them
    EXPECT_EQ(log,
              "Node,Element,Iterator,NodeIterator,NodeList,ElementList,Style,Event,Graphics,Length,Angle,Duration,"
              "Console,Request,Response,Zip,BJSON,Reactor,Clipboard,Audio,@sys,")
        << log;
    EXPECT_EQ(ran, (std::vector<std::string>{"Zip", "Clipboard", "Audio"}));
    // a failing registration is reported and the construction goes on
    EXPECT_NE(p.lines().find("clipboard refused"), std::string::npos) << p.lines();
    EXPECT_EQ(p.eval("typeof console.log"), "function");
  }
  for (int i = 0; i < 3; ++i) dvjs::set_registration(filled[i], saved[i]);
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
      // out formats only when values follow the format
      {"console.out(7, 1, '%d!', 5)", "7/1:5!\n|"},
      {"console.out(7, 1, '%d!')", "7/1:%d!\n|"},
      {"console.out(2, 0, 1, 'x')", "2/0:1 x\n|"},
      {"console.assert(false)", ""},  // a false condition alone says nothing
      {"console.assert(true, 'never')", ""},
  };
  for (const auto& c : cases) {
    p.v->debug_lines->lines.clear();
    p.eval(c.script);
    EXPECT_EQ(p.lines(), c.lines) << c.script;
  }
  EXPECT_EQ(p.eval("try { console.assert(0, 'bad %d', 2) } catch (e) { e.constructor.name + ':' + e.message }"),
            "Error:bad 2");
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
  // each Console object holds one reference of its own
  const int32_t before = one->add_ref() - 1;
  one->release();
  page c("<html><body></body></html>");
  EXPECT_EQ(one->add_ref() - 1, before + 1);
  one->release();
  EXPECT_EQ(one, dvjs::console_instance());
}

} // namespace
