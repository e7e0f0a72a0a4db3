// The SDK as a new embedder meets it: this build installed with `cmake
// --install` into a folder of its own, the C host that docs/EMBEDDING.md
// shows taken out of that file and built from the installed folder alone
// (with pkg-config against the shared library, and through the CMake
// package against the static one), then run on a private X server, looked
// at and clicked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "sdk/include/dravin_api.h"
#include "tests/support/files.h"
#include "tests/support/image_tools.h"
#include "tests/support/peer_process.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

std::string source_dir() {
  const char* s = std::getenv("DRAVIN_SOURCE_DIR");
  return s ? s : "";
}

// The first C block of the Markdown text; empty when it has none.
std::string first_c_block(const std::string& markdown) {
  const std::string open = "\n```c\n";
  const size_t start = markdown.find(open);
  if (start == std::string::npos) return std::string();
  const size_t end = markdown.find("\n```", start + open.size() - 1);
  if (end == std::string::npos) return std::string();
  return markdown.substr(start + open.size(), end + 1 - start - open.size());
}

class InstalledSdk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(640, 480);
    work = dravin_test::temp_dir("sdk_install");
    prefix = work + "/prefix";
    std::string out;
    install_status = dravin_test::run(
        "'" CMAKE_COMMAND_PATH "' --install '" DRAVIN_BUILD_DIR "' --component sdk --prefix '" + prefix + "' 2>&1",
        &out);
    install_output = out;
  }
  static void TearDownTestSuite() {
    // The installed engine and the hosts are large: they go now, not at exit.
    std::error_code ignored;
    fs::remove_all(work, ignored);
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(install_status, 0) << install_output;
    ASSERT_FALSE(source_dir().empty()) << "DRAVIN_SOURCE_DIR is not set";
  }

  // Runs the host on the private display: it must print its greeting, show
  // the button (light, inside a white page), open its context menu at a
  // right click beside the button, end at a click on the button with 0, and
  // print nothing else on the way: no trace of its window, popup or menu.
  void run_and_click(const std::string& host) {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (!dravin_test::have_tool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    setenv("DISPLAY", server->display().c_str(), 1);
    // fontconfig keeps a block of its configuration parse (not the engine's
    // to free): the sanitized SDK's own suppression file, as the guide
    // says. Nor a list of the suppressions used, which would end its output.
    const std::string suppressions = prefix + "/share/dravin/lsan.supp";
    if (fs::is_regular_file(suppressions))
      setenv("LSAN_OPTIONS", ("suppressions=" + suppressions + ":print_suppressions=0").c_str(), 1);
    // The pointer starts away from the window, as the previous run left it
    // over the button.
    ASSERT_EQ(dravin_test::run("xdotool mousemove 600 450"), 0);
    dravin_test::child c;
    ASSERT_TRUE(c.start({host}));
    ASSERT_TRUE(c.wait_for("shown\n", 60000)) << c.output;
    EXPECT_NE(c.output.find("hello, host\n"), std::string::npos) << c.output;

    Display* d = XOpenDisplay(server->display().c_str());
    ASSERT_NE(d, nullptr);
    Window w = 0;
    for (int i = 0; i < 200 && !w; ++i) {
      w = dravin_test::find_engine_window(d, true, c.pid);
      if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(w, 0u) << "the host's window is not shown";
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // The button is 300 x 200 at the page's corner: its face is grey, the
    // page beside it white. The face is read above its label, which the
    // machine's fonts draw across the middle. The first paint can follow
    // the show a little.
    bool painted = false;
    for (int i = 0; i < 100 && !painted; ++i) {
      if (XImage* img = dravin_test::window_screen_image(d, w)) {
        const unsigned long face = XGetPixel(img, 150, 40), page = XGetPixel(img, 350, 250);
        const auto grey = [](unsigned long p) {
          const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
          return r == g && g == b && r >= 0xC0 && r < 0xFF;
        };
        painted = grey(face) && (page & 0xFFFFFF) == 0xFFFFFF;
        XDestroyImage(img);
      }
      if (!painted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(painted) << "the button does not show on its page";

    // The page names each popup in the window's caption once it shows: its
    // own popup at first, then the menu at a right click beside the button
    // (which closes the popup).
    const auto caption_becomes = [&](const std::string& want) {
      for (int i = 0; i < 200; ++i) {
        char* name = nullptr;
        std::string now;
        if (XFetchName(d, w, &name) && name) {
          now = name;
          XFree(name);
        }
        if (now == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    };
    EXPECT_TRUE(caption_becomes("POPUP")) << "no popup";
    ASSERT_EQ(dravin_test::run("xdotool mousemove " + std::to_string(x + 350) + " " + std::to_string(y + 100) +
                               " sleep 0.2 click 3"),
              0);
    EXPECT_TRUE(caption_becomes("MENU")) << "no context menu";
    XCloseDisplay(d);
    ASSERT_EQ(dravin_test::run("xdotool key Escape"), 0);

    // The pointer comes to the button before it presses.
    const std::string to = std::to_string(x + 150) + " " + std::to_string(y + 100);
    ASSERT_EQ(dravin_test::run("xdotool mousemove " + std::to_string(x + 40) + " " + std::to_string(y + 40) +
                               " sleep 0.2 mousemove " + to + " sleep 0.2 click 1"),
              0);
    EXPECT_TRUE(c.wait_for("clicked\n", 30000)) << c.output;
    int status = -1;
    for (int i = 0; i < 600; ++i) {
      if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
        c.pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(c.pid, -1) << "the click did not end the host's loop:\n" << c.output;
    c.pump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.output;
    EXPECT_EQ(c.output, "hello, host\nshown\nclicked\n");
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline std::string work, prefix, install_output;
  static inline int install_status = -1;
};

TEST_F(InstalledSdk, TheTreeHoldsTheLibrariesHeadersAndPackageFiles) {
  for (const char* file : {"lib/libdravin.so", "lib/libdravin.a", "lib/pkgconfig/dravin.pc",
                           "lib/cmake/dravin/dravinConfig.cmake", "lib/cmake/dravin/dravinConfigVersion.cmake"})
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
#if defined(__SANITIZE_ADDRESS__)
  // A sanitized SDK brings the suppressions its hosts need, and names them.
  EXPECT_TRUE(fs::is_regular_file(prefix + "/share/dravin/lsan.supp"));
  std::string named;
  dravin_test::run("PKG_CONFIG_PATH='" + prefix + "/lib/pkgconfig' pkg-config --variable=lsan_suppressions dravin",
                   &named);
  EXPECT_EQ(named, fs::absolute(prefix).string() + "/share/dravin/lsan.supp\n");
#endif
  // Every header of the SDK.
  for (const auto& entry : fs::directory_iterator(source_dir() + "/sdk/include"))
    if (entry.path().extension() == ".h")
      EXPECT_TRUE(fs::is_regular_file(prefix + "/include/dravin/" + entry.path().filename().string()))
          << entry.path().filename();
  // Both libraries define the one entry point.
  for (const std::string& lib : {prefix + "/lib/libdravin.so", prefix + "/lib/libdravin.a"}) {
    std::string symbols;
    dravin_test::run("nm -g --defined-only '" + lib + "' 2>/dev/null", &symbols);
    EXPECT_NE(symbols.find(" T api_get_table\n"), std::string::npos) << lib;
  }
}

TEST_F(InstalledSdk, TheDocumentedHostBuildsWithPkgConfigAndRuns) {
  const std::string code = first_c_block(dravin_test::read_text_file(source_dir() + "/docs/EMBEDDING.md"));
  ASSERT_FALSE(code.empty()) << "docs/EMBEDDING.md shows no C host";
  const std::string dir = work + "/pc";
  fs::create_directories(dir);
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/host.c", code));
  std::string out;
  // PKG_CONFIG_PATH relative to the build's folder: the host still runs
  // from any other folder (its run path is absolute).
  const std::string relative = fs::relative(prefix + "/lib/pkgconfig", dir).string();
  const int built = dravin_test::run("cd '" + dir + "' && export PKG_CONFIG_PATH='" + relative +
                                         "' && cc host.c $(pkg-config --cflags --libs dravin) -o host 2>&1",
                                     &out);
  ASSERT_EQ(built, 0) << out;
  std::string dynamic;
  dravin_test::run("readelf -d '" + dir + "/host'", &dynamic);
  EXPECT_NE(dynamic.find("[" + fs::absolute(prefix).string() + "/lib]"), std::string::npos)
      << "the run path names the installed library's folder:\n"
      << dynamic;
  run_and_click(dir + "/host");
}

TEST_F(InstalledSdk, TheCMakePackageLinksTheStaticLibrary) {
  const std::string code = first_c_block(dravin_test::read_text_file(source_dir() + "/docs/EMBEDDING.md"));
  ASSERT_FALSE(code.empty());
  const std::string dir = work + "/cmake";
  fs::create_directories(dir);
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/host.c", code));
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/CMakeLists.txt",
                                           "cmake_minimum_required(VERSION 3.25)\n"
                                           "project(embedder C)\n"
                                           "set(DRAVIN_STATIC ON)\n"
                                           "find_package(dravin 1.0 REQUIRED)\n"
                                           "add_executable(host host.c)\n"
                                           "target_link_libraries(host PRIVATE dravin::dravin)\n"));
  std::string out;
  const int built =
      dravin_test::run("'" CMAKE_COMMAND_PATH "' -S '" + dir + "' -B '" + dir + "/build' -DCMAKE_PREFIX_PATH='" +
                           prefix + "' 2>&1 && '" CMAKE_COMMAND_PATH "' --build '" + dir + "/build' 2>&1",
                       &out);
  ASSERT_EQ(built, 0) << out;
  // Linked statically: the host needs no engine library at run time.
  std::string needed;
  dravin_test::run("readelf -d '" + dir + "/build/host'", &needed);
  EXPECT_EQ(needed.find("libdravin.so"), std::string::npos) << needed;
  run_and_click(dir + "/build/host");
}

// The C++ layer from the installed headers alone: a host that includes all
// of it, defines no resource table and reads values links and runs.
TEST_F(InstalledSdk, TheCppLayerBuildsFromTheInstalledHeaders) {
  const std::string dir = work + "/cpp";
  fs::create_directories(dir);
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/host.cpp", R"(#include <cstdio>
#include <dravin_x_value.h>
#include <dravin_x_window.h>

int main() {
  uint32_t unread = 0;
  const dravin::value v = dravin::value::parse(u"[1,\"two\"]", DV_CVT_JSON_LITERAL, &unread);
  dravin::value second;
  std::u16string text;
  if (unread != 0 || v.size() != 2 || v.item(1, second) != DV_VALUE_OK || second.get(text) != DV_VALUE_OK) return 1;
  DV_HELEMENT root = 0;
  dravin::element_ref none;
  std::printf("version %u resources %u text %s window %d\n", dravin::get_version(0),
              dravin::program_resources().count, text == u"two" ? "two" : "?",
              dravin::get_root_element(nullptr, &root));
  return 0;
}
)"));
  std::string out;
  const int built = dravin_test::run("cd '" + dir + "' && export PKG_CONFIG_PATH='" + prefix +
                                         "/lib/pkgconfig' && c++ -std=c++20 -Wall -Wextra host.cpp "
                                         "$(pkg-config --cflags --libs dravin) -o host 2>&1",
                                     &out);
  ASSERT_EQ(built, 0) << out;
  EXPECT_EQ(out, "") << "the installed headers compile without a warning";
  std::string ran;
  EXPECT_EQ(dravin_test::run("'" + dir + "/host' 2>&1", &ran), 0) << ran;
  EXPECT_NE(ran.find("version 1 resources 0 text two window " + std::to_string(DV_BAD_WINDOW) + "\n"),
            std::string::npos)
      << ran;
}

}  // namespace
