/* Object-model assets: the flat C view of a reference-counted native object
 * that the engine, the script host and extensions pass to each other.
 *
 * A vom_asset_t is one field, `isa`, pointing to the static operation table
 * of the asset's class. Every entry takes the asset first. The table lives
 * as long as the process and is shared by every asset of the class.
 *
 * Plain C: this header is compiled by C and C++ programs alike. */
#ifndef DRAVIN_OM_H
#define DRAVIN_OM_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vom_asset_t vom_asset_t;

/* The one interface name every asset of the engine and of its extensions
 * answers to through asset_get_interface. */
#define VOM_ASSET_INTERFACE "org.dravin.om.asset"

/* Values crossing the object model are the engine's value records (the
 * dv_value of dravin_api.h, defined there). */
struct dv_value;

/* Names are atoms of the script runtime (the API table's api_atom_value)
 * in a 64-bit field: a name matches a property key when its low 32 bits are
 * the key's atom and its high 32 bits are 0. */

/* Passport flags. */
#define VOM_PASSPORT_EXTENDABLE 1u    /* undeclared names: writes dropped, reads undefined */
#define VOM_PASSPORT_MEMBER_LOOKUP 2u /* member_lookup is present */

/* A method: called with at most `params` arguments; nonzero on success
 * with the result stored through `result`. */
typedef struct vom_method_def_t {
  void* reserved; /* 0 */
  uint64_t name;
  uint32_t params;
  int32_t (*func)(vom_asset_t* thing, uint32_t argc, const struct dv_value* argv, struct dv_value* result);
} vom_method_def_t;

/* Property kinds. */
#define VOM_PROP_ACCESSOR 0 /* getter and setter, either may be null */
#define VOM_PROP_INT32 1
#define VOM_PROP_INT64 2
#define VOM_PROP_DOUBLE 3
#define VOM_PROP_TEXT 4 /* zero-terminated UTF-8 */

/* A property. A getter answers nonzero when it stored a value; a setter
 * answers nonzero on success and may leave an error string (a string value
 * with units 1) in its value on failure. */
typedef struct vom_property_def_t {
  uint32_t kind;
  uint64_t name;
  union {
    struct {
      int32_t (*getter)(vom_asset_t* thing, struct dv_value* out);
      int32_t (*setter)(vom_asset_t* thing, struct dv_value* value);
    } accessor;
    int32_t i32;
    int64_t i64;
    double f64;
    const char* text;
  } u;
} vom_property_def_t;

/* The description of an asset's script-visible class. */
typedef struct vom_passport_t {
  uint64_t flags; /* VOM_PASSPORT_* */
  uint64_t name;  /* the class name */
  const vom_property_def_t* properties;
  uint32_t n_properties;
  const vom_method_def_t* methods;
  uint32_t n_methods;
  /* Item access by an integer or string key: nonzero when a value was
   * stored through `out`. */
  int32_t (*item_getter)(vom_asset_t* thing, const struct dv_value* key, struct dv_value* out);
  /* The status of the write: negative for a failure. */
  int32_t (*item_setter)(vom_asset_t* thing, const struct dv_value* key, const struct dv_value* value);
  /* Iteration: nonzero while there is a next item, stored through `out`;
   * the asset keeps its own position (`index` is null). */
  int32_t (*item_next)(vom_asset_t* thing, struct dv_value* index, struct dv_value* out);
  void* reserved[2];
  /* Where the search for a name starts: nonzero when found, with the index
   * and whether it names a method. */
  int32_t (*member_lookup)(vom_asset_t* thing, uint64_t name, uint32_t* index, int32_t* is_method);
} vom_passport_t;

/* A native library's entry point: called once per load with the engine's
 * main API table; a library that stores a value through `out` stays loaded
 * and the value reaches the script that loaded it. */
typedef void (*vom_library_init_t)(const void* api_table, struct dv_value* out);
#define VOM_LIBRARY_INIT "DravinLibraryInit"

typedef struct vom_asset_class_t {
  /* Adds a reference; returns the count after the increment. */
  int32_t (*asset_add_ref)(vom_asset_t* thing);
  /* Drops a reference; returns the count after the decrement. */
  int32_t (*asset_release)(vom_asset_t* thing);
  /* Whether the asset answers to the interface `name` (zero-terminated);
   * when it does and `out` is not null, adds a reference and stores the
   * asset through `out`. */
  bool (*asset_get_interface)(vom_asset_t* thing, const char* name, void** out);
  /* The asset's class description, or null for a class without one. */
  const vom_passport_t* (*asset_get_passport)(vom_asset_t* thing);
} vom_asset_class_t;

struct vom_asset_t {
  const vom_asset_class_t* isa;
};

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_OM_H */
