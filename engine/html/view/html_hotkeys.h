// html::hotkeys<V>: the hot-key part of a window V. It keeps the table from
// hot-key id to binding and hands a pressed hot key to its binding's
// handler. Registering the key with the platform is the window's
// (register_hotkey / unregister_hotkey); this part only keeps what each id
// means. A script window answers on_hotkey by calling the binding's
// handler; the bare part has no handlers and answers false.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_value.h"

namespace html {

template <class V> class hotkeys {
 public:
  // One binding: the key and modifiers it was registered with and what to
  // run when it is pressed.
  struct hotkey : tool::resource {
    uint32_t id = 0;
    uint32_t key = 0;        // engine key code
    uint32_t modifiers = 0;  // engine key-state bits
    tool::value handler;
  };

  hotkeys() : bindings(32) {}
  virtual ~hotkeys() = default;
  hotkeys(const hotkeys&) = delete;
  hotkeys& operator=(const hotkeys&) = delete;

  // Runs the binding's handler; false when the binding is no longer
  // wanted.
  virtual bool on_hotkey(hotkey* k) { return false; }

  // A new binding under the next id (ids start at 1); answers the id.
  uint32_t add_hotkey(uint32_t key, uint32_t modifiers, const tool::value& handler) {
    tool::handle<hotkey> k(new hotkey());
    k->id = ++counter;
    k->key = key;
    k->modifiers = modifiers;
    k->handler = handler;
    bindings[k->id] = k;
    return k->id;
  }
  void remove_hotkey(uint32_t id) { bindings.remove(id); }
  hotkey* find_hotkey(uint32_t id) {
    tool::handle<hotkey> k;
    return bindings.find(id, k) ? k.ptr() : nullptr;
  }

  // A hot key was pressed: its binding's handler runs, and a handler that
  // answers false drops the binding. Unknown ids do nothing.
  void handle_hotkey(uint32_t id) {
    tool::handle<hotkey> k;
    if (!bindings.find(id, k)) return;
    if (!on_hotkey(k)) bindings.remove(id);
  }

  tool::hash_table<unsigned int, tool::handle<hotkey>> bindings;
  uint32_t counter = 0;
};

}  // namespace html
