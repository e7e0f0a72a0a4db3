// The element state-flag names and the state-name table.
#include "engine/html/dom/html_ui_state.h"

#include "engine/tool/tl_hash.h"

namespace html {

// These globals are built during start-up, so code that runs in another module's start-up must not
// count on them. Changing a spelling here does not change what ui_state_by_name accepts:
// state_names below has its own copy.
const tool::string name_link("link");
const tool::string name_hover("hover");
const tool::string name_active("active");
const tool::string name_focus("focus");
const tool::string name_visited("visited");
const tool::string name_current("current");
const tool::string name_checked("checked");
const tool::string name_disabled("disabled");
// Both spellings have a row in state_names and lead to STATE_READ_ONLY.
const tool::string name_read_only("read-only");
const tool::string name_readonly("readonly");
const tool::string name_expanded("expanded");
const tool::string name_collapsed("collapsed");
const tool::string name_incomplete("incomplete");
const tool::string name_animating("animating");
const tool::string name_focusable("focusable");
const tool::string name_anchor("anchor");
const tool::string name_synthetic("synthetic");
const tool::string name_owns_popup("owns-popup");
const tool::string name_tab_focus("tab-focus");
const tool::string name_empty("empty");
const tool::string name_busy("busy");
const tool::string name_drag_over("drag-over");
const tool::string name_drop_target("drop-target");
const tool::string name_drag_source("drag-source");
const tool::string name_drop_marker("drop-marker");
const tool::string name_popup("popup");
const tool::string name_ltr("ltr");
const tool::string name_rtl("rtl");
const tool::string name_ready("ready");
const tool::string name_unchecked("unchecked");
const tool::string name_invalid("invalid");
const tool::string name_selected("selected");
const tool::string name_blur_behind("blur-behind");
const tool::string name_window_root("window-root");
const tool::string name_owns_focus("owns-focus");
const tool::string name_content_non_editable("content-non-editable");
const tool::string name_content_editable("content-editable");
const tool::string name_node("node");
const tool::string name_has_children("has-children");
const tool::string name_has_child("has-child");
// From here to the end of the list the names have no row in state_names, so ui_state_by_name does
// not find them. A state object entry called "root" is therefore passed over by
// apply_state_object.
const tool::string name_root("root");
const tool::string name_first_child("first-child");
const tool::string name_last_child("last-child");
const tool::string name_nth_child("nth-child");
const tool::string name_nth_last_child("nth-last-child");
const tool::string name_only_child("only-child");
const tool::string name_first_of_type("first-of-type");
const tool::string name_last_of_type("last-of-type");
const tool::string name_only_of_type("only-of-type");
const tool::string name_has_child_of_type("has-child-of-type");
const tool::string name_has_children_of_type("has-children-of-type");
const tool::string name_has("has");
const tool::string name_not("not");
const tool::string name_lang("lang");
const tool::string name_theme("theme");
const tool::string name_has_bound_attributes("has-bound-attributes");
const tool::string name_before("before");
const tool::string name_after("after");
const tool::string name_shade("shade");
const tool::string name_marker("marker");

namespace {

// One spelling and the mask it stands for. Several rows may share a mask, but a spelling should
// occur once, because a later row would overwrite the earlier one when the table is filled.
struct state_name {
  const char* name;
  ui_state mask;
};

// The insertion order of the name table. The names are written out rather
// than taken from the globals above, so a lookup made by another module's
// start-up code finds them whatever the order of initialisation.
const state_name state_names[] = {
    {"link", STATE_LINK},
    {"hover", STATE_HOVER},
    {"active", STATE_ACTIVE},
    {"visited", STATE_VISITED},
    {"focus", STATE_FOCUS},
    {"owns-focus", STATE_OWNS_FOCUS},
    {"popup", STATE_POPUP},
    {"current", STATE_CURRENT},
    {"checked", STATE_CHECKED},
    {"unchecked", STATE_UNCHECKED},
    {"selected", STATE_SELECTED},
    {"expanded", STATE_EXPANDED},
    {"collapsed", STATE_COLLAPSED},
    {"disabled", STATE_DISABLED},
    {"incomplete", STATE_INCOMPLETE},
    {"invalid", STATE_INVALID},
    {"busy", STATE_BUSY},
    {"animating", STATE_ANIMATING},
    {"focusable", STATE_FOCUSABLE},
    {"read-only", STATE_READ_ONLY},
    {"readonly", STATE_READ_ONLY},
    {"empty", STATE_EMPTY},
    {"anchor", STATE_ANCHOR},
    {"synthetic", STATE_SYNTHETIC},
    {"owns-popup", STATE_OWNS_POPUP},
    {"node", STATE_NODE},
    {"tab-focus", STATE_TAB_FOCUS},
    {"has-child", STATE_HAS_CHILD},
    {"has-children", STATE_HAS_CHILDREN},
    {"rtl", STATE_RTL},
    {"ltr", STATE_LTR},
    {"drag-over", STATE_DRAG_OVER},
    {"drop-target", STATE_DROP_TARGET},
    {"drag-source", STATE_DRAG_SOURCE},
    {"drop-marker", STATE_DROP_MARKER},
    {"content-editable", STATE_CONTENT_EDITABLE},
    {"content-non-editable", STATE_CONTENT_NON_EDITABLE},
    {"ready", STATE_READY},
    {"window-root", STATE_WINDOW_ROOT},
    {"blur-behind", STATE_BLUR_BEHIND},
};

// Created and filled inside the one-time initialisation of the function-local
// static; destroyed at exit.
struct state_table : tool::hash_table<tool::string, ui_state> {
  state_table() : tool::hash_table<tool::string, ui_state>(32) {
    for (const state_name& s : state_names) (*this)[tool::string(s.name)] = s.mask;
  }
};

}  // namespace

// The table is built by the first call, and the language makes that initialisation run once even
// when threads arrive together. The answer tells whether the name is known; callers such as
// state_update use `mask` only when it is true.
bool ui_state_by_name(const tool::string& name, ui_state& mask) {
  static state_table table;
  return table.find(name, mask);
}

// Works on a copy and answers the combined flags, clearing the opposite of each paired bit that is
// given. CHECKED and HOVER with UNCHECKED added give HOVER and UNCHECKED.
ui_state ui_state_with(ui_state s, ui_state bits) {
  static const ui_state pairs[][2] = {
      {STATE_CHECKED, STATE_UNCHECKED},
      {STATE_EXPANDED, STATE_COLLAPSED},
      {STATE_LTR, STATE_RTL},
      {STATE_CONTENT_EDITABLE, STATE_CONTENT_NON_EDITABLE},
  };
  for (const auto& p : pairs) {
    // Only the old flags in `s` are cleared here; `bits` is joined in at the end, so every bit
    // asked for is in the answer.
    if (bits & p[0]) s &= ~p[1];
    if (bits & p[1]) s &= ~p[0];
  }
  return s | bits;
}

// Taking away one of EXPANDED and COLLAPSED turns the other on, whether or not the removed one was
// set: HOVER without EXPANDED gives HOVER and COLLAPSED. Taking away both leaves neither. The
// other pairs have no such rule, so removing CHECKED does not set UNCHECKED.
ui_state ui_state_without(ui_state s, ui_state bits) {
  s &= ~bits;
  const ui_state pair = STATE_EXPANDED | STATE_COLLAPSED;
  if ((bits & pair) == STATE_EXPANDED) s |= STATE_COLLAPSED;
  if ((bits & pair) == STATE_COLLAPSED) s |= STATE_EXPANDED;
  return s;
}

// Changes the flags in place and then drops the opposite of each paired bit just added.
// apply_state_object relies on this for an "expanded" entry that is false: it adds COLLAPSED,
// which clears EXPANDED here and marks the element collapsed even if it had neither flag.
void ui_state::add(ui_state bits) {
  low |= bits.low;
  // High bits outside stored_high_mask are not kept; asking for them leaves the stored word as it
  // was.
  high |= bits.high & stored_high_mask;
  // This list is separate from the one in ui_state_with: the numeric pair is only here and the LTR
  // and RTL pair only there, so a new pair has to be considered for both.
  static const uint64_t pairs[][2] = {
      {STATE_EXPANDED, STATE_COLLAPSED},
      {STATE_NUMERIC_A, STATE_NUMERIC_B},
      {STATE_CONTENT_EDITABLE, STATE_CONTENT_NON_EDITABLE},
      {STATE_CHECKED, STATE_UNCHECKED},
  };
  const uint64_t added = bits;
  for (const auto& p : pairs) {
    // The bits are already stored, so when both of a pair are added the first column wins: adding
    // EXPANDED and COLLAPSED together leaves EXPANDED alone.
    if (added & p[0])
      *this &= ~p[1];
    else if (added & p[1])
      *this &= ~p[0];
  }
}

// Unlike ui_state_without, this turns on the opposite of EXPANDED or COLLAPSED only if the removed
// one was really set. Removing EXPANDED from a state holding just HOVER leaves HOVER; removing it
// from HOVER and EXPANDED gives HOVER and COLLAPSED.
void ui_state::remove(ui_state bits) {
  // Taken before the clearing below, because afterwards nothing would show whether the removed
  // flag had been set.
  const uint64_t before = *this;
  const uint64_t removed = bits;
  low &= ~bits.low;
  high &= ~(bits.high & stored_high_mask);
  const uint64_t pair = STATE_EXPANDED | STATE_COLLAPSED;
  // Removing both means neither is wanted, so no opposite is set. Past this line at most one of
  // the two is in `removed`, and the branches below cannot compete.
  if ((removed & pair) == pair) return;
  if ((removed & STATE_EXPANDED) && (before & STATE_EXPANDED))
    *this |= STATE_COLLAPSED;
  else if ((removed & STATE_COLLAPSED) && (before & STATE_COLLAPSED))
    *this |= STATE_EXPANDED;
}

}  // namespace html
