// The key code name table and its two lookups.
#include "engine/html/events/html_key_names.h"

namespace html {

#define KEY(code, name) \
  { code, tool::slice<char>(name, uint32_t(sizeof(name) - 1)) }

const key_code_def key_code_defs[key_code_def_count] = {
    KEY(49, "Digit1"),
    KEY(50, "Digit2"),
    KEY(51, "Digit3"),
    KEY(52, "Digit4"),
    KEY(53, "Digit5"),
    KEY(54, "Digit6"),
    KEY(55, "Digit7"),
    KEY(56, "Digit8"),
    KEY(57, "Digit9"),
    KEY(48, "Digit0"),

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

    KEY(259, "Backspace"),
    KEY(257, "Enter"),
    KEY(258, "Tab"),
    KEY(256, "Escape"),
    KEY(280, "CapsLock"),
    KEY(282, "NumLock"),
    KEY(281, "ScrollLock"),
    KEY(341, "ControlLeft"),
    KEY(345, "ControlRight"),
    KEY(340, "ShiftLeft"),
    KEY(344, "ShiftRight"),
    KEY(342, "AltLeft"),
    KEY(346, "AltRight"),
    KEY(343, "MetaLeft"),
    KEY(347, "MetaRight"),
    KEY(32, "Space"),
    KEY(267, "PageDown"),
    KEY(266, "PageUp"),
    KEY(269, "End"),
    KEY(268, "Home"),
    KEY(263, "ArrowLeft"),
    KEY(265, "ArrowUp"),

    KEY(262, "ArrowRight"),
    KEY(264, "ArrowDown"),
    KEY(260, "Insert"),
    KEY(261, "Delete"),
    KEY(45, "Minus"),
    KEY(61, "Equal"),
    KEY(93, "BracketRight"),
    KEY(91, "BracketLeft"),
    KEY(59, "Semicolon"),
    KEY(92, "Backslash"),
    KEY(44, "Comma"),
    KEY(47, "Slash"),
    KEY(39, "Quote"),
    KEY(96, "Backquote"),
    KEY(46, "Period"),

    KEY(320, "Numpad0"),
    KEY(321, "Numpad1"),
    KEY(322, "Numpad2"),
    KEY(323, "Numpad3"),
    KEY(324, "Numpad4"),
    KEY(325, "Numpad5"),
    KEY(326, "Numpad6"),
    KEY(327, "Numpad7"),
    KEY(328, "Numpad8"),
    KEY(329, "Numpad9"),

    KEY(332, "NumpadMultiply"),
    KEY(334, "NumpadAdd"),
    KEY(333, "NumpadSubtract"),
    KEY(330, "NumpadDecimal"),
    KEY(331, "NumpadDivide"),
    KEY(335, "NumpadEnter"),
    KEY(283, "PrintScreen"),
    KEY(284, "Pause"),
    KEY(349, "ContextMenu"),

    KEY(290, "F1"),
    KEY(291, "F2"),
    KEY(292, "F3"),
    KEY(293, "F4"),
    KEY(294, "F5"),
    KEY(295, "F6"),
    KEY(296, "F7"),
    KEY(297, "F8"),
    KEY(298, "F9"),
    KEY(299, "F10"),
    KEY(300, "F11"),
    KEY(301, "F12"),
    KEY(302, "F13"),
    KEY(303, "F14"),
    KEY(304, "F15"),
    KEY(305, "F16"),
    KEY(306, "F17"),
    KEY(307, "F18"),
    KEY(308, "F19"),
    KEY(309, "F20"),
    KEY(310, "F21"),
    KEY(311, "F22"),
    KEY(312, "F23"),
    KEY(313, "F24"),
    KEY(314, "F25"),
};

#undef KEY

int key_code_by_name(tool::slice<char> name) {
  for (const key_code_def& d : key_code_defs) {
    if (d.name.length != name.length) continue;
    uint32_t i = 0;
    while (i < name.length && tool::to_lower_char(d.name.start[i]) == tool::to_lower_char(name.start[i])) ++i;
    if (i == name.length) return d.code;
  }
  return 0;
}

tool::string key_code_name(int code, unsigned flags) {
  if (flags == KEY_MOD_SHIFT || code == 348) return tool::string();
  for (const key_code_def& d : key_code_defs) {
    if (d.code != code) continue;
    tool::string out;
    if (flags & KEY_MOD_CONTROL)
      out += '^';
    else if (!(flags & KEY_MOD_ALT))
      out += '!';
    if (flags & KEY_MOD_SHIFT) out += '_';
    out += d.name;
    return out;
  }
  return tool::string();
}

tool::ustring key_combination_name(int code, unsigned flags) {
  const tool::string name = key_code_name(code, flags);
  tool::ustring out;
  for (int i = 0; i < name.length(); ++i) out += char16_t(name[i]);
  return out;
}

namespace {

// "KeyA" names the letter and "Digit1" the digit.
tool::slice<char16_t> without_key_prefix(tool::slice<char16_t> s) {
  if (s.starts_with(tool::make_slice(u"Key"))) return s(3, int(s.length));
  if (s.starts_with(tool::make_slice(u"Digit"))) return s(5, int(s.length));
  return s;
}

}  // namespace

tool::ustring access_key_label(tool::slice<char16_t> n) {
  tool::ustring out;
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
    case u'!': out += without_key_prefix(rest); break;
    default:
      out = u"Alt+";
      out += without_key_prefix(n);
      break;
  }
  return out;
}

}  // namespace html
