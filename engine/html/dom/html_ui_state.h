// Element state-flag names: the names of the bits of an element's run-time
// state word (hovered, focused, checked ...), the selector-only pseudo-class
// names and the pseudo-element names that the style parsers compare with,
// and the name-to-bit lookup. The computed style record as elements hold
// it is html_style_record.h.
#pragma once

#include <cstdint>

#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// An element's run-time state: one bit per state, in two 32-bit words read
// together as one 64-bit mask (it converts to and from that mask, so bit
// arithmetic reads as on an integer). The same type holds what a selector
// requires. Of the high word an element only ever stores the bits under
// `stored_high_mask`; the structural bits above them exist only in
// selector requirements.
//
// The one-bit setters change the bit alone. `add` and `remove` keep the
// pairs: adding one of "expanded"/"collapsed", "checked"/"unchecked",
// "content-editable"/"content-non-editable" or the two numeric-input bits
// drops the other (the first of a pair wins when both are added); removing
// "expanded" from a state that had it leaves it "collapsed" and the
// reverse, unless both are removed together.
struct ui_state {
  static constexpr uint32_t stored_high_mask = 0x07C0000F;

  // Uninitialised, like the integer it stands for (an element re-stamped in
  // place keeps its state).
  ui_state() = default;
  constexpr ui_state(uint64_t bits) : low(uint32_t(bits)), high(uint32_t(bits >> 32)) {}
  constexpr operator uint64_t() const { return (uint64_t(high) << 32) | low; }
  // The bits a copy of an element keeps: link, disabled, read-only and
  // synthetic of the low word; bits 33 and 34, content-non-editable and
  // content-editable of the high one. Every other bit starts clear.
  static constexpr ui_state clone_mask(ui_state s) {
    return ui_state((uint64_t(s) & 0x8181u) | (uint64_t(s) & (uint64_t(0x6000006u) << 32)));
  }
  ui_state& operator|=(uint64_t bits) { return *this = uint64_t(*this) | bits; }
  ui_state& operator&=(uint64_t bits) { return *this = uint64_t(*this) & bits; }

  bool is_hover() const { return low & 0x2; }
  bool is_focus() const { return low & 0x8; }
  bool is_current() const { return low & 0x20; }
  bool is_checked() const { return low & 0x40; }
  bool is_unchecked() const { return low & 0x80000000u; }
  bool is_disabled() const { return low & 0x80; }
  bool is_readonly() const { return low & 0x100; }
  bool is_expanded() const { return low & 0x200; }
  bool is_collapsed() const { return low & 0x400; }
  bool is_drag_over() const { return low & 0x100000; }
  bool is_popup() const { return low & 0x8000000; }
  bool is_pressed() const { return low & 0x4000000; }
  bool is_owns_popup() const { return low & 0x10000; }
  bool is_owns_focus() const { return high & 0x1000000; }
  bool is_empty() const { return low & 0x40000; }
  bool is_synthetic() const { return low & 0x8000; }
  // The element is a node of a tree (bit 59).
  bool is_node() const { return high & 0x8000000; }

  void set_active(bool on) { set_low(0x4, on); }
  void set_focus(bool on) { set_low(0x8, on); }
  void set_tab_focus(bool on) { set_low(0x20000, on); }
  void set_owns_popup(bool on) { set_low(0x10000, on); }
  void set_owns_focus(bool on) { set_high(0x1000000, on); }
  void set_pressed(bool on) { set_low(0x4000000, on); }
  void set_checked(bool on) {
    set_low(0x40, on);
    if (on) set_low(0x80000000u, false);
  }
  void set_unchecked(bool on) {
    set_low(0x80000000u, on);
    if (on) set_low(0x40, false);
  }
  void set_empty(bool on) { set_low(0x40000, on); }
  void set_disabled(bool on) { set_low(0x80, on); }
  void set_popup(bool on) { set_low(0x8000000, on); }
  void set_ready(bool on) { set_low(0x40000000, on); }
  void set_rtl(bool on) {
    set_low(0x20000000, on);
    if (on) set_low(0x10000000, false);
  }

  void add(ui_state bits);
  void remove(ui_state bits);
  // Of the high words only the stored bits are compared.
  bool intersects(ui_state other) const { return (low & other.low) || (high & other.high & stored_high_mask); }
  bool is_disjoint(ui_state other) const { return !intersects(other); }

  uint32_t low;
  uint32_t high;

 private:
  void set_low(uint32_t bit, bool on) { low = on ? (low | bit) : (low & ~bit); }
  void set_high(uint32_t bit, bool on) { high = on ? (high | bit) : (high & ~bit); }
};
static_assert(sizeof(ui_state) == 8);

// The named state bits.
enum : uint64_t {
  STATE_LINK = 1ull << 0,
  STATE_HOVER = 1ull << 1,
  STATE_ACTIVE = 1ull << 2,
  STATE_FOCUS = 1ull << 3,
  STATE_VISITED = 1ull << 4,
  STATE_CURRENT = 1ull << 5,
  STATE_CHECKED = 1ull << 6,
  STATE_DISABLED = 1ull << 7,
  STATE_READ_ONLY = 1ull << 8,
  STATE_EXPANDED = 1ull << 9,
  STATE_COLLAPSED = 1ull << 10,
  STATE_INCOMPLETE = 1ull << 11,
  STATE_ANIMATING = 1ull << 12,
  STATE_FOCUSABLE = 1ull << 13,
  STATE_ANCHOR = 1ull << 14,
  STATE_SYNTHETIC = 1ull << 15,
  STATE_OWNS_POPUP = 1ull << 16,
  STATE_TAB_FOCUS = 1ull << 17,
  STATE_EMPTY = 1ull << 18,
  STATE_BUSY = 1ull << 19,
  STATE_DRAG_OVER = 1ull << 20,
  STATE_DROP_TARGET = 1ull << 21,
  STATE_DRAG_SOURCE = 1ull << 24,
  STATE_DROP_MARKER = 1ull << 25,
  // No selector name: set while a mouse button is held down on the element.
  STATE_PRESSED = 1ull << 26,
  STATE_POPUP = 1ull << 27,
  STATE_LTR = 1ull << 28,
  STATE_RTL = 1ull << 29,
  STATE_READY = 1ull << 30,
  STATE_UNCHECKED = 1ull << 31,
  STATE_INVALID = 1ull << 32,
  // No selector names: the two states of the numeric inputs, exclusive.
  STATE_NUMERIC_A = 1ull << 33,
  STATE_NUMERIC_B = 1ull << 34,
  STATE_SELECTED = 1ull << 35,
  STATE_BLUR_BEHIND = 1ull << 54,
  STATE_WINDOW_ROOT = 1ull << 55,
  STATE_OWNS_FOCUS = 1ull << 56,
  STATE_CONTENT_NON_EDITABLE = 1ull << 57,
  STATE_CONTENT_EDITABLE = 1ull << 58,
  STATE_NODE = 1ull << 59,
  // No selector name: a part the date and time inputs made for themselves.
  STATE_DATE_PART = 1ull << 60,
  STATE_HAS_CHILDREN = 1ull << 61,
  STATE_HAS_CHILD = 1ull << 62,
  // Selectors only: the element is the root of the scope ("> p").
  STATE_ROOT = 1ull << 63,
};

// A state with bits set: setting "checked" clears "unchecked" (and the
// reverse), likewise "expanded" and "collapsed", "ltr" and "rtl", and
// "content-editable" and "content-non-editable", so at most one of each
// pair is set.
ui_state ui_state_with(ui_state s, ui_state bits);
// A state with bits cleared: clearing one of "expanded" and "collapsed"
// sets the other, so an element that stops being expanded is collapsed
// (clearing both clears both).
ui_state ui_state_without(ui_state s, ui_state bits);

// The state names (both "read-only" and "readonly" name bit 8).
extern const tool::string name_link;                  // "link"
extern const tool::string name_hover;                 // "hover"
extern const tool::string name_active;                // "active"
extern const tool::string name_focus;                 // "focus"
extern const tool::string name_visited;               // "visited"
extern const tool::string name_current;               // "current"
extern const tool::string name_checked;               // "checked"
extern const tool::string name_disabled;              // "disabled"
extern const tool::string name_read_only;             // "read-only"
extern const tool::string name_readonly;              // "readonly"
extern const tool::string name_expanded;              // "expanded"
extern const tool::string name_collapsed;             // "collapsed"
extern const tool::string name_incomplete;            // "incomplete"
extern const tool::string name_animating;             // "animating"
extern const tool::string name_focusable;             // "focusable"
extern const tool::string name_anchor;                // "anchor"
extern const tool::string name_synthetic;             // "synthetic"
extern const tool::string name_owns_popup;            // "owns-popup"
extern const tool::string name_tab_focus;             // "tab-focus"
extern const tool::string name_empty;                 // "empty"
extern const tool::string name_busy;                  // "busy"
extern const tool::string name_drag_over;             // "drag-over"
extern const tool::string name_drop_target;           // "drop-target"
extern const tool::string name_drag_source;           // "drag-source"
extern const tool::string name_drop_marker;           // "drop-marker"
extern const tool::string name_popup;                 // "popup"
extern const tool::string name_ltr;                   // "ltr"
extern const tool::string name_rtl;                   // "rtl"
extern const tool::string name_ready;                 // "ready"
extern const tool::string name_unchecked;             // "unchecked"
extern const tool::string name_invalid;               // "invalid"
extern const tool::string name_selected;              // "selected"
extern const tool::string name_blur_behind;           // "blur-behind"
extern const tool::string name_window_root;           // "window-root"
extern const tool::string name_owns_focus;            // "owns-focus"
extern const tool::string name_content_non_editable;  // "content-non-editable"
extern const tool::string name_content_editable;      // "content-editable"
extern const tool::string name_node;                  // "node"
extern const tool::string name_has_children;          // "has-children"
extern const tool::string name_has_child;             // "has-child"
// Pseudo-class names of the selector parser that are no state bit.
extern const tool::string name_root;                  // "root"
extern const tool::string name_first_child;           // "first-child"
extern const tool::string name_last_child;            // "last-child"
extern const tool::string name_nth_child;             // "nth-child"
extern const tool::string name_nth_last_child;        // "nth-last-child"
extern const tool::string name_only_child;            // "only-child"
extern const tool::string name_first_of_type;         // "first-of-type"
extern const tool::string name_last_of_type;          // "last-of-type"
extern const tool::string name_only_of_type;          // "only-of-type"
extern const tool::string name_has_child_of_type;     // "has-child-of-type"
extern const tool::string name_has_children_of_type;  // "has-children-of-type"
extern const tool::string name_has;                   // "has"
extern const tool::string name_not;                   // "not"
extern const tool::string name_lang;                  // "lang"
extern const tool::string name_theme;                 // "theme"
extern const tool::string name_has_bound_attributes;  // "has-bound-attributes"
// Pseudo-element names of the style-definition parser.
extern const tool::string name_before;  // "before"
extern const tool::string name_after;   // "after"
extern const tool::string name_shade;   // "shade"
extern const tool::string name_marker;  // "marker"

// The mask of a state name (exact, case-sensitive): true and `mask` set
// when the name is one of the 40 state names, else false with `mask` left
// as it was.
bool ui_state_by_name(const tool::string& name, ui_state& mask);

}  // namespace html
