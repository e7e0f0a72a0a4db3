#include "host/dvapp_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_sysinfo.h"
#include "host/dvapp_arguments.h"
#include "host/dvapp_test_clock.h"
#include "platform/window/pl_window.h"

namespace dravin {

bool equal_strings(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool equal_strings_nocase(const char* a, const char* b) {
  if (!a || !b) return false;
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

bool debug_requested(const char* env_value, int argc, char** argv) {
  bool debug = equal_strings_nocase(env_value, "on");
  for (int i = 0; i < argc; ++i)
    if (equal_strings(argv[i], "--debug")) debug = true;
  return debug;
}

int run_dvapp(int argc, char** argv, byte_view attached, byte_view about_image, bool attached_damaged) {
  set_option(nullptr, DV_OPTION_GFX_LAYER, 5);
  set_option(nullptr, DV_OPTION_SCRIPT_FEATURES, 15);
  set_option(nullptr, DV_OPTION_UX_THEMING, 1);

  // Before any document: a page must never see the clock being replaced.
  install_test_clock(argc, argv);

  search_input in;
  in.argc = argc;
  in.argv = argv;
  in.home = tool::get_home_dir(tool::ustring());
  in.debug = debug_requested(std::getenv("dvapp-debug"), argc, argv);
  // Debug mode shows the engine's traces too; without it the program's
  // standard error carries only what its user should read.
  if (in.debug) set_option(nullptr, DV_OPTION_DEBUG_MODE, 1);
  for (int i = 0; i < argc; ++i) host_arguments.push(tool::value(tool::utf8_to_ustring(tool::make_slice(argv[i]))));
  in.attached = attached;
  in.attached_damaged = attached_damaged;
  in.about_image = about_image;

  const search_result found = run_start_search(in);
  if (found.script_road || found.refused) return found.exit_code;

  dvapp* w = found.window;
  if (platform::window_headless()) {
    std::fprintf(stderr, "dvapp: no display to show a window on (is DISPLAY set?)\n");
    // The engine made no window (or, one made before, ends with its
    // document now); the host's object goes with its references.
    window_command(w->native_handle(), DV_WINDOW_SET_STATE, 0, 1);
    w->release_untied();
    return 1;
  }
  // Kept while the loop runs: the engine may end the window meanwhile.
  w->asset_add_ref();
  {
    element_ref root(w->root_element());
    if (root.get_attribute("window-state").empty()) w->show(false);
    root = 0;
  }
  const int code = app_exec(DV_APP_RUN, 0, 0);
  // A window the host never tied gives its references back here.
  w->release_untied();
  w->asset_release();
  return code;
}

}  // namespace dravin
