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

/* The description of an asset's script-visible class (opaque here). */
typedef struct vom_passport_t vom_passport_t;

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
