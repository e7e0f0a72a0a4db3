// Support routines of the runtime and the compiler that no other file
// owns: the sign test of number keys, the reset of the uncatchable mark,
// the object index of the compiled-code writer and the block of a
// big-number constant.
#include <math.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_runtime_support.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp.h"

// ---- numbers ----------------------------------------------------------------------------------------

bool js_is_negative_number(JSContext*, JSValueConst val) {
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_INT: return JS_VALUE_GET_INT(val) < 0;
    case JS_TAG_FLOAT64:
      // -0 and -Infinity count, NaN does not
      return signbit(JS_VALUE_GET_FLOAT64(val)) != 0 && !isnan(JS_VALUE_GET_FLOAT64(val));
    case JS_TAG_BIG_FLOAT:
    case JS_TAG_BIG_DECIMAL: return static_cast<const JSBigFloat*>(JS_VALUE_GET_PTR(val))->num.sign != 0;
    case JS_TAG_BIG_INT: {
      const bf_t* a = &static_cast<const JSBigFloat*>(JS_VALUE_GET_PTR(val))->num;
      return a->sign != 0 && !bf_is_zero(a);
    }
    default: return false;
  }
}

JSBigFloat* js_new_bignum_block(JSContext* ctx) {
  JSBigFloat* p = static_cast<JSBigFloat*>(js_malloc(ctx, sizeof(JSBigFloat)));
  if (!p) return nullptr;
  p->header.ref_count = 1;
  bf_init(ctx->bf_ctx, &p->num);
  return p;
}

// ---- engine entry points for the host ---------------------------------------------------------------

void JS_ResetUncatchableError(JSContext* ctx) { JS_SetUncatchableError(ctx, ctx->rt->current_exception, false); }

// ---- the object index of the compiled-code writer ---------------------------------------------------

void js_object_list_init(JSObjectList* s) { memset(s, 0, sizeof(*s)); }

void js_object_list_end(JSContext* ctx, JSObjectList* s) {
  js_free(ctx, s->object_tab);
  js_free(ctx, s->hash_table);
}

static uint32_t js_object_list_get_hash(JSObject* p, uint32_t hash_size) {
  return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) * 3163) & (hash_size - 1);
}

static int js_object_list_resize_hash(JSContext* ctx, JSObjectList* s, uint32_t new_hash_size) {
  uint32_t* new_hash_table = static_cast<uint32_t*>(js_malloc(ctx, sizeof(uint32_t) * new_hash_size));
  if (!new_hash_table) return -1;
  js_free(ctx, s->hash_table);
  s->hash_table = new_hash_table;
  s->hash_size = new_hash_size;
  for (uint32_t i = 0; i < new_hash_size; i++) s->hash_table[i] = UINT32_MAX;
  // entries are pushed in increasing order: a bucket lists the newest first
  for (uint32_t i = 0; i < s->object_count; i++) {
    JSObjectListEntry* e = &s->object_tab[i];
    uint32_t h = js_object_list_get_hash(e->obj, s->hash_size);
    e->hash_next = s->hash_table[h];
    s->hash_table[h] = i;
  }
  return 0;
}

int js_object_list_add(JSContext* ctx, JSObjectList* s, JSObject* obj) {
  int size = static_cast<int>(s->object_size);
  if (js_resize_array(ctx, reinterpret_cast<void**>(&s->object_tab), sizeof(s->object_tab[0]), &size,
                      static_cast<int>(s->object_count) + 1))
    return -1;
  s->object_size = static_cast<uint32_t>(size);
  // the buckets are never fewer than the entries
  if (s->object_count >= s->hash_size) {
    if (js_object_list_resize_hash(ctx, s, max_uint32(4, 2 * s->hash_size))) return -1;
  }
  JSObjectListEntry* e = &s->object_tab[s->object_count++];
  uint32_t h = js_object_list_get_hash(obj, s->hash_size);
  e->obj = obj;
  e->hash_next = s->hash_table[h];
  s->hash_table[h] = s->object_count - 1;
  return 0;
}

int js_object_list_find(JSContext*, JSObjectList* s, JSObject* obj) {
  if (s->object_count == 0) return -1;
  uint32_t h = js_object_list_get_hash(obj, s->hash_size);
  for (uint32_t p = s->hash_table[h]; p != UINT32_MAX; p = s->object_tab[p].hash_next) {
    if (s->object_tab[p].obj == obj) return static_cast<int>(p);
  }
  return -1;
}
