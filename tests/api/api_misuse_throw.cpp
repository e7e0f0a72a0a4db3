// The misusing host's exceptions: every kind of procedure a C++ host hands
// the engine throws, and each call it escapes ends at the engine's edge as
// a failed call, named on the debug output (which the host takes, so that
// its standard error stays empty).
#include <stdexcept>
#include <string>

#include "sdk/include/dravin_behaviors.h"
#include "tests/api/api_misuse_host.h"

namespace {

// Set first thing in api_misuse_throwing; find and eval_text call through it, so neither may run
// earlier.
const dv_api_table* api = nullptr;

// Answers the subscription request normally, since a throw there would leave the three groups
// unasked for, and throws only once an event of one of them arrives.
uint32_t throwing_proc(void*, DV_HELEMENT, uint32_t group, void* params) {
  const uint32_t groups = DV_HANDLE_BEHAVIOR_EVENT | DV_HANDLE_METHOD_CALL | DV_HANDLE_SCRIPTING_CALL;
  // Compared whole and ahead of the mask test below, so a request value that shares bits with the
  // groups still gets its answer.
  if (group == uint32_t(DV_SUBSCRIPTIONS_REQUEST)) {
    *static_cast<uint32_t*>(params) = groups;
    return 1;
  }
  if (group & groups) throw std::runtime_error("from the handler");
  return 0;
}
// Throws for data requests alone, such as the page's late.css; other notifications get 0.
uint32_t throwing_callback(void* record, void*) {
  if (static_cast<dv_notification*>(record)->code == DV_LOAD_DATA) throw std::runtime_error("from the callback");
  return 0;
}
int32_t throwing_comparator(DV_HELEMENT, DV_HELEMENT, void*) { throw std::logic_error("from the comparator"); }
// Counts before it throws, so the caller can tell how far the walk got: of the two paragraphs in
// the list, a count of 1 means it ended at the first. The int thrown is no std::exception and
// carries no text.
int32_t throwing_enumerator(DV_HELEMENT, void* param) {
  ++*static_cast<long*>(param);
  throw 7;
}
void throwing_function(void*, uint32_t, const dv_value*, dv_value*) { throw std::runtime_error("from the function"); }
intptr_t throwing_delegate(DV_HWINDOW, uint32_t, uintptr_t, intptr_t, void*, int32_t* handled) {
  *handled = 1;
  throw std::runtime_error("from the delegate");
}

// Keeps severity 2 only. The newline after each message stops a later search from matching across
// two of them.
void collect_errors(void* param, uint32_t, uint32_t severity, const dv_wchar* text, uint32_t length) {
  if (severity != 2) return;
  auto* errors = static_cast<std::string*>(param);
  for (uint32_t i = 0; i < length; ++i) errors->push_back(char(text[i] < 128 ? text[i] : '?'));
  errors->push_back('\n');
}

int32_t first_of(DV_HELEMENT e, void* param) {
  *static_cast<DV_HELEMENT*>(param) = e;
  return 1;
}
// Both handles start at 0, so a failed call or a selector without a match gives a null element.
DV_HELEMENT find(DV_HWINDOW w, const char* selector) {
  DV_HELEMENT root = 0, found = 0;
  api->api_get_root_element(w, &root);
  api->api_select_elements(root, selector, first_of, &found);
  return found;
}

// Evaluates the script and answers its result as text ("" when none).
std::string eval_text(DV_HWINDOW w, const std::u16string& code) {
  dv_value out;
  api->api_value_init(&out);
  std::string text;
  if (api->api_eval(w, code.c_str(), uint32_t(code.size()), &out) == 1) {
    // The conversion changes the value in place, hence the copy; its characters are read before
    // the copy is cleared.
    dv_value s;
    api->api_value_init(&s);
    api->api_value_copy(&s, &out);
    api->api_value_to_string(&s, DV_CVT_SIMPLE);
    const dv_wchar* chars = nullptr;
    uint32_t length = 0;
    if (api->api_value_string_data(&s, &chars, &length) == DV_VALUE_OK)
      for (uint32_t i = 0; i < length; ++i) text.push_back(char(chars[i]));
    api->api_value_clear(&s);
  }
  api->api_value_clear(&out);
  return text;
}

}  // namespace

// Each answer is a name with a number, comparisons giving 1 or 0. The steps share one window and
// one error log, so every later step also shows that the engine survived the earlier throws.
extern "C" int api_misuse_throwing(const dv_api_table* table, api_misuse_answer answer) {
  api = table;
  std::string errors;
  api->api_setup_debug_output(nullptr, &errors, collect_errors);
  static const char page[] =
      "<html><head><link rel=stylesheet href='late.css'></head><body><div id=list><p>b</p><p>a</p></div>"
      "<p id=a>x</p><script>var ready = 1;</script></body></html>";
  const dv_rect frame{0, 0, 200, 100};
  const DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_HEADLESS, &frame, nullptr, nullptr, nullptr);
  // Set before the load, or the style sheet's request would pass without a throw.
  api->api_set_callback(w, throwing_callback, nullptr);
  answer("load", api->api_load_html(w, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr));

  const DV_HELEMENT a = find(w, "#a");
  api->api_attach_event_handler(a, throwing_proc, nullptr);
  // Neither 0 nor 1, so a 0 answered afterwards was written by the engine.
  int32_t handled = 9;
  answer("send_event", api->api_send_event(a, DV_EVENT_CUSTOM + 1, a, 0, &handled));
  answer("send_handled", handled);
  uint32_t method[4] = {5, 0, 0, 0};
  answer("method", api->api_call_behavior_method(a, method));
  answer("xcall_refused",
         eval_text(w, u"try { document.$('#a').xcall('go'); 'taken' } catch (e) { 'refused' }") == "refused");

  const DV_HELEMENT list = find(w, "#list");
  // The range 0 to 2 takes in both paragraphs, b and a, enough to need a comparison.
  answer("sort", api->api_sort_elements(list, 0, 2, throwing_comparator, nullptr));
  long calls = 0;
  answer("select", api->api_select_elements(list, "p", throwing_enumerator, &calls));
  answer("select_calls", calls);

  dv_value fn;
  api->api_value_init(&fn);
  api->api_value_native_functor_set(&fn, throwing_function, nullptr, nullptr);
  answer("set_variable", api->api_set_variable(w, "nativeThrow", &fn));
  // Cleared before the script calls nativeThrow, so the window's variable has to keep the function
  // alive by itself.
  api->api_value_clear(&fn);
  answer("native_undefined", eval_text(w, u"String(nativeThrow(1, 2))") == "undefined");
  // ready is 1 only if the page's script ran despite the callback's throw during the load; 1 + 1
  // gives "2".
  answer("after", eval_text(w, u"String(ready + 1)") == "2");

  // Every message of this window goes to a delegate that throws (its
  // creation message included): each is the engine's to handle.
  const DV_HWINDOW hooked = api->api_create_window(DV_WINDOW_HEADLESS, &frame, throwing_delegate, nullptr, nullptr);
  answer("delegate_window", hooked != nullptr);
  answer("delegate_load", api->api_load_html(hooked, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, nullptr));

  // Each text is looked for anywhere in the log. The enumerator's int has no message, so its row
  // seeks words naming the kind of procedure instead.
  const struct {
    const char* name;
    const char* text;
  } reports[] = {{"reported_handler", "from the handler"},       {"reported_callback", "from the callback"},
                 {"reported_comparator", "from the comparator"}, {"reported_enumerator", "element enumerator"},
                 {"reported_function", "from the function"},     {"reported_delegate", "from the delegate"}};
  for (const auto& r : reports) answer(r.name, errors.find(r.text) != std::string::npos);
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  // The collector holds the address of the local errors string, so it is taken off before the
  // return, yet after the shutdown, whose messages it still receives.
  api->api_setup_debug_output(nullptr, nullptr, nullptr);
  return 0;
}
