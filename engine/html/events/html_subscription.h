// html::subscription: what a script handler attached to an element by name
// wants to receive.
//
// A name is an event name ("click", "mouse-move", case ignored), a command
// ("exec:edit:copy", "check:edit:copy", "query:..."), or any other text,
// which names a custom behavior event and keeps its letter case. A leading
// "~" (or "^") asks for the sinking phase instead of the bubbling one, and
// "." followed by tokens joined by "." gives the handler a namespace:
// "~click.menu.main". A name of only a namespace (".menu") wants nothing,
// but as a removal pattern it stands for every handler of that namespace.
#pragma once

#include <cstdint>

#include "engine/html/base/html_script.h"
#include "engine/html/events/html_event_names.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;
class event;

class subscription : public tool::resource {
 public:
  subscription() = default;
  // The script side's form: the handler, the name and a selector of the
  // elements the handler is delegated to (empty for none).
  subscription(uint64_t handler_word, tool::slice<char16_t> name, tool::slice<char16_t> delegate_selector);
  ~subscription() override = default;

  // Fills the subscription from a name.
  void parse(tool::slice<char16_t> name);
  // Whether the subscription wants the event in its current phase.
  bool matches(const event& e) const;
  // Whether a removal request described by `pattern` takes this
  // subscription away.
  bool covers(const subscription& pattern) const;

  event_reason event_group;
  event_reason event_code;
  event_reason reason;
  tool::ustring event_name;       // a custom event's name
  tool::ustring event_namespace;  // tokens joined by "."
  tool::ustring selector;
  tool::ustring command;
  bool sinking = false;
  // Flags of the script side.
  // The handler is removed after its first call.
  bool once = false;
  // The script asked for a passive listener; kept with the handler, which
  // delivery treats as any other.
  bool passive = false;
  // The mark that native subscribers set (never a script): such a handler
  // hears behavior events only when they are addressed to its owner, and a
  // marked removal pattern takes only marked subscriptions away.
  bool native_only = false;
  tool::weak_handle<element> owner;
  script_value handler;
};

// Whether a subscription code and an event (group, code) agree through the
// families that one name stands for: "click" (behavior 22) takes every
// click, "input" (behavior 32) every value change, "change" (behavior 23)
// only itself.
bool event_code_family_matches(int sub_code, uint32_t group, uint32_t code);

// Whether every "."-separated token of `want` is among those of `have`.
bool namespace_tokens_within(tool::slice<char16_t> want, tool::slice<char16_t> have);

}  // namespace html
