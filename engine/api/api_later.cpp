// The entries of the main table whose engine side is not part of this
// build: rendering into host surfaces (the Direct2D targets and swap chains
// of another platform) answers 0; slots 106 and 107 answer DV_FAILED.
#include "engine/api/api_entries.h"

namespace dravin::api {

int32_t api_render_on_d2d_target(DV_HWINDOW, void*) { return 0; }
int32_t api_create_on_swap_chain(DV_HWINDOW, void*) { return 0; }
int32_t api_render_window(DV_HWINDOW, DV_HELEMENT, int32_t) { return 0; }
int32_t api_render_element_on_surface(DV_HWINDOW, DV_HELEMENT, void*) { return 0; }
int32_t api_stub_106(uintptr_t, uintptr_t, uintptr_t) { return DV_FAILED; }
int32_t api_stub_107(uintptr_t, uintptr_t) { return DV_FAILED; }

} // namespace dravin::api
