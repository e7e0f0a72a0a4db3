// A drag between two dvapp programs: a span's "mousedown" handler starts a
// drag of a text (Window.performDrag over the view's element drag), and
// the pointer carries it onto a rich-text editor in a second program's
// window, where it is dropped. The editor takes the text once, the source
// hears "copy", and both windows are left in the build tree as pictures.
#include <chrono>
#include <string>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"

namespace {

// Counts the places where `word` stands in `text`.
int occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

TEST(TwoWindows, ADragFromOneProgramDropsOnARichTextInAnother) {
  if (!dravin_test::acceptance_display::get().ok())
    GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  dravin_test::dvapp_run target(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/richtext"), "drag_target"));
  ASSERT_TRUE(target.start("index.htm"));
  ASSERT_TRUE(target.wait_shown()) << target.errors();
  ASSERT_TRUE(target.wait_caption("rt: <p>alpha beta gamma</p>")) << target.caption();
  dravin_test::dvapp_run source(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/drag_source"), "drag_source"));
  ASSERT_TRUE(source.start("index.htm"));
  ASSERT_TRUE(source.wait_shown()) << source.errors();
  ASSERT_TRUE(source.wait_caption("drag: none")) << source.caption();
  ASSERT_NE(source.window(), target.window()) << "each run finds its own program's window";

  // The source at the screen's corner, the target below it (its lower
  // part off the screen), so that neither covers the other.
  source.move_window(0, 0);
  target.move_window(0, 490);
  // From the middle of the span to the end of the editor's first line (the
  // editor starts 11 pixels in).
  source.drag_onto(70, 58, target, 400, 22, 12);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string got = target.caption();
  while (occurrences(got, "carried") == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = target.caption();
  }
  EXPECT_EQ(occurrences(got, "carried"), 1) << got;
  EXPECT_EQ(occurrences(got, "alpha beta gamma"), 1) << got;
  EXPECT_TRUE(source.wait_caption("drag: copy")) << source.caption();

  const dravin_test::rgb_picture dropped = target.settled_picture();
  ASSERT_TRUE(dropped.ok());
  EXPECT_TRUE(dravin_test::write_png(dravin_test::output_path("two-window-drag-target.png"), dropped));
  const dravin_test::rgb_picture dragged = source.settled_picture();
  ASSERT_TRUE(dragged.ok());
  EXPECT_TRUE(dravin_test::write_png(dravin_test::output_path("two-window-drag-source.png"), dragged));
  EXPECT_TRUE(source.closes_cleanly());
  EXPECT_TRUE(target.closes_cleanly());
}

}  // namespace
