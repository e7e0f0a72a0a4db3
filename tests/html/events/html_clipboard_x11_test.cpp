// The clipboard against another program on a private X server (Xvfb), with
// xclip as the peer: what the engine places is read by `xclip -o -t`, what
// xclip places is read by get_data, text is reported once, and the
// sequence number moves when the peer takes the clipboard. Images are made
// and read back by ImageMagick.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/files.h"
#include "tests/support/image_tools.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace html::clipboard;

std::string u8(const tool::ustring& s) { return std::string(tool::to_utf8(s.chars()).c_str()); }

class ClipboardX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(64, 64);
    std::atexit([] { delete server; });
    if (!server->display().empty()) setenv("DISPLAY", server->display().c_str(), 1);
    dir = dravin_test::temp_dir("clipboard_x11");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (!dravin_test::have_tool("xclip")) GTEST_SKIP() << "xclip is not installed";
  }
  // What xclip reads of a target.
  static std::string peer_reads(const std::string& target) {
    std::string out;
    EXPECT_EQ(dravin_test::run("xclip -selection clipboard -o -t " + dravin_test::quote(target), &out), 0) << target;
    return out;
  }
  // xclip takes the clipboard with the file's bytes as the target (it stays
  // in the background until another program takes the clipboard).
  // The peer's copy runs in the background: done once the clipboard offers
  // the target.
  static void peer_places(const std::string& target, const std::string& file) {
    ASSERT_EQ(dravin_test::run("xclip -selection clipboard -t " + dravin_test::quote(target) + " -i " +
                               dravin_test::quote(file) + " >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(wait_for([&] {
      std::string out;
      dravin_test::run("xclip -selection clipboard -o -t TARGETS", &out);
      return out.find(target) != std::string::npos;
    })) << target;
  }
  static std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  template <class F> static bool wait_for(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline std::string dir;
};

// What the engine places, read by the peer target by target.
TEST_F(ClipboardX11, ThePeerReadsWhatTheEnginePlaces) {
  put_text(tool::make_slice(u"caf\u00E9 \U0001F600"));
  const std::string targets = peer_reads("TARGETS");
  for (const char* t : {"UTF8_STRING", "text/plain", "TARGETS"})
    EXPECT_NE(targets.find(t), std::string::npos) << t << " in " << targets;
  EXPECT_EQ(peer_reads("UTF8_STRING"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(peer_reads("text/plain"), "caf\xC3\xA9 \xF0\x9F\x98\x80");

  tool::handle<data> d = new data();
  d->add(new html_item(tool::string("<b>bold</b>"), tool::string()));
  tool::handle<file_item> files = new file_item();
  files->urls.push(tool::ustring(u"file:///tmp/a%20b.txt"));
  files->urls.push(tool::ustring(u"/tmp/c#d"));
  d->add(files);
  ASSERT_TRUE(put_data(d));
  EXPECT_EQ(peer_reads("text/html"), "<b>bold</b>") << "the fragment goes out, not the payload";
  EXPECT_EQ(peer_reads("text/uri-list"), "file:///tmp/a%20b.txt\r\nfile:///tmp/c%23d\r\n");

  tool::handle<gool::bitmap> img = new gool::bitmap(gool::sizei(3, 2), false, true);
  img->fill(gool::argb(255, 0, 0, 255));
  put_image(img);
  const std::string png = peer_reads("image/png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  if (dravin_test::have_tool("convert")) {
    const std::string file = write("out.png", png);
    std::string described;
    dravin_test::run("convert " + dravin_test::quote(file) + " -format '%w %h %[pixel:p{1,1}]' info:", &described);
    EXPECT_EQ(described, "3 2 srgba(255,0,0,1)") << "ImageMagick reads the picture";
  }
}

// A copy larger than one property comes in pieces (an incremental
// transfer): 20 MB of text and markup nested 10^5 deep arrive whole and in
// order, also when the change notices run a piece behind the pieces.
TEST_F(ClipboardX11, ALargeCopyOfThePeerArrivesWhole) {
  std::string text;
  uint32_t state = 7;
  while (text.size() < (20u << 20)) {
    state = state * 1103515245u + 12345u;
    text += char('a' + (state >> 24) % 26);
    if ((state >> 16) % 61 == 0) text += '\n';
  }
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<b>";
  nested += "core";
  for (int i = 0; i < 100000; ++i) nested += "</b>";
  peer_places("UTF8_STRING", write("big.txt", text));
  tool::ustring got;
  ASSERT_TRUE(get_text(got));
  ASSERT_EQ(size_t(got.length()), text.size());
  EXPECT_TRUE(u8(got) == text);
  put_text(tool::make_slice(u"taken back"));  // the peer leaves; the next copy is placed anew
  peer_places("text/html", write("nested.html", nested));
  tool::array<uint8_t> fragment;
  tool::string url;
  ASSERT_TRUE(get_html_fragment(fragment, url));
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(fragment.head()), fragment.length()) == nested);
  put_text(tool::make_slice(u"taken back"));
}

// What the peer places, read by the engine.
TEST_F(ClipboardX11, TheEngineReadsWhatThePeerPlaces) {
  uint32_t seq = sequence_number();
  peer_places("UTF8_STRING", write("t.txt", "from the peer \xC3\xA9"));
  EXPECT_TRUE(wait_for([&] { return sequence_number() != seq; })) << "the owner change moves the number";
  tool::ustring text;
  ASSERT_TRUE(get_text(text));
  EXPECT_EQ(u8(text), "from the peer \xC3\xA9");
  int texts = 0;
  enum_formats([&](item_format k) {
    texts += k == FORMAT_TEXT;
    return true;
  });
  EXPECT_EQ(texts, 1) << "text is reported once";

  peer_places("text/html", write("h.html", "<i>peer</i>"));
  tool::handle<data> d = get_data(-1);
  html_item* h = d->get_as<html_item>(FORMAT_HTML);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(h->html.c_str()), "<html><!--StartFragment--><i>peer</i><!--EndFragment--></html>");
  tool::array<uint8_t> fragment;
  tool::string url;
  ASSERT_TRUE(get_html_fragment(fragment, url));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fragment.head()), fragment.length()), "<i>peer</i>");

  peer_places("text/uri-list",
              write("u.txt", "# a comment\r\nfile:///tmp/x%20y\r\nhttp://not/a/file\r\nfile:///z\r\n"));
  tool::array<tool::ustring> paths;
  ASSERT_TRUE(get_files(paths));
  ASSERT_EQ(paths.length(), 2);
  EXPECT_EQ(u8(paths[0]), "/tmp/x y");
  EXPECT_EQ(u8(paths[1]), "/z");

  if (dravin_test::have_tool("convert")) {
    const std::string file = dir + "/in.png";
    ASSERT_EQ(dravin_test::run("convert -size 2x3 xc:'rgb(0,0,255)' " + dravin_test::quote(file)), 0);
    peer_places("image/png", file);
    tool::handle<data> img = get_data(FORMAT_IMAGE);
    image_item* i = img->get_as<image_item>(FORMAT_IMAGE);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->image->dimension(), gool::sizei(2, 3));
    ASSERT_TRUE(i->image->is_bitmap());
    const gool::argb p = static_cast<gool::bitmap*>(i->image.ptr())->pixels().ptr[0];
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b, p.a}), (std::vector<int>{0, 0, 255, 255}));
  }

  // the engine takes the clipboard back (the peer leaves)
  seq = sequence_number();
  put_text(tool::make_slice(u"mine"));
  EXPECT_NE(sequence_number(), seq);
  EXPECT_EQ(peer_reads("UTF8_STRING"), "mine");
}

}  // namespace
