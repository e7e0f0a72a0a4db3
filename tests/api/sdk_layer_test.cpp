// The header-only C++ layer over the engine's C tables, compiled as a host
// compiles it: with the SDK's headers alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "sdk/include/dravin_x_behavior.h"
#include "sdk/include/dravin_x_host_callback.h"
#include "sdk/include/dravin_x_value.h"

namespace {

// A handler lives while it is attached anywhere: detached from one of two
// elements it still serves the other.
TEST(SdkLayer, AHandlerOnTwoElementsLivesUntilBothLetGo) {
  static int alive = 0;
  struct counted : dravin::event_handler {
    counted() { ++alive; }
    ~counted() override { --alive; }
  };
  counted* h = new counted();
  auto init = [h](uint32_t command, DV_HELEMENT e) {
    dravin::event_handler_raw::event_procedure(h, e, DV_HANDLE_INITIALIZATION, &command);
  };
  init(1, 1);
  init(1, 2);
  init(0, 1);
  EXPECT_EQ(alive, 1) << "still attached to the second element";
  init(0, 2);
  EXPECT_EQ(alive, 0);
}

// Every entry of the main table is reachable through the layer: for each
// function slot of the table in dravin_api.h, dravin_x_api.h has a wrapper
// that calls it through the bound table.
TEST(SdkLayer, EveryEntryOfTheTableHasAWrapper) {
  const char* root = std::getenv("DRAVIN_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string table = read(std::string(root) + "/sdk/include/dravin_api.h");
  const std::string layer = read(std::string(root) + "/sdk/include/dravin_x_api.h");
  const size_t begin = table.find("typedef struct dv_api_table {"), end = table.find("} dv_api_table;");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string body = table.substr(begin, end - begin);
  const std::regex slot(R"(\(\*(api_\w+)\)\()");
  int slots = 0;
  for (std::sregex_iterator i(body.begin(), body.end(), slot), none; i != none; ++i) {
    const std::string name = (*i)[1];
    ++slots;
    EXPECT_NE(layer.find("api()->" + name + "("), std::string::npos) << name << " has no wrapper";
  }
  // The table's own count: its slots less the reserved ones.
  EXPECT_EQ(slots, DV_API_SLOTS - 6);
}

// Values own their records: copies share the payload, moves hand it over,
// reads that do not fit the type answer the table's code and leave the
// output alone.
TEST(SdkLayer, ValuesReadWhatTheyHoldAndReportWhatDoesNotFit) {
  using dravin::value;
  struct row {
    const char* what;
    value v;
    uint32_t type;
    const char16_t* json;
  } rows[] = {
      {"undefined", value(), DV_T_UNDEFINED, u""},
      {"null", value::null(), DV_T_NULL, u"null"},
      {"boolean", value::boolean(true), DV_T_BOOL, u"true"},
      {"integer", value::integer(-7), DV_T_INT, u"-7"},
      {"64-bit integer", value::integer64(int64_t(1) << 40), DV_T_INT64, u"1099511627776"},
      {"number", value::number(2.5), DV_T_FLOAT, u"2.5"},
      {"text", value::string(u"a\"b"), DV_T_STRING, u"\"a\\\"b\""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.v.type(), r.type) << r.what;
    if (r.type != DV_T_UNDEFINED) {
      EXPECT_EQ(r.v.to_text(DV_CVT_JSON_LITERAL), std::u16string(r.json)) << r.what;
    }
  }
  int32_t i = 0;
  EXPECT_EQ(rows[3].v.get(i), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(i, -7);
  std::u16string s = u"kept";
  EXPECT_EQ(rows[3].v.get(s), uint32_t(DV_VALUE_INCOMPATIBLE)) << "an integer is no text";
  EXPECT_EQ(s, u"kept");
  bool b = false;
  EXPECT_EQ(rows[6].v.get(b), uint32_t(DV_VALUE_INCOMPATIBLE)) << "a text is no boolean";
  EXPECT_EQ(rows[2].v.get(b), uint32_t(DV_VALUE_OK));
  EXPECT_TRUE(b);

  value text = value::string(u"shared");
  value copy(text);
  EXPECT_TRUE(copy == text);
  value moved(std::move(text));
  EXPECT_TRUE(text.is_undefined()) << "a moved-from value is undefined";
  EXPECT_EQ(moved.to_text(), u"shared");
  copy = value::integer(1);
  EXPECT_EQ(moved.to_text(), u"shared") << "assigning the copy leaves the original";
}

TEST(SdkLayer, ArraysAndMapsBuildAndParse) {
  using dravin::value;
  value list = value::array();
  EXPECT_EQ(list.set_item(0, value::integer(1)), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(list.set_item(1, value::string(u"two")), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(list.size(), 2);
  value m = value::map();
  EXPECT_EQ(m.set_item(value::string(u"list"), list), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(m.size(), 1);
  value held, two;
  EXPECT_EQ(m.item(value::string(u"list"), held), uint32_t(DV_VALUE_OK));
  EXPECT_TRUE(held == list);
  EXPECT_EQ(held.item(1, two), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(two.to_text(), u"two");
  EXPECT_EQ(list.to_text(DV_CVT_JSON_LITERAL), u"[1,\"two\"]");

  uint32_t unread = 99;
  const value parsed = value::parse(u"{\"a\":[true,null]}", DV_CVT_JSON_LITERAL, &unread);
  EXPECT_EQ(unread, 0u);
  value a, key, second;
  EXPECT_EQ(parsed.item(value::string(u"a"), a), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(a.item(1, second), uint32_t(DV_VALUE_OK));
  EXPECT_TRUE(second.is_null());
  EXPECT_EQ(parsed.key(0, key), uint32_t(DV_VALUE_OK));
  EXPECT_EQ(key.to_text(), u"a");

  const value broken = value::parse(u"{\"a\":", DV_CVT_JSON_LITERAL, &unread);
  EXPECT_EQ(unread, 5u) << "nothing of a malformed text is read";
  EXPECT_TRUE(broken.is_undefined());
  value none;
  EXPECT_EQ(value::integer(3).item(0, none), uint32_t(DV_VALUE_INCOMPATIBLE)) << "a number has no items";
}

// A failure comes back as the entry's code: nothing in the layer asserts
// (a debug build of a host used to abort on these).
TEST(SdkLayer, FailuresAreAnsweredNotAsserted) {
  DV_HWINDOW nowhere = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x5eed));
  dravin::event_handler_raw handler;
  EXPECT_EQ(dravin::attach_window_event_handler(nowhere, &handler), int32_t(DV_BAD_WINDOW));

  struct no_window_host : dravin::host<no_window_host> {
    DV_HWINDOW native_handle() const { return reinterpret_cast<DV_HWINDOW>(uintptr_t(0x5eed)); }
  } h;
  int32_t code = DV_OK;
  EXPECT_EQ(h.root_element(&code), 0u);
  EXPECT_EQ(code, int32_t(DV_BAD_WINDOW));
  EXPECT_EQ(no_window_host::host_notification_callback(nullptr, nullptr), 0u);
  EXPECT_EQ(dravin::om::add_ref(nullptr), 0);
  EXPECT_EQ(dravin::om::release(nullptr), 0);
}

// A program that defines no resource table links all the same and serves
// no "res:" URL.
TEST(SdkLayer, AProgramWithoutResourcesServesNone) {
  EXPECT_EQ(dravin::program_resources().count, 0u);
  struct resourceless : dravin::host<resourceless> {
    DV_HWINDOW native_handle() const { return nullptr; }
  } h;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(h.load_resource_bytes(u"res:page.htm", &data, &length));
  EXPECT_EQ(data, nullptr);
}

}  // namespace
