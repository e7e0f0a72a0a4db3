// The bridge's keys: every key a window of the application takes is told
// to the registry's device event controller before the window acts on it,
// as the desktop's toolkits tell theirs, so that a screen reader hears
// what is typed (key echo, the caret moves it then speaks) and takes its
// own commands: a key a listener consumes is dropped, with the characters
// it types, and the window never sees it.
//
// The registry forwards the key to its listeners and answers whether one
// consumed it; the bridge waits for that answer (at most `answer_wait_ms`)
// while it answers the calls that come meanwhile, since a reader deciding
// about a key may read the focused object first. Without an answer in
// time the key goes to the window as if nobody listened.
#include <cstring>

#include "engine/tool/tl_ustring.h"
#include "engine/win/win_atspi.h"
#include "engine/win/win_atspi_bridge.h"
#include "engine/win/win_window.h"
#include "platform/window/pl_window.h"

namespace mswin::atspi {

using platform::dbus::message_ref;
using platform::dbus::reader;
using platform::dbus::writer;

namespace {

constexpr const char* REGISTRY_NAME = "org.a11y.atspi.Registry";
constexpr const char* CONTROLLER_PATH = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* CONTROLLER = "org.a11y.atspi.DeviceEventController";
constexpr int answer_wait_ms = 1000;

// The protocol's kinds of key event.
enum key_event_type : uint32_t { KEY_PRESSED_EVENT = 0, KEY_RELEASED_EVENT = 1 };

struct keys_state {
  // The lParam of the press a listener consumed: its characters, which
  // TranslateMessage queued before the press was dispatched, are dropped
  // until the next key.
  bool dropping = false;
  intptr_t dropped = 0;
};

keys_state& ks() {
  static keys_state* s = new keys_state();
  return *s;
}

// What a key types when that is a character a reader can echo (no control
// character, no DEL), in UTF-8; empty otherwise.
std::string printable(const std::u16string& text) {
  if (text.empty() || text[0] < 0x20 || text[0] == 0x7F) return std::string();
  return std::string(utf8(tool::ustring(tool::slice<char16_t>(text.data(), uint32_t(text.size())))).c_str());
}

}  // namespace

bool note_key(window* w, unsigned message, uintptr_t, intptr_t lparam) {
  if (!on_owner()) return false;
  keys_state& k = ks();
  k.dropping = false;
  if (!connected() || !w) return false;
  platform::x_key_origin key;
  if (!platform::key_origin(UINT(message), LPARAM(lparam), GetMessageTime(), key)) return false;
  const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  // The key's string is the character it types, else its symbol's name
  // ("Tab", "Home", "KP_Enter"), as readers name keys.
  const std::string typed = press ? printable(key.text) : std::string();
  const std::string named = typed.empty() ? key.name : typed;
  message_ref call = message_ref::method_call(REGISTRY_NAME, CONTROLLER_PATH, CONTROLLER, "NotifyListenersSync");
  writer(call)
      .open('r')
      .u(press ? KEY_PRESSED_EVENT : KEY_RELEASED_EVENT)
      .i(int32_t(key.keysym))
      .n(int16_t(key.keycode))
      .n(int16_t(key.state))
      .i(int32_t(GetMessageTime()))
      .s(named)
      .b(!typed.empty())
      .close();
  const message_ref reply = call_answering(call, answer_wait_ms);
  bool consumed = false;
  if (reply && reply.type() == platform::dbus::METHOD_RETURN) reader(reply).b(consumed);
  if (consumed && press) {
    k.dropping = true;
    k.dropped = lparam;
  }
  return consumed;
}

bool drops_char(intptr_t lparam) {
  if (!on_owner()) return false;
  const keys_state& k = ks();
  // The characters of a press carry its scan code.
  return k.dropping && ((lparam >> 16) & 0xFF) == ((k.dropped >> 16) & 0xFF);
}

}  // namespace mswin::atspi
