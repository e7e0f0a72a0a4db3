/* The engine's main function table: everything a host program or a native
 * extension asks of the engine goes through it.
 *
 * A program obtains the table once with api_get_table() and keeps the
 * pointer; the address never changes. The table starts with its version
 * word (DV_API_VERSION) followed by 185 entries in a fixed order. An entry
 * may be null (slots 28, 29 and 156 to 159 always are): test before calling.
 *
 * Handles:
 * - windows are the native window handles of engine windows (pointer-sized);
 * - elements and nodes are 32-bit numbers of the engine's handle table, not
 *   addresses: a handle whose element has died names nothing and every
 *   entry answers DV_BAD_HANDLE for it. Handing one element out twice
 *   gives the same number. api_use_element keeps an element alive.
 *
 * Threads: an entry that changes a document, or runs its scripts, runs that
 * work on the thread of the document's window; called from another thread
 * it waits for it up to the engine's time limit, and when that thread does
 * not take the work in time nothing is done and the entry answers its
 * failure (DV_FAILED, or 0 for the entries that answer 1 for done).
 * Reading entries run on the caller's thread, which must then not race the
 * window's: api_get_child_count, api_get_nth_child, api_get_parent_element,
 * api_get_element_html, api_get_element_text, api_get_attribute_count,
 * api_get_nth_attribute_name, api_get_nth_attribute_value,
 * api_get_attribute_by_name, api_get_element_index, api_get_element_type
 * (and its receiver form), api_get_element_uid, api_combine_url, and the
 * handle, value and window-record entries (api_use_element,
 * api_unuse_element, api_value_*, api_window_command, api_set_callback,
 * api_get_callback_param, api_get_ppi); api_clear_attributes, too.
 *
 * Texts leave the engine through receivers: receiver(units, count, param)
 * is called at most once, during the entry, and the units are valid only
 * during that call (a zero unit follows them, not counted).
 *
 * Plain C: this header is compiled by C and C++ programs alike. */
#ifndef DRAVIN_API_H
#define DRAVIN_API_H

#include <stdint.h>

#include "dravin_callbacks.h"
#include "dravin_om.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DV_API_VERSION 9u
#define DV_API_SLOTS 185

typedef uint32_t DV_HNODE; /* a node of the handle table: elements, texts, comments */

/* --- result codes of the window, element and node entries ---------------------------------- */
enum dv_dom_result {
  DV_OK = 0,
  DV_BAD_WINDOW = 1,    /* the window handle names no engine window */
  DV_BAD_HANDLE = 2,    /* the element or node handle names nothing (or not an element) */
  DV_NO_VIEW = 3,       /* the element is in no window */
  DV_BAD_PARAMETER = 4, /* a required argument is missing or out of range */
  DV_FAILED = 5,        /* the operation failed or found nothing */
  DV_NOT_HANDLED = -1,  /* done, but nobody handled it */

  /* The former names of the same codes, kept for existing hosts. */
  QXDOM_OK = DV_OK,
  QXDOM_BAD_WINDOW = DV_BAD_WINDOW,
  QXDOM_BAD_HANDLE = DV_BAD_HANDLE,
  QXDOM_NO_VIEW = DV_NO_VIEW,
  QXDOM_BAD_PARAMETER = DV_BAD_PARAMETER,
  QXDOM_FAILED = DV_FAILED,
  QXDOM_NOT_HANDLED = DV_NOT_HANDLED
};

/* --- the value record ------------------------------------------------------------------------ */
/* The engine's own 16-byte dynamic value. All zero bytes is undefined; a
 * record that holds a payload keeps one reference on it: end every record's
 * life with api_value_clear. */
typedef struct dv_value {
  uint32_t t; /* type code, enum dv_value_type */
  uint32_t u; /* units: sub-kind of the type */
  uint64_t d; /* data */
} dv_value;

enum dv_value_type {
  DV_T_UNDEFINED = 0,
  DV_T_NULL = 1,
  DV_T_BOOL = 2,
  DV_T_INT = 3,
  DV_T_FLOAT = 4,
  DV_T_STRING = 5,
  DV_T_DATE = 6,
  DV_T_INT64 = 7,
  DV_T_LENGTH = 8,
  DV_T_ARRAY = 9,
  DV_T_MAP = 10,
  DV_T_FUNCTION = 11,
  DV_T_BYTES = 12,
  DV_T_OBJECT = 13, /* a script object held by the engine */
  DV_T_RESOURCE = 15,
  DV_T_DURATION = 17,
  DV_T_ANGLE = 18,
  DV_T_COLOR = 19,
  DV_T_ASSET = 21
};

/* Results of the value entries. */
enum dv_value_result {
  DV_VALUE_OK = 0,
  DV_VALUE_BAD_PARAMETER = 1, /* a required pointer is null */
  DV_VALUE_INCOMPATIBLE = 2   /* the value's type does not fit the operation */
};

/* Conversion codes of api_value_to_string and api_value_from_string. */
enum dv_value_string_cvt {
  DV_CVT_SIMPLE = 0,
  DV_CVT_JSON_LITERAL = 1,
  DV_CVT_JSON_MAP = 2,
  DV_CVT_EXTENDED = 3
};

/* --- callbacks ------------------------------------------------------------------------------- */
typedef void (*dv_byte_receiver)(const uint8_t* bytes, uint32_t count, void* param);
typedef void (*dv_char_receiver)(const char* chars, uint32_t count, void* param);
typedef void (*dv_wchar_receiver)(const dv_wchar* chars, uint32_t count, void* param);
/* Element enumerator of api_select_elements: non-zero continues. */
typedef int32_t (*dv_element_callback)(DV_HELEMENT e, void* param);
/* Value enumerator of api_value_enum_elements: non-zero continues. */
typedef int32_t (*dv_value_enumerator)(void* param, const dv_value* key, const dv_value* item);
/* A native function inside a value: invoke(tag, argc, argv, result). */
typedef void (*dv_functor_invoke)(void* tag, uint32_t argc, const dv_value* argv, dv_value* result);
typedef void (*dv_functor_release)(void* tag);
/* The host's comparator of api_sort_elements. */
typedef int32_t (*dv_element_comparator)(DV_HELEMENT a, DV_HELEMENT b, void* param);
/* The host's resource loader of application command 4. */
typedef void (*dv_resource_loader)(const dv_wchar* url, const uint8_t** data, uint32_t* count);
/* The host's debug output: (param, subsystem, severity, text, length). */
typedef void (*dv_debug_output_proc)(void* param, uint32_t subsystem, uint32_t severity, const dv_wchar* text,
                                      uint32_t length);
/* The delegate of api_create_window: (window, message, wparam, lparam,
 * delegate parameter, out handled). */
typedef intptr_t (*dv_window_delegate)(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                                       void* param, int32_t* handled);

/* --- records --------------------------------------------------------------------------------- */
typedef struct dv_point {
  int32_t x;
  int32_t y;
} dv_point;
typedef struct dv_size {
  int32_t cx;
  int32_t cy;
} dv_size;
typedef struct dv_rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} dv_rect;
typedef struct dv_http_param {
  const dv_wchar* name;
  const dv_wchar* value;
} dv_http_param;

/* Application commands (api_app_exec). */
enum dv_app_command {
  DV_APP_QUIT = 0,   /* arg1: exit code */
  DV_APP_RUN = 1,    /* runs the message loop; answers its exit code */
  DV_APP_START = 2,  /* arg1: count, arg2: const dv_wchar** texts */
  DV_APP_NOTHING = 3,
  DV_APP_RUN_SCRIPT = 4 /* arg1: script path or URL, arg2: dv_resource_loader */
};

/* Window commands (api_window_command). A command answers its own result (a state for
   DV_WINDOW_GET_STATE, 1 done or 0 not done for the others; 0 also for a placement), or one of
   the two failures below. */
enum dv_window_command_failure {
  DV_WINDOW_BAD_ARGUMENT = -1, /* an unknown command, or a missing cell or record */
  DV_WINDOW_REFUSED = -2       /* the handle is no engine window, or a cell or record has the wrong size */
};
enum dv_window_command {
  DV_WINDOW_SET_STATE = 1,      /* arg1: state (0 close), arg2: destroy flag with state 0 */
  DV_WINDOW_GET_STATE = 2,
  DV_WINDOW_ACTIVATE = 3,       /* arg1: bring to the foreground */
  DV_WINDOW_SET_PLACEMENT = 4,  /* arg1: dv_point* or null, arg2: dv_size* or null */
  DV_WINDOW_GET_PLACEMENT = 5,  /* as 4, written */
  DV_WINDOW_NATIVE_HANDLE = 20, /* arg1: uint32_t cell, arg2: its size (4) */
  DV_WINDOW_NATIVE_INFO = 21,   /* arg1: record, arg2: its size (80) */
  DV_WINDOW_HOST_GPU_DEVICE = 22
};

/* Window states. */
enum dv_window_state {
  DV_WINDOW_STATE_NA = 0,
  DV_WINDOW_STATE_SHOWN = 1,
  DV_WINDOW_STATE_MINIMIZED = 2,
  DV_WINDOW_STATE_MAXIMIZED = 3,
  DV_WINDOW_STATE_HIDDEN = 4,
  DV_WINDOW_STATE_FULL_SCREEN = 5
};

/* Engine options (api_set_option). */
enum dv_option {
  DV_OPTION_WINDOW_KNOWN = 1,
  DV_OPTION_HTTP_CONNECT_TIMEOUT = 2,
  DV_OPTION_UNKNOWN_CA = 3,
  DV_OPTION_TRANSPARENT_WINDOW = 6,
  DV_OPTION_SCRIPT_FEATURES = 8,
  DV_OPTION_GFX_LAYER = 9,
  DV_OPTION_DEBUG_MODE = 10,
  DV_OPTION_UX_THEMING = 11,
  DV_OPTION_LAYERED_WINDOW = 12,
  DV_OPTION_INIT_SCRIPT = 13,
  DV_OPTION_OWNED_WINDOWS = 14,
  DV_OPTION_MAX_HTTP_DATA_MIB = 15,
  DV_OPTION_LOGICAL_PIXELS = 16,
  DV_OPTION_UI_AUTOMATION = 17,
  DV_OPTION_INTERNAL_HTTP_CLIENT = 18,
  DV_OPTION_TOUCH = 19,
  /* Milliseconds a script may keep a window's thread busy while input or a
     close request waits (then it is stopped); 0: never stopped. Default 5000. */
  DV_OPTION_SCRIPT_TIME_LIMIT = 20
};

/* Creation flags of api_create_window. */
enum dv_window_flags {
  DV_WINDOW_CHILD = 0x1,
  DV_WINDOW_TITLEBAR = 0x2,
  DV_WINDOW_RESIZEABLE = 0x4,
  DV_WINDOW_TOOL = 0x8,
  DV_WINDOW_CONTROLS = 0x10,
  DV_WINDOW_GLASSY = 0x20,
  DV_WINDOW_ALPHA = 0x40,
  DV_WINDOW_MAIN = 0x80,
  DV_WINDOW_POPUP = 0x100,
  DV_WINDOW_ENABLE_DEBUG = 0x200,
  DV_WINDOW_OWNS_VM = 0x400
};

/* --- the table ------------------------------------------------------------------------------- */
typedef struct dv_api_table {
  uint32_t version; /* DV_API_VERSION */

  /* 0 - 27: windows and documents */
  const dv_wchar* (*api_class_name)(void);
  uint32_t (*api_get_version)(uint32_t index);
  int32_t (*api_data_ready_current)(DV_HWINDOW w, const dv_wchar* url, const uint8_t* data, uint32_t count);
  int32_t (*api_data_ready)(DV_HWINDOW w, const dv_wchar* url, const uint8_t* data, uint32_t count,
                            DV_HREQUEST request);
  intptr_t (*api_proc)(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  intptr_t (*api_proc_nd)(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t* handled);
  int32_t (*api_load_file)(DV_HWINDOW w, const dv_wchar* path_or_url);
  int32_t (*api_load_html)(DV_HWINDOW w, const uint8_t* html, uint32_t count, const dv_wchar* base_url);
  void (*api_set_callback)(DV_HWINDOW w, dv_host_callback callback, void* param);
  int32_t (*api_set_master_css)(const uint8_t* utf8, uint32_t count);
  int32_t (*api_append_master_css)(const uint8_t* utf8, uint32_t count);
  int32_t (*api_set_css)(DV_HWINDOW w, const uint8_t* utf8, uint32_t count, const dv_wchar* base_url,
                         const dv_wchar* media_type);
  int32_t (*api_set_media_type)(DV_HWINDOW w, const dv_wchar* media_type);
  int32_t (*api_set_media_vars)(DV_HWINDOW w, const dv_value* media);
  uint32_t (*api_get_min_width)(DV_HWINDOW w);
  uint32_t (*api_get_min_height)(DV_HWINDOW w, uint32_t width);
  /* Call a global function named by an identifier or dotted path, or evaluate script text: 1 when it
     ran and returned, 0 when the window has no script, the name names no function or the script threw
     (the result then holds the error's text). */
  int32_t (*api_call_function)(DV_HWINDOW w, const char* name, uint32_t argc, const dv_value* argv,
                               dv_value* result);
  int32_t (*api_eval)(DV_HWINDOW w, const dv_wchar* script, uint32_t length, dv_value* result);
  void (*api_update_window)(DV_HWINDOW w);
  int32_t (*api_stub_19)(uintptr_t a);
  int32_t (*api_set_option)(DV_HWINDOW w, uint32_t option, uintptr_t value);
  void (*api_get_ppi)(DV_HWINDOW w, uint32_t* px, uint32_t* py);
  int32_t (*api_stub_22)(uintptr_t a, uintptr_t b);
  int32_t (*api_render_on_d2d_target)(DV_HWINDOW w, void* target);
  int32_t (*api_get_d2d_factory)(void** cell);
  int32_t (*api_get_dwrite_factory)(void** cell);
  int32_t (*api_graphics_caps)(uint32_t* caps);
  int32_t (*api_set_home_url)(DV_HWINDOW w, const dv_wchar* url);
  void* reserved_28;
  void* reserved_29;
  DV_HWINDOW (*api_create_window)(uint32_t flags, const dv_rect* frame, dv_window_delegate delegate,
                                  void* delegate_param, DV_HWINDOW parent);
  void (*api_setup_debug_output)(DV_HWINDOW w, void* param, dv_debug_output_proc proc);

  /* 32 - 109: elements */
  int32_t (*api_use_element)(DV_HELEMENT e);
  int32_t (*api_unuse_element)(DV_HELEMENT e);
  int32_t (*api_get_root_element)(DV_HWINDOW w, DV_HELEMENT* out);
  int32_t (*api_get_focus_element)(DV_HWINDOW w, DV_HELEMENT* out);
  int32_t (*api_find_element)(DV_HWINDOW w, int32_t x, int32_t y, DV_HELEMENT* out);
  int32_t (*api_get_child_count)(DV_HELEMENT e, uint32_t* count);
  int32_t (*api_get_nth_child)(DV_HELEMENT e, uint32_t n, DV_HELEMENT* out);
  int32_t (*api_get_parent_element)(DV_HELEMENT e, DV_HELEMENT* out);
  int32_t (*api_get_element_html)(DV_HELEMENT e, int32_t outer, dv_byte_receiver rcv, void* param);
  int32_t (*api_get_element_text)(DV_HELEMENT e, dv_wchar_receiver rcv, void* param);
  int32_t (*api_set_element_text)(DV_HELEMENT e, const dv_wchar* text, uint32_t length);
  int32_t (*api_get_attribute_count)(DV_HELEMENT e, uint32_t* count);
  int32_t (*api_get_nth_attribute_name)(DV_HELEMENT e, uint32_t n, dv_char_receiver rcv, void* param);
  int32_t (*api_get_nth_attribute_value)(DV_HELEMENT e, uint32_t n, dv_wchar_receiver rcv, void* param);
  int32_t (*api_get_attribute_by_name)(DV_HELEMENT e, const char* name, dv_wchar_receiver rcv, void* param);
  int32_t (*api_set_attribute_by_name)(DV_HELEMENT e, const char* name, const dv_wchar* value);
  int32_t (*api_clear_attributes)(DV_HELEMENT e);
  int32_t (*api_get_element_index)(DV_HELEMENT e, uint32_t* index);
  int32_t (*api_get_element_type)(DV_HELEMENT e, const char** tag);
  int32_t (*api_get_element_type_cb)(DV_HELEMENT e, dv_char_receiver rcv, void* param);
  int32_t (*api_get_style_attribute)(DV_HELEMENT e, const char* name, dv_wchar_receiver rcv, void* param);
  int32_t (*api_set_style_attribute)(DV_HELEMENT e, const char* name, const dv_wchar* value);
  int32_t (*api_get_element_location)(DV_HELEMENT e, dv_rect* out, uint32_t flags);
  int32_t (*api_scroll_to_view)(DV_HELEMENT e, uint32_t flags);
  int32_t (*api_update_element)(DV_HELEMENT e, int32_t repaint);
  int32_t (*api_refresh_element_area)(DV_HELEMENT e, dv_rect area);
  int32_t (*api_set_capture)(DV_HELEMENT e);
  int32_t (*api_release_capture)(DV_HELEMENT e);
  int32_t (*api_get_element_hwnd)(DV_HELEMENT e, DV_HWINDOW* out, int32_t root);
  int32_t (*api_combine_url)(DV_HELEMENT e, dv_wchar* buffer, uint32_t capacity);
  int32_t (*api_select_elements)(DV_HELEMENT e, const char* selector, dv_element_callback cb, void* param);
  int32_t (*api_select_elements_w)(DV_HELEMENT e, const dv_wchar* selector, dv_element_callback cb,
                                   void* param);
  int32_t (*api_select_parent)(DV_HELEMENT e, const char* selector, uint32_t depth, DV_HELEMENT* out);
  int32_t (*api_select_parent_w)(DV_HELEMENT e, const dv_wchar* selector, uint32_t depth, DV_HELEMENT* out);
  int32_t (*api_set_element_html)(DV_HELEMENT e, const uint8_t* html, uint32_t count, uint32_t where);
  int32_t (*api_get_element_uid)(DV_HELEMENT e, uint32_t* uid);
  int32_t (*api_get_element_by_uid)(DV_HWINDOW w, uint32_t uid, DV_HELEMENT* out);
  int32_t (*api_show_popup)(DV_HELEMENT popup, DV_HELEMENT anchor, uint32_t placement);
  int32_t (*api_show_popup_at)(DV_HELEMENT popup, int32_t x, int32_t y, uint32_t placement);
  int32_t (*api_hide_popup)(DV_HELEMENT e);
  int32_t (*api_get_element_state)(DV_HELEMENT e, uint32_t* state);
  int32_t (*api_set_element_state)(DV_HELEMENT e, uint32_t set, uint32_t clear, int32_t update);
  int32_t (*api_create_element)(const char* tag, const dv_wchar* text, DV_HELEMENT* out);
  int32_t (*api_clone_element)(DV_HELEMENT e, DV_HELEMENT* out);
  int32_t (*api_insert_element)(DV_HELEMENT e, DV_HELEMENT parent, uint32_t index);
  int32_t (*api_detach_element)(DV_HELEMENT e);
  int32_t (*api_delete_element)(DV_HELEMENT e);
  int32_t (*api_set_timer)(DV_HELEMENT e, uint32_t ms, uint32_t id);
  int32_t (*api_detach_event_handler)(DV_HELEMENT e, dv_element_proc proc, void* tag);
  int32_t (*api_attach_event_handler)(DV_HELEMENT e, dv_element_proc proc, void* tag);
  int32_t (*api_window_attach_event_handler)(DV_HWINDOW w, dv_element_proc proc, void* tag, uint32_t mask);
  int32_t (*api_window_detach_event_handler)(DV_HWINDOW w, dv_element_proc proc, void* tag);
  int32_t (*api_send_event)(DV_HELEMENT e, uint32_t code, DV_HELEMENT source, uintptr_t reason,
                            int32_t* handled);
  int32_t (*api_post_event)(DV_HELEMENT e, uint32_t code, DV_HELEMENT source, uintptr_t reason);
  int32_t (*api_call_behavior_method)(DV_HELEMENT e, void* params);
  int32_t (*api_request_element_data)(DV_HELEMENT e, const dv_wchar* url, uint32_t data_type,
                                      DV_HELEMENT initiator);
  int32_t (*api_http_request)(DV_HELEMENT e, const dv_wchar* url, uint32_t data_type, uint32_t method,
                              const dv_http_param* params, uint32_t count);
  int32_t (*api_get_scroll_info)(DV_HELEMENT e, dv_point* pos, dv_rect* view, dv_size* content);
  int32_t (*api_set_scroll_pos)(DV_HELEMENT e, int32_t x, int32_t y, int32_t smooth);
  int32_t (*api_get_element_intrinsic_widths)(DV_HELEMENT e, int32_t* min_width, int32_t* max_width);
  int32_t (*api_get_element_intrinsic_height)(DV_HELEMENT e, int32_t width, int32_t* height);
  int32_t (*api_is_element_visible)(DV_HELEMENT e, int32_t* visible);
  int32_t (*api_is_element_enabled)(DV_HELEMENT e, int32_t* enabled);
  int32_t (*api_sort_elements)(DV_HELEMENT e, uint32_t first, uint32_t end, dv_element_comparator cmp,
                               void* param);
  int32_t (*api_swap_elements)(DV_HELEMENT a, DV_HELEMENT b);
  int32_t (*api_traverse_ui_event)(uint32_t kind, void* record, int32_t* handled);
  int32_t (*api_call_script_method)(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc,
                                    dv_value* result);
  int32_t (*api_call_script_function)(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc,
                                      dv_value* result);
  int32_t (*api_eval_element_script)(DV_HELEMENT e, const dv_wchar* script, uint32_t length, dv_value* result);
  int32_t (*api_attach_hwnd_to_element)(DV_HELEMENT e, DV_HWINDOW child);
  int32_t (*api_element_query)(DV_HELEMENT e, int32_t* control_type);
  int32_t (*api_get_element_value)(DV_HELEMENT e, dv_value* out);
  int32_t (*api_set_element_value)(DV_HELEMENT e, const dv_value* val);
  int32_t (*api_get_element_script_value)(DV_HELEMENT e, dv_value* out, int32_t flag);
  int32_t (*api_stub_106)(uintptr_t a, uintptr_t b, uintptr_t c);
  int32_t (*api_stub_107)(uintptr_t a, uintptr_t b);
  int32_t (*api_get_view_element)(DV_HWINDOW w, DV_HELEMENT* out);
  int32_t (*api_set_view_element)(DV_HWINDOW w, DV_HELEMENT e);

  /* 110 - 127: nodes */
  int32_t (*api_node_add_ref)(DV_HNODE n);
  int32_t (*api_node_release)(DV_HNODE n);
  int32_t (*api_node_cast_from_element)(DV_HELEMENT e, DV_HNODE* out);
  int32_t (*api_node_cast_to_element)(DV_HNODE n, DV_HELEMENT* out);
  int32_t (*api_node_first_child)(DV_HNODE n, DV_HNODE* out);
  int32_t (*api_node_last_child)(DV_HNODE n, DV_HNODE* out);
  int32_t (*api_node_next_sibling)(DV_HNODE n, DV_HNODE* out);
  int32_t (*api_node_prev_sibling)(DV_HNODE n, DV_HNODE* out);
  int32_t (*api_node_parent)(DV_HNODE n, DV_HELEMENT* out);
  int32_t (*api_node_nth_child)(DV_HNODE n, uint32_t index, DV_HNODE* out);
  int32_t (*api_node_children_count)(DV_HNODE n, uint32_t* count);
  int32_t (*api_node_type)(DV_HNODE n, uint32_t* type);
  int32_t (*api_node_get_text)(DV_HNODE n, dv_wchar_receiver rcv, void* param);
  int32_t (*api_node_set_text)(DV_HNODE n, const dv_wchar* text, uint32_t length);
  int32_t (*api_node_insert)(DV_HNODE target, uint32_t where, DV_HNODE n);
  int32_t (*api_node_remove)(DV_HNODE n, int32_t finalize);
  int32_t (*api_create_text_node)(const dv_wchar* text, uint32_t length, DV_HNODE* out);
  int32_t (*api_create_comment_node)(const dv_wchar* text, uint32_t length, DV_HNODE* out);

  /* 128 - 155: values */
  uint32_t (*api_value_init)(dv_value* v);
  uint32_t (*api_value_clear)(dv_value* v);
  int32_t (*api_value_compare)(const dv_value* a, const dv_value* b);
  uint32_t (*api_value_copy)(dv_value* dst, const dv_value* src);
  uint32_t (*api_value_isolate)(dv_value* v);
  uint32_t (*api_value_type)(const dv_value* v, uint32_t* type, uint32_t* units);
  uint32_t (*api_value_string_data)(const dv_value* v, const dv_wchar** chars, uint32_t* length);
  uint32_t (*api_value_string_data_set)(dv_value* v, const dv_wchar* chars, uint32_t length, uint32_t units);
  uint32_t (*api_value_int_data)(const dv_value* v, int32_t* out);
  uint32_t (*api_value_int_data_set)(dv_value* v, int32_t data, uint32_t type, uint32_t units);
  uint32_t (*api_value_int64_data)(const dv_value* v, int64_t* out);
  uint32_t (*api_value_int64_data_set)(dv_value* v, int64_t data, uint32_t type, uint32_t units);
  uint32_t (*api_value_float_data)(const dv_value* v, double* out);
  uint32_t (*api_value_float_data_set)(dv_value* v, double data, uint32_t type, uint32_t units);
  uint32_t (*api_value_binary_data)(const dv_value* v, const uint8_t** bytes, uint32_t* length);
  uint32_t (*api_value_binary_data_set)(dv_value* v, const uint8_t* bytes, uint32_t length, uint32_t type,
                                        uint32_t units);
  uint32_t (*api_value_elements_count)(const dv_value* v, int32_t* count);
  uint32_t (*api_value_nth_element_value)(const dv_value* v, int32_t n, dv_value* out);
  uint32_t (*api_value_nth_element_value_set)(dv_value* v, int32_t n, const dv_value* item);
  uint32_t (*api_value_nth_element_key)(const dv_value* v, int32_t n, dv_value* out);
  uint32_t (*api_value_enum_elements)(const dv_value* v, dv_value_enumerator cb, void* param);
  uint32_t (*api_value_set_value_to_key)(dv_value* v, const dv_value* key, const dv_value* item);
  uint32_t (*api_value_get_value_of_key)(const dv_value* v, const dv_value* key, dv_value* out);
  uint32_t (*api_value_to_string)(dv_value* v, uint32_t how);
  uint32_t (*api_value_from_string)(dv_value* v, const dv_wchar* chars, uint32_t length, uint32_t how);
  uint32_t (*api_value_invoke)(const dv_value* v, dv_value* self, uint32_t argc, const dv_value* argv,
                               dv_value* result, const dv_wchar* url);
  uint32_t (*api_value_native_functor_set)(dv_value* v, dv_functor_invoke invoke, dv_functor_release release,
                                           void* tag);
  int32_t (*api_value_is_native_functor)(const dv_value* v);

  void* reserved_156;
  void* reserved_157;
  void* reserved_158;
  void* reserved_159;

  /* 160 - 184 */
  void* (*api_create_archive)(const uint8_t* bytes, uint32_t count);
  int32_t (*api_archive_get)(void* archive, const dv_wchar* path, const uint8_t** data, uint32_t* count);
  int32_t (*api_archive_close)(void* archive);
  int32_t (*api_fire_event)(const void* event_record, int32_t post, int32_t* handled);
  void* (*api_get_callback_param)(DV_HWINDOW w);
  int32_t (*api_post_host_notification)(DV_HWINDOW w, uintptr_t first, uintptr_t second, uintptr_t unused);
  const void* (*api_get_graphics_api)(void);
  const void* (*api_get_request_api)(void);
  int32_t (*api_create_on_swap_chain)(DV_HWINDOW host, void* swap_chain);
  int32_t (*api_render_window)(DV_HWINDOW w, DV_HELEMENT e, int32_t flag);
  int32_t (*api_render_element_on_surface)(DV_HWINDOW w, DV_HELEMENT e, void* surface);
  intptr_t (*api_window_message)(uintptr_t a, uintptr_t b);
  uint64_t (*api_atom_value)(const char* name);
  int32_t (*api_atom_name_cb)(uint64_t atom, dv_char_receiver rcv, void* param);
  int32_t (*api_set_global_asset)(vom_asset_t* asset);
  int32_t (*api_get_element_asset)(DV_HELEMENT e, uint64_t class_atom, vom_asset_t** out);
  int32_t (*api_set_variable)(DV_HWINDOW w, const char* name, const dv_value* val);
  int32_t (*api_get_variable)(DV_HWINDOW w, const char* name, dv_value* out);
  int32_t (*api_element_unwrap)(const dv_value* v, DV_HELEMENT* out);
  int32_t (*api_element_wrap)(dv_value* v, DV_HELEMENT e);
  int32_t (*api_node_unwrap)(const dv_value* v, DV_HNODE* out);
  int32_t (*api_node_wrap)(dv_value* v, DV_HNODE n);
  int32_t (*api_release_global_asset)(vom_asset_t* asset);
  int32_t (*api_app_exec)(uint32_t command, uintptr_t arg1, uintptr_t arg2);
  int32_t (*api_window_command)(DV_HWINDOW w, uint32_t command, uintptr_t arg1, uintptr_t arg2);
} dv_api_table;

/* The one entry point: the main table, the same address on every call. */
const dv_api_table* api_get_table(void);

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_API_H */
