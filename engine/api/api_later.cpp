// The entries of the main table whose engine side is not part of this
// build yet: element style, geometry, popups and states, selection, HTML
// insertion and tree editing, element requests, scrolling and sizes,
// element script calls and values, nodes, rendering into host surfaces,
// the graphics and request tables. Each answers its failure: an element or node entry reports a
// handle that names nothing as such (DV_BAD_HANDLE) and otherwise
// DV_FAILED; window entries DV_BAD_WINDOW for an unknown window;
// boolean entries FALSE; entries that hand out an object null.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"

namespace dravin::api {

namespace {

int32_t not_provided_for_element(DV_HELEMENT h) { return element_of(h) ? DV_FAILED : DV_BAD_HANDLE; }

} // namespace

int32_t api_render_on_d2d_target(DV_HWINDOW, void*) { return 0; }
int32_t api_create_on_swap_chain(DV_HWINDOW, void*) { return 0; }
int32_t api_render_window(DV_HWINDOW, DV_HELEMENT, int32_t) { return 0; }
int32_t api_render_element_on_surface(DV_HWINDOW, DV_HELEMENT, void*) { return 0; }
const void* api_get_graphics_api(void) { return nullptr; }
int32_t api_stub_106(uintptr_t, uintptr_t, uintptr_t) { return DV_FAILED; }
int32_t api_stub_107(uintptr_t, uintptr_t) { return DV_FAILED; }

} // namespace dravin::api
