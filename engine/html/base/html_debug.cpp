#include "engine/html/base/html_debug.h"

#include <cstdarg>

#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

void debug_printf(uint32_t subsystem, uint32_t severity, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const tool::string text = tool::string::format_args(fmt, args);
  va_end(args);
  const tool::ustring wide(text);
  if (view* v = view::current()) {
    v->debug_output(subsystem, severity, wide.chars());
    return;
  }
  tool::debug_output(subsystem, severity, wide.c_str(), uint32_t(wide.length()));
}

}  // namespace html
