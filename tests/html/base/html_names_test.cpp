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
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/style/html_intrinsic_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/report_recorder.h"

namespace {

using tool::make_slice;

// These helpers copy by the stated length, because a slice need not end in a terminator, and they
// give gtest std types that it can compare and print.
std::string s8(const tool::string& s) { return std::string(s.c_str(), size_t(s.length())); }
std::string s8(tool::slice<char> s) { return std::string(s.start, s.length); }
std::u16string s16(tool::slice<char16_t> s) { return std::u16string(s.start, s.length); }

// --- key codes ---------------------------------------------------------------------------

TEST(KeyCodes, Table) {
  // Both sets exist to catch duplicates: insert() returns false in its second member when the
  // value is already there. Names go in lower-cased, so two rows that differ only in case count as
  // a clash, which matters because the lookup by name ignores case.
  std::set<std::string> names;
  std::set<int> codes;
  for (const html::key_code_def& d : html::key_code_defs) {
    std::string lower = s8(d.name);
    for (char& c : lower) c = char(std::tolower((unsigned char)c));
    EXPECT_TRUE(names.insert(lower).second) << lower;
    EXPECT_TRUE(codes.insert(d.code).second) << d.code;
  }
  // As long as every insert above succeeded, the set is as large as the table, so this also pins
  // the row count: the last valid index is 116.
  EXPECT_EQ(names.size(), 117u);
  // The rows that follow a rule.
  for (const html::key_code_def& d : html::key_code_defs) {
    // Four families of names have a code that can be worked out from the name: Digit5 is '0' + 5 =
    // 53, KeyA is the letter's own code 65, Numpad5 is 320 + 5 = 325 and F25 is 289 + 25 = 314.
    // The length tests keep names such as NumpadEnter, code 335, out of these rules.
    const std::string n = s8(d.name);
    int expected = -1;
    if (n.rfind("Digit", 0) == 0)
      expected = '0' + (n[5] - '0');
    else if (n.size() == 4 && n.rfind("Key", 0) == 0)
      expected = n[3];
    else if (n.size() == 7 && n.rfind("Numpad", 0) == 0)
      expected = 320 + (n[6] - '0');
    else if (n[0] == 'F' && n.size() <= 3 && std::isdigit((unsigned char)n[1]))
      expected = 289 + std::stoi(n.substr(1));
    // A row outside the four families leaves expected at -1 and is not checked here.
    if (expected >= 0) {
      EXPECT_EQ(d.code, expected) << n;
    }
  }
  // Table order: the digits from 1 to 0, then the letters in keyboard order.
  EXPECT_EQ(s8(html::key_code_defs[0].name), "Digit1");
  // Ten digits fill rows 0 to 9 and 26 letters fill rows 10 to 35, so Backspace has to come at 36.
  // A row inserted or lost before any of these indexes shifts the names that follow.
  EXPECT_EQ(s8(html::key_code_defs[9].name), "Digit0");
  EXPECT_EQ(s8(html::key_code_defs[10].name), "KeyA");
  EXPECT_EQ(s8(html::key_code_defs[11].name), "KeyS");
  EXPECT_EQ(s8(html::key_code_defs[35].name), "KeyM");
  EXPECT_EQ(s8(html::key_code_defs[36].name), "Backspace");
  // F1 at 92 and F25 at 116 span 25 rows, which end the table.
  EXPECT_EQ(s8(html::key_code_defs[92].name), "F1");
  EXPECT_EQ(s8(html::key_code_defs[116].name), "F25");
}

// A name must match as a whole, in any case: "Key", "KeyAA" and "Digit" share a beginning with
// real names and still give 0. So do the empty name and F26, as the function keys stop at F25.
// Zero therefore means no such key and cannot serve as a real code.
TEST(KeyCodes, ByName) {
  struct row {
    const char* name;
    int code;
  } rows[] = {
      {"KeyA", 65},       {"keya", 65},         {"KEYA", 65},       {"KeyAA", 0},      {"Key", 0},
      {"Numpad5", 325},   {"Digit5", 53},       {"F25", 314},       {"F26", 0},        {"contextmenu", 349},
      {"Space", 32},      {"Enter", 257},       {"Escape", 256},    {"Backquote", 96}, {"NumpadEnter", 335},
      {"ArrowLeft", 263}, {"PrintScreen", 283}, {"MetaRight", 347}, {"", 0},           {"Digit", 0},
  };
  for (const row& r : rows) EXPECT_EQ(html::key_code_by_name(make_slice(r.name)), r.code) << r.name;
}

// Control prints as "^" and shift as "_", in that order, before the key name. Alt adds no mark of
// its own, but it changes the outcome: shift alone gives an empty text, while alt with shift gives
// "_Space". With no flags at all the name gets a "!" instead. A code without a printable name
// gives an empty text whatever the flags are, as 1000 with control does.
TEST(KeyCodes, AccessKeyTexts) {
  using namespace html;
  struct row {
    int code;
    unsigned flags;
    const char* text;
  } rows[] = {
      {32, 0, "!Space"},
      {32, KEY_STATE_CONTROL | KEY_STATE_SHIFT, "^_Space"},
      {32, KEY_STATE_ALT, "Space"},
      {32, KEY_STATE_ALT | KEY_STATE_SHIFT, "_Space"},
      {32, KEY_STATE_CONTROL | KEY_STATE_ALT, "^Space"},
      {32, KEY_STATE_SHIFT, ""},
      {65, KEY_STATE_CONTROL, "^KeyA"},
      {348, 0, ""},
      {349, 0, "!ContextMenu"},
      {0, 0, ""},
      {1000, KEY_STATE_CONTROL, ""},
  };
  // The failure message prints code and flags, because several rows share code 32 and the expected
  // text alone would not tell which one failed.
  for (const row& r : rows) EXPECT_EQ(s8(html::key_code_name(r.code, r.flags)), r.text) << r.code << "/" << r.flags;
}

// --- events ------------------------------------------------------------------------------

TEST(Events, Table) {
  const tool::slice<html::event_def> t = html::event_def_table();
  // The counts below only make sense for a table of this size, so a wrong length ends the test
  // here.
  ASSERT_EQ(t.length, 116u);
  int aliases_equal = 0, no_alias = 0, reasons = 0;
  // A comparison yields 0 or 1, so each sum counts the records for which it holds: an alias that
  // repeats the name, an empty alias, and a reason that is set.
  for (const html::event_def& d : t) {
    aliases_equal += d.alt_name == d.name;
    no_alias += d.alt_name.length == 0;
    reasons += d.reason.is_defined();
  }
  EXPECT_EQ(aliases_equal, 25);
  EXPECT_EQ(no_alias, 3);
  EXPECT_EQ(reasons, 5);
  // 116 names and the 88 aliases that are neither empty nor equal to their name (116 - 25 - 3)
  // make at most 204 keys. The index is pinned at 195, nine fewer, as a key that occurs twice
  // resolves to one record. Adding an event or an alias changes this number along with the counts
  // above.
  EXPECT_EQ(html::event_name_index_size(), 195);
}

TEST(Events, EveryNameAndAliasResolvesToItsFirstRecord) {
  // The first record, in table order, that carries a key as its name or
  // its alias.
  std::map<std::u16string, const html::event_def*> first;
  // emplace() leaves an existing entry alone, so a later record with the same key does not replace
  // the earlier one. The map stores addresses of table records, which must stay in place after
  // this loop ends.
  for (const html::event_def& d : html::event_def_table()) {
    first.emplace(s16(d.name), &d);
    // Records without an alias must not add an empty key, since looking up an empty name has to
    // find nothing.
    if (d.alt_name.length) first.emplace(s16(d.alt_name), &d);
  }
  // The comparison is between pointers: the lookup has to return the very record in the table, not
  // an equal copy or a later record with the same name. The map tells case apart and the lookup
  // does not, so two records whose keys differ only in case would fail here.
  for (const auto& [key, rec] : first) {
    EXPECT_EQ(html::find_event_def(tool::slice<char16_t>(key.data(), uint32_t(key.size()))), rec)
        << std::string(key.begin(), key.end());
    std::u16string upper = key;
    // Only a to z are raised, by subtracting 32, so hyphens and other characters stay as they are
    // and the folding being tested is the ASCII one.
    for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    EXPECT_EQ(html::find_event_def(tool::slice<char16_t>(upper.data(), uint32_t(upper.size()))), rec);
  }
}

// A name and its alias reach the same record, as "MouseDown" and "mouse-down" both do. Several
// records may share a group and a code, so the record's name is compared as well: "document-ready"
// and "DOMContentLoaded" are both behavior 195 but belong to different records.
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
    // The record is dereferenced right after this, so a miss has to stop the test. The message
    // shows the first three characters of the name, and every name in the table is longer than
    // that.
    ASSERT_NE(d, nullptr) << std::string(r.name, r.name + 3);
    EXPECT_EQ(int(d->event_group), r.group);
    EXPECT_EQ(int(d->event_code), r.code);
    EXPECT_EQ(s16(d->name), r.record_name);
  }
  // Null is the answer for an unknown name and also for an empty one, so callers have to test the
  // result before they use it.
  EXPECT_EQ(find_event_def(make_slice(u"no-such-event")), nullptr);
  EXPECT_EQ(find_event_def(make_slice(u"")), nullptr);
  // This record holds reason 0, whereas animationstart answers to reason 1 under the same event
  // code. The reason is what tells the two apart.
  EXPECT_EQ(find_event_def(make_slice(u"animation-end"))->reason._v, 0);
}

// Going from group, code and reason back to a name is not the exact reverse of the lookup by name,
// because several records can share all three. "ready" and "DOMContentLoaded" are both behavior
// 195, and both print as "ready". Table order decides which name wins, so swapping two such
// records changes what is printed.
TEST(Events, EventsPrintBackTheirNames) {
  using namespace html;
  // A record whose group, code and reason an earlier record already has
  // prints as that earlier record.
  const std::map<std::u16string, std::u16string> shadowed = {
      {u"mousewheel", u"wheel"},       {u"doubleclick", u"dblclick"},      {u"unload", u"close"},
      {u"DOMContentLoaded", u"ready"}, {u"willacceptdrop", u"dragaccept"}, {u"videostart", u"start"},
      {u"videostop", u"stop"},
  };
  for (const event_def& d : event_def_table()) {
    const std::u16string name = s16(d.name);
    // A name missing from the map must print as itself, so a new record that repeats an earlier
    // group, code and reason fails here until it is listed as shadowed.
    const auto it = shadowed.find(name);
    EXPECT_EQ(std::u16string(event_name(d.event_group, d.event_code, d.reason).c_str()),
              it == shadowed.end() ? name : it->second)
        << std::string(name.begin(), name.end());
  }
  // Behavior 160 needs the reason to pick its name: reason 1 gives animationstart, and an event
  // without a reason prints the end name.
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 160, event_reason()).c_str()), u"animationend");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 160, event_reason(1)).c_str()), u"animationstart");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 161, event_reason()).c_str()), u"transitionend");
  // No record of code 161 answers to reason 2, so the name is empty; it does not fall back to
  // transitionend.
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 161, event_reason(2)).c_str()), u"");
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_MOUSE, 6, event_reason()).c_str()), u"wheel");
  // Click prints its name even with a reason of 7, unlike code 161 above.
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 22, event_reason(7)).c_str()), u"click");
  // A code with no record at all gives an empty name, not an error.
  EXPECT_EQ(std::u16string(event_name(EVENT_GROUP_BEHAVIOR, 240, event_reason()).c_str()), u"");
}

TEST(Events, NameAndAlias) {
  using namespace html;
  // The alias starts with a marker text, so that a call which writes it can be told from one which
  // leaves it alone.
  tool::string name, alias("kept");
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_KEY, 2, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "keypress");
  EXPECT_EQ(s8(alias), "key-char");
  // This record has no alias, and the call says so by clearing the old text. A caller that reuses
  // its strings thus never sees the alias of the previous event.
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 210, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "start");
  EXPECT_EQ(s8(alias), "");
  // Without a record: the event's own name, and the alias stays.
  alias = "kept";
  // The event's own name is used only when no record fits: the calls above passed an empty one and
  // got the name from the table.
  EXPECT_TRUE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 240, event_reason(), tool::ustring(u"custom"), name, alias));
  EXPECT_EQ(s8(name), "custom");
  EXPECT_EQ(s8(alias), "kept");
  // With neither a record nor an own name the call fails, and it also empties name, so "custom"
  // from the previous call does not linger.
  EXPECT_FALSE(event_name_and_alias(EVENT_GROUP_BEHAVIOR, 240, event_reason(), tool::ustring(), name, alias));
  EXPECT_EQ(s8(name), "");
}

// --- element states ------------------------------------------------------------------------------

TEST(States, NamesToBits) {
  // The second member is a bit number, not a mask. "read-only" and "readonly" are two spellings of
  // bit 8; the other names here each have a bit of their own. Gaps such as 22, 23 and 26 have no
  // name in this list.
  const std::pair<const char*, int> states[] = {
      {"link", 0},
      {"hover", 1},
      {"active", 2},
      {"focus", 3},
      {"visited", 4},
      {"current", 5},
      {"checked", 6},
      {"disabled", 7},
      {"read-only", 8},
      {"readonly", 8},
      {"expanded", 9},
      {"collapsed", 10},
      {"incomplete", 11},
      {"animating", 12},
      {"focusable", 13},
      {"anchor", 14},
      {"synthetic", 15},
      {"owns-popup", 16},
      {"tab-focus", 17},
      {"empty", 18},
      {"busy", 19},
      {"drag-over", 20},
      {"drop-target", 21},
      {"drag-source", 24},
      {"drop-marker", 25},
      {"popup", 27},
      {"ltr", 28},
      {"rtl", 29},
      {"ready", 30},
      {"unchecked", 31},
      {"invalid", 32},
      {"selected", 35},
      {"blur-behind", 54},
      {"window-root", 55},
      {"owns-focus", 56},
      {"content-non-editable", 57},
      {"content-editable", 58},
      {"node", 59},
      {"has-children", 61},
      {"has-child", 62},
  };
  for (const auto& [name, bit] : states) {
    // The mask is cleared for each name, so a lookup that succeeds without writing its result
    // cannot pass on the value left by the name before it.
    html::ui_state mask = 0;
    EXPECT_TRUE(html::ui_state_by_name(tool::string(name), mask)) << name;
    // The one has to be widened to ui_state before the shift: bits go up to 62, which is beyond a
    // 32-bit int.
    EXPECT_EQ(mask, html::ui_state(1) << bit) << name;
  }
  // These must fail although some look close to a state: names match exactly, so a capital letter
  // or a trailing space is enough to miss. On failure the output keeps its old value, here 77, so
  // a caller has to check the result and not the mask.
  for (const char* name : {"root", "first-child", "before", "Hover", "has", "not", "", "hover "}) {
    html::ui_state mask = 77;
    EXPECT_FALSE(html::ui_state_by_name(tool::string(name), mask)) << name;
    EXPECT_EQ(mask, 77u);
  }
}

// The identifiers write a hyphen as an underscore, and two of them differ only in that:
// name_read_only holds "read-only" while name_readonly holds "readonly". Both spellings have to
// exist as separate strings.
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
  // The table in the previous test uses plain bit numbers; this ties one name to the constant that
  // code uses, so the two cannot drift apart for it.
  EXPECT_EQ(mask, html::STATE_OWNS_FOCUS);
  EXPECT_NE(mask, html::STATE_FOCUS << 1);
}

// --- name registries -------------------------------------------------------------------------

std::string tag_name(int t) { return s8(html::tag::symbol_name(html::tag_id(t))); }

// The registries belong to the whole process, and a repeated start-up adds nothing, so names
// interned by one test are still there in the next. Tests on this fixture may rely on the numbers
// of the start-up rows, but not on a fixed total: they read count() first and compare with that.
class Registries : public ::testing::Test {
 protected:
  void SetUp() override { html::names_init(true); }
};

TEST_F(Registries, TagLookups) {
  // Lookups lower-case their argument; the stored name is lower case.
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("Br")).val(), 22);
  // Number 22 is the place of br in the start-up list, counted from _unknown at 0.
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("BR")).val(), 22);
  EXPECT_EQ(html::tag::symbol_of(tool::string("tEmPlAtE")).val(), html::tag::T_TEMPLATE);
  // An unknown name without create is tag 0 and adds nothing.
  const int before = html::tag::count();
  // Tag 0 is the real entry "_unknown", so a failed lookup still returns a number that can be used
  // to read names and types.
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("no-such-tag-here")).val(), 0);
  EXPECT_EQ(html::tag::count(), before);
  // Symbols outside the table.
  EXPECT_EQ(html::tag::type_of(html::tag_id(1000)), 3);
  // A number outside the table is answered as if it were tag 0: type 3, both models 0 and the name
  // "_unknown". Callers need no range check of their own for these reads.
  EXPECT_EQ(html::tag::parse_model_of(html::tag_id(1000)), 0);
  EXPECT_EQ(html::tag::content_model_of(html::tag_id(1000)), 0);
  EXPECT_EQ(tag_name(1000), "_unknown");
  EXPECT_EQ(s8(html::tag::symbol_name(html::tag_id())), "_unknown");  // null reads as 0
  // Span-level tags: the inline type without A.
  tool::array<html::tag_id> spans;
  // The return value is the size of the whole registry, not the number of tags collected, which is
  // smaller because block and other tags are left out.
  EXPECT_EQ(html::tag::span_level_tags(spans), html::tag::count());
  std::set<int> got;
  for (const html::tag_id& t : spans) got.insert(t.val());
  // The numbers are _unknown, br, ::before, ::after, ::marker and _total, all of type 3. The next
  // line lists a, ::shade, div and img: a has type 3 as well but is excluded by name, ::shade and
  // div are blocks of type 2, and img has type 1.
  for (int t : {0, 22, 34, 35, 36, 147}) EXPECT_TRUE(got.count(t)) << t;
  for (int t : {60, 37, 44, 61}) EXPECT_FALSE(got.count(t)) << t;
}

// --- the whole start-up tables ---------------------------------------------------------------

std::vector<std::string> words(const char* text) {
  // The text is cut at spaces only. An empty word is never stored, so leading, trailing and
  // repeated spaces do no harm.
  std::vector<std::string> out;
  std::string w;
  for (const char* p = text;; ++p) {
    // The terminator counts as a separator too, so a last word without a space after it, as in
    // "tr", is stored before the function returns. The return sits inside this branch, which keeps
    // p from moving past the end of the text.
    if (*p == ' ' || !*p) {
      if (!w.empty()) out.push_back(w);
      w.clear();
      if (!*p) return out;
    } else {
      w += *p;
    }
  }
}

// Every tag, attribute and property at its number, and every definition
// field and change level: a second transcription of the tables, so that a
// row moved, dropped or mistyped in the code shows here.
TEST_F(Registries, EveryRowOfTheStartUpTables) {
  // The place of a word in the list is its expected number. The text is joined from several
  // literals, so each line needs its space at the end; without it the last word would merge with
  // the first one of the next line and shift all that follow.
  const std::vector<std::string> tags = words(
      "_unknown tt i b u strike s q del ins big small sub sup em strong dfn code samp kbd var cite br "
      "input output button select textarea htmlarea richtext plaintext terminal p text ::before ::after "
      "::marker ::shade ul ol dl dir menu pre div center blockquote dd dt li form hr splitter h1 h2 h3 "
      "h4 h5 h6 address a img font basefont map area html body head table td th tbody thead tfoot "
      "caption col colgroup tr title isindex base style meta link script component reactor option "
      "optgroup options widget param object fieldset legend span label nobr iframe frame frameset popup "
      "include picture icon section article aside hgroup header footer main pageframe pagebox nav "
      "toolbar mark progress meter time figure figcaption details summary template svg g path rect "
      "circle ellipse line polyline polygon switch use defs mask radialgradient lineargradient stop "
      "video source canvas _service _fragment _total ");
  // The loops below index up to 147, so a list of the wrong length has to stop the test before
  // they run.
  ASSERT_EQ(tags.size(), 148u);
  for (int i = 0; i < 148; ++i) {
    // Both directions are checked, number to name and name to number, because they are separate
    // lookups that could disagree.
    EXPECT_EQ(tag_name(i), tags[i]) << i;
    EXPECT_EQ(html::tag::symbol_of(tool::slice<char>(tags[i].data(), uint32_t(tags[i].size()))).val(), i);
  }
  // Each group lists the tags that share one type value. Their order inside a group has no
  // meaning, as the words only become map keys.
  const struct {
    int value;
    const char* names;
  } types[] = {
      {1,
       "input output button select textarea img object icon progress meter svg g path rect circle "
       "ellipse line polyline polygon switch use radialgradient lineargradient stop "},
      {2,
       "htmlarea richtext plaintext terminal p text ::shade ul ol dl dir menu pre div center blockquote "
       "dd dt li form hr splitter h1 h2 h3 h4 h5 h6 address html body caption option optgroup options "
       "widget fieldset legend iframe frame frameset popup include picture section article aside hgroup "
       "header footer main pageframe pagebox nav toolbar figure figcaption details summary template "
       "video canvas "},
      {3,
       "_unknown tt i b u strike s q del ins big small sub sup em strong dfn code samp kbd var cite br "
       "::before ::after ::marker a font span label nobr mark time _total "},
      {4, "table"},
      {5, "tbody thead tfoot"},
      {6, "tr"},
      {7, "td th"},
      {8,
       "basefont map area head col colgroup title isindex base style meta link script component reactor "
       "param defs mask source _service _fragment "},
  };
  // The maps are keyed by tag name rather than number, so the groups can be written without
  // counting positions.
  std::map<std::string, int> type, parse, content;
  for (const auto& row : types)
    for (const std::string& w : words(row.names)) type[w] = row.value;
  // Only the tags with a parse model of 1 or 2 are named; a tag in neither list is expected to
  // have 0.
  for (const std::string& w : words("br input hr img basefont col meta link source ")) parse[w] = 1;
  for (const std::string& w : words("textarea plaintext terminal style script component reactor ")) parse[w] = 2;
  const struct {
    int value;
    const char* names;
  } contents[] = {
      {1,
       "_unknown tt i b u strike s q big small sub sup em strong dfn code samp kbd var cite output p "
       "text ::before ::after ::marker pre h1 h2 h3 h4 h5 h6 font span mark "},
      {2, "del ins a"},
      {3,
       "textarea plaintext terminal basefont title isindex base style meta link script component reactor "
       "param include source "},
      {5, "br input img col"},
  };
  for (const auto& row : contents)
    for (const std::string& w : words(row.names)) content[w] = row.value;
  for (int i = 0; i < 148; ++i) {
    // type.at() throws for a tag that no group lists, so every tag must be given a type. The two
    // models are optional and fall back to 0 instead; the count() test also keeps operator[] from
    // adding empty entries.
    EXPECT_EQ(html::tag::type_of(i), type.at(tags[i])) << tags[i];
    EXPECT_EQ(html::tag::parse_model_of(i), parse.count(tags[i]) ? parse[tags[i]] : 0) << tags[i];
    EXPECT_EQ(html::tag::content_model_of(i), content.count(tags[i]) ? content[tags[i]] : 0) << tags[i];
  }

  const std::vector<std::string> attributes = words(
      "UNKNOWN class style name id key href src sandbox width height target type lang forlang styleset "
      "background bgcolor vspace hspace border bordercolor cellpadding cellspacing fixedrows fixedcols "
      "fixedlayout align valign alt size value novalue placeholder color nowrap rowspan colspan flow "
      "minwidth minheight maxwidth maxheight face tabindex checked selected disabled readonly current "
      "anchor multiple label popup cols rows title titleid role prototype max maxvalue min minvalue "
      "step maxlength dir command start tooltip expanded collapsed visible hidden for at "
      "contenteditable rel aria-label aria-labelledby aria-describedby aria-description media rx ry r x "
      "y viewbox d x1 y1 x2 y2 cx cy fill fill-opacity fill-rule stroke stroke-width stroke-linecap "
      "stroke-linejoin stroke-miterlimit stroke-dasharray stroke-dashoffset stroke-opacity marker "
      "marker-start marker-mid marker-end stop-color stop-opacity opacity text-anchor "
      "alignment-baseline dominant-baseline gradientunits offset gradienttransform transform points "
      "spellcheck as theme window-state ");
  // The attribute numbers come from the global name table, and here too the place in the list is
  // the number, 0 to 125.
  ASSERT_EQ(attributes.size(), 126u);
  for (int i = 0; i < 126; ++i) {
    // The numbers hold only if the attributes were the first names to enter that table, ahead of
    // any other interned name.
    EXPECT_EQ(gool::symbol_of(attributes[i].c_str()).id(), i) << attributes[i];
    EXPECT_EQ(s8(gool::symbol_name(i)), attributes[i]);
  }

  const std::vector<std::string> properties = words(
      "direction display visibility layer clear float color font font-family font-size font-style "
      "font-variant font-variant-ligatures font-variant-caps font-weight font-rendering-mode "
      "letter-spacing line-height baseline-shift text-align text-decoration text-decoration-style "
      "text-decoration-line text-decoration-color text-decoration-thickness text-indent text-overflow "
      "text-shadow text-transform white-space text-wrap word-wrap word-break tab-size "
      "text-selection-color text-selection-background-color text-selection-caret-color text-selection "
      "content-isolate min-height min-width max-height max-width height width size box-sizing clip-box "
      "vertical-align content-vertical-align horizontal-align content-horizontal-align background "
      "background-attachment background-color background-image background-position "
      "background-position-top background-position-left background-position-right "
      "background-position-bottom background-repeat background-offset background-offset-top "
      "background-offset-left background-offset-right background-offset-bottom background-size "
      "background-width background-height background-clip background-image-frame background-blend-mode "
      "border border-bottom border-bottom-color border-bottom-style border-bottom-width border-collapse "
      "border-color border-left border-left-color border-left-style border-left-width border-right "
      "border-right-color border-right-style border-right-width border-style border-top "
      "border-top-color border-top-style border-top-width border-width margin margin-bottom margin-left "
      "margin-right margin-top margin-inline margin-inline-start margin-inline-end padding "
      "padding-bottom padding-left padding-right padding-top padding-inline padding-inline-start "
      "padding-inline-end list-style list-style-image list-style-position list-style-type "
      "list-marker-color list-marker-size list-marker-style overflow overflow-x overflow-y "
      "overscroll-behavior overscroll-behavior-x overscroll-behavior-y cursor outline-color "
      "outline-width outline-style outline-offset outline image-rendering z-index position left right "
      "top bottom content border-spacing border-spacing-x border-spacing-y opacity outline-shift "
      "outline-shift-x outline-shift-y border-shape border-radius border-top-right-radius "
      "border-bottom-right-radius border-bottom-left-radius border-top-left-radius "
      "border-top-right-radius-x border-top-right-radius-y border-bottom-right-radius-x "
      "border-bottom-right-radius-y border-bottom-left-radius-x border-bottom-left-radius-y "
      "border-top-left-radius-x border-top-left-radius-y filter backdrop-filter transform-origin "
      "transform-origin-x transform-origin-y transform page-break-before page-break-after "
      "page-break-inside box-shadow fill fill-opacity fill-rule stroke stroke-width stroke-linecap "
      "stroke-linejoin stroke-miterlimit stroke-dasharray stroke-dashoffset stroke-opacity stop-color "
      "stop-opacity marker marker-start marker-mid marker-end flow flow-rows flow-columns scroll-manner "
      "scroll-manner-x scroll-manner-y behavior foreground foreground-attachment foreground-color "
      "foreground-image foreground-position foreground-position-top foreground-position-left "
      "foreground-position-right foreground-position-bottom foreground-repeat foreground-size "
      "foreground-width foreground-height foreground-clip foreground-image-frame "
      "foreground-image-cursor foreground-blend-mode role transition transition-delay "
      "transition-duration transition-property transition-timing-function animation animation-name "
      "animation-duration animation-delay animation-iteration-count animation-direction "
      "animation-timing-function animation-fill-mode animation-play-state prototype aspect "
      "background-image-transformation foreground-image-transformation vertical-scrollbar "
      "horizontal-scrollbar context-menu style-set style-set-base appearance pointer-events hit-margin "
      "accept-drop draggable drop background-gradient foreground-gradient mapping popup-position "
      "popup-anchor-reference-point popup-reference-point popup-animation popup-attachment zoom caption-side "
      "table-layout empty-cells line-break ");
  // Run-time properties begin at 252, the number after this list, so a property added to the list
  // moves the first free number as well.
  ASSERT_EQ(properties.size(), 252u);
  // Only the levels that differ from 2 are written down. A property missing from this map is
  // expected to have level 2.
  std::map<std::string, int> level;
  for (const std::string& w :
       words("direction display visibility clear float font font-family font-size font-style font-variant "
             "font-variant-ligatures font-variant-caps font-weight font-rendering-mode text-align text-indent "
             "text-overflow text-transform white-space text-wrap word-wrap word-break tab-size min-height "
             "min-width max-height max-width height width size box-sizing vertical-align "
             "content-vertical-align horizontal-align content-horizontal-align border-bottom-width "
             "border-collapse content page-break-before page-break-after page-break-inside flow flow-rows "
             "flow-columns behavior prototype aspect style-set appearance zoom caption-side table-layout empty-cells "
             "line-break "))
    level[w] = 5;
  for (const std::string& w :
       words("letter-spacing line-height baseline-shift border border-bottom border-left border-left-width "
             "border-right border-right-width border-top border-top-width border-width margin margin-bottom "
             "margin-left margin-right margin-top margin-inline margin-inline-start margin-inline-end padding "
             "padding-bottom padding-left padding-right padding-top padding-inline padding-inline-start "
             "padding-inline-end overflow overflow-x overflow-y position left right top bottom border-spacing "
             "border-spacing-x border-spacing-y "))
    level[w] = 4;
  // Level 0 has to be stored explicitly, because leaving these four out would make the loop below
  // expect 2.
  for (const std::string& w :
       words("popup-position popup-anchor-reference-point popup-reference-point popup-animation "))
    level[w] = 0;
  for (int i = 0; i < 252; ++i) {
    // val(-1) turns an undefined result into -1, which equals no index, so a missing property
    // fails as a plain mismatch at its own name.
    EXPECT_EQ(html::css_prop_find(properties[i].c_str()).val(-1), i) << properties[i];
    EXPECT_EQ(s8(html::css_prop_name(i)), properties[i]);
    EXPECT_EQ(html::css_prop_level(i), level.count(properties[i]) ? level[properties[i]] : 2) << properties[i];
  }
}

// Run-time additions take the next numbers from the start-up tables' ends,
// and keep them. A fresh process, so that no other test has added names.
TEST(RegistriesDeathTest, RunTimeAdditionsTakeTheNextNumbers) {
  // In the threadsafe style the child process runs the test binary afresh instead of continuing
  // from a fork, so its registries start empty whatever the earlier tests have interned.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child can only report through its exit code, so all checks fold into one flag: 0 for
  // success, 1 for failure. The chain runs from left to right and each step depends on the last:
  // "my-widget" takes 148, its upper-case form finds 148 again, "other" takes 149, and only then
  // is the count 150. Names added at run time get type 0 or level 0.
  EXPECT_EXIT(
      {
        html::names_init(true);
        bool ok = html::tag::symbol_of(tool::make_slice("my-widget"), true).val() == 148 &&
                  html::tag::symbol_of(tool::make_slice("MY-WIDGET"), true).val() == 148 &&
                  html::tag::symbol_of(tool::make_slice("other"), true).val() == 149 && html::tag::type_of(148) == 0 &&
                  html::tag::count() == 150 && html::css_prop_symbol("my-prop") == 252 &&
                  html::css_prop_level(252) == 0 && html::css_prop_symbol("other-prop") == 253 &&
                  html::css_prop_symbol("my-prop") == 252 && gool::symbol_of("data-x").id() >= 126;
        html::names_init(true);  // a second start-up fills nothing again
        ok = ok && html::tag::count() == 150 && html::css_prop_count() == 254;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Untrusted style sheets intern property names for ever: once the
// registry's 16-bit node links are used up, a new name gets no id and every
// known name still answers its own. A fresh process, to fill the registry.
TEST(RegistriesDeathTest, FullPropertyRegistryRefusesNewNames) {
  // The child must start with just the start-up names, because the loop expects the first new
  // property to be number 252.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The bound of 100000 ends the loop if no name is ever refused; refused_at then stays -1 and the
  // final check fails. A refused name takes no number, so the count has to stop at 252 +
  // refused_at. Known names are asked for after that point, zoom at 247 and the first custom one
  // at 252, to show that a full registry still answers lookups.
  EXPECT_EXIT(
      {
        html::names_init(true);
        int refused_at = -1;
        for (int i = 0; i < 100000 && refused_at < 0; ++i) {
          // The running number makes every name new, so each round either adds one property or is
          // refused.
          const std::string n = "--custom-" + std::to_string(i) + "-property-name-of-some-length";
          const int id = html::css_prop_symbol(n.c_str());
          // A negative id marks the refusal and ends the loop. Any other id must be the next free
          // one, 252 + i; a jump or a repeat exits with 2, which sets it apart from a failed final
          // check with 1.
          if (id < 0)
            refused_at = i;
          else if (id != 252 + i)
            _exit(2);
        }
        // Names as long as the one refused find no room either.
        const std::string more = "--one-more-property-whose-name-is-long-enough-for-no-room";
        const bool ok = refused_at > 0 && html::css_prop_symbol(more.c_str()) == -1 &&
                        html::css_prop_define((more + "-2").c_str(), 5) == -1 &&
                        !html::css_prop_find(more.c_str()).is_defined() && html::css_prop_find("zoom").val() == 247 &&
                        html::css_prop_level(247) == 5 &&
                        html::css_prop_symbol("--custom-0-property-name-of-some-length") == 252 &&
                        html::css_prop_count() == 252 + refused_at;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The attribute symbols are the first names of the global name table. That
// table folds ASCII case, so "Class" is attribute 1 as well.
TEST_F(Registries, AttributeSymbols) {
  // These numbers are places in the attribute list of the start-up table test, written out here so
  // that a wrong one is easy to trace. The last two rows repeat class and alt in another case and
  // expect the same numbers.
  struct row {
    const char* name;
    int symbol;
  } rows[] = {{"UNKNOWN", 0}, {"class", 1},          {"style", 2},       {"name", 3},     {"id", 4},
              {"alt", 29},    {"for", 74},           {"aria-label", 78}, {"viewbox", 88}, {"fill-opacity", 97},
              {"theme", 124}, {"window-state", 125}, {"Class", 1},       {"ALT", 29}};
  for (const row& r : rows) {
    EXPECT_EQ(gool::symbol_of(r.name).id(), r.symbol) << r.name;
  }
  // Reading the name back through a constant checks that the ATTR_ constants are in step with the
  // table; a row inserted in only one of them would give a neighbour's name.
  EXPECT_EQ(s8(gool::symbol_name(html::ATTR_STROKE_DASHARRAY)), "stroke-dasharray");
  EXPECT_EQ(s8(gool::symbol_name(html::ATTR_LANG)), "lang");
}

// Property lookups fold no case; out-of-range ids read safely; a second
// definition overwrites the level and keeps the number.
TEST_F(Registries, CssProperties) {
  // Level counts over the start-up table.
  int levels[6] = {};
  // The loop stops at the start-up count and not at css_prop_count(), because properties interned
  // by other tests have level 0 and would swell that figure. The level is used as an index, so it
  // has to stay within 0 to 5.
  for (int i = 0; i < html::css_prop_start_up_count; ++i) ++levels[html::css_prop_level(i)];
  // 54, 39, 4 and 155 add up to 252, the whole start-up table, which leaves nothing for levels 1
  // and 3.
  EXPECT_EQ(levels[5], 54);
  EXPECT_EQ(levels[4], 39);
  EXPECT_EQ(levels[0], 4);
  EXPECT_EQ(levels[2], 155);
  EXPECT_EQ(html::css_prop_find("width").val(), 44);
  // No case folding; unknown names stay unknown for find.
  EXPECT_FALSE(html::css_prop_find("Width").is_defined());
  EXPECT_FALSE(html::css_prop_find("no-such-property").is_defined());
  // Out of range.
  EXPECT_EQ(html::css_prop_level(5000), 0);
  // Too large and negative numbers both read as level 0, the same value that a run-time property
  // has.
  EXPECT_EQ(html::css_prop_level(-1), 0);
  // The name of an unknown number is that of property 0, so a name read back is no proof that the
  // number was valid.
  EXPECT_EQ(s8(html::css_prop_name(5000)), "direction");
  // Defining again overwrites the level and keeps the number.
  EXPECT_EQ(html::css_prop_define("opacity", 4), html::CSS_OPACITY);
  EXPECT_EQ(html::css_prop_level(html::CSS_OPACITY), 4);
  // The level goes back to 2 because the registry outlives this test, and the start-up table test
  // and the counts above both expect it.
  EXPECT_EQ(html::css_prop_define("opacity", 2), html::CSS_OPACITY);
}

// Intrinsic style lists: a run-time tag falls back to tag 0's list unless
// asked exactly; shutdown drops every list and keeps the tables.
TEST_F(Registries, IntrinsicStylesAndShutdown) {
  // The handles keep a reference of their own, so the lists stay alive after the registry lets go
  // of them and can still be examined below.
  tool::handle<html::style_prop_list> inline_list = new html::style_prop_list;
  tool::handle<html::style_prop_list> br_list = new html::style_prop_list;
  // The three sevens are there to be ignored: define() returns false for a name that exists, and
  // the next line shows that the type is still 3.
  EXPECT_FALSE(html::tag::define("_unknown", 7, 7, 7, inline_list));  // exists: only the list changes
  EXPECT_EQ(html::tag::type_of(0), 3);
  EXPECT_FALSE(html::tag::define("BR", 0, 0, 0, br_list));
  // The tag is created without a style list, which makes it the case where the fallback matters.
  const html::tag_id added = html::tag::symbol_of(tool::make_slice("registry-test-tag"), true);
  // The second argument asks for an exact answer. With false, a tag without a list gets the one of
  // tag 0; with true, it gets null.
  EXPECT_EQ(html::tag::intrinsic_style_of(added, false).ptr(), inline_list.ptr());
  EXPECT_TRUE(html::tag::intrinsic_style_of(added, true).is_null());
  EXPECT_EQ(html::tag::intrinsic_style_of(22, true).ptr(), br_list.ptr());
  // A number beyond the table takes the same fallback as a known tag without a list.
  EXPECT_EQ(html::tag::intrinsic_style_of(100000, false).ptr(), html::tag::intrinsic_style_of(added, false).ptr());
  // The count is taken before shutdown, since the checks after it must cover the same tags,
  // including the one added here.
  const int tags = html::tag::count();
  html::names_and_styles_init(false);
  EXPECT_FALSE(html::names_initialized());
  // The exact form is needed here: it looks at each tag's own list, with no fallback in between.
  for (int i = 0; i < tags; ++i) EXPECT_TRUE(html::tag::intrinsic_style_of(i, true).is_null()) << i;
  // One reference is left, the one held by br_list itself, so the registry has released its own
  // and not merely hidden the list.
  EXPECT_EQ(br_list->_ref_cntr, 1);
  html::names_and_styles_init(false);  // a second shutdown does nothing
  html::names_and_styles_init(true);   // a start-up after shutdown finds every name again
  EXPECT_EQ(html::tag::count(), tags);
  // The tag added at run time keeps its number through shutdown and start-up, so numbers stored
  // elsewhere remain valid.
  EXPECT_EQ(html::tag::symbol_of(tool::make_slice("registry-test-tag")).val(), added.val());
  EXPECT_EQ(html::css_prop_find("zoom").val(), 247);
}

// Names interned from several threads at once each get one number.
TEST_F(Registries, ConcurrentInterning) {
  std::vector<std::thread> threads;
  // All four inner vectors exist before the first thread starts, so the outer one never
  // reallocates, and each thread appends only to its own. That is why the results need no lock.
  std::vector<std::vector<int>> seen(4);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while threads are running; seen is
    // captured by reference and has to outlive them, which the joins below ensure.
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < 200; ++i) {
        // Every thread uses the same 200 names, so they race to be the first to add each one.
        const std::string n = "concurrent-" + std::to_string(i);
        seen[t].push_back(html::css_prop_symbol(n.c_str()));
        seen[t].push_back(html::tag::symbol_of(tool::slice<char>(n.data(), uint32_t(n.size())), true).val());
        // Reading a fixed level between the additions runs lookups while the registry grows, and
        // it must give every thread the same value.
        seen[t].push_back(html::css_prop_level(html::CSS_WIDTH));
      }
    });
  }
  // All threads have to finish before seen is read, or the comparison would race with their
  // appends.
  for (auto& th : threads) th.join();
  // Which numbers are handed out depends on the timing, so the threads are compared with thread 0
  // rather than with fixed values. Each list holds 600 entries, three for each name, and one name
  // given two numbers makes two lists differ.
  for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
}

}  // namespace
