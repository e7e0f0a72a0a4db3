// Windows made through the engine's table on a private X server: the
// creation flags' styles, the host's message delegate, the engine's window
// procedure entries, window command 1 with state 0 closing the window
// (which, for the main window, ends the loop with 0), and the first paint
// of a document that arrives after its window was shown.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/d2d/d2d_graphics.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_com.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_registration.h"
#include "engine/win/win_window.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/window/pl_window.h"
#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_behaviors.h"
#include "sdk/include/dravin_graphics_api.h"
#include "sdk/include/dravin_vulkan.h"
#include "tests/api/api_render_rows.h"
#include "tests/d2d/d2d_swap_chain.h"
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
  EXPECT_EQ(api->api_window_command(w, DV_WINDOW_GET_STATE, 0, 0), DV_WINDOW_REFUSED)
      << "a closed window is no engine window";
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

// A trusted document in debug mode runs the engine's built-in debug peer:
// the host is offered its request once and told once that it came, and no
// line reports an unknown resource.
TEST_F(ApiWindowsOnX11, DebugModeLoadsTheBuiltInPeerOnce) {
  // the script features a host grants its own pages, as dvapp does
  struct granted {
    uint32_t saved = tool::runtime_features;
    ~granted() { tool::runtime_features = saved; }
  } features;
  tool::runtime_features = 15;
  const std::u16string wide = page_file("debugged.htm", "<html><body><script>var x = 1;</script></body></html>");
  DV_HWINDOW w =
      api->api_create_window(DV_WINDOW_TITLEBAR | DV_WINDOW_ENABLE_DEBUG, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  api->api_set_option(w, DV_OPTION_DEBUG_MODE, 1);
  load_log log;
  api->api_set_callback(w, log_loads, &log);
  struct captured_output {
    std::u16string text;
    void* saved_param = nullptr;
    tool::debug_output_func saved = tool::get_debug_output(&saved_param);
    ~captured_output() { tool::set_debug_output(saved_param, saved); }
  } out;
  tool::set_debug_output(&out, [](void* param, uint32_t, uint32_t, const char16_t* text, uint32_t length) {
    static_cast<captured_output*>(param)->text.append(text, length);
  });
  ASSERT_EQ(api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str())), 1);
  tool::set_debug_output(out.saved_param, out.saved);
  auto peer = [](const std::vector<std::u16string>& urls) {
    return std::count(urls.begin(), urls.end(), std::u16string(u"dravin:debug-peer.js"));
  };
  EXPECT_EQ(peer(log.offered), 1);
  EXPECT_EQ(peer(log.loaded), 1);
  EXPECT_EQ(out.text.find(u"unknown resource"), std::u16string::npos);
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

// A host that keeps its own loop steps the engine's: the descriptor alone
// tells it when a page's timers are due, each step runs what is ready, a
// quit from a worker ends the loop with its code, and the loop is the
// first caller's thread's: another thread is refused.
TEST_F(ApiWindowsOnX11, AHostsOwnLoopStepsTheEngine) {
  const int fd = api->api_app_exec(DV_APP_LOOP_DESCRIPTOR, 0, 0);
  ASSERT_GT(fd, 2);
  EXPECT_EQ(api->api_app_exec(DV_APP_LOOP_DESCRIPTOR, 0, 0), fd);
  int32_t other_fd = 0, other_timeout = 0, other_step = 0;
  std::thread other([&] {
    other_fd = api->api_app_exec(DV_APP_LOOP_DESCRIPTOR, 0, 0);
    other_timeout = api->api_app_exec(DV_APP_LOOP_TIMEOUT, 0, 0);
    other_step = api->api_app_exec(DV_APP_LOOP_STEP, 0, 0);
  });
  other.join();
  // Refused (-2), apart from what an engine that has ended answers (-1).
  EXPECT_EQ(other_fd, DV_APP_LOOP_REFUSED);
  EXPECT_EQ(other_timeout, DV_APP_LOOP_REFUSED);
  EXPECT_EQ(other_step, DV_APP_LOOP_REFUSED);

  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  static const char page[] =
      "<html><body><script>globalThis.ticks = 0; setInterval(() => ++globalThis.ticks, 30);</script></body></html>";
  ASSERT_EQ(api->api_load_html(w, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr), 1);
  api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  const auto ticks = [&] {
    dv_value v;
    api->api_value_init(&v);
    int32_t n = -1;
    if (api->api_eval(w, u"globalThis.ticks", 16, &v)) api->api_value_int_data(&v, &n);
    api->api_value_clear(&v);
    return n;
  };
  // The host sleeps on the descriptor alone, as long as nothing wakes it.
  const auto step_until = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int32_t answer = DV_APP_LOOP_GOES_ON, code = -1;
    while (answer == DV_APP_LOOP_GOES_ON && !done(answer) && std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 1000);
      answer = api->api_app_exec(DV_APP_LOOP_STEP, uintptr_t(&code), 0);
    }
    return std::make_pair(answer, code);
  };
  step_until([&](int32_t) { return ticks() >= 3; });
  EXPECT_GE(ticks(), 3) << "the page's timer did not come through the descriptor";

  std::thread worker([this] { api->api_app_exec(DV_APP_QUIT, 5, 0); });
  worker.join();
  const auto [answer, code] = step_until([](int32_t) { return false; });
  EXPECT_EQ(answer, DV_APP_LOOP_QUIT);
  EXPECT_EQ(code, 5);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

// Notes the notifications a host callback hears.
uint32_t note_codes(void* record, void* param) {
  static_cast<std::vector<uint32_t>*>(param)->push_back(*static_cast<uint32_t*>(record));
  return 0;
}

// A child window's page that asks to close its window leaves it open (the
// script's close answers true): its host hears the request, after the
// script that made it.
TEST_F(ApiWindowsOnX11, AChildWindowsCloseIsReportedToItsHost) {
  DV_HWINDOW top = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  const dv_rect frame{0, 0, 200, 100};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_CHILD, &frame, nullptr, nullptr, top);
  ASSERT_NE(w, nullptr);
  static const char page[] = "<html><body><script>globalThis.answer = Window.this.close();</script></body></html>";
  std::vector<uint32_t> codes;
  api->api_set_callback(w, note_codes, &codes);
  ASSERT_EQ(api->api_load_html(w, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr), 1);
  const auto requests = [&] { return std::count(codes.begin(), codes.end(), uint32_t(DV_CHILD_CLOSE_REQUEST)); };
  EXPECT_EQ(requests(), 0) << "told under the script that asked";
  EXPECT_TRUE(dravin_test::pump_until([&] { return requests() == 1; }, std::chrono::seconds(10)));
  dv_value v;
  api->api_value_init(&v);
  ASSERT_TRUE(api->api_eval(w, u"globalThis.answer", 17, &v));
  int32_t answer = 0;
  EXPECT_EQ(api->api_value_int_data(&v, &answer), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(answer, 1);
  api->api_value_clear(&v);
  EXPECT_TRUE(IsWindow(static_cast<HWND>(w)));

  api->api_window_command(top, DV_WINDOW_SET_STATE, 0, 1);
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
                                      "sys.fs.mkdirSync('" +
                                          made + "');</script></head></html>";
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
    dravin_test::pump_until(
        [&] {
          if (tool::async::dispatch* d = tool::async::dispatch::current()) d->drain();
          return ::stat(made.c_str(), &st) == 0 || said.find(refusal) != std::u16string::npos;
        },
        std::chrono::seconds(10));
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

}  // namespace

namespace {

// A host in C++ builds a list with the element entries, styles it, and its
// native handler draws a badge on the first item through the graphics
// table: the items' colour and the badge's red are on the screen.
TEST_F(ApiWindowsOnX11, AHostsListWithABadgeDrawnThroughTheGraphicsTable) {
  Display* own = XOpenDisplay(server->display().c_str());
  ASSERT_TRUE(own);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  dravin_test::child host;
  ASSERT_TRUE(host.start({BADGE_HOST}));
  Window w = 0;
  const bool shown = wait_until([&] { return (w = dravin_test::find_engine_window(own, true)) != 0; }, host, 20);
  ASSERT_TRUE(shown) << host.output;
  const bool items = wait_until([&] { return share_of_colour(own, w, 0xBEDCFA) > 0.1; }, host, 10);
  EXPECT_TRUE(items) << "the items' background covers " << share_of_colour(own, w, 0xBEDCFA);
  const bool badge = wait_until([&] { return share_of_colour(own, w, 0xDC1414) > 0.002; }, host, 10);
  EXPECT_TRUE(badge) << "the badge's red covers " << share_of_colour(own, w, 0xDC1414) << "; " << host.output;
  host.stop();
  XCloseDisplay(own);
}

}  // namespace

namespace {

// The host refuses loads whose URL holds "refused".
uint32_t refuse_some(void* record, void*) {
  const dv_notification* n = static_cast<const dv_notification*>(record);
  if (n->code != DV_LOAD_DATA) return DV_LOAD_DEFAULT;
  const dv_load_data* d = static_cast<const dv_load_data*>(record);
  const std::u16string url(reinterpret_cast<const char16_t*>(d->url));
  return url.find(u"refused") != std::u16string::npos ? DV_LOAD_DISCARD : DV_LOAD_DEFAULT;
}

// Element requests reach a loopback server that writes each request's
// method, path and body; a load the host refuses answers 5 for a checked
// method and 0 for a plain one.
TEST_F(ApiWindowsOnX11, HttpRequestsOfAnElementReachTheServer) {
  dravin_test::child peer;
  const int port =
      dravin_test::start_port_peer(peer, {"/usr/bin/python3", "-c",
                                          "import http.server, sys\n"
                                          "class H(http.server.BaseHTTPRequestHandler):\n"
                                          "    def log_message(self, *args): pass\n"
                                          "    def answer(self, body):\n"
                                          "        print('SEEN', self.command, self.path, body, flush=True)\n"
                                          "        self.send_response(200)\n"
                                          "        self.send_header('Content-Length', '2')\n"
                                          "        self.end_headers()\n"
                                          "        self.wfile.write(b'ok')\n"
                                          "    def do_GET(self): self.answer('-')\n"
                                          "    def do_POST(self):\n"
                                          "        n = int(self.headers.get('Content-Length', 0))\n"
                                          "        self.answer(self.rfile.read(n).decode() or '-')\n"
                                          "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                                          "print('PORT', s.server_address[1], flush=True)\n"
                                          "s.serve_forever()\n"});
  ASSERT_GT(port, 0) << "the loopback server did not start";
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  api->api_set_callback(w, refuse_some, nullptr);
  const std::string page = "<html><body><p>x</p></body></html>";
  api->api_load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///api/page.htm");
  DV_HELEMENT root = 0;
  ASSERT_EQ(api->api_get_root_element(w, &root), DV_OK);
  const dv_http_param params[] = {{u"q", u"one"}, {u"r", u"two"}};
  auto ask = [&](const std::string& path, uint32_t method, const dv_http_param* p, uint32_t n) {
    const std::string url = base + path;
    const std::u16string wide(url.begin(), url.end());
    return api->api_http_request(root, reinterpret_cast<const dv_wchar*>(wide.c_str()), DV_DATA_RAW, method, p, n);
  };
  EXPECT_EQ(ask("/posted", DV_HTTP_POST, params, 2), DV_OK);
  EXPECT_EQ(ask("/got", DV_HTTP_GET, nullptr, 5), DV_OK) << "a null array sends no parameters";
  EXPECT_EQ(ask("/refused", DV_HTTP_GET, params, 2), DV_OK) << "a plain method answers 0 whatever happens";
  EXPECT_EQ(ask("/refused", DV_HTTP_GET_CHECKED, params, 2), DV_FAILED) << "the checked one answers the refusal";
  EXPECT_EQ(ask("/x", 9, params, 2), DV_BAD_PARAMETER);
  const bool seen = dravin_test::pump_until(
      [&] {
        if (tool::async::dispatch* d = tool::async::dispatch::current()) d->drain();
        peer.pump();
        return peer.output.find("SEEN POST") != std::string::npos && peer.output.find("SEEN GET") != std::string::npos;
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(seen) << peer.output;
  EXPECT_NE(peer.output.find("SEEN POST /posted q=one&r=two"), std::string::npos) << peer.output;
  EXPECT_NE(peer.output.find("SEEN GET /got -"), std::string::npos) << peer.output;
  EXPECT_EQ(peer.output.find("/refused"), std::string::npos) << "the refused loads never left: " << peer.output;
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

}  // namespace

namespace {

void collect_raw(void* param, const uint8_t* bytes, uint32_t count) {
  static_cast<std::string*>(param)->assign(reinterpret_cast<const char*>(bytes), count);
}

struct text_draw {
  const dv_graphics_api* g;
  DV_HTEXT text;
  uint32_t align;
  int32_t code = 99;
  static void run(void* p, DV_HGFX gx, uint32_t, uint32_t) {
    text_draw* c = static_cast<text_draw*>(p);
    c->code = c->g->api_gfx_draw_text(gx, c->text, 60, 30, c->align);
  }
};

// A text styled as a child of an element of a window: its metrics, and
// drawn with alignment 5 its ink is centred on the point.
TEST_F(ApiWindowsOnX11, ATextOfTheGraphicsTableMeasuresAndCentres) {
  const dv_graphics_api* g = static_cast<const dv_graphics_api*>(api->api_get_graphics_api());
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const std::string page = "<html><body><p id=p style='font-size:20px;color:black'>x</p></body></html>";
  api->api_load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///api/t.htm");
  DV_HELEMENT root = 0;
  api->api_get_root_element(w, &root);
  DV_HTEXT text = 0;
  const std::u16string words = u"HHHH";
  ASSERT_EQ(
      g->api_gfx_text_create_for_element(&text, reinterpret_cast<const dv_wchar*>(words.c_str()), 4, root, nullptr),
      DV_GFX_OK);
  float least = 0, most = 0, height = 0, ascent = 0, descent = 0;
  uint32_t lines = 0;
  EXPECT_EQ(g->api_gfx_text_get_metrics(text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), DV_GFX_OK);
  EXPECT_EQ(g->api_gfx_text_get_metrics(text, &least, &most, &height, &ascent, &descent, &lines), DV_GFX_OK);
  EXPECT_GT(most, 10);
  EXPECT_GT(height, 10);
  EXPECT_FLOAT_EQ(descent, height - ascent);
  EXPECT_EQ(lines, 1u);
  EXPECT_EQ(g->api_gfx_text_set_box(text, most, height), DV_GFX_OK);
  DV_HIMG img = 0;
  ASSERT_EQ(g->api_gfx_image_create(&img, 120, 60, 1), DV_GFX_OK);
  g->api_gfx_image_clear(img, 0xFFFFFFFFu);
  text_draw centred{g, text, DV_TEXT_CENTER};
  EXPECT_EQ(g->api_gfx_image_paint(img, &text_draw::run, &centred), DV_GFX_OK);
  EXPECT_EQ(centred.code, DV_GFX_OK);
  std::string raw;
  g->api_gfx_image_save(img, collect_raw, &raw, DV_IMAGE_RAW, 0);
  ASSERT_EQ(raw.size(), 120u * 60u * 4u);
  int l = 1 << 20, t = 1 << 20, r = -1, b = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint8_t* px = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(y) * 120 + x) * 4;
      if (px[0] > 200 && px[1] > 200 && px[2] > 200) continue;
      l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
    }
  ASSERT_GE(r, 0) << "the text drew nothing";
  EXPECT_NEAR((l + r) / 2.0, 60, 3) << l << ".." << r;
  EXPECT_LT(t, 30);
  EXPECT_GT(b, 30);
  EXPECT_EQ(g->api_gfx_draw_text(0, text, 0, 0, 5), DV_GFX_BAD_PARAMETER);
  g->api_gfx_text_release(text);
  g->api_gfx_image_release(img);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

}  // namespace

namespace {

// A location read right after a change made through the entries is the
// element's place after it, with no paint in between, at every depth.
TEST_F(ApiWindowsOnX11, LocationFollowsChangesMadeSinceTheLastLayout) {
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const std::string page =
      "<html style='margin:0'><body style='margin:0'><div id=outer style='padding:11px 0 0 7px'>"
      "<p id=box style='margin:5px;border:2px solid;padding:3px;width:40px;height:20px'>x</p></div></body></html>";
  api->api_load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///api/l.htm");
  api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  DV_HELEMENT root = 0, box = 0, outer = 0;
  api->api_get_root_element(w, &root);
  auto first = [&](const char* sel) {
    DV_HELEMENT found = 0;
    api->api_select_elements(
        root, sel,
        [](DV_HELEMENT e, void* p) -> int32_t {
          *static_cast<DV_HELEMENT*>(p) = e;
          return 1;
        },
        &found);
    return found;
  };
  box = first("#box");
  outer = first("#outer");
  ASSERT_TRUE(box && outer);
  auto location = [&](uint32_t flags) {
    dv_rect r{-99, -99, -99, -99};
    EXPECT_EQ(api->api_get_element_location(box, &r, flags), DV_OK);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  EXPECT_EQ(location(DV_LOCATION_DOCUMENT), "17,21,57,41") << "as loaded";
  ASSERT_EQ(api->api_set_style_attribute(box, "width", u"90px"), DV_OK);
  EXPECT_EQ(location(0x02), "0,0,90,20") << "the box's own width, set since the layout";
  ASSERT_EQ(api->api_set_style_attribute(outer, "padding", u"20px 0 0 7px"), DV_OK);
  EXPECT_EQ(location(DV_LOCATION_DOCUMENT), "17,30,107,50") << "its parent's padding, set since";
  ASSERT_EQ(api->api_set_element_text(box, u"a b c", 5), DV_OK);
  EXPECT_EQ(location(0x22), "-5,-5,95,25") << "a fixed box keeps its size when its text changes";
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

// An element inside a shown popup: the window space is the popup's (its
// root at the origin), the document space the document's; hiding from
// inside closes the popup, and then nothing is left to hide.
TEST_F(ApiWindowsOnX11, LocationsInsideAPopup) {
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const std::string page =
      "<html style='margin:0'><body style='margin:0'><p id=anchor style='margin:40px;width:50px;height:20px'>a</p>"
      "<div id=pop style='display:none;width:80px;height:40px;padding:0;margin:0;border:none'>"
      "<span id=in style='display:block;margin-left:9px;margin-top:7px;width:10px;height:5px'></span></div>"
      "</body></html>";
  api->api_load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///api/p.htm");
  api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  DV_HELEMENT root = 0, anchor = 0, pop = 0, in = 0;
  api->api_get_root_element(w, &root);
  auto first = [&](const char* sel) {
    DV_HELEMENT found = 0;
    api->api_select_elements(
        root, sel,
        [](DV_HELEMENT e, void* p) -> int32_t {
          *static_cast<DV_HELEMENT*>(p) = e;
          return 1;
        },
        &found);
    return found;
  };
  anchor = first("#anchor");
  pop = first("#pop");
  in = first("#in");
  ASSERT_TRUE(anchor && pop && in);
  EXPECT_EQ(api->api_show_popup(pop, anchor, DV_POPUP_BOTTOM_LEFT | (DV_POPUP_TOP_LEFT << 16)), DV_OK);
  uint32_t state = 0;
  const bool shown = dravin_test::pump_until(
      [&] {
        api->api_get_element_state(pop, &state);
        return (state & 0x8000000u) != 0;
      },
      std::chrono::seconds(5));
  ASSERT_TRUE(shown) << "the popup bit";
  dv_rect window_space{}, document_space{};
  EXPECT_EQ(api->api_get_element_location(in, &window_space, DV_LOCATION_WINDOW), DV_OK);
  EXPECT_EQ(api->api_get_element_location(in, &document_space, DV_LOCATION_DOCUMENT), DV_OK);
  EXPECT_EQ(window_space.left, 9) << "from the popup's root";
  EXPECT_EQ(window_space.top, 7);
  EXPECT_EQ(window_space.right, 9 + 10) << "right exclusive: a box 10 pixels wide";
  EXPECT_NE(document_space.left, window_space.left) << "the document space is not the popup's";
  DV_HWINDOW shown_by = nullptr, by_root = nullptr;
  EXPECT_EQ(api->api_get_element_hwnd(in, &shown_by, 0), DV_OK);
  EXPECT_EQ(api->api_get_element_hwnd(in, &by_root, 1), DV_OK);
  EXPECT_NE(shown_by, w) << "the popup's own window";
  EXPECT_EQ(by_root, w) << "with the root flag, the view's";
  EXPECT_EQ(api->api_hide_popup(in), DV_OK);
  dravin_test::pump_until(
      [&] {
        api->api_get_element_state(pop, &state);
        return (state & 0x8000000u) == 0;
      },
      std::chrono::seconds(5));
  EXPECT_EQ(state & 0x8000000u, 0u);
  EXPECT_EQ(api->api_hide_popup(in), DV_NOT_HANDLED);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

}  // namespace

namespace {

// A picture of an element is what its window paints of it: compared pixel
// by pixel with the window on the screen, at the element's place.
TEST_F(ApiWindowsOnX11, AnElementsPictureIsWhatTheWindowPaints) {
  const dv_graphics_api* g = static_cast<const dv_graphics_api*>(api->api_get_graphics_api());
  Display* own = XOpenDisplay(server->display().c_str());
  ASSERT_TRUE(own);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const dv_rect frame{20, 20, 260, 160};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN, &frame, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const std::string page =
      "<html style='margin:0;background:white'><body style='margin:0'>"
      "<div id=box style='margin:12px;width:90px;height:40px;border:3px solid rgb(0,120,0);"
      "background:linear-gradient(to right, rgb(250,200,0), rgb(0,60,240))'></div></body></html>";
  api->api_load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///api/s.htm");
  api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  DV_HELEMENT root = 0, box = 0;
  api->api_get_root_element(w, &root);
  api->api_select_elements(
      root, "#box",
      [](DV_HELEMENT e, void* p) -> int32_t {
        *static_cast<DV_HELEMENT*>(p) = e;
        return 1;
      },
      &box);
  ASSERT_NE(box, 0u);
  uint32_t id = 0;
  ASSERT_EQ(api->api_window_command(w, DV_WINDOW_NATIVE_HANDLE, reinterpret_cast<uintptr_t>(&id), sizeof id), 1);
  const Window xw = Window(id);
  // The window has painted once the border's green is on the screen.
  const bool painted = dravin_test::pump_until(
      [&] {
        XImage* img = dravin_test::window_screen_image(own, xw);
        const bool green = img && (XGetPixel(img, 13, 30) & 0xFFFFFF) == 0x007800;
        if (img) XDestroyImage(img);
        return green;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(painted);
  dv_rect at{};
  ASSERT_EQ(api->api_get_element_location(box, &at, DV_LOCATION_BORDER_BOX | DV_LOCATION_VIEW), DV_OK);
  DV_HIMG pic = 0;
  ASSERT_EQ(g->api_gfx_image_create_from_element(&pic, box), DV_GFX_OK);
  uint32_t pw = 0, ph = 0;
  int32_t alpha = 0;
  g->api_gfx_image_get_info(pic, &pw, &ph, &alpha);
  EXPECT_EQ(int(pw), at.right - at.left) << "the picture is the border box, right and bottom exclusive";
  EXPECT_EQ(int(ph), at.bottom - at.top);
  std::string raw;
  g->api_gfx_image_save(pic, collect_raw, &raw, DV_IMAGE_RAW, 0);
  XImage* screen = dravin_test::window_screen_image(own, xw);
  ASSERT_TRUE(screen);
  int differing = 0, worst = 0;
  for (uint32_t y = 0; y < ph; ++y)
    for (uint32_t x = 0; x < pw; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(y) * pw + x) * 4;
      const unsigned long s = XGetPixel(screen, at.left + int(x), at.top + int(y));
      const int d = std::max({std::abs(int(p[2]) - int((s >> 16) & 0xFF)), std::abs(int(p[1]) - int((s >> 8) & 0xFF)),
                              std::abs(int(p[0]) - int(s & 0xFF))});
      worst = std::max(worst, d);
      differing += d > 2;
    }
  XDestroyImage(screen);
  EXPECT_EQ(differing, 0) << "worst channel difference " << worst;
  g->api_gfx_image_release(pic);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
  XCloseDisplay(own);
}

// The entries that render into a host's objects, under the vector back
// end: objects without the interface an entry needs, a swap chain, its
// surface and a render target over it (which only a Direct2D window draws
// into), an unknown window and an element of another window all answer
// false; the whole window renders at once without an element.
TEST_F(ApiWindowsOnX11, HostSurfacesUnderTheVectorBackEnd) {
  const dv_rect frame{20, 20, 180, 120};
  DV_HWINDOW a = api->api_create_window(DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  DV_HWINDOW b = api->api_create_window(DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const std::string page = "<html style='background:rgb(32,128,192)'><body></body></html>";
  for (DV_HWINDOW w : {a, b})
    api->api_load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///api/h.htm");
  api->api_window_command(a, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  DV_HELEMENT root_b = 0;
  ASSERT_EQ(api->api_get_root_element(b, &root_b), DV_OK);

  com::asset<ID2D1Factory> d2d;
  ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory::iid, nullptr, d2d.out()), S_OK);
  com::asset<IDXGISwapChain> chain = d2d_test::software_swap_chain(static_cast<HWND>(a), 160, 100);
  ASSERT_TRUE(chain);
  com::asset<IDXGISurface> surface;
  ASSERT_EQ(chain->GetBuffer(0, IDXGISurface::iid, surface.out()), S_OK);
  D2D1_RENDER_TARGET_PROPERTIES props{};
  props.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  com::asset<ID2D1RenderTarget> target;
  ASSERT_EQ(d2d->CreateDxgiSurfaceRenderTarget(surface.get(), &props, &target), S_OK);

  const DV_HWINDOW unknown = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x7777));
  dravin_test::expect_render_rows({
      {"a factory offers none of the interfaces", a, 0, d2d.get(), {0, 0, 1, 0}},
      {"a swap chain: the vector back end makes no window for it", a, 0, chain.get(), {0, 0, 1, 0}},
      {"a surface: vector windows do not draw into one", a, 0, surface.get(), {0, 0, 1, 0}},
      {"a render target: vector windows do not draw into one", a, 0, target.get(), {0, 0, 1, 0}},
      {"no object", a, 0, nullptr, {0, 0, 1, 0}},
      {"an unknown window", unknown, 0, target.get(), {0, 0, 0, 0}},
      {"an element of another window", a, root_b, surface.get(), {0, 0, 0, 0}},
  });
  for (DV_HWINDOW w : {a, b}) api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
}

// A window that records what it is asked to draw into, standing in for a
// back end whose windows draw into a host's Direct2D objects: the entries
// hand it the graphics they made over the host's object and the element.
class recording_window : public mswin::window {
 public:
  explicit recording_window(const mswin::window_params& p) : mswin::window(p) {}
  bool render_element_to(html::element* e, gool::graphics* g) override {
    seen = g;
    drawn = e;
    return true;
  }
  bool render_now(html::element* e, bool layer) override {
    drawn = e;
    layer_flag = layer;
    return true;
  }
  tool::handle<gool::graphics> seen;
  tool::handle<html::element> drawn;
  bool layer_flag = false;
};

TEST_F(ApiWindowsOnX11, HostObjectsReachTheWindowAsDirect2DGraphics) {
  const dv_rect frame{20, 20, 180, 120};
  DV_HWINDOW other = api->api_create_window(DV_WINDOW_TITLEBAR, &frame, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  tool::handle<recording_window> rec = new recording_window(mswin::window_params());
  const uintptr_t handle = 0x51510;
  rec->attach(handle);
  const DV_HWINDOW w = reinterpret_cast<DV_HWINDOW>(handle);
  const std::string page = "<html><body><p>text</p></body></html>";
  for (DV_HWINDOW x : {w, other})
    api->api_load_html(x, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()), u"file:///api/r.htm");
  DV_HELEMENT root = 0, root_other = 0;
  ASSERT_EQ(api->api_get_root_element(w, &root), DV_OK);
  ASSERT_EQ(api->api_get_root_element(other, &root_other), DV_OK);

  com::asset<ID2D1Factory> d2d;
  ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory::iid, nullptr, d2d.out()), S_OK);
  com::asset<IDXGISwapChain> chain = d2d_test::software_swap_chain(static_cast<HWND>(other), 64, 48);
  ASSERT_TRUE(chain);
  com::asset<IDXGISurface> surface;
  ASSERT_EQ(chain->GetBuffer(0, IDXGISurface::iid, surface.out()), S_OK);
  D2D1_RENDER_TARGET_PROPERTIES props{};
  props.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  com::asset<ID2D1RenderTarget> target;
  ASSERT_EQ(d2d->CreateDxgiSurfaceRenderTarget(surface.get(), &props, &target), S_OK);

  // A render target is drawn into by Direct2D windows alone.
  EXPECT_EQ(api->api_render_on_d2d_target(w, target.get()), 0);
  EXPECT_EQ(rec->seen, nullptr);

  // Handle 0 on a surface: the document, into a graphics over the surface.
  EXPECT_EQ(api->api_render_element_on_surface(w, 0, surface.get()), 1);
  auto* over_surface = dynamic_cast<d2d::graphics*>(rec->seen.ptr());
  ASSERT_NE(over_surface, nullptr);
  ASSERT_NE(over_surface->render_target(), nullptr);
  EXPECT_EQ(over_surface->render_target()->GetPixelSize().width, 64u);
  EXPECT_EQ(rec->drawn.ptr(), static_cast<html::element*>(rec->doc()));
  rec->seen = nullptr;
  EXPECT_EQ(api->api_render_element_on_surface(w, 0, target.get()), 0) << "a render target is no surface";
  EXPECT_EQ(rec->seen, nullptr);

  // An element renders at once with the flag; another window's does not.
  EXPECT_EQ(api->api_render_window(w, root, 1), 1);
  EXPECT_EQ(html::handle_of(rec->drawn.ptr()), root);
  EXPECT_TRUE(rec->layer_flag);
  rec->drawn = nullptr;
  EXPECT_EQ(api->api_render_window(w, root_other, 0), 0);
  EXPECT_EQ(rec->drawn, nullptr);

  rec->reset();
  rec->attach(0);
  api->api_window_command(other, DV_WINDOW_SET_STATE, 0, 1);
}

}  // namespace
