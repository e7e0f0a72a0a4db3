// A native library as extensions build them: its entry point hands back an
// object-model asset "Counter" whose passport has one property of every
// kind, two methods, iteration over 1, 2, 3 and a native functor.
#include <cstring>

#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_om.h"

namespace {

// DravinLibraryInit sets this before it calls describe() or hands out an asset; every callback
// below dereferences it without a test.
const dv_api_table* api = nullptr;

// base has to stay the first member: of() casts an asset pointer straight to counter, which works
// only while both share one address.
struct counter {
  vom_asset_t base;
  int refs = 0;
  int position = 0;
  int label = 0;
};

counter* of(vom_asset_t* a) { return reinterpret_cast<counter*>(a); }

int32_t add_ref(vom_asset_t* a) { return ++of(a)->refs; }
// The new count is kept in n because the object may be gone by the return: from refs 1 it deletes
// the counter and answers 0.
int32_t release(vom_asset_t* a) {
  const int n = --of(a)->refs;
  if (n == 0) delete of(a);
  return n;
}
bool get_interface(vom_asset_t*, const char*, void**) { return false; }
const vom_passport_t* get_passport(vom_asset_t*);

// Filled by position, so the order of the four functions must follow the fields of
// vom_asset_class_t.
const vom_asset_class_t counter_class = {add_ref, release, get_interface, get_passport};

void set_text(dv_value* v, const char16_t* text, uint32_t units) {
  // Counts code units up to the terminator and leaves it out: "label takes an integer" gives 22.
  uint32_t n = 0;
  while (text[n]) ++n;
  api->api_value_string_data_set(v, reinterpret_cast<const dv_wchar*>(text), n, units);
}

int32_t label_get(vom_asset_t* a, dv_value* out) {
  api->api_value_int_data_set(out, of(a)->label, DV_T_INT, 0);
  return 1;
}
// Takes integers; anything else is refused with a message of its own.
int32_t label_set(vom_asset_t* a, dv_value* v) {
  int32_t n = 0;
  // v is input and output at once: a nonzero code means no integer was read, and the message then
  // replaces the refused value. The label changes only after this test.
  if (api->api_value_int_data(v, &n) != 0) {
    set_text(v, u"label takes an integer", 1);
    return 0;
  }
  of(a)->label = n;
  return 1;
}

// The number of arguments it was given.
int32_t count_arguments(vom_asset_t*, uint32_t argc, const dv_value*, dv_value* result) {
  // Reports argc itself, not the 2 that describe() declares as params.
  api->api_value_int_data_set(result, int32_t(argc), DV_T_INT, 0);
  return 1;
}
int32_t always_fails(vom_asset_t*, uint32_t, const dv_value*, dv_value*) { return 0; }

int32_t next_item(vom_asset_t* a, dv_value*, dv_value* out) {
  counter* c = of(a);
  // The position lives in the asset, so all loops over one counter share it. The fourth call
  // answers 0 and rewinds, and the next loop starts at 1 again.
  if (c->position >= 3) {
    c->position = 0;
    return 0;
  }
  api->api_value_int_data_set(out, ++c->position, DV_T_INT, 0);
  return 1;
}

// The sum of its integer arguments, times a thousand plus their count.
void sum_invoke(void*, uint32_t argc, const dv_value* argv, dv_value* result) {
  int32_t sum = 0;
  for (uint32_t i = 0; i < argc; ++i) {
    int32_t n = 0;
    // An argument that is no integer adds nothing to the sum but still counts: (1, 2, 3) gives
    // 6003, (1, "x", 3) gives 4003.
    if (api->api_value_int_data(&argv[i], &n) == 0) sum += n;
  }
  api->api_value_int_data_set(result, sum * 1000 + int32_t(argc), DV_T_INT, 0);
}
int32_t sum_get(vom_asset_t*, dv_value* out) {
  api->api_value_native_functor_set(out, sum_invoke, nullptr, nullptr);
  return 1;
}

// Static storage starts zeroed, so what describe() doesn't set stays null, such as the setter of
// "sum". The passport points into both arrays, which last as long as the library.
vom_property_def_t properties[6];
vom_method_def_t methods[2];
vom_passport_t passport;

const vom_passport_t* get_passport(vom_asset_t*) { return &passport; }

// Needs the bound table, since each name is an atom obtained through it. In every entry, kind must
// agree with the member of u that is filled.
void describe() {
  properties[0].kind = VOM_PROP_ACCESSOR;
  properties[0].name = api->api_atom_value("label");
  properties[0].u.accessor.getter = label_get;
  properties[0].u.accessor.setter = label_set;
  properties[1].kind = VOM_PROP_INT32;
  properties[1].name = api->api_atom_value("seven");
  properties[1].u.i32 = 7;
  properties[2].kind = VOM_PROP_INT64;
  properties[2].name = api->api_atom_value("big");
  // Widened before the shift: 1099511627776 doesn't fit in 32 bits.
  properties[2].u.i64 = int64_t(1) << 40;
  properties[3].kind = VOM_PROP_DOUBLE;
  properties[3].name = api->api_atom_value("half");
  properties[3].u.f64 = 0.5;
  properties[4].kind = VOM_PROP_TEXT;
  properties[4].name = api->api_atom_value("title");
  properties[4].u.text = "counter";
  properties[5].kind = VOM_PROP_ACCESSOR;
  properties[5].name = api->api_atom_value("sum");
  properties[5].u.accessor.getter = sum_get;
  methods[0].name = api->api_atom_value("count");
  methods[0].params = 2;
  methods[0].func = count_arguments;
  methods[1].name = api->api_atom_value("fail");
  methods[1].params = 0;
  methods[1].func = always_fails;
  passport.name = api->api_atom_value("Counter");
  passport.properties = properties;
  // Both counts are written by hand and must change together with the array sizes.
  passport.n_properties = 6;
  passport.methods = methods;
  passport.n_methods = 2;
  passport.item_next = next_item;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void DravinLibraryInit(const void* table, dv_value* out) {
  api = static_cast<const dv_api_table*>(table);
  // Without a table no atom can be made, so out is left as it came.
  if (!api) return;
  describe();
  counter* c = new counter();
  c->base.isa = &counter_class;
  c->refs = 1;  // the value's reference
  out->t = DV_T_ASSET;
  out->u = 0;
  // The pointer to base travels as an integer in the value's 64-bit field; the counter is freed
  // when the last reference is released.
  out->d = uint64_t(reinterpret_cast<uintptr_t>(&c->base));
}
