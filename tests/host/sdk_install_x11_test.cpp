// The SDK as a new embedder meets it: this build installed with `cmake
// --install` into a folder of its own, the C host that docs/EMBEDDING.md
// shows taken out of that file and built from the installed folder alone
// (with pkg-config against the shared library, and through the CMake
// package against the static one), then run on a private X server, looked
// at and clicked. What a host sees of the libraries: the entry points the
// headers declare and nothing else, so a host whose own functions share
// names with the engine's inside builds and keeps its own; the shared
// library under its soname, found from a moved tree.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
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

// How a host program is built against an installed tree.
enum class link_form { pkg_config, cmake_shared, cmake_static };

// A row of a table of builds: its name in messages and folders, and the form.
struct named_form {
  const char* name;
  link_form form;
};

struct built_host {
  bool built = false;
  std::string output;  // what the build printed
  std::string program;
};

// Builds the host source `file` (C or C++ by its extension) in `dir`
// against the installed tree at `root`: with the compiler and
// `pkg-config --cflags --libs dravin` (`flags` before them), or as a CMake
// project that finds the package, with DRAVIN_STATIC set for the static
// library (`flags` unused: CMake gives the imported library's folder as the
// run path itself).
built_host build_host(const std::string& root, const std::string& dir, const std::string& file, link_form form,
                      const std::string& flags = "") {
  const bool cpp = file.size() > 4 && file.compare(file.size() - 4, 4, ".cpp") == 0;
  built_host h;
  if (form == link_form::pkg_config) {
    h.program = dir + "/host";
    h.built = dravin_test::run("cd '" + dir + "' && export PKG_CONFIG_PATH='" + root + "/lib/pkgconfig' && " +
                                   (cpp ? "c++ -std=c++20 " : "cc ") + flags + " " + file +
                                   " $(pkg-config --cflags --libs dravin) -o host 2>&1",
                               &h.output) == 0;
    return h;
  }
  if (!dravin_test::write_text_file(dir + "/CMakeLists.txt",
                                    "cmake_minimum_required(VERSION 3.25)\n"
                                    "project(embedder C CXX)\n"
                                    "set(CMAKE_CXX_STANDARD 20)\n" +
                                        std::string(form == link_form::cmake_static ? "set(DRAVIN_STATIC ON)\n" : "") +
                                        "find_package(dravin 1.0 REQUIRED)\n"
                                        "add_executable(host " +
                                        file +
                                        ")\n"
                                        "target_link_libraries(host PRIVATE dravin::dravin)\n"))
    return h;
  h.program = dir + "/build/host";
  h.built = dravin_test::run("'" CMAKE_COMMAND_PATH "' -S '" + dir + "' -B '" + dir + "/build' -DCMAKE_PREFIX_PATH='" +
                                 root + "' 2>&1 && '" CMAKE_COMMAND_PATH "' --build '" + dir + "/build' 2>&1",
                             &h.output) == 0;
  return h;
}

// The names of the symbols a listing of nm defines ("address type name"
// lines; a dynamic symbol's version after "@" dropped). Absolute symbols
// that only name a version of the library's are not symbols of its code.
std::set<std::string> defined_names(const std::string& nm_listing) {
  std::set<std::string> names, versions, absolute;
  std::istringstream lines(nm_listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name)) continue;
    const size_t at = name.find('@');
    if (at != std::string::npos) versions.insert(name.substr(name.find_first_not_of('@', at)));
    (type == "A" ? absolute : names).insert(name.substr(0, at));
  }
  for (const std::string& a : absolute)
    if (!versions.count(a)) names.insert(a);
  return names;
}

// The functions the installed C headers under `include` declare without
// defining them, as the C compiler lists the declarations of a source that
// includes every one of them (-aux-info): the library's part of the
// headers. The C++ layer (dravin_x_*.h) is inline code over them.
std::set<std::string> declared_functions(const std::string& include, const std::string& dir) {
  std::string source;
  for (const auto& entry : fs::directory_iterator(include)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".h" && name.rfind("dravin_x_", 0) != 0) source += "#include <" + name + ">\n";
  }
  std::set<std::string> names;
  if (!dravin_test::write_text_file(dir + "/headers.c", source) ||
      dravin_test::run("cc -fsyntax-only -I'" + include + "' -aux-info '" + dir + "/declared.txt' '" + dir +
                       "/headers.c'") != 0)
    return names;
  // "/* <file>:<line>:NC */ extern const dv_api_table *api_get_table (void);":
  // N or O (a prototype or not), then C for a declaration, F for a
  // definition; the name is the word before the parameters.
  const std::string opening = "/* " + include + "/";
  const std::regex name(R"(([A-Za-z_][A-Za-z0-9_]*) \()");
  std::istringstream lines(dravin_test::read_text_file(dir + "/declared.txt"));
  std::string text;
  std::smatch m;
  while (std::getline(lines, text)) {
    const size_t close = text.find(" */ ");
    if (text.rfind(opening, 0) != 0 || close == std::string::npos || text[close - 1] != 'C') continue;
    const std::string declaration = text.substr(close + 4);
    if (declaration.rfind("static ", 0) != 0 && std::regex_search(declaration, m, name)) names.insert(m[1].str());
  }
  return names;
}

// The first 20 of the names, and how many there are, for messages.
std::string joined(const std::set<std::string>& names) {
  std::string out;
  size_t shown = 0;
  for (const std::string& n : names) {
    if (++shown > 20) return out + "... (" + std::to_string(names.size()) + " in all)";
    out += n + " ";
  }
  return out;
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
    use_private_display();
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

  // Hosts run on the private display, and a sanitized host's leak check
  // leaves out what is not the engine's.
  static void use_private_display() {
    setenv("DISPLAY", server->display().c_str(), 1);
    // fontconfig keeps a block of its configuration parse (not the engine's
    // to free): the sanitized SDK's own suppression file, as the guide
    // says. Nor a list of the suppressions used, which would end its output.
    std::string suppressions = prefix + "/share/dravin/lsan.supp";
    if (!fs::is_regular_file(suppressions)) suppressions = source_dir() + "/tests/xgl/lsan.supp";
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions + ":print_suppressions=0").c_str(), 1);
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
  const built_host host = build_host(prefix, dir, "host.c", link_form::cmake_static);
  ASSERT_TRUE(host.built) << host.output;
  // Linked statically: the host needs no engine library at run time.
  std::string needed;
  dravin_test::run("readelf -d '" + host.program + "'", &needed);
  EXPECT_EQ(needed.find("libdravin.so"), std::string::npos) << needed;
  run_and_click(host.program);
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
  const built_host host = build_host(prefix, dir, "host.cpp", link_form::pkg_config, "-Wall -Wextra");
  ASSERT_TRUE(host.built) << host.output;
  EXPECT_EQ(host.output, "") << "the installed headers compile without a warning";
  std::string ran;
  EXPECT_EQ(dravin_test::run("'" + host.program + "' 2>&1", &ran), 0) << ran;
  EXPECT_NE(ran.find("version 1 resources 0 text two window " + std::to_string(DV_BAD_WINDOW) + "\n"),
            std::string::npos)
      << ran;
}

// What a host sees of the engine is what the headers declare: the shared
// library's dynamic symbols and the static library's global ones are the
// functions of the C headers, and every inline function of the headers
// (the C++ layer's included) links against the shared library.
TEST_F(InstalledSdk, TheLibrariesDefineTheEntryPointsOfTheHeadersAlone) {
  const std::string dir = work + "/symbols";
  fs::create_directories(dir);
  const std::string include = prefix + "/include/dravin";
  const std::set<std::string> declared = declared_functions(include, dir);
  ASSERT_TRUE(declared.count("api_get_table")) << joined(declared);
  const struct row {
    const char* file;
    const char* listing;
  } rows[] = {
      {"lib/libdravin.so", "nm -D --defined-only"},
      {"lib/libdravin.a", "nm -g --defined-only"},
  };
  for (const row& r : rows) {
    std::string listing;
    ASSERT_EQ(dravin_test::run(std::string(r.listing) + " '" + prefix + "/" + r.file + "'", &listing), 0) << r.file;
    const std::set<std::string> defined = defined_names(listing);
    EXPECT_TRUE(defined == declared) << r.file << " defines " << defined.size() << ": " << joined(defined)
                                     << "; the headers declare " << joined(declared);
  }
  std::string every_header;
  for (const auto& entry : fs::directory_iterator(include))
    if (entry.path().extension() == ".h") every_header += "#include <" + entry.path().filename().string() + ">\n";
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/layer.cpp", every_header + "int main() { return 0; }\n"));
  const built_host layer = build_host(prefix, dir, "layer.cpp", link_form::pkg_config, "-fkeep-inline-functions");
  EXPECT_TRUE(layer.built) << layer.output;
}

// A host with a small script engine of its own whose functions bear names
// the engine uses inside. Each counts its calls, and only the host's own
// calls may reach them: the engine keeps to its own functions.
const char* const same_names_host = R"(#include <cstdint>
#include <cstdio>
#include <dravin_api.h>

struct host_runtime {
  int contexts;
};
static host_runtime own_runtime;
static int runtimes, contexts, freed_contexts, freed_runtimes, hashes;

extern "C" void* JS_NewRuntime(void) {
  ++runtimes;
  return &own_runtime;
}
extern "C" void* JS_NewContext(void* rt) {
  ++contexts;
  return rt == &own_runtime ? &own_runtime.contexts : nullptr;
}
extern "C" void JS_FreeContext(void*) { ++freed_contexts; }
extern "C" void JS_FreeRuntime(void*) { ++freed_runtimes; }
namespace tool {
uint32_t murmur3_32(const void*, uint32_t length, uint32_t seed) {
  ++hashes;
  return length ^ seed;
}
}  // namespace tool

static const char page[] =
    "<html><body>Some text <b>to shape</b><script>"
    "function answer(n) { setTimeout(() => Window.this.close(), 100); return 'answer ' + n * 6; }"
    "</script></body></html>";

int main() {
  void* rt = JS_NewRuntime();
  void* cx = JS_NewContext(rt);
  tool::murmur3_32("ab", 2, 1);
  const dv_api_table* api = api_get_table();
  const dv_rect frame = {0, 0, 200, 100};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  if (!w || !api->api_load_html(w, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr)) return 1;
  api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  dv_value n, answer;
  api->api_value_init(&n);
  api->api_value_init(&answer);
  api->api_value_int_data_set(&n, 7, DV_T_INT, 0);
  if (!api->api_call_function(w, "answer", 1, &n, &answer)) return 2;
  const dv_wchar* text = nullptr;
  uint32_t length = 0;
  api->api_value_string_data(&answer, &text, &length);
  for (uint32_t i = 0; i < length; ++i) std::putchar(char(text[i]));
  std::putchar('\n');
  api->api_value_clear(&answer);
  const int32_t loop = api->api_app_exec(DV_APP_RUN, 0, 0);
  JS_FreeContext(cx);
  JS_FreeRuntime(rt);
  std::printf("loop %d runtimes %d contexts %d freed %d %d hashes %d\n", loop, runtimes, contexts, freed_contexts,
              freed_runtimes, hashes);
  return 0;
}
)";

TEST_F(InstalledSdk, AHostWhoseFunctionsShareTheEnginesNamesKeepsItsOwn) {
  if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  use_private_display();
  const named_form rows[] = {{"shared", link_form::pkg_config}, {"static", link_form::cmake_static}};
  for (const named_form& r : rows) {
    const std::string dir = work + "/names_" + r.name;
    fs::create_directories(dir);
    ASSERT_TRUE(dravin_test::write_text_file(dir + "/host.cpp", same_names_host));
    const built_host host = build_host(prefix, dir, "host.cpp", r.form);
    EXPECT_TRUE(host.built) << r.name << ": " << host.output;
    if (!host.built) continue;
    std::string ran;
    const int status = dravin_test::run("timeout 120 '" + host.program + "' 2>&1", &ran);
    EXPECT_EQ(status, 0) << r.name << ": " << ran;
    EXPECT_EQ(ran, "answer 42\nloop 0 runtimes 1 contexts 1 freed 1 1 hashes 1\n") << r.name;
  }
}

// The shared library goes by its soname libdravin.so.<first number of the
// version>: the file of the whole version behind it, libdravin.so the
// development link; a host records the soname, and the tree moved
// elsewhere still builds and runs hosts through both package files.
TEST_F(InstalledSdk, TheSharedLibraryGoesByItsSonameAlsoInAMovedTree) {
  std::string version;
  ASSERT_EQ(dravin_test::run("PKG_CONFIG_PATH='" + prefix + "/lib/pkgconfig' pkg-config --modversion dravin", &version),
            0);
  version = version.substr(0, version.find('\n'));
  const std::string soname = "libdravin.so." + version.substr(0, version.find('.'));
  const std::string lib = prefix + "/lib/";
  std::string dynamic;
  dravin_test::run("readelf -d '" + lib + "libdravin.so'", &dynamic);
  EXPECT_NE(dynamic.find("Library soname: [" + soname + "]"), std::string::npos) << dynamic;
  EXPECT_EQ(fs::symlink_status(lib + "libdravin.so." + version).type(), fs::file_type::regular) << version;
  for (const std::string& link : {std::string("libdravin.so"), soname}) {
    EXPECT_TRUE(fs::is_symlink(lib + link)) << link;
    std::error_code e;
    EXPECT_TRUE(fs::read_symlink(lib + link, e).is_relative()) << link << " leads out of the tree";
    EXPECT_TRUE(fs::equivalent(lib + link, lib + "libdravin.so." + version, e)) << link;
  }

  const std::string moved = work + "/moved";
  fs::rename(prefix, moved);
  struct put_back {
    const std::string from, to;
    ~put_back() {
      std::error_code e;
      fs::rename(from, to, e);
    }
  } back{moved, prefix};
  const named_form rows[] = {{"pkg-config", link_form::pkg_config}, {"cmake", link_form::cmake_shared}};
  for (const named_form& r : rows) {
    const std::string dir = work + "/soname_" + r.name;
    fs::create_directories(dir);
    ASSERT_TRUE(dravin_test::write_text_file(dir + "/host.c",
                                             "#include <stdio.h>\n#include <dravin_api.h>\n"
                                             "int main(void) {\n"
                                             "  printf(\"table %u\\n\", api_get_table()->version);\n"
                                             "  return 0;\n}\n"));
    // The run path names the moved tree's library folder whatever the
    // package file writes (a run path fixed at the install points at the
    // tree's first place).
    const built_host host = build_host(moved, dir, "host.c", r.form, "-Wl,-rpath,'" + moved + "/lib'");
    EXPECT_TRUE(host.built) << r.name << ": " << host.output;
    if (!host.built) continue;
    std::string needed;
    dravin_test::run("readelf -d '" + host.program + "'", &needed);
    EXPECT_NE(needed.find("Shared library: [" + soname + "]"), std::string::npos) << r.name << ": " << needed;
    std::string ran;
    EXPECT_EQ(dravin_test::run("'" + host.program + "' 2>&1", &ran), 0) << r.name << ": " << ran;
    EXPECT_EQ(ran, "table " + std::to_string(DV_API_VERSION) + "\n") << r.name;
  }
}

}  // namespace
