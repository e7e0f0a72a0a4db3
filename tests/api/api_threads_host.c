/* A host in C that runs windows on several threads at once, linked to the
 * engine's library as a host program is. The threads start together and
 * each makes its window, loads its page and runs its loop (DV_APP_RUN);
 * every tick of a page's script paints (a changed style, the window updated
 * at once) and calls the host, whose native function calls both neighbour
 * windows on their own threads (a script function of the next, an
 * evaluation and an element read of the one before), so carried calls
 * cross between every pair of neighbours both ways while both paint. Once
 * every window has made its rounds (a round counts when all its calls were
 * answered rightly), every second thread ends its own loop (DV_APP_QUIT
 * from its host function) and returns with its window open, which ends
 * with it while the neighbours still call it; then the main thread ends
 * the engine while the other pages still tick and call, and each of their
 * loops ends with its window.
 *
 *   api_threads_host [THREADS [ROUNDS]]     (8 and 12 by default)
 *
 * It prints "name=value" lines: for each window "rounds<i>", "drawn<i>"
 * (whether its page was painted), "run<i>" (its loop's exit code: the
 * quitting ones' QUIT_CODE) and, for the quitting ones, "gone<i>" (the
 * answer of DV_WINDOW_GET_STATE once the thread came back), then
 * "shutdown" (the answer of DV_APP_SHUTDOWN), "wrong" (answers of a carried
 * call that were neither right nor a documented refusal) and "ended" (the
 * threads that came back). It exits 0 when all went as said, so that a
 * sanitized build shows any report on its standard error. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_behaviors.h"

#define MAX_LANES 16

static const dv_api_table* api;
static int lanes_count = 8;
static int rounds_wanted = 12;

enum { QUIT_CODE = 7 };
/* Set by the main thread once every window made its rounds: the odd
   windows' threads then end their loops. */
static int quit_now = 0;

static int quits(int index) { return index % 2 == 1; }

/* One window and its thread. The window handle is written before the
   second barrier and only read after it. */
typedef struct lane {
  int index;
  pthread_t thread;
  DV_HWINDOW window;
  int rounds; /* its own thread's alone */
  int drawn;  /* its own thread's alone */
  int run_code;
  int made;
} lane;

static lane lanes[MAX_LANES];
static pthread_barrier_t start_together, all_made;
static pthread_mutex_t done_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t done_changed = PTHREAD_COND_INITIALIZER;
static int lanes_done = 0;
static int wrong_answers = 0; /* under done_lock */

/* Each tick restyles (a class, an attribute the page's rules test), sets
   text in several scripts (the fonts fall back), paints and calls the
   host; the page shows a picture, a form control and a button too. */
static const char page[] =
    "<html><head><style>p.on { color: rgb(0,90,0) } div[data-r='1'] { border: 2px solid } "
    "div[data-r] { padding: 1px }</style></head>"
    "<body style='margin:0'><p id=n style='height:40px'>0</p>"
    "<input value='x'><button>b</button>"
    "<img width=8 height=8 src='data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='>"
    "<div data-r=0>r</div><script>"
    "var round = 0;"
    "const words = ['alpha', '\u03b1\u03b2\u03b3', '\u0416\u0436', '\u6f22\u5b57'];"
    "function ping(n) { return n + 1; }"
    "function tick() {"
    "  round++;"
    "  document.body.style.background = round % 2 ? 'rgb(200,40,40)' : 'rgb(40,40,200)';"
    "  const p = document.$('#n');"
    "  p.textContent = words[round % words.length] + ' ' + round;"
    "  p.classList.toggle('on');"
    "  document.$('div').setAttribute('data-r', String(round % 2));"
    "  document.$('input').value = words[(round + 1) % words.length];"
    "  host(round);"
    "  setTimeout(tick, 1);"
    "}"
    "setTimeout(tick, 1);"
    "</script></body></html>";

static void answer(const char* name, long value) {
  printf("%s=%ld\n", name, value);
  fflush(stdout);
}

static void count_wrong(void) {
  pthread_mutex_lock(&done_lock);
  ++wrong_answers;
  pthread_mutex_unlock(&done_lock);
}

/* The answers a carried call may give besides the right one: the other
   window's thread did not take it (waiting for this one, or ended). */
static int refused_code(int32_t code) { return code == DV_FAILED || code == DV_BAD_WINDOW; }

static void take_text(const dv_wchar* chars, uint32_t count, void* param) {
  (void)chars;
  *(uint32_t*)param = count;
}

/* The calls of one round to the neighbours; 1 when each was answered
   rightly, 0 when one was refused. */
static int call_neighbours(lane* me, int round) {
  lane* next = &lanes[(me->index + 1) % lanes_count];
  lane* previous = &lanes[(me->index + lanes_count - 1) % lanes_count];
  static const dv_wchar expression[] = {'r', 'o', 'u', 'n', 'd', ' ', '>', '=', ' ', '0', 0};
  dv_value arg, result;
  int32_t got = 0;
  int right = 1;
  DV_HELEMENT root = 0, p = 0;
  uint32_t count = 0, length = 0;
  int32_t code;
  api->api_value_init(&arg);
  api->api_value_init(&result);
  api->api_value_int_data_set(&arg, round, DV_T_INT, 0);
  /* the next window's script function, on its thread */
  if (api->api_call_function(next->window, "ping", 1, &arg, &result)) {
    if (api->api_value_int_data(&result, &got) != DV_VALUE_OK || got != round + 1) count_wrong(), right = 0;
  } else {
    right = 0;
  }
  api->api_value_clear(&result);
  /* an evaluation in the window before, on its thread */
  if (api->api_eval(previous->window, expression, 10, &result)) {
    uint32_t type = 0, units = 0;
    api->api_value_type(&result, &type, &units);
    if (type != DV_T_BOOL || api->api_value_int_data(&result, &got) != DV_VALUE_OK || got != 1)
      count_wrong(), right = 0;
  } else {
    right = 0;
  }
  api->api_value_clear(&result);
  api->api_value_clear(&arg);
  /* an element of the window before, read on its thread */
  code = api->api_get_root_element(previous->window, &root);
  if (code == DV_OK) {
    code = api->api_get_nth_child(root, 0, &p);
    if (code == DV_OK) code = api->api_get_child_count(p, &count);
    if (code == DV_OK) code = api->api_get_element_text(p, take_text, &length);
    if (code == DV_OK && length == 0) count_wrong(), right = 0;
  }
  if (code != DV_OK) {
    if (!refused_code(code) && code != DV_BAD_HANDLE) count_wrong();
    right = 0;
  }
  return right;
}

/* The page's host function: host(round). */
static void host_call(void* tag, uint32_t argc, const dv_value* argv, dv_value* result) {
  lane* me = (lane*)tag;
  int32_t round = 0;
  (void)result;
  if (argc != 1 || api->api_value_int_data(&argv[0], &round) != DV_VALUE_OK) {
    count_wrong();
    return;
  }
  if (quits(me->index) && __atomic_load_n(&quit_now, __ATOMIC_ACQUIRE)) {
    api->api_app_exec(DV_APP_QUIT, QUIT_CODE, 0);
    return;
  }
  /* its own window painted now, between the neighbours' calls */
  api->api_update_window(me->window);
  if (!call_neighbours(me, round) || me->rounds >= rounds_wanted) return;
  if (++me->rounds == rounds_wanted) {
    pthread_mutex_lock(&done_lock);
    ++lanes_done;
    pthread_cond_broadcast(&done_changed);
    pthread_mutex_unlock(&done_lock);
  }
}

/* The page's paragraph: each paint of its background counts. */
static uint32_t on_paragraph(void* tag, DV_HELEMENT e, uint32_t group, void* params) {
  lane* me = (lane*)tag;
  (void)e;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) return *(uint32_t*)params = DV_HANDLE_DRAW, 1;
  if (group == DV_HANDLE_DRAW && ((dv_draw_params*)params)->layer == DV_DRAW_BACKGROUND) me->drawn = 1;
  return 0;
}

static int32_t take_first(DV_HELEMENT e, void* param) {
  *(DV_HELEMENT*)param = e;
  return 1;
}

static void* run_lane(void* param) {
  lane* me = (lane*)param;
  dv_rect frame;
  dv_value fn;
  DV_HELEMENT root = 0, p = 0;
  frame.left = 20 + 30 * me->index;
  frame.top = 20 + 20 * me->index;
  frame.right = frame.left + 160;
  frame.bottom = frame.top + 100;
  pthread_barrier_wait(&start_together);
  me->window = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR, &frame, NULL, NULL, NULL);
  if (me->window) {
    api->api_value_init(&fn);
    api->api_value_native_functor_set(&fn, host_call, NULL, me);
    /* the host function first, for the scripts of this thread's runtime:
       the page's script reads it as it starts */
    me->made = api->api_set_variable(NULL, "host", &fn) == DV_OK &&
               api->api_load_html(me->window, (const uint8_t*)page, sizeof page - 1, NULL) &&
               api->api_get_root_element(me->window, &root) == DV_OK &&
               api->api_select_elements(root, "#n", take_first, &p) == DV_OK && p &&
               api->api_attach_event_handler(p, on_paragraph, me) == DV_OK;
    api->api_value_clear(&fn);
  }
  pthread_barrier_wait(&all_made);
  if (!me->made) return NULL;
  api->api_window_command(me->window, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  me->run_code = api->api_app_exec(DV_APP_RUN, 0, 0);
  return NULL;
}

int main(int argc, char** argv) {
  int i, made = 0, ended = 0, shut;
  if (argc > 1) lanes_count = atoi(argv[1]);
  if (argc > 2) rounds_wanted = atoi(argv[2]);
  if (lanes_count < 2 || lanes_count > MAX_LANES || rounds_wanted < 1) return 2;
  api = api_get_table();
  pthread_barrier_init(&start_together, NULL, (unsigned)lanes_count);
  pthread_barrier_init(&all_made, NULL, (unsigned)lanes_count + 1);
  for (i = 0; i < lanes_count; ++i) {
    lanes[i].index = i;
    lanes[i].run_code = -1;
    pthread_create(&lanes[i].thread, NULL, run_lane, &lanes[i]);
  }
  pthread_barrier_wait(&all_made);
  for (i = 0; i < lanes_count; ++i) made += lanes[i].made;
  answer("made", made);
  if (made == lanes_count) {
    /* every window makes its rounds; the pages tick on meanwhile */
    pthread_mutex_lock(&done_lock);
    while (lanes_done < lanes_count) pthread_cond_wait(&done_changed, &done_lock);
    pthread_mutex_unlock(&done_lock);
  }
  /* every second thread ends, its window open and called */
  __atomic_store_n(&quit_now, 1, __ATOMIC_RELEASE);
  for (i = 0; i < lanes_count; ++i)
    if (quits(i)) {
      pthread_join(lanes[i].thread, NULL);
      ++ended;
    }
  for (i = 0; i < lanes_count; ++i)
    if (quits(i)) {
      char name[32];
      snprintf(name, sizeof name, "gone%d", i);
      answer(name, api->api_window_command(lanes[i].window, DV_WINDOW_GET_STATE, 0, 0));
    }
  /* the end, while the other pages still call each other */
  shut = api->api_app_exec(DV_APP_SHUTDOWN, 0, 0);
  for (i = 0; i < lanes_count; ++i)
    if (!quits(i)) {
      pthread_join(lanes[i].thread, NULL);
      ++ended;
    }
  for (i = 0; i < lanes_count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "rounds%d", i);
    answer(name, lanes[i].rounds);
    snprintf(name, sizeof name, "drawn%d", i);
    answer(name, lanes[i].drawn);
    snprintf(name, sizeof name, "run%d", i);
    answer(name, lanes[i].run_code);
  }
  answer("shutdown", shut);
  answer("wrong", wrong_answers);
  answer("ended", ended);
  return 0;
}
