// Windows made through the engine's table on a private X server: the
// creation flags' styles, the host's message delegate, the engine's window
// procedure entries, window command 1 with state 0 closing the window
// (which, for the main window, ends the loop with 0), and the first paint
// of a document that arrives after its window was shown.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_async_io.h"
#include "engine/win/win_registration.h"
#include "engine/win/win_window.h"
#include "platform/window/pl_window.h"
#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_behaviors.h"
#include "sdk/include/dravin_vulkan.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/vulkan_host.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

namespace {

class ApiWindowsOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(320, 240);
    std::atexit([] { delete server; });
    if (!server->display().empty()) setenv("DISPLAY", server->display().c_str(), 1);
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    api = api_get_table();
  }
  static inline dravin_test::xvfb_server* server = nullptr;
  const dv_api_table* api = nullptr;
};

// Writes the markup into a file of the test's folder; its path.
std::u16string page_file(const char* name, const char* markup) {
  const std::string page = dravin_test::temp_dir("api_x11") + "/" + name;
  std::ofstream(page) << markup;
  return std::u16string(page.begin(), page.end());
}

struct delegate_log {
  std::vector<uint32_t> messages;
};

// Claims WM_USER + 5 (answering 42) and records everything it sees.
intptr_t recording_delegate(DV_HWINDOW, uint32_t msg, uintptr_t, intptr_t, void* param, int32_t* handled) {
  static_cast<delegate_log*>(param)->messages.push_back(msg);
  if (msg != WM_USER + 5) return 0;
  *handled = 1;
  return 42;
}

TEST_F(ApiWindowsOnX11, CreationFlagsGiveTheStyles) {
  struct row {
    uint32_t flags;
    uintptr_t style_on, style_off, ex_on;
    const char* why;
  } rows[] = {
      {DV_WINDOW_TITLEBAR | DV_WINDOW_RESIZEABLE | DV_WINDOW_CONTROLS, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU,
       WS_POPUP, 0, "the host's main window: caption, sizing frame, system menu"},
      {DV_WINDOW_TITLEBAR, WS_CAPTION, WS_THICKFRAME | WS_SYSMENU | WS_MAXIMIZEBOX, 0,
       "boxes and menu are cleared when not asked for"},
      {DV_WINDOW_POPUP | DV_WINDOW_TITLEBAR, WS_POPUP | WS_CAPTION, 0, 0, "the popup style replaces the frame"},
      {DV_WINDOW_ALPHA, WS_POPUP, WS_CAPTION, WS_EX_LAYERED, "alpha: a layered popup"},
      {DV_WINDOW_TOOL | DV_WINDOW_TITLEBAR, WS_CAPTION, 0, WS_EX_TOOLWINDOW, "a tool window"},
  };
  for (const row& r : rows) {
    const dv_rect frame{10, 20, 110, 80};
    DV_HWINDOW w = api->api_create_window(r.flags, &frame, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr) << r.why;
    HWND h = static_cast<HWND>(w);
    const uintptr_t style = uintptr_t(GetWindowLongPtrW(h, GWL_STYLE));
    const uintptr_t ex = uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE));
    EXPECT_EQ(style & r.style_on, r.style_on) << r.why;
    EXPECT_EQ(style & r.style_off, 0u) << r.why;
    EXPECT_EQ(ex & r.ex_on, r.ex_on) << r.why;
    EXPECT_FALSE(IsWindowVisible(h)) << r.why << ": made hidden";
    EXPECT_EQ(api->api_window_command(w, DV_WINDOW_GET_STATE, 0, 0), DV_WINDOW_STATE_HIDDEN) << r.why;
    api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
    EXPECT_FALSE(IsWindow(h)) << r.why;
  }
}

// The native handle a host gets is the window's X id, one a second
// connection to the server can look at.
TEST_F(ApiWindowsOnX11, NativeHandleIsTheXWindow) {
  const dv_rect frame{10, 20, 130, 100};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  uint32_t id = 0;
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_NATIVE_HANDLE, reinterpret_cast<uintptr_t>(&id), sizeof id), 1);
  EXPECT_EQ(id, uint32_t(platform::x_window(static_cast<HWND>(w))));
  Display* d = XOpenDisplay(server->display().c_str());
  ASSERT_NE(d, nullptr);
  XWindowAttributes a{};
  EXPECT_NE(XGetWindowAttributes(d, Window(id), &a), 0);
  EXPECT_EQ(a.width, 120);
  XCloseDisplay(d);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

// Window command 21 hands a window drawing through Vulkan its state record:
// the size, the device's handles and the swapchain's images; a record of
// any other size than the declared one is refused. The software Vulkan
// device is accepted here (as a command-line switch would).
TEST_F(ApiWindowsOnX11, VulkanStateThroughWindowCommand) {
  const int saved_mode = mswin::gfx_backend_mode;
  const bool saved_forced = mswin::gfx_opengl_forced;
  ASSERT_EQ(api->api_set_option(nullptr, DV_OPTION_GFX_LAYER, 6), 1);
  mswin::gfx_opengl_forced = true;
  const std::u16string wide = page_file("vk.htm", "<html style='background: rgb(10,200,30)'><body></body></html>");
  const dv_rect frame{10, 20, 170, 120};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str())), 1);
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0), 1);
  vulkan_window_state st;
  std::memset(&st, 0, sizeof st);
  const uintptr_t record = reinterpret_cast<uintptr_t>(&st);
  dravin_test::pump_until([&] { return api->api_window_command(w, DV_WINDOW_NATIVE_INFO, record, sizeof st) == 1; },
                          std::chrono::seconds(5));
  if (api->api_window_command(w, DV_WINDOW_NATIVE_INFO, record, sizeof st) != 1) {
    api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
    mswin::gfx_backend_mode = saved_mode;
    mswin::gfx_opengl_forced = saved_forced;
    GTEST_SKIP() << "no Vulkan device here";
  }
  RECT client{};
  GetClientRect(static_cast<HWND>(w), &client);
  EXPECT_EQ(st.width, client.right - client.left);
  EXPECT_EQ(st.height, client.bottom - client.top);
  EXPECT_NE(st.instance, nullptr);
  EXPECT_NE(st.device, nullptr);
  EXPECT_NE(st.swapchain, 0u);
  EXPECT_GE(st.image_count, 1u);
  EXPECT_NE(st.images, nullptr);
  EXPECT_GE(st.swapchain_generation, 1u);
  for (uintptr_t size : {uintptr_t(80), sizeof st - 1, sizeof st + 8})
    EXPECT_EQ(api->api_window_command(w, DV_WINDOW_NATIVE_INFO, record, size), DV_WINDOW_REFUSED) << size;
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_NATIVE_INFO, 0, sizeof st), DV_WINDOW_BAD_ARGUMENT);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
  mswin::gfx_backend_mode = saved_mode;
  mswin::gfx_opengl_forced = saved_forced;
}

// Flags that only mark the creation parameters, and a parent that is an
// engine window becoming the parent view.
TEST_F(ApiWindowsOnX11, CreationMarksAndParent) {
  DV_HWINDOW owner = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR | DV_WINDOW_OWNS_VM | DV_WINDOW_GLASSY, nullptr, nullptr,
                                        nullptr, owner);
  DV_HWINDOW plain = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner && w && plain);
  const tool::handle<mswin::window> marked = mswin::window_from_hwnd(static_cast<HWND>(w));
  const tool::handle<mswin::window> unmarked = mswin::window_from_hwnd(static_cast<HWND>(plain));
  ASSERT_TRUE(marked && unmarked);
  EXPECT_TRUE(marked->params.host_marker);
  EXPECT_TRUE(marked->params.glassy);
  EXPECT_FALSE(unmarked->params.host_marker);
  EXPECT_FALSE(unmarked->params.glassy);
  EXPECT_EQ(marked->params.parent.ptr(), mswin::window_from_hwnd(static_cast<HWND>(owner)).ptr());
  EXPECT_EQ(GetWindow(static_cast<HWND>(w), GW_OWNER), static_cast<HWND>(owner));
  for (DV_HWINDOW x : {w, plain, owner}) api->api_window_command(x, DV_WINDOW_SET_STATE, 0, 1);
}

TEST_F(ApiWindowsOnX11, DelegateAndWindowProcedure) {
  delegate_log log;
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, &recording_delegate, &log, nullptr);
  ASSERT_NE(w, nullptr);
  HWND h = static_cast<HWND>(w);
  // The delegate was there while the window was made.
  EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), uint32_t(WM_CREATE)), log.messages.end());
  // The delegate sees messages first and may take them.
  EXPECT_EQ(SendMessageW(h, WM_USER + 5, 0, 0), 42);
  SendMessageW(h, WM_USER + 6, 0, 0);
  EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), uint32_t(WM_USER + 6)), log.messages.end());
  // The engine's procedure: what it handles it says so; the rest is left.
  struct row {
    uint32_t msg;
    int32_t handled;
    const char* why;
  } rows[] = {
      {WM_SETFOCUS, 1, "focus arriving is the engine's"},
      {WM_PAINT, 1, "painting is the engine's"},
      {WM_USER + 9, 0, "an unknown message is left to the default procedure"},
  };
  for (const row& r : rows) {
    int32_t handled = -1;
    api->api_proc_nd(w, r.msg, 0, 0, &handled);
    EXPECT_EQ(handled, r.handled) << r.why;
  }
  EXPECT_EQ(api->api_proc_nd(w, WM_PAINT, 0, 0, nullptr), 0) << "no flag cell: nothing done";
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

// Window command 1 with state 0 asks the document; a document that does
// not refuse lets the window close, and the main window's end ends the
// loop with 0.
TEST_F(ApiWindowsOnX11, CloseCommandClosesTheMainWindow) {
  const std::u16string wide = page_file("page.htm", "<html><body></body></html>");
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 0), 0) << "no document yet: nothing to ask";
  ASSERT_EQ(api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str())), 1);
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0), 1);
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 0), 1) << "the close is asked for";
  EXPECT_EQ(api->api_app_exec(DV_APP_RUN, 0, 0), 0);
  EXPECT_FALSE(IsWindow(static_cast<HWND>(w)));
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_GET_STATE, 0, 0), DV_WINDOW_REFUSED) << "a closed window is no engine window";
}

// What a host callback was told about each URL: offers and completions.
struct load_log {
  std::vector<std::u16string> offered, loaded;
};

uint32_t log_loads(void* record, void* param) {
  auto* log = static_cast<load_log*>(param);
  const uint32_t code = *static_cast<uint32_t*>(record);
  if (code == DV_LOAD_DATA) log->offered.push_back(static_cast<dv_load_data*>(record)->url);
  if (code == DV_DATA_LOADED) log->loaded.push_back(static_cast<dv_data_loaded*>(record)->url);
  return DV_LOAD_DEFAULT;
}

// The host is offered a file's document once and told once that it came.
TEST_F(ApiWindowsOnX11, ALoadedFileIsOfferedAndReportedOnce) {
  const std::u16string wide = page_file("once.htm", "<html><body>once</body></html>");
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  load_log log;
  api->api_set_callback(w, log_loads, &log);
  ASSERT_EQ(api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str())), 1);
  auto count = [&wide](const std::vector<std::u16string>& urls) {
    return std::count_if(urls.begin(), urls.end(), [&wide](const std::u16string& u) {
      return u.size() >= wide.size() && u.compare(u.size() - wide.size(), wide.size(), wide) == 0;
    });
  };
  EXPECT_EQ(count(log.offered), 1);
  EXPECT_EQ(count(log.loaded), 1);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

// A document in debug mode asks for no debug peer the engine does not
// carry: the host hears of no request that could only fail.
TEST_F(ApiWindowsOnX11, DebugModeAsksForNoMissingPeer) {
  const std::u16string wide = page_file("debugged.htm", "<html><body><script>var x = 1;</script></body></html>");
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR | DV_WINDOW_ENABLE_DEBUG, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  api->api_set_option(w, DV_OPTION_DEBUG_MODE, 1);
  load_log log;
  api->api_set_callback(w, log_loads, &log);
  ASSERT_EQ(api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str())), 1);
  for (const std::vector<std::u16string>* urls : {&log.offered, &log.loaded})
    for (const std::u16string& u : *urls) EXPECT_EQ(u.find(u"debug-peer"), std::u16string::npos);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

// A host's worker thread ends the loop, even one that shows no window.
TEST_F(ApiWindowsOnX11, AQuitFromAnotherThreadEndsTheLoop) {
  std::thread worker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    api->api_app_exec(DV_APP_QUIT, 7, 0);
  });
  EXPECT_EQ(api->api_app_exec(DV_APP_RUN, 0, 0), 7);
  worker.join();
}

// Counts a handler's attachments and detachments.
uint32_t count_attachment(void* tag, DV_HELEMENT, uint32_t group, void* record) {
  if (group != DV_HANDLE_INITIALIZATION || !record) return 0;
  int* balance = static_cast<int*>(tag);
  const uint32_t command = *static_cast<uint32_t*>(record);
  if (command == 1) ++*balance;
  if (command == 0) --*balance;
  return 1;
}

// Closing a window detaches the handlers a host attached to its elements,
// as it does those of the window.
TEST_F(ApiWindowsOnX11, ClosingAWindowDetachesElementHandlers) {
  const std::u16string wide = page_file("handlers.htm", "<html><body><p id=a>a</p><p id=b>b</p></body></html>");
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str())), 1);
  DV_HELEMENT root = 0;
  ASSERT_EQ(api->api_get_root_element(w, &root), DV_OK);
  int element_balance = 0, window_balance = 0;
  EXPECT_EQ(api->api_attach_event_handler(root, count_attachment, &element_balance), DV_OK);
  EXPECT_EQ(api->api_window_attach_event_handler(w, count_attachment, &window_balance, DV_HANDLE_ALL), DV_OK);
  EXPECT_EQ(element_balance, 1);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
  EXPECT_FALSE(IsWindow(static_cast<HWND>(w)));
  EXPECT_EQ(element_balance, 0) << "the element handler heard of its detachment";
  EXPECT_EQ(window_balance, 0);
}

void collect_diagnostics(void* param, uint32_t, uint32_t, const dv_wchar* text, uint32_t length) {
  *static_cast<std::u16string*>(param) += std::u16string(text, length);
}

// The host's script features reach a local document and not the same
// document from a loopback server: its module script runs and is refused
// "@sys" (the refusal reaches the window's diagnostics).
TEST_F(ApiWindowsOnX11, NetworkDocumentsGetNoScriptFeatures) {
  api->api_set_option(nullptr, DV_OPTION_SCRIPT_FEATURES, 15);
  const std::string dir = dravin_test::temp_dir("api_origin");
  const std::string made = dir + "/made";
  std::ofstream(dir + "/page.htm") << "<html><head><script type='module'>import * as sys from '@sys';"
                                      "sys.fs.mkdirSync('" + made + "');</script></head></html>";
  dravin_test::child server;
  const int port = dravin_test::start_file_server(server, dir);
  ASSERT_GT(port, 0) << "the loopback server did not start";
  struct row {
    std::string url;
    bool gets_features;
    const char* why;
  } rows[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/page.htm", false, "a network document"},
      {dir + "/page.htm", true, "a local document"},
  };
  const std::u16string refusal = u"not available to documents loaded from the network";
  for (const row& r : rows) {
    ::rmdir(made.c_str());
    const std::u16string wide(r.url.begin(), r.url.end());
    DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    std::u16string said;
    api->api_setup_debug_output(w, &said, &collect_diagnostics);
    api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str()));
    struct stat st {};
    // The loop's idle step completes network requests: run it too.
    dravin_test::pump_until([&] {
      if (tool::async::dispatch* d = tool::async::dispatch::current()) d->drain();
      return ::stat(made.c_str(), &st) == 0 || said.find(refusal) != std::u16string::npos;
    }, std::chrono::seconds(10));
    EXPECT_EQ(::stat(made.c_str(), &st) == 0, r.gets_features) << r.why;
    EXPECT_EQ(said.find(refusal) != std::u16string::npos, !r.gets_features) << r.why;
    api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
  }
}

// The share of the window's pixels on the screen that are the colour.
double share_of_colour(Display* d, Window w, unsigned long rgb) {
  XImage* img = dravin_test::window_screen_image(d, w);
  if (!img) return 0;
  long same = 0;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) same += (XGetPixel(img, x, y) & 0xFFFFFF) == rgb;
  const double share = double(same) / (double(img->width) * img->height);
  XDestroyImage(img);
  return share;
}

// Window command 22 hands a window the host's Vulkan device: the window
// draws its document into the host's swapchain images, and the host
// presents them.
TEST_F(ApiWindowsOnX11, HostVulkanDeviceThroughWindowCommand) {
  const int saved_mode = mswin::gfx_backend_mode;
  ASSERT_EQ(api->api_set_option(nullptr, DV_OPTION_GFX_LAYER, 6), 1);
  const std::u16string wide = page_file("host_vk.htm", "<html style='background: rgb(10,200,30)'><body></body></html>");
  const dv_rect frame{10, 20, 170, 120};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  Display* d = XOpenDisplay(server->display().c_str());
  ASSERT_NE(d, nullptr);
  {
    dravin_test::vulkan_host host;
    if (!host.make(platform::x_display(), platform::x_window(static_cast<HWND>(w)))) {
      api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
      XCloseDisplay(d);
      mswin::gfx_backend_mode = saved_mode;
      GTEST_SKIP() << "no Vulkan device here";
    }
    EXPECT_EQ(api->api_window_command(w, DV_WINDOW_HOST_GPU_DEVICE, reinterpret_cast<uintptr_t>(&host.record), 0), 1);
    ASSERT_EQ(api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str())), 1);
    EXPECT_EQ(api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0), 1);
    const Window x = platform::x_window(static_cast<HWND>(w));
    EXPECT_TRUE(dravin_test::pump_until([&] { return host.presented > 0 && share_of_colour(d, x, 0x0AC81E) > 0.9; },
                                        std::chrono::seconds(5)));
    EXPECT_NE(host.context, nullptr) << "the window's context was given to the host";
    EXPECT_EQ(host.prepared, 1);
    api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
  }
  XCloseDisplay(d);
  mswin::gfx_backend_mode = saved_mode;
}

// Whether the condition comes true within the seconds, taking in what the
// child writes meanwhile.
template <class F> bool wait_until(F done, dravin_test::child& c, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    c.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

// A window a host loads by URL paints the document when its answer comes,
// without a resize: shown before the load, or loaded first and shown while
// the answer is on its way, in a process of its own each start.
TEST_F(ApiWindowsOnX11, ADocumentArrivingLaterIsPainted) {
  const std::string dir = dravin_test::temp_dir("api_first_paint");
  std::ofstream(dir + "/page.htm") << "<html style='background-color: rgb(32, 128, 192)'><body></body></html>";
  dravin_test::child files;
  const int port = dravin_test::start_file_server(files, dir);
  ASSERT_GT(port, 0) << "the loopback server did not start";
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/page.htm";
  Display* own = XOpenDisplay(server->display().c_str());
  ASSERT_TRUE(own);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  for (const char* mode : {"show-first", "load-first"}) {
    for (int start = 0; start < 3; ++start) {
      dravin_test::child host;
      ASSERT_TRUE(host.start({FIRST_PAINT_HOST, url, mode}));
      Window w = 0;
      // the test process has no window of its own meanwhile
      const bool shown = wait_until([&] { return (w = dravin_test::find_engine_window(own, true)) != 0; }, host, 20);
      EXPECT_TRUE(shown) << mode << " " << start << ": no window; " << host.output;
      const bool painted = shown && wait_until([&] { return share_of_colour(own, w, 0x2080C0) > 0.95; }, host, 10);
      EXPECT_TRUE(painted) << mode << " " << start << ": the page's colour covers " << share_of_colour(own, w, 0x2080C0)
                           << " of the window";
      host.stop();
      wait_until([&] { return dravin_test::find_engine_window(own) == 0; }, host, 5);
    }
  }
  XCloseDisplay(own);
}

} // namespace
