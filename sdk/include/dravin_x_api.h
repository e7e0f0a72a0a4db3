// The C++ access layer of the engine's main table for host programs: one
// process-wide table pointer, bound once, and one thin wrapper per entry of
// the table, named as the entry without its "api_" prefix (api_load_file is
// load_file, answering a bool; api_data_ready_current is request_data_ready
// as well). Each wrapper fetches the table, calls its entry with its own
// arguments unchanged and returns the entry's answer unchanged, so a failure
// comes back as the code the entry documents (dravin_api.h); none asserts
// or throws.
//
// dravin::api() binds on its first call (thread-safe, once) through
// dravin::bind_api(nullptr), which takes the engine's own table unless a
// program bound another one before (tests bind a recording table); later
// calls return the cached pointer.
#pragma once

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
inline int32_t set_option(DV_HWINDOW w, uint32_t option, uintptr_t value) {
  return api()->api_set_option(w, option, value);
}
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

// The other entries, in the table's order.
inline const dv_wchar* class_name() { return api()->api_class_name(); }
inline uint32_t get_version(uint32_t index) { return api()->api_get_version(index); }
inline int32_t data_ready(DV_HWINDOW w, const dv_wchar* url, const uint8_t* data, uint32_t count, DV_HREQUEST request) {
  return api()->api_data_ready(w, url, data, count, request);
}
inline intptr_t proc(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return api()->api_proc(w, msg, wparam, lparam);
}
inline intptr_t proc_nd(DV_HWINDOW w, uint32_t msg, uintptr_t wparam, intptr_t lparam, int32_t* handled) {
  return api()->api_proc_nd(w, msg, wparam, lparam, handled);
}
inline int32_t load_html(DV_HWINDOW w, const uint8_t* html, uint32_t count, const dv_wchar* base_url) {
  return api()->api_load_html(w, html, count, base_url);
}
inline int32_t set_master_css(const uint8_t* utf8, uint32_t count) { return api()->api_set_master_css(utf8, count); }
inline int32_t append_master_css(const uint8_t* utf8, uint32_t count) {
  return api()->api_append_master_css(utf8, count);
}
inline int32_t set_css(DV_HWINDOW w, const uint8_t* utf8, uint32_t count, const dv_wchar* base_url,
                       const dv_wchar* media_type) {
  return api()->api_set_css(w, utf8, count, base_url, media_type);
}
inline int32_t set_media_type(DV_HWINDOW w, const dv_wchar* media_type) {
  return api()->api_set_media_type(w, media_type);
}
inline int32_t set_media_vars(DV_HWINDOW w, const dv_value* media) { return api()->api_set_media_vars(w, media); }
inline uint32_t get_min_width(DV_HWINDOW w) { return api()->api_get_min_width(w); }
inline uint32_t get_min_height(DV_HWINDOW w, uint32_t width) { return api()->api_get_min_height(w, width); }
inline int32_t call_function(DV_HWINDOW w, const char* name, uint32_t argc, const dv_value* argv, dv_value* result) {
  return api()->api_call_function(w, name, argc, argv, result);
}
inline int32_t eval(DV_HWINDOW w, const dv_wchar* script, uint32_t length, dv_value* result) {
  return api()->api_eval(w, script, length, result);
}
inline void update_window(DV_HWINDOW w) { api()->api_update_window(w); }
inline int32_t stub_19(uintptr_t a) { return api()->api_stub_19(a); }
inline void get_ppi(DV_HWINDOW w, uint32_t* px, uint32_t* py) { api()->api_get_ppi(w, px, py); }
inline int32_t stub_22(uintptr_t a, uintptr_t b) { return api()->api_stub_22(a, b); }
inline int32_t render_on_d2d_target(DV_HWINDOW w, void* target) { return api()->api_render_on_d2d_target(w, target); }
inline int32_t get_d2d_factory(void** cell) { return api()->api_get_d2d_factory(cell); }
inline int32_t get_dwrite_factory(void** cell) { return api()->api_get_dwrite_factory(cell); }
inline int32_t graphics_caps(uint32_t* caps) { return api()->api_graphics_caps(caps); }
inline int32_t set_home_url(DV_HWINDOW w, const dv_wchar* url) { return api()->api_set_home_url(w, url); }
inline void setup_debug_output(DV_HWINDOW w, void* param, dv_debug_output_proc proc) {
  api()->api_setup_debug_output(w, param, proc);
}
inline int32_t get_focus_element(DV_HWINDOW w, DV_HELEMENT* out) { return api()->api_get_focus_element(w, out); }
inline int32_t find_element(DV_HWINDOW w, int32_t x, int32_t y, DV_HELEMENT* out) {
  return api()->api_find_element(w, x, y, out);
}
inline int32_t get_child_count(DV_HELEMENT e, uint32_t* count) { return api()->api_get_child_count(e, count); }
inline int32_t get_nth_child(DV_HELEMENT e, uint32_t n, DV_HELEMENT* out) {
  return api()->api_get_nth_child(e, n, out);
}
inline int32_t get_parent_element(DV_HELEMENT e, DV_HELEMENT* out) { return api()->api_get_parent_element(e, out); }
inline int32_t get_element_html(DV_HELEMENT e, int32_t outer, dv_byte_receiver rcv, void* param) {
  return api()->api_get_element_html(e, outer, rcv, param);
}
inline int32_t get_element_text(DV_HELEMENT e, dv_wchar_receiver rcv, void* param) {
  return api()->api_get_element_text(e, rcv, param);
}
inline int32_t set_element_text(DV_HELEMENT e, const dv_wchar* text, uint32_t length) {
  return api()->api_set_element_text(e, text, length);
}
inline int32_t get_attribute_count(DV_HELEMENT e, uint32_t* count) { return api()->api_get_attribute_count(e, count); }
inline int32_t get_nth_attribute_name(DV_HELEMENT e, uint32_t n, dv_char_receiver rcv, void* param) {
  return api()->api_get_nth_attribute_name(e, n, rcv, param);
}
inline int32_t get_nth_attribute_value(DV_HELEMENT e, uint32_t n, dv_wchar_receiver rcv, void* param) {
  return api()->api_get_nth_attribute_value(e, n, rcv, param);
}
inline int32_t set_attribute_by_name(DV_HELEMENT e, const char* name, const dv_wchar* value) {
  return api()->api_set_attribute_by_name(e, name, value);
}
inline int32_t clear_attributes(DV_HELEMENT e) { return api()->api_clear_attributes(e); }
inline int32_t get_element_index(DV_HELEMENT e, uint32_t* index) { return api()->api_get_element_index(e, index); }
inline int32_t get_element_type(DV_HELEMENT e, const char** tag) { return api()->api_get_element_type(e, tag); }
inline int32_t get_element_type_cb(DV_HELEMENT e, dv_char_receiver rcv, void* param) {
  return api()->api_get_element_type_cb(e, rcv, param);
}
inline int32_t get_style_attribute(DV_HELEMENT e, const char* name, dv_wchar_receiver rcv, void* param) {
  return api()->api_get_style_attribute(e, name, rcv, param);
}
inline int32_t set_style_attribute(DV_HELEMENT e, const char* name, const dv_wchar* value) {
  return api()->api_set_style_attribute(e, name, value);
}
inline int32_t get_element_location(DV_HELEMENT e, dv_rect* out, uint32_t flags) {
  return api()->api_get_element_location(e, out, flags);
}
inline int32_t scroll_to_view(DV_HELEMENT e, uint32_t flags) { return api()->api_scroll_to_view(e, flags); }
inline int32_t update_element(DV_HELEMENT e, int32_t repaint) { return api()->api_update_element(e, repaint); }
inline int32_t refresh_element_area(DV_HELEMENT e, dv_rect area) { return api()->api_refresh_element_area(e, area); }
inline int32_t set_capture(DV_HELEMENT e) { return api()->api_set_capture(e); }
inline int32_t release_capture(DV_HELEMENT e) { return api()->api_release_capture(e); }
inline int32_t get_element_hwnd(DV_HELEMENT e, DV_HWINDOW* out, int32_t root) {
  return api()->api_get_element_hwnd(e, out, root);
}
inline int32_t combine_url(DV_HELEMENT e, dv_wchar* buffer, uint32_t capacity) {
  return api()->api_combine_url(e, buffer, capacity);
}
inline int32_t select_elements(DV_HELEMENT e, const char* selector, dv_element_callback cb, void* param) {
  return api()->api_select_elements(e, selector, cb, param);
}
inline int32_t select_elements_w(DV_HELEMENT e, const dv_wchar* selector, dv_element_callback cb, void* param) {
  return api()->api_select_elements_w(e, selector, cb, param);
}
inline int32_t select_parent(DV_HELEMENT e, const char* selector, uint32_t depth, DV_HELEMENT* out) {
  return api()->api_select_parent(e, selector, depth, out);
}
inline int32_t select_parent_w(DV_HELEMENT e, const dv_wchar* selector, uint32_t depth, DV_HELEMENT* out) {
  return api()->api_select_parent_w(e, selector, depth, out);
}
inline int32_t set_element_html(DV_HELEMENT e, const uint8_t* html, uint32_t count, uint32_t where) {
  return api()->api_set_element_html(e, html, count, where);
}
inline int32_t get_element_uid(DV_HELEMENT e, uint32_t* uid) { return api()->api_get_element_uid(e, uid); }
inline int32_t get_element_by_uid(DV_HWINDOW w, uint32_t uid, DV_HELEMENT* out) {
  return api()->api_get_element_by_uid(w, uid, out);
}
inline int32_t show_popup(DV_HELEMENT popup, DV_HELEMENT anchor, uint32_t placement) {
  return api()->api_show_popup(popup, anchor, placement);
}
inline int32_t show_popup_at(DV_HELEMENT popup, int32_t x, int32_t y, uint32_t placement) {
  return api()->api_show_popup_at(popup, x, y, placement);
}
inline int32_t hide_popup(DV_HELEMENT e) { return api()->api_hide_popup(e); }
inline int32_t get_element_state(DV_HELEMENT e, uint32_t* state) { return api()->api_get_element_state(e, state); }
inline int32_t set_element_state(DV_HELEMENT e, uint32_t set, uint32_t clear, int32_t update) {
  return api()->api_set_element_state(e, set, clear, update);
}
inline int32_t create_element(const char* tag, const dv_wchar* text, DV_HELEMENT* out) {
  return api()->api_create_element(tag, text, out);
}
inline int32_t clone_element(DV_HELEMENT e, DV_HELEMENT* out) { return api()->api_clone_element(e, out); }
inline int32_t insert_element(DV_HELEMENT e, DV_HELEMENT parent, uint32_t index) {
  return api()->api_insert_element(e, parent, index);
}
inline int32_t detach_element(DV_HELEMENT e) { return api()->api_detach_element(e); }
inline int32_t delete_element(DV_HELEMENT e) { return api()->api_delete_element(e); }
inline int32_t set_timer(DV_HELEMENT e, uint32_t ms, uint32_t id) { return api()->api_set_timer(e, ms, id); }
inline int32_t detach_event_handler(DV_HELEMENT e, dv_element_proc proc, void* tag) {
  return api()->api_detach_event_handler(e, proc, tag);
}
inline int32_t attach_event_handler(DV_HELEMENT e, dv_element_proc proc, void* tag) {
  return api()->api_attach_event_handler(e, proc, tag);
}
inline int32_t window_detach_event_handler(DV_HWINDOW w, dv_element_proc proc, void* tag) {
  return api()->api_window_detach_event_handler(w, proc, tag);
}
inline int32_t send_event(DV_HELEMENT e, uint32_t code, DV_HELEMENT source, uintptr_t reason, int32_t* handled) {
  return api()->api_send_event(e, code, source, reason, handled);
}
inline int32_t post_event(DV_HELEMENT e, uint32_t code, DV_HELEMENT source, uintptr_t reason) {
  return api()->api_post_event(e, code, source, reason);
}
inline int32_t call_behavior_method(DV_HELEMENT e, void* params) { return api()->api_call_behavior_method(e, params); }
inline int32_t request_element_data(DV_HELEMENT e, const dv_wchar* url, uint32_t data_type, DV_HELEMENT initiator) {
  return api()->api_request_element_data(e, url, data_type, initiator);
}
inline int32_t http_request(DV_HELEMENT e, const dv_wchar* url, uint32_t data_type, uint32_t method,
                            const dv_http_param* params, uint32_t count) {
  return api()->api_http_request(e, url, data_type, method, params, count);
}
inline int32_t get_scroll_info(DV_HELEMENT e, dv_point* pos, dv_rect* view, dv_size* content) {
  return api()->api_get_scroll_info(e, pos, view, content);
}
inline int32_t set_scroll_pos(DV_HELEMENT e, int32_t x, int32_t y, int32_t smooth) {
  return api()->api_set_scroll_pos(e, x, y, smooth);
}
inline int32_t get_element_intrinsic_widths(DV_HELEMENT e, int32_t* min_width, int32_t* max_width) {
  return api()->api_get_element_intrinsic_widths(e, min_width, max_width);
}
inline int32_t get_element_intrinsic_height(DV_HELEMENT e, int32_t width, int32_t* height) {
  return api()->api_get_element_intrinsic_height(e, width, height);
}
inline int32_t is_element_visible(DV_HELEMENT e, int32_t* visible) { return api()->api_is_element_visible(e, visible); }
inline int32_t is_element_enabled(DV_HELEMENT e, int32_t* enabled) { return api()->api_is_element_enabled(e, enabled); }
inline int32_t sort_elements(DV_HELEMENT e, uint32_t first, uint32_t end, dv_element_comparator cmp, void* param) {
  return api()->api_sort_elements(e, first, end, cmp, param);
}
inline int32_t swap_elements(DV_HELEMENT a, DV_HELEMENT b) { return api()->api_swap_elements(a, b); }
inline int32_t traverse_ui_event(uint32_t kind, void* record, int32_t* handled) {
  return api()->api_traverse_ui_event(kind, record, handled);
}
inline int32_t call_script_method(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc,
                                  dv_value* result) {
  return api()->api_call_script_method(e, name, argv, argc, result);
}
inline int32_t call_script_function(DV_HELEMENT e, const char* name, const dv_value* argv, uint32_t argc,
                                    dv_value* result) {
  return api()->api_call_script_function(e, name, argv, argc, result);
}
inline int32_t eval_element_script(DV_HELEMENT e, const dv_wchar* script, uint32_t length, dv_value* result) {
  return api()->api_eval_element_script(e, script, length, result);
}
inline int32_t attach_hwnd_to_element(DV_HELEMENT e, DV_HWINDOW child) {
  return api()->api_attach_hwnd_to_element(e, child);
}
inline int32_t element_query(DV_HELEMENT e, int32_t* control_type) { return api()->api_element_query(e, control_type); }
inline int32_t get_element_value(DV_HELEMENT e, dv_value* out) { return api()->api_get_element_value(e, out); }
inline int32_t set_element_value(DV_HELEMENT e, const dv_value* val) { return api()->api_set_element_value(e, val); }
inline int32_t get_element_script_value(DV_HELEMENT e, dv_value* out, int32_t flag) {
  return api()->api_get_element_script_value(e, out, flag);
}
inline int32_t stub_106(uintptr_t a, uintptr_t b, uintptr_t c) { return api()->api_stub_106(a, b, c); }
inline int32_t stub_107(uintptr_t a, uintptr_t b) { return api()->api_stub_107(a, b); }
inline int32_t get_view_element(DV_HWINDOW w, DV_HELEMENT* out) { return api()->api_get_view_element(w, out); }
inline int32_t set_view_element(DV_HWINDOW w, DV_HELEMENT e) { return api()->api_set_view_element(w, e); }
inline int32_t node_add_ref(DV_HNODE n) { return api()->api_node_add_ref(n); }
inline int32_t node_release(DV_HNODE n) { return api()->api_node_release(n); }
inline int32_t node_cast_from_element(DV_HELEMENT e, DV_HNODE* out) {
  return api()->api_node_cast_from_element(e, out);
}
inline int32_t node_cast_to_element(DV_HNODE n, DV_HELEMENT* out) { return api()->api_node_cast_to_element(n, out); }
inline int32_t node_first_child(DV_HNODE n, DV_HNODE* out) { return api()->api_node_first_child(n, out); }
inline int32_t node_last_child(DV_HNODE n, DV_HNODE* out) { return api()->api_node_last_child(n, out); }
inline int32_t node_next_sibling(DV_HNODE n, DV_HNODE* out) { return api()->api_node_next_sibling(n, out); }
inline int32_t node_prev_sibling(DV_HNODE n, DV_HNODE* out) { return api()->api_node_prev_sibling(n, out); }
inline int32_t node_parent(DV_HNODE n, DV_HELEMENT* out) { return api()->api_node_parent(n, out); }
inline int32_t node_nth_child(DV_HNODE n, uint32_t index, DV_HNODE* out) {
  return api()->api_node_nth_child(n, index, out);
}
inline int32_t node_children_count(DV_HNODE n, uint32_t* count) { return api()->api_node_children_count(n, count); }
inline int32_t node_type(DV_HNODE n, uint32_t* type) { return api()->api_node_type(n, type); }
inline int32_t node_get_text(DV_HNODE n, dv_wchar_receiver rcv, void* param) {
  return api()->api_node_get_text(n, rcv, param);
}
inline int32_t node_set_text(DV_HNODE n, const dv_wchar* text, uint32_t length) {
  return api()->api_node_set_text(n, text, length);
}
inline int32_t node_insert(DV_HNODE target, uint32_t where, DV_HNODE n) {
  return api()->api_node_insert(target, where, n);
}
inline int32_t node_remove(DV_HNODE n, int32_t finalize) { return api()->api_node_remove(n, finalize); }
inline int32_t create_text_node(const dv_wchar* text, uint32_t length, DV_HNODE* out) {
  return api()->api_create_text_node(text, length, out);
}
inline int32_t create_comment_node(const dv_wchar* text, uint32_t length, DV_HNODE* out) {
  return api()->api_create_comment_node(text, length, out);
}
inline uint32_t value_init(dv_value* v) { return api()->api_value_init(v); }
inline uint32_t value_clear(dv_value* v) { return api()->api_value_clear(v); }
inline int32_t value_compare(const dv_value* a, const dv_value* b) { return api()->api_value_compare(a, b); }
inline uint32_t value_copy(dv_value* dst, const dv_value* src) { return api()->api_value_copy(dst, src); }
inline uint32_t value_isolate(dv_value* v) { return api()->api_value_isolate(v); }
inline uint32_t value_type(const dv_value* v, uint32_t* type, uint32_t* units) {
  return api()->api_value_type(v, type, units);
}
inline uint32_t value_string_data(const dv_value* v, const dv_wchar** chars, uint32_t* length) {
  return api()->api_value_string_data(v, chars, length);
}
inline uint32_t value_string_data_set(dv_value* v, const dv_wchar* chars, uint32_t length, uint32_t units) {
  return api()->api_value_string_data_set(v, chars, length, units);
}
inline uint32_t value_int_data(const dv_value* v, int32_t* out) { return api()->api_value_int_data(v, out); }
inline uint32_t value_int_data_set(dv_value* v, int32_t data, uint32_t type, uint32_t units) {
  return api()->api_value_int_data_set(v, data, type, units);
}
inline uint32_t value_int64_data(const dv_value* v, int64_t* out) { return api()->api_value_int64_data(v, out); }
inline uint32_t value_int64_data_set(dv_value* v, int64_t data, uint32_t type, uint32_t units) {
  return api()->api_value_int64_data_set(v, data, type, units);
}
inline uint32_t value_float_data(const dv_value* v, double* out) { return api()->api_value_float_data(v, out); }
inline uint32_t value_float_data_set(dv_value* v, double data, uint32_t type, uint32_t units) {
  return api()->api_value_float_data_set(v, data, type, units);
}
inline uint32_t value_binary_data(const dv_value* v, const uint8_t** bytes, uint32_t* length) {
  return api()->api_value_binary_data(v, bytes, length);
}
inline uint32_t value_binary_data_set(dv_value* v, const uint8_t* bytes, uint32_t length, uint32_t type,
                                      uint32_t units) {
  return api()->api_value_binary_data_set(v, bytes, length, type, units);
}
inline uint32_t value_elements_count(const dv_value* v, int32_t* count) {
  return api()->api_value_elements_count(v, count);
}
inline uint32_t value_nth_element_value(const dv_value* v, int32_t n, dv_value* out) {
  return api()->api_value_nth_element_value(v, n, out);
}
inline uint32_t value_nth_element_value_set(dv_value* v, int32_t n, const dv_value* item) {
  return api()->api_value_nth_element_value_set(v, n, item);
}
inline uint32_t value_nth_element_key(const dv_value* v, int32_t n, dv_value* out) {
  return api()->api_value_nth_element_key(v, n, out);
}
inline uint32_t value_enum_elements(const dv_value* v, dv_value_enumerator cb, void* param) {
  return api()->api_value_enum_elements(v, cb, param);
}
inline uint32_t value_set_value_to_key(dv_value* v, const dv_value* key, const dv_value* item) {
  return api()->api_value_set_value_to_key(v, key, item);
}
inline uint32_t value_get_value_of_key(const dv_value* v, const dv_value* key, dv_value* out) {
  return api()->api_value_get_value_of_key(v, key, out);
}
inline uint32_t value_to_string(dv_value* v, uint32_t how) { return api()->api_value_to_string(v, how); }
inline uint32_t value_from_string(dv_value* v, const dv_wchar* chars, uint32_t length, uint32_t how) {
  return api()->api_value_from_string(v, chars, length, how);
}
inline uint32_t value_invoke(const dv_value* v, dv_value* self, uint32_t argc, const dv_value* argv, dv_value* result,
                             const dv_wchar* url) {
  return api()->api_value_invoke(v, self, argc, argv, result, url);
}
inline uint32_t value_native_functor_set(dv_value* v, dv_functor_invoke invoke, dv_functor_release release, void* tag) {
  return api()->api_value_native_functor_set(v, invoke, release, tag);
}
inline int32_t value_is_native_functor(const dv_value* v) { return api()->api_value_is_native_functor(v); }
inline void* create_archive(const uint8_t* bytes, uint32_t count) { return api()->api_create_archive(bytes, count); }
inline int32_t archive_get(void* archive, const dv_wchar* path, const uint8_t** data, uint32_t* count) {
  return api()->api_archive_get(archive, path, data, count);
}
inline int32_t archive_close(void* archive) { return api()->api_archive_close(archive); }
inline int32_t fire_event(const void* event_record, int32_t post, int32_t* handled) {
  return api()->api_fire_event(event_record, post, handled);
}
inline void* get_callback_param(DV_HWINDOW w) { return api()->api_get_callback_param(w); }
inline int32_t post_host_notification(DV_HWINDOW w, uintptr_t first, uintptr_t second, uintptr_t unused) {
  return api()->api_post_host_notification(w, first, second, unused);
}
inline const void* get_graphics_api() { return api()->api_get_graphics_api(); }
inline const void* get_request_api() { return api()->api_get_request_api(); }
inline int32_t create_on_swap_chain(DV_HWINDOW host, void* swap_chain) {
  return api()->api_create_on_swap_chain(host, swap_chain);
}
inline int32_t render_window(DV_HWINDOW w, DV_HELEMENT e, int32_t flag) { return api()->api_render_window(w, e, flag); }
inline int32_t render_element_on_surface(DV_HWINDOW w, DV_HELEMENT e, void* surface) {
  return api()->api_render_element_on_surface(w, e, surface);
}
inline intptr_t window_message(uintptr_t a, uintptr_t b) { return api()->api_window_message(a, b); }
inline int32_t atom_name_cb(uint64_t atom, dv_char_receiver rcv, void* param) {
  return api()->api_atom_name_cb(atom, rcv, param);
}
inline int32_t set_global_asset(vom_asset_t* asset) { return api()->api_set_global_asset(asset); }
inline int32_t get_element_asset(DV_HELEMENT e, uint64_t class_atom, vom_asset_t** out) {
  return api()->api_get_element_asset(e, class_atom, out);
}
inline int32_t set_variable(DV_HWINDOW w, const char* name, const dv_value* val) {
  return api()->api_set_variable(w, name, val);
}
inline int32_t get_variable(DV_HWINDOW w, const char* name, dv_value* out) {
  return api()->api_get_variable(w, name, out);
}
inline int32_t element_unwrap(const dv_value* v, DV_HELEMENT* out) { return api()->api_element_unwrap(v, out); }
inline int32_t element_wrap(dv_value* v, DV_HELEMENT e) { return api()->api_element_wrap(v, e); }
inline int32_t node_unwrap(const dv_value* v, DV_HNODE* out) { return api()->api_node_unwrap(v, out); }
inline int32_t node_wrap(dv_value* v, DV_HNODE n) { return api()->api_node_wrap(v, n); }
inline int32_t release_global_asset(vom_asset_t* asset) { return api()->api_release_global_asset(asset); }

}  // namespace dravin
