// api_set_option: the process-wide settings a host sets before it starts
// windows and requests, and a few settings of one window.
//
// Process-wide codes store their value where the subsystem that reads it
// looks (the loaders' network settings, the window layer's back-end mode
// and theming flag, the view defaults, the script features) and answer 1;
// the window argument is not looked at. Window codes answer 0 for a window
// the engine does not know.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/base/html_engine_options.h"
#include "engine/html/resources/html_pump.h"
#include "engine/http/http_connection.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/win/win_registration.h"
#include "engine/xdomjs/window/xview.h"

namespace dravin::api {

namespace {

// A window's setting, made on the window's thread: 1, or 0 for an unknown
// window or one whose thread did not take it.
int32_t window_option(DV_HWINDOW w, std::function<void(html::view*)> set) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return 0;
  return run_on_view<int32_t>(
      v, 1,
      [v, set]() {
        set(v);
        return int32_t(1);
      },
      0);
}

}  // namespace

int32_t api_set_option(DV_HWINDOW w, uint32_t option, uintptr_t value) {
  const bool on = value != 0;
  switch (option) {
    case DV_OPTION_WINDOW_KNOWN: return view_of_window(w) ? 1 : 0;
    case DV_OPTION_HTTP_CONNECT_TIMEOUT:
      html::network_settings().connect_timeout_ms.store(int32_t(uint32_t(value)));
      return 1;
    case DV_OPTION_UNKNOWN_CA: html::network_settings().untrusted_ca_policy.store(int32_t(uint32_t(value))); return 1;
    case DV_OPTION_SCRIPT_FEATURES: tool::runtime_features = uint32_t(value); return 1;
    case DV_OPTION_GFX_LAYER: mswin::gfx_backend_mode = int(uint32_t(value)); return 1;
    case DV_OPTION_UX_THEMING: mswin::uses_platform_themes = !on; return 1;
    case DV_OPTION_INIT_SCRIPT: {
      const char* text = reinterpret_cast<const char*>(value);
      dvjs::xview::set_init_script(text);
      return 1;
    }
    case DV_OPTION_MAX_HTTP_DATA_MIB: html::network_settings().max_body_mib.store(int32_t(uint32_t(value))); return 1;
    case DV_OPTION_UI_AUTOMATION: html::options().ui_automation.store(on); return 1;
    case DV_OPTION_INTERNAL_HTTP_CLIENT: http::set_use_internal_client(on); return 1;
    case DV_OPTION_TOUCH: html::options().touch_manipulation.store(on); return 1;
    case DV_OPTION_SCRIPT_TIME_LIMIT: html::options().script_time_limit_ms.store(uint32_t(value)); return 1;
    case DV_OPTION_WEBGL_MEMORY_MIB: html::options().webgl_memory_mib.store(uint32_t(value)); return 1;

    case DV_OPTION_TRANSPARENT_WINDOW:
    case DV_OPTION_LAYERED_WINDOW: {
      if (!w) return 0;
      const tool::handle<html::view> v = view_of_window(w);
      if (!v) return 0;
      return run_on_view<int32_t>(
          v, 1,
          [v, on, option]() {
            if (option == DV_OPTION_TRANSPARENT_WINDOW)
              v->set_transparent(on);
            else
              v->set_layered(on);
            return int32_t(1);
          },
          0);
    }
    case DV_OPTION_DEBUG_MODE: {
      if (!w) {
        html::view::debug_mode_default = on;
        // Debug mode for the process is where the engine's traces are shown.
        tool::show_traces(on);
        return 1;
      }
      return window_option(w, [on](html::view* v) { v->set_debug_mode(on); });
    }
    case DV_OPTION_OWNED_WINDOWS: return window_option(w, [on](html::view* v) { v->owned_windows_flag = on; });
    case DV_OPTION_LOGICAL_PIXELS: {
      if (!w) {
        html::options().logical_pixels_default.store(on);
        return 1;
      }
      return window_option(w, [on](html::view* v) { v->logical_pixels = on; });
    }
    default: return 0;
  }
}

}  // namespace dravin::api
