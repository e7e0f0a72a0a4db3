/* A behavior library of the tests: serves "clock", "dial", the empty name
 * and "noproc" (answers yes without a procedure). An attached behavior
 * writes "<name> from testlib" into its element when the engine's table
 * is there, so a page shows that it ran. It records how often its init
 * ran and the last name its factory was asked for. */
#include <string.h>

#include "sdk/include/dravin_behavior_library.h"
#include "sdk/include/dravin_behaviors.h"

#define EXPORT __attribute__((visibility("default")))

static const dv_api_table* engine;
static int init_calls;
static char last_name[64];

static const char* names[] = {"clock", "dial", "", 0};

static uint32_t element_proc(void* tag, DV_HELEMENT element, uint32_t group, void* params) {
  if (group == DV_HANDLE_INITIALIZATION && params && *(const uint32_t*)params == 1 && engine &&
      engine->api_set_element_text) {
    const char* name = (const char*)tag;
    dv_wchar text[64];
    uint32_t n = 0;
    const char* suffix = " from testlib";
    for (const char* p = name; *p && n < 30; ++p) text[n++] = (dv_wchar)*p;
    for (const char* p = suffix; *p && n < 60; ++p) text[n++] = (dv_wchar)*p;
    text[n] = 0;
    engine->api_set_element_text(element, text, n);
  }
  return 0;
}

static int32_t factory(const char* name, DV_HELEMENT element, dv_element_proc* proc, void** tag) {
  (void)element;
  strncpy(last_name, name, sizeof last_name - 1);
  for (int i = 0; names[i]; ++i)
    if (strcmp(name, names[i]) == 0) {
      *proc = element_proc;
      *tag = (void*)names[i];
      return 1;
    }
  return strcmp(name, "noproc") == 0 ? 1 : 0;
}

EXPORT void DravinBehaviorFactoryInit(const dv_api_table* api, dv_behavior_factory* slot) {
  engine = api;
  ++init_calls;
  *slot = factory;
}

EXPORT int testlib_init_calls(void) { return init_calls; }
EXPORT const char* testlib_last_name(void) { return last_name; }
