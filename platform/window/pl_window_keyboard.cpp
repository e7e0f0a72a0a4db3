// The keyboard: which virtual key an X key is under any layout (a key whose
// own symbol is no Latin one takes the Latin symbol of the same key in
// another group, else the key of that place on the common US board, so that
// shortcuts and access keys work under Cyrillic, Greek or Hebrew layouts),
// the key's value as web pages read it ("a", "ф", "End"), the physical key
// of a scan code, and the layout's language: GetKeyboardLayout answers the
// language of the current XKB group, and a change of the group or of the
// layouts reaches the focus window as WM_INPUTLANGCHANGE.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/nls/nls.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// The virtual key of each scan code (the kernel's key numbers, which X key
// codes are with 8 added) on the US board; 0 for a code without one.
struct scan_table {
  UINT vk[128] = {};
  constexpr scan_table() {
    vk[1] = VK_ESCAPE;
    for (UINT i = 0; i < 9; ++i) vk[2 + i] = '1' + i;
    vk[11] = '0';
    vk[12] = VK_OEM_MINUS;
    vk[13] = VK_OEM_PLUS;
    vk[14] = VK_BACK;
    vk[15] = VK_TAB;
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const UINT starts[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r)
      for (UINT i = 0; rows[r][i]; ++i) vk[starts[r] + i] = UINT(rows[r][i]);
    vk[26] = VK_OEM_4;
    vk[27] = VK_OEM_6;
    vk[28] = VK_RETURN;
    vk[29] = VK_LCONTROL;
    vk[39] = VK_OEM_1;
    vk[40] = VK_OEM_7;
    vk[41] = VK_OEM_3;
    vk[42] = VK_LSHIFT;
    vk[43] = VK_OEM_5;
    vk[51] = VK_OEM_COMMA;
    vk[52] = VK_OEM_PERIOD;
    vk[53] = VK_OEM_2;
    vk[54] = VK_RSHIFT;
    vk[55] = VK_MULTIPLY;
    vk[56] = VK_LMENU;
    vk[57] = VK_SPACE;
    vk[58] = VK_CAPITAL;
    for (UINT i = 0; i < 10; ++i) vk[59 + i] = VK_F1 + i;
    vk[69] = VK_NUMLOCK;
    vk[70] = VK_SCROLL;
    const UINT pad[] = {7, 8, 9, 0xFF, 4, 5, 6, 0xFF, 1, 2, 3, 0};
    for (UINT i = 0; i < 12; ++i) vk[71 + i] = pad[i] == 0xFF ? 0 : VK_NUMPAD0 + pad[i];
    vk[74] = VK_SUBTRACT;
    vk[78] = VK_ADD;
    vk[83] = VK_DECIMAL;
    vk[86] = VK_OEM_102;
    vk[87] = VK_F1 + 10;
    vk[88] = VK_F1 + 11;
    vk[96] = VK_RETURN;  // the keypad's Enter, an extended key
    vk[97] = VK_RCONTROL;
    vk[98] = VK_DIVIDE;
    vk[99] = VK_SNAPSHOT;
    vk[100] = VK_RMENU;
    vk[102] = VK_HOME;
    vk[103] = VK_UP;
    vk[104] = VK_PRIOR;
    vk[105] = VK_LEFT;
    vk[106] = VK_RIGHT;
    vk[107] = VK_END;
    vk[108] = VK_DOWN;
    vk[109] = VK_NEXT;
    vk[110] = VK_INSERT;
    vk[111] = VK_DELETE;
    vk[119] = VK_PAUSE;
    vk[125] = VK_LWIN;
    vk[126] = VK_RWIN;
    vk[127] = VK_APPS;
  }
};
constexpr scan_table scans;

// A symbol a shortcut can be matched by: a Latin letter, digit or sign of
// the ASCII range, or a key that types nothing (the function and
// navigation keys).
bool is_latin_or_function(KeySym s) { return (s >= 0x20 && s <= 0x7E) || (s >= 0xFF00 && s <= 0xFFFF); }

}  // namespace

UINT scan_virtual_key(unsigned scan) { return scan < 128 ? scans.vk[scan] : 0; }

UINT key_virtual_key(Display* d, unsigned keycode, unsigned state, unsigned long sym) {
  const int group = int((state >> 13) & 3);
  if (d && keycode) {
    // A key whose unshifted or shifted symbol is a digit is that digit's
    // key (the top row of AZERTY types "&" unshifted and "1" shifted).
    for (int level = 0; level < 2; ++level) {
      const KeySym s = XkbKeycodeToKeysym(d, KeyCode(keycode), group, level);
      if (s >= XK_0 && s <= XK_9) return UINT(s);
    }
  }
  if (is_latin_or_function(sym) || !d || !keycode)
    if (const UINT vk = vk_from_keysym(sym)) return vk;
  if (d && keycode) {
    // The same key's Latin symbol in another group (the "us" of "ru,us");
    // Xlib keeps the map, so this asks the server nothing.
    for (int g = 0; g < XkbNumKbdGroups; ++g) {
      if (g == group) continue;
      const KeySym s = XkbKeycodeToKeysym(d, KeyCode(keycode), g, 0);
      if (is_latin_or_function(s))
        if (const UINT vk = vk_from_keysym(s)) return vk;
    }
    // Else the key of the same place on the US board.
    if (keycode >= 8)
      if (const UINT vk = scan_virtual_key(keycode - 8)) {
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) return VK_SHIFT;
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) return VK_CONTROL;
        if (vk == VK_LMENU || vk == VK_RMENU) return VK_MENU;
        return vk;
      }
  }
  return vk_from_keysym(sym);
}

u16 key_value(unsigned long sym, const u16& text) {
  // The text the key types, when it is a character of its own.
  if (!text.empty() && text[0] >= 0x20 && text[0] != 0x7F) return text;
  // Control turns a Latin letter into a control character: the key is
  // still the letter.
  if (sym >= 0x20 && sym <= 0x7E) return u16(1, char16_t(sym));
  if (sym >= 0xA0 && sym <= 0xFF) return u16(1, char16_t(sym));
  if (sym >= 0x1000100 && sym <= 0x110FFFF) {
    u16 out;
    platform::append_utf16(out, uint32_t(sym - 0x1000000));
    return out;
  }
  if (sym >= XK_dead_grave && sym <= XK_dead_greek) return u"Dead";
  if (sym >= XK_F1 && sym <= XK_F35) {
    const std::string n = "F" + std::to_string(sym - XK_F1 + 1);
    return u16(n.begin(), n.end());
  }
  struct named {
    unsigned long sym;
    const char16_t* value;
  };
  static const named names[] = {
      {XK_BackSpace, u"Backspace"},
      {XK_Tab, u"Tab"},
      {XK_ISO_Left_Tab, u"Tab"},
      {XK_Return, u"Enter"},
      {XK_KP_Enter, u"Enter"},
      {XK_Escape, u"Escape"},
      {XK_Delete, u"Delete"},
      {XK_KP_Delete, u"Delete"},
      {XK_Insert, u"Insert"},
      {XK_KP_Insert, u"Insert"},
      {XK_Home, u"Home"},
      {XK_KP_Home, u"Home"},
      {XK_End, u"End"},
      {XK_KP_End, u"End"},
      {XK_Prior, u"PageUp"},
      {XK_KP_Prior, u"PageUp"},
      {XK_Next, u"PageDown"},
      {XK_KP_Next, u"PageDown"},
      {XK_Left, u"ArrowLeft"},
      {XK_KP_Left, u"ArrowLeft"},
      {XK_Right, u"ArrowRight"},
      {XK_KP_Right, u"ArrowRight"},
      {XK_Up, u"ArrowUp"},
      {XK_KP_Up, u"ArrowUp"},
      {XK_Down, u"ArrowDown"},
      {XK_KP_Down, u"ArrowDown"},
      {XK_Shift_L, u"Shift"},
      {XK_Shift_R, u"Shift"},
      {XK_Control_L, u"Control"},
      {XK_Control_R, u"Control"},
      {XK_Alt_L, u"Alt"},
      {XK_Alt_R, u"Alt"},
      {XK_Meta_L, u"Meta"},
      {XK_Meta_R, u"Meta"},
      {XK_Super_L, u"Meta"},
      {XK_Super_R, u"Meta"},
      {XK_ISO_Level3_Shift, u"AltGraph"},
      {XK_Mode_switch, u"AltGraph"},
      {XK_Caps_Lock, u"CapsLock"},
      {XK_Num_Lock, u"NumLock"},
      {XK_Scroll_Lock, u"ScrollLock"},
      {XK_Pause, u"Pause"},
      {XK_Print, u"PrintScreen"},
      {XK_Menu, u"ContextMenu"},
      {XK_Multi_key, u"Compose"},
      {XK_KP_Begin, u"Clear"},
      {XK_ISO_Next_Group, u"GroupNext"},
      {XK_ISO_Prev_Group, u"GroupPrevious"},
  };
  for (const named& n : names)
    if (n.sym == sym) return n.value;
  return u"Unidentified";
}

// --- the layout's language -----------------------------------------------------------------------

namespace {

// The language of an XKB layout's name ("us", "ru", "il"): the common
// layouts; 0 for one not known here.
LCID layout_language(std::string_view layout) {
  struct row {
    const char* layout;
    const char16_t* locale;
  };
  static const row rows[] = {
      {"us", u"en-US"}, {"gb", u"en-GB"}, {"ru", u"ru-RU"}, {"ua", u"uk-UA"},  {"by", u"be-BY"}, {"de", u"de-DE"},
      {"ch", u"de-CH"}, {"at", u"de-AT"}, {"fr", u"fr-FR"}, {"be", u"fr-BE"},  {"ca", u"fr-CA"}, {"es", u"es-ES"},
      {"it", u"it-IT"}, {"pt", u"pt-PT"}, {"br", u"pt-BR"}, {"nl", u"nl-NL"},  {"pl", u"pl-PL"}, {"cz", u"cs-CZ"},
      {"sk", u"sk-SK"}, {"hu", u"hu-HU"}, {"se", u"sv-SE"}, {"no", u"nb-NO"},  {"dk", u"da-DK"}, {"fi", u"fi-FI"},
      {"gr", u"el-GR"}, {"tr", u"tr-TR"}, {"il", u"he-IL"}, {"ara", u"ar-SA"}, {"ir", u"fa-IR"}, {"jp", u"ja-JP"},
      {"cn", u"zh-CN"}, {"tw", u"zh-TW"}, {"kr", u"ko-KR"}, {"th", u"th-TH"},  {"vn", u"vi-VN"}, {"in", u"hi-IN"},
      {"bg", u"bg-BG"}, {"rs", u"sr-RS"}, {"ro", u"ro-RO"}, {"lt", u"lt-LT"},  {"lv", u"lv-LV"}, {"ee", u"et-EE"},
      {"hr", u"hr-HR"}, {"si", u"sl-SI"},
  };
  for (const row& r : rows)
    if (layout == r.layout) return LocaleNameToLCID(r.locale, 0);
  return 0;
}

// The layouts of the keyboard's groups, read from the symbols' name the
// server keeps ("pc+ru+us:2+inet(evdev)"): each part that names a layout,
// its group given after ":" (else the next one).
std::vector<std::string> group_layouts(Display* d) {
  std::vector<std::string> layouts;
  XkbDescPtr desc = XkbAllocKeyboard();
  if (!desc) return layouts;
  if (XkbGetNames(d, XkbSymbolsNameMask, desc) == Success && desc->names && desc->names->symbols) {
    char* name = XGetAtomName(d, desc->names->symbols);
    std::string_view all = name ? name : "";
    size_t next_group = 0;
    while (!all.empty()) {
      const size_t plus = all.find('+');
      std::string_view part = all.substr(0, plus);
      all = plus == std::string_view::npos ? std::string_view() : all.substr(plus + 1);
      size_t group = next_group;
      if (const size_t colon = part.find(':'); colon != std::string_view::npos) {
        group = size_t(std::atoi(std::string(part.substr(colon + 1)).c_str())) - 1;
        part = part.substr(0, colon);
      }
      if (const size_t paren = part.find('('); paren != std::string_view::npos) part = part.substr(0, paren);
      // The parts that are no layout: the model's keys and the options.
      static const char* const not_layouts[] = {"pc",        "inet",  "group", "level3", "level5",   "compose",
                                                "terminate", "ctrl",  "caps",  "altwin", "eurosign", "srvr_ctrl",
                                                "keypad",    "kpdl",  "nbsp",  "lv3",    "lv5",      "evdev",
                                                "aliases",   "shift", "lctrl", "rctrl",  "grp",      "numpad"};
      bool layout = !part.empty() && group < 4;
      for (const char* n : not_layouts)
        if (part == n) layout = false;
      if (!layout) continue;
      if (layouts.size() <= group) layouts.resize(group + 1);
      layouts[group] = std::string(part);
      next_group = group + 1;
    }
    if (name) XFree(name);
  }
  XkbFreeKeyboard(desc, 0, True);
  return layouts;
}

int current_group(Display* d) {
  XkbStateRec st{};
  return XkbGetState(d, XkbUseCoreKbd, &st) == Success ? int(st.group) : 0;
}

// The extension's first event code, the server's and so the same on every
// connection; -1 until a connection asked, or without the extension.
std::atomic<int> xkb_event_base{-1};

}  // namespace

void watch_keyboard(thread_queue& q) {
  Display* d = thread_display(q);
  if (q.keyboard_watched || !d) return;
  q.keyboard_watched = true;
  int opcode = 0, event_base = -1, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(d, &opcode, &event_base, &error_base, &major, &minor)) return;
  xkb_event_base.store(event_base);
  XkbSelectEvents(d, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbNamesNotifyMask,
                  XkbNewKeyboardNotifyMask | XkbNamesNotifyMask);
  XkbSelectEventDetails(d, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
}

bool keyboard_event(thread_queue& q, XEvent& e) {
  const int base = xkb_event_base.load();
  if (base < 0 || e.type != base) return false;
  const auto& any = reinterpret_cast<const XkbAnyEvent&>(e);
  const bool group_changed =
      any.xkb_type == XkbStateNotify && (reinterpret_cast<const XkbStateNotifyEvent&>(e).changed & XkbGroupStateMask);
  const bool layouts_changed = any.xkb_type == XkbNewKeyboardNotify || any.xkb_type == XkbNamesNotify;
  if (!group_changed && !layouts_changed) return true;
  // The language goes to the window that has the keys, else the active one.
  HWND to = q.focus && find(q.focus) ? q.focus : q.active;
  if (rec_ref w = find(to)) {
    const HKL layout = GetKeyboardLayout(0);
    post_to(w->thread, to, WM_INPUTLANGCHANGE, 0, reinterpret_cast<LPARAM>(layout));
  }
  return true;
}

}  // namespace platform::window_private

using namespace platform::window_private;

HKL GetKeyboardLayout(DWORD) {
  uintptr_t language = 0;
  if (Display* d = service_display()) {
    const std::vector<std::string> layouts = group_layouts(d);
    const size_t group = size_t(current_group(d));
    if (group < layouts.size()) language = layout_language(layouts[group]) & 0xFFFF;
  }
  if (!language) language = GetUserDefaultLCID() & 0xFFFF;
  return reinterpret_cast<HKL>((language << 16) | language);
}

UINT MapVirtualKeyW(UINT code, UINT map_type) {
  if (map_type != MAPVK_VSC_TO_VK && map_type != MAPVK_VSC_TO_VK_EX) return 0;
  const UINT vk = scan_virtual_key(code);
  if (map_type == MAPVK_VSC_TO_VK_EX) return vk;
  // Without the sides told apart.
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}
