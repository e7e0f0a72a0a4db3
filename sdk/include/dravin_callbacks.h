/* The notifications a window of the engine hands to the program that
 * embeds it (the host), through the one procedure the host installs for
 * that window.
 *
 * The procedure is called as procedure(record, parameter), where the
 * record starts with the notification code and the window's handle, and
 * parameter is the host's own value given when it installed the
 * procedure; it answers an unsigned 32-bit value whose meaning depends on
 * the code. Records live on the engine's stack for the call only.
 *
 * Plain C: this header is compiled by C and C++ programs alike. */
#ifndef DRAVIN_CALLBACKS_H
#define DRAVIN_CALLBACKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t dv_wchar;
#else
typedef uint16_t dv_wchar;
#endif

/* Windows and requests are pointer-sized and opaque to the host; elements
 * are 32-bit numbers of the engine's handle table (0 names none). */
typedef void* DV_HWINDOW;     /* the window's native handle */
typedef uint32_t DV_HELEMENT; /* an element, as the engine's API names it */
typedef void* DV_HREQUEST;    /* a resource request, as the engine's API names it */

enum dv_notification_code {
  DV_LOAD_DATA = 1,                 /* dv_load_data */
  DV_DATA_LOADED = 2,               /* dv_data_loaded */
  DV_ATTACH_BEHAVIOR = 4,           /* dv_attach_behavior */
  DV_ENGINE_DESTROYED = 5,          /* dv_notification */
  DV_POSTED_NOTIFICATION = 6,       /* dv_posted_notification */
  DV_GRAPHICS_CRITICAL_FAILURE = 7, /* dv_notification */
  DV_KEYBOARD_REQUEST = 8,          /* dv_keyboard_request */
  DV_INVALIDATE_RECT = 9,           /* dv_invalidate_rect */
  DV_VALUE_AND_TEXT = 10,           /* dv_value_and_text */
  /* dv_notification: the document of a child window (DV_WINDOW_CHILD) asked for its window's close
     (Window.this.close()): a child window is not closed that way, it stays, and the
     host decides (DV_WINDOW_SET_STATE with state 0 and the destroy flag ends it). Comes after the request, from
     the window's loop; the answer is dropped. */
  DV_CHILD_CLOSE_REQUEST = 11,
  /* dv_child_focus_leaving: Tab went past the last focusable element (Shift+Tab before the first) of a child
     window inside another program's plain X window, one no embedder took (an embedder hears XEmbed's
     FOCUS_NEXT instead, docs/EMBEDDING.md). An answer of 1 takes the keys back for the host: the page's focus
     leaves and the X focus goes to the parent window, where the host moves it on; 0 (and no callback) lets the
     page go round to its first (last) element. From the window's thread, during the key's handling. */
  DV_CHILD_FOCUS_LEAVING = 12
};

/* Answers of the host to DV_LOAD_DATA. */
enum dv_load_data_answer {
  DV_LOAD_DEFAULT = 0, /* the engine loads it, unless the host wrote data */
  DV_LOAD_DISCARD = 1, /* drop the request */
  DV_LOAD_DELAYED = 2, /* the host keeps the request and completes it later */
  DV_LOAD_MYSELF = 3   /* the host loads it through the engine's API; the engine waits */
};

/* The header every record starts with; DV_ENGINE_DESTROYED and
 * DV_GRAPHICS_CRITICAL_FAILURE have nothing more. */
typedef struct dv_notification {
  uint32_t code;
  DV_HWINDOW window;
} dv_notification;

/* Before the engine loads a resource. The host may write its own bytes
 * through data and data_size (they are copied before the call returns). */
typedef struct dv_load_data {
  uint32_t code;
  DV_HWINDOW window;
  const dv_wchar* url; /* percent-escapes decoded */
  const uint8_t* data; /* in: the request's bytes or null; out: the host's */
  uint32_t data_size;  /* in/out */
  uint32_t data_type;  /* the request's kind of data: enum dv_data_type (dravin_api.h) */
  DV_HREQUEST request;
  DV_HELEMENT principal; /* the element that receives the data, or null */
  DV_HELEMENT initiator; /* the element that asked, or null */
} dv_load_data;

/* A resource arrived. data is never null. */
typedef struct dv_data_loaded {
  uint32_t code;
  DV_HWINDOW window;
  const dv_wchar* url;
  const uint8_t* data;
  uint32_t data_size;
  uint32_t data_type;
  uint32_t status;
} dv_data_loaded;

/* The procedure of a native behavior that the host supplies. */
typedef uint32_t (*dv_element_proc)(void* tag, DV_HELEMENT element, uint32_t event_group, void* params);

/* An element asks for a behavior that no registered factory has. */
typedef struct dv_attach_behavior {
  uint32_t code;
  DV_HWINDOW window;
  DV_HELEMENT element;
  const char* behavior_name;    /* UTF-8 */
  dv_element_proc element_proc; /* out: non-null gives the element a native behavior */
  void* element_tag;            /* out: handed to element_proc */
} dv_attach_behavior;

/* Values the host posted to itself through the engine. */
typedef struct dv_posted_notification {
  uint32_t code;
  DV_HWINDOW window;
  uintptr_t first;
  uintptr_t second;
} dv_posted_notification;

/* The window asks for the on-screen keyboard. */
typedef struct dv_keyboard_request {
  uint32_t code;
  DV_HWINDOW window;
  const char* text; /* UTF-8 */
} dv_keyboard_request;

typedef struct dv_invalidate_rect {
  uint32_t code;
  DV_HWINDOW window;
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} dv_invalidate_rect;

typedef struct dv_value_and_text {
  uint32_t code;
  DV_HWINDOW window;
  uint32_t value;
  const char* text; /* UTF-8, null when empty */
} dv_value_and_text;

/* The focus is about to leave a child window's page (DV_CHILD_FOCUS_LEAVING). */
typedef struct dv_child_focus_leaving {
  uint32_t code;
  DV_HWINDOW window;
  uint32_t forward; /* 1: past the last element (Tab); 0: before the first (Shift+Tab) */
} dv_child_focus_leaving;

/* The sizes of the records of this header, which never change (dravin_api.h, "Records"). */
enum dv_notification_record_size {
  DV_SIZE_NOTIFICATION = 16,
  DV_SIZE_LOAD_DATA = 56,
  DV_SIZE_DATA_LOADED = 48,
  DV_SIZE_ATTACH_BEHAVIOR = 48,
  DV_SIZE_POSTED_NOTIFICATION = 32,
  DV_SIZE_KEYBOARD_REQUEST = 24,
  DV_SIZE_INVALIDATE_RECT = 32,
  DV_SIZE_VALUE_AND_TEXT = 32,
  DV_SIZE_CHILD_FOCUS_LEAVING = 24
};

/* The host's procedure. */
typedef uint32_t (*dv_host_callback)(void* record, void* parameter);

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_CALLBACKS_H */
