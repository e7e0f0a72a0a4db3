/* The object-model records as a C compiler lays them out: extensions built
 * by other compilers rely on these offsets. */
#include <stddef.h>
#include <stdio.h>

#include "sdk/include/dravin_api.h"
#include "sdk/include/dravin_om.h"

/* Writes "record.field" of the first field off its place into `out`; 0 when
 * every field is where the engine reads it. */
int om_layout_fault(char* out, size_t size) {
  static const struct {
    const char* field;
    size_t actual;
    size_t expected;
  } fields[] = {
      {"passport.flags", offsetof(vom_passport_t, flags), 0},
      {"passport.name", offsetof(vom_passport_t, name), 8},
      {"passport.properties", offsetof(vom_passport_t, properties), 16},
      {"passport.n_properties", offsetof(vom_passport_t, n_properties), 24},
      {"passport.methods", offsetof(vom_passport_t, methods), 32},
      {"passport.n_methods", offsetof(vom_passport_t, n_methods), 40},
      {"passport.item_getter", offsetof(vom_passport_t, item_getter), 48},
      {"passport.item_setter", offsetof(vom_passport_t, item_setter), 56},
      {"passport.item_next", offsetof(vom_passport_t, item_next), 64},
      {"passport.member_lookup", offsetof(vom_passport_t, member_lookup), 88},
      {"passport size", sizeof(vom_passport_t), 96},
      {"method.name", offsetof(vom_method_def_t, name), 8},
      {"method.params", offsetof(vom_method_def_t, params), 16},
      {"method.func", offsetof(vom_method_def_t, func), 24},
      {"method size", sizeof(vom_method_def_t), 32},
      {"property.kind", offsetof(vom_property_def_t, kind), 0},
      {"property.name", offsetof(vom_property_def_t, name), 8},
      {"property.payload", offsetof(vom_property_def_t, u), 16},
      {"property.setter", offsetof(vom_property_def_t, u.accessor.setter), 24},
      {"property size", sizeof(vom_property_def_t), 32},
      {"value size", sizeof(dv_value), 16},
  };
  for (size_t i = 0; i < sizeof fields / sizeof *fields; ++i)
    if (fields[i].actual != fields[i].expected) {
      snprintf(out, size, "%s at %zu, not %zu", fields[i].field, fields[i].actual, fields[i].expected);
      return 1;
    }
  return 0;
}
