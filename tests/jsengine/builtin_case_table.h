// A table of script cases for the built-in objects: each case runs in the
// fixture's context and its completion value (as text) or its error
// ("!Name: message") is compared with the expected text.
#pragma once

#include <string>

#include "tests/jsengine/script_support.h"

namespace jstest {

struct script_case {
  const char* src;
  const char* expected;
};

class builtin_fixture : public script_fixture {
 protected:
  void SetUp() override {
    script_fixture::SetUp();
    // the cases list results with join and push; until the Array built-ins
    // exist, small stand-ins serve
    ASSERT_EQ(value("var AP = Object.getPrototypeOf([]); if (!AP.join) {"
                    " AP.join = function(sep) { if (sep === undefined) sep = ','; var r = '';"
                    "  for (var i = 0; i < this.length; i++) r += (i ? sep : '') + (this[i] == null ? '' : this[i]);"
                    "  return r; };"
                    " AP.push = function(v) { this[this.length] = v; return this.length; }; }"
                    " 'ok'"),
              "ok");
  }
  // Runs every case; failures name the case's source.
  template <size_t N>
  void run_cases(const script_case (&cases)[N]) {
    for (const script_case& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
  }
  // Whether a global of that name exists (built-ins that other parts of
  // the engine provide).
  bool has_global(const char* name) { return value(std::string("typeof ") + name) != "undefined"; }
};

}  // namespace jstest
