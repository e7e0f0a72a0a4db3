/* The records a native event handler's procedure receives.
 *
 * A host attaches an element event procedure (dv_element_proc of
 * dravin_callbacks.h) to an element or to a whole window. The engine calls
 * it as proc(tag, element, group, record): `group` is one of the groups
 * below and `record` points to that group's record, valid during the call
 * only. A non-zero answer means "handled". Element handles in the records
 * are the 32-bit handles of the engine's API; event codes carry
 * DV_EVENT_SINKING while an event travels from the root towards its target
 * and DV_EVENT_HANDLED once something handled it.
 *
 * Plain C: this header is compiled by C and C++ programs alike. */
#ifndef DRAVIN_BEHAVIORS_H
#define DRAVIN_BEHAVIORS_H

#include <stdint.h>

#include "dravin_api.h"

#ifdef __cplusplus
extern "C" {
#endif

enum dv_event_group {
  DV_HANDLE_INITIALIZATION = 0x0000,   /* uint32_t command: 1 attached, 0 detached */
  DV_HANDLE_MOUSE = 0x0001,            /* dv_mouse_params */
  DV_HANDLE_KEY = 0x0002,              /* dv_key_params */
  DV_HANDLE_FOCUS = 0x0004,            /* dv_focus_params */
  DV_HANDLE_SCROLL = 0x0008,           /* dv_scroll_params */
  DV_HANDLE_TIMER = 0x0010,            /* uint32_t timer id */
  DV_HANDLE_SIZE = 0x0020,             /* no record */
  DV_HANDLE_DRAW = 0x0040,             /* dv_draw_params */
  DV_HANDLE_DATA_ARRIVED = 0x0080,     /* dv_data_arrived_params */
  DV_HANDLE_BEHAVIOR_EVENT = 0x0100,   /* dv_behavior_event_params */
  DV_HANDLE_METHOD_CALL = 0x0200,      /* the method's record; first field its id */
  DV_HANDLE_SCRIPTING_CALL = 0x0400,   /* dv_scripting_call_params */
  DV_HANDLE_FORWARDED_CALL = 0x0800,   /* the caller's record, unchanged */
  DV_HANDLE_EXCHANGE = 0x1000,         /* dv_exchange_params */
  DV_HANDLE_GESTURE = 0x2000,          /* dv_gesture_params */
  DV_HANDLE_ATTRIBUTE_CHANGE = 0x4000, /* dv_attribute_change_params */
  DV_HANDLE_SOM = 0x8000,              /* dv_som_params, with a null element */
  DV_HANDLE_ALL = 0xFFFF,
  DV_SUBSCRIPTIONS_REQUEST = -1 /* uint32_t: in 0xFFFFFFFF, out the groups wanted */
};

enum dv_event_phase { DV_EVENT_SINKING = 0x8000, DV_EVENT_HANDLED = 0x10000 };

typedef struct dv_mouse_params {
  uint32_t code;
  DV_HELEMENT target;
  dv_point pos;      /* relative to the element */
  dv_point pos_view; /* in the view */
  uint32_t button_state;
  uint32_t alt_state;  /* the modifier keys */
  int32_t cursor_type; /* in -1; out a cursor code, or -1 for no change */
  uint32_t is_on_icon;
  DV_HELEMENT dragging;   /* in/out */
  uint32_t dragging_mode; /* in/out */
} dv_mouse_params;

typedef struct dv_key_params {
  uint32_t code;
  DV_HELEMENT target;
  uint32_t key_code;  /* in/out */
  uint32_t alt_state; /* in/out */
} dv_key_params;

typedef struct dv_focus_params {
  uint32_t code;
  DV_HELEMENT target;
  uint32_t cause;
} dv_focus_params;

typedef struct dv_scroll_params {
  uint32_t code;
  DV_HELEMENT target;
  int32_t pos;
  uint32_t vertical;
  uint32_t source;
  uint32_t reason;
} dv_scroll_params;

enum dv_draw_layer { DV_DRAW_BACKGROUND = 0, DV_DRAW_CONTENT = 1, DV_DRAW_FOREGROUND = 2, DV_DRAW_OUTLINE = 3 };

typedef struct dv_draw_params {
  uint32_t layer;
  uint32_t graphics; /* a graphics handle of the graphics table, or 0 */
  dv_rect area;
  uint32_t reserved;
} dv_draw_params;

typedef struct dv_data_arrived_params {
  DV_HELEMENT initiator;
  const uint8_t* data;
  uint32_t data_size;
  uint32_t data_type;
  uint32_t status;
  const dv_wchar* url;
} dv_data_arrived_params;

typedef struct dv_behavior_event_params {
  uint32_t code;
  DV_HELEMENT target;
  DV_HELEMENT source; /* in/out */
  uintptr_t reason;
  dv_value data; /* in/out */
  const dv_wchar* name;
  uint32_t reserved;
} dv_behavior_event_params;

/* Method records the engine builds itself (group DV_HANDLE_METHOD_CALL). */
enum dv_behavior_method { DV_METHOD_IS_EMPTY = 252, DV_METHOD_GET_VALUE = 253, DV_METHOD_SET_VALUE = 254 };

typedef struct dv_is_empty_params {
  uint32_t method;   /* DV_METHOD_IS_EMPTY */
  uint32_t is_empty; /* out: non-zero for empty */
} dv_is_empty_params;

typedef struct dv_value_params {
  uint32_t method; /* DV_METHOD_GET_VALUE (out) or DV_METHOD_SET_VALUE (in) */
  uint32_t reserved;
  dv_value val;
} dv_value_params;

typedef struct dv_scripting_call_params {
  const char* name;
  const dv_value* argv;
  uint32_t argc;
  uint32_t reserved;
  dv_value result; /* out */
} dv_scripting_call_params;

typedef struct dv_exchange_params {
  uint32_t code;
  DV_HELEMENT target;
  DV_HELEMENT source;
  dv_point pos;
  dv_point pos_view;
  uint32_t mode; /* in/out */
  dv_value data;
} dv_exchange_params;

typedef struct dv_gesture_params {
  uint32_t code;
  DV_HELEMENT target;
  dv_point pos;
  dv_point pos_view;
} dv_gesture_params;

typedef struct dv_attribute_change_params {
  DV_HELEMENT element;
  const char* name;
  const dv_wchar* value; /* null when the attribute has none */
} dv_attribute_change_params;

enum dv_som_command { DV_SOM_GET_PASSPORT = 0, DV_SOM_GET_ASSET = 1 };

typedef struct dv_som_params {
  uint32_t command;
  void* result; /* out: a vom_passport_t* or a vom_asset_t* */
} dv_som_params;

/* The records that api_traverse_ui_event reads. */
enum dv_ui_event_kind { DV_UI_EVENT_MOUSE = 1, DV_UI_EVENT_KEY = 2 };

/* The sizes of the records of this header, which never change (dravin_api.h, "Records"). */
enum dv_event_record_size {
  DV_SIZE_MOUSE_PARAMS = 48,
  DV_SIZE_KEY_PARAMS = 16,
  DV_SIZE_FOCUS_PARAMS = 12,
  DV_SIZE_SCROLL_PARAMS = 24,
  DV_SIZE_DRAW_PARAMS = 28,
  DV_SIZE_DATA_ARRIVED_PARAMS = 40,
  DV_SIZE_BEHAVIOR_EVENT_PARAMS = 56,
  DV_SIZE_IS_EMPTY_PARAMS = 8,
  DV_SIZE_VALUE_PARAMS = 24,
  DV_SIZE_SCRIPTING_CALL_PARAMS = 40,
  DV_SIZE_EXCHANGE_PARAMS = 48,
  DV_SIZE_GESTURE_PARAMS = 24,
  DV_SIZE_ATTRIBUTE_CHANGE_PARAMS = 24,
  DV_SIZE_SOM_PARAMS = 16
};

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_BEHAVIORS_H */
