// An untrusted page that opens a large archive keeps the thread's other
// windows going while it inflates: in windows of the no-display process,
// the host window's 10 ms timer counts on (into the page's body) while the
// page's Zip.openData inflates 200 MiB of zeros (an archive of about 200
// KB, made by Python's zipfile, which the host hands the page in an
// event), and a close request of the page's window during the open stops
// the inflating and ends the open with its error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/refused_threads.h"
#include "tests/support/script_window.h"

namespace {

using dravin_test::eval_in;

// The archive, made once: one entry "zeros" of 200 MiB.
const std::string& bomb_path() {
  static const std::string path = [] {
    const std::string p = dravin_test::temp_dir("win_zip_wait") + "/bomb.zip";
    const dravin_test::program_run r =
        dravin_test::run_program({"/usr/bin/python3", "-c",
                                  "import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                  "  with z.open('zeros', 'w') as e:\n"
                                  "    block = bytes(1 << 20)\n"
                                  "    for _ in range(200): e.write(block)\n",
                                  p});
    return r.status == 0 ? p : std::string();
  }();
  return path;
}

class ZipWait : public dravin_test::script_host_test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bomb_path().empty()) << "python3 could not make the archive";
    // The trusted host reads the archive, hands the page a copy of it in an
    // event and writes its timer's firings into the page's body; once
    // Window.share.closeAt is reached it asks the page's window to close.
    open_host("<html><body>host</body></html>");
    HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 420, 20, 300, 200, nullptr, u"page");
    ASSERT_NE(h, nullptr);
    page = mswin::window_from_hwnd(h);
    dravin_test::load_markup(page, "http://127.0.0.1:9/page.htm", "<html><body>page</body></html>");
    ASSERT_EQ(eval_in(page, "document.body.on('bomb', (e) => { globalThis.bomb = e.detail.bomb }); 0"), "0");
    ASSERT_EQ(eval_in(host,
                      "Window.share.page = Window.all.find(w => w !== Window.this);"
                      " const body = Window.share.page.document.body;"
                      " const bomb = fetch('file://" +
                          bomb_path() +
                          "', {sync: true}).arrayBuffer();"
                          " body.dispatchEvent(new CustomEvent('bomb', {detail: {bomb}}));"
                          " Window.share.ticks = 0; Window.share.closeAt = 0;"
                          " setInterval(() => { body.setAttribute('ticks', ++Window.share.ticks);"
                          " if (Window.share.closeAt && Window.share.ticks >= Window.share.closeAt)"
                          " Window.share.page.close(); }, 10); bomb.byteLength > 100000"),
              "true");
  }
  // Opens the archive in the page: what the open said (the entry's length
  // or the error) and how often the host's timer fired meanwhile.
  std::string open_in_page() {
    return eval_in(page,
                   "(() => { const ticks = () => Number(document.body.getAttribute('ticks'));"
                   " const before = ticks(); let said;"
                   " try { said = 'opened ' + Zip.openData(globalThis.bomb).item('zeros').data.byteLength }"
                   " catch (e) { said = e.message }"
                   " return said + ',' + (ticks() - before > 0 ? 'ticked' : 'still') })()");
  }
  tool::handle<mswin::window> page;
};

TEST_F(ZipWait, TheOtherWindowsTimerRunsWhileTheArchiveInflates) {
  EXPECT_NE(dravin_test::outcome_in(page, "Zip.openFile('" + bomb_path() + "')").find("not available"),
            std::string::npos)
      << "the page is untrusted";
  EXPECT_EQ(open_in_page(), "opened 209715200,ticked");
}

// A worker the system refuses (the process at its thread limit) fails the
// open with the reason; the page goes on (the exception ended the process).
TEST_F(ZipWait, ARefusedWorkerFailsTheOpen) {
  std::string said;
  {
    dravin_test::refuse_threads refused;
    said = open_in_page();
    EXPECT_GT(refused.refused(), 0);
  }
  EXPECT_EQ(said.substr(0, said.find(',')), "zip archive not opened: the system refused a thread to inflate it on");
  EXPECT_EQ(open_in_page(), "opened 209715200,ticked") << "the next open has its worker";
}

TEST_F(ZipWait, AClosedWindowStopsTheInflating) {
  eval_in(host, "Window.share.closeAt = Window.share.ticks + 3; 0");
  EXPECT_EQ(open_in_page(), "zip archive not opened: its window is closing,ticked");
  dravin_test::drain_messages(std::chrono::milliseconds(100));
  EXPECT_FALSE(page->handle() && IsWindow(page->handle())) << "the close was carried out after the open";
}

}  // namespace
