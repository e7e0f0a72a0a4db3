// The machine modules "@path", "@env" and "@process" in a headless
// document: who may import them, the path operations as tables of rows,
// programs started with an argument vector, environment variables seen by
// both modules, and the standard folders with HOME and XDG pinned.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/modules/xurl.h"
#include "engine/xdomjs/xbootstrap.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "tests/support/script_page.h"

namespace dravin_test {
namespace {

// Sets the process-wide feature mask for the life of the object and puts the former one back
// afterwards. Objects whose lives overlap must end in reverse order, or a stale mask is left
// behind.
struct granted_features {
  explicit granted_features(uint32_t mask) : saved(tool::runtime_features) { tool::runtime_features = mask; }
  ~granted_features() { tool::runtime_features = saved; }
  uint32_t saved;
};

// A page whose module put the three modules' namespaces and the default
// exports on globals: P (path default), E (env namespace), R (process
// default), Rn (process namespace).
struct module_page : granted_features, script_page {
  // Bases are built in the order they are declared, so the mask is in force before the page and
  // its script context exist, and it is restored only after the page is gone.
  explicit module_page(const std::string& url = "file:///app/index.htm", uint32_t features = 15)
      : granted_features(features), script_page("<html><body></body></html>", url) {}
  // Runs the text as a module of a local file. Names bound by import are private to that module,
  // so whatever later eval calls need must be put on globalThis by the text itself.
  bool run_module(const std::string& text) {
    // 19 is the length of the file name literal and must change along with it.
    return c->run_text(tool::slice<char>(text.c_str(), uint32_t(text.size())),
                       tool::slice<char>("file:///app/main.js", 19), 1, true);
  }
  // Puts the modules where rows can reach them. A failed ASSERT here leaves only this function;
  // the test goes on and its rows then fail because P, E or R is missing.
  void import_all() {
    ASSERT_TRUE(
        run_module("import P from '@path'; import * as E from '@env';\n"
                   "import R, * as Rn from '@process';\n"
                   "Object.assign(globalThis, {P, E, R, Rn});"))
        << lines();
  }
};

// Tries every module in every document. Access needs both a local document and the feature mask: a
// file document with mask 0 is refused just as a network one is, and with the same message. A
// server on the loopback address counts as network.
TEST(MachineModules, WhoMayImportThem) {
  struct gate_case {
    const char* module;
    // A namespace sorts its keys by character code, so capitals come first: DEVICE, OS and
    // PLATFORM stand before arguments. A new export must be added at its sorted place.
    const char* names;  // the namespace's keys (sorted, as a namespace lists them)
  } modules[] = {
      {"@path", "basename,default,delimeter,dirname,extname,format,isAbsolute,join,normalize,parse,relative,sep"},
      {"@env",
       "DEVICE,OS,PLATFORM,arguments,country,domainName,exec,home,homeURL,language,launch,machineName,path,"
       "pathURL,userName,variable"},
      {"@process", "argv,browser,cwd,default,env,pid,title"},
      {"@url", "URL,fileURLToPath,parse,pathToFileURL"},
  };
  struct doc_case {
    const char* url;
    uint32_t features;
    bool allowed;
  } docs[] = {
      {"file:///app/index.htm", 15, true},
      {"https://example.com/app.htm", 15, false},
      {"http://127.0.0.1:8080/app.htm", 15, false},
      {"file:///app/index.htm", 0, false},
  };
  for (const gate_case& g : modules)
    for (const doc_case& d : docs) {
      // A fresh page for each pair, so a names global left by an allowed import cannot hide a
      // refusal.
      module_page p(d.url, d.features);
      // An import that is refused stops the whole module before its body runs, so names is set
      // only where the import succeeded. That is why the result of run_module is not checked here.
      p.run_module(std::string("import * as m from '") + g.module + "'; globalThis.names = Object.keys(m).join();");
      if (d.allowed) {
        EXPECT_EQ(p.eval("names"), g.names) << g.module << " " << d.url << p.lines();
      } else {
        EXPECT_EQ(p.eval("typeof names"), "undefined") << g.module << " " << d.url;
        // The reason must also reach the page's output, so that a refusal is not silent.
        EXPECT_NE(p.lines().find(std::string("TypeError: \"") + g.module +
                                 "\" is not available to documents loaded from the network"),
                  std::string::npos)
            << p.lines();
      }
    }
}

// The windowless context has the machine modules and navigator, but
// neither CSS nor Clipboard.
TEST(MachineModules, TheBootstrapContextHasThem) {
  // Declared before the context so that the mask is in place when the context is built and
  // outlives it.
  granted_features features(15);
  tool::handle<dvjs::bootstrap_context> c(new dvjs::bootstrap_context(nullptr));
  JSContext* ctx = c->xcontext::context;
  const char* code =
      "import * as a from '@path'; import * as b from '@env'; import * as u from '@url'; import * as d from '@process';"
      "globalThis.seen = [a, b, u, d].map(m => Object.keys(m).length).join() + ' ' + typeof navigator + ' ' +"
      " typeof CSS + ' ' + typeof Clipboard + ' ' + typeof Intl.Collator;";
  // The module hands its findings over in one global string, since its own bindings cannot be read
  // from outside.
  JSValue r = JS_Eval(ctx, code, strlen(code), "file:///app/boot.js", JS_EVAL_TYPE_MODULE);
  EXPECT_FALSE(JS_IsException(r));
  JS_FreeValue(ctx, r);
  // A job may queue further jobs, so the loop goes on until a round runs none; only then is the
  // global read.
  while (dvjs::run_pending_jobs(JS_GetRuntime(ctx)) > 0) {
  }
  // The global object, the property value and the C string are each owned by this test and must
  // all be released before the context is closed.
  JSValue g = JS_GetGlobalObject(ctx);
  JSValue seen = JS_GetPropertyStr(ctx, g, "seen");
  const char* text = JS_ToCString(ctx, seen);
  // The four numbers are the sizes of the namespaces of @path, @env, @url and @process, the
  // default export included, so a new export changes this text as well as the lists in
  // WhoMayImportThem.
  EXPECT_STREQ(text, "12,16,4,7 object undefined undefined function");
  JS_FreeCString(ctx, text);
  JS_FreeValue(ctx, seen);
  JS_FreeValue(ctx, g);
  c->close();  // as the script runner ends its context
}

// The gate covers the import of '@url' and not the global class, so a network document can still
// parse URLs.
TEST(MachineModules, TheGlobalUrlStaysWhereTheModuleIsRefused) {
  module_page p("https://example.com/app.htm");
  EXPECT_EQ(p.eval("new URL('http://a/b').hostname"), "a");
}

// Unlike a namespace, a default export is an ordinary object whose own names come in the order
// they were defined, so this test notices a reordering that the sorted lists cannot.
TEST(MachineModules, DefaultExportsListTheirMembersInOrder) {
  module_page p;
  p.import_all();
  EXPECT_EQ(p.eval("Object.keys(P).join()"), "");  // the functions are not enumerable
  EXPECT_EQ(p.eval("Object.getOwnPropertyNames(P).join()"),
            "delimeter,sep,basename,dirname,extname,format,isAbsolute,join,normalize,parse,relative");
  EXPECT_EQ(p.eval("Object.getOwnPropertyNames(R).join()"), "title,browser,env,argv,pid,cwd");
  // The separators are strings, so the two function lengths are appended as text: "/" + ":" + 2 +
  // 2 gives "/:22".
  EXPECT_EQ(p.eval("P.sep + P.delimeter + P.basename.length + P.relative.length"), "/:22");
  EXPECT_EQ(p.eval("E.OS + ' ' + E.PLATFORM + ' ' + E.DEVICE"), "Linux Linux desktop");
  // '@env' has no default export, so asking for one fails when the module is linked. The global E
  // set by import_all plays no part.
  EXPECT_FALSE(p.run_module("import E from '@env';"));
}

// Both pointers are borrowed, so a row built from a std::string needs that string to live as long
// as the table.
struct path_row {
  const char* call;
  const char* result;
};

// Pins results that differ from what users of similar path libraries may expect. dirname('/a') is
// empty, and normalize keeps a doubled slash and any leading '..'. extname works from the last dot
// of the whole text, so 'a.b/c' gives '.b/c'. parse always reports the root '/' and returns empty
// parts once a name is longer than 255. relative compares whole segments, so '/ab/c' and '/a/c'
// share nothing and the target comes back unchanged.
TEST(PathModule, Rows) {
  module_page p;
  p.import_all();
  const path_row rows[] = {
      // basename: a backslash is part of a POSIX name
      {"P.basename('C:\\\\dir\\\\file.txt')", "C:\\dir\\file.txt"},
      {"P.basename('/a/b/')", ""},
      {"P.basename('/a/b.txt', '.txt')", "b"},
      {"P.basename('x', 'x')", ""},
      {"P.basename('/a/b.txt', 4)", "b.txt"},
      {"P.basename('/a/b.txt', '.md')", "b.txt"},
      // dirname
      {"P.dirname('/a/b/c')", "/a/b"},
      {"P.dirname('/a/b/')", "/a"},
      {"P.dirname('x\\\\y')", "x\\y"},
      {"P.dirname('/a')", ""},
      {"P.dirname('/')", ""},
      {"P.dirname('file.txt')", "file.txt"},
      // extname
      {"P.extname('file.tar.gz')", ".gz"},
      {"P.extname('file')", ""},
      {"P.extname('file.')", ""},
      {"P.extname('.profile')", ""},
      {"P.extname('/home/.profile')", ".profile"},
      {"P.extname('a.b/c')", ".b/c"},
      // normalize
      {"P.normalize('/a/./b/../c')", "/a/c"},
      {"P.normalize('a//b')", "a//b"},
      {"P.normalize('../x')", "../x"},
      {"P.normalize('a/b/')", "a/b/"},
      {"P.normalize('.')", ""},
      {"P.normalize('./')", "/"},
      {"P.normalize('/')", "/"},
      {"P.normalize('')", ""},
      {"P.normalize('a/../../b')", "../b"},
      {"P.normalize('/../a')", "/../a"},
      // join
      {"P.join('/a', 'b', '../c')", "/a/c"},
      {"P.join('a', '/b')", "a/b"},
      {"P.join('a/', '/b')", "a//b"},
      {"P.join('a', '')", "a/"},
      {"P.join()", ""},
      {"P.join('x\\\\a', 'b')", "x\\a/b"},
      {"P.join('a', 1, null)", "a/1/null"},
      // isAbsolute
      {"P.isAbsolute('/x')", "true"},
      {"P.isAbsolute('x/y')", "false"},
      {"P.isAbsolute('C:/x')", "false"},
      {"P.isAbsolute('')", "false"},
      // format
      {"P.format({dir: '/home/u', base: 'f.txt'})", "/home/u/f.txt"},
      {"P.format({dir: '/home/u/', name: 'f', ext: 'txt'})", "/home/u/f.txt"},
      {"P.format({dir: '/home/u', name: 'f', ext: '.txt'})", "/home/u/f.txt"},
      {"P.format({root: '/', base: 'f.txt'})", "/f.txt"},
      {"P.format({base: 'f.txt'})", "/f.txt"},
      {"P.format({dir: null, base: 'f'})", "null/f"},
      {"P.format('x')", "throw: TypeError: path object expected"},
      {"P.format()", "throw: TypeError: path object expected"},
      // parse
      {"JSON.stringify(P.parse('/home/u/f.txt'))",
       R"({"root":"/","dir":"/home/u/","base":"f.txt","ext":".txt","name":"f"})"},
      {"JSON.stringify(P.parse('w/r.tar.gz'))",
       R"({"root":"/","dir":"/w/","base":"r.tar.gz","ext":".gz","name":"r.tar"})"},
      {"JSON.stringify(P.parse('f'))", R"({"root":"/","dir":"/","base":"f","ext":"","name":"f"})"},
      {"JSON.stringify(P.parse('/a/.rc'))", R"({"root":"/","dir":"/a/","base":".rc","ext":".rc","name":""})"},
      {"JSON.stringify(P.parse('/a/' + 'n'.repeat(256)))", R"({"root":"/","dir":"/","base":"","ext":"","name":""})"},
      {"P.parse('/a/' + 'n'.repeat(255)).name.length", "255"},
      // relative: case matters on POSIX file systems
      {"P.relative('/a/b/c', '/a/d/e')", "../d/e"},
      {"P.relative('/a/b', '/a/b')", "."},
      {"P.relative('/a/b', '/a/c')", "c"},
      {"P.relative('/a/b/', '/a/c')", "c"},
      {"P.relative('/a', '/a/b')", "b"},
      {"P.relative('/A/b/c', '/a/B/d')", "/a/B/d"},
      {"P.relative('/a/b/c', '/a/B/d')", "../B/d"},
      {"P.relative('/x', '/y')", "/y"},
      {"P.relative('/ab/c', '/a/c')", "/a/c"},
      {"P.relative('/a/b/c/d', '/a/x/')", "../../x"},
  };
  // Rows run in one page, and the call is printed because many of them expect the same short text.
  for (const path_row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// Setters take a value with or without its punctuation: '/c/d' and 'c/d' give the same pathname,
// 'https:' and 'https' the same protocol. toString is put together from the current parts while
// href is not, so the two differ after a change.
TEST(UrlClass, Rows) {
  module_page p;
  ASSERT_TRUE(p.run_module("import * as U from '@url'; globalThis.U = U;")) << p.lines();
  // u has an explicit port and s has none, so s shows the default: port reads 443, yet host leaves
  // it out.
  p.eval("globalThis.u = new URL('http://host:8080/a/b.txt?x=1'); globalThis.s = new URL('https://host/a#top');");
  const path_row rows[] = {
      {"[u.protocol, u.hostname, u.host, u.port, u.pathname, u.search, u.hash].join('|')",
       "http:|host|host:8080|8080|/a/b.txt|?x=1|"},
      {"[u.filename, u.dir, u.extension, u.origin, u.guessMimeType(), u.toString()].join('|')",
       "b.txt|/a/|txt|http://host:8080|text/plain|http://host:8080/a/b.txt?x=1"},
      {"[s.port, s.host, s.hash, s.origin].join('|')", "443|host|#top|https://host"},
      {"typeof u.port", "number"},
      {"new URL('b.txt', 'http://host/a/index.htm').href", "http://host/a/b.txt"},
      {"new URL('b.txt', '').href", "b.txt"},
      {"new URL('http://u:pw@h/').password", "pw"},
      {"new URL('http://h/x.JPG').guessMimeType() + '|' + new URL('http://h/x.zzq').guessMimeType()", "|"},
      {"new URL('http://h/x').guessMimeType()", ""},
      // setters change one part; href stays the text parsed
      {"var a = new URL('http://h/p?q#f'); a.pathname = '/c/d'; var b = new URL('http://h/p'); b.pathname = 'c/d';"
       "a.pathname + b.pathname + a.href",
       "/c/d/c/dhttp://h/p?q#f"},
      {"var a = new URL('http://h/p'); a.protocol = 'https:'; var b = new URL('http://h/p'); b.protocol = 'https';"
       "a.protocol + b.protocol + a.toString() + ' ' + a.href",
       "https:https:https://h/p http://h/p"},
      {"var a = new URL('http://h/p'); a.hash = '#x'; var b = new URL('http://h/p'); b.hash = 'x';"
       "a.hash + b.hash + ' ' + a.toString() + ' ' + a.href",
       "#x#x http://h/p#x http://h/p"},
      {"var a = new URL('http://h/p?q=1#f'); a.search = ''; a.search + '|' + a.toString() + '|' + a.href",
       "|http://h/p#f|http://h/p?q=1#f"},
      {"var a = new URL('http://h/p?q=1#f'); a.search = '?z'; a.hash = ''; a.toString()", "http://h/p?z"},
      {"Object.prototype.toString.call(new URL('http://h/p'))", "[object http://h/p]"},
      {"Object.getOwnPropertyDescriptor(URL.prototype, 'href').get.call(URL.prototype)",
       "throw: TypeError: URL was deleted"},
      {"Object.getOwnPropertyDescriptor(URL.prototype, 'hostname').get.call('http://str/x')", "str"},
      {"U.fileURLToPath(5)", "throw: TypeError: URL was deleted"},
      {"U.fileURLToPath()", "throw: TypeError: URL was deleted"},
      // paths and file URLs
      {"typeof URL.fromPath('/tmp/a b') + ' ' + (U.pathToFileURL('/tmp/a b') instanceof URL)", "string true"},
      {"URL.fromPath('/tmp/a b')", "file:///tmp/a%20b"},
      {"U.pathToFileURL('/tmp/a b').href", "file:///tmp/a%20b"},
      {"URL.toPath('file:///tmp/a%20b') + '|' + U.fileURLToPath('file:///tmp/a%20b')", "/tmp/a b|/tmp/a b"},
      {"U.fileURLToPath(new URL('file:///x/y%C3%A9'))", "/x/y\u00e9"},
      {"U.parse('http://h:81/z', true, true).host", "h:81"},
      // network URLs as the URL standard parses them; what it fails throws
      {"var n = new URL('HTTP://0x7f.1:8080/a b/../c?d e#f g'); [n.href, n.hostname, n.port, n.pathname, n.search,"
       " n.hash, n.origin].join('|')",
       "http://127.0.0.1:8080/c?d%20e#f%20g|127.0.0.1|8080|/c|?d%20e|#f%20g|http://127.0.0.1:8080"},
      {"new URL('https://M\u00fcnchen.DE/').host", "xn--mnchen-3ya.de"},
      {"new URL('//h/x', 'http://a/b').href", "http://h/x"},
      {"new URL('?q', 'http://a/b/c').href", "http://a/b/c?q"},
      {"new URL('http://h:83616/');", "throw: TypeError: Invalid URL: http://h:83616/"},
      {"U.parse('http://a b/');", "throw: TypeError: Invalid URL: http://a b/"},
      {"new URL('this://app/a b').href", "this://app/a b"},
      {"U.URL === URL", "true"},
      {"Object.getOwnPropertyDescriptor(globalThis, 'URL').writable", "false"},
  };
  for (const path_row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// The buffer is 64 bytes, terminating zero included. A slash and 62 letters make 63 characters and
// just fit; one more letter must give -1 and not a shortened path. A number is refused too and is
// not turned into text.
TEST(UrlClass, PathFromValueNeverCutsAPath) {
  module_page p;
  char buf[64];
  memset(buf, 'z', sizeof buf);
  struct value_case {
    const char* script;
    int answer;
    // Null where there is no text to compare: the call fails, or only the length of the result is
    // checked.
    const char* path;  // what the buffer holds afterwards
  } cases[] = {
      {"'file:///tmp/a%20b'", 0, "/tmp/a b"}, {"'/plain/path'", 0, "/plain/path"}, {"42", -1, nullptr},
      {"'/' + 'x'.repeat(63)", -1, nullptr},  // 65 bytes with its zero: one too many
      {"'/' + 'x'.repeat(62)", 0, nullptr},
  };
  for (const value_case& vc : cases) {
    // Refilled for each case, so that a first byte still 'z' shows the failing call did not begin
    // to write, and no earlier path can pass for this one's result.
    memset(buf, 'z', sizeof buf);
    // The value belongs to the test, so it is freed after the call whatever the answer was.
    JSValue v = JS_Eval(p.ctx(), vc.script, strlen(vc.script), "<v>", 0);
    EXPECT_EQ(js_path_from_value(p.ctx(), v, buf, sizeof buf), vc.answer) << vc.script;
    JS_FreeValue(p.ctx(), v);
    // An answer of 0 without a path is the longest text that fits, so 63 characters must be there
    // in full.
    if (vc.answer != 0)
      EXPECT_EQ(buf[0], 'z') << vc.script;  // untouched
    else if (vc.path)
      EXPECT_STREQ(buf, vc.path);
    else
      EXPECT_EQ(strlen(buf), 63u);
  }
}

// Pins a variable for the test's life.
struct pinned_variable {
  // The old value is copied before setenv runs, because the pointer from getenv refers to the
  // environment itself and may not survive the change.
  pinned_variable(const char* n, const char* value) : name(n) {
    const char* old = getenv(n);
    had = old != nullptr;
    if (had) saved = old;
    setenv(n, value, 1);
  }
  // A variable that was not set before is removed and not left empty, since code that reads it can
  // tell the two apart.
  ~pinned_variable() {
    if (had)
      setenv(name, saved.c_str(), 1);
    else
      unsetenv(name);
  }
  // Only the pointer is kept and the destructor uses it again, so the name must outlive the
  // object; the literals passed here do.
  const char* name;
  bool had = false;
  std::string saved;
};

// A started program runs on its own, so its output has to be waited for: up to 500 tries 10 ms
// apart, about 5 seconds. On timeout it returns a text that no expected output equals, which makes
// the caller's comparison fail with a readable message.
std::string wait_for_file(const std::string& file) {
  for (int i = 0; i < 500; ++i) {
    // Opened anew on each try; while the file does not exist yet the read gives an empty string
    // and the loop goes on.
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    // The closing newline is the writer's last byte, so a file caught half written is not taken
    // for the whole. A program whose output lacks that newline would run into the timeout.
    if (s.size() && s.back() == '\n') return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(nothing written)";
}

// Has a real program write its arguments back as JSON, so that spaces, quotes, an empty argument,
// a tab, a backslash and a non-ASCII letter are each seen to arrive as one unchanged argument.
TEST(EnvModule, ExecPassesEveryArgumentExactly) {
  module_page p;
  p.import_all();
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/dravin_exec_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/argv.json";
  p.eval("globalThis.out = '" + out + "'");
  // With -c, sys.argv[1] is the output file and the arguments under test start at index 2. The
  // newline passes through three languages: four backslashes here become two in the script's
  // literal and one in the Python source, which reads it as a line end.
  const std::string writer =
      "import sys, json; f = open(sys.argv[1], 'w'); f.write(json.dumps(sys.argv[2:]) + '\\\\n'); f.close()";
  // The program text is wrapped in double quotes, so it must not contain any itself.
  p.eval("globalThis.writer = " + std::string("\"") + writer + "\"");
  EXPECT_EQ(p.eval("E.exec('python3', '-c', writer, out, 'a b', '\"quoted\" x', '', 'tab\\there', '\\\\', '\\u00e9')"),
            "0");
  // json.dumps writes non-ASCII letters as escapes, so the expected line holds a backslash
  // sequence for the last argument and not the letter.
  EXPECT_EQ(wait_for_file(out), "[\"a b\", \"\\\"quoted\\\" x\", \"\", \"tab\\there\", \"\\\\\", \"\\u00e9\"]\n");
  // The file goes first because rmdir removes only an empty folder.
  unlink(out.c_str());
  rmdir(dir);
  // A program that cannot be found is reported by the returned number and does not throw; a call
  // with no program name at all does.
  const path_row rows[] = {
      {"E.exec('dravin-no-such-program-here')", "2"},
      {"E.exec('/nonexistent/folder/prog', 'x')", "2"},
      {"E.exec()", "throw: TypeError: no executable name"},
      {"E.launch('')", "false"},
  };
  for (const path_row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// The rows depend on their order: each reads what those before it left. A call that sets a value
// returns an empty string and not the old value, null removes the variable, and 10000 letters
// check that long values are not cut by either module.
TEST(EnvModule, VariablesAreSeenByBothModules) {
  module_page p;
  p.import_all();
  // The variable may have been inherited from whoever started the test, and the first row expects
  // it unset.
  unsetenv("DRAVIN_TEST_VAR");
  const path_row rows[] = {
      {"E.variable('DRAVIN_TEST_VAR')", ""},
      {"E.variable('DRAVIN_TEST_VAR', 'v\\u00e9 1')", ""},
      {"E.variable('DRAVIN_TEST_VAR')", "v\u00e9 1"},
      {"R.env.DRAVIN_TEST_VAR", "v\u00e9 1"},
      {"E.variable('DRAVIN_TEST_VAR', 'x'.repeat(10000)); E.variable('DRAVIN_TEST_VAR').length", "10000"},
      {"R.env.DRAVIN_TEST_VAR.length", "10000"},
      {"E.variable('DRAVIN_TEST_VAR', null)", ""},
      {"E.variable('DRAVIN_TEST_VAR')", ""},
      {"'DRAVIN_TEST_VAR' in R.env", "false"},
      {"E.variable('DRAVIN_TEST_VAR', 5)", "throw: TypeError: string expected"},
      {"E.variable('DRAVIN_TEST_VAR', {})", "throw: TypeError: string expected"},
      {"E.variable('DRAVIN_TEST_VAR', undefined)", ""},
  };
  for (const path_row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
  // Asks the process itself, so the removal is shown to have reached the real environment and not
  // just what the modules report.
  EXPECT_EQ(getenv("DRAVIN_TEST_VAR"), nullptr);
}

// The pins come before the page, so it is built with them in force and destroyed before they are
// undone. Without them the results would depend on the folders of the user running the test.
TEST(EnvModule, FoldersWithHomeAndXdgPinned) {
  pinned_variable home("HOME", "/tmp/dravin-home");
  pinned_variable docs("XDG_DOCUMENTS_DIR", "/tmp/dravin-home/Papers");
  // Keeps the lookup away from that user's own configuration folder, where other places for these
  // folders may be set.
  pinned_variable config("XDG_CONFIG_HOME", "/tmp/dravin-home/no-config");
  // A relative value is not accepted, so music falls back to the Music folder under HOME.
  pinned_variable music("XDG_MUSIC_DIR", "relative/is/ignored");
  module_page p;
  p.import_all();
  // A folder asked for alone ends in a slash, except downloads. A second argument is appended and
  // normalized even if it starts with a slash, so '/f.txt' lands inside the documents folder.
  // Names are matched by case: 'Documents' throws.
  const path_row rows[] = {
      {"E.path('home')", "/tmp/dravin-home/"},
      {"E.path('USER_HOME', 'a/./b/../c')", "/tmp/dravin-home/a/c"},
      {"E.path('documents')", "/tmp/dravin-home/Papers/"},
      {"E.path('USER_DOCUMENTS', '/f.txt')", "/tmp/dravin-home/Papers/f.txt"},
      {"E.path('music')", "/tmp/dravin-home/Music/"},
      {"E.path('root')", "/"},
      {"E.path('downloads').endsWith('/')", "false"},
      {"E.pathURL('documents', 'a b.txt')", "file:///tmp/dravin-home/Papers/a%20b.txt"},
      {"E.path('Documents')", "throw: TypeError: #Documents is not a valid name"},
      {"E.path()", "throw: TypeError: # is not a valid name"},
      {"E.pathURL('nope')", "throw: TypeError: #nope is not a valid name"},
  };
  for (const path_row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// The expected folder is worked out from the running executable, so the test holds wherever the
// program is built.
TEST(EnvModule, HomeIsTheProgramsFolder) {
  module_page p;
  p.import_all();
  // The text is copied into exe while the temporary tool::string still exists; keeping only its
  // c_str() would leave a dangling pointer.
  std::string exe = tool::string(tool::get_executable_path()).c_str();
  // Adding 1 keeps the slash: "/opt/t/prog" gives "/opt/t/".
  const std::string folder = exe.substr(0, exe.rfind('/') + 1);
  // These rows own their text, unlike path_row, because the expected values are joined at run
  // time.
  const std::string rows[][2] = {
      {"E.home()", folder},
      {"E.home('/x/y') === E.home('x/y')", "true"},
      {"E.home('a/../b/./c')", folder + "b/c"},
      {"E.homeURL('d e').startsWith('file://')", "true"},
      {"E.homeURL('d e').endsWith('/d%20e')", "true"},
  };
  for (const auto& r : rows) EXPECT_EQ(p.eval(r[0]), r[1]) << r[0];
}

// Checks that the default export, the namespace and '@env' agree with one another and with the
// system. Each read of env builds a new object with equal content, and assigning to pid neither
// throws nor changes it.
TEST(ProcessModule, Members) {
  module_page p;
  p.import_all();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Kept in a variable because two rows point into its characters.
  const std::string pid = std::to_string(getpid());
  const path_row rows[] = {
      {"R.browser + Rn.browser", "dravindravin"},
      {"R.pid", pid.c_str()},
      {"R.pid === R.pid && Rn.pid === R.pid", "true"},
      {"R.env !== R.env && JSON.stringify(R.env) === JSON.stringify(R.env)", "true"},
      {"R.cwd()", cwd},
      {"typeof Rn.cwd + (Rn.cwd() === R.cwd())", "functiontrue"},
      {"typeof R.title", "string"},
      {"Array.isArray(R.argv) && Array.isArray(E.arguments())", "true"},
      {"JSON.stringify(R.argv) === JSON.stringify(E.arguments())", "true"},
      {"R.pid = 1; R.pid", pid.c_str()},
  };
  for (const path_row& r : rows) EXPECT_EQ(p.eval(r.call), r.result) << r.call;
}

// Builds a working folder of 22 + 12 * 201 = 2434 characters: the base name, then twelve times a
// slash and 200 letters. That is beyond 2048 but still fits the 4096-byte buffers used in these
// tests.
TEST(ProcessModule, LongWorkingFolderIsReadWhole) {
  module_page p;
  p.import_all();
  char base[] = "/tmp/dravin_cwd_XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  char old[4096];
  // Taken before the first chdir, since the working folder belongs to the whole process and has to
  // be put back for the tests that follow.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  std::string deep = base;
  ASSERT_EQ(chdir(base), 0);
  // Goes down one level at a time with relative names, so each call gets only a short path; deep
  // records the absolute path alongside.
  for (int i = 0; i < 12; ++i) {
    const std::string seg(200, char('a' + i));
    ASSERT_EQ(mkdir(seg.c_str(), 0700), 0);
    ASSERT_EQ(chdir(seg.c_str()), 0);
    deep += "/" + seg;
  }
  // Read while still inside the deepest folder, but compared only after the way back, so the
  // process does not stand in a tree that is about to be removed.
  const std::string got = p.eval("R.cwd()");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(got, deep);
  // Guards the test itself: with fewer or shorter segments the comparison above could pass without
  // ever reaching the length in question.
  EXPECT_GT(got.size(), 2048u);
  // The folders are nested, so they need a recursive removal; rmdir on the base would fail.
  std::string cmd = std::string("rm -rf ") + base;
  EXPECT_EQ(system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace dravin_test
