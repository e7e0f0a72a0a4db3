// The key code name table and its two lookups.
#include "engine/html/events/html_key_names.h"

namespace html {

// The length comes from sizeof, so name must be a string literal, not a pointer: "KeyA" occupies 5
// bytes with its terminator and gets length 4.
#define KEY(code, name) \
  { code, tool::slice<char>(name, uint32_t(sizeof(name) - 1)) }

// Both lookups scan these records from the top. The array size is fixed by key_code_def_count, so
// a new row needs that constant raised too. KEY_ALT and KEY_PROCESS have no row and therefore no
// name.
const key_code_def key_code_defs[key_code_def_count] = {
    KEY('1', "Digit1"),
    KEY('2', "Digit2"),
    KEY('3', "Digit3"),
    KEY('4', "Digit4"),
    KEY('5', "Digit5"),
    KEY('6', "Digit6"),
    KEY('7', "Digit7"),
    KEY('8', "Digit8"),
    KEY('9', "Digit9"),
    KEY('0', "Digit0"),

    KEY('A', "KeyA"),
    KEY('S', "KeyS"),
    KEY('D', "KeyD"),
    KEY('F', "KeyF"),
    KEY('H', "KeyH"),
    KEY('G', "KeyG"),
    KEY('Z', "KeyZ"),
    KEY('X', "KeyX"),
    KEY('C', "KeyC"),
    KEY('V', "KeyV"),
    KEY('B', "KeyB"),
    KEY('Q', "KeyQ"),
    KEY('W', "KeyW"),
    KEY('E', "KeyE"),
    KEY('R', "KeyR"),
    KEY('Y', "KeyY"),
    KEY('T', "KeyT"),
    KEY('O', "KeyO"),
    KEY('U', "KeyU"),
    KEY('I', "KeyI"),
    KEY('P', "KeyP"),
    KEY('L', "KeyL"),
    KEY('J', "KeyJ"),
    KEY('K', "KeyK"),
    KEY('N', "KeyN"),
    KEY('M', "KeyM"),

    KEY(KEY_BACKSPACE, "Backspace"),
    KEY(KEY_ENTER, "Enter"),
    KEY(KEY_TAB, "Tab"),
    KEY(KEY_ESCAPE, "Escape"),
    KEY(KEY_CAPS_LOCK, "CapsLock"),
    KEY(KEY_NUM_LOCK, "NumLock"),
    KEY(KEY_SCROLL_LOCK, "ScrollLock"),
    KEY(KEY_CONTROL_LEFT, "ControlLeft"),
    KEY(KEY_CONTROL_RIGHT, "ControlRight"),
    KEY(KEY_SHIFT_LEFT, "ShiftLeft"),
    KEY(KEY_SHIFT_RIGHT, "ShiftRight"),
    KEY(KEY_ALT_LEFT, "AltLeft"),
    KEY(KEY_ALT_RIGHT, "AltRight"),
    KEY(KEY_META_LEFT, "MetaLeft"),
    KEY(KEY_META_RIGHT, "MetaRight"),
    KEY(KEY_SPACE, "Space"),
    KEY(KEY_PAGE_DOWN, "PageDown"),
    KEY(KEY_PAGE_UP, "PageUp"),
    KEY(KEY_END, "End"),
    KEY(KEY_HOME, "Home"),
    KEY(KEY_ARROW_LEFT, "ArrowLeft"),
    KEY(KEY_ARROW_UP, "ArrowUp"),

    KEY(KEY_ARROW_RIGHT, "ArrowRight"),
    KEY(KEY_ARROW_DOWN, "ArrowDown"),
    KEY(KEY_INSERT, "Insert"),
    KEY(KEY_DELETE, "Delete"),
    KEY('-', "Minus"),
    KEY('=', "Equal"),
    KEY(']', "BracketRight"),
    KEY('[', "BracketLeft"),
    KEY(';', "Semicolon"),
    KEY('\\', "Backslash"),
    KEY(',', "Comma"),
    KEY('/', "Slash"),
    KEY('\'', "Quote"),
    KEY('`', "Backquote"),
    KEY('.', "Period"),

    KEY(KEY_NUMPAD_0, "Numpad0"),
    KEY(KEY_NUMPAD_1, "Numpad1"),
    KEY(KEY_NUMPAD_2, "Numpad2"),
    KEY(KEY_NUMPAD_3, "Numpad3"),
    KEY(KEY_NUMPAD_4, "Numpad4"),
    KEY(KEY_NUMPAD_5, "Numpad5"),
    KEY(KEY_NUMPAD_6, "Numpad6"),
    KEY(KEY_NUMPAD_7, "Numpad7"),
    KEY(KEY_NUMPAD_8, "Numpad8"),
    KEY(KEY_NUMPAD_9, "Numpad9"),

    KEY(KEY_NUMPAD_MULTIPLY, "NumpadMultiply"),
    KEY(KEY_NUMPAD_ADD, "NumpadAdd"),
    KEY(KEY_NUMPAD_SUBTRACT, "NumpadSubtract"),
    KEY(KEY_NUMPAD_DECIMAL, "NumpadDecimal"),
    KEY(KEY_NUMPAD_DIVIDE, "NumpadDivide"),
    KEY(KEY_NUMPAD_ENTER, "NumpadEnter"),
    KEY(KEY_PRINT_SCREEN, "PrintScreen"),
    KEY(KEY_PAUSE, "Pause"),
    KEY(KEY_CONTEXT_MENU, "ContextMenu"),

    KEY(KEY_F1, "F1"),
    KEY(KEY_F2, "F2"),
    KEY(KEY_F3, "F3"),
    KEY(KEY_F4, "F4"),
    KEY(KEY_F5, "F5"),
    KEY(KEY_F6, "F6"),
    KEY(KEY_F7, "F7"),
    KEY(KEY_F8, "F8"),
    KEY(KEY_F9, "F9"),
    KEY(KEY_F10, "F10"),
    KEY(KEY_F11, "F11"),
    KEY(KEY_F12, "F12"),
    KEY(KEY_F13, "F13"),
    KEY(KEY_F14, "F14"),
    KEY(KEY_F15, "F15"),
    KEY(KEY_F16, "F16"),
    KEY(KEY_F17, "F17"),
    KEY(KEY_F18, "F18"),
    KEY(KEY_F19, "F19"),
    KEY(KEY_F20, "F20"),
    KEY(KEY_F21, "F21"),
    KEY(KEY_F22, "F22"),
    KEY(KEY_F23, "F23"),
    KEY(KEY_F24, "F24"),
    KEY(KEY_F25, "F25"),
};

#undef KEY

// Scans the table linearly, so "keya" and "KEYA" both give 65. An empty name gives 0 because no
// record has an empty name.
int key_code_by_name(tool::slice<char> name) {
  for (const key_code_def& d : key_code_defs) {
    // Equal lengths are required first; this keeps both indexes below in range and stops "F1" from
    // matching the start of "F10".
    if (d.name.length != name.length) continue;
    uint32_t i = 0;
    while (i < name.length && tool::to_lower_char(d.name.start[i]) == tool::to_lower_char(name.start[i])) ++i;
    // The loop above stops at the first difference, so reaching the full length means that every
    // character agreed.
    if (i == name.length) return d.code;
  }
  return 0;
}

// Builds the text in a fixed order: the Control or "!" mark, then the Shift mark, then the name.
// For the S key, Control and Shift (1 + 2 = 3) give "^_KeyS", no flags give "!KeyS", and Alt alone
// (4) gives "KeyS".
tool::string key_code_name(int code, unsigned flags) {
  if (flags == KEY_STATE_SHIFT || code == KEY_ALT) return tool::string();
  for (const key_code_def& d : key_code_defs) {
    if (d.code != code) continue;
    tool::string out;
    // Control takes precedence: with Control and Alt both set only "^" is written, and Alt leaves
    // no trace in the text. The bare form is kept for Alt, which is why a key without either needs
    // the "!".
    if (flags & KEY_STATE_CONTROL)
      out += '^';
    else if (!(flags & KEY_STATE_ALT))
      out += '!';
    if (flags & KEY_STATE_SHIFT) out += '_';
    out += d.name;
    return out;
  }
  return tool::string();
}

tool::ustring key_combination_name(int code, unsigned flags) {
  const tool::string name = key_code_name(code, flags);
  tool::ustring out;
  // Widening one char at a time is enough because the marks and the table's names are all ASCII.
  // An empty name gives an empty result.
  for (int i = 0; i < name.length(); ++i) out += char16_t(name[i]);
  return out;
}

namespace {

// "KeyA" names the letter and "Digit1" the digit.
tool::slice<char16_t> without_key_prefix(tool::slice<char16_t> s) {
  // The range runs from a start to an end index: "KeyS" has length 4, so (3, 4) leaves "S". Names
  // without either prefix, such as "ArrowLeft", come back whole.
  if (s.starts_with(tool::make_slice(u"Key"))) return s(3, int(s.length));
  if (s.starts_with(tool::make_slice(u"Digit"))) return s(5, int(s.length));
  return s;
}

}  // namespace

// Reads the notation that key_combination_name writes and turns its first mark into readable text.
tool::ustring access_key_label(tool::slice<char16_t> n) {
  tool::ustring out;
  // This return must come before the slice and n[0] below, which both need at least one character.
  if (!n.length) return out;
  const tool::slice<char16_t> rest = n(1, int(n.length));
  switch (n[0]) {
    case u'^':
      out = u"Ctrl+";
      out += without_key_prefix(rest);
      break;
    case u'_':
      out = u"Shift+";
      out += without_key_prefix(rest);
      break;
    // "!" says that no modifier is held, so the mark is dropped and nothing takes its place.
    case u'!': out += without_key_prefix(rest); break;
    default:
      out = u"Alt+";
      // The whole of n is passed here, not rest, because its first character belongs to the key
      // name and is not a mark.
      out += without_key_prefix(n);
      break;
  }
  return out;
}

}  // namespace html
