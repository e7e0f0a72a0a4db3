#include "engine/win/win_registration.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_calendar_date.h"
#include "engine/html/behaviors/html_ctl_button.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/html_ctl_select.h"
#include "engine/html/behaviors/html_ctl_textarea.h"
#include "engine/html/behaviors/html_key_table.h"
#include "engine/tool/tl_slice.h"
#include "engine/xdomjs/xreactor.h"
#include "platform/kernel/pl_command_line.h"

namespace mswin {

int gfx_backend_mode = 9;
bool gfx_opengl_forced = false;
bool uses_platform_themes = true;

namespace {

bool registration_done = false;

constexpr const char* buttons[] = {"clickable", "button", "check", "radio", "switch", "label", "toggle", nullptr};
constexpr const char* forms[] = {"frame", "history", "frame-set", "form", "style-bag", nullptr};
constexpr const char* hyperlink[] = {"hyperlink", nullptr};
constexpr const char* selectable[] = {"selectable", nullptr};
constexpr const char* textarea[] = {"textarea", "edit", "password", nullptr};
constexpr const char* selects[] = {"select",           "select-multiple", "select-checkmarks",
                                   "tree",             "tree-view",       "tree-checkmarks",
                                   "dropdown-select",  "dropdown-multi-select", nullptr};
constexpr const char* file_icons[] = {"file-icon", "shell-icon", "file-thumbnail", nullptr};
constexpr const char* calendar[] = {"calendar", "date", "time", nullptr};
constexpr const char* masked[] = {"masked-edit", nullptr};
constexpr const char* slider[] = {"slider", "progress", nullptr};
constexpr const char* menus[] = {"menu-bar", "menu", "popup-menu", "popup-selector", nullptr};
constexpr const char* numbers[] = {"number", "integer", "decimal", nullptr};
constexpr const char* swipe[] = {"swipe", "swipe-touch", nullptr};
constexpr const char* scroll_bar[] = {"scroll-bar", nullptr};
constexpr const char* column_resizer[] = {"column-resizer", nullptr};
constexpr const char* lists[] = {"expandable-list", "collapsible-list", "details", nullptr};
constexpr const char* virtual_list[] = {"virtual-list", nullptr};
constexpr const char* sticky[] = {"sticky-scroll", "marquee", nullptr};
constexpr const char* lottie[] = {"lottie", nullptr};
constexpr const char* richtext[] = {"richtext", nullptr};
constexpr const char* plaintext[] = {"plaintext", nullptr};
constexpr const char* terminal[] = {"terminal", nullptr};
constexpr const char* output[] = {"output", nullptr};
constexpr const char* video[] = {"video", "custom-video", "video-coordinator", nullptr};
constexpr const char* pager[] = {"pager", "page-box", "page-content-box", nullptr};
constexpr const char* reactor[] = {"reactor", nullptr};
constexpr const char* webgl[] = {"webgl", nullptr};

} // namespace

behavior_registration standard_registrations[standard_registration_count] = {
    {"buttons", buttons, html::behavior::init_button_behaviors},
    {"forms and frames", forms, nullptr},
    {"hyperlink", hyperlink, nullptr},
    {"selectable area", selectable, nullptr},
    {"text area, edit and password", textarea, html::behavior::init_textarea},
    {"selects, trees and drop-downs", selects, html::behavior::init_select_behaviors},
    {"file and shell icons", file_icons, nullptr},
    {"calendar, date and time", calendar, html::behavior::init_date_behaviors},
    {"masked edit", masked, html::behavior::init_masked_edit_behavior},
    {"slider and progress", slider, nullptr},
    {"menus", menus, nullptr},
    {"numeric inputs", numbers, nullptr},
    {"swipe", swipe, nullptr},
    {"scroll bar", scroll_bar, nullptr},
    {"column resizer", column_resizer, nullptr},
    {"collapsible lists and details", lists, nullptr},
    {"virtual list", virtual_list, nullptr},
    {"sticky scroll and marquee", sticky, nullptr},
    {"Lottie animation", lottie, nullptr},
    {"rich-text editor", richtext, nullptr},
    {"plain text", plaintext, nullptr},
    {"terminal", terminal, nullptr},
    {"output", output, nullptr},
    {"video", video, nullptr},
    {"pager and page boxes", pager, nullptr},
    {"reactor", reactor, html::behavior::init_reactor},
    {"WebGL", webgl, nullptr},
};

void (*keyboard_table_init)() = html::init_key_table;

void parse_gfx_switches() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return;
  struct switch_rec {
    const char16_t* text;
    int mode;  // 0: the platform-themes switch
  };
  static constexpr switch_rec switches[] = {
      {u"dravin-gfx=d2d-warp", 2}, {u"dravin-gfx=d2d", 3}, {u"dravin-gfx=skia", 4},
      {u"dravin-gfx=skia-opengl", 5}, {u"ux-theming", 0},
  };
  for (int i = 0; i < count; ++i) {
    tool::slice<char16_t> arg = tool::trim(tool::make_slice(args[i]));
    for (const switch_rec& s : switches) {
      if (arg != tool::make_slice(s.text)) continue;
      if (s.mode) {
        gfx_backend_mode = s.mode;
        gfx_opengl_forced = s.mode == 5;
      } else uses_platform_themes = false;
      break;
    }
  }
  LocalFree(args);
}

void register_standard_behaviors() {
  if (registration_done) return;
  registration_done = true;
  html::names_init(true);
  if (keyboard_table_init) keyboard_table_init();
  html::ctl_factory::reset_registry();
  for (const behavior_registration& r : standard_registrations)
    if (r.init) r.init();
}

bool standard_behaviors_registered() { return registration_done; }

} // namespace mswin
