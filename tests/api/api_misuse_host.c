/* A host in C that misuses the table on purpose, one way per run (the
 * first argument), and prints each answer as "name=value" on a line of its
 * own; the test that starts it reads them. It links the engine's library as
 * any host does, ends the engine as the documentation says (unless the way
 * of misuse is not to) and exits 0, so that a sanitized build shows any
 * report on its standard error.
 *
 *   nodisplay         windows with and without DV_WINDOW_HEADLESS (no DISPLAY)
 *   shutdown          DV_APP_SHUTDOWN, then calls of every kind after it, from
 *                     the main thread and from another
 *   shutdown-inside   DV_APP_SHUTDOWN from a timer's handler while the loop runs
 *   shutdown-elsewhere  DV_APP_SHUTDOWN from a second thread while the loop runs
 *   worker-close      a second thread destroys the main window while the loop runs
 *   close-worker      the main thread destroys a window a second thread runs
 *   ended-worker      a second thread makes a window and ends without
 *                     closing it; the main thread then calls the window
 *   worker-calls      a second thread calls entries of every kind on the main
 *                     thread's window while its loop runs scripts
 *   cycle             a window's handler, inside a call carried from another
 *                     window's thread, calls that thread's window back
 *   callbacks         handlers that detach themselves, delete their element,
 *                     reload the document and close the window from inside
 *                     the engine's calls (paint, timer, enumerator)
 *   close-in-load     as callbacks, but the host callback closes the window
 *                     while the reloaded document asks for its style sheet
 *   close-in-draw     a drawing handler destroys its window
 *   delayed           requests kept with DV_LOAD_DELAYED: one completed from
 *                     another thread, one held while its window dies
 *   refused-create    a delegate that refuses its window's creation, and a
 *                     child's parent that names no X window
 *   open-exit         exits with a window open and the engine not ended
 *   throw             (C++) exceptions out of every kind of host procedure
 *   script DIR        a windowless start script importing a module beside it,
 *                     then one that throws */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_behaviors.h"
#include "tests/api/api_misuse_host.h"

static const dv_api_table* api;
static const char page[] =
    "<html><body><p id=a>x</p><script>var held = document.$('#a'); var o = {a: [1, 2]};"
    "function f() { return {b: held}; }</script></body></html>";

static void answer(const char* name, long value) {
  printf("%s=%ld\n", name, value);
  fflush(stdout);
}

static DV_HWINDOW open_page(uint32_t flags, const char* html) {
  dv_rect frame = {0, 0, 200, 100};
  DV_HWINDOW w = api->api_create_window(flags | DV_WINDOW_TITLEBAR, &frame, NULL, NULL, NULL);
  if (w) api->api_load_html(w, (const uint8_t*)html, (uint32_t)strlen(html), NULL);
  return w;
}

static DV_HWINDOW open_window(uint32_t flags) { return open_page(flags, page); }

static void show(DV_HWINDOW w) { api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0); }

static void sleep_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Waits (a few seconds at most) until the window shows. */
static void wait_shown(DV_HWINDOW w) {
  int i;
  for (i = 0; i < 2000; ++i) {
    if (api->api_window_command(w, DV_WINDOW_GET_STATE, 0, 0) == DV_WINDOW_STATE_SHOWN) return;
    sleep_ms(5);
  }
}

static DV_HELEMENT find(DV_HWINDOW w, const char* selector);

static int32_t take_first(DV_HELEMENT e, void* param) {
  *(DV_HELEMENT*)param = e;
  return 1;
}

/* The first element of the window's document matching the selector; 0 for none. */
static DV_HELEMENT find(DV_HWINDOW w, const char* selector) {
  DV_HELEMENT root = 0, found = 0;
  if (api->api_get_root_element(w, &root) != DV_OK) return 0;
  api->api_select_elements(root, selector, take_first, &found);
  return found;
}

/* The window that shows the element's document; null for none. */
static DV_HWINDOW window_of(DV_HELEMENT e) {
  DV_HWINDOW w = NULL;
  api->api_get_element_hwnd(e, &w, 1);
  return w;
}

static uint32_t wide_length(const dv_wchar* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}

static dv_wchar* widen(const char* text, dv_wchar* out, size_t capacity) {
  size_t i;
  for (i = 0; i + 1 < capacity && text[i]; ++i) out[i] = (dv_wchar)(unsigned char)text[i];
  out[i] = 0;
  return out;
}

/* Ends the engine as a host does before it exits; the exit status. */
static int end_engine(void) {
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  return 0;
}

/* --- no display ------------------------------------------------------------------------------ */

static int no_display(void) {
  DV_HWINDOW w = open_window(DV_WINDOW_MAIN);
  DV_HWINDOW h;
  answer("plain", w != NULL);
  h = open_window(DV_WINDOW_MAIN | DV_WINDOW_HEADLESS);
  answer("headless", h != NULL);
  return end_engine();
}

/* --- after the end --------------------------------------------------------------------------- */

static uint32_t quiet_callback(void* record, void* param) {
  (void)record, (void)param;
  return 0;
}

static uint32_t quiet_proc(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  (void)tag, (void)e, (void)group, (void)params;
  return 0;
}

static int32_t count_each(DV_HELEMENT e, void* param) {
  (void)e;
  ++*(int*)param;
  return 0;
}

/* The window and elements the calls after the end name. */
static DV_HWINDOW late_window;
static DV_HELEMENT late_kept, late_made;

/* Calls of every kind on what the engine had; each answer's name starts
   with the prefix (the main thread's "", a worker's "worker_"). */
static void calls_after_the_end(const char* prefix) {
  static const dv_wchar url[] = {'a', '.', 'c', 's', 's', 0};
  static const uint8_t bytes[] = "p{}";
  char name[64];
  DV_HELEMENT out = 0;
  uint32_t count = 0;
  int32_t handled = 7;
  int found = 0;
  dv_rect r = {0, 0, 0, 0};
  dv_value v;
  const dv_wchar* chars = NULL;
  uint32_t length = 0;
#define ANSWER(key, value) (snprintf(name, sizeof name, "%s%s", prefix, key), answer(name, (long)(value)))
  ANSWER("again", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  ANSWER("run", api->api_app_exec(DV_APP_RUN, 0, 0));
  ANSWER("loop_step", api->api_app_exec(DV_APP_LOOP_STEP, 0, 0));
  ANSWER("create_window", open_window(DV_WINDOW_HEADLESS) != NULL);
  ANSWER("load_html", api->api_load_html(late_window, (const uint8_t*)page, sizeof page - 1, NULL));
  ANSWER("get_root", api->api_get_root_element(late_window, &out));
  ANSWER("window_command", api->api_window_command(late_window, DV_WINDOW_GET_STATE, 0, 0));
  ANSWER("destroy", api->api_window_command(late_window, DV_WINDOW_SET_STATE, 0, 1));
  api->api_set_callback(late_window, quiet_callback, NULL);
  ANSWER("home_url", api->api_set_home_url(late_window, url));
  ANSWER("window_known", api->api_set_option(late_window, DV_OPTION_WINDOW_KNOWN, 0));
  ANSWER("eval", api->api_eval(late_window, url, 3, NULL));
  ANSWER("eval_null", api->api_eval(late_window, NULL, 5, NULL));
  ANSWER("call_function", api->api_call_function(late_window, "f", 0, NULL, NULL));
  ANSWER("data_ready", api->api_data_ready(late_window, url, bytes, 3, NULL));
  ANSWER("data_ready_current", api->api_data_ready_current(late_window, url, bytes, 3));
  ANSWER("proc", (long)api->api_proc_nd(late_window, 0x000F, 0, 0, &handled));
  ANSWER("proc_handled", handled);
  ANSWER("window_attach", api->api_window_attach_event_handler(late_window, quiet_proc, NULL, DV_HANDLE_ALL));
  ANSWER("child_count", api->api_get_child_count(late_kept, &count));
  ANSWER("set_text", api->api_set_element_text(late_made, (const dv_wchar*)u"t", 1));
  ANSWER("location", api->api_get_element_location(late_kept, &r, DV_LOCATION_VIEW | DV_LOCATION_BORDER_BOX));
  ANSWER("select", api->api_select_elements(late_kept, "*", count_each, &found));
  ANSWER("select_found", found);
  ANSWER("attach", api->api_attach_event_handler(late_kept, quiet_proc, NULL));
  ANSWER("post_event", api->api_post_event(late_kept, DV_EVENT_CUSTOM + 1, late_kept, 0));
  ANSWER("delete", api->api_delete_element(late_made));
  ANSWER("create_element", api->api_create_element("p", NULL, &out));
  ANSWER("atom", (long)api->api_atom_value("name"));
  api->api_value_init(&v);
  ANSWER("value_set", api->api_value_string_data_set(&v, (const dv_wchar*)u"kept", 4, 0));
  ANSWER("set_variable", api->api_set_variable(NULL, "v", &v));
  api->api_value_string_data(&v, &chars, &length);
  ANSWER("value_length", length);
  api->api_value_clear(&v);
#undef ANSWER
}

static void* calls_after_the_end_elsewhere(void* arg) {
  (void)arg;
  calls_after_the_end("worker_");
  return NULL;
}

static int after_shutdown(void) {
  DV_HELEMENT root = 0;
  pthread_t t;
  late_window = open_window(DV_WINDOW_MAIN | DV_WINDOW_HEADLESS);
  api->api_get_root_element(late_window, &root);
  api->api_get_nth_child(root, 0, &late_kept);
  api->api_use_element(late_kept);
  api->api_create_element("div", (const dv_wchar*)u"made", &late_made);
  answer("made", late_made != 0);
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  calls_after_the_end("");
  pthread_create(&t, NULL, calls_after_the_end_elsewhere, NULL);
  pthread_join(t, NULL);
  answer("unuse", api->api_unuse_element(late_kept));
  return 0;
}

/* --- the end asked for at the wrong place ---------------------------------------------------- */

static volatile long inner_shutdown = -100, inner_after = -100;

/* A timer's handler ends the engine from inside the loop it runs in. */
static uint32_t shut_down_on_timer(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  (void)tag;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) {
    *(uint32_t*)params = DV_HANDLE_TIMER;
    return 1;
  }
  if (group != DV_HANDLE_TIMER || inner_shutdown != -100) return 0;
  inner_shutdown = api->api_app_exec(DV_APP_SHUTDOWN, 0, 0);
  inner_after = api->api_set_element_text(e, (const dv_wchar*)u"late", 4);
  return 1;
}

static DV_HWINDOW shared_window;

static void* shut_down_elsewhere(void* arg) {
  (void)arg;
  wait_shown(shared_window);
  inner_shutdown = api->api_app_exec(DV_APP_SHUTDOWN, 0, 0);
  inner_after = api->api_window_command(shared_window, DV_WINDOW_GET_STATE, 0, 0);
  return NULL;
}

/* DV_APP_SHUTDOWN inside a handler on the loop's thread, or from another
   thread while the loop runs: the windows end all the same and the loop
   with the main one. */
static int shutdown_while_running(int from_worker) {
  pthread_t t;
  int code;
  shared_window = open_window(DV_WINDOW_MAIN);
  if (!from_worker) {
    DV_HELEMENT a = 0;
    api->api_get_root_element(shared_window, &a);
    api->api_get_nth_child(a, 1, &a); /* the body */
    api->api_attach_event_handler(a, shut_down_on_timer, NULL);
    api->api_set_timer(a, 20, 1);
  }
  api->api_window_command(shared_window, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  if (from_worker) pthread_create(&t, NULL, shut_down_elsewhere, NULL);
  code = api->api_app_exec(DV_APP_RUN, 0, 0);
  if (from_worker) pthread_join(t, NULL);
  answer("inner", inner_shutdown);
  answer("inner_after", inner_after);
  answer("loop", code);
  answer("again", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  return 0;
}

/* --- closing across threads ------------------------------------------------------------------ */
static volatile int worker_answer = -100;

static void* close_from_worker(void* arg) {
  (void)arg;
  wait_shown(shared_window);
  worker_answer = api->api_window_command(shared_window, DV_WINDOW_SET_STATE, 0, 1);
  return NULL;
}

static int worker_closes(void) {
  pthread_t t;
  int code;
  shared_window = open_window(DV_WINDOW_MAIN);
  show(shared_window);
  pthread_create(&t, NULL, close_from_worker, NULL);
  /* The main window's end ends the loop. */
  code = api->api_app_exec(DV_APP_RUN, 0, 0);
  pthread_join(t, NULL);
  answer("worker", worker_answer);
  answer("loop", code);
  return end_engine();
}

/* Set (released) once the worker's window stands: shared_window is read after. */
static int worker_ready = 0;
static volatile int worker_loop = -100;

static void* run_a_window(void* arg) {
  (void)arg;
  shared_window = open_window(DV_WINDOW_MAIN);
  show(shared_window);
  __atomic_store_n(&worker_ready, 1, __ATOMIC_RELEASE);
  worker_loop = api->api_app_exec(DV_APP_RUN, 0, 0);
  return NULL;
}

static void wait_for_worker_window(void) {
  int i;
  for (i = 0; i < 4000 && !__atomic_load_n(&worker_ready, __ATOMIC_ACQUIRE); ++i) sleep_ms(5);
  wait_shown(shared_window);
}

static int close_a_workers_window(void) {
  pthread_t t;
  pthread_create(&t, NULL, run_a_window, NULL);
  wait_for_worker_window();
  answer("close", api->api_window_command(shared_window, DV_WINDOW_SET_STATE, 0, 1));
  pthread_join(t, NULL);
  answer("worker_loop", worker_loop);
  return end_engine();
}

/* --- a window whose thread ended ------------------------------------------------------------ */

static volatile int destroyed_heard = 0;
static DV_HELEMENT ended_element = 0;

static uint32_t note_destroyed(void* record, void* param) {
  (void)param;
  if (((const dv_notification*)record)->code == DV_ENGINE_DESTROYED) destroyed_heard = 1;
  return 0;
}

/* Makes a window, shows it, keeps an element of it and ends. */
static void* make_a_window_and_end(void* arg) {
  (void)arg;
  shared_window = open_window(0);
  api->api_set_callback(shared_window, note_destroyed, NULL);
  show(shared_window);
  wait_shown(shared_window);
  ended_element = find(shared_window, "#a");
  api->api_use_element(ended_element);
  return NULL;
}

static int window_of_an_ended_thread(void) {
  pthread_t t;
  int32_t count = 7;
  pthread_create(&t, NULL, make_a_window_and_end, NULL);
  pthread_join(t, NULL);
  answer("made", shared_window != NULL && ended_element != 0);
  answer("destroyed", destroyed_heard);
  answer("state", api->api_window_command(shared_window, DV_WINDOW_GET_STATE, 0, 0));
  answer("close", api->api_window_command(shared_window, DV_WINDOW_SET_STATE, 0, 1));
  answer("child_count", api->api_get_child_count(ended_element, (uint32_t*)&count));
  answer("unuse", api->api_unuse_element(ended_element));
  return end_engine();
}

/* --- a worker calling while the loop runs scripts -------------------------------------------- */

/* The page's timer makes and reshapes objects all the time, as the worker's
   scripts do: the two never run at once. */
static const char busy_page[] =
    "<html><body style='margin:0'><p id=a style='margin:0;width:40px;height:10px'>x</p>"
    "<ul id=list><li>1</li><li>2</li><li>3</li></ul>"
    "<script>var o = {a: [1, 2]}; var n = 0;"
    "setInterval(function() { var t = {}; t['k' + (n++ % 50)] = n; o['p' + (n % 7)] = t; delete o['p' + ((n + 3) % "
    "7)]; }, 1);"
    "function f(x) { var r = {}; r['q' + (x % 9)] = x; return x + 1; }</script></body></html>";

static pthread_t main_thread;

typedef struct text_seen {
  int on_main;
  int length;
} text_seen;

static void note_text(const dv_wchar* chars, uint32_t count, void* param) {
  text_seen* s = param;
  (void)chars;
  s->on_main = pthread_equal(pthread_self(), main_thread) != 0;
  s->length = (int)count;
}

static int32_t note_match(DV_HELEMENT e, void* param) {
  int* on_main = param;
  (void)e;
  if (pthread_equal(pthread_self(), main_thread)) ++*on_main;
  return 0;
}

/* What the worker saw, counted over its rounds. */
enum { ROUNDS = 60 };
static struct {
  int eval_ok, call_ok, variable_ok, text_ok, text_on_main, set_text_ok, width_ok, height_ok, matches_on_main, made_ok,
      attribute_ok, post_ok;
  long proc, proc_handled, data_ready_current, eval_null, home_url, window_known, state, close;
} seen;

static void* call_while_the_loop_runs(void* arg) {
  static const dv_wchar home[] = {'f', 'i', 'l', 'e', ':', '/', '/', '/', 0};
  static const uint8_t bytes[] = "p{}";
  dv_wchar code[128];
  int i;
  int32_t handled = 7;
  (void)arg;
  wait_shown(shared_window);
  widen("o.a.push(1); var z = {}; z['w' + (o.a.length % 11)] = 1; o.a.length", code, 128);
  for (i = 0; i < ROUNDS; ++i) {
    DV_HELEMENT a = find(shared_window, "#a"), list = find(shared_window, "#list"), made = 0;
    dv_value arg_value, result;
    int32_t number = 0;
    text_seen text = {0, -1};
    dv_rect r = {0, 0, 0, 0};
    dv_wchar digits[8];
    char number_text[8];
    api->api_value_init(&arg_value);
    api->api_value_init(&result);
    if (api->api_eval(shared_window, code, wide_length(code), &result) == 1 &&
        api->api_value_int_data(&result, &number) == DV_VALUE_OK && number == i + 3)
      ++seen.eval_ok;
    api->api_value_int_data_set(&arg_value, i, DV_T_INT, 0);
    if (api->api_call_function(shared_window, "f", 1, &arg_value, &result) == 1 &&
        api->api_value_int_data(&result, &number) == DV_VALUE_OK && number == i + 1)
      ++seen.call_ok;
    if (api->api_set_variable(shared_window, "fromWorker", &arg_value) == DV_OK &&
        api->api_get_variable(shared_window, "fromWorker", &result) == DV_OK &&
        api->api_value_int_data(&result, &number) == DV_VALUE_OK && number == i)
      ++seen.variable_ok;
    snprintf(number_text, sizeof number_text, "%d", i);
    widen(number_text, digits, 8);
    if (api->api_set_element_text(a, digits, wide_length(digits)) == DV_OK) ++seen.set_text_ok;
    if (api->api_get_element_text(a, note_text, &text) == DV_OK && text.length == (int)wide_length(digits))
      ++seen.text_ok;
    seen.text_on_main += text.on_main;
    if (api->api_get_element_location(a, &r, DV_LOCATION_VIEW | DV_LOCATION_BORDER_BOX) == DV_OK) {
      seen.width_ok += r.right - r.left == 40;
      seen.height_ok += r.bottom - r.top == 10;
    }
    api->api_select_elements(list, "li", note_match, &seen.matches_on_main);
    if (api->api_create_element("li", digits, &made) == DV_OK && api->api_insert_element(made, list, 0) == DV_OK &&
        api->api_delete_element(made) == DV_OK)
      ++seen.made_ok;
    api->api_unuse_element(made);
    if (api->api_set_attribute_by_name(a, "title", digits) == DV_OK) ++seen.attribute_ok;
    if (api->api_post_event(a, DV_EVENT_CUSTOM + 1, a, 0) == DV_OK) ++seen.post_ok;
    api->api_value_clear(&arg_value);
    api->api_value_clear(&result);
  }
  /* The entries that refuse another thread, and the window's settings. */
  seen.proc = (long)api->api_proc_nd(shared_window, 0x000F, 0, 0, &handled);
  seen.proc_handled = handled;
  seen.data_ready_current = api->api_data_ready_current(shared_window, home, bytes, 3);
  seen.eval_null = api->api_eval(shared_window, NULL, 5, NULL);
  api->api_set_callback(shared_window, quiet_callback, NULL);
  seen.home_url = api->api_set_home_url(shared_window, home);
  seen.window_known = api->api_set_option(shared_window, DV_OPTION_WINDOW_KNOWN, 0);
  seen.state = api->api_window_command(shared_window, DV_WINDOW_GET_STATE, 0, 0);
  seen.close = api->api_window_command(shared_window, DV_WINDOW_SET_STATE, 0, 1);
  return NULL;
}

static int worker_calls(void) {
  pthread_t t;
  int code;
  main_thread = pthread_self();
  shared_window = open_page(DV_WINDOW_MAIN, busy_page);
  show(shared_window);
  pthread_create(&t, NULL, call_while_the_loop_runs, NULL);
  code = api->api_app_exec(DV_APP_RUN, 0, 0);
  pthread_join(t, NULL);
  answer("rounds", ROUNDS);
  answer("eval", seen.eval_ok);
  answer("call_function", seen.call_ok);
  answer("variable", seen.variable_ok);
  answer("set_text", seen.set_text_ok);
  answer("get_text", seen.text_ok);
  answer("text_on_main", seen.text_on_main);
  answer("width", seen.width_ok);
  answer("height", seen.height_ok);
  answer("matches_on_main", seen.matches_on_main);
  answer("made", seen.made_ok);
  answer("attribute", seen.attribute_ok);
  answer("post_event", seen.post_ok);
  answer("proc", seen.proc);
  answer("proc_handled", seen.proc_handled);
  answer("data_ready_current", seen.data_ready_current);
  answer("eval_null", seen.eval_null);
  answer("home_url", seen.home_url);
  answer("window_known", seen.window_known);
  answer("state", seen.state);
  answer("close", seen.close);
  answer("loop", code);
  return end_engine();
}

/* --- a cycle of carried calls ---------------------------------------------------------------- */

static DV_HWINDOW main_window;
static volatile long cycle_answer = -100;
static volatile int cycle_on_worker = 0;
static pthread_t worker_thread;

/* The worker window's element handler, called by a method call the main
   thread carried there: it calls the main thread's window, whose thread is
   waiting for this one. */
static uint32_t call_back(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  DV_HELEMENT root = 0;
  (void)tag, (void)e;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) {
    *(uint32_t*)params = DV_HANDLE_METHOD_CALL;
    return 1;
  }
  if (group != DV_HANDLE_METHOD_CALL || *(uint32_t*)params != 77) return 0;
  cycle_on_worker = pthread_equal(pthread_self(), worker_thread) != 0;
  cycle_answer = api->api_get_root_element(main_window, &root);
  return 1;
}

static void* run_a_calling_window(void* arg) {
  (void)arg;
  shared_window = open_window(DV_WINDOW_MAIN);
  api->api_attach_event_handler(find(shared_window, "#a"), call_back, NULL);
  show(shared_window);
  __atomic_store_n(&worker_ready, 1, __ATOMIC_RELEASE);
  worker_loop = api->api_app_exec(DV_APP_RUN, 0, 0);
  return NULL;
}

static int call_cycle(void) {
  uint32_t method[4] = {77, 0, 0, 0};
  double started;
  long code;
  main_window = open_window(DV_WINDOW_MAIN);
  show(main_window);
  pthread_create(&worker_thread, NULL, run_a_calling_window, NULL);
  wait_for_worker_window();
  started = now_seconds();
  code = api->api_call_behavior_method(find(shared_window, "#a"), method);
  answer("method", code);
  answer("inner", cycle_answer);
  answer("inner_on_worker", cycle_on_worker);
  answer("quick", now_seconds() - started < 10);
  answer("close", api->api_window_command(shared_window, DV_WINDOW_SET_STATE, 0, 1));
  pthread_join(worker_thread, NULL);
  answer("worker_loop", worker_loop);
  return end_engine();
}

/* --- handlers that change what calls them ---------------------------------------------------- */

static const char painted_page[] =
    "<html><body><div id=d1 style='width:30px;height:10px'>1</div><div id=d2 style='width:30px;height:10px'>2</div>"
    "<div id=t style='width:30px;height:10px'>t</div><ol><li>a</li><li>b</li><li>c</li></ol></body></html>";
static const char styled_page[] =
    "<html><head><link rel=stylesheet href='late.css'></head><body><p id=after>after</p></body></html>";

static struct {
  long detach_self, delete_own, draws_after_detach, enumerated, enumerator_delete, reload, close;
  int d1_draws, detached, deleted, timer_set, reloaded;
} deeds = {-100, -100, 0, 0, 0, -100, -100, 0, 0, 0, 0, 0};

static int32_t delete_each(DV_HELEMENT e, void* param) {
  (void)param;
  ++deeds.enumerated;
  if (api->api_delete_element(e) == DV_OK) ++deeds.enumerator_delete;
  return 0;
}

static uint32_t subscribe(uint32_t group, void* params, uint32_t groups) {
  (void)group;
  *(uint32_t*)params = groups;
  return 1;
}

/* #d1's drawing handler detaches itself at its first call. */
static uint32_t detach_on_draw(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  (void)tag;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) return subscribe(group, params, DV_HANDLE_DRAW);
  if (group != DV_HANDLE_DRAW) return 0;
  if (deeds.detached) ++deeds.draws_after_detach;
  ++deeds.d1_draws;
  if (!deeds.detached) {
    deeds.detached = 1;
    deeds.detach_self = api->api_detach_event_handler(e, detach_on_draw, NULL);
  }
  return 0;
}

/* #d2's drawing handler deletes its element at its first call. */
static uint32_t delete_on_draw(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  (void)tag;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) return subscribe(group, params, DV_HANDLE_DRAW);
  if (group != DV_HANDLE_DRAW || deeds.deleted) return 0;
  deeds.deleted = 1;
  deeds.delete_own = api->api_delete_element(e);
  return 1;
}

/* Whether the reloaded document's load closes the window (else a timer of
   the new document does). */
static int close_in_load;

/* A timer of the reloaded document closes the window. */
static uint32_t close_on_timer(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  (void)tag;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) return subscribe(group, params, DV_HANDLE_TIMER);
  if (group != DV_HANDLE_TIMER || deeds.close != -100) return 0;
  deeds.close = api->api_window_command(window_of(e), DV_WINDOW_SET_STATE, 0, 1);
  return 1;
}

/* #t's handler sets a timer when it is drawn; the timer deletes the list
   through an enumerator and then loads another document in place of the
   one that holds #t. */
static uint32_t reload_on_timer(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  DV_HWINDOW w = window_of(e);
  DV_HELEMENT root = 0, after = 0;
  (void)tag;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) return subscribe(group, params, DV_HANDLE_DRAW | DV_HANDLE_TIMER);
  if (group == DV_HANDLE_DRAW && !deeds.timer_set) {
    deeds.timer_set = 1;
    api->api_set_timer(e, 20, 5);
    return 0;
  }
  if (group != DV_HANDLE_TIMER || deeds.reloaded) return 0;
  if (!deeds.detached || !deeds.deleted) return 1; /* the paint is not over yet: the timer goes on */
  deeds.reloaded = 1;
  api->api_get_root_element(w, &root);
  api->api_select_elements(root, "li", delete_each, NULL);
  deeds.reload = api->api_load_html(w, (const uint8_t*)styled_page, sizeof styled_page - 1, NULL);
  /* #t has gone with its document; the new one's #after closes the window. */
  after = find(w, "#after");
  if (after && api->api_attach_event_handler(after, close_on_timer, NULL) == DV_OK) api->api_set_timer(after, 20, 6);
  return 1;
}

/* The reloaded document's style sheet is asked for: the callback closes
   the window instead, or drops the request. */
static uint32_t close_on_load(void* record, void* param) {
  const dv_load_data* r = record;
  (void)param;
  if (r->code != DV_LOAD_DATA) return DV_LOAD_DEFAULT;
  if (close_in_load && deeds.close == -100) deeds.close = api->api_window_command(r->window, DV_WINDOW_SET_STATE, 0, 1);
  return DV_LOAD_DISCARD;
}

static int changing_callbacks(int close_while_loading) {
  int code;
  close_in_load = close_while_loading;
  main_window = open_page(DV_WINDOW_MAIN, painted_page);
  api->api_attach_event_handler(find(main_window, "#d1"), detach_on_draw, NULL);
  api->api_attach_event_handler(find(main_window, "#d2"), delete_on_draw, NULL);
  api->api_attach_event_handler(find(main_window, "#t"), reload_on_timer, NULL);
  api->api_set_callback(main_window, close_on_load, NULL);
  show(main_window);
  code = api->api_app_exec(DV_APP_RUN, 0, 0);
  answer("detach_self", deeds.detach_self);
  answer("d1_draws_after", deeds.draws_after_detach);
  answer("delete_own", deeds.delete_own);
  answer("enumerated", deeds.enumerated);
  answer("enumerator_deleted", deeds.enumerator_delete);
  answer("reload", deeds.reload);
  answer("close", deeds.close);
  answer("loop", code);
  return end_engine();
}

static long close_in_draw_answer = -100;

static uint32_t close_on_draw(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  (void)tag;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) return subscribe(group, params, DV_HANDLE_DRAW);
  if (group != DV_HANDLE_DRAW || close_in_draw_answer != -100) return 0;
  close_in_draw_answer = api->api_window_command(window_of(e), DV_WINDOW_SET_STATE, 0, 1);
  return 0;
}

static int closing_draw(void) {
  int code;
  main_window = open_page(DV_WINDOW_MAIN, painted_page);
  api->api_attach_event_handler(find(main_window, "#d1"), close_on_draw, NULL);
  show(main_window);
  code = api->api_app_exec(DV_APP_RUN, 0, 0);
  answer("close", close_in_draw_answer);
  answer("loop", code);
  return end_engine();
}

/* --- requests kept for later ----------------------------------------------------------------- */

static const char kept_page[] =
    "<html><head><link rel=stylesheet href='now.css'><link rel=stylesheet href='later.css'></head>"
    "<body><p id=a>x</p></body></html>";
static DV_HREQUEST kept_now, kept_later;
static volatile long completed = -100, late_completion = -100, delayed_close = -100;

static uint32_t keep_requests(void* record, void* param) {
  const dv_load_data* r = record;
  int i;
  char narrow[64];
  (void)param;
  if (r->code != DV_LOAD_DATA) return DV_LOAD_DEFAULT;
  for (i = 0; i < 63 && r->url[i]; ++i) narrow[i] = (char)r->url[i];
  narrow[i] = 0;
  if (strstr(narrow, "now.css")) kept_now = r->request;
  if (strstr(narrow, "later.css")) kept_later = r->request;
  return DV_LOAD_DELAYED;
}

static void* complete_from_worker(void* arg) {
  static const dv_wchar url[] = {'n', 'o', 'w', '.', 'c', 's', 's', 0};
  static const uint8_t css[] = "p { color: red }";
  (void)arg;
  wait_shown(shared_window);
  completed = api->api_data_ready(shared_window, url, css, sizeof css - 1, kept_now);
  /* later.css is still kept when its window goes. */
  delayed_close = api->api_window_command(shared_window, DV_WINDOW_SET_STATE, 0, 1);
  return NULL;
}

static int delayed_requests(void) {
  static const dv_wchar url[] = {'l', 'a', 't', 'e', 'r', '.', 'c', 's', 's', 0};
  static const uint8_t css[] = "p {}";
  pthread_t t;
  int code;
  dv_rect frame = {0, 0, 200, 100};
  shared_window = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, &frame, NULL, NULL, NULL);
  api->api_set_callback(shared_window, keep_requests, NULL);
  api->api_load_html(shared_window, (const uint8_t*)kept_page, sizeof kept_page - 1, NULL);
  answer("kept_now", kept_now != NULL);
  answer("kept_later", kept_later != NULL);
  show(shared_window);
  pthread_create(&t, NULL, complete_from_worker, NULL);
  code = api->api_app_exec(DV_APP_RUN, 0, 0);
  pthread_join(t, NULL);
  answer("completed", completed);
  answer("close", delayed_close);
  answer("loop", code);
  late_completion = api->api_data_ready(shared_window, url, css, sizeof css - 1, kept_later);
  answer("late", late_completion);
  return end_engine();
}

/* --- creations the host refuses -------------------------------------------------------------- */

static intptr_t refuse_creation(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam, void* param,
                                int32_t* handled) {
  (void)w, (void)wparam, (void)lparam, (void)param;
  if (msg != 0x0001 /* WM_CREATE */) return 0;
  *handled = 1;
  return -1;
}

static int refused_creations(void) {
  dv_rect frame = {0, 0, 200, 100};
  /* An X window id that names no window on the server. */
  DV_HWINDOW nowhere = (DV_HWINDOW)(uintptr_t)0x3fffff1;
  answer("refused", api->api_create_window(DV_WINDOW_MAIN, &frame, refuse_creation, NULL, NULL) != NULL);
  answer("no_parent", api->api_create_window(DV_WINDOW_CHILD, &frame, NULL, NULL, nowhere) != NULL);
  answer("after", open_window(DV_WINDOW_MAIN) != NULL);
  return end_engine();
}

/* --- the end not asked for ------------------------------------------------------------------- */

static int exit_with_a_window_open(void) {
  DV_HWINDOW w = open_window(DV_WINDOW_MAIN);
  dv_value r;
  show(w);
  api->api_value_init(&r);
  answer("call", api->api_call_function(w, "f", 0, NULL, &r));
  api->api_value_clear(&r);
  return 0;
}

/* --- start scripts --------------------------------------------------------------------------- */

static int start_scripts(const char* dir) {
  char path[4096];
  dv_wchar wide[4096];
  const char* names[] = {"main.js", "throws.js"};
  const char* keys[] = {"imports", "throws"};
  int k;
  for (k = 0; k < 2; ++k) {
    snprintf(path, sizeof path, "%s/%s", dir, names[k]);
    answer(keys[k], api->api_app_exec(DV_APP_RUN_SCRIPT, (uintptr_t)widen(path, wide, 4096), 0));
  }
  return end_engine();
}

int main(int argc, char** argv) {
  const char* how = argc > 1 ? argv[1] : "";
  api = api_get_table();
  if (!strcmp(how, "nodisplay")) return no_display();
  if (!strcmp(how, "shutdown")) return after_shutdown();
  if (!strcmp(how, "shutdown-inside")) return shutdown_while_running(0);
  if (!strcmp(how, "shutdown-elsewhere")) return shutdown_while_running(1);
  if (!strcmp(how, "worker-close")) return worker_closes();
  if (!strcmp(how, "close-worker")) return close_a_workers_window();
  if (!strcmp(how, "ended-worker")) return window_of_an_ended_thread();
  if (!strcmp(how, "worker-calls")) return worker_calls();
  if (!strcmp(how, "cycle")) return call_cycle();
  if (!strcmp(how, "callbacks")) return changing_callbacks(0);
  if (!strcmp(how, "close-in-load")) return changing_callbacks(1);
  if (!strcmp(how, "close-in-draw")) return closing_draw();
  if (!strcmp(how, "delayed")) return delayed_requests();
  if (!strcmp(how, "refused-create")) return refused_creations();
  if (!strcmp(how, "open-exit")) return exit_with_a_window_open();
  if (!strcmp(how, "throw")) return api_misuse_throwing(api, answer);
  if (!strcmp(how, "script") && argc > 2) return start_scripts(argv[2]);
  fprintf(stderr, "usage: api_misuse_host MODE (see the file's head)\n");
  return 2;
}
