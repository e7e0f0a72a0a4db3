// html::event and its kinds: every input, notification and command that
// travels through a document.
//
// An event carries a command word (the code within its group in the low 12
// bits, and the phase and result flags), the element it is addressed to, a
// free data value, the modifier keys at the moment it was made and a link to
// the script object that wraps it. Each kind adds its own fields and answers
// the queries of the base, so that the traversal, the handlers of elements
// and behaviors, the script bindings and the C interface read any event
// through `html::event`.
//
// This header is the one home of the event groups, of every group's codes
// and of the mouse buttons (the key codes and the key-state bits are in
// html_key_codes.h): no other file defines them again, and
// html_sdk_codes.cpp ties them to the host interface's spelling.
//
// Senders build events on the stack and dispatch them; an event that must
// outlive the call (a posted event, one a script keeps) is copied to the heap
// with `clone`. A copy never takes the source's current target or script
// proxy. When an event that a script proxy wraps is destroyed, the proxy
// first takes a heap copy of it, so the script keeps reading the event's
// last values.
#pragma once

#include <cstdint>

#include "engine/gool/gool_cursor.h"
#include "engine/gool/gool_geom.h"
#include "engine/html/base/html_script.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_key_codes.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

class element;
class event_target;
class event_proxy;
class subscription;

// The parts of the command word: the code within its group, and the phase
// and result flags around it. Plain constants, not an enumeration, so that a
// flag joins a code of any of the code enumerations below ("SINKING |
// MOUSE_DOWN") as one unsigned word.
inline constexpr uint32_t EVENT_CODE_MASK = 0xFFF;
// The event travels from the root down to its target.
inline constexpr uint32_t SINKING = 0x8000;
// A handler answered "handled" (or a script stopped its propagation).
inline constexpr uint32_t HANDLED = 0x10000;
// A script or handler refused the event's default action.
inline constexpr uint32_t DEFAULT_PREVENTED = 0x20000;

// The groups of events: one bit each, so that a behavior's subscription
// mask tests a group with one AND. Engine behaviors and host handlers
// (html::ext_ctl) share the bits of the host interface, but for two: a host
// handler reads 0x800 as its forwarded calls and 0x8000 as its object-model
// queries.
enum event_group_code : uint32_t {
  EVENT_GROUP_MOUSE = 1,
  EVENT_GROUP_KEY = 2,
  EVENT_GROUP_FOCUS = 4,
  EVENT_GROUP_SCROLL = 8,
  EVENT_GROUP_TIMER = 0x10,
  EVENT_GROUP_SIZE = 0x20,
  // Data arrivals and requests.
  EVENT_GROUP_DATA = 0x80,
  EVENT_GROUP_BEHAVIOR = 0x100,
  // Behavior method calls.
  EVENT_GROUP_METHOD_CALL = 0x200,
  // Named calls from scripts (a Window's "xcall").
  EVENT_GROUP_SCRIPTING_CALL = 0x400,
  // Changes of the element's style (ctl::on_style_change).
  EVENT_GROUP_STYLE_CHANGE = 0x800,
  // Drag and drop, clipboard.
  EVENT_GROUP_EXCHANGE = 0x1000,
  EVENT_GROUP_GESTURE = 0x2000,
  EVENT_GROUP_COMMAND = 0x8000,
};

// Codes of mouse events (EVENT_GROUP_MOUSE).
enum mouse_event_code : uint32_t {
  MOUSE_ENTER = 0,
  MOUSE_LEAVE = 1,
  MOUSE_MOVE = 2,
  MOUSE_UP = 3,
  MOUSE_DOWN = 4,
  MOUSE_DOUBLE_CLICK = 5,
  // The button word's low half holds the delta, 120 a notch.
  MOUSE_WHEEL = 6,
  // Repeats while a button stays down.
  MOUSE_TICK = 7,
  // The pointer rested.
  MOUSE_IDLE = 8,
  MOUSE_TRIPLE_CLICK = 15,
  MOUSE_OUT = 252,
  MOUSE_OVER = 253,
  MOUSE_DRAG_REQUEST = 254,
  MOUSE_CLICK = 255,
  // A popup's mouse-down outside it, naming the element that was hit.
  MOUSE_OUTSIDE = 257,
  // The frame-part probe ("mouse-hit-test").
  MOUSE_HIT_TEST = 4094,
  // The view asks the element under the pointer for its cursor again.
  MOUSE_CHECK = 4095,
  // A command word of the view's own, past the code bits: take the cursor
  // the event carries.
  MOUSE_SET_CURSOR = 0x10002,
};

// The buttons of a mouse event's button word: one bit each, the main
// button first.
enum mouse_button : uint32_t {
  MOUSE_BUTTON_MAIN = 1,
  MOUSE_BUTTON_SECOND = 2,
  MOUSE_BUTTON_THIRD = 4,
  MOUSE_BUTTON_FOURTH = 8,
  MOUSE_BUTTON_FIFTH = 0x10,
};

// Codes of key events (EVENT_GROUP_KEY): the key's code for down and up,
// the character for KEY_CHAR.
enum key_event_code : uint32_t {
  KEY_DOWN = 0,
  KEY_UP = 1,
  KEY_CHAR = 2,
  KEY_COMPOSITION_UPDATE = 3,
  KEY_COMPOSITION_END = 4,
  KEY_COMPOSITION_START = 5,
};

// Codes of focus events (EVENT_GROUP_FOCUS).
enum focus_event_code : uint32_t {
  FOCUS_OUT = 0,
  FOCUS_IN = 1,
  // The element itself got or lost the focus ("focus", "blur").
  FOCUS_GOT = 2,
  FOCUS_LOST = 3,
  // Whether the element takes the focus it is offered.
  FOCUS_REQUEST = 4,
  // A request to move the focus on through the tab order.
  FOCUS_ADVANCE_REQUEST = 5,
};

// Codes of exchange events (EVENT_GROUP_EXCHANGE): a drag over the
// element and its drop.
enum exchange_event_code : uint32_t {
  EXCHANGE_DRAG_ENTER = 0,
  EXCHANGE_DRAG_LEAVE = 1,
  EXCHANGE_DRAG = 2,
  EXCHANGE_DROP = 3,
  EXCHANGE_DRAG_CANCEL = 6,
  // Whether the element accepts the data.
  EXCHANGE_DRAG_ACCEPT = 7,
};

// Codes of behavior events (EVENT_GROUP_BEHAVIOR). The script name of each
// is in the event-name table (html_event_names.h); codes without one are
// the engine's own notices and requests. Where a code has two names, the
// two uses share the number: a receiver tells them apart by the element
// the event comes from.
enum behavior_event_code : uint32_t {
  // "click" of a button.
  EVENT_BUTTON_CLICK = 0,
  EVENT_BUTTON_PRESS = 1,
  // "input": a check box, radio or switch changed its state.
  EVENT_BUTTON_STATE_CHANGED = 2,
  // "changing": before a text changes.
  EVENT_EDIT_CHANGING = 3,
  // "input": a text changed.
  EVENT_EDIT_CHANGED = 4,
  // "input": a list's selection or an option's state.
  EVENT_SELECTION_CHANGED = 5,
  // "input": the value of a list, a date, a time or a calendar.
  EVENT_VALUE_CHANGED = 6,
  EVENT_POPUP_REQUEST = 7,
  EVENT_POPUP_READY = 8,
  EVENT_POPUP_DISMISSED = 9,
  // A menu item became the current one.
  EVENT_MENU_ITEM_CURRENT = 10,
  // "click" of a menu item.
  EVENT_MENU_ITEM_CLICK = 11,
  // An option of a list changed: its checked state or its choice.
  EVENT_OPTION_CHANGE = 12,
  // "input" as well.
  EVENT_OTHER_INPUT = 13,
  // The value of a drop-down's list changed.
  EVENT_DROPDOWN_LIST_INPUT = 14,
  EVENT_CONTEXT_MENU_SETUP = 15,
  EVENT_CONTEXT_MENU = 16,
  EVENT_VISUAL_STATE_CHANGE = 17,
  EVENT_DISABLED_STATE_CHANGE = 18,
  EVENT_POPUP_DISMISSING = 19,
  // A date or time part asks to step its value.
  EVENT_STEP_REQUEST = 20,
  EVENT_CONTENT_CHANGE = 21,
  // "click" of any other element.
  EVENT_CLICK = 22,
  EVENT_CHANGE = 23,
  EVENT_MEDIA_CHANGE = 24,
  EVENT_INPUT_LANG_CHANGE = 25,
  EVENT_CONTENT_MODIFICATION = 26,
  EVENT_READONLY_STATE_CHANGE = 27,
  // The content of a live region changed; the reason is its setting (1
  // polite, 2 assertive).
  EVENT_LIVE_REGION_CHANGE = 28,
  EVENT_CURRENT_STATE_CHANGE = 29,
  EVENT_IMAGE_LOAD = 30,
  EVENT_IMAGE_ERROR = 31,
  // "input" of any other element.
  EVENT_INPUT = 32,
  EVENT_SIZE_CHANGE = 33,
  // The document moves the focus to the event's target.
  EVENT_FOCUS_REQUEST = 34,
  // A menu's chain of open popups closed (posted to its anchor).
  EVENT_MENU_CHAIN_CLOSED = 34,
  EVENT_NAVIGATE = 127,
  // "click" of a link.
  EVENT_HYPERLINK_CLICK = 128,
  EVENT_PASTE_IMAGE = 141,
  EVENT_PASTE_TEXT = 142,
  EVENT_PASTE_HTML = 143,
  EVENT_COLLAPSE = 144,
  EVENT_EXPAND = 145,
  // The target's default action (access keys, a script's click(),
  // accessibility tools); the document brings an unhandled one's target
  // into view.
  EVENT_ACTIVATION_REQUEST = 146,
  // The element's behaviors changed.
  EVENT_BEHAVIORS_CHANGED = 146,
  // A calendar's zoom out by the reason's levels, or in for 0 (posted to
  // itself).
  EVENT_CALENDAR_PAGE_REQUEST = 146,
  // "pasterefused": a paste or drop larger than the editors take
  // (html_paste_bound.h); its data {size, limit}.
  EVENT_PASTE_REFUSED = 147,
  EVENT_STATE_CHANGE = 149,
  EVENT_FORM_SUBMIT = 150,
  EVENT_FORM_RESET = 151,
  EVENT_DOCUMENT_COMPLETE = 152,
  // A frame replaces its document or jumps to an anchor.
  EVENT_FRAME_LEAVING = 153,
  // The anchor a frame jumped to was not scrolled to.
  EVENT_FRAME_NOT_SCROLLED = 154,
  EVENT_HISTORY_BACK = 155,
  EVENT_HISTORY_FORWARD = 156,
  EVENT_HISTORY_STATE_CHANGE = 157,
  // Close the target's own popup.
  EVENT_POPUP_CLOSE = 158,
  EVENT_TOOLTIP_REQUEST = 159,
  // The reason: 0 end, 1 start, 2 loop.
  EVENT_ANIMATION = 160,
  // The reason: 0 end, 1 start.
  EVENT_TRANSITION = 161,
  // A swipe over the element; the reason is its direction.
  EVENT_SWIPE = 176,
  // A drop-down opens its list.
  EVENT_DROPDOWN_OPEN_REQUEST = 184,
  // Close the popups inside the target.
  EVENT_CLOSE_POPUPS = 185,
  EVENT_DOCUMENT_CREATED = 192,
  EVENT_DOCUMENT_CLOSE_REQUEST = 193,
  // "close" and "unload".
  EVENT_DOCUMENT_CLOSE = 194,
  EVENT_DOCUMENT_READY = 195,
  EVENT_DOCUMENT_PARSED = 196,
  EVENT_DOCUMENT_BEFORE_UNLOAD = 198,
  // The document's own behaviors hear of a close request aimed at it.
  EVENT_DOCUMENT_CLOSE_REQUESTED = 199,
  // The document asks its frame to unload it (its own behaviors hear of
  // it first).
  EVENT_DOCUMENT_UNLOADING = 200,
  EVENT_VIDEO_READY = 209,
  EVENT_VIDEO_START = 210,
  EVENT_VIDEO_STOP = 211,
  // A video element asks its host for a video source.
  EVENT_VIDEO_BIND = 212,
  EVENT_VIDEO_REBIND = 213,
  EVENT_VIDEO_COORDINATE = 214,
  EVENT_VIDEO_FRAME_READY = 215,
  // A video's repaint tick.
  EVENT_VIDEO_REPAINT_TICK = 216,
  EVENT_PAGINATION_START = 224,
  EVENT_PAGINATION_PAGE = 225,
  EVENT_PAGINATION_END = 226,
  // An event that carries its own name.
  EVENT_CUSTOM = 240,
  // A reactor component was mounted, updated, or failed.
  EVENT_REACTOR_MOUNT = 241,
  EVENT_COMPONENT_UPDATE = 242,
  EVENT_COMPONENT_ERROR = 243,
  EVENT_CONTENT_REQUIRED = 254,
};

// Codes of scroll events (EVENT_GROUP_SCROLL): commands (0-7, 10), the
// press and release of a bar's corner, the animation's start and end
// notices, and the notification that a scroll happened.
enum scroll_code : uint32_t {
  SCROLL_CODE_HOME = 0,
  SCROLL_CODE_END = 1,
  SCROLL_CODE_STEP_PLUS = 2,
  SCROLL_CODE_STEP_MINUS = 3,
  SCROLL_CODE_PAGE_PLUS = 4,
  SCROLL_CODE_PAGE_MINUS = 5,
  SCROLL_CODE_POS = 6,
  SCROLL_CODE_SLIDER_RELEASE = 7,
  SCROLL_CODE_CORNER_PRESS = 8,
  SCROLL_CODE_CORNER_RELEASE = 9,
  SCROLL_CODE_SLIDER_PRESS = 10,
  SCROLL_CODE_ANIMATION_START = 11,
  SCROLL_CODE_ANIMATION_END = 12,
  SCROLL_CODE_NOTIFICATION = 13,
};

// Where a scroll event comes from (event_scroll::source, the high half of
// its reason): a program or the window, the keyboard, a scroll bar, the
// scroll animator, the mouse wheel.
enum scroll_source : int {
  SCROLL_SOURCE_UNKNOWN = 0,
  SCROLL_SOURCE_KEYBOARD = 1,
  SCROLL_SOURCE_SCROLLBAR = 2,
  SCROLL_SOURCE_ANIMATOR = 3,
  SCROLL_SOURCE_WHEEL = 4,
};

// Scroll modes of programmatic scrolling: by the element's scroll manner,
// at once, or through the scroll animator.
enum scroll_mode : int {
  SCROLL_MODE_BY_MANNER = 0,
  SCROLL_MODE_IMMEDIATE = 2,
  SCROLL_MODE_ANIMATED = 3,
};

// Codes of gesture events (EVENT_GROUP_GESTURE).
enum gesture_code : int32_t {
  GESTURE_CODE_START = 0,
  GESTURE_CODE_END = 1,
  GESTURE_CODE_PRESS = 2,
  GESTURE_CODE_PAN = 3,
  GESTURE_CODE_SWIPE = 4,
  GESTURE_CODE_PINCH = 5,
};

// The axes of element::pan_directions.
enum pan_direction : uint8_t {
  PAN_HORIZONTAL = 1,
  PAN_VERTICAL = 2,
};

// The modifier keys of the latest input; the mouse and key dispatch write it
// before they build their events, and every new event copies it.
extern uint32_t current_key_state;

// Nullable integer of the events, -1 when undefined.
using event_int = event_reason;

class event : public tool::resource, public tool::weakable {
  TOOL_CLASS_ID("event", tool::resource)

 public:
  event(element* target, uint32_t code);
  // Copies every field but the current target and the proxy.
  event(const event& e);
  event& operator=(const event&) = delete;
  // Asks a proxy still wrapping the event to take its own copy first.
  ~event() override;

  // A heap copy of the event through its kind's copy constructor.
  virtual tool::handle<event> clone() const = 0;

  virtual bool is_posted() const { return false; }
  virtual uint32_t event_group() const { return 0; }
  uint32_t event_code() const { return code_word & EVENT_CODE_MASK; }
  // The command word without DEFAULT_PREVENTED: the code and the phase.
  uint32_t cmd() const { return code_word & ~uint32_t(DEFAULT_PREVENTED); }
  bool is_sinking() const { return (code_word & SINKING) != 0; }
  bool is_handled() const { return (code_word & HANDLED) != 0; }
  // HANDLED is only ever set during a dispatch; false is a caller's fault.
  void set_handled(bool on = true);
  bool is_default_prevented() const { return (code_word & DEFAULT_PREVENTED) != 0; }
  void prevent_default() { code_word |= DEFAULT_PREVENTED; }

  virtual void set_reason(int reason) {}
  virtual event_int get_reason() const { return event_int(); }
  virtual void set_source(element* e) {}
  virtual element* get_source() const { return nullptr; }
  virtual void set_related_target(element* e) {}
  virtual element* get_related_target() const { return nullptr; }
  virtual void set_data(const tool::value& v) { data = v; }
  virtual tool::value get_data() const { return data; }

  // The event's name: the first row of the event-name table for its group,
  // code and reason; empty when none fits.
  virtual tool::ustring event_name() const;
  // The row's name and alternative name and true; without a row `name` gets
  // event_name() and the answer is whether that is not empty.
  virtual bool event_names(tool::ustring& name, tool::ustring& alt_name) const;
  virtual tool::ustring get_namespace() const { return ns; }
  // "~" while sinking, the name, then "." and the namespace when it has one.
  virtual tool::ustring full_event_name() const;

  virtual void set_result(const tool::value& v) {}
  virtual tool::value get_result() const { return tool::value(); }
  virtual void set_cancelable(bool on) { cancelable = on; }
  virtual bool is_cancelable() const { return cancelable; }
  virtual void set_bubbles(bool on) {}
  virtual bool bubbles() const { return true; }
  virtual void set_detail(const tool::value& v) { set_data(v); }
  virtual tool::value get_detail() const { return get_data(); }
  virtual tool::ustring get_command_name() const { return tool::ustring(); }
  virtual gool::geom::point_t<int> get_position() const { return gool::geom::point_t<int>(); }
  virtual gool::geom::point_t<int> get_view_position() const { return gool::geom::point_t<int>(); }
  virtual uint32_t get_buttons() const { return 0; }
  virtual int get_button() const { return 0; }
  virtual double get_wheel_delta() const { return 0.0; }
  virtual element* get_icon_element() const { return nullptr; }
  virtual uint32_t get_flags() const { return key_state; }
  virtual uint32_t get_key_code() const { return 0; }
  virtual void set_key_code(uint32_t code) {}
  virtual event_int get_platform_key_code() const { return event_int(); }
  virtual int get_scroll_pos() const { return 0; }
  virtual bool is_vertical() const { return true; }
  virtual int get_device() const { return 0; }
  // Three integer queries that no kind here answers with more than 0.
  virtual int get_int_a() const { return 0; }
  virtual int get_int_b() const { return 0; }
  virtual int get_int_c() const { return 0; }
  virtual bool is_value_change() const { return false; }
  virtual bool get_drag_mode(uint32_t& mode) const { return false; }
  virtual bool set_drag_mode(uint32_t mode) { return false; }
  // A subscription's view of the event: false when it does not match;
  // otherwise `out` is the element its handler sees as the target - the
  // event's target, or with a delegating selector the nearest of the target
  // and its ancestors (up to `root`, else the target's document) that
  // matches it.
  bool find_handler_target(const subscription& s, tool::handle<element>& out, element* root) const;
  // Whether the target part belongs to the event's target element.
  virtual bool is_target(const event_target* t) const;
  bool is_target(const element* e) const;
  // Records the one proxy of the event, clearing an earlier record first.
  void set_proxy(event_proxy* p);
  // Clears the record; it must be empty or name `p`.
  void clear_proxy(event_proxy* p);

  uint32_t code_word;
  tool::handle<element> target;
  tool::value data;
  uint32_t key_state;
  bool cancelable;
  tool::handle<element> current_target;
  tool::ustring ns;
  event_proxy* proxy;
};

class event_mouse : public event {
  TOOL_CLASS_ID("event_mouse", event)

 public:
  event_mouse();
  event_mouse(element* target, uint32_t code, gool::geom::point_t<int> at, uint32_t buttons, uint32_t keys,
              uint32_t device_kind);
  event_mouse(const event_mouse& e) = default;
  ~event_mouse() override;

  tool::handle<event> clone() const override { return new event_mouse(*this); }
  uint32_t event_group() const override { return EVENT_GROUP_MOUSE; }
  gool::geom::point_t<int> get_position() const override { return pos; }
  gool::geom::point_t<int> get_view_position() const override { return pos_view; }
  uint32_t get_buttons() const override { return button_state; }
  int get_button() const override;
  double get_wheel_delta() const override { return int16_t(button_state & 0xFFFF) / 120.0; }
  element* get_icon_element() const override { return icon_element; }
  int get_device() const override { return 4; }
  bool get_drag_mode(uint32_t& mode) const override {
    mode = drag_mode;
    return true;
  }
  bool set_drag_mode(uint32_t mode) override {
    drag_mode = mode;
    return true;
  }
  bool is_target(const event_target* t) const override { return true; }

  bool is_shift() const { return (get_flags() & KEY_STATE_SHIFT) != 0; }
  bool is_first_button_only() const { return button_state == MOUSE_BUTTON_MAIN; }
  bool is_platform_input() const { return (key_state & KEY_STATE_PLATFORM) != 0; }
  // The wheel deltas, x from the high half of the button word and y from the
  // low half, exchanged while Shift is held.
  gool::geom::point_t<float> wheel_deltas() const;

  gool::geom::point_t<int> pos;
  gool::geom::point_t<int> pos_view;
  uint32_t button_state;
  tool::handle<gool::cursor> cursor;
  uint32_t device;
  element* icon_element;
  tool::handle<element> dragging;
  uint32_t drag_mode;
};

// What an input method reports while text is being composed.
struct composition_record {
  int range[2] = {0, 0};
  event_int cursor;
  tool::slice<char16_t> chars;
};

class event_key : public event {
  TOOL_CLASS_ID("event_key", event)

 public:
  event_key(element* target, uint32_t code, uint32_t key, uint32_t keys);
  event_key(const event_key& e) = default;
  ~event_key() override;

  tool::handle<event> clone() const override { return new event_key(*this); }
  uint32_t event_group() const override { return EVENT_GROUP_KEY; }
  uint32_t get_key_code() const override { return key_code; }
  void set_key_code(uint32_t code) override { key_code = code; }
  event_int get_platform_key_code() const override { return platform_key_code; }
  // Whether a modifier key (Control, Shift, Alt, right Shift, the command
  // key) is held; the extended-key mark and the input-kind bits are not
  // modifiers.
  bool has_modifiers() const { return (get_flags() & KEY_STATE_MODIFIERS) != 0; }
  // The key state has no bit but the extended-key mark (the keypad's Enter
  // counts as a plain key); pen or touch input also counts against it.
  bool no_modifiers() const { return (key_state & ~uint32_t(KEY_STATE_EXTENDED)) == 0; }

  uint32_t key_code;
  event_int platform_key_code;
  composition_record composition;
  // Key-down and key-up from the platform: the engine code of the physical
  // key (the key at that place on the US board; 0 when not told) and the
  // key's value as web pages read it ("a", "\u0444", "End"; empty when not
  // told). Whether an input method composes meanwhile.
  uint32_t physical_code = 0;
  tool::ustring key_value;
  bool composing = false;
};

// Codes of command events (EVENT_GROUP_COMMAND): the query whether a
// command can run ("check:"), then its execution ("exec:").
enum command_event_code : uint32_t {
  COMMAND_CHECK = 0,
  COMMAND_EXEC = 1,
};

// Who asked for a focus change.
enum FOCUS_CAUSE : uint32_t {
  FOCUS_BY_PROGRAM = 0,
  FOCUS_BY_CLICK = 1,
  FOCUS_BY_KEY_FORWARD = 2,
  FOCUS_BY_KEY_BACKWARD = 3,
  FOCUS_BY_ACCESS_KEY = 4,
};

class event_focus : public event {
  TOOL_CLASS_ID("event_focus", event)

 public:
  event_focus(element* target, element* related_element, uint32_t code, uint32_t why, bool is_forced);
  // The copy forgets the related element.
  event_focus(const event_focus& e);
  ~event_focus() override;

  tool::handle<event> clone() const override { return new event_focus(*this); }
  uint32_t event_group() const override { return EVENT_GROUP_FOCUS; }
  event_int get_reason() const override { return event_int(int(cause)); }
  element* get_related_target() const override { return related.ptr(); }

  tool::handle<element> related;
  bool forced;
  uint32_t cause;
  bool wants_ime;
};

class event_scroll : public event {
  TOOL_CLASS_ID("event_scroll", event)

 public:
  event_scroll(element* target, uint32_t code, bool is_vertical, int position, int why, int detail);
  event_scroll(const event_scroll& e) = default;
  ~event_scroll() override;

  tool::handle<event> clone() const override { return new event_scroll(*this); }
  uint32_t event_group() const override { return EVENT_GROUP_SCROLL; }
  // The source in the high half and the reason in the low half, bit 31 for
  // the vertical axis.
  event_int get_reason() const override;
  bool bubbles() const override { return false; }
  int get_scroll_pos() const override { return pos; }
  bool is_vertical() const override { return vertical; }

  int pos;
  bool vertical;
  int source;
  int reason;
};

class event_behavior : public event {
  TOOL_CLASS_ID("event_behavior", event)

 public:
  static constexpr uint32_t EVENT_GROUP = EVENT_GROUP_BEHAVIOR;

  event_behavior(element* source_element, element* target, uint32_t code, int why);
  // An event made from a name as a script writes it ("click",
  // "contentchange", "~mycustom.ns"): the name must be one of a behavior
  // event; a name the table does not know makes a custom event.
  event_behavior(element* target, tool::slice<char16_t> name);
  explicit event_behavior(tool::slice<char16_t> name) : event_behavior(nullptr, name) {}
  event_behavior(const event_behavior& e);
  ~event_behavior() override;

  tool::handle<event> clone() const override { return new event_behavior(*this); }
  uint32_t event_group() const override { return EVENT_GROUP; }
  void set_reason(int why) override { reason = why; }
  event_int get_reason() const override { return event_int(reason); }
  void set_source(element* e) override;
  element* get_source() const override { return source.ptr(); }
  void set_related_target(element* e) override { set_source(e); }
  element* get_related_target() const override { return source.ptr(); }
  tool::ustring event_name() const override;
  void set_bubbles(bool on) override { bubbles_override = on ? 1u : 0u; }
  // An explicit choice, else every code but the image "load" and "error".
  bool bubbles() const override;
  bool is_value_change() const override;

  tool::handle<element> source;
  // Pointer-sized: some events carry an object (the host video bind
  // request carries the destination asset).
  intptr_t reason;
  tool::ustring name;
  // A posted event goes to its target's request handler, not through the
  // tree.
  bool to_target_only;
  bool reserved_flag;
  tool::byte_v bubbles_override;
};

// Posted and primitive events have identifiers of their own but give their
// class name as "event_behavior", and copy as plain behavior events.
#define BEHAVIOR_EVENT_KIND()                                                                                       \
  tool::slice<char> class_name() const override { return tool::make_slice("event_behavior"); }                      \
  tool::type_id_t type_id() const override { return class_id(); }                                                   \
  bool is_of_type(tool::type_id_t id) const override { return id == class_id() || event_behavior::is_of_type(id); } \
  static tool::type_id_t class_id() noexcept {                                                                      \
    static const char id = 0;                                                                                       \
    return &id;                                                                                                     \
  }

// A behavior event posted by a script: it holds the script's value until it
// is delivered.
class posted_event : public event_behavior {
 public:
  explicit posted_event(const event_behavior& e) : event_behavior(e) {}
  ~posted_event() override;

  BEHAVIOR_EVENT_KIND()
  bool is_posted() const override { return true; }

  script_value held;
};

// A behavior event that the engine sends to one element without a script
// value of its own.
class event_primitive : public event_behavior {
 public:
  using event_behavior::event_behavior;
  ~event_primitive() override;

  BEHAVIOR_EVENT_KIND()
};

#undef BEHAVIOR_EVENT_KIND

class event_exchange : public event {
  TOOL_CLASS_ID("event_exchange", event)

 public:
  event_exchange(element* target, uint32_t code, uint32_t mode, clipboard::data* what, gool::geom::point_t<int> at,
                 element* source_element);
  event_exchange(const event_exchange& e) = default;
  ~event_exchange() override;

  tool::handle<event> clone() const override { return new event_exchange(*this); }
  uint32_t event_group() const override { return EVENT_GROUP_EXCHANGE; }
  // A boolean false refuses the exchange.
  void set_result(const tool::value& v) override;
  tool::value get_result() const override { return tool::value(!is_default_prevented()); }
  // {"dataType": the first item's type, "data": its payload}; undefined
  // without items.
  tool::value get_detail() const override;
  // The exchanged data as a value, from the first item only: undefined
  // without data, null without items, the item's payload for text, HTML,
  // links, JSON and files, null for images and other kinds.
  tool::value data_value() const;
  gool::geom::point_t<int> get_position() const override { return pos; }
  gool::geom::point_t<int> get_view_position() const override { return pos_view; }
  bool get_drag_mode(uint32_t& mode) const override {
    mode = drag_mode;
    return true;
  }
  bool set_drag_mode(uint32_t mode) override {
    drag_mode = mode;
    return true;
  }

  gool::geom::point_t<int> pos;
  gool::geom::point_t<int> pos_view;
  // The exchanged items (the base's `data` stays the free script value).
  tool::handle<clipboard::data> data;
  uint32_t drag_mode;
  tool::handle<element> source;
};

// What the platform reports of a touch gesture.
struct gesture_params {
  int32_t cmd = 0;
  uint8_t flag = 1;
  gool::geom::point_t<float> delta;
  gool::geom::point_t<float> speed;
  float scale = 0.0f;
  float rotation = 0.0f;
};

class event_gesture : public event {
  TOOL_CLASS_ID("event_gesture", event)

 public:
  event_gesture(element* target, gool::geom::point_t<int> at, const gesture_params& p, int device_kind);
  // The copy is not claimed.
  event_gesture(const event_gesture& e);
  ~event_gesture() override;

  tool::handle<event> clone() const override { return new event_gesture(*this); }
  uint32_t event_group() const override { return EVENT_GROUP_GESTURE; }
  gool::geom::point_t<int> get_position() const override { return pos; }
  gool::geom::point_t<int> get_view_position() const override { return pos_view; }
  int get_device() const override { return device; }
  virtual gool::geom::point_t<float> get_delta() const { return params.delta; }
  virtual double get_delta_value() const { return 0.0; }
  virtual gool::geom::point_t<float> get_speed() const { return params.speed; }

  int device;
  bool claimed;
  gool::geom::point_t<int> pos;
  gool::geom::point_t<int> pos_view;
  gesture_params params;
};

class event_command : public event {
  TOOL_CLASS_ID("event_command", event)

 public:
  event_command(element* target, element* source_element);
  event_command(const event_command& e) = default;
  ~event_command() override;

  tool::handle<event> clone() const override { return new event_command(*this); }
  uint32_t event_group() const override { return EVENT_GROUP_COMMAND; }
  void set_source(element* e) override;
  element* get_source() const override { return source.ptr(); }
  // "check:" and the command for code 0, "exec:" and the command for code 1.
  tool::ustring event_name() const override;
  void set_result(const tool::value& v) override { value = v; }
  tool::value get_result() const override { return value; }
  void set_detail(const tool::value& v) override { set_result(v); }
  tool::value get_detail() const override { return get_result(); }
  tool::ustring get_command_name() const override { return command; }

  tool::handle<element> source;
  tool::ustring command;
  tool::value value;
};

// The native object behind a script "Event": it reads the live event while
// that exists and a private copy afterwards. A stack-built event can die
// while the script still holds its object: the event then asks the proxy
// named by its `proxy` record to detach, and the proxy goes on with a heap
// copy. A mouse event's proxy takes its copy at once, so it keeps the event
// as it was when the proxy was made. An event made by a script belongs to
// its proxy alone and records no proxy.
//
// "Both" operations write the live event and the copy alike; the others
// read or write the current event: the live one while it exists, else the
// copy.
class event_proxy : public tool::resource {
 public:
  // Wraps a live event and records itself on it (replacing an earlier
  // record, whose proxy keeps only its weak link).
  explicit event_proxy(event* e);
  // Owns an event a script made.
  explicit event_proxy(tool::handle<event> owned);
  ~event_proxy() override;

  // The current event, or null when neither the live event nor a copy is
  // there.
  event* get_event() const;
  // The current event when it is of that kind, else null.
  event_mouse* mouse_event() const;
  event_key* key_event() const;
  event_gesture* gesture_event() const;
  // The event is going away: take a heap copy of it and unlink.
  void detach(event* pe);

  // Both (virtual: the operations of the table; the rest is plain).
  virtual bool set_value(const tool::value& v);
  virtual bool set_cancelable(bool on);
  virtual bool set_bubbles(bool on);
  virtual bool set_detail(const tool::value& v);
  void set_data(const tool::value& v);
  void set_source(element* e);
  void set_reason(int why);
  void prevent_default();
  void stop_propagation();

  // Current.
  virtual tool::ustring full_name() const;
  virtual tool::value get_value() const;
  virtual bool cancelable() const;
  virtual bool bubbles() const;
  virtual tool::value get_detail() const;
  virtual tool::ustring command_name() const;
  virtual gool::geom::point_t<int> pos() const;
  virtual gool::geom::point_t<int> pos_view() const;
  virtual event_int buttons() const;
  // The 1-based lowest pressed button of mouse codes 0-5, 7, 15 and 255;
  // undefined otherwise.
  virtual event_int button() const;
  virtual float wheel_delta() const;
  virtual element* icon() const;
  virtual uint32_t modifiers() const;
  virtual int key_code() const;
  virtual event_int platform_key_code() const;
  virtual int scroll_pos() const;
  virtual bool scroll_flag() const;
  virtual int source_kind() const;
  element* target() const;
  element* current_target() const;
  element* source() const;
  element* related_target() const;
  event_int reason() const;
  tool::ustring event_name() const;
  tool::ustring name_space() const;
  // False while sinking; else whether the current and the event's target
  // are the same element (two nulls are).
  bool is_at_target() const;
  bool is_sinking() const;

 private:
  template <class F> void both(F&& f);

  tool::weak_handle<event> _original;
  tool::handle<event> _owned;
};

}  // namespace html
