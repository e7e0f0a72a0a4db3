#include "engine/tool/tl_url_ports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UrlSchemePorts, TableInOrder) {
  const struct {
    const char* scheme;
    int port;
  } expected[] = {{"ftp", 21},     {"gopher", 70}, {"http", 80}, {"https", 443},
                  {"socks", 1080}, {"svn", 3690},  {"data", -1}};
  static_assert(sizeof expected / sizeof expected[0] == tool::url_scheme_port_count);
  for (uint32_t i = 0; i < tool::url_scheme_port_count; ++i) {
    const tool::url_scheme_port& r = tool::url_scheme_ports[i];
    EXPECT_EQ(std::string(r.scheme.start, r.scheme.length), expected[i].scheme) << i;
    EXPECT_EQ(r.port, expected[i].port) << i;
  }
}

TEST(UrlSchemePorts, LookupIsExact) {
  const struct {
    const char* scheme;
    bool found;
    int port;
  } cases[] = {{"http", true, 80}, {"https", true, 443}, {"svn", true, 3690},
               {"data", true, -1}, {"ws", false, 7},     {"HTTP", false, 7},  // the caller lower-cases first
               {"htt", false, 7},  {"", false, 7},       {"https2", false, 7}};
  for (const auto& c : cases) {
    int32_t port = 7;
    EXPECT_EQ(tool::url_scheme_default_port(tool::make_slice(c.scheme), port), c.found) << c.scheme;
    EXPECT_EQ(port, c.port) << c.scheme;
  }
}

}  // namespace
