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

/* The description of an asset's script-visible class: a word the engine
 * leaves 0, the atom of the class name, and the property and method lists
 * (opaque records of the script host) with their counts. */
typedef struct vom_passport_t {
  uint64_t flags;
  uint64_t name;
  const void* properties;
  uint32_t n_properties;
  const void* methods;
  uint32_t n_methods;
} vom_passport_t;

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
