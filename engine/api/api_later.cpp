// The entries of the main table whose engine side is not part of this
// build: slots 106 and 107 answer DV_FAILED.
#include "engine/api/api_entries.h"

namespace dravin::api {

int32_t api_stub_106(uintptr_t, uintptr_t, uintptr_t) { return DV_FAILED; }
int32_t api_stub_107(uintptr_t, uintptr_t) { return DV_FAILED; }

}  // namespace dravin::api
