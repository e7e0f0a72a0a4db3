#include "engine/html/style/html_style_startup.h"

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_at_rules.h"
#include "engine/html/style/html_intrinsic_styles.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/tool/tl_util.h"

namespace html {

namespace {
// Whether the styles' half of the start-up ran; the global lock guards it.
bool styles_started = false;
}  // namespace

void names_and_styles_init(bool startup) {
  tool::mutex_guard guard(&tool::global_mutex());
  if (!startup) {
    if (!names_initialized()) return;
    names_init(false);
    styles_started = false;
    // The master sheet goes first: its document holds styles and names.
    release_stock_styles();
    tag::clear_intrinsic_styles();
    return;
  }
  names_init(true);
  if (styles_started) return;
  styles_started = true;
  // The last step of registering the tags: their intrinsic styles.
  tag::init_intrinsic_styles();
  // Style sheets read the engine's at-rules from now on.
  install_engine_at_rules();
}

}  // namespace html
