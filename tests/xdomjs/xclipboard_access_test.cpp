// The Clipboard object of a page from the network: it reaches the system
// clipboard only while the person acts on it (a key or a click the view's
// input entries deliver, and the moment after), never with file lists; a
// local page keeps the whole clipboard. The input comes through the view's
// platform entries on a laid-out headless view, the clipboard is the
// headless run's own.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_user_activation.h"
#include "tests/support/script_page.h"
#include "tests/support/view_painting.h"

namespace {

using dravin_test::script_page;
namespace cb = html::clipboard;

const char* page_markup =
    "<html><body style='margin: 0'><div id=pad style='width: 200px; height: 100px'>pad</div><i id=far>far</i></body>"
    "</html>";
const char* network_url = "https://example.invalid/index.htm";

// What another program left on the clipboard.
void other_program_copies(const char16_t* text) {
  cb::empty();
  ASSERT_TRUE(cb::put_text(tool::slice<char16_t>(text, uint32_t(std::char_traits<char16_t>::length(text)))));
}

std::string clipboard_text() {
  tool::ustring t;
  if (!cb::get_text(t)) return "(none)";
  return tool::to_utf8(t.chars()).c_str();
}

struct laid_out_page {
  explicit laid_out_page(const char* url) : p(page_markup, url) {
    p.v->set_app(xgl::app_instance());
    p.v->script_handlers = true;
    test::paint_view(p.v, surface, 400, 300);
    // every entry's answer, in one line
    p.eval(
        "globalThis.tryAll = () => [String(Clipboard.readText()), JSON.stringify(Clipboard.read()),"
        " Clipboard.has('text'), Clipboard.writeText('page text'), Clipboard.write({text: 'page text'})].join('|');"
        "globalThis.seen = [];");
  }
  void key(uint32_t cmd) { p.v->on_key(cmd, 'A', 0, tool::int_v()); }
  void mouse(uint32_t cmd) { p.v->on_mouse(cmd, 1, 0, html::pointi(20, 20), 4); }
  script_page p;
  std::unique_ptr<test::xgl_surface> surface;
};

const char* refused = "undefined|null|false|false|false";

TEST(ClipboardAccess, ANetworkPageReachesItOnlyWhileThePersonActs) {
  laid_out_page lp(network_url);
  script_page& p = lp.p;
  other_program_copies(u"secret");
  // the page's own timer or start script: nothing is read, nothing written
  EXPECT_EQ(p.eval("tryAll()"), refused);
  EXPECT_EQ(clipboard_text(), "secret");
  // a handler of each kind records what the clipboard answers inside it
  p.eval(
      "for (const name of ['keydown', 'keyup', 'mousedown', 'mouseup'])"
      "  document.on(name, () => { seen.push(name + ':' + Clipboard.readText()) });"
      "const far = document.$('#far');"
      "for (const name of ['ping', 'mousedown'])"
      "  far.on(name, () => { seen.push('far ' + name + ':' + Clipboard.readText()) });");
  struct step {
    const char* what;
    std::function<void()> act;
    const char* seen;  // the handler's record
  };
  const step steps[] = {
      {"a key pressed", [&] { lp.key(html::KEY_DOWN); }, "keydown:secret"},
      {"a key released alone", [&] { lp.key(html::KEY_UP); }, "keyup:undefined"},
      {"a button pressed", [&] { lp.mouse(html::MOUSE_DOWN); }, "mousedown:secret"},
      {"a button released", [&] { lp.mouse(html::MOUSE_UP); }, "mouseup:secret"},
      {"an event the page dispatches itself",
       [&] { p.eval("document.$('#far').dispatchEvent(new CustomEvent('ping'))"); }, "far ping:undefined"},
      {"a mouse event the page makes itself",
       [&] { p.eval("document.$('#far').dispatchEvent(new Event('mousedown'))"); },
       "far mousedown:undefined,mousedown:undefined"},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    // each step starts past the activation of the one before
    p.v->clock->advance(html::user_activation_ms + 1);
    p.eval("seen = []");
    s.act();
    EXPECT_EQ(p.eval("seen.join()"), s.seen);
  }
  // inside the moment after a key, the page may write as well; past it, no more
  p.v->clock->advance(html::user_activation_ms + 1);
  lp.key(html::KEY_DOWN);
  p.v->clock->advance(html::user_activation_ms - 1);
  EXPECT_EQ(p.eval("Clipboard.writeText('typed')"), "true");
  EXPECT_EQ(clipboard_text(), "typed");
  p.v->clock->advance(2);
  EXPECT_EQ(p.eval("tryAll()"), refused);
  EXPECT_EQ(clipboard_text(), "typed");
}

TEST(ClipboardAccess, ANetworkPageNeverReachesFileLists) {
  laid_out_page lp(network_url);
  script_page& p = lp.p;
  other_program_copies(u"kept");
  p.eval(
      "document.on('keydown', () => { seen.push(Clipboard.write({file: ['/etc/passwd']}),"
      " Clipboard.write({text: 'x', file: '/etc/passwd'})) })");
  lp.key(html::KEY_DOWN);
  EXPECT_EQ(p.eval("seen.join()"), "false,false");
  EXPECT_EQ(clipboard_text(), "kept") << "a refused write leaves the clipboard as it was";
  tool::array<tool::ustring> files;
  EXPECT_FALSE(cb::get_files(files));
  // a file list another program copied is not shown either
  cb::empty();
  tool::array<tool::ustring> paths;
  paths.push(tool::ustring(u"file:///etc/passwd"));
  cb::set_files(paths);
  lp.key(html::KEY_DOWN);
  EXPECT_EQ(p.eval("[Clipboard.has('file'), 'file' in Clipboard.read()].join()"), "false,false");
}

TEST(ClipboardAccess, ALocalPageKeepsTheWholeClipboard) {
  laid_out_page lp("file:///app/index.htm");
  other_program_copies(u"local");
  EXPECT_EQ(lp.p.eval("Clipboard.readText()"), "local");
  EXPECT_EQ(lp.p.eval("Clipboard.write({file: ['/tmp/a']}) && Clipboard.read().file.join()"), "/tmp/a");
}

}  // namespace
