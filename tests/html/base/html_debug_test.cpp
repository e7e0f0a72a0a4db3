#include "engine/html/base/html_debug.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"

namespace {

// What the test's route saw, and whether it takes the text.
std::string routed;
bool route_takes = false;

bool test_route(uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length) {
  routed += std::to_string(subsystem) + "/" + std::to_string(severity) + ":" +
            tool::string(tool::ustring(text, length)).c_str();
  return route_takes;
}

// A route that takes the text ends its way there; one that declines hands
// it on to the process debug output, as no route at all does.
TEST(DebugRoute, TakesTheTextOrHandsItOn) {
  const html::debug_route before = html::installed_debug_route();
  struct row {
    const char* why;
    html::debug_route route;
    bool takes;
    const char* seen_by_route;
    const char* seen_by_host;
  } rows[] = {
      {"a route that takes it", &test_route, true, "2/1:width 7\n", ""},
      {"a route that declines", &test_route, false, "2/1:width 7\n", "width 7\n"},
      {"no route", nullptr, false, "", "width 7\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    routed.clear();
    route_takes = r.takes;
    html::set_debug_route(r.route);
    dravin_test::diagnostics host;
    html::debug_printf(html::DEBUG_STYLES, 1, "width %d\n", 7);
    EXPECT_EQ(routed, r.seen_by_route);
    EXPECT_EQ(host.text(), r.seen_by_host);
  }
  html::set_debug_route(before);
}

}  // namespace
