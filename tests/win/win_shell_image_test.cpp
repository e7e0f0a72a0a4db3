// The picture of a file for thumbnails: the desktop's thumbnail cache while
// its modification time matches the file's, the file itself once it does
// not, nothing for a missing file, and exactly one callback per request.
// The cache is a private $XDG_CACHE_HOME; pictures are written by Pillow,
// which also writes the cache's "Thumb::MTime" text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <uv.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_shell_image.h"
#include "tests/support/files.h"
#include "tests/support/image_tools.h"

namespace {

class ShellImage : public ::testing::Test {
 protected:
  void SetUp() override {
    python = dravin_test::pillow_python();
    if (python.empty()) GTEST_SKIP() << "Pillow is not installed";
    dir = dravin_test::temp_dir("shell_image");
    setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    file = dir + "/picture.png";
    ASSERT_TRUE(picture(file, 300, 200, "red", ""));
  }
  void TearDown() override {
    unsetenv("XDG_CACHE_HOME");
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  // A PNG of one colour, with a "Thumb::MTime" text when one is given.
  bool picture(const std::string& path, int w, int h, const std::string& colour, const std::string& mtime) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string script =
        "from PIL import Image, PngImagePlugin\n"
        "info = PngImagePlugin.PngInfo()\n" +
        (mtime.empty() ? std::string() : "info.add_text('Thumb::MTime', '" + mtime + "')\n") + "Image.new('RGB', (" +
        std::to_string(w) + ", " + std::to_string(h) + "), '" + colour + "').save(" + "'" + path + "', pnginfo=info)\n";
    return dravin_test::run(dravin_test::quote(python) + " -c " + dravin_test::quote(script)) == 0;
  }
  std::string mtime_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return std::to_string(static_cast<long long>(st.st_mtime));
  }
  static tool::ustring wide(const std::string& s) { return tool::ustring(tool::string(s.c_str())); }
  // The red, green and blue of the picture's first pixel.
  static std::string colour(gool::bitmap* b) {
    const gool::argb p = b->pixels().ptr[0];
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
  }

  std::string python, dir, file;
};

// The cache's picture while it is fresh, the file's own once it is stale.
TEST_F(ShellImage, CacheFreshOrStale) {
  const std::string cached(tool::to_utf8(mswin::thumbnail_cache_path(wide(file), 128).chars()).c_str());
  // the name is the MD5 of the file's URI, as Python's hashlib has it
  std::string digest;
  dravin_test::run(dravin_test::quote(python) +
                       " -c 'import hashlib, sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest(), end=\"\")' " +
                       dravin_test::quote("file://" + file),
                   &digest);
  EXPECT_EQ(cached, dir + "/thumbnails/normal/" + digest + ".png");
  struct Row {
    const char* why;
    std::string mtime;  // of the cached picture; "" for none at all
    std::string colour;
    gool::sizei size;
  } rows[] = {
      {"fresh: the cached picture", mtime_of(file), "0,0,255", gool::sizei(128, 85)},
      {"stale: the file itself, scaled to fit", "1", "255,0,0", gool::sizei(128, 85)},
      {"no cached picture: the file itself", "", "255,0,0", gool::sizei(128, 85)},
  };
  for (const Row& r : rows) {
    std::filesystem::remove(cached);
    if (!r.mtime.empty()) ASSERT_TRUE(picture(cached, 128, 85, "blue", r.mtime));
    tool::handle<gool::bitmap> b;
    ASSERT_TRUE(mswin::get_shell_image(wide(file), 128, b)) << r.why;
    ASSERT_TRUE(b) << r.why;
    EXPECT_EQ(b->dimension(), r.size) << r.why;
    EXPECT_EQ(colour(b), r.colour) << r.why;
  }
  // a picture no larger than the size is kept as it is
  tool::handle<gool::bitmap> big;
  ASSERT_TRUE(mswin::get_shell_image(wide(file), 512, big));
  EXPECT_EQ(big->dimension(), gool::sizei(300, 200));
}

// Each request calls back exactly once, on a worker thread; a missing file
// with null.
TEST_F(ShellImage, RequestsCallBackOnce) {
  struct counting : mswin::load_file_thumbnail_callback {
    std::atomic<int> calls{0}, with_image{0};
    std::thread::id thread;
    void on_image(gool::bitmap* b) override {
      thread = std::this_thread::get_id();
      with_image += b != nullptr;
      ++calls;
    }
  };
  tool::handle<counting> found = new counting(), missing = new counting();
  EXPECT_FALSE(mswin::request_shell_image(wide(file), 48, found));
  EXPECT_FALSE(mswin::request_shell_image(wide(dir + "/no such file.png"), 48, missing));
  tool::async::dispatch* d = tool::async::dispatch::current();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((found->calls < 1 || missing->calls < 1 || d->has_pending()) && std::chrono::steady_clock::now() < end) {
    uv_run(d->loop(), UV_RUN_NOWAIT);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int i = 0; i < 10; ++i) uv_run(d->loop(), UV_RUN_NOWAIT);
  EXPECT_EQ(found->calls, 1);
  EXPECT_EQ(found->with_image, 1);
  EXPECT_NE(found->thread, std::this_thread::get_id()) << "off the UI thread";
  EXPECT_EQ(missing->calls, 1);
  EXPECT_EQ(missing->with_image, 0) << "a missing file calls back with null";
}

}  // namespace
