/* The engine's main function table: everything a host program or a native
 * extension asks of the engine goes through it.
 *
 * A program obtains the table once with api_get_table() and keeps the
 * pointer; the address never changes. The table starts with its version
 * word (DV_API_VERSION, in an 8-byte word) followed by DV_API_SLOTS entries
 * in a fixed order, slot n at byte offset 8 + 8 * n. An entry may be null
 * (slots 28, 29 and 156 to 159 always are): test before calling.
 *
 * The table as a contract: it only grows. An entry never moves, never
 * changes its parameters and never changes what it answers for what it
 * was given; a later engine adds entries at the end only. The version word
 * grows with every change a host could see (new slots, new codes or
 * answers, see DV_API_VERSION); the soname's first number
 * (libdravin.so.1) is raised only if this ever stops holding, so a program
 * built against an older header runs on a newer engine unchanged. A host
 * built against a newer header checks at run time what it was given:
 * api_get_version(DV_VERSION_TABLE) is the version word and
 * api_get_version(DV_VERSION_SLOTS) the number of slots (both 0 from an
 * engine older than version 10, which has 185 slots), and it calls slot n
 * only when n is below the slot count.
 *
 * Records. The records of the SDK's C headers that cross between host and
 * engine (the value record, the geometry records, the event records of
 * dravin_behaviors.h, the notification records of dravin_callbacks.h, the
 * graphics table's colour stop, the class records of dravin_om.h,
 * dravin_video.h and dravin_vulkan.h) never change their layout: each keeps
 * its fields, their order and its size for the life of the SDK (the sizes
 * of the records a host fills or reads are named: dv_record_size here and
 * in those headers). A later need for more is met by a new record with an
 * entry or a code of its own, never by growing one, so a record carries no
 * size of its own.
 *
 * Handles:
 * - windows are the native window handles of engine windows (pointer-sized);
 * - elements and nodes are 32-bit numbers of the engine's handle table, not
 *   addresses: a handle whose element has died names nothing and every
 *   entry answers DV_BAD_HANDLE for it. Handing one element out twice
 *   gives the same number. api_use_element keeps an element alive.
 *
 * Threads: a window belongs to the thread that made it (api_create_window)
 * and runs its loop (DV_APP_RUN on that thread); its documents, elements,
 * nodes, scripts and callbacks live there. Any number of threads may make
 * windows at once, each running its own loop. A window whose thread ends
 * while it is open (other than the process's first thread, the one that
 * runs main) ends with that thread, on it, as its destruction ends it.
 * Every entry may be called from any thread, and each does one of three
 * things:
 * - carried: the entries that take a window, or an element or node in a
 *   window, run their work on the window's thread - at once when called
 *   there (from a callback too), else posted there while the caller waits.
 *   That is every such entry, the reading ones (api_get_child_count,
 *   api_get_element_text, api_get_attribute_by_name, ...), api_window_command,
 *   api_set_callback, api_set_home_url, api_get_ppi, the window options of
 *   api_set_option and api_unuse_element included; their receivers and
 *   callbacks are called on the window's thread while the caller waits. A
 *   caller's hold on an element ends on the element's thread as well.
 *   A carried call does nothing and answers its failure (DV_FAILED; 0 for
 *   the boolean entries; DV_WINDOW_NOT_TAKEN for api_window_command;
 *   DV_NOT_HANDLED for api_eval_element_script; nothing for the void ones)
 *   when the window's thread did not take it: at once when that thread is
 *   itself waiting for the caller's (directly, or through other threads'
 *   carried calls: two threads that call each other's windows never
 *   deadlock, the second wait is refused), at once when the window is
 *   destroyed while the call waits, and after 20 seconds (the engine's
 *   call limit) when that thread stays busy - a handler that does not
 *   return, a thread blocked in the host's own code, a thread that stopped
 *   running its loop.
 * - posted: api_post_event, api_fire_event with post set, and
 *   api_post_host_notification queue their work for the window's thread and
 *   return at once.
 * - refused elsewhere: api_proc and api_proc_nd on an engine window do
 *   nothing off its thread (0, *handled 0); api_data_ready_current answers
 *   0 off it (the request on offer is its callback's); DV_APP_LOOP_* answer
 *   DV_APP_LOOP_REFUSED off the thread of the host's loop.
 * The rest run on the caller's thread: api_use_element and api_node_add_ref
 *   (a counted use, safe from any thread), the value entries (a value that holds
 *   a script object carries each operation on it to that object's thread),
 *   the archives, the master style sheets, the process-wide options and
 *   debug output, atoms and global assets (of the caller's thread's script
 *   runtime), api_create_window (the caller's thread becomes the window's),
 *   api_app_exec (DV_APP_RUN runs the caller's loop; DV_APP_QUIT ends the
 *   caller's loop, or every loop from a thread that runs none;
 *   DV_APP_SHUTDOWN belongs on the thread that ran the loop, after it) -
 *   and every entry on an element or node in no window: such a node has no
 *   thread of its own until it is inserted into a window's document, and
 *   the host must not use one from two threads at once.
 *
 * Answers: each entry's comment in the table says what it answers. Entries
 * of int32_t answering "Codes" answer enum dv_dom_result, and the codes
 * listed are all they can answer; entries marked "Boolean" answer 1 for done
 * and 0 for not done (the cases of 0 listed); the value entries answer enum
 * dv_value_result. A DV_FAILED (or 0) of a carried entry includes a call the
 * window's thread did not take (above). After DV_APP_SHUTDOWN every entry
 * answers as api_app_exec says. An exception a C++ host lets out of its
 * element procedure, host callback, window delegate, comparator, enumerator
 * or native function ends at the engine's edge: that call answers "not
 * handled" (0, undefined; an enumerator's walk stops; the delegate's
 * message goes to the engine) and one line on the debug output (severity
 * 2) names it.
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

/* The table's version word: 9, the table of 185 slots; 10, the same slots,
   where the host loop's commands refuse another thread with
   DV_APP_LOOP_REFUSED (-2, apart from DV_APP_SHUT_DOWN's -1),
   api_get_version answers DV_VERSION_TABLE and DV_VERSION_SLOTS, a child
   window in a plain X parent tells DV_CHILD_FOCUS_LEAVING
   (dravin_callbacks.h), and DV_WINDOW_SET_PLACEMENT answers 1 when it
   placed the window. */
#define DV_API_VERSION 10u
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

/* The sizes of the records of this header (frozen, see "Records" above). */
enum dv_record_size {
  DV_SIZE_VALUE = 16,
  DV_SIZE_POINT = 8,
  DV_SIZE_SIZE = 8,
  DV_SIZE_RECT = 16,
  DV_SIZE_HTTP_PARAM = 16
};

/* Parts of api_get_version. */
enum dv_version_part {
  DV_VERSION_MAJOR = 0,    /* 1 */
  DV_VERSION_MINOR = 1,    /* 0 */
  DV_VERSION_PATCH = 2,    /* 0 */
  DV_VERSION_BUILD = 3,    /* 1 */
  DV_VERSION_REVISION = 4, /* the engine's revision */
  DV_VERSION_TABLE = 5,    /* the table's version word (DV_API_VERSION); 0 before version 10 */
  DV_VERSION_SLOTS = 6     /* the table's number of slots (DV_API_SLOTS); 0 before version 10 */
};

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
  DV_VALUE_BAD_PARAMETER = 1, /* a required pointer is null, a record's type is no dv_value_type, or an index is
                                 INT32_MIN or would make more than 2^20 items of a value that is no array */
  DV_VALUE_INCOMPATIBLE = 2   /* the value's type does not fit the operation */
};

/* Conversion codes of api_value_to_string and api_value_from_string. */
enum dv_value_string_cvt { DV_CVT_SIMPLE = 0, DV_CVT_JSON_LITERAL = 1, DV_CVT_JSON_MAP = 2, DV_CVT_EXTENDED = 3 };

/* --- callbacks ------------------------------------------------------------------------------- */
typedef void (*dv_byte_receiver)(const uint8_t* bytes, uint32_t count, void* param);
typedef void (*dv_char_receiver)(const char* chars, uint32_t count, void* param);
typedef void (*dv_wchar_receiver)(const dv_wchar* chars, uint32_t count, void* param);
/* Element enumerator of api_select_elements: 0 continues, non-zero stops the walk. */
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
/* The host's debug output: (param, subsystem, severity, text, length). The
 * subsystems: 0 documents and elements, 1 style expressions, 2 style sheets,
 * 3 scripts, 4 the engine itself, whose lines of severity 0 are its traces
 * (the default output shows them only in debug mode, DV_OPTION_DEBUG_MODE
 * set for the process); the severities: 0 information, 1 warning, 2 error. */
typedef void (*dv_debug_output_proc)(void* param, uint32_t subsystem, uint32_t severity, const dv_wchar* text,
                                     uint32_t length);
/* The delegate of api_create_window: (window, message, wparam, lparam,
 * delegate parameter, out handled). */
typedef intptr_t (*dv_window_delegate)(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam, void* param,
                                       int32_t* handled);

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
  /* arg1: exit code. On a thread that runs a loop (DV_APP_RUN, or the host's loop it steps) it ends that
     loop; on a thread that runs none (a host's worker) it ends every loop that runs, each thread's; with no
     loop running, the calling thread's next loop ends at once. */
  DV_APP_QUIT = 0,
  /* runs the calling thread's message loop (each thread that makes windows runs its own); answers its exit
     code */
  DV_APP_RUN = 1,
  DV_APP_START = 2, /* arg1: count, arg2: const dv_wchar** texts */
  DV_APP_NOTHING = 3,
  DV_APP_RUN_SCRIPT = 4, /* arg1: script path or URL, arg2: dv_resource_loader */
  /* A host that keeps its own loop (a toolkit's, a game's) runs the engine's
     through these three, on the thread that makes the windows, in place of
     DV_APP_RUN (docs/EMBEDDING.md shows a GLib host). The first thread that
     calls one of them is the host loop's; any other is refused
     (DV_APP_LOOP_REFUSED) and runs its own windows with DV_APP_RUN. */
  DV_APP_LOOP_DESCRIPTOR = 5, /* the descriptor to watch for reading: readable whenever the engine has work (its
                                 X events, work from other threads, its I/O, its next timer); the same on every
                                 call, the engine's to close */
  DV_APP_LOOP_TIMEOUT = 6,    /* the milliseconds the host may sleep before the next step without the descriptor
                                 waking it: -1 as long as it likes, 0 step now */
  DV_APP_LOOP_STEP = 7,       /* does what is ready and returns without waiting; arg1: int32_t* for the exit code
                                 of a quit (or null); answers enum dv_app_loop_step */
  DV_APP_SHUTDOWN = 8         /* ends the engine: see api_app_exec */
};

/* Answers of DV_APP_LOOP_STEP. */
enum dv_app_loop_step {
  DV_APP_LOOP_GOES_ON = 0, /* nothing ended: watch the descriptor again */
  DV_APP_LOOP_QUIT = 1,    /* the quit message was taken (DV_APP_QUIT, the main window's end): the loop is over */
  DV_APP_LOOP_REFUSED = -2 /* called on another thread than the host loop's (the first caller's); nothing done.
                              The descriptor and time-out commands answer it too. (Before version 10: -1.) */
};
/* What api_app_exec answers for every command once the engine has ended (the loop's commands
   included: apart from DV_APP_LOOP_REFUSED). */
enum dv_app_answer { DV_APP_SHUT_DOWN = -1 };

/* Window commands (api_window_command). A command answers its own result (a state for
   DV_WINDOW_GET_STATE, 0 for DV_WINDOW_GET_PLACEMENT, 1 done or 0 not done for the others), or one
   of the failures below. A placement is on the screen for a top-level window and in its parent's
   coordinates for a child window (DV_WINDOW_CHILD), another program's window's too, as the frame it
   was made with. */
enum dv_window_command_failure {
  DV_WINDOW_BAD_ARGUMENT = -1, /* an unknown command, or a missing cell or record */
  DV_WINDOW_REFUSED = -2,      /* the handle is no engine window, or a cell or record has the wrong size */
  DV_WINDOW_NOT_TAKEN = -3     /* from another thread: the window's thread did not take the command (see
                                  "Threads" above); nothing was done */
};
enum dv_window_command {
  DV_WINDOW_SET_STATE = 1, /* arg1: state (0 close), arg2: destroy flag with state 0 */
  DV_WINDOW_GET_STATE = 2,
  DV_WINDOW_ACTIVATE = 3,       /* arg1: bring to the foreground; a child of another program's plain window (no
                                   embedder) takes the keys */
  DV_WINDOW_SET_PLACEMENT = 4,  /* arg1: dv_point* or null, arg2: dv_size* or null */
  DV_WINDOW_GET_PLACEMENT = 5,  /* as 4, written */
  DV_WINDOW_NATIVE_HANDLE = 20, /* arg1: uint32_t cell, arg2: its size (4) */
  DV_WINDOW_NATIVE_INFO = 21,   /* arg1: vulkan_window_state (dravin_vulkan.h), arg2: its size */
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
  DV_OPTION_SCRIPT_TIME_LIMIT = 20,
  /* MiB of GL memory (buffers, textures, renderbuffers) one WebGL canvas may
     hold; past it its calls fail with GL_OUT_OF_MEMORY. Read when a canvas
     starts. Default 256. */
  DV_OPTION_WEBGL_MEMORY_MIB = 21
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
  DV_WINDOW_OWNS_VM = 0x400,
  /* Without a display (no DISPLAY, or no X server there) api_create_window answers null; with this flag
     it makes a window in memory instead, which lays out, paints into memory and runs scripts but is never
     seen. With a display the flag changes nothing. */
  DV_WINDOW_HEADLESS = 0x800
};

/* --- codes the element entries take ------------------------------------------------------- */

/* Kinds of requested data: the data_type of api_request_element_data,
   api_http_request and of the request records (dv_load_data, dv_data_loaded,
   dv_data_arrived_params). Any other code is a kind the engine does not know. */
enum dv_data_type {
  DV_DATA_HTML = 0, /* a document or frame content */
  DV_DATA_IMAGE = 1,
  DV_DATA_STYLE = 2, /* a style sheet */
  DV_DATA_CURSOR = 3,
  DV_DATA_SCRIPT = 4,
  DV_DATA_RAW = 5, /* bytes for the requester, of any type */
  DV_DATA_FONT = 6,
  DV_DATA_AUDIO = 7
};

/* Request methods of api_http_request. The plain forms answer DV_OK whatever becomes of the
   request; the checked forms DV_OK when it was accepted, DV_FAILED when it
   was refused; any other code makes no request (DV_BAD_PARAMETER). */
enum dv_http_method { DV_HTTP_GET = 0, DV_HTTP_POST = 1, DV_HTTP_GET_CHECKED = 2, DV_HTTP_POST_CHECKED = 3 };

/* Flags of api_get_element_location: one box OR one coordinate space. The
   rectangle written has its right and bottom edges exclusive. */
enum dv_location_flags {
  /* the coordinate space, bits 0-3; any other value: as DV_LOCATION_SELF */
  DV_LOCATION_WINDOW = 0x0,   /* the window that shows the element (a popup's own window) */
  DV_LOCATION_DOCUMENT = 0x1, /* the element's document */
  DV_LOCATION_SELF = 0x2,     /* the element itself: no offset */
  DV_LOCATION_PARENT = 0x3,   /* the element's layout parent (relative offsets included) */
  DV_LOCATION_VIEW = 0x4,     /* the window's client area */
  /* the box, bits 4-7; any other value: the content box */
  DV_LOCATION_CONTENT_BOX = 0x00,
  DV_LOCATION_PADDING_BOX = 0x10,
  DV_LOCATION_BORDER_BOX = 0x20,
  DV_LOCATION_MARGIN_BOX = 0x30,
  DV_LOCATION_ICON = 0x50,      /* where the element's icon was drawn; its content box without layout */
  DV_LOCATION_CLIENT_BOX = 0x60 /* the box inside the scroll bars */
};

/* Flags of api_scroll_to_view; other bits are ignored. */
enum dv_scroll_flags {
  DV_SCROLL_TO_START = 0x01, /* align the element with the start of its scroll area, else the nearest edge */
  DV_SCROLL_SMOOTH = 0x10    /* animate, else jump */
};

/* Positions of api_set_element_html. Any other code parses nothing and answers DV_OK. */
enum dv_html_position {
  DV_HTML_REPLACE_CONTENT = 0, /* the element's children are replaced */
  DV_HTML_PREPEND = 1,         /* before its first child */
  DV_HTML_APPEND = 2,          /* after its last child */
  DV_HTML_REPLACE_ELEMENT = 3, /* the element itself is replaced */
  DV_HTML_BEFORE = 4,          /* before the element, in its parent */
  DV_HTML_AFTER = 5            /* after the element, in its parent */
};

/* Kinds of node answered by api_node_type. */
enum dv_node_type { DV_NODE_ELEMENT = 0, DV_NODE_TEXT = 1, DV_NODE_COMMENT = 2 };

/* Positions of api_node_insert; any other code inserts nothing and answers DV_OK. */
enum dv_node_position {
  DV_NODE_BEFORE = 0, /* before the target, in its parent */
  DV_NODE_AFTER = 1,  /* after the target, in its parent */
  DV_NODE_APPEND = 2, /* the target's last child (the target an element) */
  DV_NODE_PREPEND = 3 /* the target's first child */
};

/* Placement of api_show_popup and api_show_popup_at: each 16-bit half of the
   code is one reference point (the low half the anchor's, the high half the
   popup's, as the popup placement properties of style sheets name them).
   api_show_popup_at sets the high half to 0xFFFF: the popup is placed at the
   point. A code of 0 takes both halves from the popup's style, else the
   anchor's, else DV_POPUP_AT_TAIL. Points 1-9 follow a numeric keypad. */
enum dv_popup_point {
  DV_POPUP_DEFAULT = 0,
  DV_POPUP_BOTTOM_LEFT = 1,
  DV_POPUP_BOTTOM_CENTER = 2,
  DV_POPUP_BOTTOM_RIGHT = 3,
  DV_POPUP_MIDDLE_LEFT = 4,
  DV_POPUP_MIDDLE_CENTER = 5,
  DV_POPUP_MIDDLE_RIGHT = 6,
  DV_POPUP_TOP_LEFT = 7,
  DV_POPUP_TOP_CENTER = 8,
  DV_POPUP_TOP_RIGHT = 9,
  DV_POPUP_AT_TAIL = 18, /* below the anchor ("at-bottom" too) */
  DV_POPUP_AT_START = 20,
  DV_POPUP_AT_END = 22,
  DV_POPUP_AT_HEAD = 24, /* above the anchor ("at-top" too) */
  DV_POPUP_AT_POINT = 0xFFFF
};

/* --- event codes -------------------------------------------------------------------------- */
/* The code word of the event records (dravin_behaviors.h) and of
   api_send_event, api_post_event, api_fire_event and api_traverse_ui_event:
   the event's code in bits 0-11, with DV_EVENT_SINKING (0x8000) while it
   travels from the root down and DV_EVENT_HANDLED (0x10000) once handled.
   The entries hand codes on unchanged: a code not listed reaches handlers as
   it is. Names in quotes are the events' script names. */

/* Mouse events (group DV_HANDLE_MOUSE, dv_mouse_params). */
enum dv_mouse_event {
  DV_MOUSE_ENTER = 0,
  DV_MOUSE_LEAVE = 1,
  DV_MOUSE_MOVE = 2,
  DV_MOUSE_UP = 3,
  DV_MOUSE_DOWN = 4,
  DV_MOUSE_DOUBLE_CLICK = 5,
  DV_MOUSE_WHEEL = 6, /* the button word's low half holds the delta, 120 a notch */
  DV_MOUSE_TICK = 7,  /* repeats while a button stays down */
  DV_MOUSE_IDLE = 8,  /* the pointer rested */
  DV_MOUSE_TRIPLE_CLICK = 15,
  DV_MOUSE_OUT = 252,
  DV_MOUSE_OVER = 253,
  DV_MOUSE_DRAG_REQUEST = 254,
  DV_MOUSE_CLICK = 255,
  DV_MOUSE_HIT_TEST = 4094
};

/* Buttons of dv_mouse_params.button_state: one bit each, the main button first. */
enum dv_mouse_button { DV_MOUSE_BUTTON_MAIN = 0x1, DV_MOUSE_BUTTON_SECOND = 0x2, DV_MOUSE_BUTTON_THIRD = 0x4 };

/* Key events (group DV_HANDLE_KEY, dv_key_params; key_code is the key's
   code for down and up, the character for DV_KEY_CHAR). */
enum dv_key_event {
  DV_KEY_DOWN = 0,
  DV_KEY_UP = 1,
  DV_KEY_CHAR = 2,
  DV_KEY_COMPOSITION_UPDATE = 3,
  DV_KEY_COMPOSITION_END = 4,
  DV_KEY_COMPOSITION_START = 5
};

/* Focus events (group DV_HANDLE_FOCUS, dv_focus_params). */
enum dv_focus_event {
  DV_FOCUS_OUT = 0, /* "focusout": the focus left the element or an element inside it */
  DV_FOCUS_IN = 1,  /* "focusin": the focus came to the element or an element inside it */
  DV_FOCUS_GOT = 2, /* "focus": the element itself got the focus */
  DV_FOCUS_LOST = 3 /* "blur" */
};

/* Modifier keys of the alt_state words of mouse and key records. */
enum dv_key_state {
  DV_KEY_STATE_CONTROL = 0x1,
  DV_KEY_STATE_SHIFT = 0x2,
  DV_KEY_STATE_ALT = 0x4,
  DV_KEY_STATE_COMMAND = 0x10,
  DV_KEY_STATE_EXTENDED = 0x20, /* one of the keyboard's extended keys */
  DV_KEY_STATE_SYNTHESISED = 0x40
};

/* Behavior events (group DV_HANDLE_BEHAVIOR_EVENT, dv_behavior_event_params). */
enum dv_behavior_event {
  DV_EVENT_BUTTON_CLICK = 0,         /* "click" of a button */
  DV_EVENT_BUTTON_PRESS = 1,         /* "press" */
  DV_EVENT_BUTTON_STATE_CHANGED = 2, /* "input": a check box or radio */
  DV_EVENT_EDIT_CHANGING = 3,        /* "changing": before a text changes */
  DV_EVENT_EDIT_CHANGED = 4,         /* "input": a text changed */
  DV_EVENT_SELECTION_CHANGED = 5,    /* "input": a list's selection or an option's state */
  DV_EVENT_VALUE_CHANGED = 6,        /* "input": a date, time or calendar value */
  DV_EVENT_POPUP_REQUEST = 7,
  DV_EVENT_POPUP_READY = 8,
  DV_EVENT_POPUP_DISMISSED = 9,
  DV_EVENT_MENU_ITEM_CLICK = 11, /* "click" of a menu item */
  DV_EVENT_OTHER_INPUT = 13,     /* "input" as well */
  DV_EVENT_CONTEXT_MENU_SETUP = 15,
  DV_EVENT_CONTEXT_MENU = 16,
  DV_EVENT_VISUAL_STATE_CHANGE = 17,
  DV_EVENT_DISABLED_STATE_CHANGE = 18,
  DV_EVENT_POPUP_DISMISSING = 19,
  DV_EVENT_CONTENT_CHANGE = 21,
  DV_EVENT_CLICK = 22, /* "click" of any other element */
  DV_EVENT_CHANGE = 23,
  DV_EVENT_MEDIA_CHANGE = 24,
  DV_EVENT_INPUT_LANG_CHANGE = 25,
  DV_EVENT_CONTENT_MODIFICATION = 26,
  DV_EVENT_READONLY_STATE_CHANGE = 27,
  DV_EVENT_CURRENT_STATE_CHANGE = 29,
  DV_EVENT_IMAGE_LOAD = 30,
  DV_EVENT_IMAGE_ERROR = 31,
  DV_EVENT_INPUT = 32, /* "input" of any other element */
  DV_EVENT_SIZE_CHANGE = 33,
  DV_EVENT_NAVIGATE = 127,
  DV_EVENT_HYPERLINK_CLICK = 128, /* "click" of a link */
  DV_EVENT_PASTE_IMAGE = 141,
  DV_EVENT_PASTE_TEXT = 142,
  DV_EVENT_PASTE_HTML = 143,
  DV_EVENT_COLLAPSE = 144,
  DV_EVENT_EXPAND = 145,
  DV_EVENT_PASTE_REFUSED = 147, /* a paste past the editors' bound; data {size, limit} */
  DV_EVENT_STATE_CHANGE = 149,
  DV_EVENT_FORM_SUBMIT = 150,
  DV_EVENT_FORM_RESET = 151,
  DV_EVENT_DOCUMENT_COMPLETE = 152,
  DV_EVENT_HISTORY_STATE_CHANGE = 157,
  DV_EVENT_TOOLTIP_REQUEST = 159,
  DV_EVENT_ANIMATION = 160,  /* reason 0 end, 1 start, 2 loop */
  DV_EVENT_TRANSITION = 161, /* reason 0 end, 1 start */
  DV_EVENT_DOCUMENT_CREATED = 192,
  DV_EVENT_DOCUMENT_CLOSE_REQUEST = 193,
  DV_EVENT_DOCUMENT_CLOSE = 194, /* "close" and "unload" */
  DV_EVENT_DOCUMENT_READY = 195,
  DV_EVENT_DOCUMENT_PARSED = 196,
  DV_EVENT_DOCUMENT_BEFORE_UNLOAD = 198,
  DV_EVENT_VIDEO_READY = 209,
  DV_EVENT_VIDEO_START = 210,
  DV_EVENT_VIDEO_STOP = 211,
  DV_EVENT_VIDEO_COORDINATE = 214,
  DV_EVENT_VIDEO_FRAME_READY = 215,
  DV_EVENT_PAGINATION_START = 224,
  DV_EVENT_PAGINATION_PAGE = 225,
  DV_EVENT_PAGINATION_END = 226,
  DV_EVENT_CUSTOM = 240, /* an event that carries its own name */
  DV_EVENT_CONTENT_REQUIRED = 254
};

/* --- the table ------------------------------------------------------------------------------- */
typedef struct dv_api_table {
  uint32_t version; /* DV_API_VERSION */

  /* 0 - 27: windows and documents */
  /* The class name of the engine's child windows; null until the application object exists. */
  const dv_wchar* (*api_class_name)(void);
  /* index: enum dv_version_part (the SDK's version 1.0.0.1, the revision, the table's version word and
     slot count); 0 for any other index. */
  uint32_t (*api_get_version)(uint32_t index);
  /* Boolean. 1: the bytes become the data of the request the host callback is being offered now
     (DV_LOAD_DATA); data not null with count 0 serves it as empty content. 0: an unknown window, null data,
     or no request on offer. */
  int32_t (*api_data_ready_current)(DV_HWINDOW w, const dv_wchar* url, const uint8_t* data, uint32_t count);
  /* Boolean. 1: the request completed with the bytes (a request the host kept with DV_LOAD_DELAYED, or,
     when `request` names no live request of the window, a new one for the URL); 0: an unknown window, no
     bytes for a new request, or the window's thread did not take it. */
  int32_t (*api_data_ready)(DV_HWINDOW w, const dv_wchar* url, const uint8_t* data, uint32_t count,
                            DV_HREQUEST request);
  /* The message's result; a message the engine does not handle goes to the default procedure. */
  intptr_t (*api_proc)(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam);
  /* The message's result, *handled 1 when the engine handled it; 0 and nothing done without the cell; off the
     window's thread 0 with *handled 0, nothing done. */
  intptr_t (*api_proc_nd)(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t* handled);
  /* Boolean. 1: the document was read and shown, its scripts started; 0: an unknown window, a null or empty
     name, nothing found there, the host discarded or delayed it, or the document is still on its way from the
     network (it is shown when it arrives). */
  int32_t (*api_load_file)(DV_HWINDOW w, const dv_wchar* path_or_url);
  /* Boolean. 1: the bytes were shown as the window's document (null and 0 show an empty one); 0: an unknown
     window, a null text with a count (the shown document stays), a document that could not be made. */
  int32_t (*api_load_html)(DV_HWINDOW w, const uint8_t* html, uint32_t count, const dv_wchar* base_url);
  /* Replaces the window's host callback; nothing for an unknown window. */
  void (*api_set_callback)(DV_HWINDOW w, dv_host_callback callback, void* param);
  /* Boolean (this and the next): 0 for a null or empty text, else 1; the sheet is replaced or appended to. */
  int32_t (*api_set_master_css)(const uint8_t* utf8, uint32_t count);
  int32_t (*api_append_master_css)(const uint8_t* utf8, uint32_t count);
  /* Boolean. 1: the sheet applies to the window's document (its media type set first when given); 0: a null
     or empty text, an unknown window, no document. */
  int32_t (*api_set_css)(DV_HWINDOW w, const uint8_t* utf8, uint32_t count, const dv_wchar* base_url,
                         const dv_wchar* media_type);
  /* Boolean: 0 for a null type or an unknown window. */
  int32_t (*api_set_media_type)(DV_HWINDOW w, const dv_wchar* media_type);
  /* Boolean: 0 only for a null record. A record that is no map changes nothing; without a known window the
     process-wide variables are merged. */
  int32_t (*api_set_media_vars)(DV_HWINDOW w, const dv_value* media);
  /* In pixels (this and the next); 0 for an unknown window or one without a document. */
  uint32_t (*api_get_min_width)(DV_HWINDOW w);
  uint32_t (*api_get_min_height)(DV_HWINDOW w, uint32_t width);
  /* Call a global function named by an identifier or dotted path, or evaluate script text: 1 when it
     ran and returned, 0 when the window has no script, the name names no function, the script threw
     (the result then holds the error's text), or a null name or text was given (a null text with length
     0 is the empty script). */
  int32_t (*api_call_function)(DV_HWINDOW w, const char* name, uint32_t argc, const dv_value* argv, dv_value* result);
  int32_t (*api_eval)(DV_HWINDOW w, const dv_wchar* script, uint32_t length, dv_value* result);
  /* Lays out and paints what is pending, now. */
  void (*api_update_window)(DV_HWINDOW w);
  /* Answers 0 (this slot and slot 22). */
  int32_t (*api_stub_19)(uintptr_t a);
  /* Boolean: 1 for a process-wide option (the window is not looked at); a window option answers 0 for an
     unknown window; an unknown option 0. DV_OPTION_WINDOW_KNOWN answers whether the window is known. */
  int32_t (*api_set_option)(DV_HWINDOW w, uint32_t option, uintptr_t value);
  /* Writes the window's pixels per inch (96 for an unknown window); nothing without both cells. */
  void (*api_get_ppi)(DV_HWINDOW w, uint32_t* px, uint32_t* py);
  int32_t (*api_stub_22)(uintptr_t a, uintptr_t b);
  /* Answers 0: this platform draws with its vector back end only. */
  int32_t (*api_render_on_d2d_target)(DV_HWINDOW w, void* target);
  /* Boolean (this and the next): 1 leaves the cell null (this platform has no such factory); 0 for a null
     cell or one that is not null. */
  int32_t (*api_get_d2d_factory)(void** cell);
  int32_t (*api_get_dwrite_factory)(void** cell);
  /* Boolean: 0 for a null cell; else 1, *caps 1 once the application object exists (the vector back end), 0
     before. */
  int32_t (*api_graphics_caps)(uint32_t* caps);
  /* Boolean: 0 for an unknown window. */
  int32_t (*api_set_home_url)(DV_HWINDOW w, const dv_wchar* url);
  void* reserved_28;
  void* reserved_29;
  /* The new window's handle; null when it could not be made: no display to show it on (unless
     DV_WINDOW_HEADLESS), a parent handle that names no window, a delegate that answered its creation message
     (0x0001) with -1, or the engine has ended (DV_APP_SHUTDOWN). The
     parent is an engine window, or for a child window (DV_WINDOW_CHILD) also another program's X window, its
     id cast to the handle: the window is made inside it (docs/EMBEDDING.md). */
  /* clang-format off */
  DV_HWINDOW (*api_create_window)(uint32_t flags, const dv_rect* frame, dv_window_delegate delegate,
                                  void* delegate_param, DV_HWINDOW parent);
  /* clang-format on */
  /* A known window's diagnostics go to proc (a null proc clears it); any other handle replaces the process-
     wide output (a null proc silences it). */
  void (*api_setup_debug_output)(DV_HWINDOW w, void* param, dv_debug_output_proc proc);

  /* 32 - 109: elements */
  /* Codes: DV_OK, DV_BAD_HANDLE (this and the next; an unuse without a use changes nothing). */
  int32_t (*api_use_element)(DV_HELEMENT e);
  int32_t (*api_unuse_element)(DV_HELEMENT e);
  /* Codes (this and the next two): DV_OK (0 written for none), DV_BAD_WINDOW, DV_BAD_PARAMETER, DV_FAILED
     (the window's thread did not take it). */
  int32_t (*api_get_root_element)(DV_HWINDOW w, DV_HELEMENT* out);
  int32_t (*api_get_focus_element)(DV_HWINDOW w, DV_HELEMENT* out);
  int32_t (*api_find_element)(DV_HWINDOW w, int32_t x, int32_t y, DV_HELEMENT* out);
  /* Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE. */
  int32_t (*api_get_child_count)(DV_HELEMENT e, uint32_t* count);
  /* Codes: DV_OK, DV_BAD_PARAMETER (also n out of range), DV_BAD_HANDLE. */
  int32_t (*api_get_nth_child)(DV_HELEMENT e, uint32_t n, DV_HELEMENT* out);
  /* Codes: DV_OK (0 for the root), DV_BAD_PARAMETER, DV_BAD_HANDLE. */
  int32_t (*api_get_parent_element)(DV_HELEMENT e, DV_HELEMENT* out);
  /* Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE (this and the next). */
  int32_t (*api_get_element_html)(DV_HELEMENT e, int32_t outer, dv_byte_receiver rcv, void* param);
  int32_t (*api_get_element_text)(DV_HELEMENT e, dv_wchar_receiver rcv, void* param);
  /* Codes: DV_OK (a null text empties the element), DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_set_element_text)(DV_HELEMENT e, const dv_wchar* text, uint32_t length);
  /* Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE. */
  int32_t (*api_get_attribute_count)(DV_HELEMENT e, uint32_t* count);
  /* Codes: DV_OK, DV_BAD_PARAMETER (also n out of range), DV_BAD_HANDLE (this and the next). */
  int32_t (*api_get_nth_attribute_name)(DV_HELEMENT e, uint32_t n, dv_char_receiver rcv, void* param);
  int32_t (*api_get_nth_attribute_value)(DV_HELEMENT e, uint32_t n, dv_wchar_receiver rcv, void* param);
  /* Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE, DV_NOT_HANDLED (no such attribute; the receiver is not
     called). */
  int32_t (*api_get_attribute_by_name)(DV_HELEMENT e, const char* name, dv_wchar_receiver rcv, void* param);
  /* Codes: DV_OK (a null value removes; removing an unknown name changes nothing), DV_BAD_PARAMETER (no
     name, or setting a name the markup reader would not read as one attribute name), DV_BAD_HANDLE,
     DV_FAILED. Works on elements in no window too. */
  int32_t (*api_set_attribute_by_name)(DV_HELEMENT e, const char* name, const dv_wchar* value);
  /* Codes: DV_OK, DV_BAD_HANDLE. */
  int32_t (*api_clear_attributes)(DV_HELEMENT e);
  /* Codes: DV_OK (0 without a parent), DV_BAD_PARAMETER, DV_BAD_HANDLE. */
  int32_t (*api_get_element_index)(DV_HELEMENT e, uint32_t* index);
  /* Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE (this and the next); the tag stays valid for the process. */
  int32_t (*api_get_element_type)(DV_HELEMENT e, const char** tag);
  int32_t (*api_get_element_type_cb)(DV_HELEMENT e, dv_char_receiver rcv, void* param);
  /* The used value of a property as text ("--name": a custom property; an unknown name an empty text).
     Codes: DV_OK, DV_BAD_PARAMETER (no receiver, checked first), DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_get_style_attribute)(DV_HELEMENT e, const char* name, dv_wchar_receiver rcv, void* param);
  /* The run-time style: a null name drops all of it, a null value removes the property, "var(--name)" sets
     the element's variable. Codes: DV_OK, DV_BAD_HANDLE, DV_NO_VIEW, DV_BAD_PARAMETER (a var() value that is
     no CSS value), DV_FAILED. */
  int32_t (*api_set_style_attribute)(DV_HELEMENT e, const char* name, const dv_wchar* value);
  /* flags: enum dv_location_flags; right and bottom are exclusive (a 40 by 20 box is 40 by 20). Codes: DV_OK,
     DV_BAD_PARAMETER (no out, checked first), DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_get_element_location)(DV_HELEMENT e, dv_rect* out, uint32_t flags);
  /* flags: enum dv_scroll_flags. Codes (this, refresh and hwnd): DV_OK, DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED
     (and DV_BAD_PARAMETER for no out pointer of api_get_element_hwnd, checked first). */
  int32_t (*api_scroll_to_view)(DV_HELEMENT e, uint32_t flags);
  /* Restyles, re-measures and redraws e (repaint: its window at once). Codes (this and the capture entries):
     DV_OK, DV_BAD_HANDLE, DV_BAD_WINDOW (e is in no window), DV_FAILED. */
  int32_t (*api_update_element)(DV_HELEMENT e, int32_t repaint);
  /* area in e's own coordinates, right and bottom exclusive; an empty one (right <= left or bottom <= top) is
     all of e. */
  int32_t (*api_refresh_element_area)(DV_HELEMENT e, dv_rect area);
  int32_t (*api_set_capture)(DV_HELEMENT e);
  int32_t (*api_release_capture)(DV_HELEMENT e);
  /* *out: the window that shows e (a popup's own; with root set, the document's), or null. */
  int32_t (*api_get_element_hwnd)(DV_HELEMENT e, DV_HWINDOW* out, int32_t root);
  /* Combines the buffer's URL (read within capacity: a full buffer without a terminator holds capacity units)
     with the element's document's, cut to capacity - 1 units and terminated. Codes: DV_OK,
     DV_BAD_PARAMETER (no buffer or capacity), DV_BAD_HANDLE, DV_NO_VIEW (the element is in no document). */
  int32_t (*api_combine_url)(DV_HELEMENT e, dv_wchar* buffer, uint32_t capacity);
  /* Calls cb for each element below e matching the selector, in document order, until it answers non-zero;
     e itself is never passed. The matches are found before the first call, so cb may change the tree: a
     match that has left the search root by its turn is skipped. Each leading "<" starts the search one parent up.
     Narrow texts are UTF-8; a null selector is empty; one that does not compile matches nothing. Codes: DV_OK,
     DV_BAD_PARAMETER (no cb, checked first), DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_select_elements)(DV_HELEMENT e, const char* selector, dv_element_callback cb, void* param);
  int32_t (*api_select_elements_w)(DV_HELEMENT e, const dv_wchar* selector, dv_element_callback cb, void* param);
  /* *out: e or its nearest ancestor below the document element that matches; depth counts the elements
     tested (0 no limit); 0 for none (a selector that does not compile writes "wrong selector:" and the text
     on the debug output). Codes: DV_OK, DV_BAD_HANDLE, DV_BAD_PARAMETER (no selector or out), DV_NO_VIEW,
     DV_FAILED. */
  int32_t (*api_select_parent)(DV_HELEMENT e, const char* selector, uint32_t depth, DV_HELEMENT* out);
  int32_t (*api_select_parent_w)(DV_HELEMENT e, const dv_wchar* selector, uint32_t depth, DV_HELEMENT* out);
  /* where: enum dv_html_position (the places around e need a parent; without one nothing is parsed). Codes:
     DV_OK, DV_BAD_PARAMETER (no markup or count 0, checked first), DV_BAD_HANDLE, DV_BAD_WINDOW (e is in no
     window), DV_FAILED. */
  int32_t (*api_set_element_html)(DV_HELEMENT e, const uint8_t* html, uint32_t count, uint32_t where);
  /* Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE. */
  int32_t (*api_get_element_uid)(DV_HELEMENT e, uint32_t* uid);
  /* Codes: DV_OK, DV_BAD_PARAMETER (checked before the window), DV_BAD_WINDOW, DV_FAILED (no element has
     it, or the window's thread did not take it). */
  int32_t (*api_get_element_by_uid)(DV_HWINDOW w, uint32_t uid, DV_HELEMENT* out);
  /* placement: two enum dv_popup_point halves. Codes: DV_OK (whatever the window made of it),
     DV_BAD_HANDLE (the popup, then the anchor), DV_NO_VIEW (the popup is in no document), DV_BAD_WINDOW
     (its document has no window), DV_FAILED. */
  int32_t (*api_show_popup)(DV_HELEMENT popup, DV_HELEMENT anchor, uint32_t placement);
  int32_t (*api_show_popup_at)(DV_HELEMENT popup, int32_t x, int32_t y, uint32_t placement);
  /* Closes the popup e is shown in. Codes: DV_OK, DV_NOT_HANDLED (no popup around e), DV_BAD_HANDLE,
     DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_hide_popup)(DV_HELEMENT e);
  /* The low 32 state bits (the high ones are out of reach). Codes: DV_OK, DV_BAD_PARAMETER (checked first),
     DV_BAD_HANDLE. */
  int32_t (*api_get_element_state)(DV_HELEMENT e, uint32_t* state);
  /* Sets, then clears (a bit in both ends cleared); works in no window too. Codes: DV_OK, DV_BAD_HANDLE,
     DV_FAILED. */
  int32_t (*api_set_element_state)(DV_HELEMENT e, uint32_t set, uint32_t clear, int32_t update);
  /* A new element outside any document (any tag name gives one; a non-empty text becomes its only child),
     or a deep copy of e, with one use of its handle for the caller: api_unuse_element lets it go. Codes:
     DV_OK, DV_BAD_PARAMETER (no tag or out), DV_BAD_HANDLE (clone: checked before out), DV_FAILED. */
  int32_t (*api_create_element)(const char* tag, const dv_wchar* text, DV_HELEMENT* out);
  int32_t (*api_clone_element)(DV_HELEMENT e, DV_HELEMENT* out);
  /* Inserts e before parent's element child of that index (texts before it stay before it); an index not
     below the count appends. Codes: DV_OK, DV_BAD_HANDLE (either handle, or a parent in no window),
     DV_FAILED. */
  int32_t (*api_insert_element)(DV_HELEMENT e, DV_HELEMENT parent, uint32_t index);
  /* Takes e out of its parent (nothing without one); e lives while something holds it and may be inserted
     again. Delete takes it out for good. Codes (both): DV_OK, DV_BAD_HANDLE, DV_FAILED. */
  int32_t (*api_detach_element)(DV_HELEMENT e);
  int32_t (*api_delete_element)(DV_HELEMENT e);
  /* ms 0 stops the timer. Codes: DV_OK, DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED (the window's timers are all
     in use, or its thread did not take it). */
  int32_t (*api_set_timer)(DV_HELEMENT e, uint32_t ms, uint32_t id);
  /* Codes (this and the next): DV_OK, DV_BAD_HANDLE, DV_BAD_PARAMETER (no proc), DV_NO_VIEW, DV_FAILED
     (detach: the pair was never attached; both: the window's thread did not take it). */
  int32_t (*api_detach_event_handler)(DV_HELEMENT e, dv_element_proc proc, void* tag);
  int32_t (*api_attach_event_handler)(DV_HELEMENT e, dv_element_proc proc, void* tag);
  /* Codes: DV_OK, DV_BAD_WINDOW, DV_BAD_PARAMETER (no proc, or mask 0), DV_FAILED. */
  int32_t (*api_window_attach_event_handler)(DV_HWINDOW w, dv_element_proc proc, void* tag, uint32_t mask);
  /* Codes: DV_OK, DV_BAD_WINDOW, DV_BAD_PARAMETER (no proc), DV_FAILED (never attached, or the window's
     thread did not take it). */
  int32_t (*api_window_detach_event_handler)(DV_HWINDOW w, dv_element_proc proc, void* tag);
  /* code: enum dv_behavior_event; *handled, when given, says whether a handler took it. Codes (this and the
     next): DV_OK, DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_send_event)(DV_HELEMENT e, uint32_t code, DV_HELEMENT source, uintptr_t reason, int32_t* handled);
  int32_t (*api_post_event)(DV_HELEMENT e, uint32_t code, DV_HELEMENT source, uintptr_t reason);
  /* params starts with the method's code (enum dv_behavior_method). Codes: DV_OK (handled), DV_NOT_HANDLED,
     DV_BAD_HANDLE, DV_BAD_PARAMETER, DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_call_behavior_method)(DV_HELEMENT e, void* params);
  /* A load for the element (data_type: enum dv_data_type; the initiator may be 0); the load completes later.
     Codes (these two): DV_OK, DV_BAD_HANDLE, DV_BAD_PARAMETER (no URL; an unknown method), DV_NO_VIEW,
     DV_FAILED (a checked method the window did not take, or the window's thread did not take the call). */
  int32_t (*api_request_element_data)(DV_HELEMENT e, const dv_wchar* url, uint32_t data_type, DV_HELEMENT initiator);
  int32_t (*api_http_request)(DV_HELEMENT e, const dv_wchar* url, uint32_t data_type, uint32_t method,
                              const dv_http_param* params, uint32_t count);
  /* The scroll position, the client rectangle (right and bottom exclusive) and the content size. The entries
     down to api_sort_elements answer DV_OK, DV_BAD_HANDLE, DV_BAD_PARAMETER (a missing pointer), DV_NO_VIEW
     and DV_FAILED; the visibility and enabled entries check their pointer first. */
  int32_t (*api_get_scroll_info)(DV_HELEMENT e, dv_point* pos, dv_rect* view, dv_size* content);
  int32_t (*api_set_scroll_pos)(DV_HELEMENT e, int32_t x, int32_t y, int32_t smooth);
  int32_t (*api_get_element_intrinsic_widths)(DV_HELEMENT e, int32_t* min_width, int32_t* max_width);
  /* The content height when laid out at that content width. */
  int32_t (*api_get_element_intrinsic_height)(DV_HELEMENT e, int32_t width, int32_t* height);
  int32_t (*api_is_element_visible)(DV_HELEMENT e, int32_t* visible);
  int32_t (*api_is_element_enabled)(DV_HELEMENT e, int32_t* enabled);
  /* Sorts the element children [first, end) (each held to the count) by cmp, not stably; texts and
     comments keep their places between them. */
  int32_t (*api_sort_elements)(DV_HELEMENT e, uint32_t first, uint32_t end, dv_element_comparator cmp, void* param);
  /* Exchanges the two elements' places; a table row or cell with anything else is refused unreported.
     Codes: DV_OK, DV_BAD_HANDLE, DV_BAD_PARAMETER (the same element twice), DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_swap_elements)(DV_HELEMENT a, DV_HELEMENT b);
  /* kind: enum dv_ui_event_kind, record a dv_mouse_params (enum dv_mouse_event) or dv_key_params (enum
     dv_key_event); *handled says whether a handler took it. Codes: DV_OK, DV_BAD_PARAMETER (no record or
     cell, another kind), DV_BAD_HANDLE (the record's target), DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_traverse_ui_event)(uint32_t kind, void* record, int32_t* handled);
  /* Calls e's script method, or the global function a dotted path of identifiers reaches from the global
     object (the name is never evaluated as script); result may be null. A script exception goes to the
     document's error output. Codes: DV_OK, DV_BAD_HANDLE, DV_BAD_PARAMETER (no name), DV_NO_VIEW, DV_FAILED
     (no such function, it threw, or the window's thread did not take it). */
  int32_t (*api_call_script_method)(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc,
                                    dv_value* result);
  int32_t (*api_call_script_function)(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc,
                                      dv_value* result);
  /* Evaluates length units of script with e's script object as this. Codes: DV_OK, DV_BAD_HANDLE,
     DV_BAD_PARAMETER (no text), DV_NO_VIEW, DV_FAILED (it threw: reported to the document, result kept),
     DV_NOT_HANDLED (the window's thread did not take it). */
  int32_t (*api_eval_element_script)(DV_HELEMENT e, const dv_wchar* script, uint32_t length, dv_value* result);
  /* Binds a native child window (an X window of the host) to e; another handle replaces the one bound, 0
     unbinds. Codes: DV_OK (also 0 for an element in no window), DV_BAD_HANDLE, DV_NO_VIEW, DV_FAILED. */
  int32_t (*api_attach_hwnd_to_element)(DV_HELEMENT e, DV_HWINDOW child);
  /* The next four check their pointer first and answer DV_BAD_HANDLE for an element in no window too.
     Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE, DV_FAILED (no behavior or element has such a value, or
     the window's thread did not take it). */
  int32_t (*api_element_query)(DV_HELEMENT e, int32_t* control_type);
  int32_t (*api_get_element_value)(DV_HELEMENT e, dv_value* out);
  int32_t (*api_set_element_value)(DV_HELEMENT e, const dv_value* val);
  /* No script object of this engine answers it: DV_FAILED with *out undefined for a valid element. */
  int32_t (*api_get_element_script_value)(DV_HELEMENT e, dv_value* out, int32_t flag);
  /* Slots 106 and 107 always answer DV_FAILED. */
  int32_t (*api_stub_106)(uintptr_t a, uintptr_t b, uintptr_t c);
  int32_t (*api_stub_107)(uintptr_t a, uintptr_t b);
  /* Codes: DV_OK (0 for nothing highlighted), DV_BAD_WINDOW, DV_BAD_PARAMETER, DV_FAILED. */
  int32_t (*api_get_view_element)(DV_HWINDOW w, DV_HELEMENT* out);
  /* Highlights the element; 0 or a handle that names nothing clears. Codes: DV_OK, DV_BAD_WINDOW,
     DV_FAILED. */
  int32_t (*api_set_view_element)(DV_HWINDOW w, DV_HELEMENT e);

  /* 110 - 127: nodes */
  /* Node handles are element handles for elements (the same number). Handle 0 or a missing out pointer or
     receiver answers DV_BAD_PARAMETER; a handle that names nothing DV_BAD_HANDLE; a question that does not
     fit the node (no such neighbour or parent, not an element, not a text or comment) DV_NOT_HANDLED.
     add_ref and release: one use of the handle more or less (a release without a use changes nothing). */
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
  /* where: enum dv_node_position. Codes: DV_OK, DV_BAD_PARAMETER (a handle 0; an append or prepend to a
     node that is no element), DV_BAD_HANDLE (a handle that names nothing, or a node to insert that still has
     a place in a tree), DV_NO_VIEW (before or after a target without a parent), DV_FAILED. */
  int32_t (*api_node_insert)(DV_HNODE target, uint32_t where, DV_HNODE n);
  /* finalize non-zero: the node leaves for good (else it may be inserted again). */
  int32_t (*api_node_remove)(DV_HNODE n, int32_t finalize);
  /* A new node outside any tree, with one use of its handle for the caller (api_node_release lets it go).
     Codes (this and the next): DV_OK, DV_BAD_PARAMETER (no text, length 0, no out pointer), DV_FAILED. */
  int32_t (*api_create_text_node)(const dv_wchar* text, uint32_t length, DV_HNODE* out);
  int32_t (*api_create_comment_node)(const dv_wchar* text, uint32_t length, DV_HNODE* out);

  /* 128 - 155: values */
  /* The value entries answer enum dv_value_result: DV_VALUE_BAD_PARAMETER for a missing required pointer, a
     record whose type is no dv_value_type (only api_value_init takes such a record) or an index out of range,
     DV_VALUE_INCOMPATIBLE where the value's type does not fit, but for api_value_compare,
     api_value_from_string and api_value_is_native_functor. A negative index n counts as -n. */
  uint32_t (*api_value_init)(dv_value* v);
  uint32_t (*api_value_clear)(dv_value* v);
  /* -1 equal, 0 different, 1 (DV_VALUE_BAD_PARAMETER) a null record. */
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
  /* The number of units not read: 0 all read; length when nothing was (no record, no text, malformed text,
     an unknown conversion; the record is left as it was). */
  uint32_t (*api_value_from_string)(dv_value* v, const dv_wchar* chars, uint32_t length, uint32_t how);
  uint32_t (*api_value_invoke)(const dv_value* v, dv_value* self, uint32_t argc, const dv_value* argv, dv_value* result,
                               const dv_wchar* url);
  uint32_t (*api_value_native_functor_set)(dv_value* v, dv_functor_invoke invoke, dv_functor_release release,
                                           void* tag);
  /* Boolean. */
  int32_t (*api_value_is_native_functor)(const dv_value* v);

  void* reserved_156;
  void* reserved_157;
  void* reserved_158;
  void* reserved_159;

  /* 160 - 184 */
  /* The archive; null for no bytes or bytes that are no archive. The bytes must outlive it. */
  void* (*api_create_archive)(const uint8_t* bytes, uint32_t count);
  /* Boolean (this and the next): 0 for a null argument or nothing at the path, and for a handle that names no
     open archive (closed already, or never made by api_create_archive). An item packed empty answers 1 with
     *count 0 and *data not null, so a host can tell it from a missing one. */
  int32_t (*api_archive_get)(void* archive, const dv_wchar* path, const uint8_t** data, uint32_t* count);
  int32_t (*api_archive_close)(void* archive);
  /* The record is a dv_behavior_event_params; target 0 sends it to every window. *handled, when given, says
     whether a handler took it. Codes: DV_OK, DV_BAD_PARAMETER, DV_BAD_HANDLE (a target that names nothing),
     DV_NO_VIEW, DV_FAILED (a sent event the target's window did not take in time). */
  int32_t (*api_fire_event)(const void* event_record, int32_t post, int32_t* handled);
  /* The parameter given with the window's host callback; null for none or an unknown window. */
  void* (*api_get_callback_param)(DV_HWINDOW w);
  /* Posts to the window's thread a DV_POSTED_NOTIFICATION of the two numbers for the window's host callback;
     nothing for an unknown window or one without a callback. Answers 0. Slots 168 to 170 answer 0: not
     provided by this build, and 171 0. */
  int32_t (*api_post_host_notification)(DV_HWINDOW w, uintptr_t first, uintptr_t second, uintptr_t unused);
  /* The graphics table (const dv_graphics_api*, dravin_graphics_api.h) and the request table
     (const dv_request_api*, dravin_request_api.h); the same address on every call. */
  const void* (*api_get_graphics_api)(void);
  const void* (*api_get_request_api)(void);
  int32_t (*api_create_on_swap_chain)(DV_HWINDOW host, void* swap_chain);
  int32_t (*api_render_window)(DV_HWINDOW w, DV_HELEMENT e, int32_t flag);
  int32_t (*api_render_element_on_surface)(DV_HWINDOW w, DV_HELEMENT e, void* surface);
  intptr_t (*api_window_message)(uintptr_t a, uintptr_t b);
  /* 0 for a null name. */
  uint64_t (*api_atom_value)(const char* name);
  /* Boolean: 0 for atom 0 or no receiver; at most 63 characters reach the receiver. */
  int32_t (*api_atom_name_cb)(uint64_t atom, dv_char_receiver rcv, void* param);
  /* Boolean (this and api_release_global_asset): 0 for an asset whose passport names nothing, or,
     releasing, one that is not set. */
  int32_t (*api_set_global_asset)(vom_asset_t* asset);
  /* *out: the asset of e's first behavior whose passport has that class-name atom (no reference added).
     Codes: DV_OK, DV_BAD_HANDLE, DV_BAD_PARAMETER (atom 0 or no out), DV_NO_VIEW, DV_FAILED (none has). */
  int32_t (*api_get_element_asset)(DV_HELEMENT e, uint64_t class_atom, vom_asset_t** out);
  /* Window 0 sets the runtime's variable that scripts made afterwards see. Codes: DV_OK, DV_BAD_PARAMETER
     (no or empty name, no value), DV_BAD_WINDOW, DV_FAILED (the window's document runs no script, the
     global scope refused the name, or the window's thread did not take it). */
  int32_t (*api_set_variable)(DV_HWINDOW w, const char* name, const dv_value* val);
  /* Codes: DV_OK, DV_BAD_WINDOW (window 0 included), DV_BAD_PARAMETER, DV_FAILED (no script, no such
     variable, or the window's thread did not take it). */
  int32_t (*api_get_variable)(DV_HWINDOW w, const char* name, dv_value* out);
  /* Codes (unwrap): DV_OK, DV_BAD_PARAMETER, DV_FAILED (the value holds no element, or no node). Codes
     (wrap): DV_OK (a handle that names nothing gives undefined), DV_BAD_PARAMETER (no record, or handle 0). */
  int32_t (*api_element_unwrap)(const dv_value* v, DV_HELEMENT* out);
  int32_t (*api_element_wrap)(dv_value* v, DV_HELEMENT e);
  int32_t (*api_node_unwrap)(const dv_value* v, DV_HNODE* out);
  int32_t (*api_node_wrap)(dv_value* v, DV_HNODE n);
  int32_t (*api_release_global_asset)(vom_asset_t* asset);
  /* By command (enum dv_app_command): DV_APP_QUIT 0 (the running loop ends); DV_APP_RUN the loop's exit
     code; DV_APP_START boolean; DV_APP_RUN_SCRIPT the exit code the script's loop ended with, else 0 (0 too
     for a name that gives no URL), 1 when the script threw at its start or named a file that is not there;
     DV_APP_LOOP_DESCRIPTOR the descriptor, -1 when none can be made; DV_APP_LOOP_TIMEOUT the milliseconds;
     DV_APP_LOOP_STEP enum dv_app_loop_step; these three DV_APP_LOOP_REFUSED on another thread than the host
     loop's; DV_APP_NOTHING and an unknown command 0.
     DV_APP_SHUTDOWN ends the engine for the rest of the process: every window is destroyed on its own thread (each
     hears DV_ENGINE_DESTROYED), its documents, scripts and requests with it, and every use of a handle the host
     still holds is given back (elements it made or kept end). It answers 1 when every window closed, 0 when a
     window's thread did not take its close (that window stays). Call it on the thread that runs the loop, after the
     loop; called from a handler or another thread while the loop runs, it ends the windows the same way (the main
     window's end ends the loop). From then on: every command answers DV_APP_SHUT_DOWN; api_create_window answers
     null and every window entry answers as for an unknown window (DV_BAD_WINDOW, 0, null, DV_WINDOW_REFUSED); every
     element, node and graphics handle names nothing (DV_BAD_HANDLE, 0); the entries that make elements or nodes, and
     those of window 0's variables, global assets and atoms, answer DV_FAILED or 0. The value entries, the archives
     and the master style sheet work on as before: they hold only the host's own data. */
  int32_t (*api_app_exec)(uint32_t command, uintptr_t arg1, uintptr_t arg2);
  /* See enum dv_window_command: a state, 1 done or 0 not done, or a dv_window_command_failure. */
  int32_t (*api_window_command)(DV_HWINDOW w, uint32_t command, uintptr_t arg1, uintptr_t arg2);
} dv_api_table;

/* The one entry point: the main table, the same address on every call. */
const dv_api_table* api_get_table(void);

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_API_H */
