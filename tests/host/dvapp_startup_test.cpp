// The host's debug decision: the variable "dvapp-debug" and the exact
// argument "--debug", argument 0 included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dvapp_startup.h"

namespace {

// Each row sets one source or the other, so a true answer can be traced to it. A null env stands
// for a variable that is not set.
TEST(DvappStartup, DebugDecisionTable) {
  struct row {
    const char* env;
    std::vector<std::string> args;
    bool debug;
    const char* why;
  } rows[] = {
      {nullptr, {"dvapp", "--debug", "page.htm"}, true, "the switch among the arguments"},
      {nullptr, {"--debug"}, true, "argument 0 counts too"},
      {nullptr, {"dvapp", "--DEBUG"}, false, "the switch is case-sensitive"},
      {nullptr, {"dvapp", "-debug"}, false, "one dash is not the switch"},
      {nullptr, {"dvapp", "--debug=1"}, false, "the whole argument must match"},
      {"ON", {"dvapp"}, true, "the variable ignores case"},
      {"On", {"dvapp"}, true, "in any mix"},
      {"1", {"dvapp"}, false, "only 'on' turns it on"},
      {"yes", {"dvapp"}, false, "only 'on' turns it on"},
      {"on ", {"dvapp"}, false, "no trailing blank"},
      {nullptr, {"dvapp", "page.htm"}, false, "nothing asks for it"},
  };
  for (const row& r : rows) {
    // The arguments are passed as writable char pointers, which the constant row cannot give, so
    // they point into this copy. It has to live until the call is done.
    std::vector<std::string> args = r.args;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_EQ(dravin::debug_requested(r.env, int(argv.size()), argv.data()), r.debug) << r.why;
  }
  // Null equals nothing, not even another null, so an unset variable can never count as "on".
  EXPECT_FALSE(dravin::equal_strings_nocase(nullptr, "on"));
  EXPECT_FALSE(dravin::equal_strings(nullptr, nullptr));
}

}  // namespace
