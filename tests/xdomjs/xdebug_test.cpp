// The "@debug" module in a headless document: the line hook with its step
// modes and breakpoints, the console output handler, value descriptions
// with their reference table, the console-style print, and element
// inspection (UIDs read back as selectors, highlight, style rules, the
// container id).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/debug/xdebug.h"
#include "engine/xdomjs/xdoc_context.h"
#include "tests/support/script_page.h"

namespace dravin_test {
namespace {

constexpr const char* peer_url = "file:///app/peer.js";

// A page whose "peer" (a module under peer_url, compiled before debug mode
// is on, so it carries no line marks) puts the module on `dbg` and a
// breakpoint handler on `handler`: it records "file:line:frames" in `calls`
// and answers the next of `answers` (a function is called), 0 when none
// is left.
// The features a host grants trusted documents, as dvapp does.
struct granted_features {
  explicit granted_features(uint32_t mask) : saved(tool::runtime_features) { tool::runtime_features = mask; }
  ~granted_features() { tool::runtime_features = saved; }
  uint32_t saved;
};

struct debug_page : granted_features, script_page {
  explicit debug_page(const std::string& markup = "<html><body></body></html>",
                      const std::string& url = "file:///app/index.htm", uint32_t features = 15)
      : granted_features(features), script_page(markup, url) {
    run("import * as d from '@debug';\n"
        "globalThis.dbg = d;\n"
        "globalThis.calls = [];\n"
        "globalThis.answers = [];\n"
        "globalThis.handler = function (file, line, stack) {\n"
        "  calls.push(file.split('/').pop() + ':' + line + ':' + stack.length);\n"
        "  const a = answers.length ? answers.shift() : 0;\n"
        "  return typeof a === 'function' ? a() : a;\n"
        "};\n",
        peer_url, true);
  }
  // Runs text as a classic script or a module under the URL; false when it
  // threw (the exception is reported).
  bool run(const std::string& text, const char* url, bool module = false) {
    return c->run_text(tool::slice<char>(text.c_str(), uint32_t(text.size())),
                       tool::slice<char>(url, uint32_t(strlen(url))), 1, module);
  }
  // Code of the peer: never stops.
  bool peer(const std::string& text) { return run(text, peer_url); }
  // A global's text, read without running compiled code (so without line
  // marks that could stop).
  std::string global(const char* name) {
    JSContext* ctx = c->xcontext::context;
    dvjs::hvalue g(JS_GetGlobalObject(ctx));
    dvjs::hvalue v(JS_GetPropertyStr(ctx, g, name));
    return dvjs::from_js<tool::string>(ctx, v).c_str();
  }
  // Debug mode from here on: code compiled later carries line marks.
  void debug_mode() { JS_SetDebugMode(c->xcontext::context, 1); }
};

// --- handlers and breakpoints ----------------------------------------------------------------------

TEST(DebugModule, ExportsTheTwentyMembersInOrder) {
  debug_page p;
  EXPECT_EQ(p.eval("Object.keys(dbg).length + ':' + dbg.setBreakpointHandler.length + dbg.highlightedElement.length"),
            "20:20");
  EXPECT_EQ(p.eval("dbg.setUnhandledExceptionHandler(() => 1) === undefined && "
                   "dbg.setUnhandledExeceptionHandler === dbg.setUnhandledExeceptionHandler"),
            "true");
  EXPECT_EQ(p.eval("'default' in dbg"), "false");
}

TEST(DebugModule, DocumentsWithoutScriptFeaturesCannotImportIt) {
  struct refusal_case {
    const char* url;
    uint32_t features;
  } cases[] = {
      {"https://example.com/app.htm", 15},  // a network document
      {"file:///app/index.htm", 0},         // a host that grants nothing
  };
  for (const refusal_case& rc : cases) {
    debug_page p("<html><body></body></html>", rc.url, rc.features);
    EXPECT_EQ(p.global("dbg"), "undefined") << rc.url;
    EXPECT_NE(p.lines().find("TypeError: \"@debug\" is not available to documents loaded from the network"),
              std::string::npos)
        << p.lines();
  }
}

struct hook_case {
  const char* name;
  const char* answers;  // script array literal
  const char* code;     // run as file:///app/main.js
  const char* calls;
};

TEST(DebugModule, LineHookStopsAndStepsByStackDepth) {
  const char* fn =
      "function f() {\n"  // 1
      "  var x = 1;\n"    // 2
      "  x = x + 1;\n"    // 3
      "}\n";              // 4
  const std::string body = std::string(fn) +
                           "debugger;\n"    // 5
                           "f();\n"         // 6
                           "var y = 2;\n"   // 7
                           "var z = 3;\n";  // 8
  const std::string inner =
      "function g() {\n"  // 1
      "  debugger;\n"     // 2
      "  var x = 1;\n"    // 3
      "  x = x + 1;\n"    // 4
      "}\n"               // 5
      "g();\n"            // 6
      "var y = 2;\n";     // 7
  const hook_case cases[] = {
      // no breakpoints, step mode 0: the debugger statement alone stops
      {"debugger only", "[0]", body.c_str(), "main.js:5:1"},
      // into: every line mark that is not the stop, deeper calls included
      // (a line mark carries the line of the token before its statement,
      // so "x = x + 1" is filed under line 2 and the closing brace under 4)
      {"step into", "[1, 1, 1, 0]", body.c_str(), "main.js:5:1,main.js:6:1,main.js:2:2,main.js:4:2"},
      // over: the call's lines (one frame deeper) are passed
      {"step over", "[3, 3, 0]", body.c_str(), "main.js:5:1,main.js:6:1,main.js:7:1"},
      // out: the first line mark after the function returned
      {"step out", "[2, 0]", inner.c_str(), "main.js:2:2,main.js:7:1"},
      // 7 steps like 0
      {"unknown mode", "[7]", body.c_str(), "main.js:5:1"},
      // a text that converts to 1 steps into
      {"text answer", "['1', 0]", body.c_str(), "main.js:5:1,main.js:6:1"},
  };
  for (const hook_case& hc : cases) {
    debug_page p;
    p.peer(std::string("answers = ") + hc.answers + "; dbg.setBreakpointHandler(handler, '" + peer_url + "');");
    p.debug_mode();
    EXPECT_TRUE(p.run(hc.code, "file:///app/main.js")) << hc.name << p.lines();
    EXPECT_EQ(p.global("calls"), hc.calls) << hc.name;
  }
}

TEST(DebugModule, AnAnswerOfSevenRecordsTheStopAndRunsOn) {
  debug_page p;
  p.peer("answers = [7]; dbg.setBreakpointHandler(handler, 'file:///app/peer.js');");
  p.debug_mode();
  EXPECT_TRUE(p.run("var a = 1;\ndebugger;\nvar b = 2;\nvar c = 3;\n", "file:///app/main.js"));
  EXPECT_EQ(p.global("calls"), "main.js:2:1");
  EXPECT_EQ(p.c->step_mode, 7);
  EXPECT_EQ(p.c->stop_location.line, 2);
  EXPECT_EQ(p.c->stop_depth, 1);
  // an answer of 0 forgets the stop
  p.peer("answers = [0];");
  EXPECT_TRUE(p.run("var a = 1;\ndebugger;\n", "file:///app/main2.js"));
  EXPECT_EQ(p.c->stop_location.line, 0);
  EXPECT_EQ(JSAtom(p.c->stop_location.file), JSAtom(JS_ATOM_NULL));
}

// Code with line marks that the handler calls goes through the same hook:
// a stop inside a stop calls the handler from within itself.
TEST(DebugModule, StopsNest) {
  debug_page p;
  p.peer("dbg.setBreakpointHandler(handler, 'file:///app/peer.js');");
  p.debug_mode();
  EXPECT_TRUE(p.run("function inner() {\n  debugger;\n}\n", "file:///app/lib.js"));
  p.peer("answers = [() => { inner(); calls.push('back'); return 0; }, 0];");
  EXPECT_TRUE(p.run("var a = 1;\ndebugger;\n", "file:///app/main.js"));
  EXPECT_EQ(p.global("calls"), "main.js:2:1,lib.js:2:4,back");
}

TEST(DebugModule, TheDebugPeerFileNeverStops) {
  debug_page p;
  // without a peer file name the built-in peer's name is the one
  p.peer("dbg.setBreakpointHandler(handler);");
  p.debug_mode();
  EXPECT_TRUE(p.run("var a = 1;\ndebugger;\n", "dravin:debug-peer.js"));
  EXPECT_EQ(p.global("calls"), "");
  p.peer("dbg.setBreakpointHandler(handler, 'file:///app/peer.js');");
  EXPECT_TRUE(p.run("var a = 1;\ndebugger;\n", "dravin:debug-peer.js"));
  EXPECT_EQ(p.global("calls"), "dravin:debug-peer.js:2:1");
  EXPECT_TRUE(p.peer("var a = 1;\ndebugger;\nvar n = 1;\n"));
  EXPECT_EQ(p.global("calls"), "dravin:debug-peer.js:2:1");
}

TEST(DebugModule, BreakpointsStopInEveryModeAndAreReplacedWhole) {
  debug_page p;
  p.peer(
      "dbg.setBreakpointHandler(handler, 'file:///app/peer.js');\n"
      "dbg.setBreakpoints([{filename: 'file:///app/main.js', lineno: 3}, {filename: 'file:///app/main.js', lineno: "
      "3}]);\n");
  p.debug_mode();
  const std::string code = "var a = 1;\nvar b = 2;\nvar c = 3;\nvar d = 4;\n";
  EXPECT_TRUE(p.run(code, "file:///app/main.js"));
  EXPECT_EQ(p.global("calls"), "main.js:3:1");
  EXPECT_EQ(p.c->breakpoints.size(), 2);
  // a lineno that is no integer leaves the list in force
  EXPECT_FALSE(p.peer("dbg.setBreakpoints([{filename: 'x', lineno: Symbol()}]);"));
  EXPECT_NE(p.lines().find("int expected"), std::string::npos) << p.lines();
  EXPECT_EQ(p.c->breakpoints.size(), 2);
  // a file without a line is line 0; a text removes them all
  EXPECT_TRUE(p.peer("globalThis.r = dbg.setBreakpoints([{filename: 'file:///app/main.js'}]);"));
  EXPECT_EQ(p.global("r"), "true");
  ASSERT_EQ(p.c->breakpoints.size(), 1);
  EXPECT_EQ(p.c->breakpoints[0].line, 0);
  EXPECT_TRUE(p.peer("dbg.setBreakpoints('none');"));
  EXPECT_EQ(p.c->breakpoints.size(), 0);
}

TEST(DebugModule, AHandlerSetToNullAndBackStopsAtTheNextLineMark) {
  debug_page p;
  p.peer(
      "answers = [1]; dbg.setBreakpointHandler(handler, 'file:///app/peer.js');\n"
      "dbg.setBreakpoints([{filename: 'file:///app/other.js', lineno: 9}]);");
  p.debug_mode();
  EXPECT_TRUE(p.run("var a = 1;\ndebugger;\n", "file:///app/main.js"));
  EXPECT_EQ(p.c->step_mode, 1);
  // null takes the hook off, empties the list and forgets the stop; the
  // mode stays
  p.peer("dbg.setBreakpointHandler(null);");
  EXPECT_EQ(p.c->breakpoints.size(), 0);
  EXPECT_EQ(p.c->stop_location.line, 0);
  EXPECT_EQ(p.c->step_mode, 1);
  EXPECT_TRUE(p.run("var q = 1;\nvar r = 2;\n", "file:///app/main.js"));
  EXPECT_EQ(p.global("calls"), "main.js:2:1");
  // back again: the remaining mode 1 and the cleared location stop at once
  p.peer("dbg.setBreakpointHandler(handler, 'file:///app/peer.js');");
  EXPECT_TRUE(p.run("var q = 1;\nvar r = 2;\n", "file:///app/main.js"));
  EXPECT_EQ(p.global("calls"), "main.js:2:1,main.js:2:1");
}

TEST(DebugModule, AFailingHandlerIsReportedAndTheCodeResumes) {
  struct fail_case {
    const char* answer;
    const char* report;
  } cases[] = {
      {"() => { throw new Error('handler broke'); }", "handler broke"},
      // an answer with no integer form
      {"() => Symbol('s')", "cannot convert symbol"},
      {"() => ({ valueOf() { throw new Error('no number'); } })", "no number"},
  };
  for (const fail_case& fc : cases) {
    debug_page p;
    // the first stop steps over; every later answer fails
    p.peer(std::string("const fail = ") + fc.answer +
           "; answers = [3, fail, fail, fail, fail];"
           " dbg.setBreakpointHandler(handler, 'file:///app/peer.js');");
    p.debug_mode();
    EXPECT_TRUE(p.run("var a = 1;\ndebugger;\nvar b = 1;\nglobalThis.after = 2;\n", "file:///app/main.js"))
        << fc.answer;
    EXPECT_EQ(p.global("after"), "2") << fc.answer;
    EXPECT_NE(p.lines().find(fc.report), std::string::npos) << fc.answer << ": " << p.lines();
    // the state of the first stop stays: step over from line 1
    EXPECT_EQ(p.c->step_mode, 3) << fc.answer;
    EXPECT_EQ(p.c->stop_location.line, 2) << fc.answer;
    EXPECT_EQ(p.global("calls"), "main.js:2:1,main.js:3:1,main.js:4:1") << fc.answer;
    EXPECT_TRUE(JS_IsNull(JS_GetException(p.ctx()))) << fc.answer;
  }
}

TEST(DebugModule, ConsoleOutputHandlerSeesHeldBackMessagesAndCanConsume) {
  debug_page p;
  p.v->debug = true;
  p.v->output(3, 0, tool::ustring(u"early").chars());
  p.peer(
      "globalThis.seen = [];\n"
      "globalThis.first = dbg.setConsoleOutputHandler((s, v, t) => { seen.push(s + '/' + v + ':' + t); "
      "return t.startsWith('eat'); });\n");
  EXPECT_EQ(p.global("first"), "undefined");
  // the message held back reaches the handler at once
  EXPECT_EQ(p.global("seen"), "3/0:early");
  p.v->output(3, 1, tool::ustring(u"eat me").chars());
  p.v->output(3, 2, tool::ustring(u"pass me").chars());
  EXPECT_EQ(p.global("seen"), "3/0:early,3/1:eat me,3/2:pass me");
  EXPECT_EQ(p.lines().find("eat me"), std::string::npos) << p.lines();
  EXPECT_NE(p.lines().find("pass me"), std::string::npos) << p.lines();
  // a second call answers the first handler
  p.peer(
      "const h = () => false; globalThis.prev = dbg.setConsoleOutputHandler(h) !== h; "
      "globalThis.prevKind = typeof dbg.setConsoleOutputHandler(null);");
  EXPECT_EQ(p.global("prev"), "true");
  EXPECT_EQ(p.global("prevKind"), "function");
  // a handler that is no function passes everything on
  p.v->output(3, 0, tool::ustring(u"after null").chars());
  EXPECT_NE(p.lines().find("after null"), std::string::npos);
}

// --- value descriptions ------------------------------------------------------------------------------

TEST(DebugModule, Descriptions) {
  const page_case cases[] = {
      {"[42, 1.5, 't', null, undefined, true, 10n].map(v => dbg.sublimatedValue(v) === v).join()",
       "true,true,true,true,true,true,true"},
      {"const d = dbg.sublimatedValue([1, 'a', {}], true);"
       "[Object.keys(d).join('|'), d.type, d.length, typeof d.reference, d.elements.length, d.elements[0],"
       " d.elements[2].type, 'properties' in d.elements[2]].join()",
       "type|length|reference|elements,Array,3,bigint,3,1,Object,false"},
      {"Object.keys(dbg.sublimatedValue([1, 2, 3])).join('|') + ':' + dbg.sublimatedValue([1, 2, 3]).length",
       "type|length|reference:3"},
      {"const d = dbg.sublimatedValue({a: 1, b: {c: 2}}, true);"
       "[Object.keys(d).join('|'), d.type, d.caption, Object.keys(d.properties).join('|'), d.length,"
       " d.properties.b.length, 'properties' in d.properties.b].join()",
       "type|reference|caption|properties|length,Object,Object,a|b,2,1,false"},
      {"const d = dbg.sublimatedValue({a: 1, b: 2}); Object.keys(d).join('|') + ':' + d.length",
       "type|reference|caption|length:2"},
      {"const d = dbg.sublimatedValue(new Date(0)); d.type + ':' + (d.caption.length > 0)", "Date:true"},
      {"dbg.sublimatedValue(function f() {}).type + ',' + dbg.objectKind([]) + ',' + dbg.objectKind(new Map())",
       "Function,Array,Map"},
      {"const d = dbg.sublimatedValue(Symbol('s')); d.type + ':' + d.caption", "Symbol:[object]"},
      // a symbol key is described by its text
      {"const d = dbg.sublimatedValue({[Symbol('k')]: 1, '__proto__x': 2}, true); Object.keys(d.properties).join()",
       "__proto__x,k"},
      {"const o = {x: 1}; const r = dbg.sublimatedValue(o).reference;"
       "[r === dbg.sublimatedValue(o).reference, dbg.sublimatedValueElements(r).x].join()",
       "true,1"},
      {"const r = dbg.sublimatedValue([5, 6]).reference; dbg.sublimatedValueElements(r).join()", "5,6"},
      {"dbg.sublimatedValueElements(12345n) === undefined && dbg.sublimatedValueElements(1) === undefined", "true"},
      {"try { dbg.sublimatedValueElements('x'); } catch (e) { e.message }", "int64 expected"},
  };
  for (const page_case& pc : cases) {
    debug_page p;
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

TEST(DebugModule, TheReferenceTableKeepsTheNewest200) {
  debug_page p;
  EXPECT_EQ(p.eval("globalThis.first = {x: 1}; globalThis.r = dbg.sublimatedValue(first).reference;"
                   "for (let i = 0; i < 199; i++) dbg.sublimatedValue({i});"
                   "dbg.sublimatedValueElements(r).x"),
            "1");
  // references are the full 64-bit identity
  ASSERT_EQ(p.c->reference_table.size(), 200);
  EXPECT_EQ(p.eval("String(r)"), std::to_string(p.c->reference_table[0].ref));
  // the 201st object described lets the first go
  EXPECT_EQ(p.eval("dbg.sublimatedValue({last: 1}); dbg.sublimatedValueElements(r) === undefined"), "true");
  EXPECT_EQ(p.c->reference_table.size(), 200);
}

TEST(DebugModule, AThrowingGetterIsReportedAndDescribedByItsError) {
  debug_page p;
  EXPECT_EQ(p.eval("const d = dbg.sublimatedValue({get g() { throw new Error('bad getter'); }, h: 2}, true);"
                   "d.properties.g + '|' + d.properties.h + '|' + d.length"),
            "Error: bad getter|2|2");
  EXPECT_NE(p.lines().find("bad getter"), std::string::npos) << p.lines();
  EXPECT_TRUE(JS_IsNull(JS_GetException(p.ctx())));
}

TEST(DebugModule, SublimatedPrint) {
  const page_case cases[] = {
      {"JSON.stringify(dbg.sublimatedPrint(['%d%%', 5]))", "[\"5%\"]"},
      {"const r = dbg.sublimatedPrint(['a %O b', {k: 1}]); [r.length, r[0], r[1].type, r[1].length, r[2]].join('|')",
       "3|a |Object|1| b"},
      {"JSON.stringify(dbg.sublimatedPrint(['x%%']))", "[\"x%%\"]"},
      // "-" is no flag here: the conversion is written out and uses no argument
      {"JSON.stringify(dbg.sublimatedPrint(['%-5d', 1]))", "[\"%-5d\",1]"},
      // extra arguments follow as descriptions
      {"JSON.stringify(dbg.sublimatedPrint(['%d', 1, 2, 'z']))", "[\"1\",2,\"z\"]"},
      // missing ones are formatted from the empty value
      {"JSON.stringify(dbg.sublimatedPrint(['%d and %s', 4]))", "[\"4 and undefined\"]"},
      {"JSON.stringify(dbg.sublimatedPrint(['[%5.1f] %x %c %S', 3.14159, 255, 65, '<a&b>']))",
       "[\"[  3.1] ff A &lt;a&amp;b&gt;\"]"},
      {"JSON.stringify(dbg.sublimatedPrint(['%*d|%v', 4, 7, {a: [1]}]))", "[\"   7|{\\\"a\\\":[1]}\"]"},
      {"JSON.stringify(dbg.sublimatedPrint(['a%', 1]))", "[\"a\",1]"},
      {"JSON.stringify(dbg.sublimatedPrint([]))", "[]"},
      {"const r = dbg.sublimatedPrint([{}, 's']); r[0].type + '|' + r[1]", "Object|s"},
      {"try { dbg.sublimatedPrint('x'); } catch (e) { e.message }", "Array expected"},
      {"try { dbg.sublimatedPrint(['%d', Symbol()]); } catch (e) { e.message }", "int expected"},
  };
  for (const page_case& pc : cases) {
    debug_page p;
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

TEST(DebugModule, FramesAndVariables) {
  debug_page p;
  EXPECT_EQ(p.eval("function f(a, b) { const v = dbg.frameVariables(1); return Object.keys(v).join('|') + ':' +"
                   " Object.keys(v.local.properties).join() + ':' + v.global.type; } f(1, 2)"),
            "local|closure|global:this,a,b:Object");
  EXPECT_EQ(p.eval("const v0 = dbg.frameVariables(0); v0.local.length + ',' + v0.closure.length"), "0,0");
  EXPECT_EQ(
      p.eval("function named() { return dbg.callStackAt(0); }\nconst s = named();"
             "[Object.keys(s).join('|'), s.isNative, s.functionName, s.functionLineNo, s.fileName, s.lineNo].join()"),
      "isNative|functionName|functionLineNo|fileName|lineNo,false,named,1,<test>,1");
  EXPECT_EQ(p.eval("const n = dbg.callStackAt(-1); [n.isNative, n.fileName, n.lineNo].join()"), "true,,-1");
  EXPECT_EQ(p.eval("const z = dbg.callStackAt(1000); [z.isNative, z.lineNo].join()"), "false,0");
}

// --- element inspection ------------------------------------------------------------------------------

const char* inspect_markup =
    "<html><head><style>#a { color: #ff0000; background-color: #0000ff80 } #b { color: green; border-top-color: "
    "currentColor }</style></head><body>"
    "<div id=\"a\"></div><p></p><p id=\"b\" key=\"k1\"></p>"
    "<span id=\"it's ]x y\"></span><i key=\"a'b]\\c\"></i><em id=\"1x\"></em></body></html>";

TEST(DebugModule, UIDsNameElementsAndReadBack) {
  debug_page p(inspect_markup);
  p.bind("body=body a=#a p2=p b=#b span=span i=i em=em");
  const page_case cases[] = {
      {"dbg.getUIDofElement(document)", "html"},
      {"dbg.getUIDofElement(body)", "html>body:nth-child(2)"},
      {"dbg.getUIDofElement(a)", "html>body:nth-child(2)>div#a:nth-child(1)"},
      {"dbg.getUIDofElement(p2)", "html>body:nth-child(2)>p:nth-child(2)"},
      {"dbg.getUIDofElement(b)", "html>body:nth-child(2)>p#b[key='k1']"},
      // ids and keys that a selector would read as syntax are escaped
      {"dbg.getUIDofElement(span)", "html>body:nth-child(2)>span#it\\'s\\ \\]x\\ y:nth-child(4)"},
      {"dbg.getUIDofElement(i)", "html>body:nth-child(2)>i[key='a\\'b]\\\\c']"},
      {"dbg.getUIDofElement(em)", "html>body:nth-child(2)>em#\\000031x:nth-child(6)"},
      {"[document, body, a, p2, b, span, i, em].map(e => dbg.getElementByUID(dbg.getUIDofElement(e)) === e).join()",
       "true,true,true,true,true,true,true,true"},
      {"dbg.getElementByUID('') === null && dbg.getElementByUID('<p>') === null && dbg.getElementByUID('html>nav') "
       "=== null",
       "true"},
      {"dbg.getUIDofElement(null)", ""},
      {"try { dbg.getUIDofElement({}); } catch (e) { e.message }", "Element expected"},
  };
  for (const page_case& pc : cases) EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
}

TEST(DebugModule, AUIDNamesThePlaceNotTheElement) {
  debug_page p(inspect_markup);
  p.bind("body=body a=#a p2=p");
  // a sibling before it: the same tag now at that place
  EXPECT_EQ(p.eval("globalThis.uid = dbg.getUIDofElement(p2); p2.insertAdjacentHTML('beforebegin', '<p></p>');"
                   "const now = dbg.getElementByUID(uid); now !== p2 && now.tag"),
            "p");
  // another tag at that place: nothing
  EXPECT_EQ(p.eval("a.insertAdjacentHTML('beforebegin', '<p></p>'); dbg.getElementByUID(uid)"), "null");
}

TEST(DebugModule, ChildrenParentsAndHighlight) {
  debug_page p(inspect_markup);
  p.bind("body=body a=#a");
  const page_case cases[] = {
      {"dbg.elementNodes(null)", "null"},
      {"const l = dbg.elementNodes(body); l.length + ':' + (l[0] === a)", "6:true"},
      {"dbg.nodeParent(a) === body && dbg.nodeParent(null) === null", "true"},
      {"[dbg.highlightElement(a), dbg.highlightedElement() === a, dbg.highlightElement(null),"
       " dbg.highlightedElement()].join()",
       "true,true,false,"},
  };
  for (const page_case& pc : cases) EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  // an element of another view marks nothing and takes the highlight off
  debug_page other(inspect_markup);
  EXPECT_EQ(p.eval("dbg.highlightElement(a)"), "true");
  EXPECT_FALSE(other.v->highlight_element(p.find("#a")));
  EXPECT_EQ(other.v->highlighted_element(), nullptr);
}

TEST(DebugModule, StyleRulesShowColoursAsWrittenAndResolved) {
  debug_page p(inspect_markup);
  p.bind("a=#a b=#b");
  EXPECT_EQ(p.eval("const s = dbg.getStyleRulesOfElement(a); Object.keys(s).join()"),
            "appliedStyleRules,usedStyleProperties");
  // a rule shows its colours as the sheet gave them (a literal colour by its
  // text, currentColor unresolved); the computed style resolves them
  EXPECT_EQ(p.eval("const r = dbg.getStyleRulesOfElement(a).appliedStyleRules.find(r => r.type === 'style-rule');"
                   "[r.selector, typeof r.lineNo, r.properties.color, r.properties['background-color']].join()"),
            "#a,number,rgb(255,0,0),rgba(0,0,255,50%)");
  EXPECT_EQ(p.eval("const s2 = dbg.getStyleRulesOfElement(b);"
                   "const r2 = s2.appliedStyleRules.find(r => r.type === 'style-rule');"
                   "r2.properties['border-top-color'].startsWith('currentcolor') + ' ' +"
                   " s2.usedStyleProperties['border-top-color']"),
            "true rgb(0,128,0)");
  EXPECT_EQ(p.eval("const u = dbg.getStyleRulesOfElement(a).usedStyleProperties;"
                   "u.color + ' ' + u['background-color']"),
            "rgb(255,0,0) rgba(0,0,255,50%)");
}

TEST(DebugModule, ContainerIdIsTheViewByAll64Bits) {
  debug_page p;
  const std::string id = p.eval("const c = dbg.containerId(); typeof c + ':' + (c === dbg.containerId()) + ':' + c");
  EXPECT_EQ(id, "bigint:true:" + std::to_string(int64_t(reinterpret_cast<uintptr_t>(p.v.ptr()))));
  debug_page other;
  EXPECT_NE(other.eval("String(dbg.containerId())"), p.eval("String(dbg.containerId())"));
}

// A document hosted in an element (as a frame hosts its content) names
// that element as its container, not the view both documents share.
TEST(DebugModule, AFramedDocumentsContainerIsItsHost) {
  debug_page p("<html><body><div id=\"host\"></div></body></html>");
  html::element* host = p.find("#host");
  ASSERT_NE(host, nullptr);
  tool::handle<html::document> inner(
      new html::document(tool::string("file:///app/inner.htm"), html::tag_id(html::tag::T_HTML)));
  inner->trust_level = html::trust::trusted;
  inner->set_view(p.v);
  host->append_child(inner, p.v);
  dvjs::context* ic = dvjs::create_context(p.v, inner);
  const std::string text =
      "import * as d from '@debug';\n"
      "globalThis.id = String(d.containerId()) + ':' + (d.containerId() === d.containerId());\n";
  ASSERT_TRUE(ic->run_text(tool::slice<char>(text.c_str(), uint32_t(text.size())),
                           tool::slice<char>("file:///app/inner.js", 20), 1, true))
      << p.lines();
  dvjs::hvalue g(JS_GetGlobalObject(ic->xcontext::context));
  dvjs::hvalue id(JS_GetPropertyStr(ic->xcontext::context, g, "id"));
  const std::string inner_id = dvjs::from_js<tool::string>(ic->xcontext::context, id).c_str();
  EXPECT_EQ(inner_id, std::to_string(int64_t(reinterpret_cast<uintptr_t>(host))) + ":true");
  EXPECT_NE(inner_id.substr(0, inner_id.find(':')), p.eval("String(dbg.containerId())"));
  g = dvjs::hvalue();
  id = dvjs::hvalue();
  inner->release_context(nullptr);
  host->remove_child(inner, true, p.v);
}

}  // namespace
}  // namespace dravin_test
