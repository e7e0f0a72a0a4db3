// The window entries: document names to URLs, loading from memory and
// from the view's loader, data requests, script calls, options and
// commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/resources/html_pump.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_application.h"
#include "engine/win/win_registration.h"
#include "sdk/include/dravin_vulkan.h"
#include "tests/support/api_fixture.h"

namespace {

using dravin_test::api_page;

// Answers an empty string when getcwd fails, for instance for a path that does not fit in the
// buffer with its closing zero; the rows built on it then fail by their URL.
std::string cwd() {
  char buf[1024];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

TEST(ApiLoadFile, NamesToTheUrlTheViewIsAskedFor) {
  api_page p("<html></html>");
  // getcwd gives no closing slash below the root, so the rows add their own.
  const std::string here = "file://" + cwd();
  struct row {
    const char16_t* name;
    std::string url;
    const char* why;
  } rows[] = {
      {u"../x.htm", here + "/../x.htm", "read as ./../x.htm: from the current directory"},
      {u"./x.htm", here + "/x.htm", "from the current directory"},
      {u"/abs/a b.htm", "file:///abs/a%20b.htm", "an absolute path, escaped"},
      {u"/srv/a:b.htm", "file:///srv/a:b.htm", "a leading / is a path even with a colon"},
      {u"res:x.htm", "res:x.htm", "a URL without //"},
      {u"this://app/x", "this://app/x", "an application URL"},
      {u"http://h/p?q=1", "http://h/p?q=1", "query characters stay"},
  };
  // For each name the view's record of loads must hold exactly one URL, the one the name was
  // turned into.
  for (const row& r : rows) {
    // The list grows with each load, so it is emptied first; otherwise the count of 1 would hold
    // for the first row alone.
    p.v->loads.clear();
    // Nothing serves these: the load fails, but the view was asked.
    EXPECT_EQ(p.api->api_load_file(p.w, reinterpret_cast<const dv_wchar*>(r.name)), 0) << r.why;
    ASSERT_EQ(p.v->loads.size(), 1u) << r.why;
    EXPECT_EQ(p.v->loads[0], r.url) << r.why;
  }
}

TEST(ApiLoadFile, LoadsAndRunsScripts) {
  api_page p("<html></html>");
  // Put in place before the load, under the URL that the plain path "/app/page.htm" is turned
  // into.
  p.v->resources["file:///app/page.htm"] =
      "<html id=r><script>function twice(x) { return x * 2 } var ns = { f: function () { return 'f' } "
      "};</script></html>";
  // Answers 1 because the view can serve this URL; in the test above the same entry answers 0 for
  // names nothing serves.
  EXPECT_EQ(p.api->api_load_file(p.w, u"/app/page.htm"), 1);
  DV_HELEMENT root = 0;
  p.api->api_get_root_element(p.w, &root);
  std::u16string id;
  p.api->api_get_attribute_by_name(root, "id", dravin_test::wide_into, &id);
  EXPECT_EQ(id, u"r|");

  dv_value arg, result;
  // Both records need this before any other value entry may touch them.
  p.api->api_value_init(&arg);
  p.api->api_value_init(&result);
  p.api->api_value_int_data_set(&arg, 21, DV_T_INT, 0);
  // The number 21 goes into the script function and comes back doubled in result.
  EXPECT_EQ(p.api->api_call_function(p.w, "twice", 1, &arg, &result), 1);
  int32_t i = 0;
  p.api->api_value_int_data(&result, &i);
  EXPECT_EQ(i, 42);
  // A dotted path names a function; text that is no name never runs.
  EXPECT_EQ(p.api->api_call_function(p.w, "ns.f", 0, nullptr, &result), 1);
  // If this text were evaluated rather than looked up as a name, it would set the global hit.
  EXPECT_EQ(p.api->api_call_function(p.w, "twice(1);globalThis.hit=1;twice", 0, nullptr, &result), 0);
  // typeof does not throw for a name that does not exist, so "undefined" proves that the
  // assignment never ran. The 10 is the length of the script.
  EXPECT_EQ(p.api->api_eval(p.w, u"typeof hit", 10, &result), 1);
  const dv_wchar* chars = nullptr;
  uint32_t n = 0;
  p.api->api_value_string_data(&result, &chars, &n);
  EXPECT_EQ(std::u16string(chars, n), u"undefined");
  // A script that throws fails, and the result carries the error's text.
  struct {
    // False when the evaluated text itself throws; true when it defines a function that throws
    // once it is called.
    bool call;
    const char16_t* text;
  } throwing[] = {{false, u"throw new Error('boom')"}, {true, u"ns.g = function () { null.x }; 0"}};
  for (const auto& t : throwing) {
    const std::u16string text(t.text);
    // The second text ends in a plain 0 and runs through, so evaluating it answers 1; its error
    // appears with the call below. ASSERT, because the call would mean nothing without the
    // function.
    ASSERT_EQ(p.api->api_eval(p.w, text.c_str(), uint32_t(text.size()), &result), t.call ? 1 : 0);
    if (t.call) {
      EXPECT_EQ(p.api->api_call_function(p.w, "ns.g", 0, nullptr, &result), 0);
    }
    p.api->api_value_string_data(&result, &chars, &n);
    // The first error carries its own message. The second comes from reading a property of null,
    // so its text names null.
    EXPECT_NE(std::u16string(chars, n).find(t.call ? u"null" : u"boom"), std::u16string::npos)
        << std::string(std::u16string(chars, n).begin(), std::u16string(chars, n).end());
  }
  p.api->api_value_clear(&arg);
  p.api->api_value_clear(&result);
}

// A document replaced by another takes its elements out of the window:
// their handles name nothing a host may still change.
TEST(ApiLoadHtml, HandlesOfAReplacedDocumentLeaveTheWindow) {
  api_page p("<html></html>");
  const char first[] = "<html><body><p id=old>old</p></body></html>";
  ASSERT_EQ(p.api->api_load_html(p.w, reinterpret_cast<const uint8_t*>(first), sizeof first - 1, u"file:///a.htm"), 1);
  // Taken from the document in the view itself, not through the API, before the second load
  // replaces it.
  const DV_HELEMENT old =
      html::handle_of(html::find_first(nullptr, p.v->doc(), tool::make_slice(u"#old"), false, true));
  ASSERT_NE(old, 0u);
  // Without this use the element could go with its document, and the handle would name nothing at
  // all. With it the element lives on outside any view, which is the case to be tested.
  EXPECT_EQ(p.api->api_use_element(old), DV_OK);  // kept alive by the host
  const char second[] = "<html><body><p id=new>new</p></body></html>";
  ASSERT_EQ(p.api->api_load_html(p.w, reinterpret_cast<const uint8_t*>(second), sizeof second - 1, u"file:///b.htm"),
            1);
  // The handle still names an element, so the answer is about the missing view and not
  // DV_BAD_HANDLE.
  EXPECT_EQ(p.api->api_set_element_text(old, u"x", 1), DV_NO_VIEW);
  // Giving back the use works although the element has left the window.
  EXPECT_EQ(p.api->api_unuse_element(old), DV_OK);
}

TEST(ApiLoadHtml, LoadsFromMemory) {
  api_page p("<html></html>");
  const char html[] = "<html><body><p id=m>mem</p></body></html>";
  // sizeof counts the closing zero of the literal, so one is taken off to pass the markup alone.
  EXPECT_EQ(p.api->api_load_html(p.w, reinterpret_cast<const uint8_t*>(html), sizeof html - 1, u"file:///m.htm"), 1);
  DV_HELEMENT root = 0;
  uint32_t count = 0;
  p.api->api_get_root_element(p.w, &root);
  p.api->api_get_child_count(root, &count);
  EXPECT_GE(count, 1u);
  // A count without bytes loads nothing and keeps the document.
  EXPECT_EQ(p.api->api_load_html(p.w, nullptr, 10, u"file:///n.htm"), 0);
  DV_HELEMENT kept = 0;
  p.api->api_get_root_element(p.w, &kept);
  // The same root handle before and after: the refused load did not put an empty document in place
  // of the old one.
  EXPECT_EQ(kept, root);
}

// A host that answers later: it notes the request and asks for a delay, and the bytes then come
// through api_data_ready. Any other notification is answered with 0.
uint32_t serve_later(void* record, void* param) {
  auto* r = static_cast<dv_load_data*>(record);
  if (r->code != DV_LOAD_DATA) return 0;
  *static_cast<DV_HREQUEST*>(param) = r->request;
  // Returned once the request has been noted, because the host needs that handle to deliver the
  // bytes.
  return DV_LOAD_DELAYED;
}

// Diagnostics go to a window's own procedure, else to the process-wide one;
// a null procedure silences.
void collect_output(void* param, uint32_t, uint32_t severity, const dv_wchar* text, uint32_t length) {
  *static_cast<std::u16string*>(param) += std::u16string(text, length) + u"#" + char16_t(u'0' + severity);
}

TEST(ApiDebugOutput, WindowAndProcessWide) {
  api_page p("<html></html>");
  std::u16string window_log, process_log;
  // The process-wide output outlives this test, so procedure and parameter are both kept and put
  // back at the end; otherwise later messages would be written to the local strings here.
  void* saved_param = nullptr;
  const tool::debug_output_func saved = tool::get_debug_output(&saved_param);
  struct row {
    DV_HWINDOW w;
    bool with_proc;
    const char16_t* window_text;   // what reaches the window's procedure
    const char16_t* process_text;  // what reaches the process-wide one
    const char* why;
  } rows[] = {
      {nullptr, true, u"", u"p#1", "window 0: the process-wide output"},
      {reinterpret_cast<DV_HWINDOW>(0x1), true, u"", u"p#1", "an unknown window changes the process-wide output"},
      {p.w, true, u"w#2", u"", "a window's own output"},
      {nullptr, false, u"", u"", "a null procedure silences the process"},
  };
  for (const row& r : rows) {
    window_log.clear();
    process_log.clear();
    // Any window other than the page's own, known or not, sets the process-wide output, so it gets
    // the process log as its parameter.
    std::u16string* log = r.w == p.w ? &window_log : &process_log;
    p.api->api_setup_debug_output(r.w, log, r.with_proc ? &collect_output : nullptr);
    // One message by each path, told apart by letter and severity: collect_output writes the first
    // as "p#1" and the second as "w#2".
    tool::debug_output(0, 1, u"p", 1);
    p.v->output(0, 2, tool::make_slice(u"w"));
    // Taken off again at once, so the window's output does not stay in force for the next row.
    if (r.w == p.w) p.api->api_setup_debug_output(p.w, nullptr, nullptr);
    EXPECT_EQ(window_log, r.window_text) << r.why;
    // In the window's row the process-wide procedure is still the one set by the row before it and
    // receives its own message, so that log is not compared there.
    if (r.w != p.w) {
      EXPECT_EQ(process_log, r.process_text) << r.why;
    }
  }
  tool::set_debug_output(saved_param, saved);
}

TEST(ApiDataReady, OnlyLiveRequestsOfTheView) {
  api_page p("<html></html>");
  // Filled by serve_later through the callback parameter, which is the address of this variable.
  DV_HREQUEST kept = nullptr;
  p.api->api_set_callback(p.w, serve_later, &kept);
  EXPECT_EQ(p.api->api_get_callback_param(p.w), &kept);
  // The handle here keeps the request alive on its own account, so its data can still be read
  // after the host's reference is gone.
  tool::handle<html::request> rq(new html::request(tool::string("file:///late.css"), html::REQUEST_STYLE));
  // Attached first, because api_data_ready accepts the requests of its own view.
  rq->attach(p.v);
  // The callback has put the request off, so there is no data yet and the answer is 0.
  EXPECT_EQ(p.v->host_load_data(rq), 0);
  ASSERT_EQ(kept, static_cast<void*>(rq.ptr()));
  // Four bytes with the closing zero; the calls pass 3 to leave it out.
  const uint8_t css[] = "p{}";
  // A pointer that is no request of this view is not read: a new request
  // is made from the URL instead.
  uint32_t not_a_request[4] = {0xAFEDAFEDu, 1, 2, 3};
  EXPECT_EQ(p.api->api_data_ready(p.w, u"file:///other.css", css, 3, not_a_request), 1);
  // A made-up request with no bytes gives nothing to deliver, so the answer is 0.
  EXPECT_EQ(p.api->api_data_ready(p.w, u"file:///other.css", nullptr, 0, not_a_request), 0);
  // The live request gets the bytes, and the host's reference back.
  EXPECT_EQ(p.api->api_data_ready(p.w, u"file:///late.css", css, 3, kept), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rq->data.head()), rq->data.size()), "p{}");
  // After delivery the host holds no reference any more, so it must not use kept again.
  EXPECT_FALSE(rq->host_reference);
}

// The rows change settings of the whole process, and the lines after them read those settings
// where the engine keeps them, not through the API. What could disturb other tests is then set
// again.
TEST(ApiOptions, SettingsTheSubsystemsRead) {
  api_page p("<html></html>");
  const dv_api_table* api = p.api;
  struct row {
    DV_HWINDOW w;
    uint32_t option;
    uintptr_t value;
    int32_t answer;
    const char* why;
  } rows[] = {
      {nullptr, 4, 1, 0, "not an option"},
      {nullptr, 5, 1, 0, "not an option"},
      {nullptr, 7, 1, 0, "not an option"},
      {nullptr, 22, 1, 0, "past the last option"},
      {nullptr, DV_OPTION_SCRIPT_TIME_LIMIT, 250, 1, "process-wide"},
      {nullptr, DV_OPTION_WEBGL_MEMORY_MIB, 64, 1, "process-wide"},
      {nullptr, DV_OPTION_TRANSPARENT_WINDOW, 1, 0, "a window option without a window"},
      {p.w, DV_OPTION_WINDOW_KNOWN, 0, 1, "the window is known"},
      {nullptr, DV_OPTION_HTTP_CONNECT_TIMEOUT, 1234, 1, "process-wide"},
      {nullptr, DV_OPTION_SCRIPT_FEATURES, 1, 1, "process-wide"},
      {p.w, DV_OPTION_TRANSPARENT_WINDOW, 1, 1, "window option"},
  };
  // All rows run before anything is checked, so a refused option that changed a setting after all
  // would show in the reads below.
  for (const row& r : rows) EXPECT_EQ(api->api_set_option(r.w, r.option, r.value), r.answer) << r.why;
  EXPECT_EQ(html::network_settings().connect_timeout_ms.load(), 1234);
  EXPECT_EQ(tool::runtime_features, 1u);
  EXPECT_EQ(html::options().script_time_limit_ms.load(), 250u);
  // A limit of 250 ms would otherwise hold for the scripts of every later test in this process.
  api->api_set_option(nullptr, DV_OPTION_SCRIPT_TIME_LIMIT, 5000);
  EXPECT_EQ(html::options().webgl_memory_mib.load(), 64u);
  api->api_set_option(nullptr, DV_OPTION_WEBGL_MEMORY_MIB, 256);
  // Set by the last row, the one that names the window; the same option without a window was
  // refused.
  EXPECT_TRUE(p.v->is_transparent());
  api->api_set_option(nullptr, DV_OPTION_SCRIPT_FEATURES, 15);
  EXPECT_EQ(tool::runtime_features, 15u);
  api->api_set_option(nullptr, DV_OPTION_UX_THEMING, 1);
  // The option and the flag run in opposite directions: 1 turns the platform themes off and 0
  // turns them on.
  EXPECT_FALSE(mswin::uses_platform_themes);
  api->api_set_option(nullptr, DV_OPTION_UX_THEMING, 0);
  EXPECT_TRUE(mswin::uses_platform_themes);
  api->api_set_option(p.w, DV_OPTION_DEBUG_MODE, 1);
  // The qualified name calls the engine's own method directly, even if the view class of the
  // fixture overrides it.
  EXPECT_TRUE(p.v->html::view::is_debug_mode());
  api->api_set_option(nullptr, DV_OPTION_INTERNAL_HTTP_CLIENT, 1);
  EXPECT_TRUE(html::network_settings().use_internal_http.load());
  api->api_set_option(nullptr, DV_OPTION_INTERNAL_HTTP_CLIENT, 0);
  api->api_set_option(nullptr, DV_OPTION_HTTP_CONNECT_TIMEOUT, 10000);
  api->api_set_option(nullptr, DV_OPTION_SCRIPT_FEATURES, 0);
}

// A negative answer is a refusal: -1 for a command that is not provided or a missing cell, -2 for
// a size that does not match. The state rows depend on their order, since each query reads what
// the row before it has set.
TEST(ApiWindowCommands, Codes) {
  api_page p("<html></html>");
  const dv_api_table* api = p.api;
  // Four bytes, the one size that command 20 accepts in the rows below.
  uint32_t cell = 0;
  // Its address and size go into the rows for command 21. The size is taken with sizeof, so the
  // good row follows the layout of the platform.
  vulkan_window_state record_state{};
  vulkan_window_state* record = &record_state;
  struct row {
    uint32_t command;
    uintptr_t a1, a2;
    int32_t answer;
    const char* why;
  } rows[] = {
      {6, 0, 0, -1, "6 to 19 are not provided"},
      {19, 0, 0, -1, "6 to 19 are not provided"},
      {23, 0, 0, -1, "past the last command"},
      {20, 0, 4, -1, "no cell"},
      {20, uintptr_t(&cell), 8, -2, "a cell of the wrong size"},
      {20, uintptr_t(&cell), 4, 0, "no native drawing device here"},
      {21, uintptr_t(record), sizeof(vulkan_window_state) - 1, -2, "the record is a vulkan_window_state"},
      {21, uintptr_t(record), 80, -2, "the record is a vulkan_window_state (not the 32-bit layout's 80 bytes)"},
      {21, uintptr_t(record), sizeof(vulkan_window_state), 0, "no native drawing device here"},
      {DV_WINDOW_SET_STATE, DV_WINDOW_STATE_HIDDEN, 0, 1, "hide"},
      {DV_WINDOW_GET_STATE, 0, 0, DV_WINDOW_STATE_HIDDEN, "hidden"},
      {DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0, 1, "show"},
      {DV_WINDOW_GET_STATE, 0, 0, DV_WINDOW_STATE_SHOWN, "shown"},
      {DV_WINDOW_GET_PLACEMENT, 0, 0, 0, "nothing asked, nothing written"},
  };
  for (const row& r : rows) EXPECT_EQ(api->api_window_command(p.w, r.command, r.a1, r.a2), r.answer) << r.why;
}

// Makes the application at the first call and hands out the same one ever after. It is never
// deleted, so it is still there while the process ends.
mswin::application* plain_application() {
  static mswin::application* a = new mswin::application();
  return a;
}

TEST(ApiAppCommands, QuitCodeComesBackFromTheLoop) {
  // Has to come before the first command, so that the application is made by plain_application.
  mswin::set_application_factories(nullptr, &plain_application);
  const dv_api_table* api = api_get_table();
  EXPECT_EQ(api->api_app_exec(DV_APP_NOTHING, 0, 0), 0);
  // An unknown command is answered with 0, the same as the one that does nothing.
  EXPECT_EQ(api->api_app_exec(9, 0, 0), 0);
  // Quitting before the loop runs is deliberate: the request is kept, and the loop below ends with
  // its code 7 instead of waiting for messages.
  EXPECT_EQ(api->api_app_exec(DV_APP_QUIT, 7, 0), 0);
  EXPECT_EQ(api->api_app_exec(DV_APP_RUN, 0, 0), 7);
  const dv_wchar* args[] = {u"prog", u"--debug"};
  // The count and the address of the pointer array travel in the two plain parameters.
  EXPECT_EQ(api->api_app_exec(DV_APP_START, 2, uintptr_t(args)), 1);
  const tool::array<tool::ustring> kept = mswin::app()->arguments();
  // Both arguments are kept, the program's name at 0 included. ASSERT, because the next line reads
  // index 1.
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept[1], tool::ustring(u"--debug"));
}

}  // namespace
