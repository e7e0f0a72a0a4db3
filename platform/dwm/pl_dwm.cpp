/*
 * Keeps one record per window in a map behind one lock. The setters check their input, find the
 * record through state_of and store into it; the getter reads the same fields back. state_of both
 * makes and drops records, so even a read can change the map, while dwm_state_of just copies out
 * what is there. A change of dark mode also goes on to the window's property, after the lock is
 * released.
 */
#include "platform/dwm/pl_dwm.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/window/pl_window.h"

namespace {

std::mutex states_lock;
std::map<HWND, platform::dwm_state>& states() {
  // Allocated and not freed, so that calls made while static objects are being destroyed still
  // find the map.
  static auto* m = new std::map<HWND, platform::dwm_state>;
  return *m;
}

// The window's record, made on first use; null for a window IsWindow does
// not know (a record left by a destroyed window is dropped, so a handle
// used again starts afresh).
platform::dwm_state* state_of(HWND window) {
  if (!window || !IsWindow(window)) {
    states().erase(window);
    return nullptr;
  }
  // The caller must hold states_lock for as long as it uses this pointer, since a lookup on
  // another thread may erase the record.
  return &states()[window];
}

}  // namespace

HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins) {
  if (!margins) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(states_lock);
  platform::dwm_state* s = state_of(window);
  if (!s) return E_INVALIDARG;
  // One nonzero margin is enough, -1 included; four zeros turn the flag off again, though the call
  // is still counted.
  s->frame_extended = margins->cxLeftWidth || margins->cxRightWidth || margins->cyTopHeight || margins->cyBottomHeight;
  s->margins = *margins;
  ++s->extend_calls;
  return S_OK;
}

HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
  if (!value || size != 4) return E_INVALIDARG;
  int v = 0;
  std::memcpy(&v, value, 4);
  bool dark_changed = false;
  {
    std::lock_guard<std::mutex> g(states_lock);
    platform::dwm_state* s = state_of(window);
    if (!s) return E_INVALIDARG;
    switch (attribute) {
      case DWMWA_NCRENDERING_POLICY:
        if (v < DWMNCRP_USEWINDOWSTYLE || v > DWMNCRP_ENABLED) return E_INVALIDARG;
        s->rendering_policy = v;
        break;
      case DWMWA_WINDOW_CORNER_PREFERENCE:
        if (v < DWMWCP_DEFAULT || v > DWMWCP_ROUNDSMALL) return E_INVALIDARG;
        s->corner_preference = v;
        break;
      case DWMWA_SYSTEMBACKDROP_TYPE:
        if (v < 0 || v > 4) return E_INVALIDARG;
        s->backdrop_type = v;
        break;
      case DWMWA_USE_IMMERSIVE_DARK_MODE:
        // Compared before the old value is overwritten, so that repeating a setting does not write
        // the property again. Any nonzero value is on: 1 followed by 5 is no change.
        dark_changed = s->dark_mode != (v != 0);
        s->dark_mode = v != 0;
        break;
      default: return E_INVALIDARG;
    }
  }
  // The window manager hears of dark mode through the window's property;
  // outside the lock, since it talks to the server.
  if (dark_changed) platform::set_theme_variant(window, v ? "dark" : nullptr);
  return S_OK;
}

HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, void* value, DWORD size) {
  if (!value || size != 4) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(states_lock);
  platform::dwm_state* s = state_of(window);
  if (!s) return E_INVALIDARG;
  int v = 0;
  switch (attribute) {
    // Derived from the policy, not stored, which is why the setter has no case for it; the default
    // policy answers 1.
    case DWMWA_NCRENDERING_ENABLED: v = s->rendering_policy == DWMNCRP_DISABLED ? 0 : 1; break;
    case DWMWA_NCRENDERING_POLICY: v = s->rendering_policy; break;
    case DWMWA_WINDOW_CORNER_PREFERENCE: v = s->corner_preference; break;
    case DWMWA_SYSTEMBACKDROP_TYPE: v = s->backdrop_type; break;
    case DWMWA_USE_IMMERSIVE_DARK_MODE: v = s->dark_mode ? 1 : 0; break;
    default: return E_INVALIDARG;
  }
  std::memcpy(value, &v, 4);
  return S_OK;
}

BOOL SetWindowCompositionAttribute(HWND window, WINDOWCOMPOSITIONATTRIBDATA* data) {
  if (!data || (data->cbData && !data->pvData)) return FALSE;
  std::lock_guard<std::mutex> g(states_lock);
  platform::dwm_state* s = state_of(window);
  if (!s || data->cbData > sizeof s->composition_data) return FALSE;
  s->composition_attribute = data->Attrib;
  s->composition_size = data->cbData;
  // Cleared first, so that 16 bytes recorded after 64 leave 48 zeros and not the tail of the older
  // value.
  std::memset(s->composition_data, 0, sizeof s->composition_data);
  if (data->cbData) std::memcpy(s->composition_data, data->pvData, data->cbData);
  return TRUE;
}

namespace platform {

bool dwm_state_of(HWND window, dwm_state& out) {
  std::lock_guard<std::mutex> g(states_lock);
  // Looks with find and not state_of, so asking makes no record, and a destroyed window's record
  // is still returned until state_of drops it.
  auto it = states().find(window);
  if (it == states().end()) return false;
  out = it->second;
  return true;
}

void reset_dwm_states() {
  std::lock_guard<std::mutex> g(states_lock);
  states().clear();
}

}  // namespace platform
