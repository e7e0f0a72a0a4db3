// The main table's shape, and a host written in C that drives a window
// through it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/api/api_entries.h"
#include "tests/api/api_host_c.h"
#include "tests/support/api_fixture.h"
#include "tests/support/files.h"

namespace {

void* slot(const dv_api_table* t, int n) { return reinterpret_cast<void* const*>(&t->version + 2)[n]; }

TEST(ApiTable, ShapeAndFixedAnswers) {
  const dv_api_table* t = api_get_table();
  // One constant record: hosts keep the pointer.
  ASSERT_EQ(t, api_get_table());
  EXPECT_EQ(t->version, 9u);
  static_assert(sizeof(dv_api_table) == sizeof(void*) * 186);
  // The reserved slots are null, every other one is there.
  for (int n = 0; n < DV_API_SLOTS; ++n) {
    const bool reserved = n == 28 || n == 29 || (n >= 156 && n <= 159);
    EXPECT_EQ(slot(t, n) == nullptr, reserved) << "slot " << n;
  }
  // Slots in the documented places (a shifted table would swap these).
  EXPECT_EQ(slot(t, 6), reinterpret_cast<void*>(t->api_load_file));
  EXPECT_EQ(slot(t, 30), reinterpret_cast<void*>(t->api_create_window));
  EXPECT_EQ(slot(t, 128), reinterpret_cast<void*>(t->api_value_init));
  EXPECT_EQ(slot(t, 155), reinterpret_cast<void*>(t->api_value_is_native_functor));
  EXPECT_EQ(slot(t, 184), reinterpret_cast<void*>(t->api_window_command));
  // The entries this platform does not provide answer fixed values.
  EXPECT_EQ(t->api_stub_19(7), 0);
  EXPECT_EQ(t->api_stub_22(7, 8), 0);
  EXPECT_EQ(t->api_stub_106(1, 2, 3), 5);
  EXPECT_EQ(t->api_stub_107(1, 2), 5);
  EXPECT_EQ(t->api_window_message(1, 2), 0);
}

TEST(ApiTable, VersionNumbers) {
  const dv_api_table* t = api_get_table();
  const uint32_t expected[] = {1, 0, 0, 1, 100, 0, 0};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(t->api_get_version(i), expected[i]) << i;
}

TEST(ApiHostC, LoadsReadsAttributeAndAttachesHandler) {
  dravin_test::dom_fixture dom;
  dravin_test::ensure_handle_table();
  const std::string dir = dravin_test::temp_dir("api_host_c");
  const std::string page = dir + "/page.htm";
  std::ofstream(page) << "<html window-state=\"maximized\"><body><p>hello</p></body></html>";
  const std::u16string wide(page.begin(), page.end());

  c_host_result r;
  c_host_run(reinterpret_cast<const dv_wchar*>(wide.c_str()), &r);
  EXPECT_EQ(r.window_made, 1);
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.root_code, DV_OK);
  EXPECT_EQ(r.attr_code, DV_OK);
  EXPECT_STREQ(r.attr, "maximized");
  EXPECT_EQ(r.attach_code, DV_OK);
  // The subscription request, "attached", and "detached" at the end.
  EXPECT_GE(r.handler_calls, 3u);
  EXPECT_EQ(r.init_command, 1u);
  EXPECT_EQ(r.shown_state, DV_WINDOW_STATE_SHOWN);
  // The main window's end posts the quit message with 0.
  EXPECT_EQ(r.loop_code, 0);
  std::remove(page.c_str());
}

} // namespace
