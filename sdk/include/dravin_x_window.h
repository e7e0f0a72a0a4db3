// dravin::window: a host's engine window that owns itself, and
// dravin::element_ref, a counted hold on one element handle.
//
// A window is made hidden through the engine's api_create_window with the
// host's flags and message delegate. The first load_url or show ties it to
// the host: its notification callback (host<window>) and itself as a
// window-level event handler for every group. It holds two references on
// itself: one given back when the engine reports the end of the window
// (code 5, when the handle also becomes null), one when the engine detaches
// the handler; the object goes with the last. A window that is never tied
// has neither: its release() lets the host give both back.
#pragma once

#include <string>

#include "dravin_x_behavior.h"
#include "dravin_x_host_callback.h"

namespace dravin {

class element_ref {
 public:
  element_ref() = default;
  explicit element_ref(DV_HELEMENT h) { set(h); }
  ~element_ref() { clear(); }
  element_ref(const element_ref&) = delete;
  element_ref& operator=(const element_ref&) = delete;
  element_ref& operator=(DV_HELEMENT h) {
    clear();
    set(h);
    return *this;
  }
  void set(DV_HELEMENT h) { he = (h && use_element(h) == DV_OK) ? h : 0; }
  void clear() {
    if (he) unuse_element(he);
    he = 0;
  }
  DV_HELEMENT get() const { return he; }

  // The attribute's text; the default only for an attribute the element
  // does not have.
  std::u16string get_attribute(const char* name, const char16_t* def = nullptr) const {
    std::u16string out;
    const int32_t r = get_attribute_by_name(he, name, &receive, &out);
    if (r == DV_NOT_HANDLED && def) return std::u16string(def);
    return out;
  }

 private:
  static void receive(const dv_wchar* chars, uint32_t count, void* param) {
    static_cast<std::u16string*>(param)->assign(chars, count);
  }
  DV_HELEMENT he = 0;
};

class window : public event_handler, public host<window> {
 public:
  window(uint32_t flags, dv_rect frame) {
    asset_add_ref();  // the engine window's, given back at its end
    handle = create_window(flags, frame.right - frame.left > 0 ? &frame : nullptr, &message_delegate, this, nullptr);
    // No engine window: nothing will ever give that reference back.
    if (!handle) asset_release();
  }

  bool load_url(const char16_t* url) {
    ensure_attached();
    return load_file(handle, url);
  }
  int32_t show(bool maximize) {
    ensure_attached();
    return window_command(handle, DV_WINDOW_SET_STATE, maximize ? DV_WINDOW_STATE_MAXIMIZED : DV_WINDOW_STATE_SHOWN, 0);
  }
  DV_HWINDOW native_handle() const { return handle; }
  bool is_attached() const { return attached; }

  void ensure_attached() {
    if (!handle || attached) return;
    attached = true;
    install_callback();
    attach_window_event_handler(handle, this);
  }

  // Gives back the references of a window that was never tied to the host:
  // the engine will neither report its end nor detach a handler. Its engine
  // window is destroyed first, so that no message reaches the delegate.
  void release_untied() {
    if (attached) return;
    attached = true;  // nothing may tie it any more
    if (handle) {
      window_command(handle, DV_WINDOW_SET_STATE, 0, 1);
      handle = nullptr;
      asset_release();
    }
    asset_release();
  }

  virtual intptr_t on_window_message(DV_HWINDOW, uint32_t, uintptr_t, intptr_t, int32_t*) { return 0; }

  static intptr_t message_delegate(DV_HWINDOW h, uint32_t m, uintptr_t wp, intptr_t lp, void* tag, int32_t* handled) {
    return tag ? static_cast<window*>(tag)->on_window_message(h, m, wp, lp, handled) : 0;
  }

  uint32_t note_engine_destroyed() override {
    handle = nullptr;
    asset_release();
    return 0;
  }

 protected:
  DV_HWINDOW handle = nullptr;
  bool attached = false;
};

}  // namespace dravin
