#include "engine/html/base/html_debug.h"

#include <atomic>
#include <cstdarg>

#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {
std::atomic<debug_route> route{nullptr};
}  // namespace

void set_debug_route(debug_route r) { route.store(r, std::memory_order_release); }

debug_route installed_debug_route() { return route.load(std::memory_order_acquire); }

void debug_printf(uint32_t subsystem, uint32_t severity, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const tool::string text = tool::string::format_args(fmt, args);
  va_end(args);
  const tool::ustring wide(text);
  if (const debug_route r = installed_debug_route())
    if (r(subsystem, severity, wide.c_str(), uint32_t(wide.length()))) return;
  tool::debug_output(subsystem, severity, wide.c_str(), uint32_t(wide.length()));
}

}  // namespace html
