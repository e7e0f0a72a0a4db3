// The name tables of the HTML engine: key code names, event names and
// element state-flag names.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

#include "engine/html/html_event_handlers.h"
#include "engine/html/html_style.h"
#include "engine/html/html_view_events.h"

namespace {

using tool::make_slice;

std::string s8(const tool::string& s) { return std::string(s.c_str(), size_t(s.length())); }
std::string s8(tool::slice<char> s) { return std::string(s.start, s.length); }
std::u16string s16(tool::slice<char16_t> s) { return std::u16string(s.start, s.length); }

// --- key codes ---------------------------------------------------------------------------

TEST(KeyCodes, Table) {
  std::set<std::string> names;
  std::set<int> codes;
  for (const html::key_code_def& d : html::key_code_defs) {
    std::string lower = s8(d.name);
    for (char& c : lower) c = char(std::tolower((unsigned char)c));
    EXPECT_TRUE(names.insert(lower).second) << lower;
    EXPECT_TRUE(codes.insert(d.code).second) << d.code;
  }
  EXPECT_EQ(names.size(), 117u);
  // The rows that follow a rule.
  for (const html::key_code_def& d : html::key_code_defs) {
    const std::string n = s8(d.name);
    int expected = -1;
    if (n.rfind("Digit", 0) == 0) expected = '0' + (n[5] - '0');
    else if (n.size() == 4 && n.rfind("Key", 0) == 0) expected = n[3];
    else if (n.size() == 7 && n.rfind("Numpad", 0) == 0) expected = 320 + (n[6] - '0');
    else if (n[0] == 'F' && n.size() <= 3 && std::isdigit((unsigned char)n[1])) expected = 289 + std::stoi(n.substr(1));
    if (expected >= 0) {
      EXPECT_EQ(d.code, expected) << n;
    }
  }
  // Table order: the digits from 1 to 0, then the letters in keyboard order.
  EXPECT_EQ(s8(html::key_code_defs[0].name), "Digit1");
  EXPECT_EQ(s8(html::key_code_defs[9].name), "Digit0");
  EXPECT_EQ(s8(html::key_code_defs[10].name), "KeyA");
  EXPECT_EQ(s8(html::key_code_defs[11].name), "KeyS");
  EXPECT_EQ(s8(html::key_code_defs[35].name), "KeyM");
  EXPECT_EQ(s8(html::key_code_defs[36].name), "Backspace");
  EXPECT_EQ(s8(html::key_code_defs[92].name), "F1");
  EXPECT_EQ(s8(html::key_code_defs[116].name), "F25");
}

TEST(KeyCodes, ByName) {
  struct row {
    const char* name;
    int code;
  } rows[] = {
      {"KeyA", 65},        {"keya", 65},       {"KEYA", 65},         {"KeyAA", 0},     {"Key", 0},
      {"Numpad5", 325},    {"Digit5", 53},     {"F25", 314},         {"F26", 0},       {"contextmenu", 349},
      {"Space", 32},       {"Enter", 257},     {"Escape", 256},      {"Backquote", 96}, {"NumpadEnter", 335},
      {"ArrowLeft", 263},  {"PrintScreen", 283}, {"MetaRight", 347}, {"", 0},          {"Digit", 0},
  };
  for (const row& r : rows) EXPECT_EQ(html::key_code_by_name(make_slice(r.name)), r.code) << r.name;
}

TEST(KeyCodes, AccessKeyTexts) {
  using namespace html;
  struct row {
    int code;
    unsigned flags;
    const char* text;
  } rows[] = {
      {32, 0, "!Space"},
      {32, KEY_MOD_CONTROL | KEY_MOD_SHIFT, "^_Space"},
      {32, KEY_MOD_ALT, "Space"},
      {32, KEY_MOD_ALT | KEY_MOD_SHIFT, "_Space"},
      {32, KEY_MOD_CONTROL | KEY_MOD_ALT, "^Space"},
      {32, KEY_MOD_SHIFT, ""},
      {65, KEY_MOD_CONTROL, "^KeyA"},
      {348, 0, ""},
      {349, 0, "!ContextMenu"},
      {0, 0, ""},
      {1000, KEY_MOD_CONTROL, ""},
  };
  for (const row& r : rows) EXPECT_EQ(s8(html::key_code_name(r.code, r.flags)), r.text) << r.code << "/" << r.flags;
}

// --- events ------------------------------------------------------------------------------

TEST(Events, Table) {
  const tool::slice<html::event_def> t = html::event_def_table();
  ASSERT_EQ(t.length, 115u);
  int aliases_equal = 0, no_alias = 0, reasons = 0;
  for (const html::event_def& d : t) {
    aliases_equal += d.alias == d.name;
    no_alias += d.alias.length == 0;
    reasons += d.reason.is_defined();
  }
  EXPECT_EQ(aliases_equal, 25);
  EXPECT_EQ(no_alias, 3);
  EXPECT_EQ(reasons, 5);
  EXPECT_EQ(html::event_name_index_size(), 193);
}

TEST(Events, EveryNameAndAliasResolvesToItsFirstRecord) {
  // The first record, in table order, that carries a key as its name or
  // its alias.
  std::map<std::u16string, const html::event_def*> first;
  for (const html::event_def& d : html::event_def_table()) {
    first.emplace(s16(d.name), &d);
    if (d.alias.length) first.emplace(s16(d.alias), &d);
  }
  for (const auto& [key, rec] : first) {
    EXPECT_EQ(html::find_event_def(tool::slice<char16_t>(key.data(), uint32_t(key.size()))), rec)
        << std::string(key.begin(), key.end());
    std::u16string upper = key;
    for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    EXPECT_EQ(html::find_event_def(tool::slice<char16_t>(upper.data(), uint32_t(upper.size()))), rec);
  }
}

TEST(Events, LookupsByName) {
  using namespace html;
  struct row {
    const char16_t* name;
    int group;
    int code;
    const char16_t* record_name;
  } rows[] = {
      {u"click", EVENT_GROUP_BEHAVIOR, 22, u"click"},
      {u"mouse-down", EVENT_GROUP_MOUSE, 4, u"mousedown"},
      {u"MouseDown", EVENT_GROUP_MOUSE, 4, u"mousedown"},
      {u"document-ready", EVENT_GROUP_BEHAVIOR, 195, u"ready"},
      {u"DOMContentLoaded", EVENT_GROUP_BEHAVIOR, 195, u"DOMContentLoaded"},
      {u"domcontentloaded", EVENT_GROUP_BEHAVIOR, 195, u"DOMContentLoaded"},
      {u"input", EVENT_GROUP_BEHAVIOR, 32, u"input"},
      {u"key-char", EVENT_GROUP_KEY, 2, u"keypress"},
      {u"document-close", EVENT_GROUP_BEHAVIOR, 194, u"close"},
      {u"document-unload", EVENT_GROUP_BEHAVIOR, 194, u"unload"},
      {u"image-load", EVENT_GROUP_BEHAVIOR, 30, u"load"},
  };
  for (const row& r : rows) {
    const event_def* d = find_event_def(make_slice(r.name));
    ASSERT_NE(d, nullptr) << std::string(r.name, r.name + 3);
    EXPECT_EQ(d->group, r.group);
    EXPECT_EQ(d->code, r.code);
    EXPECT_EQ(s16(d->name), r.record_name);
  }
  EXPECT_EQ(find_event_def(make_slice(u"no-such-event")), nullptr);
  EXPECT_EQ(find_event_def(make_slice(u"")), nullptr);
  EXPECT_EQ(find_event_def(make_slice(u"animation-end"))->reason._v, 0);
}

TEST(Events, EventsPrintBackTheirNames) {
  using namespace html;
  // A record whose group, code and reason an earlier record already has
  // prints as that earlier record.
  const std::map<std::u16string, std::u16string> shadowed = {
      {u"mousewheel", u"wheel"},       {u"doubleclick", u"dblclick"},  {u"unload", u"close"},
      {u"DOMContentLoaded", u"ready"}, {u"willacceptdrop", u"dragaccept"}, {u"videostart", u"start"},
      {u"videostop", u"stop"},
  };
  for (const event_def& d : event_def_table()) {
    const std::u16string name = s16(d.name);
    const auto it = shadowed.find(name);
    EXPECT_EQ(std::u16string(event_name(d.group, d.code, d.reason).c_str()), it == shadowed.end() ? name : it->second)
        << std::string(name.begin(), name.end());
  }
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 160, event_reason()).c_str()), u"animationend");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 160, event_reason(1)).c_str()), u"animationstart");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 161, event_reason()).c_str()), u"transitionend");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 161, event_reason(2)).c_str()), u"");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_MOUSE, 6, event_reason()).c_str()), u"wheel");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 22, event_reason(7)).c_str()), u"click");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 240, event_reason()).c_str()), u"");
}

TEST(Events, NameAndAlias) {
  using namespace html;
  tool::string name, alias("kept");
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_KEY, 2, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "keypress");
  EXPECT_EQ(s8(alias), "key-char");
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 210, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "start");
  EXPECT_EQ(s8(alias), "");
  // Without a record: the event's own name, and the alias stays.
  alias = "kept";
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 240, event_reason(), tool::ustring(u"custom"), name, alias));
  EXPECT_EQ(s8(name), "custom");
  EXPECT_EQ(s8(alias), "kept");
  EXPECT_FALSE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 240, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "");
}

// --- element states ------------------------------------------------------------------------------

TEST(States, NamesToBits) {
  const std::pair<const char*, int> states[] = {
      {"link", 0},          {"hover", 1},        {"active", 2},       {"focus", 3},         {"visited", 4},
      {"current", 5},       {"checked", 6},      {"disabled", 7},     {"read-only", 8},     {"readonly", 8},
      {"expanded", 9},      {"collapsed", 10},   {"incomplete", 11},  {"animating", 12},    {"focusable", 13},
      {"anchor", 14},       {"synthetic", 15},   {"owns-popup", 16},  {"tab-focus", 17},    {"empty", 18},
      {"busy", 19},         {"drag-over", 20},   {"drop-target", 21}, {"drag-source", 24},  {"drop-marker", 25},
      {"popup", 27},        {"ltr", 28},         {"rtl", 29},         {"ready", 30},        {"unchecked", 31},
      {"invalid", 32},      {"selected", 35},    {"blur-behind", 54}, {"window-root", 55},  {"owns-focus", 56},
      {"content-non-editable", 57}, {"content-editable", 58}, {"node", 59}, {"has-children", 61}, {"has-child", 62},
  };
  for (const auto& [name, bit] : states) {
    html::ui_state mask = 0;
    EXPECT_TRUE(html::ui_state_by_name(tool::string(name), mask)) << name;
    EXPECT_EQ(mask, html::ui_state(1) << bit) << name;
  }
  for (const char* name : {"root", "first-child", "before", "Hover", "has", "not", "", "hover "}) {
    html::ui_state mask = 77;
    EXPECT_FALSE(html::ui_state_by_name(tool::string(name), mask)) << name;
    EXPECT_EQ(mask, 77u);
  }
}

TEST(States, NameGlobals) {
  EXPECT_EQ(s8(html::name_read_only), "read-only");
  EXPECT_EQ(s8(html::name_readonly), "readonly");
  EXPECT_EQ(s8(html::name_has_children_of_type), "has-children-of-type");
  EXPECT_EQ(s8(html::name_not), "not");
  EXPECT_EQ(s8(html::name_marker), "marker");
  EXPECT_EQ(s8(html::name_content_non_editable), "content-non-editable");
  // Every state-name global finds its own bit.
  for (const tool::string* n : {&html::name_link, &html::name_hover, &html::name_owns_focus, &html::name_has_child}) {
    html::ui_state mask = 0;
    EXPECT_TRUE(html::ui_state_by_name(*n, mask));
  }
  html::ui_state mask = 0;
  ASSERT_TRUE(html::ui_state_by_name(html::name_owns_focus, mask));
  EXPECT_EQ(mask, html::STATE_OWNS_FOCUS);
  EXPECT_NE(mask, html::STATE_FOCUS << 1);
}

} // namespace
