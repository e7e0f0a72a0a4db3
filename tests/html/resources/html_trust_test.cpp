// The one rule that decides which documents get the host's script features
// (option 8): trusted URLs get the whole mask, every other none.
#include <gtest/gtest.h>

#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_sysinfo.h"

namespace {

TEST(ScriptFeatures, OnlyTrustedDocumentsGetTheMask) {
  const uint32_t saved = tool::runtime_features;
  tool::runtime_features = 15;
  struct row {
    const char* url;
    uint32_t features;
    const char* why;
  } rows[] = {
      {"file:///home/u/app/main.htm", 15, "a local file"},
      {"/home/u/app/main.htm", 15, "a bare local path"},
      {"this://app/main.htm", 15, "the application's own archive"},
      {"dravin:about.htm", 15, "the engine's built-in resources"},
      {"", 15, "a windowless start script has no document URL"},
      {"http://127.0.0.1:8080/page.htm", 0, "a loopback server is the network too"},
      {"https://example.org/", 0, "the network"},
      {"data:text/html,<p>", 0, "a data: URL"},
      {"this://other/main.htm", 0, "another archive host is not the application"},
  };
  for (const row& r : rows) EXPECT_EQ(html::script_features_of(tool::make_slice(r.url)), r.features) << r.why;
  tool::runtime_features = 0;
  EXPECT_EQ(html::script_features_of(tool::make_slice("file:///a.htm")), 0u) << "the host's mask bounds it";
  tool::runtime_features = saved;
}

} // namespace
