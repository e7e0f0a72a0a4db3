// Taking and dropping references on object-model assets (the C records of
// sdk/include/dravin_om.h) through their class tables.
#pragma once

#include <cstdint>

#include "engine/tool/tl_assert.h"
#include "sdk/include/dravin_om.h"

namespace dravin::om {

// One more reference on the asset; the count after it, or 0 when the asset,
// its table or the table's entry is missing (reported).
inline int32_t add_ref(vom_asset_t* ptr) {
  if (!TOOL_ASSERT(ptr)) return 0;
  if (!TOOL_ASSERT(ptr->isa)) return 0;
  if (!TOOL_ASSERT(ptr->isa->asset_add_ref)) return 0;
  return ptr->isa->asset_add_ref(ptr);
}

// One reference less; the count after it, or 0 when the asset, its table or
// the table's entry is missing (reported).
inline int32_t release(vom_asset_t* ptr) {
  if (!TOOL_ASSERT(ptr)) return 0;
  if (!TOOL_ASSERT(ptr->isa)) return 0;
  if (!TOOL_ASSERT(ptr->isa->asset_release)) return 0;
  return ptr->isa->asset_release(ptr);
}

}  // namespace dravin::om
