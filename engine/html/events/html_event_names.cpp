// The event name table, the matching of events to records and the name
// index.
#include "engine/html/events/html_event_names.h"

#include "engine/html/events/html_events.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_unicode.h"

namespace html {

#define EV(name, alias, group, code, reason)                                                             \
  {                                                                                                      \
    tool::slice<char16_t>(name, uint32_t(sizeof(name) / 2 - 1)),                                         \
        tool::slice<char16_t>(alias, uint32_t(sizeof(alias) / 2 - 1)), group, code, event_reason(reason) \
  }

const event_def event_defs[event_def_count] = {
    EV(u"mousemove", u"mouse-move", EVENT_GROUP_MOUSE, MOUSE_MOVE, -1),
    EV(u"mouseenter", u"mouse-enter", EVENT_GROUP_MOUSE, MOUSE_ENTER, -1),
    EV(u"mouseleave", u"mouse-leave", EVENT_GROUP_MOUSE, MOUSE_LEAVE, -1),
    EV(u"mouseout", u"mouse-out", EVENT_GROUP_MOUSE, MOUSE_OUT, -1),
    EV(u"mouseover", u"mouse-over", EVENT_GROUP_MOUSE, MOUSE_OVER, -1),
    EV(u"mouseidle", u"mouse-idle", EVENT_GROUP_MOUSE, MOUSE_IDLE, -1),
    EV(u"mousetick", u"mouse-tick", EVENT_GROUP_MOUSE, MOUSE_TICK, -1),
    EV(u"mousedown", u"mouse-down", EVENT_GROUP_MOUSE, MOUSE_DOWN, -1),
    EV(u"mouseup", u"mouse-up", EVENT_GROUP_MOUSE, MOUSE_UP, -1),
    EV(u"wheel", u"wheel", EVENT_GROUP_MOUSE, MOUSE_WHEEL, -1),
    EV(u"mousewheel", u"mouse-wheel", EVENT_GROUP_MOUSE, MOUSE_WHEEL, -1),
    EV(u"mousedragrequest", u"mouse-drag-request", EVENT_GROUP_MOUSE, MOUSE_DRAG_REQUEST, -1),
    EV(u"mousehittest", u"mouse-hit-test", EVENT_GROUP_MOUSE, MOUSE_HIT_TEST, -1),
    EV(u"dblclick", u"dbl-click", EVENT_GROUP_MOUSE, MOUSE_DOUBLE_CLICK, -1),
    EV(u"doubleclick", u"double-click", EVENT_GROUP_MOUSE, MOUSE_DOUBLE_CLICK, -1),
    EV(u"tripleclick", u"triple-click", EVENT_GROUP_MOUSE, MOUSE_TRIPLE_CLICK, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, EVENT_CLICK, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, EVENT_BUTTON_CLICK, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, EVENT_HYPERLINK_CLICK, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, EVENT_MENU_ITEM_CLICK, -1),
    EV(u"click", u"click", EVENT_GROUP_MOUSE, MOUSE_CLICK, -1),
    EV(u"navigate", u"navigate", EVENT_GROUP_BEHAVIOR, EVENT_NAVIGATE, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, EVENT_INPUT, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, EVENT_BUTTON_STATE_CHANGED, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, EVENT_EDIT_CHANGED, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, EVENT_VALUE_CHANGED, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, EVENT_OTHER_INPUT, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, EVENT_SELECTION_CHANGED, -1),
    EV(u"change", u"change", EVENT_GROUP_BEHAVIOR, EVENT_CHANGE, -1),
    EV(u"press", u"press", EVENT_GROUP_BEHAVIOR, EVENT_BUTTON_PRESS, -1),
    EV(u"changing", u"changing", EVENT_GROUP_BEHAVIOR, EVENT_EDIT_CHANGING, -1),
    EV(u"submit", u"submit", EVENT_GROUP_BEHAVIOR, EVENT_FORM_SUBMIT, -1),
    EV(u"reset", u"reset", EVENT_GROUP_BEHAVIOR, EVENT_FORM_RESET, -1),
    EV(u"expand", u"expand", EVENT_GROUP_BEHAVIOR, EVENT_EXPAND, -1),
    EV(u"collapse", u"collapse", EVENT_GROUP_BEHAVIOR, EVENT_COLLAPSE, -1),
    EV(u"statechange", u"state-change", EVENT_GROUP_BEHAVIOR, EVENT_STATE_CHANGE, -1),
    EV(u"sizechange", u"size-change", EVENT_GROUP_BEHAVIOR, EVENT_SIZE_CHANGE, -1),
    EV(u"visualstatechange", u"visibility-state-change", EVENT_GROUP_BEHAVIOR, EVENT_VISUAL_STATE_CHANGE, -1),
    EV(u"currentstatechange", u"current-state-change", EVENT_GROUP_BEHAVIOR, EVENT_CURRENT_STATE_CHANGE, -1),
    EV(u"disabledstatechange", u"disabled-state-change", EVENT_GROUP_BEHAVIOR, EVENT_DISABLED_STATE_CHANGE, -1),
    EV(u"readonlystatechange", u"readonly-state-change", EVENT_GROUP_BEHAVIOR, EVENT_READONLY_STATE_CHANGE, -1),
    EV(u"contextmenu", u"context-menu", EVENT_GROUP_BEHAVIOR, EVENT_CONTEXT_MENU, -1),
    EV(u"contextmenusetup", u"context-menu-setup", EVENT_GROUP_BEHAVIOR, EVENT_CONTEXT_MENU_SETUP, -1),
    EV(u"animationend", u"animation-end", EVENT_GROUP_BEHAVIOR, EVENT_ANIMATION, 0),
    EV(u"animationstart", u"animation-start", EVENT_GROUP_BEHAVIOR, EVENT_ANIMATION, 1),
    EV(u"animationloop", u"animation-loop", EVENT_GROUP_BEHAVIOR, EVENT_ANIMATION, 2),
    EV(u"transitionend", u"transition-end", EVENT_GROUP_BEHAVIOR, EVENT_TRANSITION, 0),
    EV(u"transitionstart", u"transition-start", EVENT_GROUP_BEHAVIOR, EVENT_TRANSITION, 1),
    EV(u"mediachange", u"media-change", EVENT_GROUP_BEHAVIOR, EVENT_MEDIA_CHANGE, -1),
    EV(u"contentchange", u"content-change", EVENT_GROUP_BEHAVIOR, EVENT_CONTENT_CHANGE, -1),
    EV(u"inputlangchange", u"input-lang-change", EVENT_GROUP_BEHAVIOR, EVENT_INPUT_LANG_CHANGE, -1),
    EV(u"pastehtml", u"paste-html", EVENT_GROUP_BEHAVIOR, EVENT_PASTE_HTML, -1),
    EV(u"pastetext", u"paste-text", EVENT_GROUP_BEHAVIOR, EVENT_PASTE_TEXT, -1),
    EV(u"pasteimage", u"paste-image", EVENT_GROUP_BEHAVIOR, EVENT_PASTE_IMAGE, -1),
    EV(u"pasterefused", u"paste-refused", EVENT_GROUP_BEHAVIOR, EVENT_PASTE_REFUSED, -1),
    EV(u"popuprequest", u"popup-request", EVENT_GROUP_BEHAVIOR, EVENT_POPUP_REQUEST, -1),
    EV(u"popupready", u"popup-ready", EVENT_GROUP_BEHAVIOR, EVENT_POPUP_READY, -1),
    EV(u"popupdismissed", u"popup-dismissed", EVENT_GROUP_BEHAVIOR, EVENT_POPUP_DISMISSED, -1),
    EV(u"popupdismissing", u"popup-dismissing", EVENT_GROUP_BEHAVIOR, EVENT_POPUP_DISMISSING, -1),
    EV(u"tooltiprequest", u"tooltip-request", EVENT_GROUP_BEHAVIOR, EVENT_TOOLTIP_REQUEST, -1),
    EV(u"focusin", u"focus-in", EVENT_GROUP_FOCUS, FOCUS_IN, -1),
    EV(u"focusout", u"focus-out", EVENT_GROUP_FOCUS, FOCUS_OUT, -1),
    EV(u"focus", u"focus", EVENT_GROUP_FOCUS, FOCUS_GOT, -1),
    EV(u"blur", u"blur", EVENT_GROUP_FOCUS, FOCUS_LOST, -1),
    EV(u"keydown", u"key-down", EVENT_GROUP_KEY, KEY_DOWN, -1),
    EV(u"keyup", u"key-up", EVENT_GROUP_KEY, KEY_UP, -1),
    EV(u"keypress", u"key-char", EVENT_GROUP_KEY, KEY_CHAR, -1),
    EV(u"compositionstart", u"composition-start", EVENT_GROUP_KEY, KEY_COMPOSITION_START, -1),
    EV(u"compositionend", u"composition-end", EVENT_GROUP_KEY, KEY_COMPOSITION_END, -1),
    EV(u"compositionupdate", u"composition-update", EVENT_GROUP_KEY, KEY_COMPOSITION_UPDATE, -1),
    EV(u"scroll", u"scroll", EVENT_GROUP_SCROLL, SCROLL_CODE_NOTIFICATION, -1),
    EV(u"scrollanimationstart", u"scroll-animation-start", EVENT_GROUP_SCROLL, SCROLL_CODE_ANIMATION_START, -1),
    EV(u"scrollanimationend", u"scroll-animation-end", EVENT_GROUP_SCROLL, SCROLL_CODE_ANIMATION_END, -1),
    EV(u"scrollstepplus", u"scroll-step-plus", EVENT_GROUP_SCROLL, SCROLL_CODE_STEP_PLUS, -1),
    EV(u"scrollstepminus", u"scroll-step-minus", EVENT_GROUP_SCROLL, SCROLL_CODE_STEP_MINUS, -1),
    EV(u"scrollpageplus", u"scroll-page-plus", EVENT_GROUP_SCROLL, SCROLL_CODE_PAGE_PLUS, -1),
    EV(u"scrollpageminus", u"scroll-page-minus", EVENT_GROUP_SCROLL, SCROLL_CODE_PAGE_MINUS, -1),
    EV(u"scrollsliderpress", u"scroll-slider-press", EVENT_GROUP_SCROLL, SCROLL_CODE_SLIDER_PRESS, -1),
    EV(u"scrollsliderrelease", u"scroll-slider-release", EVENT_GROUP_SCROLL, SCROLL_CODE_SLIDER_RELEASE, -1),
    EV(u"newdocument", u"document-created", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_CREATED, -1),
    EV(u"close", u"document-close", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_CLOSE, -1),
    EV(u"unload", u"document-unload", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_CLOSE, -1),
    EV(u"beforeunload", u"document-before-unload", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_BEFORE_UNLOAD, -1),
    EV(u"closerequest", u"document-close-request", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_CLOSE_REQUEST, -1),
    EV(u"ready", u"document-ready", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_READY, -1),
    EV(u"DOMContentLoaded", u"", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_READY, -1),
    EV(u"parsed", u"document-parsed", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_PARSED, -1),
    EV(u"complete", u"document-complete", EVENT_GROUP_BEHAVIOR, EVENT_DOCUMENT_COMPLETE, -1),
    EV(u"load", u"image-load", EVENT_GROUP_BEHAVIOR, EVENT_IMAGE_LOAD, -1),
    EV(u"error", u"image-error", EVENT_GROUP_BEHAVIOR, EVENT_IMAGE_ERROR, -1),
    EV(u"paginationstart", u"pagination-start", EVENT_GROUP_BEHAVIOR, EVENT_PAGINATION_START, -1),
    EV(u"paginationpage", u"pagination-page", EVENT_GROUP_BEHAVIOR, EVENT_PAGINATION_PAGE, -1),
    EV(u"paginationend", u"pagination-end", EVENT_GROUP_BEHAVIOR, EVENT_PAGINATION_END, -1),
    EV(u"contentmodification", u"content-modification", EVENT_GROUP_BEHAVIOR, EVENT_CONTENT_MODIFICATION, -1),
    EV(u"contentrequired", u"content-required", EVENT_GROUP_BEHAVIOR, EVENT_CONTENT_REQUIRED, -1),
    EV(u"drag", u"drag", EVENT_GROUP_EXCHANGE, EXCHANGE_DRAG, -1),
    EV(u"dragenter", u"drag-enter", EVENT_GROUP_EXCHANGE, EXCHANGE_DRAG_ENTER, -1),
    EV(u"dragleave", u"drag-leave", EVENT_GROUP_EXCHANGE, EXCHANGE_DRAG_LEAVE, -1),
    EV(u"drop", u"drop", EVENT_GROUP_EXCHANGE, EXCHANGE_DROP, -1),
    EV(u"dragcancel", u"drag-cancel", EVENT_GROUP_EXCHANGE, EXCHANGE_DRAG_CANCEL, -1),
    EV(u"dragaccept", u"drag-accept", EVENT_GROUP_EXCHANGE, EXCHANGE_DRAG_ACCEPT, -1),
    EV(u"willacceptdrop", u"will-accept-drop", EVENT_GROUP_EXCHANGE, EXCHANGE_DRAG_ACCEPT, -1),
    EV(u"historystatechange", u"history-state-change", EVENT_GROUP_BEHAVIOR, EVENT_HISTORY_STATE_CHANGE, -1),
    EV(u"gesturestart", u"gesture-start", EVENT_GROUP_GESTURE, GESTURE_CODE_START, -1),
    EV(u"gestureend", u"gesture-end", EVENT_GROUP_GESTURE, GESTURE_CODE_END, -1),
    EV(u"gesturepress", u"gesture-press", EVENT_GROUP_GESTURE, GESTURE_CODE_PRESS, -1),
    EV(u"gesturepinch", u"gesture-pinch", EVENT_GROUP_GESTURE, GESTURE_CODE_PINCH, -1),
    EV(u"gestureswipe", u"gesture-swipe", EVENT_GROUP_GESTURE, GESTURE_CODE_SWIPE, -1),
    EV(u"gesturepan", u"gesture-pan", EVENT_GROUP_GESTURE, GESTURE_CODE_PAN, -1),
    EV(u"start", u"", EVENT_GROUP_BEHAVIOR, EVENT_VIDEO_START, -1),
    EV(u"stop", u"", EVENT_GROUP_BEHAVIOR, EVENT_VIDEO_STOP, -1),
    EV(u"videostart", u"video-start", EVENT_GROUP_BEHAVIOR, EVENT_VIDEO_START, -1),
    EV(u"videostop", u"video-stop", EVENT_GROUP_BEHAVIOR, EVENT_VIDEO_STOP, -1),
    EV(u"videoready", u"video-ready", EVENT_GROUP_BEHAVIOR, EVENT_VIDEO_READY, -1),
    EV(u"videocoordinate", u"video-coordinate", EVENT_GROUP_BEHAVIOR, EVENT_VIDEO_COORDINATE, -1),
    EV(u"videoframeready", u"video-frame-ready", EVENT_GROUP_BEHAVIOR, EVENT_VIDEO_FRAME_READY, -1),
};

#undef EV

tool::slice<event_def> event_def_table() { return tool::slice<event_def>(event_defs, uint32_t(event_def_count)); }

const event_def* event_def_of(uint32_t group, uint32_t code, event_reason reason) {
  for (const event_def& d : event_defs) {
    if (d.event_group != group || d.event_code != code) continue;
    if (d.reason.is_undefined() || reason.is_undefined() || d.reason._v == reason._v) return &d;
  }
  return nullptr;
}

tool::ustring event_name(uint32_t group, uint32_t code, event_reason reason) {
  const event_def* d = event_def_of(group, code, reason);
  return d ? tool::ustring(d->name) : tool::ustring();
}

bool event_name_and_alias(uint32_t group, uint32_t code, event_reason reason, const tool::ustring& own_name,
                          tool::string& name, tool::string& alt_name) {
  if (const event_def* d = event_def_of(group, code, reason)) {
    name = d->name;
    alt_name = d->alt_name;
    return true;
  }
  name = own_name;
  return !name.is_empty();
}

namespace {

// Keys compared and hashed without regard to letter case, so that the
// lower-cased text of a lookup finds "DOMContentLoaded" too.
struct caseless_keys {
  static uint32_t hash(const tool::slice<char16_t>& s) {
    uint32_t h = 0;
    for (char16_t c : s) h = tool::elf_step(h, uint16_t(tool::to_lower_char(c)));
    return h;
  }
  static bool equal(const tool::slice<char16_t>& a, const tool::slice<char16_t>& b) {
    if (a.length != b.length) return false;
    for (uint32_t i = 0; i < a.length; ++i)
      if (tool::to_lower_char(a.start[i]) != tool::to_lower_char(b.start[i])) return false;
    return true;
  }
  static bool is_positional(const tool::slice<char16_t>& s) { return s.length == 0; }
};

using name_index = tool::hash_table<tool::slice<char16_t>, const event_def*, caseless_keys>;

// Built and filled once, inside the one-time initialisation of the
// function-local static, so concurrent first lookups see a complete index;
// destroyed at exit. Keys point into the table's own strings.
struct filled_index : name_index {
  filled_index() : name_index(32) {
    for (const event_def& d : event_defs) {
      add(d.name, &d);
      if (d.alt_name.length) add(d.alt_name, &d);
    }
  }
  void add(tool::slice<char16_t> key, const event_def* d) {
    bool created = false;
    const event_def*& slot = get_or_create(key, created);
    if (created) slot = d;  // the first record of a key wins
  }
};

name_index& index() {
  static filled_index idx;
  return idx;
}

}  // namespace

const event_def* find_event_def(tool::slice<char16_t> name) {
  tool::ustring lower(name);
  for (char16_t& c : lower.target()) c = tool::to_lower_char(c);
  const event_def* d = nullptr;
  return index().find(lower.chars(), d) ? d : nullptr;
}

int event_name_index_size() { return index().values().size(); }

}  // namespace html
