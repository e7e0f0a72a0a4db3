/* An object-model asset written in plain C against sdk/include/dravin_om.h:
 * a counter behind the class table. The value tests hold it in a value. */
#include <stdlib.h>

#include "sdk/include/dravin_om.h"

typedef struct counted_asset {
  vom_asset_t base;
  int32_t count;
} counted_asset;

static int32_t counted_add_ref(vom_asset_t* thing) { return ++((counted_asset*)thing)->count; }
static int32_t counted_release(vom_asset_t* thing) { return --((counted_asset*)thing)->count; }
static bool counted_get_interface(vom_asset_t* thing, const char* name, void** out) {
  (void)thing;
  (void)name;
  (void)out;
  return false;
}
static const vom_passport_t* counted_get_passport(vom_asset_t* thing) {
  (void)thing;
  return NULL;
}

static const vom_asset_class_t counted_class = {counted_add_ref, counted_release, counted_get_interface,
                                                counted_get_passport};

vom_asset_t* test_c_asset_new(void) {
  counted_asset* a = (counted_asset*)calloc(1, sizeof(counted_asset));
  if (!a) return NULL;
  a->base.isa = &counted_class;
  return &a->base;
}

int32_t test_c_asset_count(const vom_asset_t* a) { return ((const counted_asset*)a)->count; }

void test_c_asset_free(vom_asset_t* a) { free(a); }
