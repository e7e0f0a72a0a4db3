#include "engine/html/base/html_host_call.h"

#include "engine/tool/tl_debug_output.h"

namespace html {

void report_host_exception(const char* what, const std::exception* e) noexcept {
  try {
    tool::debug_output_printf(4, 2, "%s threw %s%s: the call failed\n", what, e ? "" : "an exception",
                              e ? e->what() : "");
  } catch (...) {
  }
}

}  // namespace html
