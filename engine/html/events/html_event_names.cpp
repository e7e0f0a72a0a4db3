// The event name table, the matching of events to records and the name
// index.
#include "engine/html/events/html_event_names.h"

#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_unicode.h"

namespace html {

#define EV(name, alias, group, code, reason)                                                             \
  {                                                                                                      \
    tool::slice<char16_t>(name, uint32_t(sizeof(name) / 2 - 1)),                                         \
        tool::slice<char16_t>(alias, uint32_t(sizeof(alias) / 2 - 1)), group, code, event_reason(reason) \
  }

const event_def event_defs[event_def_count] = {
    EV(u"mousemove", u"mouse-move", EVENT_GROUP_MOUSE, 2, -1),
    EV(u"mouseenter", u"mouse-enter", EVENT_GROUP_MOUSE, 0, -1),
    EV(u"mouseleave", u"mouse-leave", EVENT_GROUP_MOUSE, 1, -1),
    EV(u"mouseout", u"mouse-out", EVENT_GROUP_MOUSE, 252, -1),
    EV(u"mouseover", u"mouse-over", EVENT_GROUP_MOUSE, 253, -1),
    EV(u"mouseidle", u"mouse-idle", EVENT_GROUP_MOUSE, 8, -1),
    EV(u"mousetick", u"mouse-tick", EVENT_GROUP_MOUSE, 7, -1),
    EV(u"mousedown", u"mouse-down", EVENT_GROUP_MOUSE, 4, -1),
    EV(u"mouseup", u"mouse-up", EVENT_GROUP_MOUSE, 3, -1),
    EV(u"wheel", u"wheel", EVENT_GROUP_MOUSE, 6, -1),
    EV(u"mousewheel", u"mouse-wheel", EVENT_GROUP_MOUSE, 6, -1),
    EV(u"mousedragrequest", u"mouse-drag-request", EVENT_GROUP_MOUSE, 254, -1),
    EV(u"mousehittest", u"mouse-hit-test", EVENT_GROUP_MOUSE, 4094, -1),
    EV(u"dblclick", u"dbl-click", EVENT_GROUP_MOUSE, 5, -1),
    EV(u"doubleclick", u"double-click", EVENT_GROUP_MOUSE, 5, -1),
    EV(u"tripleclick", u"triple-click", EVENT_GROUP_MOUSE, 15, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, 22, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, 0, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, 128, -1),
    EV(u"click", u"click", EVENT_GROUP_BEHAVIOR, 11, -1),
    EV(u"click", u"click", EVENT_GROUP_MOUSE, 255, -1),
    EV(u"navigate", u"navigate", EVENT_GROUP_BEHAVIOR, 127, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, 32, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, 2, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, 4, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, 6, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, 13, -1),
    EV(u"input", u"input", EVENT_GROUP_BEHAVIOR, 5, -1),
    EV(u"change", u"change", EVENT_GROUP_BEHAVIOR, 23, -1),
    EV(u"press", u"press", EVENT_GROUP_BEHAVIOR, 1, -1),
    EV(u"changing", u"changing", EVENT_GROUP_BEHAVIOR, 3, -1),
    EV(u"submit", u"submit", EVENT_GROUP_BEHAVIOR, 150, -1),
    EV(u"reset", u"reset", EVENT_GROUP_BEHAVIOR, 151, -1),
    EV(u"expand", u"expand", EVENT_GROUP_BEHAVIOR, 145, -1),
    EV(u"collapse", u"collapse", EVENT_GROUP_BEHAVIOR, 144, -1),
    EV(u"statechange", u"state-change", EVENT_GROUP_BEHAVIOR, 149, -1),
    EV(u"sizechange", u"size-change", EVENT_GROUP_BEHAVIOR, 33, -1),
    EV(u"visualstatechange", u"visibility-state-change", EVENT_GROUP_BEHAVIOR, 17, -1),
    EV(u"currentstatechange", u"current-state-change", EVENT_GROUP_BEHAVIOR, 29, -1),
    EV(u"disabledstatechange", u"disabled-state-change", EVENT_GROUP_BEHAVIOR, 18, -1),
    EV(u"readonlystatechange", u"readonly-state-change", EVENT_GROUP_BEHAVIOR, 27, -1),
    EV(u"contextmenu", u"context-menu", EVENT_GROUP_BEHAVIOR, 16, -1),
    EV(u"contextmenusetup", u"context-menu-setup", EVENT_GROUP_BEHAVIOR, 15, -1),
    EV(u"animationend", u"animation-end", EVENT_GROUP_BEHAVIOR, 160, 0),
    EV(u"animationstart", u"animation-start", EVENT_GROUP_BEHAVIOR, 160, 1),
    EV(u"animationloop", u"animation-loop", EVENT_GROUP_BEHAVIOR, 160, 2),
    EV(u"transitionend", u"transition-end", EVENT_GROUP_BEHAVIOR, 161, 0),
    EV(u"transitionstart", u"transition-start", EVENT_GROUP_BEHAVIOR, 161, 1),
    EV(u"mediachange", u"media-change", EVENT_GROUP_BEHAVIOR, 24, -1),
    EV(u"contentchange", u"content-change", EVENT_GROUP_BEHAVIOR, 21, -1),
    EV(u"inputlangchange", u"input-lang-change", EVENT_GROUP_BEHAVIOR, 25, -1),
    EV(u"pastehtml", u"paste-html", EVENT_GROUP_BEHAVIOR, 143, -1),
    EV(u"pastetext", u"paste-text", EVENT_GROUP_BEHAVIOR, 142, -1),
    EV(u"pasteimage", u"paste-image", EVENT_GROUP_BEHAVIOR, 141, -1),
    EV(u"popuprequest", u"popup-request", EVENT_GROUP_BEHAVIOR, 7, -1),
    EV(u"popupready", u"popup-ready", EVENT_GROUP_BEHAVIOR, 8, -1),
    EV(u"popupdismissed", u"popup-dismissed", EVENT_GROUP_BEHAVIOR, 9, -1),
    EV(u"popupdismissing", u"popup-dismissing", EVENT_GROUP_BEHAVIOR, 19, -1),
    EV(u"tooltiprequest", u"tooltip-request", EVENT_GROUP_BEHAVIOR, 159, -1),
    EV(u"focusin", u"focus-in", EVENT_GROUP_FOCUS, 1, -1),
    EV(u"focusout", u"focus-out", EVENT_GROUP_FOCUS, 0, -1),
    EV(u"focus", u"focus", EVENT_GROUP_FOCUS, 2, -1),
    EV(u"blur", u"blur", EVENT_GROUP_FOCUS, 3, -1),
    EV(u"keydown", u"key-down", EVENT_GROUP_KEY, 0, -1),
    EV(u"keyup", u"key-up", EVENT_GROUP_KEY, 1, -1),
    EV(u"keypress", u"key-char", EVENT_GROUP_KEY, 2, -1),
    EV(u"compositionstart", u"composition-start", EVENT_GROUP_KEY, 5, -1),
    EV(u"compositionend", u"composition-end", EVENT_GROUP_KEY, 4, -1),
    EV(u"compositionupdate", u"composition-update", EVENT_GROUP_KEY, 3, -1),
    EV(u"scroll", u"scroll", EVENT_GROUP_SCROLL, 13, -1),
    EV(u"scrollanimationstart", u"scroll-animation-start", EVENT_GROUP_SCROLL, 11, -1),
    EV(u"scrollanimationend", u"scroll-animation-end", EVENT_GROUP_SCROLL, 12, -1),
    EV(u"scrollstepplus", u"scroll-step-plus", EVENT_GROUP_SCROLL, 2, -1),
    EV(u"scrollstepminus", u"scroll-step-minus", EVENT_GROUP_SCROLL, 3, -1),
    EV(u"scrollpageplus", u"scroll-page-plus", EVENT_GROUP_SCROLL, 4, -1),
    EV(u"scrollpageminus", u"scroll-page-minus", EVENT_GROUP_SCROLL, 5, -1),
    EV(u"scrollsliderpress", u"scroll-slider-press", EVENT_GROUP_SCROLL, 10, -1),
    EV(u"scrollsliderrelease", u"scroll-slider-release", EVENT_GROUP_SCROLL, 7, -1),
    EV(u"newdocument", u"document-created", EVENT_GROUP_BEHAVIOR, 192, -1),
    EV(u"close", u"document-close", EVENT_GROUP_BEHAVIOR, 194, -1),
    EV(u"unload", u"document-unload", EVENT_GROUP_BEHAVIOR, 194, -1),
    EV(u"beforeunload", u"document-before-unload", EVENT_GROUP_BEHAVIOR, 198, -1),
    EV(u"closerequest", u"document-close-request", EVENT_GROUP_BEHAVIOR, 193, -1),
    EV(u"ready", u"document-ready", EVENT_GROUP_BEHAVIOR, 195, -1),
    EV(u"DOMContentLoaded", u"", EVENT_GROUP_BEHAVIOR, 195, -1),
    EV(u"parsed", u"document-parsed", EVENT_GROUP_BEHAVIOR, 196, -1),
    EV(u"complete", u"document-complete", EVENT_GROUP_BEHAVIOR, 152, -1),
    EV(u"load", u"image-load", EVENT_GROUP_BEHAVIOR, 30, -1),
    EV(u"error", u"image-error", EVENT_GROUP_BEHAVIOR, 31, -1),
    EV(u"paginationstart", u"pagination-start", EVENT_GROUP_BEHAVIOR, 224, -1),
    EV(u"paginationpage", u"pagination-page", EVENT_GROUP_BEHAVIOR, 225, -1),
    EV(u"paginationend", u"pagination-end", EVENT_GROUP_BEHAVIOR, 226, -1),
    EV(u"contentmodification", u"content-modification", EVENT_GROUP_BEHAVIOR, 26, -1),
    EV(u"contentrequired", u"content-required", EVENT_GROUP_BEHAVIOR, 254, -1),
    EV(u"drag", u"drag", EVENT_GROUP_EXCHANGE, 2, -1),
    EV(u"dragenter", u"drag-enter", EVENT_GROUP_EXCHANGE, 0, -1),
    EV(u"dragleave", u"drag-leave", EVENT_GROUP_EXCHANGE, 1, -1),
    EV(u"drop", u"drop", EVENT_GROUP_EXCHANGE, 3, -1),
    EV(u"dragcancel", u"drag-cancel", EVENT_GROUP_EXCHANGE, 6, -1),
    EV(u"dragaccept", u"drag-accept", EVENT_GROUP_EXCHANGE, 7, -1),
    EV(u"willacceptdrop", u"will-accept-drop", EVENT_GROUP_EXCHANGE, 7, -1),
    EV(u"historystatechange", u"history-state-change", EVENT_GROUP_BEHAVIOR, 157, -1),
    EV(u"gesturestart", u"gesture-start", EVENT_GROUP_GESTURE, 0, -1),
    EV(u"gestureend", u"gesture-end", EVENT_GROUP_GESTURE, 1, -1),
    EV(u"gesturepress", u"gesture-press", EVENT_GROUP_GESTURE, 2, -1),
    EV(u"gesturepinch", u"gesture-pinch", EVENT_GROUP_GESTURE, 5, -1),
    EV(u"gestureswipe", u"gesture-swipe", EVENT_GROUP_GESTURE, 4, -1),
    EV(u"gesturepan", u"gesture-pan", EVENT_GROUP_GESTURE, 3, -1),
    EV(u"start", u"", EVENT_GROUP_BEHAVIOR, 210, -1),
    EV(u"stop", u"", EVENT_GROUP_BEHAVIOR, 211, -1),
    EV(u"videostart", u"video-start", EVENT_GROUP_BEHAVIOR, 210, -1),
    EV(u"videostop", u"video-stop", EVENT_GROUP_BEHAVIOR, 211, -1),
    EV(u"videoready", u"video-ready", EVENT_GROUP_BEHAVIOR, 209, -1),
    EV(u"videocoordinate", u"video-coordinate", EVENT_GROUP_BEHAVIOR, 214, -1),
    EV(u"videoframeready", u"video-frame-ready", EVENT_GROUP_BEHAVIOR, 215, -1),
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
