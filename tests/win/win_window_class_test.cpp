// The script class Window through a window's life: opening windows with
// `new Window`, the errors of bad parameters, the Window object each window
// keeps, the static members, and a Window kept after its window closed.
// Runs in the no-display process of the window tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_asset.h"
#include "engine/html/base/html_engine_options.h"
#include "engine/html/behaviors/html_ext_ctl.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xidle.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "engine/xdomjs/xmodules.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_window.h"

namespace {

std::string eval(html::view* v, const std::string& code) { return dravin_test::eval_in(v, code); }

// A host's native object of the class "probe", lent through a window-level
// handler as a host lends its own.
class probe : public dravin::om::asset<probe> {
 public:
  const dravin::om::passport* asset_get_passport() override {
    static dravin::om::passport pp{};
    pp.name = dravin::om::atom_of("probe");
    return &pp;
  }
  static uint32_t proc(void* tag, DV_HELEMENT, uint32_t group, void* params) {
    if (group != DV_HANDLE_SOM) return 0;
    auto* r = static_cast<dv_som_params*>(params);
    auto* self = static_cast<probe*>(tag);
    r->result = r->command == DV_SOM_GET_PASSPORT
                    ? static_cast<void*>(const_cast<dravin::om::passport*>(self->asset_get_passport()))
                    : static_cast<void*>(self->as_asset());
    return 1;
  }
};

using dravin_test::load_markup;

void drain() { dravin_test::drain_messages(std::chrono::milliseconds(5)); }

class WindowClass : public dravin_test::script_host_test {
 protected:
  void SetUp() override { open_host("<html><body>host</body></html>"); }
  struct creation_case {
    const char* params;
    const char* check;  // evaluated with `w` the new window
    const char* expected;
    const char* why;
  };
  // Opens a window from each case's parameters, checks it, closes it.
  template <size_t N> void check_new_windows(const creation_case (&cases)[N]) {
    for (const auto& c : cases) {
      const std::string code = std::string("(() => { const w = new Window(") + c.params + "); const r = String(" +
                               c.check + "); w.close(); return r })()";
      EXPECT_EQ(eval(host, code), c.expected) << c.params << ": " << c.why;
      drain();
    }
  }
};

TEST_F(WindowClass, CreationErrors) {
  const struct {
    const char* statement;
    const char* expected;
    const char* why;
  } cases[] = {
      {"new Window()", "TypeError: invalid window creation parameters", "no parameter object"},
      {"new Window('page.htm')", "TypeError: invalid window creation parameters", "a text is no parameter object"},
      {"new Window({})", "TypeError: either url or html are required", "nothing to show"},
      {"new Window({url: '', html: 5})", "TypeError: either url or html are required",
       "an empty url, and html that is neither text nor JSX"},
      {"new Window({html: ['html', null, null]})", "TypeError: either url or html are required",
       "an array shaped like a virtual node is none"},
      {"new Window({html: 'x', parent: {}})", "TypeError: Window was deleted", "a parent that is no Window"},
      {"new Window({html: 'x', width: {}})", "TypeError: Cannot coerce the value to length", "a size of no length"},
      {"new Window({html: 'x', alignment: Symbol()})", "TypeError: int expected", "an alignment of no integer"},
      {"Window.prototype.load.call({}, 'a.htm')", "TypeError: Window was deleted", "load needs a Window"},
      {"Object.getOwnPropertyDescriptor(Window.prototype, 'document').get.call(5)", "TypeError: Window was deleted",
       "document needs a Window"},
      {"if (Window.prototype.close.call({}) !== false) throw new Error('closed')", "ok",
       "close on no Window answers false"},
      {"if (Object.getOwnPropertyDescriptor(Window.prototype, 'isAlive').get.call(null)) throw new Error('alive')",
       "ok", "isAlive on no Window is false"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.statement), c.expected) << c.why;
  EXPECT_EQ(eval(host, "Window.all.length"), "1") << "no bad construction left a window behind";
}

// The members' kinds and declared lengths; the constants are enumerable
// and fixed.
TEST_F(WindowClass, MemberTables) {
  const char* const check =
      "(() => { const out = []; const d = (o, n) => Object.getOwnPropertyDescriptor(o, n);"
      " for (const [n, len] of [['move', 5], ['moveTo', 6], ['close', 1], ['addEventListener', 3],"
      "  ['dispatchEvent', 2], ['postEvent', 1], ['on', 2], ['off', 1], ['activate', 1], ['box', 4], ['load', 1],"
      "  ['trayIcon', 1], ['requestAttention', 1], ['screenBox', 3]])"
      "  if (typeof Window.prototype[n] !== 'function' || Window.prototype[n].length !== len) out.push(n);"
      " for (const n of ['state', 'frameType', 'blurBehind', 'caption', 'icon', 'minSize', 'maxSize', 'isResizable',"
      "  'isMaximizable', 'isMinimizable', 'isTopmost', 'isEnabled', 'aspectRatio', 'animationsEnabled', 'eventsRoot'])"
      "  if (!d(Window.prototype, n).set || !d(Window.prototype, n).enumerable) out.push(n);"
      " for (const n of ['isAlive', 'isActive', 'isOnActiveSpace', 'document', 'parent', 'parameters', 'screen'])"
      "  if (!d(Window.prototype, n).get || d(Window.prototype, n).set) out.push(n);"
      " for (const [n, len] of [['screenBox', 4], ['ticks', 0], ['post', 2], ['send', 2]])"
      "  if (Window[n].length !== len) out.push('static ' + n);"
      " const c = d(Window, 'FRAME_WINDOW'); if (c.writable || c.configurable || !c.enumerable) out.push('constant');"
      " return out.join() || 'ok' })()";
  EXPECT_EQ(eval(host, check), "ok");
}

TEST_F(WindowClass, AWindowThatCannotBeMadeIsAnError) {
  dravin_test::recording_application_slot()->refuse_windows = true;
  EXPECT_EQ(outcome("new Window({html: 'x'})"), "TypeError: the window could not be created");
  dravin_test::recording_application_slot()->refuse_windows = false;
  EXPECT_EQ(eval(host, "Window.all.length"), "1");
}

// What the parameter object's keys make of the new window (device pixels
// at the test's 96 dots per inch).
TEST_F(WindowClass, CreationParameters) {
  const creation_case cases[] = {
      {"{html: 'x', x: 400, y: 300, width: 300, height: 200}", "w.box('xywh', 'border', 'screen', true).join()",
       "250,200,300,200", "numbers are device pixels; by default the window's centre goes on (x, y)"},
      {"{html: 'x', x: '10px', y: '20px', width: '250px', height: '150px', alignment: 7}",
       "w.box('xywh', 'border', 'screen', true).join()", "10,20,250,150", "CSS length texts, the top left corner"},
      {"{html: 'x', x: 10, y: 10, width: 300, height: 200}", "w.box('position', 'border', 'screen', true).join()",
       "0,0", "moved into the screen's box"},
      {"{html: 'x', width: 400, height: 300}", "w.box('position', 'border', 'screen', true).join()", "760,390",
       "centred in the caller's screen box (1920 x 1080 without a display)"},
      {"{html: 'x', width: 400, height: 300, alignment: 3}", "w.box('position', 'border', 'screen', true).join()",
       "1520,780", "on the bottom right corner of the box"},
      {"{html: '<html><body style=\"margin:0\"><div style=\"width:200px;height:100px\"></div></body></html>'}",
       "w.box('dimension', 'border', '', true).join()", "200,100", "without a width, the document's content size"},
      {"{html: '<html><body style=\"margin:0\"><div style=\"width:200px;height:100px\"></div></body></html>',"
       " height: 80}",
       "w.box('dimension', 'border', '', true).join()", "200,80", "a given height goes before it"},
      {"{html: '<html window-width=\"250px\" window-height=\"50%\"><body></body></html>', height: 80}",
       "w.box('dimension', 'border', '', true).join()", "250,540",
       "what the root declares goes first, percentages of the box"},
      {"{html: '<html window-width=\"120\"><body style=\"margin:0\"><div style=\"height:90px\"></div></body></html>'}",
       "w.box('dimension', 'border', '', true).join()", "120,90", "a bare number in dip; the height at that width"},
      {"{html: '<html><body style=\"margin:0\"></body></html>'}", "w.box('dimension', 'border', '', true).join()",
       "300,150", "a document of no size"},
      {"{html: 'x', width: '50%', height: '25%'}", "w.box('dimension', 'border', '', true).join()", "960,270",
       "percentages of the parent's screen box"},
      {"{html: 'x', x: 0, y: 0, width: Length.px(120), height: Length.px(90)}",
       "w.box('dimension', 'border', '', true).join()", "120,90", "Length objects"},
      {"{html: 'x', caption: 'Titled'}", "w.caption", "Titled", ""},
      {"{html: 'x'}", "w.caption", "(no caption)", "the default caption"},
      {"{html: 'x', state: Window.WINDOW_HIDDEN}", "w.state", "4", "made hidden"},
      {"{html: 'x'}", "w.state", "1", "shown by default"},
      {"{html: 'x', parent: Window.this}", "w.parent === Window.this", "true", "an explicit parent"},
      {"{html: '<html><body><p>made</p></body></html>'}", "w.document.$('p').innerText", "made",
       "the document from the html text"},
      {"{html: 'x', type: Window.TOOL_WINDOW}", "w.frameType", "standard", "a tool window"},
  };
  check_new_windows(cases);
}

// A virtual node given as "html" is rendered by the reactor into the new
// window's document, which is made under the caller's document URL; the
// window's own parameters apply as for markup.
TEST_F(WindowClass, WindowsBuiltFromVirtualNodes) {
  const creation_case cases[] = {
      {"{html: <html><body><p id='a'>made</p><p>{1 + 1}</p></body></html>}",
       "[...w.document.$$('body > p')].map((p) => p.innerText).join()", "made,2", "the elements of the node"},
      {"{html: <html window-frame='solid' lang='de'><body /></html>}",
       "w.document.getAttribute('window-frame') + ' ' + w.document.getAttribute('lang') + ' ' + w.frameType",
       "solid de solid", "the node's attributes are the root's, and the window takes its window attributes"},
      {"{html: <html><body /></html>, caption: 'From JSX', width: 300, height: 200}",
       "w.caption + ' ' + w.box('dimension', 'border', '', true).join()", "From JSX 300,200",
       "caption and sizes as for markup"},
      {"{html: <html><body /></html>}", "w.caption + ' ' + w.state", "(no caption) 1", "the defaults"},
      {"{html: <html><body /></html>, url: 'other.htm'}", "w.document.$('body') !== null && w.document !== document",
       "true", "a url beside the node names no document"},
      {"{html: Reactor.cloneOf(<html><body><b>copy</b></body></html>)}", "w.document.$('b').innerText", "copy",
       "a cloned node is a node"},
      {"{html: <html><body><Greeting who='you' /></body></html>}", "w.document.$('body').innerText", "hello you",
       "components render"},
      // (a span: a button's click is posted, and reaches handlers after the call)
      {"{html: <html><body><span onclick={pressed}>b</span></body></html>}",
       "(w.document.$('span').click(), Window.share.pressed)", "SPAN", "handlers are the caller's functions"},
      {"{html: <html><body><script>{'document.$(\"body\").setAttribute(\"seen\", typeof "
       "Window.this.parameters.k)'}</script>"
       "</body></html>, parameters: {k: 1}}",
       "w.document.$('body').getAttribute('seen')", "number", "its script elements run and see the parameters"},
  };
  eval(host,
       "globalThis.Greeting = ({who}) => <span>hello {who}</span>;"
       "globalThis.pressed = function () { Window.share.pressed = this.tagName }; 0");
  check_new_windows(cases);
}

// What a document built from a virtual node goes through: the init script
// first, then the render, the script elements and "ready"; a render that
// fails is reported in the new document and the window still opens.
TEST_F(WindowClass, TheLifeOfAVirtualNodeDocument) {
  html::set_init_script(tool::string(
      "(Window.share.order ||= []).push('init ' + document.children.length);"
      "console.reportException = (e) => { Window.share.order.push('reported ' + e.message.trim()); return '' }"));
  EXPECT_EQ(eval(host,
                 "(() => { const w = new Window({html: <html><body><p /><script>{"
                 "\"Window.share.order.push('script ' + document.$$('p').length);"
                 " document.ready = () => Window.share.order.push('ready')\"}</script></body></html>});"
                 " const r = Window.share.order.join(); w.close(); return r })()"),
            "init 0,script 1,ready")
      << "the init script sees an empty document, the script elements the rendered one";
  drain();
  EXPECT_EQ(eval(host,
                 "(() => { Window.share.order = []; const w = new Window({html: <html><body><p>kept</p>"
                 "</body><div x={Symbol()} /></html>}); const r = [w.isAlive, w.document.$$('p').length,"
                 " ...Window.share.order].join(); w.close(); return r })()"),
            "true,1,init 0,reported JSX:invalid property value of type symbol for attribute x of div element")
      << "the failure is the new document's; what was built before it stays";
  drain();
  html::set_init_script(tool::string());
  for (auto& v : html::view::live_views())
    if (v.ptr() != host.ptr()) ADD_FAILURE() << "a window was left open";
  // the document's URL is the caller's, and so is its debug mode
  host->set_debug_mode(true);
  eval(host, "globalThis.kept = new Window({html: <html><body /></html>}); 0");
  html::view* child = nullptr;
  for (auto& v : html::view::live_views())
    if (v.ptr() != host.ptr()) child = v.ptr();
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->doc(), nullptr);
  EXPECT_EQ(std::string(child->doc()->get_url().src.c_str()), "file:///app/host.htm");
  EXPECT_TRUE(child->doc()->debug_mode) << "the document's own flag, from the parent window";
  eval(host, "kept.close()");
  drain();
}

TEST_F(WindowClass, ThroughAWindowsLife) {
  // each step runs in the named window: "host" or "child" (the window the
  // first step opened)
  const struct {
    const char* where;
    const char* code;
    const char* expected;
    const char* why;
  } steps[] = {
      {"host",
       "globalThis.w = new Window({html: '<html><body>child</body></html>', parameters: {k: 7}}); "
       "w instanceof Window && w.isAlive",
       "true", "the constructor answers a live Window"},
      {"host", "Window.this === Window.this && Window.this !== w", "true", "each window keeps one object"},
      {"host", "document.$('body').window === Window.this && w.document.$('body').window === w", "true",
       "an element's window is its view's Window object"},
      {"host",
       "(() => { const b = document.$('body'); b.innerHTML = '<p>x</p>'; const p = b.firstElementChild;"
       " b.removeChild(p); return String(p.window) })()",
       "null", "an element in no view has none"},
      {"host", "Window.all.length === 2 && Window.all.includes(w) && Window.all.includes(Window.this)", "true",
       "all lists every live window"},
      {"host", "w.parent === Window.this", "true", "the caller's window is the implied parent"},
      {"host", "w.document !== null && w.document !== document", "true", "the new window has its own document"},
      {"child", "Window.this.parameters.k", "7", "the new window's scripts see the constructor's object"},
      {"child", "Window.this.parameters === Window.this.parameters", "true", "the parameters value is kept"},
      {"host", "Window.this.parameters", "null", "no parameters reads null"},
      {"host", "Window.share.n = 3; Window.share === Window.share", "true", "share is one object"},
      {"child", "Window.share.n", "3", "every window of the thread shares it"},
      {"host",
       "class Sub extends Window {}; globalThis.s = new Sub({html: 'x'}); "
       "Object.getPrototypeOf(s) === Sub.prototype && s.isAlive",
       "true", "subclasses construct"},
      {"host", "s.close(1)", "true", "a frame window closes"},
      {"host", "w.close(42)", "true", "close stores its value and asks to close"},
      {"drain", "", "", ""},
      {"host", "w.isAlive || s.isAlive", "false", "closed windows are gone"},
      {"host", "w.close()", "false", "close on a closed window is no error"},
      {"host", "try { w.document } catch (e) { e.message }", "Window was deleted", "a kept Window is deleted"},
      {"host", "Window.all.length", "1", "all drops closed windows"},
      {"host", "const t = Window.ticks(); Number.isInteger(t) && Window.ticks() >= t", "true", "ticks count up"},
  };
  html::view* child = nullptr;
  for (const auto& s : steps) {
    if (std::string(s.where) == "drain") {
      // a closing window runs a collection of the thread's runtime, as long
      // as the runtime holds: wait for the windows to go, not for a time
      for (int i = 0; i < 400 && eval(host, "Window.all.length") != "1"; ++i) drain();
      child = nullptr;
      continue;
    }
    html::view* v = host;
    if (std::string(s.where) == "child") {
      if (!child)
        for (auto& c : html::view::live_views())
          if (c.ptr() != host.ptr()) child = c.ptr();
      ASSERT_NE(child, nullptr) << s.why;
      v = child;
    }
    EXPECT_EQ(eval(v, s.code), s.expected) << s.why;
  }
}

// Each window uses the thread's script runtime until its clean-up.
TEST_F(WindowClass, WindowsAreUsersOfTheRuntime) {
  const int before = dvjs::xruntime::current().users;
  eval(host, "globalThis.second = new Window({html: 'x'}); 0");
  EXPECT_EQ(dvjs::xruntime::current().users, before + 1);
  eval(host, "second.close()");
  drain();
  EXPECT_EQ(dvjs::xruntime::current().users, before);
  EXPECT_EQ(eval(host, "Window.this.isAlive && !second.isAlive"), "true") << "the other window's scripts go on";
}

// The host's calls: global variables both ways and script functions, by
// name (a path, never run) or as a method of the element's object.
TEST_F(WindowClass, TheHostsCalls) {
  eval(host,
       "globalThis.App = {twice: (n) => n * 2}; globalThis.fail = () => { throw new Error('no') };"
       "document.$('body').greet = function (who) { return this.tagName + ' ' + who }; 0");
  tool::value out;
  ASSERT_TRUE(host->set_global_variable(tool::string("answer"), tool::value(42)));
  EXPECT_EQ(eval(host, "answer"), "42");
  ASSERT_TRUE(host->get_global_variable(tool::string("answer"), out));
  EXPECT_EQ(out.get_int(0), 42);
  ASSERT_TRUE(host->get_global_variable(tool::string("nothing"), out));
  EXPECT_TRUE(out.is_undefined());
  html::element* body = html::find_first(nullptr, host->doc(), tool::make_slice(u"body"), false, true);
  ASSERT_NE(body, nullptr);
  const tool::value three(3), who(tool::ustring(u"you"));
  EXPECT_TRUE(host->call_script_function(body, tool::string("App.twice"), 1, &three, out, false));
  EXPECT_EQ(out.get_int(0), 6) << "a dotted path";
  EXPECT_FALSE(host->call_script_function(body, tool::string("App.twice(1)"), 1, &three, out, false))
      << "a name is never run";
  EXPECT_FALSE(host->call_script_function(body, tool::string("fail"), 0, nullptr, out, false)) << "it threw";
  EXPECT_TRUE(host->call_script_function(body, tool::string("greet"), 1, &who, out, true));
  EXPECT_EQ(std::string(tool::to_utf8(out.to_string().chars()).c_str()), "BODY you")
      << "a method of the element's object";
  EXPECT_FALSE(host->call_script_function(nullptr, tool::string("greet"), 0, nullptr, out, true));
}

// A hot key's script handler: the binding stays unless it answers exactly
// false or throws.
TEST_F(WindowClass, HotKeyHandlers) {
  eval(host,
       "globalThis.pressed = []; globalThis.keys = [() => { pressed.push('a') }, () => { pressed.push('b');"
       " return false }, () => { pressed.push('c'); throw new Error('no') }, () => { pressed.push('d'); "
       "return 0 }]; 0");
  std::vector<uint32_t> ids;
  for (int i = 0; i < 4; ++i) {
    const std::string code = "keys[" + std::to_string(i) + "]";
    tool::value handler;
    ASSERT_TRUE(dvjs::eval_in_view(host, tool::slice<char>(code.c_str(), uint32_t(code.size())), &handler));
    ids.push_back(host->add_hotkey(65, 1, handler));
  }
  for (uint32_t id : ids) host->handle_hotkey(id);
  EXPECT_EQ(eval(host, "pressed.join()"), "a,b,c,d");
  EXPECT_NE(host->find_hotkey(ids[0]), nullptr) << "undefined keeps the binding";
  EXPECT_EQ(host->find_hotkey(ids[1]), nullptr) << "false lets it go";
  EXPECT_EQ(host->find_hotkey(ids[2]), nullptr) << "so does a throw";
  EXPECT_NE(host->find_hotkey(ids[3]), nullptr) << "a falsy non-boolean keeps it";
}

// An element answers its view's Window object: the same object for every
// element of one window, another window's for that window's elements.
TEST_F(WindowClass, ElementsAnswerTheirWindow) {
  const struct {
    const char* code;
    const char* expected;
    const char* why;
  } cases[] = {
      {"const b = document.querySelector('body'); b.window === Window.this && "
       "document.window === b.window",
       "true", "one object for every element of the window"},
      {"globalThis.w = new Window({html: '<html><body><p>child</p></body></html>'}); "
       "w.document.querySelector('p').window === w && w.document.querySelector('p').window !== Window.this",
       "true", "another window's element answers that window"},
      {"const body = document.querySelector('body'); body.insertAdjacentHTML('beforeend', '<i id=gone></i>'); "
       "const g = body.lastElementChild; body.removeChild(g); g.window",
       "null", "an element taken out of the tree is in no view"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(host, c.code), c.expected) << c.why;
}

// A replaced document and its script context hold each other: the window
// must let go of the context, or both live for ever.
TEST_F(WindowClass, AReplacedDocumentLetsGoOfItsContext) {
  tool::handle<html::document> first(host->doc());
  ASSERT_FALSE(first->script_context.is_empty());
  load_markup(host, "file:///app/next.htm", "<html><body>next</body></html>");
  EXPECT_TRUE(first->script_context.is_empty());
  EXPECT_FALSE(host->doc()->script_context.is_empty()) << "the new document has its own";
}

// A script that replaces its own window's document runs on in the old
// context: what it calls of the host then fails with an error, and the
// window, the new document and the process are none the worse.
TEST_F(WindowClass, AScriptGoesOnAfterReplacingItsDocument) {
  const struct {
    const char* after;  // run by the old document's script after the load
    const char* expected;
    const char* why;
  } cases[] = {
      {"console.log('after', 1)", "InternalError: script context closed", "the console of a closed context"},
      {"console.log('%d', 1)", "InternalError: script context closed", "its formatted form"},
      {"console.warn(true)", "InternalError: script context closed", "the other severities"},
      {"w.isAlive", "InternalError: script context closed", "a member of the Window object it had"},
      {"w.load('data:text/html,<body>third</body>')", "InternalError: script context closed", "a second load"},
      {"String(Window.this)", "null", "a closed context has no window"},
      {"String(document)", "null", "nor a document"},
      {"setTimeout(() => 0, 1)", "InternalError: script context closed", "nor timers"},
      {"requestAnimationFrame(() => 0)", "InternalError: script context closed", "nor animation frames"},
      {"[1, 2].map(x => x * 2).join()", "2,4", "the language itself goes on"},
  };
  for (const auto& c : cases) {
    load_markup(host, "file:///app/host.htm", "<html><body>first</body></html>");
    const std::string code =
        std::string(
            "(() => { const w = Window.this; if (!w.load('data:text/html,<body>next</body>')) return 'no load';"
            " try { return String(") +
        c.after + ") } catch (e) { return e.name + ': ' + e.message } })()";
    EXPECT_EQ(eval(host, code), c.expected) << c.why;
    drain();
    ASSERT_TRUE(host->doc()) << c.why;
    EXPECT_STREQ(host->doc()->get_url().src.c_str(), "data:text/html,<body>next</body>") << c.why;
    EXPECT_EQ(eval(host, "Window.this.document === document && Window.this === Window.this"), "true") << c.why;
  }
}

// The script of a closed context is trusted with nothing, whatever its
// document was: "@sys", imported after it replaced its document, gives it
// no file system (a local page's module was made for a trusted document,
// and still sets nothing but "Error"; a network page's refuses).
TEST_F(WindowClass, AClosedContextIsTrustedWithNothing) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"file:///app/host.htm", "undefined"},
      {"https://example.com/a.htm", "refused"},
  };
  const uint32_t was = tool::runtime_features;
  tool::runtime_features = tool::RUNTIME_FILE_IO;  // what the host grants trusted documents
  for (const auto& c : cases) {
    load_markup(host, c.url, "<html><body>first</body></html>");
    // what the closed context's script finds is left on its own global
    // object, which the test holds (the next document is of another origin
    // and shares nothing with it)
    JSContext* first = dvjs::document_context(host->doc());
    const dvjs::hvalue global(JS_GetGlobalObject(first));
    eval(host,
         "globalThis.sys = 'none'; (() => { const w = Window.this;"
         " w.load('data:text/html,<body>next</body>');"
         " import('@sys').then(m => { globalThis.sys = typeof m.fs },"
         "                     e => { globalThis.sys = 'refused' }) })()");
    // the idle step runs the jobs of every context of the thread
    for (int i = 0; i < 5; ++i) dvjs::idle_step();
    JSContext* next = dvjs::document_context(host->doc());
    ASSERT_TRUE(next);
    const dvjs::hvalue sys(JS_GetPropertyStr(next, global, "sys"));
    EXPECT_STREQ(dvjs::from_js<tool::string>(next, sys).c_str(), c.expected) << c.url;
  }
  // a local page that keeps its context has its file system
  load_markup(host, "file:///app/host.htm", "<html><body>first</body></html>");
  eval(host, "import('@sys').then(m => { Window.share.sys = typeof m.fs })");
  for (int i = 0; i < 5; ++i) dvjs::idle_step();
  EXPECT_EQ(eval(host, "Window.share.sys"), "object");
  tool::runtime_features = was;
}

TEST_F(WindowClass, HostObjectsOnlyForTrustedDocuments) {
  probe* native = new probe;
  native->asset_add_ref();
  host->attach_window_behavior(new html::ext_ctl(&probe::proc, native, 0xFFFF));
  const uint32_t all = tool::RUNTIME_FILE_IO | tool::RUNTIME_SOCKET_IO | tool::RUNTIME_SYSINFO;
  const struct {
    uint32_t features;  // what the host grants trusted documents
    const char* url;
    const char* code;
    const char* expected;
    const char* why;
  } cases[] = {
      {all, "file:///app/a.htm", "Window.this.probe instanceof Asset", "true",
       "a local document sees the host's object"},
      {all, "file:///app/a.htm", "Object.getOwnPropertyDescriptor(Window.this, 'probe').enumerable", "true",
       "lent as a data property"},
      {all, "file:///app/a.htm", "Window.this.other === undefined", "true", "other names go on to the prototype"},
      {all, "file:///app/a.htm", "typeof Window.this.close", "function", "members are not hidden"},
      {all, "https://example.com/a.htm", "typeof Window.this.probe", "undefined",
       "a document from the network never sees it"},
      {0, "file:///app/a.htm", "typeof Window.this.probe", "undefined", "a host that grants nothing lends nothing"},
  };
  const uint32_t was = tool::runtime_features;
  for (const auto& c : cases) {
    tool::runtime_features = c.features;
    load_markup(host, c.url, "<html><body>page</body></html>");
    EXPECT_EQ(eval(host, c.code), c.expected) << c.why;
  }
  tool::runtime_features = was;
  host->detach_window_behaviors();
  native->asset_release();
}

}  // namespace
