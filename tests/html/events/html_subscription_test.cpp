// Subscription names: the parse, the match against events in either phase,
// and removal patterns.
#include "engine/html/events/html_subscription.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "tests/support/markup_support.h"

namespace {

using namespace html;

std::string u8(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }

tool::handle<subscription> parsed(const char16_t* name) {
  tool::handle<subscription> s = new subscription;
  s->parse(tool::make_slice(name));
  return s;
}

TEST(Subscriptions, Parse) {
  struct {
    const char16_t* name;
    int group, code;  // -1: null
    bool sinking;
    const char* ns;
    const char* command;
    const char* custom;
  } rows[] = {
      {u"~click.a.b", 0x100, 22, true, "a.b", "", ""},
      {u"^click", 0x100, 22, true, "", "", ""},  // the other sinking mark
      {u"exec:edit:copy", 0x8000, 1, false, "", "edit:copy", ""},
      {u"check:edit:copy", 0x8000, 0, false, "", "edit:copy", ""},
      {u"query:edit:copy", 0x8000, 0, false, "", "edit:copy", ""},
      {u"MyThing", 0x100, 240, false, "", "", "MyThing"},  // unknown: custom, case kept
      {u"MOUSE-DOWN.x", 1, 4, false, "x", "", ""},         // table names ignore case
      {u".menu", -1, -1, false, "menu", "", ""},           // a namespace alone
      {u"", -1, -1, false, "", "", ""},
      {u"~", -1, -1, true, "", "", ""},
  };
  for (const auto& r : rows) {
    tool::handle<subscription> s = parsed(r.name);
    SCOPED_TRACE(u8(tool::ustring(r.name)));
    EXPECT_EQ(s->event_group._v, r.group);
    EXPECT_EQ(s->event_code._v, r.code);
    EXPECT_EQ(s->sinking, r.sinking);
    EXPECT_EQ(u8(s->event_namespace), r.ns);
    EXPECT_EQ(u8(s->command), r.command);
    EXPECT_EQ(u8(s->event_name), r.custom);
  }
  EXPECT_EQ(parsed(u"animationstart")->reason._v, 1);  // rows with a reason pass it on
}

// An event for the match table: a behavior or mouse event with a phase and
// a namespace, or a command.
struct probe {
  char kind;  // 'b' behavior, 'm' mouse, 'c' command
  uint32_t code;
  uint32_t flags;
  const char16_t* ns;
  const char16_t* custom_or_command;
};

bool match(const char16_t* name, const probe& p) {
  tool::handle<subscription> s = parsed(name);
  if (p.kind == 'm') {
    event_mouse m(nullptr, p.code | p.flags, {}, 0, 0, 4);
    m.ns = p.ns;
    return s->matches(m);
  }
  if (p.kind == 'c') {
    event_command c(nullptr, nullptr);
    c.code_word = p.code | p.flags;
    c.command = p.custom_or_command;
    return s->matches(c);
  }
  event_behavior b(nullptr, nullptr, p.code | p.flags, 0);
  b.ns = p.ns;
  b.name = p.custom_or_command;
  return s->matches(b);
}

TEST(Subscriptions, Match) {
  struct {
    const char16_t* name;
    probe event;
    bool matches;
  } rows[] = {
      // "click" widens to every click, but not to a mouse-down.
      {u"click", {'m', 255, 0, u"", u""}, true},
      {u"click", {'b', 0, 0, u"", u""}, true},
      {u"click", {'b', 11, 0, u"", u""}, true},
      {u"click", {'b', 128, 0, u"", u""}, true},
      {u"click", {'m', 4, 0, u"", u""}, false},
      // "input" takes the value changes, but not code 5 that shares its name.
      {u"input", {'b', 2, 0, u"", u""}, true},
      {u"input", {'b', 13, 0, u"", u""}, true},
      {u"input", {'b', 32, 0, u"", u""}, true},
      {u"input", {'b', 5, 0, u"", u""}, false},
      {u"change", {'b', 23, 0, u"", u""}, true},
      // Namespaces: every token of the event's must be among the handler's.
      {u"click.a.b", {'b', 22, 0, u"", u""}, true},
      {u"click.a.b", {'b', 22, 0, u"a", u""}, true},
      {u"click.a.b", {'b', 22, 0, u"b.a", u""}, true},
      {u"click.a.b", {'b', 22, 0, u"c", u""}, false},
      {u"click.a.b", {'b', 22, 0, u"a.c", u""}, false},
      {u"click", {'b', 22, 0, u"zz", u""}, true},
      // Phases: handled events match nothing, sinking only "~" handlers.
      {u"click", {'b', 22, HANDLED, u"", u""}, false},
      {u"~click", {'b', 22, SINKING | HANDLED, u"", u""}, false},
      {u"click", {'b', 22, SINKING, u"", u""}, false},
      {u"~click", {'b', 22, SINKING, u"", u""}, true},
      {u"~click", {'b', 22, 0, u"", u""}, false},
      // Custom events by their exact name.
      {u"MyThing", {'b', 240, 0, u"", u"MyThing"}, true},
      {u"MyThing", {'b', 240, 0, u"", u"mything"}, false},
      {u"MyThing", {'b', 22, 0, u"", u"MyThing"}, false},
      // Commands by their name.
      {u"exec:edit:copy", {'c', 1, 0, u"", u"edit:copy"}, true},
      {u"exec:edit:copy", {'c', 1, 0, u"", u"edit:cut"}, false},
      {u"exec:edit:copy", {'c', 0, 0, u"", u"edit:copy"}, false},
      {u"check:edit:copy", {'c', 0, 0, u"", u"edit:copy"}, true},
      // No event part: nothing.
      {u".a", {'b', 22, 0, u"a", u""}, false},
      {u"", {'b', 0, 0, u"", u""}, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(match(r.name, r.event), r.matches) << u8(tool::ustring(r.name)) << " vs " << r.event.kind << r.event.code
                                                 << " ns " << u8(tool::ustring(r.event.ns));
  }
  // A row's reason must agree.
  tool::handle<subscription> start = parsed(u"animationstart");
  EXPECT_TRUE(start->matches(event_behavior(nullptr, nullptr, 160, 1)));
  EXPECT_FALSE(start->matches(event_behavior(nullptr, nullptr, 160, 0)));
}

TEST(Subscriptions, RemovalPatterns) {
  struct {
    const char16_t* attached;
    const char16_t* pattern;
    bool removed;
  } rows[] = {
      {u"click", u"click", true},
      {u"click.a", u"click", true},  // a plain name removes every namespace
      {u"click.a.b", u"click.a", true},
      {u"click", u"click.a", false},  // a namespaced pattern leaves plain handlers
      {u"click.b", u"click.a", false},
      {u"click.a", u".a", true},  // a namespace alone removes its handlers of any event
      {u"keydown.a.b", u".a", true},
      {u"keydown.b", u".a", false},
      {u"exec:edit:copy.a", u".a", false},  // ... but not commands
      {u"animationstart.a", u".a", false},  // ... nor handlers with a reason other than 0
      {u"animationend.a", u".a", true},
      {u"mousedown", u"click", false},
      {u"MyThing", u"MyThing", true},
      {u"MyThing", u"Other", false},
      {u"exec:edit:copy", u"exec:edit:copy", true},
      {u"exec:edit:copy", u"exec:edit:cut", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(parsed(r.attached)->covers(*parsed(r.pattern)), r.removed)
        << u8(tool::ustring(r.attached)) << " by " << u8(tool::ustring(r.pattern));
  }
  // A pattern limited by the script side's third option spares handlers
  // without it.
  tool::handle<subscription> s = parsed(u"click");
  tool::handle<subscription> limited = parsed(u"click");
  limited->native_only = true;
  EXPECT_FALSE(s->covers(*limited));
  s->native_only = true;
  EXPECT_TRUE(s->covers(*limited));
}

// Delegated handlers see the nearest element from the target up that
// matches their selector; a handler without a selector sees the target.
TEST(Subscriptions, Delegation) {
  tool::handle<document> doc =
      dravin_test::parse("<ul id=list class=menu><li id=item class=entry><b id=inner>x</b></li></ul>");
  element* inner = doc->find_by_id(tool::ustring(u"inner"));
  struct {
    const char16_t* selector;
    const char16_t* event_name;
    const char* found;  // id, "" for the target itself, "-" for no match
  } rows[] = {
      {u"", u"click", "inner"},      {u"li.entry", u"click", "item"},
      {u"ul, li", u"click", "item"},  // the nearest match of a list
      {u".menu", u"click", "list"},  {u"table", u"click", "-"},
      {u"li", u"mousedown", "-"},  // the subscription does not match the event
  };
  for (const auto& r : rows) {
    tool::handle<subscription> s = new subscription(0, tool::make_slice(r.event_name), tool::make_slice(r.selector));
    event_behavior e(inner, inner, 22, 0);
    tool::handle<element> out;
    const bool found = e.find_handler_target(*s, out, nullptr);
    EXPECT_EQ(found, std::string(r.found) != "-") << u8(tool::ustring(r.selector));
    if (found) {
      EXPECT_EQ(out.ptr(), doc->find_by_id(tool::ustring(tool::string(r.found))));
    }
  }
  // The root bounds the climb.
  tool::handle<subscription> s = new subscription(0, tool::make_slice(u"click"), tool::make_slice(u".menu"));
  event_behavior e(inner, inner, 22, 0);
  tool::handle<element> out;
  EXPECT_FALSE(e.find_handler_target(*s, out, doc->find_by_id(tool::ustring(u"item"))));
}

}  // namespace
