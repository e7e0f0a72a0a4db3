// The main table: a constant record, the same address for the life of the
// process. Entries are in the order of sdk/include/dravin_api.h; the
// reserved slots are null.
#include "engine/api/api_entries.h"
#include "engine/html/view/html_behavior_libraries.h"
#include "engine/xdomjs/xasset.h"

namespace dravin::api {

const dv_api_table api_table = {
    DV_API_VERSION,
    &api_class_name,                    // 0
    &api_get_version,                   // 1
    &api_data_ready_current,            // 2
    &api_data_ready,                    // 3
    &api_proc,                          // 4
    &api_proc_nd,                       // 5
    &api_load_file,                     // 6
    &api_load_html,                     // 7
    &api_set_callback,                  // 8
    &api_set_master_css,                // 9
    &api_append_master_css,             // 10
    &api_set_css,                       // 11
    &api_set_media_type,                // 12
    &api_set_media_vars,                // 13
    &api_get_min_width,                 // 14
    &api_get_min_height,                // 15
    &api_call_function,                 // 16
    &api_eval,                          // 17
    &api_update_window,                 // 18
    &api_stub_19,                       // 19
    &api_set_option,                    // 20
    &api_get_ppi,                       // 21
    &api_stub_22,                       // 22
    &api_render_on_d2d_target,          // 23
    &api_get_d2d_factory,               // 24
    &api_get_dwrite_factory,            // 25
    &api_graphics_caps,                 // 26
    &api_set_home_url,                  // 27
    nullptr,                            // 28
    nullptr,                            // 29
    &api_create_window,                 // 30
    &api_setup_debug_output,            // 31
    &api_use_element,                   // 32
    &api_unuse_element,                 // 33
    &api_get_root_element,              // 34
    &api_get_focus_element,             // 35
    &api_find_element,                  // 36
    &api_get_child_count,               // 37
    &api_get_nth_child,                 // 38
    &api_get_parent_element,            // 39
    &api_get_element_html,              // 40
    &api_get_element_text,              // 41
    &api_set_element_text,              // 42
    &api_get_attribute_count,           // 43
    &api_get_nth_attribute_name,        // 44
    &api_get_nth_attribute_value,       // 45
    &api_get_attribute_by_name,         // 46
    &api_set_attribute_by_name,         // 47
    &api_clear_attributes,              // 48
    &api_get_element_index,             // 49
    &api_get_element_type,              // 50
    &api_get_element_type_cb,           // 51
    &api_get_style_attribute,           // 52
    &api_set_style_attribute,           // 53
    &api_get_element_location,          // 54
    &api_scroll_to_view,                // 55
    &api_update_element,                // 56
    &api_refresh_element_area,          // 57
    &api_set_capture,                   // 58
    &api_release_capture,               // 59
    &api_get_element_hwnd,              // 60
    &api_combine_url,                   // 61
    &api_select_elements,               // 62
    &api_select_elements_w,             // 63
    &api_select_parent,                 // 64
    &api_select_parent_w,               // 65
    &api_set_element_html,              // 66
    &api_get_element_uid,               // 67
    &api_get_element_by_uid,            // 68
    &api_show_popup,                    // 69
    &api_show_popup_at,                 // 70
    &api_hide_popup,                    // 71
    &api_get_element_state,             // 72
    &api_set_element_state,             // 73
    &api_create_element,                // 74
    &api_clone_element,                 // 75
    &api_insert_element,                // 76
    &api_detach_element,                // 77
    &api_delete_element,                // 78
    &api_set_timer,                     // 79
    &api_detach_event_handler,          // 80
    &api_attach_event_handler,          // 81
    &api_window_attach_event_handler,   // 82
    &api_window_detach_event_handler,   // 83
    &api_send_event,                    // 84
    &api_post_event,                    // 85
    &api_call_behavior_method,          // 86
    &api_request_element_data,          // 87
    &api_http_request,                  // 88
    &api_get_scroll_info,               // 89
    &api_set_scroll_pos,                // 90
    &api_get_element_intrinsic_widths,  // 91
    &api_get_element_intrinsic_height,  // 92
    &api_is_element_visible,            // 93
    &api_is_element_enabled,            // 94
    &api_sort_elements,                 // 95
    &api_swap_elements,                 // 96
    &api_traverse_ui_event,             // 97
    &api_call_script_method,            // 98
    &api_call_script_function,          // 99
    &api_eval_element_script,           // 100
    &api_attach_hwnd_to_element,        // 101
    &api_element_query,                 // 102
    &api_get_element_value,             // 103
    &api_set_element_value,             // 104
    &api_get_element_script_value,      // 105
    &api_stub_106,                      // 106
    &api_stub_107,                      // 107
    &api_get_view_element,              // 108
    &api_set_view_element,              // 109
    &api_node_add_ref,                  // 110
    &api_node_release,                  // 111
    &api_node_cast_from_element,        // 112
    &api_node_cast_to_element,          // 113
    &api_node_first_child,              // 114
    &api_node_last_child,               // 115
    &api_node_next_sibling,             // 116
    &api_node_prev_sibling,             // 117
    &api_node_parent,                   // 118
    &api_node_nth_child,                // 119
    &api_node_children_count,           // 120
    &api_node_type,                     // 121
    &api_node_get_text,                 // 122
    &api_node_set_text,                 // 123
    &api_node_insert,                   // 124
    &api_node_remove,                   // 125
    &api_create_text_node,              // 126
    &api_create_comment_node,           // 127
    &api_value_init,                    // 128
    &api_value_clear,                   // 129
    &api_value_compare,                 // 130
    &api_value_copy,                    // 131
    &api_value_isolate,                 // 132
    &api_value_type,                    // 133
    &api_value_string_data,             // 134
    &api_value_string_data_set,         // 135
    &api_value_int_data,                // 136
    &api_value_int_data_set,            // 137
    &api_value_int64_data,              // 138
    &api_value_int64_data_set,          // 139
    &api_value_float_data,              // 140
    &api_value_float_data_set,          // 141
    &api_value_binary_data,             // 142
    &api_value_binary_data_set,         // 143
    &api_value_elements_count,          // 144
    &api_value_nth_element_value,       // 145
    &api_value_nth_element_value_set,   // 146
    &api_value_nth_element_key,         // 147
    &api_value_enum_elements,           // 148
    &api_value_set_value_to_key,        // 149
    &api_value_get_value_of_key,        // 150
    &api_value_to_string,               // 151
    &api_value_from_string,             // 152
    &api_value_invoke,                  // 153
    &api_value_native_functor_set,      // 154
    &api_value_is_native_functor,       // 155
    nullptr,                            // 156
    nullptr,                            // 157
    nullptr,                            // 158
    nullptr,                            // 159
    &api_create_archive,                // 160
    &api_archive_get,                   // 161
    &api_archive_close,                 // 162
    &api_fire_event,                    // 163
    &api_get_callback_param,            // 164
    &api_post_host_notification,        // 165
    &api_get_graphics_api,              // 166
    &api_get_request_api,               // 167
    &api_create_on_swap_chain,          // 168
    &api_render_window,                 // 169
    &api_render_element_on_surface,     // 170
    &api_window_message,                // 171
    &api_atom_value,                    // 172
    &api_atom_name_cb,                  // 173
    &api_set_global_asset,              // 174
    &api_get_element_asset,             // 175
    &api_set_variable,                  // 176
    &api_get_variable,                  // 177
    &api_element_unwrap,                // 178
    &api_element_wrap,                  // 179
    &api_node_unwrap,                   // 180
    &api_node_wrap,                     // 181
    &api_release_global_asset,          // 182
    &api_app_exec,                      // 183
    &api_window_command,                // 184
};

static_assert(sizeof(dv_api_table) == sizeof(void*) * (DV_API_SLOTS + 1), "the version word and 185 slots");

}  // namespace dravin::api

// The library's one exported symbol (sdk/dravin.map.in): the engine's
// objects are hidden, and this definition alone is seen from outside.
extern "C" __attribute__((visibility("default"))) const dv_api_table* api_get_table(void) {
  return &dravin::api::api_table;
}

// Native libraries that scripts load receive the table, and so do behavior
// libraries.
[[maybe_unused]] static const bool library_table_installed = [] {
  dvjs::native_api_table() = &dravin::api::api_table;
  html::set_behavior_library_api(&dravin::api::api_table);
  return true;
}();
