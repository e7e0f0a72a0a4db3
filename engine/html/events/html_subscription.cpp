// Subscription names: the parse, the match against an event and against a
// removal pattern.
#include "engine/html/events/html_subscription.h"

#include "engine/html/events/html_events.h"

namespace html {

// The name is parsed last, into members that still hold their defaults. The owner and the once,
// passive and native_only flags are not set here.
subscription::subscription(uint64_t handler_word, tool::slice<char16_t> name, tool::slice<char16_t> delegate_selector)
    : selector(delegate_selector) {
  handler.set(handler_word);
  parse(name);
}

// Peels the name from the left: phase mark, namespace, then the event itself. Only the group and
// code are reset, so the other fields keep earlier values unless this name sets them; parse into a
// fresh subscription.
void subscription::parse(tool::slice<char16_t> name) {
  event_group = event_reason();
  event_code = event_reason();
  if (name.length && (name[0] == u'~' || name[0] == u'^')) {
    sinking = true;
    name.prune(1, 0);
  }
  if (!name.length) return;
  tool::slice<char16_t> part = name;
  // The first dot ends the event part: "click.menu.main" has it at 5, leaving "click" and the 15 -
  // 5 - 1 = 9 characters "menu.main".
  const int dot = name.index_of(u'.');
  if (dot >= 0) {
    part = name.sub(0, dot);
    event_namespace = tool::ustring(name.sub(dot + 1, int(name.length) - dot - 1));
  }
  // For a name such as ".menu" the group and code stay undefined, which covers() takes as no limit
  // on the event.
  if (!part.length) return;
  // Known event names are tried first, so the command prefixes and the custom event only get what
  // the table does not have.
  if (const event_def* d = find_event_def(part)) {
    event_group = int(d->event_group);
    event_code = int(d->event_code);
    reason = d->reason;
    return;
  }
  static const tool::slice<char16_t> exec_prefix = tool::make_slice(u"exec:");
  static const tool::slice<char16_t> query_prefix = tool::make_slice(u"query:");
  static const tool::slice<char16_t> check_prefix = tool::make_slice(u"check:");
  if (part.starts_with(exec_prefix)) {
    event_group = int(EVENT_GROUP_COMMAND);
    event_code = int(COMMAND_EXEC);
    // 5 is the length of "exec:", so "exec:edit:copy" leaves "edit:copy".
    command = tool::ustring(part.sub(5, int(part.length) - 5));
  } else if (part.starts_with(query_prefix) || part.starts_with(check_prefix)) {
    event_group = int(EVENT_GROUP_COMMAND);
    event_code = int(COMMAND_CHECK);
    // Both prefixes are 6 characters long, so one offset serves either.
    command = tool::ustring(part.sub(6, int(part.length) - 6));
  } else {
    event_group = int(EVENT_GROUP_BEHAVIOR);
    event_code = int(EVENT_CUSTOM);
    event_name = tool::ustring(part);
  }
}

// False is not a final refusal: matches() and covers() then compare group and code exactly.
bool event_code_family_matches(int sub_code, uint32_t group, uint32_t code) {
  const bool behavior = group == EVENT_GROUP_BEHAVIOR;
  switch (sub_code) {
    case EVENT_CLICK:
      return (group == EVENT_GROUP_MOUSE && code == MOUSE_CLICK) ||
             (behavior && (code == EVENT_BUTTON_CLICK || code == EVENT_MENU_ITEM_CLICK || code == EVENT_CLICK ||
                           code == EVENT_HYPERLINK_CLICK));
    case EVENT_CHANGE: return behavior && code == EVENT_CHANGE;
    case EVENT_INPUT:
      return behavior && (code == EVENT_BUTTON_STATE_CHANGED || code == EVENT_EDIT_CHANGED ||
                          code == EVENT_VALUE_CHANGED || code == EVENT_OTHER_INPUT);
    default: return false;
  }
}

namespace {

// Calls f for every non-empty token of a "."-separated list; stops when f
// answers false and answers that.
template <class F> bool each_token(tool::slice<char16_t> list, F f) {
  // Each chop takes the next token off the local slice, so the loop ends when the list is used up;
  // empty tokens, as in "a..b", are skipped.
  while (list.length) {
    tool::slice<char16_t> token = list.chop(u'.');
    if (token.length && !f(token)) return false;
  }
  return true;
}

// The callback answers false on a match to stop the walk early, and the outer negation turns that
// into true.
bool has_token(tool::slice<char16_t> list, tool::slice<char16_t> token) {
  return !each_token(list, [&](tool::slice<char16_t> t) { return !(t == token); });
}

}  // namespace

// An empty want is within any list, since no token can fail.
bool namespace_tokens_within(tool::slice<char16_t> want, tool::slice<char16_t> have) {
  return each_token(want, [&](tool::slice<char16_t> t) { return has_token(have, t); });
}

// Each test can only refuse; an empty or undefined field of the subscription sets no condition.
bool subscription::matches(const event& e) const {
  if (e.is_handled()) return false;
  if (sinking != e.is_sinking()) return false;
  const uint32_t group = e.event_group();
  const uint32_t code = e.event_code();
  if (!event_code_family_matches(event_code.val(), group, code)) {
    if (uint32_t(event_group.val()) != group || uint32_t(event_code.val()) != code) return false;
  }
  if (!command.is_empty() && !(command == e.get_command_name())) return false;
  if (reason.is_defined() && reason._v != e.get_reason().val()) return false;
  if (!event_name.is_empty() && !(event_name == e.event_name())) return false;
  if (!event_namespace.is_empty()) {
    const tool::ustring ns = e.get_namespace();
    // The event's tokens must all be the handler's: an event in "menu" reaches a "menu.main"
    // handler, but one in "menu.main" does not reach a "menu" handler. An event without a
    // namespace passes.
    if (!namespace_tokens_within(ns.chars(), event_namespace.chars())) return false;
  }
  return true;
}

bool subscription::covers(const subscription& pattern) const {
  if (pattern.native_only && !native_only) return false;
  if (pattern.event_code.is_defined()) {
    // The pattern stands in the event's place here, so a "click" subscription is covered by a
    // pattern for any one of the click codes.
    if (!event_code_family_matches(event_code.val(), uint32_t(pattern.event_group.val()),
                                   uint32_t(pattern.event_code.val()))) {
      if (event_group.val() != pattern.event_group.val() || event_code.val() != pattern.event_code.val()) return false;
    }
  }
  if (!command.is_empty() && !(command == pattern.command)) return false;
  if (reason.is_defined() && reason._v != pattern.reason.val()) return false;
  // Names are compared only when both sides have one, so ".menu" can take away a custom event's
  // handler.
  if (!event_name.is_empty() && !pattern.event_name.is_empty() && !(event_name == pattern.event_name)) return false;
  if (pattern.event_namespace.is_empty()) return true;
  // The pattern's tokens must all be among the subscription's: ".menu" covers "click.menu.main"
  // but not a plain "click".
  return !event_namespace.is_empty() &&
         namespace_tokens_within(pattern.event_namespace.chars(), event_namespace.chars());
}

}  // namespace html
