/*
 * Calls the engine's function tables from plain C and records the raw answers in a result struct
 * the caller owns, judging none of them. The functions that call the engine fetch the table
 * themselves and nothing writable is kept at file level, so they do not depend on one another's
 * order. Data comes back through small callbacks, which find their destination through the opaque
 * pointer handed in beside them. The assertions at the head check result codes and table sizes at
 * compile time, while the record layouts are returned as rows to compare at run time.
 */
#include "tests/api/api_host_c.h"

#include <stddef.h>
#include <string.h>

#include "sdk/include/dravin_behaviors.h"
#include "sdk/include/dravin_callbacks.h"
#include "sdk/include/dravin_graphics_api.h"
#include "sdk/include/dravin_request_api.h"

/* A host written against the former result names still compiles, and the
 * names keep the values of the new ones. */
_Static_assert(QXDOM_OK == DV_OK && DV_OK == 0, "QXDOM_OK");
_Static_assert(QXDOM_BAD_WINDOW == DV_BAD_WINDOW && DV_BAD_WINDOW == 1, "QXDOM_BAD_WINDOW");
_Static_assert(QXDOM_BAD_HANDLE == DV_BAD_HANDLE && DV_BAD_HANDLE == 2, "QXDOM_BAD_HANDLE");
_Static_assert(QXDOM_NO_VIEW == DV_NO_VIEW && DV_NO_VIEW == 3, "QXDOM_NO_VIEW");
_Static_assert(QXDOM_BAD_PARAMETER == DV_BAD_PARAMETER && DV_BAD_PARAMETER == 4, "QXDOM_BAD_PARAMETER");
_Static_assert(QXDOM_FAILED == DV_FAILED && DV_FAILED == 5, "QXDOM_FAILED");
/* The tables are rows of pointer-sized entries, in their slot counts. */
_Static_assert(sizeof(dv_graphics_api) == DV_GRAPHICS_API_SLOTS * sizeof(void*), "graphics table");
_Static_assert(sizeof(dv_request_api) == DV_REQUEST_API_SLOTS * sizeof(void*), "request table");
_Static_assert(sizeof(dv_color_stop) == 8, "colour stop");
_Static_assert(sizeof(dv_http_param) == 2 * sizeof(void*), "parameter pair");
_Static_assert(QXDOM_NOT_HANDLED == DV_NOT_HANDLED && DV_NOT_HANDLED == -1, "QXDOM_NOT_HANDLED");

/* The tag is the c_host_result given at attach time. A subscription request is answered by writing
   the wanted groups through params and returning 1; any other call returns 0, so the event counts
   as not handled here. */
static uint32_t on_window_event(void* tag, DV_HELEMENT element, uint32_t group, void* params) {
  c_host_result* r = (c_host_result*)tag;
  (void)element;
  /* Counted before the group is looked at, so a subscription request is part of the total too. */
  r->handler_calls++;
  if (group == (uint32_t)DV_SUBSCRIPTIONS_REQUEST) {
    *(uint32_t*)params = DV_HANDLE_BEHAVIOR_EVENT;
    return 1;
  }
  /* The shift by one keeps command 0 apart from no call at all: command 0 is stored as 1, and the
     cleared field's 0 means none came. */
  if (group == DV_HANDLE_INITIALIZATION) r->init_command = *(uint32_t*)params + 1;
  return 0;
}

static void take_attr(const dv_wchar* chars, uint32_t count, void* param) {
  c_host_result* r = (c_host_result*)param;
  uint32_t i;
  /* Stops one short of the buffer to leave room for the terminator: of 100 characters the first 63
     are kept and attr[63] becomes 0. The cast keeps only the low byte, so the copy is faithful for
     ASCII text. */
  for (i = 0; i < count && i + 1 < sizeof r->attr; ++i) r->attr[i] = (char)chars[i];
  r->attr[i] = 0;
}

void c_host_run(const dv_wchar* page, uint32_t extra_flags, c_host_result* out) {
  const dv_api_table* api = api_get_table();
  DV_HWINDOW w;
  DV_HELEMENT root = 0;
  /* Cleared before the first engine call, because the callbacks below write into the same struct. */
  memset(out, 0, sizeof *out);
  w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR | extra_flags, NULL, NULL, NULL, NULL);
  out->window_made = w != NULL;
  /* The remaining fields stay 0 here, which equals DV_OK, so a reader must look at window_made
     before trusting any code. */
  if (!w) return;
  out->loaded = api->api_load_file(w, page);
  out->root_code = api->api_get_root_element(w, &root);
  out->attr_code = api->api_get_attribute_by_name(root, "window-state", take_attr, out);
  out->attach_code = api->api_window_attach_event_handler(w, on_window_event, out, DV_HANDLE_BEHAVIOR_EVENT);
  api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  out->shown_state = api->api_window_command(w, DV_WINDOW_GET_STATE, 0, 0);
  /* Names the same procedure and tag as the attach. It comes before the window is destroyed, so
     events of the destruction are not counted in handler_calls. */
  api->api_window_detach_event_handler(w, on_window_event, out);
  api->api_window_command(w, DV_WINDOW_SET_STATE, 0, 1);
  out->loop_code = api->api_app_exec(DV_APP_RUN, 0, 0);
}

/* A destination buffer and its size in bytes, terminator included; room must be at least 1, or
   room - 1 wraps around. */
typedef struct c_markup {
  char* at;
  uint32_t room;
} c_markup;

static void take_markup(const uint8_t* bytes, uint32_t count, void* param) {
  c_markup* m = (c_markup*)param;
  /* Longer markup is cut to fit: with room 256 and count 300, 255 bytes are copied and the
     terminator lands at index 255. */
  uint32_t n = count < m->room - 1 ? count : m->room - 1;
  memcpy(m->at, bytes, n);
  m->at[n] = 0;
}

/* Files an edit's code and then the list's markup under the same step. The edit has already
   happened, since a call in the argument list is evaluated before this body runs. If the callback
   is not called, the cleared html row stays an empty string. */
static void note_step(const dv_api_table* api, DV_HELEMENT list, c_edit_result* out, int step, int32_t code) {
  c_markup m;
  m.at = out->html[step];
  m.room = sizeof out->html[step];
  out->codes[step] = code;
  api->api_get_element_html(list, 1, take_markup, &m);
}

void c_host_edit(DV_HELEMENT list, c_edit_result* out) {
  const dv_api_table* api = api_get_table();
  static const dv_wchar text[] = {'n', 'e', 'w', 0};
  static const char more[] = "<b>b</b>";
  static const char before[] = "<i>i</i>";
  static const char content[] = "<u>u</u>";
  DV_HELEMENT div = 0, copy = 0;
  int32_t code;
  memset(out, 0, sizeof *out);
  code = api->api_create_element("DIV", text, &div);
  /* Inserts only what was created, so the recorded code is that of the first call that failed. */
  if (code == DV_OK) code = api->api_insert_element(div, list, 0);
  note_step(api, list, out, 0, code);
  code = api->api_clone_element(div, &copy);
  if (code == DV_OK) code = api->api_insert_element(copy, list, 0xFFFFFFFFu);
  note_step(api, list, out, 1, code);
  /* The 8 is the markup's length in bytes without its terminator; the other two snippets have the
     same length. */
  note_step(api, list, out, 2, api->api_set_element_html(copy, (const uint8_t*)more, 8, DV_HTML_APPEND));
  note_step(api, list, out, 3, api->api_set_element_html(copy, (const uint8_t*)more, 8, 6));
  note_step(api, list, out, 4, api->api_set_element_html(div, (const uint8_t*)content, 8, DV_HTML_REPLACE_CONTENT));
  note_step(api, list, out, 5, api->api_set_element_html(copy, (const uint8_t*)before, 8, DV_HTML_BEFORE));
  /* The code is kept aside so that the host's own reference can be released before the snapshot.
     Detaching or deleting an element does not replace that release. The markup inserted before the
     clone is a sibling, and no later step removes it. */
  code = api->api_detach_element(div);
  api->api_unuse_element(div);
  note_step(api, list, out, 6, code);
  code = api->api_delete_element(copy);
  api->api_unuse_element(copy);
  note_step(api, list, out, 7, code);
}

/* Gathers the digits and skips everything else, so "a12b3" gives 123, "-5" gives 5 and empty text
   gives 0. The number has to fit an int32_t. */
static void take_number(const dv_wchar* chars, uint32_t count, void* param) {
  int32_t* n = (int32_t*)param;
  uint32_t i;
  *n = 0;
  for (i = 0; i < count; ++i)
    if (chars[i] >= '0' && chars[i] <= '9') *n = *n * 10 + (chars[i] - '0');
}

int32_t c_host_compare_numbers(DV_HELEMENT a, DV_HELEMENT b, void* param) {
  const dv_api_table* api = api_get_table();
  /* Start at 0, so an element whose text is not delivered sorts as the number 0. */
  int32_t x = 0, y = 0;
  ++*(int32_t*)param;
  api->api_get_element_text(a, take_number, &x);
  api->api_get_element_text(b, take_number, &y);
  /* Compares instead of subtracting, which could overflow. Texts "9" and "10" give -1, although as
     strings "10" would come first. */
  return x < y ? -1 : x > y ? 1 : 0;
}

/* Here param comes first, unlike in the other callbacks. The shifts make the value independent of
   the machine's byte order: bytes 1, 2, 3, 4 give 0x04030201. Fewer than four bytes leave the
   target untouched. */
static void take_first_pixel(void* param, const uint8_t* bytes, uint32_t count) {
  uint32_t* px = (uint32_t*)param;
  if (count >= 4)
    *px = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

void c_host_tables(uint32_t color, c_tables_result* out) {
  const dv_api_table* api = api_get_table();
  const dv_graphics_api* g = (const dv_graphics_api*)api->api_get_graphics_api();
  const dv_request_api* r = (const dv_request_api*)api->api_get_request_api();
  DV_HIMG img = 0;
  int32_t alpha = 0;
  uint32_t state = 0, status = 0;
  memset(out, 0, sizeof *out);
  out->image_code = g->api_gfx_image_create(&img, 3, 2, 1);
  g->api_gfx_image_clear(img, color);
  g->api_gfx_image_get_info(img, &out->width, &out->height, &alpha);
  g->api_gfx_image_save(img, take_first_pixel, &out->first_pixel, DV_IMAGE_RAW, 0);
  out->release_code = g->api_gfx_image_release(img);
  /* The request is null on purpose; state and status only provide valid out pointers, and their
     values are not reported. */
  out->null_request_code = r->api_request_get_completion_status(NULL, &state, &status);
}

/* Makes the four calls whatever the earlier ones answered. As every field is assigned, out needs
   no clearing first. */
void c_host_render_entries(DV_HWINDOW w, DV_HWINDOW host, DV_HELEMENT e, void* object, c_render_codes* out) {
  const dv_api_table* api = api_get_table();
  out->on_target = api->api_render_on_d2d_target(w, object);
  out->on_swap_chain = api->api_create_on_swap_chain(host, object);
  out->render_window = api->api_render_window(w, e, 0);
  out->on_surface = api->api_render_element_on_surface(w, e, object);
}

void c_host_archive(const uint8_t* bytes, uint32_t count, const dv_wchar* path, DV_HELEMENT e, c_archive_result* out) {
  const dv_api_table* api = api_get_table();
  const uint8_t* data = NULL;
  uint32_t n = 0;
  void* archive = api->api_create_archive(bytes, count);
  memset(out, 0, sizeof *out);
  out->made = archive != NULL;
  out->got = api->api_archive_get(archive, path, &data, &n);
  out->count = n;
  /* Read while the archive is still open, so the pointer is not followed after the close. */
  if (data && n) out->first_byte = data[0];
  out->closed = api->api_archive_close(archive);
  /* Presets a known non-null pointer, so data_after shows what the failed get did: still equal to
     bytes if left alone, null if cleared. */
  data = bytes;
  out->got_after_close = api->api_archive_get(archive, path, &data, &n);
  out->data_after = data;
  out->closed_again = api->api_archive_close(archive);
  /* An element's handle is an integer, so it passes through uintptr_t to become the pointer this
     entry takes. */
  out->closed_other_kind = api->api_archive_close((void*)(uintptr_t)e);
}

/* The caller's array must have room for C_RECORDS rows. That constant has to follow the table:
   with fewer rows than it says, the rest would be zeroed, with a null name. */
int c_host_record_layouts(c_record_layout* out) {
#define SIZE_ROW(type, named) \
  { #type, sizeof(type), named }
/* Adjacent literals join into the label, so the row for dv_mouse_params and pos reads
   "dv_mouse_params.pos", its offsetof, then 8. */
#define FIELD_ROW(type, field, named) \
  { #type "." #field, offsetof(type, field), named }
  static const c_record_layout rows[C_RECORDS] = {
      SIZE_ROW(dv_value, DV_SIZE_VALUE),
      SIZE_ROW(dv_point, DV_SIZE_POINT),
      SIZE_ROW(dv_size, DV_SIZE_SIZE),
      SIZE_ROW(dv_rect, DV_SIZE_RECT),
      SIZE_ROW(dv_http_param, DV_SIZE_HTTP_PARAM),
      SIZE_ROW(dv_mouse_params, DV_SIZE_MOUSE_PARAMS),
      SIZE_ROW(dv_key_params, DV_SIZE_KEY_PARAMS),
      SIZE_ROW(dv_focus_params, DV_SIZE_FOCUS_PARAMS),
      SIZE_ROW(dv_scroll_params, DV_SIZE_SCROLL_PARAMS),
      SIZE_ROW(dv_draw_params, DV_SIZE_DRAW_PARAMS),
      SIZE_ROW(dv_data_arrived_params, DV_SIZE_DATA_ARRIVED_PARAMS),
      SIZE_ROW(dv_behavior_event_params, DV_SIZE_BEHAVIOR_EVENT_PARAMS),
      SIZE_ROW(dv_is_empty_params, DV_SIZE_IS_EMPTY_PARAMS),
      SIZE_ROW(dv_value_params, DV_SIZE_VALUE_PARAMS),
      SIZE_ROW(dv_scripting_call_params, DV_SIZE_SCRIPTING_CALL_PARAMS),
      SIZE_ROW(dv_exchange_params, DV_SIZE_EXCHANGE_PARAMS),
      SIZE_ROW(dv_gesture_params, DV_SIZE_GESTURE_PARAMS),
      SIZE_ROW(dv_attribute_change_params, DV_SIZE_ATTRIBUTE_CHANGE_PARAMS),
      SIZE_ROW(dv_som_params, DV_SIZE_SOM_PARAMS),
      SIZE_ROW(dv_notification, DV_SIZE_NOTIFICATION),
      SIZE_ROW(dv_load_data, DV_SIZE_LOAD_DATA),
      SIZE_ROW(dv_data_loaded, DV_SIZE_DATA_LOADED),
      SIZE_ROW(dv_attach_behavior, DV_SIZE_ATTACH_BEHAVIOR),
      SIZE_ROW(dv_posted_notification, DV_SIZE_POSTED_NOTIFICATION),
      SIZE_ROW(dv_keyboard_request, DV_SIZE_KEYBOARD_REQUEST),
      SIZE_ROW(dv_invalidate_rect, DV_SIZE_INVALIDATE_RECT),
      SIZE_ROW(dv_value_and_text, DV_SIZE_VALUE_AND_TEXT),
      SIZE_ROW(dv_child_focus_leaving, DV_SIZE_CHILD_FOCUS_LEAVING),
      SIZE_ROW(dv_color_stop, DV_SIZE_COLOR_STOP),
      /* the fields after padding: a host of another language lays them
         out by hand (docs/EMBEDDING.md) */
      FIELD_ROW(dv_notification, window, 8),
      FIELD_ROW(dv_mouse_params, pos, 8),
      FIELD_ROW(dv_mouse_params, dragging, 40),
      FIELD_ROW(dv_behavior_event_params, reason, 16),
      FIELD_ROW(dv_behavior_event_params, data, 24),
      FIELD_ROW(dv_behavior_event_params, name, 40),
      FIELD_ROW(dv_scripting_call_params, argc, 16),
      FIELD_ROW(dv_scripting_call_params, result, 24),
      FIELD_ROW(dv_data_arrived_params, data, 8),
      FIELD_ROW(dv_data_arrived_params, url, 32),
      FIELD_ROW(dv_load_data, request, 40),
      FIELD_ROW(dv_exchange_params, data, 32),
      FIELD_ROW(dv_child_focus_leaving, forward, 16),
  };
#undef SIZE_ROW
#undef FIELD_ROW
  /* Copies the label pointers, not their text; they point to string literals and stay valid after
     the return. */
  memcpy(out, rows, sizeof rows);
  return C_RECORDS;
}
