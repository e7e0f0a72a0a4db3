/*
 * Sets up the engine's names and styles when the application object is constructed and takes them
 * down before finalizing, keeps the argument list from start for later copies, and answers null
 * for windows and printing.
 */
#include "engine/html/view/html_application.h"

#include "engine/html/base/html_names.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_window_params.h"

namespace html {

application::application() { names_and_styles_init(true); }

void application::before_finalize() {
  // The stock styles go first, while the name tables are still up, and the base class's step runs
  // last.
  release_stock_styles();
  names_and_styles_init(false);
  gool::application::before_finalize();
}

tool::array<tool::ustring> application::arguments() { return argument_list; }

bool application::start(const tool::array<tool::ustring>& args) {
  argument_list = args;
  return true;
}

tool::handle<view> application::create_window(const window_params&) { return nullptr; }
tool::handle<view> application::create_print_view(view* host) { return nullptr; }

void application::create_print_target(tool::handle<gool::print_target>& out) { out = nullptr; }

}  // namespace html
