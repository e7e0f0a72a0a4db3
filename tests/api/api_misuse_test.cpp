// A host that misuses the table: handlers that change the tree from inside
// the engine's calls into them (drawing, events, timers, enumerations).
// Every one must give the documented answer with no sanitizer report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/base/html_script.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_thread_waits.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/support/api_fixture.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::api_page;

// What a misbehaving handler does to its own element from inside a call.
enum class deed { detach_handler, delete_element, detach_element, replace_content, reload_document, close_window };

struct misuse {
  const dv_api_table* api = nullptr;
  deed what = deed::detach_handler;
  uint32_t group = 0;  // the group whose call does the deed
  int deeds = 0;
  int32_t answer = -100;  // what the entry answered inside the call
  uint32_t handled = 0;   // what the handler answers after its deed
};

uint32_t misusing_proc(void* tag, DV_HELEMENT e, uint32_t group, void* params);

int32_t do_deed(misuse* m, DV_HELEMENT e) {
  switch (m->what) {
    case deed::detach_handler: return m->api->api_detach_event_handler(e, misusing_proc, m);
    case deed::delete_element: return m->api->api_delete_element(e);
    case deed::detach_element: return m->api->api_detach_element(e);
    case deed::replace_content: {
      static const char html[] = "<b>new</b>";
      return m->api->api_set_element_html(e, reinterpret_cast<const uint8_t*>(html), sizeof html - 1,
                                          DV_HTML_REPLACE_ELEMENT);
    }
    case deed::reload_document: {
      static const char page[] = "<html><body><p id=a>another</p></body></html>";
      DV_HWINDOW w = nullptr;
      m->api->api_get_element_hwnd(e, &w, 1);
      return m->api->api_load_html(w, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr) == 1
                 ? int32_t(DV_OK)
                 : int32_t(DV_FAILED);
    }
    case deed::close_window: {
      DV_HWINDOW w = nullptr;
      m->api->api_get_element_hwnd(e, &w, 1);
      return m->api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1) == 1 ? int32_t(DV_OK) : int32_t(DV_FAILED);
    }
  }
  return -1;
}

uint32_t misusing_proc(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  auto* m = static_cast<misuse*>(tag);
  if (group == uint32_t(DV_SUBSCRIPTIONS_REQUEST)) {
    *static_cast<uint32_t*>(params) = m->group;
    return 1;
  }
  if (group != m->group || m->deeds) return 0;
  ++m->deeds;
  m->answer = do_deed(m, e);
  return m->handled;
}

// How a test makes the engine call a handler of one group.
using trigger = void (*)(api_page& p, DV_HELEMENT a);

void send_behavior_event(api_page& p, DV_HELEMENT a) {
  int32_t handled = 0;
  p.api->api_send_event(a, DV_EVENT_CUSTOM + 1, a, 0, &handled);
}
void fire_timer(api_page& p, DV_HELEMENT a) {
  p.api->api_set_timer(a, 10, 7);
  p.v->clock->advance(20);
  p.v->pump();
}
void call_method(api_page& p, DV_HELEMENT a) {
  uint32_t block[4] = {5, 0, 0, 0};
  p.api->api_call_behavior_method(a, block);
}
void traverse_key(api_page& p, DV_HELEMENT a) {
  dv_key_params key{DV_KEY_DOWN, a, 65, 0};
  int32_t handled = 0;
  p.api->api_traverse_ui_event(DV_UI_EVENT_KEY, &key, &handled);
}
void traverse_mouse(api_page& p, DV_HELEMENT a) {
  dv_mouse_params mouse{};
  mouse.code = DV_MOUSE_DOWN;
  mouse.target = a;
  mouse.button_state = DV_MOUSE_BUTTON_MAIN;
  int32_t handled = 0;
  p.api->api_traverse_ui_event(DV_UI_EVENT_MOUSE, &mouse, &handled);
}
void change_attribute(api_page& p, DV_HELEMENT a) { p.api->api_set_attribute_by_name(a, "title", u"t"); }
void paint(api_page& p, DV_HELEMENT) {
  p.v->graphics = new dravin_test::recording_graphics;
  p.v->paint(nullptr, true);
  // and once more with what the first paint left
  p.v->paint(nullptr, true);
}

// Each group's handler detaches itself, deletes or detaches its element,
// replaces it, loads another document in place of its own or closes the
// window, then answers handled or not; the engine goes on with what is
// left (a paint held neither the element nor the behavior it called).
TEST(ApiMisuse, EveryHandlerGroupMayChangeItsOwnElement) {
  struct group_row {
    uint32_t group;
    trigger make;
    const char* name;
  } groups[] = {
      {DV_HANDLE_BEHAVIOR_EVENT, send_behavior_event, "a sent event"},
      {DV_HANDLE_TIMER, fire_timer, "a timer"},
      {DV_HANDLE_METHOD_CALL, call_method, "a method call"},
      {DV_HANDLE_KEY, traverse_key, "a key"},
      {DV_HANDLE_MOUSE, traverse_mouse, "a mouse press"},
      {DV_HANDLE_ATTRIBUTE_CHANGE, change_attribute, "an attribute change"},
      {DV_HANDLE_DRAW, paint, "a paint"},
  };
  const deed deeds[] = {deed::detach_handler,  deed::delete_element,  deed::detach_element,
                        deed::replace_content, deed::reload_document, deed::close_window};
  for (const group_row& g : groups)
    for (deed d : deeds)
      for (uint32_t handled : {0u, 1u}) {
        misuse m;
        api_page p("<html><body><div id=o><p id=a style='width:40px;height:10px'>x</p></div></body></html>");
        m.api = p.api;
        m.what = d;
        m.handled = handled;
        m.group = g.group;
        const DV_HELEMENT a = p.find("#a");
        ASSERT_EQ(p.api->api_attach_event_handler(a, misusing_proc, &m), DV_OK);
        // a second handler on the parent sees what bubbles on
        misuse parent;
        parent.api = p.api;
        parent.group = 0xFFFF0000u;  // subscribes to nothing it acts on
        p.api->api_attach_event_handler(p.find("#o"), misusing_proc, &parent);
        g.make(p, a);
        p.v->run_tasks();
        EXPECT_EQ(m.deeds, 1) << g.name << " deed " << int(d);
        EXPECT_EQ(m.answer, DV_OK) << g.name << " deed " << int(d);
      }
}

// The enumerator of api_select_elements deletes what it is handed.
int32_t delete_each(DV_HELEMENT e, void* param) {
  auto* m = static_cast<misuse*>(param);
  ++m->deeds;
  const int32_t r = m->api->api_delete_element(e);
  if (r != DV_OK) m->answer = r;
  return 0;
}
// ... and the element after it, and its parent.
int32_t delete_around(DV_HELEMENT e, void* param) {
  auto* m = static_cast<misuse*>(param);
  ++m->deeds;
  DV_HELEMENT parent = 0;
  m->api->api_get_parent_element(e, &parent);
  m->api->api_delete_element(parent);
  return 0;
}

TEST(ApiMisuse, SelectEnumeratorDeletesWhatItIsHanded) {
  struct row {
    dv_element_callback cb;
    int deeds;
    const char* why;
  } rows[] = {
      {delete_each, 4, "each element found is deleted as it is handed out"},
      {delete_around, 2, "the enumerator deletes the parent of what it is handed"},
  };
  for (const row& r : rows) {
    api_page p("<html><body><div><p>1</p><p>2</p></div><div><p>3</p><p>4</p></div></body></html>");
    misuse m;
    m.api = p.api;
    m.answer = DV_OK;
    EXPECT_EQ(p.api->api_select_elements(p.find("body"), "p", r.cb, &m), DV_OK) << r.why;
    EXPECT_EQ(m.deeds, r.deeds) << r.why;
    EXPECT_EQ(m.answer, DV_OK) << r.why;
  }
}

// The table's rectangles and script's getBoundingClientRect agree: a
// border box of 114 by 64 is 114 by 64, right and bottom exclusive.
TEST(ApiMisuse, LocationAgreesWithScript) {
  api_page p("<html></html>");
  p.v->resources["file:///app/box.htm"] =
      "<html><body style='margin:0'><div id=b style='margin:3px;border:2px solid;padding:5px;width:100px;"
      "height:50px'></div></body></html>";
  ASSERT_EQ(p.api->api_load_file(p.w, u"/app/box.htm"), 1);
  p.d = p.v->doc();
  p.v->commit_updates(false);
  dv_rect r{};
  ASSERT_EQ(p.api->api_get_element_location(p.find("#b"), &r, DV_LOCATION_VIEW | DV_LOCATION_BORDER_BOX), DV_OK);
  EXPECT_EQ(r.right - r.left, 114);
  EXPECT_EQ(r.bottom - r.top, 64);
  dravin_test::value_cell out(p.api);
  const std::u16string code =
      u"var q = document.$('#b').getBoundingClientRect(); [q.left, q.top, q.right, q.bottom].join()";
  ASSERT_EQ(p.api->api_eval(p.w, code.c_str(), uint32_t(code.size()), &out.v), 1);
  EXPECT_EQ(dravin_test::utf8(out.as_text()), std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                                  std::to_string(r.right) + "," + std::to_string(r.bottom));
}

// A null text with a count is refused by every entry that takes one.
TEST(ApiMisuse, NullTextsWithACount) {
  api_page p("<html></html>");
  // A document that runs scripts: the empty script answers 1 here.
  const char page[] = "<html><body><p id=a>x</p><script>var ready = 1;</script></body></html>";
  ASSERT_EQ(p.api->api_load_html(p.w, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr), 1);
  p.d = p.v->doc();
  dravin_test::value_cell out(p.api);
  EXPECT_EQ(p.api->api_eval(p.w, nullptr, 0, &out.v), 1) << "a null text of length 0 is the empty script";
  EXPECT_EQ(p.api->api_eval(p.w, nullptr, 5, &out.v), 0);
  EXPECT_EQ(out.type(), uint32_t(DV_T_UNDEFINED)) << "nothing ran, nothing written";
  EXPECT_EQ(p.api->api_eval_element_script(p.find("#a"), nullptr, 5, &out.v), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_load_html(p.w, nullptr, 5, nullptr), 0);
}

// --- calls from another thread ------------------------------------------------------------

// Sets the view's call limit for a test and puts it back.
struct call_limit {
  explicit call_limit(uint32_t ms) : was(html::view::call_limit_ms) { html::view::call_limit_ms = ms; }
  ~call_limit() { html::view::call_limit_ms = was; }
  uint32_t was;
};

using clock_type = std::chrono::steady_clock;
double seconds_since(clock_type::time_point t) { return std::chrono::duration<double>(clock_type::now() - t).count(); }

// Two threads, each with a window of its own, call each other's window at
// the same moment: the second wait would close a cycle and is refused at
// once, so the first is taken as soon as its window's thread goes back to
// its loop. Neither waits for the limit.
TEST(ApiMisuse, TwoWindowThreadsCallingEachOtherNeverDeadlock) {
  const call_limit limit(6000);
  api_page a("<html><body><p>a</p></body></html>");
  std::atomic<DV_HWINDOW> bw{nullptr};
  std::atomic<bool> a_done{false}, b_done{false}, go{false};
  int32_t from_b = -100;
  DV_HELEMENT root_of_a = 0;
  std::thread b([&] {
    api_page page("<html><body><p>b</p></body></html>");
    bw = page.w;
    while (!go) std::this_thread::yield();
    from_b = page.api->api_get_root_element(a.w, &root_of_a);
    b_done = true;
    while (!a_done) {
      page.v->pump();
      std::this_thread::yield();
    }
  });
  while (!bw) std::this_thread::yield();
  const auto started = clock_type::now();
  go = true;
  DV_HELEMENT root_of_b = 0;
  const int32_t from_a = a.api->api_get_root_element(bw, &root_of_b);
  a_done = true;
  while (!b_done) {
    a.v->pump();
    std::this_thread::yield();
  }
  b.join();
  EXPECT_LT(seconds_since(started), 4.0) << "a wait lasted to the limit: the calls deadlocked";
  EXPECT_TRUE(from_a == DV_OK || from_b == DV_OK) << from_a << " " << from_b;
  for (int32_t code : {from_a, from_b}) EXPECT_TRUE(code == DV_OK || code == DV_FAILED) << code;
  if (from_b == DV_OK) EXPECT_EQ(root_of_a, a.root());
}

// A window destroyed while another thread waits for its thread to take a
// call ends the wait at once: the call answers its failure and never runs.
TEST(ApiMisuse, ADestroyedWindowEndsTheWaitOfACall) {
  const call_limit limit(20000);
  api_page p("<html><body><p id=a>x</p></body></html>");
  const DV_HELEMENT a = p.find("#a");
  int32_t code = -100;
  auto* cell = new DV_HELEMENT(0xABCDu);
  const auto started = clock_type::now();
  std::thread caller([&] { code = p.api->api_get_root_element(p.w, cell); });
  // The window's thread does not pump: the call waits, until the window goes.
  while (tool::thread_wait::waiting_threads() == 0 && seconds_since(started) < 15) std::this_thread::yield();
  p.v->destroy_window();
  caller.join();
  EXPECT_LT(seconds_since(started), 10.0) << "the wait went on to the limit";
  EXPECT_EQ(code, DV_FAILED);
  EXPECT_EQ(*cell, 0xABCDu) << "a call not taken writes nothing";
  delete cell;
  // New calls on the window's elements are refused at once too.
  int32_t late = -100;
  std::thread again([&] { late = p.api->api_set_element_text(a, u"late", 4); });
  again.join();
  EXPECT_NE(late, DV_OK);
}

// The reading entries run on the element's thread, carried there from any
// other: their receivers are called there, while the caller waits.
TEST(ApiMisuse, ReadingEntriesFromAnotherThreadRunOnTheWindowsThread) {
  api_page p("<html><body><p id=a title=t>text</p></body></html>");
  const DV_HELEMENT a = p.find("#a");
  const std::thread::id window_thread = std::this_thread::get_id();
  struct seen {
    std::thread::id thread;
    std::u16string text;
  } got;
  auto receive = [](const dv_wchar* chars, uint32_t count, void* param) {
    auto* g = static_cast<seen*>(param);
    g->thread = std::this_thread::get_id();
    g->text.assign(chars, count);
  };
  std::atomic<bool> done{false};
  int32_t text_code = -100, count_code = -100, attr_code = -100;
  uint32_t count = 99;
  std::thread caller([&] {
    text_code = p.api->api_get_element_text(a, receive, &got);
    count_code = p.api->api_get_attribute_count(a, &count);
    seen attr;
    attr_code = p.api->api_get_attribute_by_name(a, "title", receive, &attr);
    done = true;
  });
  while (!done) {
    p.v->pump();
    std::this_thread::yield();
  }
  caller.join();
  EXPECT_EQ(text_code, DV_OK);
  EXPECT_EQ(got.text, u"text");
  EXPECT_EQ(got.thread, window_thread) << "the element was read on the caller's thread";
  EXPECT_EQ(count_code, DV_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(attr_code, DV_OK);
}

// --- the host's callback ------------------------------------------------------------------

uint32_t keep_for_later(void* record, void* param) {
  auto* r = static_cast<dv_load_data*>(record);
  if (r->code != DV_LOAD_DATA) return 0;
  *static_cast<DV_HREQUEST*>(param) = r->request;
  return DV_LOAD_DELAYED;
}

// A window that ends while the host still keeps a request it said it would
// complete later gives the host's reference back: the request, its URL
// and its records go with the window.
TEST(ApiMisuse, AWindowEndingUnderADelayedRequestLetsItGo) {
  api_page p("<html></html>");
  DV_HREQUEST kept = nullptr;
  p.api->api_set_callback(p.w, keep_for_later, &kept);
  tool::weak_handle<html::request> watch;
  {
    tool::handle<html::request> rq(new html::request(tool::string("file:///late.css"), html::REQUEST_STYLE));
    rq->attach(p.v);
    EXPECT_EQ(p.v->host_load_data(rq), 0);
    ASSERT_EQ(kept, static_cast<void*>(rq.ptr()));
    watch = rq;
  }
  EXPECT_TRUE(watch.ptr()) << "the host's reference keeps it";
  p.v->destroy_window();
  EXPECT_FALSE(watch.ptr()) << "the request outlived its window";
  const uint8_t css[] = "p{}";
  EXPECT_EQ(p.api->api_data_ready(p.w, u"file:///late.css", css, 3, kept), 0) << "the window is gone";
}

// --- exceptions out of the host's code -------------------------------------------------------

uint32_t throwing_proc(void*, DV_HELEMENT, uint32_t group, void* params) {
  if (group == uint32_t(DV_SUBSCRIPTIONS_REQUEST)) {
    *static_cast<uint32_t*>(params) = DV_HANDLE_BEHAVIOR_EVENT | DV_HANDLE_METHOD_CALL;
    return 1;
  }
  if (group == DV_HANDLE_BEHAVIOR_EVENT || group == DV_HANDLE_METHOD_CALL) throw std::runtime_error("from the handler");
  return 0;
}
uint32_t throwing_callback(void* record, void*) {
  if (static_cast<dv_notification*>(record)->code == DV_LOAD_DATA) throw std::runtime_error("from the callback");
  return 0;
}
int32_t throwing_comparator(DV_HELEMENT, DV_HELEMENT, void*) { throw std::logic_error("from the comparator"); }
int32_t throwing_enumerator(DV_HELEMENT, void*) { throw 7; }
void throwing_function(void*, uint32_t, const dv_value*, dv_value*) { throw std::runtime_error("from the function"); }
void collect_errors(void* param, uint32_t, uint32_t severity, const dv_wchar* text, uint32_t length) {
  if (severity == 2) static_cast<std::u16string*>(param)->append(text, length);
}

// An exception a C++ host lets out of its procedures never crosses the
// engine: each call it escapes is a failed call (not handled, the
// default, undefined), reported on the debug output, and the engine goes on.
TEST(ApiMisuse, ExceptionsFromTheHostEndAtTheEdge) {
  api_page p("<html><body><div id=list><p>b</p><p>a</p></div><p id=a>x</p></body></html>");
  std::u16string errors;
  void* saved_param = nullptr;
  const tool::debug_output_func saved = tool::get_debug_output(&saved_param);
  p.api->api_setup_debug_output(nullptr, &errors, collect_errors);
  const DV_HELEMENT a = p.find("#a");
  ASSERT_EQ(p.api->api_attach_event_handler(a, throwing_proc, nullptr), DV_OK);
  int32_t handled = 9;
  EXPECT_EQ(p.api->api_send_event(a, DV_EVENT_CUSTOM + 1, a, 0, &handled), DV_OK);
  EXPECT_EQ(handled, 0) << "a handler that threw handled nothing";
  uint32_t block[4] = {5, 0, 0, 0};
  EXPECT_EQ(p.api->api_call_behavior_method(a, block), DV_NOT_HANDLED);
  EXPECT_NE(errors.find(u"from the handler"), std::u16string::npos);

  p.api->api_set_callback(p.w, throwing_callback, nullptr);
  {
    tool::handle<html::request> rq(new html::request(tool::string("file:///late.css"), html::REQUEST_STYLE));
    rq->attach(p.v);
    EXPECT_EQ(p.v->host_load_data(rq), 0) << "the callback that threw took no part: the engine loads it";
    EXPECT_FALSE(rq->delayed);
  }
  EXPECT_NE(errors.find(u"from the callback"), std::u16string::npos);

  const DV_HELEMENT list = p.find("#list");
  EXPECT_EQ(p.api->api_sort_elements(list, 0, 2, throwing_comparator, nullptr), DV_OK);
  EXPECT_NE(errors.find(u"from the comparator"), std::u16string::npos);
  EXPECT_EQ(p.api->api_select_elements(list, "p", throwing_enumerator, nullptr), DV_OK);
  EXPECT_NE(errors.find(u"element enumerator"), std::u16string::npos);

  dravin_test::value_cell fn(p.api), self(p.api), out(p.api);
  p.api->api_value_native_functor_set(&fn.v, throwing_function, nullptr, nullptr);
  EXPECT_EQ(p.api->api_value_invoke(&fn.v, &self.v, 0, nullptr, &out.v, nullptr), DV_VALUE_OK);
  EXPECT_EQ(out.type(), uint32_t(DV_T_UNDEFINED));
  EXPECT_NE(errors.find(u"from the function"), std::u16string::npos);
  p.api->api_set_callback(p.w, nullptr, nullptr);
  tool::set_debug_output(saved_param, saved);
}

// A parent handle that names no window is refused before any window is
// made: null, and no check of the engine's reports it.
TEST(ApiMisuse, AParentThatNamesNoWindow) {
  dravin_test::report_recorder reports;
  const dv_api_table* api = api_get_table();
  const DV_HWINDOW garbage = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x5151));
  for (uint32_t flags : {uint32_t(DV_WINDOW_CHILD), 0u})
    EXPECT_EQ(api->api_create_window(flags | DV_WINDOW_HEADLESS, nullptr, nullptr, nullptr, garbage), nullptr) << flags;
  EXPECT_EQ(reports.size(), 0u);
}

// The thread that released the script word of the test's element, and the
// hook that was installed before the test's.
std::thread::id released_on;
constexpr uint64_t marked_word = (uint64_t(0x7FF1) << 48) | 0x5A5A;
html::script_value::release_fn hook_before = nullptr;
void note_release(uint64_t word) {
  if (word == marked_word) {
    released_on = std::this_thread::get_id();
    return;
  }
  if (hook_before) hook_before(word);
}

// Another thread deletes an element of a window (as an element or as a
// node) while holding no use of it: the caller's own hold was the last,
// and the element still ends on the window's thread (where the script
// object it holds is released, here a marked word), never on the caller's.
TEST(ApiMisuse, AnElementDeletedFromAnotherThreadEndsOnItsWindowsThread) {
  hook_before = html::script_value::release_hook;
  html::script_value::release_hook = note_release;
  enum class how { remove, node_remove };
  for (how h : {how::remove, how::node_remove}) {
    api_page p("<html><body><p id=a>x</p></body></html>");
    const DV_HELEMENT a = p.find("#a");
    p.element(a)->script_object.set(marked_word);
    released_on = std::thread::id();
    std::atomic<bool> done{false};
    int32_t code = -100;
    std::thread caller([&] {
      code = h == how::remove ? p.api->api_delete_element(a) : p.api->api_node_remove(a, 1);
      done = true;
    });
    while (!done || released_on == std::thread::id()) {
      p.v->pump();
      std::this_thread::yield();
      if (done && released_on == std::thread::id()) {
        // whatever the caller handed back has been run by now
        p.v->pump();
        break;
      }
    }
    caller.join();
    EXPECT_EQ(code, DV_OK) << int(h);
    EXPECT_EQ(released_on, std::this_thread::get_id()) << "the element ended on the caller's thread: " << int(h);
  }
  html::script_value::release_hook = hook_before;
}

// A script's xcall reaches the host's handler (group
// DV_HANDLE_SCRIPTING_CALL), which detaches itself or deletes its element
// and declines: the script's walk of the element's handlers goes on with
// what is left, and the call ends as an unknown name.
TEST(ApiMisuse, AScriptingCallHandlerChangesItsOwnElement) {
  for (deed d : {deed::detach_handler, deed::delete_element}) {
    misuse m;
    api_page p("<html></html>");
    const char page[] = "<html><body><p id=a>x</p><script>var got = 0;</script></body></html>";
    ASSERT_EQ(p.api->api_load_html(p.w, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr), 1);
    p.d = p.v->doc();
    m.api = p.api;
    m.what = d;
    m.group = DV_HANDLE_SCRIPTING_CALL;
    const DV_HELEMENT a = p.find("#a");
    ASSERT_EQ(p.api->api_attach_event_handler(a, misusing_proc, &m), DV_OK);
    dravin_test::value_cell out(p.api);
    const std::u16string code = u"try { document.$('#a').xcall('go'); 'answered' } catch (e) { 'refused' }";
    EXPECT_EQ(p.api->api_eval(p.w, code.c_str(), uint32_t(code.size()), &out.v), 1);
    EXPECT_EQ(m.deeds, 1) << int(d);
    EXPECT_EQ(m.answer, DV_OK) << int(d);
    EXPECT_EQ(dravin_test::utf8(out.as_text()), "refused") << "the handler declined";
  }
}

}  // namespace
