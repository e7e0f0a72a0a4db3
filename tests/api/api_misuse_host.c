/* A host in C that misuses the table on purpose, one way per run (the
 * first argument), and prints each answer as "name=value" on a line of its
 * own; the test that starts it reads them. It ends the engine as the
 * documentation says and exits 0, so that a sanitized build shows any
 * report on its standard error.
 *
 *   nodisplay         windows with and without DV_WINDOW_HEADLESS (no DISPLAY)
 *   shutdown          DV_APP_SHUTDOWN, then calls of every kind after it
 *   worker-close      a second thread destroys the main window while the loop runs
 *   close-worker      the main thread destroys a window a second thread runs
 *   script DIR        a windowless start script importing a module beside it,
 *                     then one that throws */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "sdk/include/dravin_api.h"

static const dv_api_table* api;
static const char page[] =
    "<html><body><p id=a>x</p><script>var held = document.$('#a'); var o = {a: [1, 2]};"
    "function f() { return {b: held}; }</script></body></html>";

static void answer(const char* name, long value) {
  printf("%s=%ld\n", name, value);
  fflush(stdout);
}

static DV_HWINDOW open_window(uint32_t flags) {
  dv_rect frame = {0, 0, 200, 100};
  DV_HWINDOW w = api->api_create_window(flags | DV_WINDOW_TITLEBAR, &frame, NULL, NULL, NULL);
  if (w) api->api_load_html(w, (const uint8_t*)page, sizeof page - 1, NULL);
  return w;
}

static void sleep_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

/* Waits (a few seconds at most) until the window shows. */
static void wait_shown(DV_HWINDOW w) {
  int i;
  for (i = 0; i < 2000; ++i) {
    if (api->api_window_command(w, DV_WINDOW_GET_STATE, 0, 0) == DV_WINDOW_STATE_SHOWN) return;
    sleep_ms(5);
  }
}

static int no_display(void) {
  DV_HWINDOW w = open_window(DV_WINDOW_MAIN);
  DV_HWINDOW h;
  answer("plain", w != NULL);
  h = open_window(DV_WINDOW_MAIN | DV_WINDOW_HEADLESS);
  answer("headless", h != NULL);
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  return 0;
}

static int after_shutdown(void) {
  DV_HWINDOW w = open_window(DV_WINDOW_MAIN | DV_WINDOW_HEADLESS);
  DV_HELEMENT root = 0, kept = 0, made = 0, out = 0;
  uint32_t count = 0;
  dv_value v;
  const dv_wchar* chars = NULL;
  uint32_t length = 0;
  api->api_get_root_element(w, &root);
  api->api_get_nth_child(root, 0, &kept);
  api->api_use_element(kept);
  api->api_create_element("div", (const dv_wchar*)u"made", &made);
  answer("made", made != 0);
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  answer("again", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  answer("run", api->api_app_exec(DV_APP_RUN, 0, 0));
  answer("create_window", open_window(DV_WINDOW_HEADLESS) != NULL);
  answer("load_html", api->api_load_html(w, (const uint8_t*)page, sizeof page - 1, NULL));
  answer("get_root", api->api_get_root_element(w, &out));
  answer("window_command", api->api_window_command(w, DV_WINDOW_GET_STATE, 0, 0));
  answer("child_count", api->api_get_child_count(kept, &count));
  answer("set_text", api->api_set_element_text(made, (const dv_wchar*)u"t", 1));
  answer("unuse", api->api_unuse_element(kept));
  answer("create_element", api->api_create_element("p", NULL, &out));
  answer("atom", (long)api->api_atom_value("name"));
  api->api_value_init(&v);
  answer("value_set", api->api_value_string_data_set(&v, (const dv_wchar*)u"kept", 4, 0));
  answer("set_variable", api->api_set_variable(NULL, "v", &v));
  api->api_value_string_data(&v, &chars, &length);
  answer("value_length", length);
  api->api_value_clear(&v);
  return 0;
}

static DV_HWINDOW shared_window;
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
  api->api_window_command(shared_window, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  pthread_create(&t, NULL, close_from_worker, NULL);
  /* The main window's end ends the loop. */
  code = api->api_app_exec(DV_APP_RUN, 0, 0);
  pthread_join(t, NULL);
  answer("worker", worker_answer);
  answer("loop", code);
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  return 0;
}

static volatile int worker_ready = 0;
static volatile int worker_loop = -100;

static void* run_a_window(void* arg) {
  (void)arg;
  shared_window = open_window(DV_WINDOW_MAIN);
  api->api_window_command(shared_window, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  worker_ready = 1;
  worker_loop = api->api_app_exec(DV_APP_RUN, 0, 0);
  return NULL;
}

static int close_a_workers_window(void) {
  pthread_t t;
  int i;
  pthread_create(&t, NULL, run_a_window, NULL);
  for (i = 0; i < 4000 && !worker_ready; ++i) sleep_ms(5);
  wait_shown(shared_window);
  answer("close", api->api_window_command(shared_window, DV_WINDOW_SET_STATE, 0, 1));
  pthread_join(t, NULL);
  answer("worker_loop", worker_loop);
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  return 0;
}

static int start_scripts(const char* dir) {
  char path[4096];
  dv_wchar wide[4096];
  size_t i, n;
  const char* names[] = {"main.js", "throws.js"};
  const char* keys[] = {"imports", "throws"};
  int k;
  for (k = 0; k < 2; ++k) {
    snprintf(path, sizeof path, "%s/%s", dir, names[k]);
    n = strlen(path);
    for (i = 0; i <= n; ++i) wide[i] = (dv_wchar)(unsigned char)path[i];
    answer(keys[k], api->api_app_exec(DV_APP_RUN_SCRIPT, (uintptr_t)wide, 0));
  }
  answer("shutdown", api->api_app_exec(DV_APP_SHUTDOWN, 0, 0));
  return 0;
}

int main(int argc, char** argv) {
  const char* how = argc > 1 ? argv[1] : "";
  api = api_get_table();
  if (!strcmp(how, "nodisplay")) return no_display();
  if (!strcmp(how, "shutdown")) return after_shutdown();
  if (!strcmp(how, "worker-close")) return worker_closes();
  if (!strcmp(how, "close-worker")) return close_a_workers_window();
  if (!strcmp(how, "script") && argc > 2) return start_scripts(argv[2]);
  fprintf(stderr, "usage: api_misuse_host nodisplay|shutdown|worker-close|close-worker|script DIR\n");
  return 2;
}
