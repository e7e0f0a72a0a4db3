/* A host program written in C against the SDK headers alone. */
#ifndef API_HOST_C_H
#define API_HOST_C_H

#include <stddef.h>

#include "sdk/include/dravin_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct c_host_result {
  int32_t window_made;
  int32_t loaded;
  int32_t root_code;
  int32_t attr_code;
  char attr[64];
  int32_t attach_code;
  uint32_t handler_calls;
  uint32_t init_command; /* the command of the last initialization call, +1 */
  int32_t shown_state;
  int32_t loop_code; /* the message loop's code after the main window went */
} c_host_result;

/* Creates a window, loads the page (a path), reads the root's
 * "window-state" attribute, attaches a window handler, shows the window,
 * reads its state, takes the handler off, destroys the window and runs the
 * message loop, which the main window's end has asked to quit. */
void c_host_run(const dv_wchar* page, uint32_t extra_flags, c_host_result* out);

/* The outer markup of an element after each step of an edit round trip. */
#define C_EDIT_STEPS 8
typedef struct c_edit_result {
  int32_t codes[C_EDIT_STEPS];
  char html[C_EDIT_STEPS][256];
} c_edit_result;

/* On a list element (a leading text, then element children), from C:
 * 0 creates "DIV" with text and inserts it at element index 0;
 * 1 clones it and appends the clone (index 0xFFFFFFFF);
 * 2 appends markup (position 2) to the clone;
 * 3 position 6 (nothing);
 * 4 replaces the first DIV's content (position 0);
 * 5 inserts markup before the clone (position 4);
 * 6 detaches the first DIV and releases it;
 * 7 deletes the clone and releases it. */
void c_host_edit(DV_HELEMENT list, c_edit_result* out);

/* A comparator of api_sort_elements: the elements' texts read as decimal
 * numbers; param counts the calls (an int32_t). */
int32_t c_host_compare_numbers(DV_HELEMENT a, DV_HELEMENT b, void* param);

/* From C through the graphics and request tables: an image of 3 x 2 made,
 * cleared to the colour and measured; the request table's answer for a
 * null request. */
typedef struct c_tables_result {
  int32_t image_code;
  uint32_t width, height;
  uint32_t first_pixel; /* b, g, r, a of the raw bytes, little-endian */
  int32_t release_code;
  uint32_t null_request_code;
} c_tables_result;
void c_host_tables(uint32_t color, c_tables_result* out);

/* The entries that render into a host's objects, from C: slot 23 on the
 * window with the object, slot 168 on the host handle with it, slot 169 on
 * the window with the element (flag 0) and slot 170 on the window with the
 * element and the object. */
typedef struct c_render_codes {
  int32_t on_target, on_swap_chain, render_window, on_surface;
} c_render_codes;
void c_host_render_entries(DV_HWINDOW w, DV_HWINDOW host, DV_HELEMENT e, void* object, c_render_codes* out);

/* An in-memory archive's life from C: made over the bytes, the item at
 * the path read, closed, then read and closed again through the handle
 * that no longer names an archive. */
typedef struct c_archive_result {
  int32_t made; /* a handle came back */
  int32_t got;  /* api_archive_get while open */
  uint32_t count;
  uint8_t first_byte;
  int32_t closed;            /* the first close */
  int32_t got_after_close;   /* a get through the closed handle */
  const uint8_t* data_after; /* what that get left in its out pointer */
  int32_t closed_again;      /* a second close */
  int32_t closed_other_kind; /* a close of an element's handle */
} c_archive_result;
void c_host_archive(const uint8_t* bytes, uint32_t count, const dv_wchar* path, DV_HELEMENT e, c_archive_result* out);

/* A record's size or a field's offset as C lays it out, beside what the
 * SDK's headers name for it. */
typedef struct c_record_layout {
  const char* what;
  size_t measured;
  size_t named;
} c_record_layout;
#define C_RECORDS 42
/* Fills C_RECORDS rows; answers how many it filled. */
int c_host_record_layouts(c_record_layout* out);

#ifdef __cplusplus
}
#endif

#endif
