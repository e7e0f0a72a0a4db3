// The script class Window through a window's life: opening windows with
// `new Window`, the errors of bad parameters, the Window object each window
// keeps, the static members, and a Window kept after its window closed.
// Runs in the no-display process of the window tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/html_asset.h"
#include "engine/html/html_document.h"
#include "engine/html/html_ext_ctl.h"
#include "engine/html/html_request.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xdomjs/xview.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/support/recording_window.h"

namespace {

std::string eval(html::view* v, const std::string& code) {
  tool::value out;
  if (!dvjs::eval_in_view(v, tool::slice<char>(code.c_str(), uint32_t(code.size())), &out)) return "<none>";
  return tool::to_utf8(out.to_string().chars()).c_str();
}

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
    r->result = r->command == DV_SOM_GET_PASSPORT ? static_cast<void*>(const_cast<dravin::om::passport*>(
                                                        self->asset_get_passport()))
                                                  : static_cast<void*>(self->as_asset());
    return 1;
  }
};

void load_markup(html::view* v, const char* url, const std::string& markup) {
  tool::handle<html::request> rq(new html::request(tool::string(url), html::REQUEST_DOCUMENT));
  rq->data = tool::array<unsigned char>(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())));
  ASSERT_TRUE(v->load_document_from_request(rq)) << url;
}

void drain() {
  MSG m;
  for (int i = 0; i < 50 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
}

class WindowClass : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  void SetUp() override {
    HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 400, 300, nullptr, u"host");
    ASSERT_NE(h, nullptr);
    host = mswin::window_from_hwnd(h);
    load_markup(host, "file:///app/host.htm", "<html><body>host</body></html>");
  }
  void TearDown() override {
    eval(host, "for (const w of Window.all) if (w !== Window.this) w.close()");
    drain();
    if (host->handle()) DestroyWindow(host->handle());
    drain();
  }
  // The error a statement raises as "Kind: message", else "ok".
  std::string outcome(const std::string& statement) {
    return eval(host, "(() => { try { " + statement + "; return 'ok' } catch (e) { return e.name + ': ' + e.message } })()");
  }
  tool::handle<mswin::window> host;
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

TEST_F(WindowClass, ThroughAWindowsLife) {
  // each step runs in the named window: "host" or "child" (the window the
  // first step opened)
  const struct {
    const char* where;
    const char* code;
    const char* expected;
    const char* why;
  } steps[] = {
      {"host", "globalThis.w = new Window({html: '<html><body>child</body></html>', parameters: {k: 7}}); "
               "w instanceof Window && w.isAlive", "true", "the constructor answers a live Window"},
      {"host", "Window.this === Window.this && Window.this !== w", "true", "each window keeps one object"},
      {"host", "Window.all.length === 2 && Window.all.includes(w) && Window.all.includes(Window.this)", "true",
       "all lists every live window"},
      {"host", "w.parent === Window.this", "true", "the caller's window is the implied parent"},
      {"host", "w.document !== null && w.document !== document", "true", "the new window has its own document"},
      {"child", "Window.this.parameters.k", "7", "the new window's scripts see the constructor's object"},
      {"child", "Window.this.parameters === Window.this.parameters", "true", "the parameters value is kept"},
      {"host", "Window.this.parameters", "null", "no parameters reads null"},
      {"host", "Window.share.n = 3; Window.share === Window.share", "true", "share is one object"},
      {"child", "Window.share.n", "3", "every window of the thread shares it"},
      {"host", "class Sub extends Window {}; globalThis.s = new Sub({html: 'x'}); "
               "Object.getPrototypeOf(s) === Sub.prototype && s.isAlive", "true", "subclasses construct"},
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
      drain();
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
      {all, "file:///app/a.htm", "Window.this.probe instanceof Asset", "true", "a local document sees the host's object"},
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

} // namespace
