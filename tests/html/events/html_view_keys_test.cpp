// Keyboard: key names, combination names and access-key labels, the
// editing shortcuts and the commands they raise, and the view's routing
// of keys with its default and cancel buttons, Tab and access keys.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_key_names.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

std::string narrow(const tool::ustring& s) { return tool::to_utf8(s).c_str(); }

// The key table row by row, in the order lookups scan it.
TEST(KeyNames, TableInOrder) {
  const char* rows =
      "Digit1 49 Digit2 50 Digit3 51 Digit4 52 Digit5 53 Digit6 54 Digit7 55 Digit8 56 Digit9 57 Digit0 48 "
      "KeyA 65 KeyS 83 KeyD 68 KeyF 70 KeyH 72 KeyG 71 KeyZ 90 KeyX 88 KeyC 67 KeyV 86 KeyB 66 KeyQ 81 KeyW 87 "
      "KeyE 69 KeyR 82 KeyY 89 KeyT 84 KeyO 79 KeyU 85 KeyI 73 KeyP 80 KeyL 76 KeyJ 74 KeyK 75 KeyN 78 KeyM 77 "
      "Backspace 259 Enter 257 Tab 258 Escape 256 CapsLock 280 NumLock 282 ScrollLock 281 ControlLeft 341 "
      "ControlRight 345 ShiftLeft 340 ShiftRight 344 AltLeft 342 AltRight 346 MetaLeft 343 MetaRight 347 Space 32 "
      "PageDown 267 PageUp 266 End 269 Home 268 ArrowLeft 263 ArrowUp 265 ArrowRight 262 ArrowDown 264 Insert 260 "
      "Delete 261 Minus 45 Equal 61 BracketRight 93 BracketLeft 91 Semicolon 59 Backslash 92 Comma 44 Slash 47 "
      "Quote 39 Backquote 96 Period 46 Numpad0 320 Numpad1 321 Numpad2 322 Numpad3 323 Numpad4 324 Numpad5 325 "
      "Numpad6 326 Numpad7 327 Numpad8 328 Numpad9 329 NumpadMultiply 332 NumpadAdd 334 NumpadSubtract 333 "
      "NumpadDecimal 330 NumpadDivide 331 NumpadEnter 335 PrintScreen 283 Pause 284 ContextMenu 349 F1 290 F2 291 "
      "F3 292 F4 293 F5 294 F6 295 F7 296 F8 297 F9 298 F10 299 F11 300 F12 301 F13 302 F14 303 F15 304 F16 305 "
      "F17 306 F18 307 F19 308 F20 309 F21 310 F22 311 F23 312 F24 313 F25 314";
  std::istringstream in(rows);
  std::string name;
  int code = 0, i = 0;
  while (in >> name >> code) {
    ASSERT_LT(i, key_code_def_count);
    EXPECT_EQ(std::string(key_code_defs[i].name.start, key_code_defs[i].name.length), name) << i;
    EXPECT_EQ(key_code_defs[i].code, code) << name;
    ++i;
  }
  EXPECT_EQ(i, key_code_def_count);
}

TEST(KeyNames, Lookups) {
  // Case is ignored; a name the table lacks is 0.
  EXPECT_EQ(key_code_by_name(tool::make_slice("keya")), 65);
  EXPECT_EQ(key_code_by_name(tool::make_slice("F25")), 314);
  EXPECT_EQ(key_code_by_name(tool::make_slice("Meta")), 0);
  struct row {
    int key;
    unsigned mods;
    const char* name;
  } rows[] = {
      {65, 1 | 4, "^KeyA"},  // Ctrl wins over Alt
      {65, 1 | 2, "^_KeyA"},
      {65, 0, "!KeyA"},  // neither Ctrl nor Alt
      {65, 4, "KeyA"},   // Alt alone: the bare name
      {65, 2, ""},       // Shift alone names nothing
      {999, 1, ""},      // no lone caret for an unnamed key
      {257, 2 | 4, "_Enter"},
  };
  for (const row& r : rows) EXPECT_EQ(narrow(key_combination_name(r.key, r.mods)), r.name) << r.key << "/" << r.mods;
}

TEST(KeyNames, AccessKeyLabels) {
  struct row {
    const char16_t* notation;
    const char* label;
  } rows[] = {
      {u"^KeyS", "Ctrl+S"}, {u"!Digit1", "1"},    {u"F5", "Alt+F5"},
      {u"KeyQ", "Alt+Q"},   {u"_F2", "Shift+F2"}, {u"^_KeyA", "Ctrl+_KeyA"},  // only the first character is a modifier
      {u"!Enter", "Enter"},
  };
  for (const row& r : rows) EXPECT_EQ(narrow(access_key_label(tool::make_slice(r.notation))), r.label) << r.label;
}

// The editing shortcuts: rows tried in order, modifiers exact where the
// binding says "alone".
TEST(EditShortcuts, Table) {
  struct row {
    uint32_t key;
    uint32_t mods;
    const char* command;  // "" for none
  } rows[] = {
      {'A', 1, "edit:selectall"},
      {'A', 1 | 2, ""},  // Ctrl+Shift+A is nothing
      {'C', 1, "edit:copy"},
      {'C', 1 | 4, ""},
      {'V', 1, "edit:paste"},
      {'V', 1 | 2, "edit:paste-text"},
      {'X', 1, "edit:cut"},
      {'Y', 1, "edit:redo"},
      {'Z', 1, "edit:undo"},
      {'Z', 1 | 2, "edit:redo"},
      {259, 0, "edit:delete-prev"},
      {259, 1 | 2, "edit:delete-word-prev"},  // Ctrl tested as a bit
      {259, 4, "edit:delete-word-prev"},
      {259, 4 | 0x20, "edit:delete-word-prev"},
      {259, 4 | 2, "edit:delete-prev"},  // Alt with another modifier
      {259, 0x10, "edit:delete-line-start"},
      {260, 2, "edit:paste"},
      {260, 1, "edit:copy"},
      {261, 2, "edit:cut"},
      {261, 1, "edit:delete-word-next"},
      {261, 4, "edit:delete-word-next"},
      {261, 0x10, "edit:delete-line-end"},
      {261, 0, "edit:delete-next"},
      {'Q', 1, ""},
  };
  for (const row& r : rows) {
    const tool::ustring* c = edit_command_of_key(r.key, r.mods);
    EXPECT_EQ(c ? narrow(*c) : std::string(), r.command) << r.key << "/" << r.mods;
  }
}

class Keys : public InputFixture {
 public:
  void SetUp() override {
    show(
        "<div id=form><input id=t tabindex=0><input id=u tabindex=0>"
        "<button id=ok role=default-button></button><button id=cancel role=cancel-button></button>"
        "<span id=f accesskey='KeyF'>File</span><span id=g accesskey='!KeyG' disabled></span>"
        "<ul id=list tabindex=0><li id=i1></li><li id=i2></li></ul></div>");
  }
  // A key-down, then its character.
  bool down(uint32_t key, uint32_t mods = 0) { return v->on_key(0, key, mods, tool::int_v()); }
  bool chr(uint32_t ch, uint32_t mods = 0) { return v->on_key(2, ch, mods, tool::int_v()); }
};

// Ctrl+C on the focus element asks for "edit:copy" and runs it once a
// handler accepted the query; an unknown combination raises nothing.
TEST_F(Keys, ShortcutsBecomeCommands) {
  dravin_test::logging_behavior* b = log_on({"t"}, EVENT_GROUP_COMMAND);
  b->answer = [](event& e) { return e.get_command_name() == tool::ustring(u"edit:copy"); };
  v->set_focus_element(el("t"), FOCUS_BY_PROGRAM, false);
  log.clear();
  EXPECT_TRUE(down('C', KEY_STATE_CONTROL));
  EXPECT_EQ(log, (std::vector<std::string>{"check:edit:copy+@t", "check:edit:copy@t", "exec:edit:copy+@t",
                                           "exec:edit:copy@t"}));
  log.clear();
  EXPECT_FALSE(down('A', KEY_STATE_CONTROL | KEY_STATE_SHIFT));
  EXPECT_TRUE(log.empty());
  // A command nobody accepts stays unhandled and is never executed.
  EXPECT_FALSE(down(259, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"check:edit:delete-prev+@t", "check:edit:delete-prev@t"}));
}

// A key-down a behavior took gets no command.
TEST_F(Keys, HandledKeyRaisesNoCommand) {
  log_on({"t"}, EVENT_GROUP_COMMAND);
  log_on({"t"}, EVENT_GROUP_KEY)->answer = [](event&) { return true; };
  v->set_focus_element(el("t"), FOCUS_BY_PROGRAM, false);
  log.clear();
  EXPECT_TRUE(down('C', KEY_STATE_CONTROL));
  EXPECT_EQ(log, (std::vector<std::string>{"keydown+@t", "keydown@t"}));
}

// The view's own keys when nothing handled them.
TEST_F(Keys, DefaultKeys) {
  log_on({"ok", "cancel", "f"}, EVENT_GROUP_METHOD_CALL | EVENT_GROUP_BEHAVIOR);
  el("g")->set_state(STATE_DISABLED);
  struct row {
    uint32_t key;
    uint32_t mods;
    bool handled;
    const char* first;  // the first log entry, "" for none
  } rows[] = {
      {257, 0, true, "call:0@ok"},                // Enter presses the default button
      {335, 0, true, "call:0@ok"},                // so does the keypad's
      {256, 0, true, "call:0@cancel"},            // Escape the cancel button
      {'F', KEY_STATE_ALT, true, "code:146+@f"},  // the access-key element hears of it first
      {'G', 0, false, ""},                        // a disabled access-key element is not found
      {'H', KEY_STATE_ALT, false, ""},            // nobody has that access key
  };
  for (const row& r : rows) {
    log.clear();
    EXPECT_EQ(down(r.key, r.mods), r.handled) << r.key;
    EXPECT_EQ(log.empty() ? std::string() : log.front(), r.first) << r.key;
  }
  // With no behavior taking the access key's event, the click method runs.
  log.clear();
  down('F', KEY_STATE_ALT);
  EXPECT_EQ(log.back(), "call:0@f");
}

// Enter without a displayed default button looks for the access key
// "Enter" instead.
TEST_F(Keys, HiddenDefaultButton) {
  el("ok")->attributes.set(gool::symbol("style"), tool::ustring(u"display:none"));
  el("ok")->c_style = new style();
  el("ok")->c_style->display = 0;
  log_on({"ok", "u"}, EVENT_GROUP_METHOD_CALL);
  el("u")->attributes.set(gool::symbol("accesskey"), tool::ustring(u"!Enter"));
  EXPECT_TRUE(down(257));
  EXPECT_EQ(log, (std::vector<std::string>{"call:0@u"}));
}

// Tab moves forward, Shift+Tab back; with Ctrl or Alt it is refused.
TEST_F(Keys, Tab) {
  v->set_focus_element(el("t"), FOCUS_BY_PROGRAM, false);
  EXPECT_FALSE(down(258, KEY_STATE_CONTROL));
  EXPECT_EQ(v->get_focus_element(), el("t"));
  EXPECT_TRUE(down(258));
  EXPECT_EQ(v->get_focus_element(), el("u"));
  EXPECT_TRUE(down(258, KEY_STATE_SHIFT));
  EXPECT_EQ(v->get_focus_element(), el("t"));
}

// The character after a handled Alt key-down counts as handled; a control
// character never reaches the tree; a disabled window takes no key.
TEST_F(Keys, CharactersAndDisabledWindow) {
  log_on({"f"}, EVENT_GROUP_METHOD_CALL);
  log_on({""}, EVENT_GROUP_KEY);
  EXPECT_TRUE(down('F', KEY_STATE_ALT));
  log.clear();
  EXPECT_TRUE(chr('f', KEY_STATE_ALT));
  EXPECT_FALSE(chr('f', 0));
  log.clear();
  EXPECT_FALSE(chr(8));
  EXPECT_TRUE(log.empty());
  v->input_disabled = 1;
  EXPECT_FALSE(down(257));
  EXPECT_FALSE(down('F', KEY_STATE_ALT));
  EXPECT_TRUE(log.empty());
}

// Keys go to the focus element's "current" item, and from a disabled
// target to its nearest enabled ancestor.
// The current item is found through the wrappers around it: a pane that
// holds the keys reaches the current row of the table inside it, and an
// item nested in plain boxes; with none current, the pane itself.
TEST_F(Keys, KeyTargetLooksThroughWrappers) {
  struct row {
    const char* current;  // null: none
    const char* target;
  } rows[] = {{"r2", "r2"}, {"s1", "s1"}, {nullptr, "pane"}};
  for (const row& r : rows) {
    show(
        "<div id=pane tabindex=0><table><tbody><tr id=r1><td>a</td></tr><tr id=r2><td>b</td></tr></tbody></table>"
        "<div><p><span id=s1>c</span></p></div></div>");
    if (r.current) el(r.current)->set_state(STATE_CURRENT);
    v->set_focus_element(el("pane"), FOCUS_BY_PROGRAM, false);
    EXPECT_EQ(v->get_key_target(nullptr), el(r.target)) << (r.current ? r.current : "none current");
  }
}

TEST_F(Keys, KeyTarget) {
  log_on({"list", "i2", "form"}, EVENT_GROUP_KEY);
  el("i2")->set_state(STATE_CURRENT);
  v->set_focus_element(el("list"), FOCUS_BY_PROGRAM, false);
  log.clear();
  EXPECT_EQ(v->get_key_target(nullptr), el("i2"));
  down('K');
  EXPECT_EQ(log[2], "keydown+@i2");  // sinking: form, list, then the item
  el("list")->set_state(STATE_DISABLED);
  log.clear();
  down('K');
  EXPECT_EQ(log.back(), "keydown@form");
  EXPECT_EQ(std::count(log.begin(), log.end(), "keydown@i2"), 0);
}

}  // namespace
