// A host of the engine's table that opens one main window and loads a URL
// into it, then runs the loop until the window closes: the first paint of a
// window that only the host's calls make. Usage:
//   api_first_paint_host <url> [show-first]
// "show-first" shows the window before the load, else the load comes first.
#include <string>

#include "sdk/include/dravin_api.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const dv_api_table* api = api_get_table();
  const std::string url = argv[1];
  const bool show_first = argc > 2 && std::string(argv[2]) == "show-first";
  const std::u16string wide(url.begin(), url.end());
  const dv_rect frame{40, 30, 240, 180};
  DV_HWINDOW w = api->api_create_window(DV_WINDOW_MAIN | DV_WINDOW_TITLEBAR | DV_WINDOW_RESIZEABLE, &frame, nullptr,
                                        nullptr, nullptr);
  if (!w) return 3;
  if (show_first) api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  // a remote document comes later: the load answers before it is there
  api->api_load_file(w, reinterpret_cast<const dv_wchar*>(wide.c_str()));
  if (!show_first) api->api_window_command(w, DV_WINDOW_SET_STATE, DV_WINDOW_STATE_SHOWN, 0);
  return api->api_app_exec(DV_APP_RUN, 0, 0);
}
