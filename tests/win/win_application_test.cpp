// The application object: the back-end switches, the one registration of
// the standard behaviors in its fixed order, the choice of back end, the
// argument list and the loop with the dispatcher's work on the UI thread.
//
// The application and the registration exist once per process, so the
// tests that make them run in the order written (GoogleTest keeps it).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/tool/tl_async_io.h"
#include "engine/win/win_application.h"
#include "engine/win/win_registration.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "platform/kernel/pl_command_line.h"
#include "platform/print/pl_print.h"
#include "tests/support/report_recorder.h"

namespace {

// The order in which the registration called the initialisers, and what
// the start-up steps ran.
std::vector<int> init_calls;
std::vector<std::string> step_calls;

template <int I> void record_init() {
  init_calls.push_back(I);
  for (const char* const* n = mswin::standard_registrations[I].names; *n; ++n)
    html::ctl_factory::add(new html::ctl_factory(*n));
}
template <int... I> void install_recorders(std::integer_sequence<int, I...>) {
  ((mswin::standard_registrations[I].init = &record_init<I>), ...);
}

// A back end that prints when asked to: its targets print nothing.
struct test_target : gool::print_target {
  bool print(const tool::ustring&, const gool::page_painter&) override { return false; }
};
class test_application : public mswin::application {
 public:
  void create_print_target(tool::handle<gool::print_target>& out) override { out = prints ? new test_target : nullptr; }
  bool prints = false;
};

int vector_calls = 0, direct2d_calls = 0;
mswin::application* vector_factory() {
  ++vector_calls;
  static test_application* a = [] {
    auto* p = new test_application;
    p->add_ref();  // the process keeps it
    return p;
  }();
  return a;
}
mswin::application* failing_direct2d() {
  ++direct2d_calls;
  return nullptr;
}

TEST(Switches, WholeTrimmedCaseSensitiveLastWins) {
  struct Case {
    const char16_t* line;
    int mode;
    bool themes;
    bool gl_forced = false;
  } cases[] = {
      {u"prog \" dravin-gfx=d2d \"", 3, true},            // trimmed
      {u"prog DRAVIN-GFX=D2D", 9, true},                  // case-sensitive
      {u"prog dravin-gfx=skia dravin-gfx=d2d", 3, true},  // the last mode wins
      {u"prog dravin-gfx=d2d dravin-gfx=skia", 4, true},
      {u"prog dravin-gfx=d2d-warpx", 9, true},  // the whole text, not a prefix
      {u"prog dravin-gfx=d2d-warp", 2, true},
      {u"prog dravin-gfx=skia-opengl", 5, true, true},            // OpenGL named: forced
      {u"prog dravin-gfx=skia-opengl dravin-gfx=skia", 4, true},  // and undone by a later mode
      {u"prog ux-theming dravin-gfx=skia", 4, false},
      {u"dravin-gfx=skia", 4, true},  // the program path is tested too
  };
  for (const Case& c : cases) {
    mswin::gfx_backend_mode = 9;
    mswin::gfx_opengl_forced = false;
    mswin::uses_platform_themes = true;
    platform::set_command_line(c.line);
    mswin::parse_gfx_switches();
    const std::string line(c.line, c.line + std::u16string(c.line).size());
    EXPECT_EQ(mswin::gfx_backend_mode, c.mode) << line;
    EXPECT_EQ(mswin::uses_platform_themes, c.themes) << line;
    EXPECT_EQ(mswin::gfx_opengl_forced, c.gl_forced) << line;
  }
  platform::set_command_line(nullptr);
  mswin::gfx_backend_mode = 9;
  mswin::gfx_opengl_forced = false;
  mswin::uses_platform_themes = true;
}

// The first request makes the application once: a Direct2D mode whose
// factory gives nothing falls back to the vector back end; the registration
// empties the registry, calls every initialiser in the fixed order, then
// the application adds its own factories.
TEST(Application, FirstRequestRegistersOnceInOrder) {
  ASSERT_FALSE(mswin::standard_behaviors_registered());
  install_recorders(std::make_integer_sequence<int, mswin::standard_registration_count>());
  mswin::registration_steps().system_menus = [] {
    step_calls.push_back("system menus");
    html::ctl_factory::add(new html::ctl_factory("sys-menu-bar"));
    html::ctl_factory::add(new html::ctl_factory("sys-menu"));
  };
  mswin::registration_steps().windowed = [](bool on) {
    step_calls.push_back(on ? "windowed" : "windowed off");
    if (on) html::ctl_factory::add(new html::ctl_factory("windowed"));
  };
  html::ctl_factory::add(new html::ctl_factory("stale"));  // gone after the registration
  mswin::set_application_factories(&failing_direct2d, &vector_factory);
  platform::set_command_line(u"prog dravin-gfx=d2d");

  mswin::application* a = mswin::app();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(direct2d_calls, 1);
  EXPECT_EQ(vector_calls, 1);
  EXPECT_EQ(mswin::gfx_backend_mode, 3);
  std::vector<int> order;
  for (int i = 0; i < mswin::standard_registration_count; ++i) order.push_back(i);
  EXPECT_EQ(init_calls, order);
  EXPECT_EQ(step_calls, (std::vector<std::string>{"system menus", "windowed"}));
  EXPECT_EQ(html::ctl_factory::find(tool::make_slice("stale")), nullptr);
  // 64 standard names, then the application's three
  ASSERT_EQ(html::ctl_factory::registry_size(), 67);
  EXPECT_EQ(html::ctl_factory::registry_name(0), "clickable");
  EXPECT_EQ(html::ctl_factory::registry_name(63), "webgl");
  EXPECT_EQ(html::ctl_factory::registry_name(66), "windowed");

  // A second request answers the same object and registers nothing.
  EXPECT_EQ(mswin::app(), a);
  mswin::register_standard_behaviors();
  EXPECT_EQ(vector_calls, 1);
  EXPECT_EQ(init_calls.size(), size_t(mswin::standard_registration_count));
  EXPECT_TRUE(a->is_of_type(mswin::application::class_id()));
  EXPECT_TRUE(a->is_of_type(html::application::class_id()));
  EXPECT_EQ(a->class_name(), tool::make_slice("application"));
  platform::set_command_line(nullptr);
}

TEST(Application, ArgumentsComeFromTheCommandLineUntilAStart) {
  mswin::application* a = mswin::app();
  ASSERT_NE(a, nullptr);
  platform::set_command_line(u"/bin/prog \" spaced \" b");
  auto args = a->arguments();
  ASSERT_EQ(args.length(), 3);
  EXPECT_EQ(args[0], u"/bin/prog");
  EXPECT_EQ(args[1], u"spaced");  // trimmed
  tool::array<tool::ustring> given;
  given.push(tool::ustring(u"a"));
  given.push(tool::ustring(u"b"));
  EXPECT_TRUE(a->start(given));
  args = a->arguments();
  ASSERT_EQ(args.length(), 2);
  EXPECT_EQ(args[0], u"a");
  EXPECT_EQ(args[1], u"b");
  platform::set_command_line(nullptr);
}

// The families the multi-language service links to a character: the
// code-page set of a character names no single page, so the default
// script's proportional families answer, after what the list held; a
// language without an ANSI page, a zero code point (reported) and a code
// point beyond Unicode answer false.
TEST(Application, FallbackFamiliesOfACharacter) {
  mswin::application* a = mswin::app();
  ASSERT_NE(a, nullptr);
  auto families = [&](const char16_t* lang, uint32_t cp, tool::array<tool::ustring>& out) {
    return a->get_fallback_font_families(tool::make_slice(lang), 0, cp, out);
  };
  tool::array<tool::ustring> hebrew, russian, none;
  hebrew.push(tool::ustring(u"kept"));
  ASSERT_TRUE(families(u"he-IL", 0x5D0, hebrew));
  ASSERT_GT(hebrew.length(), 1);
  EXPECT_EQ(hebrew[0], u"kept") << "appended to";
  EXPECT_LE(hebrew.length(), 65) << "at most 64 families";
  ASSERT_TRUE(families(u"ru", 0x416, russian));
  ASSERT_EQ(russian.length() + 1, hebrew.length());
  for (int i = 0; i < russian.length(); ++i) EXPECT_EQ(russian[i], hebrew[i + 1]);
  EXPECT_FALSE(families(u"hi", 0x915, none)) << "Hindi has no ANSI page";
  EXPECT_FALSE(families(u"en", 0x110000, none));
  {
    dravin_test::report_recorder reports;
    EXPECT_FALSE(families(u"en", 0, none));
    EXPECT_TRUE(reports.only("char_code"));
  }
  EXPECT_EQ(none.length(), 0);
}

// The printers come default first, whatever the spooler's order; a target
// is made for a printer by id or, without a name and a window, for the
// default printer, with its page from the printer's context (A4 at 300
// dpi, 50 dots of margin); none without a back-end target or for an
// unknown id.
TEST(Application, PrintersAndPrintTargets) {
  auto* a = static_cast<test_application*>(mswin::app());
  ASSERT_NE(a, nullptr);
  platform::print_destination office, lab;
  office.name = u"office";
  office.shared = true;
  office.comment = u"Second floor";
  office.media = "na_letter_8.5x11in";
  lab.name = u"lab";
  lab.is_default = true;
  lab.media = "iso_a4_210x297mm";
  lab.dpi_x = lab.dpi_y = 300;
  lab.margin_left = lab.margin_top = lab.margin_right = lab.margin_bottom = 423;
  const std::vector<platform::print_destination> list = {office, lab};
  platform::set_test_print_destinations(&list);

  const tool::array<mswin::printer_info> printers = a->printers();
  ASSERT_EQ(printers.length(), 2);
  EXPECT_EQ(printers[0].name, u"lab");
  EXPECT_EQ(printers[0].is_default.val(), 1u);
  EXPECT_EQ(printers[0].share_name, u"");
  EXPECT_EQ(printers[1].id, u"office");
  EXPECT_EQ(printers[1].share_name, u"office");
  EXPECT_EQ(printers[1].comment, u"Second floor");
  EXPECT_EQ(printers[1].is_default.val(), 0u);
  EXPECT_EQ(size_t(printers[1].devmode.length()), sizeof(DEVMODEW));

  EXPECT_FALSE(a->select_printer(nullptr, tool::ustring(u"lab"))) << "the back end makes no target";
  a->prints = true;
  for (const char16_t* name : {u"lab", u""}) {
    const tool::handle<gool::print_target> t = a->select_printer(nullptr, tool::ustring(name));
    ASSERT_TRUE(t) << "by id and as the default";
    EXPECT_EQ(t->printer_name, u"lab");
    EXPECT_EQ(t->paper_size, gool::geom::size_t<int>(2100, 2970));
    EXPECT_EQ(t->page_size, gool::geom::size_t<int>(2480, 3508));
    EXPECT_EQ(t->page_rect, gool::geom::rect_t<int>(-50, -50, 2430, 3458));
    EXPECT_EQ(t->dpi, gool::geom::size_t<int>(300, 300));
    EXPECT_EQ(size_t(t->devmode.length()), sizeof(DEVMODEW));
  }
  EXPECT_FALSE(a->select_printer(nullptr, tool::ustring(u"nobody")));
  // The document layer's forms: the same records, and the same choice by
  // id or as the default without an owner.
  const tool::array<html::printer_record> records = a->list_printers();
  ASSERT_EQ(records.length(), 2);
  EXPECT_EQ(records[0].id, u"lab");
  EXPECT_TRUE(records[0].is_default);
  EXPECT_EQ(records[1].name, u"office");
  EXPECT_EQ(records[1].share_name, u"office");
  EXPECT_EQ(records[1].comment, u"Second floor");
  EXPECT_FALSE(records[1].is_default);
  for (const char16_t* id : {u"lab", u""}) {
    const tool::handle<gool::print_target> t = a->select_print_target(nullptr, tool::ustring(id));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->printer_name, u"lab");
  }
  EXPECT_FALSE(a->select_print_target(nullptr, tool::ustring(u"nobody")));
  const std::vector<platform::print_destination> none;
  platform::set_test_print_destinations(&none);
  EXPECT_EQ(a->printers().length(), 0);
  EXPECT_FALSE(a->select_printer(nullptr, tool::ustring()));
  a->prints = false;
  platform::set_test_print_destinations(nullptr);
}

// Quit 7 returns 7 after what was posted before it; work that another
// thread hands to the dispatcher and a timer of the dispatcher's loop run on
// the loop's thread; the script jobs run in the idle step.
TEST(Application, LoopRunsTheDispatchersWorkOnItsThread) {
  platform::set_headless(true);
  mswin::application* a = mswin::app();
  ASSERT_NE(a, nullptr);
  static DWORD ui;
  ui = platform::current_thread_id();
  // a script job of the thread's runtime, waiting for the idle step
  JSContext* js = JS_NewContext(dvjs::xruntime::current().rt);
  ASSERT_NE(js, nullptr);
  const char job[] = "globalThis.ran = 0; Promise.resolve().then(() => { globalThis.ran = 1 })";
  JS_FreeValue(js, JS_Eval(js, job, sizeof job - 1, "<job>", JS_EVAL_TYPE_GLOBAL));
  struct state {
    DWORD posted_on = 0, timer_on = 0;
    bool early = false;
  };
  static state st;
  st = state();
  tool::async::dispatch* d = tool::async::dispatch::current();
  ASSERT_NE(d, nullptr);
  uv_timer_t timer;
  uv_timer_init(d->loop(), &timer);
  uv_timer_start(
      &timer,
      [](uv_timer_t* t) {
        st.timer_on = platform::current_thread_id();
        uv_close(reinterpret_cast<uv_handle_t*>(t), nullptr);
      },
      30, 0);
  std::thread other([d] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    d->post([] {
      st.posted_on = platform::current_thread_id();
      // the posts before the quit still run
      PostThreadMessageW(ui, WM_USER, 0, 0);
      mswin::app()->post_quit(7);
    });
  });
  EXPECT_EQ(a->run(), 7);
  other.join();
  EXPECT_EQ(st.posted_on, ui);
  EXPECT_EQ(st.timer_on, ui);
  JSValue ran = JS_Eval(js, "ran", 3, "<ran>", JS_EVAL_TYPE_GLOBAL);
  EXPECT_EQ(JS_VALUE_GET_INT(ran), 1);
  JS_FreeValue(js, ran);
  JS_FreeContext(js);
  d->drain();  // the closed timer's handle
}

// Without a display the desktop's shell cannot be made: the workspace
// services stay off however often they are asked for, and no receiver is
// registered.
TEST(Application, NoWorkspaceServicesWithoutADisplay) {
  platform::set_headless(true);
  mswin::application* a = mswin::app();
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(a->enable_virtual_desktops());
  EXPECT_FALSE(a->desktop_manager);
  EXPECT_FALSE(a->desktop_notification_service);
  EXPECT_EQ(a->desktop_notification_cookie, 0u);
  EXPECT_EQ(platform::desktop_notification_receivers(), 0);
}

}  // namespace
