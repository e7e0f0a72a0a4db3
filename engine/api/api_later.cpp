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
int32_t api_request_element_data(DV_HELEMENT e, const dv_wchar*, uint32_t, DV_HELEMENT) { return not_provided_for_element(e); }
int32_t api_http_request(DV_HELEMENT e, const dv_wchar*, uint32_t, uint32_t, const dv_http_param*, uint32_t) { return not_provided_for_element(e); }
int32_t api_get_scroll_info(DV_HELEMENT e, dv_point*, dv_rect*, dv_size*) { return not_provided_for_element(e); }
int32_t api_set_scroll_pos(DV_HELEMENT e, int32_t, int32_t, int32_t) { return not_provided_for_element(e); }
int32_t api_get_element_intrinsic_widths(DV_HELEMENT e, int32_t*, int32_t*) { return not_provided_for_element(e); }
int32_t api_get_element_intrinsic_height(DV_HELEMENT e, int32_t, int32_t*) { return not_provided_for_element(e); }
int32_t api_is_element_visible(DV_HELEMENT e, int32_t*) { return not_provided_for_element(e); }
int32_t api_is_element_enabled(DV_HELEMENT e, int32_t*) { return not_provided_for_element(e); }
int32_t api_sort_elements(DV_HELEMENT e, uint32_t, uint32_t, dv_element_comparator, void*) { return not_provided_for_element(e); }
int32_t api_swap_elements(DV_HELEMENT a, DV_HELEMENT) { return not_provided_for_element(a); }
int32_t api_attach_hwnd_to_element(DV_HELEMENT e, DV_HWINDOW) { return not_provided_for_element(e); }
int32_t api_stub_106(uintptr_t, uintptr_t, uintptr_t) { return DV_FAILED; }
int32_t api_stub_107(uintptr_t, uintptr_t) { return DV_FAILED; }

} // namespace dravin::api
