#include "engine/win/win_registration.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/html/behaviors/editors/html_ctl_edit.h"
#include "engine/html/behaviors/editors/html_ctl_htmlarea.h"
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/editors/html_ctl_plaintext.h"
#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/behaviors/forms/html_ctl_numeric.h"
#include "engine/html/behaviors/forms/html_ctl_output.h"
#include "engine/html/behaviors/forms/html_ctl_slider.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/behaviors/html_ctl_column_resizer.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_ctl_fileicon.h"
#include "engine/html/behaviors/html_ctl_hyperlink.h"
#include "engine/html/behaviors/html_ctl_marquee.h"
#include "engine/html/behaviors/html_ctl_scrollbar.h"
#include "engine/html/behaviors/html_ctl_swipe.h"
#include "engine/html/behaviors/html_ctl_terminal.h"
#include "engine/html/behaviors/html_key_table.h"
#include "engine/html/behaviors/lists/html_ctl_lists.h"
#include "engine/html/behaviors/lists/html_ctl_menu.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/behaviors/lists/html_ctl_vlist.h"
#include "engine/html/behaviors/media/html_ctl_lottie.h"
#include "engine/html/behaviors/media/html_ctl_video.h"
#include "engine/html/behaviors/pager/html_pager.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_media_vars.h"
#include "engine/tool/tl_slice.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "platform/kernel/pl_command_line.h"

namespace mswin {

int gfx_backend_mode = 9;
bool gfx_opengl_forced = false;
bool& uses_platform_themes = html::uses_platform_themes;

namespace {

bool registration_done = false;

constexpr const char* buttons[] = {"clickable", "button", "check", "radio", "switch", "label", "toggle", nullptr};
constexpr const char* forms[] = {"frame", "history", "frame-set", "form", "style-bag", nullptr};
constexpr const char* hyperlink[] = {"hyperlink", nullptr};
constexpr const char* selectable[] = {"selectable", nullptr};
constexpr const char* textarea[] = {"textarea", "edit", "password", nullptr};
constexpr const char* selects[] = {"select",          "select-multiple", "select-checkmarks",     "tree", "tree-view",
                                   "tree-checkmarks", "dropdown-select", "dropdown-multi-select", nullptr};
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

}  // namespace

behavior_registration standard_registrations[standard_registration_count] = {
    {"buttons", buttons, html::behavior::init_button_behaviors},
    {"forms and frames", forms, html::behavior::init_frame_behaviors},
    {"hyperlink", hyperlink, html::behavior::init_hyperlink_behavior},
    {"selectable area", selectable, html::behavior::init_htmlarea_behavior},
    {"text area, edit and password", textarea, html::behavior::init_text_inputs},
    {"selects, trees and drop-downs", selects, html::behavior::init_select_behaviors},
    {"file and shell icons", file_icons, html::behavior::init_file_icon_behaviors},
    {"calendar, date and time", calendar, html::behavior::init_date_behaviors},
    {"masked edit", masked, html::behavior::init_masked_edit_behavior},
    {"slider and progress", slider, html::behavior::init_slider_behaviors},
    {"menus", menus, html::behavior::init_menu_behaviors},
    {"numeric inputs", numbers, html::behavior::init_numeric_behaviors},
    {"swipe", swipe, html::behavior::init_swipe_behaviors},
    {"scroll bar", scroll_bar, html::behavior::init_scrollbar_behavior},
    {"column resizer", column_resizer, html::behavior::init_column_resizer_behavior},
    {"collapsible lists and details", lists, html::behavior::init_list_behaviors},
    {"virtual list", virtual_list, html::behavior::vlist_ctl::register_factory},
    {"sticky scroll and marquee", sticky, html::behavior::init_marquee_behaviors},
    {"Lottie animation", lottie, html::behavior::init_lottie_behavior},
    {"rich-text editor", richtext, html::behavior::init_richtext_behavior},
    {"plain text", plaintext, html::behavior::init_plaintext_behavior},
    {"terminal", terminal, html::behavior::init_terminal},
    {"output", output, html::behavior::output_ctl_init},
    {"video", video, html::behavior::init_video_behaviors},
    {"pager and page boxes", pager, html::behavior::init_pager},
    {"reactor", reactor, html::behavior::init_reactor},
    {"WebGL", webgl, html::behavior::init_webgl},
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
      {u"dravin-gfx=d2d-warp", 2},    {u"dravin-gfx=d2d", 3}, {u"dravin-gfx=skia", 4},
      {u"dravin-gfx=skia-opengl", 5}, {u"ux-theming", 0},
  };
  for (int i = 0; i < count; ++i) {
    tool::slice<char16_t> arg = tool::trim(tool::make_slice(args[i]));
    for (const switch_rec& s : switches) {
      if (arg != tool::make_slice(s.text)) continue;
      if (s.mode) {
        gfx_backend_mode = s.mode;
        gfx_opengl_forced = s.mode == 5;
      } else
        uses_platform_themes = false;
      break;
    }
  }
  LocalFree(args);
}

void register_standard_behaviors() {
  if (registration_done) return;
  registration_done = true;
  html::names_and_styles_init(true);
  if (keyboard_table_init) keyboard_table_init();
  html::ctl_factory::reset_registry();
  for (const behavior_registration& r : standard_registrations)
    if (r.init) r.init();
}

bool standard_behaviors_registered() { return registration_done; }

}  // namespace mswin
