// The C++ access layer of the engine's main table for host programs: one
// process-wide table pointer, bound once, and one thin wrapper per slot the
// host uses. Each wrapper fetches the table, calls its slot with its own
// arguments unchanged and returns the slot's result unchanged; none checks
// anything.
//
// dravin::api() binds on its first call (thread-safe, once) through
// dravin::bind_api(nullptr), which takes the engine's own table unless a
// program bound another one before (tests bind a recording table); later
// calls return the cached pointer.
#pragma once

#include <cassert>
#include <cstdint>

#include "dravin_api.h"

namespace dravin {

inline const dv_api_table*& bound_api_cell() {
  static const dv_api_table* _api = nullptr;
  return _api;
}

// A non-null table replaces the bound one; without one bound yet, the
// engine's own table is bound. Returns the bound table.
inline const dv_api_table* bind_api(const dv_api_table* table = nullptr) {
  const dv_api_table*& _api = bound_api_cell();
  if (table) _api = table;
  if (!_api) _api = api_get_table();
  assert(_api && "_api");
  return _api;
}

// The table every wrapper uses: bound at the first call, then cached.
inline const dv_api_table* api() {
  static const dv_api_table* const cached = bind_api(nullptr);
  return cached;
}

// A run of bytes: start and length.
struct byte_view {
  const uint8_t* start = nullptr;
  uint32_t length = 0;
  bool empty() const { return length == 0; }
};

inline int32_t request_data_ready(DV_HWINDOW w, const dv_wchar* url, const uint8_t* data, uint32_t count) {
  return api()->api_data_ready_current(w, url, data, count);
}
inline bool load_file(DV_HWINDOW w, const dv_wchar* url) { return api()->api_load_file(w, url) != 0; }
inline void set_callback(DV_HWINDOW w, dv_host_callback cb, void* param) { api()->api_set_callback(w, cb, param); }
inline int32_t set_option(DV_HWINDOW w, uint32_t option, uintptr_t value) { return api()->api_set_option(w, option, value); }
inline DV_HWINDOW create_window(uint32_t flags, const dv_rect* frame, dv_window_delegate delegate, void* param,
                                DV_HWINDOW parent) {
  return api()->api_create_window(flags, frame, delegate, param, parent);
}
inline int32_t use_element(DV_HELEMENT e) { return api()->api_use_element(e); }
inline int32_t unuse_element(DV_HELEMENT e) { return api()->api_unuse_element(e); }
inline int32_t get_root_element(DV_HWINDOW w, DV_HELEMENT* out) { return api()->api_get_root_element(w, out); }
inline int32_t get_attribute_by_name(DV_HELEMENT e, const char* name, dv_wchar_receiver rcv, void* param) {
  return api()->api_get_attribute_by_name(e, name, rcv, param);
}
inline int32_t window_attach_event_handler(DV_HWINDOW w, dv_element_proc proc, void* tag, uint32_t mask) {
  return api()->api_window_attach_event_handler(w, proc, tag, mask);
}
inline uint64_t atom_value(const char* name) { return api()->api_atom_value(name); }
inline int32_t app_exec(uint32_t command, uintptr_t a, uintptr_t b) { return api()->api_app_exec(command, a, b); }
inline int32_t window_command(DV_HWINDOW w, uint32_t command, uintptr_t a, uintptr_t b) {
  return api()->api_window_command(w, command, a, b);
}

} // namespace dravin
