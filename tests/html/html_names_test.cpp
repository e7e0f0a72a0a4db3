// The name tables of the HTML engine: the tag, attribute and CSS property
// registries, key code names, event names and element state-flag names.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/html_event_handlers.h"
#include "engine/html/html_names.h"
#include "engine/html/html_style_prop_list.h"
#include "engine/html/html_style.h"
#include "engine/html/html_view_events.h"
#include "tests/support/report_recorder.h"

namespace {

using tool::make_slice;

std::string s8(const tool::string& s) { return std::string(s.c_str(), size_t(s.length())); }
// A slice is a start and a length, so the length is handed on rather than looking for a closing
// zero.
std::string s8(tool::slice<char> s) { return std::string(s.start, s.length); }
std::u16string s16(tool::slice<char16_t> s) { return std::u16string(s.start, s.length); }

// --- key codes ---------------------------------------------------------------------------

TEST(KeyCodes, Table) {
  // Names are compared in lower case because key_code_by_name ignores case: two rows that differ
  // only in case would be the same key to it.
  std::set<std::string> names;
  std::set<int> codes;
  for (const html::key_code_def& d : html::key_code_defs) {
    std::string lower = s8(d.name);
    for (char& c : lower) c = char(std::tolower((unsigned char)c));
    EXPECT_TRUE(names.insert(lower).second) << lower;
    // Codes must be unique as well, since key_code_name goes from a code back to one name.
    EXPECT_TRUE(codes.insert(d.code).second) << d.code;
  }
  EXPECT_EQ(names.size(), 117u);
  // The rows that follow a rule.
  for (const html::key_code_def& d : html::key_code_defs) {
    const std::string n = s8(d.name);
    // -1 marks a row that follows none of the naming rules; its code is not compared in this loop.
    int expected = -1;
    // Digit5 gives '0' + 5 = 53, KeyA gives 'A' = 65, Numpad5 gives 320 + 5 = 325 and F25 gives
    // 289 + 25 = 314. The length tests keep longer names such as NumpadEnter out of the rules, and
    // the digit test does the same for a name that merely starts with F.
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
  // The 26 letters fill places 10 to 35, so KeyM is the last of them and Backspace follows at 36.
  EXPECT_EQ(s8(html::key_code_defs[35].name), "KeyM");
  EXPECT_EQ(s8(html::key_code_defs[36].name), "Backspace");
  EXPECT_EQ(s8(html::key_code_defs[92].name), "F1");
  // F1 stands at 92, so F25 is 24 places on, at 116, the last of the 117 rows.
  EXPECT_EQ(s8(html::key_code_defs[116].name), "F25");
}

// The whole name has to match, in any case. "Key" and "Digit" are mere beginnings of names,
// "KeyAA" is one letter too long and F26 has no row, so they give 0, the answer for no match.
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
  // The text is a prefix for the modifiers followed by the key's name: ^ for control, then _ for
  // shift. A key with no modifier gets !, while alt adds no sign of its own but takes the ! away.
  // Shift alone gives an empty text, as does a code without a name, even with control held.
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
  // The code and the flags are both printed on failure, because code 32 appears in several rows.
  for (const row& r : rows) EXPECT_EQ(s8(html::key_code_name(r.code, r.flags)), r.text) << r.code << "/" << r.flags;
}

// --- events ------------------------------------------------------------------------------

TEST(Events, Table) {
  const tool::slice<html::event_def> t = html::event_def_table();
  ASSERT_EQ(t.length, 115u);
  // Three tallies pin the table's shape: aliases that repeat the name, records without an alias,
  // and records tied to a reason. Each comparison adds 0 or 1.
  int aliases_equal = 0, no_alias = 0, reasons = 0;
  for (const html::event_def& d : t) {
    aliases_equal += d.alias == d.name;
    no_alias += d.alias.length == 0;
    reasons += d.reason.is_defined();
  }
  EXPECT_EQ(aliases_equal, 25);
  EXPECT_EQ(no_alias, 3);
  EXPECT_EQ(reasons, 5);
  // The 115 names and 112 aliases, less the 25 aliases equal to their own name, make 202 keys at
  // most. The index holds 193, so nine more coincide with a key of another record. Adding a record
  // changes these totals together.
  EXPECT_EQ(html::event_name_index_size(), 193);
}

TEST(Events, EveryNameAndAliasResolvesToItsFirstRecord) {
  // The first record, in table order, that carries a key as its name or
  // its alias.
  std::map<std::u16string, const html::event_def*> first;
  // emplace() does not replace an existing entry, so walking the table in order leaves the
  // earliest record under each key. The order of the records therefore decides which one a shared
  // name finds.
  for (const html::event_def& d : html::event_def_table()) {
    first.emplace(s16(d.name), &d);
    // An empty alias is no key: looking up an empty name must find nothing.
    if (d.alias.length) first.emplace(s16(d.alias), &d);
  }
  for (const auto& [key, rec] : first) {
    // Pointers are compared, not fields, so a later record with the same contents would not pass.
    EXPECT_EQ(html::find_event_def(tool::slice<char16_t>(key.data(), uint32_t(key.size()))), rec)
        << std::string(key.begin(), key.end());
    // The same key in ASCII capitals must reach the same record; taking 32 from a small letter
    // gives its capital, and other characters such as the hyphen stay as they are.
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
    // The name stored in the record found, which differs from the text looked up when that text is
    // an alias or is written in another case: "document-ready" leads to the record named "ready".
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
    // A null result has to stop the test here, as the next lines read through the pointer. The
    // message shows the first three characters of the name.
    ASSERT_NE(d, nullptr) << std::string(r.name, r.name + 3);
    EXPECT_EQ(d->group, r.group);
    EXPECT_EQ(d->code, r.code);
    EXPECT_EQ(s16(d->name), r.record_name);
  }
  EXPECT_EQ(find_event_def(make_slice(u"no-such-event")), nullptr);
  EXPECT_EQ(find_event_def(make_slice(u"")), nullptr);
  // The alias leads to the record with reason 0; reason 1 of the same code belongs to
  // animationstart, as the printing test shows.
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
    // A record that is not shadowed must print its own name, so the trip from name to record and
    // back is closed for the whole table.
    EXPECT_EQ(std::u16string(event_name(d.group, d.code, d.reason).c_str()), it == shadowed.end() ? name : it->second)
        << std::string(name.begin(), name.end());
  }
  // For code 160 the reason chooses the name: a default one gives animationend and 1 gives
  // animationstart.
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 160, event_reason()).c_str()), u"animationend");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 160, event_reason(1)).c_str()), u"animationstart");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 161, event_reason()).c_str()), u"transitionend");
  // Code 161 with reason 2 matches no record, so the name is empty. Click below is still found
  // with reason 7, so a reason does not rule out a record there.
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 161, event_reason(2)).c_str()), u"");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_MOUSE, 6, event_reason()).c_str()), u"wheel");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 22, event_reason(7)).c_str()), u"click");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 240, event_reason()).c_str()), u"");
}

TEST(Events, NameAndAlias) {
  using namespace html;
  // The alias starts with a text of its own, so that a call which clears it can be told from one
  // which leaves it alone.
  tool::string name, alias("kept");
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_KEY, 2, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "keypress");
  EXPECT_EQ(s8(alias), "key-char");
  // This record has no alias, and the output is overwritten with an empty string, unlike the case
  // without a record further down.
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 210, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "start");
  EXPECT_EQ(s8(alias), "");
  // Without a record: the event's own name, and the alias stays.
  alias = "kept";
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 240, event_reason(), tool::ustring(u"custom"), name, alias));
  EXPECT_EQ(s8(name), "custom");
  EXPECT_EQ(s8(alias), "kept");
  // With neither a record nor a name of its own the event cannot be named: the call returns false
  // and empties the name left by the call before.
  EXPECT_FALSE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 240, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "");
}

// --- element states ------------------------------------------------------------------------------

TEST(States, NamesToBits) {
  // The second number is the bit's position, not the mask. "read-only" and "readonly" are two
  // spellings of bit 8, so the names outnumber the bits.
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
    // The 1 is widened to ui_state before the shift, since positions go up to 62 and shifting a
    // plain int that far is undefined.
    EXPECT_EQ(mask, html::ui_state(1) << bit) << name;
  }
  for (const char* name : {"root", "first-child", "before", "Hover", "has", "not", "", "hover "}) {
    // The mask starts at 77 so that a write on the failing path would show: a refused name must
    // return false and leave the caller's mask alone. The match is exact, so "Hover" and "hover "
    // with a trailing space are refused.
    html::ui_state mask = 77;
    EXPECT_FALSE(html::ui_state_by_name(tool::string(name), mask)) << name;
    EXPECT_EQ(mask, 77u);
  }
}

TEST(States, NameGlobals) {
  // The two spellings are separate strings, although both lead to the same state bit.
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
  // The name gives bit 56, and the constant used by the engine must be that same bit, or name
  // lookups and state tests would disagree.
  ASSERT_TRUE(html::ui_state_by_name(html::name_owns_focus, mask));
  EXPECT_EQ(mask, html::STATE_OWNS_FOCUS);
  EXPECT_NE(mask, html::STATE_FOCUS << 1);
}


// --- name registries -------------------------------------------------------------------------

std::string tag_name(int t) { return s8(html::tag::symbol_name(html::tag_id(t))); }

// The registries outlive a single test and nothing here removes added names. Tests that run in the
// same process therefore compare against a count taken beforehand or stay within the start-up
// range.
class Registries : public ::testing::Test {
 protected:
  // Starting up again is harmless: the tables are not filled twice, so this can run before each
  // test whatever ran earlier.
  void SetUp() override { html::names_init(true); }
};

// Every row of the start-up tag table: number, stored name and the three
// definition fields.
TEST_F(Registries, StartUpTags) {
  // The symbol is the tag's number in the table, so a tag inserted in the middle would shift the
  // numbers after it and fail the rows from there on.
  struct row {
    int symbol;
    const char* name;
    int type, parse_model, content_model;
  } rows[] = {
      {0, "_unknown", 3, 0, 1},    {1, "tt", 3, 0, 1},         {8, "del", 3, 0, 2},
      {22, "br", 3, 1, 5},         {23, "input", 1, 1, 5},     {24, "output", 1, 0, 1},
      {27, "textarea", 1, 2, 3},   {29, "richtext", 2, 0, 0},  {32, "p", 2, 0, 1},
      {34, "::before", 3, 0, 1},   {37, "::shade", 2, 0, 0},   {43, "pre", 2, 0, 1},
      {51, "hr", 2, 1, 0},         {53, "h1", 2, 0, 1},        {58, "h6", 2, 0, 1},
      {60, "a", 3, 0, 2},          {61, "img", 1, 1, 5},       {63, "basefont", 8, 1, 3},
      {66, "html", 2, 0, 0},       {67, "body", 2, 0, 0},      {68, "head", 8, 0, 0},
      {69, "table", 4, 0, 0},      {70, "td", 7, 0, 0},        {71, "th", 7, 0, 0},
      {72, "tbody", 5, 0, 0},      {76, "col", 8, 1, 5},       {78, "tr", 6, 0, 0},
      {79, "title", 8, 0, 3},      {82, "style", 8, 2, 3},     {85, "script", 8, 2, 3},
      {87, "reactor", 8, 2, 3},    {103, "include", 2, 0, 3},  {113, "pageframe", 2, 0, 0},
      {125, "template", 2, 0, 0},  {126, "svg", 1, 0, 0},      {137, "defs", 8, 0, 0},
      {143, "source", 8, 1, 3},    {144, "canvas", 2, 0, 0},   {145, "_service", 8, 0, 0},
      {146, "_fragment", 8, 0, 0}, {147, "_total", 3, 0, 0},
  };
  for (const row& r : rows) {
    const html::tag_id t(r.symbol);
    EXPECT_EQ(tag_name(r.symbol), r.name);
    // Name and number are checked in both directions, as they are separate lookups.
    EXPECT_EQ(html::tag::symbol_of(tool::make_slice(r.name)).val(), r.symbol) << r.name;
    EXPECT_EQ(html::tag::type_of(t), r.type) << r.name;
    EXPECT_EQ(html::tag::parse_model_of(t), r.parse_model) << r.name;
    EXPECT_EQ(html::tag::content_model_of(t), r.content_model) << r.name;
  }
  // Each table column, counted over the whole start-up table.
  int types[9] = {}, parse[3] = {}, content[6] = {};
  // The loop stops at start_up_count rather than count(), so tags added by other tests do not
  // disturb the totals. The arrays are sized by the highest code of each column: 8, 2 and 5.
  for (int i = 0; i < html::tag::start_up_count; ++i) {
    ++types[html::tag::type_of(i)];
    ++parse[html::tag::parse_model_of(i)];
    ++content[html::tag::content_model_of(i)];
  }
  // Type 0 is what a tag added at run time gets, so no start-up row may carry it.
  EXPECT_EQ(types[0], 0);
  EXPECT_EQ(types[1], 24);
  EXPECT_EQ(types[2], 62);
  EXPECT_EQ(types[3], 34);
  EXPECT_EQ(types[4] + types[5] + types[6] + types[7], 7);
  // The type totals add up to 24 + 62 + 34 + 7 + 21 = 148, the whole table from 0 to 147.
  EXPECT_EQ(types[8], 21);
  EXPECT_EQ(parse[1], 9);
  EXPECT_EQ(parse[2], 7);
  EXPECT_EQ(content[1], 36);
  EXPECT_EQ(content[2], 3);
  EXPECT_EQ(content[3], 16);
  EXPECT_EQ(content[4], 0);
  // These four are br, input, img and col, each listed in the rows above.
  EXPECT_EQ(content[5], 4);
}

TEST_F(Registries, TagLookups) {
  // Lookups lower-case their argument; the stored name is lower case.
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("Br")).val(), 22);
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("BR")).val(), 22);
  EXPECT_EQ(html::tag::symbol_of(tool::string("tEmPlAtE")).val(), html::tag::T_TEMPLATE);
  // An unknown name without create is tag 0 and adds nothing.
  const int before = html::tag::count();
  // The count is taken before the lookup, because an earlier test may already have added tags.
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("no-such-tag-here")).val(), 0);
  EXPECT_EQ(html::tag::count(), before);
  // Symbols outside the table.
  EXPECT_EQ(html::tag::type_of(html::tag_id(1000)), 3);
  EXPECT_EQ(html::tag::parse_model_of(html::tag_id(1000)), 0);
  // Tag 0 has content model 1, so this 0 is a separate default for symbols outside the table, even
  // though the name and the type agree with tag 0.
  EXPECT_EQ(html::tag::content_model_of(html::tag_id(1000)), 0);
  EXPECT_EQ(tag_name(1000), "_unknown");
  EXPECT_EQ(s8(html::tag::symbol_name(html::tag_id())), "_unknown");  // null reads as 0
  // Span-level tags: the inline type without A.
  tool::array<html::tag_id> spans;
  // The return value is the number of tags in the registry, not the number of tags put into the
  // array.
  EXPECT_EQ(html::tag::span_level_tags(spans), html::tag::count());
  std::set<int> got;
  for (const html::tag_id& t : spans) got.insert(t.val());
  for (int t : {0, 22, 34, 35, 36, 147}) EXPECT_TRUE(got.count(t)) << t;
  // Tag 60, a, has the inline type 3 and is still left out; 37 and 61 are out because their types
  // are 2 and 1.
  for (int t : {60, 37, 44, 61}) EXPECT_FALSE(got.count(t)) << t;
}

// Run-time additions take the next numbers from the start-up tables' ends,
// and keep them. A fresh process, so that no other test has added names.
TEST(RegistriesDeathTest, RunTimeAdditionsTakeTheNextNumbers) {
  // The threadsafe style runs the test binary again for the child instead of only forking, so the
  // child starts with registries that hold no names from this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the exit code comes back from the child, so the checks are gathered in one flag instead
  // of EXPECT lines. They are joined by && and run from left to right, which fixes the numbering:
  // the tags get 148 and 149, the properties 248 and 249, and a repeated name keeps its number.
  // The attribute table is shared with other names, so there only a lower bound holds.
  EXPECT_EXIT(
      {
        html::names_init(true);
        bool ok = html::tag::symbol_of(tool::make_slice("my-widget"), true).val() == 148 &&
                  html::tag::symbol_of(tool::make_slice("MY-WIDGET"), true).val() == 148 &&
                  html::tag::symbol_of(tool::make_slice("other"), true).val() == 149 &&
                  html::tag::type_of(148) == 0 && html::tag::count() == 150 &&
                  html::css_prop_symbol("my-prop") == 248 && html::css_prop_level(248) == 0 &&
                  html::css_prop_symbol("other-prop") == 249 && html::css_prop_symbol("my-prop") == 248 &&
                  gool::symbol_of("data-x").id() >= 126;
        html::names_init(true);  // a second start-up fills nothing again
        ok = ok && html::tag::count() == 150 && html::css_prop_count() == 250;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The attribute symbols are the first names of the global name table. That
// table folds ASCII case, so "Class" is attribute 1 as well.
TEST_F(Registries, AttributeSymbols) {
  struct row {
    const char* name;
    int symbol;
  } rows[] = {{"UNKNOWN", 0},       {"class", 1},     {"style", 2},       {"name", 3},
              {"id", 4},            {"alt", 29},      {"for", 74},        {"aria-label", 78},
              {"viewbox", 88},      {"fill-opacity", 97}, {"theme", 124}, {"window-state", 125},
              {"Class", 1},         {"ALT", 29}};
  for (const row& r : rows) {
    // The listed numbers are the ATTR_ numbering in use, so the attributes have to enter the
    // global table before other names do.
    EXPECT_EQ(gool::symbol_of(r.name).id(), r.symbol) << r.name;
  }
  // The reverse direction starts from the constants, which must stay in step with the order of the
  // table.
  EXPECT_EQ(s8(gool::symbol_name(html::ATTR_STROKE_DASHARRAY)), "stroke-dasharray");
  EXPECT_EQ(s8(gool::symbol_name(html::ATTR_LANG)), "lang");
}

// Every property's number comes from its place in the table and every
// change level from the level lists.
TEST_F(Registries, CssProperties) {
  struct row {
    const char* name;
    int id, level;
  } rows[] = {
      {"direction", 0, 5},   {"display", 1, 5},          {"layer", 3, 2},
      {"color", 6, 2},       {"font-weight", 14, 5},     {"letter-spacing", 16, 4},
      {"text-selection", 37, 2}, {"width", 44, 5},       {"border", 73, 4},
      {"border-bottom-width", 77, 5}, {"border-left-width", 83, 4}, {"border-top-width", 92, 4},
      {"overflow-y", 119, 4}, {"cursor", 123, 2},        {"bottom", 135, 4},
      {"content", 136, 5},   {"border-spacing-y", 139, 4}, {"opacity", 140, 2},
      {"flow", 185, 5},      {"behavior", 191, 5},       {"prototype", 224, 5},
      {"aspect", 225, 5},    {"style-set", 231, 5},      {"style-set-base", 232, 2},
      {"appearance", 233, 5}, {"popup-position", 242, 0}, {"popup-animation", 245, 0},
      {"popup-attachment", 246, 2}, {"zoom", 247, 5},
  };
  for (const row& r : rows) {
    // The fallback of -100 makes a missing name fail in each row; a fallback of 0 would pass for
    // "direction", whose number is 0.
    EXPECT_EQ(html::css_prop_find(r.name).val(-100), r.id) << r.name;
    EXPECT_EQ(html::css_prop_level(r.id), r.level) << r.name;
    EXPECT_EQ(s8(html::css_prop_name(r.id)), r.name);
  }
  // Level counts over the start-up table.
  int levels[6] = {};
  // Properties added at run time have level 0 and would spoil the tally, so only the start-up
  // range is counted.
  for (int i = 0; i < html::css_prop_start_up_count; ++i) ++levels[html::css_prop_level(i)];
  EXPECT_EQ(levels[5], 50);
  EXPECT_EQ(levels[4], 39);
  EXPECT_EQ(levels[0], 4);
  // The four totals make 50 + 39 + 4 + 155 = 248, the full start-up table, which leaves none for
  // levels 1 and 3.
  EXPECT_EQ(levels[2], 155);
  // No case folding; unknown names stay unknown for find.
  EXPECT_FALSE(html::css_prop_find("Width").is_defined());
  EXPECT_FALSE(html::css_prop_find("no-such-property").is_defined());
  // Out of range.
  EXPECT_EQ(html::css_prop_level(5000), 0);
  EXPECT_EQ(html::css_prop_level(-1), 0);
  // A number outside the table reads as the name of property 0, so the name alone does not show
  // that the number was valid.
  EXPECT_EQ(s8(html::css_prop_name(5000)), "direction");
  // Defining again overwrites the level and keeps the number.
  EXPECT_EQ(html::css_prop_define("opacity", 4), html::CSS_OPACITY);
  EXPECT_EQ(html::css_prop_level(html::CSS_OPACITY), 4);
  // The level is put back to 2, because the registry is shared and the rows and totals above count
  // on it.
  EXPECT_EQ(html::css_prop_define("opacity", 2), html::CSS_OPACITY);
}

// Intrinsic style lists: a run-time tag falls back to tag 0's list unless
// asked exactly; shutdown drops every list and keeps the tables.
TEST_F(Registries, IntrinsicStylesAndShutdown) {
  // These handles keep a reference of their own, so the lists can still be examined after the
  // registry has let go of them.
  tool::handle<html::style_prop_list> inline_list = new html::style_prop_list;
  tool::handle<html::style_prop_list> br_list = new html::style_prop_list;
  // A false result means that the name was already there; the three 7s must be ignored, and tag 0
  // keeps its type 3.
  EXPECT_FALSE(html::tag::define("_unknown", 7, 7, 7, inline_list));  // exists: only the list changes
  EXPECT_EQ(html::tag::type_of(0), 3);
  EXPECT_FALSE(html::tag::define("BR", 0, 0, 0, br_list));
  const html::tag_id added = html::tag::symbol_of(tool::make_slice("registry-test-tag"), true);
  EXPECT_EQ(html::tag::intrinsic_style_of(added, false).ptr(), inline_list.ptr());
  // An exact request shows that the new tag has no list of its own and that the one above came
  // from tag 0.
  EXPECT_TRUE(html::tag::intrinsic_style_of(added, true).is_null());
  EXPECT_EQ(html::tag::intrinsic_style_of(22, true).ptr(), br_list.ptr());
  EXPECT_EQ(html::tag::intrinsic_style_of(100000, false).ptr(), html::tag::intrinsic_style_of(added, false).ptr());
  const int tags = html::tag::count();
  html::names_init(false);
  EXPECT_FALSE(html::names_initialized());
  for (int i = 0; i < tags; ++i) EXPECT_TRUE(html::tag::intrinsic_style_of(i, true).is_null()) << i;
  // One reference is left, the local handle's, so shutdown has really released the registry's
  // share.
  EXPECT_EQ(br_list->_ref_cntr, 1);
  html::names_init(false);  // a second shutdown does nothing
  // Starting up again also leaves the registries usable for tests that run later. Numbers must
  // survive the round trip, since tag_id values held elsewhere, such as added, would otherwise
  // name another tag.
  html::names_init(true);  // a start-up after shutdown finds every name again
  EXPECT_EQ(html::tag::count(), tags);
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("registry-test-tag")).val(), added.val());
  EXPECT_EQ(html::css_prop_find("zoom").val(), 247);
}

// Names interned from several threads at once each get one number.
TEST_F(Registries, ConcurrentInterning) {
  std::vector<std::thread> threads;
  // The outer vector gets its full size before the threads start and each thread appends only to
  // its own inner vector, so the results need no lock.
  std::vector<std::vector<int>> seen(4);
  for (int t = 0; t < 4; ++t) {
    // The index t is captured by value because the loop goes on changing it; seen is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < 200; ++i) {
        // The four threads ask for the same 200 names in the same order, so they compete to be the
        // first to add each one.
        const std::string n = "concurrent-" + std::to_string(i);
        seen[t].push_back(html::css_prop_symbol(n.c_str()));
        seen[t].push_back(html::tag::symbol_of(tool::slice<char>(n.data(), uint32_t(n.size())), true).val());
        // A level is read between the additions, so that reading is also exercised while the table
        // grows.
        seen[t].push_back(html::css_prop_level(html::CSS_WIDTH));
      }
    });
  }
  // The results may be read only after the joins, when no thread is still appending.
  for (auto& th : threads) th.join();
  // Which number a name gets depends on timing, but the threads must agree on it, so each list is
  // compared with the first and not with fixed numbers.
  for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
}

} // namespace
