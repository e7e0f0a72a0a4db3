// Frames, history and forms as a person uses them: dvapp shows a frame-set
// of a link list and a page under a history. A link in the left frame opens
// a page in the right one; Alt+Left brings the first page back as it was
// left (the text typed into it is still there, so it is the same document,
// not a reload), Alt+Right the second; a form filled in the right frame is
// posted to a loopback peer, whose answer the frame then shows; and the gap
// between the frames is dragged wider. The caption says what the right
// frame shows, what its field holds, the history's lengths both ways and
// the frame-set's sizes.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/frames"), "frames");
  }
  // The form posts to the peer: its address goes into the copy's form page.
  bool form_posts_to(int port) {
    const std::string path = folder + "/form.htm";
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::string page = text.str();
    const size_t at = page.find("PEER");
    if (at == std::string::npos) return false;
    page.replace(at, 4, "http://127.0.0.1:" + std::to_string(port));
    std::ofstream(path, std::ios::trunc) << page;
    return true;
  }
  std::string folder;
};

// The frames' places in the window (640 x 480): the left frame is 160
// pixels wide, a 6-pixel gap follows, and the right frame's document has
// an 8-pixel margin.
constexpr int link_b_y = 16, link_form_y = 39, field_y = 85;

TEST_F(Frames, LinksHistoryFormAndGap) {
  static dravin_test::child peer;
  static const int port =
      dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("fetch_peer.py")});
  ASSERT_GT(port, 0) << "python3 could not start the peer";
  ASSERT_TRUE(form_posts_to(port));

  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("frames: Page A mark= back=0 fwd=0 set=160ppx,1*")) << app.caption() << app.errors();

  // Something typed into the first page, then a link in the left frame.
  app.click(250, field_y);
  app.type("kept");
  ASSERT_TRUE(app.wait_caption("frames: Page A mark=kept back=0 fwd=0 set=160ppx,1*")) << app.caption();
  app.click(30, link_b_y);
  EXPECT_TRUE(app.wait_caption("frames: Page B mark=- back=1 fwd=0 set=160ppx,1*")) << app.caption();

  // Back brings the same document with its typed text; forward the second.
  app.key("alt+Left");
  EXPECT_TRUE(app.wait_caption("frames: Page A mark=kept back=0 fwd=1 set=160ppx,1*")) << app.caption();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "frames-back"));
  app.key("alt+Right");
  EXPECT_TRUE(app.wait_caption("frames: Page B mark=- back=1 fwd=0 set=160ppx,1*")) << app.caption();

  // The form, filled and sent with its button: the peer's page describes
  // the POST it received, and the history holds the form behind it.
  app.click(30, link_form_y);
  ASSERT_TRUE(app.wait_caption("frames: The form mark=- back=2 fwd=0 set=160ppx,1*")) << app.caption();
  app.click(260, field_y);
  app.type("Ann Lee");
  app.click(433, field_y + 1);
  EXPECT_TRUE(app.wait_caption("frames: POST /page who=Ann%20Lee&pick=one mark=- back=3 fwd=0 set=160ppx,1*"))
      << app.caption();

  // The gap dragged 30 pixels to the right widens the left frame (the
  // right frame's answer, "who=Ann%20Lee&pick=one", is one word that
  // lines do not break, so the right frame keeps its width beyond that).
  app.drag_in_steps(163, 200, 193, 200, 3);
  EXPECT_TRUE(app.wait_caption("frames: POST /page who=Ann%20Lee&pick=one mark=- back=3 fwd=0 set=190px,1*"))
      << app.caption();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "frames-dragged"));
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
